// The debug console: formatted text written straight into a text-mode
// screen buffer, by default the monochrome adapter's text memory (B0000h),
// which works beside the graphics display. 80 x 25 cells of character and
// attribute bytes; nothing is written while debugprint is below 2.
#pragma once
#include <cstdint>

namespace kova {

extern int32_t debugprint;
extern uint32_t printaddr; // linear address of the buffer
extern int32_t printloc; // cursor: byte offset into the buffer
extern int32_t scrollline; // rows above it never scroll
extern int32_t printattrib;
extern int32_t printtabpos;
extern const char* const mMonths[12];

constexpr int32_t PRINTBYTES = 4000;
constexpr uint32_t MONOTEXT = 0xB0000;

int print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printxy(int column, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
int printstr(const char* text);
void printclear();
void printscroll(int row);
void printattribute(int attribute);
void printtab(int n);
void printscreen(int page);
// "dd-Mon-yy" and "hh:mm:ss" of the DOS clock (10 and 9 bytes suffice).
void getcurrenttimestamp(char* datetext, char* timetext);

// The buffer as host memory, or null when printaddr lies outside the machine.
uint8_t* printbuffer();
// Back to the initial state (tests).
void printreset();

} // namespace kova
