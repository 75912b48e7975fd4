/*
 * Builds front-end file names, loads packed data and art, shows the background picture, and
 * measures, places, wraps and edits text. A loader copies the name, applies the language and
 * extension rules where they are wanted, puts the art directory in front, checks the loaded shape
 * file and hands out its numbered shapes. The path builders share one static buffer, so a returned
 * path lasts until the next one is built. Word wrapping likewise leaves its lines in a shared
 * buffer, from which the message box prints them. Widths follow the font in force, so it must be
 * set before text is measured, except where a placing function is given the font.
 */
#include "services/fedraw.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/paths.h"
#include "services/svchooks.h"

namespace kova {

char FEDRAW_wrapbuffer[FEDRAW_WRAPLINES][FEDRAW_WRAPLINESIZE];
SHAPEFILE* FEDRAW_background;

namespace {

const char fedrawdatadir[] = "fedata";
const char fedrawartdir[] = "feart";
const char fedrawwritedir[] = "fedata";
char fedrawpath[256];

// A loader's name, copied into its 80-byte buffer; a longer name would
// name another file, so it stops the program.
void fedrawcopyname(const char* name, char* output)
{
    // 79 characters and the null fill the buffer; a name of 80 stops the program.
    if (std::strlen(name) >= size_t(FEDRAW_NAMESIZE))
        abortmessage("FEDRAW - FILE NAME TOO LONG %.79s", name);
    std::strcpy(output, name);
}

// The check comes before the lookup, because the lookup follows offsets stored in the file and a
// damaged one could lead outside the block. A null file skips the check and leaves the entries as
// they were.
void* fedrawloadentries(const char* path, SHAPE** entries, int32_t count, uint32_t flags, bool packed)
{
    void* file = packed ? PATHS_loadfile(path, flags) : PATHS_loadfilea(path, flags, 1);
    if (file && !checkshapefile(static_cast<SHAPEFILE*>(file), memsizeadr(file)))
        abortmessage("FEDRAW_loadart - CORRUPT ART FILE %s", path);
    FEDRAW_archiveentries(file, entries, count);
    return file;
}

// Seconds of calendar time, with the music kept playing: the stream is fed
// at each tick, and the program sleeps between.
void fedrawwait(int32_t seconds)
{
    std::time_t start = std::time(nullptr);
    // time() counts whole seconds, so the wait can fall short by up to one: begun at 10.9 with
    // seconds = 1, it ends at 11.0. Zero or less returns at once.
    while (std::time(nullptr) - start < seconds) {
        servicehooks.AUDIO_servicestream();
        platform_wait();
    }
}

void fedrawshadowedat(const char* text, int32_t x, int32_t y, int32_t d)
{
    // The shadow is drawn first, in ramp 6, so that the text covers it where they overlap. The
    // caller's ramp is put back in between and stays in force.
    int32_t ramp = FEFONT_get_colour();
    FEFONT_set_colour(6);
    fortextxy(text, x + d, y + d);
    FEFONT_set_colour(ramp);
    fortextxy(text, x, y);
}

} // namespace

// ---------------------------------------------------------------------------
// Paths and loaders.

char* FEDRAW_datapath(const char* name)
{
    std::snprintf(fedrawpath, sizeof fedrawpath, "%s\\%s", fedrawdatadir, name);
    return fedrawpath;
}

char* FEDRAW_artpath(const char* name)
{
    std::snprintf(fedrawpath, sizeof fedrawpath, "%s\\%s", fedrawartdir, name);
    return fedrawpath;
}

// The write directory has its own constant, so it can be moved apart from the data directory
// although both now have the same name.
char* FEDRAW_datapath2(const char* name)
{
    std::snprintf(fedrawpath, sizeof fedrawpath, "%s\\%s", fedrawwritedir, name);
    return fedrawpath;
}

// The cut is made at the first dot: "a.b.c" becomes "a.pog", and a name without a dot stays as it
// is. A dot in a directory part would count too, so directories must have none.
void FEDRAW_pogname(const char* name, char* output)
{
    fedrawcopyname(name, output);
    if (char* dot = std::strchr(output, '.')) {
        // The new null lands four bytes after the dot, so the dot may stand at 75 at the latest
        // (75 + 4 = 79).
        if (dot + 4 - output >= FEDRAW_NAMESIZE)
            abortmessage("FEDRAW - FILE NAME TOO LONG %.79s", name);
        std::memcpy(dot + 1, "pog", 4);
    }
}

// The digit replaces the character before the first dot, so "transfLX.fsh" becomes "transfL3.fsh"
// in language 3. Without a dot it is added at the end. A negative language counts as 0, and one
// character has room for 0 to 9.
void FEDRAW_langname(const char* name, char* output)
{
    fedrawcopyname(name, output);
    int32_t language = LANG_current();
    char digit = char('0' + (language < 0 ? 0 : language));
    if (char* dot = std::strchr(output, '.')) {
        // A name that begins with the dot has no character to replace and is left alone.
        if (dot > output)
            dot[-1] = digit;
    } else {
        size_t n = std::strlen(output);
        if (n + 1 >= size_t(FEDRAW_NAMESIZE))
            abortmessage("FEDRAW - FILE NAME TOO LONG %.79s", name);
        output[n] = digit;
        output[n + 1] = 0;
    }
}

// The path must already include its directory, and the whole of it has to fit in FEDRAW_NAMESIZE.
void* FEDRAW_loaddata(const char* path, uint32_t flags)
{
    char name[FEDRAW_NAMESIZE];
    FEDRAW_pogname(path, name);
    return PATHS_loadfile(name, flags);
}

void* FEDRAW_loadart(const char* name, SHAPE** entries, int32_t count, uint32_t flags)
{
    char pog[FEDRAW_NAMESIZE];
    FEDRAW_pogname(name, pog);
    return fedrawloadentries(FEDRAW_artpath(pog), entries, count, flags, true);
}

// The digit goes in before FEDRAW_loadart changes the extension: "transfLX.fsh", "transfL0.fsh",
// then "transfL0.pog" in language 0.
void* FEDRAW_loadlangart(const char* name, SHAPE** entries, int32_t count, uint32_t flags)
{
    char withdigit[FEDRAW_NAMESIZE];
    FEDRAW_langname(name, withdigit);
    return FEDRAW_loadart(withdigit, entries, count, flags);
}

// The name is used exactly as given, without the pog extension, but the file still goes through
// the packed loader.
void* FEDRAW_loadartname(const char* name, SHAPE** entries, int32_t count, uint32_t flags)
{
    char copy[FEDRAW_NAMESIZE];
    fedrawcopyname(name, copy);
    return fedrawloadentries(FEDRAW_artpath(copy), entries, count, flags, true);
}

void* FEDRAW_loadartraw(const char* name, SHAPE** entries, int32_t count, uint32_t flags)
{
    char copy[FEDRAW_NAMESIZE];
    fedrawcopyname(name, copy);
    return fedrawloadentries(FEDRAW_artpath(copy), entries, count, flags, false);
}

void FEDRAW_archiveentries(void* file, SHAPE** entries, int32_t count)
{
    if (!file)
        return;
    for (int32_t i = 0; i < count; i++) {
        char name[8];
        // Shapes are found by their index written as four digits, so entry 3 is "0003". The
        // remainder keeps the text at four digits. A shape that is absent leaves a null entry,
        // which callers must expect.
        std::snprintf(name, sizeof name, "%.4d", int(i % 10000));
        entries[i] = locateshapez(static_cast<SHAPEFILE*>(file), name);
    }
}

// The null result lets a caller free a block and clear its pointer in one statement.
void* FEDRAW_freeblock(void* address)
{
    if (address)
        FEUI_free(address);
    return nullptr;
}

int32_t FEDRAW_freeandclear(void* address, void** array, int32_t count)
{
    if (address)
        purgememadr(address);
    // The entries point into the freed block, so they are cleared with it. This happens for a null
    // address as well.
    for (int32_t i = 0; i < count; i++)
        array[i] = nullptr;
    return 0;
}

int32_t FEDRAW_freenothing(int32_t value) { return value; }
int32_t FEDRAW_freenothing2(int32_t value) { return value; }

WINDOW* FEDRAW_backwindow() { return hiddenpage; }

// Gives 0 when there is no map yet, otherwise the result of the save. The name keeps its
// extension.
int FEDRAW_saveinversetable(const char* name)
{
    if (!inversetbl)
        return 0;
    // The map is 32 x 32 x 32 cells: exactly that much is written.
    return PATHS_savefile(FEDRAW_artpath(name), inversetbl, 32768, 0);
}

// ---------------------------------------------------------------------------
// Background pictures.

SHAPEFILE* FEDRAW_loadbackground(const char* name)
{
    // The old picture goes first, so two are not held at once; shapes found in it are invalid from
    // here on.
    FEDRAW_freebackground();
    void* file = FEDRAW_loaddata(FEDRAW_artpath(name), 0);
    if (!checkshapefile(static_cast<SHAPEFILE*>(file), memsizeadr(file))) {
        FEUI_free(file);
        abortmessage("FEDRAW_loadbackground - CORRUPT PICTURE FILE %s", name);
    }
    // Set after the check has passed, so other functions find either null or a file whose layout
    // was checked.
    FEDRAW_background = static_cast<SHAPEFILE*>(file);
    return FEDRAW_background;
}

void FEDRAW_freebackground()
{
    if (FEDRAW_background)
        FEUI_free(FEDRAW_background);
    FEDRAW_background = nullptr;
}

// The name is that of a shape inside the loaded background file, not of a file. Without a
// background or such a shape it returns at once, without the wait.
void FEDRAW_showpicture(const char* name, int32_t seconds, int32_t fade)
{
    SHAPE* picture = FEDRAW_background ? locateshapez(FEDRAW_background, name) : nullptr;
    if (!picture)
        return;
    if (fade) {
        // 256 colours of three bytes make 768. The palette is black before the picture is flipped
        // into view, so it appears only as the fade raises the colours.
        uint8_t* black = static_cast<uint8_t*>(reservememadr("Temp Store", 768, 0));
        std::memset(black, 0, 768);
        hiddenwindow();
        clearwindow(getcolour(0xFF000000));
        vgapalette(0, 256, black);
        purgememadr(black);
        movcfxya(picture, 0, 0);
        pageflip();
        hiddenwindow();
        FEDRAW_fadeinshape(picture);
        fedrawwait(seconds);
        // This way ends with a black palette, whereas the way without a fade leaves the picture on
        // the screen.
        FEDRAW_fadetoblack(0, 256);
    } else {
        FEDRAW_setshapepalette(picture);
        movcfxya(picture, 0, 0);
        pageflip();
        fedrawwait(seconds);
    }
}

void FEDRAW_clearpage()
{
    hiddenwindow();
    clearwindow(0);
}

// ---------------------------------------------------------------------------
// Text helpers.

void FEDRAW_printnumber(int32_t x, int32_t y, int32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(n));
    FEUI_printfxy(x - textpixels(text) / 2, y, "%s", text);
}

