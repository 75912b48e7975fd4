// The render records against hand-made line-ups and a hand-made limb mesh:
// detail distances, the limb's end points, keeper changes that exchange
// records, a side without a keeper, the trophy holder, poses and parts.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/gfxtest.h"
#include "lib/sys/bytes.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "view/kit.h"
#include "view/model.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "tools/pcwriter.h"

namespace kova {
namespace {

// 65536 is one in 16.16 fixed point, so the limb test writes an x of -7 as -458752.
constexpr int32_t FIX = 65536;

// One 40-byte record per entry of matchplayers. The tests also borrow addresses inside it as
// stand-alone SHAPE pointers, which they compare but do not read through.
uint8_t dbrecords[22][40];
BONEPOSE testpose[MODEL_BONES];

// Ignores the player number and copies the whole of testpose, so the caller's array must hold
// MODEL_BONES entries. A test fills testpose before it asks for a pose.
int32_t testposehook(int32_t, BONEPOSE* bones)
{
    std::memcpy(bones, testpose, sizeof testpose);
    return 1;
}

// Every test starts from two sides of eleven. Side t owns matchplayers 11 * t to 11 * t + 10, and
// the render records follow the same numbering, so record 16 is side 1, position 5.
class Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        std::memset(matchplayers, 0, sizeof matchplayers);
        std::memset(matchteams, 0, sizeof matchteams);
        for (int t = 0; t < 2; t++) {
            matchteams[t].count = 11;
            for (int i = 0; i < 11; i++) {
                MATCHPLAYER& p = matchplayers[11 * t + i];
                matchteams[t].players[i] = &p;
                p.slot = i; // slot 0: the keeper
                // Ids are 100 to 110 for side 0 and 200 to 210 for side 1, so an id tells both
                // side and position.
                setplayer(11 * t + i, 100 * (t + 1) + i);
            }
        }
    }
    // Rewrites the record in place. A second call for the same n therefore acts as a substitution:
    // the address stays and the id changes. With id 230 the shirt byte becomes 31 and bytes 28 and
    // 29 become 25 and 29.
    void setplayer(int n, int id)
    {
        uint8_t* db = dbrecords[n];
        std::memset(db, 0, 40);
        putle32(db, uint32_t(id));
        db[10] = uint8_t(id % 100 + 1);
        db[28] = uint8_t(23 + id % 4);
        db[29] = uint8_t(27 + id % 4);
        matchplayers[n].dbplayer = db;
    }
    // Distinct part entries, so that exchanged records can be told apart.
    void markparts()
    {
        // Records 0 to 21 point one byte into their row and the next 22 point two bytes in, so
        // records 0 and 22 share a row but not an address.
        for (int r = 0; r < MODEL_RECORDS; r++)
            MODEL_render[r].parts[1][0] = reinterpret_cast<SHAPE*>(dbrecords[r % 22] + 1 + r / 22);
    }
};

TEST_F(Model, DetailDistancesByProjection)
{
    // The distances are flat up to 17 and from 51 on. At 34, halfway between, they are halfway
    // too: (4400 + 2400) / 2 = 3400 and (22400 + 10000) / 2 = 16200.
    struct {
        int32_t v, medium, low;
    } cases[] = {{0, 4400, 22400}, {17, 4400, 22400}, {34, 3400, 16200}, {51, 2400, 10000}, {90, 2400, 10000}};
    for (auto c : cases) {
        MODEL_setlodranges(c.v);
        EXPECT_EQ(MODEL_state.meddistance, c.medium) << c.v;
        EXPECT_EQ(MODEL_state.lowdistance, c.low) << c.v;
    }
}

