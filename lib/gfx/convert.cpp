/*
 * Converts pixel rows and whole shapes between 4-, 8-, 15-, 16-, 24- and 32-bit types and a 15-bit
 * type with its outer colour fields exchanged. A type is reduced to an index, which selects a row
 * mover and the type it produces from parallel matrices; where that isn't the target, the cell is
 * one step of a chain. getmovera hands out a mover for a single step, while convertshapetypex
 * walks the chain, making a block per step. Before palette pixels become true colours,
 * preparepalette fills the shared tables those movers read.
 */
#include "lib/gfx/convert.h"

#include <iterator>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/pixels.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

// Read by bpp8to24 and bpp8to32. It may point at currentpalette itself, so switch it to
// currentclut before writing an entry through it, as preparepalette does.
uint32_t* clutptr = currentpalette;
uint32_t currentclut[256] = {};
// Holds 5-5-5 or 5-6-5 words, depending on the depth preparepalette last built for; bpp4to16 and
// bpp8to16 copy them without knowing which.
uint16_t currentclut16[256] = {};
uint16_t chromakey16 = 0;
uint16_t blackkey16 = 1;
int transparentindex = -1;

// ---------------------------------------------------------------------------
// Pixel rules.

namespace {

inline uint32_t pack565(uint32_t argb)
{
    return ((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F);
}
inline uint32_t pack555(uint32_t argb)
{
    return ((argb >> 19) & 0x1F) << 10 | ((argb >> 11) & 0x1F) << 5 | ((argb >> 3) & 0x1F);
}
// Alpha below 0x40 becomes the key. A visible colour that packs to 0 becomes blackkey16, since
// with the default key of 0 it would read back as transparent: 0xFF000000 gives 1.
inline uint32_t to16(uint32_t v)
{
    if (v < 0x40000000u)
        return chromakey16;
    uint32_t r = pack565(v);
    return r ? r : blackkey16;
}
// Same rule as to16 but with fixed values, 0 for transparent and 1 for visible black, whatever
// chromakey16 and blackkey16 hold.
inline uint32_t to15(uint32_t v)
{
    if (v < 0x40000000u)
        return 0;
    uint32_t r = pack555(v);
    return r ? r : 1;
}
// The key test covers the whole word, bit 15 included. Fields are shifted up without filling their
// low bits, so 31 becomes 0xF8, not 0xFF.
inline uint32_t from15(uint32_t v)
{
    if (v == chromakey16)
        return 0;
    return 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
}
inline uint32_t from16(uint32_t v)
{
    if (v == chromakey16)
        return 0;
    return 0xFF000000u | ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3;
}
// Exchanges the fields at bits 0 and 10 and keeps green and bit 15, so applying it twice restores
// the word: 0x001F gives 0x7C00 and back.
inline uint32_t swap(uint32_t v) { return (v & 0x83E0) | (v & 0x1F) << 10 | (v >> 10 & 0x1F); }

} // namespace

void bpp4to4(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t((n + 1) / 2)); }
void bpp8to8(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n)); }
void bpp15to15(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 2); }
void bpp16to16(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 2); }
void bpp24to24(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 3); }
void bpp32to32(uint8_t* s, uint8_t* d, int32_t n) { std::memmove(d, s, size_t(n) * 4); }

void bpp4to8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        d[i] = uint8_t(ld4(s, i));
}

void bpp8to4(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st4(d, i, s[i] & 15);
}

void bpp4to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, currentclut16[ld4(s, i)]);
}

void bpp8to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, currentclut16[s[i]]);
}

void bpp8to24(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st24(d + 3 * i, clutptr[s[i]]);
}

void bpp8to32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st32(d + 4 * i, clutptr[s[i]]);
}

void bpp15to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld16(s + 2 * i);
        // Red and green move up one bit and green's new lowest bit stays 0: 0x7FFF gives 0xFFDF.
        st16(d + 2 * i, (v & 0x7FE0) << 1 | (v & 0x1F));
    }
}

