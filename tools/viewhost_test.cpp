// The view host's match start: each set-up begins afresh, as the game's team
// selection begins a match, whatever the match before it was.
#include "tools/viewhost.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/gfx/linpoly.h"
#include "lib/gfx/font/text.h"
#include "match/engine/testhost.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"

namespace kova {
namespace {

class ViewHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable();
        TESTHOST::motion = nullptr; // its block went with the last machine
        // The player's options: offside and injuries on, every card shown.
        OPTIONS_reset();
        OPTIONS_setraw(OPT_OFFSIDE, 1);
        OPTIONS_setraw(OPT_INJURIES, 1);
        OPTIONS_setraw(OPT_BOOKINGS, 2);
    }
    static void start(int32_t gametype)
    {
        VIEWSETUP v;
        v.players = 1, v.seed = 6, v.gametype = gametype, v.deferkickoff = 1;
        VIEWHOST_start(v);
        VIEWHOST_stop();
    }
};

// A practice plays without offside, injuries or cards even right after a
// match; a match after a practice gets the options' rules back.
TEST_F(ViewHost, EachMatchTakesItsRulesFromItsOwnType)
{
    struct CASE {
        int32_t before, type, bookings, rules;
    };
    constexpr CASE cases[] = {
        {GAME_FRIENDLY, GAME_PRACTICE, 0, 0},
        {GAME_PRACTICE, GAME_PRACTICE, 0, 0},
        {GAME_PRACTICE, GAME_FRIENDLY, 2, RULE_OFFSIDE | RULE_INJURIES},
        {GAME_PRACTICE, GAME_PLAYOFF, 2, RULE_OFFSIDE | RULE_INJURIES},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.type);
        start(c.before);
        start(c.type);
        EXPECT_EQ(matchsetup.gametype, c.type);
        EXPECT_EQ(matchsetup.bookings, c.bookings);
        EXPECT_EQ(matchsetup.ruleflags & (RULE_OFFSIDE | RULE_INJURIES), c.rules);
        EXPECT_NE(matchsetup.ruleflags & RULE_ALWAYS, 0);
    }
}

} // namespace
} // namespace kova
