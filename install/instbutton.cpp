/*
 * Runs the installer's push buttons, radio buttons and sliders from shared tables that each screen
 * fills and then polls. A screen calls readallbuttons and readallsliders again and again: a press
 * makes one control active, later passes follow it, and for a button the release reports its
 * value. While activebutton or activeslider is set, the other kind is not read, and mouseok is 0.
 * Reading only marks controls for redrawing; the draw functions paint them, and the "special" ones
 * also bring just the changed rectangles to the screen. Keyboard focus is one number, buttonzone,
 * covering both buttons and sliders.
 */
#include "install/instbutton.h"

#include <algorithm>
#include <vector>

#include "install/instart.h"
#include "install/instcursor.h"
#include "install/instdraw.h"
#include "install/instlib.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "services/fefont.h"

namespace kova {

// Slots 0 and 1 belong to donebutton and backbutton, and added buttons use 2 to 19. Removing one
// leaves a null gap until the next addbutton, so loops over the table must test for null.
BUTTON* allbuttons[20];
BUTTON donebutton, backbutton;
SLIDER* allsliders[5];
SLIDER* kbsliders[6];
BUTTON* activebutton;
SLIDER* activeslider;
// 0 means no focus, n above 0 means allbuttons[n - 1], and n below 0 means kbsliders[-n - 1]. So 3
// is button slot 2 and -1 is the first keyboard slider.
int16_t buttonzone;
// Goes to 0 while a button or slider is held and returns to 1 on release; Tab is ignored
// meanwhile.
int16_t mouseok = 1;
// Each is 1 while no mouse button is down and drops to 0 on the first pass that sees a press, so a
// press that missed cannot catch a control by sliding onto it.
int16_t allowbuttons = 1, allowsliders = 1;
int16_t redrawbuttons, resetzone, kbuts = 1;
SHAPE *leftbut, *rightbut;

namespace {

constexpr int SCAN_ESC = 1, SCAN_TAB = 15, SCAN_ENTER = 28, SCAN_CTRL = 29, SCAN_LSHIFT = 42, SCAN_RSHIFT = 54,
              SCAN_F1 = 59, SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D,
              SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51;

// Saves the current window and puts it back when the scope ends, so the drawing code can switch
// windows and still leave by any path.
struct KEEPWINDOW {
    WINDOW saved[2];
    KEEPWINDOW() { savewindow(saved); }
    ~KEEPWINDOW() { restorewindow(saved); }
};

bool leftdown() { return (mbuttons & 1) != 0; }

bool standard(const BUTTON* b) { return b == &donebutton || b == &backbutton; }

// The art's shapes drawn with 0xFF left out, whatever their type's flag.
void transparent(SHAPE* s, int32_t x, int32_t y)
{
    int type = shapetypebyte(s);
    setshapetype(s, type & 0x7F);
    tmaskcfxya(s, x, y);
    setshapetype(s, type);
}

// Without a loaded label font, the font in use stays.
void labelfont()
{
    if (smallfnt)
        setfont(smallfnt);
}

// ---------------------------------------------------------------------------
// Table order.

// A after B in reading order: rows 40 pixels apart, columns 20.
bool comesafter(const BUTTON* a, const BUTTON* b)
{
    // Less than 40 pixels of height difference counts as the same row. A at (100, 130) and B at
    // (200, 100) differ by 30, so the columns decide and A stays first although it is lower.
    int dy = a->ypos - b->ypos;
    if (dy <= -40)
        return false;
    if (dy >= 40)
        return true;
    int dx = a->xpos - b->xpos;
    if (dx > 20)
        return true;
    if (dx < -20)
        return false;
    // Same row and same column: the lower one comes later. Equal positions give false, so such a
    // pair is not swapped.
    return dy > 0;
}

// The focus follows the entry it named when entries move.
void moveentry(int from, int to)
{
    allbuttons[to] = allbuttons[from];
    allbuttons[from] = nullptr;
    if (buttonzone == from + 1)
        buttonzone = int16_t(to + 1);
}

void ordertable()
{
    // The standard buttons keep slots 0 and 1.
    int free = 2;
    // Closes the gaps first, so the sort below can compare neighbours without null tests;
    // afterwards free is one past the last button.
    for (int i = 2; i < 20; i++)
        if (allbuttons[i]) {
            if (i != free)
                moveentry(i, free);
            free++;
        }
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 2; i + 1 < free; i++)
            if (comesafter(allbuttons[i], allbuttons[i + 1])) {
                // The focus number is tied to a slot, so it has to change sides with the button it
                // names.
                std::swap(allbuttons[i], allbuttons[i + 1]);
                if (buttonzone == i + 1)
                    buttonzone = int16_t(i + 2);
                else if (buttonzone == i + 2)
                    buttonzone = int16_t(i + 1);
                moved = true;
            }
    }
}

