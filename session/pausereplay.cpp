// Screen 11: the replay deck and the free camera.
#include "session/pausereplay.h"

#include <algorithm>

#include "lib/gfx/draw.h"
#include "lib/gfx/zone.h"
#include "engine/match.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/camera.h"
#include "view/director.h"
#include "view/pal.h"
#include "view/playback.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/lang.h"

namespace kova {

// Each row holds a camera mode, its name's text id and whether it may be used indoors. A row
// number is not a mode: row 8 is mode 16 and row 9 is mode 17.
const std::array<REPLAYCAMERA, REPLAYCAMERA_ROWS> PAUSE_replaycameras = {{
    {0, 1057, 1},
    {1, 960, 0},
    {2, 165, 1},
    {3, 358, 0},
    {4, 992, 0},
    {5, 958, 0},
    {6, 146, 1},
    {7, 1088, 1},
    {16, 406, 0},
    {17, 648, 0},
}};

PAUSEREPLAYSTATE PAUSE_replay;

namespace {

constexpr int32_t WINDALL = 65536; // a step that winds to the end

void clampprogress(PAUSEREPLAYSTATE& s) { s.progress = std::clamp(s.progress, 0, PAUSEREPLAY_BARFULL); }

// Leaves progress and the frame count alone, so the bar keeps its place when the deck stops.
void stopdeck(PAUSEREPLAYSTATE& s)
{
    s.state = PAUSEREPLAY_STOPPED;
    s.speed = 1;
    s.direction = 0;
    s.paused = 0;
}

// One frame either way, the bar following only when the playback moved.
void stepframe(PAUSEREPLAYSTATE& s, int32_t forward)
{
    if ((forward ? REPLAY_stepforward(1) : REPLAY_stepback(1)) < 0)
        return;
    s.progress += forward ? s.perframe : -s.perframe;
    clampprogress(s);
}

} // namespace

// Tries the rows after the given one, wrapping round, and returns the first that is allowed.
// Indoors from row 2 it passes over 3, 4 and 5 and returns 6; from row 7 it passes over 8 and 9
// and returns 0.
int32_t PAUSE_nextreplaycamera(int32_t row, int32_t indoor)
{
    int32_t r = row;
    for (int32_t i = 0; i < REPLAYCAMERA_ROWS; ++i) {
        r = (r + 1) % REPLAYCAMERA_ROWS;
        // The remainder of a negative number is negative or zero in C++: row -5 gives -4, which
        // becomes 6.
        if (r < 0)
            r += REPLAYCAMERA_ROWS;
        if (!indoor || PAUSE_replaycameras[size_t(r)].indoors)
            return r;
    }
    return 0;
}

void PAUSE_applycameramode(int32_t mode)
{
    if (mode == 7) {
        CAMERA_request(7, 0, 0);
        CAMERA_setmode(7);
    } else {
        CAMERA_setmode(mode);
        CAMERA_request(mode, 0, 0);
    }
}

void PAUSE_replaystart(int32_t owner)
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    stopdeck(s);
    s.progress = 0;
    // Nothing recorded, or a playback already running, reports 0: the bar
    // stays empty rather than dividing by it.
    s.frames = REPLAY_startplay(nullptr, owner);
    // The division rounds down, so single steps through the whole recording can leave the bar just
    // short of full; winding to the end sets it full outright.
    s.perframe = s.frames > 0 ? PAUSEREPLAY_BARFULL / s.frames : 0;
    // Winds the playback to its beginning to agree with the empty bar.
    if (s.frames > 0)
        REPLAY_stepback(WINDALL);
}

