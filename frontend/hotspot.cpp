/*
 * Keeps a screen's buttons and slider parts in one shared table and turns pointer, direction,
 * select and hot key input into the code of the chosen button. A screen resets the table, adds its
 * hot spots, then runs the loop repeatedly. A run either completes a focus change that waits for
 * its palette, serves a held slider part, or resolves mouse, directions and hot keys in that
 * order, a later choice replacing an earlier one. A button's index is its identity for links,
 * focus and display items, so the order of adding matters. Press state and pressed look live
 * beside the table, so drawing depends on both.
 */
#include "frontend/hotspot.h"

#include <atomic>
#include <cstring>

#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/overlay.h"
#include "audio/audio.h"
#include "audio/sfx.h"
#include "lib/gfx/display.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "services/fedraw.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/options.h"
#include "services/svchooks.h"

namespace kova {

HOTSPOTTABLE hotspots;
HOTSPOTLOOP hotspotloop;

namespace {

constexpr int32_t HS_ITEMBASE = 300, HS_FOCUSITEM = 350, HS_ARROWITEM = 111, HS_RELEASEITEM = 100,
                  HS_ARROWPICTURE = 50, HS_THUMBOFFSET = 200;
// A disabled button that has no art of its own shows its label in the dim
// ramp that lists give what cannot be chosen, over its shadow.
constexpr int32_t HS_DISABLEDCOLOUR = 0x80 | 4;

// The module's state; the reset puts it back as a whole.
struct HOTSPOTMODSTATE {
    // The table an overlay put aside, kept in place: it is saved and restored on
    // every open and close.
    HOTSPOTTABLE hssavedtable;
    // Null means nothing is put aside; FE_restorehotspots relies on it to do nothing when no save
    // came before.
    HOTSPOTTABLE* hssaved = nullptr;
};
HOTSPOTMODSTATE st;
// The loop's last run chose a button and has not run since: the screen is
// acting on the choice (loading a match, say) or leaving. An input script's
// player asks from its own thread.
std::atomic<bool> chose{false};

// Accepts 60 as well, so the none record can be read like a button. It does not compare with the
// count: code that needs a button of the current screen must do that itself.
bool hsvalid(int32_t i) { return i >= 0 && i <= FE_NOHOTSPOT; }

// The blank record that buttons and slider parts are built from, also stored at index 60. Its hit
// box covers only -2 to -1 on both axes, out of reach of a pointer at zero or above.
HOTSPOT hsnone()
{
    HOTSPOT h{};
    h.hitx = h.hity = -2;
    h.width = h.height = 1;
    // A first entry of -1 marks a button without colours of its own; FE_sethotspotfocus then draws
    // the focus at once instead of waiting a run.
    h.palettefirst = -1;
    for (int32_t& l : h.links)
        l = FE_NOHOTSPOT;
    h.hotkey = -1;
    h.code = -1;
    h.focuscode = -1;
    return h;
}

// Both edges count: hitx 10 with width 20 covers x from 10 to 30, which is 21 columns. Buttons
// that touch therefore share an edge, and the search order in FE_hotspotat decides between them.
bool hscontains(const HOTSPOT& h, int32_t x, int32_t y)
{
    return x >= h.hitx && x <= h.hitx + h.width && y >= h.hity && y <= h.hity + h.height;
}

// Item numbers go up by two from 300: button 0 has item 300, button 3 has item 306.
int32_t hsitem(int32_t index) { return HS_ITEMBASE + 2 * index; }

void hsaddlabelled(int32_t id, int32_t x, int32_t y, SHAPE* shape, const HOTSPOT& h, int32_t colour)
{
    // Label positions are stored as screen coordinates, while a labelled shape takes them relative
    // to its own corner, hence the subtraction.
    if (h.label)
        FE_addlabelledshape(id, x, y, shape, 1, h.labelx - x, h.labely - y, h.font, colour, h.label);
    else
        FE_addshape(id, x, y, shape, 1);
}

// The label of a button without art, in a colour; it keeps across its button.
void hsaddlabel(int32_t id, const HOTSPOT& h, int32_t colour)
{
    if (FE_addtext(id, h.labelx, h.labely, -1, -1, h.font, colour, h.label, 0) >= 0 && h.width > 0)
        FE_settextspan(id, h.hitx, h.hitx + h.width);
}

// A part of a slider: no shapes, no links, codes -1.
int32_t hsaddpart(FESLIDER* slider, int32_t part, int32_t x, int32_t y, int32_t width, int32_t height,
                  int32_t hotkey)
{
    // With a full table the part is simply absent; hsfindpart then answers -1 for it and
    // FE_setslider leaves it out.
    if (hotspots.count >= FE_HOTSPOTS)
        return -1;
    HOTSPOT h = hsnone();
    h.hitx = x;
    h.hity = y;
    h.width = width;
    h.height = height;
    // The blank record's links lead to the none record; -1 makes hsneighbour stop here instead.
    for (int32_t& l : h.links)
        l = -1;
    h.hotkey = hotkey;
    h.slider = slider;
    h.part = part;
    hotspots.spots[hotspots.count] = h;
    return hotspots.count++;
}

// The slider's address tells apart several sliders on one screen, as their parts carry the same
// part numbers.
int32_t hsfindpart(const FESLIDER* slider, int32_t part)
{
    for (int32_t i = 0; i < hotspots.count; i++)
        if (hotspots.spots[i].slider == slider && hotspots.spots[i].part == part)
            return i;
    return -1;
}

// A slider holds the address of a shape pointer, so the shape is looked up at each use and may be
// replaced meanwhile. Null at either level gives no shape.
SHAPE* hsderef(SHAPE** p) { return p ? *p : nullptr; }

void hsapplypalette(const HOTSPOT& h)
{
    // The colours come from the picture about to be shown, so pressedlook has to be settled before
    // this is called.
    SHAPE* s = hotspotloop.pressedlook ? h.pressed : h.highlight;
    if (!s)
        return;
    SHAPE* clut = getshapeclut(s);
    int32_t first = h.palettefirst, count = h.palettecount;
    // Entries outside the 256 of a VGA palette are not loaded.
    if (!clut || first < 0 || count <= 0 || first + count > 256)
        return;
    // A colour takes three bytes in the table, so loading from entry 16 starts 48 bytes into the
    // pixels.
    vgapalette(first, count, shapepixels(clut) + 3 * first);
}

// Nearest button from c in a direction (0 up, 1 down, 2 left, 3 right).
int32_t hsnearest(int32_t c, int32_t direction)
{
    // The first pass takes buttons whose box spans this one's centre line and measures from the
    // centre to their top or left edge. Going down from hity 100 with height 20, the centre is
    // 110: a button at 130 scores 20, one at 160 scores 50, and the first wins. On a tie the lower
    // index stays.
    const HOTSPOT& from = hotspots.spots[c];
    int32_t cx = from.hitx + from.width / 2, cy = from.hity + from.height / 2;
    int32_t best = -1, bestdistance = 5000;
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& b = hotspots.spots[i];
        if (i == c || b.slider)
            continue;
        int32_t d = -1;
        bool across = direction < 2 ? cx >= b.hitx && cx <= b.hitx + b.width : cy >= b.hity && cy <= b.hity + b.height;
        if (!across)
            continue;
        switch (direction) {
        case 0: d = cy - b.hity; break;
        case 1: d = b.hity - cy; break;
        case 2: d = cx - b.hitx; break;
        default: d = b.hitx - cx; break;
        }
        if (d >= 0 && d < bestdistance) {
            best = i;
            bestdistance = d;
        }
    }
    // The result may be a disabled button; hsneighbour goes on from there in the same direction.
    if (best >= 0)
        return best;
    // With nothing on the centre line, the first enabled entry in table order that lies wholly
    // beyond this one is taken, not the closest. Here the order of adding decides.
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& b = hotspots.spots[i];
        if (i == c || b.disabled)
            continue;
        bool beyond = false;
        switch (direction) {
        case 0: beyond = b.hity + b.height < from.hity; break;
        case 1: beyond = b.hity > from.hity + from.height; break;
        case 2: beyond = b.hitx + b.width < from.hitx; break;
        default: beyond = b.hitx > from.hitx + from.width; break;
        }
        if (beyond)
            return i;
    }
    return -1;
}

