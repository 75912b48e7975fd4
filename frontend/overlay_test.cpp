#include "frontend/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "frontend/fetest.h"
#include "lib/sys/memman.h"
#include "link/link.h"
#include "services/customteam.h"
#include "services/matchsetup.h"

namespace kova {
namespace {

// Saved games by slot: tag and name.
std::map<int32_t, std::pair<std::string, std::string>> savedgames;
int32_t closes = 0;
void* loadsaved(int32_t slot)
{
    auto g = savedgames.find(slot);
    if (g == savedgames.end())
        return nullptr;
    std::vector<uint8_t> bytes(4 + 20 + 8, 0);
    std::memcpy(bytes.data(), g->second.first.data(), 4);
    std::memcpy(bytes.data() + 4, g->second.second.data(), std::min<size_t>(20, g->second.second.size()));
    return toblock(bytes, "SaveGame");
}
void closesaved() { closes++; }
std::set<int32_t> damagedslots;
int32_t damagedsaved(int32_t slot) { return damagedslots.count(slot) ? 1 : 0; }
int32_t aborts = 0;
int32_t abortask() { return ++aborts >= 3; }

class Overlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        fetestinit();
        fetestscript();
        savedgames.clear();
        closes = 0;
        aborts = 0;
        fehooks.SAVE_load = loadsaved;
        fehooks.SAVE_close = closesaved;
        fehooks.SAVE_damaged = damagedsaved;
        damagedslots.clear();
        SHAPE* s[8];
        for (int i = 0; i < 8; i++)
            s[i] = fetestshape(80, 30, uint8_t(100 + i), 99);
        FEART_setbuttonshapes(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        // A screen behind: a pattern, two buttons and the cursor.
        fetestpattern();
        FE_resethotspots(0, 1, 6);
        FE_addhotspot(-2, 0, -2, 0, 50, 50, -2, 0, fetestshape(60, 20, 10, 11), fetestshape(60, 20, 12, 13),
                      fetestshape(60, 20, 14, 15), -2, -2, -2, -2, 0, 0, -1, nullptr, nullptr, 0, 0, -1, 0);
        mx = 300;
        my = 20;
        FE_addshape(0, mx, my, fetestshape(8, 8, 0xFE, 0xFE), 1);
        FE_sethotspotfocus(0, 0);
        FE_movesprites();
        FE_drawsprites();
    }
    void TearDown() override
    {
        OVERLAY_setaskcallback(nullptr);
        FE_freesprites();
        fetestdone();
    }
    int32_t slotsenabled()
    {
        int32_t bits = 0;
        for (int i = 0; i < OVERLAY_SLOTS; i++)
            bits |= OVERLAY_slots[i].enabled << i;
        return bits;
    }
    // Mouse frames of a click at a point.
    void click(int32_t x, int32_t y)
    {
        fetestframes.push_back({x, y, 0});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 0});
    }
};

TEST_F(Overlay, TheLoadFiltersEnableOnlyTheirKind)
{
    savedgames = {{0, {"SVSE", "Season one"}}, {2, {"SVC1", "Cup run"}}, {3, {"SVC2", "Play-offs"}},
                  {5, {"SVC1", "Twenty characters!!!"}}, {6, {"XXXX", "Not ours"}}};
    OVERLAY_fillslots(1);
    EXPECT_EQ(closes, 5);
    EXPECT_STREQ(OVERLAY_slots[0].name, "Season one");
    EXPECT_EQ(OVERLAY_slots[5].kind, 2);
    EXPECT_STREQ(OVERLAY_slots[5].name, "Twenty characters!!") << "19 characters kept, terminated";
    EXPECT_EQ(OVERLAY_slots[6].kind, 0);
    struct CASE {
        int32_t filter, bits;
    };
    for (CASE c : {CASE{0, 0x2D}, CASE{1, 0x01}, CASE{2, 0x24}, CASE{3, 0x08}}) {
        OVERLAY_enableslots(1, c.filter);
        EXPECT_EQ(slotsenabled(), c.bits) << "filter " << c.filter;
    }
    OVERLAY_enableslots(0, 2);
    EXPECT_EQ(slotsenabled(), 0x3FF);
}

