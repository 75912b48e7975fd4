// The colour histogram and the match palette: merging, the reduction
// against a plain reference, the palette's fixed entries and the look-ups.
#include <gtest/gtest.h>

#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "view/pal.h"
#include "services/svctest.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

// HIST_init gives each test an empty histogram, while PAL_matchpalette is a global that the tests
// write directly.
class Pal : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        HIST_init();
    }
    // Kind 36 takes the values unscaled, so tests can give plain eight-bit colours.
    void add(int r, int g, int b, int priority = 0)
    {
        uint8_t c[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        HIST_addcolour(c, 36, priority);
    }
};

TEST_F(Pal, SameColourKeepsTheHigherPriority)
{
    add(10, 20, 30, 0);
    uint8_t six[3] = {10, 20, 30}; // kind 34: times 4
    HIST_addcolour(six, 34, 0);
    add(10, 20, 30, 1);
    // A lower priority arriving later must not undo the 1 given before.
    add(10, 20, 30, 0);
    HISTOGRAM* h = HIST_current();
    // The scaled colour is (40, 80, 120), so it does not merge with the eight-bit (10, 20, 30).
    ASSERT_EQ(h->count, 2);
    EXPECT_EQ(h->priorities[0], 1);
    EXPECT_EQ(h->colours[1][2], 40);
    EXPECT_EQ(h->colours[1][0], 120);
}

// The reduction as written: every neighbour recomputed after every removal.
std::vector<std::array<int, 3>> reference(std::vector<std::array<int, 4>> c, int n)
{
    // Follows HIST_findnearest: index 0 is left out as a neighbour, and a protected colour counts
    // as far away.
    auto nearest = [&](size_t i) {
        int best = 999999;
        for (size_t j = 1; j < c.size(); j++) {
            if (j == i)
                continue;
            int dr = c[i][0] - c[j][0], dg = c[i][1] - c[j][1];
            int d = dr * dr + 2 * dg * dg;
            if (d < best)
                best = d;
        }
        return c[i][3] > 0 ? 999999 : best;
    };
    while (int(c.size()) > n) {
        size_t k = 0;
        int kd = nearest(0);
        for (size_t i = 1; i < c.size(); i++)
            if (int d = nearest(i); d < kd)
                kd = d, k = i;
        c.erase(c.begin() + long(k));
    }
    std::vector<std::array<int, 3>> out;
    for (auto& x : c)
        out.push_back({x[0], x[1], x[2]});
    return out;
}

TEST_F(Pal, ReductionMatchesThePlainAlgorithm)
{
    std::vector<std::array<int, 4>> colours;
    // A fixed seed makes the sequence the same on every run.
    uint32_t s = 7;
    for (int i = 0; i < 400; i++) {
        s = s * 1103515245u + 12345u;
        std::array<int, 4> c = {int(s >> 24), int((s >> 16) & 0xFF), int((s >> 8) & 0xF0), (i % 37 == 0) ? 1 : 0};
        bool seen = false;
        for (auto& o : colours)
            seen = seen || (o[0] == c[0] && o[1] == c[1] && o[2] == c[2]);
        // HIST_addcolour would merge a repeat but the reference list would not, and the two inputs
        // have to stay equal.
        if (seen)
            continue;
        colours.push_back(c);
        add(c[0], c[1], c[2], c[3]);
    }
    auto expect = reference(colours, 120);
    HISTOGRAM* h = HIST_current();
    // The reduction relies on distances already being there; removals refresh only those that
    // pointed at the removed colour.
    HIST_computeall();
    HIST_reduceto(h, 120);
    ASSERT_EQ(h->count, 120);
    for (int i = 0; i < 120; i++) {
        EXPECT_EQ(h->colours[i][2], expect[size_t(i)][0]) << i;
        EXPECT_EQ(h->colours[i][1], expect[size_t(i)][1]) << i;
    }
    // Every protected colour is still there.
    int kept = 0;
    for (int i = 0; i < h->count; i++)
        kept += h->priorities[i] > 0;
    // At most 11 of the 400 colours are protected, far fewer than the 120 kept, so none of them
    // may be lost.
    int protectedcount = 0;
    for (auto& c : colours)
        protectedcount += c[3];
    EXPECT_EQ(kept, protectedcount);
}

