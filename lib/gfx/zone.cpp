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
// merge and copy than the whole page, which the card captures whole anyway:
// the flip then copies everything, as when the merge overflows.
constexpr int32_t ZONEWHOLEAT = 32;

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
bool registered = false;
// The screen selections as the last flip left them, and its changed
// rectangles for the monitor.
uint32_t flipselects = 0;
std::vector<VIDEORECT> fliprects;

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
    for (int32_t i = from; i < mergedcount; i++) {
        ZONE m = merged[i];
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
    if (mergedcount >= zonemax) {
        mergeoverflow = true;
        return;
    }
    merged[mergedcount++] = z;
}

void needinit(const char* fn)
{
    if (!currentzone)
        LIBFAIL("cmn\\zone", "%s - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().\n", fn);
}

void clipto(const ZONE& z) { setclip(z.minx, z.miny, clamp32(int64_t(z.maxx) + 1), clamp32(int64_t(z.maxy) + 1)); }

} // namespace

void zonedefaultclear() { clearwindow(0); }

void zonenoclear() {}

void zonerelease()
{
    if (zoneblock)
        purgememadr(zoneblock);
    zoneblock = nullptr;
    current = previous = merged = currentzone = nullptr;
    currentcount = previouscount = mergedcount = 0;
}

void zoneinit(void (*clear)(), int32_t max)
{
    // Room for the two zones of a reset at least.
    zonemax = std::clamp<int32_t>(max, 2, INT32_MAX / 48);
    if (zoneblock) {
        purgememadr(zoneblock);
        zoneblock = nullptr;
    }
    if (!registered) {
        addexit(zonerelease);
        registered = true;
    }
    char name[24];
    std::snprintf(name, sizeof name, "QZZone %d", zonemax);
    zoneblock = static_cast<ZONE*>(reservememadr(name, 48 * zonemax, mb_default));
    clearfn = clear ? clear : zonedefaultclear;
    zonereset();
}

void zonesetclear(void (*clear)()) { clearfn = clear ? clear : zonedefaultclear; }

void zonereset()
{
    current = zoneblock;
    previous = zoneblock + zonemax;
    merged = zoneblock + 2 * zonemax;
    currentcount = previouscount = mergedcount = 0;
    currentzone = current;
    fullredraw = 2;
    zonenew();
    zonenew();
    zoneadd(WHOLE.minx, WHOLE.miny);
    zoneadd(WHOLE.maxx, WHOLE.maxy);
}

void zonenew()
{
    needinit("zonenew");
    if (currentcount >= zonemax) {
        // More zones than the lists hold: the last one becomes the whole
        // window, which covers whatever else the frame marks.
        current[zonemax - 1] = WHOLE;
        currentzone = &current[zonemax - 1];
        return;
    }
    current[currentcount] = EMPTY;
    currentzone = &current[currentcount];
    currentcount++;
}

void zoneadd(int32_t x, int32_t y)
{
    needinit("zoneadd");
    currentzone->minx = std::min(currentzone->minx, x);
    currentzone->miny = std::min(currentzone->miny, y);
    currentzone->maxx = std::max(currentzone->maxx, x);
    currentzone->maxy = std::max(currentzone->maxy, y);
}

void zonerect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // As a new zone with both corners added, written once.
    needinit("zonenew");
    int32_t x2 = clamp32(int64_t(x) + width - 1), y2 = clamp32(int64_t(y) + height - 1);
    const ZONE r{std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)};
    if (currentcount >= zonemax) {
        zonenew(); // the whole window, which the corners cannot widen
        ZONE& z = *currentzone;
        z = {std::min(z.minx, r.minx), std::min(z.miny, r.miny), std::max(z.maxx, r.maxx), std::max(z.maxy, r.maxy)};
        return;
    }
    current[currentcount] = r;
    currentzone = &current[currentcount];
    currentcount++;
}

void zonemerge()
{
    mergedcount = 0;
    mergeoverflow = false;
    for (int32_t i = 0; i < previouscount; i++)
        zoneinsert(previous[i]);
    for (int32_t i = 0; i < currentcount; i++)
        zoneinsert(current[i]);
    if (mergeoverflow) {
        merged[0] = WHOLE;
        mergedcount = 1;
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
    if (int64_t(previouscount) + currentcount > ZONEWHOLEAT) {
        merged[0] = WHOLE;
        mergedcount = 1;
    } else {
        zonemerge();
    }
    displaywindow();
    // The whole page goes to the screen and the monitor in one pass where the
    // screen allows it.
    bool flipped = false;
    if (!onscreen && mergedcount == 1 && merged[0].minx == WHOLE.minx && merged[0].miny == WHOLE.miny &&
        merged[0].maxx == WHOLE.maxx && merged[0].maxy == WHOLE.maxy) {
        clipto(WHOLE);
        flipped = flipwhole(&saved[0]) != 0;
    }
    for (int32_t i = 0; i < mergedcount && !onscreen && !flipped; i++) {
        clipto(merged[i]);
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
        if (onscreen || screenselects != flipselects + 1 || w.wram || !w.wrowtbl || !w.wbpptbl || w.wrowtbl[0] != 0 ||
            w.wbpptbl[0] != 0) {
            video_refresh();
        } else {
            fliprects.clear();
            for (int32_t i = 0; i < mergedcount; i++) {
                const ZONE& z = merged[i];
                int64_t x0 = std::max<int64_t>(z.minx, 0), y0 = std::max<int64_t>(z.miny, 0);
                int64_t x1 = std::min<int64_t>(int64_t(z.maxx) + 1, w.wwidth);
                int64_t y1 = std::min<int64_t>(int64_t(z.maxy) + 1, w.wheight);
                if (x0 < x1 && y0 < y1)
                    fliprects.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
            }
            video_refreshrects(w.wshape, size_t(w.wbytes), fliprects.data(), int(fliprects.size()));
        }
    }
    // Anything from here on that selects the screen (the clear callback
    // included) makes the next flip take the whole picture.
    flipselects = screenselects;
    restorewindow(saved);
    savewindow(saved);
    if (fullredraw) {
        clearfn();
        fullredraw--;
    } else if (clearfn != zonenoclear) {
        for (int32_t i = 0; i < currentcount; i++) {
            clipto(current[i]);
            clearfn();
        }
    }
    std::swap(current, previous);
    previouscount = currentcount;
    currentcount = 0;
    currentzone = current;
    restorewindow(saved);
}

int32_t zonecount(int which, const ZONE** zones)
{
    const ZONE* z = which == 0 ? current : which == 1 ? previous : merged;
    if (zones)
        *zones = z;
    return which == 0 ? currentcount : which == 1 ? previouscount : mergedcount;
}

} // namespace kova