bool liveslider(const SLIDER* s)
{
    // Compares addresses only and does not look inside the slider.
    return std::find(std::begin(allsliders), std::end(allsliders), s) != std::end(allsliders);
}

void markfocus(int16_t zone)
{
    if (zone > 0 && allbuttons[zone - 1])
        allbuttons[zone - 1]->redraw = 1;
    else if (zone < 0 && kbsliders[-zone - 1])
        kbsliders[-zone - 1]->redraw = 1;
}

// Tab and Shift+Tab: the next enabled button slot, then the keyboard
// sliders, wrapping.
void movefocus(bool back)
{
    // Focus numbers in Tab order; disabled controls are left out, so the focus cannot stop on
    // them.
    std::vector<int16_t> stops;
    for (int i = 0; i < 20; i++)
        if (allbuttons[i] && allbuttons[i]->enable)
            stops.push_back(int16_t(i + 1));
    for (int i = 0; i < 6; i++)
        if (kbsliders[i] && kbsliders[i]->enable && liveslider(kbsliders[i]))
            stops.push_back(int16_t(-(i + 1)));
    if (stops.empty())
        return;
    // A focus that is not among the stops, such as 0, starts at the first one going forward and
    // the last one going back.
    auto at = std::find(stops.begin(), stops.end(), buttonzone);
    int n = int(stops.size());
    int k;
    if (at == stops.end())
        k = back ? n - 1 : 0;
    else
        k = (int(at - stops.begin()) + (back ? n - 1 : 1)) % n;
    // Both the old and the new holder are marked, since each changes its look.
    markfocus(buttonzone);
    buttonzone = stops[size_t(k)];
    markfocus(buttonzone);
}

bool focused(const BUTTON* b) { return buttonzone > 0 && allbuttons[buttonzone - 1] == b; }

// ---------------------------------------------------------------------------
// Sliders.

// The module's state; the reset puts it back as a whole.
struct INSTBUTTONSTATE {
    uint32_t slidecounter = 0;
    bool tabdown = false; // Tab held: one step a press
    // Ticks a held arrow or page waits before repeating: 40 after the press, then 7 between
    // repeats.
    int32_t slidedelay = 40;
};
INSTBUTTONSTATE st;

int16_t clampvalue(const SLIDER* s, int32_t v)
{
    // std::clamp needs its upper bound not to be below the lower one. The inner max sees to that,
    // and a slider whose maxval is under its minval settles on minval.
    return int16_t(std::clamp<int32_t>(v, s->minval, std::max(s->minval, s->maxval)));
}

SHAPE* uparrow(const SLIDER* s) { return s->UpArrow ? s->UpArrow : upbut[0]; }
SHAPE* downarrow(const SLIDER* s) { return s->DnArrow ? s->DnArrow : downbut[0]; }

// Thumb position for the value; an empty range keeps it at the start.
int32_t thumbfor(const SLIDER* s, int32_t value)
{
    int32_t range = s->maxval - s->minval;
    if (range <= 0)
        return s->thumbmin;
    // With values 0 to 100, thumbmin 50 and thumbrange 200, value 25 gives 25 * 200 / 100 + 50 =
    // 100. Dividing first would lose the fraction.
    return (value - s->minval) * s->thumbrange / range + s->thumbmin;
}

void slidestep(SLIDER* s)
{
    int32_t v = *s->tie;
    // The active codes: 1 drags the thumb, 2 and 3 are the arrows, 4 and 5 go a page down or up in
    // value. Only 2 to 5 are steps.
    switch (s->active) {
    case 2:
        v -= 1;
        break;
    case 3:
        v += 1;
        break;
    case 4:
        v -= s->pagelen;
        break;
    case 5:
        v += s->pagelen;
        break;
    default:
        return;
    }
    *s->tie = clampvalue(s, v);
}

void slidedrag(SLIDER* s)
{
    int32_t p = s->horz ? mx : my;
    int32_t range = s->maxval - s->minval;
    if (s->thumbrange <= 0 || range <= 0) {
        *s->tie = s->minval;
        return;
    }
    // The inverse of thumbfor, worked in sixteenths so that it rounds to the nearest value. With
    // thumbmin 50, thumbrange 200 and values 0 to 10, pointer 141 gives 91 * 10 * 16 / 200 = 72,
    // and (72 + 8) / 16 = 5; pointer 133 gives 66 and ends at 4.
    p = std::clamp<int32_t>(p, s->thumbmin, s->thumbmin + s->thumbrange);
    *s->tie = clampvalue(s, s->minval + ((p - s->thumbmin) * range * 16 / s->thumbrange + 8) / 16);
}

