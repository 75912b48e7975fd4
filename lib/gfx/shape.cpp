/*
 * Finds images by name or number inside a shape file held in memory, works out row sizes, follows
 * chains of attached records and expands run-length rows. Lookups return pointers into the file's
 * own memory, so a result lasts no longer than that memory. They ask the memory manager for the
 * block around the address and check entries, pixel rows and chain links against its ends; an
 * address outside any block skips those checks. checkshapefile works from a size given by the
 * caller instead, and one decoder serves both the checked and the unchecked run-length call.
 */
#include "lib/gfx/shape.h"

#include <cstring>

#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

const uint8_t shapetypetobpp[128] = {
    // 00-1F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 20-2F: colour tables
    0, 0, 24, 0, 24, 0, 0, 0, 0, 16, 32, 0, 0, 0, 0, 0, //
    // 30-3F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 40-4F: rows padded to 16 bits
    4, 8, 15, 24, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 50-5F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 60-6F
    0, 0, 0, 0, 0, 0, 0, 0, 16, 1, 4, 8, 0, 32, 15, 24, //
    // 70-7F: the library's own formats
    0, 0, 0, 0, 0, 0, 0, 0, 16, 1, 4, 8, 0, 32, 15, 24, //
};

namespace {

// The file as bytes: the directory and the shapes lie beyond the 16-byte
// header record, so they are reached from the file's address, not its array.
uint8_t* filebytes(SHAPEFILE* f) { return reinterpret_cast<uint8_t*>(f); }
const uint8_t* filebytes(const SHAPEFILE* f) { return reinterpret_cast<const uint8_t*>(f); }

// The memory a loaded shape file may use: its memory block. Shapes outside
// any block (tests, static data) are taken on trust.
bool blockbounds(const void* p, const uint8_t*& start, const uint8_t*& end)
{
    MEMBLOCK* b = lowmemadr ? findcontainingmemblockz(p) : nullptr;
    if (!b)
        return false;
    start = getblockadr(b);
    end = start + getblocklen(b);
    return true;
}

// Rows round up to whole bytes, or to 16 bits for types 40h to 4Fh: five 4-bit pixels are 20 bits,
// so 3 bytes for type 7Ah but 4 for type 40h. Depth 15 takes 16 bits a pixel.
int64_t rowbytesof(int type, int width)
{
    if (width <= 0)
        return 0;
    int depth = shapetypetobpp[type & 0x7F];
    if (type == SHAPE_8)
        return width;
    int64_t bits = int64_t(depth == 15 ? 16 : depth) * width;
    if ((type & 0xF0) == 0x40)
        bits = (bits + 15) & ~int64_t(15);
    else
        bits = (bits + 7) & ~int64_t(7);
    return bits / 8;
}

// The shape's header and pixel rows lie within [start, end).
bool shapefits(const uint8_t* s, const uint8_t* start, const uint8_t* end)
{
    if (s < start || end - s < 16)
        return false;
    const SHAPE* sh = reinterpret_cast<const SHAPE*>(s);
    int type = shapetypebyte(sh);
    if (type & 0x80)
        return true; // packed: every use aborts before touching the pixels
    int64_t h = shapeheight(sh);
    // Computed in 64 bits, since 32767 rows of 32767 four-byte pixels would overflow 32. A height
    // of zero or less needs just the header.
    int64_t need = 16 + (h > 0 ? h * rowbytesof(type, shapewidth(sh)) : 0);
    return end - s >= need;
}

// Number of directory entries that may be read: the header's count, cut to what fits before end.
// With 44 bytes from file to end and a count of 0x10000000, the result is (44 - 16) / 8 = 3. A
// null end leaves the count as it stands, and a negative count gives 0.
int32_t dirbound(const SHAPEFILE* file, const uint8_t* end)
{
    int32_t count = int32_t(getle32(filebytes(file) + 8));
    if (count <= 0)
        return 0;
    if (end) {
        int64_t room = (end - filebytes(file) - 16) / 8;
        if (room < count)
            return room < 0 ? 0 : int32_t(room);
    }
    return count;
}

// Shape n of the file when its entry and its pixels are sound, else null.
SHAPE* entry(SHAPEFILE* file, int32_t n, const uint8_t* start, const uint8_t* end, bool bounded)
{
    uint32_t offset = getle32(filebytes(file) + 16 + 8 * size_t(n) + 4);
    uint8_t* s = filebytes(file) + offset;
    // The offset counts from the file, which may start after the block does, so it is compared
    // with the distance from file to end. n itself is not checked here; callers keep it below
    // dirbound.
    if (bounded && (int64_t(offset) > end - filebytes(file) || !shapefits(s, start, end)))
        return nullptr;
    return reinterpret_cast<SHAPE*>(s);
}

// Returns the first entry with that name. If that entry is damaged the search ends with corrupt
// set, even when a later duplicate is sound.
SHAPE* find(SHAPEFILE* file, const char* name, bool& corrupt)
{
    corrupt = false;
    const uint8_t *start = nullptr, *end = nullptr;
    bool bounded = blockbounds(file, start, end);
    if (bounded && end - filebytes(file) < 16) {
        corrupt = true;
        return nullptr;
    }
    int32_t count = shapecount(file);
    int32_t usable = dirbound(file, bounded ? end : nullptr);
    // Names are compared as four raw bytes, so case matters, no terminator is needed, and name
    // must have four readable bytes.
    uint32_t want = getle32(name);
    for (int32_t i = 0; i < usable; i++) {
        if (getle32(filebytes(file) + 16 + 8 * size_t(i)) != want)
            continue;
        SHAPE* s = entry(file, i, start, end, bounded);
        if (!s)
            corrupt = true;
        return s;
    }
    // The name may have stood in the part of the directory that was cut off, so this counts as
    // corrupt rather than not found.
    if (usable < count)
        corrupt = true;
    return nullptr;
}

} // namespace

