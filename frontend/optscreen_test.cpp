// The options screen and the pre-match loading screen on the disc's art,
// fonts and texts (a copy on a scratch drive C:, so that saving writes
// there), driven by scripted mouse frames on their own clock. The shown
// frames are kept as PNGs in "shots" under the test's working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "frontend/feart.h"
#include "frontend/fetest.h"
#include "frontend/optscreen.h"
#include "frontend/prematch.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "platform/dosfile.h"
#include "platform/video.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/teamdb.h"

namespace kova {
namespace {

// Counts mouse reads; the frame numbers in the tests' scripts are values of this counter.
int32_t frames = 0;
std::vector<std::pair<int32_t, std::function<void()>>> frameactions;
std::map<std::string, void*> fonts;

// Stands in for the mouse and drives the script. Each read advances the tick clock by 2, so waits
// pass without real time. Actions run before the read, so mouse frames they queue are there for
// it. An action mustn't add to frameactions, since the loop is walking that vector.
int screenreadmouse()
{
    ticks += 2;
    frames++;
    for (auto& [at, action] : frameactions)
        if (at == frames && action)
            action();
    return fetestreadmouse();
}

// Loads a font on first use and keeps it, so repeated requests get the same pointer; TearDown
// frees them.
const void* testfont(const char* name)
{
    auto it = fonts.find(name);
    if (it != fonts.end())
        return it->second;
    void* f = FEDRAW_loaddata(FEDRAW_artpath((std::string(name) + ".ffn").c_str()), 0x20);
    fonts[name] = f;
    return f;
}

// The middle of the button that returns the code.
bool buttoncentre(int32_t code, int32_t* x, int32_t* y)
{
    // Searches the hotspots of the page shown at that moment, so one code can mean different
    // buttons on the two pages. Slider hotspots are passed over.
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.code == code && !h.slider) {
            *x = h.hitx + h.width / 2;
            *y = h.hity + h.height / 2;
            return true;
        }
    }
    return false;
}

void clickat(int32_t frame, int32_t code)
{
    // The button is looked up when the frame arrives, not when the click is scheduled, because the
    // screen hasn't built its hotspots by then.
    frameactions.push_back({frame, [code] {
                                int32_t x = 0, y = 0;
                                if (!buttoncentre(code, &x, &y)) {
                                    ADD_FAILURE() << "no button " << code;
                                    return;
                                }
                                // The pointer first rests on the button, then is held for two
                                // reads and released for two, which makes a press and a release
                                // visible to the loop.
                                for (int32_t b : {0, 1, 1, 0, 0})
                                    fetestframes.push_back({x, y, b});
                            }});
}

void at(int32_t frame, std::function<void()> action) { frameactions.push_back({frame, std::move(action)}); }

std::string shotdir()
{
    std::filesystem::path dir = std::filesystem::current_path() / "shots";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void shoot(const char* name)
{
    std::string path = shotdir() + "/" + name + ".png";
    EXPECT_EQ(video_savepng(path.c_str()), 1) << path;
}

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own copy of the disc's two folders as the current drive, with no options
// file, default options and language 0, and starts the scripted clock afresh.
class Screens : public ::testing::Test {
protected:
    // Stays empty if SetUp skips; TearDown, which runs even then, uses that to know there is
    // nothing to undo.
    std::filesystem::path root;
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !std::filesystem::exists(std::filesystem::path(disc) / "feart"))
            GTEST_SKIP() << "needs the synthetic disc";
        // The process number keeps test processes running at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() / ("kova_screens_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        for (const char* d : {"feart", "fedata"})
            std::filesystem::copy(std::filesystem::path(disc) / d, root / d, std::filesystem::copy_options::recursive);
        // The tests take the file's presence as the sign of a save, so a copied one must not
        // remain.
        std::filesystem::remove(root / "fedata" / "options.dat");
        fetestinit();
        dos_mapdrive(2, root.c_str());
        dos_setdrive(2);
        PATHS_init();
        OPTIONS_clear();
        OPTIONS_reset();
        LANG_init(0);
        fonts.clear();
        fehooks.SHELL_font = testfont;
        fetestscript();
        mousehooks.readmouse = screenreadmouse;
        frames = 0;
        frameactions.clear();
        ticks = 1000;
    }
    void TearDown() override
    {
        if (root.empty())
            return;
        mousehooks.readmouse = fetestreadmouse;
        // The cached fonts are freed before fetestdone ends the test set-up they were loaded
        // under.
        for (auto& [name, f] : fonts)
            FEDRAW_freeblock(f);
        fonts.clear();
        FEART_freeall();
        LANG_free();
        fetestdone();
        // The drive mapping is dropped before the folder it points to is deleted.
        dos_reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path optionsfile() const { return root / "fedata" / "options.dat"; }
};

