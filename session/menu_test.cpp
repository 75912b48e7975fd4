// The menu kit from scripted owner events: cursor movement and repeat, fire
// and mouse presses and releases, zones, focus, slides, capacities, and the
// colours its rows are drawn in.
#include "session/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "session/sessiontest.h"
#include "lib/gfx/draw.h"
#include "lib/sys/print.h"
#include "lib/sys/timer.h"
#include "platform/linmem.h"

namespace kova {
namespace {

// One scripted call's worth of input: the button bits in word, then the pointer position and the
// mouse button bits, in the order scripted() hands them out as w0 to w3.
struct EVENT {
    int32_t word, x, y, mouse;
};
// input() adds at the back and scripted() takes from the front. SetUp empties it, so an event left
// over from one test cannot reach the next.
std::deque<EVENT> script;
std::vector<int32_t> effects;
int32_t testkey = 0; // the open-menu key this call

// Takes the place of the owner's event source. It returns 1 with an event; with an empty script it
// returns 0 and a zero word, and leaves the other three outputs untouched.
int32_t scripted(int32_t* w0, int32_t* w1, int32_t* w2, int32_t* w3)
{
    if (script.empty()) {
        *w0 = 0;
        return 0;
    }
    EVENT e = script.front();
    script.pop_front();
    *w0 = e.word;
    *w1 = e.x;
    *w2 = e.y;
    *w3 = e.mouse;
    return 1;
}
// Keeps the sounds in the order they were played, so comparing the whole vector checks which
// sounds came, how many and in what order.
int32_t recordeffect(SFX effect)
{
    effects.push_back(effect);
    return 0;
}
// Reports the key for command 2 alone. The device is 0 while testkey is set and -1 otherwise,
// whatever the command.
int32_t openkey(int32_t command, int32_t* device)
{
    *device = testkey ? 0 : -1;
    return command == 2 && testkey;
}

// The three outputs of one MENU_input call. The defaulted equality lets one EXPECT_EQ check them
// all together, and the stream operator below makes a mismatch readable.
struct RESULT {
    int32_t action, value, code;
    bool operator==(const RESULT&) const = default;
};
std::ostream& operator<<(std::ostream& o, const RESULT& r)
{
    return o << "{" << r.action << ", " << r.value << ", " << r.code << "}";
}

// One call of the input with one event (the pointer far from every zone
// unless given).
RESULT input(int32_t word, int32_t mouse = 0, int32_t x = 1000, int32_t y = 1000)
{
    // The mouse comes before the position in the parameters but last in the event, so key tests
    // can pass the button word alone.
    script.push_back({word, x, y, mouse});
    RESULT r{};
    MENU_input(&r.action, &r.value, &r.code);
    return r;
}

// Items 0 to 29 have names of their own, so a row's text tells which item has scrolled into it.
// The last ten share the letter whose pixel the drawing test reads.
const char* const itemtexts[40] = {"i0",  "i1",  "i2",  "i3",  "i4",  "i5",  "i6",  "i7",  "i8",  "i9",
                                   "i10", "i11", "i12", "i13", "i14", "i15", "i16", "i17", "i18", "i19",
                                   "i20", "i21", "i22", "i23", "i24", "i25", "i26", "i27", "i28", "i29",
                                   "A",   "A",   "A",   "A",   "A",   "A",   "A",   "A",   "A",   "A"};

// A list at (100, 100) whose rows are 20 high: row z runs from 100 + 20z to 120 + 20z, so six rows
// end at y 220. The pointer positions in the tests rely on this.
MENULIST listof(int32_t count, int32_t rows)
{
    MENULIST l{};
    l.count = count;
    l.items = itemtexts;
    l.rows = rows;
    l.x = 100;
    l.y = 100;
    l.width = 200;
    l.height = rows * 20;
    l.align = 1;
    l.textx = -1;
    return l;
}

// A bare record. With hot left at 1 it also gets a pointer zone when added; pass 0 for one that is
// just drawn or moved.
MENUREC box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t hot = 1)
{
    MENUREC r{};
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.hot = hot;
    return r;
}

// Takes the record by value so a test can pass a temporary. The result is the record's index, or
// -1 when the kit is full.
int32_t add(MENUREC r) { return MENU_additem(&r); }

// The arrows lie at y 70 and y 300, clear of a six-row list between 100 and 220. They are members,
// so the pointers given to MENU_buildlist stay good for the whole test.
struct MenuKit : testing::Test {
    MENUREC up = box(100, 70, 40, 20, 0), down = box(100, 300, 40, 20, 0);
    void SetUp() override
    {
        menuhooks.INPUT_takemenuevent = scripted;
        menuhooks.AUDIO_playsfx = recordeffect;
        menuhooks.INPUT_testmenukey = openkey;
        script.clear();
        effects.clear();
        testkey = 0;
        ticks = 1000;
        MENU_reset(nullptr, 1, 4, 8);
        // Settle the previous event.
        input(0);
        // The settling call may itself have played a sound; clearing again lets each test count
        // from nothing.
        effects.clear();
    }
    void build(int32_t count, int32_t rows, int32_t leftright = 0)
    {
        MENULIST l = listof(count, rows);
        l.leftright = leftright;
        MENU_buildlist(&l, &up, &down, nullptr);
    }
};

// Three items in room for six rows: the visible count follows the items, and three zones in all
// show that the unneeded arrows took none.
TEST_F(MenuKit, AShortListHasItsRowsAndNoArrows)
{
    build(3, 6);
    EXPECT_EQ(menustate.visible, 3);
    ASSERT_EQ(menustate.zonecount, 3);
    for (int32_t z = 0; z < 3; z++) {
        EXPECT_EQ(menustate.zones[size_t(z)].kind, MENU_ZONEROW);
        EXPECT_EQ(menustate.zones[size_t(z)].y0, 100 + 20 * z);
        EXPECT_EQ(menustate.zones[size_t(z)].y1, 120 + 20 * z);
        EXPECT_STREQ(menustate.rows[size_t(z)].text, itemtexts[z]);
    }
    EXPECT_EQ(menustate.cursor, 0);
    EXPECT_EQ(menustate.remembered, 0);
}

TEST_F(MenuKit, HeldDownMovesOnTheFirstEventThenEveryFourthAndScrollsAtTheLastRow)
{
    build(12, 6);
    ASSERT_EQ(menustate.zonecount, 8); // two arrows and six rows
    std::vector<std::pair<int32_t, int32_t>> seen; // (cursor, scroll) after each move
    for (int32_t e = 0; e < 60; e++) {
        // Packs both numbers into one so a change in either shows: cursor 5 with scroll 3 is 503.
        // The scroll stays far below 100 here, so two states cannot collide.
        const int32_t before = menustate.cursor * 100 + menustate.scroll;
        input(MENU_DOWN);
        if (menustate.cursor * 100 + menustate.scroll != before) {
            seen.emplace_back(menustate.cursor, menustate.scroll);
            EXPECT_EQ(e % 4, 0) << "moved on event " << e;
        }
    }
    // Twelve items on six rows allow five cursor steps and then 12 - 6 = 6 scrolls. Those eleven
    // moves fall on events 0, 4 and so on to 40; the last 19 events change nothing, so the list
    // neither wraps nor runs past its end.
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1},
                                                           {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}};
    EXPECT_EQ(seen, want);
    EXPECT_STREQ(menustate.rows[0].text, "i6");
    EXPECT_STREQ(menustate.rows[5].text, "i11");
    // The down arrow is gone once the last item shows; the up arrow shows.
    EXPECT_FALSE(menustate.count - menustate.scroll > menustate.visible);
    EXPECT_GT(menustate.scroll, 0);
    // A release and a fresh press act at once; up scrolls back from row 0.
    input(0);
    // The idle event after each press makes the next one a fresh press and not a repeat. Five
    // presses take the cursor from row 5 to row 0 with the scroll still 6; the sixth scrolls to 5.
    for (int32_t i = 0; i < 5; i++) {
        input(MENU_UP);
        input(0);
    }
    EXPECT_EQ(menustate.cursor, 0);
    input(MENU_UP);
    EXPECT_EQ(menustate.scroll, 5);
    EXPECT_EQ(menustate.cursor, 0);
}

