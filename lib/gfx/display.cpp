/*
 * Chooses and sets the video mode, describes the screen as a window, shows pages, sets palettes
 * and returns to the text mode found at the start. initgraphics scores the modes in gmodelist,
 * tries them from the best down and fills screenwindow with the size, row tables and pixel address
 * of the one that works. Drawing can then go to hiddenpage, made on first use, and pageflip brings
 * it to the screen. While grmode is 0, initgraphics first saves the video state, which
 * restorevideo puts back at exit. Palette calls store colours in currentpalette and, up to 8 bits
 * per pixel, in the card too.
 */
#include "lib/gfx/display.h"

#include <iterator>
#include <algorithm>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/sys/init.h"
#include "platform/cpu.h"
#include "platform/linmem.h"
#include "platform/video.h"

namespace kova {

int32_t grmode = 0;
int32_t screenwidth = 0, screenheight = 0, screenbpp = 0;
int32_t screenvisiblex = 0, screenvisibley = 0, screenvisiblew = 0, screenvisibleh = 0;
WINDOW* hiddenpage = nullptr;
int32_t palseq = 0;
WINDOW* currentwindowptr = nullptr;
// Asked first by initgraphics when set: any result but 0 is returned at once, and 0 goes on to the
// modes below.
int (*hwinitgraphics)(int, int, int) = nullptr;

// Width, height, bits per pixel and BIOS mode number. The order matters when two modes score the
// same, as the later one is then tried first.
const int32_t gmodelist[21][4] = {
    {320, 200, 8, 0x13},     {640, 400, 8, 0x100},   {640, 480, 8, 0x101},    {800, 600, 8, 0x103},
    {1024, 768, 8, 0x105},   {1280, 1024, 8, 0x107}, {320, 200, 15, 0x10D},   {640, 480, 15, 0x110},
    {800, 600, 15, 0x113},   {1024, 768, 15, 0x116}, {1280, 1024, 15, 0x119}, {320, 200, 16, 0x10E},
    {640, 480, 16, 0x111},   {800, 600, 16, 0x114},  {1024, 768, 16, 0x117},  {1280, 1024, 16, 0x11A},
    {320, 200, 32, 0x10F},   {640, 480, 32, 0x112},  {800, 600, 32, 0x115},   {1024, 768, 32, 0x118},
    {1280, 1024, 32, 0x11B},
};

// initgraphics clears this when the frame buffer cannot be mapped, and later mode choices then use
// banks too, until displayreset.
int enablelinear = 1;
uint8_t* vesadata = nullptr;

int videoboardtype = 0;
int bankselgranshift = 0;
uint8_t currentbanksel = 0xFF;
int32_t screenbankseltbl[80] = {};

uint32_t currentpalette[256] = {};
// One byte per component, red in the highest; vgapalette applies it to what it sends to the card.
uint32_t vgapalettemask = 0x3F3F3F;
int vgapaletteshift = 0;
void (*getpalettefn)(int, int, uint8_t*) = nullptr;

int32_t oldvideomode = 0;

namespace {

uint8_t oldequipment = 0;
uint16_t oldcolumns = 0;
uint8_t oldrows = 0;
// The restore of the video mode has its entry in the exit list: the entry
// lasts as long as the list, so the flag is not reset.
bool videoexitregistered = false;

uint8_t* mappedlinear = nullptr; // the frame buffer, mapped once per run
uint32_t mappedphysical = 0, mappedsize = 0;

uint8_t* bios(uint32_t a) { return static_cast<uint8_t*>(lin2ptr(a)); }

void int10(VIDEOREGS& r) { video_int10(r); }

// Palette ranges outside 0-255 are cut to the table.
bool palrange(int& first, int& count)
{
    if (first < 0 || first > 255 || count < 1)
        return false;
    // With first 250 and count 10, 6 entries are left. A first outside the table is refused, not
    // moved.
    count = std::min(count, 256 - first);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Mode choice.

int32_t weight(int32_t value, int32_t reference, int32_t k)
{
    // The distance times k, where 0x10000 stands for 1, rounded to the nearest whole by adding bit
    // 15. Too large costs twice as much as too small: with k 0x5000, 640 against 320 gives 320 *
    // 0.3125 = 100, doubled to 200, while 320 against 640 gives 100.
    int64_t d = int64_t(value) - reference;
    if (d < 0)
        d = -d;
    int64_t p = d * k;
    int64_t term = (p >> 16) + ((p >> 15) & 1);
    if (reference < value)
        term *= 2;
    return int32_t(term);
}

int32_t modequality(int index, int width, int height, int depth)
{
    const int32_t* m = gmodelist[index];
    // Lower is better and an exact match scores 0. One pixel of width weighs 0.3125, one of height
    // 0.5 and one bit of depth 1.875, each doubled when the mode exceeds the request.
    int32_t score = weight(m[0], width, 0x5000) + weight(m[1], height, 0x8000);
    int32_t dterm = weight(m[2], depth, 0x1E000);
    // A palette mode is a poor answer to a request for more colours: 8 bits for 16 gives 8 * 1.875
    // = 15, which becomes 2 * 15 + 200 = 230.
    if (m[2] <= 8 && depth > 8)
        dterm = 2 * dterm + 200;
    return score + dterm;
}

int getvesamodeinfo(int mode, uint8_t* buffer)
{
    uint8_t* block = static_cast<uint8_t*>(reservememadra("VESA MEM", 1024, MB_DOS, 0));
    if (!block)
        return 0;
    vesadata = block;
    // The BIOS takes a real mode address, so the linear one is split into segment and offset:
    // 0x12345 becomes 0x1234 and 5.
    uint32_t lin = ptr2lin(block);
    VIDEOREGS r{};
    r.ax = 0x4F01;
    r.cx = uint16_t(mode);
    r.es = uint16_t(lin >> 4);
    r.di = uint16_t(lin & 15);
    int ok = 0;
    // An address from 1 MB up does not fit that form; the call is then left out, 0 is returned and
    // buffer stays as it was.
    if (lin < 0x100000) {
        int10(r);
        // Copied before the block is released, and also when the BIOS refuses, so buffer must hold
        // 256 bytes and its content counts only when the result is 1.
        std::memcpy(buffer, block, 256);
        ok = r.ax == 0x004F;
    }
    purgememadr(block);
    vesadata = nullptr;
    return ok;
}

int modeavail(int mode)
{
    uint8_t scratch[256];
    return getvesamodeinfo(mode, scratch);
}

int modeset(int mode)
{
    VIDEOREGS r{};
    r.ax = 0x4F02;
    r.bx = uint16_t(mode);
    int10(r);
    return r.ax;
}

void modeset7(int mode)
{
    VIDEOREGS r{};
    // Mode 0x12 with bit 7 set, which leaves the video memory uncleared; the wanted mode is set
    // right after it.
    r.ax = 0x0092;
    int10(r);
    r = VIDEOREGS{};
    r.ax = uint16_t(mode & 0xFF);
    int10(r);
}

void vesasetdisplaystart(int column, int row)
{
    VIDEOREGS r{};
    r.ax = 0x4F07;
    r.bx = 0;
    r.cx = uint16_t(column);
    r.dx = uint16_t(row);
    int10(r);
    video_refresh();
}

void vesasetdisplaybanksel(int windownumber, int bank)
{
    VIDEOREGS r{};
    r.ax = 0x4F05;
    r.bx = uint16_t(windownumber);
    r.dx = uint16_t(bank);
    int10(r);
}

void banksel_(int bank)
{
    // Asking for the bank already selected costs no BIOS call.
    if (uint8_t(bank) == currentbanksel)
        return;
    currentbanksel = uint8_t(bank);
    // A negative bank only forgets: -1 is stored as 0xFF, so the next bank, say 0, differs from it
    // and is really set.
    if (bank < 0)
        return;
    // Banks count in 64 KB, the card in its own steps. With steps of 16 KB the shift is 2, and
    // bank 3 becomes position 12.
    int position = uint8_t(bank << bankselgranshift);
    vesasetdisplaybanksel(0, position);
    // The card has a second window, which is moved along so that both show the same memory.
    if (videoboardtype == 1)
        vesasetdisplaybanksel(1, position);
}

void banksel(int bank) { banksel_(bank); }

// Returns 0 when the mode is refused, 1 when it is set without a linear frame buffer and 2 when it
// is set with one.
int setgraphicsmode(int index)
{
    int mode = gmodelist[index][3];
    if (mode == 0x13) {
        modeset7(mode);
        return 1;
    }
    uint8_t info[256];
    if (!getvesamodeinfo(mode, info))
        return 0;
    // Bit 7 of the mode's attributes says that it has a linear frame buffer. If setting it that
    // way fails, the banked form is still tried below.
    if (enablelinear && (info[0] & 0x80) && modeset(grflinear | mode) == 0x004F)
        return 2;
    return modeset(mode | grfbank) == 0x004F ? 1 : 0;
}

uint8_t* DPMI_mapPhysicalToLinear(uint32_t physical, uint32_t size)
{
    // Mapped once and reused; a different or larger range is mapped anew.
    if (mappedlinear && physical == mappedphysical && size <= mappedsize)
        return mappedlinear;
    uint8_t* p = static_cast<uint8_t*>(dpmi_mapphysical(physical, size));
    // A failed mapping leaves the earlier one recorded, so it can still be reused.
    if (p) {
        mappedlinear = p;
        mappedphysical = physical;
        mappedsize = size;
    }
    return p;
}

void setrowbytes(WINDOW* w, int32_t pitch)
{
    w->wbytes = pitch;
    w->wrowtbl = addrow(0, pitch, 0, w->wheight);
    // Entry k - 1 is the number of whole rows in the first k banks of 64 KB: a pitch of 640 gives
    // 102 for one bank and 204 for two. A pitch of 0 or less gives 0 and avoids the division.
    for (int k = 1; k <= 80; k++)
        screenbankseltbl[k - 1] = pitch > 0 ? int32_t(int64_t(k) * 65536 / pitch) : 0;
}

int initgraphics(int width, int height, int bpp)
{
    if (hwinitgraphics) {
        int r = hwinitgraphics(width, height, bpp);
        if (r != 0)
            return r;
    }
    if (!lowmemadr)
        LIBFAIL("cmn\\graphics", "initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\n");
    if (grmode == 0) {
        // Tables of an earlier row space are gone with it.
        screenwindow.wrowtbl = screenwindow.wbpptbl = nullptr;
        if (hiddenpage) {
            purgememadr(hiddenpage);
            hiddenpage = nullptr;
        }
        // Must come before the first mode is set below, since it reads the state that the mode
        // change replaces.
        savevideo();
        initrow();
    }
    // When changing from one graphics mode to another, the old tables are given back before tables
    // of the new size are added.
    if (screenwindow.wrowtbl)
        removerow(screenwindow.wrowtbl);
    if (screenwindow.wbpptbl)
        removerow(screenwindow.wbpptbl);
    screenwindow.wrowtbl = screenwindow.wbpptbl = nullptr;
    if (width == 0)
        width = 640;
    if (height == 0)
        height = 480;
    if (bpp == 0)
        bpp = 16;

    int32_t scores[21];
    for (int i = 0; i < 21; i++)
        scores[i] = modequality(i, width, height, bpp);
    int index;
    bool linear = false;
    uint8_t info[256];
    // Each round takes the lowest score left. A refused mode gets INT32_MAX and drops out, and
    // when nothing else remains the search fails. If the mode was set but its frame buffer cannot
    // be mapped, its score stays, so the same mode is chosen again, now with banks.
    for (;;) {
        index = 0;
        int32_t best = INT32_MAX;
        for (int i = 0; i < 21; i++)
            if (scores[i] <= best) {
                best = scores[i];
                index = i;
            }
        if (best == INT32_MAX)
            LIBFAIL("cmn\\graphics",
                    "initgraphics - UNABLE TO INITIALIZE ANY GRAPHICS MODES\nAttempted to initialize %dx%dx%d mode\n",
                    width, height, bpp);
        int r = setgraphicsmode(index);
        if (r == 0) {
            scores[index] = INT32_MAX;
            continue;
        }
        if (r == 2) {
            uint8_t* map = nullptr;
            // The size to map is bytes per row times rows: 1280 * 480 = 614400 for 640x480 with
            // 1280 bytes a row.
            if (getvesamodeinfo(gmodelist[index][3], info))
                map = DPMI_mapPhysicalToLinear(getle32(info + 40), getle16(info + 16) * uint32_t(gmodelist[index][1]));
            if (!map) {
                enablelinear = 0;
                continue;
            }
            linear = true;
        }
        break;
    }
    const int32_t* m = gmodelist[index];
    int32_t depth, pitch;
    bool vesa = m[3] != 0x13;
    if (!vesa) {
        grmode = 1;
        depth = 8;
        pitch = m[0];
    } else {
        // Asked again because info was filled above only on the linear path, while depth, pitch
        // and bank data are needed for banked modes as well.
        if (!getvesamodeinfo(m[3], info))
            LIBFAIL("cmn\\graphics", "initgraphics - UNABLE TO GET VESA MODE INFO FOR %dx%dx%d mode\n", m[0], m[1], 8);
        depth = info[25];
        pitch = int32_t(getle16(info + 16));
        grmode = 8;
        uint32_t gran = getle16(info + 4);
        bankselgranshift = 0;
        // Counts the doublings from the card's step to 64 KB: 4 takes 4 of them. A step of 0 would
        // never reach 64, hence the test before the loop.
        if (gran)
            while (gran < 64) {
                gran *= 2;
                bankselgranshift++;
            }
        videoboardtype = info[3] & 1;
        // After a mode change the remembered bank no longer holds, so the next banksel_ must reach
        // the card.
        banksel_(-1);
    }
    // When the card reports 0, the table's depth is used, and a pitch without padding between the
    // rows.
    if (depth == 0)
        depth = m[2];
    if (pitch == 0)
        pitch = m[0] * effectivebpp(depth) / 8;

    screenwidth = m[0];
    screenheight = m[1];
    screenbpp = depth;
    screenvisiblew = screenwidth - screenvisiblex;
    screenvisibleh = screenheight - screenvisibley;
    screenwindow = WINDOW{};
    screenwindow.wwidth = screenwidth;
    screenwindow.wheight = screenheight;
    screenwindow.maxx = screenwidth;
    screenwindow.maxy = screenheight;
    screenwindow.wbpp = uint8_t(depth);
    screenwindow.type = uint8_t(shapetype(depth));
    screenwindow.wbpptbl = addrow(0, effectivebpp(depth), 3, screenwidth);
    if (linear) {
        screenwindow.wshape = mappedlinear;
        screenwindow.wram = 0;
    } else {
        screenwindow.wshape = static_cast<uint8_t*>(lin2ptr(0xA0000));
        // 1 marks pixels reached through banks. Mode 0x13 needs none: its 320 * 200 = 64000 bytes
        // fit in one 64 KB window.
        screenwindow.wram = vesa ? 1 : 0;
    }
    setrowbytes(&screenwindow, pitch);
    if (!screenwindow.wbpptbl || !screenwindow.wrowtbl)
        LIBFAIL("cmn\\graphics", "initgraphics - OUT OF ROW SPACE\nrequested: %dx%d\n", screenwidth, screenheight);
    // The old page has the size and depth of the former mode; makehiddenpage creates a matching
    // one when it is next needed.
    if (hiddenpage) {
        removewindow(hiddenpage);
        hiddenpage = nullptr;
    }
    displaywindow();
    currentwindowptr = &currentwindow;
    return 0;
}

// ---------------------------------------------------------------------------
// Pages.

namespace {

void makehiddenpage()
{
    if (!hiddenpage)
        hiddenpage = createwindowadr(screenwidth, screenheight, screenbpp, mb_default);
}

} // namespace

void hiddenwindow()
{
    makehiddenpage();
    window(hiddenpage);
}

// Makes w the hidden page by exchanging pointers instead of copying pixels, and returns the former
// page. Null means the two cannot be exchanged, and then nothing has changed. After a swap the
// caller gives up w, which initgraphics will release as the hidden page, and holds the returned
// window instead.
WINDOW* swaphiddenpage(WINDOW* w)
{
    WINDOW* page = hiddenpage;
    // Both must lie in plain memory with the same size, depth, type and pitch, and the page must
    // be unclipped, because drawing code has to find each pixel at the same offset as before.
    if (!page || !w || w == page || w->wram || page->wram || !w->wshape || !page->wshape || !w->wrowtbl ||
        !page->wrowtbl || !w->wbpptbl || !page->wbpptbl || w->wwidth != page->wwidth || w->wheight != page->wheight ||
        w->wbpp != page->wbpp || w->type != page->type || w->wbytes != page->wbytes || page->minx != 0 ||
        page->miny != 0 || page->maxx != page->wwidth || page->maxy != page->wheight || page->wwidth <= 0 ||
        page->wheight <= 0)
        return nullptr;
    const SHAPE* from = windowshape(w);
    const SHAPE* to = windowshape(page);
    if (shapetypebyte(from) != shapetypebyte(to) || shapewidth(from) != shapewidth(to) ||
        shapeheight(from) != shapeheight(to))
        return nullptr;
    // The same rows: every row and column at the same offset from the pixels.
    if (std::memcmp(w->wrowtbl, page->wrowtbl, sizeof(int32_t) * size_t(page->wheight)) != 0 ||
        std::memcmp(w->wbpptbl, page->wbpptbl, sizeof(int32_t) * size_t(page->wwidth)) != 0)
        return nullptr;
    // The page's record and header stay; only the pixels change hands.
    std::memcpy(w->wshape, page->wshape, sizeof(SHAPE));
    // w takes over the page's other settings but keeps its own pixels and tables.
    WINDOW record = *page;
    record.wshape = w->wshape;
    record.wrowtbl = w->wrowtbl;
    record.wbpptbl = w->wbpptbl;
    *w = record;
    // currentwindow is a copy of a window's record. If it shows the hidden page it must follow to
    // the new pixels, or drawing would go on in the window just handed back.
    if (currentwindow.wshape == page->wshape) {
        currentwindow.wshape = w->wshape;
        currentwindow.wrowtbl = w->wrowtbl;
        currentwindow.wbpptbl = w->wbpptbl;
    }
    hiddenpage = w;
    return page;
}

// Sends a page to the screen in one call when no clipping, offset or conversion is needed. A 0
// tells the caller to copy by the ordinary way.
int flipwhole(const WINDOW* page, const VIDEOROWS* bands, int count)
{
    const WINDOW& w = currentwindow;
    const SHAPE* s = windowshape(page);
    if (w.wram || !w.wshape || w.wshape != screenwindow.wshape || shapetypebyte(s) != w.type ||
        page->wbpp != w.wbpp || shapewidth(s) != w.wwidth || shapeheight(s) != w.wheight || shapeposx(s) != 0 ||
        shapeposy(s) != 0 || w.minx > 0 || w.miny > 0 || w.maxx < w.wwidth || w.maxy < w.wheight ||
        w.wwidth <= 0 || w.wheight <= 0 || w.wrowtbl[0] != 0 || w.wbpptbl[0] != 0)
        return 0;
    // The pixel bytes of a row alone; page and screen pass their own pitches, which may be larger.
    size_t row = size_t(w.wwidth) * size_t(effectivebpp(w.wbpp) / 8);
    return video_flip(shapepixels(s), size_t(shaperowbytes(s)), w.wshape, size_t(w.wbytes), row, w.wheight, bands,
                      count);
}

void pageflip()
{
    makehiddenpage();
    displaywindow();
    if (flipwhole(hiddenpage))
        return;
    // The way for banked screens and for what flipwhole declines: the copy goes through the
    // current window, which displaywindow has just made the screen.
    movcf(windowshape(hiddenpage));
    video_refresh();
}

int whichpage() { return 0; }
int whichwindow() { return currentwindow.wram == 0 ? 1 : 0; }

void clearscreen(uint32_t colour)
{
    WINDOW saved[2];
    savewindow(saved);
    for (int i = 0; i < 2; i++) {
        // Needed in each round, since pageflip leaves the screen as the current window.
        hiddenwindow();
        clearwindow(colour);
        nullfunction();
        pageflip();
    }
    restorewindow(saved);
}

// ---------------------------------------------------------------------------
// Palettes.

namespace {

void palettechanged()
{
    // Up to 8 bits the shown colours come from the palette, so the picture changes although no
    // pixel was written. Deeper modes, and text mode, need no refresh here.
    if (grmode != 0 && screenbpp <= 8)
        video_refresh();
}

} // namespace

void setpalette(int first, int count, const uint8_t* rgb)
{
    // Raised before the range is checked, so a refused call counts too.
    palseq++;
    if (!palrange(first, count))
        return;
    for (int i = 0; i < count; i++) {
        const uint8_t* c = rgb + 3 * i;
        currentpalette[first + i] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    if (screenbpp <= 8) {
        video_attach();
        outp(0x3C8, uint8_t(first));
        // The card takes six bits per component, so 255 goes out as 63. It moves to the next entry
        // after three writes, which is why the index is sent once.
        for (int i = 0; i < 3 * count; i++)
            outp(0x3C9, uint8_t(rgb[i] >> 2));
    }
    // Entry 255 keeps its colour but gets alpha 0, even when it lies outside the range just set.
    currentpalette[255] &= 0x00FFFFFFu;
    palettechanged();
}

void vgapalette(int first, int count, const uint8_t* rgb)
{
    palseq++;
    if (!palrange(first, count))
        return;
    for (int i = 0; i < count; i++) {
        const uint8_t* c = rgb + 3 * i;
        // Six-bit components move to the top of their bytes: 63 becomes 252, so white is stored as
        // 0xFFFCFCFC.
        currentpalette[first + i] = 0xFF000000u | uint32_t(c[0] & 0x3F) << 18 | uint32_t(c[1] & 0x3F) << 10 |
            uint32_t(c[2] & 0x3F) << 2;
    }
    if (screenbpp <= 8) {
        video_attach();
        outp(0x3C8, uint8_t(first));
        for (int i = 0; i < count; i++)
            for (int k = 0; k < 3; k++) {
                // k 0 takes the mask's bits 16 to 23 for red, k 2 the lowest byte for blue. With
                // the starting mask and shift the card gets the plain six-bit value.
                uint32_t mask = (vgapalettemask >> (8 * (2 - k))) & 0xFF;
                outp(0x3C9, uint8_t((rgb[3 * i + k] & mask) << vgapaletteshift));
            }
    }
    currentpalette[255] &= 0x00FFFFFFu;
    palettechanged();
}

void getvgapalette(int first, int count, uint8_t* destination)
{
    if (!palrange(first, count))
        return;
    // Read from the card, so the mask and shift of vgapalette are in these values; deeper modes
    // use currentpalette cut to six bits.
    if (screenbpp <= 8) {
        video_attach();
        outp(0x3C7, uint8_t(first));
        for (int i = 0; i < 3 * count; i++)
            destination[i] = inp(0x3C9);
        return;
    }
    for (int i = 0; i < count; i++) {
        uint32_t c = currentpalette[first + i];
        destination[3 * i] = uint8_t((c >> 16) & 0xFF) >> 2;
        destination[3 * i + 1] = uint8_t((c >> 8) & 0xFF) >> 2;
        destination[3 * i + 2] = uint8_t(c & 0xFF) >> 2;
    }
}

void getpalette(int first, int count, uint8_t* destination)
{
    // The hook replaces the whole routine and gets the range as passed, before it is cut to the
    // table.
    if (getpalettefn) {
        getpalettefn(first, count, destination);
        return;
    }
    if (!palrange(first, count))
        return;
    if (screenbpp <= 8) {
        video_attach();
        outp(0x3C7, uint8_t(first));
        for (int i = 0; i < 3 * count; i++) {
            uint8_t v = inp(0x3C9) & 0x3F;
            // The top two bits fill the low end, so 63 gives 255 and not 252. Bits dropped by
            // setpalette do not return: 200 is sent as 50 and read back as 203.
            destination[i] = uint8_t((v << 2) | (v >> 4));
        }
        return;
    }
    for (int i = 0; i < count; i++) {
        uint32_t c = currentpalette[first + i];
        destination[3 * i] = uint8_t(c >> 16);
        destination[3 * i + 1] = uint8_t(c >> 8);
        destination[3 * i + 2] = uint8_t(c);
    }
}

// ---------------------------------------------------------------------------
// The video state and the text screen found at start-up.

void savevideo()
{
    // A mode other than 0 means a state is already held; saving again would replace the text mode
    // with a later one.
    if (oldvideomode != 0)
        return;
    VIDEOREGS r{};
    r.ax = 0x0F00;
    int10(r);
    oldvideomode = r.ax & 0xFF;
    oldequipment = *bios(0x410);
    oldcolumns = uint16_t(getle16(bios(0x44A)));
    oldrows = *bios(0x484);
    // Every return to text mode forgets the saved mode, and the next
    // graphics start saves it again: the exit list takes the restore once.
    if (!videoexitregistered) {
        addexit(restorevideo);
        videoexitregistered = true;
    }
}

void restorevideo()
{
    if (oldvideomode == 0)
        return;
    *bios(0x410) = oldequipment;
    VIDEOREGS r{};
    // The BIOS stores the number of rows less one, so 49 is a 50-line screen and 42 a 43-line one.
    bool fifty = oldvideomode == 3 && oldcolumns == 80 && oldrows == 49;
    bool fortythree = oldvideomode == 3 && oldcolumns == 80 && oldrows >= 42 && oldrows <= 48;
    if (fifty || fortythree) {
        // Selects 400 or 350 scan lines for the next mode set, so it must come before mode 3. The
        // 8-line font loaded after that gives 400 / 8 = 50 or 350 / 8 = 43 rows.
        r.ax = fifty ? 0x1202 : 0x1201;
        r.bx = 0x30;
        int10(r);
        r = VIDEOREGS{};
        r.ax = 0x0003;
        int10(r);
        r = VIDEOREGS{};
        r.ax = 0x1112;
        r.bx = 0;
        int10(r);
        putle16(bios(0x44A), 80);
        *bios(0x484) = fifty ? 49 : 42;
        putle16(bios(0x485), 8);
        putle16(bios(0x460), 0x0507);
        // Bytes in a text page, two per character: 80 * 50 * 2 = 8000 is 0x1F40, and 80 * 43 * 2 =
        // 6880 is 0x1AE0.
        putle16(bios(0x44C), fifty ? 0x1F40 : 0x1AE0);
        r = VIDEOREGS{};
        r.ax = 0x0100;
        r.cx = 0x0507;
        int10(r);
    } else {
        r.ax = uint16_t(oldvideomode & 0xFF);
        int10(r);
    }
    *bios(0x410) = oldequipment;
    // Marks the state as given back: a second call, such as the one at exit, does nothing, and
    // savevideo can save afresh.
    oldvideomode = 0;
}

// Fills four values: columns, rows less one, cursor column and cursor row.
void getvgainfo(int32_t* info)
{
    info[0] = int32_t(getle16(bios(0x44A)));
    info[1] = *bios(0x484);
    info[2] = *bios(0x450);
    info[3] = *bios(0x451);
}

void setvgainfo(const int32_t* info)
{
    VIDEOREGS r{};
    r.ax = 0x0200;
    r.bx = 0;
    // Just the cursor is set, row in the high byte and column in the low one: row 5, column 10
    // gives 0x050A.
    r.dx = uint16_t((info[3] & 0xFF) << 8 | (info[2] & 0xFF));
    int10(r);
}

// Tells whether the values look like a text screen, so that savetextscreen does not size its block
// from nonsense.
int sanitycheckinfo(const int32_t* info)
{
    int32_t cols = info[0];
    if (cols != 40 && cols != 80 && cols != 100 && cols != 128 && cols != 132)
        return 0;
    if (info[1] < 24 || info[1] > 66)
        return 0;
    return info[2] >= 0 && info[2] <= cols;
}

void* savetextscreen()
{
    int32_t info[4];
    getvgainfo(info);
    if (!sanitycheckinfo(info))
        return nullptr;
    int32_t n = info[0] * info[1] * 2;
    uint8_t* b = static_cast<uint8_t*>(reservememadra("Save Text", n + 24, mb_default, 0));
    if (!b)
        return nullptr;
    // The block holds the byte count at 4, the four info values from 8 to 23 and the text from 24
    // on; restoretextscreen relies on this layout.
    putle32(b, 16);
    putle32(b + 4, uint32_t(n));
    for (int i = 0; i < 4; i++)
        putle32(b + 8 + 4 * i, uint32_t(info[i]));
    std::memcpy(b + 24, bios(0xB8000), size_t(n));
    return b;
}

void restoretextscreen(void* block)
{
    if (!block)
        return;
    uint8_t* b = static_cast<uint8_t*>(block);
    int32_t n = int32_t(getle32(b + 4));
    int32_t saved[4];
    for (int i = 0; i < 4; i++)
        saved[i] = int32_t(getle32(b + 8 + 4 * i));
    int32_t current[4];
    getvgainfo(current);
    // The cursor must land on the present screen: a saved row of 49 becomes 24 when that is the
    // last row now.
    if (saved[3] > current[1])
        saved[3] = current[1];
    setvgainfo(saved);
    // The count comes from the block, so it is held to the 32 KB of text memory and to the block's
    // own size before copying.
    if (n > 0 && n <= 0x8000 && n <= memsizeadr(b) - 24)
        std::memcpy(bios(0xB8000), b + 24, size_t(n));
    // The block is released here, so it can be restored once and must not be used afterwards.
    purgememadr(b);
}

int detectwindows()
{
    // The platform never runs inside Windows: INT 2Fh AX=1600h answers 0.
    return 0;
}

// Puts the state back to its starting values. It only forgets pointers such as hiddenpage and
// releases no memory itself.
void displayreset()
{
    grmode = 0;
    screenwidth = screenheight = screenbpp = 0;
    screenvisiblex = screenvisibley = screenvisiblew = screenvisibleh = 0;
    hiddenpage = nullptr;
    palseq = 0;
    currentwindowptr = nullptr;
    hwinitgraphics = nullptr;
    enablelinear = 1;
    vesadata = nullptr;
    videoboardtype = 0;
    bankselgranshift = 0;
    currentbanksel = 0xFF;
    std::fill(std::begin(screenbankseltbl), std::end(screenbankseltbl), 0);
    std::fill(std::begin(currentpalette), std::end(currentpalette), 0u);
    vgapalettemask = 0x3F3F3F;
    vgapaletteshift = 0;
    getpalettefn = nullptr;
    oldvideomode = 0;
    oldequipment = 0;
    oldcolumns = 0;
    oldrows = 0;
    // The video card's reset drops its memory: the mapping goes with it.
    mappedlinear = nullptr;
    mappedphysical = mappedsize = 0;
}

} // namespace kova
