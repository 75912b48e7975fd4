// The world's writer against the game's reader: every league, team and
// player read back as written, in each language; and the competition
// checks that keep every league playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "services/customteam.h"
#include "lib/sys/bytes.h"
#include "services/teamtest.h"
#include "tools/fontwriter.h"
#include "tools/langwriter.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// Builds the synthetic world with the writer and holds it against what the game's reader and
// screens ask of it. The first test writes the database and its index, opens both through TEAMDB
// and compares records field by field; the others look at the world directly, for its names, its
// fixed ids and its short names. The last two also change copies of the world and expect
// TEAMWRITER_check to throw. TEAMWRITER_world hands out one shared const world, so a test that
// needs a broken one must copy it first.
class TeamWriter : public TEAMTEST { };

TEST_F(TeamWriter, EveryRecordReadsBack)
{
    const WORLD& w = TEAMWRITER_world();
    // Both languages are put under the PCCD0 name, and the reset makes the reader start afresh
    // with the second image. Only the league names should differ between the two passes.
    for (int language : {0, 3}) {
        put("fedata/PCCD0.pog", TEAMWRITER_database(w, language));
        put("fedata/PCINDEX0.pog", TEAMWRITER_index(w));
        TEAMDB_reset();
        ASSERT_EQ(TEAMDB_open(), 0);
        ASSERT_EQ(TEAMDB_openindex(), 0);
        ASSERT_EQ(TEAMDB_leaguecount(), int32_t(w.leagues.size()));
        ASSERT_EQ(TEAMDB_teamcount(), int32_t(w.teams.size()));
        ASSERT_EQ(TEAMDB_playercount(), int32_t(w.players.size()));
        for (int32_t l = 0; l < TEAMDB_leaguecount(); l++) {
            const WORLDLEAGUE& wl = w.leagues[size_t(l)];
            DBLEAGUE league;
            ASSERT_EQ(TEAMDB_getleague(l, &league), 0);
            EXPECT_EQ(league.id, wl.id);
            // The world keeps its names in UTF-8 and the reader hands back Latin-1, so the
            // expected side is converted before the comparison.
            EXPECT_EQ(league.name, LANGWRITER_latin1(wl.name[size_t(language)]));
            ASSERT_EQ(league.teamcount, int32_t(wl.teams.size()));
            for (int32_t n = 0; n < league.teamcount; n++)
                ASSERT_EQ(TEAMDB_leagueteam(l, n), wl.teams[size_t(n)]);
            // Each index list holds every player of the league once.
            std::vector<int32_t> all;
            // The expected list is the union of the league's squads. A player may stand in more
            // than one of them, and unique drops only equal neighbours, so the sort has to come
            // first.
            for (int32_t t : wl.teams)
                all.insert(all.end(), w.teams[size_t(t)].players.begin(), w.teams[size_t(t)].players.end());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            ASSERT_EQ(TEAMDB_indexvalue(l), int32_t(all.size()));
            DBPLAYER p;
            // The three lists may each have an order of their own, so they are sorted before
            // comparing. Duplicates are kept in got: a player listed twice in place of another
            // then shows as a difference.
            for (auto list : {TEAMDB_indexplayer0, TEAMDB_indexplayer1, TEAMDB_indexplayer2}) {
                std::vector<int32_t> got;
                for (int32_t k = 0; k < TEAMDB_indexvalue(l); k++)
                    got.push_back(list(l, k, &p));
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, all);
            }
        }
        for (int32_t t = 0; t < TEAMDB_teamcount(); t++) {
            const WORLDTEAM& wt = w.teams[size_t(t)];
            DBTEAM team;
            ASSERT_EQ(TEAMDB_getteam(t, &team), 0);
            EXPECT_EQ(int32_t(getle32(team.bytes)), wt.id);
            EXPECT_EQ(team.longname, LANGWRITER_latin1(wt.longname));
            EXPECT_EQ(team.shortname, LANGWRITER_latin1(wt.shortname));
            EXPECT_EQ(team.mediumname, LANGWRITER_latin1(wt.mediumname));
            // Bytes 16 to 94 are compared raw. The id, names and player count are filled in only
            // when the record is written, so the world's own copy lacks them; they are checked
            // through the reader's fields instead.
            EXPECT_EQ(0, std::memcmp(team.bytes + 16, wt.bytes + 16, 95 - 16)) << wt.longname;
            // Every team can be made a custom team: its kit passes the check
            // that files and other machines must pass.
            EXPECT_EQ(CTEAM_kitvalid(team), 1) << wt.longname;
            // The count must match before the loop, which takes the world's squad size as its
            // bound. Squad order counts here, unlike in the index lists above.
            ASSERT_EQ(TEAMDB_teamplayercount(t), int32_t(wt.players.size()));
            for (size_t s = 0; s < wt.players.size(); s++)
                ASSERT_EQ(TEAMDB_teamplayerindex(t, int32_t(s)), wt.players[s]);
        }
        for (int32_t i = 0; i < TEAMDB_playercount(); i++) {
            const WORLDPLAYER& wp = w.players[size_t(i)];
            DBPLAYER p;
            ASSERT_EQ(TEAMDB_getplayer(i, &p), i);
            EXPECT_EQ(int32_t(getle32(p.bytes)), wp.id);
            EXPECT_EQ(p.name, LANGWRITER_latin1(wp.surname));
            // The first 9 bytes are left out because the id and the name offset are set on
            // writing; the remaining 26 must come back unchanged.
            EXPECT_EQ(0, std::memcmp(p.bytes + 9, wp.bytes + 9, 35 - 9));
            EXPECT_EQ(p.bytes[DBPLAYER_INITIAL], uint8_t(wp.initial));
        }
        TEAMDB_close();
        TEAMDB_freeindex();
    }
}

