/*
 * Runs a match from setup to teardown: MATCHLOOP_play prepares the engine and graphics, plays the
 * periods, and starts again while the exit state asks for a rematch. A timer callback only grants
 * steps by raising a pending count; the main loop takes them in batches and draws one frame per
 * batch. Within a batch each step first settles the mode (play, menu, replay or sequence), and the
 * mode decides what moves forward. The shared flags live in matchloop, and some are handed to the
 * director as pointers. Input, menus and HUD are reached through the table MATCHLOOP_calls, which
 * must be bound before MATCHLOOP_installhooks and MATCHLOOP_play copy entries out of it.
 */
#include "session/matchloop.h"

#include <cstdio>

#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/music.h"
#include "audio/patch.h"
#include "audio/sfx.h"
#include "audio/speech.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "engine/anim.h"
#include "engine/comm.h"
#include "engine/condition.h"
#include "engine/discipline.h"
#include "engine/drill.h"
#include "engine/form.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "engine/simmath.h"
#include "engine/stats.h"
#include "view/art.h"
#include "view/camera.h"
#include "view/campath.h"
#include "view/director.h"
#include "view/kit.h"
#include "view/kitlut.h"
#include "view/lines.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/pcob.h"
#include "view/playerdraw.h"
#include "view/playback.h"
#include "view/preview.h"
#include "view/r3d.h"
#include "view/replay.h"
#include "view/stadium.h"
#include "view/turf.h"
#include "session/controls.h"
#include "session/hud.h"
#include "session/menu.h"
#include "session/pause.h"
#include "session/pausebest.h"
#include "session/pausectl.h"
#include "session/sessionhooks.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"