// A fresh direction acts on its first event, so an unmoved cursor here shows that the held fire
// button blocks it.
TEST_F(MenuKit, ADirectionHeldWithAFireButtonDoesNothing)
{
    build(12, 6);
    input(MENU_FIRE1);
    input(MENU_FIRE1 | MENU_DOWN);
    EXPECT_EQ(menustate.cursor, 0);
}

// Each case presses for one call and releases on the next. The result belongs to the release, so
// the pressing call must report code 0. In the wanted results action 1 is a list row, 0 a record
// and 5 neither; {1, 0, 1} is row 0 with code 1.
TEST_F(MenuKit, FireReleases)
{
    struct CASE {
        const char* name;
        bool list, record, freemode, allowselect, fireback;
        int32_t fire;
        RESULT want;
    };
    const CASE cases[] = {
        {"first fire, nothing focused", false, false, false, false, false, MENU_FIRE1, {5, 1, 1}},
        {"first fire on a row", true, false, false, false, false, MENU_FIRE1, {1, 0, 1}},
        {"first fire on a record", false, true, false, false, false, MENU_FIRE1, {0, 0, 1}},
        {"second fire selects", true, false, false, false, false, MENU_FIRE2, {1, 0, 1}},
        {"second fire means back", true, false, false, false, true, MENU_FIRE2, {5, 2, 1}},
        {"both fires select nothing", true, false, false, false, false, MENU_FIRE1 | MENU_FIRE2, {5, -1, 1}},
        {"cancel", true, false, false, false, false, MENU_CANCEL, {5, -1, 6}},
        {"cancel with the first fire", true, false, false, false, false, MENU_CANCEL | MENU_FIRE1, {5, -1, 6}},
        {"an extra button cancels", true, false, false, false, false, 0x80, {5, -1, 6}},
        {"free mode does not select", true, false, true, false, false, MENU_FIRE1, {5, 1, 1}},
        {"free mode allowed to select", true, false, true, true, false, MENU_FIRE1, {1, 0, 1}},
    };
    for (const CASE& c : cases) {
        // Every case starts from a reset and an idle event, as SetUp does, so lists and records do
        // not pile up from case to case.
        MENU_reset(nullptr, 1, 4, 8);
        input(0);
        if (c.list)
            build(5, 5);
        if (c.record)
            add((box(400, 400, 10, 10)));
        if (c.freemode)
            MENU_freemode();
        if (c.allowselect)
            MENU_allowselect();
        if (c.fireback)
            MENU_setfireback();
        EXPECT_EQ(input(c.fire).code, 0) << c.name;
        // Read between press and release, because the release sets it back to -1.
        const int32_t pressed = menustate.press;
        EXPECT_EQ(input(0), c.want) << c.name;
        EXPECT_EQ(menustate.press, -1) << c.name;
        // This takes in the cancelling cases and the one with both fires: the press is latched on
        // the row even when the release then selects nothing.
        if (c.list && !c.freemode && !c.fireback) {
            EXPECT_EQ(pressed, 1) << c.name;
        }
        // A chosen record is action 0 and leaves this at -1; it follows list rows alone.
        EXPECT_EQ(menustate.chosen, c.want.action == 1 ? c.want.value : -1) << c.name;
    }
}

