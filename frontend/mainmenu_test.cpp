// The main menu and the opening screen on the disc's art, driven by scripted
// mouse frames and keys on their own clock: every read of the mouse is one
// frame and moves the timer on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/compsetup.h"
#include "frontend/fetest.h"
#include "frontend/mainmenu.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/timer.h"
#include "view/art.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {
namespace {

// Ticks each frame moves the clock on, and what happens at a frame: the
// action runs once when the frame count reaches its number.
int32_t frameticks = 1;
int32_t frames = 0;
std::vector<std::pair<int32_t, std::function<void()>>> frameactions;

int menureadmouse()
{
    ticks += uint32_t(frameticks);
    frames++;
    for (auto& [at, action] : frameactions)
        if (at == frames && action)
            action();
    return fetestreadmouse();
}

// A click on the button that returns the code, starting at a frame.
void clickat(int32_t frame, int32_t code)
{
    frameactions.push_back({frame, [code] {
                                for (int32_t i = 0; i < hotspots.count; i++) {
                                    const HOTSPOT& h = hotspots.spots[i];
                                    if (h.code != code)
                                        continue;
                                    int32_t x = h.hitx + h.width / 2, y = h.hity + h.height / 2;
                                    fetestframes.push_back({x, y, 0});
                                    fetestframes.push_back({x, y, 1});
                                    fetestframes.push_back({x, y, 1});
                                    fetestframes.push_back({x, y, 0});
                                    return;
                                }
                                ADD_FAILURE() << "no button " << code;
                            }});
}

void keyat(int32_t frame, int32_t key)
{
    frameactions.push_back({frame, [key] { fetestkeys.push_back(key); }});
}

class FrontScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The disc's art, fonts and texts, read from the disc as drive C:.
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !std::filesystem::exists(std::filesystem::path(disc) / "feart"))
            GTEST_SKIP() << "needs the synthetic disc";
        fetestinit();
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        dos_setdrive(2);
        fetestshellart();
        fetestscript();
        mousehooks.readmouse = menureadmouse;
        frameticks = 1;
        frames = 0;
        frameactions.clear();
        ticks = 1000;
    }
    void TearDown() override
    {
        if (!SHELL_mousefile)
            return;
        mousehooks.readmouse = fetestreadmouse;
        FEDRAW_freeblock(SHELL_localmouse);
        FEDRAW_freeblock(SHELL_mousefile);
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth9));
        FEDRAW_freeblock(const_cast<void*>(SHELL_font_begoth11));
        FEART_freeall();
        LANG_free();
        fetestdone();
    }
};

// ---- The opening screen ----