namespace kova {

MATCHLOOP matchloop;
std::array<PERIODREC, 5> MATCHLOOP_periods;
// Holds 1 for as long as MATCHLOOP_play runs; the audio code asks for it through the
// MATCHLOOP_isactive hook.
int32_t MATCHLOOP_matchactive = 0;
// Slots 0 to 4 take the formation files in the order KO, PL, PK, FK, SP, and slot 5 takes art item
// 28. The order matters, since setobjects passes them to the engine by position.
std::array<const void*, 6> MATCHLOOP_hostdata;

namespace {
// The highlights' camera modes.
const std::array<int32_t, 6> highlightcameras = {0, 2, 6, 1, 4, 5};
// The module's state; the reset puts it back as a whole.
struct MATCHLOOPMODSTATE {
    std::array<uint32_t, 5> elapsedstamps; // the clock stamps of the elapsed-time slots
};
MATCHLOOPMODSTATE st;
} // namespace
MATCHLOOPAUX matchloopaux;
MATCHLOOPCALLS MATCHLOOP_calls;

namespace {

// Indexed by venue type, then point, then coordinate. MATCHLOOP_reset copies it into
// matchloop.pitchpoints, and MATCHLOOP_play reads that copy, so a host can change the points after
// the reset.
constexpr int32_t PITCHPOINTS[4][4][3] = {
    {{2160, 0, 4080}, {2160, 0, 96}, {-2160, 0, 4080}, {-2160, 0, 96}},
    {{-2640, 0, -96}, {-1344, 0, -96}, {-2640, 0, 96}, {-1344, 0, 96}},
    {{-2640, 0, -96}, {-1104, 0, -96}, {-2640, 0, 96}, {-1104, 0, 96}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};

// The menu hot keys in the order they are tested, with the screen each opens
// (-1: the main list).
struct HOTKEY {
    int32_t command, screen;
};
constexpr HOTKEY HOTKEYS[] = {{2, -1}, {6, 0}, {7, 2}, {9, 9}, {4, 3}, {8, 6}, {13, 4},
                              {10, 7}, {11, 8}, {1, 10}, {14, 11}, {12, 5}, {5, 1}};

// The front end's answers until it binds its own: context 0, no
// floodlights, no notice kept; no watcher of finished steps.
int32_t nocontext() { return 0; }
int32_t nofloodlights() { return 0; }
void nonotice(int32_t) {}
void nostepwatch() {}
uint32_t timerticks() { return ticks.load(); }
bool demo() { return matchsetup.gametype == GAME_DEMO; }
bool practice() { return matchsetup.gametype == GAME_PRACTICE; }

// Folds the venue into 0 to 3, the range of both the pitch point table and the stadium table. A
// negative venue gives 0 and one of 4 or more gives 2, so 7 becomes 2 while 3 stays 3.
int32_t venuetype()
{
    int32_t v = matchsetup.venue;
    return v >= 4 ? 2 : v < 0 ? 0 : v;
}

// One nonzero answer from either query, for either side, is enough. MATCHLOOP_chooseart then
// overrides the stadium choice and brings in the trophy.
bool stakebit()
{
    for (int32_t s = 0; s < 2; s++)
        if (MATCHSETUP_getstake2(s) || MATCHSETUP_getstake3(s))
            return true;
    return false;
}

// The index is not checked here, so callers must keep it within 0 to 4: MATCHLOOP_setlength tests
// the range, and the period loop stops once the count reaches 5.
void startperiod(int32_t index)
{
    const PERIODREC& r = MATCHLOOP_periods[size_t(index)];
    const MATCHPERIOD p = {r.kind, r.length, r.side, r.kickoff};
    MATCH_startperiod(index, &p);
}

// The replay the director's automatic replay asks for: the copy of the last
// 250 steps it saved two seconds after the goal (the live ring has moved on
// into the celebration by now), from its first frame, with the replay marks.
void startreplay()
{
    // The director sees this flag through its pointer, so a result left by the previous replay has
    // to be cleared before the new one starts.
    matchloop.replayend = 0;
    REPLAY_startplay(DIRECTOR_replayblock(), -1);
    REPLAY_stepback(250);
    REPLAY_setoverlay(1);
}

int32_t testkey(int32_t command, int32_t* device) { return MATCHLOOP_calls.INPUT_testmenukey(command, device); }

// The cast to unsigned keeps the remainder from going negative, and the fallback count of 1
// prevents a division by zero. A repeat moves on by one with wrap-around: with 3 cameras, previous
// 2 and draw 2, the result is 0. With a count of 1 the same camera comes back.
int32_t nextcamera(int32_t previous)
{
    const int32_t count = matchloopaux.highlightcameracount > 0 ? matchloopaux.highlightcameracount : 1;
    int32_t index = int32_t(uint32_t(random()) % uint32_t(count));
    if (index == previous)
        index = (index + 1) % count;
    return index;
}

// Takes an index into highlightcameras, not a camera mode. The index is stored so that the next
// call of nextcamera can avoid it.
void usecamera(int32_t index)
{
    matchloopaux.highlightcamera = index;
    const int32_t mode = highlightcameras[size_t(index)];
    CAMERA_setmode(mode);
    CAMERA_request(mode, 0, 0);
}

// The camera's heading is read by the controllers in the timer interrupt (the
// direction quadrant of each step's input): the frame's camera update runs
// with interrupts off.
void updatecamera(int32_t elapsed)
{
    const int saved = irqsave();
    CAMERA_update(elapsed);
    irqrestore(saved);
}

// Setting the exit state to leave is what unwinds the match: the period loop returns, periodsdone
// answers true and the rematch loop ends. The teardown in MATCHLOOP_play then runs as after a
// normal match.
void linkloss()
{
    MATCHLOOP_calls.SHELL_setnotice(2);
    matchloop.exitstate = EXIT_LEAVE;
    MATCHLOOP_calls.HUD_reset();
    MATCHLOOP_calls.PAUSE_reset();
    VIEW_setcamerapreset(0);
    int32_t count = 0;
    MODEL_previewformation(0, -1, &count);
    LINK_disconnect();
}

// A match without an open link cannot lose it; an open link with fewer than two machines counts as
// lost.
bool linklost() { return LINK_isopen() && LINK_getmachinecount() < 2; }

// The shared step loop of play and highlights: steps granted by the timer
// run until they are done, an input frame is missing or the match is left.
template <typename STEP>
void runsteps(STEP step)
{
    MATCHLOOP& m = matchloop;
    // The batch size is fixed here. Steps the timer grants while the batch runs wait for the next
    // call, so a slow step cannot keep this loop going for ever.
    m.ticksthisrun = m.ticksleft = m.pendingticks.load();
    while (m.ticksleft > 0) {
        systemtask(0);
        // With 5 steps granted and input missing after 3, ticksleft is 2, so ticksthisrun becomes
        // 3 and 2 steps stay pending for the next frame.
        if (MATCHLOOP_calls.INPUT_poll() < 0) {
            // The lockstep wait: the steps not run stay pending.
            m.ticksthisrun -= m.ticksleft;
            break;
        }
        m.ticksleft -= 1;
        step();
        MATCHLOOP_calls.stepdone();
        // Here ticksthisrun is left whole, so the rest of the batch is dropped: leaving on the
        // second of 5 steps still takes all 5 off the pending count.
        if (m.exitstate == EXIT_AGAIN || m.exitstate == EXIT_LEAVE)
            break;
    }
    // Subtracting, rather than storing zero, keeps the steps the timer interrupt added during the
    // batch.
    m.pendingticks.fetch_sub(m.ticksthisrun);
}

} // namespace

// Puts back the default for each entry, so a host or test that binds its own functions must do so
// after this call.
void MATCHLOOP_resetcalls()
{
    MATCHLOOPCALLS& c = MATCHLOOP_calls;
    c.LINK_isbacklogged = LINK_isbacklogged;
    c.CONTROLS_read = CONTROLS_read;
    c.CONTROLS_initmachine = CONTROLS_initmachine;
    c.CONTROLS_assign = CONTROLS_assign;
    c.CONTROLS_recentremouse = CONTROLS_recentremouse;
    c.INPUT_poll = INPUT_poll;
    c.INPUT_testmenukey = INPUT_testmenukey;
    c.INPUT_anyinput = INPUT_anyinput;
    c.INPUT_setmenukeys = INPUT_setmenukeys;
    c.INPUT_padbuttons = INPUT_padbuttons;
    c.INPUT_claimslot = INPUT_claimslot;
    c.PAUSE_usealtkeys = PAUSE_usealtkeys;
    c.PAUSE_openpractice = PAUSE_openpractice;
    c.PAUSE_opencontrollers = PAUSE_opencontrollers;
    c.PAUSE_tick = PAUSE_tick;
    c.PAUSE_isopen = PAUSE_isopen;
    c.PAUSE_isstartmenu = PAUSE_isstartmenu;
    c.PAUSE_checkowner = PAUSE_checkowner;
    c.PAUSE_openmain = PAUSE_openmain;
    c.PAUSE_hotkey = PAUSE_hotkey;
    c.PAUSE_openend = PAUSE_openend;
    c.PAUSE_reset = PAUSE_reset;
    c.PAUSE_freeslot = PAUSE_freeslot;
    c.PAUSE_init = PAUSE_init;
    c.PAUSE_remapart = PAUSE_remapart;
    c.PAUSE_shutdown = PAUSE_shutdown;
    c.PAUSE_draw = PAUSE_draw;
    c.HUD_init = HUD_init;
    c.HUD_free = HUD_free;
    c.HUD_reset = HUD_reset;
    c.HUD_hide = HUD_hide;
    c.HUD_restore = HUD_restore;
    c.HUD_update = HUD_update;
    c.MENU_printcentre = MENU_printcentre;
    c.INTRO_getcontext = nocontext;
    c.INTRO_floodlights = nofloodlights;
    c.SHELL_setnotice = nonotice;
    c.addtimer = addtimer;
    c.deltimer = deltimer;
    c.now = timerticks;
    c.stepdone = nostepwatch;
}

// Leaves MATCHLOOP_calls alone, so functions bound by a host survive a reset of the state.
void MATCHLOOP_reset()
{
    MATCHLOOP& m = matchloop;
    for (int v = 0; v < 4; v++)
        for (int p = 0; p < 4; p++)
            for (int k = 0; k < 3; k++)
                m.pitchpoints[v][p][k] = PITCHPOINTS[v][p][k];
    m.pendingticks = 0;
    m.tickfraction = 0;
    m.drilltype = m.drillvariant = 0;
    m.replayend = m.replayrequest = m.hotkeyslocked = 0;
    m.highlightsallowed = 1;
    m.sequencerequest = 0;
    // 1 means that no sequence is running, so MATCHLOOP_sequenceended answers yes until one is
    // started.
    m.sequencestate = 1;
    m.fastmoverequest = 0;
    m.frameelapsed = 0;
    m.exitstate = EXIT_RUNNING;
    m.ticksleft = m.ticksthisrun = 0;
    m.mode = m.syncedmode = MATCHLOOP_PLAY;
    m.period = 0;
    MATCHLOOP_periods = {};
    MATCHLOOP_matchactive = 0;
    st = {};
    MATCHLOOP_hostdata = {};
    matchloopaux = {};
}

// Turns the option's index into minutes per half. An index outside 0 to 6 gives the shortest
// length, 2.
int32_t MATCHLOOP_halfminutes(int32_t setting)
{
    static constexpr int32_t MINUTES[7] = {2, 4, 6, 8, 10, 20, 45};
    return setting >= 0 && setting < 7 ? MINUTES[setting] : 2;
}

// Only the lowest bit of each draw counts. Sides and kick-off swap between the two halves and
// again between the two extra periods. With m = 10, draw1 = 5 and draw2 = 4, a and b are both 1:
// the halves last 600 with side and kick-off 1,1 then 0,0, and the extra periods last 200, a third
// of a half.
void MATCHLOOP_buildperiods(int32_t m, int32_t draw1, int32_t draw2)
{
    const int32_t a = draw1 & 1, b = 1 - (draw2 & 1);
    MATCHLOOP_periods = {{
        {PERIOD_FIRSTHALF, m * 60, a, b},
        {PERIOD_SECONDHALF, m * 60, 1 - a, 1 - b},
        {PERIOD_EXTRATIME, m * 20, a, b},
        {PERIOD_EXTRATIME, m * 20, 1 - a, 1 - b},
        {PERIOD_SHOOTOUT, 0, 0, 1},
    }};
}

// Grants 3 steps for every 10 timer calls without drift, because the remainder is carried. From
// zero the fraction goes 30, 60, 90, 120, so the fourth call grants a step and leaves 20; the next
// steps fall on calls 7 and 10.
void MATCHLOOP_timer()
{
    MATCHLOOP& m = matchloop;
    m.tickfraction += 30;
    if (m.tickfraction < 100)
        return;
    m.tickfraction -= 100;
    // The link is the main loop's too: every link call made here runs under
    // the interrupt lock, and none of them waits.
    const int saved = irqsave();
    // A step and its reading of the controls go together, so a backlogged link holds back both.
    // The fraction has already been spent by then, so the step is dropped rather than made up
    // later.
    if (!MATCHLOOP_calls.LINK_isbacklogged()) {
        m.pendingticks.fetch_add(1);
        MATCHLOOP_calls.CONTROLS_read();
    }
    irqrestore(saved);
}

// Looks the clock up in the table at each call and falls back to the tick counter when the entry
// is null.
uint32_t MATCHLOOP_now() { return MATCHLOOP_calls.now ? MATCHLOOP_calls.now() : ticks.load(); }

// Returns the ticks since the last call for the same slot and restarts that slot, so a call whose
// result is ignored serves as a restart. Unsigned subtraction stays right when the counter wraps:
// from 0xFFFFFFF0 to 0x10 gives 32. A slot outside 0 to 4 gives 0.
uint32_t MATCHLOOP_elapsed(int32_t slot)
{
    if (slot < 0 || slot > 4)
        return 0;
    const uint32_t now = MATCHLOOP_calls.now();
    const uint32_t d = now - st.elapsedstamps[size_t(slot)];
    st.elapsedstamps[size_t(slot)] = now;
    return d;
}

// This and the restart below only set the exit state. The running step finishes, then runsteps
// leaves its batch and the outer loops act on the state.
void MATCHLOOP_quit() { matchloop.exitstate = EXIT_LEAVE; }
void MATCHLOOP_restart() { matchloop.exitstate = EXIT_AGAIN; }

// Sets the mode directly but leaves syncedmode as it was, so the next step sees the change and
// syncs the link. If the menu did not open, that step returns to play instead.
int32_t MATCHLOOP_openmenu()
{
    matchloop.mode = MATCHLOOP_MENU;
    MATCHLOOP_calls.PAUSE_openend(LINK_getmasterid());
    return 1;
}

// Takes effect when the current period ends, since matchloop.period names the next record. 1 makes
// the shootout record follow, 2 makes the match count as complete, and other values do nothing.
void MATCHLOOP_jumptoperiod(int32_t n)
{
    if (n == 1)
        matchloop.period = 4;
    else if (n == 2)
        matchloop.period = 5;
}

// Applies changed options to the period table and to the period being played. halflength is stored
// as well, so that a rematch builds its table with the new length.
void MATCHLOOP_setlength()
{
    const int32_t m = MATCHLOOP_halfminutes(OPTIONS_get(OPT_MATCHLENGTH));
    MATCHLOOP_periods[0].length = MATCHLOOP_periods[1].length = m * 60;
    MATCHLOOP_periods[2].length = MATCHLOOP_periods[3].length = m * 20;
    matchsetup.clockstops = OPTIONS_get(OPT_CLOCKSTOPS);
    matchsetup.halflength = m;
    MATCH_setskill(OPTIONS_get(OPT_SKILL));
    // period is raised as soon as a period starts, so the running one is one less: during the
    // second half it is 2 and the record is 1. Before the first period and in practice it is 0,
    // which gives -1 and ends the work here.
    const int32_t running = matchloop.period - 1;
    if (running < 0 || running > 4)
        return;
    // The running period is started again with its new length, not merely extended.
    MATCH_sethalflength(MATCHLOOP_periods[size_t(running)].length);
    startperiod(running);
}

// Good for one showing: the period loop sets the flag back to 1 when it passes over the
// highlights.
void MATCHLOOP_skiphighlights() { matchloop.highlightsallowed = 0; }

// The request is picked up by MATCHLOOP_mode on a later step. State 0 means running; it becomes 1
// when the sequence is ended and 2 when a key skips it. In a demo the state stays as it was, so
// code waiting for the end is not held up.
void MATCHLOOP_startsequence()
{
    if (demo())
        return;
    matchloop.sequencerequest = 1;
    matchloop.sequencestate = 0;
}

void MATCHLOOP_endsequence() { matchloop.sequencestate = 1; }
int32_t MATCHLOOP_sequenceended() { return matchloop.sequencestate; }
void MATCHLOOP_requestfastmove() { matchloop.fastmoverequest = 1; }

// Clears the request before acting on it, so one request gives one fast move however often this is
// called.
void MATCHLOOP_applyfastmove()
{
    if (matchloop.fastmoverequest != 1)
        return;
    matchloop.fastmoverequest = 0;
    MATCH_setfastmove();
}

int32_t MATCHLOOP_isactive() { return MATCHLOOP_matchactive; }

// Frees the pad's slot when the player is barred and the team has exactly one more player than
// humans, for example 5 players and 4 humans. A player with no attributes, pad or team is ignored.
void MATCHLOOP_releaseplayercontrol(MATCHPLAYER* player)
{
    if (!player || !player->attrs || !player->pad || !player->team)
        return;
    if (!(player->attrs[PS_DISCIPLINE] & DB::barred))
        return;
    const MATCHTEAM& t = *player->team;
    if (t.count - 1 == t.humans)
        MATCHLOOP_calls.PAUSE_freeslot(player->pad->id);
}

// Decides the mode for the coming step; the caller stores the result. It also consumes request
// flags and starts or stops replays, so it must run once per step and not as a mere query.
int32_t MATCHLOOP_mode(int32_t mode)
{
    MATCHLOOP& m = matchloop;
    int32_t device = -1;
    switch (mode) {
    case MATCHLOOP_PLAY:
        // Requests are tested in order of rank: a replay beats a sequence, and both beat the keys.
        // The replay request stays set here, because replay mode goes on only while it is 1.
        if (m.replayrequest) {
            startreplay();
            return MATCHLOOP_REPLAY;
        }
        if (m.sequencerequest) {
            m.sequencerequest = 0;
            return MATCHLOOP_SEQUENCE;
        }
        // In a demo any input leaves the match, and the hot keys are not reached.
        if (demo()) {
            if (MATCHLOOP_calls.INPUT_anyinput())
                MATCHLOOP_quit();
            return MATCHLOOP_PLAY;
        }
        if (m.hotkeyslocked)
            return MATCHLOOP_PLAY;
        for (const HOTKEY& k : HOTKEYS) {
            // The first key found pressed settles the matter. If its screen refuses to open, play
            // goes on without a sound and the later keys are not tried in this step.
            if (!testkey(k.command, &device))
                continue;
            const int32_t opened = k.screen < 0 ? MATCHLOOP_calls.PAUSE_openmain(device)
                                                : MATCHLOOP_calls.PAUSE_hotkey(k.screen, device);
            if (!opened)
                return MATCHLOOP_PLAY;
            AUDIO_playsfx(SFX_PRESS);
            return MATCHLOOP_MENU;
        }
        return MATCHLOOP_PLAY;
    case MATCHLOOP_MENU:
        if (!MATCHLOOP_calls.PAUSE_isopen())
            return MATCHLOOP_PLAY;
        MATCHLOOP_calls.PAUSE_checkowner();
        return MATCHLOOP_MENU;
    case MATCHLOOP_REPLAY: {
        // A sequence cuts the replay short, and the replay is reported as ended with 1, just as if
        // it had run out.
        if (m.sequencerequest) {
            m.sequencerequest = 0;
            REPLAY_stopplay(-1);
            REPLAY_setoverlay(0);
            m.replayend = 1;
            return MATCHLOOP_SEQUENCE;
        }
        // Command 2, which opens the main list during play, skips here instead. The hot key lock
        // blocks it, but does not block input in a demo.
        bool skip = false;
        if (demo())
            skip = MATCHLOOP_calls.INPUT_anyinput() != 0;
        else if (!m.hotkeyslocked)
            skip = testkey(2, &device) != 0;
        if (!skip && m.replayrequest == 1)
            return MATCHLOOP_REPLAY;
        REPLAY_stopplay(-1);
        REPLAY_setoverlay(0);
        // The director can tell a skipped replay (2) from a finished one (1). A skip must also
        // clear the request, or play mode would start the same replay again on the next step.
        if (skip) {
            m.replayend = 2;
            m.replayrequest = 0;
        } else {
            m.replayend = 1;
        }
        return MATCHLOOP_PLAY;
    }
    case MATCHLOOP_SEQUENCE:
        // The waiting replay takes over, so the sequence is marked as ended first; otherwise code
        // that waits for its end would go on waiting.
        if (m.replayrequest) {
            m.replayrequest = 0;
            m.replayend = 0;
            m.sequencestate = 1;
            startreplay();
            return MATCHLOOP_REPLAY;
        }
        // 2 records that a key ended the sequence, where MATCHLOOP_endsequence stores 1. Both are
        // nonzero, so either one returns to play below.
        if (!m.hotkeyslocked && testkey(2, &device))
            m.sequencestate = 2;
        return m.sequencestate ? MATCHLOOP_PLAY : MATCHLOOP_SEQUENCE;
    // The highlights mode has no case here and passes through unchanged.
    default:
        return mode;
    }
}

void MATCHLOOP_runticks()
{
    runsteps([] {
        MATCHLOOP& m = matchloop;
        m.mode = MATCHLOOP_mode(m.mode);
        // Linked machines meet at each change of mode before the step runs. syncedmode remembers
        // the last mode they agreed on, so unchanged modes cost no sync.
        if (m.mode != m.syncedmode) {
            LINK_sync();
            m.syncedmode = m.mode;
        }
        switch (m.mode) {
        case MATCHLOOP_PLAY:
        case MATCHLOOP_SEQUENCE:
            MATCH_tick(2 << 16);
            // Recording comes after the tick, so the replay ring holds the state that this step
            // produced.
            REPLAY_record();
            DIRECTOR_tickhighlight();
            break;
        // No match tick runs in this mode, so the clock and the players stand still while a menu
        // is open. Replay mode below likewise moves only the recording.
        case MATCHLOOP_MENU:
            MATCHLOOP_calls.PAUSE_tick();
            break;
        case MATCHLOOP_REPLAY:
            m.replayend = REPLAY_stepforward(1);
            DIRECTOR_runreplay();
            break;
        default:
            break;
        }
    });
}

// Steps through up to three clips in slots 0 to 2. Once the mode is back to play, the steps left
// in the batch do nothing but system work, and MATCHLOOP_runhighlights ends after the batch.
void MATCHLOOP_runhighlightticks()
{
    runsteps([] {
        MATCHLOOP& m = matchloop;
        MATCHLOOPAUX& x = matchloopaux;
        int32_t device = -1;
        // A skip also asks for a fast move, which the normal end of the last clip does not.
        if (m.mode == MATCHLOOP_HIGHLIGHTS && testkey(2, &device)) {
            REPLAY_playhighlight(-1);
            MATCHLOOP_requestfastmove();
            m.mode = MATCHLOOP_PLAY;
        }
        // A nonzero result means the clip has run out.
        if (m.mode == MATCHLOOP_HIGHLIGHTS && REPLAY_stepforward(1)) {
            x.highlightslot += 1;
            if (x.highlightslot >= 3) {
                m.mode = MATCHLOOP_PLAY;
                REPLAY_playhighlight(-1);
            } else {
                // The clip and the camera change while the screen is dark, so the cut is not seen;
                // the fade-in is only requested and comes with a later frame.
                PAL_fadeout(0);
                REPLAY_playhighlight(x.highlightslot);
                REPLAY_stepforward(1);
                usecamera(nextcamera(x.highlightcamera));
                VIEW_requestfadein();
            }
        }
        systemtask(0);
    });
}

// Each key acts once per press: the latch is set at the first sight of it held down and cleared
// when it is found released. While a menu is open, neither keys nor latches are looked at.
void MATCHLOOP_functionkeys()
{
    if (MATCHLOOP_calls.PAUSE_isopen())
        return;
    static constexpr int32_t KEYS[4] = {20, 21, 13, 12};
    for (int i = 0; i < 4; i++) {
        int32_t& latch = matchloopaux.keylatch[size_t(i)];
        if (!keystate(KEYS[i])) {
            latch = 0;
            continue;
        }
        if (latch)
            continue;
        latch = 1;
        switch (i) {
        case 0:
            PCOB_toggledetail(1);
            break;
        case 1:
            VIEW_state.flooroff ^= 1;
            break;
        case 2:
            VIEW_zoomwindow(1);
            break;
        default:
            VIEW_zoomwindow(-1);
            VIEW_requestborderclear();
            break;
        }
    }
}

void MATCHLOOP_runperiod()
{
    MATCHLOOP& m = matchloop;
    m.exitstate = EXIT_RUNNING;
    // Restarts the frame clock so that time spent on loading or menus before the period is not
    // counted in the first frame.
    MATCHLOOP_elapsed(0);
    while (m.exitstate == EXIT_RUNNING) {
        m.frameelapsed = int32_t(MATCHLOOP_elapsed(0));
        // Tested before the steps, because with a machine gone its input would not arrive and the
        // steps would stay pending.
        if (linklost()) {
            linkloss();
            return;
        }
        MATCHLOOP_runticks();
        // Replaces the exit state with the reason for the end: a finished drill, a decided match
        // or just the end of a period. The function returns before drawing, so the last steps get
        // no frame of their own.
        if (matchclock.clockflags & CLOCK_PERIODOVER) {
            if (practice() && drillstate.finished)
                m.exitstate = EXIT_DRILLOVER;
            else
                m.exitstate = (matchclock.clockflags & CLOCK_DECIDED) ? EXIT_DECIDED : EXIT_PERIODOVER;
            return;
        }
        AUDIO_frame();
        CAMERA_functionkeys();
        MATCHLOOP_functionkeys();
        REPLAY_updatefocus();
        // Scales the elapsed ticks by six tenths for the camera, in whole numbers: 50 gives 30,
        // and 7 gives 4 because the fraction is cut off.
        updatecamera(m.frameelapsed * 6 / 10);
        systemtask(0);
        VIEW_drawframe();
        systemtask(0);
        MATCHLOOP_calls.CONTROLS_recentremouse();
    }
}

// Shows the stored clips, then puts back the window, the HUD and the camera mode. Both switches
// happen after a fade-out, and the link is synced at each end so that linked machines enter and
// leave together.
void MATCHLOOP_runhighlights()
{
    MATCHLOOP& m = matchloop;
    MATCHLOOPAUX& x = matchloopaux;
    MATCHLOOP_elapsed(0);
    x.highlightslot = 0;
    m.mode = MATCHLOOP_HIGHLIGHTS;
    const int32_t remembered = CAMERA_getmode();
    int32_t index = int32_t(uint32_t(random()) % uint32_t(x.highlightcameracount > 0 ? x.highlightcameracount : 1));
    // Avoids opening with the camera already in use. If mode 6 was active and index 2 was drawn,
    // index 3 (mode 1) is taken with six cameras, or index 0 with three.
    if (highlightcameras[size_t(index)] == remembered)
        index = (index + 1) % (x.highlightcameracount > 0 ? x.highlightcameracount : 1);
    PAL_fadeout(0);
    VIEW_fullwindow();
    MATCHLOOP_calls.HUD_hide();
    REPLAY_playhighlight(0);
    REPLAY_stepforward(1);
    LINK_sync();
    usecamera(index);
    VIEW_requestfadein();
    while (m.mode != MATCHLOOP_PLAY) {
        systemtask(0);
        m.frameelapsed = int32_t(MATCHLOOP_elapsed(0));
        if (linklost()) {
            // No further steps can come: the highlights end with the link.
            REPLAY_playhighlight(-1);
            m.mode = MATCHLOOP_PLAY;
            break;
        }
        MATCHLOOP_runhighlightticks();
        REPLAY_updatefocus();
        updatecamera(m.frameelapsed * 6 / 10);
        VIEW_drawframe();
    }
    PAL_fadeout(0);
    VIEW_restorewindow();
    MATCHLOOP_calls.HUD_restore();
    LINK_sync();
    // The two branches make the same calls in opposite order, so they cannot simply be merged:
    // modes 7 and 8 are requested before they are set.
    if (remembered == 7 || remembered == 8) {
        CAMERA_request(remembered, 0, 0);
        CAMERA_setmode(remembered);
    } else {
        CAMERA_setmode(remembered);
        CAMERA_request(remembered, 0, 0);
    }
    VIEW_requestfadein();
}

// A nonzero argument finds the five formation files in the art archive, so it has to come after
// MATCHLOOP_chooseart has loaded the art. Zero only forgets the archive pointer and frees nothing.
void MATCHLOOP_loadformations(int32_t load)
{
    MATCHLOOPAUX& x = matchloopaux;
    if (!load) {
        x.formationarchive = nullptr;
        return;
    }
    int32_t size = 0;
    uint8_t* archive = ART_locate(29, &size);
    x.formationarchive = archive;
    static constexpr const char* KINDS[5] = {"KO", "PL", "PK", "FK", "SP"};
    for (int i = 0; i < 5; i++) {
        char name[16];
        // The first round builds GENKO.fmt. The position in KINDS is also the slot in
        // MATCHLOOP_hostdata, so the list must not be reordered.
        std::snprintf(name, sizeof name, "%s%s.fmt", "GEN", KINDS[i]);
        MATCHLOOP_hostdata[size_t(i)] = locatebig(archive, size, name);
    }
}

// Chooses stadium, floodlights, turf and kits, then loads the art. The stadium number is a base
// for the venue type plus a context of 0 to 3: type 0 with context 2 gives 6, type 1 with context
// 2 gives 2.
void MATCHLOOP_chooseart()
{
    int32_t v = venuetype();
    int32_t c = MATCHLOOP_calls.INTRO_getcontext() & 3;
    const bool stake = stakebit();
    // With a stake, types 0 to 2 all become stadium 4 and type 3 becomes 12. The changed type also
    // steers the turf choice below.
    if (stake) {
        c = 0;
        if (v <= 2)
            v = 0;
    }
    static constexpr int32_t BASE[4] = {4, 0, 8, 12};
    STADIUM_open(BASE[v] + c);
    matchloopaux.floodlights = MATCHLOOP_calls.INTRO_floodlights();
    if (stake) {
        STADIUM_opentrophy();
        matchloopaux.floodlights = 1;
    }
    // Indoors the row is 12 or 13 by a random bit. Elsewhere the bit picks a group starting at 0
    // or 6, and the weather adds 2 below value 2, 1 at value 2 and nothing above it. Weather 1
    // with the bit set gives row 8.
    int32_t row;
    if (v == VENUE_INDOOR) {
        row = 12 + (rand15() & 1);
    } else {
        row = (rand15() & 1) ? 6 : 0;
        if (matchsetup.weather < 2)
            row += 2;
        else if (matchsetup.weather == 2)
            row += 1;
    }
    TURF_select(row);
    KIT_setteams();
    ART_loadall();
}

// Runs once per match, on the first pass; a rematch uses MATCHLOOP_refreshgraphics and keeps what
// was loaded here. The order matters: art and colours are brought in first, then the palette is
// built, then the art is remapped.
void MATCHLOOP_startgraphics()
{
    const VIEWPORT& v = VIEW_viewport;
    VIEW_setprojection(v.windowx, v.windowy, v.windowwidth, v.windowheight, VIEW_state.projection);
    if (demo())
        VIEW_zoomwindow(0);
    VIEW_savewindow();
    R3D_alloc(700, 200, 100);
    VIEW_requestfadein();
    FEUI_initzones();
    HIST_init();
    PCOB_clearregistrations();
    MODEL_loadjerseypalettes();
    LINES_init();
    TURF_setcorners();
    LINES_addcolours();
    MATCHLOOP_calls.PAUSE_init();
    STADIUM_load(matchsetup.weather, matchloopaux.floodlights);
    // Needs the player counts, so MATCH_init must have run before this function.
    MODEL_init(matchteams[0].count, matchteams[1].count);
    STADIUM_loadtrophy();
    FEDRAW_fadetoblack(0, 256);
    // Clearing on both sides of the flip keeps the old picture from showing again at the next
    // flip.
    clearwindow(0);
    VIEW_flip();
    clearwindow(0);
    // The font colour tables, the blend table and the remap calls below depend on the finished
    // palette, so they must stay after this line.
    PAL_build();
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    FEFONT_init_ctables();
    LINES_buildblend();
    MODEL_buildnumbers();
    STADIUM_loadnets();
    STADIUM_remaptrophy();
    TURF_remap();
    MATCHLOOP_calls.PAUSE_remapart();
    MATCHLOOP_calls.HUD_init();
    CAMPATH_setkey(&campath.current);
    PCOB_toggledetail(0);
}

void MATCHLOOP_refreshgraphics()
{
    MODEL_resetview();
    STADIUM_drawscoreboard();
    MODEL_syncteams(0);
    VIEW_requestfadein();
}

// Hands the other modules their callbacks. Entries read from MATCHLOOP_calls are copied as they
// stand now, so a function bound later does not reach these hooks.
void MATCHLOOP_installhooks()
{
    PAUSE_installhooks();
    HUD_installhooks();
    PAUSE_installbesthooks(); // the practice records file
    pausehooks.MATCHLOOP_quit = MATCHLOOP_quit;
    pausehooks.MATCHLOOP_restart = MATCHLOOP_restart;
    // The wrapper drops the return value, which this hook does not take.
    pausehooks.MATCHLOOP_openmenu = [] { MATCHLOOP_openmenu(); };
    pausehooks.INTRO_getcontext = MATCHLOOP_calls.INTRO_getcontext;
    pausehooks.PAUSE_resetcontrollers = PAUSE_resetcontrollers;
    pausehooks.INPUT_givemenucontrol = INPUT_givemenucontrol;
    pausehooks.INPUT_releasemenucontrol = INPUT_releasemenucontrol;
    pausehooks.INPUT_setmenukeys = INPUT_setmenukeys;
    pausehooks.INPUT_testmenukey = MATCHLOOP_calls.INPUT_testmenukey;
    menuhooks.INPUT_takemenuevent = INPUT_takemenuevent;
    menuhooks.INPUT_testmenukey = MATCHLOOP_calls.INPUT_testmenukey;
    menuhooks.AUDIO_playsfx = AUDIO_playsfx;
    optionshooks.CONTROLS_setfourbutton = CONTROLS_setfourbutton;
    DIRECTORHOOKS& d = DIRECTOR_hooks;
    d.HUD_hide = MATCHLOOP_calls.HUD_hide;
    d.HUD_restore = MATCHLOOP_calls.HUD_restore;
    d.MATCHLOOP_startsequence = MATCHLOOP_startsequence;
    d.MATCHLOOP_endsequence = MATCHLOOP_endsequence;
    d.MATCHLOOP_sequenceended = MATCHLOOP_sequenceended;
    d.MATCHLOOP_requestfastmove = MATCHLOOP_requestfastmove;
    d.MATCHLOOP_applyfastmove = MATCHLOOP_applyfastmove;
    d.MATCHLOOP_skiphighlights = MATCHLOOP_skiphighlights;
    d.MATCHLOOP_openmenu = [] { MATCHLOOP_openmenu(); };
    d.MATCHLOOP_quit = MATCHLOOP_quit;
    d.MATCHLOOP_releaseplayercontrol = MATCHLOOP_releaseplayercontrol;
    // The director works on these three flags directly. MATCHLOOP_mode reads the same storage on
    // each step, so no call is needed to pass a request or a result.
    d.replayrequest = &matchloop.replayrequest;
    d.replayend = &matchloop.replayend;
    d.hotkeyslocked = &matchloop.hotkeyslocked;
    VIEW_hooks.PAUSE_isopen = MATCHLOOP_calls.PAUSE_isopen;
    VIEW_hooks.HUD_update = MATCHLOOP_calls.HUD_update;
    VIEW_hooks.PAUSE_draw = MATCHLOOP_calls.PAUSE_draw;
    audiohooks.MATCHLOOP_isactive = MATCHLOOP_isactive;
    audiohooks.PAUSE_isopen = MATCHLOOP_calls.PAUSE_isopen;
    audiohooks.PAUSE_isstartmenu = MATCHLOOP_calls.PAUSE_isstartmenu;
    audiohooks.INPUT_anyinput = MATCHLOOP_calls.INPUT_anyinput;
    audiohooks.INTRO_getcontext = MATCHLOOP_calls.INTRO_getcontext;
    // The frame draws from the camera path, with its presets and the
    // replay's marks; the scoreboard shows the match's score.
    VIEW_hooks.camera = [] { return static_cast<const CAMERAREC*>(&campath.current); };
    VIEW_hooks.CAMERA_usepreset = CAMERA_usepreset;
    VIEW_hooks.REPLAY_drawoverlay = REPLAY_drawoverlay;
    // Unlike the copied entries, this clock follows a later change of the table, because
    // MATCHLOOP_now looks its entry up at each call.
    REPLAY_clock = MATCHLOOP_now;
    MODEL_installdraw();
    MODEL_drawhooks.menuopen = MATCHLOOP_calls.PAUSE_isopen;
    MODEL_drawhooks.labelclear = HUD_clearof;
    SESSIONHOOKS_install();
    // The mask keeps the index at 0 or 1 whatever side is asked for.
    STADIUM_scorehook = [](int32_t side) { return matchstats.score[side & 1]; };
    PAL_installhooks();
}

namespace {

// The engine's host hooks: slots 5-23 and the pad callbacks.
void bindengine()
{
    MATCH_setpadbuttonshook(MATCHLOOP_calls.INPUT_padbuttons);
    MATCH_setpadclaimhook(MATCHLOOP_calls.INPUT_claimslot);
    MATCH_seteventhooks(DIRECTOR_raise, DIRECTOR_tick);
    // The hook's argument is ignored; the engine gets the camera's current heading.
    MATCH_setballhook([](int32_t) { return CAMERA_getheading(); });
    MATCH_setsoundhooks([](SFX e) { AUDIO_playsfx(e); }, [](SFX e, int32_t v) { AUDIO_playsfxvolume(e, v); },
                        CROWD_event);
    // Slot 23 has nothing behind it.
    MATCH_setspeechhooks(SPEECH_saycue, SPEECH_saysituation, SPEECH_speak, SPEECH_sayscore, SPEECH_saynumber,
                         SPEECH_sayplayername, [](int32_t, int32_t, int32_t) {});
    MATCH_setsubstitutionhooks(RULES_substitutedoff, RULES_iseligible, RULES_pickbench);
}

// Slots 0 to 4 must already be filled by MATCHLOOP_loadformations. Slot 5 is fetched afresh
// because this runs again before each MATCH_init.
void setobjects()
{
    MATCHLOOP_hostdata[5] = ART_get(28);
    const auto& h = MATCHLOOP_hostdata;
    MATCH_setobjects(h[0], h[1], h[2], h[3], h[4], h[5]);
}

void linkedscreen()
{
    if (!LINK_isopen() || LINK_getmachinecount() < 2)
        return;
    // Through the text state, in its first ramp: the library's own colour
    // call would draw the message black on black and leave the black in the
    // ramp's draw table, so every later text of that ramp in the match
    // came out black.
    FEFONT_set_font(ART_get(5));
    FEFONT_set_colour(0);
    // The message is drawn while the palette is black and then faded in, so the clearing and
    // printing are not seen.
    PAL_setblack();
    clearwindow(0);
    MATCHLOOP_calls.MENU_printcentre(170, LANG_text(1168), VIEW_viewport.windowwidth);
    PAL_fadein(0);
}

// Only a plain end of period with records left to play lets the match go on. After the first half,
// period is 1 and the state is EXIT_PERIODOVER, so the answer is false. A demo ends after one
// period, and practice goes on until its drill is finished.
bool periodsdone()
{
    const MATCHLOOP& m = matchloop;
    if (m.exitstate != EXIT_PERIODOVER || m.period >= 5 || demo())
        return true;
    return practice() && drillstate.finished;
}

} // namespace

// The outer loop runs once per match or rematch, the inner loop once per period or drill. What
// stands before the outer loop is set up once and released after it, so work that a rematch needs
// again belongs inside.
void MATCHLOOP_play()
{
    MATCHLOOP& m = matchloop;
    MATCHLOOPAUX& x = matchloopaux;
    MATCHLOOPCALLS& c = MATCHLOOP_calls;
    MATCHLOOP_matchactive = 1;
    x.seed = OPTIONS_get(OPT_MATCHSEED);
    FEDRAW_initinversetable();
    FEAUDIO_setmatchmode();
    MATCHLOOP_chooseart();
    REPLAY_init();
    c.CONTROLS_initmachine();
    bindengine();
    MATCHLOOP_loadformations(1);
    setobjects();
    const int32_t v = venuetype();
    const int32_t* p = &m.pitchpoints[v][0][0];
    const SIMPOINT points[4] = {{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {p[6], p[7], p[8]}, {p[9], p[10], p[11]}};
    MATCH_setpitchpoints(&points[0], &points[1], &points[2], &points[3]);
    MATCH_setpitch(v);
    // Indoors only the first three entries of highlightcameras are used, which are modes 0, 2 and
    // 6.
    x.highlightcameracount = STADIUM_state.indoorvenue ? 3 : 6;
    // Set only to get into the loop, which replaces it at once with the running state.
    m.exitstate = EXIT_AGAIN;
    x.firsttime = 1;
    while (m.exitstate == EXIT_AGAIN) {
        m.exitstate = EXIT_RUNNING;
        // MATCH_init runs with RULES_isselectable as the test; after it, RULES_isavailable is
        // bound in its place for play.
        MATCH_setdisciplinehooks(RULES_bookplayer, RULES_isselectable, RULES_nohook);
        setobjects();
        MATCH_init(x.seed);
        MATCH_sethostword6(7);
        COMM_reset();
        SPEECH_relinkcache();
        FORM_clearuseroffsets(0);
        FORM_clearuseroffsets(1);
        MATCH_setdisciplinehooks(RULES_bookplayer, RULES_isavailable, RULES_nohook);
        REPLAY_clearhighlights();
        DIRECTOR_resethighlight();
        // A rematch gets another seed, so it does not repeat the same match: 100 is followed by
        // 120.
        x.seed += 20;
        TEAM_selecttuning();
        if (x.firsttime)
            MATCHLOOP_startgraphics();
        else
            MATCHLOOP_refreshgraphics();
        linkedscreen();
        m.fastmoverequest = 0;
        MATCHLOOP_endsequence();
        LINK_setinmatch(1);
        LINK_sync();
        c.CONTROLS_assign();
        if (demo()) {
            c.PAUSE_usealtkeys();
        } else {
            // Both modes are set together, so opening the start menu does not count as a change
            // and the first step makes no extra sync.
            m.mode = m.syncedmode = MATCHLOOP_MENU;
            if (practice())
                c.PAUSE_openpractice(LINK_getmasterid());
            else
                c.PAUSE_opencontrollers(LINK_getmasterid());
            // A start screen that could not open cannot close either: the
            // camera's introduction goes on as its closing would let it.
            if (!c.PAUSE_isopen())
                CAMERA_releaseintro();
        }
        LINK_sync();
        // Added once and kept through rematches; a second registration would need a second removal
        // at the end.
        if (x.firsttime)
            c.addtimer(MATCHLOOP_timer);
        // Two statements fix the order of the draws, which C++ would leave open if both calls
        // stood in the argument list. Linked machines need the same order to get the same table.
        const int32_t draw1 = SIMMATH_random();
        const int32_t draw2 = SIMMATH_random();
        MATCHLOOP_buildperiods(matchsetup.halflength, draw1, draw2);
        m.period = 0;
        CAMERA_init(0, v);
        CAMERA_request(15, 0, 0);
        PAL_fadeout(0);
        HOOKS_report("match");
        do {
            // Practice leaves period at 0, so it gets no half-time highlights and
            // MATCHLOOP_setlength does not restart anything.
            if (practice()) {
                DRILL_start(m.drilltype, m.drillvariant, matchteams[1].humans > 0 ? 1 : 0, 1);
                DRILL_startattempt();
                MODEL_syncteams(1);
                OPTIONS_set(20, 0);
            } else {
                startperiod(m.period);
                // From here on period counts the periods started and is also the index of the next
                // record.
                m.period += 1;
            }
            LINK_sync();
            if (demo())
                CAMERA_releaseintro();
            MATCHLOOP_runperiod();
            // Highlights follow the first half and a decided match, but not a quit or a restart.
            if (m.exitstate != EXIT_LEAVE && m.exitstate != EXIT_AGAIN &&
                (m.period == 1 || m.exitstate == EXIT_DECIDED)) {
                if (m.highlightsallowed)
                    MATCHLOOP_runhighlights();
                else
                    m.highlightsallowed = 1;
            }
        } while (!periodsdone());
        if (m.exitstate == EXIT_AGAIN) {
            PAL_fadeout(0);
            LINK_sync();
        }
        ANIM_free();
        x.firsttime = 0;
    }
    LINK_sync();
    LINK_setinmatch(0);
    // The timer goes before anything is freed, so that no interrupt reads the controls or grants
    // steps during the teardown.
    c.deltimer(MATCHLOOP_timer);
    REPLAY_free();
    FEAUDIO_mutemusic();
    AUDIO_stopmusic();
    FEUI_freezones();
    ART_freeall();
    MATCHLOOP_loadformations(0);
    STADIUM_free();
    STADIUM_freetrophy();
    MODEL_free();
    LINES_free();
    FEFONT_purge_ctables();
    FEFONT_purge_font_tables();
    c.HUD_free();
    c.PAUSE_shutdown();
    R3D_free();
    FEDRAW_freeinversetable();
    c.INPUT_setmenukeys(3);
    MATCHLOOP_matchactive = 0;
}

namespace {
// The loop's state and calls are ready before any test or host binds them.
const bool loopready = [] {
    // Variables in one source file are initialised in the order they are defined, so this has to
    // stay below the table and the state it fills.
    MATCHLOOP_resetcalls();
    MATCHLOOP_reset();
    return true;
}();
} // namespace
// Lists the entries by name. A new member of MATCHLOOPCALLS belongs here and also needs its
// default in MATCHLOOP_resetcalls.
KOVA_HOOKTABLE(MATCHLOOPCALLS, MATCHLOOP_calls, LINK_isbacklogged, CONTROLS_read, CONTROLS_initmachine, CONTROLS_assign,
    CONTROLS_recentremouse, INPUT_poll, INPUT_testmenukey, INPUT_anyinput, INPUT_setmenukeys, INPUT_padbuttons,
    INPUT_claimslot, PAUSE_usealtkeys, PAUSE_openpractice, PAUSE_opencontrollers, PAUSE_tick, PAUSE_isopen,
    PAUSE_isstartmenu, PAUSE_checkowner, PAUSE_openmain, PAUSE_hotkey, PAUSE_openend, PAUSE_reset, PAUSE_freeslot,
    PAUSE_init, PAUSE_remapart, PAUSE_shutdown, PAUSE_draw, HUD_init, HUD_free, HUD_reset, HUD_hide, HUD_restore,
    HUD_update, MENU_printcentre, INTRO_getcontext, INTRO_floodlights, SHELL_setnotice, addtimer, deltimer, now,
    stepdone)

} // namespace kova