int32_t hsneighbour(int32_t direction)
{
    // Follows links from the focus until one reaches an enabled button. The marks end a ring of
    // disabled buttons that link to one another, which would otherwise loop forever.
    bool seen[FE_HOTSPOTS + 1] = {};
    int32_t c = hotspots.focus;
    if (!hsvalid(c))
        return -1;
    seen[c] = true;
    for (;;) {
        // A link of -1 means no move, -2 asks for the nearest button, anything lower goes back to
        // the caller as an edge code, and the rest are indices.
        int32_t link = hotspots.spots[c].links[direction];
        if (link == -1)
            return -1;
        if (link < -2)
            return link;
        int32_t r = link == -2 ? hsnearest(c, direction) : link;
        // Records at or past the count may still hold a previous screen's buttons, so only the
        // none record is accepted from up there.
        if (r < 0 || !hsvalid(r) || (r >= hotspots.count && r != FE_NOHOTSPOT))
            return -1;
        if (!hotspots.spots[r].disabled)
            return r;
        if (seen[r])
            return -1;
        // A disabled button is passed through: if 0 links down to 1, which is disabled and links
        // down to 2, the answer is 2.
        seen[r] = true;
        c = r;
    }
}

bool hskeyheld(int32_t scan)
{
    // Either sign is enough: the key last read, compared by its table code, or the key's present
    // state.
    return feinput.lastkey == keytablecode(normcode[scan]) || keystate(scan);
}

} // namespace

void FE_resetpress()
{
    hotspotloop.pressstate = 0;
    hotspotloop.pressedlook = 0;
    hotspotloop.pressedoff = 0;
}

// Starts a new screen's table. Only the count is cleared, so old records stay behind it and must
// not be read. The press state is left as it is; FE_resetpress clears that.
void FE_resethotspots(int32_t normalcolour, int32_t focuscolour, int32_t thirdcolour)
{
    chose = false;
    hotspots.count = 0;
    hotspots.focus = 0;
    hotspots.pendingfocus = -1;
    hotspots.focuscallback = nullptr;
    hotspots.edgecallback = nullptr;
    // The low six bits are kept and the top bit set: 0x45 becomes 0x85. The third colour below
    // goes without the top bit.
    hotspots.normalcolour = (normalcolour & 0x3F) | 0x80;
    hotspots.focuscolour = (focuscolour & 0x3F) | 0x80;
    hotspots.thirdcolour = thirdcolour & 0x3F;
    hotspots.spots[FE_NOHOTSPOT] = hsnone();
    hotspotloop.pressedlook = 0;
    FE_resetrepeat();
    // No pointer position equals -1, so the first run counts as a move and a button under a
    // resting pointer takes the focus. FE_holdmousefocus prevents that.
    hotspotloop.lastmousex = hotspotloop.lastmousey = -1;
}