void bpp16to15(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld16(s + 2 * i);
        // The mask removes green's lowest bit before the shift, which would otherwise carry it
        // into blue's top bit.
        st16(d + 2 * i, (v & 0xFFC0) >> 1 | (v & 0x1F));
    }
}

void bpp15to32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; i--) // in place is allowed: back to front
        st32(d + 4 * i, from15(ld16(s + 2 * i)));
}

void bpp16to32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; i--)
        st32(d + 4 * i, from16(ld16(s + 2 * i)));
}

void bpp16to24(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld16(s + 2 * i);
        d[3 * i] = uint8_t((v & 31) << 3);
        d[3 * i + 1] = uint8_t(((v >> 5) & 63) << 2);
        d[3 * i + 2] = uint8_t(((v >> 11) & 31) << 3);
    }
}

void bpp16to8(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = ld16(s + 2 * i);
        uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        // The inverse map is indexed by a 5-5-5 value, so green gives up its lowest bit. Without a
        // map, the colour is widened to opaque ARGB for getcolour.
        if (inversetbl)
            d[i] = inversetbl[r5 << 10 | (g6 >> 1) << 5 | b5];
        else
            d[i] = uint8_t(getcolour(0xFF000000u | r5 << 19 | g6 << 10 | b5 << 3));
    }
}

void bpp24to32(uint8_t* s, uint8_t* d, int32_t n)
{
    // Back to front, so both rows may start at the same address: pixel i is written from byte 4i
    // on, past the 3i bytes still to be read.
    for (int32_t i = n - 1; i >= 0; i--)
        st32(d + 4 * i, 0xFF000000u | ld24(s + 3 * i));
}

void bppm24to32(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = n - 1; i >= 0; i--) {
        const uint8_t* p = s + 3 * i;
        st32(d + 4 * i, 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
}

void bpp32to24(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st24(d + 3 * i, ld32(s + 4 * i));
}

void bpp32to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, to16(ld32(s + 4 * i)));
}

void bpp32to15(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, to15(ld32(s + 4 * i)));
}

// Unlike bpp32to16, ignores alpha and leaves black as 0: 0x3FFFFFFF gives 0xFFFF instead of the
// key.
void opaq32to16(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, pack565(ld32(s + 4 * i)));
}

void opaq32to15(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, pack555(ld32(s + 4 * i)));
}

void swap555(uint8_t* s, uint8_t* d, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        st16(d + 2 * i, swap(ld16(s + 2 * i)));
}

// ---------------------------------------------------------------------------
// The matrices: source index by row, target index by column.

int typetoindex(int type)
{
    // Types 0x68 to 0x6F are looked up as 0x78 to 0x7F, so 0x6B gives the same index as 0x7B.
    if (type >= 0x68 && type <= 0x6F)
        type += 0x10;
    switch (type) {
    case 0x40:
    case 0x7A:
        return 0;
    case 0x41:
    case 0x7B:
        return 1;
    case 0x7E:
        return 2;
    case 0x78:
        return 3;
    case 0x43:
    case 0x7F:
        return 4;
    case 0x7D:
        return 5;
    case 0x42:
        return 6;
    default:
        return -1;
    }
}

int bpptoindex(int bpp)
{
    switch (bpp) {
    case 8:
        return 1;
    case 15:
        return 2;
    case 16:
        return 3;
    case 24:
        return 4;
    case 32:
        return 5;
    default:
        return 0;
    }
}

