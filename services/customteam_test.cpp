// Custom teams: the slot directory, the file and its damage, a custom team
// in a match, and a team that survives a restart of the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "services/teamtest.h"

namespace kova {
namespace {

// The tests share the global customteam: maketeam fills it, TEAMDB_savecustomteam writes it to a
// slot and TEAMDB_loadcustomteam reads a slot back into it.
class CustomTeams : public TEAMTEST {
protected:
    // The current custom team made from team n of a league, renamed.
    void maketeam(int32_t league, int32_t n, const char* name)
    {
        // ASSERT_EQ returns from the function it stands in, so this helper has to be void.
        ASSERT_EQ(MATCHSETUP_loadsidesquad(league, n, &customteam), 0);
        // The field is cleared before the copy, so no tail of the league name stays behind a
        // shorter new one.
        std::memset(customteam.longname, 0, sizeof customteam.longname);
        std::strcpy(customteam.longname, name);
        std::strcpy(customteam.mediumname, "Own side");
        std::strcpy(customteam.shortname, "OWN");
        // The id -1 cuts the tie to the database team it was made from; MATCHSETUP_teamid gives
        // this -1 back once the team is in a match.
        putle32(customteam.team.bytes + DBTEAM_ID, uint32_t(-1));
    }
};

TEST_F(CustomTeams, NoFilesNoCustomLeague)
{
    TEAMTEST_NEEDDISC();
    TEAMDB_scancustomteams();
    int32_t count = TEAMDB_leaguecount();
    // The custom league has the index just after the last database league. With no slot in use it
    // is left out of the count, yet that index still answers as the custom league, with size 0.
    EXPECT_EQ(TEAMDB_leaguecountwithcustom(), count);
    EXPECT_TRUE(TEAMDB_iscustomleague(count));
    EXPECT_FALSE(TEAMDB_iscustomleague(0));
    EXPECT_EQ(TEAMDB_leaguesizeorcustom(count), 0);
    EXPECT_EQ(TEAMDB_leaguesizeorcustom(count + 1), 0);
    EXPECT_EQ(TEAMDB_leaguesizeorcustom(0), TEAMDB_leaguesize(0));
    EXPECT_EQ(TEAMDB_customslot(0), -1);
    EXPECT_EQ(TEAMDB_loadcustomteam(0), -1);
}

TEST_F(CustomTeams, SlotsOfTheDirectory)
{
    TEAMTEST_NEEDDISC();
    maketeam(0, 3, "Harbour Select");
    ASSERT_EQ(TEAMDB_savecustomteam(2), 0);
    maketeam(2, 1, "Hill Eleven");
    ASSERT_EQ(TEAMDB_savecustomteam(7), 0);
    std::vector<uint8_t> file = get("fedata/CTEAM07.DAT");
    // 245 bytes are 4 of magic, 233 of team record and 8 of trailer: "FCRC" at 237 and the
    // checksum at 241.
    ASSERT_EQ(file.size(), 245u);
    EXPECT_EQ(std::memcmp(file.data(), "CTEA", 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + 237, "FCRC", 4), 0);
    // The checksum covers the magic and the record, not the trailer, and is stored as a 32-bit
    // little-endian number.
    EXPECT_EQ(getle32(file.data() + 241), crc16(file.data(), 237));
    // Saving may have filled the directory in memory. Clearing it makes the scan rebuild it from
    // the files alone.
    std::memset(customdirectory, 0, sizeof customdirectory);
    TEAMDB_scancustomteams();
    EXPECT_STREQ(customteam.longname, "Hill Eleven"); // the last one read
    EXPECT_EQ(customteam.league, -1);
    // This compares addresses, not text: after a read the record's name pointer must lead to the
    // name held in customteam itself.
    EXPECT_EQ(customteam.team.longname, customteam.longname);
    // TEAMDB_customslot turns a position in the list into a slot number, passing over empty slots:
    // position 0 is slot 2, position 1 is slot 7, and a position past the last gives -1.
    EXPECT_EQ(TEAMDB_customslot(0), 2);
    EXPECT_EQ(TEAMDB_customslot(1), 7);
    EXPECT_EQ(TEAMDB_customslot(2), -1);
    // The count takes in the used slots below its argument: 2 and 7 are below 8, but 2 alone is
    // below 7.
    EXPECT_EQ(TEAMDB_customcount(8), 2);
    EXPECT_EQ(TEAMDB_customcount(7), 1);
    int32_t count = TEAMDB_leaguecount();
    EXPECT_EQ(TEAMDB_leaguecountwithcustom(), count + 1);
    EXPECT_EQ(TEAMDB_leaguesizeorcustom(count), 2);
    EXPECT_STREQ(TEAMDB_leaguenameorcustom(count), LANG_text(265));
    int32_t colours[3];
    EXPECT_STREQ(TEAMDB_slotnamecolours(count, 0, colours, nullptr, -1), "Harbour Select");
    DBTEAM source;
    TEAMDB_getteam(TEAMDB_leagueteam(0, 3), &source);
    // maketeam changed the names and the id but not the colours, so they still equal those of team
    // 3 of league 0, read as signed bytes.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(colours[i], int8_t(source.bytes[DBTEAM_COLOURS + i]));
    EXPECT_STREQ(TEAMDB_slotnamecolours(count, 1, colours, nullptr, 1), "OWN");
    EXPECT_EQ(TEAMDB_slotnamecolours(count, 2, colours, nullptr, -1), nullptr);
    // For a database team the very pointer that TEAMDB_getteam put in the record comes back.
    EXPECT_EQ(TEAMDB_slotnamecolours(0, 3, colours, nullptr, -1), source.longname);
    // Deleting removes the file and the directory entry together, so slot 7 moves up to position
    // 0.
    TEAMDB_deletecustomteam(2);
    EXPECT_FALSE(std::filesystem::exists(dir / "fedata" / "CTEAM02.DAT"));
    EXPECT_EQ(TEAMDB_customslot(0), 7);
}

// A team read from a file plays under its own names, its players those of
// its squad list with its shirt numbers made unique.
TEST_F(CustomTeams, PlaysInAMatchUnderItsOwnNames)
{
    TEAMTEST_NEEDDISC();
    MATCHSETUP_allocstrings();
    maketeam(1, 0, "Moor Combination");
    // Two players share shirt 7. Loading the side leaves it with the earlier one and gives the
    // later one another number.
    customteam.shirts[3] = customteam.shirts[4] = 7;
    ASSERT_EQ(TEAMDB_savecustomteam(4), 0);
    ASSERT_EQ(TEAMDB_loadcustomteam(4), 0);
    ASSERT_EQ(MATCHSETUP_loadcustomteam(1, &customteam, 0), 0);
    EXPECT_STREQ(matchsquad[1].team.longname, "Moor Combination");
    EXPECT_EQ(MATCHSETUP_teamid(1), -1);
    EXPECT_EQ(matchsquad[1].teamindex, -1);
    for (int i = 0; i < 16; i++) {
        DBPLAYER p;
        TEAMDB_getplayer(customteam.players[i], &p);
        // The first four bytes of a squad entry are compared with those of the database record,
        // which shows that the order of the squad list is kept.
        EXPECT_EQ(getle32(matchsetup.side[1].squad[i]), getle32(p.bytes));
        EXPECT_STREQ(MATCHSETUP_playername(1, i), p.name);
    }
    EXPECT_EQ(matchsetup.side[1].squad[3][DBPLAYER_SHIRT], 7);
    EXPECT_NE(matchsetup.side[1].squad[4][DBPLAYER_SHIRT], 7);
    // Made from a database team (as over the link): that team's names.
    CUSTOMTEAM sent;
    // This image does not go through maketeam, so it keeps its database id and the side takes the
    // database name.
    ASSERT_EQ(MATCHSETUP_loadsidesquad(1, 0, &sent), 0);
    ASSERT_EQ(MATCHSETUP_loadcustomteam(0, &sent, 0), 0);
    EXPECT_STREQ(matchsquad[0].team.longname, TEAMDB_leagueteamname(1, 0, nullptr, -1));
    // An image naming a player the database does not have is refused.
    CUSTOMTEAM badkit = sent;
    // Indexes end at the count less one, so this is the lowest bad one. badkit was copied before
    // this line and still has a good squad, which leaves its kit as the one cause of refusal
    // below.
    sent.players[5] = TEAMDB_playercount();
    EXPECT_EQ(MATCHSETUP_loadcustomteam(0, &sent, 0), -1);
    // So is one whose kit cannot be drawn (style 21 of 20).
    badkit.team.bytes[DBTEAM_KIT] = 22;
    EXPECT_EQ(MATCHSETUP_loadcustomteam(0, &badkit, 0), -1);
    // The same image passes with 20 in that byte, so nothing else in it caused the refusal.
    badkit.team.bytes[DBTEAM_KIT] = 20;
    EXPECT_EQ(MATCHSETUP_loadcustomteam(0, &badkit, 0), 0);
    MATCHSETUP_freestrings();
}

TEST_F(CustomTeams, DamagedFilesAreRefused)
{
    TEAMTEST_NEEDDISC();
    maketeam(0, 0, "Kept Team");
    ASSERT_EQ(TEAMDB_savecustomteam(1), 0);
    std::vector<uint8_t> good = get("fedata/CTEAM01.DAT");
    // The trailer is cut off so that a case can spoil the 237 bytes and then get a new trailer
    // that fits them.
    good.resize(237);
    // With a matching checksum a spoilt file gets past the trailer test, so its refusal must come
    // from the checks on the content. For 237 bytes the checksum lands at 241.
    auto withtrailer = [](std::vector<uint8_t> b) {
        b.insert(b.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
        putle32(b.data() + b.size() - 4, crc16(b.data(), int32_t(b.size() - 8)));
        return b;
    };
    // Offsets count from the file start: 4 of magic, then 50 of names, the team record, and the
    // players from 149 in steps of 4, so + 8 is the third player. The negative player is -256,
    // because -1 stands for an empty place and is allowed.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { b[0] = 'K'; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(120); }},
        {"only the magic", [](std::vector<uint8_t>& b) { b.resize(4); }},
        {"player past the database", [](std::vector<uint8_t>& b) { putle32(b.data() + 4 + 149 + 8, 0x7FFFFFFF); }},
        {"negative player", [](std::vector<uint8_t>& b) { putle32(b.data() + 4 + 149, 0xFFFFFF00); }},
        // Kit bytes the view could not draw (team record at 50, kit from 39).
        {"home style 0", [](std::vector<uint8_t>& b) { b[4 + 50 + 39] = 0; }},
        {"away style 21", [](std::vector<uint8_t>& b) { b[4 + 50 + 40] = 21; }},
        {"colour 31", [](std::vector<uint8_t>& b) { b[4 + 50 + 45] = 31; }},
        {"negative away colour", [](std::vector<uint8_t>& b) { b[4 + 50 + 62] = 0xFF; }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        put("fedata/CTEAM03.DAT", withtrailer(bad));
        EXPECT_EQ(TEAMDB_loadcustomteam(3), -1) << c.what;
        // A refused file must leave the team in memory as it was; customteam still holds the one
        // saved to slot 1.
        EXPECT_STREQ(customteam.longname, "Kept Team") << c.what;
    }
    // Names filling their fields end inside them; an empty place is allowed.
    std::vector<uint8_t> full = good;
    // Fifty letters fill the three name fields (30 + 8 + 12) without a null, so loading has to end
    // each name itself, at 29, 7 and 11 characters.
    std::memset(full.data() + 4, 'N', 50);
    // Player 15, the last of the sixteen, lies 60 bytes into the list.
    putle32(full.data() + 4 + 149 + 60, uint32_t(-1));
    put("fedata/CTEAM03.DAT", withtrailer(full));
    ASSERT_EQ(TEAMDB_loadcustomteam(3), 0);
    EXPECT_EQ(std::strlen(customteam.longname), 29u);
    EXPECT_EQ(std::strlen(customteam.shortname), 7u);
    EXPECT_EQ(std::strlen(customteam.mediumname), 11u);
    EXPECT_EQ(customteam.players[15], -1);
    EXPECT_EQ(MATCHSETUP_loadcustomteam(0, &customteam, 0), -1); // not a full squad
    // A trailer that does not match: that slot is refused and shown as
    // damaged, the others stay usable, and the next save replaces it.
    std::vector<uint8_t> torn = withtrailer(good);
    // The bit is flipped after the checksum was made. Byte 20 lies among the names, where the
    // content checks accept any letters, so the trailer alone can show the damage.
    torn[20] ^= 0x40;
    put("fedata/CTEAM03.DAT", torn);
    EXPECT_EQ(TEAMDB_loadcustomteam(3), -1);
    std::memset(customdirectory, 0, sizeof customdirectory);
    TEAMDB_scancustomteams();
    EXPECT_EQ(customdirectory[3].used, 0);
    EXPECT_EQ(customdirectory[3].damaged, 1);
    EXPECT_EQ(customdirectory[1].used, 1);
    EXPECT_EQ(customdirectory[1].damaged, 0);
    EXPECT_EQ(customdirectory[5].damaged, 0) << "an empty slot is not damaged";
    // customteam was overwritten by the load of the long names; this brings back the team that is
    // then saved over the damaged slot.
    ASSERT_EQ(TEAMDB_loadcustomteam(1), 0);
    EXPECT_STREQ(customteam.longname, "Kept Team");
    ASSERT_EQ(TEAMDB_savecustomteam(3), 0);
    EXPECT_EQ(customdirectory[3].used, 1);
    EXPECT_EQ(customdirectory[3].damaged, 0);
    ASSERT_EQ(TEAMDB_loadcustomteam(3), 0);
    EXPECT_STREQ(customteam.longname, "Kept Team");
    // Slot numbers out of range are refused by saving and loading alike.
    EXPECT_EQ(TEAMDB_savecustomteam(12), -1);
    EXPECT_EQ(TEAMDB_loadcustomteam(-1), -1);
}

// Two runs of the program: the first saves a team, the second finds it.
class CustomTeamRestart : public CustomTeams {
protected:
    // A child process works in the directory its parent made. It sets keep because the parent
    // still looks for the saved file there and runs the second phase on it.
    void SetUp() override
    {
        const char* existing = std::getenv("KOVA_CTEAM_DIR");
        if (existing) {
            install(existing);
            keep = true;
        } else {
            CustomTeams::SetUp();
        }
    }
    // An empty phase marks the parent run. The null test comes first because a std::string cannot
    // be made from a null pointer.
    static std::string phase() { return std::getenv("KOVA_CTEAM_PHASE") ? std::getenv("KOVA_CTEAM_PHASE") : ""; }
    // Runs this test again in a new process for one phase.
    std::string run(const std::string& which)
    {
        std::string log = (dir / ("run-" + which + ".log")).string();
        // On Linux this link leads to the running test program, whatever name or directory it was
        // started from.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Variables written before a command hold for that command alone, so the parent's own
        // environment keeps no phase. The filter limits the child to this one test.
        std::string cmd = "KOVA_CTEAM_DIR='" + dir.string() + "' KOVA_CTEAM_PHASE=" + which + " ASAN_OPTIONS='" +
            std::string(asan ? asan : "") + "' '" + self + "' --gtest_filter=CustomTeamRestart.SurvivesARestart > '" +
            log + "' 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed check makes the child exit with a status other than 0, and its log then becomes
        // the failure message here.
        EXPECT_EQ(rc, 0) << text;
        return text;
    }
};

// The test plays three parts by phase: the parent starts the two children, "save" writes slot 9,
// and "load" reads it in a process that shares no memory with the first. Both child phases return
// early, so a child starts no further processes.
TEST_F(CustomTeamRestart, SurvivesARestart)
{
    TEAMTEST_NEEDDISC();
    if (phase() == "save") {
        maketeam(3, 2, "Restart Rovers");
        ASSERT_EQ(TEAMDB_savecustomteam(9), 0);
        // The first and last players go into a separate file, so the second process has something
        // to compare that did not pass through the team file.
        std::ofstream(dir / "players.txt") << customteam.players[0] << " " << customteam.players[15];
        return;
    }
    if (phase() == "load") {
        TEAMDB_scancustomteams();
        ASSERT_EQ(TEAMDB_customslot(0), 9);
        EXPECT_STREQ(customdirectory[9].longname, "Restart Rovers");
        ASSERT_EQ(TEAMDB_loadcustomteam(9), 0);
        int32_t first = 0, last = 0;
        std::ifstream(dir / "players.txt") >> first >> last;
        EXPECT_EQ(customteam.players[0], first);
        EXPECT_EQ(customteam.players[15], last);
        MATCHSETUP_allocstrings();
        ASSERT_EQ(MATCHSETUP_loadcustomteam(0, &customteam, 0), 0);
        EXPECT_STREQ(MATCHSETUP_teamname(0, nullptr, -1), "Restart Rovers");
        return;
    }
    std::string saved = run("save");
    // Exit status 0 would also come from a run that skipped the test or matched none, so the log
    // must name one passed test.
    EXPECT_NE(saved.find("[  PASSED  ] 1 test"), std::string::npos) << saved;
    ASSERT_TRUE(std::filesystem::exists(dir / "fedata" / "CTEAM09.DAT"));
    std::string loaded = run("load");
    EXPECT_NE(loaded.find("[  PASSED  ] 1 test"), std::string::npos) << loaded;
}

} // namespace
} // namespace kova