// Pairs of arguments give the hit position, hit size, normal position and focus position, with
// negative values standing for "take it from a picture or another pair". The normal position is
// settled first, then the focus, then the hit box, since the later ones may copy the earlier. With
// -3 in a5 or a7, a1 and a2 are copied as they are, so they must be real coordinates. The label
// and font pointers are stored, not their contents, and must outlive the button.
int32_t FE_addhotspot(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                      SHAPE* normal, SHAPE* highlight, SHAPE* pressed, int32_t up, int32_t down, int32_t left,
                      int32_t right, int32_t focuscode, int32_t code, int32_t hotkey, const char* label,
                      const void* font, int32_t labelx, int32_t labely, int32_t palettefirst, int32_t palettecount)
{
    if (hotspots.count >= FE_HOTSPOTS)
        return -1;
    int32_t index = hotspots.count;
    HOTSPOT h = hsnone();
    h.normal = normal;
    h.highlight = highlight;
    h.pressed = pressed;
    SHAPE* origin = nullptr;
    if (a5 == -3) {
        h.normalx = a1;
        h.normaly = a2;
    } else if (a5 == -1 || a5 == -2) {
        // Only -1 looks at the normal picture first; -2, or -1 without a normal picture, uses the
        // pressed one.
        origin = a5 == -1 && normal ? normal : pressed;
        h.normalx = origin ? shapeposx(origin) : 0;
        h.normaly = origin ? shapeposy(origin) : 0;
    } else {
        h.normalx = a5;
        h.normaly = a6;
    }
    if (a7 == -3) {
        h.focusx = a1;
        h.focusy = a2;
    } else if (a7 == -2) {
        h.focusx = h.normalx;
        h.focusy = h.normaly;
    } else if (a7 == -1) {
        h.focusx = highlight ? shapeposx(highlight) : 0;
        h.focusy = highlight ? shapeposy(highlight) : 0;
    } else {
        h.focusx = a7;
        h.focusy = a8;
    }
    if (a1 == -2) {
        // Example: with a1 -2, a5 -1 and a normal picture placed at 40,60, the normal position
        // becomes 40,60 and the hit box starts there too.
        h.hitx = h.normalx;
        h.hity = h.normaly;
    } else if (a1 == -1) {
        h.hitx = h.focusx;
        h.hity = h.focusy;
    } else {
        h.hitx = a1;
        h.hity = a2;
    }
    // -2 takes the normal picture's size and -1 the highlight's; a missing picture gives 0 by 0.
    // The value of a4 counts only when a3 is a plain width.
    SHAPE* sized = a3 == -2 ? normal : a3 == -1 ? highlight : nullptr;
    if (a3 == -2 || a3 == -1) {
        h.width = sized ? shapewidth(sized) : 0;
        h.height = sized ? shapeheight(sized) : 0;
    } else {
        h.width = a3;
        h.height = a4;
    }
    h.links[0] = up;
    h.links[1] = down;
    h.links[2] = left;
    h.links[3] = right;
    // Codes are cut to signed 8 bits: 200 would come back as -56. A code of -1 or -10 to -12 could
    // not be told from the loop's own answers.
    h.focuscode = int8_t(focuscode);
    h.code = int8_t(code);
    h.hotkey = hotkey;
    h.label = label;
    h.font = font;
    h.labelx = labelx;
    h.labely = labely;
    SHAPE* reference = normal ? normal : pressed ? pressed : highlight;
    if (label && labelx <= -1 && labelx >= -6 && reference) {
        static constexpr int32_t alignments[3] = {1, 0, 2};
        int32_t x, y, w, ht;
        // Values -1 to -3 choose an alignment and drop the computed y; -4 to -6 repeat the three
        // alignments and keep it. For labelx -5, n is 4, so the entry is alignments[1], which is
        // 0, and y stays. A labely of zero or more is used as given.
        int32_t n = -labelx - 1;
        FEDRAW_placebuttontext(label, font, reference, &x, &y, &w, &ht, alignments[n % 3], 0);
        if (n < 3)
            y = 0;
        h.labelx = h.normalx + x;
        if (labely < 0)
            h.labely = h.normaly + y;
    }
    h.palettefirst = palettefirst;
    h.palettecount = palettecount;
    hotspots.spots[index] = h;
    hotspots.count++;
    int32_t id = hsitem(index);
    // A button with neither normal picture nor label shows nothing until it is focused or pressed.
    if (normal)
        hsaddlabelled(id, h.normalx, h.normaly, normal, h, hotspots.normalcolour);
    else if (label)
        hsaddlabel(id, h, hotspots.normalcolour);
    FE_freespritewindow(id);
    return index;
}

