// Kit choice: the clash relation, the four kit combinations with their
// scores and substitutions, the kit records built from the team bytes, the
// keeper-kit cycle over matches and the referee's kit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "view/kit.h"
#include "view/model.h"
#include "services/matchsetup.h"
#include "services/svctest.h"

namespace kova {
namespace {

// A team record with only its kit bytes: home and away style (stored + 1),
// c0, c1 and c3 of each kit.
struct KITDESC {
    int style = 1;
    int c0, c1, c3;
};

// Builds the 100 bytes with the id in 0-3, then pairs of bytes for home and away: styles at 39,
// thigh codes at 41 and sock codes at 43. Nine colour bytes a kit follow, c0-c8 at 45 for home and
// at 54 for away. Bytes not set here stay 0.
std::array<uint8_t, 100> teamrecord(int32_t id, KITDESC home, KITDESC away, int thigh = 0, int sock = 0)
{
    std::array<uint8_t, 100> t = {};
    putle32(t.data(), uint32_t(id));
    const KITDESC k[2] = {home, away};
    for (int i = 0; i < 2; i++) {
        t[size_t(39 + i)] = uint8_t(k[i].style + 1);
        t[size_t(41 + i)] = uint8_t(thigh);
        t[size_t(43 + i)] = uint8_t(sock);
        uint8_t* c = t.data() + 45 + 9 * i;
        // Each colour gets a value that tells its place, so a test can see which one was copied:
        // 14 stands for c4 and 15 for c5, as long as the description uses neither. c0 to c3 are
        // overwritten just below.
        for (int j = 0; j < 9; j++)
            c[j] = uint8_t(10 + j); // c4-c8: 14-18
        c[0] = uint8_t(k[i].c0), c[1] = uint8_t(k[i].c1), c[3] = uint8_t(k[i].c3);
        c[2] = 19;
    }
    return t;
}

class Kit : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
    }
};

TEST_F(Kit, ClashIsSymmetricAndReflexive)
{
    // The last three rows leave the table's range of 0-30: equal numbers clash even there (31 with
    // 31), while unequal ones such as -1 with 0 or 40 with 1 do not.
    struct {
        int a, b, clash;
    } cases[] = {{19, 20, 1}, {20, 19, 1}, {0, 5, 1}, {5, 0, 1}, {18, 15, 1}, {15, 18, 1}, {0, 3, 0},
                 {23, 23, 1}, {23, 24, 0}, {30, 22, 0}, {31, 31, 1}, {-1, 0, 0}, {40, 1, 0}};
    for (auto c : cases)
        EXPECT_EQ(KIT_clash(c.a, c.b), c.clash) << c.a << " " << c.b;
}