void FEDRAW_printcentredn(int32_t x, int32_t y, const char* text, int32_t n)
{
    char part[32];
    // The buffer takes 31 characters and a null. A negative precision would count as none and
    // print the whole text, so it is raised to 0.
    std::snprintf(part, sizeof part, "%.*s", int(n < 0 ? 0 : n > 31 ? 31 : n), text);
    // The text goes in through "%s", so a percent sign in it is printed and not read as a format.
    FEUI_printfxy(x - textpixels(part) / 2, y, "%s", part);
}

void FEDRAW_printshadowed(const char* text, int32_t x, int32_t y, int32_t offset)
{
    // -100 asks for the usual offset: 2 pixels in a window reaching past 320, otherwise 1.
    if (offset == -100)
        offset = currentwindow.maxx > 320 ? 2 : 1;
    fedrawshadowedat(text, x, y, offset);
}

void FEDRAW_printshadowedn(int32_t x, int32_t y, const char* text, int32_t n, int32_t offset)
{
    char part[32];
    std::snprintf(part, sizeof part, "%.*s", int(n < 0 ? 0 : n > 31 ? 31 : n), text);
    FEDRAW_printshadowed(part, x - textpixels(part) / 2, y, offset);
}

void FEDRAW_printcentredshadowed(const char* text, int32_t y, int32_t offset)
{
    // Here -100 means 1 at any window width, unlike in FEDRAW_printshadowed.
    if (offset == -100)
        offset = 1;
    // In a window from 100 to 300, a text 12 pixels wide starts at 100 + 94 + 1 = 195.
    int32_t x = currentwindow.minx + ((currentwindow.maxx - currentwindow.minx - textpixels(text)) >> 1) + 1;
    fedrawshadowedat(text, x, y, offset);
}

