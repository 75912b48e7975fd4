/*
 * Runs the one in-match menu out of a single global state that the building, drawing and input
 * calls share. MENU_reset clears that state, then MENU_additem and MENU_buildlist fill its tables
 * of records, rows and hot zones. From then on MENU_input takes one event, moves the cursor or
 * focus and reports one action, while MENU_draw paints the result and also steps slides and
 * animations. The cursor counts visible rows but the chosen value counts items, and scroll + row
 * turns one into the other. The printing helpers work without the menu state.
 */
#include "session/menu.h"

#include <algorithm>
#include <climits>

#include "audio/sfx.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/print.h"
#include "lib/sys/timer.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "services/fefont.h"
#include "services/fepal.h"

namespace kova {

MENUSTATE menustate;

// The initialisers are positional, so they must keep the field order of MENUHOOKS here, in the
// hook table and in MENU_resethooks.
MENUHOOKS menuhooks = {AUDIO_playsfx, INPUT_takemenuevent, INPUT_testmenukey};
KOVA_HOOKTABLE(MENUHOOKS, menuhooks, AUDIO_playsfx, INPUT_takemenuevent, INPUT_testmenukey)

void MENU_resethooks() { menuhooks = MENUHOOKS{AUDIO_playsfx, INPUT_takemenuevent, INPUT_testmenukey}; }

namespace {

MENUSTATE& ms() { return menustate; }
int32_t now() { return int32_t(MATCHLOOP_now()); }
void sfx(SFX effect) { menuhooks.AUDIO_playsfx(effect); }
// A null font leaves the current one in force, so such a row is measured and drawn in whatever
// font was set last.
void usefont(const void* font)
{
    if (font)
        FEFONT_set_font(font);
}
int32_t width(const char* text) { return text ? textpixels(text) : 0; }
// Text goes through "%s" so that a percent sign in it is printed and not read as a format. Null
// prints as empty, matching width(), which gives 0 for it.
void say(int32_t x, int32_t y, const char* text) { forftextxy(x, y, "%s", text ? text : ""); }

// A text in a colour ramp, shadowed or not.
void printin(int32_t x, int32_t y, const char* text, int32_t colour, int32_t shadow)
{
    if (shadow) {
        MENU_printshadow(x, y, text, colour);
    } else {
        FEFONT_set_colour(colour);
        say(x, y, text);
    }
}

// Turns an anchor into the left edge of the text, measured in the current font, so usefont must
// come first. With anchor 200 and a text 50 pixels wide, align 0 gives 150, align 2 gives 175 and
// other values give 200.
int32_t anchored(int32_t anchor, int32_t align, const char* text)
{
    if (align == 0)
        return anchor - width(text);
    if (align == 2)
        return anchor - width(text) / 2;
    return anchor;
}

// The colour of list row i: its own, the cursor's, the chosen item's (the
// marked form), the disabled colour over all.
int32_t rowcolour(const MENUROW* row, int32_t i, bool marked)
{
    int32_t colour = row->colour;
    if (i == ms().cursor)
        colour = ms().press == 1 ? ms().listpressedcolour : ms().cursorcolour;
    // The cursor is compared with the row on screen, but chosen and disabled belong to items, so
    // those two colours travel with the text when the list scrolls.
    const int32_t item = ms().scroll + i;
    if (marked && item == ms().chosen)
        colour = ms().listpressedcolour;
    if (MENU_isdisabled(item))
        colour = ms().disabledcolour;
    return colour;
}

void drawrowwith(const MENUROW* row, int32_t i, bool marked)
{
    if (!row->text)
        return;
    usefont(row->font);
    printin(anchored(row->x, row->align, row->text), row->y, row->text, rowcolour(row, i, marked), row->shadow);
}

// Paints back to front: records, row texts, bar, arrows, and the pointer last so that it lies over
// the rest. An arrow shows only if items are hidden on its side: with 12 items and 5 rows, the
// down arrow goes once scroll reaches 7. A bar or arrow that was not supplied is still zeroed from
// the reset, has neither shape nor text, and draws nothing.
void drawwith(bool marked)
{
    MENUSTATE& m = ms();
    for (int32_t i = 0; i < m.recordcount; i++)
        MENU_drawrecord(&m.records[size_t(i)], i, MENU_KINDRECORD);
    for (int32_t i = 0; i < m.visible; i++)
        drawrowwith(&m.rows[size_t(i)], i, marked);
    MENU_drawrecord(&m.bar, -1, MENU_KINDBAR);
    if (m.scroll > 0)
        MENU_drawrecord(&m.uparrow, -1, MENU_KINDUP);
    if (m.count - m.scroll > m.visible)
        MENU_drawrecord(&m.downarrow, -1, MENU_KINDDOWN);
    MENU_drawpointer();
}

// Draws a further column beside the list, with each row's y, font, shadow and colour but its own x
// and alignment. The texts are indexed by item, not by row, so the array needs an entry for each
// item that can scroll into view; a null entry leaves its cell blank.
void drawcolumnwith(const char* const* texts, int32_t x, int32_t align, bool marked)
{
    MENUSTATE& m = ms();
    if (!texts)
        return;
    for (int32_t i = 0; i < m.visible; i++) {
        const MENUROW& row = m.rows[size_t(i)];
        const char* text = texts[m.scroll + i];
        if (!text)
            continue;
        usefont(row.font);
        printin(anchored(x, align, text), row.y, text, rowcolour(&row, i, marked), row.shadow);
    }
}

// One axis of a slide: steps while time is due, then the arrival test.
void slide(int32_t& pos, int32_t& last, int32_t period, int32_t step, int32_t& target)
{
    // Since -1 marks an axis at rest, it cannot serve as a real target position.
    if (target == -1)
        return;
    const int32_t t = now();
    if (period > 0) {
        // Adding the period to last, instead of setting last to t, keeps the left-over ticks. With
        // period 3 and 8 ticks gone, two steps are made and 2 ticks carry over to the next draw.
        while (t - last > period) {
            last += period;
            pos += step;
        }
    }
    // A step can overshoot when the distance is not a multiple of it, so the position is set to
    // the exact target. A zero step jumps there at once.
    if ((step > 0 && pos >= target) || (step < 0 && pos <= target) || step == 0) {
        pos = target;
        target = -1;
    }
}

// Step and period of a slide over d pixels: the smallest whole step g with
// d / g at most 100, and 100 / (d / g) ticks a step.
void slideaxis(int32_t d, int32_t from, int32_t target, int32_t& step, int32_t& period, int32_t& outtarget)
{
    if (d <= 0) {
        outtarget = -1;
        step = 0;
        period = 0;
        return;
    }
    // For d = 250, g rises to 3, because 250 / 3 = 83 is the first quotient within 100; the slide
    // then moves 3 pixels each 100 / 83 = 1 tick. For d = 30, g stays 1 and the period is 3. The
    // quotient cannot fall to 0 here, as d is at least 1 and g stops growing at once when it fits.
    int32_t g = 1;
    while (d / g > 100)
        g++;
    period = 100 / (d / g);
    step = target < from ? -g : g;
    outtarget = target;
}

void refuse(const char* what, int32_t limit) { print("Menu: no room for more than %d %s\n", limit, what); }

MENUREC* record(int32_t index)
{
    // Null for a bad index lets the setters ignore the -1 that MENU_additem returns when the table
    // is full.
    if (index < 0 || index >= ms().recordcount)
        return nullptr;
    return &ms().records[size_t(index)];
}

bool validzone(int32_t zone) { return zone >= 0 && zone < ms().zonecount; }

} // namespace

void MENU_printright(int32_t y, const char* text, int32_t rightx) { say(rightx - width(text), y, text); }

// Centres between 0 and w, not around a given x: a text of 100 pixels with w = 320 starts at 110.
void MENU_printcentre(int32_t y, const char* text, int32_t w) { say((w - width(text)) / 2, y, text); }

void MENU_printcentrebox(int32_t x, int32_t y, const char* text, int32_t w)
{
    // The box bounds the text to x up to x + w and leaves y open. It has to be ended after
    // printing, or it would still apply to later text.
    textbox(x, INT32_MIN, x + w, INT32_MAX);
    say(x + ((w - width(text)) >> 1), y, text);
    textendbox();
}

// The shadow is printed first so that the text covers it where they overlap. The font colour is
// left at the given colour.
void MENU_printshadow(int32_t x, int32_t y, const char* text, int32_t colour)
{
    FEFONT_set_colour(6);
    say(x + 2, y + 2, text);
    FEFONT_set_colour(colour);
    say(x, y, text);
}

void MENU_printshadowcur(int32_t x, int32_t y, const char* text)
{
    // The colour must be read before printing, because the shadow pass sets the font colour to 6.
    const int32_t colour = FEFONT_get_colour();
    MENU_printshadow(x, y, text, colour);
    FEFONT_set_colour(colour);
}

void MENU_printrightshadow(int32_t y, const char* text, int32_t rightx)
{
    MENU_printshadowcur(rightx - width(text), y, text);
}

void MENU_printcentreshadow(int32_t y, const char* text, int32_t w)
{
    MENU_printshadowcur((w - width(text)) / 2, y, text);
}

void MENU_printcentreboxshadow(int32_t x, int32_t y, const char* text, int32_t w)
{
    MENU_printshadowcur(x + ((w - width(text)) >> 1), y, text);
}

void MENU_fillbox(int32_t x, int32_t y, int32_t w, int32_t h)
{
    fillpolyargs0(4, x, y, x + w, y, x + w, y + h, x, y + h);
}

void MENU_framebox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style)
{
    // The polygon's corners lie at x and x + w - 1, so that the fill matches a box w pixels wide:
    // x = 10 and w = 100 give corners at 10 and 109.
    MENU_fillbox(x, y, w - 1, h - 1);
    FEDRAW_drawframe(x, y, w, h, style, 1);
}

