/*
 * Turns shape descriptions into the bytes of a shape file. The two helpers make descriptions with
 * packed pixels, shape_build checks one and lays out its header, pixels and attachments, and
 * shapefile_build joins the results behind a directory that shapefile_write puts on disk. Numbers
 * are stored low byte first by the put functions, which overwrite bytes that must already exist,
 * so buffers are grown first. Inconsistent descriptions throw, while failures of the file system
 * return 0.
 */
#include "tools/shapewriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kova {

namespace {

// Bits per pixel, with bit 7 of the type ignored. An unknown type gives 0 and so a row size of 0.
int depthof(int type)
{
    switch (type & 0x7F) {
    case 0x79:
    case 0x69:
    case 0x44:
        return 1;
    case 0x7A:
    case 0x6A:
    case 0x40:
        return 4;
    case 0x7B:
    case 0x6B:
    case 0x41:
        return 8;
    case 0x7E:
    case 0x6E:
    case 0x42:
        return 15;
    case 0x78:
    case 0x68:
        return 16;
    case 0x7F:
    case 0x6F:
    case 0x43:
        return 24;
    case 0x7D:
    case 0x6D:
        return 32;
    default:
        return 0;
    }
}

// Keeps the low 16 bits only. A negative coordinate survives as two's complement: -5 is stored as
// FB FF.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Touches three bytes only, which lets an offset be stored beside a type byte.
void put24(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v);
    b[at + 2] = uint8_t(v >> 16);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

void align(std::vector<uint8_t>& b, size_t to)
{
    while (b.size() % to)
        b.push_back(0);
}

} // namespace

// Rounds the row up to whole bytes, or to 16 bits in the 40h group. Five 4-bit pixels are 20 bits:
// type 7Ah makes that 24 bits, 3 bytes, and type 40h makes it 32 bits, 4 bytes.
int shaperowsize(int type, int width)
{
    if (width <= 0)
        return 0;
    int depth = depthof(type);
    if ((type & 0x7F) == 0x7B)
        return width;
    // A 15-bit pixel takes up two whole bytes.
    int bits = (depth == 15 ? 16 : depth) * width;
    bits = (type & 0xF0) == 0x40 ? (bits + 15) & ~15 : (bits + 7) & ~7;
    return bits / 8;
}

// Sizes for 256 entries of three, two or four bytes each.
int shapeclutsize(int cluttype)
{
    switch (cluttype) {
    case 0x22:
    case 0x24:
        return 768;
    case 0x23:
    case 0x29:
        return 512;
    case 0x2A:
        return 1024;
    default:
        return 0;
    }
}

std::vector<uint8_t> shape_build(const SHAPEDESC& s)
{
    // A negative height counts as no rows; cast directly to size_t it would become a huge number.
    size_t rows = size_t(shaperowsize(s.type, s.width)) * size_t(s.height > 0 ? s.height : 0);
    if (s.pixels.size() != rows)
        throw std::invalid_argument("shape '" + s.name + "': pixel data does not match its size");
    if (s.cluttype && s.clut.size() != size_t(shapeclutsize(s.cluttype)))
        throw std::invalid_argument("shape '" + s.name + "': colour table does not match its type");
    // Bytes 1 to 3 hold the offset to the first attachment and stay zero if there is none.
    std::vector<uint8_t> b(16, 0);
    b[0] = uint8_t(s.type);
    put16(b, 4, uint32_t(s.width));
    put16(b, 6, uint32_t(s.height));
    put16(b, 8, uint32_t(s.cx));
    put16(b, 10, uint32_t(s.cy));
    put16(b, 12, uint32_t(s.px));
    put16(b, 14, uint32_t(s.py));
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    // The attachment chain: each record's offset leads to the next one.
    size_t last = 0; // the record whose offset is filled in next
    // Must run before a record's own bytes are added: it pads, stores the distance from the
    // previous record and makes the new one the last. For a 6 x 4 8-bit shape with a 768-byte
    // table, the table record starts at 16 + 24 = 40, and the next one lies 16 + 768 = 784 bytes
    // further on.
    auto link = [&]() {
        align(b, 4);
        put24(b, last + 1, uint32_t(b.size() - last));
        last = b.size();
    };
    if (s.cluttype) {
        link();
        size_t at = b.size();
        b.resize(at + 16, 0);
        b[at] = uint8_t(s.cluttype);
        // The record has the header layout of a shape, here 256 wide and 1 high.
        put16(b, at + 4, 256);
        put16(b, at + 6, 1);
        b.insert(b.end(), s.clut.begin(), s.clut.end());
    }
    if (s.hashotspots) {
        link();
        size_t at = b.size();
        // Eight bytes of header and four 32-bit coordinates.
        b.resize(at + 24, 0);
        b[at] = 0x7C;
        for (int i = 0; i < 4; i++)
            put32(b, at + 8 + 4 * i, uint32_t(s.hotspots[i]));
    }
    if (s.hascomment) {
        link();
        size_t at = b.size();
        b.resize(at + 8, 0);
        b[at] = 0x6F;
        b.insert(b.end(), s.comment.begin(), s.comment.end());
        // The terminator has to be explicit, because the padding below adds nothing when the
        // length is already a multiple of four.
        b.push_back(0);
    }
    align(b, 4);
    return b;
}

