#include "install/instdest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "install/install.h"
#include "install/instlib.h"
#include "lib/sys/init.h"
#include "lib/sys/testfiles.h"
#include "platform/cdrom.h"
#include "platform/dosfile.h"

namespace kova {
namespace {

class InstallDest : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
};

int askedkey;
int askyes() { return INSTDEST_isyes(askedkey); }

TEST_F(InstallDest, PathChecks)
{
    drive.put("OLD/a.txt", std::string("a"));
    drive.put("FILE", std::string("f"));
    struct CASE {
        const char* path;
        int code;
        const char* after;
        int failpos;
    };
    const CASE cases[] = {
        {"C:\\", INSTDEST_INVALID, "C:\\", -1},
        {"C:", INSTDEST_INVALID, "C:", -1},
        {"CX\\GAME", INSTDEST_INVALID, "CX\\GAME", -1},
        {"C:\\KOVA97\\", INSTDEST_OK, "C:\\KOVA97", -1},
        {"c:\\kova97", INSTDEST_OK, "c:\\kova97", -1},
        {"C:\\GAMES\\KOVA97", INSTDEST_INVALID, "C:\\GAMES\\KOVA97", -1},
        {"C:\\ABCDEFGHI", INSTDEST_TOOLONG, "C:\\ABCDEFGHI", 12},
        {"C:\\ABCDEFGHI.TXT", INSTDEST_TOOLONG, "C:\\ABCDEFGHI.TXT", 12},
        {"C:\\ABC.DEFG", INSTDEST_EXTENSION, "C:\\ABC.DEFG", 11},
        {"C:\\ABC.DEF", INSTDEST_OK, "C:\\ABC.DEF", -1},
        {"C:\\.ABC", INSTDEST_INVALID, "C:\\.ABC", 3},
        {"A:\\GAME", INSTDEST_FLOPPY, "A:\\GAME", -1},
        {"B:\\GAME", INSTDEST_FLOPPY, "B:\\GAME", -1},
        {"Q:\\GAME", INSTDEST_BADDRIVE, "Q:\\GAME", -1},
        {"C:\\FILE", INSTDEST_INVALID, "C:\\FILE", -1},
        {"C:\\OLD\\", INSTDEST_DECLINED, "C:\\OLD", -1},
    };
    askedkey = 'n';
    for (const CASE& c : cases) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", c.path);
        int failpos = -1;
        EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), c.code) << c.path;
        EXPECT_STREQ(path, c.after);
        EXPECT_EQ(failpos, c.failpos) << c.path;
    }
    // The checks leave nothing behind.
    EXPECT_FALSE(drive.exists("KOVA97"));
    EXPECT_FALSE(drive.exists("ABC.DEF"));

    // The overwrite question takes the language's yes-key.
    char path[256] = "C:\\OLD";
    int failpos = -1;
    ls = 1;
    askedkey = 'j';
    EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), INSTDEST_OK);
    askedkey = 'J';
    EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), INSTDEST_OK);
    askedkey = 'y';
    EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), INSTDEST_DECLINED);
}

TEST_F(InstallDest, TypingThePath)
{
    char path[256] = "C:\\KOVA";
    int cursor = 3;
    EXPECT_EQ(INSTDEST_type(path, &cursor, 'x'), 1);
    EXPECT_STREQ(path, "C:\\XKOVA");
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(INSTDEST_type(path, &cursor, '*'), 0);
    EXPECT_EQ(INSTDEST_type(path, &cursor, ' '), 0);
    EXPECT_EQ(INSTDEST_type(path, &cursor, 0xF6), 1); // ö becomes Ö
    EXPECT_STREQ(path, "C:\\X\xD6KOVA");
    std::string full(48, 'A');
    std::snprintf(path, sizeof path, "%s", full.c_str());
    cursor = 48;
    EXPECT_EQ(INSTDEST_type(path, &cursor, 'B'), 0); // the 49th character
    EXPECT_STREQ(path, full.c_str());
}

TEST_F(InstallDest, UpperCase)
{
    struct CASE {
        const char* in;
        const char* out;
    };
    const CASE cases[] = {
        {"abc\xE0\xF6\xF9\xFC", "ABC\xC0\xD6\xD9\xDC"},
        {"\xF7\xF8\xFD\xFF", "\xF7\xF8\xFD\xFF"},
        {"\x98\x94", "\x8A\x99"},
        {"Stra\xDF" "e", "STRASSE"},
        {"\xDF\xDF\xDF", "SSSSSS"},
    };
    for (const CASE& c : cases) {
        // Room for every character doubled, plus the NUL.
        char out[2 * 16 + 1];
        std::memset(out, 0x55, sizeof out);
        ToUpper(c.in, out);
        EXPECT_STREQ(out, c.out);
    }
    ToUpper("abc", nullptr);
    EXPECT_EQ(Tupper(0xDF), 'S');
    EXPECT_EQ(Tupper('q'), 'Q');
}

TEST_F(InstallDest, GroupSizes)
{
    EXPECT_EQ(CalcGroupSize(grpNeeded), 1538);
    const int mb[5] = {2, 11, 3, 33, 2};
    const GROUPITEM* lists[5] = {grpNeeded, grpInterface, grpArt, grpSpeech, grpSndEfx};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(INSTDEST_groupmb(lists[i]), mb[i]) << i;
    EXPECT_EQ(validdrive(2), 1);
    EXPECT_EQ(validdrive(16), 0);
    EXPECT_EQ(dos_getdrive(), 2);
}