// A cell holds the first step towards the column's type, which may not be the whole conversion:
// 32-bit to 8-bit holds bpp32to16, and typetbl has 0x78 there. Change the matrices and typetbl
// together, or a block gets a type its pixels don't have.
const ROWMOVER fntbl[7][7] = {
    {bpp4to4, bpp4to8, bpp4to16, bpp4to16, bpp4to8, bpp4to8, bpp4to16},
    {bpp8to4, bpp8to8, bpp8to16, bpp8to16, bpp8to24, bpp8to32, bpp8to16},
    {bpp15to16, bpp15to16, bpp15to15, bpp15to16, bpp15to16, bpp15to32, swap555},
    {bpp16to8, bpp16to8, bpp16to15, bpp16to16, bpp16to24, bpp16to32, bpp16to15},
    {bpp24to32, bpp24to32, bpp24to32, bpp24to32, bpp24to24, bpp24to32, bpp24to32},
    {bpp32to16, bpp32to16, bpp32to15, bpp32to16, bpp32to24, bpp32to32, bpp32to15},
    {swap555, swap555, swap555, swap555, swap555, swap555, bpp15to15},
};

// Differs from fntbl just in the 32-bit row, where 15-bit and 16-bit results come from the movers
// that ignore alpha.
const ROWMOVER opaqfntbl[7][7] = {
    {bpp4to4, bpp4to8, bpp4to16, bpp4to16, bpp4to8, bpp4to8, bpp4to16},
    {bpp8to4, bpp8to8, bpp8to16, bpp8to16, bpp8to24, bpp8to32, bpp8to16},
    {bpp15to16, bpp15to16, bpp15to15, bpp15to16, bpp15to16, bpp15to32, swap555},
    {bpp16to8, bpp16to8, bpp16to15, bpp16to16, bpp16to24, bpp16to32, bpp16to15},
    {bpp24to32, bpp24to32, bpp24to32, bpp24to32, bpp24to24, bpp24to32, bpp24to32},
    {opaq32to16, opaq32to16, opaq32to15, opaq32to16, bpp32to24, bpp32to32, opaq32to15},
    {swap555, swap555, swap555, swap555, swap555, swap555, bpp15to15},
};

// Type left by the mover in the same cell. From 24-bit to 4-bit the chain reads 0x7D, 0x78, 0x7B,
// 0x7A.
const uint8_t typetbl[7][7] = {
    {0x7A, 0x7B, 0x7E, 0x78, 0x7B, 0x7B, 0x7E}, {0x7A, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x7E},
    {0x78, 0x78, 0x7E, 0x78, 0x78, 0x7D, 0x42}, {0x7B, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x7E},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7F, 0x7D, 0x7D}, {0x78, 0x78, 0x7E, 0x78, 0x7F, 0x7D, 0x7E},
    {0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x42},
};

// ---------------------------------------------------------------------------
// Colour tables.

uint32_t* getclutptr(SHAPE* shape, uint32_t* buffer)
{
    // Callers must use the returned pointer, not buffer: without a usable colour table it is
    // currentpalette itself, and writing through it would change the live palette.
    SHAPE* clut = getshapeclut(shape);
    if (!clut)
        return currentpalette;
    const uint8_t* e = clut->raw + 16;
    switch (shapetypebyte(clut)) {
    case CLUT_ARGB:
        // Read out of the file: its entries need not be aligned.
        for (int i = 0; i < 256; i++)
            buffer[i] = ld32(e + 4 * i);
        break;
    case CLUT_RGB:
        paltotga(256, e, buffer);
        break;
    case CLUT_VGA:
        vgatotga(256, e, buffer);
        break;
    case CLUT_565:
        for (int i = 0; i < 256; i++)
            buffer[i] = from16(ld16(e + 2 * i));
        break;
    case CLUT_555X:
        for (int i = 0; i < 256; i++)
            buffer[i] = from15(swap(ld16(e + 2 * i)));
        break;
    default:
        return currentpalette;
    }
    return buffer;
}

