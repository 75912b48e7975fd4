/*
 * Turns a raw text file into plain lines and wraps them to a pixel width, either to count them or
 * to draw one window of them. The text goes through INSTREADME_convertsize and INSTREADME_convert
 * first, then to autowrap, whose count gives the scroll range. Drawing reads its window from the
 * globals and leaves txtypos and wid where the text ended, so a further call can continue there.
 */
#include "install/instreadme.h"

#include <cstring>

#include "lib/gfx/font/text.h"

namespace kova {

int16_t maxlines;
int16_t startline;
int16_t txtypos;
int16_t txtwidth = 458;
int16_t txtleft = 91;
int16_t wid;

namespace {

// Lines in the viewer's window. The range and the slider test share it, so the bar is hidden
// exactly when the range is 0.
constexpr int32_t INSTREADME_WINDOW = 20;

bool readmecountbreak(char c) { return c == ' ' || c == '-' || c == '.' || c == '\\'; }
bool readmedrawbreak(char c) { return c == ' ' || c == '-'; }

void readmeprint(const char* from, size_t n, int32_t x, int32_t y)
{
    char line[TEXTBUFFERSIZE];
    // Longer pieces are cut to fit the buffer with its terminating NUL.
    n = n < sizeof line - 1 ? n : sizeof line - 1;
    std::memcpy(line, from, n);
    line[n] = 0;
    fortextxy(line, x, y);
}

// Walks the text as the counter does; stops once 'stop' lines are counted
// (0: never) and gives the position where the last counted line ended.
int32_t readmecount(const char* s, int32_t stop, size_t* end)
{
    int32_t count = 0;
    int32_t width = wid;
    size_t i = 0, linestart = 0;
    while (s[i] && !(stop && count >= stop)) {
        if (s[i] == '\n') {
            width = 0;
            count++;
            linestart = ++i;
            continue;
        }
        width += textnpixels(s + i, 1);
        // A line wraps as soon as it reaches the width. At 80 pixels and 8 a character the tenth
        // one wraps, so 25 letters without a break make lines of 9, 9 and 7.
        if (width >= txtwidth) {
            width = 0;
            count++;
            // Back to just after the nearest break on this line; with none
            // (or a glyph wider than the window) the cut is here.
            size_t j = i;
            while (j > linestart && !readmecountbreak(s[j - 1]))
                j--;
            // The position must move on at every cut. When not even one glyph fits, it is taken
            // anyway, or the loop would never end.
            if (j > linestart)
                i = j;
            else if (i == linestart)
                i++;
            linestart = i;
            continue;
        }
        i++;
    }
    // A last line without a newline still counts, while a text ending in one adds nothing:
    // "one\ntwo" and "one\ntwo\n" both give 2.
    if (!(stop && count >= stop) && width > 0)
        count++;
    *end = i;
    return count;
}

} // namespace

size_t INSTREADME_convertsize(const uint8_t* file, size_t size)
{
    size_t tabs = 0;
    for (size_t i = 0; i < size; i++)
        tabs += file[i] == 9;
    // This must cover the most that INSTREADME_convert can write: 1,000 tabs need 5,001 bytes.
    return size + 4 * tabs + 1;
}

size_t INSTREADME_convert(const uint8_t* file, size_t size, char* out)
{
    size_t n = 0;
    for (size_t i = 0; i < size; i++) {
        uint8_t c = file[i];
        if (c == 9) {
            std::memset(out + n, ' ', 5);
            n += 5;
        } else if (c == 10) {
            // A CR is never stored, so in "B  \r\n" the blanks are already last when the LF
            // arrives. Blanks at the end of the file with no LF after them stay.
            while (n > 0 && out[n - 1] == ' ')
                n--;
            out[n++] = '\n';
        } else if (c != 13) {
            out[n++] = char(c);
        }
    }
    out[n] = 0;
    return n;
}

int32_t INSTREADME_rangemax(int32_t lines)
{
    return lines > INSTREADME_WINDOW ? lines - INSTREADME_WINDOW : 0;
}

int INSTREADME_slider(int32_t lines) { return lines > INSTREADME_WINDOW ? 1 : 0; }

int16_t autowrap(const char* string, int16_t mode)
{
    if (mode) {
        size_t end;
        int32_t count = readmecount(string, 0, &end);
        return int16_t(count > 32767 ? 32767 : count);
    }
    size_t at = 0;
    if (startline > 0) {
        // The skipped lines are measured from an empty line; the carried width is put back because
        // it shifts the first line drawn.
        int16_t carried = wid;
        wid = 0;
        readmecount(string, startline, &at);
        wid = carried;
    }
    const char* s = string + at;
    int32_t y = txtypos + 2;
    int32_t printed = 0;
    int32_t width = 0;
    size_t i = 0, linestart = 0;
    while (s[i] && (maxlines <= 0 || printed < maxlines)) {
        if (s[i] == '\n') {
            readmeprint(s + linestart, i - linestart, txtleft + wid, y);
            wid = 0;
            width = 0;
            y += 17;
            printed++;
            linestart = ++i;
            continue;
        }
        width += textnpixels(s + i, 1);
        if (width >= txtwidth) {
            size_t j = i;
            while (j > linestart && !readmedrawbreak(s[j - 1]))
                j--;
            if (j == linestart)
                j = i > linestart ? i : i + 1; // no break: cut at the width
            readmeprint(s + linestart, j - linestart, txtleft + wid, y);
            wid = 0;
            width = 0;
            y += 17;
            printed++;
            i = j;
            // Blanks at a wrap are dropped so the next line starts with a word. After a newline
            // they are kept as indentation.
            while (s[i] == ' ')
                i++;
            linestart = i;
            continue;
        }
        i++;
    }
    // Undoes the 2 added above, so the next call draws on this same line. From 84, "a\nbb" leaves
    // txtypos at 101 and, at 8 pixels a character, wid at 16.
    txtypos = int16_t(y - 2);
    // The unfinished last line is drawn only if the window has room for it; otherwise nothing is
    // carried over.
    if ((maxlines <= 0 || printed < maxlines) && s[linestart]) {
        readmeprint(s + linestart, std::strlen(s + linestart), txtleft + wid, y);
        wid = int16_t(textpixels(s + linestart));
    } else {
        wid = 0;
    }
    return 0;
}

void INSTREADME_reset()
{
    maxlines = startline = txtypos = 0;
    txtwidth = 458;
    txtleft = 91;
    wid = 0;
}

} // namespace kova
