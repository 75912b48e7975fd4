// The match set-up: loading database and custom teams into the sides, the
// options turned into the header, the name pool and the small accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/timer.h"
#include "services/options.h"
#include "services/teamtest.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// Every test starts with the options cleared and then set to their defaults, and with an allocated
// name pool. The base fixture is set up first and torn down last, so the pool is freed while the
// base is still in place.
class MatchSetup : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        // Clearing comes first because OPTIONS_defaults leaves some rows alone, such as the two
        // seeds; without it they would keep the values of the test before.
        OPTIONS_clear();
        OPTIONS_defaults();
        MATCHSETUP_allocstrings();
    }
    void TearDown() override
    {
        MATCHSETUP_freestrings();
        TEAMTEST::TearDown();
    }
};

TEST_F(MatchSetup, LoadsTwoDatabaseTeams)
{
    TEAMTEST_NEEDDISC();
    OPTIONS_beginmatch(GAME_SEASON);
    // Side 0 gets team 2 of league 1, side 1 team 5 of the national league; the last 0 means
    // outdoors.
    ASSERT_EQ(MATCHSETUP_setupteams(1, 2, TEAMDB_NATIONALLEAGUE, 5, 0), 0);
    for (int s = 0; s < 2; s++) {
        int32_t league = s ? TEAMDB_NATIONALLEAGUE : 1, n = s ? 5 : 2;
        int32_t team = TEAMDB_leagueteam(league, n);
        DBTEAM t;
        TEAMDB_getteam(team, &t);
        const MATCHSIDE& side = matchsetup.side[s];
        // The side points into matchsquad, the store that owns the record, so a change through
        // either one shows in both.
        EXPECT_EQ(side.team, matchsquad[s].team.bytes);
        EXPECT_EQ(getle32(side.team + DBTEAM_PLAYERCOUNT), 16u);
        EXPECT_EQ(side.formation, t.bytes[DBTEAM_FORMATION]);
        EXPECT_EQ(side.mood, t.bytes[DBTEAM_MOOD]);
        EXPECT_EQ(side.teamvalue, t.bytes[DBTEAM_VALUE]);
        EXPECT_EQ(side.onpitch, 11);
        EXPECT_EQ(MATCHSETUP_teamid(s), league);
        EXPECT_EQ(matchsquad[s].teamindex, team);
        EXPECT_STREQ(MATCHSETUP_teamname(s, nullptr, -1), t.longname);
        // The two lines compare differently: the text must be equal, but the addresses must
        // differ.
        EXPECT_NE(matchsquad[s].team.longname, t.longname); // a copy in the pool
        // Indexed by shirt number, which stays within 1-99; a second player with the same number
        // finds his entry already set.
        bool seen[100] = {};
        for (int i = 0; i < 16; i++) {
            DBPLAYER p;
            TEAMDB_teamplayer(league, n, i, &p);
            ASSERT_NE(side.squad[i], nullptr);
            // The first four bytes of a player record hold his id, the key MATCHSETUP_squadslot
            // searches for.
            EXPECT_EQ(getle32(side.squad[i]), getle32(p.bytes));
            EXPECT_STREQ(MATCHSETUP_playername(s, i), p.name);
            uint8_t shirt = side.squad[i][DBPLAYER_SHIRT];
            EXPECT_FALSE(seen[shirt]);
            seen[shirt] = true;
            // National sides wear their second numbers.
            if (s == 1) {
                EXPECT_EQ(shirt, p.bytes[DBPLAYER_SHIRT2]);
            }
        }
    }
    EXPECT_EQ(matchbooking.team, -1);
    EXPECT_EQ(MATCHSETUP_squadslot(int32_t(getle32(matchsetup.side[1].squad[6])), 1), 6);
    // An id that is not in the squad gives 0, the same answer as for the player in slot 0.
    EXPECT_EQ(MATCHSETUP_squadslot(-5, 1), 0);
    // 3 team names and 16 players a side.
    EXPECT_GT(MATCHSETUP_poolused(), 38 * 2);
    // Two sides of 19 names make 38 strings. Each needs at least one character and its terminator,
    // hence the floor of 76 bytes; the ceiling stays well below the pool's 2,048.
    EXPECT_LT(MATCHSETUP_poolused(), 1000);
    // League 1 has no team 99, and side 2 does not exist; both are refused with -1.
    EXPECT_EQ(MATCHSETUP_loadteam(0, 1, 99, 0), -1);
    EXPECT_EQ(MATCHSETUP_loadteam(2, 1, 0, 0), -1);
}