// Two events with fire held give one sound, so holding does not repeat it. The open-menu key then
// adds exactly one more, although its event carries no button.
TEST_F(MenuKit, FirePressAndTheOpenMenuKeyPlayThePressSound)
{
    build(5, 5);
    input(MENU_FIRE1);
    input(MENU_FIRE1);
    EXPECT_EQ(effects, std::vector<int32_t>{MENU_SFXPRESS});
    testkey = 1;
    input(0);
    EXPECT_EQ(effects, (std::vector<int32_t>{MENU_SFXPRESS, MENU_SFXPRESS}));
}

TEST_F(MenuKit, BothMouseButtonsCancelOnlyWhenMouseCancelIsOn)
{
    for (int32_t cancel = 0; cancel < 2; cancel++) {
        MENU_reset(nullptr, 1, 4, 8);
        input(0);
        build(5, 5);
        if (!cancel)
            MENU_mousecanceloff();
        const int32_t x = 150, y = 125; // row 1
        effects.clear();
        // The click lands on row 1, which spans y 120 to 140, so the pointer moves the cursor
        // there from row 0 as well as pressing.
        EXPECT_EQ(input(0, 1, x, y).code, 0);
        EXPECT_EQ(menustate.cursor, 1);
        EXPECT_EQ(menustate.press, MENU_ZONEROW);
        input(0, 3, x, y);
        input(0, 1, x, y); // one button up: both stay latched
        EXPECT_EQ(MENU_getmousebuttons(), 3);
        const RESULT r = input(0, 0, x, y);
        // Row 1 is reported and remembered as chosen in both rounds. Mouse cancel changes the code
        // alone, to 6 from 1.
        EXPECT_EQ(r, (RESULT{1, 1, cancel ? 6 : 1})) << cancel;
        EXPECT_EQ(menustate.chosen, 1);
        EXPECT_EQ(menustate.press, -1);
        // One focus sound for the cursor's move to row 1 and one press sound; the second button
        // joining later adds none.
        EXPECT_EQ(effects, (std::vector<int32_t>{MENU_SFXFOCUS, MENU_SFXPRESS})) << cancel;
    }
}