int32_t FEDRAW_rightalign(const char* text, int32_t x) { return x - textpixels(text); }

// Cuts the caller's text in place until it fits and returns the width left. With 6-pixel
// characters and a maximum of 20, "ABCDE" goes from 30 to 24 to 18 and stays as "ABC". A width
// equal to the maximum fits.
int32_t FEDRAW_fittext(char* text, int32_t maximum)
{
    size_t n = std::strlen(text);
    int32_t width = textpixels(text);
    while (width > maximum && n > 0) {
        text[--n] = 0;
        width = textpixels(text);
    }
    return width;
}

void FEDRAW_placetext(const char* text, const void* font, const SHAPE* panel, int32_t* x, int32_t* y, int32_t* width,
                      int32_t* height, int32_t alignment)
{
    // The font stays in force after the call. An alignment other than 0, 1 or 2 leaves *x
    // untouched.
    FEFONT_set_font(font);
    *width = textpixels(text);
    *height = currentfont.maxheight + 4;
    int32_t pw = shapewidth(panel), ph = shapeheight(panel);
    int32_t left = shapecentrex(panel), top = shapecentrey(panel);
    *y = (ph - *height) / 2 + top;
    if (alignment == 0)
        *x = (pw - *width) / 2 + left;
    else if (alignment == 1)
        *x = left + 20;
    else if (alignment == 2)
        *x = left + pw - 20 - *width;
}

