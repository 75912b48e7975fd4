// The copy screen with the keys scripted: declining creates nothing, the
// yes-key copies and leaves the destination current, Esc held stops with no
// "install.dat" written, and a destination that cannot be written is
// reported instead of counted as installed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>

#include "install/install.h"
#include "install/instcopy.h"
#include "install/instcopyscreen.h"
#include "install/instdest.h"
#include "install/instlib.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/gfx/font/text.h"
#include "install/instscreen.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "platform/cdrom.h"
#include "platform/dosfile.h"
#include "services/fefont.h"
#include "services/svctest.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::deque<int32_t> copykeys;
int32_t copykey()
{
    if (copykeys.empty())
        return ' ';
    int32_t k = copykeys.front();
    copykeys.pop_front();
    return k;
}
int copyesc;
int copyheld() { return copyesc; }

class CopyScreen : public ::testing::Test {
protected:
    fs::path drive;
    void SetUp() override
    {
        if (svcdiscdir().empty())
            GTEST_SKIP() << "needs the synthetic disc";
        svctestinit();
        fs::path base = fs::temp_directory_path();
        drive = base / ("kova_copyscreen_" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(drive);
        dos_mapdrive(2, drive.c_str());
        cdrom_setdisc(3, svcdiscdir().c_str());
        dos_setdrive(3);
        dos_chdir("\\");
        INSTALL_reset();
        INSTSCREEN_resetkit();
        INSTLIB_reset();
        FEFONT_reset();
        currentfont = FONT{};
        inittextman();
        initbuttons();
        initsliders();
        jovinitmouse();
        std::snprintf(cdpath, sizeof cdpath, "D:");
        std::snprintf(destpath, sizeof destpath, "C:\\KOVA97");
        todrive = 2;
        fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 0;
        notefnt = smallfnt = brd22 = loadfileadr("iart\\slick14.ffn", 0x20);
        FEFONT_init_font_tables();
        instkit.initart();
        instkit.getkey = copykey;
        instkit.readmouse = [] { return int32_t(0); };
        instkit.debounce = [](int) {};
        keysub(copykey);
        copykeys.clear();
        copyesc = 0;
        INSTCOPY_eschook = copyheld;
    }
    void TearDown() override
    {
        INSTSCREEN_resetkit();
        VyxPurgeCTable();
        FEFONT_reset();
        INSTCOPY_eschook = nullptr;
        dos_reset();
        if (!drive.empty())
            fs::remove_all(drive);
    }
};

TEST_F(CopyScreen, DeclineCopyAndAbort)
{
    copykeys = {'n'};
    EXPECT_EQ(copyfiles(), 13);
    EXPECT_FALSE(fs::exists(drive / "KOVA97"));

    copyesc = 1;
    copykeys = {'y', ' '};
    EXPECT_EQ(copyfiles(), 13);
    int files = 0; // none, not even install.dat: Esc was held before the first file
    for (const auto& e : fs::recursive_directory_iterator(drive / "KOVA97"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 0);

    copyesc = 0;
    copykeys = {'y', ' '};
    EXPECT_EQ(copyfiles(), 12);
    EXPECT_TRUE(fs::exists(drive / "KOVA97" / "modem"));
    char cwd[80];
    EXPECT_EQ(dos_getdrive(), 2);
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "KOVA97");
}

TEST_F(CopyScreen, AnUnwritableDestinationGoesBackToTheDestinationScreen)
{
    std::snprintf(destpath, sizeof destpath, "C:\\NO\\WHERE");
    copykeys = {'y', ' '};
    EXPECT_EQ(copyfiles(), 13);
    EXPECT_FALSE(fs::exists(drive / "NO"));
}

} // namespace
// The bar is drawn at most once a timer tick, but the full bar always: a
// copy that ends within the tick of its last picture still shows it whole.
// (The test's clock does not run: every call falls in one tick.)
TEST_F(CopyScreen, TheFullBarShowsEvenWithinOneTick)
{
    INSTCOPYSCREEN_reset();
    hiddenwindow();
    clearwindow(0);
    TotalKB = 1000;
    INSTCOPYSCREEN_bar(10, 50); // the tick's picture
    hiddenwindow();
    EXPECT_NE(readpixel(70 + 400, 205), 127u);
    INSTCOPYSCREEN_bar(100, 500);
    hiddenwindow();
    EXPECT_EQ(readpixel(70 + 400, 205), 127u);
    EXPECT_EQ(readpixel(70 + 499, 205), 127u);
}

} // namespace kova
