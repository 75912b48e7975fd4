/*
 * Lets the user pick a sound card from a list and try it with music from the disc. The choice
 * lives in two shared values: soundcard, the list row, which the screen loop changes, and
 * DDrvType, the driver id, which is worked out from the row when a test starts or the screen ends.
 * GetSndSettings goes the other way, from the detected ORGDDrvType to both. INSTSOUND_test sets up
 * the sound library and a stream, feeds the stream by hand while it plays, and then takes it down
 * in a fixed order.
 */
#include "install/instsound.h"

#include <cstdio>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndstream.h"
#include "install/install.h"
#include "install/instdata.h"
#include "install/instdraw.h"
#include "install/instscreen.h"
#include "install/insttext.h"
#include "install/instview.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

int32_t INSTSOUND_handle = -1;

namespace {

// 400K, the same figure the memory message gives as needed.
constexpr int32_t SndBufSize = 409600;

void soundwait(uint32_t n)
{
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 3 counts
    // as 5.
    uint32_t from = ticks.load();
    while (ticks.load() - from < n)
        platform_idle();
}

constexpr uint32_t STREAMWAIT = 300; // ticks

// Reads the test stream until its first samples are in, for at most three
// seconds (a seek of the drive takes a few tenths).
void awaitstream()
{
    const uint32_t from = ticks.load();
    // Nothing else feeds the stream at this point, so the loop calls the reader and the service
    // itself. After a timeout the caller still tries to start, and a failed start shows as a
    // negative handle.
    while (SNDstreampercent() <= 0 && ticks.load() - from < STREAMWAIT) {
        streamreader();
        SNDstreamservice();
        platform_idle();
    }
}

// Waits until a key is pressed or a mouse button is down.
int32_t soundanykey()
{
    for (;;) {
        platform_idle();
        // The key code is returned so the caller can debounce it; a mouse button gives 0, which
        // means no key.
        if (int32_t k = instkit.getkey())
            return k;
        if (instkit.readmouse())
            return 0;
    }
}

void soundbuild()
{
    // Runs on entry and again after the README viewer. The button table is cleared before the
    // buttons are added, the page is built hidden and shown in one go, and Test is greyed when row
    // 0, None, is selected.
    INSTSCREEN_screen = "sound";
    instkit.cleardoubleclick();
    instkit.resetbuttons();
    instkit.button(12, 580, 430, 28, "ok  ", "dok ", nullptr, 0);
    instkit.button(13, 65, 430, 1, "can ", "dcan", locb[size_t(ls)][1], 0);
    instkit.button(107, 292, 439, 20, "tes ", "dtes", locb[size_t(ls)][6], 0);
    instkit.button(140, 419, 439, 30, "ad  ", "dad ", locb[size_t(ls)][5], 0);
    INSTSCREEN_background();
    DrawInstall();
    instkit.drawbuttons(1);
    printhelp(91, 380);
    INSTSCREEN_font(listfnt, 0);
    VyxPr(320, 80, 1, locs[size_t(ls)][51]);
    drawcards();
    instkit.show(0, 0, 639, 479);
    if (soundcard == 0)
        instkit.greybutton(107);
    instkit.showmouse();
}

} // namespace

void GetSndSettings()
{
    DDrvType = ORGDDrvType;
    // Driver ids and list rows are ordered differently: driver 5 is row 3, driver 1 is row 4.
    soundcard = int16_t(INSTDATA_driverrow(DDrvType));
}

void drawcards()
{
    // Rows 4 to 10 of locm are the seven card names. The top and spacing must stay in step with
    // the listhit call in getsndcard, or clicks would land on the wrong row.
    INSTSCREEN_drawlist(&locm[size_t(ls)][4], 7, soundcard, 128, 35, 91, 125, 549, 381);
}

