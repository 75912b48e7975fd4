// The disc's kit colours as the match draws them: in every pairing of the
// disc's teams, outdoors and indoors, the two sides and the goalkeepers can
// be told apart on the screen. Each pairing's match palette is reduced from
// the colours the match start asks for (the ground's, the stadium's, the
// markers' and every kit shade), and a kit is measured by the palette
// entries its shirt and shorts are drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/sys/random.h"
#include "view/art.h"
#include "view/kit.h"
#include "view/model.h"
#include "view/pal.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "testkit/view/viewhost.h"
#include "tools/gameartwriter.h"
#include "tools/shapewriter.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// How far apart two kit colours must be on the screen, in 6-bit red, green
// and blue: about half the colour cube's edge at a kit's lit shade, and as
// much less at a darker shade as that shade is darker (a shirt's middle
// shade is a little darker than its lit one).
constexpr double APART = 28;
// The goalkeepers' kit cycle: team 0 wears row 2 x turn, team 1 the next.
constexpr int KEEPERTURNS = 6;
// Kit list classes the kit art is painted in.
constexpr int CLASS_SHIRT = 2, CLASS_SECOND = 3, CLASS_SHORTS = 6;
// A shirt style draws a good part of the shirt in the second class.
constexpr double SECONDPART = 0.25;

using RGB = std::array<int, 3>;

double distance(const RGB& a, const RGB& b)
{
    double d = 0;
    for (size_t k = 0; k < 3; k++)
        d += double(a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(d) / 4; // 8-bit to 6-bit units
}

// The shade of a class a kit's textures draw in the middle of their pixels
// of it (half of them darker, half lighter), or -1 when none.
int middleshade(const std::vector<SHAPEDESC>& textures, int cls)
{
    long counts[16] = {}, total = 0;
    for (const SHAPEDESC& t : textures)
        for (uint8_t px : t.pixels)
            if (px >> 4 == cls) {
                counts[px & 15]++;
                total++;
            }
    long seen = 0;
    for (int k = 0; k < 16; k++)
        if (total > 0 && (seen += counts[k]) * 2 >= total)
            return k;
    return -1;
}

// The middle shades of the three classes of every jersey style (0-19) and
// every keeper kit (20-31), from the disc's art as the data builder paints it.
const std::array<std::array<int, 3>, 32>& kitshades()
{
    static const auto shades = [] {
        std::array<std::array<int, 3>, 32> s{};
        for (int k = 0; k < 32; k++) {
            const auto textures = k < 20 ? GAMEART_jerseys(k) : GAMEART_keeperkit(k - 20);
            s[size_t(k)] = {middleshade(textures, CLASS_SHIRT), middleshade(textures, CLASS_SECOND),
                            middleshade(textures, CLASS_SHORTS)};
        }
        return s;
    }();
    return shades;
}

// The ramps a pairing's match palette is built from, in the order the match
// start adds them: each side's kit and keeper kit, the players' skins and
// hair (every one the disc's players have), the referee's kit.
std::vector<int> palettekey()
{
    std::vector<int> key;
    uint32_t seen = 0;
    auto add = [&](int r) {
        if (r >= 0 && r < 32 && !(seen >> r & 1))
            key.push_back(r);
        seen |= r >= 0 && r < 32 ? 1u << r : 0;
    };
    // Skins and hair come after the kits (a kit list holds its player's
    // own, which the view puts in as it draws him).
    for (const TEAMKIT& tk : KIT_state.teams) {
        for (int32_t r : tk.kit)
            if (r < 23)
                add(r);
        for (int32_t r : tk.keeperkit)
            if (r < 23)
                add(r);
    }
    for (int r = 23; r <= 30; r++)
        add(r);
    for (int32_t r : KIT_state.referee.kit)
        add(r);
    return key;
}

// A shirt or shorts as drawn: the palette colour of its class's middle shade.
struct PART {
    RGB rgb;
    double light; // the shade's brightness, 1 for the lit shade
};
struct FIGURE {
    PART shirt[2];
    PART shorts;
};

// Two parts' distance as it would be at the lit shade. A drawn colour is a
// palette entry of whole 6-bit steps found from a 5-bit cell of its shade:
// each of the two may lie a step off its shade, which is given back.
double apart(const PART& a, const PART& b)
{
    const double light = std::min(a.light, b.light);
    return (distance(a.rgb, b.rgb) + 2) / light;
}

class KitColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        const std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
    }
    void TearDown() override
    {
        VIEWHOST_histogramhook = nullptr;
        VIEWHOST_stop();
        matchsetup.side[0].team = matchsetup.side[1].team = nullptr;
        KIT_reset();
    }
    // The colours the match start asks for at a venue, but the kits: the
    // ground and stadium (a start without players), then the markers.
    void startvenue(int32_t venuetype)
    {
        static HISTOGRAM captured;
        VIEWHOST_histogramhook = [](const HISTOGRAM& h) { captured = h; };
        VIEWSETUP s;
        s.venuetype = venuetype;
        VIEWHOST_start(s);
        VIEWHOST_stop();
        ground = captured;
        // With players: the kit ramps and the markers are loaded.
        s.players = 1;
        VIEWHOST_start(s);
        VIEWHOST_histogramhook = nullptr;
        HIST_init();
        *HIST_current() = ground;
        HIST_addrange(MODEL_state.markers[0], 0, 256, 1);
        ground = *HIST_current();
        HIST_init();
        drawn.clear();
    }
    // The screen colour of each shade of each ramp in the match palette of
    // the pairing set in KIT_state (built once a key).
    const std::map<int, std::array<RGB, 16>>& pairingcolours()
    {
        std::vector<int> key = palettekey();
        auto at = drawn.find(key);
        if (at != drawn.end())
            return at->second;
        HIST_init();
        *HIST_current() = ground;
        for (int r : key) {
            const uint8_t* s = KIT_ramp(r, 36);
            for (int i = 0; i < 16; i++)
                HIST_addcolour(s + 3 * i, 36, 0);
        }
        PAL_build();
        std::map<int, std::array<RGB, 16>> colours;
        for (int r : key)
            for (size_t k = 0; k < 16; k++) {
                const uint32_t e = PAL_nearest(KIT_ramp(r, 36) + 3 * k, 36) & 0xFF;
                colours[r][k] = {PAL_matchpalette[3 * e], PAL_matchpalette[3 * e + 1], PAL_matchpalette[3 * e + 2]};
            }
        return drawn[key] = colours;
    }
    HISTOGRAM ground{};
    std::map<std::vector<int>, std::map<int, std::array<RGB, 16>>> drawn;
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