TEST_F(Screens, OkWithoutAChangeWritesNothing)
{
    // No file: none appears.
    clickat(5, 11);
    EXPECT_EQ(OPTIONS_screen(), 0);
    EXPECT_FALSE(std::filesystem::exists(optionsfile()));
    // A file of another time: its bytes and its time stay.
    ASSERT_EQ(OPTIONS_save(), 1);
    // 400 days back, so a rewrite with identical bytes would still show in the file's time.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(optionsfile(), old);
    std::string before = slurp(optionsfile());
    // The counter has run on through the first visit; without a restart the action for frame 5
    // would never come due.
    frames = 0;
    frameactions.clear();
    clickat(5, 11);
    // One frame ahead of the click, while the page is still up.
    at(4, [] { shoot("options"); });
    OPTIONS_screen();
    EXPECT_EQ(slurp(optionsfile()), before);
    EXPECT_EQ(std::filesystem::last_write_time(optionsfile()), old);
}

TEST_F(Screens, CancelAfterALanguageChangeRestoresTheTexts)
{
    std::string english = LANG_text(545);
    // Choosing another language also switches the commentary off, so cancel has a second option to
    // put back.
    int32_t commentary = OPTIONS_get(OPT_COMMENTARY);
    std::string during;
    int32_t language = -1;
    // The title is a picture in the language's own art: it changes with the
    // language at once, not only when the screen opens again.
    auto picture = [] {
        SHAPE* s = FEART_lxshapes[0];
        if (!s)
            return std::string();
        const uint8_t* p = shapepixels(s);
        std::string bytes(reinterpret_cast<const char*>(p), size_t(shapewidth(s) * shapeheight(s)));
        // Size and a hash of the pixels together, so a title of the same size but other content
        // also counts as changed.
        return std::to_string(shapewidth(s)) + "x" + std::to_string(shapeheight(s)) + "/" +
               std::to_string(std::hash<std::string>{}(bytes));
    };
    std::string title, titleduring;
    // The order matters: the old title is recorded at 3, the row is clicked at 5, the new texts
    // and title are read at 20, and cancel follows at 22. The lambdas may refer to locals because
    // they run inside OPTIONS_screen.
    at(3, [&] { title = picture(); });
    // Hotspot 6 with the list at its top is option 3 in the order table.
    clickat(5, 6); // the language row
    at(20, [&] {
        during = LANG_text(545);
        language = LANG_current();
        titleduring = picture();
        shoot("options_language");
    });
    clickat(22, 10);
    OPTIONS_screen();
    EXPECT_NE(language, 0);
    EXPECT_NE(during, english) << "the new language's texts at once";
    EXPECT_FALSE(title.empty());
    EXPECT_NE(titleduring, title) << "the new language's title at once";
    EXPECT_EQ(LANG_current(), 0);
    EXPECT_EQ(std::string(LANG_text(545)), english);
    EXPECT_EQ(OPTIONS_get(OPT_LANGUAGE), 0);
    EXPECT_EQ(OPTIONS_get(OPT_COMMENTARY), commentary);
    EXPECT_FALSE(std::filesystem::exists(optionsfile()));
}

