/*
 * Runs the destination screen and the loop between it and the copy. getdestpath polls keys and
 * buttons, edits destpath in place, flips the group flags through the destgroups table and redraws
 * the path field when it changed. On Install it gives a copy of the path to INSTDEST_check, with
 * destask as the overwrite question, and destmessage explains a failure. The library keyboard
 * handler is off while the path is edited and on again before getdestpath returns.
 */
#include "install/instdestscreen.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "install/install.h"
#include "install/instcopyscreen.h"
#include "install/instdest.h"
#include "install/instdraw.h"
#include "install/instlib.h"
#include "install/instscreen.h"
#include "install/insttext.h"
#include "install/instview.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "services/syskeys.h"

namespace kova {

DOSDISKFREE diskdat;

namespace {

// The module's state; the reset puts it back as a whole.
struct INSTDESTSCREENSTATE {
    // The groups' size labels.
    char InterfaceAmt[16] = {}, ArtAmt[16] = {}, SpeechAmt[16] = {}, SndEfxAmt[16] = {}, NeededAmt[16] = {};
    bool desthelp = false; // F1 pressed while a message was shown
};
INSTDESTSCREENSTATE st;

// One optional group, found by the button number that readbuttons returns. The flag and the label
// live outside the table, so both can change although the table is const.
struct DESTGROUP {
    int value;
    int32_t* flag;
    const GROUPITEM* list;
    char* label;
    const char* shapes[4]; // normal, pressed, selected, selected and pressed
};
// The labels point into st, so st has to stay the same object; INSTDESTSCREEN_reset assigns to it
// in place and the pointers stay good.
const DESTGROUP destgroups[4] = {
    {20, &fInstInterface, grpInterface, st.InterfaceAmt, {"rec ", "drec", "xrec", "dxre"}},
    {21, &fInstArt, grpArt, st.ArtAmt, {"max ", "dmax", "xmax", "dxma"}},
    {22, &fInstSpeech, grpSpeech, st.SpeechAmt, {"spee", "dspe", "xspe", "dxsp"}},
    {23, &fInstSndEfx, grpSndEfx, st.SndEfxAmt, {"se  ", "dse ", "xse ", "dxse"}},
};

// The path's room in its field: from x 87 to the screen's edge, less the
// cursor after the last letter.
constexpr int DESTFIELDWIDTH = 549;

void destshow() { instkit.show(10, 100, 620, 330); }

// Sets the screen up from nothing, on entry and again after the readme. The size texts must be
// written before drawinstinfo prints them. The group flags return to 0 along with the buttons,
// which are made again in their unselected shapes.
void destbuild()
{
    INSTSCREEN_screen = "dest";
    instkit.cleardoubleclick();
    instkit.resetbuttons();
    instkit.button(13, 65, 430, 1, "can ", "dcan", locb[size_t(ls)][1], 0);
    std::snprintf(st.NeededAmt, sizeof st.NeededAmt, "%d MB", INSTDEST_groupmb(grpNeeded));
    for (int g = 0; g < 4; g++) {
        const DESTGROUP& d = destgroups[g];
        std::snprintf(d.label, 16, "%d MB", INSTDEST_groupmb(d.list));
        *d.flag = 0;
        instkit.button(d.value, 395, 108 + 40 * g, 0, d.shapes[0], d.shapes[1], d.label, 1);
    }
    instkit.button(12, 580, 430, 28, "ins ", "dins", locb[size_t(ls)][7], 0);
    INSTSCREEN_background();
    DrawInstall();
    drawinstinfo();
    printhelp(87, 410);
    instkit.show(0, 0, 640, 480);
    instkit.showmouse();
}

// The path field with its cursor, shown alone.
void destfield(const char* path, int cursor, bool visible)
{
    INSTSCREEN_restore(82, 365, 640, 392);
    instkit.shadebox(82, 364, 640, 389);
    INSTSCREEN_font(smallfnt, 0);
    // The cursor goes under the text: where it stands between two letters
    // it must not cut into them.
    if (visible) {
        int length = int(std::strlen(path));
        // At the end the cursor follows the whole text, at the start it stands one pixel left of
        // it, and in between two pixels left of the next letter: if the first three letters
        // measure 24 pixels, cursor 3 is drawn at 109.
        int x = cursor == length ? 87 + textpixels(path) : cursor == 0 ? 86 : 85 + textnpixels(path, cursor);
        hiddenwindow();
        drawline(x, 367, x, 387, 127);
    }
    VyxPr(87, 369, 0, path);
    instkit.show(82, 364, 640, 392);
}

void destredraw()
{
    INSTSCREEN_background();
    DrawInstall();
    drawinstinfo();
    printhelp(87, 410);
    destshow();
}

// Waits for a key (the BIOS source) or a click; the key.
int32_t destwaitkey(uint32_t timeout)
{
    uint32_t from = ticks.load();
    for (;;) {
        platform_idle();
        instkit.readmouse();
        if (int32_t k = testkey())
            return k;
        // A click and a timeout both give 0, and a timeout of 0 waits without limit. The unsigned
        // difference stays right when ticks wraps round.
        if (mbuttons || (timeout && ticks.load() - from > timeout))
            return 0;
    }
}

// INSTDEST_check calls this for an existing directory. A click makes destwaitkey return 0 and the
// loop waits on, so only a key answers, and one that is not the yes-key means no.
int destask()
{
    INSTSCREEN_screen = "destask";
    hiddenwindow();
    drawrect(22, 280, 598, 45, 127);
    INSTSCREEN_font(smallfnt, 6);
    VyxPr(320, 280, 1, locs[size_t(ls)][54]);
    VyxPr(320, 300, 1, locs[size_t(ls)][55]);
    instkit.show(0, 275, 640, 335);
    int32_t key;
    while (!(key = destwaitkey(0)))
        ;
    int yes = INSTDEST_isyes(key);
    INSTSCREEN_screen = "dest";
    destredraw();
    return yes;
}

void destmessage(int code, const char* path)
{
    INSTSCREEN_screen = "destmessage";
    destshow();
    hiddenwindow();
    drawrect(22, 280, 596, 45, 127);
    instkit.shadebox(22, 280, 618, 325);
    INSTSCREEN_font(notefnt, 6);
    const auto& t = locs[size_t(ls)];
    char drive = path[0];
    // A critical error outranks the code: a drive without its disk fails as INSTDEST_INVALID with
    // critical 2 and gets text 17, not text 20.
    if (critical) {
        const char* text = critical == 2 ? t[17] : critical == 11 ? t[18] : t[19];
        VyxPrintj(320, 280, 1, text, drive);
        critical = 0;
    } else
        switch (code) {
        case INSTDEST_INVALID:
            VyxPr(320, 280, 1, t[20]);
            VyxPr(320, 300, 1, t[3]);
            break;
        case INSTDEST_BADDRIVE: VyxPrintj(320, 280, 1, t[22], drive); break;
        case INSTDEST_READONLY: VyxPrintj(320, 280, 1, t[24], drive); break;
        case INSTDEST_TOOLONG:
            VyxPr(320, 280, 1, t[25]);
            VyxPr(320, 300, 1, t[26]);
            break;
        case INSTDEST_EXTENSION:
            VyxPr(320, 280, 1, t[27]);
            VyxPr(320, 300, 1, t[28]);
            break;
        // INSTDEST_FLOPPY ends here; getdestpath deals with INSTDEST_OK and INSTDEST_DECLINED
        // before it would call this.
        default: VyxPr(320, 280, 1, t[21]); break;
        }
    instkit.show(0, 275, 640, 335);
    // F1 is only noted here; the editor's next pass treats it as a typed F1 and opens the readme.
    if (destwaitkey(600) == INSTKEY_F1)
        st.desthelp = true;
    INSTSCREEN_screen = "dest";
    destredraw();
    instkit.drawbuttons(1);
    // 28 and 1 are the scan codes of Enter and Esc, which the editor takes for Install and cancel.
    instkit.debounce(28);
    instkit.debounce(1);
}

} // namespace

void INSTDEST_removekeyboard()
{
    restorekey();
    SYSKEYS_disable();
}

void INSTDEST_installkeyboard()
{
    SYSKEYS_enable();
    initkey();
}

void drawinstinfo()
{
    hiddenwindow();
    for (const char* name : {"bar ", "shad"})
        if (SHAPE* s = instkit.shape(name))
            movcfxya(s, shapecentrex(s), shapecentrey(s));
    const auto& g = InstallGroups[size_t(ls)];
    INSTSCREEN_font(smallfnt, 0);
    VyxPr(87, 333, 0, locs[size_t(ls)][16]);
    INSTSCREEN_font(notefnt, 0);
    for (int i = 0; i < 4; i++)
        VyxPr(370, 108 + 40 * i, 2, g[size_t(i)]);
    INSTSCREEN_font(notefnt, 3);
    VyxPr(370, 78, 2, g[4]);
    VyxPr(398, 78, 0, st.NeededAmt);
    VyxPr(370, 286, 2, locs[size_t(ls)][12]);
    for (const DESTGROUP& d : destgroups)
        instkit.enablebutton(d.value);
    instkit.drawbuttons(1);
    // Drives 0 and 1 (A: and B:) are passed over, so no free-space query goes to them.
    if (std::isalpha(static_cast<unsigned char>(destpath[0])) && todrive >= 2 && validdrive(todrive)) {
        // todrive counts A: as 0, while this call counts it as 1: C: is 2 here and 3 there.
        if (dos_diskfree(todrive + 1, &diskdat) == 0) {
            // The product is taken in 64 bits so that a large drive does not overflow it. 40000
            // free clusters of 32 sectors of 512 bytes give 640000 KB, shown as 625 MB.
            spaceleft =
                uint32_t(uint64_t(diskdat.freeclusters) * diskdat.sectorspercluster * diskdat.bytespersector / 1024);
            INSTSCREEN_font(smallfnt, 3);
            VyxPrint(398, 290, "%d MB", int(spaceleft / 1024));
        }
    }
}

int16_t getdestpath()
{
    destbuild();
    INSTDEST_removekeyboard();
    int cursor = int(std::strlen(destpath));
    bool visible = true;
    // No real cursor or length is -1, so the first pass draws the field.
    int shown = -1, shownlength = -1;
    bool shownvisible = false;
    uint32_t blink = 0, last = ticks.load();
    for (;;) {
        platform_idle();
        instkit.readmouse();
        int b = instkit.readbuttons();
        instkit.drawbuttons(0);
        uint32_t now = ticks.load();
        blink += now - last;
        last = now;
        if (blink > 60) {
            visible = !visible;
            blink = 0;
        }
        int32_t key = testkey();
        if (key == '/')
            key = '\\';
        if (st.desthelp) {
            key = INSTKEY_F1;
            st.desthelp = false;
        }
        // Lets the drive change below recognise a backspace over the first character, which takes
        // the cursor from 1 to 0.
        int before = cursor;
        int length = int(std::strlen(destpath));
        bool edited = true;
        switch (key) {
        case 0: edited = false; break;
        case INSTKEY_HOME: cursor = 0; break;
        case INSTKEY_END: cursor = length; break;
        case INSTKEY_LEFT: cursor -= cursor > 0; break;
        case INSTKEY_RIGHT: cursor += cursor < length; break;
        case INSTKEY_DELETE:
            // The count includes the NUL: in "C:\AB" with the cursor at 3, two bytes move, the B
            // and the NUL.
            if (cursor < length)
                std::memmove(destpath + cursor, destpath + cursor + 1, size_t(length - cursor));
            break;
        case INSTKEY_BACKSPACE:
            if (cursor > 0) {
                std::memmove(destpath + cursor - 1, destpath + cursor, size_t(length - cursor + 1));
                cursor--;
            }
            break;
        // Enter and Esc become the numbers of the Install and cancel buttons, so key and click
        // share the code below.
        case INSTKEY_ENTER: b = 12; break;
        case INSTKEY_ESC: b = 13; break;
        case INSTKEY_F1:
            // The readme runs with the library handler on. Afterwards the whole screen is rebuilt,
            // and shown is made invalid so that the path field is drawn again too.
            INSTDEST_installkeyboard();
            viewreadme();
            INSTDEST_removekeyboard();
            destbuild();
            shown = -1;
            break;
        default: INSTDEST_type(destpath, &cursor, key); break;
        }
        if (edited) {
            visible = true;
            blink = 0;
            // A character that does not fit the field goes again at once.
            INSTSCREEN_font(smallfnt, 0);
            // Letters go from before the cursor, so the one just typed is the first to leave, even
            // in the middle of the path.
            while (textpixels(destpath) > DESTFIELDWIDTH && cursor > 0) {
                length = int(std::strlen(destpath));
                std::memmove(destpath + cursor - 1, destpath + cursor, size_t(length - cursor + 1));
                cursor--;
            }
        }
        if (b == 13) {
            instkit.resetbuttons();
            getdefdest();
            // Takes back the 1 that InstallGame set.
            insttype = 0;
            INSTDEST_installkeyboard();
            return 13;
        }
        for (const DESTGROUP& d : destgroups)
            if (b == d.value) {
                *d.flag ^= 1;
                // Shapes 2 and 3 are the selected pair, 0 and 1 the plain pair, so the picture
                // follows the flag just flipped.
                instkit.buttonshapes(d.value, d.shapes[*d.flag ? 2 : 0], d.shapes[*d.flag ? 3 : 1]);
                instkit.drawbuttons(0);
            }
        length = int(std::strlen(destpath));
        if (cursor != shown || length != shownlength || visible != shownvisible) {
            destfield(destpath, cursor, visible);
            shown = cursor;
            shownlength = length;
            shownvisible = visible;
        }
        // The free space shown belongs to one drive, so a new letter redraws the panel. Both "d"
        // and "D" give 3, and an empty path keeps the last drive.
        if (destpath[0] && std::toupper(static_cast<unsigned char>(destpath[0])) - 'A' != todrive) {
            todrive = uint16_t(std::toupper(static_cast<unsigned char>(destpath[0])) - 'A');
            INSTSCREEN_restore(10, 100, 620, 330);
            drawinstinfo();
            instkit.enablebutton(12);
            if (before == 1 && cursor == 0)
                instkit.greybutton(12);
            instkit.drawbuttons(1);
            destshow();
        }
        if (b != 12)
            continue;
        int failpos = 0;
        // Cleared so that destmessage reports an error met by this check, not an earlier one.
        critical = 0;
        char checked[256];
        // The check strips a trailing backslash, so it works on a copy; destpath takes the result
        // only on success and otherwise stays as typed.
        std::snprintf(checked, sizeof checked, "%s", destpath);
        int code = INSTDEST_check(checked, &failpos, destask);
        if (code == INSTDEST_OK) {
            std::snprintf(destpath, sizeof destpath, "%s", checked);
            INSTDEST_installkeyboard();
            instkit.resetbuttons();
            return 12;
        }
        if (code == INSTDEST_DECLINED)
            continue;
        // The cursor lands just behind the offending letter: "C:\ABCDEFGHI" gives 12, after the
        // ninth letter of the name, where Backspace removes it.
        if (code == INSTDEST_TOOLONG || code == INSTDEST_EXTENSION)
            cursor = failpos;
        destmessage(code, destpath);
        shown = -1;
    }
}

int InstallGame()
{
    insttype = 1;
    for (;;) {
        if (getdestpath() == 13)
            return 1;
        // A 13 from the copy leads back to the destination screen; another result ends the
        // installation.
        if (copyfiles() != 13)
            return 0;
    }
}

void INSTDESTSCREEN_reset()
{
    diskdat = DOSDISKFREE{};
    st = {};
}

} // namespace kova