TEST_F(MenuKit, MouseOnRecordsAndArrows)
{
    build(12, 6);
    // Placed well away from the rows and both arrows, so each pointer position below can meet one
    // thing at most.
    const int32_t r = add((box(400, 400, 30, 30)));
    // Pressing a record: code 8 while held, chosen when released over it.
    EXPECT_EQ(input(0, 1, 410, 410), (RESULT{0, r, 8}));
    EXPECT_EQ(input(0, 1, 410, 410), (RESULT{0, r, 8}));
    EXPECT_EQ(input(0, 0, 410, 410), (RESULT{0, r, 1}));
    // Released elsewhere: nothing chosen.
    input(0, 1, 410, 410);
    EXPECT_EQ(input(0, 0, 10, 10), (RESULT{-1, -1, 0}));
    // The down arrow scrolls once the cursor is on the last row.
    for (int32_t i = 0; i < 6; i++) {
        input(0, 1, 110, 305);
        input(0, 0, 110, 305);
    }
    EXPECT_EQ(menustate.cursor, 5);
    EXPECT_EQ(menustate.scroll, 1);
    // The arrow's hover sound plays once.
    effects.clear();
    input(0, 0, 112, 306);
    input(0, 0, 114, 307);
    EXPECT_TRUE(effects.empty());
    // The pointer was already on the down arrow, so moving within it was silent. Going to the up
    // arrow, at y 70 to 90, is a new hover and plays once.
    input(0, 0, 112, 75);
    EXPECT_EQ(effects, std::vector<int32_t>{MENU_SFXFOCUS});
}

TEST_F(MenuKit, LeftRightListsSelectSideways)
{
    build(5, 5, 1);
    input(MENU_DOWN);
    input(0);
    // A sideways press reports at once, with no wait for the release: action 1, the cursor's row,
    // and code 3 for right or 2 for left.
    EXPECT_EQ(input(MENU_RIGHT), (RESULT{1, 1, 3}));
    input(0);
    EXPECT_EQ(input(MENU_LEFT), (RESULT{1, 1, 2}));
    // Right mouse button released over the cursor row: right.
    input(0, 2, 150, 105);
    EXPECT_EQ(input(0, 0, 150, 105), (RESULT{1, 0, 3}));
    // Not a left-right list: the directions only report.
    MENU_reset(nullptr, 1, 4, 8);
    input(0);
    build(5, 5, 0);
    EXPECT_EQ(input(MENU_LEFT), (RESULT{5, -1, 2}));
    // In free mode up and down are reported as codes 4 and 5 and the cursor stays where it is.
    MENU_freemode();
    input(0);
    EXPECT_EQ(input(MENU_UP).code, 4);
    input(0);
    EXPECT_EQ(input(MENU_DOWN).code, 5);
    EXPECT_EQ(menustate.cursor, 0);
}

