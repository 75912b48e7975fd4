// The transfer list: its chains, the transfer file, damaged files, and a
// swap seen from both squads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class TransferList : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        TRADE_init();
    }
    void TearDown() override
    {
        TRADE_free();
        TEAMTEST::TearDown();
    }
    // Slot players of the used chain, in chain order.
    std::vector<int32_t> usedchain()
    {
        std::vector<int32_t> out;
        TRADEREC* l = TRADE_getlist();
        for (int32_t r = l[1].next; r != -1 && out.size() < 3000; r = l[r].next)
            out.push_back(l[r].slotplayer);
        return out;
    }
    int32_t freecount()
    {
        int32_t n = 0;
        TRADEREC* l = TRADE_getlist();
        for (int32_t r = l[0].next; r != -1 && n < 3000; r = l[r].next)
            n++;
        return n;
    }
};

TEST_F(TransferList, SwapsAndSwapsBack)
{
    EXPECT_EQ(TRADE_currentplayer(5, 1), 5);
    ASSERT_EQ(TRADE_add(9, 1, 4, 2), 0);
    EXPECT_EQ(TRADE_currentplayer(9, 1), 4);
    EXPECT_EQ(TRADE_currentplayer(4, 2), 9);
    EXPECT_EQ(TRADE_currentplayer(9, 2), 9); // the same player in another team
    EXPECT_GE(TRADE_find(4, 1), 2);
    // 4 (now in team 1) moves on to team 3 for 7.
    ASSERT_EQ(TRADE_add(4, 1, 7, 3), 0);
    EXPECT_EQ(TRADE_currentplayer(9, 1), 7);
    EXPECT_EQ(TRADE_currentplayer(7, 3), 4);
    EXPECT_EQ(usedchain(), (std::vector<int32_t>{4, 7, 9}));
    // And back: every slot holds its own player again, nothing is recorded.
    ASSERT_EQ(TRADE_add(7, 1, 4, 3), 0);
    ASSERT_EQ(TRADE_add(4, 1, 9, 2), 0);
    EXPECT_TRUE(usedchain().empty());
    EXPECT_EQ(freecount(), 2000);
    EXPECT_EQ(TRADE_pack(), 0);
}

TEST_F(TransferList, AFullListRefuses)
{
    for (int32_t i = 0; i < 1000; i++)
        ASSERT_EQ(TRADE_add(2 * i, 1, 2 * i + 1, 2), 0) << i;
    EXPECT_EQ(freecount(), 0);
    EXPECT_EQ(TRADE_add(5000, 1, 5001, 2), -1);
    EXPECT_EQ(TRADE_insert(-1, 1, 1, 1), -1);
    EXPECT_EQ(TRADE_insert(2002, 1, 1, 1), -1);
    EXPECT_EQ(TRADE_pack(), 2002);
    EXPECT_EQ(TRADE_currentplayer(1998, 1), 1999);
}

TEST_F(TransferList, SavedAndLoaded)
{
    ASSERT_EQ(TRADE_add(30, 3, 12, 1), 0);
    ASSERT_EQ(TRADE_add(8, 5, 31, 6), 0);
    ASSERT_EQ(TRADE_save("tradplyr.004", "Winter deals"), 0);
    std::vector<uint8_t> file = get("fedata/tradplyr.004");
    ASSERT_EQ(file.size(), 28u + 16 * 6 + 8);
    EXPECT_EQ(getle32(file.data() + 24), 6u);
    TRADE_free();
    TRADE_reset();
    char title[TRADE_TITLESIZE] = {};
    ASSERT_EQ(TRADE_readname("tradplyr.004", title), 0);
    EXPECT_STREQ(title, "Winter deals");
    ASSERT_EQ(TRADE_load("tradplyr.004", title), 0);
    EXPECT_EQ(TRADE_currentplayer(30, 3), 12);
    EXPECT_EQ(TRADE_currentplayer(12, 1), 30);
    EXPECT_EQ(TRADE_currentplayer(31, 6), 8);
    EXPECT_EQ(usedchain(), (std::vector<int32_t>{8, 12, 30, 31}));
    EXPECT_EQ(freecount(), 2002 - 6);
    TRADEREC* packed = nullptr;
    EXPECT_EQ(TRADE_getpacked(&packed), 6);
    EXPECT_EQ(packed, TRADE_getlist());
    // An empty list saves as no records and loads as an empty list.
    TRADE_init();
    ASSERT_EQ(TRADE_save("tradplyr.005", "Nothing"), 0);
    EXPECT_EQ(get("fedata/tradplyr.005").size(), 28u + 8);
    ASSERT_EQ(TRADE_add(1, 1, 2, 2), 0);
    ASSERT_EQ(TRADE_load("tradplyr.005", title), 0);
    EXPECT_TRUE(usedchain().empty());
    EXPECT_EQ(TRADE_load("tradplyr.009", title), -1); // missing
    TRADE_free();
    EXPECT_EQ(TRADE_save("tradplyr.006", "x"), -2);
}

