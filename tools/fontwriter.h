// Font files (".ffn"): a 32-byte header, the character table, a kerning
// table and one glyph shape of 1 or 4 bits per pixel (4-bit rows high
// nibble first, 1-bit rows most significant bit first). Glyphs come from the
// fonts Debian ships (DejaVu), rendered with FreeType for the characters of
// code page 437; the same renderer makes the library's built-in font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

struct FONTGLYPH {
    uint32_t code = 0;
    int width = 0, height = 0;
    int advance = 0;
    int xoffset = 0, yoffset = 0; // from the pen (the top-left of the line)
    std::vector<uint8_t> levels; // width x height: 0/1 (1 bit) or 0-15 (4 bits)
};

struct FONTKERNPAIR {
    uint32_t previous = 0, code = 0;
    int value = 0;
};

struct FONTDESC {
    std::string signature = "FNTF"; // FNTF, FNT3, FNTP, FNTS or FNTU
    int version = 100;
    int bpp = 4; // 1 or 4
    uint32_t flags = 0;
    int centerx = 0, centery = 0;
    int ascent = 0, descent = 0;
    std::vector<FONTGLYPH> glyphs; // any order; written sorted by code
    std::vector<FONTKERNPAIR> kerns;
};

// Unicode of each code page 437 character (0-255).
extern const uint16_t cp437unicode[256];

// The whole file. Throws std::runtime_error when the glyphs do not fit the
// format (codes above 16 bits, advances or offsets beyond a signed byte).
std::vector<uint8_t> font_build(const FONTDESC& font);
// Written whole to a temporary name, then renamed. Returns 1 on success.
int font_write(const char* path, const FONTDESC& font);

// Where Debian keeps a DejaVu face ("DejaVuSans-Bold" etc.).
std::string font_dejavupath(const std::string& face);
// Character sets of the codes a font holds: the PC's code page 437 (the
// library's built-in font) or Latin-1 (the game's own fonts).
enum class FONTCHARSET { cp437, latin1 };

// The characters 'codes' of a TrueType face rendered at a pixel height: 4
// bits anti-aliased, or 1 bit. Characters the face has no glyph for are left
// out. Throws std::runtime_error when FreeType fails.
FONTDESC font_render(const std::string& path, int pixelheight, int bpp, const std::vector<uint32_t>& codes,
                     FONTCHARSET charset = FONTCHARSET::cp437);
// Code page 437 from the space to 255.
std::vector<uint32_t> font_cp437codes();
// Latin-1's printable characters: the space to 7Eh and A0h to FFh.
std::vector<uint32_t> font_latin1codes();

// The built-in font: 111 characters from the space, 8 x 8 glyphs of 1 bit,
// advance 8, ascent 0, descent 10, version 100, "FNTF".
FONTDESC font_standard();
// C++ source holding a font file as the array 'name' (and nameSIZE).
std::string font_source(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& note);

// A font file of the game (Latin-1) by its name ("begoth16.ffn", "helv12.ffn", ...):
// the face by the family the name starts with, the pixel height from its
// digits. Throws std::runtime_error for a name it does not know.
std::vector<uint8_t> font_gamefile(const std::string& name);
// The same font before it is packed into its file.
FONTDESC font_gamedesc(const std::string& name);
// The width in pixels the game gives a Latin-1 text in that font.
int font_textwidth(const FONTDESC& font, const std::string& latin1);

} // namespace kova
