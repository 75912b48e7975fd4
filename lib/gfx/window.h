// Windows: pixel surfaces addressed through row and column tables, with a
// clip rectangle (min inclusive, max exclusive). Every drawing routine draws
// into currentwindow, a copy of the selected window's record.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/sys/memman.h"

namespace kova {

struct WINDOW {
    int32_t wwidth;
    int32_t wheight;
    int32_t minx;
    int32_t miny;
    int32_t maxx;
    int32_t maxy;
    uint8_t wbpp;
    uint8_t type;
    int32_t wbytes;
    int32_t wram;
    int32_t* wrowtbl;
    uint8_t* wshape;
    int32_t* wbpptbl;
};

extern WINDOW currentwindow;
extern WINDOW screenwindow;
// Times the screen itself became the current window (drawing straight onto
// it): a zone flip then knows its zones may not be all that changed there.
extern uint32_t screenselects;
// Called with a window about to be removed, its pixels given up (the text
// drawers forget the texts drawn on it).
extern void (*windowremovehook)(const WINDOW* w);

// The row table space: words holding segments of [entry count, user count,
// entries...]; the tables handed out are the entries of a segment.
using ROWTBL = int32_t;
extern ROWTBL* rowtblstart;
extern ROWTBL* rowtblend;
extern int32_t rowspace;

// A window's pixels drawn as a shape (created windows carry a shape header).
inline SHAPE* windowshape(const WINDOW* w) { return reinterpret_cast<SHAPE*>(w->wshape); }
// Effective depth: 15 counts as 16.
inline int effectivebpp(int bpp) { return (bpp + 1) & ~1; }

MEMBLOCK* createwindowblocka(int32_t width, int32_t height, int32_t bpp, uint32_t flags, int abortflag);
MEMBLOCK* createwindowblock(int32_t width, int32_t height, int32_t bpp, uint32_t flags);
MEMBLOCK* createwindowblockz(int32_t width, int32_t height, int32_t bpp, uint32_t flags);
WINDOW* createwindowadra(int32_t width, int32_t height, int32_t bpp, uint32_t flags, int abortflag);
WINDOW* createwindowadr(int32_t width, int32_t height, int32_t bpp, uint32_t flags);
WINDOW* createwindowadrz(int32_t width, int32_t height, int32_t bpp, uint32_t flags);
WINDOW* windowdefadra(int32_t width, int32_t height, uint32_t flags, int abortflag);
WINDOW* windowdefadr(int32_t width, int32_t height, uint32_t flags);
WINDOW* windowdefadrz(int32_t width, int32_t height, uint32_t flags);
void removewindow(WINDOW* w);

int window(const WINDOW* w);
int windowa(const WINDOW* w, int abortflag);
int windowz(const WINDOW* w);
void displaywindow();
void savewindow(WINDOW* buffer);
void restorewindow(const WINDOW* buffer);
void setclip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void resetclip();
void setclipwindow(WINDOW* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void resetclipwindow(WINDOW* w);
void clearwindow(uint32_t colour);
int checkwindowa(const WINDOW* w, int abortflag);
int checkwindow(const WINDOW* w);
int checkwindowz(const WINDOW* w);

void initrow();
void setrowtbl(int32_t* start, int32_t words);
void restorerow();
int32_t* addrow(int32_t base, int32_t step, int32_t shift, int32_t count);
void removerow(int32_t* table);

// Forgets the windows and the row table, as the program starts.
void windowreset();

} // namespace kova
