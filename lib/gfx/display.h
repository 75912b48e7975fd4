// Display modes, the hidden page and page flipping, bank switching, the
// hardware palette, and the saved text screen and video mode.
#pragma once
#include <cstdint>

#include "lib/gfx/window.h"
#include "platform/video.h"

namespace kova {

extern int32_t grmode; // 0 none, 1 VGA mode 13h, 8 VESA
extern int32_t screenwidth, screenheight, screenbpp;
extern int32_t screenvisiblex, screenvisibley, screenvisiblew, screenvisibleh;
extern WINDOW* hiddenpage;
extern int32_t palseq;
extern WINDOW* currentwindowptr;
extern int (*hwinitgraphics)(int width, int height, int bpp);

// Mode table: width, height, bits per pixel, mode number.
extern const int32_t gmodelist[21][4];

extern int enablelinear;
constexpr int grflinear = 0x4000;
constexpr int grfbank = 0;
extern uint8_t* vesadata;

extern int videoboardtype;
extern int bankselgranshift;
extern uint8_t currentbanksel;
extern int32_t screenbankseltbl[80];

extern uint32_t currentpalette[256];
extern uint32_t vgapalettemask;
extern int vgapaletteshift;
extern void (*getpalettefn)(int first, int count, uint8_t* destination);

extern int32_t oldvideomode;

int initgraphics(int width, int height, int bpp);
void pageflip();
// The whole of `page` (a window of the screen's size and type, placed at 0,0)
// copied onto the screen and shown in one pass, with the screen selected.
// Returns 0, having done nothing, where the screen cannot take it so (banked,
// clipped, another depth): the caller then copies and refreshes itself.
// With `bands`, only their rows are copied: the caller knows the rest of the
// screen holds the page's picture already.
int flipwhole(const WINDOW* page, const VIDEOROWS* bands = nullptr, int count = 0);
void hiddenwindow();
// Makes `w` the hidden page, as if its whole picture were copied onto the
// page, and returns the window that was the page (the caller's to keep or
// remove). Only a window of the page's size, depth and rows, with the page
// unclipped, can be taken so; otherwise nothing changes and it returns
// nullptr, and the caller copies.
WINDOW* swaphiddenpage(WINDOW* w);
int whichpage();
int whichwindow();
void clearscreen(uint32_t colour);

void setpalette(int first, int count, const uint8_t* rgb);
void vgapalette(int first, int count, const uint8_t* rgb);
void getpalette(int first, int count, uint8_t* destination);
void getvgapalette(int first, int count, uint8_t* destination);

void banksel_(int bank);
void banksel(int bank);
int modeset(int mode);
void modeset7(int mode);
void vesasetdisplaystart(int column, int row);
void vesasetdisplaybanksel(int windownumber, int bank);
int getvesamodeinfo(int mode, uint8_t* buffer);
int modeavail(int mode);
int32_t modequality(int index, int width, int height, int depth);
int32_t weight(int32_t value, int32_t reference, int32_t k);
int setgraphicsmode(int index);
uint8_t* DPMI_mapPhysicalToLinear(uint32_t physical, uint32_t size);
void setrowbytes(WINDOW* w, int32_t pitch);

void savevideo();
void restorevideo();
void getvgainfo(int32_t* info);
void setvgainfo(const int32_t* info);
int sanitycheckinfo(const int32_t* info);
void* savetextscreen();
void restoretextscreen(void* block);
int detectwindows();

// Forgets the mode, the screen, the palette and the saved text mode, as the
// program finds them at start-up.
void displayreset();

} // namespace kova
