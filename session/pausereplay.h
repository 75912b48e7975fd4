// Screen 11: the action replay under the menu owner's control, with a row of
// tape-deck buttons, a progress bar and a camera button that cycles through
// the camera choices, one of them steered with the mouse.
#pragma once

#include <array>
#include <cstdint>

namespace kova {

// A camera choice: the camera mode, its name and whether the indoor arena
// offers it. Rows 0-7 are also the camera screen's choices.
struct REPLAYCAMERA {
    int32_t mode;
    int32_t text;
    int32_t indoors;
};

constexpr int32_t REPLAYCAMERA_ROWS = 10;
constexpr int32_t REPLAYCAMERA_FREE = 8; // the row steered with the mouse
extern const std::array<REPLAYCAMERA, REPLAYCAMERA_ROWS> PAUSE_replaycameras;

// The row after 'row' (wrapping), skipping rows the indoor arena does not
// offer when 'indoor' is set.
int32_t PAUSE_nextreplaycamera(int32_t row, int32_t indoor);
// Mode 7 is requested before it is set; every other mode is set first.
void PAUSE_applycameramode(int32_t mode);

// Playback states of the screen.
enum : int32_t {
    PAUSEREPLAY_STOPPED = 0,
    PAUSEREPLAY_PLAYING = 1,
    PAUSEREPLAY_FAST = 2,
    PAUSEREPLAY_REWINDING = 3,
};

// The buttons, in the order the screen adds them after the drag area.
enum : int32_t {
    PAUSEREPLAY_CAMERA = 0,
    PAUSEREPLAY_PAUSE = 1,
    PAUSEREPLAY_STEPBACK = 2,
    PAUSEREPLAY_REWIND = 3,
    PAUSEREPLAY_PLAY = 4,
    PAUSEREPLAY_FASTFORWARD = 5,
    PAUSEREPLAY_STEPFORWARD = 6,
    PAUSEREPLAY_PROGRESS = 7,
    PAUSEREPLAY_EXIT = 8,
    PAUSEREPLAY_BUTTONS = 9,
};

constexpr int32_t PAUSEREPLAY_BARFULL = 67 << 16; // 16.16 pixels

struct PAUSEREPLAYSTATE {
    int32_t state;
    int32_t paused;
    int32_t speed; // frames a tick, 1 or 2
    int32_t direction; // 0 forward, 1 backward
    int32_t progress; // 16.16 pixels, 0 to 67.0
    int32_t perframe; // 16.16 pixels a frame; 0 with nothing to play
    int32_t frames; // what the playback's start reported; 0: none started
    int32_t savedmode; // the camera mode before the screen opened
    int32_t camerarow; // the chosen row; the manager keeps it between visits
    int32_t barcolour;
    std::array<int32_t, PAUSEREPLAY_BUTTONS> records; // kit record of each button
    int32_t dragarea; // kit record of the drag area
};

extern PAUSEREPLAYSTATE PAUSE_replay;

// Playback begins for the owner: the frames reported (0: nothing started),
// the share of the bar each frame takes, and the wind back to the start.
void PAUSE_replaystart(int32_t owner);
// What a button does to the playback.
void PAUSE_replaybutton(int32_t button);
// One tick of a running, unpaused playback.
void PAUSE_replayadvance();
// The bar's width in whole pixels.
int32_t PAUSE_replaybarwidth();

void PAUSE_replayinit();
void PAUSE_replaytick();
void PAUSE_replaydraw();

// Puts the replay screen back as the program starts.
void PAUSE_resetreplay();

} // namespace kova