void MENU_reset(const MENUREC* pointer, int32_t cursorcolour, int32_t pressedcolour, int32_t disabledcolour)
{
    MENUSTATE& m = ms();
    // Read before the state is wiped. The pointer template's own x and y are overwritten with
    // these further down.
    const int32_t px = m.pointer.x, py = m.pointer.y;
    m = MENUSTATE{};
    m.cursorcolour = cursorcolour;
    m.listpressedcolour = pressedcolour;
    m.disabledcolour = disabledcolour;
    m.focuscolour = cursorcolour;
    m.pressedcolour = pressedcolour;
    m.mousecancel = 1;
    m.press = -1;
    m.fire2selects = 1;
    // These use -1 for none, since the 0 left by the wipe would mean the first row or record.
    // While remembered is -1 the up and down keys leave the list alone; MENU_buildlist sets it to
    // 0.
    m.cursor = m.focus = m.chosen = m.hoverrecord = m.hoverrow = m.remembered = -1;
    if (pointer)
        m.pointer = *pointer;
    m.pointer.x = px;
    m.pointer.y = py;
    // The pointer stays where it was until the owner moves it.
    m.pointerx = m.prevpointerx = px;
    m.pointery = m.prevpointery = py;
}

// MENU_reset gives records the same two colours as the list, so call this after it when they
// should differ.
void MENU_setrecordcolours(int32_t focuscolour, int32_t pressedcolour)
{
    ms().focuscolour = focuscolour;
    ms().pressedcolour = pressedcolour;
}

