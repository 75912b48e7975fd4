// The team selection's steps on the synthetic database, without the screen:
// browsing, the custom entry, practice's skipped league, the master's blocks
// and the match set-up it fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <deque>
#include <functional>
#include <vector>
#include <memory>
#include <fstream>
#include <random>

#include "frontend/custom.h"
#include "frontend/fetest.h"
#include "frontend/hotspot.h"
#include "frontend/inout.h"
#include "frontend/shell.h"
#include "frontend/teamsel.h"
#include "lib/sys/bytes.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "services/fedraw.h"
#include "services/fepal.h"
#include "services/paths.h"
#include "services/teamtest.h"

namespace kova {
namespace {

class TeamSelect : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        matchsetuphooks.TEAMSEL_indoor = [] { return INOUT_indoor; };
        if (disc) {
            ASSERT_EQ(TEAMDB_open(), 0);
        }
        TEAMDB_scancustomteams();
    }
    void TearDown() override
    {
        MATCHSETUP_resethooks();
        TEAMSEL_reset();
        TEAMTEST::TearDown();
    }
    // A custom team saved to a slot, made from team n of league 0.
    void savecustom(int32_t slot, const char* name)
    {
        ASSERT_EQ(MATCHSETUP_loadsidesquad(0, 1, &customteam), 0);
        std::memset(customteam.longname, 0, sizeof customteam.longname);
        std::strcpy(customteam.longname, name);
        putle32(customteam.team.bytes + DBTEAM_ID, uint32_t(-1));
        ASSERT_EQ(TEAMDB_savecustomteam(slot), 0);
        TEAMDB_scancustomteams();
    }
};

TEST(TeamSelectTables, BadgesAndFlagCells)
{
    const int32_t badges[14] = {1, 2, 8, 10, 0, 9, 3, 6, 11, 4, 7, 5, 12, 12};
    for (int32_t i = 0; i < 14; i++)
        EXPECT_EQ(TEAMSEL_leaguebadge(i), badges[i]) << i;
    for (int32_t i : {-1, 14, 1000})
        EXPECT_EQ(TEAMSEL_leaguebadge(i), 0);
    struct {
        int32_t id, cell;
    } const cells[] = {{85, 0}, {69, 18}, {72, 21}, {639, 31}, {51, 32}, {600, 63}, {19, 62}, {12345, 63}, {-1, 63}};
    for (auto c : cells)
        EXPECT_EQ(TEAMSEL_flagcell(c.id), c.cell) << c.id;
}

TEST(TeamSelectTables, KitEntriesAndOneIndoorFlag)
{
    int32_t e[3];
    TEAMSEL_kitentries(0, 0, e);
    EXPECT_EQ((std::vector<int32_t>{e[0], e[1], e[2]}), (std::vector<int32_t>{249, 250, 251}));
    TEAMSEL_kitentries(1, 0, e);
    EXPECT_EQ((std::vector<int32_t>{e[0], e[1], e[2]}), (std::vector<int32_t>{254, 253, 252}));
    TEAMSEL_kitentries(0, 1, e);
    EXPECT_EQ((std::vector<int32_t>{e[0], e[1], e[2]}), (std::vector<int32_t>{252, 253, 254}));
    // Two names, one variable: a choice made under either is seen by both.
    INOUT_indoor = 1;
    EXPECT_EQ(TEAMSEL_indoor, 1);
    TEAMSEL_indoor = 0;
    EXPECT_EQ(INOUT_indoor, 0);
    EXPECT_EQ(&TEAMSEL_indoor, &INOUT_indoor);
}

