// The intro's choices on a fixed clock, with the library generator seeded
// and the audio calls recorded.
#include "frontend/prematch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/fehooks.h"
#include "audio/audio.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/teamdb.h"

namespace kova {
namespace {

// The clock hook hands these out. Months count from 0, so 6 is July; they live at namespace scope
// so that the hook lambdas, which capture nothing, can read them.
int32_t clockhour = 9, clockmonth = 6;
int32_t round_ = 0;
std::vector<int32_t> said;
std::vector<std::string> calls;

// Puts a space before each name, so an empty name still leaves its mark: "intt" with "" and
// "T00191" gives "intt  T00191", with two spaces.
std::string joined(const char* kind, const char* const* names, int32_t count)
{
    std::string s = kind;
    for (int32_t i = 0; i < count; i++)
        s += std::string(" ") + names[i];
    return s;
}

// Replaces the clock, competition and audio hooks before each test. Spoken phrase numbers go to
// said, and the recorded audio calls go to calls in the order they were made, so a test can check
// both the choice and the sequence.
class Intro : public ::testing::Test {
protected:
    void SetUp() override
    {
        OPTIONS_setraw(OPT_COMMENTARY, 1);
        INOUT_indoor = 0;
        said.clear();
        calls.clear();
        // The namespace variables outlive a single test, so they are put back here; otherwise a
        // test that moved the clock would change the next one.
        clockhour = 9;
        clockmonth = 6;
        round_ = 0;
        prematchhooks.INTRO_clock = [](int32_t* h, int32_t* m) {
            *h = clockhour;
            *m = clockmonth;
        };
        prematchhooks.PLAYOFF_currentround = [] { return round_; };
        prematchhooks.SEASON_currentmonth = [] { return 0; };
        introaudio.FEAUDIO_setmatchmode = [] { calls.push_back("matchmode"); };
        introaudio.CROWD_start = [] { calls.push_back("crowd"); };
        introaudio.CROWD_setlevel = [](int32_t l) { calls.push_back("level " + std::to_string(l)); };
        introaudio.CROWD_loadchants = [](int32_t) {
            calls.push_back("chants");
            return int32_t(1);
        };
        introaudio.CROWD_loadrandomchants = [] {
            calls.push_back("random chants");
            return int32_t(0);
        };
        introaudio.SPEECH_loadintt = [](const char* const* n, int32_t c) { calls.push_back(joined("intt", n, c)); };
        introaudio.SPEECH_loadplrs = [](const char* const* n, int32_t c) { calls.push_back(joined("plrs", n, c)); };
        introaudio.SPEECH_loadgamt = [](const char* const* n, int32_t c) { calls.push_back(joined("gamt", n, c)); };
        introaudio.SPEECH_fillcache = [] { calls.push_back("cache"); };
        introaudio.SPEECH_saysituation = [](int32_t p) {
            said.push_back(p);
            calls.push_back("say");
        };
        introaudio.SPEECH_speak = [] { calls.push_back("speak"); };
        // Both sides start as teams of league 1 with the ratings at 5. A test that needs a certain
        // pairing calls team again over these.
        team(0, 1, 190);
        team(1, 1, 191);
    }
    void TearDown() override { INOUT_indoor = 0; }
    // Side s of league index `league` with team id `id`: players 100 (s + 1) + i
    // rated `rating`.
    static void team(int32_t s, int32_t league, int32_t id, int32_t rating = 5)
    {
        MATCHSQUAD& q = matchsquad[s];
        // The record is zeroed before the id goes in, so the starter marks, which are bytes of
        // this same record, are cleared by each call.
        std::memset(q.team.bytes, 0, sizeof q.team.bytes);
        putle32(q.team.bytes + DBTEAM_ID, uint32_t(id));
        q.league = league;
        matchsetup.side[s].team = q.team.bytes;
        for (int32_t i = 0; i < 16; i++) {
            std::memset(q.players[i], 0, sizeof q.players[i]);
            putle32(q.players[i] + DBPLAYER_ID, uint32_t(100 * (s + 1) + i));
            // One attribute byte carries the rating; the other attributes stay 0 from the memset
            // above.
            q.players[i][DBPLAYER_ATTRIBUTES] = uint8_t(rating);
            matchsetup.side[s].squad[i] = q.players[i];
        }
    }
    // Put the generator, seeded, where its next draw passes the test.
    static void seedwhere(const std::function<bool(uint32_t)>& first)
    {
        // Searches forward from a fixed seed for a draw that passes, then winds the generator back
        // by that one step. The code under test therefore sees the wanted value as its first draw,
        // and the draws after it are the same on each run.
        seedrandom(12345);
        for (int n = 0; n < 100000; n++) {
            // The state must be copied before the draw, since drawing moves seed on.
            auto state = seed;
            if (first(random())) {
                seed = state;
                return;
            }
        }
        // FAIL returns from this helper alone; the calling test is marked failed but goes on.
        FAIL() << "no draw found";
    }
};

TEST_F(Intro, TimeOfDayClassesByHour)
{
    // The hours sit on the edges of the classes: 6 to 11 is class 0, 12 to 16 class 1, 17 to 22
    // class 2, and 23 to 5 class 3, which runs over midnight.
    struct {
        int32_t hour, timeclass;
    } cases[] = {{0, 3}, {5, 3}, {6, 0}, {11, 0}, {12, 1}, {16, 1}, {17, 2}, {22, 2}, {23, 3}};
    for (auto c : cases) {
        clockhour = c.hour;
        // Starting at -1, an output that INTRO_timeofday leaves unwritten would fail the checks.
        int32_t t = -1, m = -1;
        INTRO_timeofday(&t, &m);
        EXPECT_EQ(t, c.timeclass) << c.hour;
        EXPECT_EQ(m, 6);
    }
}

TEST_F(Intro, WeatherDrawnByMonthInJuly)
{
    matchsetup.gametype = GAME_FRIENDLY;
    // The value 4 asks for a draw; 0 to 3 are the classes a draw can give.
    matchsetup.weather = 4;
    // July's bounds are 50, 80 and 90 on a draw of 0 to 99. Each bound is tested from both sides,
    // for example 79 gives class 1 and 80 gives class 2.
    struct {
        uint32_t draw;
        int32_t weather;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {79, 1}, {80, 2}, {89, 2}, {90, 3}, {99, 3}};
    for (auto c : cases) {
        seedwhere([&](uint32_t r) { return r % 100 == c.draw; });
        EXPECT_EQ(INTRO_pickweather(), c.weather) << "draw " << c.draw;
    }
    // A chosen weather stands without a draw.
    matchsetup.weather = 2;
    // Seed 7 is set twice: if INTRO_pickweather had taken a draw, the number after it would be the
    // second of the sequence and not the first.
    seedrandom(7);
    EXPECT_EQ(INTRO_pickweather(), 2);
    uint32_t next = random();
    seedrandom(7);
    EXPECT_EQ(random(), next) << "nothing was drawn";
}

TEST_F(Intro, WeatherMonthFollowsTheGameType)
{
    matchsetup.weather = 4;
    prematchhooks.SEASON_currentmonth = [] { return int32_t(0); }; // January: never class 0
    // The two month sources are set apart on purpose. A draw of 5 gives class 1 in a season match,
    // which asks SEASON_currentmonth, and class 0 in a playoff, which goes by the clock.
    clockmonth = 7; // August: 60 % class 0
    seedwhere([](uint32_t r) { return r % 100 == 5; });
    matchsetup.gametype = GAME_SEASON;
    EXPECT_EQ(INTRO_pickweather(), 1);
    seedwhere([](uint32_t r) { return r % 100 == 5; });
    matchsetup.gametype = GAME_PLAYOFF;
    EXPECT_EQ(INTRO_pickweather(), 0);
    seedwhere([](uint32_t r) { return r % 100 == 35; });
    // A draw of 35 lies above June's 30 but below August's 60, so class 1 shows that the demo does
    // not follow the clock's August.
    matchsetup.gametype = GAME_DEMO; // June: 30, 60, 80
    EXPECT_EQ(INTRO_pickweather(), 1);
}

TEST_F(Intro, FloodlightsByHourAndMonth)
{
    matchsetup.gametype = GAME_FRIENDLY;
    clockmonth = 5; // June: 30 %
    // From 17 to 22 the draw decides: 29 is below 30 and turns the lights on, 30 does not. Draw 99
    // at 23 and 2 and draw 0 at 16 and 9 show that the hour alone settles those cases.
    struct {
        int32_t hour;
        uint32_t draw;
        int32_t on;
    } cases[] = {{17, 29, 1}, {17, 30, 0}, {22, 0, 1}, {23, 99, 1}, {2, 99, 1}, {16, 0, 0}, {9, 0, 0}};
    for (auto c : cases) {
        clockhour = c.hour;
        seedwhere([&](uint32_t r) { return r % 100 == c.draw; });
        EXPECT_EQ(INTRO_floodlights(), c.on) << c.hour << ":00, draw " << c.draw;
    }
}

TEST_F(Intro, DerbyInEitherOrderOnlyInItsLeague)
{
    // The pair 69 and 72 counts in league 4 in both orders but not in league 1, so the league is
    // part of the key. In the last row the sides come from two leagues.
    struct {
        int32_t l0, t0, l1, t1, derby;
    } cases[] = {{4, 69, 4, 72, 1}, {4, 72, 4, 69, 1}, {1, 203, 1, 190, 1}, {4, 69, 4, 71, 0},
                 {1, 69, 1, 72, 0}, {4, 86, 4, 59, 1}, {4, 59, 4, 86, 1},   {9, 74, 4, 98, 0}};
    for (auto c : cases) {
        team(0, c.l0, c.t0);
        team(1, c.l1, c.t1);
        EXPECT_EQ(INTRO_isderby(), c.derby) << c.l0 << "/" << c.t0 << " v " << c.l1 << "/" << c.t1;
    }
}

TEST_F(Intro, TeamKinds)
{
    // The ids 599 and 600 lie on either side of the bound between kinds 1 and 2 in league 4. In
    // league 3 the same 599 gives kind 0.
    team(0, 4, 599);
    team(1, 4, 600);
    EXPECT_EQ(INTRO_teamkind(0), 1);
    EXPECT_EQ(INTRO_teamkind(1), 2);
    team(1, 3, 599);
    EXPECT_EQ(INTRO_teamkind(1), 0);
}

TEST_F(Intro, QuarterFinalAlwaysOpensWithItsOwnClass)
{
    matchsetup.gametype = GAME_PLAYOFF;
    round_ = 1;
    clockhour = 9;
    // Two runs are needed because an opening class can rest after use, as in a season match; here
    // the second run must open with the same phrase.
    for (int run = 0; run < 2; run++) {
        said.clear();
        // Cleared so that the stake bits checked below come from this call and not from the run
        // before.
        matchsetup.side[0].contextflags = matchsetup.side[1].contextflags = 0;
        seedwhere([](uint32_t r) { return r % 3 != 2; }); // the morning line, not the general one
        INTRO_select();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], 208) << "run " << run;
        EXPECT_EQ(INTRO_openingcount[5], -1);
        EXPECT_EQ(matchsetup.side[0].sidemode, 1);
        EXPECT_EQ(matchsetup.side[1].sidemode, 1);
        EXPECT_EQ(matchsetup.side[0].contextflags & 0xF0, 0x30);
        EXPECT_EQ(matchsetup.side[1].contextflags & 0xF0, 0x30);
        EXPECT_EQ(INTRO_getcontext(), 0);
    }
    // The final's stake bits and strategy level.
    round_ = 3;
    matchsetup.side[0].contextflags = matchsetup.side[1].contextflags = 0;
    INTRO_select();
    EXPECT_EQ(matchsetup.side[1].contextflags & 0xF0, 0x90);
    EXPECT_EQ(matchsetup.side[0].sidemode, 3);
}