// Tables stored as 16-bit words are copied without to16, and a CLUT_555X table yields 5-5-5 words.
// Everything else passes through ARGB and to16's key rules.
uint16_t* getclut16ptr(SHAPE* shape, uint16_t* buffer)
{
    SHAPE* clut = getshapeclut(shape);
    uint32_t argb[256];
    const uint32_t* from = currentpalette;
    if (clut) {
        const uint8_t* e = clut->raw + 16;
        switch (shapetypebyte(clut)) {
        case CLUT_565:
            for (int i = 0; i < 256; i++)
                buffer[i] = uint16_t(ld16(e + 2 * i));
            return buffer;
        case CLUT_555X:
            for (int i = 0; i < 256; i++)
                buffer[i] = uint16_t(swap(ld16(e + 2 * i)));
            return buffer;
        default:
            from = getclutptr(shape, argb);
            break;
        }
    }
    for (int i = 0; i < 256; i++)
        buffer[i] = uint16_t(to16(from[i]));
    return buffer;
}

namespace {

bool ispalette(int index) { return index == 0 || index == 1; }
bool istruecolour(int type) { return shapetypetobpp[type & 0x7F] > 8; }

// Palette pixels are about to become true colours: build the ARGB table (and
// its packed form for a 15-bit or 16-bit result).
void preparepalette(SHAPE* clutsource, int sourcedepth, int produced, int keep, int translate)
{
    int n = 1 << sourcedepth;
    if (translate) {
        for (int i = 0; i < n; i++)
            currentclut[i] = currentpalette[colourx[i]];
        clutptr = currentclut;
    } else {
        clutptr = getclutptr(clutsource, currentclut);
    }
    // The range check matters for 4-bit sources: a transparent index of 255 has no entry among
    // their 16.
    if (keep && !translate && transparentindex >= 0 && transparentindex < n && clutptr[transparentindex] != 0) {
        // A transparent blit: its transparent index stays transparent whatever
        // the shape's own colour table says.
        if (clutptr != currentclut) {
            // clutptr may be currentpalette here, so the entry is cleared in a copy and the live
            // palette keeps its colour.
            std::memcpy(currentclut, clutptr, sizeof(uint32_t) * size_t(n));
            clutptr = currentclut;
        }
        clutptr[transparentindex] = 0;
    }
    int depth = shapetypetobpp[produced & 0x7F];
    if (depth == 15)
        for (int i = 0; i < n; i++)
            currentclut16[i] = uint16_t(keep ? to15(clutptr[i]) : pack555(clutptr[i]));
    else if (depth == 16)
        for (int i = 0; i < n; i++)
            currentclut16[i] = uint16_t(keep ? to16(clutptr[i]) : pack565(clutptr[i]));
}

int sourcedepthof(int index) { return index == 0 ? 4 : 8; }

} // namespace

// Returns null unless a single step produces exactly the target: 32-bit to 0x7B fails because its
// cell gives 0x78. A mover out of palette pixels reads the shared tables filled here, so use it
// before the next preparation overwrites them.
ROWMOVER getmovera(SHAPE* shape, int target, int keep, int translate)
{
    int si = typetoindex(shapetypebyte(shape)), ti = typetoindex(target);
    if (si < 0 || ti < 0 || typetbl[si][ti] != target)
        return nullptr;
    int produced = typetbl[si][ti];
    if (ispalette(si) && istruecolour(produced))
        preparepalette(shape, sourcedepthof(si), produced, keep, translate);
    return keep ? fntbl[si][ti] : opaqfntbl[si][ti];
}

ROWMOVER getmover(SHAPE* shape, int target, int keep) { return getmovera(shape, target, keep, 0); }

