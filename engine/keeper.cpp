/*
 * Places a goalkeeper, picks his saves and reads his human's buttons. KEEPER_alertlevel turns the
 * ball's predicted crossings into an alert, and KEEPER_statedefault uses it to choose between
 * standing, shot, cross and claiming states. KEEPER_choosesave grades the crossing at the keeper's
 * depth into a type from 1 to 15, which indexes KEEPER_savetypes for the animation set and state,
 * and starts the save once its animation needs all the time left. KEEPER_readinput reaches the
 * same save states straight from the stick. Judgements pass between them through the shared keeper
 * record, so its fields must be written before the helpers that read them run.
 */
#include "engine/keeper.h"

#include "lib/gfx/trig.h"
#include "lib/sys/random.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/control.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "engine/move.h"
#include "engine/onball.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/search.h"
#include "engine/stats.h"

namespace kova {

// One record serves both goalkeepers: alert, savetype and forcedtype are single values, and only
// the arrays of two are kept per team.
KEEPER keeper;

// Indexed by save type. Types 1-5 are high, 6-10 middle and 11-15 low, and within each five the
// columns run from one side of the keeper to the other with the centre third, so type 8 is middle
// height straight at him. KEEPER_classify and KEEPER_inputsavetype compute these indices, so the
// order of the rows is fixed.
const SAVETYPE KEEPER_savetypes[16] = {
    {-1, -1, PS::hold}, // no save
    {156, 0, PS::keeperpunch}, {165, 0, PS::keeperpunch},    {155, 2, PS::keeperpunch}, {166, 0, PS::keeperpunch},
    {157, 0, PS::keeperpunch}, {151, 3, PS::keeperdive},     {163, 4, PS::keeperpunch}, {147, 5, PS::keepercatch},
    {164, 4, PS::keeperpunch}, {152, 3, PS::keeperdive},     {149, 3, PS::keeperdive},  {158, 7, PS::keeperlowblock},
    {146, 6, PS::keepercatch}, {159, 7, PS::keeperlowblock}, {150, 3, PS::keeperdive},
};

namespace {

// The back-pass remark is made once a match; the commentary's business, so
// it is kept out of the records play reads.
// The module's state; the reset puts it back as a whole.
struct KEEPERMODSTATE {
    bool backpasssaid;
};
KEEPERMODSTATE st;

int32_t absval(int32_t v) { return v < 0 ? -v : v; }
// An empty crossing record has z 0. The test uses z because 0 is an ordinary value for x, straight
// down the middle of the pitch.
bool isset(int32_t k) { return ballstate.windows[k].pos.z != 0; }
// The mask keeps the result inside the two-entry arrays of KEEPER; a player without a team counts
// as team 0.
int32_t teamof(const MATCHPLAYER* p) { return p->team ? p->team->index & 1 : 0; }
// +1 when his goal is at +z.
int32_t endsign(const MATCHPLAYER* p) { return p->team && p->team->end ? 1 : -1; }

// A player without attributes plays as if rated 8. The index is not checked, so callers must pass
// a valid one.
int32_t attr(const MATCHPLAYER* p, int byte) { return p->attrs ? p->attrs[byte] : 8; }

} // namespace

// Clears only the module's private state; the shared keeper record keeps its values.
void KEEPER_resetstate() { st = {}; }

void KEEPER_reset()
{
    bool indoor = pitch.venue == VENUE_INDOOR;
    keeper.reach = indoor ? 144 : 256;
    keeper.farpost = indoor ? 48 : 384;
    // No guess and no forced save until a penalty asks for them.
    keeper.forcedtype = -1;
    keeper.penaltyguess = -1;
    st.backpasssaid = false;
}

// The tests run from most to least urgent and the first match decides. Level 1 is a ball about to
// cross the goal line in or near the goal, 2 one entering the area by the front or by just one
// side, 3 one passing across in front of him, and 0 anything else.
void KEEPER_alertlevel()
{
    const int32_t old = keeper.alert;
    keeper.alert = 0;
    if (isset(CROSS_GOALLINE)) {
        if (absval(ballstate.windows[CROSS_GOALLINE].pos.x >> 16) < pitch.halfgoalwidth + pitch.postwidth + 32)
            keeper.alert = 1;
        // A goal-line crossing settles the matter even when it is wide, so a ball going out beside
        // the goal leaves the alert at 0.
        return;
    }
    // A level of 1 or 2 survives a new prediction as long as the ball will still pass the keeper's
    // depth, so he does not drop a save halfway. Level 3 is not held and has to be earned again.
    if ((old == 1 || old == 2) && isset(CROSS_KEEPERZ)) {
        keeper.alert = old;
        return;
    }
    if (isset(CROSS_AREAFRONT) || isset(CROSS_AREARIGHT) != isset(CROSS_AREALEFT)) {
        keeper.alert = 2;
        return;
    }
    if (isset(CROSS_BOXFRONT))
        return;
    if ((isset(CROSS_AREARIGHT) && isset(CROSS_AREALEFT)) || (isset(CROSS_BOXLEFT) && isset(CROSS_KEEPERX)) ||
        (isset(CROSS_BOXRIGHT) && isset(CROSS_KEEPERX)))
        keeper.alert = 3;
}

// Tells whether he should leave his place for a slow, low ball deep in the box. Only the size of z
// is tested, not its sign, so the caller must already know that the ball is in his own half.
int32_t KEEPER_rushout(MATCHPLAYER* p)
{
    const BALLSTATE& b = ballstate;
    const bool indoor = pitch.venue == VENUE_INDOOR;
    if (b.speed >= 3 || b.pos.y >= 16)
        return 0;
    const int32_t z = absval(b.pos.z), x = absval(b.pos.x);
    if (indoor ? z <= pitch.boxline + 32 || x >= pitch.halfboxwidth - 32
               : z <= pitch.halflength - pitch.boxdepth + pitch.halfboxdepth || x >= pitch.halfboxwidth - 160)
        return 0;
    const MATCHPLAYER* owner = matchstate.owner;
    const int32_t own = p->mover.toball.length;
    if (!owner) {
        // Both distances start at 0xFFFF, so a side with nobody found counts as very far away. The
        // search of his own team leaves out slot 0, the keeper himself; otherwise his own nearness
        // would hide that an opponent beats his team-mates to the ball.
        int32_t them = 0xFFFF, us = 0xFFFF;
        TEAM_findplayer(&b.pos, p->team->other, NOSLOT, FIND_INJURED, METRIC_TOBALL, &them);
        TEAM_findplayer(&b.pos, p->team, 0, FIND_INJURED, METRIC_TOBALL, &us);
        return them < us || own < (indoor ? 128 : 192);
    }
    return owner->team != p->team && own < 96;
}

// Sends him at an opponent who runs with the ball into his box and whom no defender can stop. On 1
// the movement target, and perhaps the state, is already set, so the caller must not place him
// again.
int32_t KEEPER_closedown(MATCHPLAYER* p)
{
    const BALLSTATE& b = ballstate;
    const int32_t s = endsign(p);
    if (b.pos.z * s <= pitch.boxline - 48 || absval(b.pos.x) > pitch.halfboxwidth - 32)
        return 0;
    MATCHPLAYER* o = matchstate.owner;
    if (!o || o->team == p->team || o->mover.velocity.length <= 0x7FFF)
        return 0;
    // A computer-steered opponent is met only within 432 of the goal line, a human-steered one
    // anywhere in the zone tested above.
    if (!o->pad && absval(o->mover.pos.z) <= pitch.halflength - 432)
        return 0;
    const MATCHPLAYER* last = p->team->lastdefender;
    if (last && last->mover.pos.z * s > b.pos.z * s)
        return 0;
    int32_t mate = 0xFFFF;
    TEAM_findplayer(&b.pos, p->team, 0, FIND_INJURED, METRIC_TOBALL, &mate);
    // A higher rating makes him stay back more: at 8 he comes when the nearest team-mate is more
    // than 88 from the ball, at 20 only beyond 148.
    if (mate <= 5 * attr(p, 5) + 48)
        return 0;
    MOVER& m = p->mover;
    const MOVEVECTOR& v = o->mover.velocity;
    SIMPOINT meet;
    const SIMVECTOR run = {v.length, v.dx, v.dz};
    if (!PLAYER_interceptpoint(&m.pos, m.maxspeed >> 16, &o->mover.pos, &run, &meet))
        meet = o->mover.pos;
    m.target = {meet.x, 0, meet.z};
    MOVE_startsprint(p);
    // Within 192 he challenges. Values 121 to 127 of 128 give a slide, about one time in eighteen;
    // the others give a tackle.
    if (SIMMATH_octdistance(o->mover.pos.x - m.pos.x, o->mover.pos.z - m.pos.z) <= 192)
        PLAYER_setstate(p, (SIMMATH_random() & 127) > 120 ? PS::slide : PS::tackle, 0, 0);
    return 1;
}

// Reads keeper.savetype, so the type of the present crossing must be stored first. The low blocks,
// 12 and 14, are exempt and are made even against a team-mate's ball.
int32_t KEEPER_isbackpass(const MATCHPLAYER* p)
{
    if (keeper.savetype == 12 || keeper.savetype == 14)
        return 0;
    const MATCHPLAYER* t = ballstate.lasttoucher;
    if (!t || t == p || t->team != p->team)
        return 0;
    const int32_t k = kickrequest.kind;
    return t->state == PS::dribble || (k != 0 && k != 4 && k != 10);
}

// Positions are whole units for the keeper and 16.16 for the crossing. The height limits are about
// 53, 107 and 160 units, the sideways limits about 42, 125 and 208; beyond the last of either he
// cannot reach it and the type is 0.
int32_t KEEPER_classify(int32_t kx, int32_t kz, int32_t cx, int32_t cy)
{
    int32_t height;
    if (cy <= 3495253)
        height = 2;
    else if (cy <= 6990506)
        height = 1;
    else if (cy < 10485760)
        height = 0;
    else
        return 0;
    // Widened to 64 bits so that the difference of two 16.16 positions cannot overflow.
    const int64_t d = int64_t(cx) - int64_t(kx) * 65536;
    const int64_t ad = d < 0 ? -d : d;
    int32_t side;
    if (ad <= 2726296)
        side = 3;
    else if (ad <= 8178891)
        side = 2;
    else if (ad <= 13631486)
        side = 1;
    else
        return 0;
    // The side is counted from the keeper's own view, so it swaps with the end he guards. At z
    // -3000, a ball 200 to +x and 60 high has side 1 and height 1, type 6; at z 3000 the side
    // becomes 5 and the type 10. The centre, 3, maps to itself.
    if ((int64_t(kx) * 65536 < cx) != (kz <= 0))
        side = 6 - side;
    return side + 5 * height;
}

int32_t KEEPER_saveset(int32_t type, int32_t z)
{
    if (type <= 0 || type > 15)
        return -1;
    // A high central ball is caught with set 148 when he is 128 or more off his line, and tipped
    // away with the table's set when nearer. KEEPER_savestate splits at the same depth; the two
    // must change together or animation and state disagree.
    if (type == 3 && absval(z) <= pitch.halflength - 128)
        return 148;
    return KEEPER_savetypes[type].set;
}

// Ticks the save animation needs, as predicted from where he stands. It is 0 for an invalid type
// or a failed prediction, which makes KEEPER_choosesave wait until the ball is almost there.
int32_t KEEPER_reachtime(const MATCHPLAYER* p, int32_t type)
{
    const int32_t set = KEEPER_saveset(type, p->mover.pos.z);
    if (set < 0)
        return 0;
    SIMPOINT at;
    int32_t ticks = 0;
    if (ANIM_predict(set, -2, p->mover.heading, &p->mover.pos, &at, &ticks) < 0)
        return 0;
    return ticks;
}

void KEEPER_savestate(MATCHPLAYER* p, int32_t type)
{
    if (type <= 0 || type > 15)
        return;
    // Aiming at his own position stops any run he was making, so the save starts from where its
    // timing was predicted.
    p->mover.target = p->mover.pos;
    int32_t state = KEEPER_savetypes[type].state;
    if (type == 3)
        state = absval(p->mover.pos.z) > pitch.halflength - 128 ? PS::keeperpunch : PS::keepercatch;
    PLAYER_setstate(p, state, 0, 0);
}

void KEEPER_choosesave(MATCHPLAYER* p)
{
    const CROSSING& c = ballstate.windows[CROSS_KEEPERZ];
    // Stored before the empty-record test, so the field is refreshed even when there is nothing to
    // save.
    keeper.timetocross = c.tick - ballstate.flighttime;
    if (c.pos.z == 0)
        return;
    const int32_t type = KEEPER_classify(p->mover.pos.x, p->mover.pos.z, c.pos.x, c.pos.y);
    keeper.forcedtype = -1;
    keeper.savetype = type;
    if (type == 0)
        return;
    if (KEEPER_isbackpass(p)) {
        // The remark is the commentary's: its draw is the library's.
        if (!st.backpasssaid) {
            // Either of two bits being set picks the first cue, so it is heard three times in
            // four.
            const int32_t cue = (random() & 5) ? CUE::backpass : CUE::backpass2;
            // The remark counts as made only when the cue call returns 0; otherwise the next
            // back-pass tries again.
            if (COMM_saycue(cue, p) == 0)
                st.backpasssaid = true;
        }
        PLAYER_setstate(p, PS::keeperclaim, 0, 0);
        // The 1 marks a claim of a back-pass; the claims started by a loose ball or a button store
        // 0 here.
        p->statewords[1] = 1;
        return;
    }
    // Three steps' worth of ticks are kept as a margin. With 2 ticks a step and an animation of
    // 30, the save starts when 36 or fewer remain; before that he stays in his state and is asked
    // again.
    if (KEEPER_reachtime(p, type) + 3 * matchclock.steps >= keeper.timetocross)
        KEEPER_savestate(p, type);
}

int32_t KEEPER_inputsavetype(const MATCHPLAYER* p)
{
    static constexpr int32_t BYDIRECTION[9] = {8, 3, 5, 10, 15, 13, 11, 6, 1};
    const PADSLOT* pad = p->pad;
    if (!pad)
        return 0;
    // The unsigned comparison also rejects a negative direction, which then means no save.
    if (!pad->analog)
        return uint32_t(pad->dir) < 9u ? BYDIRECTION[pad->dir] : 0;
    const int32_t x = pad->axisx, y = pad->axisz;
    const int32_t column = x < -52 ? 0 : x < -26 ? 1 : x <= 26 ? 2 : x < 53 ? 3 : 4;
    const int32_t row = y > 40 ? 0 : y >= -40 ? 1 : 2;
    // Columns run 1 to 5 from left to right and rows from high to low. Stick (-60, 50) gives type
    // 1, (60, -50) gives 2 * 5 + 5 = 15, and a stick at rest gives 8.
    return column + 1 + 5 * row;
}

int32_t KEEPER_randomsavetype()
{
    // The outermost column on both sides at each of the three heights, all equally likely.
    static constexpr int32_t FAR[6] = {1, 6, 11, 5, 10, 15};
    return FAR[uint32_t(SIMMATH_random()) % 6u];
}

// State 24: where the keeper stands while play goes on.
void KEEPER_statedefault(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    // The keeper's human steers him; the state table's input bit is set in
    // this state for every keeper, so the pad is what decides. Not while a
    // restart is set up: standing still, he would never reach his place and
    // every restart would wait out its 40-second limit for him.
    const bool settingup = (matchstate.flags & MS::walkin) && (p->flags & PF::restartsetup);
    if (p->pad && !settingup) {
        m.target = m.pos;
        return;
    }
    const BALLSTATE& b = ballstate;
    const int32_t s = endsign(p);
    const int32_t goalz = s * pitch.halflength;
    const bool shootout = matchclock.periodkind == PERIOD_SHOOTOUT;
    if (matchstate.phase != PHASE_INPLAY || shootout) {
        SIMPOINT t = m.target;
        if (p->spotfn)
            p->spotfn(p, &t);
        if (shootout) {
            const int32_t edge = pitch.halfboxwidth + 32;
            t.x = t.x > edge ? edge : t.x < -edge ? -edge : t.x;
            // In a shoot-out the spot is pulled 160 back from the goal line toward the middle of
            // the pitch, whichever end it lies at.
            t.z += t.z > 0 ? -160 : t.z < 0 ? 160 : 0;
        }
        m.target = t;
        // Like every other player he leaves restart set-up mode once at his
        // place; else each restart waits out its 40-second limit for him.
        if ((matchstate.flags & MS::walkin) && (p->flags & PF::restartsetup) &&
            SIMMATH_octdistance(t.x - m.pos.x, t.z - m.pos.z) < 32)
            p->flags &= ~PF::restartsetup;
        return;
    }
    // With a shot coming and the ball still in front of him he reacts only if the crossing is at
    // his own end. Either way he returns, so his last target stands.
    if (keeper.alert == 1 && absval(b.pos.z - goalz) > absval(m.pos.z - goalz)) {
        const CROSSING& c = b.windows[CROSS_GOALLINE];
        if (c.pos.z != 0 && (c.pos.z > 0) == (s > 0))
            PLAYER_setstate(p, PS::keepershot, 0, 0);
        return;
    }
    const bool ownhalf = b.pos.z != 0 && (b.pos.z > 0) == (s > 0);
    // A ball exactly on the halfway line counts as outside his half.
    if (!ownhalf) {
        m.target = {0, 0, s * (pitch.halflength - keeper.farpost)};
        return;
    }
    if (KEEPER_rushout(p)) {
        PLAYER_setstate(p, PS::keeperclaim, 0, 0);
        p->statewords[1] = 0;
        return;
    }
    const MATCHPLAYER* last = b.lasttoucher;
    if (keeper.alert == 2 && last && last->team != p->team) {
        PLAYER_setstate(p, PS::keepercross, 0, 0);
        return;
    }
    if (KEEPER_closedown(p))
        return;
    // The centre of the arc he stands on lies behind the goal line by the net's depth, so
    // keeper.reach is measured from there and not from the line.
    const SIMPOINT goal = {0, 0, s * (pitch.halflength + pitch.netdepth)};
    int32_t bx = b.pos.x;
    // Outdoors the ball is treated as 160 nearer the middle, so he moves across less than the ball
    // does: a ball at 400 is answered as if at 240.
    if (pitch.venue != VENUE_INDOOR && absval(bx) > 160)
        bx += bx > 0 ? -160 : 160;
    // The direction from his goal straight up the pitch: 0 toward +z, half a turn, 512, toward -z.
    // The angles below are measured from it, so one calculation serves both ends.
    const int32_t base = s > 0 ? 512 : 0;
    const int32_t cornerz = s * (pitch.halflength - pitch.boxdepth) - goal.z;
    const int32_t edge = absval(SIMMATH_wrapangle(intatan(pitch.halfboxwidth, cornerz) - base));
    int32_t rel = SIMMATH_wrapangle(intatan(bx, b.pos.z - goal.z) - base);
    // A ball wider than the box's front corner folds his angle back toward the middle instead of
    // leaving him at the edge. With an edge of 150, an angle of 200 becomes 100. The clamp after
    // it catches angles so wide that the fold overshoots the other side.
    if (rel > edge)
        rel = 2 * edge - rel;
    else if (rel < -edge)
        rel = -2 * edge - rel;
    rel = rel > edge ? edge : rel < -edge ? -edge : rel;
    SIMPOINT t = goal;
    SIMMATH_offsetpoint(&goal, keeper.reach, base + rel, &t);
    m.target = {t.x, 0, t.z};
}

void KEEPER_update(MATCHPLAYER* p)
{
    MOVER& m = p->mover;
    int32_t& lock = keeper.inputlock[teamof(p)];
    lock = lock > matchclock.steps ? lock - matchclock.steps : 0;
    // Speed returns to the base value before the handler runs, so a state that wants another speed
    // has to set it every step.
    m.maxspeed = m.basespeed;
    matchstate.current = p;
    if (p->handler)
        p->handler(p);
    // The clamp must follow the handler, which may have moved the target, and come before the
    // movement that uses it.
    PLAYER_clamptoarena(&m.target);
    ANIM_tick(&p->anim, &m);
    p->nearest = MOVE_update(p, &m, p->anim.ctrlflags & AC_MAYTURN, 0);
}

void KEEPER_choosedefaultstate(MATCHPLAYER* p)
{
    if (p->state == PS::freekick)
        return;
    if (matchstate.owner == p) {
        if (p->team)
            p->team->active = p;
        return;
    }
    // Entered only from another state, so a keeper already in position is not restarted.
    if (p->state != PS::keeperposition)
        PLAYER_setstate(p, PS::keeperposition, 0, 0);
}

namespace {

// The human keeper's button rows.
int32_t ksave(MATCHPLAYER* p)
{
    const int32_t type = KEEPER_inputsavetype(p);
    if (type == 0)
        return 0;
    keeper.forcedtype = -1;
    keeper.savetype = type;
    KEEPER_savestate(p, type);
    return 1;
}

int32_t kcomeout(MATCHPLAYER* p)
{
    PLAYER_setstate(p, PS::keeperclaim, 0, 0);
    p->statewords[1] = 0;
    // Success is read back from the state, so a change that did not take effect is reported as no
    // action.
    return p->state == PS::keeperclaim;
}

int32_t kdistribute(MATCHPLAYER* p)
{
    if (matchstate.owner != p)
        return 0;
    PLAYER_setstate(p, PS::keeperhands, 0, 0);
    return p->state == PS::keeperhands;
}

int32_t ksprint(MATCHPLAYER* p)
{
    MOVE_startsprint(p);
    return 1;
}

// Pressed buttons: with the ball in hand he throws or kicks it out; having
// just touched a loose ball he comes to claim it; a high ball is saved toward
// the stick; otherwise shot and pass save toward the stick and the loft
// button sends him out. The extra buttons mean nothing to a keeper.
constexpr CONTROLROW KEEPERONBALL[] = {
    {PAD_EXTRABUTTONS, PAD_EXTRABUTTONS, KEEPER_noaction}, {0x70, 0, nullptr}, {0, 0, kdistribute}, {0, 0, nullptr}};
constexpr CONTROLROW KEEPERLASTTOUCH[] = {
    {PAD_EXTRABUTTONS, PAD_EXTRABUTTONS, KEEPER_noaction}, {0x70, 0, nullptr}, {0, 0, kcomeout}, {0, 0, nullptr}};
constexpr CONTROLROW KEEPERHIGH[] = {
    {PAD_EXTRABUTTONS, PAD_EXTRABUTTONS, KEEPER_noaction}, {0x70, 0, nullptr}, {0, 0, ksave}, {0, 0, nullptr}};
constexpr CONTROLROW KEEPERLOW[] = {{PAD_EXTRABUTTONS, PAD_EXTRABUTTONS, KEEPER_noaction},
                                    {0x20, 0x20, ksave},
                                    {0x40, 0x40, ksave},
                                    {0x10, 0x10, kcomeout},
                                    {0, 0, nullptr}};
// Held buttons: he sprints.
constexpr CONTROLROW KEEPERHELD[] = {{0x70, 0, nullptr}, {0, 0, ksprint}, {0, 0, nullptr}};

} // namespace

int32_t KEEPER_noaction(MATCHPLAYER*) { return 0; }

// A new press hides the held buttons for this step. Nothing is read outside play or while the lock
// that KEEPER_update counts down is still running.
void KEEPER_readinput(MATCHPLAYER* p)
{
    PADSLOT* pad = p->pad;
    if (!pad || matchstate.phase != PHASE_INPLAY || keeper.inputlock[teamof(p)] > 0)
        return;
    const int32_t pressed = pad->pressed & PAD_BUTTONS;
    if (pressed) {
        const MATCHPLAYER* owner = matchstate.owner;
        const CONTROLROW* table;
        if (owner == p)
            table = KEEPERONBALL;
        else if (ballstate.lasttoucher == p && !owner)
            table = KEEPERLASTTOUCH;
        else if (ballstate.pos.y > (owner ? owner->mover.pos.y : 0) + 96)
            table = KEEPERHIGH;
        else
            table = KEEPERLOW;
        PLAYER_runbuttontable(p, table, pressed);
        return;
    }
    if (const int32_t held = pad->buttons & PAD_BUTTONS)
        PLAYER_runbuttontable(p, KEEPERHELD, held);
}

// Gives his human the team-mate nearest to the aim point; if none is found he keeps the pad.
void KEEPER_handback(MATCHPLAYER* p)
{
    if (!p->pad)
        return;
    MATCHPLAYER* mate = TEAM_findplayer(&matchstate.aim, p->team, NOSLOT, FIND_KEEPER | FIND_HASPAD, METRIC_DISTANCE,
                                        nullptr);
    if (mate)
        PLAYER_handoverpad(p, mate);
}

void KEEPER_clamptobox(MATCHPLAYER* p)
{
    SIMPOINT& t = p->mover.target;
    const int32_t edge = pitch.halfboxwidth - 144;
    t.x = t.x > edge ? edge : t.x < -edge ? -edge : t.x;
    const int32_t s = endsign(p);
    // Multiplying by the end's sign makes z grow toward his own goal, so one range serves both
    // ends, and multiplying again restores it. For the goal at -z, a target of -9000 becomes 9000,
    // is cut to halflength - 48 and returns negative.
    int32_t z = t.z * s;
    const int32_t lo = pitch.boxline + 48, hi = pitch.halflength - 48;
    z = z < lo ? lo : z > hi ? hi : z;
    t.z = z * s;
}

// Fills an offset, not a pitch position. The draws come from the simulation's generator, so
// changing their number or order changes every later random result of the match.
void KEEPER_randomtarget(MATCHPLAYER* p, SIMVECTOR* out)
{
    const int32_t spread = pitch.venue == VENUE_INDOOR ? 320 : pitch.thirdwidth / 8;
    int32_t x = spread > 0 ? int32_t(uint32_t(SIMMATH_random()) % uint32_t(spread)) : 0;
    if (SIMMATH_random() & 1)
        x = -x;
    int32_t z = pitch.halflength +
        int32_t(uint32_t(SIMMATH_random()) % uint32_t(pitch.halflength > 0 ? pitch.halflength : 1));
    if (z < pitch.thirdlength)
        z = pitch.thirdlength;
    // Toward the other end: away from his own goal.
    z *= -endsign(p);
    out->dx = x;
    out->dz = z;
    out->length = SIMMATH_octdistance(x, z);
}

// Sets 111 to 113 are followed by their own next animation and give 0. Sets 149 to 152, which the
// save table pairs with the dive state, start nothing here and give 1, leaving the next step to
// the caller.
int32_t KEEPER_getupanim(MATCHPLAYER* p)
{
    switch (ANIM_current(&p->anim)) {
    case 111:
        ANIM_play(&p->anim, 118, 0);
        return 0;
    case 112:
        ANIM_play(&p->anim, 117, 0);
        return 0;
    case 113:
        ANIM_play(&p->anim, 108, 0);
        return 0;
    case 149:
    case 150:
    case 151:
    case 152:
        return 1;
    default:
        return 0;
    }
}

} // namespace kova
