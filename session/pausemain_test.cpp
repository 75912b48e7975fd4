// The main list and the leave-match confirmation drawn over a match frame on
// the synthetic disc's art, in two languages, kept as PNGs under the build
// folder and read back with a stock PNG reader.
#include "session/pausemain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "lib/gfx/font/font.h"
#include "lib/sys/timer.h"
#include "engine/match.h"
#include "session/controls.h"
#include "session/hudtest.h"
#include "session/pause.h"
#include "view/art.h"
#include "services/lang.h"

namespace kova {
namespace {

class MainListFrame : public HudFrame {};

// The start menu's line: the match kicks off on Resume where the computer
// kicks off; where players at controllers do, it names the button they
// press after it (the keys where this machine's keyboard is the side's one
// controller, else fire).
TEST(MainList, TheStartMenuSaysHowTheKickOffIsTaken)
{
    const int32_t ONRESUME = 1163, FIRE = 1169, KEYS = 1156;
    struct SLOT {
        int32_t machine, device, side;
    };
    struct {
        int32_t team;
        std::vector<SLOT> slots;
        int32_t text;
    } cases[] = {
        {0, {}, ONRESUME},
        {1, {{0, DEVICE_KEYBOARD, 0}}, ONRESUME}, // the other side kicks off
        {0, {{0, DEVICE_KEYBOARD, 0}}, KEYS},
        {0, {{0, DEVICE_KEYBOARD, 0}, {0, DEVICE_STICK, 0}}, FIRE},
        {0, {{0, DEVICE_STICK, 0}}, FIRE},
        {0, {{0, DEVICE_MOUSE, 0}}, FIRE},
        {0, {{1, DEVICE_KEYBOARD, 0}}, FIRE}, // another machine's keyboard
        {1, {{0, DEVICE_KEYBOARD, 0}, {1, DEVICE_STICK, 1}}, FIRE},
        {0, {{0, DEVICE_KEYBOARD, 2}}, ONRESUME}, // a controller not playing
        {-1, {{0, DEVICE_KEYBOARD, 0}}, ONRESUME},
    };
    const MATCHSTATE saved = matchstate;
    for (const auto& c : cases) {
        CONTROLS_reset();
        controls.ownmachine = 0;
        int32_t position = 0;
        for (size_t i = 0; i < c.slots.size(); i++)
            controlslots[i] = CONTROLSLOT{c.slots[i].machine, c.slots[i].device, c.slots[i].side, 0, 0, 0, 0,
                                          position++};
        matchstate.restartteam = c.team;
        EXPECT_EQ(PAUSE_kickofftext(), c.text) << "team " << c.team << ", " << c.slots.size() << " controllers";
    }
    matchstate = saved;
    CONTROLS_reset();
}

TEST_F(MainListFrame, TheListAndTheConfirmationOverAMatchFrame)
{
    const std::string bare = write(VIEWHOST_frame(1), "mainlist_bare");
    PAUSE_clear();
    PAUSE_resethooks();
    matchstate.phase = 12;
    PAUSE_init();
    PAUSE_remapart();
    ASSERT_NE(pauseart.arrows[4], nullptr);
    ASSERT_NE(pauseart.balls[3], nullptr);
    ASSERT_NE(pauseart.records[8], nullptr);
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
    pausestate.owner = 0;
    pausepointer.shape = pauseart.arrows[4];
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        // The list as the open-menu key opens it, before kick-off.
        pausestate.screen = PAUSESCREEN_MAINLIST;
        pausestate.current = &pausescreens[1];
        PAUSE_mainlistinit();
        ASSERT_EQ(pausemain.count, 7);
        const int32_t x = 249 - pausemain.halfwidest, w = pausemain.widest + 141;
        pngs.push_back({write(VIEWHOST_frame(1), "mainlist_lang" + std::to_string(language)),
                        std::to_string(x) + ",116," + std::to_string(x + w - 1) + ",362"});
        pausestate.screen = PAUSESCREEN_LEAVEMATCH;
        pausestate.current = &pausescreens[2];
        PAUSE_leaveinit();
        pngs.push_back({write(VIEWHOST_frame(1), "leave_lang" + std::to_string(language)), "180,130,459,349"});
    }
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), pngs.size());
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(pngs[k].first);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_EQ(d[k].h, 480);
        EXPECT_GT(d[k].inside, 20000); // the darkened box, its frame and texts
        // Outside the box only the title banner and the decoration.
        EXPECT_GT(d[k].all, d[k].inside);
        EXPECT_LT(d[k].all - d[k].inside, 26000);
    }
    pausestate.screen = PAUSESCREEN_NONE;
    pausestate.current = &pausescreens[0];
    PAUSE_shutdown();
    EXPECT_EQ(pausestandins.savebesttimes, 1);
    PAUSE_clear();
}