// Two shirts differ as far as their most different part does.
double shirtsapart(const FIGURE& a, const FIGURE& b)
{
    return std::max(apart(a.shirt[0], b.shirt[0]), apart(a.shirt[1], b.shirt[1]));
}

// Every ordered pairing (the same teams play indoors and outdoors, with the
// same choice of kits), the kit lists as the match builds them: the two
// sides' shirts and shorts, every keeper kit's shirt and shorts against
// both sides', and the two keepers of each turn of their cycle by their
// shirts, at every turn of the keepers' cycle. A pairing's palette depends
// on every ramp of its kits; pairings with the same ramps in the same order
// share it. KOVA_KITPAIRINGS=all checks every pairing at every turn (about
// a minute); the tests check each pairing at one turn (each turn met by a
// sixth of them) and only those of every 96th palette met.
TEST_F(KitColours, EveryPairingsSidesAndKeepersStandApartAsDrawn)
{
    const WORLD& world = TEAMWRITER_world();
    ASSERT_GT(world.teams.size(), 1u);
    const char* all = std::getenv("KOVA_KITPAIRINGS");
    const size_t stride = all && std::string(all) == "all" ? 1 : 96;
    std::array<int, 2> parts = {};
    for (int k = 0; k < 20; k++)
        parts[twoparts(k, false)]++;
    EXPECT_GT(parts[1], 0); // both kinds of shirt are met
    EXPECT_GT(parts[0], 0);
    for (const int32_t venuetype : {1, 3}) {
        startvenue(venuetype);
        size_t pairings = 0, close = 0;
        double least = 1e9;
        std::string first;
        // The text of a close pair is made only when one is found.
        auto check = [&](double d, const auto& what) {
            least = std::min(least, d);
            if (d >= APART)
                return;
            if (close++ < 12)
                first += what() + " " + std::to_string(d) + "\n";
        };
        // The match's kit lists for a pairing of teams i and j at a turn of
        // the keepers' cycle, the referee as the match chooses him.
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
            seedrandom(1);
            KIT_choosereferee();
            return KIT_state.teams;
        };
        auto figure = [&](const int32_t* list, int style, bool keeper) {
            const auto& c = pairingcolours();
            const std::array<int, 3>& shade = kitshades()[size_t(keeper ? 20 + style : style)];
            const auto at = [&](int cls, size_t k) {
                const int s = std::max(shade[k], 0);
                // The white ramp's brightness at the shade against its lit one.
                const uint8_t* w = KIT_ramp(0, 36);
                const double light = double(w[3 * s] + w[3 * s + 1] + w[3 * s + 2]) / (w[45] + w[46] + w[47]);
                return PART{c.at(list[cls])[size_t(s)], light};
            };
            return FIGURE{{at(CLASS_SHIRT, 0), twoparts(style, keeper) ? at(CLASS_SECOND, 1) : at(CLASS_SHIRT, 0)},
                          at(CLASS_SHORTS, 2)};
        };
        // Which pairings to check: those of every stride-th palette met.
        std::map<std::vector<int>, size_t> palettes;
        for (size_t i = 0; i < world.teams.size(); i++)
            for (size_t j = 0; j < world.teams.size(); j++)
                for (int turn = 0; turn < KEEPERTURNS; turn++) {
                    // The short form: one turn of the keepers' cycle a
                    // pairing, each turn met by a sixth of them.
                    if (i == j || (stride > 1 && size_t(turn) != (i + j) % KEEPERTURNS))
                        continue;
                    const TEAMKIT* tk = setteams(i, j, turn);
                    const size_t n = palettes.emplace(palettekey(), palettes.size()).first->second;
                    if (n % stride != 0)
                        continue;
                    const FIGURE sides[2] = {figure(tk[0].kit, tk[0].style, false),
                                             figure(tk[1].kit, tk[1].style, false)};
                    const FIGURE keepers[2] = {figure(tk[0].keeperkit, tk[0].keeper, true),
                                               figure(tk[1].keeperkit, tk[1].keeper, true)};
                    auto name = [&] {
                        std::string cs;
                        for (int k = 0; k < 2; k++)
                            cs += " " + std::to_string(tk[k].kit[CLASS_SHIRT]) + "/" +
                                std::to_string(tk[k].kit[CLASS_SECOND]) + "+" +
                                std::to_string(tk[k].kit[CLASS_SHORTS]);
                        return world.teams[i].longname + " v " + world.teams[j].longname + cs + ", keepers' turn " +
                            std::to_string(turn);
                    };
                    check(shirtsapart(sides[0], sides[1]), [&] { return name() + ": shirts"; });
                    check(apart(sides[0].shorts, sides[1].shorts), [&] { return name() + ": shorts"; });
                    check(shirtsapart(keepers[0], keepers[1]), [&] { return name() + ": the keepers"; });
                    for (int k = 0; k < 2; k++)
                        for (const FIGURE& side : sides) {
                            check(shirtsapart(keepers[k], side),
                                  [&] { return name() + ": keeper kit " + std::to_string(tk[k].keeper); });
                            check(apart(keepers[k].shorts, side.shorts), [&] {
                                return name() + ": keeper kit " + std::to_string(tk[k].keeper) + "'s shorts";
                            });
                        }
                    pairings++;
                }
        std::printf("venue %d: %zu pairings of %zu palettes checked, the least distance %.1f\n", venuetype,
                    pairings, palettes.size(), least);
        EXPECT_EQ(close, 0u) << "venue " << venuetype << ", of " << pairings << " pairings; the first: " << first;
        VIEWHOST_stop();
    }
}

} // namespace
} // namespace kova