TEST_F(Overlay, LoadingWithTheTournamentFilterTakesOnlyTournamentSlots)
{
    savedgames = {{0, {"SVSE", "Season one"}}, {2, {"SVC1", "Cup run"}}};
    click(200, 143); // slot 0: a season
    click(200, 183); // slot 2: a tournament
    char name[40] = "unchanged";
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 1, 2), 2);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(OVERLAY_open_flag, 0);
    // An empty slot cannot be chosen either; Escape cancels.
    click(200, 163);
    fetestkeys = {0, 0, 0, 0, 27};
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 1, 0), -1);
}

// The load dialog's two buttons keep inside the dialog (x 65 to 575), where
// the lone button of the other dialogs ends: a click past its right edge
// chooses nothing, one on the load button loads.
TEST_F(Overlay, TheLoadDialogsButtonsKeepInsideIt)
{
    savedgames = {{0, {"SVSE", "Season one"}}};
    click(600, 360);
    fetestkeys = {0, 0, 0, 0, 0, 0, 27};
    EXPECT_EQ(OVERLAY_savedgamepicker(nullptr, 1, 0), -1);
    click(540, 360);
    EXPECT_EQ(OVERLAY_savedgamepicker(nullptr, 1, 0), 0);
    click(420, 360);
    EXPECT_EQ(OVERLAY_savedgamepicker(nullptr, 1, 0), -1) << "cancel, left of it";
}

TEST_F(Overlay, ADamagedSlotIsShownAsSuchAndLeavesTheOthersUsable)
{
    // Slot 1's file was refused as damaged (the loader gives null and marks it).
    savedgames = {{0, {"SVSE", "Season one"}}, {2, {"SVC1", "Cup run"}}};
    damagedslots = {1};
    customdirectory[4] = CUSTOMENTRY{};
    customdirectory[4].damaged = 1;
    OVERLAY_fillslots(1);
    EXPECT_EQ(OVERLAY_slots[1].kind, 0);
    EXPECT_EQ(OVERLAY_slots[1].damaged, 1);
    EXPECT_EQ(OVERLAY_slots[3].damaged, 0);
    // Loading: the damaged slot cannot be chosen, a good one can.
    click(200, 163); // slot 1: damaged
    click(200, 183); // slot 2: a tournament
    EXPECT_EQ(OVERLAY_savedgamepicker(nullptr, 1, 0), 2);
    // Saving over it asks first, then takes it.
    click(200, 163);
    fetestkeys = {0, 0, 0, 'n', 13, 0, 0, 0x4D00, 13};
    char name[40] = "";
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 0, 0), 1);
    EXPECT_STREQ(name, "n");
    // The custom-team list shows a damaged team file the same way.
    OVERLAY_fillslots(2);
    EXPECT_EQ(OVERLAY_slots[4].kind, 0);
    EXPECT_EQ(OVERLAY_slots[4].damaged, 1);
    customdirectory[4] = CUSTOMENTRY{};
}

TEST_F(Overlay, OverwritingAnsweredNoRestoresTheNamesAndShowsTheDialogAgain)
{
    savedgames = {{3, {"SVSE", "Old season"}}};
    click(200, 203); // slot 3
    // Name entry: a letter and Enter; the flush after it and the read; the
    // question's Escape (no); the dialog again: Escape (cancel).
    fetestkeys = {0, 0, 0, 'x', 13, 0, 0, 27, 27};
    char name[40] = "";
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 0, 0), -1);
    EXPECT_STREQ(OVERLAY_slots[3].name, "Old season") << "the copy is put back after the no";
    EXPECT_EQ(OVERLAY_slots[3].kind, 1);
    // Answered yes this time (right to the first button, then select): the
    // slot is taken with the new name.
    click(200, 203);
    fetestkeys = {0, 0, 0, 'y', 13, 0, 0, 0x4D00, 13};
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 0, 0), 3);
    EXPECT_STREQ(name, "Old seasony");
}

