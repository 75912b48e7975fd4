// The player models and the 23 render records.
#include "view/model.h"

#include <cstring>

#include "lib/gfx/trig.h"
#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "view/art.h"
#include "view/kit.h"
#include "view/kitlut.h"
#include "view/pal.h"
#include "view/playback.h"
#include "view/preview.h"
#include "view/stadium.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

namespace {

// Nobody is on the pitch until the first frame says where he stands.
MODELSTATE modelfreshstate()
{
    MODELSTATE s = {};
    // Zero is a valid side, so a plain zeroed state would mean that team 0 is shown alone; -1
    // stands for neither.
    s.hiddenteam = -1;
    for (OTPOINT& w : s.world)
        w = {MODEL_OFFPITCH, MODEL_OFFPITCH, MODEL_OFFPITCH};
    return s;
}

} // namespace

PLAYERRENDER MODEL_render[MODEL_RECORDS];
MODELTEAM MODEL_teams[2];
MODELSTATE MODEL_state = modelfreshstate();

// The order is the bone order of a pose: MODEL_bindbones stores the joint matching name b in slot
// b, and MODEL_setpose later copies bones[b] into that slot. Moving a name sends its rotation to
// the wrong joint.
const char* const MODEL_bonenames[MODEL_BONES] = {
    "LowerTorso11", "UpperTorso11", "Neck11",    "Head11",   "LCollarBone11", "LUpperArm11",
    "LLowArm11",    "RCollarBone11", "RUpperArm11", "RLowArm11", "LPelvis11",    "LThigh11",
    "LLowLeg11",    "LFoot11",      "RPelvis11", "RThigh11", "RLowLeg11",     "RFoot11",
};

// A name's position is the limb number everywhere: it indexes limbmeshes and also the limbs array
// of a render record, and MODEL_bindparts pairs the two by that number.
const char* const MODEL_limbnames[MODEL_LIMBS] = {
    "right_shoulder", "right_arm", "left_shoulder", "left_arm",
    "right_thigh",    "left_thigh", "right_shin",   "left_shin",
};

namespace {

// Gives the hook a target from the start, so MODEL_init can call it without testing for null.
void modelnolimbs(int32_t*) { }

// The referee and record numbers out of range are passed on with a null player; the record number
// itself still goes along unchanged.
int32_t modellivepose(int32_t record, BONEPOSE* bones)
{
    // The replay's work frame while a playback runs, else the live motions.
    const MATCHPLAYER* player = record >= 0 && record < MODEL_REFEREE ? MODEL_render[record].player : nullptr;
    return REPLAY_getpose(record, player, bones);
}

// The module's state; the reset puts it back as a whole.
struct MODELMODSTATE {
    // The keeper index each side had before the last re-read.
    int32_t modeloldkeeper[2] = {-1, -1};
};
MODELMODSTATE st;

// Copies identity only; textures, windows, tables and the player pointer of the record stay as
// they are. Shirt, skin and hair are read as signed bytes, so a stored 255 arrives as -1.
void modelcopyplayer(PLAYERRENDER& r, const uint8_t* db)
{
    r.playerid = int32_t(getle32(db + DBPLAYER_ID));
    r.shirt = int8_t(db[DBPLAYER_SHIRT]);
    r.skin = int8_t(db[DBPLAYER_SKIN]);
    r.hair = int8_t(db[DBPLAYER_HAIR]);
}

// The header is the mark of a compiled level. With the small art level 2 is never compiled, so
// loops over the levels have to ask here before they follow its pointers.
bool modelbuilt(int32_t level) { return MODEL_state.lods[level].header != nullptr; }

} // namespace

void (*MODEL_limbbuilder)(int32_t* counts) = modelnolimbs;
int32_t (*MODEL_posehook)(int32_t record, BONEPOSE* bones) = modellivepose;

// Pointers are overwritten here, not released, so models, windows and the mirrored bank have to go
// through MODEL_free first. The small-art flag survives because the art rows chosen with it are
// not reset either.
void MODEL_reset()
{
    std::memset(MODEL_render, 0, sizeof MODEL_render);
    std::memset(MODEL_teams, 0, sizeof MODEL_teams);
    int32_t small = MODEL_state.smallart;
    MODEL_state = modelfreshstate();
    MODEL_state.smallart = small;
    st = {};
    MODEL_limbbuilder = modelnolimbs;
    MODEL_posehook = modellivepose;
}