// Draws one look: 0 normal, 1 focused, 2 pressed, 3 disabled. It changes no record, so callers set
// focus and disabled themselves. Looks 1 and 2 share a single display item, which lets a new focus
// replace the old without redrawing the button that lost it.
void FE_drawhotspot(int32_t index, int32_t state)
{
    if (!hsvalid(index))
        return;
    const HOTSPOT& h = hotspots.spots[index];
    switch (state) {
    case 3: {
        // The pressed picture sets the darkened area when there is one, at the normal position in
        // either case.
        SHAPE* s = h.pressed ? h.pressed : h.normal;
        if (!s) {
            // Nothing to darken: the label is dimmed instead.
            if (h.label) {
                FE_removesprite(hsitem(index));
                hsaddlabel(hsitem(index), h, HS_DISABLEDCOLOUR);
            }
            return;
        }
        // The button's own picture may still wait for the next drawing of
        // the items, which would cover the darkening: it goes down first.
        FE_drawsprite(hsitem(index));
        FEDRAW_useshade2();
        FEUI_drawbox(h.normalx, h.normaly, shapewidth(s) - 1, shapeheight(s) - 1);
        break;
    }
    case 0:
        FE_removesprite(hsitem(index));
        if (h.normal)
            hsaddlabelled(hsitem(index), h.normalx, h.normaly, h.normal, h, hotspots.normalcolour);
        else if (h.label)
            hsaddlabel(hsitem(index), h, hotspots.normalcolour);
        break;
    case 1:
        FE_removesprite(HS_FOCUSITEM);
        hsaddlabelled(HS_FOCUSITEM, h.focusx, h.focusy, h.highlight, h, hotspots.focuscolour);
        break;
    case 2: {
        FE_removesprite(HS_FOCUSITEM);
        // The pressed picture goes to the normal position and the highlight to the focus position,
        // both under the focus item's number.
        int32_t slot = h.label ? FE_addlabelledshape(HS_FOCUSITEM, h.normalx, h.normaly, h.pressed, 1,
                                                     h.labelx - h.normalx, h.labely - h.normaly, h.font,
                                                     hotspots.thirdcolour, h.label)
                               : FE_addshape(HS_FOCUSITEM, h.normalx, h.normaly, h.pressed, 1);
        (void)slot;
        FE_freespritewindow(HS_FOCUSITEM);
        FE_addshape(HS_FOCUSITEM, h.focusx, h.focusy, h.highlight, 1);
        break;
    }
    default: break;
    }
}

void FE_disablehotspot(int32_t index, int32_t redraw)
{
    // A button already disabled is left alone, so its picture is not darkened a second time.
    if (!hsvalid(index) || hotspots.spots[index].disabled)
        return;
    hotspots.spots[index].disabled = 1;
    // The focus drops to the none record, as a disabled button must not be chosen by the select
    // key.
    if (hotspots.focus == index) {
        FE_removesprite(HS_FOCUSITEM);
        hotspots.focus = FE_NOHOTSPOT;
    }
    // Without redraw the button keeps its old look although it no longer reacts.
    if (redraw)
        FE_drawhotspot(index, 3);
}

// Brings back the normal look only; a focus lost through FE_disablehotspot is not returned.
void FE_enablehotspot(int32_t index)
{
    if (!hsvalid(index) || !hotspots.spots[index].disabled)
        return;
    hotspots.spots[index].disabled = 0;
    FE_drawhotspot(index, 0);
}

int32_t FE_ishotspotdisabled(int32_t index) { return hsvalid(index) ? hotspots.spots[index].disabled : 0; }

// Moves the focus and draws it in the look pressedlook asks for, so callers set that field first.
// A button without a highlight cannot take the focus: at most its pressed picture is drawn.
void FE_sethotspotfocus(int32_t index, int32_t withsound)
{
    if (!hsvalid(index))
        return;
    const HOTSPOT& h = hotspots.spots[index];
    if (h.highlight) {
        if (withsound)
            AUDIO_playsfx(hotspotloop.pressedlook ? SFX_PRESS : SFX_FOCUS);
        if (h.palettefirst != -1) {
            // A highlight with its own colours waits for the next run of the loop, which loads
            // them before drawing. The old highlight is removed now, so it is not seen in the new
            // colours. Until that run hotspots.focus still names the old button.
            FE_removesprite(HS_FOCUSITEM);
            hotspots.pendingfocus = index;
        } else {
            hotspots.pendingfocus = -1;
            FE_drawhotspot(index, hotspotloop.pressedlook ? 2 : 1);
            hotspots.focus = index;
        }
    } else if (hotspotloop.pressedlook && h.pressed) {
        FE_drawhotspot(index, 2);
    }
    // Called for a valid index even when the focus stayed where it was.
    if (hotspots.focuscallback)
        hotspots.focuscallback(h.focuscode);
}

void FE_setfocuscallback(FECALLBACK function) { hotspots.focuscallback = function; }
void FE_sethovercallback(FECALLBACK function) { hotspots.edgecallback = function; }
int32_t FE_nocallback(int32_t value) { return value; }
int32_t FE_currenthotspot() { return hotspots.focus; }
int32_t FE_lastinputkind() { return hotspotloop.lastinputkind; }
int32_t FE_lastinputdirection() { return feinput.lastbuttons; }