// The disc's drive takes no new directory: every destination on it is a
// drive that cannot be written to, and the checks leave the disc as it was.
TEST_F(InstallDest, TheCdRomDriveCannotBeWrittenTo)
{
    namespace fs = std::filesystem;
    fs::path disc = fs::temp_directory_path() / ("kova_instdest_disc_" + std::to_string(::getpid()));
    fs::remove_all(disc);
    fs::create_directories(disc / "FEDATA");
    fs::create_directories(disc / "AUDIO" / "STRM");
    cdrom_setdisc(3, disc.c_str());
    auto listing = [&] {
        std::map<std::string, bool> names;
        for (const auto& e : fs::recursive_directory_iterator(disc))
            names[e.path().string()] = e.is_directory();
        return names;
    };
    const auto before = listing();
    for (const char* destination : {"D:\\KOVA97", "d:\\kova97\\", "D:\\FEDATA\\KOVA97", "D:\\AUDIO\\STRM\\NEW"}) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", destination);
        int failpos = -1;
        EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), INSTDEST_READONLY) << destination;
        EXPECT_EQ(listing(), before) << destination;
    }
    // The same names on a hard disk are fine.
    char path[256] = "C:\\KOVA97";
    int failpos = -1;
    EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), INSTDEST_OK);
    cdrom_reset();
    fs::remove_all(disc);
}

// A failing destination drive, set as the platform takes it: the message
// follows the critical error the check met (none for a drive that refuses
// plainly, "no disk" for one without its disk, none for a write-protected
// one, which DOS reports with error 0, a read fault for an unreadable one and
// a general failure for one that is no disk at all).
TEST_F(InstallDest, FailingDrivesGiveTheirOwnMessage)
{
    namespace fs = std::filesystem;
    fs::path e = drive.root / "e";
    fs::create_directories(e);
    struct CASE {
        const char* drive; // KOVA_DRIVE_E
        const char* fault; // KOVA_DRIVEFAULT_E
        int code;
        uint16_t critical;
    } cases[] = {
        {"e", nullptr, INSTDEST_OK, 0},
        {"e", "protect", INSTDEST_READONLY, 0},
        {"e", "full", INSTDEST_OK, 0}, // the check makes no file
        {"gone", nullptr, INSTDEST_INVALID, 2},
        {"e", "unreadable", INSTDEST_INVALID, 0x0B},
        {"plainfile", nullptr, INSTDEST_INVALID, 0x0C}, // no disk DOS can read
    };
    std::ofstream(drive.root / "plainfile") << "x";
    criterr(INSTALL_criterr);
    for (const CASE& c : cases) {
        ::setenv("KOVA_DRIVE_E", (drive.root / c.drive).c_str(), 1);
        if (c.fault)
            ::setenv("KOVA_DRIVEFAULT_E", c.fault, 1);
        dos_reset();
        dos_mapdrive(2, drive.root.c_str());
        ::unsetenv("KOVA_DRIVE_E");
        ::unsetenv("KOVA_DRIVEFAULT_E");
        critical = 0;
        char path[256] = "E:\\KOVA97";
        int failpos = -1;
        EXPECT_EQ(INSTDEST_check(path, &failpos, askyes), c.code) << c.drive << " " << (c.fault ? c.fault : "");
        EXPECT_EQ(critical, c.critical) << c.drive << " " << (c.fault ? c.fault : "");
        EXPECT_FALSE(fs::exists(e / "KOVA97")) << c.drive << " " << (c.fault ? c.fault : "");
    }
    restorecriterr();
    dos_reset();
    dos_mapdrive(2, drive.root.c_str());
}

// The drive check asks the equipment list and the drive's allocation
// information; it never changes the current drive.
TEST_F(InstallDest, ValidDrivesFollowTheEquipmentList)
{
    namespace fs = std::filesystem;
    fs::path a = fs::temp_directory_path() / ("kova_instdrives_a_" + std::to_string(::getpid()));
    fs::path b = fs::temp_directory_path() / ("kova_instdrives_b_" + std::to_string(::getpid()));
    fs::create_directories(a);
    fs::create_directories(b);
    struct CASE {
        const char* what;
        bool mapa, mapb;
        int current;
        int want[4]; // A:, B:, C:, E:
    };
    const CASE cases[] = {
        {"no floppy", false, false, 2, {0, 0, 1, 0}},
        {"one floppy", true, false, 2, {1, 0, 1, 0}},
        {"one floppy, current A:", true, false, 0, {1, 0, 1, 0}},
        {"two floppies", true, true, 2, {1, 1, 1, 0}},
        {"two floppies, current B:", true, true, 1, {1, 1, 1, 0}},
    };
    for (const CASE& c : cases) {
        dos_mapdrive(0, c.mapa ? a.c_str() : "");
        dos_mapdrive(1, c.mapb ? b.c_str() : "");
        dos_mapdrive(4, "");
        ASSERT_EQ(dos_setdrive(c.current) > 0, true);
        ASSERT_EQ(dos_getdrive(), c.current) << c.what;
        const int drives[4] = {0, 1, 2, 4};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(validdrive(drives[i]), c.want[i]) << c.what << " drive " << drives[i];
        EXPECT_EQ(validdrive(-1), 0);
        EXPECT_EQ(dos_getdrive(), c.current) << c.what;
    }
    // The equipment list names one floppy drive when only B: is there: B:
    // is then taken for the other name of A:.
    dos_mapdrive(0, "");
    dos_mapdrive(1, b.c_str());
    dos_setdrive(2);
    EXPECT_EQ(bios_equipment() & 0xC1, 0x01);
    EXPECT_EQ(validdrive(1), 0);
    dos_mapdrive(1, "");
    dos_setdrive(2);
    fs::remove_all(a);
    fs::remove_all(b);
}

} // namespace
} // namespace kova
