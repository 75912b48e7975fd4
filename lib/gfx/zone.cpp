#include "lib/gfx/zone.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "platform/video.h"

namespace kova {

namespace {

constexpr int32_t ZMIN = 0x7FFFFFFF, ZMAX = int32_t(0x80000000u);
constexpr ZONE EMPTY{ZMIN, ZMIN, ZMAX, ZMAX};
constexpr ZONE WHOLE{0, 0, 0x7FFFFFFE, 0x7FFFFFFE};
// Past this many zones (this frame's and the last) their pieces cost more to
// merge and copy than whole rows: the flip then copies the bands of rows they
// touch, or the whole page (as when the merge overflows) where the bands
// leave little of it out, since the card captures a whole page in one pass.
constexpr int32_t ZONEWHOLEAT = 32;

// The module's state; the reset puts it back as a whole.
struct ZONESTATE {
    ZONE* zoneblock = nullptr;
    int32_t zonemax = 0;
    ZONE* current = nullptr;
    int32_t currentcount = 0;
    ZONE* previous = nullptr;
    int32_t previouscount = 0;
    ZONE* merged = nullptr;
    int32_t mergedcount = 0;
    bool mergeoverflow = false;
    ZONE* currentzone = nullptr;
    int fullredraw = 0;
    void (*clearfn)() = zonedefaultclear;
    // The screen selections as the last flip left them, and its changed
    // rectangles for the monitor.
    uint32_t flipselects = 0;
    std::vector<VIDEORECT> fliprects;
    // A bit for each row of the screen that zones touch: both lists' rows,
    // the current list's (kept for the next flip, where they are the previous
    // list's) and the previous list's as the last flip found them, with the
    // screen height they were found for (0: none kept, found anew).
    std::vector<uint64_t> rowbits, currentrows, previousrows;
    int32_t currentrowsheight = 0, previousrowsheight = 0;
    // The merge list holds such bands (the rows as flipped).
    bool banded = false;
    std::vector<VIDEOROWS> flipbands;
};
ZONESTATE st;

// Once a process: the exit function that frees the zones stays registered.
bool registered = false;

bool nonempty(const ZONE& z) { return z.minx <= z.maxx && z.miny <= z.maxy; }

ZONE zoneintersect(const ZONE& a, const ZONE& b)
{
    return {std::max(a.minx, b.minx), std::max(a.miny, b.miny), std::min(a.maxx, b.maxx), std::min(a.maxy, b.maxy)};
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Add z to the merged list, keeping the list free of overlaps: where z meets
// a listed zone, only its parts outside that zone go in. The parts need not
// be checked against the zones before that one (z missed them all), so they
// go on from the next: the list comes out as from a scan from the start.
void zoneinsert(const ZONE& z, int32_t from = 0)
{
    if (!nonempty(z))
        return;
    for (int32_t i = from; i < st.mergedcount; i++) {
        ZONE m = st.merged[i];
        if (!nonempty(zoneintersect(z, m)))
            continue;
        const ZONE parts[4] = {
            zoneintersect(z, {0, 0, 0x7FFFFFFF, clamp32(int64_t(m.miny) - 1)}),
            zoneintersect(z, {0, clamp32(int64_t(m.maxy) + 1), 0x7FFFFFFF, 0x7FFFFFFF}),
            zoneintersect(z, {0, 0, clamp32(int64_t(m.minx) - 1), 0x7FFFFFFF}),
            zoneintersect(z, {clamp32(int64_t(m.maxx) + 1), 0, 0x7FFFFFFF, 0x7FFFFFFF}),
        };
        for (const ZONE& p : parts)
            if (nonempty(p))
                zoneinsert(p, i + 1);
        return;
    }
    if (st.mergedcount >= st.zonemax) {
        st.mergeoverflow = true;
        return;
    }
    st.merged[st.mergedcount++] = z;
}

void needinit(const char* fn)
{
    if (!st.currentzone)
        LIBFAIL("cmn\\zone", "%s - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().\n", fn);
}

// Rows y0..y1 (within the page) marked in the row bits, and in `also` when
// given; returns how many of them were not marked yet.
int32_t markrows(int32_t y0, int32_t y1, std::vector<uint64_t>* also)
{
    int32_t added = 0;
    for (int32_t w = y0 >> 6; w <= y1 >> 6; w++) {
        uint64_t lo = w == y0 >> 6 ? ~0ull << (y0 & 63) : ~0ull;
        uint64_t hi = w == y1 >> 6 ? ~0ull >> (63 - (y1 & 63)) : ~0ull;
        uint64_t& bits = st.rowbits[size_t(w)];
        added += __builtin_popcountll(lo & hi & ~bits);
        bits |= lo & hi;
        if (also)
            (*also)[size_t(w)] |= lo & hi;
    }
    return added;
}

// The rows the zones touch, within a page of `height` rows, marked as
// markrows does and counted into `rows`; false, with the marking left
// unfinished, once `rows` reaches `enough`. Zones in a run that meet or touch
// (a frame's items side by side) are marked as one.
bool addrows(const ZONE* zones, int32_t count, int32_t height, std::vector<uint64_t>* also, int32_t& rows,
             int32_t enough)
{
    int32_t r0 = 0, r1 = -2;
    for (int32_t i = 0; i < count; i++) {
        const ZONE& z = zones[i];
        if (!nonempty(z) || z.maxy < 0 || z.miny >= height)
            continue;
        int32_t y0 = std::max(z.miny, 0), y1 = std::min(z.maxy, height - 1);
        if (y0 <= r1 + 1 && y1 + 1 >= r0) {
            r0 = std::min(r0, y0);
            r1 = std::max(r1, y1);
            continue;
        }
        if (r1 >= r0 && (rows += markrows(r0, r1, also)) >= enough)
            return false;
        r0 = y0;
        r1 = y1;
    }
    return !(r1 >= r0 && (rows += markrows(r0, r1, also)) >= enough);
}

// The first row from y whose bit is `set`, or the height.
int32_t nextrow(int32_t y, bool set, int32_t height)
{
    while (y < height) {
        uint64_t word = st.rowbits[size_t(y >> 6)];
        if (!set)
            word = ~word;
        word &= ~0ull << (y & 63);
        if (word)
            return std::min(height, (y & ~63) + __builtin_ctzll(word));
        y = (y & ~63) + 64;
    }
    return height;
}

// The merge list as full-width bands of the rows that this frame's and the
// last frame's zones touch, or the whole page when the bands cover most of
// it: a superset of the zones' union, copied as whole rows.
void zonebands()
{
    int32_t height = screenwindow.wheight;
    st.mergedcount = 0;
    st.mergeoverflow = false;
    st.banded = false;
    if (height > 0) {
        // Bands over three quarters of the page: the whole page, found as
        // soon as the rows marked reach that many.
        int32_t enough = int32_t((int64_t(height) * 3 + 3) / 4);
        size_t words = size_t(height + 63) / 64;
        int32_t rows = 0;
        bool most = false;
        if (st.previousrowsheight == height) {
            st.rowbits = st.previousrows;
            for (uint64_t w : st.rowbits)
                rows += __builtin_popcountll(w);
            most = rows >= enough;
        } else {
            st.rowbits.assign(words, 0);
            most = !addrows(st.previous, st.previouscount, height, nullptr, rows, enough);
        }
        st.currentrows.assign(words, 0);
        most = most || !addrows(st.current, st.currentcount, height, &st.currentrows, rows, enough);
        // The current list's rows serve the next flip only when all marked.
        st.currentrowsheight = most ? 0 : height;
        st.mergeoverflow = most;
        for (int32_t y = nextrow(0, true, height); y < height && !st.mergeoverflow;) {
            int32_t end = nextrow(y, false, height);
            if (st.mergedcount >= st.zonemax)
                st.mergeoverflow = true;
            else
                st.merged[st.mergedcount++] = {WHOLE.minx, y, WHOLE.maxx, end - 1};
            y = nextrow(end, true, height);
        }
    }
    if (height <= 0 || st.mergeoverflow) {
        st.merged[0] = WHOLE;
        st.mergedcount = 1;
        return;
    }
    st.banded = true;
    st.flipbands.clear();
    for (int32_t i = 0; i < st.mergedcount; i++)
        st.flipbands.push_back({st.merged[i].miny, st.merged[i].maxy - st.merged[i].miny + 1});
}

void clipto(const ZONE& z) { setclip(z.minx, z.miny, clamp32(int64_t(z.maxx) + 1), clamp32(int64_t(z.maxy) + 1)); }

} // namespace

void zoneresetstate() { st = {}; }

void zonedefaultclear() { clearwindow(0); }

void zonenoclear() {}

void zonerelease()
{
    if (st.zoneblock)
        purgememadr(st.zoneblock);
    st.zoneblock = nullptr;
    st.current = st.previous = st.merged = st.currentzone = nullptr;
    st.currentcount = st.previouscount = st.mergedcount = 0;
    st.previousrowsheight = 0;
}

void zoneinit(void (*clear)(), int32_t max)
{
    // Room for the two zones of a reset at least.
    st.zonemax = std::clamp<int32_t>(max, 2, INT32_MAX / 48);
    if (st.zoneblock) {
        purgememadr(st.zoneblock);
        st.zoneblock = nullptr;
    }
    if (!registered) {
        addexit(zonerelease);
        registered = true;
    }
    char name[24];
    std::snprintf(name, sizeof name, "QZZone %d", st.zonemax);
    st.zoneblock = static_cast<ZONE*>(reservememadr(name, 48 * st.zonemax, mb_default));
    st.clearfn = clear ? clear : zonedefaultclear;
    zonereset();
}

void zonesetclear(void (*clear)()) { st.clearfn = clear ? clear : zonedefaultclear; }

void zonereset()
{
    st.current = st.zoneblock;
    st.previous = st.zoneblock + st.zonemax;
    st.merged = st.zoneblock + 2 * st.zonemax;
    st.currentcount = st.previouscount = st.mergedcount = 0;
    st.previousrowsheight = 0;
    st.currentzone = st.current;
    st.fullredraw = 2;
    zonenew();
    zonenew();
    zoneadd(WHOLE.minx, WHOLE.miny);
    zoneadd(WHOLE.maxx, WHOLE.maxy);
}

void zonenew()
{
    needinit("zonenew");
    if (st.currentcount >= st.zonemax) {
        // More zones than the lists hold: the last one becomes the whole
        // window, which covers whatever else the frame marks.
        st.current[st.zonemax - 1] = WHOLE;
        st.currentzone = &st.current[st.zonemax - 1];
        return;
    }
    st.current[st.currentcount] = EMPTY;
    st.currentzone = &st.current[st.currentcount];
    st.currentcount++;
}

void zoneadd(int32_t x, int32_t y)
{
    needinit("zoneadd");
    st.currentzone->minx = std::min(st.currentzone->minx, x);
    st.currentzone->miny = std::min(st.currentzone->miny, y);
    st.currentzone->maxx = std::max(st.currentzone->maxx, x);
    st.currentzone->maxy = std::max(st.currentzone->maxy, y);
}

namespace {

// A zone rectangle where the lists are full (or not made): the whole window,
// which the corners cannot widen.
[[gnu::noinline]] void zonerectfull(ZONE r)
{
    needinit("zonenew");
    zonenew();
    ZONE& z = *st.currentzone;
    z = {std::min(z.minx, r.minx), std::min(z.miny, r.miny), std::max(z.maxx, r.maxx), std::max(z.maxy, r.maxy)};
}

} // namespace

void zonerect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // As a new zone with both corners added, written once; a front-end
    // frame marks one for every item drawn.
    int32_t x2 = clamp32(int64_t(x) + width - 1), y2 = clamp32(int64_t(y) + height - 1);
    const ZONE r{std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)};
    if (!st.currentzone || st.currentcount >= st.zonemax) [[unlikely]] {
        zonerectfull(r);
        return;
    }
    st.current[st.currentcount] = r;
    st.currentzone = &st.current[st.currentcount];
    st.currentcount++;
}