// A tournament match plays both sides at strategy level 1 when the run-time
// generator's draw is even, else 0; the library generator is not touched.
TEST_F(Intro, TournamentStrategyLevelIsTheRunTimeGeneratorsDraw)
{
    matchsetup.gametype = GAME_TOURNAMENT;
    std::set<int32_t> levels;
    for (uint32_t s = 1; s <= 8; s++) {
        // The first draw after seeding gives the expected level: even gives 1, odd gives 0.
        // Seeding again with the same s lets INTRO_select meet that same draw.
        seedrand15(s);
        const int32_t want = (rand15() & 1) == 0 ? 1 : 0;
        seedrand15(s);
        seedrandom(3);
        // The level can come out as 0 or 1, so a 7 left standing would show that INTRO_select did
        // not write it.
        matchsetup.side[0].sidemode = matchsetup.side[1].sidemode = 7;
        INTRO_select();
        EXPECT_EQ(matchsetup.side[0].sidemode, want) << "seed " << s;
        EXPECT_EQ(matchsetup.side[1].sidemode, want) << "seed " << s;
        levels.insert(want);
    }
    EXPECT_EQ(levels.size(), 2u) << "both levels come up";
}

TEST_F(Intro, SeasonOpeningClassRestsEveryOtherMatch)
{
    matchsetup.gametype = GAME_SEASON;
    clockhour = 2; // night: the general line, no draw for it
    // The three calls share INTRO_openingcount, which carries over from one match to the next. The
    // count for class 1 goes 1, 0, 1.
    INTRO_select();
    EXPECT_EQ(INTRO_openingcount[1], 1) << "class 1 used";
    INTRO_select();
    EXPECT_EQ(INTRO_openingcount[1], 0) << "class 1 rested, an alternative used";
    INTRO_select();
    EXPECT_EQ(INTRO_openingcount[1], 1) << "class 1 again";
    // A national side of the unlisted kind takes the replacement class 9 when
    // class 1 rests.
    team(0, 4, 600);
    team(1, 4, 601);
    // Class 1 was used last, so this call rests it and its count drops to 0. With sides 600 and
    // 601, of kind 2, the count of class 9 rises to 1 instead.
    INTRO_select();
    EXPECT_EQ(INTRO_openingcount[1], 0);
    EXPECT_EQ(INTRO_openingcount[9], 1);
}

