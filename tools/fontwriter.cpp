/*
 * Renders TrueType faces through FreeType into lists of glyphs and packs such a list into the
 * game's binary font format. font_render and font_standard fill a FONTDESC, font_build checks it
 * and lays it out as bytes, and font_gamefile runs both steps from a font's file name, with
 * font_gamedesc choosing face and size. The bytes can then go to disc or, through font_source,
 * into a C++ array. Bad input is reported by throwing std::runtime_error; font_write turns that
 * into a return value. The calls share nothing but constant tables, and each rendering opens
 * FreeType afresh.
 */
#include "tools/fontwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "tools/disc.h"

namespace kova {

// The index is the code page 437 byte and the value the Unicode code point to look up in the face,
// so position matters: entry 0x80 is 0x00C7, while entry 0xE9 is 0x0398. Latin-1 fonts bypass the
// table.
const uint16_t cp437unicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

// Writes the low byte first whatever the host's byte order. Bits above 16 are dropped silently, so
// callers check ranges beforehand, and both bytes must already exist in b.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // v goes in whole because put16 keeps only its low half: 0x12345678 is stored as 78 56 34 12.
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// Throws instead of wrapping: an advance of 200 would otherwise be stored as -56.
int8_t signedbyte(int v, const char* what)
{
    if (v < -128 || v > 127)
        throw std::runtime_error(std::string("font: ") + what + " out of range: " + std::to_string(v));
    return int8_t(v);
}

// Owns the FreeType library for one rendering. If the constructor throws, the destructor does not
// run, and there is nothing to release.
struct FTLIB {
    FT_Library lib = nullptr;
    FTLIB()
    {
        if (FT_Init_FreeType(&lib))
            throw std::runtime_error("font: FreeType does not start");
    }
    ~FTLIB() { FT_Done_FreeType(lib); }
};

// Owns one face of the library. It must be declared after its FTLIB so that it is destroyed first:
// closing the library also frees its faces, and FT_Done_Face would then act on a dead one.
struct FTFACE {
    FT_Face face = nullptr;
    FTFACE(FT_Library lib, const std::string& path)
    {
        if (FT_New_Face(lib, path.c_str(), 0, &face))
            throw std::runtime_error("font: cannot open " + path);
    }
    ~FTFACE() { FT_Done_Face(face); }
};

// A glyph of the face as 0/1 or 0-15 levels.
bool renderglyph(FT_Face face, uint32_t unicode, int bpp, FONTGLYPH& g, int& left, int& top, int& advance)
{
    FT_UInt index = FT_Get_Char_Index(face, unicode);
    // Index 0 means that the face lacks the character. Going on would draw the face's
    // missing-glyph box instead.
    if (!index)
        return false;
    // Hinting has to suit the later render mode: the mono target fits outlines to whole pixels for
    // one-bit output.
    FT_Int32 load = bpp == 1 ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT;
    if (FT_Load_Glyph(face, index, load))
        return false;
    if (FT_Render_Glyph(face->glyph, bpp == 1 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL))
        return false;
    // The bitmap belongs to the face's glyph slot and the next load overwrites it, so the levels
    // are copied out here.
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.levels.assign(size_t(g.width) * size_t(g.height), 0);
    for (int y = 0; y < g.height; y++) {
        // Rows are stepped by pitch, not width, as they may be padded.
        const uint8_t* row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < g.width; x++) {
            uint8_t v;
            // Mono rows hold eight pixels a byte, leftmost in the highest bit: x = 10 reads byte 1
            // shifted by 5. Grey coverage of 0-255 is scaled to 0-15 with rounding: 128 gives
            // (1920 + 127) / 255 = 8.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] >> (7 - (x & 7))) & 1;
            else
                v = uint8_t((row[x] * 15 + 127) / 255);
            // Should a grey bitmap come back for a one-bit request, levels from 8 up count as set.
            if (bpp == 1 && bm.pixel_mode != FT_PIXEL_MODE_MONO)
                v = v >= 8;
            g.levels[size_t(y) * size_t(g.width) + size_t(x)] = v;
        }
    }
    left = face->glyph->bitmap_left;
    top = face->glyph->bitmap_top;
    // The advance is in 64ths of a pixel, and adding 32 rounds it to the nearest: 480 (7.5 pixels)
    // becomes 8.
    advance = int((face->glyph->advance.x + 32) >> 6);
    return true;
}

} // namespace