// Unlike in FEDRAW_placetext, the result counts from the button's own corner, so the caller adds
// its position. The height is 70 percent of the font's, rounded: 13 gives 960 / 100 = 9. With
// doublesize the button counts as twice as wide and high.
void FEDRAW_placebuttontext(const char* text, const void* font, const SHAPE* button, int32_t* x, int32_t* y,
                            int32_t* width, int32_t* height, int32_t alignment, int32_t doublesize)
{
    int32_t m = doublesize ? 2 : 1;
    FEFONT_set_font(font);
    *width = textpixels(text);
    *height = (70 * currentfont.maxheight + 50) / 100;
    int32_t bw = shapewidth(button), bh = shapeheight(button);
    *y = (m * bh - *height) / 2;
    if (alignment == 0)
        *x = (m * bw - *width) / 2;
    else if (alignment == 1)
        *x = 20;
    else if (alignment == 2)
        *x = m * bw - 20 - *width;
}

void (*FEDRAW_edithook)() = nullptr;

// Handles at most one key per call. Enter and Escape are returned to end the entry, and everything
// else gives 0. size counts the null, so the text holds size - 1 characters.
int32_t FEDRAW_edittextkey(char* text, int32_t size, int32_t* cursor, int32_t maximum, int32_t digitsonly)
{
    if (FEDRAW_edithook)
        FEDRAW_edithook();
    if (size < 2)
        return 0;
    int32_t key = LANG_keytochar(testkey());
    if (key) {
        int32_t len = int32_t(std::strlen(text));
        // A cursor beyond the text (set by the caller) stands at its end.
        if (*cursor > len && *cursor < size - 1)
            *cursor = len;
        int32_t& c = *cursor;
        switch (key) {
        case 8:
            if (c > 0) {
                c--;
                // len - c bytes are the characters after the removed one and the null, so the text
                // stays closed.
                std::memmove(text + c, text + c + 1, size_t(len - c));
            }
            break;
        case 13:
        case 27:
            return key;
        case 0x4700:
            c = 0;
            break;
        case 0x4F00:
            // With a size of 20, a text of 17 characters puts the cursor at 17, but one of 18 or
            // 19 puts it at 19.
            c = len < size - 2 ? len : size - 1;
            break;
        case 0x4B00:
            if (c > 0)
                c--;
            break;
        case 0x4D00:
            if (c < len && text[c] && c != size - 2)
                c++;
            break;
        case 0x5300:
            if (c < len && text[c])
                std::memmove(text + c, text + c + 1, size_t(len - c));
            break;
        default:
            if (LANG_asciikey(key) && (!digitsonly || (key >= '0' && key <= '9') || key == '-')) {
                if (c < size - 2) {
                    // A full text does not grow: its last character falls off. The loop runs from
                    // the end backwards, so each character is copied before it is overwritten.
                    int32_t newlen = len < size - 1 ? len + 1 : size - 1;
                    for (int32_t i = newlen - 1; i > c; i--)
                        text[i] = text[i - 1];
                    text[c] = char(key);
                    text[newlen] = 0;
                    c++;
                } else {
                    // At the last place the key replaces what is there and the cursor stays, so
                    // further typing keeps changing that one character.
                    text[size - 2] = char(key);
                    text[size - 1] = 0;
                }
            }
            break;
        }
    }
    // The trim runs even when no key came. A width equal to the maximum is already too much here,
    // unlike in FEDRAW_fittext. The cursor can be left past the end; the next key moves it back.
    size_t n = std::strlen(text);
    while (n > 0 && textpixels(text) >= maximum)
        text[--n] = 0;
    return 0;
}