void releaseslider(SLIDER* s)
{
    // Also called for sliders that are merely idle, so the shared activeslider and mouseok are
    // touched only by the slider that holds them.
    s->active = 0;
    if (activeslider == s) {
        activeslider = nullptr;
        mouseok = 1;
    }
    st.slidedelay = 40;
    s->upbutnum = s->downbutnum = 0;
}

bool visible(const SLIDER* s) { return s->enable && !s->invisible; }

bool changed(const SLIDER* s)
{
    // Compares with what drawslider last recorded, so a value written through tie by other code is
    // noticed too.
    return s->redraw || s->lasttie != *s->tie || s->prevubn != s->upbutnum || s->prevdbn != s->downbutnum;
}

} // namespace

// ---------------------------------------------------------------------------
// Buttons.

int playbutton(int value) { return value; }

void initbuttons()
{
    for (BUTTON*& b : allbuttons)
        b = nullptr;
    buttonzone = 0;
    activebutton = nullptr;
    mouseok = 1;
    // addbutton does not place the two standard buttons, so they are put in their slots here. The
    // art must be loaded by now, because the shape pointers are copied.
    allbuttons[0] = &donebutton;
    allbuttons[1] = &backbutton;
    createbutton(&donebutton, 580, 430, 12, SCAN_F1, 0, 0, okayup, okaydn, nullptr, nullptr, &bgshape, nullptr, 0);
    createbutton(&backbutton, 65, 430, 13, SCAN_ESC, 1, 0, exitup, exitdn, nullptr, nullptr, &bgshape, nullptr, 0);
    // createbutton has just enabled both; they stay off until enabledoneback or addbutton turns
    // them on.
    donebutton.enable = 0;
    backbutton.enable = 0;
}

int createbutton(BUTTON* button, int16_t xpos, int16_t ypos, int16_t value, int16_t key, int16_t order, char radio,
                 SHAPE* up, SHAPE* down, SHAPE* on, SHAPE* greyed, SHAPE** bgrnd, const char* str, int16_t shift)
{
    // A keyboard slider list left from an earlier screen is forgotten.
    for (SLIDER* s : kbsliders)
        if (s) {
            // The first entry found stands for the whole list. It can be stale because initsliders
            // empties only allsliders.
            if (!liveslider(s))
                std::fill(std::begin(kbsliders), std::end(kbsliders), nullptr);
            break;
        }
    if (value == -1)
        return 0;
    // Once any button has been drawn, creating another takes the focus away.
    if (resetzone)
        buttonzone = 0;
    *button = BUTTON{};
    // xpos and ypos only feed the Tab order in comesafter; where a button is drawn and hit comes
    // from the corner stored in its shapes.
    button->xpos = xpos;
    button->ypos = ypos;
    button->value = value;
    button->key = key;
    button->order = order;
    button->radio = radio;
    button->butup = up;
    button->butdn = down;
    button->buton = on;
    button->butgrey = greyed;
    button->bgrnd = bgrnd;
    button->enable = 1;
    button->redraw = 1;
    button->txt = str;
    button->txtos = shift;
    return addbutton(button);
}

// Returns 1 when the button is in the table, including one that was there already, and 0 when it
// is full. The standard buttons are only switched on and also return 0.
int addbutton(BUTTON* button)
{
    if (standard(button)) {
        button->enable = 1;
        return 0;
    }
    if (std::find(std::begin(allbuttons), std::end(allbuttons), button) == std::end(allbuttons)) {
        BUTTON** slot = std::find(std::begin(allbuttons) + 2, std::end(allbuttons), nullptr);
        if (slot == std::end(allbuttons))
            return 0;
        *slot = button;
    }
    ordertable();
    return 1;
}

void removebutton(BUTTON* button)
{
    // Comes first so that activebutton does not keep naming a removed button and mouseok returns
    // to 1.
    deactivatebutton(button);
    if (standard(button)) {
        button->enable = 0;
        button->redraw = 1;
        return;
    }
    for (BUTTON*& b : allbuttons)
        if (b == button)
            b = nullptr;
}

void deactivatebutton(BUTTON* button)
{
    button->active = 0;
    if (activebutton == button) {
        activebutton = nullptr;
        mouseok = 1;
    }
    // Only the pressed look is undone; a selected radio button has state -1 and keeps it.
    if (button->state == 1) {
        button->state = 0;
        button->redraw = 1;
    }
}

void enabledoneback()
{
    donebutton.enable = 1;
    backbutton.enable = 1;
}