// Directory entries are reserved up front and filled in as each shape's place becomes known. With
// one shape the directory ends at 24, so the shape starts at 32.
std::vector<uint8_t> shapefile_build(const std::vector<SHAPEDESC>& shapes, const char* signature)
{
    std::vector<uint8_t> f(16 + 8 * shapes.size(), 0);
    // Copies four bytes at most; a shorter signature is filled up with zeros.
    std::memcpy(f.data(), signature, std::min<size_t>(4, std::strlen(signature)));
    put32(f, 8, uint32_t(shapes.size()));
    for (size_t i = 0; i < shapes.size(); i++) {
        const SHAPEDESC& s = shapes[i];
        // The directory has exactly four bytes for a name and no terminator.
        if (s.name.size() != 4)
            throw std::invalid_argument("shape name '" + s.name + "' is not four characters");
        // Has to come before the offset is stored, since the offset is the buffer's size at that
        // moment.
        align(f, 16);
        std::memcpy(f.data() + 16 + 8 * i, s.name.data(), 4);
        put32(f, 16 + 8 * i + 4, uint32_t(f.size()));
        std::vector<uint8_t> one = shape_build(s);
        f.insert(f.end(), one.begin(), one.end());
    }
    put32(f, 4, uint32_t(f.size()));
    return f;
}

// The bytes are built before any file is opened, so a description that throws leaves nothing on
// disk.
int shapefile_write(const char* path, const std::vector<SHAPEDESC>& shapes, const char* signature)
{
    std::vector<uint8_t> f = shapefile_build(shapes, signature);
    std::string tmp = std::string(path) + ".tmp";
    FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (!fp)
        return 0;
    bool ok = std::fwrite(f.data(), 1, f.size(), fp) == f.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure; the same order
    // below makes sure the file is closed.
    ok = std::fflush(fp) == 0 && ok;
    ok = std::fclose(fp) == 0 && ok;
    // The target name is touched only once the temporary file is complete and closed.
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        return 0;
    }
    return 1;
}

// Checks no sizes itself; shape_build throws later if the indices or the palette do not fit.
SHAPEDESC shape_indexed(const std::string& name, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<uint8_t>& vgapalette)
{
    SHAPEDESC s;
    s.name = name;
    s.type = 0x7B;
    s.width = width;
    s.height = height;
    s.pixels = indices;
    if (!vgapalette.empty()) {
        s.cluttype = 0x22;
        s.clut = vgapalette;
    }
    return s;
}

SHAPEDESC shape_truecolour(const std::string& name, int bpp, int width, int height, const std::vector<uint32_t>& argb)
{
    SHAPEDESC s;
    s.name = name;
    s.width = width;
    s.height = height;
    // Checked first because the loop below reads width * height pixels.
    if (argb.size() != size_t(width) * size_t(height))
        throw std::invalid_argument("shape '" + name + "': pixel count does not match its size");
    switch (bpp) {
    case 15:
        s.type = 0x7E;
        break;
    case 16:
        s.type = 0x78;
        break;
    case 24:
        s.type = 0x7F;
        break;
    case 32:
        s.type = 0x7D;
        break;
    default:
        throw std::invalid_argument("shape '" + name + "': no true-colour depth " + std::to_string(bpp));
    }
    int row = shaperowsize(s.type, width);
    s.pixels.assign(size_t(row) * size_t(height), 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t v = argb[size_t(y) * width + x];
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            size_t at = size_t(y) * row;
            switch (bpp) {
            case 15: {
                // Comparing the whole value with 40000000h tests the alpha alone. Value 0 is kept
                // for transparent pixels, so an opaque colour that packs to 0, such as FF010101h,
                // is stored as 1.
                uint32_t p = v < 0x40000000u ? 0 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                if (p == 0 && v >= 0x40000000u)
                    p = 1;
                put16(s.pixels, at + 2 * x, p);
                break;
            }
            case 16: {
                // Green keeps six bits here, so opaque white packs to FFFFh.
                uint32_t p = v < 0x40000000u ? 0 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                if (p == 0 && v >= 0x40000000u)
                    p = 1;
                put16(s.pixels, at + 2 * x, p);
                break;
            }
            case 24:
                // Stores blue, green, red and drops the alpha.
                put24(s.pixels, at + 3 * x, v);
                break;
            default:
                put32(s.pixels, at + 4 * x, v);
                break;
            }
        }
    return s;
}

} // namespace kova