TEST_F(Model, LimbMeshGetsEndsAndDirectionPoint)
{
    // One joint "RUpperArm11" carrying the limb mesh "right_shoulder" (x of
    // its vertices: 5, -7, 9, -7, 9) and one vertex of another mesh further
    // out that must not count.
    PCMODELDESC m;
    m.structure = 1;
    m.materials = {{0, 200, 0, 0, ""}};
    PCNODEDESC joint;
    joint.type = 2;
    joint.name = "RUpperArm11";
    PCNODEDESC limb;
    limb.type = 1;
    limb.name = "right_shoulder";
    limb.vertices.resize(5);
    PCPOLYDESC p;
    p.index = {3, 1, 2, 4};
    limb.polys.push_back(p);
    PCNODEDESC other;
    other.type = 1;
    other.name = "torso";
    other.vertices.resize(3);
    PCPOLYDESC q;
    q.index = {0, 1, 2};
    other.polys.push_back(q);
    const int32_t xs[5] = {5, -7, 9, -7, 9};
    for (int k = 0; k < 5; k++)
        joint.jointvertices.push_back({{xs[k] * FIX, k * FIX, 0}, 1, k, 100 << 16});
    // Goes in at the third place, which moves limb vertices 2 to 4 up by one in the joint's order.
    // Its x of -50, like the 60 below, lies outside the limb's range of -7 to 9 and would win if
    // other meshes were counted.
    joint.jointvertices.insert(joint.jointvertices.begin() + 2, {{-50 * FIX, 0, 0}, 2, 0, 100 << 16});
    joint.jointvertices.push_back({{60 * FIX, 0, 0}, 2, 1, 100 << 16});
    joint.jointvertices.push_back({{0, 0, 0}, 2, 2, 100 << 16});
    m.nodes = {joint, limb, other};
    BYTES raw = PCWRITER_build(m);
    // A reference into the global state, because the two bind calls take the level number and find
    // the compiled model there.
    MODELLOD& l = MODEL_state.lods[1];
    ASSERT_EQ(PCOB_compile(toblock(raw), int32_t(raw.size()), nullptr, nullptr, &l.header, &l.materials, &l.count, 0),
              1);
    MODEL_bindtubes(1);
    MODEL_bindbones();
    PCMESH* mesh = l.header->firstmesh;
    ASSERT_STREQ(mesh->name, "right_shoulder");
    EXPECT_EQ(MODEL_state.limbmeshes[1][0], mesh);
    // The model has a single limb mesh, so the next entry must stay null.
    EXPECT_EQ(MODEL_state.limbmeshes[1][1], nullptr);
    const PCNODE* j = l.header->firstjoint;
    EXPECT_EQ(MODEL_state.bones[1][8], j);
    // Joint order: limb 0, limb 1, torso 0, limb 2-4, ... A = limb 1 (-7,
    // first of the tie) at 1; B = limb 2 (9, first of the tie) at 3;
    // C = limb 0 at 0, moved to (0, -100, 0).
    const PCPOLY& poly = mesh->polys[0];
    EXPECT_EQ(poly.index[0], j->firstindex + 1);
    EXPECT_EQ(poly.index[1], j->firstindex + 3);
    EXPECT_EQ(poly.index[2], j->firstindex + 0);
    EXPECT_EQ(j->positions[0], 0);
    EXPECT_EQ(j->positions[1], -100);
    EXPECT_EQ(j->positions[2], 0);
    // The torso keeps its own polygon.
    EXPECT_EQ(mesh->next->polys[0].index[0], j->firstindex + 2);
    // The state outlives the test, so the level entry is emptied once its header has been freed.
    PCOB_free(l.header);
    l = {};
}

TEST_F(Model, KeeperOnlyChangeExchangesTwoRecords)
{
    MODEL_syncteams(0);
    EXPECT_EQ(MODEL_teams[0].keeper, 0);
    EXPECT_EQ(MODEL_render[5].playerid, 105);
    EXPECT_EQ(MODEL_render[5].shirt, 6);
    EXPECT_EQ(MODEL_render[16].skin, 23 + 205 % 4);
    EXPECT_EQ(MODEL_render[16].player, &matchplayers[16]);
    // Marked after the first sync, so that any mark found elsewhere was moved by the second one.
    markparts();
    SHAPE* keeperart = MODEL_render[0].parts[1][0];
    SHAPE* fieldart = MODEL_render[5].parts[1][0];
    // The player at position 5 takes over in goal; nobody is substituted.
    matchplayers[0].slot = 5;
    matchplayers[5].slot = 0;
    MODEL_syncteams(0);
    EXPECT_EQ(MODEL_teams[0].keeper, 5);
    // The art follows the role: the new keeper's record receives what the old keeper's held, and
    // the other way round.
    EXPECT_EQ(MODEL_render[5].parts[1][0], keeperart);
    EXPECT_EQ(MODEL_render[0].parts[1][0], fieldart);
    for (int r = 0; r < 22; r++)
        EXPECT_EQ(MODEL_state.changed[r], r == 0 || r == 5 ? 1 : 0) << r;
    // A substitution of an outfield player marks only his record.
    setplayer(14, 230);
    MODEL_syncteams(0);
    // Records 0 and 5 still carry their marks from the exchange, since a sync adds marks without
    // clearing earlier ones.
    for (int r = 0; r < 22; r++)
        EXPECT_EQ(MODEL_state.changed[r], r == 14 || r == 0 || r == 5 ? 1 : 0) << r;
    EXPECT_EQ(MODEL_render[14].playerid, 230);
}