int mouseonbutton(const BUTTON* button)
{
    const SHAPE* s = button->butup;
    if (!s)
        return 0;
    // The hit area is the normal shape, whichever look is showing. The far edges are outside: x =
    // 580 with width 40 covers 580 to 619.
    int32_t x = shapecentrex(s), y = shapecentrey(s);
    return mx >= x && mx < x + shapewidth(s) && my >= y && my < y + shapeheight(s) ? 1 : 0;
}

// Returns the button's value on the one pass that sees a completed click and -1 on the others. It
// needs calling while the press lasts and again after the release, since a click is pieced
// together from those passes.
int readbutton(BUTTON* button)
{
    button->butpress = 0;
    // Enter works a button keyed to it only while nothing has the focus; otherwise it works the
    // focused button. Escape stands in for F1 while backbutton is disabled.
    bool key;
    if (button->key == SCAN_ENTER)
        key = keystate(SCAN_ENTER) && buttonzone == 0;
    else
        key = (button->key && keystate(button->key)) ||
              (button->key == SCAN_F1 && keystate(SCAN_ESC) && !backbutton.enable);
    if (button->value == 139 && button->key == SCAN_ENTER && keystate(SCAN_ESC))
        key = true;
    if (focused(button) && keystate(SCAN_ENTER))
        key = true;
    // A radio button that is already on cannot be pressed again, so a group cannot be left with
    // nothing selected by clicking.
    if (activeslider || !button->enable || (button->radio && button->on))
        return -1;
    if (leftdown() || key) {
        // A held key counts as being on the button wherever the pointer is.
        bool on = key || mouseonbutton(button);
        if (activebutton == button) {
            // With the mouse still down, moving off lifts the button and moving back presses it
            // again.
            int8_t look = on ? 1 : 0;
            if (look != button->state) {
                if (look == 1)
                    playbutton(button->value);
                button->state = look;
                button->redraw = 1;
            }
        } else if (!activebutton && on) {
            button->active = 1;
            activebutton = button;
            mouseok = 0;
            button->state = 1;
            button->redraw = 1;
            playbutton(button->value);
        }
        return -1;
    }
    // Nothing is held any more, so only the button that took the press goes on to finish the
    // click.
    if (activebutton != button)
        return -1;
    button->active = 0;
    activebutton = nullptr;
    mouseok = 1;
    // The pointer had left the button before the release, which cancels the click.
    if (button->state != 1)
        return -1;
    if (button->radio) {
        // Clears the other enabled members of the group, those with the same radio number, and
        // marks only the ones that were selected for redrawing.
        for (BUTTON* b : allbuttons)
            if (b && b != button && b->enable && b->radio == button->radio && (b->on || b->state == -1)) {
                b->state = 0;
                b->on = 0;
                b->redraw = 1;
            }
        button->state = -1;
        button->on = 1;
    } else {
        button->state = 0;
    }
    button->redraw = 1;
    button->butpress = 1;
    return button->value;
}

int readallbuttons()
{
    // A button disabled while held would not see its release in readbutton, so it lets go here.
    if (activebutton && !activebutton->enable)
        deactivatebutton(activebutton);
    if (buttonzone > 0 && (!allbuttons[buttonzone - 1] || !allbuttons[buttonzone - 1]->enable))
        buttonzone = 0;
    if (activeslider)
        return -1;
    if (!mbuttons) {
        allowbuttons = 1;
    } else if (!activebutton) {
        // Only a press that begins on a button counts.
        if (!allowbuttons)
            return -1;
        // The pass that first sees the press clears this but still tries the buttons. If none
        // takes it, later passes leave above until the mouse is released, and keys are not read
        // either.
        allowbuttons = 0;
    }
    bool tab = keystate(SCAN_TAB);
    if (tab && !st.tabdown && mouseok && kbuts)
        movefocus(keystate(SCAN_LSHIFT) || keystate(SCAN_RSHIFT));
    // Updated even when Tab was ignored, so a Tab held through a click does not move the focus
    // afterwards.
    st.tabdown = tab;
    int result = -1;
    for (BUTTON* b : allbuttons)
        if (b && b->enable) {
            // If two buttons finish in the same pass, the later slot's value is the one returned.
            int v = readbutton(b);
            if (v >= 0)
                result = v;
        }
    return result;
}