void FE_sethotspottext(int32_t index, const char* text, const void* font, int32_t x, int32_t y)
{
    if (!hsvalid(index))
        return;
    HOTSPOT& h = hotspots.spots[index];
    // Only the pointer is kept, so the text must stay in place as long as the button shows it.
    h.label = text;
    h.font = font;
    h.labelx = x;
    h.labely = y;
    // Unlike in FE_addhotspot, the pressed picture is the first choice for placing the text,
    // except for x -2; each picture stands in when the other is missing.
    SHAPE* reference = x == -2 ? h.normal : h.pressed;
    if (!reference)
        reference = h.normal ? h.normal : h.pressed;
    if (text && x <= -1 && x >= -6 && reference) {
        static constexpr int32_t alignments[3] = {1, 0, 2};
        int32_t px, py, w, ht;
        // The same values as labelx in FE_addhotspot: x -3 gives n 2 and alignment 2, with the
        // computed y dropped.
        int32_t n = -x - 1;
        FEDRAW_placebuttontext(text, font, reference, &px, &py, &w, &ht, alignments[n % 3], 0);
        if (n < 3)
            py = 0;
        h.labelx = h.normalx + px;
        if (y < 0)
            h.labely = h.normaly + py;
    }
    FE_removesprite(hsitem(index));
    // A label without art keeps its dimmed look while its button is disabled.
    FE_drawhotspot(index, h.disabled && !h.normal && !h.pressed ? 3 : 0);
    // The focused look holds the label where the old text was placed (a
    // list's row relabelled from the same buffer): drawn again with the new.
    if (hotspots.focus == index && h.highlight && h.palettefirst == -1)
        FE_drawhotspot(index, hotspotloop.pressedlook ? 2 : 1);
}

int32_t FE_hotspotat(int32_t x, int32_t y)
{
    // The lowest index wins where boxes overlap. A disabled button does not end the search, so an
    // enabled one that shares the spot is still found.
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (!hscontains(h, x, y))
            continue;
        if (!h.disabled)
            return i;
        // The loop calls this before it records a new press, so the refusal sounds as the press
        // begins and not on each run while the mouse button is held.
        if (feinput.mousebuttons && hotspotloop.pressstate == 0)
            AUDIO_playsfx(SFX_REFUSED);
    }
    return -1;
}

void FE_addslider(FESLIDER* slider, int32_t listonly)
{
    if (!slider)
        return;
    if (!listonly) {
        // The thumb is added before the arrows and page areas, so on the edges they share the
        // search finds the thumb first. With listonly just the rows are added.
        SHAPE* thumb = hsderef(slider->thumb);
        FE_addshape(slider->id + HS_THUMBOFFSET, slider->thumbx, slider->thumby, thumb, 1);
        hsaddpart(slider, 5, slider->thumbx, slider->thumby, thumb ? shapewidth(thumb) : 0,
                  thumb ? shapeheight(thumb) : 0, -1);
        SHAPE* pictures[2] = {hsderef(slider->uppicture), hsderef(slider->downpicture)};
        SHAPE* pressed[2] = {hsderef(slider->uppressed), hsderef(slider->downpressed)};
        for (int32_t k = 0; k < 2; k++) {
            SHAPE* p = pressed[k];
            // An arrow's hit box is that of its pressed picture; without one it gets an empty box
            // at -2, away from the pointer.
            hsaddpart(slider, 1 + k, p ? shapeposx(p) : -2, p ? shapeposy(p) : -2, p ? shapewidth(p) : 0,
                      p ? shapeheight(p) : 0, -1);
            if (pictures[k])
                FE_addshape(HS_ARROWPICTURE, shapeposx(pictures[k]), shapeposy(pictures[k]), pictures[k], 1);
        }
        // The page areas begin empty; FE_setslider at the end gives them their place around the
        // thumb.
        hsaddpart(slider, 3, -2, -2, 0, 0, 0x4900);
        hsaddpart(slider, 4, -2, -2, 0, 0, 0x5100);
    }
    hsaddpart(slider, 6, slider->listx, slider->listy, slider->listwidth, slider->listheight, -1);
    FE_setslider(slider, -1, -1);
}