// Copies the template into the next slot, but the text, font, shapes, animation and motion stay
// the caller's and must outlive the record's use. If the zone table is full the record is still
// added and drawn, only without a zone.
int32_t MENU_additem(const MENUREC* source)
{
    MENUSTATE& m = ms();
    if (m.recordcount >= MENU_MAXRECORDS) {
        refuse("records", MENU_MAXRECORDS);
        return -1;
    }
    const int32_t index = m.recordcount;
    MENUREC r = *source;
    // Centring needs the record's own font to be current before anything is measured. A text 40
    // pixels wide in a record of w = 100 gets textdx 30.
    if (r.font) {
        usefont(r.font);
        if (r.textdx == -1)
            r.textdx = (r.w - width(r.text)) >> 1;
        if (r.textdy == -1)
            r.textdy = (r.h - fontheight()) >> 1;
    }
    if (r.hot) {
        MENU_addzone(r.x, r.y, r.w, r.h, MENU_ZONERECORD, index);
        // Each hot record takes the focus while the list has no cursor, so the last one added ends
        // up with it. A list built afterwards takes the focus away again.
        if (m.cursor < 0)
            m.focus = index;
    }
    // Starts the frame clock now; otherwise the first draw would run through all the frames due
    // since an old tick.
    if (r.anim)
        r.anim->lastchange = now();
    m.records[size_t(index)] = r;
    m.recordcount++;
    return index;
}

// The far corners are stored as x + w and y + h and count as inside. Two rows of height 12
// starting at y = 100 thus share the line y = 112, and MENU_hittest gives it to the later zone,
// the second row.
int32_t MENU_addzone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t kind, int32_t value)
{
    MENUSTATE& m = ms();
    if (m.zonecount >= MENU_MAXZONES) {
        refuse("hot zones", MENU_MAXZONES);
        return -1;
    }
    m.zones[size_t(m.zonecount)] = MENUZONE{x, y, x + w, y + h, kind, value};
    return m.zonecount++;
}