TEST_F(Kit, ChoosePairTriesTheFourCombinations)
{
    struct CASE {
        const char* what;
        KITDESC ah, aa, bh, ba;
        int kit0, kit1;
        int bc0, bc3; // B's worn c0 and c3 afterwards
    } cases[] = {
        {"home against home", {1, 1, 1, 0}, {1, 12, 0, 0}, {1, 9, 0, 0}, {1, 3, 0, 0}, 0, 0, 9, 0},
        {"19 against 20: A's away kit", {1, 19, 0, 22}, {1, 1, 0, 22}, {1, 20, 0, 22}, {1, 2, 0, 22}, 1, 0, 20, 22},
        {"both shorts clash: not taken", {1, 1, 0, 9}, {1, 12, 0, 0}, {1, 9, 0, 1}, {1, 3, 0, 0}, 1, 0, 9, 1},
        {"B's away kit third", {1, 19, 0, 0}, {1, 20, 0, 0}, {1, 20, 0, 0}, {1, 1, 0, 3}, 0, 1, 1, 3},
        {"all clash: best score, B substituted", {1, 20, 0, 0}, {1, 20, 0, 0}, {1, 19, 0, 22}, {1, 19, 0, 22}, 0, 0,
         14, 1},
        {"two-colour shirt: second colour clashes", {7, 1, 9, 0}, {1, 3, 0, 0}, {1, 10, 0, 0}, {1, 10, 0, 0}, 1, 0,
         10, 0},
    };
    for (const CASE& c : cases) {
        // Fresh records for each case, since the choice can rewrite B's worn colours: in the
        // all-clash case c0 goes from 19 to 14 and c3 from 22 to 1.
        auto a = teamrecord(1, c.ah, c.aa), b = teamrecord(2, c.bh, c.ba);
        int32_t kit[2] = {-1, -1}, style[2] = {-1, -1};
        KIT_choosepair(a.data(), b.data(), kit, style);
        EXPECT_EQ(kit[0], c.kit0) << c.what;
        EXPECT_EQ(kit[1], c.kit1) << c.what;
        EXPECT_EQ(style[0], (kit[0] ? c.aa : c.ah).style) << c.what;
        EXPECT_EQ(int(b[size_t(45 + 9 * kit[1])]), c.bc0) << c.what;
        EXPECT_EQ(int(b[size_t(48 + 9 * kit[1])]), c.bc3) << c.what;
    }
}

TEST_F(Kit, BadBytesStayInsideTheTables)
{
    // Style byte 0 (style -1) and colours past 30 are held at the tables' ends.
    auto a = teamrecord(1, {-1, 40, 0, 0}, {-1, 40, 0, 0}), b = teamrecord(2, {25, 200, 0, 0}, {25, 9, 0, 0});
    int32_t kit[2], style[2];
    KIT_choosepair(a.data(), b.data(), kit, style);
    EXPECT_EQ(style[0], 0);
    EXPECT_EQ(style[1], 19);
}

TEST_F(Kit, TeamKitsFromTheWornKit)
{
    // Both sides are expected in their home kits. c2 is 19 and c4-c8 are 14-18, which lets the
    // lists below be traced: the 19 in kit entry 4 is c2, and the 16 in limb entry 10 is c6,
    // chosen by sock code 2.
    auto a = teamrecord(11, {4, 1, 9, 0}, {1, 12, 0, 0}, 1, 2);
    auto b = teamrecord(12, {7, 9, 3, 22}, {1, 3, 0, 0}, 2, 1);
    matchsetup.side[0].team = a.data();
    matchsetup.side[1].team = b.data();
    KIT_setteams();
    const TEAMKIT& t0 = KIT_state.teams[0];
    // Style 4: sleeve 0, selectors 1 and 1 (c1).
    const int32_t kit0[11] = {0, 0, 1, 9, 19, 0, 0, 15, 9, 0, 0};
    const int32_t limb0[11] = {0, 9, 9, 0, 0, 15, 16, 0, 0, 0, 16};
    EXPECT_EQ(0, std::memcmp(t0.kit, kit0, sizeof kit0));
    EXPECT_EQ(0, std::memcmp(t0.limb, limb0, sizeof limb0));
    EXPECT_EQ(t0.style, 4);
    EXPECT_EQ(t0.sleeves, 0);
    EXPECT_EQ(t0.thighs, 0);
    EXPECT_EQ(t0.outfieldshade, 1); // colour 1
    EXPECT_EQ(t0.keeper, 0);
    EXPECT_EQ(t0.keeperkit[2], 1);
    EXPECT_EQ(t0.keeperlimb[1], 1);
    EXPECT_EQ(t0.keeperlimb[10], 22);
    EXPECT_EQ(t0.keepershade, 1);
    const TEAMKIT& t1 = KIT_state.teams[1];
    EXPECT_EQ(t1.style, 7);
    EXPECT_EQ(t1.sleeves, 1);
    EXPECT_EQ(t1.thighs, 1);
    EXPECT_EQ(t1.limb[1], 9); // selector a = c0
    EXPECT_EQ(t1.limb[2], 3); // selector b = c1
    EXPECT_EQ(t1.limb[4], 14); // thigh code 2: c4
    EXPECT_EQ(t1.limb[10], 15); // sock code 1: c5
    EXPECT_EQ(t1.keeper, 1);
    EXPECT_EQ(t1.keepershade, KITNUMBERSHADE[14]);
}