// Works both ways: a coordinate other than -1 along the bar sets the thumb and derives the value,
// while -1 places the thumb from the value. It then fits the thumb and page areas to the result.
void FE_setslider(FESLIDER* slider, int32_t x, int32_t y)
{
    if (!slider)
        return;
    FESLIDER& s = *slider;
    bool vertical = s.orientation == 0;
    int32_t requested = vertical ? y : x;
    int32_t range = s.maximum - s.minimum;
    int32_t position;
    // A list of one entry or a bar without length has one place: no division.
    if (requested != -1) {
        // With minimum 40, maximum 140 and 11 entries, a request of 77 gives 37 * 10 / 100 = 3.
        // The thumb stays at 77 and does not jump to the entry's exact place. The product is taken
        // in 64 bits so it cannot overflow.
        position = requested < s.minimum ? s.minimum : requested > s.maximum ? s.maximum : requested;
        s.value = range > 0 && s.count > 1 ? int32_t(int64_t(position - s.minimum) * (s.count - 1) / range) : 0;
    } else {
        // The upper limit comes first: an empty list gives -1 here, and the next test lifts it to
        // 0.
        if (s.value > s.count - 1)
            s.value = s.count - 1;
        if (s.value < 0)
            s.value = 0;
        // The reverse of the case above: value 3 of 11 entries on a bar from 40 to 140 gives 100 *
        // 3 / 10 + 40 = 70.
        position = s.count > 1 ? int32_t(int64_t(range) * s.value / (s.count - 1)) + s.minimum : s.minimum;
    }
    if (vertical)
        s.thumby = position;
    else
        s.thumbx = position;
    FE_movesprite(s.id + HS_THUMBOFFSET, s.thumbx, s.thumby);
    SHAPE* thumb = hsderef(s.thumb);
    int32_t tw = thumb ? shapewidth(thumb) : 0, th = thumb ? shapeheight(thumb) : 0;
    // For a slider added with listonly these are -1, and place skips them.
    int32_t up = hsfindpart(slider, 3), down = hsfindpart(slider, 4), t = hsfindpart(slider, 5);
    auto place = [](int32_t i, int32_t hx, int32_t hy, int32_t w, int32_t h) {
        if (i < 0)
            return;
        HOTSPOT& p = hotspots.spots[i];
        p.hitx = hx;
        p.hity = hy;
        p.width = w;
        p.height = h;
    };
    if (vertical) {
        // The page areas fill the bar on both sides of the thumb. On a bar from 40 to 140 with the
        // thumb at 70 and 20 high, page up covers 40 to 70 and page down 90 to 160, where the
        // thumb ends at its lowest.
        place(up, s.thumbx, s.minimum, tw, position - s.minimum);
        place(down, s.thumbx, position + th, tw, s.maximum - position);
    } else {
        place(up, s.minimum, s.thumby, position - s.minimum, th);
        place(down, position + tw, s.thumby, s.maximum - position, th);
    }
    place(t, s.thumbx, s.thumby, tw, th);
}

void FE_stepslider(FESLIDER* slider, int32_t step)
{
    if (!slider)
        return;
    FESLIDER& s = *slider;
    // Steps 0 and 1 move by one entry, 2 and 3 by a page, stopping at the ends. On an empty list a
    // forward step gives -1, which FE_setslider turns into 0.
    switch (step) {
    case 0: s.value = s.value - 1 < 0 ? 0 : s.value - 1; break;
    case 1: s.value = s.value + 1 > s.count - 1 ? s.count - 1 : s.value + 1; break;
    case 2: s.value = s.value - s.page < 0 ? 0 : s.value - s.page; break;
    case 3: s.value = s.value + s.page > s.count - 1 ? s.count - 1 : s.value + s.page; break;
    default: break;
    }
    FE_setslider(slider, -1, -1);
}

void FE_hidehotspotgroup(int32_t sliderid)
{
    // Disabling the parts takes them out of reach of pointer and hot keys alike. The thumb is the
    // one picture removed; the arrows' pictures stay.
    for (int32_t i = 0; i < hotspots.count; i++) {
        HOTSPOT& h = hotspots.spots[i];
        if (h.slider && h.slider->id == sliderid)
            h.disabled = 1;
    }
    FE_removesprite(sliderid + HS_THUMBOFFSET);
}

void FE_showhotspotgroup(int32_t sliderid)
{
    FESLIDER* slider = nullptr;
    for (int32_t i = 0; i < hotspots.count; i++) {
        HOTSPOT& h = hotspots.spots[i];
        if (h.slider && h.slider->id == sliderid) {
            h.disabled = 0;
            slider = h.slider;
        }
    }
    // The thumb is added only if it is not there, so showing a visible group again adds no second
    // one.
    if (slider && FE_findsprite(sliderid + HS_THUMBOFFSET) < 0)
        FE_addshape(sliderid + HS_THUMBOFFSET, slider->thumbx, slider->thumby, hsderef(slider->thumb), 1);
}

int32_t FE_checkhotkeys()
{
    // Without a last key or a back signal the function ends here, before the global keys are
    // looked at.
    if (!feinput.lastkey && !feinput.backstate)
        return -1;
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.disabled)
            continue;
        // The screen's buttons come before the global keys, so a button's hot key can take one
        // over. Back counts as hot key 27. The test of lastkey against zero keeps a hot key of 0
        // from matching when only back is active.
        if ((feinput.lastkey && h.hotkey == feinput.lastkey) || (h.hotkey == 27 && feinput.backstate == 1))
            return i;
    }
    if (hskeyheld(0x57))
        return FE_QUITKEY;
    if (hskeyheld(0x42)) {
        // If music or effects is on, all three go off; only with both off do all go on. Music 1
        // and effects 0 thus gives 0 everywhere, and commentary follows without being asked.
        int32_t value = OPTIONS_get(OPT_MUSIC) == 1 || OPTIONS_get(OPT_EFFECTS) == 1 ? 0 : 1;
        OPTIONS_set(OPT_MUSIC, value);
        OPTIONS_set(OPT_EFFECTS, value);
        OPTIONS_set(OPT_COMMENTARY, value);
        FEAUDIO_setmenumode();
        return FE_SOUNDKEY;
    }
    if (hskeyheld(0x3B) && OVERLAY_modesunlocked)
        return FE_MODESKEY;
    return -1;
}

int FE_pointquery(int code, int* dx, int* dy)
{
    // The first enabled button with the code answers, aiming at its centre from where the pointer
    // is now. When none matches, dx and dy are left unwritten.
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.code != code || h.disabled)
            continue;
        *dx = 2 * (h.hitx + h.width / 2 - mx);
        *dy = h.hity + h.height / 2 - my;
        return 1;
    }
    return 0;
}

