/*
 * Draws shapes, text and boxes while marking the rectangle each covers as a zone, plays animations
 * on the hidden page and uncovers pictures with moving-edge wipes. An animation is loaded and
 * placed in a slot, stepped by the clock, then decoded only when its frame changed or a full
 * redraw was asked for. A wipe is queued with four edges and speeds, and each update copies the
 * strips those edges crossed from a source window to a destination. The 640 x 480 back buffer is
 * made on first need, and the functions that fill it can leave it as the current window.
 */
#include "services/feui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/polygon.h"
#include "lib/gfx/zone.h"
#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "lib/sys/unpack.h"
#include "platform/video.h"
#include "services/paths.h"
#include "services/svchooks.h"

namespace kova {

FEANIM FEUI_anims[5];
// An offset of -1 means the slot has no position yet, and FEUI_drawanims passes over it.
FEANIMPLACE FEUI_places[4] = {
    {-1, -1, -1, nullptr}, {-1, -1, -1, nullptr}, {-1, -1, -1, nullptr}, {-1, -1, -1, nullptr}};
int32_t FEUI_redrawall = 1;
WINDOW* FEUI_backbuffer;
WIPE FEUI_wipes[FEUI_MAXWIPES];
// Number of slots in use, finished wipes included: FEUI_updatewipes marks a wipe done but does not
// lower this count.
int32_t FEUI_wipecount;

namespace {

// The tick count turns negative in the upper half of its range, so compare moments through
// feuisince. With a moment of 0xFFFFFFF0 and a count of 0x10 the unsigned difference is still 32.
int32_t feuinow() { return int32_t(ticks.load()); }

// Ticks since a moment, across the counter's wrap.
int32_t feuisince(int32_t moment) { return int32_t(uint32_t(feuinow()) - uint32_t(moment)); }

int32_t feuiframecount(const FEANIM& a) { return int32_t(getle32(a.header + 8)); }

// The hidden page, made (as hiddenwindow makes it) when nothing drew on it yet.
WINDOW* feuihidden()
{
    // hiddenwindow also changes the current window, so the window records are saved around it and
    // the caller goes on drawing where it was.
    if (!hiddenpage) {
        WINDOW saved[2]; // the current window and the screen's record
        savewindow(saved);
        hiddenwindow();
        restorewindow(saved);
    }
    return hiddenpage;
}

uint8_t* feuihiddenpixels() { return shapepixels(windowshape(feuihidden())); }

// The packed pixels of a picture (behind its 16-byte header) unpacked
// straight into a window's pixels; the source is bounded by its block.
void feuiunpackinto(SHAPE* picture, WINDOW* w)
{
    const uint8_t* source = shapepixels(picture);
    // A picture that lies in no memory block has no known end, so only the room in the window then
    // limits the unpacking.
    int32_t sourcelength = 0x7FFFFFFF;
    if (MEMBLOCK* b = findcontainingmemblockz(picture))
        sourcelength = int32_t(getblockadr(b) + getblocklen(b) - source);
    int32_t room = w->wbytes * w->wheight;
    unpack(source, sourcelength, shapepixels(windowshape(w)), room);
}

void feuiensurebackbuffer()
{
    if (!FEUI_backbuffer)
        FEUI_backbuffer = windowdefadr(640, 480, 0);
    window(FEUI_backbuffer);
}

// Leaves the back buffer as the current window; callers that go on to draw on the page must select
// the hidden window again.
void feuicopyhidden()
{
    feuiensurebackbuffer();
    movf(windowshape(feuihidden()));
}

// Moves one edge by its whole steps due; true when it moved.
void feuimove(int32_t& last, int32_t interval, int32_t step, int32_t& edge)
{
    int32_t old = edge;
    // Advancing by whole intervals keeps the remainder for the next call, so the speed does not
    // depend on how often this runs. The interval must be above 0 or the loop would not end;
    // FEUI_wipespeed gives at least 1.
    while (feuisince(last) > interval) {
        last += interval;
        edge += step;
    }
    // A move of a single pixel is doubled, so an edge that moves at all covers at least 2 pixels
    // in a call.
    if (std::abs(edge - old) == 1)
        edge += step;
}

// Stops an edge that reached or passed its limit and puts it exactly there. A limit of -1 means no
// limit for a rising edge, but for a falling edge it is a real position: the edge stops at -1.
void feuilimit(int32_t& edge, int32_t& step, int32_t limit)
{
    if ((limit != -1 && step > 0 && edge >= limit) || (step < 0 && edge <= limit)) {
        edge = limit;
        step = 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Zone-marking draws.

void FEUI_drawshape(SHAPE* shape, int32_t x, int32_t y)
{
    zonerect(x, y, shapewidth(shape), shapeheight(shape));
    movcfxya(shape, x, y);
}

void FEUI_drawshapeborder(SHAPE* shape, int32_t x, int32_t y)
{
    // The zone reaches one pixel beyond the shape on all sides: a 10 x 10 shape at 5, 5 marks 12 x
    // 12 from 4, 4.
    zonerect(x - 1, y - 1, shapewidth(shape) + 2, shapeheight(shape) + 2);
    tmaskcfxya(shape, x, y);
}

void FEUI_drawmasked(SHAPE* shape, int32_t x, int32_t y)
{
    zonerect(x, y, shapewidth(shape), shapeheight(shape));
    tmaskcfxya(shape, x, y);
}

void FEUI_drawmaskedat(SHAPE* shape, int32_t x, int32_t y)
{
    zonerect(x, y, shapewidth(shape), shapeheight(shape));
    smaskcfxya(shape, x, y);
}

void FEUI_drawshapeclut(SHAPE* shape, int32_t x, int32_t y)
{
    zonerect(x, y, shapewidth(shape), shapeheight(shape));
    movclutfxya(shape, x, y);
}

void FEUI_grabanddraw(SHAPE* background, SHAPE* shape, int32_t x, int32_t y, READDRAW op)
{
    zonerect(x, y, shapewidth(shape), shapeheight(shape));
    readdrawcfxya(background, shape, x, y, op);
}

int32_t FEUI_printfxy(int32_t x, int32_t y, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut off here, so both the zone and the drawing use the
    // shortened text.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    zonerect(x, y, textpixels(text), currentfont.maxheight);
    return fortextxy(text, x, y);
}

int32_t FEUI_printxy(const char* text, int32_t x, int32_t y)
{
    // The zone is measured with the current font, so the font must be chosen before the call.
    zonerect(x, y, textpixels(text), currentfont.maxheight);
    return fortextxy(text, x, y);
}

void FEUI_drawbox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    zonerect(x, y, width, height);
    fillpolyargs0(4, x, y, x + width, y, x + width, y + height, x, y + height);
}

void FEUI_drawboxcorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    zonerect(x1, y1, x2 - x1, y2 - y1);
    fillpolyargs0(4, x1, y1, x2, y1, x2, y2, x1, y2);
}

void FEUI_drawoutline(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    zonerect(x, y, width, height);
    drawbox(x, y, width, height, colour);
}

// ---------------------------------------------------------------------------
// Zones and animations.

void FEUI_initzones() { zoneinit(zonenoclear, 2000); }

void FEUI_freezones() { zonerelease(); }

// Forgets the files without releasing them; call FEUI_freeanims first if they are still held.
void FEUI_resetanims()
{
    for (FEANIM& a : FEUI_anims)
        a.file = nullptr;
    for (FEANIMPLACE& p : FEUI_places)
        p = {-1, -1, -1, nullptr};
    FEUI_redrawall = 1;
}

void FEUI_placeanim(int32_t slot, int32_t x, int32_t y)
{
    if (slot < 0 || slot > 3)
        return;
    FEUI_places[slot].x = x;
    FEUI_places[slot].y = y;
    // Byte position in a page with 640-byte rows: x 100, y 50 gives 32100. Loading an animation
    // leaves it alone, so a slot may be placed before or after FEUI_loadanim.
    FEUI_places[slot].offset = y * 640 + x;
}

void FEUI_loadanim(const char* name, int32_t slot)
{
    if (slot < 0 || slot > 3)
        return;
    FEANIM& r = FEUI_anims[slot];
    FEUI_places[slot].anim = &r;
    if (r.file)
        FEUI_free(r.file);
    // Stays null until the new file has passed its checks, so the slot never points at the freed
    // file or at a rejected one.
    r.file = nullptr;
    uint8_t* file = static_cast<uint8_t*>(PATHS_loadfile(name, MB_HIGH));
    // The header and every frame offset must lie in the file, and the frame
    // must fit a 640-pixel row.
    int32_t length = memsizeadr(file);
    bool good = length >= FEUI_ANIMHEADER;
    int32_t width = good ? int32_t(getle32(file)) : 0;
    int32_t height = good ? int32_t(getle32(file + 4)) : 0;
    int32_t count = good ? int32_t(getle32(file + 8)) : 0;
    // The table size is worked out in 64 bits because a huge count would overflow 32 bits and slip
    // past the length check.
    good = good && width > 0 && width <= 640 && height > 0 && height <= 480 && count > 0 &&
        int64_t(FEUI_ANIMHEADER) + 4 * int64_t(count) <= length;
    for (int32_t i = 0; good && i < count; i++)
        good = getle32(file + FEUI_ANIMHEADER + 4 * i) < uint32_t(length);
    if (!good) {
        FEUI_free(file);
        abortmessage("FEUI_loadanim - CORRUPT ANIMATION %s", name);
    }
    r.file = r.header = file;
    r.offsets = file + FEUI_ANIMHEADER;
    r.extra = file + 20;
    r.frame = 0;
    // No frame has the number -1, so the next FEUI_drawanims paints the animation even without a
    // full redraw.
    r.drawn = -1;
    r.tick = feuinow();
    r.interval = 12;
}

void FEUI_freeanims()
{
    for (FEANIM& a : FEUI_anims) {
        if (a.file)
            FEUI_free(a.file);
        a.file = nullptr;
    }
}

void FEUI_stepanim(FEANIM* anim)
{
    if (!anim || !anim->file)
        return;
    // With the interval of 12 the frame changes once 13 ticks have gone by. The clock restarts
    // from now, so a late call advances one frame and drops the extra time. The remainder needs a
    // frame count above 0, which FEUI_loadanim has checked.
    if (feuisince(anim->tick) > anim->interval) {
        anim->tick = feuinow();
        anim->frame = (anim->frame + 1) % feuiframecount(*anim);
    }
}

void FEUI_stepanims()
{
    for (FEANIMPLACE& p : FEUI_places)
        if (p.anim)
            FEUI_stepanim(p.anim);
}

void FEUI_drawanims()
{
    // Must come before hiddenpage is read below, because this call makes the page if there is
    // none.
    uint8_t* page = feuihiddenpixels();
    int64_t pagesize = int64_t(hiddenpage->wbytes) * hiddenpage->wheight;
    for (FEANIMPLACE& p : FEUI_places) {
        systemtask(0);
        if (!p.anim || !p.anim->file || p.offset < 0)
            continue;
        FEANIM& a = *p.anim;
        int32_t width = int32_t(getle32(a.header)), height = int32_t(getle32(a.header + 4));
        int32_t count = feuiframecount(a);
        int32_t length = memsizeadr(a.file);
        // A frame is decoded only within the file and the page.
        auto decode = [&](int32_t frame) {
            // The offset was checked against the file length at loading. A frame that would run
            // past the right edge of a row, or start beyond the page, is left out.
            uint32_t at = getle32(a.offsets + 4 * frame);
            if (p.x + width > 640 || p.offset >= pagesize)
                return;
            unrlechecked(a.file + at, length - int32_t(at), page + p.offset, int32_t(pagesize - p.offset), height,
                         width);
        };
        // A full redraw decodes every frame in order, one over the other, and ends on the last.
        // With 10 frames the slot stands at frame 9, and the next step wraps to 0.
        if (FEUI_redrawall) {
            for (int32_t f = 0; f < count; f++)
                decode(f);
            a.frame = a.drawn = count - 1;
            zonerect(p.x, p.y, width, height);
        } else if (a.drawn != a.frame) {
            a.drawn = a.frame;
            decode(a.frame);
            zonerect(p.x, p.y, width, height);
        }
    }
    FEUI_redrawall = 0;
}

void FEUI_redrawanims() { FEUI_redrawall = 1; }

// ---------------------------------------------------------------------------
// The back buffer and the slide-out.

void FEUI_savebackground(SHAPE* picture, SHAPE* overlay)
{
    feuiensurebackbuffer();
    if (picture)
        movf(picture);
    if (overlay)
        tmaskcfxya(overlay, shapecentrex(overlay), shapecentrey(overlay));
}

// Differs from FEUI_savebackground in that the picture is packed and is unpacked straight into the
// buffer's pixels, not drawn.
void FEUI_setbackground(SHAPE* picture, SHAPE* overlay)
{
    feuiensurebackbuffer();
    if (picture)
        feuiunpackinto(picture, FEUI_backbuffer);
    if (overlay)
        tmaskcfxya(overlay, shapecentrex(overlay), shapecentrey(overlay));
}

// Keeps the old page in the back buffer before the new picture goes onto the hidden page, so both
// are at hand afterwards. The hidden window ends up current.
void FEUI_backuppage(SHAPE* picture, SHAPE* overlay)
{
    feuicopyhidden();
    hiddenwindow();
    if (picture)
        movf(picture);
    if (overlay)
        tmaskcfxya(overlay, shapecentrex(overlay), shapecentrey(overlay));
}

void FEUI_setbackgroundflip(SHAPE* picture, SHAPE* overlay)
{
    feuicopyhidden();
    hiddenwindow();
    if (picture)
        feuiunpackinto(picture, hiddenpage);
    if (overlay)
        tmaskcfxya(overlay, shapecentrex(overlay), shapecentrey(overlay));
}

void FEUI_usebackbuffer() { feuiensurebackbuffer(); }

void FEUI_freebackbuffer()
{
    if (FEUI_backbuffer)
        removewindow(FEUI_backbuffer);
    // Null makes feuiensurebackbuffer create a fresh buffer at the next use instead of selecting
    // the removed window.
    FEUI_backbuffer = nullptr;
}

void FEUI_slideout(int32_t)
{
    FEUI_freebackbuffer();
    FEUI_wipecount = 0;
    SHAPE* picture = servicehooks.FEART_background();
    if (!picture) {
        hiddenwindow();
        zonereset();
        return;
    }
    displaywindow();
    // 598 is 23 times 26, so the 24th and last drawing lands exactly on x 0.
    for (int32_t x = 598; x >= 0; x -= 26) {
        movcfxya(picture, x, shapecentrey(picture));
        video_refresh(); // the displayed page changed: let the monitor show it
    }
    hiddenwindow();
    servicehooks.FE_showwindow(picture);
    zonereset();
}

// ---------------------------------------------------------------------------
// Wipes.

void FEUI_startwipe(int32_t type)
{
    // Types 0, 2 and 5 start at the outer rectangle and close inward; 1, 3 and 4 start at a point
    // and open out to their limits. All pass a chain of -1, so none starts another when it ends.
    switch (type) {
    case 0:
    case 2:
        FEUI_addwipe(4, 131, -1, -1, 1000, 1000, 635, 435, -1, -1, -1000, -1000, -1);
        break;
    case 1:
    case 3:
        FEUI_addwipe(320, 280, 4, 131, -2000, -1000, 320, 280, 635, 435, 2000, 1000, -1);
        break;
    case 4:
        FEUI_addwipe(368, 271, 101, 131, -2000, -1000, 368, 271, 635, 411, 2000, 1000, -1);
        break;
    case 5:
        FEUI_addwipe(101, 131, -1, -1, 1000, 1000, 635, 411, -1, -1, -1000, -1000, -1);
        break;
    default:
        break;
    }
}

void FEUI_wipespeed(int32_t speed, int32_t* step, int32_t* interval)
{
    // The step of 0 counts as a stopped edge in FEUI_updatewipes; the interval only has to be
    // above 0 for feuimove.
    if (speed == 0) {
        *step = 0;
        *interval = 1000;
        return;
    }
    // Finds the smallest step that keeps the rate at 100 steps or fewer, since the interval cannot
    // go below 1. Speed 1000 gives step 10 every tick, -2000 gives step -20 every tick, and 30
    // gives step 1 every 3 ticks.
    int32_t s = std::abs(speed), k = 1;
    while (s / k > 100)
        k++;
    *step = speed < 0 ? -k : k;
    *interval = 100 / (s / k);
}

void FEUI_addwipe(int32_t left, int32_t top, int32_t leftlimit, int32_t toplimit, int32_t leftspeed, int32_t topspeed,
                  int32_t right, int32_t bottom, int32_t rightlimit, int32_t bottomlimit, int32_t rightspeed,
                  int32_t bottomspeed, int32_t chain)
{
    // When the table is full the newest wipe replaces the one in the last slot.
    if (FEUI_wipecount >= FEUI_MAXWIPES)
        FEUI_wipecount = FEUI_MAXWIPES - 1;
    WIPE& w = FEUI_wipes[FEUI_wipecount++];
    w = WIPE{};
    w.left = left;
    w.top = top;
    w.leftlimit = leftlimit;
    w.toplimit = toplimit;
    w.right = right;
    w.bottom = bottom;
    w.rightlimit = rightlimit;
    w.bottomlimit = bottomlimit;
    w.chain = chain;
    w.done = 0;
    // All four edges start from the same moment, so they move in step from the first update.
    w.leftlast = w.toplast = w.rightlast = w.bottomlast = feuinow();
    FEUI_wipespeed(leftspeed, &w.leftstep, &w.leftinterval);
    FEUI_wipespeed(topspeed, &w.topstep, &w.topinterval);
    FEUI_wipespeed(rightspeed, &w.rightstep, &w.rightinterval);
    FEUI_wipespeed(bottomspeed, &w.bottomstep, &w.bottominterval);
}

// Returns 1 also on the call in which the last wipe ends, so a caller looping on the result makes
// one more call, which gets 0.
int32_t FEUI_updatewipes(WINDOW* source, WINDOW* destination, int32_t type)
{
    int32_t running = 0;
    for (int32_t i = 0; i < FEUI_wipecount; i++) {
        WIPE& w = FEUI_wipes[i];
        if (w.done)
            continue;
        running = 1;
        int32_t oldleft = w.left, oldtop = w.top;
        feuimove(w.leftlast, w.leftinterval, w.leftstep, w.left);
        feuimove(w.toplast, w.topinterval, w.topstep, w.top);
        int32_t oldright = w.right, oldbottom = w.bottom;
        feuimove(w.rightlast, w.rightinterval, w.rightstep, w.right);
        feuimove(w.bottomlast, w.bottominterval, w.bottomstep, w.bottom);
        // Limits are applied before the strips are measured, so an overshoot is not copied.
        // Opening from 320 to 4 in steps of 20 would reach 0 at the 16th step and is set back to
        // 4.
        feuilimit(w.left, w.leftstep, w.leftlimit);
        feuilimit(w.top, w.topstep, w.toplimit);
        // The strip between the old and new left edge, as tall as the old and new extents
        // together, so that no gap is left at the corners when several edges move at once.
        if (w.left != oldleft)
            FEUI_copyrect(source, destination, std::min(oldleft, w.left), std::min(oldtop, w.top),
                          std::abs(w.left - oldleft),
                          std::abs(std::max(oldbottom, w.bottom) - std::min(oldtop, w.top)));
        if (w.top != oldtop)
            FEUI_copyrect(source, destination, std::min(oldleft, w.left), std::min(oldtop, w.top),
                          std::abs(std::max(oldright, w.right) - std::min(oldleft, w.left)), std::abs(w.top - oldtop));
        feuilimit(w.right, w.rightstep, w.rightlimit);
        feuilimit(w.bottom, w.bottomstep, w.bottomlimit);
        if (w.right != oldright)
            FEUI_copyrect(source, destination, std::min(oldright, w.right), oldtop, std::abs(w.right - oldright),
                          std::abs(std::max(oldbottom, w.bottom) - oldtop));
        if (w.bottom != oldbottom)
            FEUI_copyrect(source, destination, oldleft, std::min(oldbottom, w.bottom),
                          std::abs(std::max(oldright, w.right) - oldleft), std::abs(w.bottom - oldbottom));
        // Closing wipes are recognised by a left limit of -1 and end when either pair of edges
        // meets. Type 0 starts with top 131 and bottom 435; after 16 steps of 10 they are at 291
        // and 275 and have crossed. The top and bottom strips span the remaining width, so the
        // middle is covered too.
        bool closed = (w.left >= w.right || w.top >= w.bottom) && w.leftlimit == -1;
        bool stopped = !w.leftstep && !w.topstep && !w.rightstep && !w.bottomstep;
        if (closed || stopped) {
            w.done = 1;
            // A wipe queued here lands behind this one if there is room, and the loop then reaches
            // it in the same call because the count is read afresh.
            if (w.chain != -1)
                FEUI_startwipe(type);
        }
    }
    return running;
}

void FEUI_copyrect(WINDOW* source, WINDOW* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    width = std::min(width, 640);
    height = std::min(height, 480);
    if (width <= 0 || height <= 0)
        return;
    // The rectangle travels through a temporary window: read from the source, drawn on the
    // destination at the same place. If no such window can be had, the whole source is copied
    // instead. Either way the destination stays current.
    if (WINDOW* temp = windowdefadrz(width, height, 0)) {
        window(source);
        readcfxy(windowshape(temp), x, y);
        window(destination);
        movcfxya(windowshape(temp), x, y);
        removewindow(temp);
    } else {
        window(destination);
        movf(windowshape(source));
    }
}

// ---------------------------------------------------------------------------
// Helpers.

int32_t FEUI_free(void* address)
{
    purgememadr(address);
    return 0;
}

uint32_t FEUI_getcolour(uint32_t rgb6)
{
    // Scales each 6-bit part by 4, so 0x3F2000 becomes 0xFC8000. A part above 63 wraps round: 64
    // gives 0.
    uint32_t r = (((rgb6 >> 16) & 0xFF) * 4) & 0xFF, g = (((rgb6 >> 8) & 0xFF) * 4) & 0xFF,
             b = ((rgb6 & 0xFF) * 4) & 0xFF;
    return getcolour(r << 16 | g << 8 | b);
}

uint8_t* FEUI_shapedata(SHAPE* shape)
{
    SHAPE* clut = getshapeclut(shape);
    return clut ? clut->raw + 16 : nullptr;
}

uint8_t* FEUI_shapeclut(SHAPE* shape, int32_t* type)
{
    SHAPE* record = shape;
    int t = shapetypebyte(shape);
    // These two types take their colour table from the attached record; any other shape is taken
    // to be the record itself. With no attached record the type is 0 and the result null.
    if (t == 0x7B || t == 0xFB)
        record = getshapeclut(shape);
    if (!record) {
        *type = 0;
        return nullptr;
    }
    *type = shapetypebyte(record);
    return record->raw + 16;
}

// Clears the pointers without releasing what they hold, so loaded animations and the back buffer
// must be freed beforehand through FEUI_freeanims and FEUI_freebackbuffer.
void FEUI_reset()
{
    for (FEANIM& a : FEUI_anims)
        a = FEANIM{};
    for (FEANIMPLACE& p : FEUI_places)
        p = {-1, -1, -1, nullptr};
    FEUI_redrawall = 1;
    FEUI_backbuffer = nullptr;
    for (WIPE& w : FEUI_wipes)
        w = WIPE{};
    FEUI_wipecount = 0;
}

} // namespace kova