TEST_F(Intro, UnknownLeagueTakesClassElevenOfTheHour)
{
    matchsetup.gametype = GAME_SEASON;
    // League -1 on one side is enough to force this class, though side 0 still has a known league.
    team(1, -1, 5);
    // One hour is taken from each of the four time classes, so each gives its own phrase.
    struct {
        int32_t hour, phrase;
    } cases[] = {{9, 194}, {13, 196}, {19, 192}, {23, 191}};
    for (auto c : cases) {
        said.clear();
        clockhour = c.hour;
        INTRO_select();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], c.phrase) << c.hour;
    }
}

TEST_F(Intro, IndoorsNoOpeningLineAndAtNightNoContextLine)
{
    matchsetup.gametype = GAME_FRIENDLY;
    // Venue 3 is what makes the match indoor here; the test does not set INOUT_indoor itself, and
    // TearDown puts that flag back to 0.
    matchsetup.venue = 3;
    clockhour = 9;
    INTRO_select();
    EXPECT_EQ(said, std::vector<int32_t>({334})) << "only the morning's indoor line";
    EXPECT_EQ(calls.back(), "speak");
    said.clear();
    calls.clear();
    team(0, 4, 69);
    team(1, 4, 72);
    // The derby's code is 0, so the context starts from another value; otherwise the last check
    // would pass even if nothing had been set.
    INTRO_context = 2;
    clockhour = 23;
    INTRO_select();
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(INTRO_getcontext(), 0) << "the derby's code is still set";
}