void setshapeheader(SHAPE* s, int type, int width, int height, int cx, int cy, int px, int py)
{
    // Clearing first also zeroes the attachment offset, which none of the setters below writes;
    // zero ends the chain.
    std::memset(s->raw, 0, 16);
    setshapetype(s, type);
    setshapesize(s, width, height);
    setshapecentre(s, cx, cy);
    setshapepos(s, px, py);
}

int32_t shapecount(const SHAPEFILE* file) { return int32_t(getle32(filebytes(file) + 8)); }

SHAPE* shapepointer(SHAPEFILE* file, int32_t n)
{
    const uint8_t *start = nullptr, *end = nullptr;
    bool bounded = blockbounds(file, start, end);
    if (bounded && end - filebytes(file) < 16)
        return nullptr;
    // The unsigned comparison refuses negative numbers too: -1 becomes 0xFFFFFFFF, above the
    // largest bound.
    if (uint32_t(n) >= uint32_t(dirbound(file, bounded ? end : nullptr)))
        return nullptr;
    return entry(file, n, start, end, bounded);
}

// Writes exactly four bytes to dest with no terminator: the name, or zeros when n is out of range.
void shapename(const SHAPEFILE* file, int32_t n, char* dest)
{
    const uint8_t *start = nullptr, *end = nullptr;
    bool bounded = blockbounds(file, start, end);
    if ((bounded && end - filebytes(file) < 16) || uint32_t(n) >= uint32_t(dirbound(file, bounded ? end : nullptr))) {
        std::memset(dest, 0, 4);
        return;
    }
    std::memcpy(dest, filebytes(file) + 16 + 8 * size_t(n), 4);
}

SHAPE* locateshapez(SHAPEFILE* file, const char* name)
{
    bool corrupt;
    return find(file, name, corrupt);
}

SHAPE* locateshape(SHAPEFILE* file, const char* name)
{
    bool corrupt;
    SHAPE* s = find(file, name, corrupt);
    if (!s) {
        if (corrupt)
            LIBFAIL("cmn\\shape", "locateshape - '%-4.4s' SHAPE FILE CORRUPT\r\n", name);
        LIBFAIL("cmn\\shape", "locateshape - '%-4.4s' SHAPE NOT FOUND\r\n", name);
    }
    return s;
}

// Names follow one another without separators, as in "ijklefgh", and a zero byte where the next
// name would start ends the list. dest needs a slot for each name and gets no end mark.
// locateshapesz stores null for a missing name instead of failing.
void locateshapes(SHAPEFILE* file, const char* names, SHAPE** dest)
{
    for (; names[0] != 0; names += 4)
        *dest++ = locateshape(file, names);
}

