/*
 * Loads, draws and frees the scenery of one venue and an optional trophy, all through the single
 * STADIUM_state. STADIUM_open picks the archive, STADIUM_load compiles the models and feeds their
 * colours to the histogram, and STADIUM_loadnets, which needs the finished palette, turns textures
 * and flat colours into palette indices. In a frame, STADIUM_draw adds what lies ahead of the eye
 * and notes which goals and walls it drew; STADIUM_drawnets reads those notes and draws what was
 * held back. The trophy has its own open, load, remap and free calls, to be made in that order.
 */
#include "view/stadium.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/trig.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "engine/match.h"
#include "view/art.h"
#include "view/pal.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/matchsetup.h"

namespace kova {

// The row number is the venue number, and the order matters: STADIUM_load treats rows 0-3
// specially and STADIUM_open takes rows 12-15, the ones with walls and no goals, as indoor.
const VENUE STADIUM_venues[16] = {
    {"stad0c0", 1, 1, 0, 0, 5760, 8960, "scr2"},  {"stad0c1", 1, 1, 0, 0, 5760, 8960, "scr2"},
    {"stad0c2", 1, 1, 0, 0, 5760, 8960, "scr2"},  {"stad0c3", 1, 1, 0, 0, 5760, 8960, "scr2"},
    {"stad2c0", 1, 0, 0, 0, 7488, 10304, "scr2"}, {"stad2c1", 1, 0, 0, 0, 7488, 10304, "scr2"},
    {"stad2c2", 1, 0, 0, 0, 7488, 10304, "scr2"}, {"stad2c3", 1, 0, 0, 0, 7488, 10304, "scr2"},
    {"stad3c0", 1, 1, 1, 0, 5952, 7872, "scr2"},  {"stad3c1", 1, 1, 1, 0, 5952, 7872, "scr2"},
    {"stad3c2", 1, 1, 1, 0, 5952, 7872, "scr2"},  {"stad3c3", 1, 1, 1, 0, 5952, 7872, "scr2"},
    {"stad1c0", 0, 0, 0, 1, 2420, 3360, "scr1"},  {"stad1c1", 0, 0, 0, 1, 2420, 3360, "scr1"},
    {"stad1c2", 0, 0, 0, 1, 2420, 3360, "scr1"},  {"stad1c3", 0, 0, 0, 1, 2420, 3360, "scr1"},
};

STADIUMSTATE STADIUM_state;

namespace {

int32_t stadiumnoscore(int32_t) { return 0; }

// A venue outside 0-15, including the -1 of a closed stadium, reads row 0, so the size and art
// name are defined even before STADIUM_open.
const VENUE& stadiumrow()
{
    int32_t v = STADIUM_state.venue;
    return STADIUM_venues[v >= 0 && v < 16 ? v : 0];
}

// The bank is copied out of the archive because STADIUM_load gives slot 5 back at its end, while
// the textures stay in use until STADIUM_free.
SHAPEFILE* stadiumcopy(int row)
{
    int32_t length = 0;
    uint8_t* art = ART_locate(row, &length);
    return static_cast<SHAPEFILE*>(PCOB_copyblock("FSH", art, length, 0));
}

// The model's materials take their textures from the bank, so the bank must be there first and
// must outlive the object.
void stadiumcompile(int row, SHAPEFILE* bank, STADIUMOBJECT& o)
{
    int32_t length = 0;
    uint8_t* model = ART_locate(row, &length);
    PCOB_compile(model, length, bank, nullptr, &o.object, &o.materials, &o.count, 0);
}

// The first mesh's vertices moved once, in place: the object then lies
// where it is drawn from.
void stadiumplace(STADIUMOBJECT& o, int32_t a, int32_t b, int32_t c, const VECTOR& at)
{
    // A missing object or one without a mesh is left alone. The move is not idempotent: a second
    // call would turn and shift the vertices again.
    PCMESH* mesh = o.object ? o.object->firstmesh : nullptr;
    if (!mesh)
        return;
    R3DMATRIX m;
    R3D_anglematrix(&m, a, b, c);
    R3D_settranslation(&m, &at);
    R3D_setmatrix(&m);
    // Source and destination are the same array, so the moved points replace the model's own and
    // drawing needs no extra matrix for the object.
    auto* v = reinterpret_cast<OTPOINT*>(mesh->vertices);
    R3D_transform(mesh->vertexcount, v, v);
}

// Clearing the whole record also zeroes the count, so loops over the materials do nothing
// afterwards and a second call finds no object to free.
void stadiumfree(STADIUMOBJECT& o)
{
    if (o.object)
        PCOB_free(o.object);
    o = {};
}

// Takes the pointer by reference so that the field in the state becomes null with the release.
void stadiumfreebank(SHAPEFILE*& bank)
{
    if (bank)
        purgememadr(bank);
    bank = nullptr;
}

// Flat colours: the art gives them as red, green, blue; the list draws
// palette indices. Their colours join the histogram while it fills and
// become indices once the palette is built.
template <typename F>
void stadiumeachobject(F f)
{
    // Parts the venue lacks are empty records with a count of 0, so f finds no materials in them.
    // The trophy is not in this walk; its colours are handled where it is loaded and remapped.
    STADIUMSTATE& s = STADIUM_state;
    for (auto& o : s.stands)
        f(o);
    for (auto& o : s.goals)
        f(o);
    f(s.floodlights);
    f(s.outside);
    for (auto& o : s.walls)
        f(o);
    for (auto& o : s.wallcopies)
        f(o);
}

// Works on materials of kind 0. The histogram pass leaves the colour as it was, the index pass
// overwrites it, so the index pass must come second and run once: a further run would split an
// index as if it were red, green and blue.
void stadiumflatcolours(STADIUMOBJECT& o, bool toindex)
{
    for (int32_t i = 0; i < o.count; i++) {
        PCMATERIAL& m = o.materials[i];
        if (m.kind != 0)
            continue;
        // Red sits in bits 16-23, so 0x102030 gives 16, 32, 48.
        uint8_t rgb[3] = {uint8_t(m.colour >> 16), uint8_t(m.colour >> 8), uint8_t(m.colour)};
        if (toindex)
            m.colour = int32_t(PAL_nearest(rgb, 36) & 0xFF);
        else
            HIST_addcolour(rgb, 36, 0);
    }
}

void stadiumsetmapping(STADIUMOBJECT& o, const char* name, int32_t mapping)
{
    if (o.materials)
        if (PCMATERIAL* m = PCOB_findmaterial(o.materials, o.count, name))
            m->mapping = mapping;
}

// Turns the textures of one object into palette indices. Since the texels are rewritten in place,
// a texture shared by two objects should pass through here once.
void stadiumremapmaterials(STADIUMOBJECT& o, bool firstseethrough)
{
    for (int32_t i = 0; i < o.count; i++) {
        PCMATERIAL& m = o.materials[i];
        // The net material becomes kind 5 and keeps its raw texels, because their values 187-193
        // choose the blend table in netlist; remapping would lose them.
        if (i == 0 && firstseethrough) {
            m.kind = 5;
            continue;
        }
        if (m.texture)
            PAL_remapshape(m.texture, m.kind == 2 ? 1 : 0, 0);
    }
}

// The null test lets the drawing functions name parts that this venue does not have.
void stadiumadd(STADIUMOBJECT& o, R3DMATRIX* matrix)
{
    if (o.object)
        R3D_addobject(o.object, matrix, 0);
}

} // namespace

int32_t (*STADIUM_scorehook)(int32_t side) = stadiumnoscore;

void STADIUM_reset()
{
    // The pointers are dropped, not released, so a loaded stadium has to go through STADIUM_free
    // first.
    STADIUM_state = {};
    STADIUM_state.venue = -1;
    STADIUM_scorehook = stadiumnoscore;
}

void STADIUM_open(int32_t venue)
{
    // Set before the name is built, because stadiumrow reads it. Venue 12, for instance, opens
    // "stad1c0.viv" and counts as indoor.
    STADIUM_state.venue = venue;
    char name[13];
    std::snprintf(name, sizeof name, "%s.viv", stadiumrow().art);
    ART_setfile(5, name);
    STADIUM_state.indoorvenue = venue >= 12 && venue <= 15 ? 1 : 0;
}

int32_t STADIUM_venue() { return STADIUM_state.venue; }

void STADIUM_pitchsize(int32_t* width, int32_t* length)
{
    *width = stadiumrow().width;
    *length = stadiumrow().length;
}

// The roof wins over the lights and the lights over the weather: indoor gives black whatever else
// is set, and a floodlit match in weather 2 gives 0, 10, 50.
void STADIUM_backgroundcolour(int32_t indoor, int32_t weather, int32_t floodlit, uint8_t* rgb)
{
    static const uint8_t skies[4][3] = {{108, 159, 233}, {108, 159, 233}, {156, 182, 224}, {94, 125, 172}};
    static const uint8_t lit[3] = {0, 10, 50}, black[3] = {0, 0, 0};
    // A weather outside 0-3 takes the clear sky.
    const uint8_t* c = indoor ? black : (floodlit ? lit : skies[weather >= 0 && weather <= 3 ? weather : 0]);
    std::memcpy(rgb, c, 3);
}

// Runs after STADIUM_open and before the palette is built. It overwrites the object records
// without releasing them, so a previous venue must have been freed.
void STADIUM_load(int32_t weather, int32_t floodlit)
{
    STADIUMSTATE& s = STADIUM_state;
    const VENUE& v = stadiumrow();
    for (auto& o : s.stands)
        o = {};
    for (auto& o : s.goals)
        o = {};
    for (auto& o : s.walls)
        o = {};
    for (auto& o : s.wallcopies)
        o = {};
    s.floodlights = s.outside = {};
    s.nethide[0] = s.nethide[1] = 0;
    s.stadiumbank = stadiumcopy(33);
    HIST_addsecondshape(s.stadiumbank, 1, 100, 1);
    for (int i = 0; i < 4; i++)
        stadiumcompile(34 + i, s.stadiumbank, s.stands[i]);
    if (v.walls) {
        for (int i = 0; i < 4; i++) {
            stadiumcompile(44 + i, s.stadiumbank, s.walls[i]);
            // The copy has its own polygons and materials, which lets STADIUM_loadnets turn it
            // round without touching the wall it came from.
            PCOB_clone(s.walls[i].object, s.walls[i].materials, s.walls[i].count, &s.wallcopies[i].object,
                       &s.wallcopies[i].materials, &s.wallcopies[i].count);
        }
        // The limits run +z, +x, -z, -x, the order in which STADIUM_draw tests the walls. World
        // units are four to a pitch unit, so half the length becomes twice the length: for a
        // length of 1000 the line lies at 500, or 2000 in world units.
        s.walllimit[0] = 2 * pitch.length;
        s.walllimit[1] = 2 * pitch.width;
        s.walllimit[2] = -2 * pitch.length;
        s.walllimit[3] = -2 * pitch.width;
    }
    if (v.goals) {
        s.netbank = stadiumcopy(42);
        stadiumcompile(43, s.netbank, s.goals[0]);
        // The same model is compiled twice because stadiumplace moves vertices in place, and the
        // two goals end at opposite lines.
        stadiumcompile(43, s.netbank, s.goals[1]);
        stadiumplace(s.goals[0], 0, 512, 0, VECTOR{0, 0, 2 * pitch.length});
        stadiumplace(s.goals[1], 0, 0, 0, VECTOR{0, 0, -2 * pitch.length});
        s.goallimit[0] = 2 * pitch.length;
        s.goallimit[1] = -2 * pitch.length;
    }
    if (v.floodlights) {
        s.lightsbank = stadiumcopy(40);
        stadiumcompile(41, s.lightsbank, s.floodlights);
    }
    if (v.outside) {
        s.outsidebank = stadiumcopy(38);
        stadiumcompile(39, s.outsidebank, s.outside);
    }
    if (s.venue >= 0 && s.venue <= 3)
        for (auto& o : s.stands)
            for (const char* n : {"ruf3", "ruf2", "entr"})
                stadiumsetmapping(o, n, 2);
    // The last ART_locate for this slot is done by now; from here on the copied banks and compiled
    // objects are used.
    ART_freeslot(5);
    STADIUM_backgroundcolour(s.indoorvenue, weather, floodlit, s.background);
    // The sky colour joins the histogram so that the palette can hold it when STADIUM_loadnets
    // looks it up.
    HIST_addcolour(s.background, 36, 0);
    stadiumeachobject([](STADIUMOBJECT& o) { stadiumflatcolours(o, false); });
}

// Runs once after each STADIUM_load, when the palette is built. The steps rewrite texels and
// colours in place, so a second run would treat indices as raw art.
void STADIUM_loadnets()
{
    STADIUMSTATE& s = STADIUM_state;
    const VENUE& v = stadiumrow();
    // 1: the stand and wall textures; a walls venue keeps its net raw.
    for (int32_t i = 0; s.stadiumbank && i < shapecount(s.stadiumbank); i++) {
        // Five bytes, zeroed, so that a name of four characters stays terminated.
        char name[5] = {};
        shapename(s.stadiumbank, i, name);
        if (v.walls && std::strncmp(name, "net0", 4) == 0)
            continue;
        PAL_remapshape(shapepointer(s.stadiumbank, i), 1, 0);
    }
    // 2: the walls' materials.
    if (v.walls)
        for (int i = 0; i < 4; i++)
            for (STADIUMOBJECT* o : {&s.walls[i], &s.wallcopies[i]})
                for (int32_t k = 0; k < o->count; k++) {
                    o->materials[k].mapping = 1;
                    if (std::strncmp(o->materials[k].name, "net0", 4) == 0)
                        o->materials[k].kind = 5;
                }
    // 3: goals, floodlights and scenery; both nets see-through.
    if (s.goals[0].object) {
        // Both goals were compiled against netbank, so remapping through the first serves both;
        // the second needs its net's kind set and nothing more.
        stadiumremapmaterials(s.goals[0], true);
        if (s.goals[1].count > 0)
            s.goals[1].materials[0].kind = 5;
    }
    if (s.floodlights.object)
        stadiumremapmaterials(s.floodlights, false);
    if (s.outside.object)
        stadiumremapmaterials(s.outside, false);
    // 4: the wall copies face the other way.
    if (v.walls)
        for (auto& o : s.wallcopies) {
            PCMESH* mesh = o.object ? o.object->firstmesh : nullptr;
            for (int32_t p = 0; mesh && p < mesh->polycount; p++) {
                // Swapping both pairs reverses the winding: corners 0, 1, 2, 3 become 1, 0, 3, 2,
                // the same outline walked the other way.
                int32_t* x = mesh->polys[p].index;
                std::swap(x[0], x[1]);
                std::swap(x[2], x[3]);
            }
        }
    // 5: the scoreboard, a window the stands show as a texture.
    PCMATERIAL* board =
        s.stands[0].materials ? PCOB_findmaterial(s.stands[0].materials, s.stands[0].count, v.scoreboard) : nullptr;
    if (board && board->texture) {
        // Must be kept before the loop below, which replaces this very material's texture with the
        // window. STADIUM_drawscoreboard needs the original art as its background.
        s.unpainted = board->texture;
        s.scoreboard = createwindowadr(shapewidth(board->texture), shapeheight(board->texture), 8, 0);
        for (auto& o : s.stands)
            if (PCMATERIAL* m = o.materials ? PCOB_findmaterial(o.materials, o.count, v.scoreboard) : nullptr) {
                m->mapping = 1;
                // The stands share one window, so a single repaint changes the board wherever it
                // is shown.
                m->texture = windowshape(s.scoreboard);
            }
        STADIUM_drawscoreboard();
    }
    STADIUM_buildnettables();
    // Packs the colour with full alpha: 108, 159, 233 becomes 0xFF6C9FE9, and getcolour turns it
    // into an index.
    s.skycolour = getcolour(0xFF000000u | uint32_t(s.background[0]) << 16 | uint32_t(s.background[1]) << 8 |
                            s.background[2]);
    s.floorcolour = 254;
    stadiumeachobject([](STADIUMOBJECT& o) { stadiumflatcolours(o, true); });
    for (auto& o : s.stands)
        if (o.materials)
            PCOB_registermaterials(o.materials, o.count, 1, 1);
}

// Paints the art, both names and both scores into the window. It can be called again when a score
// changes, and does nothing on a venue without a board.
void STADIUM_drawscoreboard()
{
    STADIUMSTATE& s = STADIUM_state;
    if (!s.scoreboard || !s.unpainted)
        return;
    const void* font = ART_get(3);
    // The font has to be set before textpixels measures the scores.
    FEFONT_set_font(font);
    char score[2][16];
    for (int side = 0; side < 2; side++)
        std::snprintf(score[side], sizeof score[side], "%d", int(STADIUM_scorehook(side)));
    int32_t widest = textpixels(score[0]);
    int32_t other = textpixels(score[1]);
    // Room is kept for the wider score, so both start in one column. With a window of 200 and
    // scores 8 and 16 wide, b is 184: names get 144 from x 15, ending by 159, and the scores start
    // at 169.
    int32_t b = s.scoreboard->wwidth - (other > widest ? other : widest);
    const char* names[2];
    s.namewidth = b - 40;
    for (int side = 0; side < 2; side++) {
        names[side] = MATCHSETUP_teamname(side, font, b - 40);
        if (!names[side])
            names[side] = "";
    }
    window(s.scoreboard);
    // The art goes down first and covers the previous text; otherwise new figures would be drawn
    // over old ones.
    movf(s.unpainted);
    FEFONT_set_colour(1);
    fortextxy(names[0], 15, 30);
    fortextxy(names[1], 15, 45);
    fortextxy(score[0], b - 15, 30);
    fortextxy(score[1], b - 15, 45);
    hiddenwindow();
}

// Fills a table that maps a palette index to the index nearest its blend with a target colour,
// where a is the target's weight out of 255. The target is rgb when given, else palette entry
// colour. At 0 or less the table changes nothing; at 255 or more it is filled with colour, and rgb
// is not looked at.
void STADIUM_blendtable(uint8_t* table, int32_t a, int32_t colour, const uint8_t* rgb, const uint8_t* palette)
{
    if (a <= 0) {
        for (int i = 0; i < 256; i++)
            table[i] = uint8_t(i);
        return;
    }
    if (a >= 255) {
        std::memset(table, colour, 256);
        return;
    }
    const uint8_t* n = rgb ? rgb : palette + 3 * (colour & 0xFF);
    for (int i = 0; i < 256; i++) {
        uint32_t c[3];
        for (int k = 0; k < 3; k++) {
            // With a = 64, a component of 100 and a target of 200 give (100 * 191 + 200 * 64) /
            // 255 = 125, rounded down.
            int32_t v = (palette[3 * i + k] * (255 - a) + n[k] * a) / 255;
            c[k] = uint32_t(v > 255 ? 255 : v);
        }
        table[i] = uint8_t(getcolour(0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]));
    }
}

