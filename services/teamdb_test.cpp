// The team database: the disc's world through the accessors, the language's
// own file, the seeding order, and files that do not hold together.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "lib/sys/bytes.h"
#include "services/teamtest.h"
#include "tools/teamwriter.h"

namespace kova {
namespace {

// The fixture's install() has already forgotten any loaded image, so the first TEAMDB_open after
// putworld has to read the file written here. Call putworld before opening.
class TeamDatabase : public TEAMTEST {
protected:
    // A database image of the world in the game directory, in place of the disc's.
    void putworld(const WORLD& world) { put("fedata/PCCD0.pog", TEAMWRITER_database(world, 0)); }
};

TEST_F(TeamDatabase, EachLanguageReadsItsOwnFile)
{
    // Ends the test body as skipped when no disc was found, because the fixed names, ids and
    // counts below hold only for the synthetic disc's data.
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    EXPECT_STREQ(TEAMDB_leaguename(TEAMDB_NATIONALLEAGUE), "National Sides");
    // German is file digit 5; a language change reloads both images.
    LANG_select(1);
    ASSERT_EQ(TEAMDB_openindex(), 0);
    // The new language's names are compared only after this call. LANG_select by itself is not
    // relied on to swap the images.
    TEAMDB_checklanguage();
    EXPECT_STREQ(TEAMDB_leaguename(TEAMDB_NATIONALLEAGUE), "Nationalteams");
    EXPECT_STREQ(TEAMDB_leaguename(0), "Liga von Aldovia");
    EXPECT_GT(TEAMDB_indexvalue(0), 0);
    // Language 2 is file digit 1, not 2: the digits run 0, 5, 1, 2, 3, 4.
    LANG_select(2);
    TEAMDB_checklanguage();
    // The accented letter is the single byte E9. The hex escape ends before the 'l' because that
    // is no hex digit; a following letter from a to f would be swallowed into it.
    EXPECT_STREQ(TEAMDB_leaguename(TEAMDB_NATIONALLEAGUE), "S\xE9lections nationales");
    // The database and the index are separate images with separate release calls, and this test
    // opened both.
    TEAMDB_close();
    TEAMDB_freeindex();
}

TEST_F(TeamDatabase, LookupsByIndexAndId)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    int32_t leagues = TEAMDB_leaguecount();
    EXPECT_EQ(leagues, 14);
    // The count is the first index past the table: with 14 leagues the last valid one is 13, so 14
    // and -1 probe both edges.
    EXPECT_EQ(TEAMDB_leaguesize(leagues), 0);
    EXPECT_EQ(TEAMDB_leaguesize(-1), 0);
    DBLEAGUE league;
    EXPECT_EQ(TEAMDB_getleague(leagues, &league), -1);
    // The national side with id 69 in the league with id 45.
    EXPECT_EQ(TEAMDB_findleague(45), TEAMDB_NATIONALLEAGUE);
    // Takes two ids but answers with a position inside the league's list. TEAMDB_leagueteam then
    // turns that position into a database team index, the form most calls below use.
    int32_t n = TEAMDB_findteam(45, 69);
    ASSERT_GE(n, 0);
    int32_t team = TEAMDB_leagueteam(TEAMDB_NATIONALLEAGUE, n);
    EXPECT_EQ(TEAMDB_leagueteamid(TEAMDB_NATIONALLEAGUE, n), 69);
    EXPECT_EQ(TEAMDB_teamindexbyid(69), team);
    EXPECT_EQ(TEAMDB_teamslot(TEAMDB_NATIONALLEAGUE, team), n);
    EXPECT_EQ(TEAMDB_leagueofteam(team), TEAMDB_NATIONALLEAGUE);
    DBTEAM copy;
    EXPECT_EQ(TEAMDB_findteambyid(69, &copy), 0);
    EXPECT_STREQ(copy.longname, "Selvaria");
    // An unknown id answers 1 here, not the -1 that the index lookups give.
    EXPECT_EQ(TEAMDB_findteambyid(9999, &copy), 1);
    EXPECT_EQ(TEAMDB_findteam(45, 9999), -1);
    // Every team's squad: valid players, at least 16 of them.
    for (int32_t t = 0; t < TEAMDB_teamcount(); t++) {
        ASSERT_GE(TEAMDB_teamplayercount(t), 16);
        for (int32_t s = 0; s < TEAMDB_teamplayercount(t); s++)
            ASSERT_GE(TEAMDB_teamplayerindex(t, s), 0);
    }
    // A national player is a club player too, with his country's number.
    DBPLAYER player;
    // Answers with the player's database index and fills the copy. The fixture left no transfer
    // list, so slot 0 still holds its own player.
    int32_t p = TEAMDB_teamplayer(TEAMDB_NATIONALLEAGUE, n, 0, &player);
    ASSERT_GE(p, 0);
    // The id is read from the first four bytes of the copy before the call writes to that same
    // copy.
    EXPECT_EQ(TEAMDB_findplayerbyid(int32_t(getle32(player.bytes)), &player), p);
    // In this world a player's id equals his index, which is why p can be passed as an id.
    EXPECT_EQ(TEAMDB_playerindexbyid(p), p);
    EXPECT_EQ(TEAMDB_positionletter(player.bytes[DBPLAYER_POSITION]), std::string("G"));
    int32_t home = 0, slot = 0;
    EXPECT_EQ(TEAMDB_locateplayer(TEAMDB_NATIONALLEAGUE, p, &home, &slot), 0);
    EXPECT_EQ(home, team);
    EXPECT_EQ(slot, 0);
    // Works on the copy in place, so the number is read from the same buffer afterwards.
    TEAMDB_shirtnumber(TEAMDB_NATIONALLEAGUE, &player);
    EXPECT_EQ(player.bytes[DBPLAYER_SHIRT], 1);
    // League players counted through the teams in order.
    EXPECT_EQ(TEAMDB_leagueplayer(0, TEAMDB_leagueteamsize(0, 0), &player), TEAMDB_leagueteam(0, 1));
    // Positions count from 0, so the league's total is one past its last player: two squads of 16
    // would fill 0 to 31, and 32 would be asked for.
    EXPECT_EQ(TEAMDB_leagueplayer(0, TEAMDB_leagueplayers(0), &player), -1);
    EXPECT_EQ(TEAMDB_leagueteamname(0, TEAMDB_leaguesize(0), nullptr, -1), nullptr);
}

TEST_F(TeamDatabase, RatingsLettersAndNames)
{
    DBPLAYER p{};
    // 20 lies above 15 yet both expect 99, so the rating is capped. The steps are uneven: 14 gives
    // 95.
    const struct {
        uint8_t value;
        int32_t rating;
    } cases[] = {{15, 99}, {0, 30}, {14, 95}, {7, 62}, {20, 99}};
    for (const auto& c : cases) {
        // Attribute 3 is byte 11 + 3 = 14 of the record.
        p.bytes[DBPLAYER_ATTRIBUTES + 3] = c.value;
        // The cast makes a failure print the value as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(TEAMDB_playerrating(&p, 3), c.rating) << int(c.value);
    }
    // Attribute 16 is stored as a finished rating, so 87 comes back as 87 without the scaling used
    // for attributes 0 to 15.
    p.bytes[DBPLAYER_ATTRIBUTE16] = 87;
    EXPECT_EQ(TEAMDB_playerrating(&p, 16), 87);
    const char* letters[] = {"G", "D", "D", "M", "M", "F", "F", "N", "G"};
    // The kinds sit on the edges of each letter's range, such as 1 and 4 for D. 0x100 must read
    // like 0, so only the low byte counts.
    const int32_t kinds[] = {0, 1, 4, 5, 7, 8, 10, 11, 0x100};
    for (int i = 0; i < 9; i++)
        EXPECT_STREQ(TEAMDB_positionletter(kinds[i]), letters[i]);
    // Leagues 0 to 13 get the rows 0 to 13, each once. 14 and 15 fall back to row 0, which league
    // 1 also has.
    const int32_t rows[] = {2, 0, 3, 9, 7, 1, 8, 5, 10, 4, 11, 6, 13, 12, 0, 0};
    for (int32_t l = 0; l < 16; l++)
        EXPECT_EQ(TEAMDB_leagueslot(l), rows[l]) << l;
    DBTEAM t{};
    t.longname = "Galdessa Wanderers";
    t.mediumname = "Galdessa";
    t.shortname = "Galdes";
    // EXPECT_EQ on char pointers compares addresses, so one of the record's own names must come
    // back, not a copy. Width -1 sets no limit, and width 1 is too narrow for any name yet still
    // yields the short one.
    EXPECT_EQ(TEAMDB_fitname(&t, nullptr, -1), t.longname);
    EXPECT_EQ(TEAMDB_fitname(&t, nullptr, 1), t.shortname);
    EXPECT_EQ(TEAMDB_fitname(&t, nullptr, 100000), t.longname);
}

TEST_F(TeamDatabase, EqualRanksKeepTheirListOrder)
{
    WORLD world = TEAMWRITER_world();
    const std::vector<int32_t>& teams = world.leagues[6].teams;
    // Ranks 5, 2, 2, 9, 1, ... : the two 2s stay in list order.
    for (size_t i = 0; i < teams.size(); i++)
        world.teams[size_t(teams[i])].bytes[DBTEAM_RANK] = uint8_t(20 + i);
    // The -1 is stored as byte 255. It must be read as signed to come first; read as unsigned it
    // would come last. The teams after these five rank from 25 up, behind all of them.
    const int8_t ranks[5] = {5, 2, 2, 9, -1};
    for (int i = 0; i < 5; i++)
        world.teams[size_t(teams[size_t(i)])].bytes[DBTEAM_RANK] = uint8_t(ranks[i]);
    // The ranks are read from the file, so they have to be in the world before it is written.
    putworld(world);
    ASSERT_EQ(TEAMDB_open(), 0);
    int32_t out[40] = {};
    // Ranks 5, 2, 2, 9, -1 sort to list positions 4, 1, 2, 0, 3, and the limit of 4 cuts off the
    // 9.
    EXPECT_EQ(TEAMDB_rankteams(6, 4, out), 4);
    EXPECT_EQ(out[0], teams[4]);
    EXPECT_EQ(out[1], teams[1]);
    EXPECT_EQ(out[2], teams[2]);
    EXPECT_EQ(out[3], teams[0]);
    // Asking for more teams than the league has returns just the league's size.
    EXPECT_EQ(TEAMDB_rankteams(6, 40, out), int32_t(teams.size()));
    EXPECT_EQ(TEAMDB_rankteams(99, 4, out), 0);
}

// Damaged databases: each is refused whole, and the accessors stay inside.
TEST_F(TeamDatabase, DamagedFilesAreRefused)
{
    const WORLD& world = TEAMWRITER_world();
    BYTES good = TEAMWRITER_database(world, 0);
    // Header words 4, 8, 12 and 16 hold the file offsets of the league, team and player tables and
    // the name pool. Each table starts with its record size and count, so the first record's
    // offset is at table + 8.
    uint32_t leagues = getle32(good.data() + 4), teams = getle32(good.data() + 8);
    uint32_t players = getle32(good.data() + 12), pool = getle32(good.data() + 16);
    uint32_t league0 = getle32(good.data() + leagues + 8), team0 = getle32(good.data() + teams + 8);
    struct CASE {
        const char* what;
        std::function<void(BYTES&)> spoil;
    };
    // A league's team list follows its 12-byte record and a team's player list its 99-byte record,
    // hence league0 + 12 and team0 + 99. The 70 letters go in before the last byte, so the pool
    // still ends in a terminator and only the 64-byte name limit is broken.
    const CASE cases[] = {
        {"wrong magic", [](BYTES& b) { b[0] = 'X'; }},
        {"truncated", [&](BYTES& b) { b.resize(b.size() / 2); }},
        {"shorter than its header", [](BYTES& b) { b.resize(12); }},
        {"league table beyond the end", [&](BYTES& b) { putle32(b.data() + 4, uint32_t(b.size() - 4)); }},
        {"league count too big", [&](BYTES& b) { putle32(b.data() + leagues + 4, 0x10000000); }},
        {"negative team count", [&](BYTES& b) { putle32(b.data() + teams + 4, 0xFFFFFFFF); }},
        {"wrong record size", [&](BYTES& b) { putle32(b.data() + players, 36); }},
        {"league lists a team that is not there", [&](BYTES& b) { putle32(b.data() + league0 + 12, 100000); }},
        {"league team count past the end", [&](BYTES& b) { putle32(b.data() + league0 + 8, 0x7FFFFFFF); }},
        {"team lists a player that is not there", [&](BYTES& b) { putle32(b.data() + team0 + 99, 0x80000000); }},
        {"team record offset past the end", [&](BYTES& b) { putle32(b.data() + teams + 8, uint32_t(b.size() - 50)); }},
        {"name outside the pool", [&](BYTES& b) { putle32(b.data() + team0 + 4, uint32_t(b.size())); }},
        {"pool without a final terminator", [&](BYTES& b) { b.back() = 'x'; }},
        {"name longer than a name may be", [&](BYTES& b) { b.insert(b.end() - 1, 70, 'x'); }},
        {"pool offset past the end", [&](BYTES& b) { putle32(b.data() + 16, uint32_t(b.size() + 1)); }},
    };
    (void)pool;
    for (const CASE& c : cases) {
        // Each case spoils a fresh copy, so damage never adds up between cases.
        BYTES bad = good;
        c.spoil(bad);
        put("fedata/PCCD0.pog", bad);
        TEAMDB_reset();
        EXPECT_EQ(TEAMDB_open(), -1) << c.what;
        EXPECT_EQ(TEAMDB_leaguecount(), 0) << c.what;
        // Left unset on purpose: the refused TEAMDB_getteam must still fill it, with an empty
        // string for the name and not null.
        DBTEAM team;
        EXPECT_EQ(TEAMDB_getteam(0, &team), -1) << c.what;
        EXPECT_STREQ(team.longname, "");
        EXPECT_EQ(TEAMDB_leaguename(0), nullptr);
        EXPECT_EQ(TEAMDB_teamplayerindex(0, 0), -1);
    }
    // The undamaged file must open again, which shows that the refusals came from the damage and
    // left nothing behind.
    put("fedata/PCCD0.pog", good);
    TEAMDB_reset();
    EXPECT_EQ(TEAMDB_open(), 0);
    EXPECT_EQ(TEAMDB_leaguecount(), int32_t(world.leagues.size()));
}

TEST_F(TeamDatabase, DamagedIndexIsRefused)
{
    const WORLD& world = TEAMWRITER_world();
    BYTES good = TEAMWRITER_index(world);
    // The database itself is intact, so only the index can cause the refusals.
    putworld(world);
    uint32_t n = getle32(good.data() + 4);
    // After the first 8 bytes come three 4-byte offsets per entry, then the list lengths. With n =
    // 14 the first length would be at 8 + 168 = 176.
    const std::function<void(BYTES&)> spoils[] = {
        [](BYTES& b) { b[3] = 'Y'; },
        [](BYTES& b) { b.resize(6); },
        [](BYTES& b) { putle32(b.data() + 4, 0x20000000); },
        [&](BYTES& b) { putle32(b.data() + 8 + 12 * n, 0x7FFFFFFF); }, // list length
        [&](BYTES& b) { putle32(b.data() + 8 + 4, uint32_t(b.size())); }, // list offset
        [&](BYTES& b) { b.resize(b.size() - 4); },
    };
    for (const auto& spoil : spoils) {
        BYTES bad = good;
        spoil(bad);
        put("fedata/PCINDEX0.pog", bad);
        TEAMDB_reset();
        EXPECT_EQ(TEAMDB_openindex(), -1);
        EXPECT_EQ(TEAMDB_indexvalue(0), 0);
        DBPLAYER p;
        EXPECT_EQ(TEAMDB_indexplayer0(0, 0, &p), -1);
    }
    // A list naming a player the database does not have gives an empty copy.
    BYTES odd = good;
    // The word at 8 is the offset of the first list, so this overwrites that list's entry 0 and
    // leaves the layout intact.
    putle32(odd.data() + getle32(odd.data() + 8), 0x7FFFFFFF);
    put("fedata/PCINDEX0.pog", odd);
    TEAMDB_reset();
    ASSERT_EQ(TEAMDB_openindex(), 0);
    DBPLAYER p;
    // Player numbers in the lists are checked at lookup, not on opening: entry 0 fails alone and
    // entry 1 still works.
    EXPECT_EQ(TEAMDB_indexplayer0(0, 0, &p), -1);
    EXPECT_GE(TEAMDB_indexplayer0(0, 1, &p), 0);
    EXPECT_EQ(TEAMDB_indexplayer1(0, TEAMDB_indexvalue(0), &p), -1);
}

} // namespace
} // namespace kova