// Has to run before MODEL_init: the rows named here are what gets loaded, and the flag decides
// whether MODEL_compilelods builds level 2 at all.
void MODEL_setart(int32_t small)
{
    MODEL_state.smallart = small ? 1 : 0;
    ART_setfile(7, small ? "plyrsm.big" : "plyr.big");
    ART_setentry(57, small ? "ulegh.fsh" : "ulegv.fsh");
    ART_setentry(60, small ? "uarmh.fsh" : "uarmv.fsh");
}

// Needs compiled models. A bone whose name no joint carries keeps its old slot, null after
// MODEL_free, and MODEL_setpose steps over it. If two joints share a name, the later one in the
// list wins, since the break only ends the search through the names.
void MODEL_bindbones()
{
    for (int level = 0; level < MODEL_LEVELS; level++) {
        if (!modelbuilt(level))
            continue;
        for (PCNODE* j = MODEL_state.lods[level].header->firstjoint; j; j = j->next)
            for (int b = 0; b < MODEL_BONES; b++)
                if (std::strcmp(j->name, MODEL_bonenames[b]) == 0) {
                    MODEL_state.bones[level][b] = j;
                    break;
                }
    }
}

// Turns each mesh named after a limb into a carrier of three points: its first polygon is
// rewritten to index end A, end B and a direction point. A limb that fails one of the tests on the
// way keeps its empty limbmeshes slot, and MODEL_bindparts then passes it by.
void MODEL_bindtubes(int32_t level)
{
    PCOBHEADER* h = MODEL_state.lods[level].header;
    if (!h)
        return;
    for (PCMESH* mesh = h->firstmesh; mesh; mesh = mesh->next)
        for (int limb = 0; limb < MODEL_LIMBS; limb++) {
            if (std::strcmp(mesh->name, MODEL_limbnames[limb]) != 0 || mesh->polycount < 1)
                continue;
            PCPOLY& poly = mesh->polys[0];
            PCNODE* joint = nullptr;
            // Polygon indices count through the whole model, while each joint owns one run of
            // them. A joint with firstindex 40 and fullcount 12 owns 40 to 51, so a polygon
            // starting at 45 belongs to it.
            for (PCNODE* j = h->firstjoint; j && !joint; j = j->next)
                if (poly.index[0] >= j->firstindex && poly.index[0] < j->firstindex + j->fullcount)
                    joint = j;
            if (!joint)
                continue;
            // Among the points bound to this mesh's node, a becomes the one with the smallest x
            // and b the one with the largest; on a tie the first found stays. If all share one x,
            // a and b are the same point and the limb is dropped below.
            int32_t a = -1, b = -1, c = -1;
            for (int32_t k = 0; k < joint->fullcount; k++) {
                if (joint->bindings[3 * k] != mesh->nodeindex)
                    continue;
                int32_t x = joint->positions[3 * k];
                if (a < 0 || x < joint->positions[3 * a])
                    a = k;
                if (b < 0 || x > joint->positions[3 * b])
                    b = k;
            }
            // Any bound point that is neither end will do as the third, because its position is
            // overwritten further down.
            for (int32_t k = 0; k < joint->fullcount && c < 0; k++)
                if (joint->bindings[3 * k] == mesh->nodeindex && k != a && k != b)
                    c = k;
            // A limb needs two ends and a direction point.
            if (a < 0 || b < 0 || c < 0 || a == b)
                continue;
            // a, b and c count from the joint's first point, so firstindex is added to get back to
            // the model-wide numbering that polygons use.
            poly.index[0] = joint->firstindex + a;
            poly.index[1] = joint->firstindex + b;
            poly.index[2] = joint->firstindex + c;
            // The point itself is moved in the joint's own data, to 100 units down the negative y
            // axis. It gives the drawing a fixed reference for the limb's roll instead of whatever
            // spot the modelled point had.
            joint->positions[3 * c] = 0;
            joint->positions[3 * c + 1] = -100;
            joint->positions[3 * c + 2] = 0;
            MODEL_state.limbmeshes[level][limb] = mesh;
        }
}