TEST_F(Model, SideWithoutKeeperExchangesNothing)
{
    // Slots run from 1 to 11 here, so nobody on side 1 has slot 0.
    for (int i = 0; i < 11; i++)
        matchplayers[11 + i].slot = i + 1;
    markparts();
    // These three records are the ones a careless exchange would touch. For side 1, a keeper of 11
    // would reach record 11 + 11 = 22, and a keeper of -1 would reach 11 - 1 = 10.
    SHAPE* referee = MODEL_render[22].parts[1][0];
    SHAPE* last = MODEL_render[21].parts[1][0];
    SHAPE* ten = MODEL_render[10].parts[1][0];
    MODEL_teams[0].keeper = MODEL_teams[1].keeper = -1; // as the match start leaves them
    MODEL_syncteams(0);
    // 11 is one past the last position, 10, and stands for no keeper found.
    EXPECT_EQ(MODEL_teams[1].keeper, 11);
    EXPECT_EQ(MODEL_render[22].parts[1][0], referee);
    EXPECT_EQ(MODEL_render[21].parts[1][0], last);
    EXPECT_EQ(MODEL_render[10].parts[1][0], ten);
    EXPECT_EQ(MODEL_render[22].playerid, 0);
}

TEST_F(Model, TrophyHolderAndHiddenTeam)
{
    // Until a frame places them, every record is off the pitch.
    for (const OTPOINT& w : MODEL_state.world)
        EXPECT_TRUE(w.x == MODEL_OFFPITCH && w.y == MODEL_OFFPITCH && w.z == MODEL_OFFPITCH);
    MODEL_syncteams(0);
    MODEL_hideotherteam(1);
    EXPECT_EQ(MODEL_state.teamcount[0], 0);
    EXPECT_EQ(MODEL_state.teamcount[1], 11);
    EXPECT_EQ(MODEL_render[12].trophy, 1);
    // Presentation re-reads keep the ceremony.
    MODEL_syncteams(0);
    EXPECT_EQ(MODEL_state.teamcount[0], 0);
    EXPECT_EQ(MODEL_render[12].trophy, 1);
    // The reset takes the trophy away at once, but the hidden side's count returns to 11 only with
    // the sync that follows.
    MODEL_resetview();
    EXPECT_EQ(MODEL_render[12].trophy, 0);
    EXPECT_EQ(MODEL_state.teamcount[0], 0);
    MODEL_syncteams(0);
    EXPECT_EQ(MODEL_state.teamcount[0], 11);
    EXPECT_EQ(MODEL_state.hiddenteam, -1);
}