// The world holds what the rest of the game looks for by id.
// Names are drawn from syllables: none of the world's towns, clubs and
// players may spell a swear word, whatever its case or accents.
TEST_F(TeamWriter, NoNameReadsAsASwearWord)
{
    // The rows try a word at the start of a longer name and one in capitals, next to harmless
    // names that must pass, so a filter that refuses too much fails as well as one that refuses
    // too little.
    struct CASE {
        const char* name;
        int32_t decent;
    } cases[] = {
        {"Shithwick City", 0}, {"Tithwick", 0},    {"Cunton", 0},   {"Pissville", 0},        {"Fickburg", 0},
        {"CAZZONE", 0},        {"Müerdaville", 1}, {"Daldford", 1}, {"Wethhaven Albion", 1}, {"Kukholm", 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(TEAMWRITER_decent(c.name), c.decent) << c.name;
    const WORLD& w = TEAMWRITER_world();
    for (const WORLDTEAM& t : w.teams) {
        EXPECT_TRUE(TEAMWRITER_decent(t.longname)) << t.longname;
        EXPECT_TRUE(TEAMWRITER_decent(t.mediumname)) << t.mediumname;
    }
    for (const WORLDPLAYER& p : w.players)
        EXPECT_TRUE(TEAMWRITER_decent(p.surname)) << p.surname;
}

TEST_F(TeamWriter, FixedTeamsAreWhereTheGameLooks)
{
    const WORLD& w = TEAMWRITER_world();
    EXPECT_NO_THROW(TEAMWRITER_check(w));
    // Returns the league's index in the world, not its id, and -1 when no league lists the team.
    // The first league that holds the team wins.
    auto leagueof = [&](int32_t id) {
        for (size_t l = 0; l < w.leagues.size(); l++)
            for (int32_t t : w.leagues[l].teams)
                if (w.teams[size_t(t)].id == id)
                    return int32_t(l);
        return -1;
    };
    // Derby pairs share their league; the flag sheet's sides are national.
    const int32_t derbies[][3] = {{1, 190, 203}, {1, 215, 214}, {9, 74, 98},
                                  {3, 181, 183}, {5, 143, 144}, {7, 121, 124}};
    // Each row is a league index followed by two team ids: {1, 190, 203} wants teams 190 and 203
    // both in league 1.
    for (const auto& d : derbies) {
        EXPECT_EQ(leagueof(d[1]), d[0]);
        EXPECT_EQ(leagueof(d[2]), d[0]);
    }
    for (int32_t id : {85, 86, 87, 88, 57, 69, 72, 599, 600, 601, 602, 603, 604, 635, 639, 640, 641, 647, 14, 19})
        EXPECT_EQ(leagueof(id), TEAMDB_NATIONALLEAGUE) << id;
    // These teams need only exist in some league; -1 is the one failing answer.
    for (int32_t id :
         {196, 198, 543, 176, 178, 73, 98, 547, 104, 76, 84, 125, 507, 508, 130, 131, 134, 107, 118, 92, 550, 558, 564})
        EXPECT_GE(leagueof(id), 0) << id;
    EXPECT_EQ(w.leagues[TEAMDB_NATIONALLEAGUE].teams.size(), 64u);
    // League ids the game names: 45 the national sides, 64 the legends.
    EXPECT_EQ(w.leagues[TEAMDB_NATIONALLEAGUE].id, 45);
    // Exactly one league may carry id 64: a missing one and a doubled one both fail.
    EXPECT_EQ(std::count_if(w.leagues.begin(), w.leagues.end(), [](const WORLDLEAGUE& l) { return l.id == 64; }), 1);
}

// Short names are abbreviations, each a team's own, that fit the narrowest
// place the screens give them; a derby's two clubs share the town's
// letters; a name that would be cut is refused.
TEST_F(TeamWriter, ShortNamesAreAbbreviationsThatFit)
{
    const WORLD& w = TEAMWRITER_world();
    const FONTDESC small = font_gamedesc("begoth11.ffn");
    std::set<std::string> seen;
    int widest = 0;
    for (const WORLDTEAM& t : w.teams) {
        // insert reports false in second when the name is already in the set, so a short name
        // shared by two teams fails at the second team.
        EXPECT_TRUE(seen.insert(t.shortname).second) << t.shortname << " twice";
        // size counts bytes, which equals characters here because the letters are held to A to Z
        // just below.
        EXPECT_EQ(t.shortname.size(), 3u) << t.longname;
        for (char c : t.shortname)
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << t.longname << ": " << t.shortname;
        widest = std::max(widest, font_textwidth(small, t.shortname));
    }
    EXPECT_LE(widest, TEAMWRITER_SHORTWIDTH);
    // An unknown id throws, which fails the test with the number in the message; there is no team
    // to return a reference to.
    auto team = [&](int32_t id) -> const WORLDTEAM& {
        for (const WORLDTEAM& t : w.teams)
            if (t.id == id)
                return t;
        throw std::runtime_error("no team " + std::to_string(id));
    };
    EXPECT_EQ(team(85).shortname, "ALD") << "Aldovia";
    for (const auto& d : {std::pair{190, 203}, std::pair{215, 214}, std::pair{74, 98}}) {
        const WORLDTEAM &a = team(d.first), &b = team(d.second);
        EXPECT_EQ(a.shortname.substr(0, 2), b.shortname.substr(0, 2)) << a.longname << ", " << b.longname;
    }
    struct CASE {
        const char* shortname;
        bool fits;
    };
    // MMM is the wide name that still fits, WWW is as long but too wide, ABCDEF has six characters
    // where five are allowed, and an empty name is refused too. Each case alters a fresh copy, so
    // one bad name cannot hide another.
    for (CASE c : {CASE{"MMM", true}, CASE{"WWW", false}, CASE{"ABCDEF", false}, CASE{"", false}}) {
        WORLD changed = w;
        changed.teams[0].shortname = c.shortname;
        if (c.fits)
            EXPECT_NO_THROW(TEAMWRITER_check(changed)) << c.shortname;
        else
            EXPECT_THROW(TEAMWRITER_check(changed), std::runtime_error) << c.shortname;
    }
}

TEST_F(TeamWriter, LeaguesTooBigOrTooSmallForTheirCompetitionsAreRefused)
{
    const struct {
        int league;
        int32_t teams;
        const char* why;
    } cases[] = {
        {9, 21, "tournament needs 22"},
        {8, 9, "tournament needs 10"},
        {4, 15, "tournament needs 24"},
    };
    for (const auto& c : cases) {
        WORLD w = TEAMWRITER_world();
        // Sets the league to just under the size in the message, such as 21 teams where 22 are
        // needed. The second argument matters only if the league is shorter than that: it is then
        // padded with its first team.
        w.leagues[size_t(c.league)].teams.resize(size_t(c.teams), w.leagues[size_t(c.league)].teams[0]);
        try {
            TEAMWRITER_check(w);
            // Reached only when the check lets the league pass. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.why;
        } catch (const std::runtime_error& e) {
            // Matching the text makes sure that the refusal comes from the competition meant, not
            // from some other broken rule.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace kova
