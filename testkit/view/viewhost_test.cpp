// The view host's match start: each set-up begins afresh, as the game's team
// selection begins a match, whatever the match before it was.
#include "testkit/view/viewhost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/gfx/gfxtest.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/memman.h"
#include "engine/testhost.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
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

// Drive C: is a copy of the disc: what a run writes there (the practice
// records, say) never reaches the disc, and the next machine finds the disc
// as it is.
TEST_F(ViewHost, WhatDriveCGetsNeverReachesTheDisc)
{
    namespace fs = std::filesystem;
    const fs::path disc = svcdiscdir();
    auto bytes = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    auto count = [](const fs::path& dir) {
        return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    };
    const std::string records = bytes(disc / "BESTTIME.DAT");
    ASSERT_FALSE(records.empty());
    const auto fedata = count(disc / "fedata");
    for (const char* name : {"C:\\BESTTIME.DAT", "C:\\FEDATA\\NEWFILE.DAT"}) {
        int32_t h = dos_create(name, 0);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(dos_write(h, "written", 7), 7);
        EXPECT_EQ(dos_close(h), 0);
        h = dos_open(name, DOS_READ);
        ASSERT_GE(h, 0) << name;
        dos_close(h);
    }
    EXPECT_EQ(bytes(disc / "BESTTIME.DAT"), records);
    EXPECT_EQ(count(disc / "fedata"), fedata);
    ASSERT_EQ(VIEWHOST_disc(disc.string()), 1);
    EXPECT_LT(dos_open("C:\\FEDATA\\NEWFILE.DAT", DOS_READ), 0);
    const int32_t h = dos_open("C:\\BESTTIME.DAT", DOS_READ);
    ASSERT_GE(h, 0);
    std::string back(records.size(), '\0');
    EXPECT_EQ(dos_read(h, back.data(), uint32_t(back.size())), int32_t(back.size()));
    dos_close(h);
    EXPECT_EQ(back, records);
}

// A view host machine started after another machine that had its row table:
// the old table's memory is the new record pool's, so the windows created
// on the new machine must not write there, and every block reserved
// afterwards keeps what was written into it.
TEST(ViewHostMachine, AnEarlierMachinesRowTableIsForgotten)
{
    gfxtestinit();
    platform_setmemory(8u << 20, 600u << 10);
    initmemman(200);
    initrow();
    VIEWHOST_machine("");
    for (int i = 0; i < 16; i++)
        ASSERT_NE(createwindowadr(32, 20, 8, 0), nullptr);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 300; i++) {
        auto p = static_cast<uint8_t*>(reservememadr("viewhost", 64, 0));
        ASSERT_NE(p, nullptr);
        std::memset(p, i & 0xFF, 64);
        blocks.push_back(p);
    }
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(blocks[size_t(i)][63], uint8_t(i & 0xFF)) << i;
}

} // namespace
} // namespace kova