void locateshapesz(SHAPEFILE* file, const char* names, SHAPE** dest)
{
    for (; names[0] != 0; names += 4)
        *dest++ = locateshapez(file, names);
}

int shapetype(int bpp)
{
    switch (bpp) {
    case 1:
        return SHAPE_1;
    case 4:
        return SHAPE_4;
    case 8:
        return SHAPE_8;
    case 15:
        return SHAPE_15;
    case 16:
        return SHAPE_16;
    case 24:
        return SHAPE_24;
    case 32:
        return SHAPE_32;
    default:
        return 0;
    }
}

int32_t shaperowbytes(const SHAPE* s)
{
    int type = shapetypebyte(s);
    if (type & 0x80)
        LIBFAIL("cmn\\shape", "shaperowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE %02x\n", type);
    return int32_t(rowbytesof(type, shapewidth(s)));
}

SHAPE* getshapeattachment(SHAPE* s, int type)
{
    if (!s)
        return nullptr;
    const uint8_t *start = nullptr, *end = nullptr;
    bool bounded = blockbounds(s, start, end);
    uint8_t* r = s->raw;
    // A chain longer than this loops back on itself.
    for (int links = 0; links < 256; links++) {
        if (bounded && (r < start || end - r < 8))
            return nullptr;
        SHAPE* rec = reinterpret_cast<SHAPE*>(r);
        if (shapetypebyte(rec) == type) {
            if (bounded) {
                // Smallest size the record must have inside the block. The colour tables need 256
                // entries of 3, 2 or 4 bytes after a 16-byte header, hence 768, 512 and 1024.
                int64_t need = 8;
                switch (type) {
                case CLUT_VGA:
                case CLUT_RGB:
                    need = 16 + 768;
                    break;
                case CLUT_555X:
                case CLUT_565:
                    need = 16 + 512;
                    break;
                case CLUT_ARGB:
                    need = 16 + 1024;
                    break;
                case SHAPE_HOTSPOTS:
                    need = 8 + 16;
                    break;
                case SHAPE_COMMENT:
                    // A comment is handed out as a C string, so its zero byte must lie before the
                    // end of the block.
                    if (!std::memchr(r + 8, 0, size_t(end - r - 8)))
                        return nullptr;
                    break;
                default:
                    break;
                }
                if (end - r < need)
                    return nullptr;
            }
            return rec;
        }
        int32_t next = shapeattach(rec);
        if (next == 0)
            return nullptr;
        // Links are signed and relative to the current record, so they may point backwards.
        // Testing the distance before adding keeps r within the block; a link exactly to its end
        // is refused at the top of the loop.
        if (bounded && (next < start - r || next > end - r))
            return nullptr;
        r += next;
    }
    return nullptr;
}

uint8_t* getshapehotspots(SHAPE* s)
{
    SHAPE* a = getshapeattachment(s, SHAPE_HOTSPOTS);
    return a ? a->raw + 8 : nullptr;
}

char* getshapecomment(SHAPE* s)
{
    SHAPE* a = getshapeattachment(s, SHAPE_COMMENT);
    return a ? reinterpret_cast<char*>(a->raw + 8) : nullptr;
}

SHAPE* getshapeclut(SHAPE* s)
{
    if (!s)
        return nullptr;
    const uint8_t *start = nullptr, *end = nullptr;
    bool bounded = blockbounds(s, start, end);
    uint8_t* r = s->raw;
    for (int links = 0; links < 256; links++) {
        if (bounded && (r < start || end - r < 8))
            return nullptr;
        SHAPE* rec = reinterpret_cast<SHAPE*>(r);
        int t = shapetypebyte(rec);
        // Whichever table type comes first in the chain is taken. The call below matches rec at
        // once, so it serves as the size check; a table cut short gives null and the search goes
        // no further.
        if (t == CLUT_VGA || t == CLUT_555X || t == CLUT_RGB || t == CLUT_565 || t == CLUT_ARGB)
            return getshapeattachment(rec, t);
        int32_t next = shapeattach(rec);
        if (next == 0)
            return nullptr;
        if (bounded && (next < start - r || next > end - r))
            return nullptr;
        r += next;
    }
    return nullptr;
}