// The other yes/no screens (quitting the game, changing or restarting the
// drill, restarting the practice) over a match frame in two languages.
TEST_F(MainListFrame, TheOtherConfirmationsOverAMatchFrame)
{
    const std::string bare = write(VIEWHOST_frame(1), "confirm_bare");
    PAUSE_clear();
    PAUSE_resethooks();
    matchstate.phase = 12;
    PAUSE_init();
    PAUSE_remapart();
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
    pausestate.owner = 0;
    pausepointer.shape = pauseart.arrows[4];
    struct {
        PAUSESCREEN screen;
        void (*init)();
        const char* name;
    } screens[] = {{PAUSESCREEN_LEAVEGAME, PAUSE_quitinit, "quit"},
                   {PAUSESCREEN_CHANGEDRILL, PAUSE_changedrillinit, "changedrill"},
                   {PAUSESCREEN_RESTARTDRILL, PAUSE_restartdrillinit, "restartdrill"},
                   {PAUSESCREEN_RESTARTPRACTICE, PAUSE_restartinit, "restart"}};
    std::vector<std::pair<std::string, std::string>> pngs;
    std::vector<std::string> titles;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        for (const auto& s : screens) {
            pausestate.screen = s.screen;
            pausestate.current = &pausescreens[size_t(s.screen)];
            s.init();
            titles.push_back(pausestate.title);
            pngs.push_back({write(VIEWHOST_frame(1), std::string(s.name) + "_lang" + std::to_string(language)),
                            "180,130,459,349"});
        }
    }
    // Each screen has a title of its own in each language.
    EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size());
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), pngs.size());
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(pngs[k].first);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_EQ(d[k].h, 480);
        EXPECT_GT(d[k].inside, 20000);
        EXPECT_LT(d[k].all - d[k].inside, 26000);
    }
    pausestate.screen = PAUSESCREEN_NONE;
    pausestate.current = &pausescreens[0];
    PAUSE_clear();
}

// While a set piece is aimed the spinning ball turns in the top right
// corner, a frame every 15 ticks; without the aim nothing is drawn.
TEST_F(MainListFrame, TheSpinningBallWhileASetPieceIsAimed)
{
    PAUSE_clear();
    matchstate.phase = 12;
    PAUSE_init();
    PAUSE_remapart();
    ASSERT_NE(pauseart.indicatorshadow, nullptr);
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    ticks = 1000;
    matchstate.aimmode = 0;
    const std::string bare = write(VIEWHOST_frame(1), "aim_bare");
    EXPECT_EQ(pausestate.ballframe, 0);
    matchstate.aimmode = 1;
    std::vector<std::pair<std::string, std::string>> pngs;
    pngs.push_back({write(VIEWHOST_frame(1), "aim_ball"), "582,10,639,79"});
    EXPECT_EQ(pausestate.ballframe, 1); // 15 ticks or more since the last turn
    struct {
        uint32_t at;
        int32_t frame;
    } steps[] = {{1014, 1}, {1015, 2}, {1029, 2}, {1030, 3}, {1045, 0}};
    for (const auto& st : steps) {
        ticks = st.at;
        PAUSE_draw();
        EXPECT_EQ(pausestate.ballframe, st.frame) << st.at;
    }
    matchstate.aimmode = 0;
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_GT(d[0].inside, 30);
    EXPECT_EQ(d[0].all, d[0].inside); // nothing else changes
    VIEW_hooks.PAUSE_draw = [] {};
    PAUSE_clear();
}