TEST_F(Kit, KeeperKitsCycleWhenThePairingChanges)
{
    auto a = teamrecord(11, {1, 1, 0, 0}, {1, 12, 0, 0});
    auto b = teamrecord(12, {1, 9, 0, 0}, {1, 3, 0, 0});
    // The same colours as b under another id: the cycle has to move on the ids alone.
    auto c = teamrecord(13, {1, 9, 0, 0}, {1, 3, 0, 0});
    matchsetup.side[0].team = a.data();
    matchsetup.side[1].team = b.data();
    // Keeper kits move on by two when the pair of teams differs from the match before, so rows 0
    // and 1 become 2 and 3, then 4 and 5. A repeated pair keeps its kits, but going back to b
    // after c counts as a change and does not bring back row 0.
    struct {
        uint8_t* second;
        int k0;
    } matches[] = {{b.data(), 0}, {b.data(), 0}, {c.data(), 2}, {b.data(), 4}, {b.data(), 4}};
    for (auto m : matches) {
        matchsetup.side[1].team = m.second;
        KIT_setteams();
        EXPECT_EQ(KIT_state.teams[0].keeper, m.k0);
        EXPECT_EQ(KIT_state.teams[1].keeper, m.k0 + 1);
    }
}

TEST_F(Kit, RefereeAvoidsTheShirtsUnlessAllSixClash)
{
    // Team colours that clash with referee kits 0 (22), 1 (15) and 3 (21):
    // every seed picks one of the other three.
    KIT_state.teams[0].kit[2] = 22;
    KIT_state.teams[1].kit[2] = 12;
    for (uint32_t seed = 1; seed < 40; seed++) {
        seedrandom(seed);
        KIT_choosereferee();
        EXPECT_EQ(KIT_refclash(REFKITS[KIT_state.refkit].kit[2]), 0) << seed;
        const int32_t *kit = nullptr, *limb = nullptr;
        KIT_getreferee(&kit, &limb);
        // REFKITS holds 0 for the skin, so these entries show that it was filled in: one skin
        // ramp, 23-26, must stand in entry 0 of both lists and in kit entry 9.
        EXPECT_EQ(kit[0], limb[0]);
        EXPECT_EQ(kit[9], kit[0]);
        EXPECT_GE(kit[0], 23);
        EXPECT_LE(kit[0], 26);
        EXPECT_EQ(MODEL_render[MODEL_REFEREE].flags, 0x20);
    }
    // Two-colour shirts on both sides cover all six kits: the first draw stays.
    KIT_state.teams[0] = {};
    // The styles matter as well as the colours: 7 and 12 are set so that entry 3 counts next to
    // entry 2, giving four colours to avoid.
    KIT_state.teams[1] = {};
    KIT_state.teams[0].style = 7, KIT_state.teams[0].kit[2] = 22, KIT_state.teams[0].kit[3] = 17;
    KIT_state.teams[1].style = 12, KIT_state.teams[1].kit[2] = 7, KIT_state.teams[1].kit[3] = 11;
    for (uint32_t seed = 1; seed < 10; seed++) {
        seedrandom(seed);
        // Repeats the draw the choice is expected to make first, then seeds again so that it
        // starts from the same point. A random() call put before that draw in KIT_choosereferee
        // would break the comparison.
        int32_t first = int32_t(random() % 6);
        seedrandom(seed);
        KIT_choosereferee();
        EXPECT_EQ(KIT_state.refkit, first) << seed;
    }
}

} // namespace
} // namespace kova
