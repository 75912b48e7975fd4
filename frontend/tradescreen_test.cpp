// The trade screen's steps on the synthetic disc's world: the keeper rule,
// stepping past the other side's team, cancel putting the list back (also
// without its backup file), done in both modes, and scrolling.
#include "frontend/tradescreen.h"

#include <gtest/gtest.h>

#include <deque>

#include "frontend/shell.h"
#include "frontend/tradesets.h"
#include "services/teamtest.h"

namespace kova {
namespace {

std::deque<int32_t> codes;
int32_t nextcode()
{
    if (codes.empty())
        return 33;
    int32_t c = codes.front();
    codes.pop_front();
    return c;
}
int32_t saycancel(int32_t, const TRADESLOT*, char*, int32_t*) { return -1; }

class TradeScreen : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        TEAMTEST_NEEDDISC();
        ASSERT_EQ(TEAMDB_open(), 0);
        TRADE_init();
        TRADESCREEN_input.code = nextcode;
        TRADESET_chooser.choose = saycancel;
        TRADESCREEN_competition = -1;
        codes.clear();
    }
    void TearDown() override
    {
        TRADE_free();
        TEAMDB_close();
        TEAMTEST::TearDown();
    }
    std::vector<TRADEREC> packed()
    {
        TRADEREC* l = nullptr;
        int32_t n = TRADE_getpacked(&l);
        return std::vector<TRADEREC>(l, l + n);
    }
    // Row of the side's team whose player is (not) a keeper.
    int32_t rowof(int32_t side, bool keeper)
    {
        int32_t team = TRADESCREEN_sideteam(side);
        for (int32_t r = 0; r < 16; r++) {
            DBPLAYER p;
            TEAMDB_getplayer(TEAMDB_teamplayerindex(team, r), &p);
            if ((p.bytes[DBPLAYER_POSITION] == 0) == keeper)
                return r;
        }
        return -1;
    }
    void focus(int32_t side, int32_t row) { TRADESCREEN_scroll(side, row); }
};

TEST_F(TradeScreen, KeeperRuleAndSwaps)
{
    TRADESCREEN_enter(0);
    ASSERT_GE(tradescreen.leaguecount, 2);
    int32_t tk = rowof(0, true), to = rowof(0, false), bk = rowof(1, true), bo = rowof(1, false);
    ASSERT_TRUE(tk >= 0 && to >= 0 && bk >= 0 && bo >= 0);
    focus(0, tk);
    focus(1, bo);
    EXPECT_EQ(TRADESCREEN_swap(), -1);
    EXPECT_EQ(tradescreen.keepermessage, 1);
    EXPECT_EQ(tradescreen.changed, 0);
    EXPECT_TRUE(packed().empty());
    focus(1, bk);
    ASSERT_EQ(tradescreen.side[1].top + tradescreen.side[1].focus, bk) << tk << " " << to << " " << bk << " " << bo;
    int32_t a = TRADESCREEN_sideplayer(0), b = TRADESCREEN_sideplayer(1);
    EXPECT_EQ(TRADESCREEN_swap(), 0);
    EXPECT_EQ(TRADESCREEN_sideplayer(0), b);
    EXPECT_EQ(TRADESCREEN_sideplayer(1), a);
    focus(0, to);
    focus(1, bo);
    EXPECT_EQ(TRADESCREEN_swap(), 0);
    EXPECT_EQ(tradescreen.changed, 1);
}

TEST_F(TradeScreen, LeftOutLeaguesAndNeverTheSameTeam)
{
    TRADESCREEN_enter(0);
    for (int32_t i = 0; i < tradescreen.leaguecount; i++) {
        int32_t id = TEAMDB_leagueid(tradescreen.leagues[i]);
        EXPECT_TRUE(id != 45 && id != 64) << id;
    }
    // The disc holds both: the national sides and the legends.
    EXPECT_EQ(tradescreen.leaguecount, TEAMDB_leaguecount() - 2);
    // Both sides in one league: stepping through it never lands on the other.
    tradescreen.side[1].league = tradescreen.side[0].league;
    tradescreen.side[1].team = 1;
    int32_t size = TEAMDB_leaguesize(tradescreen.leagues[tradescreen.side[0].league]);
    for (int32_t step = 0; step < 2 * size; step++) {
        TRADESCREEN_code(step % 3 ? 40 : 39);
        EXPECT_NE(tradescreen.side[0].team, tradescreen.side[1].team) << step;
    }
}

TEST_F(TradeScreen, CancelRestoresTheList)
{
    ASSERT_EQ(TRADE_add(10, 1, 11, 2), 0);
    std::strcpy(TRADESET_name, "Before");
    TRADESET_current = 4;
    TRADESET_startup = 4;
    std::vector<TRADEREC> before = packed();
    for (bool withbackup : {true, false}) {
        if (!withbackup)
            std::filesystem::remove_all(dir / "fedata"); // the backup cannot be written
        TRADESCREEN_enter(0);
        focus(0, rowof(0, false));
        focus(1, rowof(1, false));
        ASSERT_EQ(TRADESCREEN_swap(), 0);
        TRADESCREEN_code(30);
        TRADESET_current = 7;
        EXPECT_EQ(TRADESCREEN_code(33), 1); // asked, yes
        std::vector<TRADEREC> after = packed();
        ASSERT_EQ(after.size(), before.size()) << withbackup;
        EXPECT_EQ(std::memcmp(after.data(), before.data(), sizeof(TRADEREC) * before.size()), 0) << withbackup;
        EXPECT_STREQ(TRADESET_name, "Before");
        EXPECT_EQ(TRADESET_current, 4);
        EXPECT_EQ(TRADESET_startup, 4);
    }
}

TEST_F(TradeScreen, DoneSavesOnlyInModeZero)
{
    // Mode 1: done after a swap leaves with no dialog and no file.
    TRADESCREEN_enter(1);
    int32_t to = rowof(0, false), bo = rowof(1, false);
    ASSERT_TRUE(to >= 0 && to < 8 && bo >= 0 && bo < 8);
    codes = {45 + to, 53 + bo, 31, 32};
    TRADESCREEN_run(1);
    EXPECT_EQ(tradescreen.changed, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "fedata" / "tradplyr.001"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fedata" / "testfile.dos"));
    // Mode 0: the save dialog opens; cancelled, the screen stays (then the
    // script runs out and cancels).
    size_t kept = packed().size(); // mode 1 keeps its swap without saving
    EXPECT_GT(kept, 0u);
    codes = {45 + to, 53 + bo, 31, 32, 32};
    TRADESCREEN_run(0);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(packed().size(), kept); // the final cancel restored the list
}

TEST_F(TradeScreen, Scrolling)
{
    struct CASE {
        int32_t top, focus, item, newtop, newfocus;
    };
    const CASE cases[] = {
        {0, 0, 5, 0, 5}, {0, 3, 10, 7, 3}, {8, 2, 3, 1, 2}, {8, 2, 1, 0, 1}, {8, 5, 6, 1, 5}, {0, 0, 99, 8, 7}, {4, 4, -3, 0, 0},
    };
    for (const CASE& c : cases) {
        tradescreen.side[0].top = c.top;
        tradescreen.side[0].focus = c.focus;
        TRADESCREEN_scroll(0, c.item);
        EXPECT_EQ(tradescreen.side[0].top, c.newtop) << c.item;
        EXPECT_EQ(tradescreen.side[0].focus, c.newfocus) << c.item;
    }
}

} // namespace
} // namespace kova
