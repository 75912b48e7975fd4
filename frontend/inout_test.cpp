// The indoor or outdoor choice alone on the disc's art, driven by scripted
// keys: every choice waits for its command to come back through the link's
// loopback (the timer's link tick runs once a frame here).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "frontend/fetest.h"
#include "frontend/inout.h"
#include "frontend/shell.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "view/art.h"
#include "platform/dosfile.h"
#include "platform/video.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {
namespace {

int32_t frames = 0;
std::vector<std::pair<int32_t, std::function<void()>>> frameactions;

int inoutreadmouse()
{
    ticks += 1;
    frames++;
    LINK_timertick();
    for (auto& [at, action] : frameactions)
        if (at == frames && action)
            action();
    return fetestreadmouse();
}

void at(int32_t frame, std::function<void()> action) { frameactions.push_back({frame, std::move(action)}); }

class InOut : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !std::filesystem::exists(std::filesystem::path(disc) / "feart"))
            GTEST_SKIP() << "needs the synthetic disc";
        if (!std::filesystem::exists(std::filesystem::path(disc) / "feart/iod/friendly/topleft.pog"))
            GTEST_SKIP() << "the disc has no animations of this screen yet";
        fetestinit();
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        dos_setdrive(2);
        PATHS_init();
        LANG_init(0);
        SHELL_font_begoth9 = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
        SHELL_font_begoth11 = FEDRAW_loaddata(FEDRAW_artpath("begoth11.ffn"), 0x20);
        SHELL_font_begoth16 = SHELL_font_begoth11;
        SHELL_font_broadb13 = SHELL_font_begoth11;
        fetestscript();
        mousehooks.readmouse = inoutreadmouse;
        frames = 0;
        frameactions.clear();
        ticks = 1000;
        ASSERT_EQ(LINK_init(), 1);
        INOUT_indoor = 0;
        dir = std::filesystem::current_path().string() + "/screens";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (!SHELL_font_begoth9)
            return;
        LINK_shutdown();
        mousehooks.readmouse = fetestreadmouse;
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth9));
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth11));
        SHELL_font_begoth9 = SHELL_font_begoth11 = SHELL_font_begoth16 = SHELL_font_broadb13 = nullptr;
        FEART_freeall();
        LANG_free();
        fetestdone();
    }
};

TEST_F(InOut, AloneEachChoiceEndsOnceItsCommandIsBack)
{
    struct CASE {
        const char* what;
        int32_t focus; // the button Enter is pressed on (0 back)
        int32_t result, indoor;
    } const cases[] = {
        {"back", 0, INOUT_BACK, 1}, // back leaves the flag as it was
        {"indoor", 1, INOUT_INDOOR, 1},
        {"outdoor", 2, INOUT_OUTDOOR, 0},
    };
    for (CASE c : cases) {
        frames = 0;
        frameactions.clear();
        fetestkeys.clear();
        INOUT_indoor = c.focus == 0 ? 1 : c.indoor ? 0 : 1;
        at(5, [c] {
            FE_sethotspotfocus(c.focus, 0);
            fetestkeys.push_back(13);
        });
        if (c.focus == 1)
            at(4, [this] { video_savepng((dir + "/inout.png").c_str()); });
        EXPECT_EQ(INOUT_run(21), c.result) << c.what;
        EXPECT_EQ(INOUT_indoor, c.indoor) << c.what;
        // Pressed at frame 5, the command is back at the next pass at the earliest.
        EXPECT_GT(frames, 5) << c.what << ": ended before the command came back";
    }
    // Esc is the back button's key.
    frames = 0;
    frameactions.clear();
    at(3, [] { fetestkeys.push_back(27); });
    EXPECT_EQ(INOUT_run(21), INOUT_BACK);
    EXPECT_EQ(SHELL_quitrequest, 0);
}

// The competitions' choices (league, tournament, play-off) run on their own
// art as the friendly's does: each screen draws, and indoor comes back.
TEST_F(InOut, EveryScreenDrawsItsOwnArtAndChooses)
{
    std::vector<std::vector<uint8_t>> pages;
    for (int32_t screen = 21; screen <= 24; screen++) {
        frames = 0;
        frameactions.clear();
        fetestkeys.clear();
        INOUT_indoor = 0;
        at(4, [&pages] { pages.push_back(fetestpage()); });
        at(5, [] {
            FE_sethotspotfocus(1, 0);
            fetestkeys.push_back(13);
        });
        EXPECT_EQ(INOUT_run(screen), INOUT_INDOOR) << screen;
        EXPECT_EQ(INOUT_indoor, 1) << screen;
    }
    ASSERT_EQ(pages.size(), 4u);
    for (size_t i = 0; i < pages.size(); i++) {
        EXPECT_GT(std::set<uint8_t>(pages[i].begin(), pages[i].end()).size(), 8u) << 21 + i << " is blank";
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(pages[i], pages[j]) << 21 + i << " looks like " << 21 + j;
    }
}

// The screen's text ramps find their colours in its own palette: every
// colour of the palette, looked up while the screen is up, is answered by an
// entry of that very colour.
TEST_F(InOut, NearestColoursComeFromTheScreensPalette)
{
    int32_t wrong = -1;
    at(3, [&wrong] {
        uint32_t argb[256];
        gettgapalette(0, 256, argb);
        wrong = 0;
        for (int32_t i = 0; i < 240; i += 7) {
            const uint32_t found = getcurrentpalcolour(argb[i]);
            // The table's cells are 5 bits a channel: within one step.
            bool near = found <= 255;
            for (int32_t shift = 0; near && shift < 24; shift += 8)
                near = std::abs(int32_t(argb[found] >> shift & 0xFF) - int32_t(argb[i] >> shift & 0xFF)) < 8;
            if (!near)
                wrong++;
        }
        fetestkeys.push_back(27);
    });
    EXPECT_EQ(INOUT_run(21), INOUT_BACK);
    EXPECT_EQ(wrong, 0);
}

TEST_F(InOut, AConfirmedQuitEndsAtOnce)
{
    const int32_t f11 = keytablecode(normcode[0x57]);
    at(3, [f11] { fetestkeys.push_back(f11); });
    at(8, [] { fetestkeys.push_back(0x4D00); }); // from no over to yes
    at(10, [] { fetestkeys.push_back(13); });
    EXPECT_EQ(INOUT_run(21), INOUT_QUIT);
    EXPECT_EQ(SHELL_quitrequest, 1);
}

TEST(InOutNames, ScreenWords)
{
    EXPECT_STREQ(INOUT_screenword(21), "friendly");
    EXPECT_STREQ(INOUT_screenword(22), "league");
    EXPECT_STREQ(INOUT_screenword(23), "tourname");
    EXPECT_STREQ(INOUT_screenword(24), "playoff");
    EXPECT_STREQ(INOUT_screenword(99), "friendly");
}

} // namespace
} // namespace kova
