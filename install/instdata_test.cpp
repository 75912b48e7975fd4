/*
 * Checks the option file on a scratch drive: the bytes makedata writes are compared exactly, then
 * read back both by the path service and by ReadSetup. Damaged and short files test the range
 * repairs. Further cases cover the source and destination found at start-up and the answers to
 * critical errors. The options are globals, so they are reset or set anew between steps.
 */
#include "install/instdata.h"

#include <gtest/gtest.h>

#include <vector>

#include "install/install.h"
#include "install/instdest.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "services/paths.h"
#include "services/svctest.h"

namespace kova {
namespace {

class InstallData : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        svctestinit();
        // Other tests may leave these set, and makedata turns them into a byte.
        fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 0;
    }
};

TEST_F(InstallData, RowsAndDriversConvertBothWays)
{
    const int drivers[7] = {0, 3, 4, 5, 1, 2, 6};
    for (int row = 0; row < 7; row++) {
        EXPECT_EQ(INSTDATA_rowdriver(row), drivers[row]);
        EXPECT_EQ(INSTDATA_driverrow(drivers[row]), row);
    }
    EXPECT_EQ(INSTDATA_rowdriver(7), 0);
    EXPECT_EQ(INSTDATA_driverrow(-1), 0);
    EXPECT_EQ(INSTDATA_driverrow(7), 0);
}

TEST_F(InstallData, WrittenAsChosenAndReadBackByTheGame)
{
    struct CASE {
        int language, row, pad, interface, art, speech, sfx;
        const char* source;
        std::vector<uint8_t> bytes;
    };
    // The second case traced: row 4 is driver 1, interface and speech add up to 1 + 4 = 5, and the
    // lower-case d gives drive 4.
    const CASE cases[] = {
        {0, 1, 0, 0, 0, 0, 0, "D:", {0, 3, 0, 0, 4}},
        {1, 4, 1, 1, 0, 1, 0, "d:", {1, 1, 1, 5, 4}},
        {5, 5, 0, 1, 1, 1, 1, "E:\\SETUP", {5, 2, 0, 15, 5}},
    };
    for (const CASE& c : cases) {
        ls = int16_t(c.language);
        soundcard = int16_t(c.row);
        VyxController = uint32_t(c.pad);
        fInstInterface = c.interface;
        fInstArt = c.art;
        fInstSpeech = c.speech;
        fInstSndEfx = c.sfx;
        std::snprintf(cdpath, sizeof cdpath, "%s", c.source);
        ASSERT_EQ(makedata("C:\\NOWHERE"), 0) << "a failed write is reported";
        // makedata does not create the directory, so a file put there makes GAME first.
        drive.put("GAME/x", std::string("x"));
        ASSERT_EQ(makedata("C:\\GAME"), 1);
        EXPECT_EQ(drive.get("GAME/install.dat"), c.bytes);
        // The game reads it from its current directory.
        ASSERT_EQ(dos_chdir("C:\\GAME"), 0);
        PATHS_reset();
        PATHS_init();
        for (int n = 0; n < 5; n++)
            EXPECT_EQ(PATHS_installbyte(n), c.bytes[size_t(n)]) << n;
        ASSERT_EQ(dos_chdir("C:\\"), 0);
        // And the installer reads back what it wrote.
        INSTALL_reset();
        ASSERT_EQ(ReadSetup("C:\\GAME\\install.dat"), 1);
        EXPECT_EQ(ls, c.language);
        EXPECT_EQ(soundcard, c.row);
        EXPECT_EQ(VyxController, uint32_t(c.pad));
    }
}

TEST_F(InstallData, ReadingRepairsBadBytesAndKeepsMissingOnes)
{
    // 200 is -56 as int8_t, so it fails the lower bound; 0xFF is masked to 0x0F rather than
    // replaced, and drive 0 becomes 4.
    drive.put("BAD.DAT", std::vector<uint8_t>{9, 200, 7, 0xFF, 0});
    ASSERT_EQ(ReadSetup("C:\\BAD.DAT"), 1);
    EXPECT_EQ(InstallOptions.Language, 0);
    EXPECT_EQ(InstallOptions.SoundCard, 0);
    EXPECT_EQ(InstallOptions.GravisPad, 0);
    EXPECT_EQ(InstallOptions.InstalledParts, 0x0F);
    EXPECT_EQ(InstallOptions.CDDrive, 4);

    INSTALL_reset();
    drive.put("SHORT.DAT", std::vector<uint8_t>{2, 3, 1});
    ASSERT_EQ(ReadSetup("C:\\SHORT.DAT"), 1);
    EXPECT_EQ(ls, 2);
    EXPECT_EQ(soundcard, 1); // driver 3, Sound Blaster
    EXPECT_EQ(VyxController, 1u);
    EXPECT_EQ(InstallOptions.InstalledParts, 0);
    EXPECT_EQ(InstallOptions.CDDrive, 4);

    INSTALL_reset();
    // Set by hand so that the check shows a failed open changes nothing.
    ls = 3;
    EXPECT_EQ(ReadSetup("C:\\NONE.DAT"), 0);
    EXPECT_EQ(ls, 3);
}

TEST_F(InstallData, StartFromTheDiscOrAnInstalledDirectory)
{
    // No directory in the name, then one of 1103 characters: both are refused.
    EXPECT_EQ(INSTALL_setsource("INSTALL"), 0);
    EXPECT_EQ(INSTALL_setsource(std::string(1100, 'a').insert(0, "D:\\").c_str()), 0);
    ASSERT_EQ(INSTALL_setsource("D:\\SETUP\\INSTALL.EXE"), 1);
    EXPECT_STREQ(cdpath, "D:\\SETUP");

    // From the disc: the default destination, the detected card's row.
    ASSERT_EQ(INSTALL_setsource("C:\\INSTALL.EXE"), 1);
    // Driver 5 stands in row 3 of the list, so soundcard becomes 3.
    DDrvType = 5;
    getdefdest();
    EXPECT_STREQ(destpath, "C:\\KOVA97");
    EXPECT_EQ(soundcard, 3);
    // CDDrive counts A as 1 and todrive counts it as 0, so C is 3 in one and 2 in the other.
    EXPECT_EQ(InstallOptions.CDDrive, 3);
    EXPECT_EQ(todrive, 2);

    // From an installed directory: that directory, the file's options, and
    // the disc drive's root as the source.
    drive.put("KOVA97/INSTALL.DAT", std::vector<uint8_t>{1, 1, 1, 15, 4});
    ASSERT_EQ(INSTALL_setsource("C:\\KOVA97\\INSTALL.EXE"), 1);
    getdefdest();
    EXPECT_STREQ(destpath, "C:\\KOVA97");
    EXPECT_STREQ(cdpath, "D:");
    EXPECT_EQ(ls, 1);
    EXPECT_EQ(soundcard, 4);
    EXPECT_EQ(VyxController, 1u);
    EXPECT_EQ(InstallOptions.CDDrive, 4);
}

TEST_F(InstallData, CriticalErrorAnswers)
{
    // The answer follows the first argument's bits: 3 with 0x0800 and 0x2000, 0 with 0x2000 alone,
    // 2 with neither. critical takes 2 from 0x102.
    EXPECT_EQ(criterrhandler(0x0800 | 0x2000, 0x102, nullptr), 3);
    EXPECT_EQ(critical, 2);
    EXPECT_EQ(criterrhandler(0x2000, 11, nullptr), 0);
    EXPECT_EQ(criterrhandler(0, 0x0C, nullptr), 2);
    EXPECT_EQ(critical, 0x0C);
}

} // namespace
} // namespace kova