TEST_F(FrontScreens, TheOpeningScreenStartsTheDemoAfterMoreThanTenIdleSeconds)
{
    struct CASE {
        const char* what;
        int32_t keyframe, key;
        int32_t result;
        int32_t from, to; // ticks from the start at which it ended
    };
    const int32_t right = 0x4D00;
    const CASE cases[] = {
        // Idle: 10 whole seconds stay, 11 start the demo.
        {"idle", 0, 0, 1, 1100, 1110},
        // A key at 10 s restarts the count.
        {"key at 10 s", 1000, 'x', 1, 2100, 2110},
        {"demo chosen", 50, 13, 1, 50, 60},
        {"play chosen", 50, right, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        frames = 0;
        frameactions.clear();
        fetestkeys.clear();
        if (c.keyframe)
            keyat(c.keyframe, c.key);
        if (c.key == right)
            keyat(c.keyframe + 5, 13);
        uint32_t start = ticks.load();
        EXPECT_EQ(SHELL_openingscreen(), c.result);
        int32_t took = int32_t(ticks.load() - start);
        if (c.to > 0) {
            EXPECT_GE(took, c.from);
            EXPECT_LE(took, c.to);
        } else {
            EXPECT_LT(took, 100);
        }
    }
}

// The opening screen's frame is not empty: the game's name, the trophy and
// a line on its two buttons stand in it.
TEST_F(FrontScreens, TheOpeningScreenNamesTheGameAndSaysWhatItsButtonsDo)
{
    int32_t texts = 0, pictures = 0;
    frameactions.push_back({5, [&] {
                                for (const FESPRITE& s : FE_sprites) {
                                    if (s.free || s.y < 70 || s.y > 410)
                                        continue; // the buttons and the cursor aside
                                    if (s.text && *s.text)
                                        texts++;
                                    else if (s.shape && !s.text)
                                        pictures++;
                                }
                                ASSERT_NE(LANG_text(1091), nullptr);
                            }});
    keyat(10, 13);
    EXPECT_EQ(SHELL_openingscreen(), 1);
    EXPECT_EQ(texts, 2) << "the name and the line";
    EXPECT_GE(pictures, 1) << "the trophy";
}

// The competition's team list says what ticking a team does, and what
// ticking none does.
TEST_F(FrontScreens, TheTeamListSaysWhatTickingATeamDoes)
{
    std::string shown;
    frameactions.push_back({5, [&] {
                                for (const FESPRITE& s : FE_sprites)
                                    if (!s.free && s.text)
                                        shown += std::string(s.text) + " ";
                            }});
    keyat(10, 27);
    int32_t count = 0, list[16] = {};
    COMPSETUP_pickteams(COMPSETUP_SEASON, 0, &count, list);
    for (int32_t text : {1080, 1081}) {
        ASSERT_NE(LANG_text(text), nullptr);
        // The note is wrapped: its first and last words are shown.
        std::string words = LANG_text(text);
        EXPECT_NE(shown.find(words.substr(0, words.find(' '))), std::string::npos) << words;
        EXPECT_NE(shown.find(words.substr(words.rfind(' ') + 1)), std::string::npos) << words;
    }
}

// ---- The main menu ----

TEST_F(FrontScreens, EachButtonReturnsItsShellState)
{
    for (const MAINMENUBUTTON& b : MAINMENU_buttons) {
        if (b.state == SHELL_LEAVE || b.state == SHELL_LOADED)
            continue;
        SCOPED_TRACE(b.state);
        frames = 0;
        frameactions.clear();
        fetestframes.clear();
        clickat(3, b.state);
        EXPECT_EQ(MAINMENU_run(), b.state);
        EXPECT_EQ(SHELL_quitrequest, 0);
        EXPECT_LT(frames, 60);
    }
}

TEST_F(FrontScreens, MovingTheMouseDoesNotKeepTheMenuFromTheAttractLoop)
{
    frameticks = 10;
    // The mouse moves on every frame; nothing is chosen.
    for (int32_t f = 1; f < 3200; f++)
        frameactions.push_back({f, [f] { fetestframes.push_back({100 + (f % 40), 460, 0}); }});
    uint32_t start = ticks.load();
    EXPECT_EQ(MAINMENU_run(), SHELL_ATTRACT);
    int32_t took = int32_t(ticks.load() - start);
    EXPECT_GT(took, 30000);
    EXPECT_LE(took, 30120);
}

TEST_F(FrontScreens, LoadingASavedGameEndsTheMenuOnlyWhenAGameIsLoaded)
{
    // Cancelled: the menu stays until another choice.
    int32_t asked = 0;
    static int32_t* count = nullptr;
    count = &asked;
    shellhooks.TOURN_loadsavedgame = [](int32_t filter) {
        EXPECT_EQ(filter, 0);
        ++*count;
        return -1;
    };
    clickat(3, SHELL_LOADED);
    clickat(20, SHELL_OPTIONS);
    EXPECT_EQ(MAINMENU_run(), SHELL_OPTIONS);
    EXPECT_EQ(asked, 1);
    // A season loaded: 11, and the shell goes on to the season.
    frames = 0;
    frameactions.clear();
    shellhooks.TOURN_loadsavedgame = [](int32_t) {
        SHELL_resumetype = 1;
        return 2;
    };
    clickat(3, SHELL_LOADED);
    EXPECT_EQ(MAINMENU_run(), SHELL_LOADED);
    EXPECT_EQ(SHELL_nextstate(SHELL_LOADED), SHELL_SEASON);
}

TEST_F(FrontScreens, TheQuitQuestionDecidesOnTheQuitKeyAndTheQuitButton)
{
    const int32_t f11 = keytablecode(normcode[0x57]);
    const int32_t right = 0x4D00, left = 0x4B00;
    // F11, answered with the second button (Esc): the menu stays.
    keyat(3, f11);
    keyat(10, 27);
    clickat(30, SHELL_FRIENDLY);
    EXPECT_EQ(MAINMENU_run(), SHELL_FRIENDLY);
    EXPECT_EQ(SHELL_quitrequest, 0);
    // The quit button, answered with the first button: 5 and a quit request.
    for (int32_t side : {left, right}) {
        frames = 0;
        frameactions.clear();
        fetestkeys.clear();
        SHELL_quitrequest = 0;
        clickat(3, SHELL_LEAVE);
        keyat(12, side);
        keyat(16, 13);
        clickat(40, SHELL_OPTIONS);
        int32_t r = MAINMENU_run();
        if (r == SHELL_LEAVE) {
            EXPECT_EQ(SHELL_quitrequest, 1);
            return;
        }
        EXPECT_EQ(r, SHELL_OPTIONS);
    }
    ADD_FAILURE() << "neither side confirmed the question";
}

// A question or notice is named by its text's number while it is up (the
// crawler tells them apart by it, whatever their buttons) and by none once
// it has gone. Each is answered by its second button as it opens.
TEST_F(FrontScreens, QuestionsAndNoticesAreNamedByTheirTextsWhileUp)
{
    static std::vector<int32_t> named;
    OVERLAY_setaskcallback([] {
        named.push_back(FE_screentext);
        return int32_t(1);
    });
    struct CASE {
        const char* what;
        void (*run)();
        std::vector<int32_t> texts;
    };
    const CASE cases[] = {
        {"the main menu's quit key",
         [] {
             keyat(3, keytablecode(normcode[0x57]));
             clickat(20, SHELL_OPTIONS);
             EXPECT_EQ(MAINMENU_run(), SHELL_OPTIONS);
         },
         {811}},
        {"the main menu's quit button",
         [] {
             clickat(3, SHELL_LEAVE);
             clickat(30, SHELL_OPTIONS);
             EXPECT_EQ(MAINMENU_run(), SHELL_OPTIONS);
         },
         {811}},
        {"the notice of a lost link",
         [] {
             MAINMENU_notice = 2;
             clickat(20, SHELL_OPTIONS);
             EXPECT_EQ(MAINMENU_run(), SHELL_OPTIONS);
         },
         {227}},
        {"the team list's quit key",
         [] {
             keyat(5, keytablecode(normcode[0x57]));
             keyat(20, 27);
             int32_t count = 0, list[16] = {};
             COMPSETUP_pickteams(COMPSETUP_SEASON, 0, &count, list);
         },
         {811}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        frames = 0;
        frameactions.clear();
        fetestframes.clear();
        fetestkeys.clear();
        named.clear();
        c.run();
        EXPECT_EQ(named, c.texts);
        EXPECT_EQ(FE_screentext, 0);
        EXPECT_EQ(SHELL_quitrequest, 0);
    }
    OVERLAY_setaskcallback(nullptr);
}

TEST_F(FrontScreens, TheNoticeOfALostLinkIsShownOnce)
{
    MAINMENU_notice = 2;
    keyat(5, 13); // the notice's one button
    clickat(20, SHELL_OPTIONS);
    EXPECT_EQ(MAINMENU_run(), SHELL_OPTIONS);
    EXPECT_EQ(MAINMENU_notice, 0);
}

} // namespace
} // namespace kova
