// The formation archive read back through the big-file lookup.
#include "tools/formwriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/bigfile.h"
#include "lib/sys/testabort.h"

namespace kova {

namespace {

TEST(FormWriter, ArchiveRoundTrip)
{
    libtestinit();
    BYTES archive = FORMWRITER_archive();
    std::array<BYTES, 5> tables = FORMWRITER_tables();
    const char* names[5] = {"GENKO.fmt", "GENPL.fmt", "GENPK.fmt", "GENFK.fmt", "GENSP.fmt"};
    const size_t sizes[5] = {17 * 4, 17 * 598, 17 * 8, 17 * 2392, 299 * 12};
    EXPECT_EQ(bigentrycount(archive.data(), int32_t(archive.size())), 5);
    for (int k = 0; k < 5; ++k) {
        uint8_t* at = locatebig(archive.data(), int32_t(archive.size()), names[k]);
        ASSERT_NE(at, nullptr) << names[k];
        EXPECT_EQ(size_t(biglen), sizes[k]) << names[k];
        ASSERT_EQ(tables[size_t(k)].size(), sizes[k]);
        EXPECT_EQ(std::memcmp(at, tables[size_t(k)].data(), sizes[k]), 0) << names[k];
    }
    // The entry names are found whatever their case, as the game asks for them.
    EXPECT_NE(locatebigz(archive.data(), int32_t(archive.size()), "genpl.FMT"), nullptr);
}

TEST(FormWriter, ShapesArePlausible)
{
    std::array<BYTES, 5> t = FORMWRITER_tables();
    // Kick-off: every slot in its own half, both pairs; the reference pitch is
    // 2,860 x 5,380 (bytes are steps of 32).
    for (int slot = 0; slot < 17; ++slot)
        for (int k = 0; k < 2; ++k) {
            int8_t x = int8_t(t[0][size_t(slot * 4 + 2 * k)]), z = int8_t(t[0][size_t(slot * 4 + 2 * k + 1)]);
            EXPECT_LE(z, 0) << slot;
            EXPECT_LE(std::abs(x) * 32, 1430) << slot;
        }
    // Open play: the goalkeeper stays deep, the attack moves up with the ball.
    auto play = [&](int slot, int zone, int k) { return int8_t(t[1][size_t(slot * 598 + zone * 2 + k)]); };
    for (int zone = 0; zone < 299; ++zone) {
        EXPECT_LT(play(0, zone, 1) * 32, -2000);
        EXPECT_LE(std::abs(play(14, zone, 1)) * 32, 2690);
    }
    EXPECT_LT(play(14, 6, 1), play(14, 292, 1));
    EXPECT_LT(play(14, 13 * 11, 0), play(14, 13 * 11 + 12, 0));
}

TEST(FormWriter, TheWideMenHoldTheFlanks)
{
    std::array<BYTES, 5> t = FORMWRITER_tables();
    auto x = [&](int slot, int zone) { return int8_t(t[1][size_t(slot * 598 + zone * 2)]) * 32; };
    // With the ball in the middle of each row the outer men of the defence
    // and midfield stand out toward their touchlines, one on each side, and
    // never over them.
    for (int row = 0; row < 23; ++row) {
        const int zone = row * 13 + 6;
        for (int slot : {2, 7}) {
            EXPECT_LE(x(slot, zone), -1000) << zone << " " << slot;
            EXPECT_GE(x(slot + 4, zone), 1000) << zone << " " << slot + 4;
            EXPECT_LE(std::abs(x(slot, zone)), 1430);
        }
    }
}

TEST(FormWriter, TheCentreForwardPlaysOnTheOtherBackLine)
{
    std::array<BYTES, 5> t = FORMWRITER_tables();
    auto depth = [&](int slot, int zone) { return int8_t(t[1][size_t(slot * 598 + zone * 2 + 1)]) * 32; };
    // The other team reads the mirrored zone in its own frame: its centre
    // of defence (slot 4) stands at minus its depth in ours.
    for (int zone = 0; zone < 299; ++zone) {
        const int line = -depth(4, 298 - zone);
        EXPECT_LE(std::abs(depth(14, zone) - line), 64) << zone;
        for (int slot : {12, 16})
            EXPECT_LE(std::abs(depth(slot, zone) - line), 160) << zone << " " << slot;
    }
}

} // namespace

} // namespace kova
