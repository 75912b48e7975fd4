/*
 * Writes text as character and attribute pairs into an 80 x 25 buffer, interpreting control bytes
 * on the way. print and printxy format through vprint, which hands the result to printstr, where
 * cursor movement, scrolling and cell writes take place. The cursor, attribute, tab width and
 * scroll line are globals that last from one call to the next. The buffer address is translated
 * afresh on use, so a changed printaddr takes effect at once.
 */
#include "lib/sys/print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/linmem.h"

namespace kova {

int32_t debugprint = 2;
uint32_t printaddr = MONOTEXT;
int32_t printloc = 1920;
int32_t scrollline = 0;
int32_t printattrib = 7;
int32_t printtabpos = 8;
const char* const mMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

constexpr int32_t ROWBYTES = 160;

// Moves the rows below scrollline up by one, over the scrollline row, and blanks row 24. With
// scrollline 5, top is 800 and 3040 bytes (19 rows) move; with 24 nothing moves and the last row
// is just cleared. The cursor ends at the start of row 24.
void scroll(uint8_t* buf)
{
    int32_t top = scrollline * ROWBYTES;
    std::memmove(buf + top, buf + top + ROWBYTES, size_t(24 * ROWBYTES - top));
    std::memset(buf + 24 * ROWBYTES, 0, ROWBYTES);
    printloc = 24 * ROWBYTES;
}

// Formats at most 255 characters: longer text is cut, never written past
// the buffer.
int vprint(const char* format, va_list args)
{
    if (debugprint < 2)
        return 0;
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    return printstr(text);
}

} // namespace

// Translates the first and last byte and requires them to lie 3999 bytes apart in host memory, so
// a buffer that runs off the end of a region is refused.
uint8_t* printbuffer()
{
    uint8_t* first = static_cast<uint8_t*>(lin2ptr(printaddr));
    uint8_t* last = static_cast<uint8_t*>(lin2ptr(printaddr + PRINTBYTES - 1));
    if (!first || last != first + PRINTBYTES - 1)
        return nullptr;
    return first;
}

// Returns the length of the text, control bytes included, even when there is no buffer to write
// to; 0 means output is switched off.
int printstr(const char* text)
{
    if (debugprint < 2)
        return 0;
    int length = int(std::strlen(text));
    uint8_t* buf = printbuffer();
    if (!buf)
        return length;
    if (printloc < 0)
        printloc = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++) {
        uint8_t c = *p;
        // Byte 14 takes the next byte as the new attribute, which stays in force after this call.
        // At the end of the text there is no such byte, so the loop stops before stepping over the
        // terminator.
        if (c == 14) {
            if (!p[1])
                break;
            printattrib = *++p;
            continue;
        }
        switch (c) {
        case 8:
            if (printloc > 1)
                printloc -= 2;
            continue;
        case 9:
            if (printtabpos > 1) {
                int32_t row = printloc / ROWBYTES * ROWBYTES;
                int32_t column = (printloc - row) / 2;
                // Column 3 with width 8 goes to 8 * (0 + 1) = 8. Column 78 goes to 80, the start
                // of the next row; on the last row that is offset 4000, and the scroll waits for
                // the next printed character.
                printloc = row + printtabpos * (column / printtabpos + 1) * 2;
            }
            continue;
        case 10:
            printloc = (printloc / ROWBYTES + 1) * ROWBYTES;
            if (printloc >= PRINTBYTES)
                scroll(buf);
            continue;
        case 11:
            printloc = scrollline * ROWBYTES;
            continue;
        case 12:
            std::memset(buf, 0, PRINTBYTES);
            printloc = scrollline * ROWBYTES;
            continue;
        default:
            break;
        }
        if (c < 32)
            continue;
        // The test comes before the write, so filling the last cell at 3998 does not scroll by
        // itself. An odd offset of 3999 is caught too, since a cell needs two bytes.
        if (printloc > PRINTBYTES - 2)
            scroll(buf);
        buf[printloc] = c;
        buf[printloc + 1] = uint8_t(printattrib);
        printloc += 2;
    }
    return length;
}

int print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vprint(format, args);
    va_end(args);
    return n;
}

int printxy(int column, int row, const char* format, ...)
{
    // A position off the screen is ignored and the text goes to the current cursor.
    if (column >= 0 && column < 80 && row >= 0 && row < 25)
        printloc = row * ROWBYTES + column * 2;
    va_list args;
    va_start(args, format);
    int n = vprint(format, args);
    va_end(args);
    return n;
}

void printclear()
{
    if (debugprint < 2)
        return;
    if (uint8_t* buf = printbuffer())
        std::memset(buf, 0, PRINTBYTES);
}

void printscroll(int row)
{
    if (row >= 0 && row <= 24)
        scrollline = row;
}

void printattribute(int attribute) { printattrib = attribute; }

void printtab(int n)
{
    if (n > 0)
        printtabpos = n;
}

void printscreen(int page) { printaddr = MONOTEXT + uint32_t(page) * 32768u; }

void getcurrenttimestamp(char* datetext, char* timetext)
{
    DOSDATE d{};
    DOSTIME t{};
    dos_getdate(&d);
    dos_gettime(&t);
    // A month outside 1 to 12 must not index the table.
    const char* month = (d.month >= 1 && d.month <= 12) ? mMonths[d.month - 1] : "???";
    std::snprintf(datetext, 10, "%02d-%3s-%02d", d.day % 100, month, d.year % 100);
    std::snprintf(timetext, 9, "%2d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
}

void printreset()
{
    debugprint = 2;
    printaddr = MONOTEXT;
    printloc = 1920;
    scrollline = 0;
    printattrib = 7;
    printtabpos = 8;
}

} // namespace kova