void drawbutton(BUTTON* button)
{
    SHAPE* s;
    // State -1 uses the selected shape, or the pressed one if there is none. Without a shape for
    // the look nothing is drawn, and redraw stays set.
    if (button->enable)
        s = button->state == -1 ? (button->buton ? button->buton : button->butdn)
            : button->state == 1 ? button->butdn
                                 : button->butup;
    else
        s = button->butgrey;
    if (!s)
        return;
    int32_t w = shapewidth(s), h = shapeheight(s), x = shapecentrex(s), y = shapecentrey(s);
    // The button is put together off screen and copied in one piece, so the bare background does
    // not flash through.
    WINDOW* work = windowdefadr(w, h, mb_default);
    {
        KEEPWINDOW keep;
        window(work);
        // The part of the background that lies under the button.
        if (button->bgrnd && *button->bgrnd)
            movjovcfxya(*button->bgrnd, -x, -y);
        if (button->txt) {
            labelfont();
            // With txtos the label starts 28 pixels in; otherwise it is centred, so 60 pixels of
            // text in a 100 pixel button start at 20.
            int32_t tx = button->txtos ? 28 : (w - textpixels(button->txt)) / 2;
            int32_t ty = button->txtos ? h / 2 - 11 : (h - fontheight()) / 2;
            // This first label lies under the face, so it shows only where the face has 0xFF
            // pixels.
            if (focused(button)) {
                FEFONT_set_colour(1);
                VyxPr(tx, ty, 0, button->txt);
            }
            transparent(s, 0, 0);
            FEFONT_set_colour(button->state != 0 ? 1 : 0);
            VyxPr(tx, ty, 0, button->txt);
        } else {
            transparent(s, 0, 0);
        }
    }
    // The block above has ended, so the caller's window is current again and receives the finished
    // button.
    movcfxya(windowshape(work), x, y);
    removewindow(work);
    if (button->enable)
        button->redraw = 0;
    resetzone = 1;
}

// 0 draws enabled buttons marked for redraw, 2 draws every button including disabled ones, and
// other values draw all enabled ones.
void drawallbuttons(int all)
{
    for (BUTTON* b : allbuttons)
        if (b && (all == 2 || (b->enable && (all || b->redraw)))) {
            drawbutton(b);
            b->prevstate = b->state;
        }
}

void specialdrawbuttons()
{
    for (BUTTON* b : allbuttons) {
        if (!b || !b->enable || !b->redraw)
            continue;
        SHAPE* s = b->state == 1 && b->butdn ? b->butdn : b->butup;
        {
            KEEPWINDOW keep;
            hiddenwindow();
            drawbutton(b);
        }
        b->prevstate = b->state;
        if (!s)
            continue;
        vertsyncstart();
        int32_t x = shapecentrex(s), y = shapecentrey(s);
        // The arguments run left, right, top, bottom with the edges included, so this takes in one
        // extra pixel on each side.
        dodaflip(x - 1, x + shapewidth(s), y - 1, y + shapeheight(s));
    }
}

// Replaces the button on the screen with its background, the grey shape if it has one, and a
// darkened label, then disables it. The button keeps its place in the table.
void erasebutton(BUTTON* button, int usehiddenpage)
{
    deactivatebutton(button);
    SHAPE* s = button->state == 1 && button->butdn ? button->butdn : button->butup;
    if (s) {
        int32_t w = shapewidth(s), h = shapeheight(s), x = shapecentrex(s), y = shapecentrey(s);
        WINDOW* work = windowdefadr(w, h, mb_default);
        {
            KEEPWINDOW keep;
            window(work);
            if (button->bgrnd && *button->bgrnd)
                movjovcfxya(*button->bgrnd, -x, -y);
            if (SHAPE* g = button->butgrey) {
                // The grey shape has a corner of its own, so its place inside the work window is
                // the difference of the two corners.
                int32_t gx = shapecentrex(g) - x, gy = shapecentrey(g) - y;
                // The silhouette first: every colour but 0xFF as 254.
                uint8_t saved[256], silhouette[256];
                getcolourtranslation(saved);
                std::fill(std::begin(silhouette), std::end(silhouette), uint8_t(254));
                setcolourtranslation(silhouette);
                int type = shapetypebyte(g);
                setshapetype(g, type & 0x7F);
                tmaskxcfxya(g, gx, gy);
                setshapetype(g, type);
                // The translation is shared by later drawing, so it is put back before the real
                // colours go on top of the silhouette.
                setcolourtranslation(saved);
                transparent(g, gx, gy);
            }
            if (button->txt && !button->txtos) {
                labelfont();
                FEFONT_set_colour(0);
                VyxPr((w - textpixels(button->txt)) / 2, (h - fontheight()) / 2, 0, button->txt);
                // The work window is current here, so the coordinates are relative to the button
                // and the shading covers its whole face.
                shadebox(0, 0, w - 1, h - 1, 0);
            }
        }
        KEEPWINDOW keep;
        if (usehiddenpage) {
            hiddenwindow();
            movcfxya(windowshape(work), x, y);
            dodaflip(x, x + w - 1, y, y + h - 1);
        } else {
            displaywindow();
            // This path draws straight onto the visible screen, so the cursor is taken off first
            // and does not restore old pixels over the result.
            jovhidemouse();
            movcfxya(windowshape(work), x, y);
            jovshowmouse();
        }
        removewindow(work);
    }
    button->enable = 0;
    // Lets the button be painted again as soon as it is enabled.
    button->redraw = 1;
}

