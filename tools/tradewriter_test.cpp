// The disc's transfer files against the game's transfer list: the sample set
// loads with every swap in place, and the game writes the same bytes back.
#include <gtest/gtest.h>

#include "lib/sys/bytes.h"
#include "services/teamtest.h"
#include "tools/teamwriter.h"
#include "tools/tradewriter.h"

namespace kova {
namespace {

class TradeWriter : public TEAMTEST { };

TEST_F(TradeWriter, SampleSetRoundTrips)
{
    std::vector<TRADESWAP> swaps = TRADEWRITER_sampleswaps();
    BYTES file = TRADEWRITER_file("Summer window", swaps);
    put("fedata/tradplyr.001", file);
    char title[TRADE_TITLESIZE] = {};
    ASSERT_EQ(TRADE_load("tradplyr.001", title), 0);
    EXPECT_STREQ(title, "Summer window");
    for (const TRADESWAP& s : swaps) {
        EXPECT_EQ(TRADE_currentplayer(s.a, s.b), s.c);
        EXPECT_EQ(TRADE_currentplayer(s.c, s.d), s.a);
    }
    ASSERT_EQ(TRADE_save("tradplyr.002", "Summer window"), 0);
    EXPECT_EQ(get("fedata/tradplyr.002"), file);
    // The same swaps made on the list give the same file.
    TRADE_init();
    for (const TRADESWAP& s : swaps)
        ASSERT_EQ(TRADE_add(s.a, s.b, s.c, s.d), 0);
    ASSERT_EQ(TRADE_save("tradplyr.003", "Summer window"), 0);
    EXPECT_EQ(get("fedata/tradplyr.003"), file);
    EXPECT_EQ(TRADEWRITER_file("Empty", {}).size(), 28u + 8);
    TRADE_free();
}

TEST_F(TradeWriter, StartupSetNumberHasTheTrailer)
{
    put("fedata/defdbidx", TRADEWRITER_startup(3));
    uint8_t* f = static_cast<uint8_t*>(PATHS_loadlocal("fedata\\defdbidx", 0, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(memsizeadr(f), 12);
    EXPECT_EQ(getle32(f), 3u);
    purgememadr(f);
}

TEST_F(TradeWriter, TheDiscSetsApplyToTheDiscWorld)
{
    TEAMTEST_NEEDDISC();
    char title[TRADE_TITLESIZE];
    ASSERT_EQ(TRADE_load("tradplyr.001", title), -1); // only on the disc, not in the game directory
    std::filesystem::copy_file(std::filesystem::path(svcdiscdir()) / "fedata" / "tradplyr.001",
                               dir / "fedata" / "tradplyr.001");
    ASSERT_EQ(TRADE_load("tradplyr.001", title), 0);
    ASSERT_EQ(TEAMDB_open(), 0);
    for (const TRADESWAP& s : TRADEWRITER_sampleswaps()) {
        int32_t slot = -1;
        for (int32_t i = 0; i < TEAMDB_teamplayercount(s.b); i++)
            if (TEAMDB_teamplayerindex(s.b, i) == s.c)
                slot = i;
        EXPECT_GE(slot, 0);
    }
    TRADE_free();
}

} // namespace
} // namespace kova