TEST_F(Screens, AVolumeDraggedPastTheBarsEndStaysBelowAHundred)
{
    // The music volume is the second row; its bar lies in the second value
    // box, 9 pixels down.
    at(5, [] {
        SHAPE* box = FEART_shapes[26];
        SHAPE* bar = FEART_shapes[33];
        // The start lies 4 pixels inside the bar both ways, since the bar begins 4 pixels into the
        // box.
        int32_t x = shapeposx(FEART_shapes[25]) + 8, y = shapeposy(box) + 9 + 4;
        int32_t end = shapeposx(FEART_shapes[25]) + 4 + shapewidth(bar) + 60;
        // The pointer rests, presses, moves 40 pixels, then goes 60 past the bar's end. The step
        // 40 pixels down leaves the bar with the button held, which must not end the drag.
        for (FETESTFRAME f : {FETESTFRAME{x, y, 0}, {x, y, 1}, {x, y, 1}, {x + 40, y, 1}, {end, y, 1}, {end, y, 1},
                              {end, y + 40, 1}, {end, y + 40, 0}, {end, y + 40, 0}})
            fetestframes.push_back(f);
    });
    at(30, [] { shoot("options_drag"); });
    clickat(32, 11);
    OPTIONS_screen();
    // The highest value a drag can give comes from the last pixel of the knob's travel: (span - 1)
    // * 100 / span, always below 100.
    int32_t span = shapewidth(FEART_shapes[33]) - shapewidth(FEART_shapes[34]);
    EXPECT_EQ(OPTIONS_get(OPT_MUSICVOLUME), (span - 1) * 100 / span);
    EXPECT_LT(OPTIONS_get(OPT_MUSICVOLUME), 100);
    ASSERT_TRUE(std::filesystem::exists(optionsfile())) << "a changed record is saved";
    // The value in memory is overwritten first, so the last check can pass only if loading reads
    // it back from the file.
    OPTIONS_setraw(OPT_MUSICVOLUME, 0);
    OPTIONS_load();
    EXPECT_EQ(OPTIONS_get(OPT_MUSICVOLUME), (span - 1) * 100 / span);
}

// A travel of 126 covers the start, a pointer left of it, the middle and the far end. A knob as
// wide as the bar or wider gives 0, and the tiny travel of 2 gives 1 * 100 / 2 = 50.
TEST(OptionsDrag, VolumeIsClampedAndGuarded)
{
    struct {
        int32_t x, left, bar, knob, volume;
    } cases[] = {
        {100, 100, 140, 14, 0},  {50, 100, 140, 14, 0},   {163, 100, 140, 14, 50},
        {225, 100, 140, 14, 99}, {900, 100, 140, 14, 99}, {150, 100, 14, 14, 0},
        {150, 100, 10, 14, 0},   {101, 100, 3, 1, 50},
    };
    for (auto c : cases)
        EXPECT_EQ(OPTSCREEN_dragvolume(c.x, c.left, c.bar, c.knob), c.volume)
            << c.x << " on " << c.bar << "/" << c.knob;
}

TEST_F(Screens, DownFromTheLastRowScrollsToTheEndThenTheJoystickButton)
{
    int32_t topseen = -1, focusafter = -1;
    // Seven presses go from the first to the last visible row, and twelve more scroll the top from
    // 0 to 12. They come every fourth frame, the last at 3 + 4 * 18 = 75, well before the check at
    // 90.
    for (int i = 0; i < 7 + 12; i++)
        at(3 + 4 * i, [] { fetestkeys.push_back(0x5000); });
    at(90, [&] { topseen = optscreen.top; });
    // The twentieth press finds the list at its end and should move the focus instead of
    // scrolling.
    at(91, [] { fetestkeys.push_back(0x5000); });
    at(100, [&] {
        focusafter = FE_currenthotspot();
        shoot("options_bottom");
    });
    clickat(102, 10);
    OPTIONS_screen();
    EXPECT_EQ(topseen, 12);
    EXPECT_EQ(focusafter, 8) << "the joystick button";
}