// Appends its zones to those already there and leaves the disabled flags alone; only MENU_reset
// empties the zone table. It puts the cursor on row 0 and takes the focus from the records.
void MENU_buildlist(const MENULIST* list, const MENUREC* uparrow, const MENUREC* downarrow, const MENUREC* bar)
{
    MENUSTATE& m = ms();
    m.cursor = 0;
    m.remembered = 0;
    m.focus = -1;
    m.scroll = 0;
    m.count = std::max(list->count, 0);
    m.items = list->items;
    m.leftright = list->leftright;
    const int32_t rows = std::max(list->rows, 0);
    // Arrows are kept only when the items do not all fit. Their zones are added before the rows,
    // so a row wins where the two overlap.
    if (m.count > rows) {
        if (uparrow) {
            m.uparrow = *uparrow;
            MENU_addzone(uparrow->x, uparrow->y, uparrow->w, uparrow->h, MENU_ZONEUP, -1);
        }
        if (downarrow) {
            m.downarrow = *downarrow;
            MENU_addzone(downarrow->x, downarrow->y, downarrow->w, downarrow->h, MENU_ZONEDOWN, -1);
        }
    }
    if (bar)
        m.bar = *bar;
    m.visible = std::min(m.count, rows);
    if (m.visible > MENU_MAXROWS) {
        refuse("list rows", MENU_MAXROWS);
        m.visible = MENU_MAXROWS;
    }
    // The height is shared among the requested rows, not the rows shown: a height of 120 for 10
    // rows gives 12 pixels each, even if only 4 items exist. The test keeps a list without rows
    // from dividing by zero.
    const int32_t rowheight = rows > 0 ? list->height / rows : 0;
    for (int32_t i = 0; i < m.visible; i++) {
        MENUROW& row = m.rows[size_t(i)];
        row.y = list->y + i * rowheight;
        row.x = list->align == 0 ? list->x + list->width : list->align == 2 ? list->x + list->width / 2 : list->x;
        if (list->textx >= 0)
            row.x = list->textx;
        row.font = list->font;
        row.colour = list->colour;
        row.shadow = list->shadow;
        row.align = list->align;
        MENU_addzone(list->x, row.y, list->width, rowheight, MENU_ZONEROW, i);
    }
    // The rows have no text yet, and the bar still has the y of its template, so both must be
    // brought in line with the cursor and scroll set above.
    MENU_refreshrows();
    MENU_placebar();
}

// For a record with running animation frames the shape set here lasts only until the next draw,
// which takes it from the frames again.
void MENU_setshape(int32_t index, SHAPE* shape, const uint8_t* colourtable)
{
    if (MENUREC* r = record(index)) {
        r->shape = shape;
        r->colourtable = colourtable;
    }
}

void MENU_settext(int32_t index, const char* text, int32_t recentre)
{
    MENUREC* r = record(index);
    if (!r)
        return;
    // The font must be current before width() measures the new text. Only the pointer is stored,
    // so the string has to stay valid while the record is shown.
    usefont(r->font);
    r->text = text;
    if (recentre && text)
        r->textdx = (r->w - width(text)) / 2;
}

// The distances set the speed and the targets only the direction and end point, so distances are
// passed as positive numbers. One of 0 or less keeps that axis still. The slide advances when the
// record is drawn, and its hot zone stays where it was added.
void MENU_setmotion(int32_t index, MENUMOTION* motion, int32_t xdistance, int32_t ydistance, int32_t xtarget,
                    int32_t ytarget)
{
    MENUREC* r = record(index);
    if (!r || !motion)
        return;
    slideaxis(xdistance, r->x, xtarget, motion->stepx, motion->periodx, motion->targetx);
    slideaxis(ydistance, r->y, ytarget, motion->stepy, motion->periody, motion->targety);
    motion->lastx = motion->lasty = now();
    r->motion = motion;
}

// The flag changes only the row's colour. The cursor can still stand on the item and MENU_input
// still reports it, so an owner that wants to turn it down tests MENU_isdisabled.
void MENU_disable(int32_t item)
{
    if (item >= 0 && item < MENU_MAXFLAGS)
        ms().disabled[size_t(item)] = 1;
}

void MENU_enable(int32_t item)
{
    if (item >= 0 && item < MENU_MAXFLAGS)
        ms().disabled[size_t(item)] = 0;
}

void MENU_enableall() { ms().disabled.fill(0); }

int32_t MENU_isdisabled(int32_t item)
{
    return item >= 0 && item < MENU_MAXFLAGS && ms().disabled[size_t(item)] ? 1 : 0;
}

// Rows hold pointers to their texts, so this must follow each change of scroll, or the old items
// would stay on screen.
void MENU_refreshrows()
{
    MENUSTATE& m = ms();
    for (int32_t i = 0; i < m.visible; i++) {
        const int32_t item = m.scroll + i;
        m.rows[size_t(i)].text = m.items && item < m.count ? m.items[item] : nullptr;
    }
}

// With the cursor at -1 the bar keeps its last position.
void MENU_placebar()
{
    MENUSTATE& m = ms();
    if (m.cursor >= 0 && m.cursor < m.visible)
        m.bar.y = m.rows[size_t(m.cursor)].y;
}

