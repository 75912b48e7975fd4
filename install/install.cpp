/*
 * Runs the installer from its entry checks to its exit status. INSTALL_main first sets the source
 * path and the critical-error handler, then starts the libraries and detects the sound card, and
 * only then works out the destination, which may depend on both the path and the card. The
 * language screen sets ls, which picks the texts of the main screen; that screen loops over the
 * readme, sound and install choices. Both screens return a small code, and INSTALL_main turns it
 * into one of the two exits.
 */
#include "install/install.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "install/instdata.h"
#include "install/instdestscreen.h"
#include "install/instdraw.h"
#include "install/instinput.h"
#include "install/instlib.h"
#include "install/instscreen.h"
#include "install/instsound.h"
#include "install/insttext.h"
#include "install/instview.h"
#include "alib/cmn/sndcard.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "services/fefont.h"

namespace kova {

char cdpath[1024];
char destpath[256];
int16_t ls;
uint16_t critical;
int16_t soundcard;
int32_t DDrvType;
int32_t ORGDDrvType;
uint32_t VyxController;
// The last value is CDDrive, counted from A = 1, so 4 stands for D. INSTALL_reset repeats these
// values and must change with them.
INSTALLOPTIONS InstallOptions = {0, 0, 0, 0, 4};
uint16_t todrive;
uint8_t insttype;

void INSTALL_reset()
{
    std::memset(cdpath, 0, sizeof cdpath);
    std::memset(destpath, 0, sizeof destpath);
    ls = 0;
    critical = 0;
    soundcard = 0;
    DDrvType = ORGDDrvType = 0;
    VyxController = 0;
    InstallOptions = {0, 0, 0, 0, 4};
    todrive = 0;
    insttype = 0;
}

int INSTALL_setsource(const char* argv0)
{
    // The tests run left to right and stop at the first mismatch, so a short string is never read
    // past its terminating null.
    if (!argv0 || !std::isalpha(static_cast<unsigned char>(argv0[0])) || argv0[1] != ':' || argv0[2] != '\\')
        return 0;
    size_t length = std::strlen(argv0);
    // At most 1023 characters pass, which leaves room for the null. Refusing here, before the
    // copy, keeps cdpath unchanged.
    if (length >= sizeof cdpath)
        return 0;
    // The backslash checked at index 2 means the search below always finds one: "D:\INSTALL.EXE"
    // is cut to "D:", and "C:\KOVA97\INSTALL.EXE" to "C:\KOVA97".
    std::memcpy(cdpath, argv0, length + 1);
    *std::strrchr(cdpath, '\\') = 0;
    return 1;
}

void getdefdest()
{
    std::snprintf(destpath, sizeof destpath, "C:\\KOVA97");
    char name[1040];
    std::snprintf(name, sizeof name, "%.1023s\\install.dat", cdpath);
    if (fileexists(name) && ReadSetup(name)) {
        // Started from an installed directory: that is the destination, and
        // the source is the root of the disc drive the file names (the
        // installed directory's path does not exist on the disc).
        std::snprintf(destpath, sizeof destpath, "%.255s", cdpath);
        // destpath must have taken the old cdpath before this overwrites it. A CDDrive of 4 gives
        // 4 + 64 = 68, the letter D.
        std::snprintf(cdpath, sizeof cdpath, "%c:", char(InstallOptions.CDDrive + 64));
    } else {
        // With no earlier set-up to read, the list row comes from the detected card, so
        // init_system must have run first.
        soundcard = int16_t(INSTDATA_driverrow(DDrvType));
    }
    // The reverse of the sum above: "d:" is raised to D, 68 - 64 = 4. In the installed case this
    // gives back the drive just read.
    InstallOptions.CDDrive = int8_t(std::toupper(static_cast<unsigned char>(cdpath[0])) - 64);
    todrive = uint16_t(destpath[0] - 'A');
}

int criterrhandler(unsigned deverror, unsigned errcode, void*)
{
    critical = uint16_t(errcode & 0xFF);
    // Fail comes first because the DOS call then returns an error the installer can handle. Ignore
    // is answered only where DOS allows it and fail is barred; abort is what remains.
    if (deverror & 0x0800)
        return 3;
    if (deverror & 0x2000)
        return 0;
    return 2;
}

// The platform's INT 24h entry passes the error in DI (a write-protected
// disk, code 0, reads as a drive that cannot be written to); failing is
// always allowed.
int INSTALL_criterr() { return criterrhandler(0x0800, platform_di, nullptr); }

namespace {


// One pass of a screen loop leaves the processor to the machine briefly.
void installpass() { platform_idle(); }

void drawlangs(int selected)
{
    // The row count 6 must agree with the one langscreen gives to the key and mouse tests.
    INSTSCREEN_drawlist(langs.data(), 6, selected, 120, 45, 211, 117, 429, 399);
}

void drawchoices(int selected)
{
    INSTSCREEN_drawlist(locm[size_t(ls)].data(), 3, selected, 129, 48, 91, 126, 549, 282);
}

void waitrelease(int32_t key)
{
    if (int scan = instkit.scancode(key))
        instkit.debounce(scan);
}

} // namespace

void ExitIfInWinShell()
{
    if (detectwindows()) {
        std::printf("\nYou can't run this program in a Windows DOS shell\n");
        std::fflush(stdout);
        std::exit(255);
    }
}

int init_system()
{
    keysub(normkey);
    initmemmanmax(250, 5242880, 0);
    // These paths are relative, so the disc's root must be the current directory; cdpath may name
    // an installed directory instead.
    bigfnt = loadfileadr("iart\\slick44.ffn", 0x20);
    // Both names share one loaded block, so it must not be freed through each of them.
    titlefnt = listfnt = loadfileadr("iart\\slick22.ffn", 0x20);
    notefnt = loadfileadr("iart\\slick18.ffn", 0x20);
    readmefnt = loadfileadr("iart\\begoth11.ffn", 0x20);
    smallfnt = loadfileadr("iart\\slick14.ffn", 0x20);
    brd22 = loadfileadr("iart\\broadb22.ffn", 0x20);
    initgraphics(640, 480, 8);
    clearscreen(getcolour(0xFF000000u));
    displaywindow();
    inittimer(100);
    mouseavail = initmouse();
    jovinitmouse();
    setmousepos(320, 100);
    initsliders();
    FEFONT_init_font_tables();
    instkit.initart();
    initkey();
    INSTSCREEN_pointquery();
    // ORGDDrvType keeps the detected id when DDrvType later changes to the user's choice.
    DDrvType = ORGDDrvType = SNDdetectcard();
    return 1;
}

void release_system()
{
    VyxPurgeCTable();
    qzkexit();
    std::exit(0); // a replaced exit hook that returns
}

void release_system_play()
{
    VyxPurgeCTable();
    std::exit(1);
}

int16_t langscreen()
{
    INSTSCREEN_screen = "lang";
    instkit.cleardoubleclick();
    instkit.resetbuttons();
    instkit.button(13, 65, 430, 1, "dos2", "ddo2", "DOS", 0);
    INSTSCREEN_background();
    INSTSCREEN_font(brd22, 5);
    VyxPr(98, 13, 0, "LANGUAGE SELECT");
    instkit.drawbuttons(1);
    // Starts on the current language, which an earlier installation may have set. drawn holds the
    // row on the screen, so the list is redrawn only when the row moves.
    int row = ls, drawn = -1;
    drawlangs(row);
    drawn = row;
    instkit.show(0, 0, 639, 479);
    instkit.showmouse();
    int16_t result = 0;
    int32_t key = 0;
    while (!result) {
        installpass();
        key = instkit.getkey();
        instkit.readmouse();
        int b = instkit.readbuttons();
        instkit.drawbuttons(0);
        if (b == 13)
            result = 13;
        row = INSTSCREEN_listkey(key, row, 6);
        if (key == INSTKEY_ENTER)
            result = 12;
        int hit = instkit.listhit(6, 125, 45, 211, 429);
        // A press moves the row before the double click is tested, so the row chosen is the one
        // under the pointer.
        if ((mbuttons & 1) && hit >= 0)
            row = hit;
        if (instkit.doubleclick() && hit >= 0)
            result = 12;
        if (row != drawn) {
            drawlangs(row);
            drawn = row;
        }
    }
    // Leaving with 13 keeps the old language.
    if (result == 12)
        ls = int16_t(row);
    // 28 is the PC scan code of Enter. Without this wait, the same press could also choose a row
    // on the main screen.
    instkit.debounce(28);
    return result;
}

int16_t firstscreen()
{
    instkit.cleardoubleclick();
    // Kept outside the loop, so the highlight survives a visit to another screen.
    int row = 0;
    int16_t result = 0;
    while (!result) {
        // Each pass of the outer loop rebuilds the whole screen, since the choice just run has
        // drawn over it and set its own buttons.
        INSTSCREEN_screen = "main";
        instkit.resetbuttons();
        if (VyxController)
            instkit.button(150, 91, 342, 0, "x4bu", "dx4b", locs[size_t(ls)][5], 1);
        else
            instkit.button(150, 91, 342, 0, "4but", "d4bu", locs[size_t(ls)][5], 1);
        instkit.button(13, 65, 430, 1, "dos ", "ddos", locb[size_t(ls)][2], 0);
        instkit.button(12, 580, 430, 28, "ok  ", "dok ", nullptr, 0);
        INSTSCREEN_background();
        DrawInstall();
        instkit.drawbuttons(1);
        drawchoices(row);
        instkit.show(0, 0, 639, 479);
        instkit.showmouse();
        int drawn = row;
        int chosen = -1;
        while (!result && chosen < 0) {
            installpass();
            int32_t key = instkit.getkey();
            instkit.readmouse();
            int b = instkit.readbuttons();
            instkit.drawbuttons(0);
            if (b == 13)
                result = 13;
            else if (b == 150) {
                // Flips between 0 and 1. The button's two pictures are swapped in place, so the
                // screen need not be rebuilt.
                VyxController ^= 1;
                instkit.buttonshapes(150, VyxController ? "x4bu" : "4but", VyxController ? "dx4b" : "d4bu");
                instkit.drawbuttons(0);
            } else if (b == 12)
                chosen = row;
            row = INSTSCREEN_listkey(key, row, 3);
            if (key == INSTKEY_ENTER)
                chosen = row;
            int hit = instkit.listhit(3, 134, 48, 91, 549);
            if ((mbuttons & 1) && hit >= 0)
                row = hit;
            if (instkit.doubleclick() && hit >= 0)
                chosen = row;
            // Once a row is chosen the redraw is skipped, as another screen is about to replace
            // this one.
            if (row != drawn && chosen < 0) {
                drawchoices(row);
                drawn = row;
            }
        }
        if (chosen < 0)
            break;
        waitrelease(INSTKEY_ENTER);
        if (chosen == 0)
            viewreadme();
        else if (chosen == 1) {
            getsndcard();
            // Moves the highlight on to the install row after the sound set-up.
            row = 2;
        } else if (InstallGame() != 1)
            result = 141;
    }
    instkit.removebutton(150);
    return result;
}

int INSTALL_main(int argc, char** argv)
{
    ExitIfInWinShell();
    if (argc < 1 || !INSTALL_setsource(argv[0]))
        return 0;
    critical = 0;
    // Set before init_system reads the disc, so that a read error there already fails the call.
    criterr(INSTALL_criterr);
    init_system();
    HOOKS_report("startup");
    origin = origin_y = 0;
    scrwid = 640;
    elapsedclickticks();
    clicktime = 500;
    insttype = 0;
    // Must come before langscreen, which starts from the language in ls.
    getdefdest();
    if (langscreen() == 13)
        release_system();
    if (firstscreen() == 141)
        release_system_play();
    // None of the release calls return, so this is reached only when the main screen was left with
    // 13.
    release_system();
}

} // namespace kova

