/*
 * Lists a memory manager's blocks class by class on a scrolling screen and lets the user inspect
 * and edit what they hold. Each pass of rundisplay rebuilds the line table in st from the live
 * lists, clamps the highlight, draws, waits for one key and acts on it, so a change to the lists
 * shows on the next pass. Rows go through outline, which draws in graphics or prints text
 * depending on memdisptarget and grmode. The text dump and the line queries at the end fill the
 * same table through buildlines before they format anything.
 */
#include "lib/gfx/memdisp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/debug.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/standfont.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/print.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {

// 0 asks for the graphics screen, 1 for the text output; settarget turns 0 into 1 while grmode is
// 0.
int32_t memdisptarget = 0;
// Nonzero shows sizes in hex, 0 in decimal. Addresses and checksums stay in hex either way.
int32_t hexmemdsp = 1;
// Index into memclass, 0 to 15. An unused class lists just the pool line and sums to zero.
int32_t memdispclass = 0;
// Index into st.lines. Keys may push it out of range; rundisplay clamps it after the next rebuild,
// before it is used as an index.
int32_t memdisphighlight = 0;

namespace {

constexpr CARGB BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu, YELLOW = 0xFFFFFF50u, CYAN = 0xFF00AAAAu, RED = 0xFFAA0000u,
                GREEN = 0xFF00AA00u, BLUE = 0xFF0000AAu;

// pseudo is the pool line that buildlines puts first, block is a record of the class list, and
// space is a mismatch between the end of one record and the start of the next.
enum class LK { pseudo, block, space };

// A snapshot of one display line. Its pointers lead into the live lists, so it goes stale once a
// block moves or is released; that is why rundisplay rebuilds the lines on every pass.
struct MEMLINE {
    LK kind;
    MEMBLOCK* block; // the record (for a space: the record after the gap)
    uint8_t* address;
    // For a block this is the requested size, not the length it occupies. For a space it is the
    // distance from the previous record's end, negative when the two overlap.
    ptrdiff_t size;
    uint32_t flags;
};

constexpr int MAXLINES = 4096;
// The module's state; the reset puts it back as a whole.
struct MEMDISPSTATE {
    MEMLINE lines[MAXLINES];
    // At least 1 after buildlines, because the pool line is added whatever the class holds. The
    // clamps against nlines - 1 rely on that.
    int nlines = 0;
    // Index of the line shown directly below the three heading rows.
    int32_t topline = 0;
    // Rows on the current target. It must follow a change of target or screen size, which is the
    // work of countlines, because outline drops rows beyond it.
    int textlines = 25;
};
MEMDISPSTATE st;

// Styles choose colours in graphics. The text output ignores them and tells apart just normal and
// highlighted rows.
enum STYLE { HEAD, BLOCKLINE, SPACELINE, PLAIN, REDLINE, GREENLINE, BLUELINE };

// Put the caller's text state back; a draw table that setfont had to take
// because the caller had none is given back too.
void restorecallerfont(const FONT* saved)
{
    // The pointer has to be read before restorefont overwrites currentfont. Freeing comes last,
    // and only if the restored font does not use the same table, so currentfont is not left
    // pointing at freed memory.
    uint8_t* mine = currentfont.drawtbl;
    restorefont(saved);
    if (mine && mine != currentfont.drawtbl)
        gfree(mine);
}

// The end follows from length, not requested, so padding within a block does not show up as a gap.
uint8_t* endof(const MEMBLOCK* r) { return r->address + r->length; }

const char* const legend = "     (seb. .ccc .ahr piii)";

// ---------------------------------------------------------------------------
// The lines of a class.

bool classused(int c) { return c >= 0 && c < 16 && memclass[c].first && memclass[c].last; }

// Fills st.lines from the class list in list order, with a space line wherever a record does not
// start exactly at its predecessor's end. A record at 0x1000 of length 0x100 followed by one at
// 0x1180 gives a space at 0x1100 of size 0x80. The space takes the flags of the record after it.
void buildlines(int cls)
{
    st.nlines = 0;
    uint8_t* pool = lowmemadr;
    // The pool is measured from lowmemadr up to the first block of class 0; with either of them
    // null the line shows size 0.
    ptrdiff_t poolsize = (memclass[0].first && pool) ? memclass[0].first->address - pool : 0;
    st.lines[st.nlines++] = {LK::pseudo, nullptr, pool, poolsize, MB_SYSTEM};
    if (!classused(cls))
        return;
    const MEMBLOCK* prev = nullptr;
    // One pass can add two lines, a space and a block, so the loop needs two free entries. At
    // nlines = 4094 it still runs and ends at 4096, exactly full.
    for (MEMBLOCK* r = memclass[cls].first; r && st.nlines < MAXLINES - 1; r = r->next) {
        if (prev && r->address != endof(prev))
            st.lines[st.nlines++] = {LK::space, r, endof(prev), r->address - endof(prev), r->flags};
        st.lines[st.nlines++] = {LK::block, r, r->address, r->requested, r->flags};
        // The walk ends at the class's last record even if its next pointer leads further.
        if (r == memclass[cls].last)
            break;
        prev = r;
    }
}

struct CLASSSUM {
    ptrdiff_t used = 0, free = 0, largest = 0;
};

// Totals for the heading. Used space counts whole lengths of records that are not system records;
// free space is the sum of the positive gaps. Blocks of 100 and 50 with gaps of 20 and 30 between
// records give used 150, free 50, largest 30. Overlaps, which buildlines does list, add nothing
// here.
CLASSSUM sumclass(int cls)
{
    CLASSSUM s;
    if (!classused(cls))
        return s;
    const MEMBLOCK* prev = nullptr;
    // Bounds the walk at MAXLINES records, so a list that loops back on itself cannot hang the
    // display.
    int guard = 0;
    for (MEMBLOCK* r = memclass[cls].first; r && guard++ < MAXLINES; r = r->next) {
        if (!(r->flags & MB_SYSTEM))
            s.used += r->length;
        if (prev) {
            ptrdiff_t gap = r->address - endof(prev);
            if (gap > 0) {
                s.free += gap;
                s.largest = std::max(s.largest, gap);
            }
        }
        if (r == memclass[cls].last)
            break;
        // System records are left out of the used sum but still serve as predecessor, otherwise
        // their own memory would count as a gap.
        prev = r;
    }
    return s;
}

// Writes nine characters and a terminator, so out needs 10 bytes. Each flag has a fixed column,
// with '-' when it is clear. The last two are digits: the priority, then the class from bits 8 to
// 10, so flags of 0x0200 end in '2'.
void flagstext(uint32_t f, char* out)
{
    out[0] = (f & MB_SENTINEL) ? 'e' : '-';
    out[1] = (f & MB_BREAK) ? 'b' : '-';
    out[2] = (f & MB_HIGH) ? 'h' : '-';
    out[3] = (f & MB_RELOCATABLE) ? 'r' : '-';
    out[4] = (f & MB_PURGEABLE) ? 'p' : '-';
    out[5] = (f & MB_ALIGN) ? 'a' : '-';
    out[6] = (f & MB_SYSTEM) ? 's' : '-';
    out[7] = char('0' + (f & MB_PRIORITY));
    out[8] = char('0' + ((f >> 8) & 7));
    out[9] = 0;
}

// A null pointer prints as 0 without going through ptr2lin. The buffer must hold 16 bytes, the
// limit given to snprintf.
void adrtext(const void* p, char* out)
{
    uint32_t lin = p ? ptr2lin(p) : 0;
    std::snprintf(out, 16, "%x", lin);
}

// The record's name is 12 bytes and need not end in a zero, so it is copied whole and terminated
// here; out needs 13 bytes. The pool line has no record and must be caught before l.block is read.
void blockname(const MEMLINE& l, char* out)
{
    if (l.kind == LK::pseudo) {
        std::snprintf(out, 13, "MEM BLOCKS");
        return;
    }
    std::memcpy(out, l.block->name, 12);
    out[12] = 0;
}

// Checksum over the requested bytes of an ordinary block, so padding after them does not affect
// it. Pool, space and system lines and empty blocks give 0 and their memory is not read.
uint32_t linecrc(const MEMLINE& l)
{
    if (l.kind != LK::block || (l.flags & MB_SYSTEM) || !l.address || l.size <= 0)
        return 0;
    return crc16(l.address, int32_t(l.size)) & 0xFFFF;
}

// Only ordinary blocks have their sentinel checked; the other kinds of line report ok. Both texts
// are three characters wide to keep the column aligned.
const char* lineok(const MEMLINE& l)
{
    if (l.kind != LK::block || (l.flags & MB_SYSTEM))
        return " ok";
    return checksentinelz(l.block) ? " ok" : "BAD";
}

// Screen form (dump = false) or file form of line i.
void formatline(int i, bool dump, char* out, int size)
{
    const MEMLINE& l = st.lines[i];
    // Sizes as the 32-bit words they are (a gap record's may be negative).
    int32_t size32 = int32_t(uint32_t(uint64_t(l.size)));
    char adr[16], fl[10], name[13];
    adrtext(l.address, adr);
    flagstext(l.flags, fl);
    // Spaces leave before the name and checksum are worked out: their block pointer names the
    // following record, and the bytes of a gap belong to no block.
    if (l.kind == LK::space) {
        if (dump)
            std::snprintf(out, size_t(size),
                          hexmemdsp ? "       SPACE     %10.10x %8.8s %8.8s         "
                                    : "       SPACE     %10d %8.8s %8.8s         ",
                          size32, adr, fl);
        else
            std::snprintf(out, size_t(size),
                          hexmemdsp ? "     SPACE   %10x %8s %8s         " : "     SPACE   %10d %8s %8s         ",
                          size32, adr, fl);
        return;
    }
    blockname(l, name);
    // The file form differs by a leading line index and the raw flag word. Both forms compute the
    // checksum at the time of formatting, so each redraw reads every visible block in full.
    if (dump)
        std::snprintf(out, size_t(size),
                      hexmemdsp ? "%3.3d %-12.12s %10.10x %8.8s %8.8s %4.4x %04x %3s"
                                : "%3.3d %-12.12s %10d %8.8s %8.8s %4.4x %04x %3s",
                      i, name, size32, adr, fl, l.flags & 0xFFFF, linecrc(l), lineok(l));
    else
        std::snprintf(out, size_t(size),
                      hexmemdsp ? "%-12.12s %10x %8s %8s %04x %3s" : "%-12.12s %10d %8s %8s %04x %3s", name, size32,
                      adr, fl, linecrc(l), lineok(l));
}

// Builds one of the three heading rows: 0 for the high-water figures, 1 for the class totals,
// anything else for the column titles. Pool is used plus free, and Max is what remains of it above
// the high-water mark. The totals are summed again on each call.
void headtext(int which, bool dump, char* out, int size)
{
    CLASSSUM s = sumclass(memdispclass);
    ptrdiff_t pool = s.used + s.free;
    if (which == 0)
        std::snprintf(out, size_t(size),
                      hexmemdsp ? "  HW=%7.7tx Pool=%7.7tx Max=%7.7tx DOSHW=%7.7tx DOSPool=%7.7x"
                                : "  HW=%-7tu Pool=%-7tu Max=%-7tu DOSHW=%-7tu DOSPool=%-7u",
                      highwater, pool, pool - highwater, doshighwater, unsigned(dossize));
    else if (which == 1)
        std::snprintf(out, size_t(size),
                      hexmemdsp ? "Used=%7.7tx Free=%7.7tx Largst=%7.7tx " : "Used=%-7tu Free=%-7tu Largst=%-7tu",
                      s.used, s.free, s.largest);
    else
        std::snprintf(out, size_t(size), "%s",
                      dump ? "IDX     NAME           SIZE    ADR    FLAG" : "    NAME      SIZE       ADR      FLAG  ");
}

// ---------------------------------------------------------------------------
// Output on either target.

bool ongraphics() { return memdisptarget == 0 && grmode != 0; }

// In graphics the display window is selected and its clipping reset before clearing, since an
// earlier drawing may have left another window or a smaller clip area.
void outclear()
{
    if (ongraphics()) {
        displaywindow();
        resetclip();
        clearwindow(getcolour(BLACK));
    } else {
        printclear();
    }
}

// The single place where a row of text reaches either target. Rows outside the screen are dropped,
// so callers may run past the bottom without checking.
void outline(int row, const char* text, int style, bool highlight)
{
    if (row < 0 || row >= st.textlines)
        return;
    if (ongraphics()) {
        CARGB fg = WHITE, bg = BLACK;
        switch (style) {
        case HEAD:
            fg = YELLOW;
            break;
        case BLOCKLINE:
            fg = CYAN;
            break;
        case SPACELINE:
            fg = BLACK, bg = RED;
            break;
        case REDLINE:
            fg = RED;
            break;
        case GREENLINE:
            fg = GREEN;
            break;
        case BLUELINE:
            fg = BLUE;
            break;
        default:
            break;
        }
        if (highlight) {
            // The cursor line turns light; white text turns black on it.
            if (bg == BLACK) {
                bg = WHITE;
                if (fg == WHITE)
                    fg = BLACK;
            } else if (fg == BLACK) {
                fg = WHITE;
            }
        }
        // The bar is painted across the full width first, which wipes older text and lets the
        // highlight reach the edge even under a short line.
        drawrect(0, row * 8, currentwindow.wwidth, 8, getcolour(bg));
        textcolour(getcolour(fg), getcolour(bg));
        fortextxy(text, 0, row * 8);
        return;
    }
    // The text is padded or cut to 80 columns so that it covers whatever the row held before. The
    // normal attribute is set again afterwards, or later printing would come out highlighted.
    printattribute(highlight ? 0x70 : 0x07);
    printxy(0, row, "%-80.80s", text);
    printattribute(0x07);
}

// Text longer than 255 characters is cut to fit the buffer. These rows are drawn without
// highlight.
void voutf(int row, int style, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    outline(row, text, style, false);
}

void outf(int row, const char* format, ...) __attribute__((format(printf, 2, 3)));
void outf(int row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    voutf(row, PLAIN, format, args);
    va_end(args);
}

void outfstyle(int row, int style, const char* format, ...) __attribute__((format(printf, 3, 4)));
void outfstyle(int row, int style, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    voutf(row, style, format, args);
    va_end(args);
}

// Waits for a key. normkeyi gives 0 when none is pending, and platform_idle runs between polls.
int32_t getkey()
{
    for (;;) {
        if (int32_t k = normkeyi())
            return k;
        platform_idle();
    }
}

// Folds a to z alone, so key codes above the character range pass through unchanged.
int32_t upper(int32_t k) { return (k >= 'a' && k <= 'z') ? k - 32 : k; }

// Wipes the screen for the question, so the caller has to draw its contents again afterwards. Any
// key other than Y counts as no.
bool ask(const char* question)
{
    outclear();
    outf(0, "%s", question);
    return upper(getkey()) == 'Y';
}

void showlines(const char* const* text, int count)
{
    outclear();
    for (int i = 0; i < count; i++)
        outline(i, text[i], PLAIN, false);
}

// Every change of target made while the display runs goes through here, so target 0 is not kept
// when there is no graphics mode to draw in.
void settarget(int target)
{
    memdisptarget = target;
    if (memdisptarget == 0 && grmode == 0)
        memdisptarget = 1; // no graphics: the monochrome monitor it is
}

// Rows are 8 pixels high, so a window height of 200 gives 25 rows. The floor of 5 leaves at least
// one list row beside the three headings and the legend.
void countlines() { st.textlines = ongraphics() ? std::max(5, screenwindow.wheight / 8) : 25; }

// ---------------------------------------------------------------------------
// Help.

constexpr const char* mainhelp[] = {
    "MemSizeDisplay() Help Screen",
    "H/?/F1 - This help screen.",
    "B - Clears the display window to black.",
    "C - Clears the highwater mark (HW).",
    "D - Toggle hex/decimal display.",
    "F - Interprets memory manager flags.",
    "M - Clears the monochrome monitor.",
    "P - Dumps memory display into a file (MEMMAPnn.TXT).",
    "S/[/] - Shows shapes in memory (packed or unpacked).",
    "T - Displays current palette (MCGA only).",
    "V - Dumps screen to SCREENnn.VGA (MCGA only).",
    "W - Displays area of memory as if it were a window.",
    "X - Crosshairs.",
    "1-8 - Displays that video window (EGA only).",
    "ENTER - Displays a hex dump of that area of memory.",
    "A - Switches display to alternate monitor.",
    "BKSPC - Switches memory maps (MEM/EMM).",
    "TAB - Switches memory maps to alternate monitor.",
    "ESC - Quits out of MemSizeDisplay().",
    "Use Up/Dn arrows, PgUp, PgDn, Home, and End to move ",
    "highlight bar to the area of",
    "memory to be examined.",
    "For more help hit H)ex dump, S)hape display, P)alette display.",
};

constexpr const char* hexhelp[] = {
    "Hex Dump Help Screen",         "ESC - Back to the memory display.",
    "0-9, A-F - Enter hex values.", "M - Modify mode: every key is stored.",
    "ESC - Leaves modify mode.",    "Move with the arrow keys, PgUp, PgDn, Home, End and BKSPC.",
};

constexpr const char* shapehelp[] = {
    "Shape Display Help Screen",
    "ESC - Back to the memory display.",
    "]/S - Next shape.",
    "[ - Previous shape.",
    "B - Clears the display window to black.",
    "M - Clears the monochrome monitor.",
    "P - Dumps the shape list into a file (MEMSHPnn.TXT).",
    "V - Dumps screen to SCREENnn.VGA (MCGA only).",
    "X - Crosshairs.",
};

constexpr const char* palettehelp[] = {
    "Palette Display Help Screen",
    "R/G/B - Increase the red, green or blue value.",
    "r/g/b - Decrease the red, green or blue value.",
    "0/1 - Row and column labels start at 0 or 1.",
    "V - Dumps screen to SCREENnn.VGA (MCGA only).",
    "Move with the arrow keys, PgUp, PgDn, Home and End.",
    "ESC - Back to the memory display.",
};

// The array length is deduced from the argument, so a help text can gain or lose lines without a
// count to keep in step.
template <size_t N>
void showhelp(const char* const (&text)[N])
{
    showlines(text, int(N));
    getkey();
}

// The key that leaves the main help also picks a further page: H, S or P. Any other key returns
// straight to the display.
void mainhelpscreen()
{
    showlines(mainhelp, int(std::size(mainhelp)));
    switch (upper(getkey())) {
    case 'H':
        showhelp(hexhelp);
        break;
    case 'S':
        showhelp(shapehelp);
        break;
    case 'P':
        showhelp(palettehelp);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Numbered text dumps.

bool writetext(int32_t handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the full text would have had, so the count is cut to the 511
// characters that are really in the buffer before it is written.
bool writetext(int32_t handle, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    n = std::min<int>(n, int(sizeof text) - 1);
    return writehandle(handle, text, n) == n;
}

void dumphead(int32_t handle, const char* name)
{
    char date[16], time[16];
    getcurrenttimestamp(date, time);
    const char* stars = "****************************************\n";
    writetext(handle, "%s", stars);
    writetext(handle, "* FILE: %s\n", name);
    writetext(handle, "* DATE: %s\n", date);
    writetext(handle, "* TIME: %s\n", time);
    writetext(handle, "%s", stars);
}

// Write a numbered dump; the file appears whole when closed. highwater is
// put back afterwards: the file buffers do not count.
template <class WRITER>
bool dumpfile(const char* name, WRITER write)
{
    // Taken before the open, because opening may already allocate buffers and raise the mark.
    ptrdiff_t hw = highwater;
    int32_t h = openhandlew(name, nullptr, nullptr, nullptr);
    bool ok = h != 0;
    // The callback runs only with a nonzero handle, and the handle is closed here, so the callback
    // must not close it.
    if (ok) {
        write(h);
        ok = closehandle(h) == 1;
    }
    highwater = hw;
    return ok;
}

// The pattern's first two letters are placeholders: memdumpname overwrites them and numbers the
// rest, giving for example MEMMAP00.TXT. The result message is shown in graphics modes only.
void blocklistdump()
{
    char name[16];
    memdumpname("xxMMAP??.TXT", name);
    bool ok = dumpfile(name, [&](int32_t h) { memsizedump(h, name); });
    if (grmode != 0)
        timedmessage(ok ? name : "Error Dumping Memory Map", 20);
}

// ---------------------------------------------------------------------------
// Hex dump.

void hexdump(uint8_t* base, int32_t size, const char* name)
{
    if (!base || size <= 0)
        return;
    // Two rows are kept back: the status row at the top and one at the bottom.
    int rows = std::max(1, st.textlines - 2);
    int32_t lastline = (size - 1) / 16;
    int32_t cur = 0, top = 0;
    // Tells which half of the byte the next hex digit replaces: 0 for the high half, 1 for the low
    // half.
    int nibble = 0;
    bool modify = false;
    for (;;) {
        cur = std::clamp(cur, 0, size - 1);
        int32_t line = cur / 16, col = cur % 16;
        if (line < top)
            top = line;
        if (line >= top + rows)
            top = line - rows + 1;
        outclear();
        outf(0, "%-12.12s  size %x  offset %x%s", name, unsigned(size), unsigned(cur), modify ? "  MODIFY" : "");
        for (int r = 0; r < rows; r++) {
            int32_t l = top + r;
            if (l > lastline)
                break;
            // A full row needs 10 characters for the offset, 48 for the bytes, 1 blank and 16 for
            // the text column, 75 in all plus the terminator.
            char text[96];
            int n = std::snprintf(text, sizeof text, "%08x: ", unsigned(l * 16));
            for (int c = 0; c < 16; c++) {
                int32_t at = l * 16 + c;
                n += std::snprintf(text + n, sizeof text - size_t(n), at < size ? "%02x%c" : "   ", base[at],
                                   at == cur ? '<' : ' ');
            }
            n += std::snprintf(text + n, sizeof text - size_t(n), " ");
            for (int c = 0; c < 16 && l * 16 + c < size; c++) {
                uint8_t b = base[l * 16 + c];
                text[n++] = (b >= 32 && b < 127) ? char(b) : '.';
            }
            text[n] = 0;
            outline(1 + r, text, PLAIN, l == line);
        }
        int32_t k = getkey();
        // In this mode the key's low byte is stored straight into the displayed memory and the
        // cursor advances, stopping at the last byte. It comes before the digit and movement
        // handling, so apart from the leaving key nothing else is recognised.
        if (modify) {
            if (k == 0x1B) {
                modify = false;
            } else {
                base[cur] = uint8_t(k & 0xFF);
                cur = std::min(cur + 1, size - 1);
            }
            continue;
        }
        int32_t firstscreen = top, lastscreen = std::min(top + rows - 1, lastline);
        int digit = -1;
        int32_t u = upper(k);
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        // Digits edit the live memory, high half first. Typing 5 then A over 0x3C gives 0x5C, then
        // 0x5A, and then the cursor moves on. A to F are taken here, so no command in this view
        // can use those letters.
        if (digit >= 0) {
            if (nibble == 0) {
                base[cur] = uint8_t((base[cur] & 0x0F) | digit << 4);
                nibble = 1;
            } else {
                base[cur] = uint8_t((base[cur] & 0xF0) | digit);
                nibble = 0;
                cur = std::min(cur + 1, size - 1);
            }
            continue;
        }
        nibble = 0; // moving starts a new byte
        switch (k) {
        case 0x1B:
            return;
        case 0x4800:
            if (cur >= 16)
                cur -= 16;
            break;
        case 0x5000:
            if (cur + 16 < size)
                cur += 16;
            break;
        case 0x4B00:
        case 0x08:
            if (cur > 0)
                cur--;
            break;
        case 0x4D00:
            if (cur < size - 1)
                cur++;
            break;
        case 0x4900:
            // The first press goes to the top row of the view in the same column; a press when
            // already there moves up a whole view, stopping at 0.
            cur = line != firstscreen ? firstscreen * 16 + col : std::max(0, cur - rows * 16);
            break;
        case 0x5100:
            // The mirror image: first the bottom row of the view, then a whole view further down.
            // A short last line is handled by the clamp at the loop's start.
            cur = line != lastscreen ? lastscreen * 16 + col : std::min(size - 1, cur + rows * 16);
            break;
        case 0x4700:
            // Repeated presses widen the jump: start of the line, then start of the view, then
            // start of the memory.
            cur = col != 0 ? line * 16 : line != firstscreen ? firstscreen * 16 : 0;
            break;
        case 0x4F00:
            // Widens in the same way towards the end: line, view, then the last byte.
            cur = col != 15 ? line * 16 + 15 : line != lastscreen ? lastscreen * 16 + 15 : size - 1;
            break;
        case 0x3B00:
            showhelp(hexhelp);
            break;
        default:
            if (u == 'M')
                modify = true;
            else if (u == 'H' || u == '?' || u == '/')
                showhelp(hexhelp);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Palette display.

// The display's own formats (the 0 flag beside a precision changes nothing).
const char* paletteindexformat = "%03.3d (%02.2X)";
const char* paletteredformat = "R=%02.2d";
const char* palettegreenformat = "G=%02.2d";
const char* paletteblueformat = "B=%02.2d";

// Edits a copy of the 256 palette entries, three components each, and sends the whole copy back
// after a change. Nothing is undone on leaving, so the changed palette stays in effect.
void palettedisplay()
{
    uint8_t pal[768];
    getvgapalette(0, 256, pal);
    int cur = 0, origin = 0;
    uint32_t blink = ticks;
    bool frameon = true;
    for (;;) {
        outclear();
        if (ongraphics()) {
            // The grid takes 17 cells each way, one for labels and 16 for colours, from a side
            // divided into 18. 40 pixels of height stay free for the text below. At 320 by 200
            // this is 160 / 18 = 8 pixels per cell.
            int cell = std::max(2, std::min(screenwindow.wwidth, screenwindow.wheight - 40) / 18);
            for (int i = 0; i < 16; i++) {
                char label[8];
                std::snprintf(label, sizeof label, "%02d", i + origin);
                textcolour(getcolour(WHITE), getcolour(BLACK));
                fortextxy(label, (i + 1) * cell, 0);
                fortextxy(label, 0, (i + 1) * cell);
            }
            for (int i = 0; i < 256; i++) {
                // Components run from 0 to 63, so they are shifted left by 2 to fill a byte; 63
                // becomes 252.
                CARGB c = 0xFF000000u | uint32_t(pal[3 * i] << 2) << 16 | uint32_t(pal[3 * i + 1] << 2) << 8 |
                    uint32_t(pal[3 * i + 2] << 2);
                // Up to 8 bits per pixel the palette index itself is drawn, so the cell shows the
                // real entry; deeper windows need the colour converted.
                uint32_t v = currentwindow.wbpp <= 8 ? uint32_t(i) : getcolour(c);
                drawrect((i % 16 + 1) * cell, (i / 16 + 1) * cell, cell - 1, cell - 1, v);
            }
            // Cells are drawn one pixel smaller than their spacing. The frame starts one pixel
            // before its cell and so lies in the gaps, covering no colour.
            int fx = (cur % 16 + 1) * cell - 1, fy = (cur / 16 + 1) * cell - 1;
            drawbox(fx, fy, fx + cell, fy + cell, getcolour(frameon ? WHITE : BLACK));
        }
        // Puts the text below the 17 cells of the grid. At 320 by 200 the grid ends at 8 * 17 =
        // 136 pixels, row 17, and the text starts at row 18.
        int row = ongraphics() ? (std::min(screenwindow.wwidth, screenwindow.wheight - 40) / 18 * 17) / 8 + 1 : 0;
        outf(row, paletteindexformat, cur, unsigned(cur));
        outfstyle(row + 1, REDLINE, paletteredformat, pal[3 * cur]);
        outfstyle(row + 2, GREENLINE, palettegreenformat, pal[3 * cur + 1]);
        outfstyle(row + 3, BLUELINE, paletteblueformat, pal[3 * cur + 2]);
        int32_t k = 0;
        // Waits for a key, but gives up after 10 ticks so that the frame can blink. A zero k
        // afterwards means timeout: the colour flips and the screen is redrawn.
        while (!(k = normkeyi())) {
            if (tickcount(blink) >= 10)
                break; // the frame changes colour
            platform_idle();
        }
        if (!k) {
            blink = ticks;
            frameon = !frameon;
            continue;
        }
        int col = cur % 16, line = cur / 16;
        switch (k) {
        case 0x1B:
            return;
        case 0x4B00:
            cur = (cur + 255) % 256;
            break;
        case 0x4D00:
            cur = (cur + 1) % 256;
            break;
        case 0x4800:
            // Going up from the top row continues at the bottom of the column to the left: 3 leads
            // to 242, and 0 to 255. Going down from the bottom row undoes exactly that.
            cur = line > 0 ? cur - 16 : 240 + (col + 15) % 16;
            break;
        case 0x5000:
            cur = line < 15 ? cur + 16 : (col + 1) % 16;
            break;
        case 0x4900:
            cur = col;
            break;
        case 0x5100:
            cur = 240 + col;
            break;
        case 0x4700:
            cur = col != 0 ? line * 16 : 0;
            break;
        case 0x4F00:
            cur = col != 15 ? line * 16 + 15 : 255;
            break;
        case '0':
            origin = 0;
            break;
        case '1':
            origin = 1;
            break;
        case 'H':
        case '?':
        case '/':
        case 0x3B00:
            showhelp(palettehelp);
            break;
        default: {
            const char* keys = "RGBrgb";
            const char* at = (k > 0 && k < 128) ? std::strchr(keys, int(k)) : nullptr;
            if (at && *at) {
                // The position in the key string gives both choices: modulo 3 selects the
                // component, and the first half raises while the second lowers. 'g' is at 4, so it
                // lowers component 1. Values stop at 0 and 63.
                int comp = int(at - keys) % 3;
                uint8_t& v = pal[3 * cur + comp];
                if (at - keys < 3 && v < 63)
                    v++;
                else if (at - keys >= 3 && v > 0)
                    v--;
                vgapalette(0, 256, pal);
            }
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------
// Shape display.

struct SHAPESTATS {
    // Each shape falls into exactly one of the last three, so count is their sum. noshows holds
    // shapes whose pointer was refused or whose name starts with '!'.
    int32_t count = 0, packed = 0, unpacked = 0, noshows = 0;
};

// Decides whether the shape display may blit a shape: it must lie in the block, not be named with
// a leading '!', and not be packed.
bool drawable(SHAPE* s, const char* name) { return s && name[0] != '!' && !(shapetypebyte(s) & 0x80); }

// Writes the directory as text, one entry per line. Offsets count from the start of the shape
// file. A shape that shapepointer refuses has its name listed with offset 0 and a note, and its
// header is not read.
void shapelistdump(SHAPEFILE* file, const MEMBLOCK* b, int32_t count)
{
    char name[16];
    memdumpname("MEMSHP??.TXT", name);
    bool ok = dumpfile(name, [&](int32_t h) {
        dumphead(h, name);
        writetext(h, "Shape file name: %.12s\n", b->name);
        writetext(h, "Shape file size: %ld\n", long(b->requested));
        writetext(h, "Number of shapes: %d\n\n", count);
        for (int32_t i = 0; i < count; i++) {
            char n[5];
            shapename(file, i, n);
            SHAPE* s = shapepointer(file, i);
            long offset = s ? long(s->raw - file->raw) : 0;
            writetext(h, "'%-4.4s' @ %6.6ld, ", n, offset);
            if (s) {
                // Packed shapes are listed with 0 row bytes; shaperowbytes is called for unpacked
                // ones only.
                int32_t rb = (shapetypebyte(s) & 0x80) ? 0 : shaperowbytes(s);
                writetext(h, "bytes = %3d, rows = %3d, ", rb, shapeheight(s));
                writetext(h, "x/y = %3d/%3d, cx/cy = %3d/%3d", shapeposx(s), shapeposy(s), shapecentrex(s),
                          shapecentrey(s));
                writetext(h, " %spacked\n", (shapetypebyte(s) & 0x80) ? "" : "un");
            } else {
                writetext(h, "outside the block\n");
            }
        }
    });
    timedmessage(ok ? name : "Error Dumping Shapes List", 20);
}

// Treats a block's contents as a shape file and steps through its shapes. Any block may be chosen,
// so the contents may be something else entirely: an implausible count or size in the header leads
// to a question, not a refusal. Blocks under 16 bytes cannot hold the header and return at once.
void shapedisplay(MEMBLOCK* b, bool fromlast)
{
    SHAPEFILE* file = reinterpret_cast<SHAPEFILE*>(b->address);
    int32_t size = b->requested;
    if (!file || size < 16)
        return;
    int32_t count = shapecount(file);
    int32_t filesize = int32_t(getle32(file->raw + 4));
    if (!(filesize > 0 && count >= 1 && count <= 10000)) {
        if (!ask("Shape file is invalid.  Work with it?"))
            return;
    }
    // Whatever the header says, only the directory entries inside the block
    // are read, and shapepointer refuses shapes that leave it.
    count = std::clamp<int32_t>(count, 0, std::min<int32_t>(10000, (size - 16) / 8));
    // Hides the module's st within this function. The output helpers still use the module's one
    // for the row count.
    SHAPESTATS st;
    st.count = count;
    for (int32_t i = 0; i < count; i++) {
        char n[5];
        shapename(file, i, n);
        SHAPE* s = shapepointer(file, i);
        if (!s || n[0] == '!')
            st.noshows++;
        else if (shapetypebyte(s) & 0x80)
            st.packed++;
        else
            st.unpacked++;
    }
    char summary[128];
    std::snprintf(summary, sizeof summary, "Num = %d, # packed = %d, # not packed = %d, # no shows = %d", st.count,
                  st.packed, st.unpacked, st.noshows);
    outclear();
    outf(0, "%s", summary);
    // Also catches a count of 0, which the modulo steps below could not divide by.
    if (st.count - st.noshows <= 0) {
        outf(1, "There are no shapes that can be shown!");
        getkey();
        return;
    }
    // Starts at the end when the user came in with the backward key, so stepping goes on in the
    // same direction.
    int32_t i = fromlast ? count - 1 : 0;
    for (;;) {
        outclear();
        char n[5];
        shapename(file, i, n);
        SHAPE* s = shapepointer(file, i);
        outf(0, "%s", summary);
        int row = 1;
        if (!s) {
            outf(row++, "'%4.4s': Bad.", n);
        } else {
            int w = shapewidth(s), h = shapeheight(s), d = shapedepth(s);
            outf(row++, "'%4.4s': %dx%dx%d,@ %d,%d,Center %d,%d,%s", n, w, h, d, shapeposx(s), shapeposy(s),
                 shapecentrex(s), shapecentrey(s), (shapetypebyte(s) & 0x80) ? "Packed" : "Unpacked");
            outf(row++, "type %02x, next %05x", shapetypebyte(s), unsigned(shapeattach(s) & 0xFFFFF));
            if (n[0] == '!') {
                outf(row++, "Not drawn.");
            } else if (ongraphics() && drawable(s, n)) {
                // More than four times the screen in either direction, or a depth of 0, counts as
                // implausible. On a 320 by 200 screen the limits are 1280 and 800. The user may
                // insist on the size, but a depth of 0 is refused even then.
                bool sane = w <= 4 * screenwidth && h <= 4 * screenheight && d != 0;
                if (sane || ask("Shape is invalid.  Draw it anyways?")) {
                    if (d != 0) {
                        displaywindow();
                        // Centres the shape. One wider than the screen gets a negative start, such
                        // as -40 for 400 on 320, so both sides overhang equally.
                        movfxya(s, (screenwidth - w) / 2, (screenheight - h) / 2);
                    } else {
                        outf(row++, "Bad.");
                    }
                } else {
                    outf(row++, "Bad.");
                }
            }
        }
        int32_t k = getkey();
        int32_t u = upper(k);
        if (k == 0x1B)
            return;
        // Stepping wraps at both ends. Adding count before subtracting 1 keeps the left side of
        // the modulo from going negative.
        if (u == ']' || u == 'S' || k == 0x4D00)
            i = (i + 1) % count;
        else if (u == '[' || k == 0x4B00)
            i = (i + count - 1) % count;
        else if (u == 'B')
            outclear();
        else if (u == 'M')
            printclear();
        else if (u == 'P')
            shapelistdump(file, b, count);
        else if (u == 'H' || u == '?' || u == '/' || k == 0x3B00)
            showhelp(shapehelp);
    }
}

// ---------------------------------------------------------------------------
// Window display.

bool windowsound(const WINDOW* w)
{
    // The window record is checked before its wshape pointer is relied on.
    if (!checkwindowz(w) || !w->wshape)
        return false;
    // The pixels must lie in a block the manager knows, because that block's end is what the size
    // checks measure against.
    MEMBLOCK* holder = findcontainingmemblockz(w->wshape);
    if (!holder)
        return false;
    const SHAPE* s = windowshape(w);
    uint8_t* end = holder->address + holder->requested;
    // The 16 header bytes must fit before the type and dimensions are read from them.
    if (end - w->wshape < 16)
        return false;
    int type = shapetypebyte(s);
    if ((type & 0x80) || shapetypetobpp[type & 0x7F] == 0)
        return false;
    // Header plus all rows, worked out in 64 bits so that large dimensions cannot overflow. 200
    // rows of 320 bytes need 64016. A negative height counts as 0 rows.
    int64_t need = 16 + int64_t(shapeheight(s) > 0 ? shapeheight(s) : 0) * shaperowbytes(s);
    return shapewidth(s) > 0 && end - w->wshape >= need;
}

void windowdisplay(const MEMLINE& l)
{
    outclear();
    const WINDOW* w = reinterpret_cast<const WINDOW*>(l.address);
    // The order matters: the block must be large enough for a WINDOW before windowsound reads it
    // as one.
    if (l.kind != LK::block || (l.flags & MB_SYSTEM) || l.size < int32_t(sizeof(WINDOW)) || !windowsound(w)) {
        outf(0, "Invalid Window");
        getkey();
        return;
    }
    if (ongraphics()) {
        displaywindow();
        movfxya(windowshape(w), 0, 0);
    } else {
        outf(0, "Window %dx%dx%d", w->wwidth, w->wheight, w->wbpp);
    }
    getkey();
}

// ---------------------------------------------------------------------------
// Flags explained.

void explainflags(const MEMLINE& l)
{
    // Only flags that are set get a row, in this order; priority and class follow for every line
    // because they are numbers.
    static const struct {
        uint32_t bit;
        const char* text;
    } meanings[] = {
        {MB_SYSTEM, "s  SYSTEM RECORD"},
        {MB_SENTINEL, "e  SENTINEL ON"},
        {MB_BREAK, "b  BREAK ON"},
        {MB_ALIGN, "a  ALIGNED"},
        {MB_HIGH, "h  HIGH BLOCK"},
        {MB_RELOCATABLE, "r  RELOCATABLE"},
        {MB_PURGEABLE, "p  PURGEABLE (CACHED)"},
    };
    outclear();
    char fl[10];
    flagstext(l.flags, fl);
    outf(0, "FLAGS %04x  %s", l.flags & 0xFFFF, fl);
    outf(1, "%s", legend);
    int row = 2;
    for (auto& m : meanings)
        if (l.flags & m.bit)
            outf(row++, "%s", m.text);
    outf(row++, "i  PRIORITY %u", l.flags & MB_PRIORITY);
    // The class is the three bits from bit 8 up: flags of 0x0200 give class 2, shown as MB_DOS.
    // Every other value is shown as MB_RAM.
    outf(row++, "c  CLASS %u (%s)", (l.flags >> 8) & 7, ((l.flags >> 8) & 7) == 2 ? "MB_DOS" : "MB_RAM");
    getkey();
}

// ---------------------------------------------------------------------------
// The main screen.

void drawmain()
{
    char text[160];
    outclear();
    for (int i = 0; i < 3; i++) {
        headtext(i, false, text, sizeof text);
        outline(i, text, HEAD, false);
    }
    // Three heading rows and the legend take four; the list gets the rest.
    int listrows = st.textlines - 4;
    for (int r = 0; r < listrows; r++) {
        int i = st.topline + r;
        if (i >= st.nlines)
            break;
        formatline(i, false, text, sizeof text);
        outline(3 + r, text, st.lines[i].kind == LK::space ? SPACELINE : BLOCKLINE, i == memdisphighlight);
    }
    outline(st.textlines - 1, legend, HEAD, false);
}

// Finds the next used class in the direction of step, wrapping round all 16. The second + 16
// handles a negative remainder: from 0 with step -1 the result is 15. The sixteenth try is the
// starting class itself, which is also returned when no class is in use.
int nextclass(int from, int step)
{
    for (int n = 1; n <= 16; n++) {
        int c = ((from + step * n) % 16 + 16) % 16;
        if (classused(c))
            return c;
    }
    return from;
}

// The test for lines whose record may be handed to the memory manager or opened as contents.
// Spaces fail it although their block pointer is set, since that names the neighbouring record.
bool isblockline(const MEMLINE& l) { return l.kind == LK::block && !(l.flags & MB_SYSTEM) && l.block; }

// Runs until the leaving key. The caller's window, font and scroll line are saved first and put
// back on the way out, while the target, class and highlight stay as the user left them for the
// next call.
void rundisplay()
{
    WINDOW saved[2];
    savewindow(saved);
    FONT font;
    savefont(&font);
    int32_t savedscroll = scrollline;
    setfont(standfont);
    settarget(memdisptarget);
    bool graphicsused = false;
    countlines();
    if (!classused(memdispclass))
        memdispclass = nextclass(memdispclass, 1);
    for (;;) {
        // Remembers that graphics was drawn at some point, so the screen is cleared on leaving
        // even if the user has switched to the text output since.
        if (ongraphics())
            graphicsused = true;
        buildlines(memdispclass);
        // Comes after the rebuild because the list may have shrunk, and it lets the movement keys
        // add or subtract freely.
        memdisphighlight = std::clamp(memdisphighlight, 0, st.nlines - 1);
        int listrows = std::max(1, st.textlines - 4);
        // Scrolls just enough to keep the highlight visible. With 21 list rows and topline at 0, a
        // highlight of 30 moves topline to 30 - 21 + 1 = 10.
        if (memdisphighlight < st.topline)
            st.topline = memdisphighlight;
        if (memdisphighlight >= st.topline + listrows)
            st.topline = memdisphighlight - listrows + 1;
        st.topline = std::clamp(st.topline, 0, std::max(0, st.nlines - 1));
        drawmain();
        int32_t k = getkey();
        int32_t u = upper(k);
        // Refers into the table, so it holds for this pass only. Actions that purge, cache or
        // compact blocks end the pass, and the lines are built again before the next use.
        MEMLINE& l = st.lines[memdisphighlight];
        switch (k) {
        case 0x4800:
            memdisphighlight--;
            continue;
        case 0x5000:
            memdisphighlight++;
            continue;
        case 0x4900:
            memdisphighlight -= listrows;
            continue;
        case 0x5100:
            memdisphighlight += listrows;
            continue;
        case 0x4700:
            memdisphighlight = 0;
            continue;
        case 0x4F00:
            memdisphighlight = st.nlines - 1;
            continue;
        case 0x1B:
            purgekey();
            // Clearing selects the display window, so it has to come before restorewindow puts the
            // caller's window back.
            if (graphicsused && grmode != 0) {
                displaywindow();
                resetclip();
                clearwindow(getcolour(BLACK));
            }
            printscroll(savedscroll);
            restorecallerfont(&font);
            restorewindow(saved);
            return;
        case 0x0D:
            // Only memory that belongs to a block (or the record pool): a gap
            // record's length spans memory between areas.
            if ((isblockline(l) || l.kind == LK::pseudo) && l.address && l.size > 0) {
                char name[13];
                blockname(l, name);
                // hexdump works with 32-bit offsets, so a larger size is cut to the greatest one
                // it can address.
                hexdump(l.address, int32_t(std::min<ptrdiff_t>(l.size, INT32_MAX)), name);
            }
            continue;
        case 0x08:
            memdispclass = nextclass(memdispclass, -1);
            memdisphighlight = 0;
            continue;
        case 0x09:
            settarget(memdisptarget ^ 1);
            continue;
        case 0x5300:
            if (isblockline(l))
                purgememblock(l.block);
            continue;
        case 0x5200:
            if (isblockline(l))
                cachememblock(l.block);
            continue;
        case 0x3B00:
            mainhelpscreen();
            continue;
        case 0x4B00:
        case 0x4D00:
            break;
        default:
            break;
        }
        // On a space these keys change class and return to the top line; on an ordinary block they
        // open the shape display. The pool line and system records ignore them.
        if (u == '[' || u == ']' || u == 'S' || k == 0x4B00 || k == 0x4D00) {
            if (l.kind == LK::space) {
                memdispclass = nextclass(memdispclass, (u == '[' || k == 0x4B00) ? -1 : 1);
                memdisphighlight = 0;
            } else if (isblockline(l)) {
                shapedisplay(l.block, u == '[' || k == 0x4B00);
            }
            continue;
        }
        switch (u) {
        case 'C':
            outclear();
            break;
        case 'F':
            highwater = 0;
            break;
        case 'Y':
            hexmemdsp ^= 1;
            break;
        case 'D':
            explainflags(l);
            break;
        case 'B':
            if (isblockline(l))
                breakmemblock(l.block, (l.flags & MB_BREAK) ? 0 : 1);
            break;
        case '>':
            compactup();
            break;
        case '<':
            compactdown();
            break;
        case 'M':
            printclear();
            break;
        case 'P':
        case ' ':
            blocklistdump();
            break;
        case 'T':
            palettedisplay();
            break;
        case 'W':
            windowdisplay(l);
            break;
        case 'H':
        case '?':
        case '/':
            mainhelpscreen();
            break;
        case 'A':
            settarget(memdisptarget ^ 1);
            countlines();
            break;
        default:
            break;
        }
    }
}

} // namespace

void memsizedisplay() { rundisplay(); }

// Sets the shared target, so it stays on text output for later calls until something changes it
// back.
void monomemsizedisplay()
{
    memdisptarget = 1;
    rundisplay();
}

// Writes the current class to an open handle and leaves it open. It rebuilds the shared line table
// itself, so it works without the display running; name serves only for the heading.
void memsizedump(int32_t handle, const char* name)
{
    buildlines(memdispclass);
    dumphead(handle, name);
    writetext(handle, "hexmemdsp = O%s\n\n", hexmemdsp ? "N" : "FF");
    char text[160];
    for (int i = 0; i < 3; i++) {
        headtext(i, true, text, sizeof text);
        writetext(handle, "%s\n", text);
    }
    for (int i = 0; i < st.nlines; i++) {
        formatline(i, true, text, sizeof text);
        writetext(handle, "%s\n", text);
    }
}

void memdumpname(const char* pattern, char* out)
{
    std::snprintf(out, 13, "%s", pattern);
    out[0] = 'M';
    out[1] = 'E';
    char* q = std::strstr(out, "??");
    if (!q)
        return;
    for (int n = 0; n < 100; n++) {
        q[0] = char('0' + n / 10);
        q[1] = char('0' + n % 10);
        if (!findfirst(out))
            return;
    }
    q[0] = q[1] = 'x';
}

// Rebuilds the table, so the count matches the lists at this moment. An index based on it may be
// out of date after the next allocation.
int memdisplines()
{
    buildlines(memdispclass);
    return st.nlines;
}

// Rebuilds on each call so that no stale record is read. An index out of range gives an empty
// string, and with a size of 0 or less out is not touched in that case.
void memdisplinetext(int i, char* out, int size)
{
    buildlines(memdispclass);
    if (i < 0 || i >= st.nlines) {
        if (size > 0)
            out[0] = 0;
        return;
    }
    formatline(i, false, out, size);
}

void memdispreset()
{
    // These repeat the initial values at the top of the module; a change there has to be made here
    // as well.
    memdisptarget = 0;
    hexmemdsp = 1;
    memdispclass = 0;
    memdisphighlight = 0;
    // In place: the lines are too many for a copy on the stack.
    std::destroy_at(&st);
    std::construct_at(&st);
}

} // namespace kova