// ---------------------------------------------------------------------------
// Sliders.

void initsliders()
{
    // Only the table is emptied; removeslider is what gives back a slider's SavedPixels.
    for (SLIDER*& s : allsliders)
        s = nullptr;
    activeslider = nullptr;
}

// UpArrow, DnArrow, backdrop and the rectangle are read from the slider, so the caller sets them
// beforehand. Returns 0 with the slider untouched when all five slots are taken. tie is kept as a
// pointer and must stay valid as long as the slider is in use.
int createslider(SLIDER* slide, int16_t* tie, int16_t pagelen, int16_t minval, int16_t maxval, int16_t minpix,
                 int16_t maxpix, int16_t placement, char horz)
{
    SLIDER** slot = std::find(std::begin(allsliders), std::end(allsliders), nullptr);
    if (slot == std::end(allsliders))
        return 0;
    SHAPE* up = uparrow(slide);
    SHAPE* down = downarrow(slide);
    int32_t tw = thumb ? shapewidth(thumb) : 0, th = thumb ? shapeheight(thumb) : 0;
    // Without a rectangle of the caller's, the slider covers its arrows,
    // track and thumb column.
    if (slide->sliderx1 <= slide->sliderx0 || slide->slidery1 <= slide->slidery0) {
        int32_t across = std::max({tw, up ? shapewidth(up) : 0, slide->backdrop ? shapewidth(slide->backdrop) : 0});
        if (horz) {
            // A horizontal slider has its arrows inside minpix to maxpix, while a vertical one has
            // them outside, above and below.
            slide->sliderx0 = minpix;
            slide->sliderx1 = maxpix;
            slide->slidery0 = placement;
            slide->slidery1 = placement + std::max<int32_t>(th, up ? shapeheight(up) : 0);
        } else {
            slide->sliderx0 = placement;
            slide->sliderx1 = placement + across;
            slide->slidery0 = minpix - (up ? shapeheight(up) : 0);
            slide->slidery1 = maxpix + (down ? shapeheight(down) : 0);
        }
    }
    int32_t sw = slide->sliderx1 - slide->sliderx0, sh = slide->slidery1 - slide->slidery0;
    // Keeps what the current window shows under the slider for eraseslidebox, so the background
    // must be drawn before this call.
    slide->SavedPixels = windowdefadrz(sw, sh, mb_default);
    if (slide->SavedPixels)
        readcfxya(windowshape(slide->SavedPixels), slide->sliderx0, slide->slidery0);
    slide->enable = 1;
    slide->invisible = 0;
    slide->active = 0;
    slide->kactive = 0;
    slide->everdrawn = 0;
    slide->horz = horz;
    slide->sliderpos = placement;
    if (horz) {
        int32_t aw = up ? shapewidth(up) : 0;
        // With minpix 100, maxpix 300, an arrow 20 wide and a thumb 10 wide, thumbmin is 126 and
        // thumbrange 149.
        slide->thumbmin = int16_t(minpix + aw + tw / 2 + 1);
        slide->thumbrange = int16_t(maxpix - minpix - 2 * aw - tw - 1);
    } else {
        slide->thumbmin = minpix;
        // The thumb's height comes off the range, so at the highest value its bottom edge meets
        // maxpix: 100 to 300 with a thumb of 16 gives 184.
        slide->thumbrange = int16_t(maxpix - minpix - th);
    }
    slide->thumbpos = slide->thumbmin;
    slide->tie = tie;
    slide->pagelen = pagelen;
    slide->minval = minval;
    slide->maxval = maxval;
    // A value unlike the current one, and button states other than 0 or 1 below, make the first
    // look count as a change.
    slide->lasttie = int16_t(*tie - 1);
    slide->upbutnum = slide->downbutnum = 0;
    slide->prevubn = slide->prevdbn = 255;
    slide->redraw = 1;
    slide->shade = 1;
    slide->indirect = 0;
    *slot = slide;
    return 1;
}