TEST_F(TeamSelect, CustomEntryOnlyWhileACustomTeamExists)
{
    TEAMTEST_NEEDDISC();
    const int32_t n = TEAMDB_leaguecount();
    TEAMSEL_validate();
    EXPECT_EQ(teamsel.leaguecount, n);
    TEAMSEL_onbutton(0); // previous from league 0
    EXPECT_EQ(teamsel.leftleague, n - 1);
    savecustom(3, "Quay Rovers");
    TEAMSEL_validate();
    EXPECT_EQ(teamsel.leaguecount, n + 1);
    teamsel.leftleague = 0;
    TEAMSEL_onbutton(0);
    EXPECT_EQ(teamsel.leftleague, n); // the custom teams
    EXPECT_EQ(teamsel.leftcount, 1);
    EXPECT_EQ(teamsel.leftteam, 0);
    // Deleted while selected: the side falls back to league 0, and stepping the
    // teams of an emptied entry stays at 0.
    TEAMDB_deletecustomteam(3);
    TEAMDB_scancustomteams();
    teamsel.leftcount = 0;
    TEAMSEL_onbutton(3);
    TEAMSEL_onbutton(2);
    EXPECT_EQ(teamsel.leftteam, 0);
    TEAMSEL_validate();
    EXPECT_EQ(teamsel.leftleague, 0);
    EXPECT_EQ(teamsel.leaguecount, n);
}

TEST_F(TeamSelect, LeagueChangeResetsTheTeamAndTeamsWrap)
{
    TEAMTEST_NEEDDISC();
    TEAMSEL_defaultteams();
    TEAMSEL_validate();
    EXPECT_EQ(teamsel.leftleague, TEAMDB_NATIONALLEAGUE);
    EXPECT_EQ(TEAMDB_leagueteamid(teamsel.leftleague, teamsel.leftteam), 69);
    EXPECT_EQ(TEAMDB_leagueteamid(teamsel.rightleague, teamsel.rightteam), 72);
    TEAMSEL_onbutton(5); // right league next
    EXPECT_EQ(teamsel.rightleague, TEAMDB_NATIONALLEAGUE + 1);
    EXPECT_EQ(teamsel.rightteam, 0);
    TEAMSEL_onbutton(6); // right team previous from 0 wraps to the last
    EXPECT_EQ(teamsel.rightteam, teamsel.rightcount - 1);
    TEAMSEL_onbutton(7);
    EXPECT_EQ(teamsel.rightteam, 0);
}

TEST_F(TeamSelect, PracticeNeverShowsLeague12)
{
    TEAMTEST_NEEDDISC();
    TEAMSEL_validate();
    ASSERT_GT(teamsel.leaguecount, 13);
    struct {
        int32_t from, code, to;
    } const cases[] = {{11, 1, 13}, {13, 0, 11}, {10, 1, 11}, {0, 0, teamsel.leaguecount - 1}};
    for (auto c : cases) {
        teamsel.leftleague = c.from;
        TEAMSEL_practicebutton(c.code);
        EXPECT_EQ(teamsel.leftleague, c.to) << c.from << " " << c.code;
    }
    for (int32_t i = 0; i < 40; i++) {
        TEAMSEL_practicebutton(1);
        EXPECT_NE(teamsel.leftleague, 12);
    }
}

TEST_F(TeamSelect, BlocksFromTheMasterAreCheckedAgainstThisDatabase)
{
    TEAMTEST_NEEDDISC();
    TEAMSEL_validate();
    uint8_t block[FELINK_TEAMCHOICESIZE];
    int32_t result = 0;
    const int32_t leagueid = TEAMDB_leagueid(2);
    const int32_t teamid = TEAMDB_leagueteamid(2, 3);
    FELINK_encodeselection(block, 1, leagueid, teamid);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SELECTIONSIZE, 0, &result), FELINK_SELECTION);
    EXPECT_EQ(teamsel.rightleague, 2);
    EXPECT_EQ(teamsel.rightteam, 3);
    // Refused, the selection unchanged: unknown league, unknown team, bad side, short block.
    FELINK_encodeselection(block, 1, 9999, teamid);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SELECTIONSIZE, 0, &result), -1);
    FELINK_encodeselection(block, 1, leagueid, 99999);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SELECTIONSIZE, 0, &result), -1);
    FELINK_encodeselection(block, 7, leagueid, teamid);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SELECTIONSIZE, 0, &result), -1);
    FELINK_encodeselection(block, 0, leagueid, teamid);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SELECTIONSIZE - 1, 0, &result), -1);
    EXPECT_EQ(teamsel.rightleague, 2);
    EXPECT_EQ(teamsel.rightteam, 3);
    EXPECT_EQ(teamsel.leftleague, 0);
    // A team choice names the custom entry only: the master's custom team,
    // taken even though this machine has no custom team of its own.
    const int32_t n = TEAMDB_leaguecount();
    ASSERT_EQ(TEAMDB_leaguecountwithcustom(), n);
    const int32_t colours[3] = {1, 2, 3}, bad[3] = {1, 99, 3};
    struct {
        int32_t league;
        const int32_t* colours;
    } const refused[] = {{500, colours}, {-1, colours}, {1, colours}, {n + 1, colours}, {n, bad}};
    for (auto r : refused) {
        FELINK_encodeteamchoice(block, r.league, "Far Away", r.colours, 0);
        EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_TEAMCHOICESIZE, 0, &result), -1) << r.league;
    }
    EXPECT_EQ(teamsel.leftleague, 0);
    teamsel.leftteam = 5;
    FELINK_encodeteamchoice(block, n, "Far Away", colours, 0);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_TEAMCHOICESIZE, 0, &result), FELINK_LEFTTEAM);
    EXPECT_EQ(teamsel.leftleague, n);
    EXPECT_EQ(teamsel.leftteam, 0);
    EXPECT_STREQ(teamsel.peerchoice[0].name, "Far Away");
    EXPECT_EQ(teamsel.peerchoice[0].colours[2], 3);
    FELINK_encodesignal(block, FELINK_START);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SIGNALSIZE, 0, &result), FELINK_START);
    EXPECT_EQ(teamsel.startmatch, 1);
    FELINK_encodesignal(block, FELINK_CHATOPEN);
    EXPECT_EQ(TEAMSEL_applyblock(block, FELINK_SIGNALSIZE, 0, &result), FELINK_CHATOPEN);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(teamsel.pendingchat, 1);
}