// Changes the deck's state only; apart from winding and single steps, the playback itself moves in
// PAUSE_replayadvance. Rewind and fast forward leave the pause flag as it is, so a paused deck
// changes mode but stays still until pause is pressed again.
void PAUSE_replaybutton(int32_t button)
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    switch (button) {
    case PAUSEREPLAY_CAMERA:
        s.camerarow = PAUSE_nextreplaycamera(s.camerarow, pitch.venue == VENUE_INDOOR);
        PAUSE_applycameramode(PAUSE_replaycameras[size_t(s.camerarow)].mode);
        break;
    case PAUSEREPLAY_PAUSE:
        if (s.state != PAUSEREPLAY_STOPPED)
            s.paused ^= 1;
        break;
    case PAUSEREPLAY_PLAY:
        // Play doubles as stop: from playing, fast or rewinding it halts the deck. Speed needs no
        // setting here, since stopdeck has already left it at 1.
        if (s.state == PAUSEREPLAY_STOPPED) {
            s.state = PAUSEREPLAY_PLAYING;
            s.direction = 0;
        } else
            stopdeck(s);
        break;
    case PAUSEREPLAY_REWIND:
        switch (s.state) {
        case PAUSEREPLAY_STOPPED:
            // From a stopped deck rewind jumps straight to the start, and the bar is emptied only
            // if the playback accepted the move.
            if (REPLAY_stepback(WINDALL) >= 0)
                s.progress = 0;
            break;
        case PAUSEREPLAY_PLAYING:
        case PAUSEREPLAY_FAST:
            s.state = PAUSEREPLAY_REWINDING;
            s.direction = 1;
            s.speed = 2;
            break;
        default:
            // Already rewinding, so a second press goes back to normal play.
            s.state = PAUSEREPLAY_PLAYING;
            s.direction = 0;
            s.speed = 1;
            break;
        }
        break;
    case PAUSEREPLAY_FASTFORWARD:
        switch (s.state) {
        case PAUSEREPLAY_STOPPED:
            if (REPLAY_stepforward(WINDALL) >= 0)
                s.progress = PAUSEREPLAY_BARFULL;
            break;
        case PAUSEREPLAY_FAST:
            s.state = PAUSEREPLAY_PLAYING;
            s.direction = 0;
            s.speed = 1;
            break;
        default: // playing or rewinding
            s.state = PAUSEREPLAY_FAST;
            s.direction = 0;
            s.speed = 2;
            break;
        }
        break;
    case PAUSEREPLAY_STEPFORWARD:
    case PAUSEREPLAY_STEPBACK:
        // Stopping first keeps the advance later in the same tick from adding another move to the
        // single step.
        if (s.state != PAUSEREPLAY_STOPPED)
            stopdeck(s);
        stepframe(s, button == PAUSEREPLAY_STEPFORWARD);
        break;
    default: break;
    }
}

// Moves the playback by one tick's worth and the bar with it. When the playback reports a negative
// result the bar stays put, so the two do not drift apart.
void PAUSE_replayadvance()
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    if (s.state == PAUSEREPLAY_STOPPED || s.paused)
        return;
    if ((s.direction ? REPLAY_stepback(s.speed) : REPLAY_stepforward(s.speed)) < 0)
        return;
    // With speed 2, fast forward adds two frames' worth to the bar and rewind takes two away.
    s.progress += (s.direction ? -s.perframe : s.perframe) * s.speed;
    clampprogress(s);
}

// Progress is in 1/65536 of a pixel, so short recordings and long ones both move the bar evenly:
// 0x28000 gives 2 pixels.
int32_t PAUSE_replaybarwidth() { return std::clamp(PAUSE_replay.progress, 0, PAUSEREPLAY_BARFULL) >> 16; }