void STADIUM_buildnettables()
{
    STADIUMSTATE& s = STADIUM_state;
    static const uint8_t outdoor[3] = {144, 168, 101}, indoor[3] = {215, 177, 108};
    // The block holds eight tables of 256 bytes and is reserved once; a later build refills it.
    if (!s.nettables)
        s.nettables = static_cast<uint8_t*>(reservememadr("AANET", 2048, 0));
    uint8_t palette[768];
    for (int i = 0; i < 256; i++) {
        palette[3 * i] = PAL_matchpalette[3 * i];
        palette[3 * i + 1] = PAL_matchpalette[3 * i + 1];
        palette[3 * i + 2] = PAL_matchpalette[3 * i + 2];
    }
    // Weights run 0, 32 up to 224, so table 0 leaves colours alone and none reaches the solid
    // case; the colour argument of 0 is therefore unused.
    for (int k = 0; k < 8; k++)
        STADIUM_blendtable(s.nettables + 256 * k, 32 * k, 0, s.indoorvenue ? indoor : outdoor, palette);
    // Texel 187 picks table 1 and texel 193 table 7. The others point at table 0, which returns
    // the index it is given.
    for (int i = 0; i < 256; i++)
        s.netlist[i] = s.nettables + (i >= 187 && i <= 193 ? 256 * (i - 186) : 0);
    setscaletranslation(s.netlist);
}

