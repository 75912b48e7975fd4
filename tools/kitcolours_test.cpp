// The disc's kit colours against the match's kit choice: in every pairing
// of the disc's teams the two sides and the goalkeepers can be told apart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "view/kit.h"
#include "tools/gameartwriter.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// Bytes of a team record's kits: nine colours a kit from byte 45, home then
// away.
constexpr int KITBYTES = 45;
// How far apart two shirts must be, in 6-bit red, green and blue at the
// shade a lit shirt shows: about half the colour cube's edge.
constexpr double APART = 28;
// The goalkeepers' kit cycle: team 0 wears row 2 x turn, team 1 the next.
constexpr int KEEPERTURNS = 6;

double distance(int a, int b)
{
    const std::array<int, 3> x = GAMEART_kitramp(a), y = GAMEART_kitramp(b);
    double d = 0;
    for (int k = 0; k < 3; k++)
        d += double(x[size_t(k)] - y[size_t(k)]) * (x[size_t(k)] - y[size_t(k)]);
    return std::sqrt(d);
}

// A shirt as drawn: its two parts' colours, the first kit colour and, where
// the style draws a good part of the shirt in it, the second (else the first
// again).
constexpr double SECONDPART = 0.25;
struct SHIRT {
    int part[2];
};
SHIRT drawn(int c0, int c1, int style, bool keeper)
{
    // Measured once a style (and a keeper kit).
    static const auto twoparts = [] {
        std::array<std::array<bool, 20>, 2> t{};
        for (int k = 0; k < 20; k++)
            t[0][size_t(k)] = GAMEART_shirtshare(k, false) >= SECONDPART,
            t[1][size_t(k)] = k < 12 && GAMEART_shirtshare(k, true) >= SECONDPART;
        return t;
    }();
    return {{c0, twoparts[keeper ? 1 : 0][size_t(style)] ? c1 : c0}};
}
SHIRT shirt(const uint8_t* team, int kit, int style)
{
    return drawn(int8_t(team[KITBYTES + 9 * kit]), int8_t(team[KITBYTES + 9 * kit + 1]), style, false);
}
SHIRT keepershirt(int kit) { return drawn(KEEPERKIT[kit][0], KEEPERKIT[kit][1], kit, true); }

// Two shirts differ as far as their most different part does.
double apart(const SHIRT& a, const SHIRT& b)
{
    return std::max(distance(a.part[0], b.part[0]), distance(a.part[1], b.part[1]));
}

// Every ordered pairing (the same teams play indoors and outdoors, with the
// same choice of kits), every turn of the keepers' cycle: the two sides'
// shirts, each keeper's shirt against both sides' and against the other
// keeper's.
TEST(KitColours, EveryPairingsSidesAndKeepersStandApart)
{
    const WORLD& world = TEAMWRITER_world();
    ASSERT_GT(world.teams.size(), 1u);
    size_t pairings = 0, close = 0;
    std::string first;
    std::array<int, 2> parts = {};
    for (int k = 0; k < 20; k++)
        parts[GAMEART_shirtshare(k, false) >= SECONDPART]++;
    EXPECT_GT(parts[1], 0); // both kinds of shirt are met
    EXPECT_GT(parts[0], 0);
    auto check = [&](double d, const std::string& what) {
        if (d >= APART)
            return;
        if (close++ < 12)
            first += what + " " + std::to_string(d) + "\n";
    };
    for (size_t i = 0; i < world.teams.size(); i++)
        for (size_t j = 0; j < world.teams.size(); j++) {
            if (i == j)
                continue;
            uint8_t a[sizeof world.teams[i].bytes], b[sizeof world.teams[j].bytes];
            std::memcpy(a, world.teams[i].bytes, sizeof a);
            std::memcpy(b, world.teams[j].bytes, sizeof b);
            int32_t kit[2], style[2];
            KIT_choosepair(a, b, kit, style);
            const SHIRT sides[2] = {shirt(a, kit[0], style[0]), shirt(b, kit[1], style[1])};
            const std::string name = world.teams[i].longname + " v " + world.teams[j].longname;
            std::string cs;
            for (int s2 = 0; s2 < 2; s2++)
                for (int c : sides[s2].part)
                    cs += " " + std::to_string(c);
            check(apart(sides[0], sides[1]),
                  name + ": shirts" + cs + " kits " + std::to_string(kit[0]) + std::to_string(kit[1]));
            for (int turn = 0; turn < KEEPERTURNS; turn++) {
                const SHIRT keeper[2] = {keepershirt(2 * turn), keepershirt(2 * turn + 1)};
                for (int s = 0; s < 2; s++)
                    for (int side = 0; side < 2; side++)
                        check(apart(keeper[s], sides[side]), name + ": a keeper " + std::to_string(2 * turn + s) + cs);
                check(apart(keeper[0], keeper[1]), name + ": the keepers");
            }
            pairings++;
        }
    EXPECT_EQ(close, 0u) << "of " << pairings << " pairings; the first: " << first;
}

} // namespace
} // namespace kova
