// Bitmap fonts and the text state: font files ("FNTF", "FNT3", "FNTP",
// "FNTS", "FNTU"), the current font and its colours, character look-up,
// decoding (single-byte or Shift-JIS), kerning and the glyph drawers.
#pragma once
#include <cstdint>

#include "lib/gfx/font/standfont.h"
#include "lib/gfx/shape.h"
#include "lib/sys/bytes.h"

namespace kova {

// Font file layout (little-endian): a 32-byte header, the character table
// (11-byte entries sorted by code), a kerning table and the glyph shape.
constexpr int32_t FONTHEADERSIZE = 32;
constexpr int32_t CHARENTRYSIZE = 11;
constexpr int32_t KERNSIZE = 5;

struct FONTFILEHEADER {
    uint8_t raw[FONTHEADERSIZE];
};
inline uint32_t fontsize(const FONTFILEHEADER* h) { return getle32(h->raw + 4); }
inline int fontversion(const FONTFILEHEADER* h) { return int(getle16(h->raw + 8)); }
inline int fontnum(const FONTFILEHEADER* h) { return int(getle16(h->raw + 10)); }
inline uint32_t fontflags(const FONTFILEHEADER* h) { return getle32(h->raw + 12); }
inline int fontcenterx(const FONTFILEHEADER* h) { return int8_t(h->raw[16]); }
inline int fontcentery(const FONTFILEHEADER* h) { return int8_t(h->raw[17]); }
inline int fontascent(const FONTFILEHEADER* h) { return int8_t(h->raw[18]); }
inline int fontdescent(const FONTFILEHEADER* h) { return int8_t(h->raw[19]); }
inline uint32_t fontchartbl(const FONTFILEHEADER* h) { return getle32(h->raw + 20); }
inline uint32_t fontkerntbl(const FONTFILEHEADER* h) { return getle32(h->raw + 24); }
inline uint32_t fontshape(const FONTFILEHEADER* h) { return getle32(h->raw + 28); }
// Encoding bits of the flags; 2 is Shift-JIS.
constexpr uint32_t FONT_ENCODING = 0x30000, FONT_SHIFTJIS = 0x20000;

struct CHARENTRY {
    uint8_t raw[CHARENTRYSIZE];
};
inline uint32_t charcode(const CHARENTRY* c) { return getle16(c->raw); }
inline int charwidth(const CHARENTRY* c) { return c->raw[2]; }
inline int charheight(const CHARENTRY* c) { return c->raw[3]; }
inline int charx(const CHARENTRY* c) { return int(getle16(c->raw + 4)); }
inline int chary(const CHARENTRY* c) { return int(getle16(c->raw + 6)); }
inline int charadvance(const CHARENTRY* c) { return int8_t(c->raw[8]); }
inline int charxoffset(const CHARENTRY* c) { return int8_t(c->raw[9]); }
inline int charyoffset(const CHARENTRY* c) { return int8_t(c->raw[10]); }

// A kerning pair: previous code, code, value (5 bytes).
struct KERN {
    uint8_t raw[KERNSIZE];
};
inline uint32_t previouscode(const KERN* k) { return getle16(k->raw); }
inline uint32_t kerncode(const KERN* k) { return getle16(k->raw + 2); }
inline int kernvalue(const KERN* k) { return int8_t(k->raw[4]); }
inline KERN makekern(uint32_t previous, uint32_t code, int value)
{
    KERN k;
    putle16(k.raw, previous);
    putle16(k.raw + 2, code);
    k.raw[4] = uint8_t(int8_t(value));
    return k;
}

// Glyph drawer: the glyph's rectangle (sx, sy, width, height) of the glyph
// shape drawn with its top-left at (x, y).
using GLYPHDRAWER = void (*)(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width,
                             int32_t height, int32_t rowbytes);
using TEXTHOOK = void (*)();
// Next character code of a string (0 at its end), advancing the pointer.
using TEXTDECODER = uint32_t (*)(const uint8_t** string);
// A shift of character 'index' of the string before it is drawn.
using TEXTADJUSTER = void (*)(const uint8_t* string, int32_t index, int32_t* dx, int32_t* dy);

// The whole text state; callers save and restore it whole (savefont,
// restorefont). Colours are colour values of the current window.
struct FONT {
    int32_t textx, texty;
    int32_t centerx, centery;
    int32_t bpp;
    int32_t antialias; // 1 anti-aliased, 0 ramp colours
    int32_t ascent, descent;
    int32_t maxheight;
    int32_t yinc;
    uint32_t forecolour, backcolour;
    uint32_t colourtbl[16];
    int32_t num;
    int32_t rowbytes;
    int32_t version; // 100 once a font is set
    const uint8_t* fontfile;
    const CHARENTRY* chartbl;
    const SHAPE* shape;
    uint8_t* drawtbl; // 16 ARGB words, then the 16 x 256 blend table
    int32_t drawtblsize;
    GLYPHDRAWER blitter;
    TEXTHOOK blitbegin, blitend;
    TEXTDECODER decoder;
    TEXTADJUSTER adjuster;
    int32_t numkerns;
    const KERN* kerntable;
    int32_t usecolourtbl;
};

constexpr int32_t DRAWTBLSIZE = 4160;

extern FONT currentfont;
// Draw a box for characters the font has no glyph for.
extern int32_t showmissingcharacters;

// 1 when a font file of that many bytes is sound: tables and glyph
// rectangles within the file and the glyph shape, glyphs of 1 or 4 bits.
int checkfont(const void* font, int32_t size);

void inittextman();
void restoretextman();
void setfont(const void* font);
void savefont(FONT* copy);
void restorefont(const FONT* copy);
void textposition(int32_t x, int32_t y);
void settextmode(int32_t mode);
int32_t gettextmode();
int32_t fontheight();
void textcolour(uint32_t foreground, uint32_t background);

const CHARENTRY* getcharacter(uint32_t code);
const CHARENTRY* textbsearch(uint32_t code, const void* table, int32_t count, int32_t entrysize);
int32_t kern(uint32_t code, uint32_t previous);
uint32_t decodeansi(const uint8_t** string);
uint32_t decodeshiftjis(const uint8_t** string);
uint32_t remapshiftjiscode(uint32_t code);

void inittextdraw();
void updatetextdraw();
void restoretextdraw();
void pctexttable(uint32_t foreground);
void pctextcolourtable(const uint32_t* words, uint8_t* output);

void fortext1(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
              int32_t rowbytes);
void fortext4(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
              int32_t rowbytes);
// One row of 4-bit glyph pixels blended over an 8-bit row through a blend
// table (level x 256 + pixel).
void blittext(uint8_t* destination, const uint8_t* glyphrow, int32_t sx, int32_t width, const uint8_t* blend);
void aatext4(int32_t x, int32_t y, const SHAPE* shape, int32_t sx, int32_t sy, int32_t width, int32_t height,
             int32_t rowbytes);

// No font chosen, as the program starts.
void fontreset();

} // namespace kova