TEST_F(Model, HighlightLineUpRestoresRecords)
{
    MODEL_syncteams(0);
    uint8_t extra[40] = {};
    putle32(extra, 777);
    extra[10] = 42;
    matchsetup.side[1].squad[4] = extra;
    // Laid out as 22 little-endian ids in bytes 0 to 87, one flag byte per player from 88, and the
    // two side counts in 110 and 111.
    uint8_t lineup[112] = {};
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < 11; i++)
            putle32(lineup + 4 * (11 * t + i), uint32_t(100 * (t + 1) + i));
    putle32(lineup + 4 * 13, 777); // team 1, position 2
    putle32(lineup + 4 * 14, 999); // not in the squad: keeps its data
    lineup[88 + 0] = 1;
    lineup[88 + 11] = 1;
    lineup[110] = 11;
    // Ten rather than eleven, to show that the count comes from the line-up.
    lineup[111] = 10;
    MODEL_render[3].trophy = 1;
    MODEL_restoreteams(lineup);
    EXPECT_EQ(MODEL_state.teamcount[1], 10);
    EXPECT_EQ(MODEL_render[13].playerid, 777);
    EXPECT_EQ(MODEL_render[13].shirt, 42);
    EXPECT_EQ(MODEL_render[14].playerid, 203);
    EXPECT_EQ(MODEL_state.changed[13], 1);
    // An id that cannot be found still marks the record as changed, although its data stays that
    // of 203.
    EXPECT_EQ(MODEL_state.changed[14], 1);
    EXPECT_EQ(MODEL_state.changed[12], 0);
    EXPECT_EQ(MODEL_render[3].trophy, 0);
}

TEST_F(Model, PoseAndPartsBindIntoTheModel)
{
    PCNODE joints[2] = {};
    PCOBHEADER header = {};
    header.firstjoint = &joints[0];
    joints[0].next = &joints[1];
    PCMATERIAL materials[3] = {};
    std::strcpy(materials[1].name, "face");
    std::strcpy(materials[2].name, "bkmd");
    MODEL_state.lods[1] = {&header, materials, 3};
    MODEL_state.bones[1][0] = &joints[0];
    MODEL_state.bones[1][3] = &joints[1];
    for (int b = 0; b < MODEL_BONES; b++)
        testpose[b] = {b, 2 * b, 3 * b, 4 * b + 1, 0, 0, 0, 0};
    // The root position is divided by four, rounding down: 400 gives 100, -9 gives -3 and not -2,
    // and 7 gives 1.
    testpose[0].x = 400, testpose[0].y = -9, testpose[0].z = 7;
    MODEL_posehook = testposehook;
    MODEL_setpose(4, 1);
    EXPECT_EQ(joints[1].pose[0], 3);
    EXPECT_EQ(joints[1].pose[3], 13);
    EXPECT_EQ(joints[0].offset[0], 100);
    EXPECT_EQ(joints[0].offset[1], -3);
    EXPECT_EQ(joints[0].offset[2], 1);
    // Parts by material name; the limb meshes take the record's tables.
    PCMESH limb = {};
    MODEL_state.limbmeshes[1][6] = &limb;
    SHAPE* a = reinterpret_cast<SHAPE*>(dbrecords[1]);
    // The name has one letter more than the material "bkmd" and must still find it. The part lands
    // at that material's index, 2.
    MODEL_setpart(1, MODEL_render[4].parts[1], a, "bkmdx");
    EXPECT_EQ(MODEL_render[4].parts[1][2], a);
    EXPECT_EQ(MODEL_getpart(1, MODEL_render[4].parts[1], "bkmd"), a);
    EXPECT_EQ(MODEL_getpart(1, MODEL_render[4].parts[1], "frmd"), nullptr);
    uint8_t table[256];
    MODEL_render[4].kittable = table;
    MODEL_bindparts(4, 1);
    EXPECT_EQ(materials[2].texture, a);
    EXPECT_EQ(materials[0].colourtable, table);
    EXPECT_EQ(limb.limbtable, &MODEL_render[4].limbs[6]);
    // The entry points at this test's local header and materials, so it is emptied before they go
    // out of scope.
    MODEL_state.lods[1] = {};
}

TEST_F(Model, ShadowQuadTurnsWithTheSun)
{
    MODEL_setshadow(0);
    EXPECT_EQ(MODEL_state.shadowquad[0].x, 48);
    EXPECT_EQ(MODEL_state.shadowquad[0].z, 380);
    // A full turn is 1024 units. The quarter turn takes (x, z) to (z, -x), so (48, 380) becomes
    // (380, -48), within one unit for rounding.
    MODEL_setshadow(256); // a quarter turn
    EXPECT_NEAR(MODEL_state.shadowquad[0].x, 380, 1);
    EXPECT_NEAR(MODEL_state.shadowquad[0].z, -48, 1);
    for (const OTPOINT& c : MODEL_state.shadowquad)
        EXPECT_EQ(c.y, 0);
}

} // namespace
} // namespace kova