// Runs once over freshly compiled materials, but a second pass would change nothing, since 3 and 4
// are not translated further.
void MODEL_translatekinds()
{
    for (int level = 0; level < MODEL_LEVELS; level++) {
        if (!modelbuilt(level))
            continue;
        MODELLOD& l = MODEL_state.lods[level];
        for (int32_t i = 0; i < l.count; i++) {
            if (l.materials[i].kind == 1)
                l.materials[i].kind = 3;
            else if (l.materials[i].kind == 2)
                l.materials[i].kind = 4;
        }
    }
}

// Compiles each level with its own texture bank, rows 52, 53 and 54 for levels 2, 1 and 0, the
// same rows MODEL_init later searches for parts. Bones and material kinds come last because they
// go over all the levels in one pass.
void MODEL_compilelods()
{
    auto* fallback = reinterpret_cast<SHAPEFILE*>(ART_get(48));
    auto compile = [&](int level, int row, int bank) {
        int32_t length = 0;
        const uint8_t* raw = ART_locate(row, &length);
        MODELLOD& l = MODEL_state.lods[level];
        PCOB_compile(raw, length, reinterpret_cast<SHAPEFILE*>(ART_get(bank)), fallback, &l.header, &l.materials,
                     &l.count, 0);
    };
    if (!MODEL_state.smallart) {
        compile(2, 22, 52);
        MODEL_bindtubes(2);
    }
    compile(1, 21, 53);
    MODEL_bindtubes(1);
    // Level 2 then has a count but neither header nor materials. That is why the loops over parts
    // test l.materials as well as the count.
    if (MODEL_state.smallart)
        MODEL_state.lods[2].count = MODEL_state.lods[1].count;
    compile(0, 20, 54);
    MODEL_bindbones();
    MODEL_translatekinds();
}

// The parts array runs parallel to the level's materials, so the index of the matching material is
// the index of the texture. Only the first four characters count and the first match wins; null
// means no such material, or an empty part.
SHAPE* MODEL_getpart(int32_t level, SHAPE* const* parts, const char* name)
{
    const MODELLOD& l = MODEL_state.lods[level];
    for (int32_t i = 0; i < l.count && i < MODEL_PARTS && l.materials; i++)
        if (std::strncmp(l.materials[i].name, name, 4) == 0)
            return parts[i];
    return nullptr;
}

// Only the first material matching in four characters takes the texture; without a match nothing
// changes.
void MODEL_setpart(int32_t level, SHAPE** parts, SHAPE* texture, const char* name)
{
    const MODELLOD& l = MODEL_state.lods[level];
    for (int32_t i = 0; i < l.count && i < MODEL_PARTS && l.materials; i++)
        if (std::strncmp(l.materials[i].name, name, 4) == 0) {
            parts[i] = texture;
            return;
        }
}

// Call it after MODEL_resolveparts, which would overwrite the face again.
void MODEL_setface(int32_t level, int32_t record, SHAPEFILE* bank)
{
    static const char* const faces[4] = {"face", "fac1", "fac2", "fac3"};
    int32_t skin = MODEL_render[record].skin;
    // Level 0 gets no separate face. Skins 23 to 26 pick faces 0 to 3, so skin 25 takes "fac2";
    // any other skin keeps the texture already resolved.
    if (level < 1 || skin < 23 || skin > 26 || !bank)
        return;
    MODEL_setpart(level, MODEL_render[record].parts[level], locateshapez(bank, faces[skin - 23]), "face");
}

// The first bank has priority and the second is asked only for names it lacks. Unnamed or unknown
// materials get null, and entries from count upwards are not touched.
void MODEL_resolveparts(PCMATERIAL* materials, int32_t count, SHAPEFILE* first, SHAPEFILE* second, SHAPE** parts)
{
    for (int32_t i = 0; i < count && i < MODEL_PARTS; i++) {
        SHAPE* s = nullptr;
        if (materials[i].name[0]) {
            if (first)
                s = locateshapez(first, materials[i].name);
            if (!s && second)
                s = locateshapez(second, materials[i].name);
        }
        parts[i] = s;
    }
}

// All eleven positions are linked whatever the team counts say, so a hidden team keeps its
// pointers. Run it again whenever the line-ups change or records are swapped.
void MODEL_linkplayers()
{
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < 11; i++)
            MODEL_render[11 * t + i].player = matchteams[t].players[i];
    MODEL_render[MODEL_REFEREE].player = nullptr;
}