// The file is a 32-byte header, 11 bytes a character, 5 bytes a kerning pair, padding to a
// multiple of four, a 16-byte shape header and the pixels. For 111 one-bit glyphs of 8 x 8 without
// kerning, the character table ends at 1253, the shape starts at 1256, and two shelves of 64-byte
// rows make 2296 bytes in all.
std::vector<uint8_t> font_build(const FONTDESC& font)
{
    if (font.signature.size() != 4)
        throw std::runtime_error("font: signature must have four characters");
    if (font.bpp != 1 && font.bpp != 4)
        throw std::runtime_error("font: glyphs of 1 or 4 bits only");
    // A sorted copy leaves the caller's description alone, puts the character table in ascending
    // code order and makes duplicates neighbours, so one comparison finds them.
    std::vector<FONTGLYPH> glyphs = font.glyphs;
    std::sort(glyphs.begin(), glyphs.end(), [](const FONTGLYPH& a, const FONTGLYPH& b) { return a.code < b.code; });
    for (size_t i = 0; i < glyphs.size(); i++) {
        if (glyphs[i].code > 0xFFFF)
            throw std::runtime_error("font: character code above 16 bits");
        if (i && glyphs[i].code == glyphs[i - 1].code)
            throw std::runtime_error("font: character given twice");
        // Width and height are stored in one byte each, and the pixel loop below indexes levels
        // without a check, so its size must match exactly.
        if (glyphs[i].width < 0 || glyphs[i].width > 255 || glyphs[i].height < 0 || glyphs[i].height > 255 ||
            glyphs[i].levels.size() != size_t(glyphs[i].width) * size_t(glyphs[i].height))
            throw std::runtime_error("font: glyph size");
    }
    if (glyphs.size() > 0xFFFF)
        throw std::runtime_error("font: too many characters");

    // Shelves of glyphs in one image, at most 512 pixels wide.
    int shapewidth = 512;
    for (auto& g : glyphs)
        shapewidth = std::max(shapewidth, g.width);
    std::vector<std::pair<int, int>> at(glyphs.size());
    int x = 0, y = 0, shelf = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FONTGLYPH& g = glyphs[i];
        // Blank glyphs such as the space take no room in the image. Their position is never used
        // for pixels, since their size is zero.
        if (g.width == 0 || g.height == 0) {
            at[i] = {0, 0};
            continue;
        }
        // A glyph that would cross the right edge opens a new shelf below the tallest glyph of the
        // last one. With 8 x 8 glyphs, 64 fill a shelf and the 65th goes to x = 0, y = 8.
        if (x + g.width > shapewidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        at[i] = {x, y};
        x += g.width;
        shelf = std::max(shelf, g.height);
    }
    // y holds only the closed shelves, so the open one is added here.
    int shapeheight = y + shelf;
    if (shapeheight > 0x7FFF)
        throw std::runtime_error("font: glyph shape too tall");
    int rowbytes = (font.bpp * shapewidth + 7) / 8;

    size_t chartbl = 32, kerntbl = chartbl + 11 * glyphs.size();
    size_t shape = kerntbl + 5 * font.kerns.size();
    shape = (shape + 3) & ~size_t(3);
    size_t size = shape + 16 + size_t(rowbytes) * size_t(shapeheight);
    // The zero fill matters: padding and unset header bytes stay 0, and the pixels below are ORed
    // in.
    std::vector<uint8_t> b(size, 0);
    std::copy(font.signature.begin(), font.signature.end(), b.begin());
    put32(b, 4, uint32_t(size));
    put16(b, 8, uint32_t(font.version));
    put16(b, 10, uint32_t(glyphs.size()));
    put32(b, 12, font.flags);
    b[16] = uint8_t(signedbyte(font.centerx, "centre x"));
    b[17] = uint8_t(signedbyte(font.centery, "centre y"));
    b[18] = uint8_t(signedbyte(font.ascent, "ascent"));
    b[19] = uint8_t(signedbyte(font.descent, "descent"));
    put32(b, 20, uint32_t(chartbl));
    put32(b, 24, uint32_t(kerntbl));
    put32(b, 28, uint32_t(shape));
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FONTGLYPH& g = glyphs[i];
        size_t e = chartbl + 11 * i;
        put16(b, e, g.code);
        b[e + 2] = uint8_t(g.width);
        b[e + 3] = uint8_t(g.height);
        put16(b, e + 4, uint32_t(at[i].first));
        put16(b, e + 6, uint32_t(at[i].second));
        b[e + 8] = uint8_t(signedbyte(g.advance, "advance"));
        b[e + 9] = uint8_t(signedbyte(g.xoffset, "x offset"));
        b[e + 10] = uint8_t(signedbyte(g.yoffset, "y offset"));
    }
    for (size_t i = 0; i < font.kerns.size(); i++) {
        size_t e = kerntbl + 5 * i;
        put16(b, e, font.kerns[i].previous);
        put16(b, e + 2, font.kerns[i].code);
        b[e + 4] = uint8_t(signedbyte(font.kerns[i].value, "kerning"));
    }
    b[shape] = uint8_t(font.bpp == 1 ? 0x79 : 0x7A);
    put16(b, shape + 4, uint32_t(shapewidth));
    put16(b, shape + 6, uint32_t(shapeheight));
    uint8_t* pixels = b.data() + shape + 16;
    for (size_t i = 0; i < glyphs.size(); i++) {
        const FONTGLYPH& g = glyphs[i];
        for (int gy = 0; gy < g.height; gy++)
            for (int gx = 0; gx < g.width; gx++) {
                uint32_t v = g.levels[size_t(gy) * size_t(g.width) + size_t(gx)];
                int px = at[i].first + gx;
                uint8_t* row = pixels + size_t(at[i].second + gy) * size_t(rowbytes);
                if (font.bpp == 1) {
                    if (v)
                        row[px >> 3] |= uint8_t(0x80 >> (px & 7));
                } else {
                    // An even pixel takes the high half of its byte and an odd one the low half.
                    // Neighbouring glyphs can share a byte, so plain assignment would erase the
                    // edge of the one before.
                    row[px >> 1] |= uint8_t((px & 1) ? (v & 15) : (v & 15) << 4);
                }
            }
    }
    return b;
}

