/*
 * Answers drive, path and key-code queries, loads shape files, waits on the vertical retrace and
 * draws the mouse cursor. The cursor part starts with initmouse, which loads the shapes, creates
 * three off-screen windows and points the library's mouse hooks at the drw functions. While the
 * cursor is shown, undermouse holds the clean page pixels at backx, backy, and every move or hide
 * depends on that. A move collects the next background in undernew, swaps it with undermouse, and
 * composes background and shape in underwork before one copy to mousepage.
 */
#include "install/instlib.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/unpack.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"

namespace kova {

// The current drive counts as present without asking DOS. With one floppy and C: current, A: still
// goes on to the DOS query, while B: is refused at once.
int validdrive(int drive)
{
    if (drive < 0)
        return 0;
    int current = dos_getdrive();
    if (drive == current)
        return 1;
    // One floppy drive answers to A: and B: both: B: is never a drive of
    // its own, and A: is the same drive while B: is current.
    if (drive <= 1 && (bios_equipment() & 0xC0) == 0) {
        if (drive == 1 || current <= 1)
            return 0;
    }
    // This call numbers drives from 1, since 0 means the current drive there, so A: (0) is asked
    // for as 1. 0xFF is the answer for an invalid drive.
    return dos_allocinfo(drive + 1) == 0xFF ? 0 : 1;
}

int drive(const char* path)
{
    const char* colon = std::strchr(path, ':');
    if (!colon)
        return dos_getdrive();
    // A colon with nothing before it names no drive.
    if (colon == path)
        return -1;
    // Clearing bit 0x20 folds lower case to upper: 'd' (0x64) becomes 'D' (0x44) and gives 3. The
    // digit '1' becomes 0x11, which lies below 'A' and gives -1.
    int d = (uint8_t(colon[-1]) & ~0x20) - 'A';
    return d >= 0 && d <= 26 ? d : -1;
}

int scancode(int16_t key)
{
    uint16_t k = uint16_t(key);
    // The tables hold one byte per key. Plain characters are looked up as they are; an extended
    // key has its code in the high byte and is marked with the top bit, so 0x4800 is searched as
    // 0xC8.
    uint8_t search = k < 256 ? uint8_t(k) : uint8_t((k >> 8) | 0x80);
    // The position in a table is the scan code. The order matters when a code stands in several
    // tables: the unshifted one wins, then the shifted one.
    for (const uint8_t* table : {normcode, shiftcode, capscode, ctrlcode, altcode})
        for (int i = 0; i < KEYTABLESIZE; i++)
            if (table[i] == search)
                return i;
    return 0;
}

// ---------------------------------------------------------------------------
// Shape files.

const char* const shapeext = ".fsh";

MEMBLOCK* loadshapeblocka(const char* name, uint32_t flags, int abortflag)
{
    char filename[128];
    std::snprintf(filename, sizeof filename, "%s", name);
    if (!std::strchr(filename, '.')) {
        size_t n = std::strlen(filename);
        std::snprintf(filename + n, sizeof filename - n, "%s", shapeext);
    }
    // The cache is asked under the completed name, extension included. A hit is returned at once,
    // without the signature and directory checks below.
    if (MEMBLOCK* cached = checkcacheblock(filename))
        return cached;
    MEMBLOCK* block = loadpackblocka(filename, flags, abortflag);
    if (!block)
        return nullptr;
    const uint8_t* data = getblockadr(block);
    int32_t size = getblocklen(block);
    char found[5] = {};
    // A file shorter than four bytes gives only what it has. The zeroed fifth byte keeps found a
    // string, so a file of just "SH" compares unequal instead of being read past its end.
    std::memcpy(found, data, size_t(size < 4 ? (size > 0 ? size : 0) : 4));
    bool signature = std::strcmp(found, "SHPI") == 0 || std::strcmp(found, "SHPF") == 0;
    // The directory and every shape are checked once here, so that a torn
    // file is refused before anything looks a shape up in it.
    if (signature && checkshapefile(reinterpret_cast<const SHAPEFILE*>(data), size))
        return block;
    if (abortflag) {
        abortfile = "cmn\\loadshp";
        abortline = 132;
        if (!signature)
            assertmessage("loadshape - '%s' UNRECOGNIZED SHAPEFILE SIGNITURE.\nFOUND %4.4s. REQUIRES %s.  USE VK TO "
                          "CONVERT.  ie VK %s -fsh\n",
                          name, found, "SHPI", name);
        assertmessage("loadshape - '%s' DAMAGED SHAPEFILE.\n", name);
    }
    // A refused block must not stay in memory under its name, or the cache lookup above could hand
    // it out on the next call.
    purgememblock(block);
    return nullptr;
}

MEMBLOCK* loadshapeblock(const char* name, uint32_t flags) { return loadshapeblocka(name, flags, 1); }
MEMBLOCK* loadshapeblockz(const char* name, uint32_t flags) { return loadshapeblocka(name, flags, 0); }

SHAPEFILE* loadshapeadra(const char* name, uint32_t flags, int abortflag)
{
    // The caller gets only the address, so the block is released through it, as restoremouse does
    // with purgememadr.
    MEMBLOCK* block = loadshapeblocka(name, flags, abortflag);
    return block ? reinterpret_cast<SHAPEFILE*>(getblockadr(block)) : nullptr;
}

SHAPEFILE* loadshapeadr(const char* name, uint32_t flags) { return loadshapeadra(name, flags, 1); }
SHAPEFILE* loadshapeadrz(const char* name, uint32_t flags) { return loadshapeadra(name, flags, 0); }

// ---------------------------------------------------------------------------
// Vertical retrace.

int vertsynctimeout = 100000;

namespace {

constexpr uint16_t VGA_STATUS = 0x3DA;

// Waits for the retrace bit to become 'state'; false when the budget ran out.
bool waitretrace(int state, int32_t& budget)
{
    // The budget counts polls, each costing two port reads. It is passed by reference so that both
    // phases of a wait draw on the same allowance.
    while (budget > 0) {
        budget--;
        if (((readvertsync() & 8) != 0) == (state != 0))
            return true;
    }
    return false;
}

// A timeout cuts the next wait to 10,000 polls, so a card without a retrace delays later calls a
// tenth as long. One successful wait restores the full 100,000.
void endwait(bool ok)
{
    if (ok)
        vertsynctimeout = 100000;
    else
        killvert();
}

} // namespace

// Both reads must show the bit, so a glitch counts for nothing.
int readvertsync() { return inp(VGA_STATUS) & inp(VGA_STATUS); }

// Waits for the bit to come on and then go off, so it returns as a retrace ends. If the first
// phase times out, the second is skipped.
void vertsyncstart()
{
    int32_t budget = vertsynctimeout;
    endwait(waitretrace(1, budget) && waitretrace(0, budget));
}

// Returns at once when a retrace is already running, however little of it is left.
void vertsync()
{
    int32_t budget = vertsynctimeout;
    endwait(waitretrace(1, budget));
}

// Waits for the bit to go off first, so a retrace already under way is passed over and the return
// falls at the start of a new one.
void vertsyncend()
{
    int32_t budget = vertsynctimeout;
    endwait(waitretrace(0, budget) && waitretrace(1, budget));
}

int vsyncstate() { return (readvertsync() & 8) ? 1 : 0; }

void killvert() { vertsynctimeout = 10000; }

// ---------------------------------------------------------------------------
// The cursor manager.

const char* mousefile = "mouse";
SHAPEFILE* iconfile;
SHAPE* mouseptr[3];
WINDOW* undermouse;
WINDOW* mousepage;
int32_t mwidth, mheight;
int32_t backx, backy;
int32_t lshpnum;
int libmouseflag;

namespace {

// The module's state; the reset puts it back as a whole.
struct INSTLIBSTATE {
    // Scratch window in which background and shape are combined, so the page never shows the
    // background without the cursor during a redraw.
    WINDOW* underwork = nullptr;
    // Receives the background of the next position, then changes places with undermouse.
    WINDOW* undernew = nullptr;
    int32_t mousecenterx[3] = {}, mousecentery[3] = {};
    int32_t lbuttons = 0;
    // Top left corner of the shape as last drawn, hot spot already subtracted; drawmouse compares
    // against it to skip needless redraws.
    int32_t lx = 0, ly = 0;
    int32_t mouseminx = 0, mouseminy = 0, mousemaxx = 0, mousemaxy = 0;
};
INSTLIBSTATE st;

void (*const mousefxya)(SHAPE*, int32_t, int32_t) = tmaskxfxya;

// Every drawing routine leaves the caller's window as it found it.
struct KEEPWINDOW {
    WINDOW saved[2];
    KEEPWINDOW() { savewindow(saved); }
    ~KEEPWINDOW() { restorewindow(saved); }
};

// Compares the pixel surface, not the window's address. When the surface is already current its
// clip stays in force, so callers that need the whole surface call resetclip themselves.
void selectwindow(WINDOW* w)
{
    if (currentwindow.wshape != w->wshape)
        window(w);
}

void latchmouse()
{
    st.lbuttons = mbuttons;
    // Shape 1 serves button bits 0 and 2, shape 2 is left for bit 1 alone, and shape 0 for no
    // button.
    lshpnum = mbuttons == 0 ? 0 : (mbuttons & 5) ? 1 : 2;
    st.lx = mx - st.mousecenterx[lshpnum];
    st.ly = my - st.mousecentery[lshpnum];
    // The saved rectangle starts on a multiple of 8 and the shape is drawn at the remainder. With
    // lx = 99, backx is 96 and the offset 3; with lx = -1 they are -8 and 7.
    backx = st.lx & ~7;
    backy = st.ly & ~7;
}

// Needs undermouse to hold the background of backx, backy already. The finished picture reaches
// the page in a single copy.
void reshowmouse()
{
    SHAPE* shape = mouseptr[lshpnum];
    if (!shape || !undermouse)
        return;
    KEEPWINDOW keep;
    selectwindow(st.underwork);
    movcfxya(windowshape(undermouse), 0, 0);
    mousefxya(shape, st.lx & 7, st.ly & 7);
    selectwindow(mousepage);
    movcfxya(windowshape(st.underwork), backx, backy);
}

// The old place restored from undermouse, but only outside the new
// rectangle, in four strips clipped to the current window.
void cliperasemouse(int32_t oldx, int32_t oldy)
{
    const int32_t wx0 = currentwindow.minx, wy0 = currentwindow.miny;
    const int32_t wx1 = currentwindow.maxx, wy1 = currentwindow.maxy;
    // The strips go around the new rectangle: above, below, left and right. With a 16 by 12
    // rectangle moving from (96, 48) to (104, 48), only the left strip touches the old place, and
    // it restores columns 96 to 103.
    const int32_t strips[4][4] = {{wx0, wy0, wx1, backy},
                                  {wx0, backy + mheight, wx1, wy1},
                                  {wx0, backy, backx, backy + mheight},
                                  {backx + mwidth, backy, wx1, backy + mheight}};
    for (const auto& s : strips) {
        if (s[2] <= s[0] || s[3] <= s[1])
            continue;
        setclip(s[0], s[1], s[2], s[3]);
        movcfxya(windowshape(undermouse), oldx, oldy);
    }
    setclip(wx0, wy0, wx1, wy1);
}

int drawmouse()
{
    if (mouseshown < 1)
        return mbuttons;
    int shape = mbuttons == 0 ? 0 : (mbuttons & 5) ? 1 : 2;
    if (mbuttons == st.lbuttons && mx - st.mousecenterx[shape] == st.lx && my - st.mousecentery[shape] == st.ly)
        return mbuttons;
    if (!undermouse)
        return st.lbuttons;
    KEEPWINDOW keep;
    selectwindow(mousepage);
    resetclip();
    // The old corner must be kept before latchmouse overwrites it, as both the overlap and the
    // erase are worked out from it.
    int32_t oldx = backx, oldy = backy;
    latchmouse();
    if (backx != oldx || backy != oldy) {
        // Where the rectangles overlap, this also picks up the old cursor. The copy from
        // undermouse below covers it with clean pixels, at offset -8 for a move from 96 to 104.
        readcfxya(windowshape(st.undernew), backx, backy);
        selectwindow(st.undernew);
        movcfxya(windowshape(undermouse), oldx - backx, oldy - backy);
        selectwindow(mousepage);
        cliperasemouse(oldx, oldy);
        // From here undermouse belongs to the new corner, which reshowmouse relies on. Within the
        // same 8-pixel cell the background is still valid, so this whole block is skipped.
        std::swap(undermouse, st.undernew);
    }
    reshowmouse();
    return st.lbuttons;
}

// With undermouse null the hooks go on counting shows and hides but draw nothing.
void freemousewindows()
{
    for (WINDOW** w : {&undermouse, &st.underwork, &st.undernew}) {
        removewindow(*w);
        *w = nullptr;
    }
}

} // namespace

int drwshowmouse()
{
    ++mouseshown;
    if (mouseshown < 1)
        return mouseshown;
    // The count never rises above 1, so one hide undoes repeated shows, whereas each nested hide
    // below 0 needs its own show.
    if (mouseshown > 1) {
        mouseshown = 1;
        return 1;
    }
    if (undermouse) {
        KEEPWINDOW keep;
        selectwindow(mousepage);
        // The clip is the one recorded at the hide, cut to the screen size. The background is read
        // again because the caller may have drawn while the cursor was hidden.
        setclip(st.mouseminx, st.mouseminy, st.mousemaxx < screenwidth ? st.mousemaxx : screenwidth,
                st.mousemaxy < screenheight ? st.mousemaxy : screenheight);
        readcfxya(windowshape(undermouse), backx, backy);
        resetclip();
        reshowmouse();
    }
    return 1;
}

// Only the step from 1 to 0 records the clip and puts the background back; deeper hides just
// count.
int drwhidemouse()
{
    if (--mouseshown == 0) {
        st.mouseminx = currentwindow.minx;
        st.mouseminy = currentwindow.miny;
        st.mousemaxx = currentwindow.maxx;
        st.mousemaxy = currentwindow.maxy;
        if (undermouse) {
            KEEPWINDOW keep;
            selectwindow(mousepage);
            movcfxya(windowshape(undermouse), backx, backy);
        }
    }
    return mouseshown;
}

int drwclobbermouse()
{
    // The caller redraws the screen: nothing is put back.
    if (--mouseshown == 0) {
        st.mouseminx = currentwindow.minx;
        st.mouseminy = currentwindow.miny;
        st.mousemaxx = currentwindow.maxx;
        st.mousemaxy = currentwindow.maxy;
    }
    return mouseshown;
}

int drwreadmouse()
{
    libreadmouse();
    return drawmouse();
}

// Only the pointer is kept, so the string must still exist when initmouse reads it.
void setmousefile(const char* name) { mousefile = name; }
void mousewindow(WINDOW* w) { mousepage = w; }

void getmouseshapes(SHAPE** shapes)
{
    for (int i = 0; i < 3; i++)
        shapes[i] = mouseptr[i];
}

void setmousesize(int32_t width, int32_t height, int32_t centerx, int32_t centery)
{
    // The cursor has to leave the page before its buffers go, since hiding it copies from
    // undermouse.
    hidemouse();
    // The extra 8 make room for the offset of up to 7 inside the aligned rectangle: a 5 by 4 shape
    // gets 16 by 12, and a width of 9 gets 24.
    mwidth = ((width + 7) & ~7) + 8;
    mheight = height + 8;
    for (int i = 0; i < 3; i++) {
        st.mousecenterx[i] = centerx;
        st.mousecentery[i] = centery;
    }
    freemousewindows();
    if (mwidth > 0 && height > 0) {
        undermouse = createwindowadr(mwidth, mheight, screenbpp, mb_default);
        st.underwork = createwindowadr(mwidth, mheight, screenbpp, mb_default);
        st.undernew = createwindowadr(mwidth, mheight, screenbpp, mb_default);
    }
    showmouse();
}

void setmouseshapes(SHAPE* const* shapes)
{
    int32_t width = 0, height = 0;
    for (int i = 0; i < 3; i++) {
        SHAPE* s = shapes[i];
        // A missing shape takes the one before it, so once shape 0 exists all three are set and
        // the loop over the hot spots meets no null.
        if (!s && i > 0)
            s = mouseptr[i - 1];
        mouseptr[i] = s;
        if (s) {
            width = shapewidth(s) > width ? shapewidth(s) : width;
            height = shapeheight(s) > height ? shapeheight(s) : height;
        }
    }
    if (!mouseptr[0])
        return;
    setmousesize(width, height, 0, 0);
    // This must follow setmousesize, which gives all three shapes the same hot spot, here 0, 0.
    for (int i = 0; i < 3; i++) {
        st.mousecenterx[i] = shapecentrex(mouseptr[i]);
        st.mousecentery[i] = shapecentrey(mouseptr[i]);
    }
}

void checkmousewindow()
{
    if (mousepage)
        selectwindow(mousepage);
}

int initmouse()
{
    int result = mouseflag;
    if (!mouseflag) {
        result = initsysmouse();
        libreadmouse();
    }
    // A second call stops here and leaves the loaded shapes, buffers and hooks alone.
    if (libmouseflag)
        return result;
    undermouse = st.underwork = st.undernew = nullptr;
    for (SHAPE*& s : mouseptr)
        s = nullptr;
    iconfile = nullptr;
    mouseshown = 0;
    backx = 0;
    st.mouseminx = st.mouseminy = 0;
    st.mousemaxx = screenwidth;
    st.mousemaxy = screenheight;
    mousepage = &screenwindow;
    if (mousefile && *mousefile) {
        // The non-aborting loader is used because a missing cursor file is no error: the second
        // path is tried, and failing that the manager runs without a cursor.
        iconfile = loadshapeadrz(mousefile, mb_default);
        if (!iconfile) {
            char other[160];
            std::snprintf(other, sizeof other, "c:\\util\\%s", mousefile);
            iconfile = loadshapeadrz(other, mb_default);
        }
    }
    SHAPE* shapes[3] = {};
    if (iconfile)
        locateshapesz(iconfile, "ptr0ptr1ptr2", shapes);
    setmouseshapes(shapes);
    mousehooks.clobbermouse = drwclobbermouse;
    mousehooks.hidemouse = drwhidemouse;
    mousehooks.showmouse = drwshowmouse;
    mousehooks.readmouse = drwreadmouse;
    // Comes after setmouseshapes because the latched corner depends on the hot spots.
    latchmouse();
    libmouseflag = 1;
    return result;
}

void restoremouse()
{
    if (!libmouseflag)
        return;
    // Hiding comes first, while undermouse still exists to restore the page.
    if (mouseshown > 0)
        hidemouse();
    if (iconfile)
        purgememadr(iconfile);
    iconfile = nullptr;
    freemousewindows();
    libmouseflag = 0;
}

// Frees nothing and only drops the pointers; restoremouse is the call that releases the shape file
// and the windows.
void INSTLIB_reset()
{
    mousefile = "mouse";
    iconfile = nullptr;
    for (SHAPE*& s : mouseptr)
        s = nullptr;
    undermouse = nullptr;
    mousepage = nullptr;
    mwidth = mheight = backx = backy = lshpnum = 0;
    libmouseflag = 0;
    st = {};
    vertsynctimeout = 100000;
}

} // namespace kova