namespace {

// The keys' cursor movement from the current row.
int32_t movecursor(int32_t direction)
{
    MENUSTATE& m = ms();
    if (m.visible <= 0)
        return m.cursor;
    // After a record had the focus, the move starts from the row the list was left on.
    if (m.cursor < 0)
        m.cursor = m.remembered >= 0 ? m.remembered : 0;
    m.cursor = std::min(m.cursor, m.visible - 1);
    // Inside the window only the cursor moves; at its edge the list scrolls under a resting
    // cursor, and at the ends nothing wraps. With 12 items and 5 rows, going down from row 4 at
    // scroll 6 makes scroll 7, and there 7 + 5 = 12 stops it.
    if (direction < 0) {
        if (m.cursor == 0) {
            if (m.scroll > 0) {
                m.scroll--;
                MENU_refreshrows();
            }
        } else {
            m.cursor--;
        }
    } else {
        if (m.cursor == m.visible - 1) {
            if (m.scroll + m.visible < m.count) {
                m.scroll++;
                MENU_refreshrows();
            }
        } else {
            m.cursor++;
        }
    }
    m.remembered = m.cursor;
    MENU_placebar();
    return m.cursor;
}

} // namespace

int32_t MENU_cursorup() { return movecursor(-1); }
int32_t MENU_cursordown() { return movecursor(1); }

// Leaves remembered as it is, so the keys or MENU_focuslist can go back to the same row.
void MENU_focusrecord(int32_t index)
{
    ms().focus = index;
    ms().cursor = -1;
}

// Returns 0 and changes nothing when there is no row to go back to, as after a reset with no list
// built.
int32_t MENU_focuslist()
{
    MENUSTATE& m = ms();
    if (m.remembered < 0)
        return 0;
    m.cursor = m.remembered;
    m.focus = -1;
    MENU_placebar();
    return 1;
}

// Until this call or a reset, the marked drawing keeps showing the last chosen item in the pressed
// colour.
void MENU_clearchosen() { ms().chosen = -1; }
// Switching the mode also withdraws the permission to select, so MENU_allowselect has to come
// after this call.
void MENU_freemode()
{
    ms().freemode = 1;
    ms().freeselect = 0;
}
void MENU_listmode()
{
    ms().freemode = 0;
    ms().freeselect = 0;
}
void MENU_allowselect() { ms().freeselect = 1; }
void MENU_forbidselect() { ms().freeselect = 0; }
// The second fire button then shows nothing as pressed and reports value 2 when let go, where a
// selecting button works on the cursor or focus.
void MENU_setfireback() { ms().fire2selects = 0; }
void MENU_setfireselect() { ms().fire2selects = 1; }
void MENU_mousecancelon() { ms().mousecancel = 1; }
void MENU_mousecanceloff() { ms().mousecancel = 0; }

void MENU_getpointer(int32_t* x, int32_t* y)
{
    *x = ms().pointerx;
    *y = ms().pointery;
}

// Gives the latched buttons, not the current ones: after both were down together it stays 3 until
// both are up.
int32_t MENU_getmousebuttons() { return ms().latched; }

// Searches from the newest zone back, so a zone added later lies on top of earlier ones. Returns
// the zone's index, or -1 with kind and value also -1.
int32_t MENU_hittest(int32_t x, int32_t y, int32_t* kind, int32_t* value)
{
    const MENUSTATE& m = ms();
    for (int32_t z = m.zonecount - 1; z >= 0; z--) {
        const MENUZONE& zone = m.zones[size_t(z)];
        if (x >= zone.x0 && x <= zone.x1 && y >= zone.y0 && y <= zone.y1) {
            *kind = zone.kind;
            *value = zone.value;
            return z;
        }
    }
    *kind = -1;
    *value = -1;
    return -1;
}

// Record and row zones take the focus from each other; arrow zones change nothing.
void MENU_focuszone(int32_t zone)
{
    if (!validzone(zone))
        return;
    MENUSTATE& m = ms();
    const MENUZONE& z = m.zones[size_t(zone)];
    if (z.kind == MENU_ZONERECORD) {
        MENU_focusrecord(z.value);
    } else if (z.kind == MENU_ZONEROW) {
        m.cursor = m.remembered = z.value;
        m.focus = -1;
        MENU_placebar();
    }
}

// Returns the kind of zone hit, not its index, and moves the focus there as a side effect.
int32_t MENU_pointat(int32_t x, int32_t y)
{
    int32_t kind = -1, value = -1;
    const int32_t zone = MENU_hittest(x, y, &kind, &value);
    if (zone >= 0)
        MENU_focuszone(zone);
    return kind;
}