namespace {

// Run-length rows; sizes below 0 are unknown (trusted). Runs never write
// past the row's width.
int unrlecore(const uint8_t* src, int64_t srcsize, uint8_t* dst, int64_t dstsize, int rows, int width)
{
    // Each run starts with a signed 16-bit code: positive copies that many bytes, negative skips
    // pixels and leaves them as they were, zero is followed by a 16-bit count and a byte to
    // repeat. At width 10, codes 3, -2 and a fill of 5 move x to 3, 5 and 10, ending the row.
    const uint8_t* s = src;
    auto have = [&](int64_t n) { return srcsize < 0 || (s - src) + n <= srcsize; };
    for (int r = 0; r < rows; r++) {
        int64_t rowstart = int64_t(r) * 640;
        // This counter decides when the row ends and can wrap: at width 4 a fill of 65535 leaves
        // it at 5. The 64-bit x keeps the true position, so the runs that follow write nothing.
        int16_t remaining = int16_t(width);
        int64_t x = 0;
        auto put = [&](int64_t n, const uint8_t* from, int fill) {
            // Only the part within the row's remaining width is written.
            int64_t room = width - x;
            int64_t w = n < room ? n : room;
            if (w > 0) {
                // Tests just the part that will be written. Two rows of width 2 need 640 + 2 = 642
                // bytes, so a 641-byte destination fails in the second row, after the first has
                // been written.
                if (dstsize >= 0 && rowstart + x + w > dstsize)
                    return false;
                if (from)
                    std::memcpy(dst + rowstart + x, from, size_t(w));
                else
                    std::memset(dst + rowstart + x, fill, size_t(w));
            }
            x += n;
            return true;
        };
        while (remaining > 0) {
            if (!have(2))
                return 0;
            int16_t code = int16_t(getle16(s));
            s += 2;
            if (code == 0) {
                if (!have(3))
                    return 0;
                int n = int(getle16(s));
                uint8_t b = s[2];
                s += 3;
                if (n == 0 && srcsize >= 0)
                    return 0; // no progress: corrupt
                if (!put(n, nullptr, b))
                    return 0;
                remaining = int16_t(remaining - n);
            } else if (code > 0) {
                // The source must hold the whole run, even if part of it falls beyond the row and
                // is not copied.
                if (!have(code))
                    return 0;
                if (!put(code, s, 0))
                    return 0;
                s += code;
                remaining = int16_t(remaining - code);
            } else {
                x -= code;
                remaining = int16_t(remaining + code);
            }
        }
    }
    return 1;
}

} // namespace

// The -1 sizes switch off both limits and the result is dropped, so the caller must supply
// complete data and enough room.
void unrle(const uint8_t* source, uint8_t* destination, int, int rows, int width)
{
    unrlecore(source, -1, destination, -1, rows, width);
}

int unrlechecked(const uint8_t* source, int32_t sourcesize, uint8_t* destination, int32_t destsize, int rows, int width)
{
    // Negative sizes must stop here, because unrlecore would take them as unknown and drop its
    // limits.
    if (!source || !destination || sourcesize < 0 || destsize < 0 || rows < 0)
        return 0;
    return unrlecore(source, sourcesize, destination, destsize, rows, width);
}

int checkshapefile(const SHAPEFILE* file, int32_t size)
{
    if (!file || size < 16)
        return 0;
    int32_t count = shapecount(file);
    // Dividing the room instead of multiplying the count avoids overflow. A count of 0 passes, and
    // the file is then sound.
    if (count < 0 || (int64_t(size) - 16) / 8 < count)
        return 0;
    const uint8_t* start = filebytes(file);
    const uint8_t* end = start + size;
    for (int32_t i = 0; i < count; i++) {
        uint32_t offset = getle32(start + 16 + 8 * size_t(i) + 4);
        if (offset > uint32_t(size) || !shapefits(start + offset, start, end))
            return 0;
        // The attachment chain stays inside the file and ends.
        const uint8_t* r = start + offset;
        int links = 0;
        for (;;) {
            // Allows 256 records, the shape included, so a chain that loops is refused instead of
            // followed forever. The 8-byte test comes first because shapeattach reads the record.
            if (end - r < 8 || ++links > 256)
                return 0;
            int32_t next = shapeattach(reinterpret_cast<const SHAPE*>(r));
            if (next == 0)
                break;
            if (next < start - r || next > end - r)
                return 0;
            r += next;
        }
    }
    return 1;
}

} // namespace kova