TEST_F(MatchSetup, DuplicateShirtsAreRenumbered)
{
    TEAMTEST_NEEDDISC();
    CUSTOMTEAM image;
    // The image is filled from a database team so that its player ids are real; only the shirts
    // are changed below.
    ASSERT_EQ(MATCHSETUP_loadsidesquad(0, 0, &image), 0);
    // Shirts 20 to 35 are all different, so the clashes set below are the only ones.
    for (int i = 0; i < 16; i++)
        image.shirts[i] = uint8_t(20 + i);
    image.shirts[0] = image.shirts[1] = image.shirts[2] = 7;
    image.shirts[3] = 2;
    image.shirts[4] = 0; // outside 1-99
    ASSERT_EQ(MATCHSETUP_loadcustomteam(0, &image, 1), 0);
    // Slots are settled in order, and a clash takes the lowest number not used by an earlier slot.
    // Slot 0 keeps 7, slots 1 and 2 get 1 and 2, slot 3 then finds its own 2 taken and gets 3, the
    // 0 of slot 4 becomes 4, and slot 5 keeps 25.
    const uint8_t expect[6] = {7, 1, 2, 3, 4, 25};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(matchsetup.side[0].squad[i][DBPLAYER_SHIRT], expect[i]) << i;
    // Indoors the formation is the indoor one plus 6.
    EXPECT_EQ(matchsetup.side[0].formation, image.team.bytes[DBTEAM_INDOORFORMATION] + 6);
}

TEST_F(MatchSetup, AShortSquadBorrowsPlayers)
{
    WORLD w = TEAMWRITER_world();
    int32_t shortteam = w.leagues[3].teams[4];
    // Twelve players are too few for the 16 slots of a side, yet the load below still succeeds.
    w.teams[size_t(shortteam)].players.resize(12);
    put("fedata/PCCD0.pog", TEAMWRITER_database(w, 0));
    ASSERT_EQ(MATCHSETUP_loadteam(1, 3, 4, 0), 0);
    // The record and names stay the team's; the squad is league 0's team
    // at the side's position.
    EXPECT_EQ(int32_t(getle32(matchsetup.side[1].team)), w.teams[size_t(shortteam)].id);
    // Side 1 was loaded, so the lender is team 1 of league 0.
    const WORLDTEAM& lender = w.teams[size_t(w.leagues[0].teams[1])];
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(int32_t(getle32(matchsetup.side[1].squad[i])), lender.players[size_t(i)]);
}