namespace {

// The deck along the bottom of the screen: x, width, and the normal and
// active shapes in the replay bank (A001 ... I003, three a letter but G).
struct DECKBUTTON {
    // The shape numbers index pauseart.replay; hot is 0 for the progress frame, which cannot be
    // pressed.
    int32_t x, w, normal, active, hot;
};
// The row order has to match the PAUSEREPLAY button numbers, because a row's index is used
// directly as the button.
constexpr std::array<DECKBUTTON, PAUSEREPLAY_BUTTONS> DECK = {{
    {11, 30, 0, 2, 1}, // camera A001, A003
    {342, 26, 3, 5, 1}, // pause B001, B003
    {371, 26, 22, 24, 1}, // step back I001, I003
    {400, 26, 6, 8, 1}, // rewind C001, C003
    {429, 26, 9, 11, 1}, // play D001, D003
    {458, 26, 12, 14, 1}, // fast forward E001, E003
    {487, 26, 15, 17, 1}, // step forward F001, F003
    {516, 82, 18, 18, 0}, // progress frame G001
    {601, 30, 19, 21, 1}, // exit H001, H003
}};
constexpr uint8_t BARRGB[3] = {248, 216, 40};
constexpr int32_t BARX = 524, BARY = 453, BARHEIGHT = 11;

int32_t screenheight() { return VIEW_viewport.screenheight > 0 ? VIEW_viewport.screenheight : 480; }

SHAPE* deckshape(int32_t index) { return index >= 0 && index < 25 ? pauseart.replay[size_t(index)] : nullptr; }

// True only when the key came from the device that owns the menu; an unset hook counts as no key.
int32_t ownerkey()
{
    int32_t device = -1;
    return pausehooks.INPUT_testmenukey && pausehooks.INPUT_testmenukey(2, &device) && device == pausestate.owner;
}

// The buttons that show a state take their active shape while it holds.
void showstate(const PAUSEREPLAYSTATE& s)
{
    auto show = [&](int32_t b, bool on) {
        if (s.records[size_t(b)] >= 0)
            MENU_setshape(s.records[size_t(b)], deckshape(on ? DECK[size_t(b)].active : DECK[size_t(b)].normal),
                          nullptr);
    };
    show(PAUSEREPLAY_PAUSE, s.paused != 0);
    show(PAUSEREPLAY_REWIND, s.state == PAUSEREPLAY_REWINDING);
    show(PAUSEREPLAY_PLAY, s.state == PAUSEREPLAY_PLAYING);
    show(PAUSEREPLAY_FASTFORWARD, s.state == PAUSEREPLAY_FAST);
}

// Turns a menu record back into a button. The drag area and the progress frame give -1, so
// selecting them does nothing.
int32_t buttonof(int32_t record)
{
    for (int32_t b = 0; b < PAUSEREPLAY_BUTTONS; ++b)
        if (PAUSE_replay.records[size_t(b)] == record && DECK[size_t(b)].hot)
            return b;
    return -1;
}

// Undoes what PAUSE_replayinit switched: the HUD, the camera mode and the menu's input modes. The
// chosen camera row is kept in pausestate for the next opening.
void leave()
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    DIRECTOR_hooks.HUD_restore();
    PAUSE_applycameramode(s.savedmode);
    pausestate.replaycamerarow = s.camerarow;
    MENU_listmode();
    MENU_setfireselect();
    MENU_mousecancelon();
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
}

} // namespace

void PAUSE_replayinit()
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    MENU_reset(&pausepointer, 0, 0, 4);
    MENUREC drag{};
    drag.w = 640;
    drag.h = 480;
    drag.drawtype = MENU_TRANSPARENT;
    drag.hot = 1;
    // A transparent hot record over the 640 by 480 area; the tick compares presses with it to
    // steer the free camera.
    s.dragarea = MENU_additem(&drag);
    // On a 480-line screen the buttons start at y 446 and, being 26 high, end at 471.
    const int32_t y = screenheight() - 34;
    for (int32_t b = 0; b < PAUSEREPLAY_BUTTONS; ++b) {
        const DECKBUTTON& d = DECK[size_t(b)];
        MENUREC r{};
        r.x = d.x;
        r.y = y;
        r.w = d.w;
        r.h = 26;
        r.drawtype = MENU_SCALEDTRANSPARENT;
        r.scale = 0x10000;
        r.hot = d.hot;
        r.shape = deckshape(d.normal);
        r.pressedshape = d.hot ? deckshape(d.active) : nullptr;
        s.records[size_t(b)] = MENU_additem(&r);
    }
    s.barcolour = int32_t(PAL_nearest(BARRGB, 36) & 0xFF);
    // Has to be read before the replay camera is applied below, or leave would restore the
    // replay's own camera.
    s.savedmode = CAMERA_getmode();
    // The row indexes the camera table unchecked from here on, so a remembered value out of range
    // falls back to row 0.
    s.camerarow = pausestate.replaycamerarow >= 0 && pausestate.replaycamerarow < REPLAYCAMERA_ROWS
                      ? pausestate.replaycamerarow
                      : 0;
    PAUSE_applycameramode(PAUSE_replaycameras[size_t(s.camerarow)].mode);
    DIRECTOR_hooks.HUD_hide();
    PAUSE_replaystart(pausestate.owner);
    MENU_freemode();
    MENU_setfireback();
    MENU_mousecanceloff();
    PAUSE_addtitle(LANG_text(514));
}