// Returns a new block that the caller must purge, even when the shape already has the target type;
// the original stays in place.
SHAPE* convertshapetypex(SHAPE* shape, int target, int translate, int keep)
{
    SHAPE* clutsource = getshapeclut(shape);
    SHAPE* current = shape;
    for (int step = 0; step < 10; step++) {
        int type = shapetypebyte(current);
        int si = typetoindex(type);
        if (si < 0)
            LIBFAIL("cmn\\convshp", "convertshapedepth - SOURCE SHAPE TYPE UNRECOGNIZED ($%02x)\n", type);
        int ti = typetoindex(target);
        if (ti < 0)
            LIBFAIL("cmn\\convshp", "convertshapedepth - REQUESTED DESTINATION SHAPE TYPE UNRECOGNIZED ($%02x)\n",
                    target);
        ROWMOVER conv = keep ? fntbl[si][ti] : opaqfntbl[si][ti];
        int produced = typetbl[si][ti];
        if (produced == 0)
            LIBFAIL("cmn\\convshp",
                    "convertshapetype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type ($%02x). Target "
                    "shape type ($%02x)\n",
                    shapetypebyte(shape), target);
        if (ispalette(si) && istruecolour(produced)) {
            preparepalette(clutsource, sourcedepthof(si), produced, keep, translate);
            // The translation is spent once colours are expanded. An index-to-index step leaves it
            // pending: from 4-bit to 24-bit, the first pass makes 8-bit pixels and the second
            // translates.
            translate = 0;
        }
        int w = shapewidth(current), h = shapeheight(current);
        if (w < 0)
            w = 0;
        if (h < 0)
            h = 0;
        int sdepth = shapedepth(current), pdepth = shapetypetobpp[produced];
        int32_t sourcerow = shaperowbytes(current);
        // Rows are packed to whole bytes, with depth 15 counted as 16: 3 pixels take 2 bytes at
        // 4-bit and 6 at 15-bit.
        int32_t row = int32_t((int64_t(w) * ((pdepth + 1) & ~1) + 7) / 8);
        char name[16];
        std::snprintf(name, sizeof name, "%dto%d", sdepth, pdepth);
        // 16 header bytes plus 4 for the sentinel: 3x2 at 32-bit needs 24 + 20 = 44 bytes, with
        // the sentinel at offset 40.
        int64_t size = int64_t(h) * row + 20;
        uint8_t* block = static_cast<uint8_t*>(reservememadr(name, int32_t(size), mb_default));
        SHAPE* made = reinterpret_cast<SHAPE*>(block);
        uint8_t* sentinel = block + 16 + int64_t(h) * row;
        std::memcpy(sentinel, "CSHP", 4);
        // Carries the size and centre over. Type and attachment are then replaced, as the source's
        // attachment isn't copied into the new block.
        std::memcpy(made->raw, current->raw, 16);
        setshapetype(made, produced);
        setshapeattach(made, 0);
        for (int y = 0; y < h; y++)
            conv(shapepixels(current) + int64_t(y) * sourcerow, shapepixels(made) + int64_t(y) * row, w);
        if (std::memcmp(sentinel, "CSHP", 4) != 0)
            LIBFAIL("cmn\\convshp", "convshp - SENTINAL CORRUPTED. %dx%dx%d->%dx%dx%d\n", w, h, sdepth, w, h, pdepth);
        // Frees the previous intermediate, not the caller's shape, and only after its rows have
        // been read.
        if (current != shape)
            purgememadr(current);
        current = made;
        if (produced == target)
            break;
    }
    return current;
}

SHAPE* convertshapetype(SHAPE* shape, int target) { return convertshapetypex(shape, target, 0, 1); }
SHAPE* convertshapedepth(SHAPE* shape, int bpp) { return convertshapetypex(shape, shapetype(bpp), 0, 1); }

SHAPECOPY::~SHAPECOPY()
{
    if (shape)
        purgememadr(shape);
}

void convertreset()
{
    // Drops any table built for an earlier shape; the values match the initialisers above.
    clutptr = currentpalette;
    std::fill(std::begin(currentclut), std::end(currentclut), 0u);
    std::fill(std::begin(currentclut16), std::end(currentclut16), uint16_t(0));
    chromakey16 = 0;
    blackkey16 = 1;
    transparentindex = -1;
}

} // namespace kova
