/*
 * Stages the match for the viewer: it turns numbered match events into camera requests, panel
 * posts, audio refreshes, stored highlights and, for some events, a wait that holds the engine.
 * DIRECTOR_raise stamps an event with the match clock, runs its start handler and installs its
 * tick handler; DIRECTOR_tick then asks that handler until it returns 0. The handlers pass state
 * to each other through directorstate, so what one event leaves there (how to restore the camera,
 * which step a routine is in) steers a later one. Panels, sequences and menus are reached through
 * DIRECTOR_hooks, which has idle defaults until a session binds it.
 */
#include "view/director.h"

#include "audio/audio.h"
#include "audio/crowd.h"
#include "lib/sys/random.h"
#include "link/link.h"
#include "engine/comm.h"
#include "engine/hooks.h"
#include "engine/match.h"
#include "engine/restart.h"
#include "engine/stats.h"
#include "view/camera.h"
#include "view/model.h"
#include "view/playerdraw.h"
#include "view/pal.h"
#include "view/playback.h"
#include "view/stadium.h"
#include "view/view.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "lib/sys/hooktable.h"

namespace kova {

// The values go in by position, so they must follow the order in which DIRECTORSTATE declares its
// fields. The list of eight is the set of replay cameras; DIRECTOR_runreplay uses only its first
// three indoors. The {0, 0, 250} is the empty pending highlight, the same value
// DIRECTOR_resethighlight writes.
DIRECTORSTATE directorstate = {{},     {},     0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               {6, 0, 2, 3, 4, 1, 5, 17}, 0, nullptr, 0, 0, {0, 0, 250}, -1, 0, nullptr, {}, {}, 0, 0, 0};

namespace {

// The module's state; the reset puts it back as a whole.
struct DIRECTORMODSTATE {
    // DIRECTOR_runreplay reads and writes through the three hook pointers without a null test, so
    // the default table points them at these words.
    int32_t director_words[3] = {0, 0, 0}; // replayrequest, replayend, hotkeyslocked until bound
    // The routines' own words.
    int32_t director_deadline = 0, director_skipped = 0;
};
// The default hooks hold addresses inside this object, so it has to stay one static object that is
// reset in place.
DIRECTORMODSTATE st;

// Before the session binds its hooks: no panel, no sequences to wait on.
void nopanelpost(int32_t) { }
void noaction() { }
void noplayerrelease(MATCHPLAYER*) { }
// 0 means not busy, so practiceroutine() ends on its second tick when no panel is bound.
int32_t panelidle() { return 0; }
// Non-zero means the sequence is over. With this default halftime() leaves on its first tick
// instead of waiting for a sequence nobody plays.
int32_t nosequencerunning() { return 1; }

DIRECTORSTATE& ds() { return directorstate; }
DIRECTORHOOKS& dh() { return DIRECTOR_hooks; }

int32_t now() { return int32_t(matchclock.ticks); }
// Ticks since the event was last raised. Raising it again renews the stamp and so starts its wait
// afresh.
int32_t since(int32_t event) { return now() - ds().stamp[size_t(event)]; }
bool indoors() { return pitch.venue == VENUE_INDOOR; }
bool practice() { return matchsetup.gametype == 4; }
bool shootout() { return matchclock.periodkind == PERIOD_SHOOTOUT; }
// The mask keeps the index at 0 or 1 whatever side number comes in.
bool humanteam(int32_t t) { return matchteams[t & 1].humans > 0; }
bool restarthuman() { return humanteam(matchstate.restartteam); }
// running() is the mode the camera is in now, chosen() the one to go back to after a special shot.
// Handlers test the first and request the second.
int32_t running() { return camerastate.mode; }
int32_t chosen() { return CAMERA_getmode(); }

void post(int32_t kind) { dh().HUD_post(kind); }

// The ceremony team: the side named at the end of the period.
MATCHTEAM& ceremonyteam() { return matchteams[matchstate.resultside & 1]; }
// The leader's step. His first step moves on to the next before it raises
// the event, so the raise that ends it finds him in step 1 with no tick of
// it run yet: that raise is step 0's, whose shot starts the scripted camera.
int32_t ceremonystep()
{
    const MATCHPLAYER* l = ceremonyteam().leader;
    // Without a leader the ceremony counts as being at step 0.
    if (!l)
        return 0;
    return l->statearg == 1 && l->stateticks == 0 ? 0 : l->statearg;
}

// Start handlers.
void start0()
{
    DIRECTORSTATE& d = ds();
    // Modes 28, 31 and 32 are left at once, without smoothing or delay and even if no restore is
    // pending. From other modes the camera goes back only if an earlier handler left
    // restorepending set, and in the way that handler asked for.
    int32_t m = running();
    if (m == 28 || m == 31 || m == 32)
        CAMERA_request(chosen(), 0, 0);
    else if (d.restorepending)
        CAMERA_request(chosen(), d.restoresmooth, d.restoredelay);
    // Back to the defaults, so a handler's special restore settings serve for one return only.
    d.restorepending = 1;
    d.restoresmooth = 1;
    d.restoredelay = 0;
    dh().HUD_showscore();
}

void start1()
{
    // Remembered for the next restart of kind 0: start17 moves it into kickoffview, which
    // lengthens tick17's wait from 12 to 600 ticks.
    ds().openingasked = 1;
    CAMERA_request(15, 1, 0);
}

void start2()
{
    DIRECTORSTATE& d = ds();
    if (running() != 5)
        CAMERA_request(indoors() ? 6 : 5, 0, 100);
    post(shootout() ? 20 : 12);
    // Keeps tick2 on its timed path even when no sequence is running yet; tick2 clears it when it
    // starts one.
    d.goalpending = 1;
    STADIUM_drawscoreboard();
    // A finished replay leaves replaystep at 10, where DIRECTOR_runreplay refuses to start, so
    // each goal must rewind it.
    d.replaystep = 0;
    d.replayskipped = 0;
    d.goalstored = 0;
}

void start3()
{
    DIRECTORSTATE& d = ds();
    DIRECTOR_queuehighlight(30, 1, 250);
    d.restoresmooth = chosen() == 6 ? 1 : 0;
    d.restoredelay = 20;
    CAMERA_setfreekickangle();
    bool human = matchstate.owner && matchstate.owner->team->humans > 0;
    // When the owner's team has no human, the camera is brought back only from modes above 8; from
    // a lower mode start0 then has nothing to restore.
    d.restorepending = (human || running() > 8) ? 1 : 0;
}

void start4()
{
    DIRECTOR_queuehighlight(30, 5, 250);
    post(3);
}

void start6()
{
    post(7);
    dh().MATCHLOOP_releaseplayercontrol(foulrecord.culprit);
}

void start7()
{
    MODEL_syncteams(0);
    post(8);
    AUDIO_refreshmatch();
}

void start8()
{
    post(14);
    AUDIO_refreshmatch();
}

void start9()
{
    DIRECTORSTATE& d = ds();
    // keepcamera is set by start17 for a practice restart of kind 4. It spares that camera for one
    // raise of this event and is cleared just below.
    if (matchstate.phase != 17 && d.keepcamera != 1) {
        CAMERA_request(chosen(), 0, 0);
        d.restorepending = 1;
        d.restoresmooth = 1;
        d.restoredelay = 0;
    }
    d.keepcamera = 0;
    if (practice()) {
        d.endroutine = 4;
    } else {
        dh().MATCHLOOP_startsequence();
        const int32_t* score = matchstats.score;
        // The level-score case is tested before CLOCK_DECIDED, so it wins when both hold. Routine
        // 3 is drawchoice(), 2 is fulltime() with the trophy, 1 without it, and 0 is halftime().
        if (matchclock.periodkind == PERIOD_SECONDHALF && matchsetup.gametype == 0 && matchsetup.levelrule == 3 &&
            score[0] == score[1])
            d.endroutine = 3;
        else if (matchclock.clockflags & CLOCK_DECIDED) {
            int32_t side = matchstate.resultside & 1;
            d.endroutine = (MATCHSETUP_getstake2(side) || MATCHSETUP_getstake3(side)) ? 2 : 1;
        } else
            d.endroutine = 0;
    }
    // The end routines and tick22 share this one step counter, so it must be 0 before any of them
    // starts.
    d.routinestep = 0;
}

void start11()
{
    // Kept so that start13 can put the same mode back.
    ds().benchcamera = running();
    CAMERA_request(24, 0, 0);
    post(5);
}

void start12()
{
    MODEL_syncteams(0);
    AUDIO_refreshmatch();
}

void start13()
{
    CAMERA_request(ds().benchcamera, 0, 0);
    post(6);
}

void start14() { DIRECTOR_queuehighlight(30, 3, 250); }

void start17()
{
    DIRECTORSTATE& d = ds();
    dh().MATCHLOOP_applyfastmove();
    if (practice())
        MATCH_setfastmove();
    bool human = restarthuman();
    // Kinds 3, 4 and 5 below ask for a smooth return only where mode 6 is the chosen one.
    int32_t smooth6 = chosen() == 6 ? 1 : 0;
    switch (matchstate.restart) {
    case 0:
        // The engine waits on this view: whether the opening sequence was asked
        // for is the same on every linked machine; whether this machine's
        // camera still runs it (frames drawn, a camera that refuses it) is not.
        d.kickoffview = d.openingasked;
        // Used up here, so a later restart of kind 0 gets the short wait unless event 1 has been
        // raised again.
        d.openingasked = 0;
        // Mode 15 is the opening shot requested by start1; it is left to run on.
        if (running() != 15)
            CAMERA_request(chosen(), 1, 0);
        d.restorepending = 1;
        d.restoresmooth = 1;
        d.restoredelay = 0;
        if (!practice())
            post(1);
        break;
    case 1:
        CAMERA_saveshotpoint();
        DIRECTOR_queuehighlight(30, 1, 250);
        dh().HUD_hidescore();
        d.restorepending = 1;
        d.restoredelay = 30;
        d.restoresmooth = 0;
        if (!human)
            camerastate.setpieceside = 0;
        CAMERA_request(human ? 12 : 20, 0, 100);
        break;
    case 2:
        DIRECTOR_queuehighlight(25, 1, 250);
        dh().HUD_hidescore();
        d.restorepending = 1;
        d.restoredelay = 50;
        d.restoresmooth = 0;
        CAMERA_request(human ? 11 : 21, 0, 100);
        break;
    case 3:
        DIRECTOR_queuehighlight(30, 1, 250);
        d.restoresmooth = smooth6;
        d.restoredelay = 50;
        CAMERA_choosesetpieceside();
        if (!human) {
            // A restart by a team without humans gets no shot of its own, so there is something to
            // undo only if a mode above 8 is already running.
            d.restorepending = running() > 8 ? 1 : 0;
        } else {
            d.restorepending = 1;
            CAMERA_request(9, 0, 100);
        }
        break;
    case 4:
        if (practice()) {
            // The practice shot is meant to stay: start0 has no restore to do, and keepcamera
            // stops start9 from switching back.
            d.restorepending = 0;
            d.restoresmooth = 1;
            d.restoredelay = 0;
            d.keepcamera = 1;
            CAMERA_request(13, 1, 0);
        } else {
            d.restorepending = 1;
            DIRECTOR_queuehighlight(30, 1, 250);
            if (smooth6)
                d.restoresmooth = 1;
            d.restoredelay = 100;
            CAMERA_request(13, 0, 100);
        }
        break;
    case 5:
        d.restorepending = 1;
        if (smooth6)
            d.restoresmooth = 1;
        d.restoredelay = 50;
        if (indoors()) {
            d.setpiecepoint = 0;
            CAMERA_request(31, 0, 100);
        } else {
            CAMERA_request(29, 1, 50);
        }
        break;
    case 6:
        d.restorepending = 0;
        d.restoresmooth = 1;
        d.restoredelay = 0;
        CAMERA_request(13, 1, 0);
        break;
    default:
        break;
    }
    // start18 can be raised several times for one restart; this flag lets it refresh the audio
    // only the first time.
    d.refreshpending = 1;
}

void start18()
{
    DIRECTORSTATE& d = ds();
    if (d.refreshpending) {
        AUDIO_refreshmatch();
        d.refreshpending = 0;
    }
    d.setpiecepoint = 0;
    int32_t p = matchstate.phase, m = running();
    if (p == 3) {
        // Only a human side gets the aiming camera. The audio refresh and the cleared
        // setpiecepoint above still apply to both.
        if (!restarthuman())
            return;
        d.restorepending = 1;
        d.setpiecekind = 3;
        CAMERA_choosesetpieceside();
        if (m != 7 && m != 32)
            CAMERA_request(10, m == 28 ? 0 : 1, 10);
    } else if (p == 9) {
        // In phase 9 the view changes only for a set piece whose owner exists and plays for a team
        // with humans; the order of the tests guards the owner pointer.
        if (!(matchstate.flags & MS::setpiece) || !matchstate.owner || matchstate.owner->team->humans <= 0)
            return;
        d.restorepending = 1;
        d.setpiecekind = 3;
        CAMERA_choosesetpieceside();
        // If mode 31 already runs, it is asked for again smoothly and without delay; from another
        // mode it is a cut after a delay of 100.
        if (indoors())
            CAMERA_request(31, m == 31 ? 1 : 0, m == 31 ? 0 : 100);
        else if (m == 7 || m == 32)
            CAMERA_request(32, 1, 0);
        else if (m == 28)
            CAMERA_request(10, 0, 0);
        else
            CAMERA_request(10, 0, 100);
    } else {
        if (restarthuman()) {
            d.restorepending = 1;
            // Outside phases 3 and 9 the phase number itself serves as the set piece kind.
            d.setpiecekind = p;
            if (indoors())
                CAMERA_request(31, m == 31 ? 1 : 0, 0);
            else if (m == 7 || m == 32)
                CAMERA_request(32, 1, 0);
            else
                CAMERA_request(10, m == 28 ? 0 : 1, 0);
        }
        if (!practice())
            post(29);
    }
}

void start19()
{
    DIRECTORSTATE& d = ds();
    int32_t p = matchstate.phase;
    if (p == 3 || p == 9) {
        d.setpiecekind = 3;
        CAMERA_choosesetpieceside();
    } else {
        d.setpiecekind = p;
    }
    // The counterpart of start18 and start24, which clear this flag. Those two request mode 10
    // where this one requests 28, and they cut rather than glide when they come from 28.
    d.setpiecepoint = 1;
    int32_t m = running();
    if (indoors())
        CAMERA_request(31, 1, 0);
    else if (m == 7 || m == 32)
        CAMERA_request(32, 1, 0);
    else
        CAMERA_request(28, 0, 0);
}

void start21() { MODEL_frame.target = nullptr; }

// Makes tick22 open the menu again instead of only waiting for it to close.
void start22() { ds().routinestep = 0; }

void start23() { post(28); }

void start24()
{
    DIRECTORSTATE& d = ds();
    d.setpiecepoint = 0;
    int32_t m = running();
    if (indoors())
        CAMERA_request(31, 1, 0);
    else if (m == 7 || m == 32)
        CAMERA_request(32, 1, 0);
    else
        CAMERA_request(10, m == 28 ? 0 : 1, 0);
}

void start25()
{
    if (shootout())
        post(10);
    else if (!practice())
        post(29);
}

// The trophy ceremony's scripted shots.
void start26()
{
    DIRECTORSTATE& d = ds();
    int32_t step = ceremonystep();
    // The event may be raised many times within one step. The shot is set up each time, but the
    // stamp, the crowd hook and the spoken lines belong to the first raise of a step.
    bool changed = step != d.ceremonystep;
    if (changed) {
        d.ceremonystep = step;
        d.ceremonystamp = now();
        if (matchhooks.crowd)
            matchhooks.crowd(13);
    }
    int32_t W = pitch.halfwidth, L = pitch.halflength;
    // Static because matchstate.focus keeps the address of a target after this function has
    // returned.
    static const SIMPOINT indooreye = {0, 480, 960}, indoortarget = {0, 480, 1760};
    static const SIMPOINT outdooreye = {0, 1520, 3040}, outdoortarget = {0, 1520, 5040};
    // A reference to the stored eye, so a step may change just part of it. Indoor step 1 sets only
    // z and keeps step 0's x and y; outdoor step 3 halves the y that step 2 left, 1520 to 760.
    SIMPOINT& e = d.scripteye;
    // Read before step 0 stores the leader, so he is seen here from the next raise on. With no
    // player the shots that use ppos are placed around the origin.
    const MATCHPLAYER* pl = d.ceremonyplayer;
    SIMPOINT ppos = pl ? pl->mover.pos : SIMPOINT{0, 0, 0};
    bool shot = true;
    auto chants = [] {
        CROWD_stopchants();
        CROWD_loadrandomchants();
        CROWD_chantnow();
    };
    if (indoors()) {
        switch (step) {
        case 0:
            d.ceremonyplayer = ceremonyteam().leader;
            matchstate.focus = &indoortarget;
            e = indooreye;
            d.scriptfov = 50;
            d.scriptspeed = 3;
            chants();
            break;
        case 1:
            e.z = 960;
            d.scriptfov = 40;
            d.scriptspeed = 4;
            break;
        case 2:
            e = {-W, 800, L};
            d.scriptfov = 70;
            d.scriptspeed = 1;
            // The address, not a copy: the focus moves with the player.
            if (pl)
                matchstate.focus = &pl->mover.pos;
            MODEL_hideotherteam(ceremonyteam().index);
            if (changed)
                COMM_saydirectorline();
            break;
        case 3:
            e = {-W, 240, -L};
            d.scriptfov = 50;
            d.scriptspeed = 3;
            break;
        case 7: {
            const SIMPOINT* f = matchstate.focus;
            // Worked out from the old focus before the focus is turned to this point. An old z of
            // 1000 gives 616; no focus counts as z 0 and gives -384. The result is a fixed point
            // that no longer follows a player.
            d.ceremonypoint = {0, 160, (f ? f->z : 0) - 384};
            matchstate.focus = &d.ceremonypoint;
            d.scriptspeed = 1;
            break;
        }
        default:
            // Indoors the steps without a case leave the running shot alone; outdoors the default
            // case gives them a shot.
            shot = false;
            break;
        }
    } else {
        switch (step) {
        case 0:
            d.ceremonyplayer = ceremonyteam().leader;
            matchstate.focus = &outdoortarget;
            e = {0, 160, 0};
            d.scriptfov = 60;
            d.scriptspeed = 2;
            chants();
            break;
        case 1:
            e = {0, 1520, L};
            d.scriptspeed = 2;
            break;
        case 2:
            e = outdooreye;
            d.scriptfov = 40;
            d.scriptspeed = 3;
            matchstate.focus = &outdoortarget;
            MODEL_hideotherteam(ceremonyteam().index);
            break;
        case 3:
            e = {320 - W, e.y / 2, -(L + 320)};
            d.scriptspeed = 2;
            break;
        case 4:
            e = {W, 96, 384 - L};
            d.scriptfov = 50;
            d.scriptspeed = 1;
            if (changed)
                COMM_saydirectorline();
            break;
        case 5:
            // Two shots in one step: the first for 120 ticks from the step's first raise, then the
            // second. The change is made by a later raise, not by a timer.
            if (now() - d.ceremonystamp < 120) {
                e = {W + 480, 192, -L / 4};
                d.scriptspeed = 5;
            } else {
                e = {ppos.x - 384, 128, L / 4};
                d.scriptfov = 40;
                d.scriptspeed = 3;
            }
            break;
        case 6: {
            const SIMPOINT* f = matchstate.focus;
            d.ceremonypoint = f ? SIMPOINT{f->x, f->y + 128, f->z} : SIMPOINT{0, 128, 0};
            matchstate.focus = &d.ceremonypoint;
            e = {ppos.x + 192, 160, ppos.z - 576};
            d.scriptspeed = 6;
            break;
        }
        default:
            e = {ppos.x + 256, 128, ppos.z - 256};
            d.scriptspeed = 1;
            break;
        }
    }
    if (!shot)
        return;
    d.scriptsmooth = 1;
    CAMERA_script(&e, d.scriptfov, 1, d.scriptspeed);
    // Only step 0 asks for the scripted mode; later steps just hand it a new script.
    if (step == 0)
        CAMERA_request(30, 1, 0);
}

// Tick handlers: non-zero while the engine must wait.
int32_t tick1() { return since(1) < 420; }
// The wait ends on the tick that reaches the limit: 11 ticks after the raise this gives 1, at 12
// it gives 0.
int32_t tick4() { return since(4) < 12; }
int32_t tick5() { return since(5) < 120; }
int32_t tick6() { return since(6) < 180; }
int32_t tick7() { return since(7) < 360; }
int32_t tick8() { return since(8) < 12; }
int32_t tick11() { return since(11) < 12; }
int32_t tick13() { return since(13) < 12; }

int32_t tick17()
{
    if (matchstate.restart == 3)
        return since(17) < 60;
    if (matchstate.restart == 0 && ds().kickoffview)
        return since(17) < 600;
    return since(17) < 12;
}

int32_t tick2()
{
    DIRECTORSTATE& d = ds();
    int32_t state = dh().MATCHLOOP_sequenceended();
    bool tostep3 = false;
    // Timeline from the raise: ticks 0 to 119 only hold; the first call from 120 on starts the
    // sequence and stores the highlight once, with goalheld as its guard; at 600 the sequence is
    // ended by force. Once goalpending is clear, a sequence that ends sooner drops out of this
    // block early.
    if (state == 0 || d.goalpending == 1) {
        int32_t t = since(2);
        if (t < 120) {
            d.goalheld = 1;
            return 1;
        }
        if (t < 600) {
            if (d.goalheld == 0)
                return 1;
            // Drops any queued highlight, since the goal is stored right here with importance 6.
            d.pending = {0, 0, 250};
            dh().MATCHLOOP_startsequence();
            d.goalheld = 0;
            d.goalpending = 0;
            d.replaysource = REPLAY_storehighlight(6, 250, 0);
            d.goalstored = 1;
            return 1;
        }
        dh().MATCHLOOP_endsequence();
        tostep3 = true;
    }
    if (!tostep3 && state == 2 && d.goalstored == 0) {
        d.pending = {0, 0, 250};
        d.replaysource = REPLAY_storehighlight(6, 250, 0);
        d.goalstored = 1;
    }
    if (d.replayskipped == 1)
        dh().MATCHLOOP_requestfastmove();
    // The replay's result is passed on, so this event keeps the engine waiting, one replay step
    // per tick, until the replay returns 0.
    if (d.replaysource && dh().MATCHLOOP_sequenceended() != 2 && !shootout())
        return DIRECTOR_runreplay();
    dh().MATCHLOOP_requestfastmove();
    return 0;
}

int32_t halftime()
{
    DIRECTORSTATE& d = ds();
    // The sequence is already over, so the remaining wait is dropped and the highlights are
    // skipped too.
    if (dh().MATCHLOOP_sequenceended() != 0) {
        LINK_sync();
        dh().MATCHLOOP_endsequence();
        dh().MATCHLOOP_skiphighlights();
        dh().MATCHLOOP_requestfastmove();
        return 0;
    }
    if (d.routinestep == 0) {
        post(16);
        st.director_deadline = now() + 180;
        d.routinestep = 1;
        return 1;
    }
    // The deadline tick itself still waits: started at tick 1000 the deadline is 1180, and the
    // routine goes on at 1181.
    if (now() <= st.director_deadline)
        return 1;
    LINK_sync();
    dh().MATCHLOOP_endsequence();
    return 0;
}

// Full time, and with the trophy the big text and longer shots.
int32_t fulltime(bool trophy)
{
    DIRECTORSTATE& d = ds();
    int32_t state = dh().MATCHLOOP_sequenceended();
    int32_t first = trophy ? (indoors() ? 900 : 2400) : 480, second = trophy ? (indoors() ? 600 : 1200) : 360;
    // At most one step per tick; the step is kept in directorstate between calls, and every return
    // of 1 holds the engine.
    switch (d.routinestep) {
    case 0:
        if (trophy) {
            VIEW_fullwindow();
            post(15);
        } else {
            post(16);
        }
        st.director_deadline = now() + first;
        st.director_skipped = 0;
        d.routinestep = 1;
        return 1;
    case 1:
        if (state != 0) {
            st.director_skipped = state;
        } else {
            if (now() <= st.director_deadline)
                return 1;
            st.director_deadline = now() + second;
            post(17);
            COMM_saybestplayer();
        }
        d.routinestep = 2;
        return 1;
    case 2:
        if (state == 0 && now() <= st.director_deadline)
            return 1;
        // Step 4 reads this: 0 means the time ran out by itself, and only then is another sequence
        // started, for 120 ticks.
        st.director_skipped = state;
        dh().MATCHLOOP_endsequence();
        LINK_sync();
        d.routinestep = 3;
        return 1;
    case 3:
        dh().MATCHLOOP_openmenu();
        d.routinestep = 4;
        return 1;
    case 4:
        // Step 3 opened the menu on an earlier tick, so it is opened once and then only watched
        // until it closes.
        if (VIEW_hooks.PAUSE_isopen())
            return 1;
        LINK_sync();
        if (st.director_skipped == 0) {
            dh().MATCHLOOP_startsequence();
            st.director_deadline = now() + 120;
        }
        d.routinestep = 5;
        return 1;
    default:
        if (trophy || state != 0)
            dh().MATCHLOOP_skiphighlights();
        if (state == 0 && now() <= st.director_deadline)
            return 1;
        dh().MATCHLOOP_endsequence();
        if (trophy)
            VIEW_restorewindow();
        LINK_sync();
        return 0;
    }
}

int32_t drawchoice()
{
    DIRECTORSTATE& d = ds();
    switch (d.routinestep) {
    case 0:
        post(16);
        st.director_deadline = now() + 180;
        d.routinestep = 1;
        return 1;
    case 1:
        // Either the deadline or the end of the sequence is enough to go on.
        if (now() <= st.director_deadline && dh().MATCHLOOP_sequenceended() == 0)
            return 1;
        LINK_sync();
        dh().MATCHLOOP_endsequence();
        d.routinestep = 2;
        return 1;
    case 2:
        dh().MATCHLOOP_openmenu();
        d.routinestep = 3;
        return 1;
    default:
        if (VIEW_hooks.PAUSE_isopen())
            return 1;
        LINK_sync();
        return 0;
    }
}

int32_t practiceroutine()
{
    DIRECTORSTATE& d = ds();
    if (d.routinestep == 0) {
        post(21);
        d.routinestep = 1;
        return 1;
    }
    // Asked from the tick after the post on, so the panel's own busy state decides how long
    // practice waits.
    return dh().HUD_isbusy() ? 1 : 0;
}

int32_t tick9()
{
    // The number was chosen by start9 when the event was raised; 4 is the practice routine.
    switch (ds().endroutine) {
    case 0: return halftime();
    case 1: return fulltime(false);
    case 2: return fulltime(true);
    case 3: return drawchoice();
    default: return practiceroutine();
    }
}

int32_t tick22()
{
    DIRECTORSTATE& d = ds();
    if (d.routinestep == 0) {
        dh().MATCHLOOP_openmenu();
        d.routinestep = 1;
        return 1;
    }
    return VIEW_hooks.PAUSE_isopen() ? 1 : 0;
}

} // namespace

// Indexed by event number, in step with PRESEVENTTICK; both sizes must match the limit of 27 in
// DIRECTOR_raise and DIRECTOR_tick. A null entry does nothing when the event is raised: event 5,
// for example, only waits.
const std::array<PRESEVENTFN, 27> PRESEVENTSTART = {
    start0,  start1,  start2,  start3,  start4,  nullptr, start6,  start7,  start8,  start9,  nullptr, start11, start12, start13,
    start14, nullptr, nullptr, start17, start18, start19, nullptr, start21, start22, start23, start24, start25, start26};

// A null entry means the engine does not wait on that event.
const std::array<PRESTICKFN, 27> PRESEVENTTICK = {nullptr, tick1,   tick2,   nullptr, tick4,   tick5,   tick6,
                                            tick7,   tick8,   tick9,   nullptr, tick11,  nullptr, tick13,
                                            nullptr, nullptr, nullptr, tick17,  nullptr, nullptr, nullptr,
                                            nullptr, tick22,  nullptr, nullptr, nullptr, nullptr};

namespace {
const DIRECTORHOOKS director_defaults = {
    .HUD_post = nopanelpost,
    .HUD_hide = noaction,
    .HUD_restore = noaction,
    .HUD_showscore = noaction,
    .HUD_hidescore = noaction,
    .HUD_isbusy = panelidle,
    .MATCHLOOP_startsequence = noaction,
    .MATCHLOOP_endsequence = noaction,
    .MATCHLOOP_sequenceended = nosequencerunning,
    .MATCHLOOP_requestfastmove = noaction,
    .MATCHLOOP_applyfastmove = noaction,
    .MATCHLOOP_skiphighlights = noaction,
    .MATCHLOOP_openmenu = noaction,
    .MATCHLOOP_quit = noaction,
    .MATCHLOOP_releaseplayercontrol = noplayerrelease,
    .replayrequest = &st.director_words[0],
    .replayend = &st.director_words[1],
    .hotkeyslocked = &st.director_words[2],
};
} // namespace

// A working copy: binding changes this table, and DIRECTOR_resethooks restores it from the
// constant one.
DIRECTORHOOKS DIRECTOR_hooks = director_defaults;
KOVA_HOOKTABLE(DIRECTORHOOKS, DIRECTOR_hooks, HUD_post, HUD_hide, HUD_restore, HUD_showscore, HUD_hidescore,
    HUD_isbusy, MATCHLOOP_startsequence, MATCHLOOP_endsequence, MATCHLOOP_sequenceended, MATCHLOOP_requestfastmove,
    MATCHLOOP_applyfastmove, MATCHLOOP_skiphighlights, MATCHLOOP_openmenu, MATCHLOOP_quit,
    MATCHLOOP_releaseplayercontrol, replayrequest, replayend, hotkeyslocked)

void DIRECTOR_resethooks() { DIRECTOR_hooks = director_defaults; }

// Clears only this module's own words; directorstate and the bound hooks keep their values.
void DIRECTOR_reset() { st = {}; }

void DIRECTOR_raise(PRESEVENT event)
{
    if (event < 0 || event >= 27)
        return;
    DIRECTORSTATE& d = ds();
    // Stamped before the start handler runs, so the waits count from the raise. The tick handler
    // goes in afterwards and replaces one still installed from an earlier raise.
    d.stamp[size_t(event)] = now();
    if (PRESEVENTSTART[size_t(event)])
        PRESEVENTSTART[size_t(event)]();
    d.running[size_t(event)] = PRESEVENTTICK[size_t(event)];
}

int32_t DIRECTOR_tick(PRESEVENT event)
{
    if (event < 0 || event >= 27)
        return 0;
    DIRECTORSTATE& d = ds();
    PRESTICKFN fn = d.running[size_t(event)];
    if (!fn)
        return 0;
    int32_t r = fn();
    // A finished handler is removed, so later calls return 0 without running it until the event is
    // raised again.
    if (r == 0)
        d.running[size_t(event)] = nullptr;
    return r;
}

int32_t DIRECTOR_runreplay()
{
    DIRECTORSTATE& d = ds();
    DIRECTORHOOKS& h = dh();
    // Returning 0 here tells tick2 that there is nothing to wait for. A replaystep above 9 means
    // this goal's replay has already been shown.
    if (OPTIONS_get(8) == 0 || practice() || matchstate.phase == 6 || d.replaystep > 9)
        return 0;
    int32_t n = indoors() ? 3 : 8;
    // One step per call. Steps 2, 3, 7 and 8 have no case and just let a tick pass between the
    // fades and the camera changes.
    switch (d.replaystep) {
    case 0:
        LINK_sync();
        d.replayskipped = 0;
        *h.hotkeyslocked = 1;
        h.MATCHLOOP_endsequence();
        VIEW_hooks.PAL_fadeout();
        h.HUD_hide();
        break;
    case 1: {
        // Saved for step 6, which puts it back once the replay is over.
        d.replaycamera = CAMERA_getmode();
        int32_t i = int32_t(random() % uint32_t(n));
        // Avoids replaying from the camera already in use by taking the next in the list, wrapping
        // at the end: with n = 3, index 2 becomes 0.
        if (d.replaycameras[size_t(i)] == d.replaycamera)
            i = (i + 1) % n;
        CAMERA_setmode(d.replaycameras[size_t(i)]);
        CAMERA_request(d.replaycameras[size_t(i)], 0, 0);
        *h.replayrequest = 1;
        break;
    }
    case 4:
        VIEW_hooks.PAL_fadein();
        LINK_sync();
        *h.hotkeyslocked = 0;
        break;
    case 5:
        // Returns before the increment, so step 5 repeats until the replay reports its end. An end
        // value of 2 marks it as skipped, which makes tick2 request the fast move.
        if (*h.replayend == 0)
            return 1;
        if (*h.replayend == 2)
            d.replayskipped = 1;
        LINK_sync();
        *h.replayrequest = 0;
        *h.hotkeyslocked = 1;
        VIEW_hooks.PAL_fadeout();
        h.HUD_restore();
        break;
    case 6: {
        int32_t s = d.replaycamera;
        // The request must be queued while the chosen mode still takes it.
        if (s == 7 || s == 8) {
            CAMERA_request(s, 0, 0);
            CAMERA_setmode(s);
        } else {
            CAMERA_setmode(s);
            CAMERA_request(s, 0, 0);
        }
        break;
    }
    case 9:
        VIEW_hooks.PAL_fadein();
        LINK_sync();
        *h.hotkeyslocked = 0;
        if (matchsetup.gametype == 5 && d.replayskipped)
            h.MATCHLOOP_quit();
        // Parks the counter past the last step; only start2 rewinds it.
        d.replaystep = 10;
        return 0;
    default:
        break;
    }
    ++d.replaystep;
    return 1;
}

const uint8_t* DIRECTOR_replayblock()
{
    // Null until a highlight has been stored for a goal.
    const HILITESLOT* slot = directorstate.replaysource;
    return slot ? slot->block : nullptr;
}

void DIRECTOR_resethighlight() { directorstate.pending = {0, 0, 250}; }

void DIRECTOR_queuehighlight(int32_t countdown, int32_t importance, int32_t frames)
{
    // There is a single slot: a new request replaces one that is still counting down.
    directorstate.pending = {countdown, importance, frames};
}

void DIRECTOR_tickhighlight()
{
    PENDINGHIGHLIGHT& p = directorstate.pending;
    // A countdown of 30 stores the highlight on the 30th call. It then rests at 0, which also
    // means nothing is queued, so it is stored once.
    if (p.countdown > 0 && --p.countdown == 0)
        REPLAY_storehighlight(p.importance, p.frames, 0);
    // The engine never waits on a sent-off player's exit, so nothing else
    // asks its handler: asked once a step here, it ends when its time is up
    // instead of staying installed for the rest of the match.
    DIRECTOR_tick(PRESEVENT_SENTOFF);
}

} // namespace kova