void zonemerge()
{
    st.banded = false;
    st.mergedcount = 0;
    st.mergeoverflow = false;
    for (int32_t i = 0; i < st.previouscount; i++)
        zoneinsert(st.previous[i]);
    for (int32_t i = 0; i < st.currentcount; i++)
        zoneinsert(st.current[i]);
    if (st.mergeoverflow) {
        st.merged[0] = WHOLE;
        st.mergedcount = 1;
    }
}

void zoneflip()
{
    needinit("zoneflip");
    WINDOW saved[2];
    savewindow(saved);
    SHAPE* picture = windowshape(&currentwindow);
    // The screen itself has no shape header: with it selected there is
    // nothing to copy.
    bool onscreen = currentwindow.wshape == screenwindow.wshape;
    st.currentrowsheight = 0;
    if (int64_t(st.previouscount) + st.currentcount > ZONEWHOLEAT) {
        zonebands();
    } else {
        zonemerge();
    }
    displaywindow();
    // The whole page goes to the screen and the monitor in one pass where the
    // screen allows it.
    bool flipped = false;
    if (!onscreen && st.banded) {
        clipto(WHOLE);
        flipped = flipwhole(&saved[0], st.flipbands.data(), int(st.flipbands.size())) != 0;
    } else if (!onscreen && st.mergedcount == 1 && st.merged[0].minx == WHOLE.minx && st.merged[0].miny == WHOLE.miny &&
               st.merged[0].maxx == WHOLE.maxx && st.merged[0].maxy == WHOLE.maxy) {
        clipto(WHOLE);
        flipped = flipwhole(&saved[0]) != 0;
    }
    for (int32_t i = 0; i < st.mergedcount && !onscreen && !flipped; i++) {
        clipto(st.merged[i]);
        if (ismmx)
            mmxmovfxya(picture, 0, 0);
        else if (isp5 && !currentwindow.wram)
            fpumovfxya(picture, 0, 0);
        else
            movf(picture);
    }
    if (!flipped) {
        // Only the copied zones changed on the screen, unless something drew
        // on the screen itself since the last flip (or draws there now).
        const WINDOW& w = currentwindow;
        if (onscreen || screenselects != st.flipselects + 1 || w.wram || !w.wrowtbl || !w.wbpptbl ||
            w.wrowtbl[0] != 0 || w.wbpptbl[0] != 0) {
            video_refresh();
        } else {
            st.fliprects.clear();
            for (int32_t i = 0; i < st.mergedcount; i++) {
                const ZONE& z = st.merged[i];
                int64_t x0 = std::max<int64_t>(z.minx, 0), y0 = std::max<int64_t>(z.miny, 0);
                int64_t x1 = std::min<int64_t>(int64_t(z.maxx) + 1, w.wwidth);
                int64_t y1 = std::min<int64_t>(int64_t(z.maxy) + 1, w.wheight);
                if (x0 < x1 && y0 < y1)
                    st.fliprects.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
            }
            video_refreshrects(w.wshape, size_t(w.wbytes), st.fliprects.data(), int(st.fliprects.size()));
        }
    }
    // Anything from here on that selects the screen (the clear callback
    // included) makes the next flip take the whole picture.
    st.flipselects = screenselects;
    restorewindow(saved);
    savewindow(saved);
    if (st.fullredraw) {
        st.clearfn();
        st.fullredraw--;
    } else if (st.clearfn != zonenoclear) {
        for (int32_t i = 0; i < st.currentcount; i++) {
            clipto(st.current[i]);
            st.clearfn();
        }
    }
    std::swap(st.current, st.previous);
    std::swap(st.currentrows, st.previousrows);
    st.previousrowsheight = st.currentrowsheight;
    st.previouscount = st.currentcount;
    st.currentcount = 0;
    st.currentzone = st.current;
    restorewindow(saved);
}

int32_t zonecount(int which, const ZONE** zones)
{
    const ZONE* z = which == 0 ? st.current : which == 1 ? st.previous : st.merged;
    if (zones)
        *zones = z;
    return which == 0 ? st.currentcount : which == 1 ? st.previouscount : st.mergedcount;
}

} // namespace kova