TEST_F(MatchSetup, OptionsBecomeTheHeader)
{
    // The first line holds the inputs, the second the results. A friendly takes the venue option
    // as it is, except that 3 means the home pitch; a season match uses the home pitch even with
    // option 0; indoors the venue is 3. Length options 0, 1, 3, 5 and 6 give halves of 2, 4, 8, 20
    // and 45 minutes, and practice gives 0. In these cases substitutions are limited to 3 when a
    // half lasts 20 minutes or more.
    struct CASE {
        int32_t gametype, venueoption, indoor, skill, length;
        int32_t venue, outdoor, onpitch, halflength, levelrule, sublimit;
    };
    // The home team's pitch size is 1 here: venue 1 unless chosen.
    const CASE cases[] = {
        {GAME_FRIENDLY, 0, 0, 1, 3, 0, 1, 11, 8, 3, 20000}, {GAME_FRIENDLY, 3, 0, 2, 6, 1, 1, 11, 45, 3, 3},
        {GAME_SEASON, 0, 0, 0, 0, 1, 1, 11, 2, 0, 20000},   {GAME_PLAYOFF, 2, 1, 2, 5, 3, 0, 6, 20, 2, 3},
        {GAME_DEMO, 2, 0, 1, 1, 2, 1, 11, 4, 0, 20000},     {GAME_PRACTICE, 1, 1, 1, 4, 3, 0, 6, 0, 0, 20000},
    };
    // Static because the hook is a plain function pointer: a lambda that captured a local could
    // not be stored in it.
    static int32_t indoor;
    matchsetuphooks.TEAMSEL_indoor = [] { return indoor; };
    uint8_t home[DBTEAM_SIZE] = {};
    home[DBTEAM_PITCH] = 1;
    for (const CASE& c : cases) {
        OPTIONS_beginmatch(c.gametype);
        matchsetup.side[0].team = home;
        // One absence still leaves 15 players, so the away side is expected to field its full 11
        // or 6.
        matchsquad[1].suspended[3] = 1; // one away player out
        indoor = c.indoor;
        OPTIONS_setraw(OPT_VENUE, c.venueoption);
        OPTIONS_setraw(OPT_SKILL, c.skill);
        OPTIONS_setraw(OPT_MATCHLENGTH, c.length);
        OPTIONS_setraw(OPT_BOOKINGS, 2);
        OPTIONS_setraw(OPT_OFFSIDE, 1);
        OPTIONS_setraw(OPT_INJURIES, 1);
        OPTIONS_setraw(OPT_COMMENTARY, 1);
        OPTIONS_setraw(OPT_WEATHER, 4); // by month: the default hook gives 0
        MATCHSETUP_applyoptions();
        const MATCHSETUP& m = matchsetup;
        EXPECT_EQ(m.venue, c.venue) << c.gametype;
        EXPECT_EQ(m.outdoor, c.outdoor) << c.gametype;
        EXPECT_EQ(m.side[0].onpitch, c.onpitch) << c.gametype;
        EXPECT_EQ(m.side[1].onpitch, c.indoor ? 6 : 11) << c.gametype;
        EXPECT_EQ(m.halflength, c.halflength) << c.gametype;
        EXPECT_EQ(m.levelrule, c.levelrule) << c.gametype;
        EXPECT_EQ(m.sublimit, c.sublimit) << c.gametype;
        EXPECT_EQ(m.changelimit, c.sublimit == 3 ? 1 : 20000) << c.gametype;
        EXPECT_EQ(m.weather, 0);
        // Practice ignores the bookings, offside, injuries and commentary options although all
        // four are set; only the constant bit is left.
        if (c.gametype == GAME_PRACTICE) {
            EXPECT_EQ(m.bookings, 0);
            EXPECT_EQ(m.ruleflags, RULE_ALWAYS);
        } else {
            EXPECT_EQ(m.bookings, 2);
            EXPECT_EQ(m.ruleflags, RULE_OFFSIDE | RULE_INJURIES | RULE_COMMENTARY | RULE_ALWAYS);
        }
        // The squads are global, so the mark is taken off before the next case or test sees it.
        matchsquad[1].suspended[3] = 0;
    }
    // The in-match options menu changes the flags; other bits stay.
    matchsetup.gametype = GAME_FRIENDLY;
    // Injuries and commentary are still on from the loop. With offside off the result is 512 + 2 +
    // 4 + 8 = 526.
    matchsetup.ruleflags = RULE_WALLS;
    OPTIONS_setraw(OPT_OFFSIDE, 0);
    OPTIONS_matchflags();
    EXPECT_EQ(matchsetup.ruleflags, RULE_WALLS | RULE_INJURIES | RULE_COMMENTARY | RULE_ALWAYS);
    // The weather hook sees the option's value.
    matchsetuphooks.INTRO_pickweather = [] { return matchsetup.weather == 2 ? 3 : -1; };
    // The hook takes no argument: OPTIONS_applymatch has to store the option's 2 in the weather
    // field before the call, and then replace it with the returned 3.
    OPTIONS_setraw(OPT_WEATHER, 2);
    OPTIONS_applymatch();
    EXPECT_EQ(matchsetup.weather, 3);
    MATCHSETUP_resethooks();
}

TEST_F(MatchSetup, BeginningAMatchDrawsItsValues)
{
    // A score left from an earlier match, to show that beginning a match clears it.
    matchsetup.side[0].startscore = 4;
    ticks = 0x12345678;
    OPTIONS_beginmatch(GAME_TOURNAMENT);
    EXPECT_EQ(matchsetup.gametype, GAME_TOURNAMENT);
    EXPECT_EQ(matchsetup.side[0].startscore, 0);
    // The masked ticks are 0x02305278, or 36721272, and times 26 that is 954753072.
    EXPECT_EQ(OPTIONS_get(OPT_CSEED), int32_t((0x12345678u & 0x3F3F3FFu) * 26u));
    // Here the masked ticks are 0x02341638, giving 406647912. The product is taken unsigned since
    // larger ticks can carry it past the signed range.
    EXPECT_EQ(OPTIONS_get(OPT_MATCHSEED), int32_t((0x12345678u & 0xF3F3F3Fu) * 11u));
}