void removeslider(SLIDER* slide)
{
    // Lets go of the mouse before the slider leaves the tables, so activeslider does not keep
    // naming it.
    releaseslider(slide);
    for (SLIDER*& s : allsliders)
        if (s == slide)
            s = nullptr;
    for (SLIDER*& s : kbsliders)
        if (s == slide)
            s = nullptr;
    if (slide->SavedPixels)
        removewindow(slide->SavedPixels);
    slide->SavedPixels = nullptr;
    slide->enable = 0;
}

// Returns 1 when the value or an arrow's look changed and the slider is visible. An invisible
// slider still updates its value but returns 0.
int readslider(SLIDER* s)
{
    if (activebutton || !s->enable)
        return 0;
    int16_t oldvalue = *s->tie, oldup = s->upbutnum, olddown = s->downbutnum;
    s->upbutnum = s->downbutnum = 0;
    // Keys reach a slider only when it is marked kactive or holds the focus; the mouse works
    // without either.
    bool haskeys = s->kactive || (buttonzone < 0 && kbsliders[-buttonzone - 1] == s);
    auto held = [haskeys](int scan) { return haskeys && keystate(scan); };
    bool less, more, pageless, pagemore, home, end;
    if (s->horz) {
        // Horizontal sliders answer only to Ctrl with Left or Right.
        bool ctrl = keystate(SCAN_CTRL);
        less = ctrl && held(SCAN_LEFT);
        more = ctrl && held(SCAN_RIGHT);
        pageless = pagemore = home = end = false;
    } else {
        less = held(SCAN_UP);
        more = held(SCAN_DOWN);
        pageless = held(SCAN_PGUP);
        pagemore = held(SCAN_PGDN);
        home = held(SCAN_HOME);
        end = held(SCAN_END);
    }
    bool anykey = less || more || pageless || pagemore || home || end;
    if (!anykey && !leftdown()) {
        releaseslider(s);
    } else if (!activeslider || activeslider == s) {
        // What the press means is settled once, on the pass that begins it, and holds until
        // release even if the pointer moves elsewhere.
        if (!s->active) {
            int32_t tw = thumb ? shapewidth(thumb) : 0, th = thumb ? shapeheight(thumb) : 0;
            SHAPE* up = uparrow(s);
            SHAPE* down = downarrow(s);
            int32_t across = s->horz ? my : mx, along = s->horz ? mx : my;
            int32_t crossmin = s->sliderpos, crossmax = s->sliderpos + (s->horz ? th : tw);
            int32_t lead = up ? (s->horz ? shapewidth(up) : shapeheight(up)) : 0;
            int32_t trail = down ? (s->horz ? shapewidth(down) : shapeheight(down)) : 0;
            int32_t track0 = s->thumbmin, track1 = s->thumbmin + s->thumbrange + (s->horz ? tw : th);
            int32_t tp = thumbfor(s, *s->tie);
            char act = 0;
            // Home and End set the value directly and do not make the slider active, so nothing
            // repeats.
            if (home) {
                *s->tie = s->minval;
            } else if (end) {
                *s->tie = s->maxval;
            } else if (pageless) {
                act = 4;
            } else if (pagemore) {
                act = 5;
            } else if (less) {
                act = 2;
            } else if (more) {
                act = 3;
            } else if (leftdown() && across >= crossmin && across <= crossmax) {
                // Take a vertical track from 100 to 299 with arrows of 12 and a thumb of 16 at
                // 146: pointer 90 is the upper arrow, 120 a page less, 150 a drag, 170 a page more
                // and 305 the lower arrow.
                if (along >= track0 - lead && along < track0)
                    act = 2;
                else if (along >= track1 && along < track1 + trail)
                    act = 3;
                else if (along >= track0 && along < track1)
                    act = along < tp ? 4 : along >= tp + (s->horz ? tw : th) ? 5 : 1;
            }
            if (act) {
                s->active = act;
                activeslider = s;
                mouseok = 0;
                st.slidecounter = 0;
                st.slidedelay = 40;
                // The result is dropped on purpose: ticks from before the press must not count
                // towards the first repeat.
                elapsedslideticks();
                if (act == 1)
                    slidedrag(s);
                else
                    slidestep(s);
            }
        } else if (s->active == 1) {
            slidedrag(s);
        } else {
            st.slidecounter += uint16_t(elapsedslideticks());
            // Waits for more than 40 ticks after the press, then more than 7 for each further
            // step.
            if (int32_t(st.slidecounter) > st.slidedelay) {
                st.slidedelay = 7;
                st.slidecounter = 0;
                slidestep(s);
            }
        }
        // Only arrow steps show an arrow as pressed; paging and dragging leave both up.
        if (s->active == 2)
            s->upbutnum = 1;
        else if (s->active == 3)
            s->downbutnum = 1;
    }
    // Letting go of an arrow counts as a change as well, so it is redrawn in its normal look.
    bool change = *s->tie != oldvalue || s->upbutnum != oldup || s->downbutnum != olddown;
    if (change && !s->invisible) {
        s->redraw = 1;
        return 1;
    }
    return 0;
}

