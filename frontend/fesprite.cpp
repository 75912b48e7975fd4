/*
 * Keeps drawable items packed at the front of an array and repaints the changed ones, using a
 * saved copy of the screen under an item to take its picture away again. The FE_add functions
 * build a record and hand it to FE_addsprite, which saves the screen and inserts it by id. A frame
 * runs FE_movesprites, which puts old backgrounds back, and then FE_drawsprites, which saves the
 * screen anew and draws; the other way round, old pictures would be saved as background. Slot
 * numbers shift as items come and go, so the id is the lasting handle.
 */
#include "frontend/fesprite.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/zone.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "services/fefont.h"
#include "services/feui.h"

namespace kova {

FESPRITE FE_sprites[FE_SPRITES];
FESPRITE FE_parkedsprites[FE_SPRITES];

namespace {

constexpr FESPRITE fespritefree()
{
    FESPRITE s{};
    s.free = 1;
    s.xtarget = s.ytarget = -1;
    s.frame = -1;
    return s;
}

// A free slot as a constant, so clearing many slots is a plain copy.
constexpr FESPRITE fespritefreeslot = fespritefree();

FESPRITE fespritenew(int32_t id, int32_t x, int32_t y)
{
    FESPRITE s = fespritefree();
    s.free = 0;
    s.id = id;
    s.x = x;
    s.y = y;
    s.changed = 1;
    return s;
}

void fespriteputback(const FESPRITE& s)
{
    if (s.background)
        FEUI_drawshape(windowshape(s.background), s.x, s.y);
}

// Reads the screen at the item's present position, so its own picture has to be gone first, or it
// would be saved as background.
void fespritegrab(FESPRITE& s)
{
    if (s.background)
        readcfxya(windowshape(s.background), s.x, s.y);
}

// Backgrounds given up, kept for the next item of their size: an overlay
// drops the cursor's and takes one for its own item on every open, and the
// reverse on every close. Small ones only; the public FE_freesprites gives
// them back.
constexpr int32_t FESPARES = 4;
constexpr int64_t FESPAREBYTES = 16384;
// The module's state; the reset puts it back as a whole.
struct FESPRITEMODSTATE {
    WINDOW* fespares[FESPARES] = {};
};
FESPRITEMODSTATE st;

void fespritefreespares()
{
    for (WINDOW*& w : st.fespares) {
        removewindow(w);
        w = nullptr;
    }
}

// A background for an item of width x height, as a fresh window would be:
// pixels zero, header as made.
WINDOW* fespritenewbackground(int32_t width, int32_t height)
{
    for (WINDOW*& w : st.fespares) {
        if (!w || w->wwidth != width || w->wheight != height || w->wbpp != screenbpp)
            continue;
        WINDOW* taken = w;
        w = nullptr;
        SHAPE* header = windowshape(taken);
        setshapeheader(header, shapetypebyte(header), width, height);
        // A grab clipped at the screen edge leaves columns unread: an 8 wide item at x 636 on a
        // 640 wide screen fills only 4, and the other 4 would keep the previous item's pixels.
        std::memset(shapepixels(header), 0, size_t(taken->wbytes) * size_t(height));
        resetclipwindow(taken);
        return taken;
    }
    return windowdefadr(width, height, 0x20);
}

// The item's pointer is cleared first, so a second drop does nothing. A window of 128 bytes a row
// and 128 rows is exactly 16384 bytes and may be kept; one row more, or four spares already held,
// sends it to removewindow.
void fespritedropbackground(FESPRITE& s)
{
    WINDOW* w = s.background;
    s.background = nullptr;
    if (!w)
        return;
    if (int64_t(w->wbytes) * w->wheight <= FESPAREBYTES)
        for (WINDOW*& spare : st.fespares)
            if (!spare) {
                spare = w;
                return;
            }
    removewindow(w);
}

// The used items of a list come first: every slot from the first free one on
// is free and holds nothing, so list operations need touch only the used ones.
int32_t fespriteusedin(const FESPRITE* list)
{
    int32_t n = 0;
    while (n < FE_SPRITES && !list[n].free)
        n++;
    return n;
}

int32_t fespriteused() { return fespriteusedin(FE_sprites); }

// The item drawn; its shape left out when already drawn (grabbed and drawn
// in one).
void fespritedrawone(FESPRITE& s, bool shapedrawn = false)
{
    if (s.shape && !shapedrawn) {
        if (s.masked)
            FEUI_drawmasked(s.shape, s.x, s.y);
        else
            FEUI_drawshape(s.shape, s.x, s.y);
    }
    if (s.frame >= 0 && s.frames && s.frame < s.framecount && s.frames[s.frame]) {
        if (s.masked)
            FEUI_drawmasked(s.frames[s.frame], s.x, s.y);
        else
            FEUI_drawshape(s.frames[s.frame], s.x, s.y);
    }
    if (s.text) {
        if (s.font)
            FEFONT_set_font(s.font);
        int32_t tx = s.x + s.textx, ty = s.y + s.texty;
        // A label keeps inside its item, its shadow included (the item's
        // saved background is all that is put back when it changes or
        // goes); a label with a span of its own across that span.
        if (s.textright > s.textleft)
            textbox(s.x + s.textleft, INT32_MIN, s.x + s.textright, INT32_MAX);
        else if (s.width > 0 && s.height > 0)
            textbox(s.x, s.y, s.x + s.width, s.y + s.height);
        // Shadows go down first so that the text covers them: 0xC1 prints in colour 6 at +1 and
        // +2, then in ramp 1 at the text's own place.
        if (s.colour & 0x80) {
            FEFONT_set_colour(6);
            FEUI_printfxy(tx + 1, ty + 1, "%s", s.text);
        }
        if (s.colour & 0x40) {
            FEFONT_set_colour(6);
            FEUI_printfxy(tx + 2, ty + 2, "%s", s.text);
        }
        FEFONT_set_colour(s.colour & 0x3F);
        FEUI_printfxy(tx, ty, "%s", s.text);
        textendbox();
    }
}

// Every slot starts free.
const bool fespriteinit = (FE_resetsprites(), true);

} // namespace

// The copy gets a background of its own whatever pointer the record held, so the record of an
// existing item can be passed in. Returns the slot, valid only until the next insertion or
// removal, or -1 when the list is full.
int32_t FE_addsprite(const FESPRITE& record)
{
    int32_t used = fespriteused();
    // A full list refuses before any background is taken, so nothing leaks.
    if (used >= FE_SPRITES)
        return -1;
    FESPRITE s = record;
    s.free = 0;
    s.background = nullptr;
    if (s.width > 0 && s.height > 0) {
        s.background = fespritenewbackground(s.width, s.height);
        readcfxya(windowshape(s.background), s.x, s.y);
    }
    int32_t slot = 0;
    // The strict comparison puts a new item before those of equal id: adding 5 to the ids 3, 5
    // gives slot 1.
    while (slot < used && FE_sprites[slot].id < s.id)
        slot++;
    for (int32_t i = used; i > slot; i--)
        FE_sprites[i] = FE_sprites[i - 1];
    FE_sprites[slot] = s;
    return slot;
}

int32_t FE_addshape(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked)
{
    if (!shape)
        return 0;
    FESPRITE s = fespritenew(id, x, y);
    s.shape = shape;
    s.masked = uint8_t(masked != 0);
    s.width = shapewidth(shape);
    s.height = shapeheight(shape);
    return FE_addsprite(s);
}

int32_t FE_addshapeonce(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked)
{
    int32_t slot = FE_addshape(id, x, y, shape, masked);
    // A null shape also makes FE_addshape return 0, so without the shape test the unrelated item
    // in slot 0 would lose its background.
    if (shape && slot >= 0)
        fespritedropbackground(FE_sprites[slot]);
    return slot;
}

// An item without a picture: it holds the screen under a rectangle so that FE_restoresprite or
// FE_removesprite can put it back after other drawing there.
int32_t FE_addarea(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    FESPRITE s = fespritenew(id, x, y);
    s.width = width;
    s.height = height;
    return FE_addsprite(s);
}

// The frames array is kept by pointer and has to outlive the item. The limit of 255 is what
// framecount can hold, and the saved area takes the size of frame 0.
int32_t FE_addanimation(int32_t id, int32_t x, int32_t y, int32_t masked, int32_t fps, SHAPE** frames, int32_t count)
{
    // An animation without frames has no size to take and nothing to cycle.
    if (!frames || count <= 0 || count > 255 || !frames[0])
        return -1;
    FESPRITE s = fespritenew(id, x, y);
    s.masked = uint8_t(masked != 0);
    // At most one frame a tick: an interval of 0 would never catch up.
    s.frameinterval = fps > 0 ? std::max<int32_t>(1, 100 / fps) : 0x7FFFFFFF;
    s.frametick = int32_t(ticks.load());
    s.frame = 0;
    s.frames = frames;
    s.framecount = uint8_t(count);
    s.width = shapewidth(frames[0]);
    s.height = shapeheight(frames[0]);
    return FE_addsprite(s);
}

// A null shape is accepted here, unlike in FE_addshape: width and height stay 0, no background is
// taken and only the label is drawn.
int32_t FE_addlabelledshape(int32_t id, int32_t x, int32_t y, SHAPE* shape, int32_t masked, int32_t textx,
                            int32_t texty, const void* font, int32_t colour, const char* text)
{
    FESPRITE s = fespritenew(id, x, y);
    s.shape = shape;
    s.masked = uint8_t(masked != 0);
    if (shape) {
        s.width = shapewidth(shape);
        s.height = shapeheight(shape);
    }
    s.textx = textx;
    s.texty = texty;
    s.font = font;
    s.colour = uint8_t(colour);
    s.text = text;
    return FE_addsprite(s);
}

// The record starts one pixel up and left, and textx and texty of 1 bring the pen back to x, y.
// Width 50 saves 52, and the two shadows of colour 0xC1 add 2 and 3, making 57. The font is set
// before the text is measured, and the text pointer has to stay valid while the item is listed.
int32_t FE_addtext(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, const void* font, int32_t colour,
                   const char* text, int32_t centre)
{
    if (font)
        FEFONT_set_font(font);
    int32_t pixels = text ? textpixels(text) : 0;
    if (centre)
        x -= pixels / 2;
    FESPRITE s = fespritenew(id, x - 1, y - 1);
    s.textx = s.texty = 1;
    s.font = font;
    s.colour = uint8_t(colour);
    s.text = text;
    s.width = width < 0 ? pixels + 6 : width + 2;
    s.height = height < 0 ? fontheight() : height + 4;
    if (colour & 0x80) {
        s.width += 2;
        s.height += 2;
    }
    if (colour & 0x40) {
        s.width += 3;
        s.height += 3;
    }
    return FE_addsprite(s);
}

void FE_settextspan(int32_t id, int32_t left, int32_t right)
{
    int32_t slot = FE_findsprite(id);
    if (slot < 0)
        return;
    // Stored relative to the item's x so that the span follows a move: with the item at 100, left
    // 90 becomes -10.
    FE_sprites[slot].textleft = left - FE_sprites[slot].x;
    FE_sprites[slot].textright = right - FE_sprites[slot].x;
}

int32_t FE_findsprite(int32_t id)
{
    for (int32_t i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++)
        if (FE_sprites[i].id == id)
            return i;
    return -1;
}

// An unchanged item is put back before x and y change, since its background belongs to the old
// place. Setting changed makes further moves before the next drawing skip that step.
void FE_movesprite(int32_t id, int32_t x, int32_t y)
{
    int32_t slot = FE_findsprite(id);
    if (slot < 0)
        return;
    FESPRITE& s = FE_sprites[slot];
    if (!s.changed) {
        fespriteputback(s);
        s.changed = 1;
        s.putback = 1;
    }
    s.x = x;
    s.y = y;
}

void FE_setspritecolour(int32_t slot, int32_t colour)
{
    if (slot < 0 || slot >= FE_SPRITES || FE_sprites[slot].free)
        return;
    FE_sprites[slot].colour = uint8_t(colour);
    FE_sprites[slot].changed = 1;
}

// Only the pointer is stored, and the saved area keeps its size, so the new text has to fit the
// width and height given on adding.
void FE_setspritetext(int32_t slot, const char* text)
{
    if (slot < 0 || slot >= FE_SPRITES || FE_sprites[slot].free)
        return;
    FE_sprites[slot].text = text;
    FE_sprites[slot].changed = 1;
}

// Goes on to the end of the used slots, so items of this id outside the first run are marked too.
void FE_markchanged(int32_t id, int32_t flag)
{
    for (int32_t i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++)
        if (FE_sprites[i].id == id)
            FE_sprites[i].changed = uint8_t(flag);
}

void FE_drawsprite(int32_t id)
{
    for (int32_t i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++)
        if (FE_sprites[i].id == id) {
            fespritedrawone(FE_sprites[i]);
            FE_sprites[i].changed = 0;
        }
}

int32_t FE_restoresprite(int32_t id)
{
    int32_t slot = FE_findsprite(id);
    int32_t any = 0;
    for (int32_t i = slot; slot >= 0 && i < FE_SPRITES && !FE_sprites[i].free && FE_sprites[i].id == id; i++)
        if (FE_sprites[i].background) {
            fespriteputback(FE_sprites[i]);
            any = 1;
        }
    return any;
}

void FE_regrabsprite(int32_t id)
{
    int32_t slot = FE_findsprite(id);
    if (slot >= 0)
        fespritegrab(FE_sprites[slot]);
}

// Takes the unbroken run that starts at the first match, then closes the gap so that the used
// slots stay packed: with 5 used and slots 1 and 2 removed, 3 and 4 move down to 1 and 2 and their
// old slots are freed.
void FE_removesprite(int32_t id)
{
    int32_t first = FE_findsprite(id);
    if (first < 0)
        return;
    int32_t end = first;
    while (end < FE_SPRITES && !FE_sprites[end].free && FE_sprites[end].id == id) {
        fespriteputback(FE_sprites[end]);
        fespritedropbackground(FE_sprites[end]);
        end++;
    }
    int32_t used = fespriteused();
    int32_t n = end - first;
    for (int32_t i = first; i + n < used; i++)
        FE_sprites[i] = FE_sprites[i + n];
    for (int32_t i = used - n; i < used; i++)
        FE_sprites[i] = fespritefree();
}

void FE_freespritewindow(int32_t id)
{
    for (int32_t i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++)
        if (FE_sprites[i].id == id)
            fespritedropbackground(FE_sprites[i]);
}

void FE_clearsprites()
{
    for (FESPRITE& s : FE_sprites)
        s = fespritefree();
}

namespace {

void fespritefreelist()
{
    for (FESPRITE& s : FE_sprites)
        if (!s.free || s.background) {
            fespritedropbackground(s);
            s = fespritefreeslot;
        }
}

} // namespace

// The list goes first because its small windows land in the spares; emptied before that, the
// spares would hold them on.
void FE_freesprites()
{
    fespritefreelist();
    fespritefreespares();
}

void FE_movesprites()
{
    uint32_t now = ticks.load();
    for (int32_t i = 0; i < FE_SPRITES && !FE_sprites[i].free; i++) {
        FESPRITE& s = FE_sprites[i];
        if (s.frame != -1 && s.framecount > 0) {
            // Advancing by whole intervals keeps the pace from drifting: with interval 10 and
            // frametick 130, tick 165 makes three steps and leaves 160. The unsigned subtraction
            // still holds when the tick counter wraps.
            while (int32_t(now - uint32_t(s.frametick)) > s.frameinterval) {
                s.frametick += s.frameinterval;
                s.frame = (s.frame + 1) % s.framecount;
                s.changed = 1;
            }
        }
        if (s.background && s.changed && !s.putback)
            FEUI_drawshapeborder(windowshape(s.background), s.x, s.y);
    }
}

void FE_drawsprites()
{
    bool cursor = !FE_sprites[0].free && FE_sprites[0].id == 0;
    for (int32_t i = cursor ? 1 : 0; i < FE_SPRITES && !FE_sprites[i].free; i++) {
        systemtask(0);
        FESPRITE& s = FE_sprites[i];
        if (!s.changed)
            continue;
        if (s.background && s.shape) {
            FEUI_grabanddraw(windowshape(s.background), s.shape, s.x, s.y, s.masked ? READDRAW::tmask : READDRAW::copy);
            fespritedrawone(s, true);
        } else {
            fespritegrab(s);
            fespritedrawone(s);
        }
        s.changed = 0;
        s.putback = 0;
    }
    // Drawn last so that its background includes the items just drawn, and on each call, since its
    // changed flag is not tested.
    if (cursor) {
        FESPRITE& c = FE_sprites[0];
        c.putback = 0;
        if (c.background && c.shape) {
            FEUI_grabanddraw(windowshape(c.background), c.shape, c.x, c.y, READDRAW::smask);
        } else {
            fespritegrab(c);
            if (c.shape)
                FEUI_drawmaskedat(c.shape, c.x, c.y);
        }
    }
}

void FE_showwindow(SHAPE* shape)
{
    hiddenwindow();
    if (shape)
        movcfxya(shape, shapeposx(shape), shapeposy(shape));
    zonereset();
}

void FE_setshapeorigin(SHAPE* shape, int32_t x, int32_t y)
{
    if (shape)
        setshapepos(shape, x, y);
}

SHAPE* FE_cursorsprite()
{
    int32_t slot = FE_findsprite(0);
    return slot >= 0 ? FE_sprites[slot].shape : nullptr;
}

// Background pointers move with the records, and the source slots are cleared without a drop so
// that a window keeps one owner. If 5 items were parked before and 3 are now, parked slots 3 and 4
// are cleared too.
void FE_parksprites()
{
    int32_t used = fespriteused(), parked = fespriteusedin(FE_parkedsprites);
    std::copy(FE_sprites, FE_sprites + used, FE_parkedsprites);
    std::fill(FE_parkedsprites + used, FE_parkedsprites + std::max(used, parked), fespritefreeslot);
    std::fill(FE_sprites, FE_sprites + used, fespritefreeslot);
}

// FE_addsprite saves the screen while the parked picture may still be on it. So an unchanged
// parked item is put back afterwards, and the new item grabs again. The parked record stays, for
// FE_giveparkedsprite to overwrite later.
void FE_takeparkedsprite(int32_t id)
{
    for (int32_t i = 0; i < FE_SPRITES && !FE_parkedsprites[i].free; i++) {
        FESPRITE& p = FE_parkedsprites[i];
        if (p.id != id)
            continue;
        int32_t slot = FE_addsprite(p);
        if (!p.changed)
            fespriteputback(p);
        if (slot >= 0) {
            FE_sprites[slot].changed = 1;
            fespritegrab(FE_sprites[slot]);
        }
        return;
    }
}

// The window passes to the parked record, and the current item's pointer is cleared so that
// FE_unparksprites does not give it up with the current list. If either list lacks the id, nothing
// changes and -1 is returned.
int32_t FE_giveparkedsprite(int32_t id)
{
    int32_t slot = FE_findsprite(id);
    int32_t parked = -1;
    for (int32_t i = 0; i < FE_SPRITES && !FE_parkedsprites[i].free; i++)
        if (FE_parkedsprites[i].id == id) {
            parked = i;
            break;
        }
    if (slot < 0 || parked < 0)
        return -1;
    fespritedropbackground(FE_parkedsprites[parked]);
    FE_parkedsprites[parked] = FE_sprites[slot];
    FE_sprites[slot].background = nullptr;
    return slot;
}

// The current list is freed first, as the copy overwrites its slots and their windows would be
// lost.
void FE_unparksprites()
{
    fespritefreelist();
    int32_t parked = fespriteusedin(FE_parkedsprites);
    std::copy(FE_parkedsprites, FE_parkedsprites + parked, FE_sprites);
    // The backgrounds now belong to the current list alone.
    std::fill(FE_parkedsprites, FE_parkedsprites + parked, fespritefreeslot);
}

void FE_resetsprites()
{
    // Forgotten, as the slots' backgrounds are: a reset follows a new start.
    st = {};
    for (FESPRITE& s : FE_sprites)
        s = fespritefree();
    for (FESPRITE& s : FE_parkedsprites)
        s = fespritefree();
}

} // namespace kova
