// The match host: builds a match set-up from the disc's fictional world
// (teams, venue, weather, length, game type, practice drill) and plays it
// through the session loop as the shell does, in the window or headless
// (KOVA_VIDEO), with input from the devices or a script (KOVA_INPUT), sound
// to the card's sink (KOVA_AUDIO: sdl, wav:PATH, none) and the link of the
// link settings. For reproducible runs it keeps a virtual clock (the loop's
// 100 Hz timer advances a fixed amount per frame shown), a per-step digest
// log and a list of steps whose frames it writes as PNG files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

struct MATCHHOSTSETUP {
    std::string disc; // the game's disc (KOVA_DISC when empty)
    std::string out; // directory of the captured frames ("" none)
    int32_t league[2] = {1, 1}, team[2] = {0, 1};
    int32_t venue = 0; // 0-2 outdoor venue types, 3 the indoor arena
    int32_t weather = 0; // class 0-3
    int32_t length = 0; // match-length setting (0: halves of 2 minutes)
    int32_t gametype = 0; // 0 friendly ... 3 play-off, 4 practice, 5 demo
    int32_t levelrule = 3;
    int32_t skill = 1;
    int32_t drilltype = 0, drillvariant = 0;
    int32_t challenge = 1; // practice against the drill's target (the set-up screens' choice)
    int32_t seed = 1; // the match seed (option 25)
    int32_t context = 0, floodlights = 0; // what the front end would answer
    int32_t autoreplay = 1;
    int32_t keyboard = 0; // the keyboard plays for side 0 (1) or side 1 (2); 0 no human
    int32_t fullbuttons = 0; // the keyboard's slot hands the engine every button
    // The library generator and the run-time generator's seeds.
    uint32_t randomseed = 0, rand15seed = 0;
    // Virtual clock: 'fps' frames a virtual second (0: the real timer).
    int32_t fps = 60;
    std::vector<int32_t> capture; // steps whose next frame is written
    int32_t captureevents = 1; // kick-off, first goal, replay, menu, highlights, final
    std::string digestlog; // one line a step ("" none)
    // Every step's input frame and command ("" none), after a first line
    // with the match seed and the two other generators' seeds.
    std::string inputlog;
    std::string playback; // an input log to play instead of the devices
    int32_t maxframes = 0; // leaves each match after so many frames (0 never)
    // Matches played one after another as the shell plays them: with sound,
    // the name banks loaded before each and the speech banks freed after it,
    // the phrase cache kept from one to the next.
    int32_t matches = 1;
    int32_t maxsteps = 0; // leaves the match at this step (0 never): linked machines stop together
    // The serial link: 0 none, 1 call (this machine is the master), 2
    // answer; the wire is the platform's (KOVA_COM1: listen:HOST:PORT or
    // connect:HOST:PORT). Both machines give the same set-up.
    int32_t serial = 0;
    // The network (IPX carried in UDP on this host): 0 none, 1 host the
    // game (this machine is the master), 2 join the game found; netport is
    // the UDP port of the machines' group (0: the driver's setting).
    int32_t net = 0;
    int32_t netport = 0;
    // Called after each frame is shown (benchmarks). Default: none.
    void (*onframe)(int32_t frame) = nullptr;
};

struct MATCHHOSTRESULT {
    int32_t steps = 0, frames = 0;
    int32_t score[2] = {0, 0};
    int32_t periods = 0;
    int32_t shootout = 0; // 1 when the shoot-out was reached
    int32_t finished = 0; // 1 when the match ran to its end (no early exit)
    int32_t linklost = 0; // 1 when the match was left because the link was lost
    int32_t drillfinished = 0, attempts = 0; // practice: the target reached, attempts made
    uint64_t digest = 0; // of the last step
    std::array<uint32_t, 6> randomafter{}; // the library generator's words at the end
    std::vector<std::string> captures; // files written
};

// The digest of a step: the engine's records (leaving out the ball's picture
// frame and the commentary's event log, which follow each machine's camera
// and speech) and the replay frame's values (but the ball's picture frame).
uint64_t MATCHHOST_enginedigest();
uint64_t MATCHHOST_framedigest();

// The seeds an input log was recorded with, from its first line, into the
// set-up; 0 when the file has none.
int MATCHHOST_readseeds(const std::string& inputlog, MATCHHOSTSETUP* setup);

// Plays one match; 0 on success, else a message on stderr.
int MATCHHOST_run(const MATCHHOSTSETUP& setup, MATCHHOSTRESULT* result);

} // namespace kova
