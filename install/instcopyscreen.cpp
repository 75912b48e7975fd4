/*
 * Puts the copy on screen, from the question before it to the result after it. The main path
 * compares the KB needed with the KB free, waits for an answer, then hands the work to
 * INSTCOPY_install with the bar routine set as its draw hook. The copy loop calls that hook before
 * each file, and the hook reads the two path buffers the loop has just filled. One state struct
 * links the installing line to the bar, which removes that line when the first file name appears.
 */
#include "install/instcopyscreen.h"

#include <cstdio>

#include "install/install.h"
#include "install/instcopy.h"
#include "install/instdest.h"
#include "install/instdestscreen.h"
#include "install/instdraw.h"
#include "install/instscreen.h"
#include "install/insttext.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct INSTCOPYSCREENSTATE {
    bool copymsgshown = false; // the installing line stands until the first file
    // The bar and the names are drawn at most once a timer tick (and at the
    // end, the full bar): a screen per file, or per percent, would cost more
    // than the copy.
    int32_t copylastpercent = -1;
    // Compared only for equality, so a counter that wraps does no harm.
    uint32_t copylastticks = 0;
};
INSTCOPYSCREENSTATE st;

} // namespace

void INSTCOPYSCREEN_bar(int32_t percent, int32_t length)
{
    uint32_t now = ticks.load();
    // True for the first 100 only: a second 100 within the same tick is skipped.
    const bool full = percent == 100 && st.copylastpercent != 100;
    if (now == st.copylastticks && !full && !st.copymsgshown)
        return;
    st.copylastpercent = percent;
    st.copylastticks = now;
    INSTSCREEN_font(smallfnt, 0);
    INSTSCREEN_restore(70, 400, 640, 425);
    VyxPr(70, 400, 0, locs[size_t(ls)][43]);
    // The paths are still empty on the call made before the first file, so the installing line
    // stays up through it.
    if (pbarSrcFile[0] && pbarDstFile[0]) {
        if (st.copymsgshown) {
            INSTSCREEN_restore(60, 160, 320, 180);
            INSTSCREEN_restore(0, 395, 640, 420);
            INSTSCREEN_font(smallfnt, 0);
            VyxPr(70, 400, 0, locs[size_t(ls)][43]);
            st.copymsgshown = false;
        }
        // Long paths are shortened to fit the print buffer.
        char line[TEXTBUFFERSIZE];
        INSTSCREEN_restore(65, 139, 576, 185);
        INSTCOPY_nameline(line, sizeof line, "<< ", pbarSrcFile);
        VyxPr(65, 141, 0, line);
        INSTCOPY_nameline(line, sizeof line, ">> ", pbarDstFile);
        VyxPr(65, 160, 0, line);
    }
    INSTSCREEN_restore(65, 195, 576, 250);
    instkit.shadebox(65, 195, 574, 219);
    hiddenwindow();
    // The length runs from 0 to 500, so half the KB gives 250 and a full bar ends at x 570, inside
    // the box.
    if (length > 0)
        drawrect(70, 200, length, 15, 127);
    VyxPrintj(320, 230, 1, "%d%%", int(percent));
    // From x 60: the installing line starts there, and its removal must
    // reach the screen too.
    instkit.show(60, 139, 640, 425);
}

namespace {

// Polls until testkey gives a non-zero key, reading the mouse on each turn.
int32_t copywaitkey()
{
    for (;;) {
        platform_idle();
        instkit.readmouse();
        if (int32_t k = testkey())
            return k;
    }
}

} // namespace

// Setting the flag also lifts the once-a-tick limit until a bar with file names has been drawn.
void installmsg(const char* text)
{
    INSTSCREEN_restore(60, 160, 320, 180);
    INSTSCREEN_font(smallfnt, 0);
    VyxPrint(60, 162, locs[size_t(ls)][30], text);
    st.copymsgshown = true;
    instkit.show(60, 160, 320, 180);
}