TEST_F(Pal, ColoursDifferingInBlueOnlyLoseTheEarlierOne)
{
    add(0, 0, 0);
    add(100, 100, 10);
    add(100, 100, 200);
    add(250, 10, 10);
    HISTOGRAM* h = HIST_current();
    HIST_computeall();
    // Blue does not count, so the two colours with red and green 100 are at distance 0. The tie
    // removes index 1, and the one with blue 200 moves into its place.
    HIST_reduceto(h, 3);
    ASSERT_EQ(h->count, 3);
    EXPECT_EQ(h->colours[1][0], 200);
}

TEST_F(Pal, BuildFixesEntriesZeroThreeAndTwoFiftyFour)
{
    // A marker to show that the build leaves entry 255 alone.
    PAL_matchpalette[3 * 255] = 77;
    add(200, 200, 200, 1); // 0
    add(90, 90, 90, 1); // 1
    add(5, 6, 7, 1); // 2: the darkest
    add(250, 40, 30, 1); // 3: goes to 254
    // Twenty reds by fifteen greens, 304 colours with the four above, so the build has to remove
    // some. The protected four stay at 0 to 3, since removals shift only what comes later.
    for (int i = 0; i < 300; i++)
        add(20 + (i % 20) * 11, 30 + (i / 20) * 14, 128);
    PAL_build();
    EXPECT_EQ(HIST_current(), nullptr);
    const uint8_t* p = PAL_matchpalette;
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
    EXPECT_EQ(p[6], 200); // entry 0's colour moved into the darkest's place
    EXPECT_EQ(p[3 * 255], 77);
    EXPECT_EQ(p[3 * 254], 250);
    EXPECT_EQ(p[3 * 254 + 1], 40);
    uint8_t c[3] = {250, 40, 30};
    EXPECT_EQ(PAL_nearest(c, 36), 254u);
    uint8_t grey[3] = {22, 22, 22}; // 6-bit 88 -> nearest to (90, 90, 90)
    EXPECT_EQ(PAL_nearest(grey, 34), 1u);
    // The services' colour hook answers from the match palette once filled.
    PAL_installhooks();
    EXPECT_EQ(servicehooks.PAL_nearest(c, 36), 254u);
    uint8_t got[768];
    getpalette(0, 256, got);
    // Compares the upper six bits, so the check does not depend on the two lowest surviving the
    // trip through the display.
    EXPECT_EQ(got[3 * 254] >> 2, 250 >> 2);
}

TEST_F(Pal, LookupsAndRemapping)
{
    // A grey ramp where entry i has level i.
    for (int i = 0; i < 256; i++)
        PAL_matchpalette[3 * i] = PAL_matchpalette[3 * i + 1] = PAL_matchpalette[3 * i + 2] = uint8_t(i);
    PAL_apply();
    uint8_t table[256];
    std::memset(table, 0xAA, sizeof table);
    PAL_buildlookup(table, nullptr);
    EXPECT_EQ(table[5], 0xAA);
    std::vector<uint8_t> vga(768);
    // Six-bit greys running downwards, from 63 at index 0 to 0 at index 255. Index 255 therefore
    // maps to a dark entry, which makes keeping it visible.
    for (int i = 0; i < 256; i++)
        vga[size_t(3 * i)] = vga[size_t(3 * i + 1)] = vga[size_t(3 * i + 2)] = uint8_t(63 - i / 4);
    std::vector<uint8_t> pixels = {0, 4, 200, 254, 255, 255};
    SHAPE* s = reinterpret_cast<SHAPE*>(toblock(shape_build(shape_indexed("test", 3, 2, pixels, vga))));
    PAL_buildlookup(table, s);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(table[i], PAL_nearest(vga.data() + 3 * i, 34)) << i;
    EXPECT_EQ(table[255], PAL_nearest(vga.data() + 3 * 255, 34));
    EXPECT_NE(table[255], 255);
    // Keeps 255 but not 254, so the two neighbouring indices must come out differently treated.
    PAL_remapshape(s, 1, 0);
    const uint8_t* out = shapepixels(s);
    EXPECT_EQ(out[0], table[0]);
    EXPECT_EQ(out[1], table[4]);
    EXPECT_EQ(out[2], table[200]);
    EXPECT_EQ(out[3], table[254]); // not kept
    EXPECT_EQ(out[4], 255); // kept
}

} // namespace
} // namespace kova