void MENU_drawrecord(MENUREC* r, int32_t index, int32_t kind)
{
    MENUSTATE& m = ms();
    // The arrow kinds 2 and 3 have the same numbers as the press states of the arrows, so they
    // compare directly. A pressed record does not count as focused.
    const bool pressed = (kind == MENU_KINDRECORD && index == m.focus && m.press == 0) ||
                         ((kind == MENU_KINDUP || kind == MENU_KINDDOWN) && m.press == kind);
    const bool focused = kind == MENU_KINDRECORD && index == m.focus && !pressed;
    // Sliding changes the record's own x and y, so positions advance only on draws, and shape and
    // text move together.
    if (MENUMOTION* mo = r->motion) {
        slide(r->x, mo->lastx, mo->periodx, mo->stepx, mo->targetx);
        slide(r->y, mo->lasty, mo->periody, mo->stepy, mo->targety);
    }
    if (MENUANIM* a = r->anim; a && a->count > 0 && a->frames) {
        const int32_t t = now();
        if (a->period > 0) {
            // With period 5, last change at 100 and now 112, two frames are stepped and lastchange
            // becomes 110, keeping the 2 spare ticks.
            while (t - a->lastchange > a->period) {
                a->lastchange += a->period;
                a->frame = (a->frame + 1) % a->count;
            }
        }
        // Guards the lookup below against a start frame outside the table.
        a->frame = std::clamp(a->frame, 0, a->count - 1);
        r->shape = a->frames[a->frame];
    }
    if (SHAPE* shape = r->shape) {
        if (focused && r->focusshape)
            shape = r->focusshape;
        if (pressed && r->pressedshape)
            shape = r->pressedshape;
        // The pointer ignores its shape offset and is drawn exactly at its position.
        const int32_t x = kind == MENU_KINDPOINTER ? r->x : r->x + r->shapedx;
        const int32_t y = kind == MENU_KINDPOINTER ? r->y : r->y + r->shapedy;
        if (!r->colourtable) {
            switch (r->drawtype) {
            case MENU_OPAQUE: movcfxya(shape, x, y); break;
            case MENU_TRANSPARENT: tmaskcfxya(shape, x, y); break;
            case MENU_SHADOW: smaskcfxya(shape, x, y); break;
            case MENU_SCALEDOPAQUE: scalemovffactor2(r->scale, shape, x, y); break;
            case MENU_SCALEDTRANSPARENT: scaletmaskffactor2(r->scale, shape, x, y); break;
            case MENU_SCALEDSHADOW: scalesmaskffactor2(r->scale, shape, x, y); break;
            default: break;
            }
        } else {
            // The translation table must be set before the drawing calls that map colours through
            // it.
            setcolourtranslation(r->colourtable);
            switch (r->drawtype) {
            case MENU_OPAQUE: movxfxya(shape, x, y); break;
            case MENU_TRANSPARENT: tmaskxfxya(shape, x, y); break;
            case MENU_SCALEDOPAQUE: scalemovffactor2(r->scale, shape, x, y); break;
            case MENU_SCALEDTRANSPARENT: scaletmaskxffactor(r->scale, shape, x, y); break;
            case MENU_SCALEDSHADOW: scalesmaskxffactor(r->scale, shape, x, y); break;
            default: break; // a shadow is not translated
            }
        }
    }
    if (r->font && r->text) {
        usefont(r->font);
        const int32_t colour = pressed ? m.pressedcolour : focused ? m.focuscolour : r->colour;
        // A record with a width keeps its text across it (its shadow may
        // stand out by its offset).
        if (r->w > 0)
            textbox(r->x, INT32_MIN, r->x + r->w + (r->shadow ? 2 : 0), INT32_MAX);
        printin(r->x + r->textdx, r->y + r->textdy, r->text, colour, r->shadow);
        textendbox();
    }
    if (kind == MENU_KINDPOINTER)
        zonerect(r->x, r->y, r->w, r->h);
}

void MENU_drawrow(const MENUROW* row, int32_t i) { drawrowwith(row, i, false); }
void MENU_drawrowmarked(const MENUROW* row, int32_t i) { drawrowwith(row, i, true); }
void MENU_draw() { drawwith(false); }
void MENU_drawmarked() { drawwith(true); }
void MENU_drawcolumn(const char* const* texts, int32_t x, int32_t align) { drawcolumnwith(texts, x, align, false); }
void MENU_drawcolumnmarked(const char* const* texts, int32_t x, int32_t align)
{
    drawcolumnwith(texts, x, align, true);
}
void MENU_drawpointer() { MENU_drawrecord(&ms().pointer, -1, MENU_KINDPOINTER); }

