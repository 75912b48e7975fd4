/*
 * Turns a pad's button changes into actions for the player it controls. PLAYER_readinput asks
 * PLAYER_controlsituation which of five situations applies, and uses the answer to pick a table of
 * pressed or released buttons. PLAYER_runbuttontable then tries the matching rows in order until a
 * handler returns nonzero. A handler therefore returns 0 to pass the button on to later rows and
 * nonzero to consume it, and the order of rows sets the priority. Handlers act by changing the
 * player's state, leaving orders on his team or moving the pad to a team-mate.
 */
#include "engine/control.h"

#include "engine/ball.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/onball.h"
#include "engine/anim.h"
#include "engine/pad.h"
#include "engine/referee.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/tackle.h"

namespace kova {

namespace {

bool inplay() { return matchstate.phase == PHASE_INPLAY; }
bool readsinput(const MATCHPLAYER* p) { return (p->flags & PF::readsinput) != 0; }
bool active(const MATCHPLAYER* p) { return inplay() && readsinput(p); }
bool iskeeper(const MATCHPLAYER* p) { return p && p->slot == 0; }

// Reports whether the player really ended up in the state, so a refused change lets the next
// matching row try.
int32_t tostate(MATCHPLAYER* p, int32_t s)
{
    PLAYER_setstate(p, s, 0, 0);
    return p->state == s;
}

// A loose ball counts as not owned by the opponents, which rules out tackles and slides.
bool opponentowns(const MATCHPLAYER* p)
{
    const MATCHPLAYER* o = matchstate.owner;
    return o && o->team != p->team;
}

// Returns 0 while the push animation is already playing, so repeated presses do not restart it.
int32_t hpush(MATCHPLAYER* p)
{
    if (!active(p) || !p->pad || !p->pad->extrabuttons || PLAYER_isinjured(p) || ANIM_current(&p->anim) == ANI::push)
        return 0;
    return tostate(p, PS::push);
}

int32_t hsprint(MATCHPLAYER* p)
{
    if (!active(p))
        return 0;
    MOVE_startsprint(p);
    return 1;
}

int32_t hchargeshot(MATCHPLAYER* p)
{
    if (!active(p) || REF_practicekind4())
        return 0;
    return tostate(p, PS::chargeshot);
}

int32_t hchargepass(MATCHPLAYER* p)
{
    if (!active(p) || !p->pad || !p->pad->analog)
        return 0;
    return tostate(p, PS::chargepass);
}

// Out of play the press is consumed without effect, unlike in command(), which passes it on. A new
// call also clears the team's earlier command.
int32_t hcall(MATCHPLAYER* p)
{
    if (!inplay())
        return 1;
    if (!(p->flags & (PF::readsinput | PF::stateflag2)))
        return 0;
    p->team->caller = p;
    p->team->command = 0;
    return 1;
}

int32_t command(MATCHPLAYER* p, int32_t c)
{
    if (!inplay() || !(p->flags & (PF::readsinput | PF::stateflag2)))
        return 0;
    p->team->command = c;
    return 1;
}
int32_t hcommand1(MATCHPLAYER* p) { return command(p, 1); }
int32_t hcommand2(MATCHPLAYER* p) { return command(p, 2); }
int32_t hcommand3(MATCHPLAYER* p) { return command(p, 3); }

// Picks a team-mate near the ball's landing point to play it first time. It works only for the
// player who last touched the ball, and only while no team-mate is already chosen. One who has a
// pad is left to his own user, but the button is consumed all the same.
int32_t hfirsttime(MATCHPLAYER* p)
{
    if (!inplay())
        return 0;
    MATCHTEAM* t = p->team;
    if (t->firsttimer || ballstate.lasttoucher != p)
        return 0;
    MATCHPLAYER* q = TEAM_findplayer(&ballstate.landing, t, NOSLOT, FIND_KEEPER, METRIC_DISTANCE, nullptr);
    if (q && !q->pad) {
        t->firsttimer = q;
        t->slottimer = 120;
    }
    return 1;
}

// The kicker must own the ball, or the ball must be loose and within 160 of him. Possession, the
// charge vector and the kick itself are all set up before the kick state is entered.
int32_t hkick(MATCHPLAYER* p)
{
    if (!active(p) || !p->pad)
        return 0;
    if (matchstate.owner != p && !(matchstate.owner == nullptr && p->mover.toball.length <= 160))
        return 0;
    PLAYER_takepossession(p);
    SIMVECTOR v = {0, 0, 0};
    PLAYER_chargevector(p, &v);
    PLAYER_preparekick(p, p->pad->released, &v, p->pad);
    return tostate(p, PS::kick);
}

int32_t hjump(MATCHPLAYER* p)
{
    if (!active(p) || PLAYER_isinjured(p) || p->mover.pos.y != 0)
        return 0;
    // At a height of 272 or less the ball is kicked, and from 273 up he jumps. If hkick refuses,
    // its 0 is passed on and no jump follows.
    if (ballstate.pos.y <= 272)
        return hkick(p);
    return tostate(p, PS::jump);
}

int32_t htackle(MATCHPLAYER* p)
{
    if (!active(p) || !opponentowns(p))
        return 0;
    return tostate(p, PS::tackle);
}

// Unlike htackle, this also refuses an injured player.
int32_t hslide(MATCHPLAYER* p)
{
    if (!active(p) || PLAYER_isinjured(p) || !opponentowns(p))
        return 0;
    return tostate(p, PS::slide);
}

int32_t hdivingheader(MATCHPLAYER* p)
{
    if (!active(p) || PLAYER_isinjured(p) || !PLAYER_candivingheader(p))
        return 0;
    return tostate(p, PS::divingheader);
}

int32_t hflick(MATCHPLAYER* p)
{
    if (!active(p) || !p->pad || !p->pad->extrabuttons)
        return 0;
    PLAYER_setstate(p, PS::flick, 0, 0);
    return 1;
}

// A switch that finds nobody still returns 1 and uses up the button. Only a missing player, the
// ball's owner or a keeper gives 0.
int32_t hswitch(MATCHPLAYER* p) { return PLAYER_switchcontrol(p); }

// With this mask a row matches only if the whole word equals its value. A value of 0x60 therefore
// needs both buttons in the same word, and 0x50 matches no row in these tables except the closing
// one.
constexpr int32_t ALL = 0x7FFF;

constexpr CONTROLROW PRESSED0[] = {{ALL, 0x60, hpush},   {ALL, 0x200, hpush},     {ALL, 0x80, hsprint},
                                   {ALL, 0x20, hswitch}, {0, 0, nullptr}};
constexpr CONTROLROW PRESSED1[] = {{ALL, 0x80, hsprint},     {ALL, 0x10, hchargepass}, {ALL, 0x20, hchargepass},
                                   {ALL, 0x40, hchargeshot}, {0, 0, nullptr}};
constexpr CONTROLROW PRESSED2[] = {{ALL, 0x100, hcall},  {ALL, 0x10, hjump},    {ALL, 0x40, hfirsttime},
                                   {ALL, 0x80, hsprint}, {ALL, 0x20, hswitch},  {0, 0, nullptr}};
constexpr CONTROLROW PRESSED3[] = {{ALL, 0x100, hcall}, {ALL, 0x40, hfirsttime}, {ALL, 0x80, hsprint}, {0, 0, nullptr}};
constexpr CONTROLROW PRESSED4[] = {{ALL, 0x10, hcommand3}, {ALL, 0x20, hcommand1}, {ALL, 0x40, hcommand2},
                                   {ALL, 0x80, hsprint},   {0, 0, nullptr}};
// The three rows for 0x40 are tried in turn: a slide if an opponent has the ball, then a diving
// header, then a first-time request.
constexpr CONTROLROW RELEASED0[] = {{ALL, 0x10, htackle},        {ALL, 0x40, hslide},    {ALL, 0x40, hdivingheader},
                                    {ALL, 0x40, hfirsttime},     {0, 0, nullptr}};
constexpr CONTROLROW RELEASED1[] = {{ALL, 0x4000, hflick}, {ALL, 0x10, hkick},   {ALL, 0x20, hkick},
                                    {ALL, 0x30, hkick},    {ALL, 0x2000, hkick}, {0, 0, nullptr}};
constexpr CONTROLROW RELEASED2[] = {{0, 0, nullptr}};
constexpr CONTROLROW RELEASED3[] = {{ALL, 0x20, hswitch}, {0, 0, nullptr}};
constexpr CONTROLROW RELEASED4[] = {{ALL, 0x100, hswitch}, {0, 0, nullptr}};

} // namespace

// Both arrays are indexed by the result of PLAYER_controlsituation, so their order has to follow
// the CONTROL_ values.
const CONTROLROW* const CONTROL_pressed[5] = {PRESSED0, PRESSED1, PRESSED2, PRESSED3, PRESSED4};
const CONTROLROW* const CONTROL_released[5] = {RELEASED0, RELEASED1, RELEASED2, RELEASED3, RELEASED4};

// The loop has no length check. It ends at the closing row, whose mask and value of 0 match any
// word and whose null handler returns 0, so each table must finish with one.
int32_t PLAYER_runbuttontable(MATCHPLAYER* p, const CONTROLROW* table, int32_t word)
{
    for (const CONTROLROW* row = table;; ++row) {
        if ((word & row->mask) != row->value)
            continue;
        if (!row->handler)
            return 0;
        if (int32_t r = row->handler(p))
            return r;
    }
}

int32_t PLAYER_controlsituation(const MATCHPLAYER* p)
{
    // Tested first, so a high ball overrides even a player who is dribbling.
    if (ballstate.apex >= 80)
        return CONTROL_HIGHBALL;
    if (p->state == PS::dribble || p->state == PS::onball)
        return CONTROL_ONBALL;
    const bool caller = p->team && p->team->caller == p;
    if (ballstate.lasttoucher == p) {
        // If someone else now owns the ball, the last toucher is treated like any other player.
        if (!matchstate.owner || matchstate.owner == p)
            return CONTROL_LASTTOUCH;
        return caller ? CONTROL_CALLER : CONTROL_OFFBALL;
    }
    return caller ? CONTROL_CALLER : CONTROL_OFFBALL;
}

void PLAYER_readinput(MATCHPLAYER* p)
{
    PADSLOT* pad = p->pad;
    if (!pad)
        return;
    // While this pad aims a set piece, the normal tables are skipped. Only a release of 0x20
    // counts, and it may switch players unless this one is the chosen receiver.
    if ((matchstate.flags & MS::setpiece) && matchstate.aimpad == pad) {
        if (matchstate.spreceiver != p && p->state == PS::position && (pad->released & 0x20))
            PLAYER_switchcontrol(p);
        return;
    }
    const int32_t pressed = pad->pressed & 0x7FF0;
    const int32_t released = pad->released & 0x7FF0;
    if (pressed || released) {
        const int32_t s = PLAYER_controlsituation(p);
        // A press wins: buttons released in the same update are not looked up.
        if (pressed)
            PLAYER_runbuttontable(p, CONTROL_pressed[s], pressed);
        else
            PLAYER_runbuttontable(p, CONTROL_released[s], released);
        return;
    }
    // Reached only when no button changed, so this handles held buttons. Holding 0x10 starts a
    // sprint only with the ball more than 48 and less than 144 away. Holding 0x40 also does so at
    // any distance when the player's team does not own the ball. 0x80 alone fails the outer test.
    if (inplay() && !pad->extrabuttons && (pad->buttons & 0x70)) {
        const int32_t d = p->mover.toball.length;
        const MATCHPLAYER* o = matchstate.owner;
        if ((d > 48 && d < 144) || ((!o || o->team != p->team) && (pad->buttons & 0xC0)))
            MOVE_startsprint(p);
    }
}

// Hands the player's pad to a better placed team-mate. During set pieces it steps through the
// squad, and otherwise it chooses by distance.
int32_t PLAYER_switchcontrol(MATCHPLAYER* p)
{
    if (!p || matchstate.owner == p || iskeeper(p))
        return 0;
    MATCHTEAM* t = p->team;
    MATCHPLAYER* next = nullptr;
    const int32_t phase = matchstate.phase;
    if ((phase == 1 || phase == 2 || phase == 5 || phase == 7) && matchstate.sptaker) {
        int32_t at = 0;
        for (int32_t i = 0; i < t->count; ++i)
            if (t->players[i] == p)
                at = i;
        // Starts after the current player and wraps round, so repeated switches go through the
        // whole team. From index 3 of 11 the order is 4 to 10, then 0 to 2.
        for (int32_t k = 1; k < t->count && !next; ++k) {
            MATCHPLAYER* q = t->players[(at + k) % t->count];
            if (q && !iskeeper(q) && !q->pad && q != matchstate.sptaker)
                next = q;
        }
    } else {
        const MATCHPLAYER* o = matchstate.owner;
        // A missing receiver counts as infinitely far away.
        int32_t mine = t->receiver ? t->receiver->mover.toball.length : 0x7FFFFFFF;
        const MATCHPLAYER* theirs = t->other ? t->other->receiver : nullptr;
        int32_t other = theirs ? theirs->mover.toball.length : 0x7FFFFFFF;
        // The receiver test matters when neither team has one: both distances are then equal, and
        // mine <= other alone would wrongly favour this side.
        if (!o || (t->tactflags & TF_ATTACK) || (t->receiver && mine <= other)) {
            const SIMPOINT* at = t->passreceiver ? &t->passreceiver->mover.pos : &ballstate.landing;
            next = TEAM_nearestforpad(at, t, p->slot);
        } else {
            next = TEAM_nearestfreechaser(&ballstate.landing, t, p->slot);
        }
    }
    if (!next || next == p)
        return 1;
    if (matchstate.spreceiver == p)
        matchstate.spreceiver = next;
    // The pad is remembered before the handover, because p may no longer hold it afterwards and
    // its saved input still has to be cleared.
    PADSLOT* pad = p->pad;
    PLAYER_handoverpad(p, next);
    t->firsttimer = nullptr;
    if (pad)
        PAD_clearsaved(pad);
    return 1;
}

} // namespace kova