void STADIUM_freenettables()
{
    if (STADIUM_state.nettables)
        purgememadr(STADIUM_state.nettables);
    STADIUM_state.nettables = nullptr;
}

void STADIUM_drawbackground(R3DMATRIX* matrix)
{
    const CAMERAREC& c = VIEW_framecamera;
    const VIEWPORT& v = VIEW_viewport;
    // Scales a 16.16 fraction by 21000 and rounds: 65536 gives 21000. The 64-bit product avoids
    // overflow.
    auto round = [](int32_t f) { return int32_t((int64_t(f) * 21000 + 0x8000) >> 16); };
    // A ground point 21000 units off in the direction of view, relative to the eye. The
    // subtraction is unsigned so that extreme positions wrap instead of overflowing a signed
    // integer.
    OTPOINT p = {int32_t(uint32_t(round(finesin(-c.yaw))) - uint32_t(c.eyex)), int32_t(0u - uint32_t(c.eyey)),
                 int32_t(uint32_t(round(finecos(-c.yaw))) - uint32_t(c.eyez))};
    // The point is already relative to the eye, so the matrix should only rotate. The caller's
    // matrix is changed by this and needs its translation again before it is used for world
    // points.
    R3D_settranslation(matrix, nullptr);
    R3D_setmatrix(matrix);
    OTPOINT view;
    OCOORD screen;
    R3D_project(1, &p, &screen, &view);
    // The horizon's row, kept within reach of the window's rows.
    int64_t r = view.z > 0 ? screen.y : int64_t(v.windowy);
    // With the window at row 0, 480 high, and the horizon at 200, sky takes rows 0-199 and the
    // floor, if drawn, the 280 below. A point behind the eye gives no sky rows.
    int64_t sky = r - v.windowy;
    sky = sky > v.windowheight ? v.windowheight : sky;
    if (sky > 0)
        drawrect(v.windowx, v.windowy, v.windowwidth, int32_t(sky), STADIUM_state.skycolour);
    if (VIEW_state.flooroff) {
        int64_t top = r < v.windowy ? v.windowy : r;
        int64_t rows = v.windowheight - (top - v.windowy);
        if (rows > 0)
            drawrect(v.windowx, int32_t(top), v.windowwidth, int32_t(rows), STADIUM_state.floorcolour);
    }
}