TEST_F(MenuKit, ZonesFocusAndHover)
{
    int32_t kind = 0, value = 0;
    // With no zones the hit test returns -1 and still writes both outputs, so a caller cannot read
    // stale values.
    EXPECT_EQ(MENU_hittest(5, 5, &kind, &value), -1);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(value, -1);
    // Two hot records without a list cursor: the later has the focus and
    // wins where they overlap.
    const int32_t a = add((box(0, 0, 100, 100)));
    const int32_t b = add((box(50, 50, 100, 100)));
    EXPECT_EQ(menustate.focus, b);
    EXPECT_EQ(MENU_hittest(60, 60, &kind, &value), 1);
    EXPECT_EQ(value, b);
    EXPECT_EQ(MENU_hittest(100, 100, &kind, &value), 1); // corners inclusive
    EXPECT_EQ(MENU_hittest(10, 10, &kind, &value), 0);
    EXPECT_EQ(value, a);
    // Hovering a record: code 7 and one focus sound per record.
    EXPECT_EQ(input(0, 0, 10, 10), (RESULT{0, a, 7}));
    input(0, 0, 12, 12);
    // This point lies inside the second record alone, which spans 50 to 150. The three hovers give
    // two sounds: one on reaching each record and none for moving within the first.
    input(0, 0, 140, 140);
    EXPECT_EQ(effects, (std::vector<int32_t>{MENU_SFXFOCUS, MENU_SFXFOCUS}));
    EXPECT_EQ(menustate.focus, b);
    // With a list cursor a new hot record does not take the focus.
    build(3, 3);
    add((box(300, 300, 10, 10)));
    EXPECT_EQ(menustate.focus, -1);
    EXPECT_EQ(menustate.cursor, 0);
    // The record focus and the list cursor exclude each other: focusing a record sets the cursor
    // to -1, and MENU_focuslist brings it back to row 0 and clears the focus.
    MENU_focusrecord(a);
    EXPECT_EQ(menustate.cursor, -1);
    EXPECT_EQ(MENU_focuslist(), 1);
    EXPECT_EQ(menustate.cursor, 0);
    EXPECT_EQ(menustate.focus, -1);
}

TEST_F(MenuKit, SlidesStepByTheirDistance)
{
    struct CASE {
        int32_t from, distance, target, step, period;
    };
    // The step and period depend on the distance: 100 gives one pixel each tick, 101 two pixels
    // every two ticks. The distance is passed as a positive number even when moving left; 478 to
    // 28 gets its step of -5 from the side the target lies on.
    for (const CASE c : {CASE{20, 250, 270, 3, 1}, CASE{20, 40, 60, 1, 2}, CASE{478, 450, 28, -5, 1},
                         CASE{100, 100, 200, 1, 1}, CASE{100, 101, 201, 2, 2}}) {
        MENU_reset(nullptr, 1, 4, 8);
        MENUREC r = box(c.from, 50, 10, 10, 0);
        const int32_t i = MENU_additem(&r);
        MENUMOTION m{};
        ticks = 5000;
        MENU_setmotion(i, &m, c.distance, 0, c.target, 50);
        EXPECT_EQ(m.stepx, c.step) << c.distance;
        EXPECT_EQ(m.periodx, c.period) << c.distance;
        // No vertical distance was given, so no vertical target is set and y must still be 50 at
        // the end.
        EXPECT_EQ(m.targety, -1);
        MENUREC& rec = menustate.records[size_t(i)];
        // Steps fall due once a whole period more than one has passed.
        ticks = 5000 + 10 * c.period + 1;
        MENU_drawrecord(&rec, i, 0);
        // Ten periods make ten steps: the slide from 20 by 3 stands at 50 here and at 80 after
        // twenty.
        EXPECT_EQ(rec.x, c.from + 10 * c.step) << c.distance;
        ticks = 5000 + 20 * c.period + 1;
        MENU_drawrecord(&rec, i, 0);
        EXPECT_EQ(rec.x, c.from + 20 * c.step) << c.distance;
        // It stops at the target.
        ticks = 100000;
        MENU_drawrecord(&rec, i, 0);
        // Whole steps need not meet the target: from 20 by 3 the slide would reach 269 and then
        // 272, so it has to be held at 270. The target field then goes to -1 to mark the motion as
        // finished.
        EXPECT_EQ(rec.x, c.target);
        EXPECT_EQ(m.targetx, -1);
        EXPECT_EQ(rec.y, 50);
    }
}