// Any bytes at all: never a selection outside this machine's tables.
TEST_F(TeamSelect, RandomBlocksLeaveTheSelectionInsideTheDatabase)
{
    TEAMTEST_NEEDDISC();
    TEAMSEL_validate();
    std::mt19937 rng(7);
    uint8_t block[64];
    for (int32_t i = 0; i < 3000; i++) {
        for (uint8_t& b : block)
            b = uint8_t(rng());
        block[0] = uint8_t(rng() % 13);
        if (rng() % 2 && block[0] == FELINK_SELECTION) {
            const int32_t l = int32_t(rng() % uint32_t(TEAMDB_leaguecount()));
            FELINK_encodeselection(block, int32_t(rng() % 3), TEAMDB_leagueid(l), TEAMDB_leagueteamid(l, 0));
        }
        if (rng() % 2 && (block[0] == FELINK_LEFTTEAM || block[0] == FELINK_RIGHTTEAM))
            putle32(block + 1, uint32_t(TEAMDB_leaguecount() + int32_t(rng() % 3) - 1));
        int32_t result = 0;
        const int32_t length = FELINK_length(block[0]) ? FELINK_length(block[0]) : int32_t(rng() % 64);
        TEAMSEL_applyblock(block, length, 0, &result);
        for (int32_t side = 0; side < 2; side++) {
            const int32_t league = side ? teamsel.rightleague : teamsel.leftleague;
            const int32_t team = side ? teamsel.rightteam : teamsel.leftteam;
            ASSERT_GE(league, 0);
            ASSERT_GE(team, 0);
            if (league == TEAMDB_leaguecount()) {
                // The master's custom team, shown from its block.
                ASSERT_EQ(team, 0);
                continue;
            }
            ASSERT_LT(league, TEAMDB_leaguecount());
            ASSERT_LT(team, TEAMDB_leaguesize(league));
        }
    }
}

// The disc's world has what the screens name: the default league (id 45,
// the national sides), the 64 national sides on the 64 cells of the flag
// sheet, one each, and the builder's 30 template teams.
TEST_F(TeamSelect, TheWorldHoldsTheNamedLeaguesFlagsAndTemplates)
{
    TEAMTEST_NEEDDISC();
    EXPECT_EQ(TEAMDB_findleague(45), TEAMDB_NATIONALLEAGUE);
    const int32_t count = TEAMDB_leaguesize(TEAMDB_NATIONALLEAGUE);
    ASSERT_EQ(count, 64);
    std::vector<int32_t> cells;
    for (int32_t t = 0; t < count; t++)
        cells.push_back(TEAMSEL_flagcell(TEAMDB_leagueteamid(TEAMDB_NATIONALLEAGUE, t)));
    std::sort(cells.begin(), cells.end());
    for (int32_t i = 0; i < 64; i++)
        EXPECT_EQ(cells[size_t(i)], i);
    for (int32_t id : CUSTOM_templates) {
        DBTEAM record{};
        EXPECT_GE(TEAMDB_findteambyid(id, &record), 0) << id;
    }
}