// Returns 12 when installed, and 13 for a refusal as well as for a failed or stopped copy.
int16_t copyfiles()
{
    instkit.cleardoubleclick();
    // The product is taken in 64 bits because bytes on a disk of 4 GB or more overflow 32. A
    // failed query counts as no space.
    spaceleft = dos_diskfree(todrive + 1, &diskdat) == 0
        ? uint32_t(uint64_t(diskdat.freeclusters) * diskdat.sectorspercluster * diskdat.bytespersector / 1024)
        : 0;
    instkit.hidemouse();
    INSTSCREEN_background();
    DrawInstall();
    TotalKB = INSTCOPY_total();
    const auto& t = locs[size_t(ls)];
    INSTSCREEN_screen = uint32_t(TotalKB) > spaceleft ? "copyfull" : "copyask";
    // An exact fit passes. The full-disk text is only a warning: a yes still starts the copy,
    // which ends with INSTCOPY_DISKFULL if space runs out.
    if (uint32_t(TotalKB) > spaceleft) {
        INSTSCREEN_font(notefnt, 3);
        VyxPr(320, 160, 1, t[31]);
        VyxPr(320, 192, 1, t[32]);
        VyxPr(320, 224, 1, t[33]);
        INSTSCREEN_font(smallfnt, 0);
        VyxPr(320, 280, 1, t[34]);
        VyxPr(320, 300, 1, t[35]);
        VyxPr(320, 330, 1, t[36]);
        VyxPr(320, 350, 1, t[37]);
    } else {
        INSTSCREEN_font(smallfnt, 0);
        instkit.shadebox(0, 140, 639, 360);
        VyxPr(130, 192, 0, t[41]);
        // KB rounded to the nearest MB: 1535 shows 1, 1536 shows 2.
        VyxPrint(430, 192, t[13], long((TotalKB + 512) / 1024));
        VyxPr(130, 224, 0, t[42]);
        VyxPrint(430, 224, t[13], long((spaceleft + 512) / 1024));
        INSTSCREEN_font(smallfnt, 1);
        VyxPr(320, 288, 1, t[36]);
        VyxPr(320, 318, 1, t[37]);
    }
    instkit.show(0, 0, 640, 480);
    instkit.showmouse();
    INSTDEST_removekeyboard();
    int32_t key = copywaitkey();
    // Put back before the answer is tested, so the refusal and the copy both run with it
    // installed.
    INSTDEST_installkeyboard();
    if (!INSTDEST_isyes(key)) {
        INSTSCREEN_background();
        instkit.showmouse();
        instkit.resetbuttons();
        return 13;
    }
    instkit.hidemouse();
    INSTSCREEN_background();
    DrawInstall();
    instkit.show(0, 0, 640, 480);
    INSTSCREEN_screen = "copying";
    installmsg(t[44]);
    // Forgets the 100 left by an earlier copy, which would keep this one's full bar from being
    // forced.
    st.copylastpercent = -1;
    INSTCOPY_drawhook = INSTCOPYSCREEN_bar;
    int failure = 0;
    int16_t result = int16_t(INSTCOPY_install(&failure));
    INSTCOPY_drawhook = nullptr;
    // Still set when the copy ended before any file name was drawn.
    if (st.copymsgshown) {
        INSTSCREEN_restore(60, 160, 320, 180);
        st.copymsgshown = false;
    }
    INSTSCREEN_restore(70, 400, 640, 480);
    INSTSCREEN_font(smallfnt, 0);
    if (result == 12) {
        VyxPr(320, 280, 1, t[49]);
        VyxPr(320, 320, 1, t[50]);
    } else if (failure == INSTCOPY_DISKFULL)
        VyxPr(320, 280, 1, t[46]);
    else if (failure == INSTCOPY_FAILED) {
        VyxPr(320, 280, 1, t[47]);
        VyxPr(320, 320, 1, t[48]);
    } else if (failure == INSTCOPY_NODATA)
        VyxPrintj(320, 280, 1, t[24], destpath[0]);
    // A copy stopped with Esc gets this line alone, as it has no text of its own above.
    VyxPr(320, 440, 1, t[8]);
    INSTSCREEN_screen = result == 12                  ? "copydone"
        : failure == INSTCOPY_DISKFULL                ? "copydiskfull"
        : failure == INSTCOPY_FAILED                  ? "copyfailed"
        : failure == INSTCOPY_NODATA                  ? "copynodata"
                                                      : "copystopped";
    instkit.show(0, 0, 640, 480);
    // Key 1 is Esc, perhaps still held from stopping the copy; that press must not dismiss the
    // result.
    instkit.debounce(1);
    int32_t end = 0;
    while (!(end = instkit.getkey()))
        platform_idle();
    if (int scan = instkit.scancode(end))
        instkit.debounce(scan);
    instkit.showmouse();
    return result;
}

// Assigning an empty value brings back the member defaults, so the last percent becomes -1, not 0.
void INSTCOPYSCREEN_reset() { st = {}; }

} // namespace kova