TEST_F(MenuKit, AnimationsCycleTheirFrames)
{
    SHAPE frames[3]{};
    SHAPE* f[3] = {&frames[0], &frames[1], &frames[2]};
    MENUANIM anim{0, 0, 25, f, 3};
    MENUREC r = box(0, 0, 1, 1, 0);
    r.anim = &anim;
    r.drawtype = -1; // a type no drawer takes: the frames are only headers
    ticks = 700;
    const int32_t i = MENU_additem(&r);
    // Adding the record starts the animation's clock at the current tick, so the frame times below
    // count from 700.
    EXPECT_EQ(anim.lastchange, 700);
    ticks = 700 + 51; // two periods passed
    MENUREC& rec = menustate.records[size_t(i)];
    MENU_drawrecord(&rec, i, 0);
    EXPECT_EQ(anim.frame, 2);
    EXPECT_EQ(rec.shape, f[2]);
    ticks = 700 + 76;
    MENU_drawrecord(&rec, i, 0);
    // After 76 ticks a third period of 25 has passed, and the frame after the last of three wraps
    // to 0.
    EXPECT_EQ(anim.frame, 0);
}

TEST_F(MenuKit, CapacitiesAreRefusedWithAMessage)
{
    platform_setmemory(8u << 20, 600u << 10);
    printreset();
    debugprint = 2;
    // Cleared so that whatever is found below was printed by this test.
    std::memset(printbuffer(), 0, PRINTBYTES);
    MENUREC r = box(0, 0, 5, 5);
    for (int32_t i = 0; i < MENU_MAXRECORDS; i++)
        ASSERT_EQ(MENU_additem(&r), i);
    EXPECT_EQ(MENU_additem(&r), -1);
    EXPECT_EQ(menustate.recordcount, MENU_MAXRECORDS);
    // 20 hot records made 20 zones; two more fit, the 23rd does not.
    EXPECT_EQ(MENU_addzone(0, 0, 1, 1, 0, 0), 20);
    EXPECT_EQ(MENU_addzone(0, 0, 1, 1, 0, 0), 21);
    EXPECT_EQ(MENU_addzone(0, 0, 1, 1, 0, 0), -1);
    EXPECT_EQ(menustate.zonecount, MENU_MAXZONES);
    MENU_reset(nullptr, 1, 4, 8);
    // Fourteen items in twelve rows ask for more rows than the kit holds, so the visible count is
    // cut to the limit and the list is still built.
    MENULIST l = listof(14, 12);
    MENU_buildlist(&l, nullptr, nullptr, nullptr);
    EXPECT_EQ(menustate.visible, MENU_MAXROWS);
    std::string console;
    // The characters sit in every second byte. Zero cells become line breaks, which keeps separate
    // messages from running together in the search.
    for (int32_t k = 0; k < PRINTBYTES; k += 2)
        console += printbuffer()[k] ? char(printbuffer()[k]) : '\n';
    EXPECT_NE(console.find("20 records"), std::string::npos) << console;
    EXPECT_NE(console.find("22 hot zones"), std::string::npos);
    EXPECT_NE(console.find("10 list rows"), std::string::npos);
    debugprint = 0;
}

