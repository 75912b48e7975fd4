// Font styles and text colour ramps: each font's text state prepared once,
// and ten colour ramps with their own blend tables, so that switching the
// font or the colour of the front end's text is a copy.
#pragma once
#include <cstdint>

#include "lib/gfx/font/font.h"

namespace kova {

constexpr int32_t FEFONT_MAXFONTS = 20;
constexpr int32_t FEFONT_RAMPS = 10;

struct FCOLTBL_t {
    uint32_t fcolour;
    uint32_t bcolour;
    uint32_t colourtbl[16];
    uint8_t* drawtbl; // 16 ARGB words, then the 16 x 256 blend table
};

extern const void* pfnt_tbl[FEFONT_MAXFONTS];
extern FONT* pfnt_lut[FEFONT_MAXFONTS];
extern int32_t pfnt_cnt;
extern const void* lastfnt;
extern FCOLTBL_t coltbl[FEFONT_RAMPS];
extern int32_t lastcol;
// The nine standard text colours as 6-bit words (red in bits 16-23).
extern uint32_t ctable_rgbval[9];

void FEFONT_init_font_tables();
void FEFONT_purge_font_tables();
void FEFONT_reset_font_tables();
void FEFONT_set_font(const void* font);
void FEFONT_build_font_table(const void* font, FONT* record);
void FEFONT_copy_font_tbl(const FONT* record);
void FEFONT_init_text_draw(FONT* record);
void FEFONT_setup_ctables();
void FEFONT_purge_ctables();
void FEFONT_init_ctables();
void FEFONT_set_colour(int32_t ramp);
int32_t FEFONT_get_colour();
void FEFONT_set_text_colour(FCOLTBL_t* ramp, uint32_t foreground, uint32_t background);
void FEFONT_text_colour(uint32_t foreground, uint32_t background);
void FEFONT_pc_text_table(uint32_t foreground, uint8_t* drawtbl);
void FEFONT_pctextcolourtable(const uint32_t* words, uint8_t* output);

// Forget every table without freeing (tests).
void FEFONT_reset();

} // namespace kova