TEST_F(TeamSelect, PlayFillsTheMatchSetUp)
{
    TEAMTEST_NEEDDISC();
    struct CASE {
        int32_t indoor, practice;
    } const cases[] = {{1, 0}, {0, 0}, {1, 1}};
    for (CASE c : cases) {
        TEAMSEL_defaultteams();
        TEAMSEL_validate();
        INOUT_indoor = c.indoor;
        for (int32_t s = 0; s < 2; s++) {
            MATCHSETUP_setstake0(s, 1);
            MATCHSETUP_setstake3(s, 1);
        }
        ASSERT_EQ(TEAMSEL_loadmatch(c.practice), 0);
        const int32_t left = 69, right = c.practice ? 69 : 72;
        EXPECT_EQ(int32_t(getle32(matchsetup.side[0].team + DBTEAM_ID)), left);
        EXPECT_EQ(int32_t(getle32(matchsetup.side[1].team + DBTEAM_ID)), right);
        EXPECT_EQ(matchsetup.gametype, c.practice ? GAME_PRACTICE : GAME_FRIENDLY);
        EXPECT_EQ(INOUT_indoor, c.practice ? 0 : c.indoor);
        EXPECT_EQ(matchsetup.outdoor, c.practice ? 1 : !c.indoor);
        for (int32_t s = 0; s < 2; s++) {
            EXPECT_EQ(MATCHSETUP_getstake0(s), 0);
            EXPECT_EQ(MATCHSETUP_getstake3(s), 0);
            EXPECT_EQ(matchsetup.side[s].nostanding, -1);
        }
    }
    // A custom side goes in through its record.
    savecustom(5, "Dockside");
    TEAMSEL_validate();
    teamsel.leftleague = TEAMDB_leaguecount();
    teamsel.leftteam = 0;
    TEAMSEL_validate();
    ASSERT_EQ(TEAMSEL_loadmatch(0), 0);
    EXPECT_EQ(int32_t(getle32(matchsetup.side[0].team + DBTEAM_ID)), -1);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The friendly screen itself on the disc's art, driven by scripted keys
// (one frame a mouse read).
int32_t screenframes = 0;
std::vector<std::pair<int32_t, std::function<void()>>> screenactions;

int screenreadmouse()
{
    ticks += 1;
    screenframes++;
    LINK_timertick();
    for (auto& [at, action] : screenactions)
        if (at == screenframes && action)
            action();
    return fetestreadmouse();
}

class TeamSelectScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !std::filesystem::exists(std::filesystem::path(disc) / "feart"))
            GTEST_SKIP() << "needs the synthetic disc";
        fetestinit();
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        dos_setdrive(2);
        PATHS_init();
        LANG_init(0);
        SHELL_font_begoth9 = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
        SHELL_font_begoth11 = FEDRAW_loaddata(FEDRAW_artpath("begoth11.ffn"), 0x20);
        SHELL_font_begoth16 = SHELL_font_broadb13 = SHELL_font_begoth13 = SHELL_font_begoth11;
        fetestscript();
        mousehooks.readmouse = screenreadmouse;
        screenframes = 0;
        screenactions.clear();
        ticks = 1000;
        ASSERT_EQ(LINK_init(), 1);
    }
    void TearDown() override
    {
        if (!SHELL_font_begoth9)
            return;
        LINK_shutdown();
        mousehooks.readmouse = fetestreadmouse;
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth9));
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth11));
        SHELL_font_begoth9 = SHELL_font_begoth11 = SHELL_font_begoth16 = SHELL_font_broadb13 = nullptr;
        SHELL_font_begoth13 = nullptr;
        FEART_freeall();
        TEAMDB_close();
        LANG_free();
        TEAMSEL_reset();
        fetestdone();
    }
};