// Rotates the four corners about the player's position with a 16.16 sine and cosine. With sine
// 65,536 and cosine 0 the corner (48, 380) lands on (380, -48). Outdoors the quad is narrow and
// stretches away to one side; indoors, or with the trophy, it is a square centred on the player.
void MODEL_setshadow(int32_t angle)
{
    static const int32_t outdoor[4][2] = {{48, 380}, {-48, 380}, {-48, -10}, {48, -10}};
    static const int32_t square[4][2] = {{240, 240}, {-240, 240}, {-240, -240}, {240, -240}};
    bool indoor = STADIUM_state.indoorvenue || STADIUM_state.trophyenabled;
    int32_t s = 0, c = 0;
    sincos(angle, &s, &c);
    for (int k = 0; k < 4; k++) {
        const int32_t* p = indoor ? square[k] : outdoor[k];
        int64_t x = p[0], z = p[1];
        MODEL_state.shadowquad[k] = {int32_t((x * c + z * s) >> 16), 0, int32_t((z * c - x * s) >> 16)};
    }
}

// Both distances shrink linearly between 17 and 51 and stay fixed outside that range. For 34 the
// fraction t is 32,768, one half in 16.16, which gives 3,400 and 16,200.
void MODEL_setlodranges(int32_t v)
{
    if (v <= 17) {
        MODEL_state.meddistance = 4400, MODEL_state.lowdistance = 22400;
    } else if (v >= 51) {
        MODEL_state.meddistance = 2400, MODEL_state.lowdistance = 10000;
    } else {
        int64_t t = (int64_t(v - 17) << 16) / 34;
        MODEL_state.meddistance = int32_t(4400 + (((2400 - 4400) * t) >> 16));
        MODEL_state.lowdistance = int32_t(22400 + (((10000 - 22400) * t) >> 16));
    }
}

// The joints belong to a model shared by all the records, so the pose must be set anew for each
// player just before he is drawn. When the hook has no pose, the joints keep whatever the previous
// call left in them.
void MODEL_setpose(int32_t record, int32_t level)
{
    BONEPOSE bones[MODEL_BONES];
    if (!MODEL_posehook(record, bones))
        return;
    for (int b = 0; b < MODEL_BONES; b++) {
        PCNODE* j = MODEL_state.bones[level][b];
        if (!j)
            continue;
        j->pose[0] = bones[b].qx, j->pose[1] = bones[b].qy, j->pose[2] = bones[b].qz, j->pose[3] = bones[b].qw;
    }
    // Only the root joint takes a position, from bone 0 and divided by four: 400 in the pose
    // becomes an offset of 100.
    if (PCOBHEADER* h = MODEL_state.lods[level].header; h && h->firstjoint) {
        h->firstjoint->offset[0] = bones[0].x >> 2;
        h->firstjoint->offset[1] = bones[0].y >> 2;
        h->firstjoint->offset[2] = bones[0].z >> 2;
    }
}

// Points the level's shared materials and limb meshes at this record's textures and tables. The
// binding holds until the next call for the same level, so bind and draw one player before turning
// to the next.
void MODEL_bindparts(int32_t record, int32_t level)
{
    PLAYERRENDER& r = MODEL_render[record];
    MODELLOD& l = MODEL_state.lods[level];
    for (int32_t i = 0; i < l.count && i < MODEL_PARTS && l.materials; i++) {
        l.materials[i].texture = r.parts[level][i];
        l.materials[i].colourtable = r.kittable;
    }
    if (level >= 1)
        for (int i = 0; i < MODEL_LIMBS; i++)
            if (PCMESH* m = MODEL_state.limbmeshes[level][i])
                m->limbtable = &r.limbs[i];
}

