// The disc's kit colours against the match's kit choice: in every pairing
// of the disc's teams the two sides and the goalkeepers can be told apart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "services/matchsetup.h"
#include "view/kit.h"
#include "tools/gameartwriter.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// How far apart two kit colours must be, in 6-bit red, green and blue at the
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

// A shirt as drawn: its two parts' ramps, the shirt class of the kit list
// and, where the style draws a good part of the shirt in it, the second
// class (else the shirt's again).
constexpr double SECONDPART = 0.25;
// Kit list classes the kit art is painted in.
constexpr int CLASS_SHIRT = 2, CLASS_SECOND = 3, CLASS_SHORTS = 6;
struct FIGURE {
    int shirt[2];
    int shorts;
};
bool twoparts(int style, bool keeper)
{
    // Measured once a style (and a keeper kit).
    static const auto parts = [] {
        std::array<std::array<bool, 20>, 2> t{};
        for (int k = 0; k < 20; k++)
            t[0][size_t(k)] = GAMEART_shirtshare(k, false) >= SECONDPART,
            t[1][size_t(k)] = k < 12 && GAMEART_shirtshare(k, true) >= SECONDPART;
        return t;
    }();
    return parts[keeper ? 1 : 0][size_t(style)];
}
FIGURE figure(const int32_t* list, int style, bool keeper)
{
    return {{list[CLASS_SHIRT], twoparts(style, keeper) ? list[CLASS_SECOND] : list[CLASS_SHIRT]}, list[CLASS_SHORTS]};
}

// Two shirts differ as far as their most different part does.
double shirtsapart(const FIGURE& a, const FIGURE& b)
{
    return std::max(distance(a.shirt[0], b.shirt[0]), distance(a.shirt[1], b.shirt[1]));
}

// Every ordered pairing (the same teams play indoors and outdoors, with the
// same choice of kits), the kit lists as the match builds them: the two
// sides' shirts and shorts, every keeper kit's shirt and shorts against
// both sides', and the two keepers of each turn of their cycle by their
// shirts (every keeper kit has the same shorts).
TEST(KitColours, EveryPairingsSidesAndKeepersStandApart)
{
    const WORLD& world = TEAMWRITER_world();
    ASSERT_GT(world.teams.size(), 1u);
    size_t pairings = 0, close = 0;
    std::string first;
    std::array<int, 2> parts = {};
    for (int k = 0; k < 20; k++)
        parts[twoparts(k, false)]++;
    EXPECT_GT(parts[1], 0); // both kinds of shirt are met
    EXPECT_GT(parts[0], 0);
    // The text of a close pair is made only when one is found.
    auto check = [&](double d, const auto& what) {
        if (d >= APART)
            return;
        if (close++ < 12)
            first += what() + " " + std::to_string(d) + "\n";
    };
    KIT_reset();
    // The match's kit lists for a pairing of teams i and j (keeper turn 0
    // unless a turn is given: the cycle moves on by one for a new pairing).
    auto setteams = [&](size_t i, size_t j, int turn) {
        static uint8_t a[sizeof world.teams[i].bytes], b[sizeof world.teams[j].bytes];
        // The kit choice may change the second team's record: copies.
        std::memcpy(a, world.teams[i].bytes, sizeof a);
        std::memcpy(b, world.teams[j].bytes, sizeof b);
        matchsetup.side[0].team = a;
        matchsetup.side[1].team = b;
        KIT_state.keepercycle = turn - 1;
        KIT_state.previous[0] = KIT_state.previous[1] = -1;
        KIT_setteams();
        return KIT_state.teams;
    };
    // The keepers' kits, whoever plays: turn t gives the home keeper kit 2t
    // and the away keeper kit 2t + 1, which must stand apart.
    std::array<FIGURE, 2 * KEEPERTURNS> keepers{};
    for (int turn = 0; turn < KEEPERTURNS; turn++) {
        const TEAMKIT* tk = setteams(0, 1, turn);
        ASSERT_EQ(tk[0].keeper, 2 * turn);
        ASSERT_EQ(tk[1].keeper, 2 * turn + 1);
        for (int s = 0; s < 2; s++)
            keepers[size_t(tk[s].keeper)] = figure(tk[s].keeperkit, tk[s].keeper, true);
        check(shirtsapart(keepers[size_t(2 * turn)], keepers[size_t(2 * turn + 1)]),
              [&] { return "the keepers of turn " + std::to_string(turn); });
    }
    for (size_t i = 0; i < world.teams.size(); i++)
        for (size_t j = 0; j < world.teams.size(); j++) {
            if (i == j)
                continue;
            const TEAMKIT* tk = setteams(i, j, 0);
            const FIGURE sides[2] = {figure(tk[0].kit, tk[0].style, false), figure(tk[1].kit, tk[1].style, false)};
            auto name = [&] {
                std::string cs;
                for (const FIGURE& f : sides)
                    cs += " " + std::to_string(f.shirt[0]) + "/" + std::to_string(f.shirt[1]) + "+" +
                          std::to_string(f.shorts);
                return world.teams[i].longname + " v " + world.teams[j].longname + cs;
            };
            check(shirtsapart(sides[0], sides[1]), [&] { return name() + ": shirts"; });
            check(distance(sides[0].shorts, sides[1].shorts), [&] { return name() + ": shorts"; });
            for (size_t k = 0; k < keepers.size(); k++)
                for (const FIGURE& side : sides) {
                    check(shirtsapart(keepers[k], side), [&] { return name() + ": keeper kit " + std::to_string(k); });
                    check(distance(keepers[k].shorts, side.shorts),
                          [&] { return name() + ": keeper kit " + std::to_string(k) + "'s shorts"; });
                }
            pairings++;
        }
    matchsetup.side[0].team = matchsetup.side[1].team = nullptr;
    KIT_reset();
    EXPECT_EQ(close, 0u) << "of " << pairings << " pairings; the first: " << first;
}

} // namespace
} // namespace kova
