// Screen 11: the replay deck and the free camera.
#include "match/session/pausereplay.h"

#include <algorithm>

#include "match/engine/match.h"
#include "match/view/camera.h"
#include "match/view/playback.h"

namespace kova {

// The row number is not the camera mode: row 8 holds mode 16. The last column marks the rows that
// may be used indoors, which are 0, 2, 6 and 7.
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

// Leaves the progress and the frame count alone, so the bar stays where the deck stopped. Speed 1
// and direction 0 make the next play run forward at normal speed.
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

// The search starts after 'row' and comes back to it last. Indoors, row 2 passes over 3, 4 and 5
// and gives 6, while row 7 passes over 8 and 9 and wraps to 0.
int32_t PAUSE_nextreplaycamera(int32_t row, int32_t indoor)
{
    int32_t r = row;
    for (int32_t i = 0; i < REPLAYCAMERA_ROWS; ++i) {
        r = (r + 1) % REPLAYCAMERA_ROWS;
        // The remainder keeps the sign of a negative row: -5 becomes -4 and then 6, so the table
        // index stays in range.
        if (r < 0)
            r += REPLAYCAMERA_ROWS;
        if (!indoor || PAUSE_replaycameras[size_t(r)].indoors)
            return r;
    }
    return 0;
}

void PAUSE_applycameramode(int32_t mode)
{
    // Both branches make the same two calls, but mode 7 is requested before it is set and the
    // other modes are set first.
    if (mode == 7) {
        CAMERA_request(7, 0, 0);
        CAMERA_setmode(7);
    } else {
        CAMERA_setmode(mode);
        CAMERA_request(mode, 0, 0);
    }
}

int32_t PAUSE_replaycamerarow() { return PAUSE_replay.camerarow; }

void PAUSE_setreplaycamerarow(int32_t row)
{
    // A row outside the table becomes 0, since PAUSE_replaybutton indexes the table with this
    // value.
    PAUSE_replay.camerarow = row >= 0 && row < REPLAYCAMERA_ROWS ? row : 0;
}

void PAUSE_replaystart(int32_t owner)
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    stopdeck(s);
    s.progress = 0;
    // Nothing recorded, or a playback already running, reports 0: the bar
    // stays empty rather than dividing by it.
    s.frames = REPLAY_startplay(nullptr, owner);
    // The division rounds down, so stepping through the whole recording can leave the bar slightly
    // short. Winding to the end sets it to exactly full.
    s.perframe = s.frames > 0 ? PAUSEREPLAY_BARFULL / s.frames : 0;
    if (s.frames > 0)
        REPLAY_stepback(WINDALL);
}

// Buttons change the state, speed and direction; PAUSE_replayadvance later moves the playback by
// them. Winding and single steps act on the playback at once.
void PAUSE_replaybutton(int32_t button)
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    switch (button) {
    case PAUSEREPLAY_CAMERA:
        s.camerarow = PAUSE_nextreplaycamera(s.camerarow, pitch.venue == VENUE_INDOOR);
        PAUSE_applycameramode(PAUSE_replaycameras[size_t(s.camerarow)].mode);
        break;
    case PAUSEREPLAY_PAUSE:
        // Ignored while stopped, so a pause cannot be left waiting for the next play.
        if (s.state != PAUSEREPLAY_STOPPED)
            s.paused ^= 1;
        break;
    case PAUSEREPLAY_PLAY:
        // Play doubles as stop: in any running state, paused or not, it halts the deck.
        if (s.state == PAUSEREPLAY_STOPPED) {
            s.state = PAUSEREPLAY_PLAYING;
            s.direction = 0;
        } else
            stopdeck(s);
        break;
    case PAUSEREPLAY_REWIND:
        // While stopped this winds to the start. Playing or fast turns into rewinding at speed 2,
        // and a second press while rewinding returns to normal play.
        switch (s.state) {
        case PAUSEREPLAY_STOPPED:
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
        // Stopping first keeps PAUSE_replayadvance from carrying the playback on past the stepped
        // frame.
        if (s.state != PAUSEREPLAY_STOPPED)
            stopdeck(s);
        stepframe(s, button == PAUSEREPLAY_STEPFORWARD);
        break;
    default: break;
    }
}

void PAUSE_replayadvance()
{
    PAUSEREPLAYSTATE& s = PAUSE_replay;
    if (s.state == PAUSEREPLAY_STOPPED || s.paused)
        return;
    if ((s.direction ? REPLAY_stepback(s.speed) : REPLAY_stepforward(s.speed)) < 0)
        return;
    // The bar moves with the frames stepped: at speed 2 in reverse it loses twice perframe.
    s.progress += (s.direction ? -s.perframe : s.perframe) * s.speed;
    clampprogress(s);
}

int32_t PAUSE_replaybarwidth() { return std::clamp(PAUSE_replay.progress, 0, PAUSEREPLAY_BARFULL) >> 16; }

void PAUSE_replayinit() {}
void PAUSE_replaytick() {}
void PAUSE_replaydraw() {}

} // namespace kova
