// Text drawn in the current font at the text position (the pen: the
// top-left of the line), measured, centred, formatted, or over a box of the
// background colour.
#pragma once
#include <cstdint>
#include <string>

#include "lib/gfx/font/font.h"

namespace kova {

// Formatted text is cut to this many bytes (the terminator included).
constexpr int32_t TEXTBUFFERSIZE = 256;

// Draw at the pen and move it; returns the pen's new x.
int32_t fortext(const char* string);
int32_t fortextxy(const char* string, int32_t x, int32_t y);
int32_t forftextxy(int32_t x, int32_t y, const char* format, ...);
// Centred on the screen's width at y; the pen is left where it was.
void centertext(const char* string, int32_t y);
void centerfortext(const char* string, int32_t y);
void centerftext(int32_t y, const char* format, ...);
// Over a box of the background colour; the text state is left as it was.
void movt(const char* string);
void movtxy(const char* string, int32_t x, int32_t y);
void movftxy(int32_t x, int32_t y, const char* format, ...);

// Widths: the advances of the characters that have glyphs (the first 256,
// or at most n).
int32_t textpixels(const char* string);
int32_t textnpixels(const char* string, int32_t n);
// The rectangle of the drawn glyphs relative to the pen (always holding the
// pen); n at most 256.
void textrect(const char* string, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void textnrect(const char* string, int32_t n, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// The debug counters of the text drawers, which the test runs of the programs
// hold at 0: texts drawn past the box their drawer keeps them in (textbox),
// texts drawn past the current window's clip box (off the screen), and
// placeholder texts drawn or fetched ("Text 12", or a language text that has
// no words), and texts drawn over another text (their glyphs' rectangles
// meet on the same page before the picture goes to the screen), texts that
// later paint in the same picture hid in part (some of the text still shows),
// one text drawn twice over itself at another place (a shadow or a redraw
// at its own place is not counted), buttons with a blank label and buttons
// drawn nowhere on the screen.
struct TEXTCHECK {
    int32_t pastbox = 0, offwindow = 0, placeholder = 0, overlap = 0;
    int32_t hidden = 0, doubled = 0, blank = 0, nowhere = 0;
};
extern TEXTCHECK textcheck;
// The box (current window coordinates, right and bottom exclusive) the
// texts drawn next must keep inside, until textendbox.
void textbox(int32_t left, int32_t top, int32_t right, int32_t bottom);
void textendbox();
// While set, texts may run off the window on purpose (a panel sliding in
// from the edge of the screen): they are not counted.
void textslide(bool sliding);
// The counters, their notes and the texts of the picture being drawn, all
// cleared.
void textcheckreset();
// Counts a placeholder text; 'what' names it in the report.
void textcheckplaceholder(const char* what);
// A button of a screen: counts a label given but blank (no character but
// spaces) and a button whose rectangle (right and bottom exclusive) has no
// pixel on a screen of this size. 'what' names it in the report.
void textcheckbutton(const char* what, const char* label, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t screenwidth, int32_t screenheight);
// Every offending text as it is found (kind as in the report, the text).
using TEXTCHECKNOTEHOOK = void (*)(const char* kind, const char* text);
void textchecksetnotehook(TEXTCHECKNOTEHOOK hook);
// Counts what later paint hid of the texts of pictures already shown (a
// picture is done once the next one has gone to the screen).
void textcheckpicturedone();
// The counters and the first offending texts, a line each.
std::string textcheckreport();
// With KOVA_TEXTREPORT=FILE set: the report is written to FILE when the
// program exits.
void textcheckatexit();

// Puts the module's state back as the program finds it at start-up.
void textreset();

} // namespace kova