int readallsliders()
{
    // Sliders use the same press rule as readallbuttons, but with a flag of their own.
    if (activebutton)
        return 0;
    if (!mbuttons) {
        allowsliders = 1;
    } else if (!activeslider) {
        if (!allowsliders)
            return 0;
        allowsliders = 0;
    }
    int result = 0;
    for (SLIDER* s : allsliders)
        if (s && readslider(s) && !s->invisible)
            result = 1;
    return result;
}

void drawslider(SLIDER* slide)
{
    int32_t value = *slide->tie;
    slide->thumbpos = int16_t(thumbfor(slide, value));
    KEEPWINDOW keep;
    int32_t cx0 = currentwindow.minx, cy0 = currentwindow.miny, cx1 = currentwindow.maxx, cy1 = currentwindow.maxy;
    // Clips to the slider's rectangle, so a larger backdrop or a thumb at the end of its track
    // cannot paint over its surroundings.
    setclip(slide->sliderx0, slide->slidery0, slide->sliderx1, slide->slidery1);
    if (slide->backdrop)
        movjovcfxya(slide->backdrop, shapecentrex(slide->backdrop), shapecentrey(slide->backdrop));
    SHAPE* up = slide->horz ? leftbut : uparrow(slide);
    SHAPE* down = slide->horz ? rightbut : downarrow(slide);
    if (up)
        movjovcfxya(up, shapecentrex(up), shapecentrey(up));
    if (down)
        movjovcfxya(down, shapecentrex(down), shapecentrey(down));
    // thumbpos gives the place along the track; the other coordinate comes from the corner stored
    // in the thumb's shape.
    if (thumb) {
        if (slide->horz)
            transparent(thumb, slide->thumbpos, shapecentrey(thumb));
        else
            transparent(thumb, shapecentrex(thumb), slide->thumbpos);
    }
    setclip(cx0, cy0, cx1, cy1);
    // Records the value that was drawn rather than reading tie again, so changed can spot a later
    // difference.
    slide->lasttie = int16_t(value);
    slide->prevubn = slide->upbutnum;
    slide->prevdbn = slide->downbutnum;
    slide->everdrawn = 1;
    slide->redraw = 0;
}

void drawallsliders(int all)
{
    {
        KEEPWINDOW keep;
        hiddenwindow();
        for (SLIDER* s : allsliders)
            if (s && visible(s) && (all || changed(s)))
                drawslider(s);
    }
    // The whole screen is brought up even when no slider needed drawing; specialdrawslides copies
    // only the rectangles that changed.
    dodaflip(0, screenwidth - 1, 0, screenheight - 1);
}

void specialdrawslides()
{
    for (SLIDER* s : allsliders) {
        if (!s || !visible(s) || !changed(s))
            continue;
        {
            KEEPWINDOW keep;
            hiddenwindow();
            drawslider(s);
        }
        // sliderx1 and slidery1 lie one past the edge, while dodaflip includes its limits, hence
        // the - 1.
        dodaflip(s->sliderx0, s->sliderx1 - 1, s->slidery0, s->slidery1 - 1);
    }
}

// The order is both x limits, then both y limits, and the far ones lie just outside the slider.
void getslidelimits(const SLIDER* slide, int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2)
{
    *x1 = slide->sliderx0;
    *x2 = slide->sliderx1;
    *y1 = slide->slidery0;
    *y2 = slide->slidery1;
}

// Puts the saved background back into the current window. The slider stays in the table and keeps
// its copy, so it can be drawn and erased again.
void eraseslidebox(SLIDER* slide)
{
    if (slide->SavedPixels)
        movcfxya(windowshape(slide->SavedPixels), slide->sliderx0, slide->slidery0);
}

// Forgets everything without freeing any window. The standard buttons lose their slots too, so
// initbuttons has to run before buttons are used again.
void INSTBUTTON_reset()
{
    for (BUTTON*& b : allbuttons)
        b = nullptr;
    donebutton = backbutton = BUTTON{};
    for (SLIDER*& s : allsliders)
        s = nullptr;
    for (SLIDER*& s : kbsliders)
        s = nullptr;
    activebutton = nullptr;
    activeslider = nullptr;
    buttonzone = 0;
    mouseok = 1;
    allowbuttons = allowsliders = 1;
    redrawbuttons = resetzone = 0;
    kbuts = 1;
    leftbut = rightbut = nullptr;
    st = {};
}

} // namespace kova
