/*
 * Builds the choice screen, then loops until a result is set, passing decisions through the link
 * rather than acting on the click itself. A button press of the choosing machine only sends a
 * command; a later pass receives it, sets INOUT_indoor and the result, and the loop ends. Machines
 * that do not choose get a waiting text in place of the two choices and mirror the chooser's focus
 * through INOUT_highlight. Building must come before the loop, and each way out of the loop
 * reaches the one teardown that fades out and frees the art.
 */
#include "frontend/inout.h"

#include <cstdio>

#include "frontend/feart.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"

namespace kova {

namespace {

constexpr int32_t INOUT_FOREGROUND = 105, INOUT_TITLE = 50, INOUT_WAITTEXT = 101, INOUT_CHOICE = 109;
constexpr int32_t INOUT_REPORTTICKS = 35;

// The command a link message carries after its header and value bytes.
uint32_t inoutcommand(const uint8_t* message) { return getle32(message + 2); }

// The dialog buttons of the screen's own art (entries 80-88), for its questions.
void inoutbuttons()
{
    // Alters the loaded shapes in place, so FEART_load has to run first; slot 86 gets 3 as its
    // first origin value, the other three get 5.
    for (int32_t slot : {85, 86, 87, 88})
        FE_setshapeorigin(FEART_shapes[slot], slot == 86 ? 3 : 5, 5);
    FEART_setbuttonshapes(FEART_shapes[82], FEART_shapes[86], FEART_shapes[83], FEART_shapes[85], FEART_shapes[80],
                          FEART_shapes[88], FEART_shapes[81], FEART_shapes[87]);
}

// The order in which the hotspots are added matters: back becomes index 0, indoor 1 and outdoor 2,
// and INOUT_run compares FE_currenthotspot() with 1 and 2.
void inoutbuild(int32_t screen, int32_t chooser)
{
    // The longest path, such as feart\iod\friendly\topleft.pog, takes 30 characters and its
    // terminator, well within 64.
    char name[64];
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    std::snprintf(name, sizeof name, "feart\\iod\\%s\\topleft.pog", INOUT_screenword(screen));
    FEUI_loadanim(name, 0);
    std::snprintf(name, sizeof name, "feart\\iod\\%s\\banner.pog", INOUT_screenword(screen));
    FEUI_loadanim(name, 1);
    FEUI_loadanim("feart\\dazude\\dazude2.pog", 2);
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    FEART_load(screen, 120, 1);
    pageflip();
    // The black page is flipped to the front before the new palette is taken up, and drawing then
    // goes to the hidden page again.
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    // The text ramps take their colours through the inverse table: it must
    // be this screen's palette's, or the title comes out as solid blocks.
    initinversetable();
    FEFONT_init_ctables();
    inoutbuttons();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    FE_resethotspots(0x80, 0x81, 6);
    if (SHAPE* fg = FEART_shapes[110])
        FE_addshape(INOUT_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    if (SHAPE* title = FEART_shapes[1])
        FE_addlabelledshape(INOUT_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            LANG_text(503));
    // Back, then the two choices (the chooser's only).
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, nullptr, FEART_shapes[30], FEART_shapes[31], -2, -2, -2, -2, 0, 26,
                  27, nullptr, nullptr, 0, 0, -1, 0);
    // Here 27 is the code the button returns; in the back button's call above, the last 27 is its
    // hot key, Esc, and its code is 26.
    if (chooser) {
        FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, nullptr, FEART_shapes[40], FEART_shapes[40], -2, -2, -2, -2, 1, 27,
                      -1, nullptr, nullptr, 0, 0, -1, 0);
        FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, nullptr, FEART_shapes[41], FEART_shapes[41], -2, -2, -2, -2, 2, 28,
                      -1, nullptr, nullptr, 0, 0, -1, 0);
    } else {
        // Above the back button (at 420 its line ran onto the button), as on
        // the team selection.
        FE_addtext(INOUT_WAITTEXT, 320, 390, -1, -1, SHELL_font_begoth16, 0, LANG_text(1120), 1);
    }
    SHELL_resetmouse();
    FE_sethovercallback(nullptr);
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_movesprites();
    FE_drawsprites();
    FEDRAW_fadein();
    zonereset();
    readmouse();
}

void inoutleave(int32_t screen)
{
    // The fade comes first, while the picture's art is still loaded.
    FEDRAW_fadeout();
    FEUI_freeanims();
    FEART_free(screen);
    FE_freesprites();
}

} // namespace

const char* INOUT_screenword(int32_t screen)
{
    // Screen 21 and any unknown id fall through to the friendly's art, so the result is never
    // null.
    switch (screen) {
    case 22:
        return "league";
    case 23:
        return "tourname";
    case 24:
        return "playoff";
    default:
        return "friendly";
    }
}