// Damaged transfer files are refused and the list keeps what it had.
TEST_F(TransferList, DamagedFilesLeaveTheListAlone)
{
    ASSERT_EQ(TRADE_add(30, 3, 12, 1), 0);
    ASSERT_EQ(TRADE_save("tradplyr.001", "Good"), 0);
    std::vector<uint8_t> good = get("fedata/tradplyr.001");
    good.resize(good.size() - 8); // trailers are added per case
    ASSERT_EQ(TRADE_add(50, 7, 51, 8), 0);
    auto withtrailer = [](std::vector<uint8_t> b) {
        b.insert(b.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
        putle32(b.data() + b.size() - 4, crc16(b.data(), int32_t(b.size() - 8)));
        return b;
    };
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { b[1] = 'X'; }},
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(20); }},
        {"records cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 16); }},
        {"count beyond the list", [](std::vector<uint8_t>& b) { putle32(b.data() + 24, 2003); }},
        {"negative count", [](std::vector<uint8_t>& b) { putle32(b.data() + 24, 0xFFFFFFF0); }},
        {"count of one", [](std::vector<uint8_t>& b) { putle32(b.data() + 24, 1); }},
        {"used chain outside the records", [](std::vector<uint8_t>& b) { putle32(b.data() + 28 + 16 + 12, 4000); }},
        {"link past the records", [](std::vector<uint8_t>& b) { putle32(b.data() + 28 + 32 + 12, 5); }},
        {"link into the heads", [](std::vector<uint8_t>& b) { putle32(b.data() + 28 + 32 + 12, 0); }},
        {"chain in a circle", [](std::vector<uint8_t>& b) { putle32(b.data() + 28 + 48 + 12, 2); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        put("fedata/tradplyr.002", withtrailer(bad));
        char title[TRADE_TITLESIZE] = "kept";
        EXPECT_EQ(TRADE_load("tradplyr.002", title), -1) << c.what;
        EXPECT_STREQ(title, "kept") << c.what;
        EXPECT_EQ(TRADE_currentplayer(50, 7), 51) << c.what;
        EXPECT_EQ(usedchain(), (std::vector<int32_t>{12, 30, 50, 51})) << c.what;
    }
    // A trailer no longer matching: the set is refused like a missing one,
    // the list stays, and saving the set again replaces the file.
    std::vector<uint8_t> torn = withtrailer(good);
    torn[30] ^= 1;
    put("fedata/tradplyr.003", torn);
    char title[TRADE_TITLESIZE] = "kept";
    EXPECT_EQ(TRADE_load("tradplyr.003", title), -1);
    EXPECT_STREQ(title, "kept");
    EXPECT_EQ(usedchain(), (std::vector<int32_t>{12, 30, 50, 51}));
    ASSERT_EQ(TRADE_save("tradplyr.003", "Again"), 0);
    EXPECT_EQ(TRADE_load("tradplyr.003", title), 0);
    EXPECT_STREQ(title, "Again");
    EXPECT_EQ(usedchain(), (std::vector<int32_t>{12, 30, 50, 51}));
    // A packed list handed back whole is checked the same way.
    TRADEREC circle[3] = {{0, 0, 0, 3}, {0, 0, 0, 2}, {1, 1, 2, 2}};
    EXPECT_EQ(TRADE_set(3, circle), -1);
    circle[2].next = -1;
    EXPECT_EQ(TRADE_set(3, circle), 0);
    EXPECT_EQ(TRADE_currentplayer(1, 1), 2);
}

TEST_F(TransferList, ASwapShowsInBothSquads)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    int32_t b = TEAMDB_leagueteam(0, 0), d = TEAMDB_leagueteam(2, 3);
    int32_t a = TEAMDB_teamplayerindex(b, 9), c = TEAMDB_teamplayerindex(d, 10);
    const std::string aname = TEAMDB_teamplayername(b, 9), cname = TEAMDB_teamplayername(d, 10);
    ASSERT_EQ(TRADE_add(a, b, c, d), 0);
    EXPECT_EQ(TEAMDB_teamplayerindex(b, 9), c);
    EXPECT_EQ(TEAMDB_teamplayerindex(d, 10), a);
    EXPECT_EQ(TEAMDB_teamplayername(b, 9), cname);
    // The match squads of both teams show it.
    MATCHSETUP_allocstrings();
    ASSERT_EQ(MATCHSETUP_setupteams(0, 0, 2, 3, 0), 0);
    EXPECT_EQ(MATCHSETUP_playername(0, 9), cname);
    EXPECT_EQ(MATCHSETUP_playername(1, 10), aname);
    EXPECT_EQ(getle32(matchsetup.side[0].squad[9]), uint32_t(c));
    // Transfers not applied: the database's own squads.
    TRADE_disable();
    EXPECT_EQ(TEAMDB_teamplayerindex(b, 9), a);
    TRADE_enable();
    // The league's player list never applies them.
    DBPLAYER p;
    EXPECT_EQ(TEAMDB_leagueplayer(0, 9, &p), b);
    EXPECT_EQ(getle32(p.bytes), uint32_t(a));
    EXPECT_EQ(TRADE_applied(), 1);
    MATCHSETUP_freestrings();
}

} // namespace
} // namespace kova
