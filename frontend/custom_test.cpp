// The custom team builder's squad rules, record building and list scrolling
// on the synthetic database, without the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/custom.h"
#include "frontend/teamsel.h"
#include "audio/patch.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "services/teamtest.h"

namespace kova {
namespace {

// Opens the database for each test and sorts player indexes into goalkeepers and outfield players,
// so the tests need not know which players the database holds.
class CustomBuilder : public TEAMTEST {
protected:
    std::vector<int32_t> keepers, outfield; // player indexes
    void SetUp() override
    {
        TEAMTEST::SetUp();
        // Puts the real generator back, since one test replaces it and the hook table outlives a
        // single test.
        customhooks.rand15 = rand15;
        if (!disc)
            return;
        ASSERT_EQ(TEAMDB_open(), 0);
        CUSTOM_reset();
        // Stops once 4 goalkeepers and 20 outfield players are known, or when the database runs
        // out.
        for (int32_t i = 0; i < TEAMDB_playercount() && (keepers.size() < 4 || outfield.size() < 20); i++) {
            DBPLAYER p{};
            TEAMDB_getplayer(i, &p);
            (p.bytes[DBPLAYER_POSITION] == 0 ? keepers : outfield).push_back(i);
        }
        ASSERT_GE(keepers.size(), 3u);
        ASSERT_GE(outfield.size(), 15u);
    }
    // Reads a fresh copy of the record, so a shirt number forced here changes nothing in the
    // database. A negative shirt keeps the player's own.
    DBPLAYER player(int32_t index, int32_t shirt = -1)
    {
        DBPLAYER p{};
        TEAMDB_getplayer(index, &p);
        if (shirt >= 0)
            p.bytes[DBPLAYER_SHIRT] = uint8_t(shirt);
        return p;
    }
    // Fills all 16 places with numbers that never clash, 1 to 14 outfield and 30 and 31 in goal,
    // so each player keeps the shirt given and lands on the place expected.
    void fill()
    {
        for (int32_t i = 0; i < 14; i++) {
            DBPLAYER p = player(outfield[size_t(i)], i + 1);
            ASSERT_EQ(CUSTOM_addplayer(&p), i);
        }
        for (int32_t i = 0; i < 2; i++) {
            DBPLAYER p = player(keepers[size_t(i)], 30 + i);
            ASSERT_EQ(CUSTOM_addplayer(&p), 14 + i);
        }
    }
};

TEST_F(CustomBuilder, PlacesByPositionAndRefusals)
{
    TEAMTEST_NEEDDISC();
    EXPECT_EQ(CUSTOM_issquadfull(), 0);
    fill();
    EXPECT_EQ(CUSTOM_issquadfull(), 1);
    // Both sections are full here, so each further player is refused for lack of a place, whatever
    // his shirt.
    DBPLAYER third = player(keepers[2]);
    EXPECT_EQ(CUSTOM_addplayer(&third), -1); // a third keeper
    DBPLAYER fifteenth = player(outfield[14]);
    EXPECT_EQ(CUSTOM_addplayer(&fifteenth), -1);
    CUSTOM_removeplayer(3);
    EXPECT_EQ(CUSTOM_issquadfull(), 0);
    DBPLAYER again = player(outfield[0]);
    EXPECT_EQ(CUSTOM_addplayer(&again), -2); // already in the squad
    // Place 3 was removed, but the players behind it moved up, so the free place is 13.
    EXPECT_EQ(CUSTOM_addplayer(&fifteenth), 13);
}

TEST_F(CustomBuilder, RemovalClosesTheGap)
{
    TEAMTEST_NEEDDISC();
    fill();
    CUSTOM_removeplayer(3);
    for (int32_t i = 3; i < 13; i++) {
        EXPECT_EQ(customteam.players[i], outfield[size_t(i + 1)]);
        // Place i now holds the player from place i + 1, whom fill gave the shirt i + 2.
        EXPECT_EQ(customteam.shirts[i], i + 2);
    }
    EXPECT_EQ(customteam.players[13], -1);
    EXPECT_EQ(customteam.shirts[13], 255);
    // The second goalkeeper moves from 15 to 14, and the outfield places are not touched.
    CUSTOM_removeplayer(14);
    EXPECT_EQ(customteam.players[14], keepers[1]);
    EXPECT_EQ(customteam.players[15], -1);
    CUSTOM_removeplayer(15); // empty: left alone
    EXPECT_EQ(customteam.players[14], keepers[1]);
    EXPECT_EQ(custom.squadslider.value, 14); // the last filled place
}

TEST_F(CustomBuilder, TakenShirtNumbersCountUpAndWrap)
{
    TEAMTEST_NEEDDISC();
    struct {
        int32_t shirt, expected;
    } const cases[] = {{99, 99}, {99, 0}, {99, 1}, {0, 2}, {5, 5}, {5, 6}};
    for (size_t i = 0; i < std::size(cases); i++) {
        DBPLAYER p = player(outfield[i], cases[i].shirt);
        int32_t place = CUSTOM_addplayer(&p);
        ASSERT_GE(place, 0);
        EXPECT_EQ(customteam.shirts[place], cases[i].expected) << i;
    }
}

TEST_F(CustomBuilder, RecordFromATemplateAndSquadAverages)
{
    TEAMTEST_NEEDDISC();
    fill();
    std::strcpy(customteam.longname, "Northern Lights Athletic");
    // Seeding twice with the same value lets the test draw the number CUSTOM_buildrecord is about
    // to draw.
    seedrand15(11);
    const int32_t pick = rand15() % 30;
    seedrand15(11);
    CUSTOM_buildrecord();
    DBTEAM expected{};
    int32_t k = 0;
    // Follows the same rule as the code under test: from the pick onwards, round the table, to the
    // first template the database has.
    while (TEAMDB_findteambyid(CUSTOM_templates[(pick + k) % 30], &expected) < 0)
        k++;
    // These bytes must come through from the template unchanged; the averages are checked
    // separately below.
    EXPECT_EQ(std::memcmp(customteam.team.bytes + DBTEAM_COLOURS, expected.bytes + DBTEAM_COLOURS, 27), 0);
    EXPECT_EQ(int32_t(getle32(customteam.team.bytes + DBTEAM_ID)), -1);
    EXPECT_EQ(customteam.team.bytes[DBTEAM_PLAYERCOUNT], 16);
    // The names are cut at 5 and 10 characters even in the middle of a word.
    EXPECT_STREQ(customteam.shortname, "North");
    EXPECT_STREQ(customteam.mediumname, "Northern L");
    int32_t sums[32] = {}, strength = 0;
    for (int32_t i = 0; i < 16; i++) {
        DBPLAYER p = player(customteam.players[i]);
        for (int32_t b = 0; b < 32; b++)
            sums[b] += p.bytes[b];
        // Rounded down for each player, as in CUSTOM_buildrecord; scaling the total instead could
        // give a higher strength.
        strength += p.bytes[27] * 15 / 100;
    }
    const int32_t sources[9] = {27, 16, 12, 15, 18, 13, 27, 11, 11};
    for (int32_t b = 0; b < 9; b++)
        EXPECT_EQ(customteam.team.bytes[21 + b], sums[sources[b]] / 16) << b;
    EXPECT_EQ(customteam.team.bytes[30], strength / 16);
    for (int32_t i = 0; i < 16; i++)
        EXPECT_EQ(customteam.team.bytes[DBTEAM_INDOORSTARTERS + i], 0);
}

TEST_F(CustomBuilder, MissingTemplateTakesTheNextThatExists)
{
    TEAMTEST_NEEDDISC();
    fill();
    // Every generator value lands on a template; those absent here give way.
    for (int32_t v = 0; v < 30; v++) {
        customhooks.rand15 = nullptr;
        // Static because a lambda used as a plain function pointer cannot capture a local
        // variable.
        static int32_t value;
        value = v;
        customhooks.rand15 = [] { return value; };
        // Cleared each round, so that a record left from the round before cannot satisfy the
        // check.
        std::memset(customteam.team.bytes, 0, sizeof customteam.team.bytes);
        CUSTOM_buildrecord();
        DBTEAM first{};
        int32_t k = 0;
        while (k < 30 && TEAMDB_findteambyid(CUSTOM_templates[(v + k) % 30], &first) < 0)
            k++;
        ASSERT_LT(k, 30);
        EXPECT_EQ(customteam.team.bytes[DBTEAM_COLOURS], first.bytes[DBTEAM_COLOURS]) << v;
    }
}

// Each case gives the old top and focus and the pair expected after the move. In the last one,
// entry 99 with focus 17 gives top 82, the highest top that still fills 18 rows of a list of 100.
TEST(CustomList, ScrollingKeepsTheEntryInView)
{
    struct {
        int32_t entry, length, top, focus, newtop, newfocus;
    } const cases[] = {
        {3, 4, 0, 0, 0, 3}, // a short list shows whole from row 0
        {17, 18, 5, 5, 0, 17},
        {20, 100, 0, 17, 3, 17}, // below the last row
        {5, 100, 10, 2, 3, 2}, // above the top, focus kept
        {1, 100, 10, 4, 0, 1}, // above the top, near the start
        {12, 100, 10, 0, 10, 2}, // inside
        {99, 100, 0, 17, 82, 17}, // the end
    };
    for (auto c : cases) {
        int32_t top = c.top, focus = c.focus;
        CUSTOM_scroll(c.entry, c.length, &top, &focus);
        EXPECT_EQ(top, c.newtop) << c.entry << "/" << c.length;
        EXPECT_EQ(focus, c.newfocus) << c.entry << "/" << c.length;
        // Whatever the case, the entry must lie within the 18 rows shown.
        EXPECT_GE(c.entry - top, 0);
        EXPECT_LT(c.entry - top, CUSTOM_LISTROWS);
    }
}

TEST_F(CustomBuilder, LeagueArrowsSkip12AndListsHaveTheirLengths)
{
    TEAMTEST_NEEDDISC();
    // League 12 is passed over in both directions, and a step back from 0 wraps to the last
    // league.
    EXPECT_EQ(CUSTOM_nextleague(11, 1), 13);
    EXPECT_EQ(CUSTOM_nextleague(13, -1), 11);
    EXPECT_EQ(CUSTOM_nextleague(0, -1), TEAMDB_leaguecount() - 1);
    custom.league = 0;
    // Kind 2 lists the players of the league's teams, so its length is the league's player count
    // and each entry brings its team along.
    custom.listkind = 2;
    EXPECT_EQ(CUSTOM_listlength(), TEAMDB_leagueplayers(0));
    DBPLAYER p{};
    EXPECT_GE(CUSTOM_listplayer(0, &p), 0);
    EXPECT_NE(getle32(p.bytes), 0xFFFFFFFFu);
}

TEST_F(CustomBuilder, SavedTeamReadsBackAndEditKeepsTheTeamData)
{
    TEAMTEST_NEEDDISC();
    fill();
    std::strcpy(customteam.longname, "Quayside");
    seedrand15(3);
    CUSTOM_buildrecord();
    ASSERT_EQ(TEAMDB_savecustomteam(6), 0);
    std::vector<uint8_t> first = get("fedata/CTEAM06.DAT");
    uint8_t image[CTEAM_IMAGESIZE];
    CTEAM_toimage(customteam, image);
    ASSERT_EQ(first.size(), size_t(CTEAM_FILESIZE + 8));
    // The image starts four bytes into the stored file, so the comparison skips those.
    EXPECT_EQ(std::memcmp(first.data() + 4, image, CTEAM_IMAGESIZE), 0);
    // A restart, an edit (one player swapped), a save into the same slot.
    CUSTOM_reset();
    TEAMDB_scancustomteams();
    ASSERT_EQ(TEAMDB_loadcustomteam(6), 0);
    // Team bytes 21 to 30 hold the values worked out from the squad. They are kept here to compare
    // after the edit.
    const std::vector<uint8_t> teambytes(customteam.team.bytes + 21, customteam.team.bytes + 31);
    CUSTOM_removeplayer(0);
    DBPLAYER p = player(outfield[15]);
    // Removing place 0 moves the other 13 outfield players up, which leaves 13 as the free place.
    ASSERT_EQ(CUSTOM_addplayer(&p), 13);
    ASSERT_EQ(TEAMDB_savecustomteam(6), 0);
    std::vector<uint8_t> second = get("fedata/CTEAM06.DAT");
    ASSERT_EQ(second.size(), first.size());
    CTEAM_toimage(customteam, image);
    EXPECT_EQ(std::memcmp(second.data() + 4, image, CTEAM_IMAGESIZE), 0);
    // One player was swapped, yet these bytes stay, because an edit is saved without
    // CUSTOM_buildrecord and so nothing is averaged again.
    EXPECT_EQ(std::vector<uint8_t>(customteam.team.bytes + 21, customteam.team.bytes + 31), teambytes);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// Every language's position names in the builder's font, cut to the columns
// the builder and the trade screen draw them in: never wider than the
// column, always the name's own start, whole when it fits.
TEST_F(CustomBuilder, PositionNamesAreCutToTheirColumn)
{
    TEAMTEST_NEEDDISC();
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    void* font = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
    ASSERT_NE(font, nullptr);
    // Must come before any measuring, as the fitting and textpixels both work in the current font.
    FEFONT_set_font(font);
    int32_t cut = 0;
    for (int32_t language = 0; language < 6; language++) {
        LANG_free();
        LANG_init(language);
        for (int32_t kind : {0, 1, 5, 8}) {
            const std::string whole = LANG_positionname(int8_t(kind));
            // 42 is the width CUSTOM_drawlist passes for its position column; 0 checks that a
            // column without room gives an empty text.
            for (int32_t width : {42, 30, 13, 0}) {
                char buffer[TEAMDB_NAMESIZE];
                const std::string fitted = CUSTOM_positionfit(kind, width, buffer, sizeof buffer);
                EXPECT_LE(textpixels(fitted.c_str()), width) << language << " " << whole << " " << width;
                EXPECT_EQ(whole.compare(0, fitted.size(), fitted), 0) << whole;
                if (textpixels(whole.c_str()) <= width)
                    EXPECT_EQ(fitted, whole);
                else
                    cut++;
            }
        }
    }
    EXPECT_GT(cut, 0); // the disc's names do reach past the narrow columns
    // A buffer shorter than the name holds its start.
    char small[4];
    // The column of 640 pixels is wide enough to leave the name alone, so here the buffer does the
    // cutting: three characters and the terminator.
    EXPECT_EQ(std::strlen(CUSTOM_positionfit(0, 640, small, sizeof small)), 3u);
    FEDRAW_freeblock(font);
}

} // namespace
} // namespace kova