// Draws two lists, the far scenery first, so that the pitch side covers it. Goals and walls go in
// only while the eye is on their inner side.
void STADIUM_draw(R3DMATRIX* matrix)
{
    STADIUMSTATE& s = STADIUM_state;
    const VECTOR& eye = VIEW_eyeworld;
    // Brings negative or larger yaws into 0-65535, the range the comparisons below expect.
    int32_t yaw = VIEW_framecamera.yaw & 0xFFFF;
    R3D_beginlist();
    stadiumadd(s.outside, matrix);
    stadiumadd(s.floodlights, matrix);
    R3D_drawlist();

    R3D_beginlist();
    if (s.goals[0].object) {
        s.goaldrawn[0] = s.goaldrawn[1] = 0;
        // The test is strict: an eye exactly on the goal line leaves this goal to
        // STADIUM_drawnets.
        if (eye.z < s.goallimit[0])
            stadiumadd(s.goals[0], matrix), s.goaldrawn[0] = 1;
        if (eye.z > s.goallimit[1])
            stadiumadd(s.goals[1], matrix), s.goaldrawn[1] = 1;
    }
    if (s.walls[0].object) {
        const bool inside[4] = {eye.z < s.walllimit[0], eye.x < s.walllimit[1], eye.z > s.walllimit[2],
                                eye.x > s.walllimit[3]};
        for (int i = 0; i < 4; i++) {
            s.walldrawn[i] = inside[i] ? 1 : 0;
            if (inside[i])
                stadiumadd(s.walls[i], matrix);
        }
    }
    // One stand is left out by direction: 1, 3, 0 or 2 in the order of these branches. The ranges
    // share their ends and the first match wins, so 24426 leaves out stand 1 and 40292 stand 3.
    int order[3];
    if (yaw >= 7524 && yaw <= 24426)
        order[0] = 0, order[1] = 2, order[2] = 3;
    else if (yaw >= 40292 && yaw <= 56164)
        order[0] = 0, order[1] = 1, order[2] = 2;
    else if (yaw >= 24426 && yaw <= 40292)
        order[0] = 1, order[1] = 2, order[2] = 3;
    else
        order[0] = 0, order[1] = 1, order[2] = 3;
    for (int k = 0; k < 3; k++) {
        s.standorder[k] = order[k];
        stadiumadd(s.stands[order[k]], matrix);
    }
    R3D_drawlist();
}