int FE_choicepending()
{
    return chose ? 1 : 0;
}

void (*FE_runhook)() = nullptr;
int32_t FE_awaitingpeer = 0;
int32_t FE_screenvariant = 0;
int32_t FE_screenlook = 0;
int32_t FE_screentext = 0;

// Does one step of the screen's input. The palette and slider stages end the run early with -1, so
// directions and hot keys are not acted on in those runs.
int32_t FE_runhotspots()
{
    chose = false;
    if (FE_runhook)
        FE_runhook();
    int32_t input = FE_readinput();
    FE_movesprite(0, mx, my);
    // Completes what FE_sethotspotfocus left waiting: the focus moves, the colours are loaded,
    // then the highlight is drawn in them.
    if (hotspots.pendingfocus != -1) {
        int32_t p = hotspots.pendingfocus;
        hotspots.focus = p;
        hsapplypalette(hotspots.spots[p]);
        hotspots.pendingfocus = -1;
        FE_drawhotspot(p, hotspotloop.pressedlook ? 2 : 1);
        return -1;
    }
    bool down = feinput.mousebuttons != 0;
    if (hotspotloop.pressstate == 2) {
        // An index out of range reads the none record, which has no slider, so the hold ends just
        // below.
        HOTSPOT& held = hotspots.spots[hsvalid(hotspotloop.pressed) ? hotspotloop.pressed : FE_NOHOTSPOT];
        FESLIDER* s = held.slider;
        if (!s) {
            hotspotloop.pressstate = 0;
            return -1;
        }
        if (down) {
            bool over = hscontains(held, mx, my);
            // An arrow goes on stepping while the pointer is on it or on a thumb.
            bool overthumb = false;
            for (int32_t i = 0; i < hotspots.count; i++)
                if (hotspots.spots[i].part == 5 && hscontains(hotspots.spots[i], mx, my))
                    overthumb = true;
            switch (held.part) {
            case 1:
            case 2:
                if (over || overthumb) {
                    FE_stepslider(s, held.part == 1 ? 0 : 1);
                    SHAPE* p = hsderef(held.part == 1 ? s->uppressed : s->downpressed);
                    if (p && FE_findsprite(HS_ARROWITEM) < 0)
                        FE_addshape(HS_ARROWITEM, shapeposx(p), shapeposy(p), p, 1);
                }
                break;
            case 3:
            case 4:
                // Each step moves the thumb and refits the page areas, so paging stops once the
                // area no longer reaches the pointer.
                if (over)
                    FE_stepslider(s, held.part == 3 ? 2 : 3);
                break;
            // The thumb's corner is kept 11 pixels left of and above the pointer while it is
            // dragged.
            case 5: FE_setslider(s, mx - 11, my - 11); break;
            case 6: {
                // A list box smaller than its page has no row height: the value stays.
                int32_t size = s->orientation == 0 ? s->listheight : s->listwidth;
                // A list 160 high with a page of 8 has rows of 20; a pointer 50 below its top is
                // on row 2, and with top 5 the value becomes 7. A pointer outside the list may
                // give a value out of range, which FE_setslider brings back.
                int32_t rowsize = s->page > 0 ? size / s->page : 0;
                if (rowsize > 0) {
                    int32_t offset = s->orientation == 0 ? my - s->listy : mx - s->listx;
                    s->value = offset / rowsize + s->top;
                }
                FE_setslider(s, -1, -1);
                break;
            }
            default: break;
            }
        } else {
            hotspotloop.pressstate = 0;
            int32_t thumb = s->id + HS_THUMBOFFSET;
            FE_restoresprite(thumb);
            FE_removesprite(HS_ARROWITEM);
            FE_regrabsprite(thumb);
            FE_drawsprite(thumb);
        }
        servicehooks.AUDIO_servicestream();
        // Called on each run while the part is held and once more on release, whether or not the
        // value changed.
        if (s->callback)
            s->callback(s->value);
        return -1;
    }
    int32_t h = FE_hotspotat(mx, my);
    // Only a pointer that moved may take the focus; one at rest would otherwise undo each move
    // made with the direction keys.
    bool moved = mx != hotspotloop.lastmousex || my != hotspotloop.lastmousey;
    hotspotloop.lastmousex = mx;
    hotspotloop.lastmousey = my;
    int32_t chosen = -1;
    if (moved && h >= 0 && h != hotspots.focus && !down)
        FE_sethotspotfocus(h, 1);
    if (down) {
        if (hotspotloop.pressstate != 1) {
            hotspotloop.pressstate = 1;
            hotspotloop.pressedoff = 0;
            // A slider part goes to state 2, so the next run enters the slider stage above; any
            // other button gets the pressed look and waits for its release.
            if (h >= 0 && hotspots.spots[h].slider) {
                hotspotloop.pressed = int8_t(h);
                hotspotloop.pressstate = 2;
            } else if (h >= 0) {
                hotspotloop.pressedlook = 1;
                FE_sethotspotfocus(h, 1);
                hotspotloop.pressed = int8_t(h);
            } else {
                // The focused button stands in as the pressed one, and pressedoff keeps it from
                // looking pressed or being chosen on release.
                hotspotloop.pressed = int8_t(hotspots.focus);
                hotspotloop.pressedoff = 1;
            }
        } else if (h >= 0 && h != hotspotloop.pressed) {
            // Dragging onto another button moves the focus there in the plain look; releasing
            // there chooses nothing.
            if (hotspots.focus != h || hotspotloop.pressedlook) {
                hotspotloop.pressedlook = 0;
                FE_sethotspotfocus(h, 1);
            }
        } else if (h >= 0 && h == hotspotloop.pressed && !hotspotloop.pressedoff) {
            // Back on the button where the press began, the pressed look returns without a sound.
            if (!hotspotloop.pressedlook) {
                hotspotloop.pressedlook = 1;
                FE_sethotspotfocus(h, 0);
            }
        } else if (h < 0 && hotspots.focus == hotspotloop.pressed && hotspotloop.pressedlook) {
            hotspotloop.pressedlook = 0;
            FE_sethotspotfocus(hotspots.focus, 0);
        }
    } else {
        // Cleared before the focus is drawn again, so that the button comes back in its plain
        // focused look.
        hotspotloop.pressedlook = 0;
        if (hotspotloop.pressstate == 1) {
            hotspotloop.pressstate = 0;
            FE_sethotspotfocus(hotspots.focus, 0);
            // A click is a press and a release on the same button; a press
            // that began off every button chooses nothing.
            if (h >= 0 && h == hotspotloop.pressed && !hotspotloop.pressedoff)
                chosen = h;
            FE_removesprite(HS_RELEASEITEM);
            hotspotloop.lastinputkind = 0;
        }
    }
    // The rows have no highlight and cannot hold the focus, so the slider's companion button takes
    // it, silently.
    if (down && h >= 0 && hotspots.spots[h].part == 6 && hotspots.spots[h].slider) {
        int32_t companion = hotspots.spots[h].slider->companion;
        if (companion >= 0 && hsvalid(companion) && !hotspots.spots[companion].disabled &&
            hotspots.focus != companion)
            FE_sethotspotfocus(companion, 0);
    }
    if (input > 0) {
        static constexpr int32_t bits[4] = {FE_UP, FE_DOWN, FE_LEFT, FE_RIGHT};
        // Directions read together are handled one after another; the second starts from the focus
        // the first one set, unless that still waits for its palette.
        for (int32_t d = 0; d < 4; d++) {
            if (!(input & bits[d]))
                continue;
            int32_t r = hsneighbour(d);
            if (r < -2) {
                if (hotspots.edgecallback)
                    hotspots.edgecallback(r);
            } else if (r >= 0) {
                FE_sethotspotfocus(r, 1);
            }
        }
        if (input & FE_SELECT) {
            // Replaces a mouse choice made in the same run, as a hot key below replaces this one.
            chosen = hotspots.focus;
            hotspotloop.lastinputkind = 1;
            hotspotloop.pressedlook = 1;
            hotspotloop.selectheld = 1;
            FE_sethotspotfocus(hotspots.focus, 1);
        }
    } else if (input == 0 && hotspotloop.selectheld) {
        // Only a reading of exactly 0 ends the select key's pressed look; a negative reading
        // leaves it.
        hotspotloop.selectheld = 0;
        hotspotloop.pressedlook = 0;
        FE_sethotspotfocus(hotspots.focus, 0);
    }
    // A global key returns at once and drops any button chosen in this run, with chose still
    // false.
    int32_t key = FE_checkhotkeys();
    if (key == FE_QUITKEY || key == FE_SOUNDKEY || key == FE_MODESKEY)
        return key;
    if (key >= 0) {
        chosen = key;
        hotspotloop.lastinputkind = 3;
        hotspotloop.pressedlook = 1;
        FE_sethotspotfocus(key, 1);
    }
    chose = hsvalid(chosen);
    return hsvalid(chosen) ? hotspots.spots[chosen].code : -1;
}