TEST_F(MatchSetup, NamePoolAndNames)
{
    MATCHSETUP_resetnamepool();
    std::string filler(2037, 'x'); // 2,038 bytes with its terminator
    ASSERT_NE(MATCHSETUP_poolstring(filler.c_str()), nullptr);
    EXPECT_EQ(MATCHSETUP_poolused(), 2038);
    // Ten characters and a terminator need 11 bytes, and 2038 + 11 is one more than 2048. A
    // refused string leaves the fill count alone.
    EXPECT_EQ(MATCHSETUP_poolstring("0123456789"), nullptr);
    EXPECT_EQ(MATCHSETUP_poolused(), 2038);
    // Ten bytes fill the pool to exactly 2048, which is still allowed.
    EXPECT_NE(MATCHSETUP_poolstring("012345678"), nullptr);
    MATCHSETUP_resetnamepool2();
    EXPECT_EQ(MATCHSETUP_poolused(), 0);
    DBTEAM& t = matchsquad[0].team;
    t.longname = "Galdessa Wanderers";
    t.mediumname = "Galdessa";
    t.shortname = "Galdes";
    char buffer[64];
    MATCHSETUP_teamnamebylength(0, 30, buffer);
    EXPECT_STREQ(buffer, "Galdessa Wanderers");
    MATCHSETUP_teamnamebylength(0, 10, buffer);
    EXPECT_STREQ(buffer, "Galdessa");
    // A name has to be shorter than n: the 8 letters of the medium name fit at 10 but not at 8.
    MATCHSETUP_teamnamebylength(0, 8, buffer);
    EXPECT_STREQ(buffer, "Galdes");
    EXPECT_GT(MATCHSETUP_teamnameupper(0, 100000, buffer), 0);
    EXPECT_STREQ(buffer, "GALDESSA WANDERERS");
    // No name fits a width of 0; the shortest is given rather than an empty text.
    MATCHSETUP_teamnameupper(0, 0, buffer);
    EXPECT_STREQ(buffer, "GALDES");
    t.longname = nullptr; // a full pool
    MATCHSETUP_teamnamebylength(0, 30, buffer);
    EXPECT_STREQ(buffer, "Galdessa");
}

TEST_F(MatchSetup, StakesChantsAndFreePlayers)
{
    MATCHSETUP_setstake3(1, 1);
    // Only the lowest bit of a value counts: 3 sets the stake and the 2 below clears it. Stake 3
    // is bit 3 and stake 0 is bit 0, so the flags are 8 + 1 = 9.
    MATCHSETUP_setstake0(1, 3);
    EXPECT_EQ(matchsetup.side[1].contextflags, 9);
    EXPECT_EQ(MATCHSETUP_getstake3(1), 1);
    EXPECT_EQ(MATCHSETUP_getstake1(1), 0);
    MATCHSETUP_setstake3(1, 2);
    EXPECT_EQ(MATCHSETUP_getstake3(1), 0);
    EXPECT_EQ(MATCHSETUP_getstake0(0), 0);
    matchsquad[0].suspended[2] = matchsquad[0].suspended[9] = 1;
    EXPECT_EQ(MATCHSETUP_freesquadcount(0), 14);
    uint8_t team[DBTEAM_SIZE] = {};
    matchsetup.side[0].team = team;
    const struct {
        int32_t id;
        std::vector<int32_t> sets;
    } chants[] = {{18, {11, 34}}, {603, {11, 34}}, {47, {30, 31}}, {69, {1, 2, 3}},
                  {71, {4}},      {86, {12, 0}},   {70, {-1}}};
    for (const auto& c : chants) {
        putle32(team, uint32_t(c.id));
        std::vector<bool> seen(c.sets.size(), false);
        // If three sets are drawn evenly, the chance that 200 draws miss one is about 3 *
        // (2/3)^200, practically zero.
        for (int k = 0; k < 200; k++) {
            int32_t set = MATCHSETUP_teamchant(0);
            auto at = std::find(c.sets.begin(), c.sets.end(), set);
            ASSERT_NE(at, c.sets.end()) << c.id << " gave " << set;
            seen[size_t(at - c.sets.begin())] = true;
        }
        for (bool s : seen)
            EXPECT_TRUE(s) << c.id;
    }
    matchsetup.side[1].team = nullptr;
    EXPECT_EQ(MATCHSETUP_teamchant(1), -1);
}

} // namespace
} // namespace kova
