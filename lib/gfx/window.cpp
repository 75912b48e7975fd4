/*
 * Pixel surfaces are created, checked, selected and removed here, and one shared pool of 32-bit
 * words supplies the offset tables that locate their pixels. Creation reserves a block, fills in
 * the record and shape header, then asks addrow for a row table and a column table; equal tables
 * are shared by user count and go back through removerow. Selecting copies the record into
 * currentwindow, so clip changes made there do not reach the window itself. The pool has to be set
 * up by initrow or setrowtbl before the first creation.
 */
#include "lib/gfx/window.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/sys/init.h"

namespace kova {

WINDOW currentwindow{};
WINDOW screenwindow{};
uint32_t screenselects = 0;
void (*windowremovehook)(const WINDOW* w) = nullptr;

ROWTBL* rowtblstart = nullptr;
ROWTBL* rowtblend = nullptr;
int32_t rowspace = 14336;

namespace {

bool rowreserved = false; // the space is the block "rowtbl", not the caller's

[[noreturn]] void rowcorrupt() { LIBFAIL("cmn\\row", "removewindow - ROW SPACE CORRUPTED\n"); }

// The sum is 64-bit, so index times step cannot overflow before the shift. Base 0, step 4 and
// shift 3 give 0, 0, 1, 1, 2: byte offsets of 4-bit pixels.
int32_t rowentry(int32_t base, int32_t step, int32_t shift, int32_t i)
{
    return int32_t((int64_t(base) + int64_t(i) * step) >> shift);
}

} // namespace

// ---------------------------------------------------------------------------
// Row table space: segments of [entry count, user count, entries...].

void initrow()
{
    if (rowspace < 204)
        LIBFAIL("cmn\\row", "initrow - INSUFFICIENT ROW TABLE SPACE (%d)\nMUST BE AT LEAST 204.\n", rowspace);
    if (!rowtblstart) {
        rowtblstart = static_cast<int32_t*>(reservememadr("rowtbl", rowspace * 4, mb_default));
        rowreserved = true;
    }
    rowtblend = rowtblstart + rowspace;
    // The whole space becomes one free segment, less its two header words. On a space already in
    // use this forgets the segments handed out, so no window may still hold a table from it.
    rowtblstart[0] = rowspace - 2;
    rowtblstart[1] = 0;
}

// A null start makes initrow reserve a block of the given size itself. The old block is purged
// first, while rowreserved still tells it from a caller's, which is not purged here.
void setrowtbl(int32_t* start, int32_t words)
{
    if (rowtblstart && rowreserved)
        purgememadr(rowtblstart);
    rowtblstart = start;
    rowspace = words;
    rowreserved = false;
    initrow();
}

void restorerow()
{
    if (rowtblstart && rowreserved)
        purgememadr(rowtblstart);
    rowtblstart = nullptr;
    rowtblend = nullptr;
    rowreserved = false;
}

// One walk looks for a used table to share and remembers the first free segment large enough;
// sharing wins even when the match lies after the free one. Null means no space, no fit or a
// negative count. Each successful call needs its own removerow.
int32_t* addrow(int32_t base, int32_t step, int32_t shift, int32_t count)
{
    if (!rowtblstart || count < 0)
        return nullptr;
    int32_t* freeseg = nullptr;
    for (int32_t* seg = rowtblstart; seg < rowtblend;) {
        int32_t n = seg[0];
        if (n < 0 || rowtblend - seg - 2 < n)
            rowcorrupt();
        if (seg[1] > 0) {
            // Shared only when every entry the caller needs is equal.
            if (n >= count) {
                int32_t i = 0;
                while (i < count && seg[2 + i] == rowentry(base, step, shift, i))
                    i++;
                if (i == count) {
                    seg[1]++;
                    return seg + 2;
                }
            }
        } else if (!freeseg && n >= count) {
            freeseg = seg;
        }
        seg += n + 2;
    }
    if (!freeseg)
        return nullptr;
    int32_t n = freeseg[0];
    // Splitting needs room for a new header and at least six entries. From 202 free entries a
    // request for 100 leaves 202 - 100 - 2 = 100; a smaller surplus stays with the table.
    if (n >= count + 8) {
        freeseg[0] = count;
        int32_t* rest = freeseg + 2 + count;
        rest[0] = n - count - 2;
        rest[1] = 0;
        n = count;
    }
    freeseg[1] = 1;
    // An unsplit segment is filled to its end, not just to count, so a later, longer request of
    // the same pattern can share it.
    for (int32_t i = 0; i < n; i++)
        freeseg[2 + i] = rowentry(base, step, shift, i);
    return freeseg + 2;
}

void removerow(int32_t* table)
{
    if (!table || !rowtblstart)
        return;
    int32_t* seg = table - 2;
    if (seg < rowtblstart || seg >= rowtblend || seg[1] <= 0)
        rowcorrupt();
    if (--seg[1] > 0)
        return;
    // Headers give no way back, so the walk from the start finds the segment before seg and also
    // proves that table was the start of a segment.
    int32_t* prev = nullptr;
    int32_t* s = rowtblstart;
    while (s < seg) {
        if (s[0] < 0)
            rowcorrupt();
        prev = s;
        s += s[0] + 2;
    }
    if (s != seg)
        rowcorrupt();
    // The following segment is joined first so that the previous one takes in the combined size:
    // 100 freed with a free 50 after it gives 152, and a free 100 before it then gives 254. No two
    // free segments are left side by side.
    int32_t* next = seg + seg[0] + 2;
    if (next < rowtblend && next[1] == 0)
        seg[0] += next[0] + 2;
    if (prev && prev[1] == 0)
        prev[0] += seg[0] + 2;
}

// ---------------------------------------------------------------------------
// Creation.

MEMBLOCK* createwindowblocka(int32_t width, int32_t height, int32_t bpp, uint32_t flags, int abortflag)
{
    if (bpp == 0)
        bpp = screenbpp ? screenbpp : 8;
    if (!rowtblstart) {
        if (abortflag)
            LIBFAIL("cmn\\createw",
                    "createwindow - ROW TABLE MANAGER NOT INITIALIZED\ncall initrow or initgraphics first.  "
                    "requested: %dx%dx%d.\n",
                    width, height, bpp);
        return nullptr;
    }
    // A depth outside 1-32 has no pixel size: refused like a bad size.
    if (width < 0 || width > 16384 || height < 0 || height > 8192 || bpp < 1 || bpp > 32) {
        if (abortflag)
            LIBFAIL("cmn\\createw", "createwindow - INVALID WINDOW DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n",
                    width, height, bpp, 16384, 8192);
        return nullptr;
    }
    int32_t eff = effectivebpp(bpp);
    // The row is rounded up to whole bytes, then down to whole pixels: 5 pixels of 4 bits are 20
    // bits, rounded to 24, so 3 bytes.
    int32_t pitch = (((eff * width + 7) & ~7) / eff * eff) / 8;
    int64_t size = int64_t(height) * pitch + int64_t(sizeof(WINDOW)) + 16;
    char name[16];
    std::snprintf(name, sizeof name, "%dx%dx%d", width, height, bpp);
    MEMBLOCK* block = size <= INT32_MAX ? reservememblockz(name, int32_t(size), flags) : nullptr;
    if (!block) {
        if (abortflag)
            LIBFAIL("cmn\\createw", "createwindow - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d available: %d\n",
                    width, height, bpp, int32_t(size > INT32_MAX ? INT32_MAX : size), largestunused());
        return nullptr;
    }
    uint8_t* base = getblockadr(block);
    if (!base) {
        if (abortflag)
            LIBFAIL("cmn\\createw", "createwindowblock - BAD BLOCK\nrequested: %dx%d\n", width, height);
        return nullptr;
    }
    WINDOW* w = reinterpret_cast<WINDOW*>(base);
    *w = WINDOW{};
    SHAPE* header = reinterpret_cast<SHAPE*>(base + sizeof(WINDOW));
    setshapeheader(header, shapetype(bpp), width, height);
    w->wwidth = w->maxx = width;
    w->wheight = w->maxy = height;
    w->wbpp = uint8_t(bpp);
    w->type = uint8_t(shapetype(bpp));
    w->wbytes = pitch;
    w->wram = 0;
    w->wshape = header->raw;
    // A pixel is at wshape + wrowtbl[y] + wbpptbl[x]; rows start at 16 to skip the shape header.
    // At 33 pixels of 8 bits, row 3, column 5 is 16 + 99 + 5 = 120.
    w->wrowtbl = addrow(16, pitch, 0, height);
    w->wbpptbl = addrow(0, eff, 3, width);
    if (!w->wrowtbl || !w->wbpptbl) {
        // The block would be lost to the caller: give it and the tables back.
        removerow(w->wrowtbl);
        removerow(w->wbpptbl);
        purgememblock(block);
        if (abortflag)
            LIBFAIL("cmn\\createw", "createwindowblock - OUT OF ROW SPACE\nrequested: %dx%d\n", width, height);
        return nullptr;
    }
    return block;
}

MEMBLOCK* createwindowblock(int32_t width, int32_t height, int32_t bpp, uint32_t flags)
{
    return createwindowblocka(width, height, bpp, flags, 1);
}

MEMBLOCK* createwindowblockz(int32_t width, int32_t height, int32_t bpp, uint32_t flags)
{
    return createwindowblocka(width, height, bpp, flags, 0);
}

WINDOW* createwindowadra(int32_t width, int32_t height, int32_t bpp, uint32_t flags, int abortflag)
{
    MEMBLOCK* b = createwindowblocka(width, height, bpp, flags, abortflag);
    return b ? reinterpret_cast<WINDOW*>(getblockadr(b)) : nullptr;
}

WINDOW* createwindowadr(int32_t width, int32_t height, int32_t bpp, uint32_t flags)
{
    return createwindowadra(width, height, bpp, flags, 1);
}

WINDOW* createwindowadrz(int32_t width, int32_t height, int32_t bpp, uint32_t flags)
{
    return createwindowadra(width, height, bpp, flags, 0);
}

WINDOW* windowdefadra(int32_t width, int32_t height, uint32_t flags, int abortflag)
{
    return createwindowadra(width, height, screenbpp, flags, abortflag);
}

WINDOW* windowdefadr(int32_t width, int32_t height, uint32_t flags) { return windowdefadra(width, height, flags, 1); }
WINDOW* windowdefadrz(int32_t width, int32_t height, uint32_t flags) { return windowdefadra(width, height, flags, 0); }

void removewindow(WINDOW* w)
{
    if (!w)
        return;
    // The hook runs while the record is still whole. currentwindow may be a copy of it and is left
    // alone, so another window must be selected before drawing again.
    if (windowremovehook)
        windowremovehook(w);
    if (w->wrowtbl)
        removerow(w->wrowtbl);
    if (w->wbpptbl)
        removerow(w->wbpptbl);
    w->wrowtbl = w->wbpptbl = nullptr;
    w->wbpp = 0;
    w->type = 0;
    purgememadr(w);
}

// ---------------------------------------------------------------------------
// Validation and selection.

namespace {

int checkwindowfield(const WINDOW* w, int32_t value, const char* field, int32_t low, int32_t high, int abortflag)
{
    if (value >= low && value <= high)
        return 1;
    if (abortflag)
        LIBFAIL("cmn\\validwin",
                "checkwindow - BAD WINDOW FIELD '%s'.\nVALUE IS %d.  SHOULD BE %d..%d.  %dx%dx%d @ %lx\n", field, value,
                low, high, w->wwidth, w->wheight, int(w->wbpp), (unsigned long)(uintptr_t)w);
    return 0;
}

} // namespace

int checkwindowa(const WINDOW* w, int abortflag)
{
    // Using &= rather than && checks every field; with abortflag set the first bad one ends the
    // check. The pointers and the order of min and max are not looked at.
    int ok = checkwindowfield(w, w->wwidth, "width", 1, 16384, abortflag);
    ok &= checkwindowfield(w, w->wheight, "height", 1, 16384, abortflag);
    ok &= checkwindowfield(w, w->wbpp, "bpp", 1, 32, abortflag);
    ok &= checkwindowfield(w, w->type, "type", 0, 127, abortflag);
    ok &= checkwindowfield(w, w->minx, "minx", 0, 16384, abortflag);
    ok &= checkwindowfield(w, w->maxx, "maxx", 0, 16384, abortflag);
    ok &= checkwindowfield(w, w->miny, "miny", 0, 16384, abortflag);
    ok &= checkwindowfield(w, w->maxy, "maxy", 0, 16384, abortflag);
    return ok;
}

int checkwindow(const WINDOW* w) { return checkwindowa(w, 1); }
int checkwindowz(const WINDOW* w) { return checkwindowa(w, 0); }

int windowa(const WINDOW* w, int abortflag)
{
    int ok = checkwindowa(w, abortflag);
    if (w->wshape && w->wshape == screenwindow.wshape)
        screenselects++;
    // Copied even when the check failed without aborting; the result is then the caller's only
    // sign of it.
    currentwindow = *w;
    return ok;
}

int window(const WINDOW* w) { return windowa(w, 1); }
int windowz(const WINDOW* w) { return windowa(w, 0); }

void displaywindow()
{
    checkwindowa(&screenwindow, 1);
    screenselects++;
    currentwindow = screenwindow;
}

void savewindow(WINDOW* buffer)
{
    buffer[0] = currentwindow;
    buffer[1] = screenwindow;
}

void restorewindow(const WINDOW* buffer)
{
    // Selection comes first, so whether this counts as choosing the screen is judged by the
    // screenwindow in force before the restore.
    windowz(&buffer[0]);
    screenwindow = buffer[1];
}

namespace {

int32_t clampto(int32_t v, int32_t high) { return v < 0 ? 0 : v > high ? high : v; }

} // namespace

// Each edge is held to 0..size on its own and never swapped, so x1 = 300, x2 = 100 stays reversed.
// maxx may equal wwidth because it is exclusive.
void setclipwindow(WINDOW* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    w->minx = clampto(x1, w->wwidth);
    w->miny = clampto(y1, w->wheight);
    w->maxx = clampto(x2, w->wwidth);
    w->maxy = clampto(y2, w->wheight);
}

void setclip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { setclipwindow(&currentwindow, x1, y1, x2, y2); }
void resetclip() { setclip(0, 0, currentwindow.wwidth, currentwindow.wheight); }
void resetclipwindow(WINDOW* w) { setclipwindow(w, 0, 0, w->wwidth, w->wheight); }

void clearwindow(uint32_t colour)
{
    drawrect(currentwindow.minx, currentwindow.miny, currentwindow.maxx - currentwindow.minx,
             currentwindow.maxy - currentwindow.miny, colour);
}

void windowreset()
{
    currentwindow = {};
    screenwindow = {};
    screenselects = 0;
    // Unlike in restorerow, the block is not purged, only forgotten. windowremovehook keeps its
    // value.
    rowtblstart = rowtblend = nullptr;
    rowspace = 14336;
    rowreserved = false;
}

} // namespace kova