void INOUT_highlight(int32_t n)
{
    SHAPE* s = FEART_shapes[n ? 41 : 40];
    // The old shape goes first, so one choice at most is lit; if the art lacks the new shape, none
    // is.
    FE_removesprite(INOUT_CHOICE);
    if (s)
        FE_addshape(INOUT_CHOICE, shapeposx(s), shapeposy(s), s, 0);
}

int32_t INOUT_run(int32_t screen)
{
    // Both values are taken once, on entry. A link that drops later is noticed by the fresh
    // LINK_isconnected() test further down.
    const int32_t connected = LINK_isconnected();
    const int32_t chooser = !connected || LINK_ismaster();
    inoutbuild(screen, chooser);
    uint32_t lastreport = uint32_t(ticks.load());
    int32_t askedquit = 0;
    int32_t result = -1;
    while (result < 0) {
        AUDIO_servicestream();
        // Marked on every pass because the animations are drawn before the sprites, and the
        // foreground has to be drawn over them again.
        FE_markchanged(INOUT_FOREGROUND, 1);
        FE_movesprites();
        int32_t code = FE_runhotspots();
        uint8_t message[LINK_MESSAGESIZE + 8] = {};
        // At most one message is taken per pass; a further one waits for the next. The buffer
        // starts zeroed on each pass.
        if (LINK_receive(message) == LINK_COMMAND) {
            const uint32_t command = inoutcommand(message);
            if (command == INOUT_LEAVE) {
                LINK_disconnect();
                if (!chooser)
                    OVERLAY_asktext(608, 1, 0);
                result = INOUT_BACK;
                // The chooser's confirmed quit travelled as an ordinary leave command; this flag
                // turns its return into a quit here, while the other machines just go back.
                if (askedquit) {
                    SHELL_quitrequest = 1;
                    result = INOUT_QUIT;
                }
                break;
            } else if (command == INOUT_CHOSEINDOOR || command == INOUT_CHOSEOUTDOOR) {
                // No break here: the pass runs on, so the link test and the last drawing still
                // happen before the loop ends.
                const int32_t indoor = command == INOUT_CHOSEINDOOR;
                if (!chooser)
                    INOUT_highlight(indoor ? 0 : 1);
                INOUT_indoor = indoor;
                result = indoor ? INOUT_INDOOR : INOUT_OUTDOOR;
            } else if ((command & 0xFFFFFF00u) == INOUT_REMOVED &&
                       int32_t(command & 0xFF) == LINK_getownid()) {
                LINK_disconnect();
                OVERLAY_asktext(543, 1, 0);
                result = INOUT_BACK;
                break;
            } else if (!chooser && (command == INOUT_FOCUSINDOOR || command == INOUT_FOCUSOUTDOOR)) {
                INOUT_highlight(command == INOUT_FOCUSINDOOR ? 0 : 1);
            }
        }
        if (connected) {
            // The unsigned difference stays right when the tick counter wraps. Focus is sent again
            // even if unchanged, at the earliest 36 ticks after the last report; with back focused
            // nothing is sent, so the others keep their last highlight.
            if (chooser && uint32_t(ticks.load()) - lastreport > uint32_t(INOUT_REPORTTICKS)) {
                const int32_t focus = FE_currenthotspot();
                if (focus == 1)
                    LINK_sendcommand(INOUT_FOCUSINDOOR);
                else if (focus == 2)
                    LINK_sendcommand(INOUT_FOCUSOUTDOOR);
                lastreport = uint32_t(ticks.load());
            }
            // One machine left alone counts as a lost link, even if the link still reports itself
            // connected.
            if (!LINK_isconnected() || LINK_getmachinecount() < 2) {
                LINK_disconnect();
                OVERLAY_asktext(227, 1, 0);
                result = INOUT_BACK;
                break;
            }
        }
        // A result that came over the link in this pass wins over a button chosen in the same
        // pass.
        if (result < 0) {
            if (code == 26) {
                // The chooser takes everybody along and waits for its own command; another machine
                // drops its link and leaves alone at once.
                if (chooser) {
                    LINK_sendcommand(INOUT_LEAVE);
                } else {
                    LINK_disconnect();
                    result = INOUT_BACK;
                }
            } else if (code == 27) {
                // The result stays -1 here; setting it now would end the loop before the command
                // had come back.
                LINK_sendcommand(INOUT_CHOSEINDOOR);
            } else if (code == 28) {
                LINK_sendcommand(INOUT_CHOSEOUTDOOR);
            } else if (code == FE_QUITKEY) {
                if (OVERLAY_asktext(811, 1, 1) == 1) {
                    // Without a link there is nobody to tell, so the quit takes effect in this
                    // pass.
                    if (chooser && connected) {
                        LINK_sendcommand(INOUT_LEAVE);
                        askedquit = 1;
                    } else {
                        LINK_disconnect();
                        SHELL_quitrequest = 1;
                        result = INOUT_QUIT;
                    }
                }
            }
        }
        FEUI_stepanims();
        FEUI_drawanims();
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
    }
    inoutleave(screen);
    return result;
}

} // namespace kova
