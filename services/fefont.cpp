/*
 * Keeps prepared copies of the text state, so that a change of font or colour is a copy into
 * currentfont. FEFONT_set_font looks a font up in a small cache and builds a record on a miss;
 * FEFONT_set_colour copies a ramp's colours and points currentfont at its blend table. Records
 * must be reserved before a font is set. Ramps must be set up and then filled for the palette in
 * force, and filled again whenever that palette changes.
 */
#include "services/fefont.h"

#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "services/fepal.h"
#include "services/feui.h"

namespace kova {

const void* pfnt_tbl[FEFONT_MAXFONTS];
FONT* pfnt_lut[FEFONT_MAXFONTS];
int32_t pfnt_cnt;
const void* lastfnt;
FCOLTBL_t coltbl[FEFONT_RAMPS];
int32_t lastcol = -1;
uint32_t ctable_rgbval[9] = {0x3F3F3F, 0x3F3F00, 0x003919, 0x0D333F, 0x292C21, 0x3F3114, 0, 0x292C21, 0xFF0000};

namespace {

constexpr uint32_t fefontstandard[8] = {0x3F3F3F, 0x3F3F00, 0x003919, 0x0D333F, 0x292C21, 0x3F3114, 0, 0x292C21};

// The text state's own draw table, given back when the ramps go.
uint8_t* fefontowndrawtbl;

uint32_t fefontch(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

} // namespace

// Records already reserved are cleared and used again, so a second call reserves nothing new. The
// prepared fonts are forgotten either way.
void FEFONT_init_font_tables()
{
    for (int i = 0; i < FEFONT_MAXFONTS; i++) {
        systemtask(0);
        if (!pfnt_lut[i])
            pfnt_lut[i] = static_cast<FONT*>(reservememadr("fnt tab", int32_t(sizeof(FONT)), 0));
        std::memset(pfnt_lut[i], 0, sizeof(FONT));
    }
    FEFONT_reset_font_tables();
}

void FEFONT_purge_font_tables()
{
    for (FONT*& record : pfnt_lut) {
        if (record)
            purgememadr(record);
        record = nullptr;
    }
    FEFONT_reset_font_tables();
}

void FEFONT_reset_font_tables()
{
    for (const void*& font : pfnt_tbl)
        font = nullptr;
    pfnt_cnt = 0;
    lastfnt = nullptr;
}

void FEFONT_set_font(const void* font)
{
    // The library's own setfont may have put another font in place since:
    // the last font set here counts only while it is still the current one.
    if (font == lastfnt && currentfont.fontfile == static_cast<const uint8_t*>(font))
        return;
    lastfnt = font;
    for (int i = 0; i < pfnt_cnt; i++) {
        if (pfnt_tbl[i] == font) {
            FEFONT_copy_font_tbl(pfnt_lut[i]);
            return;
        }
    }
    // A full cache starts again: the fonts in use are prepared anew when set.
    if (pfnt_cnt >= FEFONT_MAXFONTS) {
        for (const void*& f : pfnt_tbl)
            f = nullptr;
        pfnt_cnt = 0;
    }
    if (!pfnt_lut[pfnt_cnt])
        assertmessage("FEFONT_set_font - FONT TABLES NOT RESERVED");
    // FEFONT_build_font_table raises pfnt_cnt itself, so the slot is noted first; reading pfnt_cnt
    // afterwards would copy the record behind the new one.
    int slot = pfnt_cnt;
    pfnt_tbl[slot] = font;
    FEFONT_build_font_table(font, pfnt_lut[slot]);
    FEFONT_copy_font_tbl(pfnt_lut[slot]);
}

void FEFONT_build_font_table(const void* font, FONT* record)
{
    const uint8_t* f = static_cast<const uint8_t*>(font);
    const FONTFILEHEADER* h = reinterpret_cast<const FONTFILEHEADER*>(f);
    // The tables and glyphs must lie within the loaded font.
    int64_t size = fontsize(h);
    // A font inside a known memory block may not claim more bytes than lie between its start and
    // the block's end; the -1 then fails the test below. Otherwise the size from the font's own
    // header is the only limit.
    if (MEMBLOCK* b = findcontainingmemblockz(f)) {
        if (size > getblockadr(b) + getblocklen(b) - f)
            size = -1;
    }
    if (size < FONTHEADERSIZE || size > INT32_MAX || !checkfont(f, int32_t(size)))
        assertmessage("FEFONT_build_font_table - CORRUPT FONT");
    FONT& r = *record;
    r.version = 100;
    r.centerx = fontcenterx(h);
    r.centery = fontcentery(h);
    r.ascent = fontascent(h);
    r.descent = fontdescent(h);
    r.maxheight = r.yinc = r.ascent + r.descent;
    r.antialias = 1;
    r.num = fontnum(h);
    r.fontfile = f;
    r.chartbl = reinterpret_cast<const CHARENTRY*>(f + fontchartbl(h));
    r.shape = reinterpret_cast<const SHAPE*>(f + fontshape(h));
    r.bpp = shapetypetobpp[shapetypebyte(r.shape) & 0x7F];
    // Rounded up to whole bytes: a shape 5 pixels wide at 4 bits takes 20 bits, and (20 + 7) / 8
    // gives 3.
    r.rowbytes = (r.bpp * shapewidth(r.shape) + 7) / 8;
    // Any one of three signs is enough: the header's encoding flag, more than 255 glyphs, or a
    // first 16-bit value after the header above 255. The size test keeps that last read inside the
    // font.
    bool shiftjis = (fontflags(h) & FONT_ENCODING) == FONT_SHIFTJIS || r.num > 255 ||
        (size >= FONTHEADERSIZE + 2 && getle16(f + FONTHEADERSIZE) > 255);
    r.decoder = shiftjis ? decodeshiftjis : decodeansi;
    r.blitter = r.bpp == 1 ? fortext1 : aatext4;
    r.adjuster = nullptr;
    pfnt_cnt++;
}

// Copies field by field because forecolour, backcolour, colourtbl and drawtbl must stay: the
// selected ramp then survives a change of font.
void FEFONT_copy_font_tbl(const FONT* record)
{
    FONT& c = currentfont;
    c.version = record->version;
    c.centerx = record->centerx;
    c.centery = record->centery;
    c.ascent = record->ascent;
    c.descent = record->descent;
    c.maxheight = record->maxheight;
    c.yinc = record->yinc;
    c.num = record->num;
    c.antialias = record->antialias;
    c.fontfile = record->fontfile;
    c.shape = record->shape;
    c.chartbl = record->chartbl;
    c.bpp = record->bpp;
    c.rowbytes = record->rowbytes;
    c.decoder = record->decoder;
    c.blitter = record->blitter;
    c.drawtblsize = DRAWTBLSIZE;
    c.adjuster = nullptr;
}

void FEFONT_init_text_draw(FONT* record)
{
    record->blitter = record->bpp == 1 ? fortext1 : record->antialias ? aatext4 : fortext4;
}

void FEFONT_setup_ctables()
{
    for (FCOLTBL_t& ramp : coltbl) {
        if (!ramp.drawtbl)
            ramp.drawtbl = static_cast<uint8_t*>(reservememadr("draw tbl", DRAWTBLSIZE, 0));
        std::memset(ramp.drawtbl, 0, DRAWTBLSIZE);
    }
    lastcol = -1;
}

void FEFONT_purge_ctables()
{
    for (FCOLTBL_t& ramp : coltbl) {
        // currentfont gets its own table back before the ramp's is freed; otherwise later text
        // would be drawn through freed memory.
        if (ramp.drawtbl && currentfont.drawtbl == ramp.drawtbl)
            currentfont.drawtbl = fefontowndrawtbl;
        if (ramp.drawtbl)
            purgememadr(ramp.drawtbl);
        ramp = FCOLTBL_t{};
    }
    fefontowndrawtbl = nullptr;
    lastcol = -1;
}

void FEFONT_init_ctables()
{
    // Only the first eight words are put back; the ninth keeps whatever was last stored there. The
    // loop fills ramps 0 to 8 and leaves ramp 9 to FEFONT_text_colour.
    std::memcpy(ctable_rgbval, fefontstandard, sizeof fefontstandard);
    for (int i = 0; i < 9; i++) {
        systemtask(0);
        FEFONT_set_text_colour(&coltbl[i], FEUI_getcolour(ctable_rgbval[i]), getcolour(0xFF000000));
    }
    // A font still drawing through a ramp's table takes that ramp's new
    // colours: the library rebuilds the table from the font's colours when a
    // saved font is restored, and the old ones are of the palette before.
    FONT& c = currentfont;
    for (const FCOLTBL_t& r : coltbl)
        if (r.drawtbl && c.drawtbl == r.drawtbl) {
            c.forecolour = r.fcolour;
            c.backcolour = r.bcolour;
            std::memcpy(c.colourtbl, r.colourtbl, sizeof c.colourtbl);
        }
    lastcol = -1;
}

void FEFONT_set_colour(int32_t ramp)
{
    if (ramp == lastcol || ramp < 0 || ramp >= FEFONT_RAMPS)
        return;
    lastcol = ramp;
    const FCOLTBL_t& r = coltbl[ramp];
    FONT& c = currentfont;
    bool owned = false;
    // Only a table that belongs to no ramp is remembered as the text state's own. On a change from
    // ramp 3 to ramp 4, currentfont holds ramp 3's table, and saving that would lose the real one.
    for (const FCOLTBL_t& t : coltbl)
        owned = owned || (t.drawtbl && c.drawtbl == t.drawtbl);
    if (!owned)
        fefontowndrawtbl = c.drawtbl;
    c.forecolour = r.fcolour;
    c.backcolour = r.bcolour;
    c.drawtbl = r.drawtbl;
    std::memcpy(c.colourtbl, r.colourtbl, sizeof c.colourtbl);
}

int32_t FEFONT_get_colour() { return lastcol; }

void FEFONT_set_text_colour(FCOLTBL_t* ramp, uint32_t foreground, uint32_t background)
{
    ramp->fcolour = foreground;
    ramp->bcolour = background;
    uint32_t f = getargb(foreground), b = getargb(background);
    for (uint32_t i = 0; i < 16; i++) {
        // Level i takes 15 - i sixteenths of the background and i of the foreground: at level 8,
        // 252 over 0 gives 252 * 8 / 16 = 126, with 128 in the top byte.
        auto mix = [&](int shift) { return (fefontch(b, shift) * (15 - i) + fefontch(f, shift) * i) / 16; };
        ramp->colourtbl[i] = getcolour((16 * i) << 24 | mix(16) << 16 | mix(8) << 8 | mix(0));
    }
    if (ramp->drawtbl)
        FEFONT_pc_text_table(foreground, ramp->drawtbl);
}

void FEFONT_text_colour(uint32_t foreground, uint32_t background)
{
    FEFONT_set_text_colour(&coltbl[9], foreground, background);
    // Ramp 9 may already be selected; without the -1, FEFONT_set_colour would return before
    // copying its new colours.
    lastcol = -1;
    FEFONT_set_colour(9);
}

void FEFONT_pc_text_table(uint32_t foreground, uint8_t* drawtbl)
{
    uint32_t f = getargb(foreground);
    uint32_t words[16];
    // The channels are multiplied by the level in advance: at level 8 the alpha is 136 and a
    // channel of 252 becomes 252 * 8 / 15 = 134.
    for (uint32_t i = 0; i < 16; i++)
        words[i] = (255 * i / 15) << 24 | (fefontch(f, 16) * i / 15) << 16 | (fefontch(f, 8) * i / 15) << 8 |
            (fefontch(f, 0) * i / 15);
    for (int i = 0; i < 16; i++)
        putle32(drawtbl + 4 * i, words[i]);
    if (currentwindow.wbpp <= 8)
        FEFONT_pctextcolourtable(words, drawtbl + 64);
}

void FEFONT_pctextcolourtable(const uint32_t* words, uint8_t* output)
{
    // Row i, column p holds what palette entry p becomes under level i. With alpha 136 and a word
    // channel of 134, an entry's 100 adds 100 * 119 / 255 = 46, which makes 180. At alpha 255
    // nothing of the entry remains; at alpha 0 its own colour is looked up.
    for (int i = 0; i < 16; i++) {
        uint32_t w = words[i], a = w >> 24;
        for (uint32_t p = 0; p < 256; p++) {
            uint32_t q = currentpalette[p];
            auto mix = [&](int shift) {
                uint32_t v = fefontch(w, shift) + fefontch(q, shift) * (255 - a) / 255;
                return v > 255 ? 255u : v;
            };
            output[i * 256 + p] = uint8_t(getcolour(a << 24 | mix(16) << 16 | mix(8) << 8 | mix(0)));
        }
    }
}

// Unlike FEFONT_purge_ctables, this leaves currentfont.drawtbl as it is, even when it points at a
// ramp's table.
void FEFONT_reset()
{
    for (FONT*& record : pfnt_lut)
        record = nullptr;
    for (FCOLTBL_t& ramp : coltbl)
        ramp = FCOLTBL_t{};
    FEFONT_reset_font_tables();
    fefontowndrawtbl = nullptr;
    lastcol = -1;
    FEDRAW_setdefaultcolours();
}

} // namespace kova