// Must follow STADIUM_draw in the same frame, since it draws what that call marked as not drawn.
// The eye cannot be beyond both goal lines, so one goal at most is added.
void STADIUM_drawnets(R3DMATRIX* matrix)
{
    STADIUMSTATE& s = STADIUM_state;
    R3D_setmatrix(matrix);
    R3D_beginlist();
    if (s.goals[0].object) {
        if (!s.goaldrawn[0] && !s.nethide[0])
            stadiumadd(s.goals[0], matrix);
        else if (!s.goaldrawn[1] && !s.nethide[1])
            stadiumadd(s.goals[1], matrix);
    }
    // The eye is outside these walls, so the reversed copies are used.
    if (s.walls[0].object)
        for (int i = 0; i < 4; i++)
            if (!s.walldrawn[i])
                stadiumadd(s.wallcopies[i], matrix);
    R3D_drawlist();
}

// The numbers are crossed: 1 hides goals[0] and 0 hides goals[1]. Flags add up until a negative n
// clears both, other values do nothing, and STADIUM_draw ignores them.
void STADIUM_setnetflags(int32_t n)
{
    if (n < 0)
        STADIUM_state.nethide[0] = STADIUM_state.nethide[1] = 0;
    else if (n == 1)
        STADIUM_state.nethide[0] = 1;
    else if (n == 0)
        STADIUM_state.nethide[1] = 1;
}

