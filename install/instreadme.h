// The README viewer's text: the file's conversion and the word wrapper.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kova {

// Text window state of the wrapper.
extern int16_t maxlines; // lines a window draws (0 or less: no limit)
extern int16_t startline; // first line shown
extern int16_t txtypos; // y of the first line minus 2
extern int16_t txtwidth; // width at which a line wraps
extern int16_t txtleft; // x of the lines
extern int16_t wid; // width used on the current line

// Bytes the converted text needs (its NUL included): a tab grows to five
// spaces.
size_t INSTREADME_convertsize(const uint8_t* file, size_t size);
// Tabs to five spaces, CR dropped, blanks before a line end removed; out
// holds INSTREADME_convertsize bytes. Returns the text's length.
size_t INSTREADME_convert(const uint8_t* file, size_t size, char* out);
// The scroll bar for a text of that many lines in a 20-line window: its
// largest value (0 when all fits), and whether it is shown at all.
int32_t INSTREADME_rangemax(int32_t lines);
int INSTREADME_slider(int32_t lines);

// Mode nonzero: the number of wrapped lines in the current font. Mode 0:
// draws maxlines lines from line startline and returns 0.
int16_t autowrap(const char* string, int16_t mode);

// The viewer's lines and place back as the program starts.
void INSTREADME_reset();

} // namespace kova