// Every arrow half takes the keyboard's focus: right, right from the left
// league row reaches the right league row's previous half, and Enter there
// steps the right league back (the left one stays).
TEST_F(TeamSelectScreen, ArrowHalvesTakeTheFocusFromTheKeys)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    TEAMSEL_defaultteams();
    teamsel.returning = 1; // straight to the selection
    static constexpr int32_t right = 0x4D00; // the right arrow key
    int32_t focused = -1;
    screenactions.push_back({4, [] { fetestkeys.push_back(right); }});
    screenactions.push_back({8, [] { fetestkeys.push_back(right); }});
    screenactions.push_back({12, [&focused] {
                                 focused = hotspots.spots[FE_currenthotspot()].code;
                                 fetestkeys.push_back(13);
                             }});
    screenactions.push_back({16, [] { fetestkeys.push_back(27); }});
    const int32_t league = teamsel.rightleague;
    EXPECT_EQ(TEAMSEL_friendly(1), TEAMSEL_BACK);
    EXPECT_EQ(focused, 4);
    EXPECT_EQ(teamsel.rightleague, league - 1);
    EXPECT_EQ(teamsel.leftleague, league);
}

// While the friendly's selection takes its buttons it tells a crawler which
// venue was chosen before it (its buttons look the same either way, but an
// indoor match follows its Play), and stops telling once left.
TEST_F(TeamSelectScreen, TellsTheVenueWhileItTakesItsButtons)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    TEAMSEL_defaultteams();
    static std::vector<int32_t> seen;
    for (int32_t indoor : {0, 1}) {
        screenframes = 0;
        screenactions.clear();
        seen.clear();
        INOUT_indoor = indoor;
        teamsel.returning = 1;
        screenactions.push_back({6, [] { fetestkeys.push_back(27); }});
        FE_runhook = [] { seen.push_back(FE_screenvariant); };
        const int32_t result = TEAMSEL_friendly(1);
        FE_runhook = nullptr;
        EXPECT_EQ(result, TEAMSEL_BACK);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1 + indoor), std::ptrdiff_t(seen.size())) << indoor;
        EXPECT_EQ(FE_screenvariant, 0) << indoor;
    }
    INOUT_indoor = 0;
}

// A click on the enabled button of a code, from the frame after this one:
// onto it, down, up.
void clickcode(int32_t code)
{
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.code != code || h.disabled)
            continue;
        const int32_t x = h.hitx + h.width / 2, y = h.hity + h.height / 2;
        fetestframes.push_back({x, y, 0});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 0});
        return;
    }
    ADD_FAILURE() << "no enabled button returns " << code;
}

// The hidden chord (K, O and V held) opens the Enhanced Play Modes and
// unlocks them only while the first two national sides face each other.
TEST_F(TeamSelectScreen, TheHiddenChordUnlocksTheModesForOnePairOnly)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    struct CASE {
        int32_t left, right, unlocked;
    } const cases[] = {{85, 86, 1}, {85, 87, 0}, {86, 85, 0}};
    for (CASE c : cases) {
        OVERLAY_reset();
        screenframes = 0;
        screenactions.clear();
        teamsel.leftleague = teamsel.rightleague = TEAMDB_NATIONALLEAGUE;
        teamsel.leftteam = TEAMDB_findteam(TEAMDB_leagueid(TEAMDB_NATIONALLEAGUE), c.left);
        teamsel.rightteam = TEAMDB_findteam(TEAMDB_leagueid(TEAMDB_NATIONALLEAGUE), c.right);
        ASSERT_GE(teamsel.leftteam, 0);
        ASSERT_GE(teamsel.rightteam, 0);
        teamsel.returning = 1;
        int32_t opened = 0;
        screenactions.push_back({4, [] {
                                     for (int scan : {0x25, 0x18, 0x2F})
                                         keyboard_press(scan);
                                 }});
        screenactions.push_back({10, [&opened] {
                                     opened = OVERLAY_open_flag;
                                     for (int scan : {0x25, 0x18, 0x2F})
                                         keyboard_release(scan);
                                     if (opened)
                                         fetestkeys.push_back(27); // the dialog's done
                                 }});
        screenactions.push_back({20, [] { fetestkeys.push_back(27); }});
        EXPECT_EQ(TEAMSEL_friendly(1), TEAMSEL_BACK) << c.left << " " << c.right;
        EXPECT_EQ(opened, c.unlocked) << c.left << " " << c.right;
        EXPECT_EQ(OVERLAY_modesunlocked, c.unlocked) << c.left << " " << c.right;
        EXPECT_EQ(OVERLAY_open_flag, 0);
    }
}

