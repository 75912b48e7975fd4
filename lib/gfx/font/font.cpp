/*
 * Keeps one current font and draws its glyphs, 1-bit masks or 4-bit coverage, into the current
 * window. setfont checks a font's tables against its size, points currentfont into the font's
 * memory, and picks the decoder and, through inittextdraw, the glyph drawer. textcolour and
 * updatetextdraw prepare colour tables from the window's depth and the palette, and the drawers
 * read from them. A font has to be set before characters are looked up, and a change of palette or
 * depth needs the tables built again.
 */
#include "lib/gfx/font/font.h"

#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/standfont.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

// Failures keep the source module and line their messages have always had.
#define FONTFAIL(module, line, ...) (abortfile = (module), abortline = (line), assertmessage(__VA_ARGS__))

FONT currentfont{};
int32_t showmissingcharacters = 0;

namespace {

inline uint32_t red(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t green(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t blue(uint32_t c) { return c & 0xFF; }

// drawtbl begins with 16 ARGB words, one for each coverage value; the 16 tables of 256 bytes for
// 8-bit windows follow at byte 64.
inline uint32_t drawword(int i) { return ld32(currentfont.drawtbl + 4 * i); }

// The glyph lies wholly inside the clip box of a linear window: its pixels
// can be addressed directly.
bool direct(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const WINDOW& w = currentwindow;
    // The sums are 64-bit so that a position near INT32_MAX cannot wrap and pass for a visible
    // one.
    return !w.wram && w.wshape && x >= w.minx && y >= w.miny && int64_t(x) + width <= w.maxx &&
        int64_t(y) + height <= w.maxy;
}

inline uint8_t* pixeladdress(int32_t x, int32_t y)
{
    return currentwindow.wshape + currentwindow.wrowtbl[y] + currentwindow.wbpptbl[x];
}

// One pixel of a glyph in a colour value.
inline void putpixel(bool fast, int32_t x, int32_t y, uint32_t colour)
{
    if (fast) {
        switch (currentwindow.wbpp) {
        case 8:
            *pixeladdress(x, y) = uint8_t(colour);
            return;
        case 15:
        case 16:
            st16(pixeladdress(x, y), colour);
            return;
        case 32:
            st32(pixeladdress(x, y), colour);
            return;
        default:
            break;
        }
    }
    writepixel(x, y, colour);
}

// 4-bit glyph rows: two pixels a byte, high nibble first.
inline uint32_t nibble(const uint8_t* row, int32_t i)
{
    return (i & 1) ? row[i >> 1] & 15u : uint32_t(row[i >> 1]) >> 4;
}

const uint8_t fullwidth[96][2] = {
    {0x81, 0x40}, {0x81, 0x49}, {0x81, 0x67}, {0x81, 0x94}, {0x81, 0x90}, {0x81, 0x93}, {0x81, 0x95}, {0x81, 0x66},
    {0x81, 0x69}, {0x81, 0x6A}, {0x81, 0x96}, {0x81, 0x7B}, {0x81, 0x43}, {0x81, 0x7C}, {0x81, 0x44}, {0x81, 0x5E},
    {0x82, 0x4F}, {0x82, 0x50}, {0x82, 0x51}, {0x82, 0x52}, {0x82, 0x53}, {0x82, 0x54}, {0x82, 0x55}, {0x82, 0x56},
    {0x82, 0x57}, {0x82, 0x58}, {0x81, 0x46}, {0x81, 0x47}, {0x81, 0x83}, {0x81, 0x81}, {0x81, 0x84}, {0x81, 0x48},
    {0x81, 0x97}, {0x82, 0x60}, {0x82, 0x61}, {0x82, 0x62}, {0x82, 0x63}, {0x82, 0x64}, {0x82, 0x65}, {0x82, 0x66},
    {0x82, 0x67}, {0x82, 0x68}, {0x82, 0x69}, {0x82, 0x6A}, {0x82, 0x6B}, {0x82, 0x6C}, {0x82, 0x6D}, {0x82, 0x6E},
    {0x82, 0x6F}, {0x82, 0x70}, {0x82, 0x71}, {0x82, 0x72}, {0x82, 0x73}, {0x82, 0x74}, {0x82, 0x75}, {0x82, 0x76},
    {0x82, 0x77}, {0x82, 0x78}, {0x82, 0x79}, {0x81, 0x6D}, {0x81, 0x5F}, {0x81, 0x6E}, {0x81, 0xAA}, {0x81, 0x51},
    {0x81, 0x65}, {0x82, 0x81}, {0x82, 0x82}, {0x82, 0x83}, {0x82, 0x84}, {0x82, 0x85}, {0x82, 0x86}, {0x82, 0x87},
    {0x82, 0x88}, {0x82, 0x89}, {0x82, 0x8A}, {0x82, 0x8B}, {0x82, 0x8C}, {0x82, 0x8D}, {0x82, 0x8E}, {0x82, 0x8F},
    {0x82, 0x90}, {0x82, 0x91}, {0x82, 0x92}, {0x82, 0x93}, {0x82, 0x94}, {0x82, 0x95}, {0x82, 0x96}, {0x82, 0x97},
    {0x82, 0x98}, {0x82, 0x99}, {0x82, 0x9A}, {0x81, 0x6F}, {0x81, 0x62}, {0x81, 0x70}, {0x81, 0x60}, {0x81, 0xA6},
};

} // namespace

// ---------------------------------------------------------------------------
// Font files.

int checkfont(const void* font, int32_t size)
{
    const uint8_t* f = static_cast<const uint8_t*>(font);
    if (!f || size < FONTHEADERSIZE)
        return 0;
    const FONTFILEHEADER* h = reinterpret_cast<const FONTFILEHEADER*>(f);
    // Held in 64 bits so that products cannot wrap. Offsets are compared with size before being
    // subtracted from it, so the remaining room is not negative.
    int64_t num = fontnum(h), chartbl = fontchartbl(h), shape = fontshape(h);
    if (chartbl > size || num * CHARENTRYSIZE > size - chartbl)
        return 0;
    if (shape > size || size - shape < 16)
        return 0;
    const SHAPE* s = reinterpret_cast<const SHAPE*>(f + shape);
    int bpp = shapetypetobpp[shapetypebyte(s) & 0x7F];
    if (bpp != 1 && bpp != 4)
        return 0;
    int64_t width = shapewidth(s), height = shapeheight(s);
    if (width < 0 || height < 0)
        return 0;
    // Rows end on whole bytes: 9 pixels at 4 bits are 36 bits and take 5 bytes.
    int64_t rowbytes = (bpp * width + 7) / 8;
    if (rowbytes * height > size - shape - 16)
        return 0;
    for (int64_t i = 0; i < num; i++) {
        const CHARENTRY* e = reinterpret_cast<const CHARENTRY*>(f + chartbl + i * CHARENTRYSIZE);
        // The drawers read glyph pixels without a bounds check, so a glyph reaching outside the
        // shape has to be refused here.
        if (charx(e) + charwidth(e) > width || chary(e) + charheight(e) > height)
            return 0;
    }
    return 1;
}

// currentfont keeps pointers into the font rather than a copy, so the font's memory must stay in
// place while it is current. Text position, colours and kerning table carry over from the font
// before.
void setfont(const void* font)
{
    const uint8_t* f = static_cast<const uint8_t*>(font);
    static const char* const signatures[] = {"FNTF", "FNT3", "FNTP", "FNTS", "FNTU"};
    bool known = false;
    for (const char* s : signatures)
        known = known || std::memcmp(f, s, 4) == 0;
    if (!known) {
        char found[5] = {char(f[0]), char(f[1]), char(f[2]), char(f[3]), 0};
        FONTFAIL("font\\textset", 108,
                 "setfont - UNRECOGNIZED FONT SIGNITURE.\nFOUND %4.4s. WANTS FNTF,FNT3,FNTP,FNTS,OR FNTU", found);
    }
    const FONTFILEHEADER* h = reinterpret_cast<const FONTFILEHEADER*>(f);
    // A font in a memory block (a loaded file) must lie within it; fonts
    // that are program data are taken at their word.
    int64_t size = fontsize(h);
    if (MEMBLOCK* b = findcontainingmemblockz(f)) {
        int64_t room = getblockadr(b) + getblocklen(b) - f;
        if (size > room)
            size = -1;
    }
    if (size < FONTHEADERSIZE || size > INT32_MAX || !checkfont(f, int32_t(size)))
        FONTFAIL("font\\textset", 110, "setfont - CORRUPT FONT.\nSIZE %d. TABLES OR GLYPHS OUTSIDE THE FONT\n",
                 int(fontsize(h)));
    FONT& c = currentfont;
    c.centerx = fontcenterx(h);
    c.centery = fontcentery(h);
    c.ascent = fontascent(h);
    c.descent = fontdescent(h);
    c.num = fontnum(h);
    c.maxheight = c.yinc = c.ascent + c.descent;
    c.version = 100;
    c.antialias = 1;
    c.usecolourtbl = 0;
    c.fontfile = f;
    c.chartbl = reinterpret_cast<const CHARENTRY*>(f + fontchartbl(h));
    c.shape = reinterpret_cast<const SHAPE*>(f + fontshape(h));
    c.bpp = shapetypetobpp[shapetypebyte(c.shape) & 0x7F];
    c.rowbytes = (c.bpp * shapewidth(c.shape) + 7) / 8;
    // The flag is not the only sign: more than 255 characters, or a first 16-bit value after the
    // header above 255, also selects two-byte codes. The size test keeps that read inside the
    // font.
    bool shiftjis = (fontflags(h) & FONT_ENCODING) == FONT_SHIFTJIS || c.num > 255 ||
        (size >= FONTHEADERSIZE + 2 && getle16(f + FONTHEADERSIZE) > 255);
    c.decoder = shiftjis ? decodeshiftjis : decodeansi;
    // Comes after bpp and antialias are set, since both decide the drawer and whether the tables
    // are filled.
    inittextdraw();
    c.adjuster = nullptr;
}

// ---------------------------------------------------------------------------
// The text state.

void inittextman()
{
    currentfont = FONT{};
    setfont(standfont);
    textcolour(getcolour(0xFFFFFFFF), getcolour(0xFF000000));
}

void restoretextman()
{
    restoretextdraw();
    currentfont = FONT{};
}

void savefont(FONT* copy) { *copy = currentfont; }

void restorefont(const FONT* copy)
{
    // The copy shares the drawtbl pointer, so the table may hold another font's colours by now and
    // is rebuilt. The copy is usable only while that table remains allocated.
    currentfont = *copy;
    updatetextdraw();
}

void textposition(int32_t x, int32_t y)
{
    currentfont.textx = x;
    currentfont.texty = y;
}

void settextmode(int32_t mode)
{
    currentfont.antialias = mode;
    inittextdraw();
}

int32_t gettextmode() { return currentfont.antialias; }
int32_t fontheight() { return currentfont.maxheight; }

void textcolour(uint32_t foreground, uint32_t background)
{
    int bpp = currentwindow.wbpp;
    if (bpp == 8 && foreground >= 256)
        FONTFAIL("font\\textcol", 57,
                 "textcolour - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP %d. REQUESTED TEXTCOLOUR(0x%x,0x%x).\n", bpp,
                 foreground, background);
    FONT& c = currentfont;
    c.usecolourtbl = 0;
    if (foreground == c.forecolour && background == c.backcolour)
        return;
    c.forecolour = foreground;
    c.backcolour = background;
    uint32_t f = getargb(foreground), b = getargb(background);
    // A ramp from background to foreground in the window's pixel format. The weights add to 15 and
    // the shift divides by 16: foreground 255 over background 0 gives 127 at i = 8.
    for (uint32_t i = 0; i < 16; i++) {
        auto mix = [i](uint32_t fc, uint32_t bc) { return (bc * (15 - i) + fc * i) >> 4; };
        c.colourtbl[i] = getcolour((16 * i) << 24 | mix(red(f), red(b)) << 16 | mix(green(f), green(b)) << 8 |
                                   mix(blue(f), blue(b)));
    }
    updatetextdraw();
}

// ---------------------------------------------------------------------------
// Characters.

const CHARENTRY* textbsearch(uint32_t code, const void* table, int32_t count, int32_t entrysize)
{
    // The table must be sorted by the 16-bit code that begins each entry. With 5 entries the probe
    // is entry 2; a higher code leaves 2 entries from entry 3, a lower one entries 0 and 1.
    const uint8_t* base = static_cast<const uint8_t*>(table);
    while (count > 0) {
        const uint8_t* probe = base + int64_t(count / 2) * entrysize;
        uint32_t c = getle16(probe);
        if (c == code)
            return reinterpret_cast<const CHARENTRY*>(probe);
        if (code > c) {
            base = probe + entrysize;
            count = (count - 1) / 2;
        } else {
            count = count / 2;
        }
    }
    return nullptr;
}

const CHARENTRY* getcharacter(uint32_t code)
{
    const FONT& c = currentfont;
    // setfont writes 100 here, so a cleared state is reported instead of searching a null table.
    if (c.version < 100)
        FONTFAIL("font\\textfor", 99, "fortext - TEXT MANAGER NOT INITIALIZED (call inittextman first) %d\n",
                 c.version);
    // Most fonts hold a run from the space: try the entry where the code
    // would sit in it, when there is such an entry.
    if (code >= 32 && code - 32 < uint32_t(c.num)) {
        // Code 65 tries entry 33. The entry's own code still decides, as a font with gaps has
        // something else there.
        const CHARENTRY* e = c.chartbl + (code - 32);
        if (charcode(e) == code)
            return e;
    }
    return textbsearch(code, c.chartbl, c.num, CHARENTRYSIZE);
}

int32_t kern(uint32_t code, uint32_t previous)
{
    const FONT& c = currentfont;
    for (int32_t i = 0; i < c.numkerns && c.kerntable; i++)
        if (kerncode(c.kerntable + i) == code && previouscode(c.kerntable + i) == previous)
            return kernvalue(c.kerntable + i);
    return 0;
}

uint32_t decodeansi(const uint8_t** string)
{
    // The pointer stays on the terminator, so calling again at the end keeps returning 0 and does
    // not read past it.
    uint32_t code = **string;
    if (code)
        (*string)++;
    return code;
}

uint32_t decodeshiftjis(const uint8_t** string)
{
    const uint8_t* p = *string;
    uint32_t b = p[0];
    if (b == 0)
        return 0;
    if (b & 0x80) {
        // A lead byte right before the terminator stands alone: the
        // terminator is never taken as a second byte.
        if (p[1] == 0) {
            *string = p + 1;
            return b;
        }
        *string = p + 2;
        return b << 8 | p[1];
    }
    *string = p + 1;
    // Single bytes are widened to two-byte codes, so one font table serves both: 65 takes row 33
    // of fullwidth and becomes 0x8260.
    return remapshiftjiscode(b);
}

uint32_t remapshiftjiscode(uint32_t code)
{
    if (code < 32 || code > 127)
        return code;
    return uint32_t(fullwidth[code - 32][0]) << 8 | fullwidth[code - 32][1];
}

// ---------------------------------------------------------------------------
// Draw tables.

void pctextcolourtable(const uint32_t* words, uint8_t* output)
{
    for (int i = 0; i < 16; i++) {
        uint32_t w = words[i], a = w >> 24;
        for (uint32_t p = 0; p < 256; p++) {
            // With alpha 0 the screen index maps to itself, which going through getcolour could
            // not promise for a colour held twice in the palette.
            if (a == 0) {
                output[i * 256 + p] = uint8_t(p);
                continue;
            }
            // The palette is read while the table is built, so a later palette change shows only
            // after the table is rebuilt.
            uint32_t q = currentpalette[p];
            auto mix = [a](uint32_t wc, uint32_t pc) {
                // The word is already multiplied by its alpha, so only the palette colour is
                // scaled: 51 at alpha 51 over 200 gives 51 + 160 = 211.
                uint32_t v = wc + pc * (255 - a) / 255;
                return v > 255 ? 255u : v;
            };
            output[i * 256 + p] = uint8_t(
                getcolour(a << 24 | mix(red(w), red(q)) << 16 | mix(green(w), green(q)) << 8 | mix(blue(w), blue(q))));
        }
    }
}

void pctexttable(uint32_t foreground)
{
    if (!currentfont.drawtbl)
        return;
    uint32_t f = getargb(foreground);
    uint32_t words[16];
    // Coverage i becomes alpha 17 * i with the colour scaled alike: i = 5 and red 128 give alpha
    // 85 and red 42.
    for (uint32_t i = 0; i < 16; i++)
        words[i] = (255 * i / 15) << 24 | (red(f) * i / 15) << 16 | (green(f) * i / 15) << 8 | (blue(f) * i / 15);
    for (int i = 0; i < 16; i++)
        st32(currentfont.drawtbl + 4 * i, words[i]);
    if (currentwindow.wbpp <= 8)
        pctextcolourtable(words, currentfont.drawtbl + 64);
}

void updatetextdraw()
{
    FONT& c = currentfont;
    if (!c.drawtbl)
        return;
    // In this mode colourtbl has to hold premultiplied ARGB words, while textcolour fills it with
    // pixel values and switches the mode off.
    if (c.usecolourtbl) {
        for (int i = 0; i < 16; i++)
            st32(c.drawtbl + 4 * i, c.colourtbl[i]);
        if (currentwindow.wbpp <= 8)
            pctextcolourtable(c.colourtbl, c.drawtbl + 64);
    } else if (c.antialias && c.bpp == 4) {
        pctexttable(c.forecolour);
    }
}

void inittextdraw()
{
    FONT& c = currentfont;
    // One table is allocated and kept across fonts; it must exist before updatetextdraw, which
    // does nothing without it.
    if (!c.drawtbl) {
        c.drawtbl = static_cast<uint8_t*>(galloc(DRAWTBLSIZE));
        std::memset(c.drawtbl, 0, DRAWTBLSIZE);
    }
    c.drawtblsize = DRAWTBLSIZE;
    updatetextdraw();
    // fortext4 takes pixel values from colourtbl, aatext4 blends words from drawtbl; 1-bit fonts
    // have no coverage to blend and use the foreground alone.
    c.blitter = c.bpp == 1 ? fortext1 : c.antialias ? aatext4 : fortext4;
}

void restoretextdraw()
{
    if (currentfont.drawtbl)
        gfree(currentfont.drawtbl);
    currentfont.drawtbl = nullptr;
    currentfont.blitter = nullptr;
}

// ---------------------------------------------------------------------------
// Glyph drawers.

void fortext1(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
              int32_t rowbytes)
{
    bool fast = direct(x, y, width, height);
    uint32_t colour = currentfont.forecolour;
    const uint8_t* rows = shapepixels(shape);
    for (int32_t r = 0; r < height; r++) {
        const uint8_t* src = rows + int64_t(sy + r) * rowbytes;
        for (int32_t c = 0; c < width; c++) {
            int32_t bit = sx + c;
            // The leftmost pixel is the top bit: bit 10 of a row is byte 1, mask 0x20. Clear bits
            // leave the screen as it is.
            if (src[bit >> 3] & (0x80 >> (bit & 7)))
                putpixel(fast, x + c, y + r, colour);
        }
    }
}

void fortext4(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
              int32_t rowbytes)
{
    bool fast = direct(x, y, width, height);
    const uint8_t* rows = shapepixels(shape);
    for (int32_t r = 0; r < height; r++) {
        const uint8_t* src = rows + int64_t(sy + r) * rowbytes;
        // Value 0 is background and is not drawn, so entry 0 of colourtbl goes unused here.
        for (int32_t c = 0; c < width; c++)
            if (uint32_t v = nibble(src, sx + c))
                putpixel(fast, x + c, y + r, currentfont.colourtbl[v]);
    }
}

void blittext(uint8_t* destination, const uint8_t* glyphrow, int32_t sx, int32_t width, const uint8_t* blend)
{
    // The screen byte is both index and target: nibble 3 over palette index 7 reads blend[775].
    for (int32_t c = 0; c < width; c++)
        destination[c] = blend[nibble(glyphrow, sx + c) * 256 + destination[c]];
}

void aatext4(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
             int32_t rowbytes)
{
    const FONT& f = currentfont;
    if (!f.drawtbl)
        return;
    int bpp = currentwindow.wbpp;
    // 32-bit windows can be addressed directly but have no blend here, so they go pixel by pixel
    // through writeargbpixel even when unclipped.
    bool fast = direct(x, y, width, height) && (bpp == 8 || bpp == 15 || bpp == 16);
    const uint8_t* rows = shapepixels(shape);
    const uint8_t* blend = f.drawtbl + 64;
    uint32_t words[16];
    for (int i = 0; i < 16; i++)
        words[i] = drawword(i);
    for (int32_t r = 0; r < height; r++) {
        const uint8_t* src = rows + int64_t(sy + r) * rowbytes;
        if (!fast) {
            // Clipped glyphs, banked windows and other depths: blended pixel
            // by pixel.
            for (int32_t c = 0; c < width; c++)
                writeargbpixel(x + c, y + r, words[nibble(src, sx + c)]);
            continue;
        }
        uint8_t* d = pixeladdress(x, y + r);
        if (bpp == 8) {
            blittext(d, src, sx, width, blend);
        } else {
            for (int32_t c = 0; c < width; c++)
                st16(d + 2 * c, blendpixel16(ld16(d + 2 * c), words[nibble(src, sx + c)], bpp));
        }
    }
}

void fontreset()
{
    // Frees nothing: restoretextdraw has to run first if the draw table is to be given back. The
    // cleared version makes getcharacter fail until a font is set.
    currentfont = {};
    showmissingcharacters = 0;
}

} // namespace kova