void PAUSE_replaytick()
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    // Until the menu has settled the playback does not advance either.
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t action, value, code;
    MENU_input(&action, &value, &code);
    // A zero from REPLAY_stopplay keeps the screen open, and nothing else is handled in that tick.
    if (ownerkey() || code == MENU_CODECANCEL ||
        (code == MENU_CODESELECT && action == 0 && buttonof(value) == PAUSEREPLAY_EXIT)) {
        // Nothing was started here when the start reported no frames (an
        // empty ring, or another playback running): there is no stop to
        // wait for, and somebody else's playback is not ours to stop.
        if (s.frames <= 0 || REPLAY_stopplay(pausestate.owner))
            leave();
        return;
    }
    if (s.camerarow == REPLAYCAMERA_FREE && code == MENU_CODEMOUSEDOWN && action == 0 && value == s.dragarea) {
        int32_t px, py;
        MENU_getpointer(&px, &py);
        // Steering grows in steps of 32 pixels from the centre, and whole-number division leaves a
        // dead zone of 31 pixels either side. A pointer at 400, 300 gives dx 32 and d 1.
        const int32_t dx = ((px - 320) / 32) * 16, d = (py - 240) / 32;
        // The button value picks what the vertical offset drives: 1 the second argument, 2 the
        // third, and 3 the fourth by sign alone, ignoring the horizontal offset.
        switch (MENU_getmousebuttons()) {
        case 1: CAMERA_orbitinput(dx, 4 * d, 0, 0); break;
        case 2: CAMERA_orbitinput(dx, 0, -16 * d, 0); break;
        case 3: CAMERA_orbitinput(0, 0, 0, d < 0 ? -1 : d > 0 ? 1 : 0); break;
        default: break;
        }
    }
    int32_t button = -1;
    // Action 5 carries the free-mode inputs, which name no record; action 0 carries a record that
    // buttonof has to look up.
    if (action == 5) {
        switch (code) {
        case MENU_CODESELECT:
            button = value == 1 ? PAUSEREPLAY_PLAY : value == 2 ? PAUSEREPLAY_CAMERA : -1;
            break;
        case MENU_CODELEFT: button = PAUSEREPLAY_STEPBACK; break;
        case MENU_CODERIGHT: button = PAUSEREPLAY_STEPFORWARD; break;
        case MENU_CODEFREEUP:
            button = PAUSEREPLAY_FASTFORWARD;
            menuhooks.AUDIO_playsfx(MENU_SFXPRESS);
            break;
        case MENU_CODEFREEDOWN:
            button = PAUSEREPLAY_REWIND;
            menuhooks.AUDIO_playsfx(MENU_SFXPRESS);
            break;
        default: break;
        }
    } else if (action == 0 && code == MENU_CODESELECT)
        button = buttonof(value);
    if (button >= 0)
        PAUSE_replaybutton(button);
    // Runs after the button, so a press on play already moves the picture in this tick, and the
    // shapes are set last to show the resulting state.
    PAUSE_replayadvance();
    showstate(s);
}

void PAUSE_replaydraw()
{
    const PAUSEREPLAYSTATE& s = PAUSE_replay;
    zonerect(0, 0, VIEW_viewport.screenwidth > 0 ? VIEW_viewport.screenwidth : 640, screenheight());
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont);
    const char* name = LANG_text(PAUSE_replaycameras[size_t(s.camerarow)].text);
    MENU_printshadow(52, 444, name ? name : "", 0);
    MENU_draw();
    // The bar goes over the progress frame drawn by MENU_draw, and the pointer follows so that it
    // stays on top.
    if (int32_t w = PAUSE_replaybarwidth(); w > 0)
        drawrect(BARX, BARY, w, BARHEIGHT, uint32_t(s.barcolour));
    MENU_drawpointer();
}

// The remembered camera row lives in pausestate and is not touched here.
void PAUSE_resetreplay() { PAUSE_replay = PAUSEREPLAYSTATE{}; }

} // namespace kova