std::deque<int32_t> namekeys;
int32_t typing = 0;

// The friendly chain through the custom team builder on the screens: New
// keeps the screen's art for the builder; Done stays disabled until the
// squad holds 16 and a third keeper is refused; the picker saves the new
// team, which comes back as the left side without the indoor or outdoor
// choice; Edit opens it, and Done saves the edit into the same slot, the
// file holding the team as it stands.
TEST_F(TeamSelectScreen, NewAndEditedCustomTeamsThroughTheBuilder)
{
    // A game directory of its own (C:) with the disc in D:: the saves must
    // not land on the disc.
    const char* disc = std::getenv("KOVA_DISC");
    std::random_device seed;
    const std::filesystem::path game =
        std::filesystem::temp_directory_path() / ("kovabuilder" + std::to_string(seed()));
    std::filesystem::create_directories(game / "fedata");
    {
        std::ofstream out(game / "INSTALL.DAT", std::ios::binary);
        out.write("\0\0\0\1\4", 5);
    }
    dos_mapdrive(2, game.string().c_str());
    dos_mapdrive(3, disc);
    PATHS_init();
    ASSERT_EQ(TEAMDB_open(), 0);
    TEAMDB_scancustomteams();
    TEAMSEL_defaultteams();
    teamsel.returning = 1;
    const int32_t leagues = TEAMDB_leaguecount();

    // New.
    screenactions.push_back({6, [] { clickcode(11); }});
    ASSERT_EQ(TEAMSEL_friendly(1), TEAMSEL_NEWCUSTOM);
    EXPECT_NE(FEART_shapes[0], nullptr); // the art stays for the builder

    // The list the builder opens on: its keepers and outfield players.
    CUSTOM_resetstate();
    ASSERT_EQ(TEAMDB_openindex(), 0);
    std::vector<int32_t> keepers, outfield;
    for (int32_t n = 0; n < CUSTOM_listlength() && (keepers.size() < 3 || outfield.size() < 16); n++) {
        DBPLAYER p{};
        CUSTOM_listplayer(n, &p);
        (p.bytes[DBPLAYER_POSITION] == 0 ? keepers : outfield).push_back(n);
    }
    ASSERT_GE(keepers.size(), 3u);
    ASSERT_GE(outfield.size(), 16u);
    // One step every 6 frames: pick the entry, click a button.
    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    auto pick = [](int32_t entry, int32_t code) {
        return [entry, code] {
            custom.listslider.value = entry;
            clickcode(code);
        };
    };
    int32_t disabledat15 = -1, enabledat16 = -1;
    std::vector<int32_t> full;
    for (int32_t i = 0; i < 14; i++)
        steps->push_back(pick(outfield[size_t(i)], 8));
    steps->push_back(pick(keepers[0], 8));
    steps->push_back([&disabledat15, p = pick(keepers[1], 8)] {
        disabledat15 = FE_ishotspotdisabled(custom.donebutton);
        p();
    });
    steps->push_back([&enabledat16, &full, p = pick(keepers[2], 8)] {
        enabledat16 = !FE_ishotspotdisabled(custom.donebutton);
        full.assign(customteam.players, customteam.players + CUSTOM_SQUAD);
        p();
    });
    std::vector<int32_t> afterthird;
    steps->push_back([&afterthird] {
        afterthird.assign(customteam.players, customteam.players + CUSTOM_SQUAD);
        clickcode(10);
    });
    // The picker: the third slot's row, its name typed, Enter.
    steps->push_back([] {
        fetestframes.push_back({300, 138 + 20 * 2 + 8, 0});
        fetestframes.push_back({300, 138 + 20 * 2 + 8, 1});
        fetestframes.push_back({300, 138 + 20 * 2 + 8, 0});
        typing = 1;
    });
    // The name's keys once the row's click is under way: the first goes to
    // the picker's own loop with the release (no key of it), the rest to the
    // name entry, which reads no mouse.
    namekeys = {'x', 'Q', 'u', 'a', 'y', 13};
    typing = 0;
    keysub([]() -> int32_t {
        if (!namekeys.empty() && typing && OVERLAY_open_flag && fetestframes.empty()) {
            const int32_t k = namekeys.front();
            namekeys.pop_front();
            return k;
        }
        return fetestkey();
    });
    screenframes = 0;
    screenactions.clear();
    for (size_t i = 0; i < steps->size(); i++)
        screenactions.push_back({int32_t(6 + 6 * i), (*steps)[i]});
    EXPECT_EQ(CUSTOM_builder(1), 1);
    keysub(fetestkey);
    EXPECT_TRUE(namekeys.empty());
    EXPECT_EQ(disabledat15, 1);
    EXPECT_EQ(enabledat16, 1);
    EXPECT_EQ(afterthird, full);
    EXPECT_EQ(teamsel.editslot, 2);
    EXPECT_EQ(teamsel.returning, 1);
    EXPECT_STREQ(customteam.longname, "Quay");
    ASSERT_TRUE(std::filesystem::exists(game / "fedata" / "CTEAM02.DAT"));

    // Back on the selection (no indoor or outdoor choice): the new team on
    // the left; Edit.
    screenframes = 0;
    screenactions.clear();
    screenactions.push_back({6, [] { clickcode(10); }});
    ASSERT_EQ(TEAMSEL_friendly(1), TEAMSEL_EDITCUSTOM);
    EXPECT_EQ(teamsel.leftleague, leagues);
    EXPECT_EQ(teamsel.editslot, 2);
    EXPECT_STREQ(customteam.longname, "Quay");
    const std::vector<uint8_t> teambytes(customteam.team.bytes, customteam.team.bytes + DBTEAM_SIZE);

    // The edit: the first place's player out (Done disabled), another in, Done.
    CUSTOM_resetstate();
    int32_t disabledafterremove = -1;
    screenframes = 0;
    screenactions.clear();
    screenactions.push_back({6, [] {
                                 custom.squadslider.value = 0;
                                 clickcode(9);
                             }});
    screenactions.push_back({12, [&disabledafterremove, p = pick(outfield[15], 8)] {
                                 disabledafterremove = FE_ishotspotdisabled(custom.donebutton);
                                 p();
                             }});
    screenactions.push_back({18, [] { clickcode(10); }});
    EXPECT_EQ(CUSTOM_builder(0), 1);
    EXPECT_EQ(disabledafterremove, 1);
    std::ifstream in(game / "fedata" / "CTEAM02.DAT", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t image[CTEAM_IMAGESIZE];
    CTEAM_toimage(customteam, image);
    ASSERT_EQ(file.size(), size_t(CTEAM_FILESIZE + 8));
    EXPECT_EQ(std::memcmp(file.data() + 4, image, CTEAM_IMAGESIZE), 0);
    // The edit keeps the team's own data and name; the new player is in.
    EXPECT_EQ(std::vector<uint8_t>(customteam.team.bytes, customteam.team.bytes + DBTEAM_SIZE), teambytes);
    EXPECT_STREQ(customteam.longname, "Quay");
    DBPLAYER added{};
    CUSTOM_listplayer(outfield[15], &added);
    EXPECT_EQ(customteam.players[13], TEAMDB_playerindexbyid(int32_t(getle32(added.bytes + DBPLAYER_ID))));
    TEAMDB_close();
    dos_reset();
    std::filesystem::remove_all(game);
}

// Each national side's flag is its cell of the sheet, read whole into the
// kept window of its slot or into a given one; -1 frees them.
TEST_F(TeamSelectScreen, FlagsAreTheirCellsOfTheSheet)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    // Cell i filled with colour i + 1, its top-left pixel 200.
    SHAPE* sheet = newshape(SHAPE_8, 54, 672);
    uint8_t* p = shapepixels(sheet);
    for (int32_t y = 0; y < 672; y++)
        for (int32_t x = 0; x < 54; x++)
            p[y * 54 + x] = (x % 27 == 0 && y % 21 == 0) ? 200 : uint8_t((x / 27) * 32 + y / 21 + 1);
    WINDOW* given = createwindowadr(27, 21, screenbpp, 0);
    ASSERT_NE(given, nullptr);
    const int32_t count = TEAMDB_leaguesize(TEAMDB_NATIONALLEAGUE);
    ASSERT_GT(count, 2);
    for (int32_t team = 0; team < count; team++) {
        const int32_t cell = TEAMSEL_flagcell(TEAMDB_leagueteamid(TEAMDB_NATIONALLEAGUE, team));
        for (WINDOW* target : {static_cast<WINDOW*>(nullptr), given}) {
            SHAPE* flag = TEAMSEL_drawflag(team, team % 2, sheet, target);
            ASSERT_NE(flag, nullptr);
            EXPECT_EQ(shapewidth(flag), 27);
            EXPECT_EQ(shapeheight(flag), 21);
            const uint8_t* f = shapepixels(flag);
            EXPECT_EQ(f[0], 200) << team;
            EXPECT_EQ(f[1], cell + 1) << team;
            EXPECT_EQ(f[20 * 27 + 26], cell + 1) << team;
        }
    }
    EXPECT_EQ(TEAMSEL_drawflag(-1, 0, nullptr, nullptr), nullptr);
    removewindow(given);
    purgememadr(sheet);
}