// Expects MODEL_free to have run after an earlier call: clearing the records drops their number
// windows, and compiling again replaces the model pointers.
void MODEL_init(int32_t count0, int32_t count1)
{
    // 1-2. The records from the line-ups.
    std::memset(MODEL_render, 0, sizeof MODEL_render);
    MODEL_state.teamcount[0] = count0 < 0 ? 0 : (count0 > 11 ? 11 : count0);
    MODEL_state.teamcount[1] = count1 < 0 ? 0 : (count1 > 11 ? 11 : count1);
    for (int t = 0; t < 2; t++) {
        MODEL_teams[t] = {};
        // -1 matches no position, so a side without a slot 0 player is dressed entirely in the
        // outfield kit.
        MODEL_teams[t].keeper = -1;
        for (int i = 0; i < MODEL_state.teamcount[t]; i++) {
            const MATCHPLAYER* p = matchteams[t].players[i];
            if (!p)
                continue;
            if (p->slot == 0)
                MODEL_teams[t].keeper = i;
            // Without a database player the record stays zeroed and its playerid is 0.
            if (p->dbplayer)
                modelcopyplayer(MODEL_render[11 * t + i], p->dbplayer);
        }
        // Starts the comparison in MODEL_rebuildchanged from the present keeper, so that nothing
        // looks changed yet.
        st.modeloldkeeper[t] = MODEL_teams[t].keeper;
    }
    // 3. Colour tables, models, limbs, the referee's kit.
    MODEL_alloclut();
    MODEL_compilelods();
    MODEL_limbbuilder(MODEL_state.teamcount);
    KIT_choosereferee();
    // 4. Parts.
    static const int texrows[3] = {54, 53, 52};
    for (int level = 0; level < MODEL_LEVELS; level++) {
        if (!modelbuilt(level))
            continue;
        MODELLOD& l = MODEL_state.lods[level];
        auto* tex = reinterpret_cast<SHAPEFILE*>(ART_get(texrows[level]));
        for (int t = 0; t < 2; t++)
            for (int i = 0; i < MODEL_state.teamcount[t]; i++) {
                int32_t r = 11 * t + i;
                // A keeper's kit only at a keeper index inside the side.
                int row = i == MODEL_teams[t].keeper ? 50 + t : 48 + t;
                // The level's own texture bank is searched before the kit bank, so a name found in
                // both comes from the former. The face follows afterwards because it replaces one
                // of the parts just resolved.
                MODEL_resolveparts(l.materials, l.count, tex, reinterpret_cast<SHAPEFILE*>(ART_get(row)),
                                   MODEL_render[r].parts[level]);
                MODEL_setface(level, r, tex);
            }
        MODEL_resolveparts(l.materials, l.count, tex, reinterpret_cast<SHAPEFILE*>(ART_get(55)),
                           MODEL_render[MODEL_REFEREE].parts[level]);
    }
    // 5-6.
    ART_freeslot(4);
    for (int r = 0; r < MODEL_RECORDS; r++) {
        MODEL_state.world[r] = {MODEL_OFFPITCH, MODEL_OFFPITCH, MODEL_OFFPITCH};
        MODEL_render[r].side = r >= 11 ? 1 : 0;
    }
    // The records were cleared at the top, player pointers included, so they are linked afresh
    // here.
    MODEL_linkplayers();
    // 7. Shapes of the drawing.
    int variant = STADIUM_state.indoorvenue || STADIUM_state.trophyenabled ? 1 : 0;
    SHAPE* shadows[2] = {};
    // Outdoors only the first shape is asked for; indoors both are, and the second is used.
    ART_getshapes(24, shadows, variant + 1);
    MODEL_state.shadow = shadows[variant];
    ART_getshapes(25, &MODEL_state.ballshadow, 1);
    ART_getshapes(23, MODEL_state.markers, 2);
    // The formation preview's squares are the player marker, plain and lit.
    MODEL_setpreviewart(MODEL_state.markers[1], MODEL_state.markertables[0], MODEL_state.markertables[1]);
    ART_getshapes(18, MODEL_state.arrows, 8);
    ART_getshapes(19, &MODEL_state.target, 1);
    HIST_addrange(MODEL_state.markers[0], 0, 256, 1);
    KIT_addcolours();
    // 8. The ball, and a mirrored copy of it.
    int32_t length = 0;
    uint8_t* ball = ART_locate(1, &length);
    auto* bank = reinterpret_cast<SHAPEFILE*>(ball);
    // The check has to come before the loop, which takes shapes 0 to 11 without looking at the
    // count again.
    if (!checkshapefile(bank, length) || shapecount(bank) < 12)
        abortmessage("Art row 1: the ball needs 12 shapes");
    for (int k = 0; k < 12; k++)
        MODEL_state.balls[k] = shapepointer(bank, k);
    // Mirroring works on a copy so that the plain balls keep their picture. The whole bank is
    // mirrored, though only the first twelve shapes get a pointer. MODEL_free releases the block.
    MODEL_state.mirroredbank = static_cast<SHAPEFILE*>(PCOB_copyblock("BFSH", ball, length, 0));
    for (int32_t k = 0; k < shapecount(MODEL_state.mirroredbank); k++) {
        SHAPE* s = shapepointer(MODEL_state.mirroredbank, k);
        KIT_mirrorshape(s);
        if (k < 12)
            MODEL_state.mirroredballs[k] = s;
    }
    // 9-10.
    MODEL_state.numberfont = ART_get(3);
    MODEL_state.labelfont = ART_get(4);
    // Any of the 1,024 steps of a full turn, so the shadows' direction is drawn anew at each
    // start.
    MODEL_setshadow(int32_t(random() % 1024));
    MODEL_state.hiddenteam = -1;
    for (auto& r : MODEL_render)
        r.trophy = 0;
}