void FE_savehotspots()
{
    // There is room for one table, so a second save replaces the first. Labels, shapes and sliders
    // are copied as pointers and must still exist at the restore.
    st.hssaved = &st.hssavedtable;
    std::memcpy(static_cast<void*>(st.hssaved), &hotspots, sizeof(HOTSPOTTABLE));
}

void FE_restorehotspots()
{
    if (!st.hssaved)
        return;
    // Only the table comes back: the loop's state and the display items stay as the overlay left
    // them. The save is then used up, so a second call does nothing.
    std::memcpy(static_cast<void*>(&hotspots), st.hssaved, sizeof(HOTSPOTTABLE));
    st.hssaved = nullptr;
}

// Has to come after FE_resethotspots, which sets the remembered position back to -1.
void FE_holdmousefocus()
{
    hotspotloop.lastmousex = mx;
    hotspotloop.lastmousey = my;
}

void FE_resethotspottable()
{
    hotspots = HOTSPOTTABLE{};
    hotspots.pendingfocus = -1;
    // Written after the clearing, since an all-zero record would link to button 0 and return code
    // 0.
    hotspots.spots[FE_NOHOTSPOT] = hsnone();
    hotspotloop = HOTSPOTLOOP{};
    hotspotloop.lastmousex = hotspotloop.lastmousey = -1;
    st = {};
    chose = false;
}

} // namespace kova