// Returns 1 when written and 0 on a failed check or write; the reason is lost, so call font_build
// directly where the message is needed.
int font_write(const char* path, const FONTDESC& font)
{
    try {
        DISC_writefile(path, font_build(font));
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string font_dejavupath(const std::string& face) { return "/usr/share/fonts/truetype/dejavu/" + face + ".ttf"; }

std::vector<uint32_t> font_cp437codes()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 256; c++)
        codes.push_back(c);
    return codes;
}

// Leaves out 0x7F to 0x9F, which are control codes in Latin-1, so 191 codes remain.
std::vector<uint32_t> font_latin1codes()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 256; c++)
        if (c < 0x7F || c >= 0xA0)
            codes.push_back(c);
    return codes;
}

// Codes above 255, and characters that the face lacks or fails to render, are skipped without an
// error, so the result may hold fewer glyphs than codes.
FONTDESC font_render(const std::string& path, int pixelheight, int bpp, const std::vector<uint32_t>& codes,
                     FONTCHARSET charset)
{
    FTLIB lib;
    FTFACE face(lib.lib, path);
    if (FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(pixelheight)))
        throw std::runtime_error("font: size " + std::to_string(pixelheight) + " refused");
    FONTDESC font;
    font.bpp = bpp;
    const FT_Size_Metrics& m = face.face->size->metrics;
    // Both metrics are in 64ths and rounded up, so that no part of the line is cut: 717 becomes
    // 12. FreeType's descender is negative below the baseline, hence the sign change.
    font.ascent = int((m.ascender + 63) >> 6);
    font.descent = int((-m.descender + 63) >> 6);
    for (uint32_t code : codes) {
        FONTGLYPH g;
        int left = 0, top = 0, advance = 0;
        // The range test comes first because the table has just 256 entries.
        uint32_t unicode = code > 255 ? 0 : charset == FONTCHARSET::latin1 ? code : cp437unicode[code];
        if (code > 255 || !renderglyph(face.face, unicode, bpp, g, left, top, advance))
            continue;
        g.code = code;
        g.advance = advance;
        g.xoffset = left;
        // FreeType counts top upwards from the baseline, while the offset counts down from the top
        // of the line: ascent 12 and top 9 give 3.
        g.yoffset = font.ascent - top;
        font.glyphs.push_back(std::move(g));
    }
    return font;
}

FONTDESC font_standard()
{
    // DejaVu Sans Mono Bold rendered in one bit, each glyph set into an
    // 8 x 8 cell with its baseline under row 6.
    FTLIB lib;
    FTFACE face(lib.lib, font_dejavupath("DejaVuSansMono-Bold"));
    if (FT_Set_Pixel_Sizes(face.face, 0, 9))
        throw std::runtime_error("font: size refused");
    FONTDESC font;
    font.signature = "FNTF";
    font.version = 100;
    font.bpp = 1;
    font.ascent = 0;
    font.descent = 10;
    constexpr int cell = 8, baseline = 7;
    // Covers codes 32 to 142 without gaps: a character that cannot be rendered keeps a blank cell.
    for (uint32_t code = 32; code < 32 + 111; code++) {
        FONTGLYPH g;
        g.code = code;
        g.width = g.height = cell;
        g.advance = cell;
        g.levels.assign(cell * cell, 0);
        FONTGLYPH r;
        int left = 0, top = 0, advance = 0;
        if (renderglyph(face.face, cp437unicode[code], 1, r, left, top, advance)) {
            int x0 = (cell - r.width) / 2, y0 = baseline - top;
            for (int y = 0; y < r.height; y++)
                for (int x = 0; x < r.width; x++) {
                    // Rows outside the cell are folded onto its edge row, so a descender reaching
                    // row 8 lands in row 7; columns outside are dropped. Only set pixels are
                    // written, so folding never erases any.
                    int cx = x0 + x, cy = std::clamp(y0 + y, 0, cell - 1);
                    if (cx >= 0 && cx < cell && r.levels[size_t(y) * size_t(r.width) + size_t(x)])
                        g.levels[size_t(cy) * cell + size_t(cx)] = 1;
                }
        }
        font.glyphs.push_back(std::move(g));
    }
    return font;
}