void MODEL_free()
{
    for (int level = 0; level < MODEL_LEVELS; level++)
        if (modelbuilt(level))
            PCOB_free(MODEL_state.lods[level].header);
    // Bones and limb meshes point into the models just freed, so these tables must be emptied
    // along with the levels.
    std::memset(MODEL_state.lods, 0, sizeof MODEL_state.lods);
    std::memset(MODEL_state.bones, 0, sizeof MODEL_state.bones);
    std::memset(MODEL_state.limbmeshes, 0, sizeof MODEL_state.limbmeshes);
    for (int r = 0; r < 22; r++)
        for (WINDOW*& w : MODEL_render[r].numbers)
            if (w) {
                removewindow(w);
                w = nullptr;
            }
    MODEL_state.teamcount[0] = MODEL_state.teamcount[1] = 0;
    MODEL_freekits();
    if (MODEL_state.mirroredbank) {
        purgememadr(MODEL_state.mirroredbank);
        MODEL_state.mirroredbank = nullptr;
    }
}

// Does not give the hidden side its count back; the next MODEL_syncteams does, as it reads the
// counts from the line-ups and no longer finds a side to show alone.
void MODEL_resetview()
{
    MODEL_state.hiddenteam = -1;
    for (int r = 0; r < 22; r++)
        MODEL_render[r].trophy = 0;
}

// team is the side that stays visible. Its position 1 carries the trophy, record 1 or 12, and the
// other side disappears through a count of 0. Other values are ignored.
void MODEL_hideotherteam(int32_t team)
{
    if (team < 0 || team > 1)
        return;
    MODEL_state.hiddenteam = team;
    MODEL_render[11 * team + 1].trophy = 1;
    MODEL_state.teamcount[1 - team] = 0;
}

// Expects the caller to have stored the previous keeper, the new one, the team counts and the
// changed flags. The flags are not cleared here; MODEL_syncteams and MODEL_restoreteams refill
// them before each call.
void MODEL_rebuildchanged()
{
    // 1. The keeper kit art follows the keeper: only indexes inside the side.
    for (int t = 0; t < 2; t++) {
        int32_t before = st.modeloldkeeper[t], now = MODEL_teams[t].keeper, n = MODEL_state.teamcount[t];
        st.modeloldkeeper[t] = now;
        // Both callers set the keeper to the team count when they find none, so an index equal to
        // n means no keeper and must not be used to reach a record: for team 0 with eleven men it
        // would be team 1's first.
        if (before == now || before < 0 || before >= n || now < 0 || now >= n)
            continue;
        MODEL_state.changed[11 * t + before] = MODEL_state.changed[11 * t + now] = 1;
        std::swap(MODEL_render[11 * t + before], MODEL_render[11 * t + now]);
    }
    // 2. Colour tables and back numbers of the changed records.
    for (int r = 0; r < 22; r++) {
        if (!MODEL_state.changed[r])
            continue;
        // Before the colour table block exists there is nothing to build into.
        if (MODEL_state.lclut) {
            KIT_buildkittable(r, 0);
            KIT_buildlimbtable(r);
        }
        int t = r / 11, pos = r % 11;
        // Level 0 has no back number, so level 1 uses window 0 and level 2 window 1. With the
        // small art the loop ends at level 1. Record 14, for example, is team 1, position 3.
        for (int level = 1; level <= (MODEL_state.smallart ? 1 : 2); level++) {
            SHAPE* back = pos == MODEL_teams[t].keeper ? MODEL_teams[t].keeperback[level]
                                                        : MODEL_teams[t].outfieldback[level];
            if (MODEL_render[r].numbers[level - 1] && back)
                KIT_drawnumber(MODEL_render[r].numbers[level - 1], back, t, pos, level);
        }
    }
}