// Enter on an empty name, or one of blanks only, stores nothing: the slot
// stays as it was (empty, or its old name) and the dialog stays open.
TEST_F(Overlay, AnEmptyOrBlankNameIsNotTaken)
{
    savedgames = {{3, {"SVSE", "Old season"}}};
    struct CASE {
        const char* what;
        int32_t slot;
        std::deque<int32_t> keys;
        const char* kept;
        int32_t kind;
    };
    const CASE cases[] = {
        {"Enter at once on an empty slot", 2, {0, 0, 0, 13, 0, 0, 27}, "", 0},
        {"blanks on an empty slot", 2, {0, 0, 0, ' ', '\t', ' ', 13, 0, 0, 27}, "", 0},
        {"an old name rubbed out", 3, {0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 13, 0, 0, 27}, "Old season", 1},
    };
    // Should a name be taken, the overwrite question is answered no at once.
    OVERLAY_setaskcallback([] { return int32_t(1); });
    for (const CASE& c : cases) {
        click(200, 143 + 20 * c.slot);
        fetestkeys = c.keys;
        char name[40] = "unchanged";
        EXPECT_EQ(OVERLAY_savedgamepicker(name, 0, 0), -1) << c.what;
        EXPECT_STREQ(name, "unchanged") << c.what;
        EXPECT_STREQ(OVERLAY_slots[size_t(c.slot)].name, c.kept) << c.what;
        EXPECT_EQ(OVERLAY_slots[size_t(c.slot)].kind, c.kind) << c.what;
    }
    // A name with a letter after blanks is taken as typed.
    click(200, 183);
    fetestkeys = {0, 0, 0, ' ', 'a', 13};
    char name[40] = "";
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 0, 0), 2);
    EXPECT_STREQ(name, " a");
}

// Enter on the save dialog, whose one button has the focus, chooses the
// current slot: its name is asked for first, so nothing is saved without
// one, and leaving the name entry takes nothing.
TEST_F(Overlay, EnterOnTheSaveDialogAsksForTheSlotsNameFirst)
{
    struct CASE {
        const char* what;
        int32_t mode;
        std::deque<int32_t> keys;
        int32_t slot;
        const char* name;
    };
    const CASE cases[] = {
        {"a name typed", 0, {0, 0, 0, 13, 'a', 13}, 0, "a"},
        {"the name entry left, then the dialog", 0, {0, 0, 0, 13, 27, 0, 0, 27}, -1, "unchanged"},
        {"Enter at once in the name entry, then Escape", 0, {0, 0, 0, 13, 13, 0, 0, 27}, -1, "unchanged"},
        {"a custom team's slot", 2, {0, 0, 0, 13, 'b', 13}, 0, "b"},
    };
    for (const CASE& c : cases) {
        fetestkeys = c.keys;
        char name[40] = "unchanged";
        EXPECT_EQ(OVERLAY_savedgamepicker(name, c.mode, 0), c.slot) << c.what;
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_EQ(OVERLAY_open_flag, 0) << c.what;
    }
}

TEST_F(Overlay, AQuestionDuringAnotherOverlayAnswersAtOnce)
{
    OVERLAY_open();
    EXPECT_EQ(OVERLAY_ask("?", 1, 1), 2);
    EXPECT_EQ(OVERLAY_ask("?", 1, 0), 1);
    char name[40];
    EXPECT_EQ(OVERLAY_savedgamepicker(name, 1, 0), -1);
    OVERLAY_close();
}

TEST_F(Overlay, AnAbortedQuestionGivesTwoAndLeavesTheScreenAsItWas)
{
    std::vector<uint8_t> before = fetestpage();
    int32_t focus = FE_currenthotspot();
    int32_t count = hotspots.count;
    OVERLAY_setaskcallback(abortask);
    EXPECT_EQ(OVERLAY_ask("Leave the game?", 1, 1), 2);
    EXPECT_EQ(aborts, 3);
    EXPECT_EQ(OVERLAY_open_flag, 0);
    EXPECT_EQ(hotspots.count, count);
    EXPECT_EQ(FE_currenthotspot(), focus);
    FE_movesprites();
    FE_drawsprites();
    EXPECT_EQ(fetestpage(), before);
    // Answered with the first button's hot key (Enter chooses the focus: the
    // last button added is the second; Escape is the second's hot key).
    OVERLAY_setaskcallback(nullptr);
    fetestkeys = {27};
    EXPECT_EQ(OVERLAY_ask("Sure?", 1, 1), 2);
    fetestkeys = {27};
    EXPECT_EQ(OVERLAY_ask("Only one button", 1, 0), 1);
    FE_movesprites();
    FE_drawsprites();
    EXPECT_EQ(fetestpage(), before);
}