// The panels put their teams' three kit colours into the palette: the left
// team's in 249-251, the right team's in 254 down to 252.
TEST_F(TeamSelectScreen, KitColoursGoToTheirPaletteEntries)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    TEAMSEL_defaultteams();
    teamsel.returning = 1;
    static uint8_t shown[6][3];
    screenactions.push_back({10, [] {
                                 getvgapalette(249, 6, &shown[0][0]);
                                 fetestkeys.push_back(27);
                             }});
    EXPECT_EQ(TEAMSEL_friendly(1), TEAMSEL_BACK);
    int32_t entries[3];
    for (int32_t side = 0; side < 2; side++) {
        int32_t colours[3] = {-1, -1, -1};
        TEAMDB_slotnamecolours(side ? teamsel.rightleague : teamsel.leftleague,
                               side ? teamsel.rightteam : teamsel.leftteam, colours, SHELL_font_begoth11, 171);
        TEAMSEL_kitentries(side, 0, entries);
        for (int32_t i = 0; i < 3; i++) {
            uint8_t rgb[3];
            FE_getcolourrgb(colours[i], rgb);
            for (int32_t k = 0; k < 3; k++)
                EXPECT_EQ(shown[entries[i] - 249][k], rgb[k] & 0x3F) << side << " " << i << " " << k;
        }
    }
}