// Objects go before the bank their textures lie in. The trophy is not touched; STADIUM_freetrophy
// handles it.
void STADIUM_free()
{
    STADIUMSTATE& s = STADIUM_state;
    for (auto& o : s.stands)
        stadiumfree(o);
    stadiumfreebank(s.stadiumbank);
    for (auto& o : s.goals)
        stadiumfree(o);
    stadiumfreebank(s.netbank);
    stadiumfree(s.outside);
    stadiumfreebank(s.outsidebank);
    stadiumfree(s.floodlights);
    stadiumfreebank(s.lightsbank);
    for (auto& o : s.walls)
        stadiumfree(o);
    for (auto& o : s.wallcopies)
        stadiumfree(o);
    if (s.scoreboard)
        removewindow(s.scoreboard);
    s.scoreboard = nullptr;
    // This pointed into the stadium bank purged above, so it is cleared and not released.
    s.unpainted = nullptr;
    STADIUM_freenettables();
    s.venue = -1;
}

// The flag set here gates the other trophy calls; without it they return at once.
void STADIUM_opentrophy()
{
    STADIUM_state.trophyenabled = 1;
    ART_setfile(6, "trophy.big");
}

void STADIUM_loadtrophy()
{
    STADIUMSTATE& s = STADIUM_state;
    if (!s.trophyenabled)
        return;
    int32_t length = 0;
    // Unlike the venue's banks this one is used where the archive holds it, which is why
    // STADIUM_freetrophy clears the pointer without purging it.
    s.trophybank = reinterpret_cast<SHAPEFILE*>(ART_locate(26, &length));
    if (shapecount(s.trophybank) > 1)
        HIST_addrange(shapepointer(s.trophybank, 1), 0, 32, 1);
    stadiumcompile(27, s.trophybank, s.trophy);
    stadiumplace(s.trophy, 400, 0, 150, VECTOR{90, -25, 20});
    // The histogram pass; STADIUM_remaptrophy makes the second pass once the palette is there.
    stadiumflatcolours(s.trophy, false);
}

void STADIUM_remaptrophy()
{
    if (STADIUM_state.trophyenabled && STADIUM_state.trophybank)
    {
        PAL_remapbank(STADIUM_state.trophybank, 0, 0);
        stadiumflatcolours(STADIUM_state.trophy, true);
    }
}

void STADIUM_freetrophy()
{
    STADIUMSTATE& s = STADIUM_state;
    if (!s.trophyenabled)
        return;
    stadiumfree(s.trophy);
    s.trophybank = nullptr;
    s.trophyenabled = 0;
}

// Adds to the list that is already open and does not begin or draw one, so the caller must do
// both.
void STADIUM_drawtrophy(R3DMATRIX* bone)
{
    if (!STADIUM_state.trophyenabled || !STADIUM_state.trophy.object)
        return;
    R3D_setmatrix(bone);
    R3D_addobject(STADIUM_state.trophy.object, bone, 0);
}

} // namespace kova