// Without a new event the keys count as released, but the pointer position and mouse buttons keep
// their last values. The mask covers 64, 128, 256 and 512, so an event of 128 becomes 192 and then
// passes as a fire bit.
void MENU_readevent()
{
    MENUSTATE& m = ms();
    int32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    if (menuhooks.INPUT_takemenuevent(&w0, &w1, &w2, &w3)) {
        m.event = w0;
        m.pointerx = w1;
        m.pointery = w2;
        m.mouse = w3;
    } else {
        m.event = 0;
    }
    // Every extra button acts as cancel.
    if (m.event & 0x3C0)
        m.event |= MENU_CANCEL;
}

// The steps run in a fixed order and later ones overwrite the results of earlier ones, so a mouse
// release outranks a key and a key outranks hovering. Presses and releases are found by comparing
// with the previous call, which is why the last step saves this call's input.
void MENU_input(int32_t* action, int32_t* value, int32_t* code)
{
    MENUSTATE& m = ms();
    *action = -1;
    *value = -1;
    *code = MENU_CODENONE;
    MENU_readevent();
    const int32_t event = m.event;
    const int32_t fire = event & MENU_FIREBITS;

    // 2. Hover.
    int32_t kind = -1, hit = -1;
    MENU_hittest(m.pointerx, m.pointery, &kind, &hit);
    if (kind == MENU_ZONERECORD) {
        *action = 0;
        *value = hit;
        *code = MENU_CODEHOVER;
        if (hit != m.hoverrecord) {
            sfx(MENU_SFXFOCUS);
            m.hoverrecord = hit;
            m.hoverrow = -1;
        }
    } else if (kind == MENU_ZONEROW) {
        // Hovering over a row makes only the sound and reports no action. The sound waits for a
        // different target, so leaving a row for empty space and coming back to it is silent.
        if (hit != m.hoverrow) {
            sfx(MENU_SFXFOCUS);
            m.hoverrow = hit;
            m.hoverrecord = -1;
        }
    } else if (kind == MENU_ZONEUP || kind == MENU_ZONEDOWN) {
        // The markers lie above any record index or row number, so an arrow cannot be mistaken for
        // one, and moving from it to a record or row sounds again.
        const int32_t marker = kind == MENU_ZONEUP ? 255 : 254;
        if (m.hoverrecord != marker && m.hoverrow != marker) {
            m.hoverrecord = m.hoverrow = marker;
            sfx(MENU_SFXFOCUS);
        }
    }

    // 3. The open-menu key.
    int32_t device = -1;
    if (menuhooks.INPUT_testmenukey(2, &device))
        sfx(MENU_SFXPRESS);

    // 4. Key repeat: a held direction acts on its first event, then on
    // every fourth, and not while a fire button is held.
    if (event == m.prevevent && m.repeat > 0)
        m.repeat--;
    // A new event acts and sets repeat to 4; the same event then counts 3, 2, 1, 0 and acts again
    // on the fourth further call.
    if ((event != m.prevevent || m.repeat == 0) && !m.prevfire) {
        m.repeat = 4;
        // 5. Directions.
        if (event & MENU_LEFT) {
            *action = 5;
            *value = -1;
            *code = MENU_CODELEFT;
        }
        if (event & MENU_RIGHT) {
            *action = 5;
            *value = -1;
            *code = MENU_CODERIGHT;
        }
        if (m.freemode) {
            if (event & (MENU_UP | MENU_DOWN)) {
                *action = 5;
                *value = -1;
                *code = event & MENU_UP ? MENU_CODEFREEUP : MENU_CODEFREEDOWN;
            }
        } else {
            if (m.remembered >= 0 && (event & (MENU_UP | MENU_DOWN))) {
                // Up and down bring the focus back to the list from a record and take a step in
                // the same call. No action is reported for it.
                m.cursor = m.remembered;
                sfx(MENU_SFXFOCUS);
                m.focus = -1;
                if (event & MENU_UP)
                    MENU_cursorup();
                else
                    MENU_cursordown();
            }
            if (m.leftright && m.cursor >= 0 && (event & (MENU_LEFT | MENU_RIGHT))) {
                *action = 1;
                *value = m.scroll + m.cursor;
                sfx(MENU_SFXPRESS);
                *code = event & MENU_RIGHT ? MENU_CODERIGHT : MENU_CODELEFT;
            }
        }
    }

    // 6. Fire pressed.
    if (fire && !m.prevfire) {
        sfx(MENU_SFXPRESS);
        // Back leaves press at -1, so nothing is drawn as pressed while the button is held.
        const bool back = fire == MENU_FIRE2 && !m.fire2selects;
        if (!back && !m.freemode) {
            if (m.cursor >= 0)
                m.press = 1;
            else if (m.focus >= 0)
                m.press = 0;
        }
    }

    // 7. Fire released.
    if (!fire && m.prevfire) {
        // Selection waits until all fire bits are up, and prevfire still tells which were down in
        // the call before.
        const int32_t released = m.prevfire;
        m.press = -1;
        *action = 5;
        *code = MENU_CODESELECT;
        if (released == MENU_FIRE1 || (released == MENU_FIRE2 && m.fire2selects))
            *value = 1;
        else if (released == MENU_FIRE2)
            *value = 2;
        // The list cursor is asked before the focused record. In free mode this needs
        // MENU_allowselect.
        if ((!m.freemode || m.freeselect) && *value == 1) {
            if (m.cursor >= 0) {
                *action = 1;
                *value = m.scroll + m.cursor;
                *code = MENU_CODESELECT;
                m.chosen = *value;
            } else if (m.focus >= 0) {
                *action = 0;
                *value = m.focus;
                *code = MENU_CODESELECT;
            }
        }
        if (released & MENU_CANCEL)
            *code = MENU_CODECANCEL;
    }

    // 8. The pointer record follows the pointer.
    m.pointer.x = m.pointerx;
    m.pointer.y = m.pointery;

    // 9. Mouse buttons down.
    const bool release = !m.mouse && m.latched;
    if (m.mouse) {
        // Buttons already held only repeat the mouse-down report over a record; focus and press
        // stay as the first press set them.
        if (m.latched) {
            MENU_hittest(m.pointerx, m.pointery, &kind, &hit);
            if (kind == MENU_ZONERECORD) {
                *action = 0;
                *value = hit;
                *code = MENU_CODEMOUSEDOWN;
            }
        } else {
            const int32_t zone = MENU_hittest(m.pointerx, m.pointery, &kind, &hit);
            if (zone >= 0)
                MENU_focuszone(zone);
            // Zone kinds and press states share their numbers, so the kind can be stored as it is.
            m.press = zone >= 0 ? kind : -1;
            if (kind == MENU_ZONERECORD) {
                *action = 0;
                *value = hit;
                *code = MENU_CODEMOUSEDOWN;
            }
            if (zone >= 0)
                sfx(MENU_SFXPRESS);
        }
    }

    // 10. Mouse buttons released.
    if (release) {
        // A release counts only over the target that was pressed, so sliding off before letting go
        // drops the selection.
        MENU_hittest(m.pointerx, m.pointery, &kind, &hit);
        switch (m.press) {
        case MENU_ZONERECORD:
            if (kind == MENU_ZONERECORD && hit == m.focus && m.focus >= 0) {
                *action = 0;
                *value = m.focus;
                *code = MENU_CODESELECT;
            }
            break;
        case MENU_ZONEROW:
            if (kind == MENU_ZONEROW && hit == m.cursor && m.cursor >= 0) {
                *action = 1;
                *value = m.scroll + m.cursor;
                m.chosen = *value;
                *code = !m.leftright ? MENU_CODESELECT : (m.latched & 2) ? MENU_CODERIGHT : MENU_CODELEFT;
            }
            break;
        case MENU_ZONEUP:
        case MENU_ZONEDOWN:
            // An arrow click moves the cursor one row like the keys, so the list scrolls only once
            // the cursor is at the edge.
            if (kind == m.press)
                movecursor(kind == MENU_ZONEUP ? -1 : 1);
            break;
        default: break;
        }
        // Comes after the selection so that cancel replaces its code; action and value keep what
        // was set.
        if (m.latched == 3 && m.mousecancel)
            *code = MENU_CODECANCEL;
        m.press = -1;
    }

    // 11. With no button down, the focus follows a moving pointer.
    if (!m.mouse && (release || m.pointerx != m.prevpointerx || m.pointery != m.prevpointery)) {
        // A resting pointer does not pull the focus back, so a focus set by the keys stays until
        // the mouse moves or a button is let go.
        const int32_t zone = MENU_hittest(m.pointerx, m.pointery, &kind, &hit);
        if (zone >= 0)
            MENU_focuszone(zone);
    }

    // 12. Remember this call.
    m.prevevent = event;
    m.prevpointerx = m.pointerx;
    m.prevpointery = m.pointery;
    m.prevfire = fire;
    // Holds 3 while any button is still down. With buttons going 3, 1, 0 the latch stays 3 through
    // the 1, so the final release still counts as both buttons.
    if (!(m.latched == 3 && m.mouse))
        m.latched = m.mouse;
}

} // namespace kova