// Practice by the mouse: the league row's previous half, then play. The
// shell's match runs with the one team on both sides, outdoors, as
// practice, with no standings or stakes.
TEST_F(TeamSelectScreen, PracticePlaysOneTeamOnBothSides)
{
    ASSERT_EQ(TEAMDB_open(), 0);
    static int32_t played = 0, playedtype = -1;
    played = 0;
    shellhooks.SHELL_playmatch = [] {
        played++;
        playedtype = matchsetup.gametype;
    };
    INOUT_indoor = 1;
    for (int32_t s = 0; s < 2; s++)
        MATCHSETUP_setstake1(s, 1);
    screenactions.push_back({6, [] { clickcode(0); }});
    screenactions.push_back({14, [] { clickcode(13); }});
    TEAMSEL_runpractice();
    EXPECT_EQ(played, 1);
    EXPECT_EQ(playedtype, GAME_PRACTICE);
    EXPECT_EQ(teamsel.leftleague, TEAMDB_NATIONALLEAGUE - 1);
    EXPECT_EQ(teamsel.leftteam, 0);
    const int32_t id = TEAMDB_leagueteamid(TEAMDB_NATIONALLEAGUE - 1, 0);
    ASSERT_NE(matchsetup.side[0].team, nullptr);
    ASSERT_NE(matchsetup.side[1].team, nullptr);
    EXPECT_EQ(int32_t(getle32(matchsetup.side[0].team + DBTEAM_ID)), id);
    EXPECT_EQ(int32_t(getle32(matchsetup.side[1].team + DBTEAM_ID)), id);
    EXPECT_EQ(INOUT_indoor, 0);
    EXPECT_EQ(matchsetup.outdoor, 1);
    for (int32_t s = 0; s < 2; s++)
        EXPECT_EQ(MATCHSETUP_getstake1(s), 0);
}

} // namespace
} // namespace kova