// A line takes characters until it reaches the limit, then backs up to the last space. At a limit
// of 90 and 6 pixels a character, "one two three f" stops it; the "f" goes back, the space is
// dropped and the next line starts at "four".
int32_t FEDRAW_wraptext(const char* text, int32_t width)
{
    int32_t limit = width - 10;
    int32_t n = int32_t(std::strlen(text));
    if (n == 0)
        return 0;
    int32_t lines = 0, i = 0;
    while (i < n) {
        char* line = FEDRAW_wrapbuffer[lines];
        int32_t len = 0;
        line[0] = 0;
        // The line buffer holds 99 characters: a line that fills it breaks there.
        while (i < n && len < FEDRAW_WRAPLINESIZE - 1 && textpixels(line) < limit) {
            line[len++] = text[i++];
            line[len] = 0;
        }
        // A limit of 0 or less lets no character in, and without this exit the loop would not end.
        if (len == 0) {
            std::snprintf(FEDRAW_wrapbuffer[0], FEDRAW_WRAPLINESIZE, "TEXT TOO LONG");
            return lines;
        }
        if (i < n) {
            len--;
            i--;
            if (text[i] == ' ') {
                i++;
            } else {
                while (len > 0 && text[i - 1] != ' ') {
                    len--;
                    i--;
                }
                if (len > 0)
                    len--; // the line ends before the space; i is past it
            }
            line[len] = 0;
        }
        if (len == 0) {
            std::snprintf(FEDRAW_wrapbuffer[0], FEDRAW_WRAPLINESIZE, "TEXT TOO LONG");
            return lines;
        }
        lines++;
        // Reaching 15 lines gives the message even if the text ends there, so 14 is the most that
        // can be shown whole. The return also keeps the next line inside the buffer.
        if (lines == FEDRAW_WRAPLINES) {
            std::snprintf(FEDRAW_wrapbuffer[0], FEDRAW_WRAPLINESIZE, "TEXT TOO LONG");
            return lines;
        }
    }
    return lines;
}

void FEDRAW_messagebox(const char* text, int32_t width, int32_t extra, int32_t* x, int32_t* y)
{
    // 25 pixels go to the margin here and 10 more in FEDRAW_wraptext, so a box of 125 wraps at 90.
    int32_t n = FEDRAW_wraptext(text, width - 25);
    int32_t lh = currentfont.maxheight + 4;
    int32_t height = n * lh + 30 + extra;
    // The results are written when both pointers are given; with one null, neither is.
    if (x && y) {
        *x = width / 2 + 320;
        *y = height / 2 + 240;
    }
    FEDRAW_shadebackground(width, height);
    // Half of extra moves the text up, which leaves the room below it. Two lines of 17 with an
    // extra of 10 start at 240 - 17 + 1 - 5 = 219.
    int32_t ty = 240 - (n * lh) / 2 + 1 - extra / 2;
    for (int32_t k = 0; k < n; k++) {
        FEDRAW_printcentredshadowed(FEDRAW_wrapbuffer[k], ty, -100);
        ty += lh;
    }
}

void FEDRAW_reset()
{
    FEDRAW_background = nullptr;
    std::memset(FEDRAW_wrapbuffer, 0, sizeof FEDRAW_wrapbuffer);
    std::memset(fedrawpath, 0, sizeof fedrawpath);
}

} // namespace kova