TEST_F(Intro, FriendlyDerbyThenTheNextDerbyFallsToTheWeather)
{
    matchsetup.gametype = GAME_FRIENDLY;
    // With the weather chosen there is no draw for it, which fixes the weather line expected from
    // the second match.
    matchsetup.weather = 0;
    clockhour = 13;
    team(0, 4, 69);
    team(1, 4, 72);
    INTRO_select();
    EXPECT_EQ(INTRO_getcontext(), 0);
    EXPECT_EQ(matchsetup.side[0].contextflags & 0x10, 0x10);
    EXPECT_EQ(matchsetup.side[1].contextflags & 0x10, 0x10);
    // said[0] is the opening line and said[1] the context line. The size is asserted first, so the
    // index below cannot run past the end.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], 148) << "derby of national sides";
    said.clear();
    // The same teams meet again at once. The derby line has just been used, so the second match
    // takes its context line from another category.
    INTRO_select();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], 160) << "category 6: fine weather in the afternoon";
    EXPECT_EQ(INTRO_categorycount[0], 0);
    // A plain friendly: code 1 even when the tables were compared.
    team(1, 4, 71);
    // Teams 69 and 71 of league 4 are not a derby pair, as the table in the derby test shows.
    INTRO_select();
    EXPECT_EQ(INTRO_getcontext(), 1);
}