// There are flags for items 0 to 29. Calls outside that range must change nothing, and asking
// about such an item answers 0.
TEST_F(MenuKit, OnlyTheFirstThirtyItemsCanBeDisabled)
{
    MENU_disable(-1);
    MENU_disable(29);
    MENU_disable(30);
    MENU_disable(1000);
    EXPECT_EQ(MENU_isdisabled(29), 1);
    EXPECT_EQ(MENU_isdisabled(30), 0);
    EXPECT_EQ(MENU_isdisabled(-1), 0);
    MENU_enable(29);
    EXPECT_EQ(MENU_isdisabled(29), 0);
}

// Rows drawn in the test font, whose "A" is one pixel at the pen: the
// colour of that pixel tells the row's colour.
struct MenuKitDrawing : MenuKit {
    void SetUp() override
    {
        // The drawing session is set up before the menu's hooks and taken down after them, so
        // TearDown undoes the two in reverse order.
        sessiontestinit();
        MenuKit::SetUp();
    }
    void TearDown() override
    {
        MenuKit::TearDown();
        sessiontestdone();
    }
    // Draws a reference letter in a given colour on a cleared patch and returns its pixel, so the
    // test compares rows with real drawn colours and needs no fixed pixel values.
    static uint32_t pixelof(int32_t ramp, int32_t y)
    {
        drawrect(0, y, 20, 14, 0);
        FEFONT_set_colour(ramp);
        forftextxy(0, y, "%s", "A");
        return readpixel(0, y);
    }
};

TEST_F(MenuKitDrawing, RowsTakeTheCursorChosenAndDisabledColours)
{
    // Items 20-39 on ten rows: item 30 and later say "A".
    MENULIST l = listof(40, 10);
    l.font = sessiontestfont();
    l.colour = 2;
    l.x = 10;
    MENU_buildlist(&l, nullptr, nullptr, nullptr);
    // Writing the scroll directly leaves the row texts as they were; MENU_refreshrows has to
    // follow to bring the new items in.
    menustate.scroll = 30;
    MENU_refreshrows();
    MENU_disable(29);
    MENU_disable(30);
    MENU_disable(31); // too far: item 31 stays enabled
    ASSERT_EQ(MENU_isdisabled(31), 0);
    // The cursor counts rows while chosen counts items: with a scroll of 30, cursor 2 is item 32,
    // and chosen 33 is row 3.
    menustate.cursor = 2; // item 32
    menustate.chosen = 33;
    const uint32_t plain = pixelof(2, 400), cursor = pixelof(1, 400), pressed = pixelof(4, 400),
                   disabled = pixelof(8, 400);
    ASSERT_NE(plain, disabled);
    ASSERT_NE(plain, cursor);
    ASSERT_NE(cursor, pressed);
    // Clears the row's patch first, so a pixel from an earlier drawing cannot be read as this
    // one's.
    auto drawn = [&](int32_t i, bool marked) {
        drawrect(0, 100 + 20 * i, 20, 14, 0);
        if (marked)
            MENU_drawrowmarked(&menustate.rows[size_t(i)], i);
        else
            MENU_drawrow(&menustate.rows[size_t(i)], i);
        return readpixel(10, 100 + 20 * i);
    };
    EXPECT_EQ(drawn(0, false), plain); // item 30: its flag cannot be set
    EXPECT_EQ(drawn(1, false), plain);
    EXPECT_EQ(drawn(2, false), cursor);
    EXPECT_EQ(drawn(3, false), plain);
    EXPECT_EQ(drawn(3, true), pressed); // the chosen item, marked
    // With a press latched, the cursor row changes from the cursor colour to the pressed one.
    menustate.press = 1;
    EXPECT_EQ(drawn(2, false), pressed);
    // An item below 30 with its flag set is drawn disabled, on the cursor too.
    menustate.scroll = 20;
    MENU_refreshrows();
    menustate.cursor = 9; // item 29
    // Item 29's own text is "i29", so the row is given the letter whose pixel can be read.
    menustate.rows[9].text = "A";
    EXPECT_EQ(drawn(9, false), disabled);
}

} // namespace
} // namespace kova