// Brings the records in line with the live line-ups. A nonzero argument forces all 22 to be
// rebuilt; 0 rebuilds only those whose player or keeper role changed.
void MODEL_syncteams(int32_t changed)
{
    for (int32_t& c : MODEL_state.changed)
        c = changed;
    for (int t = 0; t < 2; t++) {
        // Must be saved before the keeper is overwritten below, or MODEL_rebuildchanged could
        // never see a change.
        st.modeloldkeeper[t] = MODEL_teams[t].keeper;
        int32_t n = matchteams[t].count < 0 ? 0 : (matchteams[t].count > 11 ? 11 : matchteams[t].count);
        MODEL_state.teamcount[t] = n;
        MODEL_teams[t].keeper = n;
        for (int i = 0; i < n; i++) {
            const MATCHPLAYER* p = matchteams[t].players[i];
            if (!p)
                continue;
            if (p->slot == 0)
                MODEL_teams[t].keeper = i;
            PLAYERRENDER& r = MODEL_render[11 * t + i];
            // The database id decides whether somebody new stands at this position. Without a
            // database player the record keeps its former identity.
            if (p->dbplayer && int32_t(getle32(p->dbplayer + DBPLAYER_ID)) != r.playerid) {
                MODEL_state.changed[11 * t + i] = 1;
                modelcopyplayer(r, p->dbplayer);
            }
        }
    }
    MODEL_rebuildchanged();
    // Has to follow MODEL_rebuildchanged, because a keeper swap there exchanges the player
    // pointers of the two records as well.
    MODEL_linkplayers();
    // The loop above has just restored both counts from the line-ups, so a side that was hidden
    // must be hidden again.
    if (MODEL_state.hiddenteam == 0 || MODEL_state.hiddenteam == 1) {
        MODEL_render[11 * MODEL_state.hiddenteam + 1].trophy = 1;
        MODEL_state.teamcount[1 - MODEL_state.hiddenteam] = 0;
    }
}

// Takes a recorded line-up of 112 bytes: 22 little-endian ids, then 22 keeper flags from byte 88,
// then the two counts at 110 and 111. For team 1, position 3, the id is at byte 56 and the flag at
// 102. A null line-up means the live teams instead.
void MODEL_restoreteams(const uint8_t* lineup)
{
    if (!lineup) {
        MODEL_syncteams(0);
        return;
    }
    for (int32_t& c : MODEL_state.changed)
        c = 0;
    for (int t = 0; t < 2; t++) {
        st.modeloldkeeper[t] = MODEL_teams[t].keeper;
        // The count is an unsigned byte, so only the upper limit needs a clamp.
        int32_t n = lineup[110 + t] > 11 ? 11 : lineup[110 + t];
        MODEL_state.teamcount[t] = n;
        MODEL_teams[t].keeper = n;
        for (int i = 0; i < n; i++) {
            if (lineup[88 + 11 * t + i])
                MODEL_teams[t].keeper = i;
            int32_t id = int32_t(getle32(lineup + 4 * (11 * t + i)));
            PLAYERRENDER& r = MODEL_render[11 * t + i];
            if (id == r.playerid)
                continue;
            MODEL_state.changed[11 * t + i] = 1;
            // The line-up holds ids only, so the rest of the player's data comes from the sixteen
            // squad entries of his side. An id found in none of them leaves the record's identity
            // as it was.
            for (int k = 0; k < 16; k++) {
                const uint8_t* db = matchsetup.side[t].squad[k];
                if (db && int32_t(getle32(db + DBPLAYER_ID)) == id) {
                    modelcopyplayer(r, db);
                    break;
                }
            }
        }
    }
    MODEL_rebuildchanged();
    for (auto& r : MODEL_render)
        r.trophy = 0;
}

} // namespace kova