TEST_F(Intro, StrongSidesWithInjuriesUseTheRowWithoutTheInjuryBit)
{
    matchsetup.gametype = GAME_SEASON;
    clockhour = 2; // no draw in the opening line
    team(0, 1, 190, 12);
    team(1, 1, 191, 12);
    // Two injured players are marked on each side, at squad places 3 and 9.
    for (int s = 0; s < 2; s++)
        matchsquad[s].injured[3] = matchsquad[s].injured[9] = 1;
    // Ratings too far apart for the draw: flags 8 | 16 | 64.
    seedwhere([](uint32_t r) { return (r & 3) == 0; });
    INTRO_select();
    // The flags add up to 88. Bit 64 stands where the seeded draw has its two low bits clear, and
    // the comparison bits 2 and 32 are absent.
    EXPECT_EQ(INTRO_lastflags, 8 | 16 | 64);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], 169) << "category 3 in a season match";
    EXPECT_EQ(INTRO_getcontext(), 2);
    // Compared: both top of their (empty) tables, flags 2 | 8 | 16 | 32.
    said.clear();
    // The comparison must meet the first draw. Had class 1 been due to rest, choosing an
    // alternative would have used up the seeded value.
    INTRO_openingcount[1] = 0; // no alternative drawn before the comparison
    seedwhere([](uint32_t r) { return (r & 3) != 0; });
    INTRO_select();
    // These flags add up to 58, while the phrase expected below belongs to the row for 10, which
    // is 2 | 8.
    EXPECT_EQ(INTRO_lastflags, 2 | 8 | 16 | 32);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], 147) << "category 1 of the row for flags 10";
    EXPECT_EQ(INTRO_getcontext(), 0);
    EXPECT_EQ(INTRO_leadingside, 1);
}

TEST_F(Intro, NameBanksAndTheirOrder)
{
    matchsetup.gametype = GAME_FRIENDLY;
    team(0, 4, 69);
    team(1, 4, 72);
    // Bank 0 switches the audio to match mode and starts the crowd before it loads the two team
    // names; the list fixes the whole sequence.
    INTRO_loadnamebank(0);
    EXPECT_EQ(calls, std::vector<std::string>({"matchmode", "crowd", "level 55", "intt T00069 T00072"}));
    calls.clear();
    INTRO_loadnamebank(1);
    // Asserted first because the checks below read fixed places from the front and count others
    // from the back.
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(calls[3], "cache");
    EXPECT_EQ(calls[4], "chants");
    EXPECT_EQ(calls[5], "chants");
    EXPECT_EQ(calls[6].substr(0, 4), "plrs");
    EXPECT_EQ(calls[calls.size() - 2], "gamt T00069 T00072");
    EXPECT_EQ(calls.back(), "random chants");
    // Practice loads nothing.
    calls.clear();
    matchsetup.gametype = GAME_PRACTICE;
    INTRO_loadnamebank(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(INTRO_getcontext(), 3);
}

TEST_F(Intro, NameSlotsFillStartersFromTheFront)
{
    matchsetup.gametype = GAME_FRIENDLY;
    // Outdoor starter marks (bytes 63-78) on every player of both sides.
    for (int s = 0; s < 2; s++)
        std::memset(matchsquad[s].team.bytes + DBTEAM_STARTERS, 1, 16);
    INTRO_loadnamebank(1);
    // With each player marked, the sides alternate from the front: player i of side 0 goes to slot
    // 2i and player i of side 1 to slot 2i + 1.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(std::string(INTRO_playernames[2 * i]), "P00" + std::to_string(100 + i)) << i;
        EXPECT_EQ(std::string(INTRO_playernames[2 * i + 1]), "P00" + std::to_string(200 + i)) << i;
    }
    // Indoors the other marks count: none are set, so all fill from the back.
    INOUT_indoor = 1;
    // Filling runs down from slot 31 with the sides alternating, so player 15 of side 1 ends at 30
    // - 2 * 15 = 0.
    INTRO_loadnamebank(1);
    EXPECT_EQ(std::string(INTRO_playernames[31]), "P00100");
    EXPECT_EQ(std::string(INTRO_playernames[30]), "P00200");
    EXPECT_EQ(std::string(INTRO_playernames[0]), "P00215");
    // Side 0 all starters indoors, side 1 none.
    std::memset(matchsquad[0].team.bytes + DBTEAM_INDOORSTARTERS, 1, 16);
    // The marked side now takes slots 0 to 15 upwards and the unmarked side 31 down to 16, so the
    // two runs meet without a gap.
    INTRO_loadnamebank(1);
    EXPECT_EQ(std::string(INTRO_playernames[0]), "P00100");
    EXPECT_EQ(std::string(INTRO_playernames[15]), "P00115");
    EXPECT_EQ(std::string(INTRO_playernames[31]), "P00200");
    EXPECT_EQ(std::string(INTRO_playernames[16]), "P00215");
}