// The menu darkens the match by venue and weather, and its shadow table
// follows the factor; the controller icons come in four colour variants
// that differ only where the sheet's first three colours map.
TEST_F(MainListFrame, DarkeningByVenueAndWeatherAndTheFourIconVariants)
{
    PAUSE_clear();
    const int32_t venue = pitch.venue;
    ASSERT_NE(venue, VENUE_INDOOR);
    struct {
        bool indoor;
        int32_t weather, factor;
    } cases[] = {{false, 0, 0x8CCC}, {false, 1, 0x6666}, {false, 2, 0x7333}, {false, 3, 0x7333},
                 {true, 0, 0x7333},  {true, 1, 0x7333}};
    std::vector<std::array<uint8_t, 256>> shadows;
    for (const auto& c : cases) {
        pitch.venue = c.indoor ? int32_t(VENUE_INDOOR) : venue;
        matchsetup.weather = c.weather;
        PAUSE_init();
        EXPECT_EQ(pausestate.darkening, c.factor) << c.indoor << " " << c.weather;
        PAUSE_remapart();
        shadows.push_back(pausestate.shadowtable);
    }
    pitch.venue = venue;
    EXPECT_NE(shadows[0], shadows[1]); // 0.55 and 0.40 darken differently
    EXPECT_EQ(shadows[2], shadows[4]); // the same 0.45 outdoors and in
    const auto& v = pauseart.iconvariants;
    ASSERT_NE(pauseart.icons[0], nullptr);
    int32_t differing = 0;
    for (size_t k = 1; k < 4; k++) {
        for (size_t i = 3; i < 256; i++)
            EXPECT_EQ(v[k][i], v[0][i]) << k << " " << i;
        differing += std::memcmp(v[k].data(), v[0].data(), 3) != 0;
    }
    EXPECT_EQ(differing, 3) << "each variant has colours of its own";
    PAUSE_clear();
}

// The menus and the panel print the language texts and their upper-case
// forms in the match art's fonts: every character of every text of the six
// languages has its Latin-1 glyph in each of them.
TEST_F(MainListFrame, EveryLanguagesTextsHaveTheirGlyphsInTheMenuAndPanelFonts)
{
    FONT saved;
    savefont(&saved);
    int32_t fonts = 0;
    for (int32_t row : {2, 3, 4, 5, 7}) {
        // The big font (row 7) is loaded only for the sides that show it.
        if (!ART_file(ART_entry(row).slot).loaded)
            continue;
        const uint8_t* font = ART_get(row);
        if (!font)
            continue;
        fonts++;
        setfont(font);
        for (int32_t language = 0; language < LANG_COUNT; language++) {
            ASSERT_GE(LANG_load(language), 0) << language;
            std::set<int32_t> missing;
            int32_t accented = 0;
            for (int32_t id = 0; id < LANG_MAXTEXTS; id++) {
                const char* t = LANG_text(id);
                if (!t)
                    continue;
                char upper[LANG_BLOCKSIZE];
                LANG_upcase(t, upper);
                for (const char* text : {t, static_cast<const char*>(upper)})
                    for (const char* c = text; *c; c++) {
                        const auto code = uint8_t(*c);
                        accented += code >= 0xC0;
                        if (code >= 32 && !getcharacter(code))
                            missing.insert(code);
                    }
            }
            EXPECT_TRUE(missing.empty()) << "art row " << row << ", language " << language << ": "
                                         << missing.size() << " codes, the first " << *missing.begin();
            if (language > 0) {
                EXPECT_GT(accented, 0) << "language " << language << " has Latin-1 letters";
            }
        }
    }
    restorefont(&saved);
    EXPECT_GE(fonts, 4);
    LANG_load(0);
}

} // namespace
} // namespace kova