TEST_F(Screens, TheJoystickPageWithoutSticksLeavesThePageAsItWas)
{
    std::vector<uint32_t> before, after;
    int w = 0, h = 0;
    clickat(5, 8);
    at(40, [&] {
        shoot("options_joystick");
        video_shown(before, w, h);
    });
    // On this page code 0 is the first calibrate button, not the first option row.
    clickat(42, 0); // calibrate stick 1: there is none
    at(60, [&] { video_shown(after, w, h); });
    // Escape is the key of the joystick page's button with code 5 and brings the main page back.
    at(62, [] { fetestkeys.push_back(27); });
    at(70, [] { shoot("options_back"); });
    clickat(72, 10);
    OPTIONS_screen();
    ASSERT_EQ(before.size(), 640u * 480u);
    ASSERT_EQ(after.size(), before.size());
    // The stick's picture and the title show as they were (the click only
    // moved the focus).
    for (int y = 60; y < 330; y++)
        for (int x = 200; x < 440; x++)
            ASSERT_EQ(after[size_t(y * 640 + x)], before[size_t(y * 640 + x)]) << x << "," << y;
    // The cancel click is scheduled for frame 72, so a lower count would mean the screen ended
    // before the script did.
    EXPECT_GT(frames, 72) << "back on the main page, then cancelled";
}

TEST_F(Screens, LoadingScreenShowsBothTeamsAndTheirBars)
{
    // Builds a team with the given rating in five of its bytes and points the match set-up at
    // them. A rating of -1 is stored as byte 255.
    auto side = [](int32_t s, const char* name, int8_t rating) {
        MATCHSQUAD& q = matchsquad[s];
        std::memset(q.team.bytes, 0, sizeof q.team.bytes);
        putle32(q.team.bytes, uint32_t(70 + s));
        for (int32_t b : {22, 23, 24, 25, 30})
            q.team.bytes[b] = uint8_t(rating);
        q.team.longname = q.team.mediumname = q.team.shortname = name;
        q.league = 1;
        matchsetup.side[s].team = q.team.bytes;
    };
    MATCHSETUP_reset();
    matchsetup.gametype = GAME_FRIENDLY;
    side(0, "Brightwater Rovers", 6);
    side(1, "Calder Vale \xA5", -1);
    PREMATCH_loadingscreen(0);
    shoot("prematch");
    std::vector<uint32_t> six;
    int w = 0, h = 0;
    ASSERT_EQ(video_shown(six, w, h), 1);
    ASSERT_EQ(w, 640);
    // Rating 0 on side 0: the shortest bar leaves the left part of row 0's
    // bar empty; rating 6 filled it. Side 1's -1 draws the longest bar, as
    // 15 does.
    side(0, "Brightwater Rovers", 0);
    side(1, "Calder Vale", 15);
    PREMATCH_loadingscreen(0);
    std::vector<uint32_t> zero;
    ASSERT_EQ(video_shown(zero, w, h), 1);
    // Loaded after both screens have been captured, just to learn where the bars lie. The
    // positions are copied into locals before the block is freed.
    void* art = FEDRAW_loadart("misc\\b4game.fsh", FEART_shapes, 50, 0);
    int32_t x16 = shapeposx(FEART_shapes[16]) + 2, x17 = shapeposx(FEART_shapes[17]);
    int32_t x33 = shapeposx(FEART_shapes[33]) + shapewidth(FEART_shapes[33]) - 2;
    FEDRAW_freeblock(art);
    ASSERT_LT(x16, x17);
    // Both checks sample single pixels on this one line, at places found from the bar art's own
    // positions.
    int32_t y = 298 + 5;
    EXPECT_NE(six[size_t(y * 640 + x16)], zero[size_t(y * 640 + x16)]) << "bar 16 against bar 17";
    EXPECT_EQ(six[size_t(y * 640 + x33)], zero[size_t(y * 640 + x33)]) << "-1 and 15: the longest bar both";
}

} // namespace
} // namespace kova