TEST_F(Overlay, ThePopupStaysUntilClosedAndRestoresTheScreen)
{
    std::vector<uint8_t> before = fetestpage();
    OVERLAY_popup("Connecting...");
    EXPECT_EQ(OVERLAY_popupshown, 1);
    EXPECT_NE(fetestpage(), before);
    OVERLAY_animate();
    OVERLAY_popup("again"); // already shown: nothing
    OVERLAY_closeifopen();
    EXPECT_EQ(OVERLAY_popupshown, 0);
    EXPECT_EQ(OVERLAY_open_flag, 0);
    FE_movesprites();
    FE_drawsprites();
    EXPECT_EQ(fetestpage(), before);
    OVERLAY_closepopup();
}

TEST_F(Overlay, TheModesWrapAndAreNeverApplied)
{
    // Row 4 (JERSEY) clicked five times goes round to Normal; row 0 once.
    for (int i = 0; i < 5; i++)
        click(300, 130 + 18 * 4 + 5);
    click(300, 135);
    fetestkeys = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27};
    OVERLAY_enhancedmodes();
    EXPECT_EQ(OVERLAY_modes[4], 0);
    EXPECT_EQ(OVERLAY_modes[0], 1);
    EXPECT_STREQ(OVERLAY_modechoice(4, 4), "Invisible Man");
    EXPECT_STREQ(OVERLAY_modetitle(12), "SHOTS");
    EXPECT_EQ(OVERLAY_modechoices(9), 5);
    OVERLAY_applymodes();
    EXPECT_EQ(OVERLAY_modes[0], 1);
}

TEST_F(Overlay, TheTextCursorSitsUnderTheCharacterAtItsPosition)
{
    drawrect(0, 0, 640, 40, 0);
    OVERLAY_drawcursor(100, 10, "abc", 1);
    // 6 pixels a character: the bar under 'b' from x 106, at y 10 + 13 - 1.
    int y = 10 + fontheight() - 1;
    EXPECT_EQ(fetestpixel(105, y), 0);
    EXPECT_NE(fetestpixel(106, y), 0);
    EXPECT_NE(fetestpixel(111, y + 1), 0);
    EXPECT_EQ(fetestpixel(112, y), 0);
}

TEST_F(Overlay, TheKitFillsTheHooksOfTheLayersBelow)
{
    FE_installhooks();
    std::vector<uint8_t> before = fetestpage();
    linkhooks.OVERLAY_popup("Calling...");
    EXPECT_EQ(OVERLAY_popupshown, 1);
    linkhooks.OVERLAY_animate();
    linkhooks.OVERLAY_closeifopen();
    EXPECT_EQ(OVERLAY_open_flag, 0);
    servicehooks.FE_movesprites();
    servicehooks.FE_drawsprites();
    EXPECT_EQ(fetestpage(), before);
    INOUT_indoor = 1;
    EXPECT_EQ(matchsetuphooks.TEAMSEL_indoor(), 1);
    INOUT_indoor = 0;
    EXPECT_EQ(optionshooks.FE_lastinputkind(), FE_lastinputkind());
    FEART_shapes[0] = nullptr;
    EXPECT_EQ(servicehooks.FEART_background(), nullptr);
    // With a single machine the chat does nothing.
    OVERLAY_netchat();
    EXPECT_EQ(OVERLAY_open_flag, 0);
    SVC_resethooks();
    LINK_resethooks();
    MATCHSETUP_resethooks();
    OPTIONS_resethooks();
}

} // namespace
} // namespace kova
