/*
 * Checks how the roots and options come out with and without an install file, how names become
 * paths, and how the trailer is written and verified. The fixture gives each of its tests a
 * scratch drive, which the code sees as drive C; files that PATHS_init should find have to be put
 * there first. Cases that must stop the program go through EXPECT_LIBABORT with a piece of the
 * expected message.
 */
#include "services/paths.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/testfiles.h"
#include "platform/dosfile.h"
#include "services/svctest.h"

namespace kova {
namespace {

class Paths : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    void SetUp() override { svctestinit(); }
};

TEST_F(Paths, DefaultsWithoutInstallFile)
{
    int probes = 0;
    // The lambda below captures nothing, so it reaches the local count through a static pointer.
    static int* counter;
    counter = &probes;
    servicehooks.SNDdetectcard = [] { return ++*counter, int32_t(5); };
    EXPECT_EQ(PATHS_init(), 1);
    EXPECT_EQ(probes, 1);
    EXPECT_STREQ(PATHS_localroot(), "C:");
    EXPECT_STREQ(PATHS_discroot(), "C:");
    // Drive C is 3 when A is 1, and the sixth entry is past the five options, so it reads 0.
    const int32_t want[6] = {0, 5, 0, 15, 3, 0};
    for (int n = 0; n < 6; n++)
        EXPECT_EQ(PATHS_installbyte(n), want[n]) << n;
    char path[256];
    // The file does not exist: the local probe fails, and the disc root, here the same directory,
    // supplies the path.
    EXPECT_STREQ(PATHS_make(path, "fedata\\options.dat"), "C:\\fedata\\options.dat");
    EXPECT_EQ(PATHS_ondisc(), 0);
}

TEST_F(Paths, InstalledGameReadsTheHardDiskCopyFirst)
{
    // 0xFF has to come back as -1 through the signed options, and the last byte, 4, makes the disc
    // root "D:".
    drive.put("GAMES/X/INSTALL.DAT", std::vector<uint8_t>{3, 0xFF, 1, 7, 4});
    drive.put("GAMES/X/fedata/options.dat", std::string("local"));
    // The change of directory comes before PATHS_init, which looks for the install file in the
    // current directory and takes that as the local root.
    ASSERT_EQ(dos_chdir("\\GAMES\\X"), 0);
    EXPECT_EQ(PATHS_init(), 1);
    EXPECT_STREQ(PATHS_localroot(), "C:\\GAMES\\X");
    EXPECT_STREQ(PATHS_discroot(), "D:");
    const int32_t want[6] = {3, -1, 1, 7, 4, 0};
    for (int n = 0; n < 6; n++)
        EXPECT_EQ(PATHS_installbyte(n), want[n]) << n;
    char path[256];
    EXPECT_STREQ(PATHS_make(path, "fedata\\options.dat"), "C:\\GAMES\\X\\fedata\\options.dat");
    // This file was never put on the scratch drive, so the path falls through to the disc, with no
    // check that it exists there.
    EXPECT_STREQ(PATHS_make(path, "fedata\\teams.pog"), "D:\\fedata\\teams.pog");
    EXPECT_STREQ(PATHS_makelocal(path, "fedata\\teams.pog"), "C:\\GAMES\\X\\fedata\\teams.pog");
    EXPECT_STREQ(PATHS_makedisc(path, "AUDIO/STRM", "a.asf"), "D:\\AUDIO/STRM\\a.asf");
    EXPECT_TRUE(PATHS_existslocal("fedata\\options.dat"));
    EXPECT_FALSE(PATHS_existslocal("fedata\\teams.pog"));
    EXPECT_TRUE(PATHS_exists("fedata\\options.dat"));
    char cwd[256];
    // "C:\GAMES\X" has 10 characters and no trailing separator to cut.
    EXPECT_EQ(PATHS_getcwd(cwd), 10);
    ASSERT_EQ(dos_chdir("\\"), 0);
    EXPECT_EQ(PATHS_getcwd(cwd), 3); // "C:\" before its separator goes
    EXPECT_STREQ(cwd, "C:");
    // A path that does not fit the 256-byte buffers stops the program.
    EXPECT_LIBABORT(PATHS_make(path, std::string(300, 'a').c_str()), "PATH TOO LONG");
}

TEST_F(Paths, ShortInstallFileReadsMissingBytesAsZero)
{
    drive.put("INSTALL.DAT", std::vector<uint8_t>{2, 3});
    PATHS_init();
    EXPECT_EQ(PATHS_installbyte(0), 2);
    EXPECT_EQ(PATHS_installbyte(1), 3);
    EXPECT_EQ(PATHS_installbyte(3), 0);
}

TEST_F(Paths, TrailerCheck)
{
    std::vector<uint8_t> data = {'o', 'p', 't', 'i', 'o', 'n', 's', 1, 2, 3};
    std::vector<uint8_t> file = data;
    file.insert(file.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
    // The data is 10 bytes long, so the mark fills offsets 10-13 and the CRC starts at 14.
    putle32(&file[data.size() + 4], crc16(data.data(), int32_t(data.size())));
    EXPECT_EQ(PATHS_checkcrc(file.data(), uint32_t(file.size()), 0), 1);
    EXPECT_EQ(PATHS_checkcrc(nullptr, 100, 0), 1);
    EXPECT_EQ(PATHS_checkcrc(file.data() + data.size(), 8, 0), 1); // 8 bytes: never checked
    // Ten bytes are enough to be examined, but the four at offset 2 spell "tion" instead of the
    // mark, so the data passes as having no trailer.
    EXPECT_EQ(PATHS_checkcrc(data.data(), uint32_t(data.size()), 0), 1); // no trailer
    std::vector<uint8_t> bad = file;
    bad[0] ^= 1;
    EXPECT_LIBABORT(PATHS_checkcrc(bad.data(), uint32_t(bad.size()), 0), "CRC");
    bad = file;
    // The value is little-endian, so the last byte is its highest one.
    bad[bad.size() - 1] = 1; // upper 16 bits set: never matches
    EXPECT_LIBABORT(PATHS_checkcrc(bad.data(), uint32_t(bad.size()), 0), "CRC");
}

TEST_F(Paths, SavedFilesCarryTheTrailerAndLoadChecked)
{
    PATHS_init();
    // PATHS_loadlocal has no check of its own; without this callback the damaged file further down
    // would load without an abort.
    loadfilecallback = PATHS_loadcallback;
    const char text[] = "league table";
    // With an abort flag of 0 the failed save comes back as 0 and the test can go on.
    ASSERT_EQ(PATHS_savefile("fedata\\league.sav", text, 12, 0), 0); // no directory yet
    EXPECT_FALSE(drive.exists("fedata/league.sav"));
    std::filesystem::create_directories(drive.root / "fedata");
    ASSERT_EQ(PATHS_savefile("fedata\\league.sav", text, 12, 0), 1);
    std::vector<uint8_t> saved = drive.get("fedata/league.sav");
    // 12 bytes of text plus the 8-byte trailer.
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(std::memcmp(saved.data(), text, 12), 0);
    EXPECT_EQ(std::memcmp(saved.data() + 12, "FCRC", 4), 0);
    EXPECT_EQ(getle32(saved.data() + 16), crc16(text, 12));
    EXPECT_EQ(findnamedmemblock("CRCB"), nullptr); // the staging block is gone

    uint8_t* loaded = static_cast<uint8_t*>(PATHS_loadlocal("fedata\\league.sav", 0, 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(loaded, text, 12), 0); // the trailer stays behind the data
    purgememadr(loaded);
    uint8_t into[64];
    EXPECT_EQ(PATHS_loadinto("fedata\\league.sav", into, sizeof into), into);
    EXPECT_EQ(PATHS_loadlocal("fedata\\missing.sav", 0, 0), nullptr);

    // Flips one bit in the text and leaves the trailer alone, so the stored CRC no longer fits.
    saved[3] ^= 0x20;
    drive.put("fedata/league.sav", saved);
    EXPECT_LIBABORT(PATHS_loadlocal("fedata\\league.sav", 0, 0), "CRC");
    EXPECT_LIBABORT(PATHS_loadinto("fedata\\league.sav", into, sizeof into), "CRC");
}

TEST(PathsText, UpcaseAndSlash)
{
    char a[16] = "fe\\x.dat";
    EXPECT_STREQ(PATHS_upcase(a), "FE\\X.DAT");
    char b[16] = "dir";
    EXPECT_STREQ(PATHS_addslash(b), "dir/");
    // A second call adds nothing, as the text already ends in a slash.
    EXPECT_STREQ(PATHS_addslash(b), "dir/");
    char c[16] = "";
    EXPECT_STREQ(PATHS_addslash(c), "");
}

} // namespace
} // namespace kova