// The note is copied verbatim ahead of the include, so it must end with a newline.
std::string font_source(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& note)
{
    std::string s = note;
    s += "#include \"lib/gfx/font/" + name + ".h\"\n\n";
    // The font's 32-bit fields sit at multiples of four, and the alignment keeps them aligned in
    // memory too.
    s += "alignas(4) const uint8_t " + name + "[" + std::to_string(bytes.size()) + "] = {\n";
    for (size_t i = 0; i < bytes.size(); i++) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        s += (i % 16 == 0 ? "    " : " ") + std::string(hex);
        if (i % 16 == 15 || i + 1 == bytes.size())
            s += "\n";
    }
    s += "};\nconst int32_t " + name + "size = " + std::to_string(bytes.size()) + ";\n";
    return s;
}

namespace {
constexpr int FONT_TITLEDROP = 7;
}

std::vector<uint8_t> font_gamefile(const std::string& name) { return font_build(font_gamedesc(name)); }

// Case and the ".ffn" ending do not matter: "HELV12.FFN" gives family "helv" and size 12. An
// unknown family throws.
FONTDESC font_gamedesc(const std::string& name)
{
    std::string n;
    for (char c : name)
        n += char(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() > 4 && n.substr(n.size() - 4) == ".ffn")
        n.resize(n.size() - 4);
    size_t digits = n.find_first_of("0123456789");
    std::string family = n.substr(0, digits);
    int size = digits == std::string::npos ? 0 : std::atoi(n.c_str() + digits);
    // Families of the game's font names and the DejaVu face standing in.
    static const std::map<std::string, std::pair<std::string, int>> faces = {
        {"begoth", {"DejaVuSans-Bold", 0}},   {"broadb", {"DejaVuSerif-Bold", 0}}, {"helv", {"DejaVuSans", 0}},
        {"slick", {"DejaVuSans", 0}},         {"small", {"DejaVuSans", 9}},        {"jnumbig", {"DejaVuSans-Bold", 30}},
        {"jnummed", {"DejaVuSans-Bold", 15}},
    };
    auto f = faces.find(family);
    if (f == faces.end())
        throw std::runtime_error("font: no face for " + name);
    // A nonzero size in the table overrides the digits, so "small" needs none. Other families
    // without digits still have size 0 and fail the range check below.
    if (f->second.second)
        size = f->second.second;
    if (size < 4 || size > 96)
        throw std::runtime_error("font: no size in " + name);
    // The screens print their titles in broadb13 three pixels above the
    // top of the title bar, and only the bar's box reaches the screen: a
    // plain bold face set lower in its line puts the letters inside the bar.
    const bool titlefont = n == "broadb13";
    FONTDESC font = font_render(font_dejavupath(titlefont ? "DejaVuSans-Bold" : f->second.first), size, 4,
                                font_latin1codes(), FONTCHARSET::latin1);
    if (titlefont) {
        for (FONTGLYPH& g : font.glyphs)
            g.yoffset += FONT_TITLEDROP;
        // The ascent grows with the offsets, so each glyph keeps its height above the baseline and
        // the baseline itself moves down.
        font.ascent += FONT_TITLEDROP;
    }
    font.signature = "FNTF";
    return font;
}

int font_textwidth(const FONTDESC& font, const std::string& latin1)
{
    // As the game measures: each character's advance and its kerning
    // against the one before.
    int width = 0;
    uint32_t previous = 0;
    for (unsigned char c : latin1) {
        for (const FONTGLYPH& g : font.glyphs)
            if (g.code == c) {
                for (const FONTKERNPAIR& k : font.kerns)
                    if (k.code == c && k.previous == previous) {
                        width += k.value;
                        break;
                    }
                width += g.advance;
                break;
            }
        // A character without a glyph adds no width but still counts as the one before, so its
        // neighbours are not kerned against each other.
        previous = c;
    }
    return width;
}

} // namespace kova
