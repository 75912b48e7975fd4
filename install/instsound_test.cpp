// The sound-card screen's choices with the kit's input scripted: the
// detected card preselected for every card the machine may hold, Cancel
// returning to it, OK keeping the choice, and Test refused on None.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "install/install.h"
#include "install/instlib.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "install/instscreen.h"
#include "install/instsound.h"
#include "lib/sys/file.h"
#include "alib/cmn/sndapi.h"
#include "platform/cdrom.h"
#include "platform/cpu.h"
#include "platform/soundcard.h"
#include "platform/dosfile.h"
#include "services/fefont.h"
#include "services/svctest.h"

namespace kova {
namespace {

std::deque<int32_t> soundkeys; // key codes, one a pass
std::deque<int> soundbuttons; // button values, one a pass (-1 none)
int soundgreyed;

int32_t soundkey()
{
    if (soundkeys.empty())
        return 0;
    int32_t k = soundkeys.front();
    soundkeys.pop_front();
    return k;
}

int soundbutton()
{
    if (soundbuttons.empty())
        return 13; // a script that ran out cancels
    int b = soundbuttons.front();
    soundbuttons.pop_front();
    return b;
}

class SoundScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (svcdiscdir().empty())
            GTEST_SKIP() << "needs the synthetic disc";
        svctestinit();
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
        listfnt = smallfnt = brd22 = loadfileadr("iart\\slick14.ffn", 0x20);
        FEFONT_init_font_tables();
        instkit.initart();
        instkit.getkey = soundkey;
        instkit.readbuttons = soundbutton;
        instkit.readmouse = [] { return int32_t(0); };
        instkit.greybutton = [](int value) { soundgreyed += value == 107; };
        soundkeys.clear();
        soundbuttons.clear();
        soundgreyed = 0;
    }
    void TearDown() override
    {
        INSTSCREEN_resetkit();
        VyxPurgeCTable();
    }
};

TEST_F(SoundScreen, TheDetectedCardIsPreselectedAndCancelReturnsToIt)
{
    // Driver id found at start-up and the list row it selects.
    const int rows[7][2] = {{0, 0}, {1, 4}, {2, 5}, {3, 1}, {4, 2}, {5, 3}, {6, 6}};
    for (const auto& r : rows) {
        DDrvType = ORGDDrvType = r[0];
        GetSndSettings();
        EXPECT_EQ(soundcard, r[1]) << "driver " << r[0];
        // Two rows down and Cancel: the detected card again.
        soundkeys = {INSTKEY_DOWN, INSTKEY_DOWN, 0};
        soundbuttons = {-1, -1, 13};
        getsndcard();
        EXPECT_EQ(soundcard, r[1]) << "driver " << r[0];
        EXPECT_EQ(DDrvType, r[0]);
        // One row down and OK: that card is kept.
        soundkeys = {INSTKEY_DOWN, 0};
        soundbuttons = {-1, 12};
        getsndcard();
        EXPECT_EQ(soundcard, (r[1] + 1) % 7) << "driver " << r[0];
    }
    // Autodetect after another choice goes back to the detected card.
    ORGDDrvType = 5;
    GetSndSettings();
    soundkeys = {INSTKEY_HOME, 0, 0};
    soundbuttons = {-1, 140, 12};
    getsndcard();
    EXPECT_EQ(soundcard, 3);
    EXPECT_EQ(DDrvType, 5);
}

TEST_F(SoundScreen, NoneGreysTestAndTestThenDoesNothing)
{
    ORGDDrvType = 0;
    GetSndSettings();
    soundbuttons = {107, 12};
    getsndcard();
    EXPECT_GT(soundgreyed, 0);
    EXPECT_EQ(INSTSOUND_handle, -1);
    EXPECT_EQ(DDrvType, 0);
}

TEST_F(SoundScreen, WithoutTheMusicFileTheTestPlaysNothingAndReturns)
{
    platform_resetcpu();
    setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
    soundcard_attachkind(SOUNDCARD_SB16);
    DDrvType = 5;
    std::snprintf(cdpath, sizeof cdpath, "C:"); // no AUDIO\STRM here
    testing::internal::CaptureStdout();
    EXPECT_EQ(INSTSOUND_test(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(INSTSOUND_handle, -1);
    EXPECT_NE(out.find("SNDinit 0 drive 5"), std::string::npos) << out;
    EXPECT_NE(out.find("not found"), std::string::npos) << out;
    SNDrestore();
    unsetenv("BLASTER");
}

} // namespace
} // namespace kova