TEST_F(Intro, BankNamesAreBounded)
{
    // A name is the letter and the id padded to five places, at most nine characters in all. A
    // minus sign takes a place: -9999999 just fits, while -10000000 and 100000000 give an empty
    // name instead of a shortened one.
    struct {
        int32_t id;
        const char* name;
    } cases[] = {{69, "T00069"},          {-1, "T-0001"},      {99999, "T99999"},     {99999999, "T99999999"},
                 {100000000, ""},         {-9999999, "T-9999999"}, {-10000000, ""}, {INT32_MIN, ""}};
    for (auto c : cases) {
        char buffer[INTRO_NAMESIZE];
        // Filled with x so that a missing terminator would show in the string comparison.
        std::memset(buffer, 'x', sizeof buffer);
        INTRO_formatname(buffer, sizeof buffer, 'T', c.id);
        EXPECT_STREQ(buffer, c.name) << c.id;
    }
    // A custom side with a huge id loads an empty name.
    team(0, -1, 123456789);
    // The id 123456789 would need ten characters with its letter. Side 1 still has team 191 from
    // SetUp.
    INTRO_loadnamebank(0);
    EXPECT_EQ(calls.back(), "intt  T00191");
}

TEST_F(Intro, RatingBarShapes)
{
    // The shape number falls as the rating rises: 17 up to 5, 16 from 6, 15 from 9, 14 from 12 and
    // 13 from 15. Negative ratings come out at 13 too, and side 1 uses the same steps 20 higher.
    struct {
        int8_t value;
        int32_t side0;
    } cases[] = {{0, 17}, {5, 17}, {6, 16}, {8, 16}, {9, 15}, {12, 14}, {14, 14}, {15, 13}, {127, 13}, {-1, 13}, {-128, 13}};
    for (auto c : cases) {
        EXPECT_EQ(PREMATCH_barshape(0, c.value), c.side0) << int(c.value);
        EXPECT_EQ(PREMATCH_barshape(1, c.value), c.side0 + 20) << int(c.value);
    }
}

TEST_F(Intro, HooksCarryTheWeatherAndTheContext)
{
    INTRO_installhooks();
    INTRO_context = 2;
    EXPECT_EQ(audiohooks.INTRO_getcontext(), 2);
    matchsetup.weather = 4;
    matchsetup.gametype = GAME_DEMO;
    // A demo uses June's bounds 30, 60 and 80, so a draw of 95 gives class 3.
    seedwhere([](uint32_t r) { return r % 100 == 95; });
    EXPECT_EQ(matchsetuphooks.INTRO_pickweather(), 3);
    // The hook tables are global, so they are put back here for the tests that run afterwards.
    AUDIO_resethooks();
    MATCHSETUP_resethooks();
}

} // namespace
} // namespace kova