int32_t INSTSOUND_test()
{
    INSTSOUND_handle = -1;
    INSTSCREEN_screen = "soundtest";
    INSTSCREEN_font(smallfnt, 0);
    int32_t error = 0;
    STREAM* stream = nullptr;
    // Measured before anything is allocated, so the message can tell how much memory there was.
    int32_t largest = largestunused();
    if (largest < SndBufSize)
        error = -999;
    else {
        // A test returns with the library still initialised, so it is restored before SNDinit runs
        // again.
        SNDrestore();
        error = DDrvType < 1 ? -1 : SNDinit(0xFFFFFFFFu, DDrvType);
        std::printf("SNDinit %d drive %d\n", int(error), int(DDrvType));
        if (error >= 0) {
            // The null-returning forms: no memory gives the message, a
            // missing stream file plays nothing.
            stream = initstreamz(SndBufSize, 2048, 0x20);
            if (!stream)
                error = -999;
            else {
                char name[1100];
                // The path is cut at 1023 characters; with the 21 of the suffix and the NUL that
                // is 1045, which fits in 1100.
                std::snprintf(name, sizeof name, "%.1023s\\AUDIO\\STRM\\GAME1.ASF", cdpath);
                // Without the file, error stays non-negative and the handle stays -1, so neither
                // the message nor the play loop below runs.
                if (!fileexists(name))
                    std::printf("File %s not found\n", name);
                else if (startstreamz(stream, name)) {
                    std::printf("startstream: '%s'\n", name);
                    if (SNDstreaminit(stream, 50, 50, SndBufSize, 0) >= 0) {
                        // The drive may still be seeking when the init's
                        // wait ends (a test pressed as the screen opens):
                        // the sound can start only once the stream's header
                        // and first samples are in.
                        awaitstream();
                        INSTSOUND_handle = SNDstreamstartV(15, -1);
                        std::printf("handle %d\n", int(INSTSOUND_handle));
                        if (INSTSOUND_handle >= 0)
                            SNDvol(INSTSOUND_handle, 127);
                        else {
                            // Nothing plays: say so, and leave the stream
                            // player idle, not started on a stream that
                            // is about to be freed.
                            error = INSTSOUND_handle;
                            SNDstreamrestore();
                        }
                    }
                }
            }
        }
    }
    std::fflush(stdout);
    // Test stays greyed while the message line is up and is enabled again at the end.
    instkit.hidemouse();
    instkit.greybutton(107);
    INSTSCREEN_restore(0, 382, 640, 410);
    INSTSCREEN_font(smallfnt, 1);
    int32_t key = 0;
    if (error < 0) {
        if (error == -999)
            VyxPrint(91, 385, "No Enough RAM, have %dK, need %dK. %s.", int(largest / 1024), 400,
                     locs[size_t(ls)][8]);
        else
            VyxPrint(91, 385, "%s (%d). %s.", aszSndErr[size_t(ls)], int(error), locs[size_t(ls)][8]);
        instkit.show(0, 382, 640, 410);
        key = soundanykey();
    } else if (INSTSOUND_handle >= 0) {
        VyxPrint(91, 385, "%s. %s.", locs[size_t(ls)][9], locs[size_t(ls)][10]);
        instkit.show(0, 382, 640, 410);
        // A key is tried first and kept for the debounce; a click ends the loop with key 0. The
        // stream is fed on each pass, as the player has no other source of data here.
        while (!SNDover(INSTSOUND_handle)) {
            platform_idle();
            if ((key = instkit.getkey()) != 0 || instkit.readmouse())
                break;
            streamreader();
            SNDstreamservice();
        }
        // The order matters: the sound stops, the stream player is shut down, and just then is the
        // stream freed, with short waits between. Setting stream to null keeps the later delstream
        // from freeing it twice.
        SNDstop(INSTSOUND_handle);
        soundwait(6);
        SNDstreamrestore();
        soundwait(6);
        delstream(stream);
        stream = nullptr;
        soundwait(6);
    }
    INSTSCREEN_restore(0, 382, 640, 410);
    printhelp(91, 380);
    instkit.show(0, 382, 640, 410);
    instkit.showmouse();
    // Waits for the mouse button to come up, so the click that ended the test isn't taken as one
    // on the screen. The count bounds the wait.
    for (int i = 0; i < 20000 && readmousebuttons(); i++)
        platform_idle();
    // Still set when nothing played, for example when the file was missing or the start failed.
    if (stream)
        delstream(stream);
    hiddenwindow();
    resetclip();
    if (int scan = key ? instkit.scancode(key) : 0)
        instkit.debounce(scan);
    instkit.enablebutton(107);
    INSTSCREEN_screen = "sound";
    return error;
}

void getsndcard()
{
    soundbuild();
    // The row last painted; the list is drawn again when soundcard differs from it.
    int drawn = soundcard;
    int result = 0;
    while (!result) {
        platform_idle();
        int32_t key = instkit.getkey();
        instkit.readmouse();
        int b = instkit.readbuttons();
        instkit.drawbuttons(0);
        if (b == 140) {
            GetSndSettings();
            drawcards();
            drawn = soundcard;
        } else if (b == 107) {
            // The test plays on DDrvType, so the selected row is turned into its driver first. Row
            // 0 has no card to test.
            DDrvType = INSTDATA_rowdriver(soundcard);
            // The re-enabled Test button is drawn and shown by the next
            // pass's button run.
            if (soundcard != 0)
                INSTSOUND_test();
        } else if (b == 12 || b == 13)
            result = b;
        // Asked on each pass, with or without a press, because the double click below also needs
        // the row.
        int hit = instkit.listhit(7, 133, 35, 91, 549);
        if ((mbuttons & 1) && hit >= 0)
            soundcard = int16_t(hit);
        // A double click on a row counts as OK; outside the list it does nothing.
        if (instkit.doubleclick() && hit >= 0)
            result = 12;
        // Comes after the mouse, so a key in the same pass moves on from the row just clicked. Key
        // 0 leaves the row alone.
        soundcard = int16_t(INSTSCREEN_listkey(key, soundcard, 7));
        if (key == INSTKEY_F1) {
            // The viewer uses the page for itself, so the screen is built anew; soundbuild also
            // paints the list, hence drawn is set.
            viewreadme();
            soundbuild();
            drawn = soundcard;
        }
        if (soundcard != drawn) {
            // Test changes state just when the selection enters or leaves row 0; moving from row 2
            // to 3 leaves it as it is.
            drawcards();
            if (soundcard == 0)
                instkit.greybutton(107);
            else if (drawn == 0)
                instkit.enablebutton(107);
            drawn = soundcard;
        }
    }
    // Cancel overwrites this at once, since GetSndSettings puts back both the detected driver and
    // its row.
    DDrvType = INSTDATA_rowdriver(soundcard);
    if (result == 13)
        GetSndSettings();
    instkit.removebutton(107);
    instkit.removebutton(140);
}

void INSTSOUND_reset() { INSTSOUND_handle = -1; }

} // namespace kova
