// The view host: starts the match view's ground and stadium for a set-up
// (venue, context, weather, lighting, two teams, a score, the trophy) on the
// disc's art, draws frames from the camera presets or from given eyes, and
// keeps each frame's indexed pixels and palette to write as a PNG. The
// later stages (panel, menu) draw nothing here; the players are drawn for
// a set-up that asks for a match.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "view/pal.h"
#include "view/view.h"

namespace kova {

struct VIEWSETUP {
    int32_t venuetype = 1; // 0-2 outdoor venues, 3 the indoor arena
    int32_t context = 0; // 0-3
    int32_t weather = 0; // 0-3
    int32_t floodlit = 0;
    int32_t trophy = 0;
    int32_t turf = -1; // a turf row, or -1 for the weather's
    int32_t league[2] = {1, 1}, team[2] = {0, 1};
    int32_t score[2] = {0, 0};
    // A seeded headless match on the pitch: the players, the referee and
    // the ball drawn from the engine's live records.
    int32_t players = 0;
    int32_t seed = 1;
    // With players: the camera, the director and the replays bound to the
    // engine as the match session binds them (replays on).
    int32_t bound = 0;
    // The match's rules with players: game type, level-score rule and the
    // half length in minutes.
    int32_t gametype = 0, levelrule = 3, halfminutes = 2;
    // With players: the caller starts the first period itself, once its own
    // hooks are bound (what the kick-off raises is then seen).
    int32_t deferkickoff = 0;
    // Scripted human controllers (0 none, 1 team 0, 2 both), from the clock
    // alone as the engine's headless host scripts them.
    int32_t humans = 0;
};

// One frame as drawn: the play window's indexed pixels (640 x 480 page) and
// the palette.
struct VIEWFRAME {
    std::vector<uint8_t> pixels; // 640 x 480
    std::vector<uint8_t> palette; // 768, 8-bit
};

// The venue row of a set-up (base 4, 0, 8 or 12 by venue type, + context).
int32_t VIEWHOST_venuerow(const VIEWSETUP& s);
// Machine, memory, graphics (headless or the window of KOVA_VIDEO) and the
// disc as drive C:. Returns 0 when the disc cannot be used. Drive C: is a
// copy of the disc (its directories the process's own, its files hard links
// to the disc's), as the disc is at each call: what a run writes there, such
// as the practice records, replaces a link and never reaches the disc.
int VIEWHOST_machine(const std::string& disc);
// Only the disc (as drive C:, the same copy) and the services' tables (a
// machine that is already up).
int VIEWHOST_disc(const std::string& disc);
// Starts the view for the set-up (the match start's order); then frames.
void VIEWHOST_start(const VIEWSETUP& s);
// Called by the start, when set, with the colour histogram as the match
// palette is about to be reduced from it (every colour the start asked for).
inline void (*VIEWHOST_histogramhook)(const HISTOGRAM& h) = nullptr;
void VIEWHOST_stop();
// Draws one frame from preset 1-3, or from the camera record when preset 0.
VIEWFRAME VIEWHOST_frame(int32_t preset, const CAMERAREC* camera = nullptr);
// Writes it as an 8-bit RGB PNG; 1 on success.
int VIEWHOST_writepng(const VIEWFRAME& f, const std::string& path);
// Steps the match of a players set-up n engine steps (2 ticks each).
void VIEWHOST_step(int32_t n);
// Steps until the phase or restart matches (phase >= 0, restart >= 0), at
// most 'limit' steps; 1 when found.
int32_t VIEWHOST_stepuntil(int32_t phase, int32_t restart, int32_t limit);
// One simulation step of a bound match. While a replay runs the engine
// stands still and the replay steps once (the session loop's replay mode);
// else the engine steps, the ring records and the highlights count down.
void VIEWHOST_boundstep();
// One frame of a bound match from the camera path's current record (focus
// and camera updated for 'elapsed' 1/60 s first).
VIEWFRAME VIEWHOST_boundframe(int32_t elapsed = 2);
// 1 while a goal replay plays in a bound match.
int32_t VIEWHOST_replaying();
// A broadcast eye on the ball, and an eye behind a record's player looking
// at his back from 'distance' engine units.
CAMERAREC VIEWHOST_followball();
CAMERAREC VIEWHOST_behind(int32_t record, int32_t distance);
// FNV-1a of the pixels and the palette.
uint64_t VIEWHOST_hash(const VIEWFRAME& f);
// The eyes the host looks from besides the presets, by venue kind.
std::vector<std::pair<std::string, CAMERAREC>> VIEWHOST_eyes(const VIEWSETUP& s);

} // namespace kova
