// Front-end files and text: the data, art and write directories, the
// loaders of packed data and art ("pog" files), the background picture and
// its full-screen show, and the text helpers of the screens (centred and
// shadowed text, text fitted to a width or placed in a panel or a button,
// one key of a text-entry field, word wrapping and the message box).
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

constexpr int32_t FEDRAW_WRAPLINES = 15;
constexpr int32_t FEDRAW_WRAPLINESIZE = 100;
constexpr int32_t FEDRAW_NAMESIZE = 80;

// The lines of the last FEDRAW_wraptext.
extern char FEDRAW_wrapbuffer[FEDRAW_WRAPLINES][FEDRAW_WRAPLINESIZE];
// The loaded background picture file, or null.
extern SHAPEFILE* FEDRAW_background;

// Paths and loaders.
char* FEDRAW_datapath(const char* name);
char* FEDRAW_artpath(const char* name);
char* FEDRAW_datapath2(const char* name);
void* FEDRAW_loaddata(const char* path, uint32_t flags);
void* FEDRAW_loadart(const char* name, SHAPE** entries, int32_t count, uint32_t flags);
void* FEDRAW_loadlangart(const char* name, SHAPE** entries, int32_t count, uint32_t flags);
void* FEDRAW_loadartname(const char* name, SHAPE** entries, int32_t count, uint32_t flags);
void* FEDRAW_loadartraw(const char* name, SHAPE** entries, int32_t count, uint32_t flags);
void FEDRAW_archiveentries(void* file, SHAPE** entries, int32_t count);
void* FEDRAW_freeblock(void* address);
int32_t FEDRAW_freeandclear(void* address, void** array, int32_t count);
int32_t FEDRAW_freenothing(int32_t value);
int32_t FEDRAW_freenothing2(int32_t value);
WINDOW* FEDRAW_backwindow();
int FEDRAW_saveinversetable(const char* name);
// The name a loader reads: the extension rule, then the language digit
// (FEDRAW_loadlangart) on top of it. Output of at least FEDRAW_NAMESIZE bytes.
void FEDRAW_pogname(const char* name, char* output);
void FEDRAW_langname(const char* name, char* output);

// Background pictures.
SHAPEFILE* FEDRAW_loadbackground(const char* name);
void FEDRAW_freebackground();
void FEDRAW_showpicture(const char* name, int32_t seconds, int32_t fade);
void FEDRAW_clearpage();

// Text helpers.
void FEDRAW_printnumber(int32_t x, int32_t y, int32_t n);
void FEDRAW_printcentredn(int32_t x, int32_t y, const char* text, int32_t n);
void FEDRAW_printshadowed(const char* text, int32_t x, int32_t y, int32_t offset);
void FEDRAW_printshadowedn(int32_t x, int32_t y, const char* text, int32_t n, int32_t offset);
void FEDRAW_printcentredshadowed(const char* text, int32_t y, int32_t offset);
int32_t FEDRAW_rightalign(const char* text, int32_t x);
int32_t FEDRAW_fittext(char* text, int32_t maximum);
void FEDRAW_placetext(const char* text, const void* font, const SHAPE* panel, int32_t* x, int32_t* y, int32_t* width,
                      int32_t* height, int32_t alignment);
void FEDRAW_placebuttontext(const char* text, const void* font, const SHAPE* button, int32_t* x, int32_t* y,
                            int32_t* width, int32_t* height, int32_t alignment, int32_t doublesize);
int32_t FEDRAW_edittextkey(char* text, int32_t size, int32_t* cursor, int32_t maximum, int32_t digitsonly);
// Run each time a text entry looks for a key (FEDRAW_edittextkey), for a
// screen crawler to type into it at once; none by default.
extern void (*FEDRAW_edithook)();
int32_t FEDRAW_wraptext(const char* text, int32_t width);
void FEDRAW_messagebox(const char* text, int32_t width, int32_t extra, int32_t* x, int32_t* y);

// Forget the background, the wrapped lines and the last path without freeing (tests).
void FEDRAW_reset();

} // namespace kova
