/*
 * Turns what happens in a match into commentary and crowd cues, handed out through matchhooks.
 * Event handlers weigh the player log, score, field position and phase of the match, draw some
 * random bits and pick a cue; the saying primitives test it against its gate, call the hook and
 * stamp the time. COMM_tick drives the remarks that hang on time or possession rather than on an
 * event. All of it shares commstate, cuegates and commphase, so COMM_reset has to run before a
 * match, once the pitch measures are set, and COMM_tick has to keep the phase current.
 */
#include "engine/comm.h"

#include "lib/gfx/trig.h"
#include "lib/sys/random.h"
#include "engine/ball.h"
#include "engine/decide.h"
#include "engine/eventlog.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/player.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/stats.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

namespace {

// Builds the table at compile time. Every cue starts with kind 6, which COMM_cueblocked takes as
// fit for any phase, and gap 0; the lists below then change only the cues they name, so a new cue
// needs an entry only if it must wait or belongs to one phase.
constexpr std::array<CUEROW, COMM_CUES> buildcuetable()
{
    std::array<CUEROW, COMM_CUES> t{};
    for (CUEROW& r : t)
        r = {6, 0};
    for (int c : {459, 460, 462})
        t[size_t(c)].kind = 3;
    for (int c : {461, 463})
        t[size_t(c)].kind = 1;
    struct GAPS {
        int32_t gap;
        // Each row holds up to 22 cues. The last row fills all 22 and so needs no -1; a longer row
        // would need a larger array here.
        std::array<int16_t, 22> cues; // -1 ends a row
    };
    constexpr GAPS gaps[] = {
        {600, {446, 447, 448, 449, 451, 452, 454, -1}},
        {900, {139, 241, 247, 285, 413, 415, 450, -1}},
        {1200, {114, 453, -1}},
        {1800, {131, 133, 245, -1}},
        {2700, {122, 135, 138, 140, 324, 432, -1}},
        {3600, {1, 2, 5, 6, 11, 32, 35, 39, 77, 92, 246, 392, -1}},
        {7200, {37, 243, -1}},
        {18000, {12, 33, 36, 38, 40, 45, 63, 289, 322, 431, -1}},
        {36000, {27, 29, 34, 42, 44, 46, 57, 64, 95, -1}},
        {72000, {25, 62, 94, 105, 112, 418, -1}},
        {108000, {30, 61, 90, 91, 99, 108, 111, 113, 117, 119, 288, -1}},
        {144000,
         {31, 59, 97, 98, 100, 101, 102, 103, 104, 106, 107, 109, 110, 115, 116, 118, 120, 458, 460, 461, 462, 463}},
    };
    for (const GAPS& g : gaps)
        for (int16_t c : g.cues) {
            // A short row is padded with zeros behind its -1. Without this break the padding would
            // be read as cue 0 and give that cue the row's gap.
            if (c < 0)
                break;
            t[size_t(c)].gap = g.gap;
        }
    return t;
}

// Gap tables by ball zone and two random bits.
constexpr uint32_t QUIETGAP[4][4] = {
    {120, 120, 180, 180}, {180, 180, 240, 240}, {240, 240, 300, 360}, {300, 360, 420, 480}};
// Ticks of silence needed before a new owner of the ball is named, by zone and two random bits.
// Row 3 is the ball near the halfway line, with the longest waits of 420 to 480; row 0 is the ball
// near a goal.
constexpr uint32_t POSSESSIONGAP[4][4] = {
    {180, 180, 240, 240}, {240, 240, 300, 300}, {300, 300, 360, 360}, {420, 420, 480, 480}};
constexpr uint32_t SCORELINEGAP[4] = {21600, 36000, 50400, 64800};
// Ticks after a goal before the score is read out. scorelines draws an entry anew at each call, so
// the remark becomes possible past 480 ticks, grows likelier past 900 and 1200, and is certain to
// pass this test past 1800.
constexpr uint32_t AFTERGOALGAP[4] = {480, 1200, 1800, 900};

// Classes of the goalkeeper's save types 0-15.
constexpr int32_t SAVECLASS[16] = {0, 2, 1, 1, 1, 2, 2, 1, 0, 1, 2, 2, 1, 0, 1, 2};

// The missed-shot remark's rotating variants.
constexpr int32_t WIDEVARIANT[8] = {3, 2, 1, 0, 3, 1, 3, 2};

// Venue widths beside the goal for the missed-shot remark.
constexpr int32_t WIDENEAR[7] = {112, 96, 80, 64, 64, 64, 96};
// Distances outside the post by venue. COMM_onshotfinish tests WIDENEAR first, so this table
// covers the band from there outward: at venue 0 a ball 112 to 639 outside the post falls in it.
constexpr int32_t WIDEFAR[7] = {640, 576, 512, 320, 320, 448, 576};

// The shoot-out's pair remarks.
constexpr int32_t PAIRCUE[10] = {CUE::shootoutfirst, CUE::shootoutpair1, CUE::shootoutpair2, CUE::shootoutpair3,
                                 CUE::shootoutpair4, CUE::shootoutpair5, CUE::shootoutpair6, CUE::shootoutpair7,
                                 CUE::shootoutpair8, CUE::shootoutpair9};

// Handler state kept between calls (cleared at each match's reset, so two
// matches in one process speak alike).
struct HANDLERSTATE {
    MATCHPLAYER* passreceiver; // receiver of the last counted short pass
    int32_t widecounter; // missed-shot variant
    MATCHPLAYER* dribbler; // last given the run remark
    MATCHPLAYER* marker; // opponent being watched
    // 0 while the marker is not yet a man to beat, 1 once the owner has been seen close to him and
    // nearer the halfway line than he is. possessionchatter sets it back to 0 when the marker or
    // the owner changes.
    int32_t markerstate;
};

HANDLERSTATE hs;

// The clock is unsigned, so a difference such as now() - lastsay stays right when the tick counter
// wraps round.
uint32_t now() { return matchclock.ticks; }
// Negates through unsigned arithmetic, because negating the smallest int32_t directly would be
// undefined; that one value comes back still negative.
int32_t absval(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }
// The argument is a bit mask, not a range. rnd(3) gives 0 to 3, but rnd(4) gives 0 or 4 and rnd(5)
// gives 0, 1, 4 or 5. Used as a condition, rnd(1), rnd(2), rnd(4), rnd(8) and rnd(16) each hold
// half the time, rnd(3) and rnd(5) three times in four, and rnd(7) seven times in eight.
int32_t rnd(uint32_t mask) { return int32_t(random() & mask); }

// The precondition for teamof and for the field tests below, which follow p->team without looking.
// It also keeps the team index within the two-entry arrays.
bool valid(const MATCHPLAYER* p) { return p && p->team && (p->team->index == 0 || p->team->index == 1); }
int32_t teamof(const MATCHPLAYER* p) { return p->team->index; }

int32_t score(int32_t t) { return matchstats.score[t & 1]; }
// The team's lead over the other (negative when it trails).
int32_t lead(int32_t t) { return score(t) - score(t ^ 1); }
bool level() { return matchstats.score[0] == matchstats.score[1]; }
int32_t teamword(int32_t t, int32_t w) { return matchstats.teamstats[t & 1].header[w]; }
// Phase 3 is the later half of a kind 1 period and phase 4 covers period kinds 2 and 3, as
// COMM_setphase assigns them.
bool lateperiod() { return commphase == 3 || commphase == 4; }

// The terms of the handlers, all measured from the player's team's end.
bool ownthird(const MATCHPLAYER* p)
{
    // End 1 lies toward positive z. The sign of the distance from the team's own third line gives
    // 1 or 0, which matches the end when the player is behind that line. With the line at 600 and
    // end 1, z 700 gives 100, so 1, and he is in his third.
    int32_t e = p->team->end;
    int64_t d = int64_t(p->mover.pos.z) - pitch.thirdline[e & 1];
    return (d >= 0 ? 1 : 0) == e;
}
bool attackthird(const MATCHPLAYER* p)
{
    int32_t e = p->team->end;
    // Adding the team's own third line instead of subtracting it mirrors that line through the
    // centre, which gives the line at the far end without a second lookup. A player between the
    // two lines is in neither third.
    int64_t d = int64_t(p->mover.pos.z) + pitch.thirdline[e & 1];
    return (d >= 0 ? 1 : 0) != e;
}
// A player exactly on the halfway line, z 0, counts as standing in the half of end 1.
bool opponentshalf(const MATCHPLAYER* p) { return (p->mover.pos.z >= 0 ? 1 : 0) != p->team->end; }
bool inbox(const MATCHPLAYER* p) { return MATCH_inpenaltybox(&p->mover.pos) != 0; }
bool defender(const MATCHPLAYER* p) { return p->line == 2 || p->slot == 1; }
bool keeperslot(const MATCHPLAYER* p) { return p->slot == 0; }
bool sameteam(const MATCHPLAYER* a, const MATCHPLAYER* b) { return a->team == b->team; }

int32_t octdist(const SIMPOINT& a, const SIMPOINT& b)
{
    SIMVECTOR v;
    return SIMMATH_delta(&a, &b, &v);
}

// The opponent nearest the ball among those who could challenge p.
MATCHPLAYER* nearestopponent(const MATCHPLAYER* p)
{
    // Candidates are ranked by their own distance to the ball, not to p, so the answer stands for
    // p's closest challenger only while p is near the ball. On equal distances the lower index
    // wins, and null comes back when nobody qualifies.
    const MATCHTEAM* o = p->team->other;
    if (!o)
        return nullptr;
    MATCHPLAYER* best = nullptr;
    int32_t bestdist = 65535;
    for (int32_t i = 0; i < o->count && i < 11; ++i) {
        MATCHPLAYER* q = o->players[i];
        // Leaves out the slot 0 keeper, players off the pitch or down, and those without the
        // readsinput flag.
        if (!q || q->slot == 0 || (q->flags & (PF::offpitch | PF::down)) || !(q->flags & PF::readsinput))
            continue;
        if (q->mover.toball.length < bestdist) {
            bestdist = q->mover.toball.length;
            best = q;
        }
    }
    return best;
}
int32_t opponentdistance(const MATCHPLAYER* p)
{
    const MATCHPLAYER* m = nearestopponent(p);
    // With no opponent the distance reads as 65535, so tests such as >= 288 treat the receiver as
    // unmarked.
    return m ? m->mover.toball.length : 65535;
}

void crowd(int32_t cue) { matchhooks.crowd(cue); }
void code23(int32_t code, const MATCHPLAYER* p = nullptr)
{
    // The hook gets team 0 both when there is no player and when his side is not 0 or 1, so the
    // team number alone does not prove that a player was meant.
    matchhooks.say3(code, p && valid(p) ? teamof(p) : 0, p ? p->index : 0);
}
void speak() { matchhooks.speak(); }
void situation(int32_t n) { COMM_saysituation(n); }
void situationspeak(int32_t n)
{
    COMM_saysituation(n);
    speak();
}

int32_t take(const MATCHPLAYER* p, int32_t kind) { return COMM_takeplayerevent(1, p, kind); }
int32_t take2(const MATCHPLAYER* p, int32_t kind) { return COMM_takeplayerevent(2, p, kind); }
int32_t recent(const MATCHPLAYER* p) { return COMM_recentplayerevent(1, p); }

// Despite the name of the function it calls, this is the ball's zone, 0 near a goal line to 3
// around the halfway line. It stays within 0 to 3, as the four-row gap tables need.
int32_t zone() { return COMM_speakerteam(); }
// Names p unless he was the last subject.
void name(MATCHPLAYER* p)
{
    // The random gap is handed on as the shortest time since the last name, so this call stays
    // silent when another name was said a moment ago.
    if (p && p != commstate.lastsubject)
        COMM_sayname(p, QUIETGAP[zone()][rnd(3)]);
}

int32_t squadindex(const MATCHPLAYER* p)
{
    // Goes from the place on the pitch, 0 to 10, through the current line-up to the squad number,
    // 0 to 15. Ratings are stored by squad number, so they stay with the man rather than with the
    // place; -1 means that nothing may be stored.
    int32_t i = p->index >= 0 && p->index < 11 ? lineups[teamof(p)].current[p->index] : -1;
    return i >= 0 && i < 16 ? i : -1;
}
int32_t statword16(const MATCHPLAYER* p, int32_t at)
{
    if (!p->attrs)
        return 0;
    // Puts together two bytes, low byte first, and reads them as signed: 3 and 0 give 3, while 255
    // and 255 give -1.
    return int16_t(uint16_t(p->attrs[at] | (p->attrs[at + 1] << 8)));
}

// The first player of team t, by whom a remark names the team.
MATCHPLAYER* teamfirst(int32_t t) { return matchteams[t & 1].players[0]; }

// The stamping of a cue the hook was offered.
void stamp(int32_t c)
{
    cuegates[c].lastsaid = now();
    cuegates[c].count += 1;
}
// Drops a waiting delayed cue. The cue, number, score and situation primitives all start with
// this, before they test the gate, so even a blocked attempt cancels the delayed remark.
// COMM_sayname does not do it, so saying a name leaves the remark waiting.
void beginsaying() { commstate.commflags &= uint8_t(~CF_DELAYED); }
void markspoken()
{
    // The gap has to be taken before lastsay is overwritten, or it would be 0 each time.
    commstate.lastgap = int32_t(now() - commstate.lastsay);
    commstate.lastsay = now();
}
bool validcue(int32_t c) { return c >= 0 && c < COMM_CUES; }

} // namespace

const std::array<CUEROW, COMM_CUES> CUETABLE = buildcuetable();
CUEGATE cuegates[COMM_CUES];
COMMSTATE commstate;
// 0 and 1 are the halves of a kind 0 period, 2 and 3 those of a kind 1 period, 4 stands for kinds
// 2 and 3, and 6 holds from a reset until COMM_setphase first assigns another.
int32_t commphase = 6;
// Indexed by team and then by squad number, as squadindex gives it.
int32_t commratings[2][16];
int32_t commzones[4];

// --- saying primitives --------------------------------------------------

int32_t COMM_cueblocked(int32_t c)
{
    if (!validcue(c))
        return 1;
    const CUEGATE& g = cuegates[c];
    // This test has to come first. After a reset lastsaid is 0, so a cue with a gap of 144000
    // would otherwise stay blocked for the first 144000 ticks of the clock. It also means that a
    // first saying is not held to the cue's phase.
    if (g.count == 0)
        return 0;
    // The gap must be exceeded, not just reached: a gap of 600 still blocks at 600 ticks and lets
    // the cue through at 601. Even a gap of 0 blocks a second saying within the same tick, which
    // the two-step remarks rely on.
    if (int32_t(now() - g.lastsaid) <= CUETABLE[size_t(c)].gap)
        return 1;
    int32_t kind = CUETABLE[size_t(c)].kind;
    if (kind != 6 && kind != commphase)
        return 2;
    return 0;
}

// Counts the times the cue was offered to the hook, including those the hook turned down. Many
// handlers test it against 0 to keep a remark to once a match.
int32_t COMM_cuecount(int32_t c) { return validcue(c) ? cuegates[c].count : 0; }

// Returns 0 when the hook took the cue, 1 or 2 when the gate blocked it and 3 when the hook
// refused it. A refused cue still counts as speech and is stamped, so it waits out its gap like a
// spoken one.
int32_t COMM_saycue(int32_t c, MATCHPLAYER* p)
{
    beginsaying();
    if (int32_t b = COMM_cueblocked(c))
        return b;
    markspoken();
    int32_t team = p && valid(p) ? teamof(p) : 0;
    int32_t index = p ? p->index : 0;
    int32_t result = matchhooks.saycue(team, index, c, 0) ? 0 : 3;
    // Only a cue that was really taken makes p the last subject. After a refusal name() may
    // therefore still say who he is.
    if (p && result == 0) {
        commstate.lastsubject = p;
        commstate.lastname = now();
    }
    stamp(c);
    return result;
}

int32_t COMM_saycuenumber(int32_t c, int32_t n)
{
    beginsaying();
    if (int32_t b = COMM_cueblocked(c))
        return b;
    markspoken();
    int32_t result = matchhooks.saynumber(c, n);
    stamp(c);
    return result;
}

int32_t COMM_saycuescore(int32_t c, int32_t a, int32_t b)
{
    beginsaying();
    if (int32_t k = COMM_cueblocked(c))
        return k;
    markspoken();
    matchhooks.sayscore(c, a, b);
    stamp(c);
    // Gives back the cue's new count on success, where COMM_saycue gives 0; the callers here use
    // neither.
    return cuegates[c].count;
}

// Goes past the gates altogether, so the caller has to decide whether the line may be repeated.
// Numbers inside the cue table are still stamped, which is what lets COMM_cuecount answer for
// lines such as the extra-time one.
int32_t COMM_saysituation(int32_t n)
{
    beginsaying();
    markspoken();
    matchhooks.saysituation(n);
    if (validcue(n))
        stamp(n);
    return 0;
}

void COMM_sayname(MATCHPLAYER* p, uint32_t interval)
{
    // The interval is measured from the last name, not from the last speech, and is compared
    // without taking lastsay into account. Saying a name does not move lastsay either, so it does
    // not hold back the next cue.
    if (!p || now() - commstate.lastname <= interval)
        return;
    commstate.lastname = now();
    commstate.lastsubject = p;
    int32_t flag = 0;
    // The flag can be set only with the ball in zone 0, beyond three quarters of the way to a goal
    // line, and there three times in four. No random number is drawn in the other zones.
    if (zone() == 0 && rnd(5))
        flag = 1;
    matchhooks.sayname(valid(p) ? teamof(p) : 0, p->index, flag);
}

// Says b, or c when b is not chosen or not taken. The mask a sets the odds of trying b: 1 gives
// half, 3 or 5 three in four, and 0 is the special case that always tries b first. The result is
// the cue settled on, which is c even when c was blocked by its gate.
int32_t COMM_saycueor(int32_t a, int32_t b, int32_t c, MATCHPLAYER* p)
{
    uint32_t r = random();
    if ((r & uint32_t(a)) || a == 0)
        if (COMM_saycue(b, p) == 0)
            return b;
    // Result 3 means that the hook itself refused c, so the player's name takes its place and -1
    // tells that neither cue was used.
    if (COMM_saycue(c, p) == 3 && p) {
        name(p);
        return -1;
    }
    return c;
}

// Says an opening cue and then a follow-up d. With a at 0 it opens afresh and remembers the
// opener; with a at 2, the result of an earlier failed follow-up, it says no new opener and tries
// d only if the remembered one is b or c. It returns 1 when d was said and 2 when not, so a
// handler can feed the result into its next attempt.
int32_t COMM_saycuethen(int32_t a, int32_t b, int32_t c, int32_t d, MATCHPLAYER* p)
{
    // For example, greatsave is said but its follow-up is blocked, so the result is 2. A second
    // call with 2, greatsave and save then tries just the new follow-up, while a call with 2, save
    // and save returns 2 in silence because greatsave is neither of them.
    if (a == 0)
        commstate.firstcue = COMM_saycueor(0, b, c, p);
    else if (a == 2 && commstate.firstcue != b && commstate.firstcue != c)
        return 2;
    return COMM_saycue(d, p) == 0 ? 1 : 2;
}

// The limit is drawn again at each call, so two calls in the same tick may disagree. A handler
// should ask once and keep to the answer.
int32_t COMM_recentlyspoke() { return now() - commstate.lastsay <= QUIETGAP[zone()][rnd(3)] ? 1 : 0; }

int32_t COMM_saycueifquiet(int32_t c, MATCHPLAYER* p)
{
    // A return of 1 here looks the same to the caller as a cue blocked by its gap.
    if (COMM_recentlyspoke())
        return 1;
    return COMM_saycue(c, p);
}

void COMM_delaycue(int32_t c, uint32_t delay, MATCHPLAYER* p)
{
    // There is one slot: a new delayed cue replaces the one waiting. It is spoken by delayedcue
    // from COMM_tick, unless a saying primitive cancels it first.
    commstate.delayedcue = c;
    commstate.delayedarmed = now();
    commstate.delayedticks = delay;
    commstate.delayedsubject = p;
    commstate.commflags |= CF_DELAYED;
}

int32_t COMM_speakerteam()
{
    // Compares the ball's distance from the halfway line with the limits set in COMM_reset. With a
    // half length of 1600 they are 1200, 800 and 400, so 300 gives zone 3, 900 gives zone 1 and
    // 1300 gives zone 0.
    int32_t z = absval(ballstate.pos.z);
    if (z <= commzones[3])
        return 3;
    if (z <= commzones[2])
        return 2;
    if (z <= commzones[1])
        return 1;
    return 0;
}

// --- the director ---------------------------------------------------------

void COMM_reset()
{
    for (CUEGATE& g : cuegates)
        g = {0, 0};
    for (auto& t : commratings)
        for (int32_t& r : t)
            r = 0;
    COMMSTATE& s = commstate;
    s.logmute = 0;
    s.lastkicker = nullptr;
    s.tacklecount = s.linecount = s.savecount = s.longballs = 0;
    s.looseticks = 0;
    s.leftcount[0] = s.leftcount[1] = 0;
    s.lastgap = 0;
    s.lastsay = s.lastname = s.lastscoreline = 0;
    s.lastsubject = nullptr;
    s.lastgoal = 0;
    // Clears the low five bits and leaves the top three as they were.
    s.commflags &= 0xE0;
    commphase = 6;
    // The zone limits are worked out here once, so the pitch must have its size before the reset.
    // Until then COMM_speakerteam would go by the limits of the match before.
    int32_t l = pitch.halflength;
    commzones[0] = l;
    commzones[1] = (l >> 1) + (l >> 2);
    commzones[2] = l >> 1;
    commzones[3] = l >> 2;
    // The pass chain's receiver and the missed-shot variant belong to one
    // match: a receiver kept over would be a player record of the last one.
    hs = {};
}

void COMM_setphase()
{
    // Each of the first two period kinds is split at half its length: with a length of 2700,
    // second 1349 is still the earlier phase and 1350 the later one. Any other period kind leaves
    // commphase as it was.
    const MATCHCLOCK& c = matchclock;
    switch (c.periodkind) {
    case 0:
        commphase = uint32_t(c.periodseconds) < (uint32_t(c.periodlength) >> 1) ? 0 : 1;
        break;
    case 1:
        commphase = uint32_t(c.periodseconds) < (uint32_t(c.periodlength) >> 1) ? 2 : 3;
        break;
    case 2:
    case 3:
        commphase = 4;
        break;
    default:
        break;
    }
}

void COMM_addrating(MATCHPLAYER* p, int32_t n)
{
    if (!valid(p))
        return;
    // A player without a squad number is passed over silently, so callers need not test for it.
    int32_t i = squadindex(p);
    if (i >= 0)
        commratings[teamof(p)][i] += n;
}

MATCHPLAYER* COMM_bestplayer()
{
    // Looks at the side with more goals, and at team 0 when the score is level, so a man of the
    // losing side is never named here.
    int32_t t = uint32_t(matchstats.score[1]) > uint32_t(matchstats.score[0]) ? 1 : 0;
    const MATCHTEAM& team = matchteams[t];
    MATCHPLAYER* best = nullptr;
    int32_t top = 0;
    for (int32_t i = 0; i < team.count && i < 11; ++i) {
        MATCHPLAYER* p = team.players[i];
        if (!p)
            continue;
        int32_t k = squadindex(p);
        if (k >= 0 && commratings[t][k] > top) {
            top = commratings[t][k];
            best = p;
        }
    }
    // Ratings must be above 0 to count, and the lower index wins a tie. When nobody has earned a
    // rating, the first player of team 0 is returned, whichever side was looked at.
    return best ? best : matchteams[0].players[0];
}

void COMM_saybestplayer() { COMM_saycue(CUE::bestplayer, COMM_bestplayer()); }

void COMM_saydirectorline()
{
    COMM_saysituation(CUE::directorline);
    speak();
}

// Sorts a side into class 0, 1 or 2 by how its first standings number compares with the second.
// With 20 as the second, up to 4 is class 0, 5 to 15 class 1 and 16 to 20 class 2. Two zeros give
// class 0.
int32_t COMM_comparematchstats(int32_t side)
{
    const MATCHSIDE& s = matchsetup.side[side & 1];
    uint32_t p = uint32_t(s.standings[0]), n = uint32_t(s.standings[1]);
    if (5 * p <= n)
        return 0;
    if (5 * (n - p) > n)
        return 1;
    return 2;
}

int32_t COMM_teamattributemean(int32_t side)
{
    int32_t sum = 0;
    for (const uint8_t* p : matchsetup.side[side & 1].squad)
        if (p)
            sum += int8_t(p[DBPLAYER_ATTRIBUTES]);
    // Divides by 16 however many squad entries are filled, so empty places pull the mean down. The
    // attribute byte is taken as signed.
    return sum / 16;
}

int32_t COMM_teamattributemean2(int32_t side) { return COMM_teamattributemean(side); }

// From here on COMM_onfoul leaves out its remark on mounting fouls while the flag stands.
void COMM_noteinjury() { commstate.commflags |= CF_INJURY; }

namespace {

// The free-kick wall: once two of its players stand ready, a word on it.
void wallwatch()
{
    // Runs through four states during phase 5: 0 measures the distance, 1 collects the wall, 2
    // waits for it to stand, 3 is finished. Phases 0 to 4 put it back to 0, so each kick gets at
    // most one remark; other phases leave the state alone.
    COMMSTATE& s = commstate;
    int32_t phase = matchstate.phase;
    if (phase != 5) {
        if (phase >= 0 && phase <= 4)
            s.wallstate = 0;
        return;
    }
    int32_t rt = matchstate.restartteam & 1;
    switch (s.wallstate) {
    case 0: {
        SIMPOINT centre = {0, 0, pitch.goalline[rt == 0 ? 1 : 0]};
        // A kick more than 1920 from the centre of the goal line goes straight to the finished
        // state, so no wall is looked for.
        s.wallstate = octdist(ballstate.restartspot, centre) <= 1920 ? 1 : 3;
        break;
    }
    case 1: {
        const MATCHTEAM& t = matchteams[rt ^ 1];
        // The list is gathered anew at each tick until at least two players carry the wall flag,
        // and it is then frozen. Five is the most it takes.
        s.wallcount = 0;
        for (int32_t i = 0; i < t.count && i < 11 && s.wallcount < 5; ++i)
            if (t.players[i] && (t.players[i]->flags & PF::inwall))
                s.wallplayers[s.wallcount++] = t.players[i];
        if (s.wallcount >= 2) {
            s.wallindex = 0;
            s.wallstate = 2;
        }
        break;
    }
    case 2: {
        const MATCHPLAYER* w = s.wallindex < s.wallcount ? s.wallplayers[s.wallindex] : nullptr;
        // Moves on by at most one player a tick and in list order, so the remark needs two ticks
        // at least and waits for the first man even if the second is already in place.
        if (w && w->state == PS::wall && w->statearg == 1)
            s.wallindex += 1;
        if (s.wallindex >= 2) {
            s.wallstate = 3;
            if (lead(rt) > 2 && lateperiod())
                COMM_saycue(CUE::wallrelaxed, nullptr);
            else
                COMM_saycue(rnd(4) ? CUE::wall : CUE::wall2, nullptr);
        }
        break;
    }
    default:
        break;
    }
}

void mutetracking()
{
    // The corner, set-piece and penalty handlers set logmute. While it is 0 the latest owner is
    // remembered; once it is set he is frozen, and the mute ends when a different player gets the
    // ball. The kicker touching it again does not end it.
    COMMSTATE& s = commstate;
    MATCHPLAYER* o = matchstate.owner;
    if (s.logmute == 0) {
        if (o)
            s.muteowner = o;
    } else if (o && o != s.muteowner) {
        s.logmute = 0;
    }
}

void scorelines()
{
    COMMSTATE& s = commstate;
    // Scores are read out only while the ball is in the middle half of the pitch, away from both
    // goals.
    if (absval(ballstate.pos.z) > pitch.halflength / 2)
        return;
    if (s.commflags & CF_SCORECHANGED) {
        if (now() - s.lastgoal > AFTERGOALGAP[rnd(3)]) {
            // The flag goes before the quiet test, so the score after a goal gets one chance: if
            // something was said within the last 180 ticks, the reading is dropped rather than put
            // off.
            s.commflags &= uint8_t(~CF_SCORECHANGED);
            if (now() - s.lastsay > 180)
                COMM_saycuescore(CUE::scoreline, matchstats.score[0], matchstats.score[1]);
        }
    } else if (now() - s.lastscoreline > SCORELINEGAP[rnd(3)]) {
        // settimechatter shares this clock. Whichever of the two gets past its wait first restarts
        // it for both, and it is restarted even when nothing is said.
        s.lastscoreline = now();
        uint32_t quiet = now() - s.lastsay;
        if (quiet > 360 && quiet < 480 && matchstate.phase == PHASE_INPLAY)
            COMM_saycuescore(CUE::scoreline, matchstats.score[0], matchstats.score[1]);
    }
}

void delayedcue()
{
    COMMSTATE& s = commstate;
    // A delay of 30 is spoken at 31 ticks or later. COMM_saycue already drops the flag as it
    // begins; clearing it here again keeps the cue from being tried a second time whatever the
    // gate answered.
    if ((s.commflags & CF_DELAYED) && now() - s.delayedarmed > s.delayedticks) {
        COMM_saycue(s.delayedcue, s.delayedsubject);
        s.commflags &= uint8_t(~CF_DELAYED);
    }
}

void shotremark(MATCHPLAYER* p);
void possessionchatter();
void settimechatter();
void timechatter();

} // namespace

void COMM_tick()
{
    // The order matters. A score read out by scorelines cancels a delayed cue before it can fall
    // due, and delayedcue comes before possessionchatter, so a shot remark armed there is first
    // looked at in the next tick.
    wallwatch();
    mutetracking();
    scorelines();
    COMM_setphase();
    delayedcue();
    possessionchatter();
    settimechatter();
    timechatter();
}

// --- open play --------------------------------------------------------------

namespace {

// A word on a side that runs the game; 1 when it spoke.
int32_t territoryremark(MATCHPLAYER* p)
{
    // Once a side is found to dominate the result is 1 even if the gates hold the words back, and
    // the caller then adds no remark of its own. Nothing is said in phase 0, when the counters
    // have had little time to build up.
    if (COMM_recentlyspoke() || commphase < 1)
        return 0;
    int32_t d = teamof(p);
    // Both counters must be ahead; a side with more attackticks but fewer midticks is not called
    // dominant.
    bool dominates = teamword(d, TS::attackticks) > teamword(d ^ 1, TS::attackticks) &&
        teamword(d, TS::midticks) > teamword(d ^ 1, TS::midticks);
    if (COMM_comparematchstats(d) == 0 && dominates && lead(d) >= 3) {
        COMM_addrating(p, 1);
        COMM_saycuethen(0, CUE::ontop, CUE::ontop, CUE::dominatingleadafter, p);
        return 1;
    }
    if (dominates) {
        COMM_addrating(p, 1);
        COMM_saycuethen(0, CUE::ontop, CUE::ontop, CUE::dominating, p);
        return 1;
    }
    return 0;
}

// Was there a team-mate in the direction the kicker sent the ball?
bool passwason(const MATCHPLAYER* p)
{
    // The kicker's direction to the ball at the moment of reception serves as the direction of his
    // pass. Team-mates farther than 1680 and the slot 0 keeper do not count.
    int32_t dir = intatan(p->mover.toball.dx, p->mover.toball.dz);
    for (int32_t i = 0; i < p->team->count && i < 11; ++i) {
        const MATCHPLAYER* q = p->team->players[i];
        if (!q || q == p || q->slot == 0)
            continue;
        SIMVECTOR v;
        if (SIMMATH_delta(&p->mover.pos, &q->mover.pos, &v) > 1680)
            continue;
        int32_t a = intatan(v.dx, v.dz);
        // A full turn is 1024, and this brings the difference into -512 to 511 so that angles on
        // both sides of 0 compare rightly. For a 1000 and dir 10 the sum is 1502, masked to 478,
        // which gives -34. The limit of 85 is about 30 degrees either way.
        int32_t diff = ((a - dir + 512) & 1023) - 512;
        if (absval(diff) <= 85)
            return true;
    }
    return false;
}

void setpiecereceived(MATCHPLAYER* p, MATCHPLAYER* r)
{
    // A set piece that reaches the other side, or nobody, counts as lost, provided there is a
    // kicker to speak of.
    if (!p || !r || !sameteam(p, r)) {
        if (p)
            COMM_saycue(CUE::setpiecelost, p);
        return;
    }
    COMM_logplayerevent(r, PLAYEREVENT_SETPIECERECEIVED, p);
    const PITCH& f = pitch;
    // Kept as the zone is given: measured from the centre line.
    if (absval(r->mover.pos.x) < (f.halfboxwidth - f.halfareawidth) / 2 + f.halfareawidth &&
        absval(r->mover.pos.z) < (f.boxdepth - f.areadepth) / 2 + f.areadepth) {
        crowd(3);
        COMM_saycue(CUE::setpiecemidfield, p);
        return;
    }
    const SIMPOINT& l = ballstate.landing;
    const SIMPOINT& k = commstate.kicklanding;
    // COMM_onkick kept the landing point as it was at the kick; a different one now means that the
    // ball's path has changed since. Going from z 1000 to 1100 is a change of 100, over the limit
    // of 96, so it is called deeper. Smaller changes go on to the distance test.
    if (l.x != k.x || l.z != k.z) {
        int32_t dz = absval(l.z) - absval(k.z);
        if (dz > 96) {
            COMM_saycue(CUE::setpiecedeeper, p);
            return;
        }
        if (-dz > 96) {
            COMM_saycue(CUE::setpieceshallower, p);
            return;
        }
    }
    if (octdist(p->mover.pos, r->mover.pos) < (f.width - f.halfboxwidth) / 2)
        COMM_saycue(CUE::setpiecenear, p);
}

// The remark on a shot from far, a free kick or inside the box, said a
// moment later.
void shotremark(MATCHPLAYER* p)
{
    // The first test that fits decides, from the fiercest shot down to the plain one. Each remark
    // waits 30 ticks in the single delay slot, so a goal or save cue said in the meantime replaces
    // it.
    const BALLSTATE& b = ballstate;
    if (absval(b.landing.z) > pitch.halflength + b.radius + 240 || b.prevspeed > 20) {
        COMM_logplayerevent(p, PLAYEREVENT_SHOTREMARK, nullptr);
        COMM_addrating(p, 2);
        COMM_delaycue(CUE::shotfierce, 30, p);
    } else if (commstate.lastkickkind == 5) {
        COMM_logplayerevent(p, PLAYEREVENT_SHOTREMARK, nullptr);
        COMM_addrating(p, 3);
        COMM_delaycue(CUE::overheadshot, 30, p);
    } else if (absval(p->mover.pos.z) < pitch.thirdline[1]) {
        COMM_logplayerevent(p, PLAYEREVENT_SHOTREMARK, nullptr);
        COMM_addrating(p, 2);
        COMM_delaycue(rnd(8) ? CUE::shotlongrange : CUE::shotlongrange2, 30, p);
    } else if (opponentshalf(p) && inbox(p)) {
        COMM_addrating(p, 1);
        COMM_delaycue(CUE::shotinbox, 30, p);
    } else {
        COMM_addrating(p, 1);
        COMM_delaycue(CUE::shot, 30, p);
    }
}

int32_t missscoreremark(MATCHPLAYER* p)
{
    // Returns 1 when the score itself gave the remark, and the caller then stops. A side one goal
    // behind gets it seven times in eight, a level score late in the match each time.
    if (lead(teamof(p)) == -1 && rnd(7)) {
        COMM_saycuethen(0, CUE::missed, CUE::missed, CUE::missedtrailingafter, p);
        return 1;
    }
    if (level() && lateperiod()) {
        COMM_saycuethen(0, CUE::missed, CUE::missed, CUE::missedlevellateafter, p);
        return 1;
    }
    return 0;
}

// The goal remark (g; d) about the scorer.
int32_t goalremark(int32_t a, int32_t g, int32_t d, MATCHPLAYER* p) { return COMM_saycuethen(a, g, CUE::goal, d, p); }

void strikeremark(int32_t a, MATCHPLAYER* p)
{
    // Shots from the middle half of the pitch, or with a ball speed above 20, are powerful without
    // any draw. The rest get their remark half the time and otherwise pass without one.
    if (absval(p->mover.pos.z) < pitch.halflength / 2 || ballstate.prevspeed > 20)
        goalremark(a, CUE::strikepowerful, CUE::goalafter, p);
    else if (rnd(2))
        goalremark(a, CUE::strikefine, CUE::goalafter, p);
}

} // namespace

void COMM_onkick(MATCHPLAYER* p, int32_t k)
{
    COMMSTATE& s = commstate;
    // Stored before the validity test, so a kick without a proper player also wipes out the
    // previous kicker. COMM_onreceive then has nobody to credit.
    s.lastkicker = p;
    s.lastkickkind = uint8_t(k);
    if (!valid(p))
        return;
    s.kicklanding = ballstate.landing;
    const MATCHPLAYER* lo = matchstate.looseowner;
    int32_t vz = kickrequest.vector[2];
    int32_t pz = p->mover.pos.z;
    if (inbox(p) && p->line != 4 && !keeperslot(p) && ownthird(p) && lo && lo->team != p->team &&
        ((vz < 0 && pz != 0) || (vz != 0 && pz < 0)) && kickrequest.vector[0] > pitch.halflength / 2) {
        COMM_logplayerevent(p, PLAYEREVENT_CLEARANCE, nullptr);
        crowd(3);
        COMM_delaycue(CUE::longclearance, 60, p);
    }
    if (p->pad && take(p, 15) && ownthird(p))
        COMM_delaycue(CUE::humanclearance, 30, p);
    // Arms the shot remark: possessionchatter clears the flag when the loose ball proves to be on
    // target, so one kick leads to one remark at most.
    s.commflags |= CF_KICKED;
    if (k == 4 && recent(p) != 7) {
        COMM_logplayerevent(p, PLAYEREVENT_HEADER, nullptr);
        COMM_saycue(CUE::header, p);
    }
}

void COMM_onreceive(MATCHPLAYER* r)
{
    COMMSTATE& s = commstate;
    MATCHPLAYER* p = s.lastkicker;
    // Each kick is judged once, at its first reception. Further receptions without a new kick find
    // no kicker and leave at once.
    s.lastkicker = nullptr;
    if (!valid(p) || !valid(r) || p == r || take(p, 13))
        return;
    const BALLSTATE& b = ballstate;
    const PITCH& f = pitch;
    int32_t kicklength = b.kick.length;
    if (keeperslot(p)) {
        if (take(p, 14) && sameteam(p, r) && kicklength > f.halflength)
            COMM_saycue(rnd(3) ? CUE::keeperlongkick : CUE::keeperlongkick2, nullptr);
        return;
    }
    if (take(p, 6)) {
        if (take2(p, 9)) {
            COMM_saycue(CUE::longballforward, p);
            return;
        }
        // Needs a ball that rose above 176 and flew more than a quarter of the pitch. The first
        // such ball is only counted; the remark starts with the second.
        if (b.apex > 176 && f.length / 4 < kicklength) {
            s.longballs += 1;
            if (s.longballs > 1) {
                if (rnd(16) && territoryremark(p))
                    return;
                COMM_saycueor(0, CUE::longball, CUE::longball2, p);
            }
        }
        return;
    }
    if (take(p, 5) && f.length / 4 < kicklength) {
        if (take2(p, 9)) {
            COMM_saycue(CUE::longballforward, p);
            return;
        }
        if (p->line != 4 && rnd(16) && territoryremark(p))
            return;
    }
    if (take(p, 10)) {
        setpiecereceived(p, r);
        return;
    }
    int32_t dx = absval(b.kick.dx), dz = absval(b.kick.dz);
    if (sameteam(p, r)) {
        // A ball that lay loose for more than 60 ticks was not really passed, so neither the chain
        // nor a pass remark takes it up.
        if (s.looseticks > 60)
            return;
        s.looseticks = 0;
        // Short means under a quarter of the pitch, measured along the direction the ball mainly
        // went: half the half width for a sideways pass, half the half length for a forward one. A
        // short pass counts for the chain only when received in the middle third.
        bool shortpass = dx > dz ? kicklength < f.halfwidth / 2 : kicklength < f.halflength / 2;
        if (shortpass && !ownthird(r) && !attackthird(r)) {
            // A chain counts the passes played on by the last receiver.
            s.passchain = p == hs.passreceiver ? s.passchain + 1 : 1;
            hs.passreceiver = r;
        } else {
            s.passchain = 0;
            hs.passreceiver = nullptr;
        }
        // A to B sets the chain to 1, B to C makes it 2 and C to D makes it 3. The chain then
        // starts over and the reception ends here, even when the remark is withheld because it was
        // made before or a goal has been scored.
        if (s.passchain >= 3) {
            s.passchain = 0;
            hs.passreceiver = nullptr;
            if (COMM_cuecount(CUE::passingmove) == 0 && commphase >= 1 && matchstats.goalcount == 0)
                COMM_saycue(CUE::passingmove, nullptr);
            return;
        }
        if (COMM_recentlyspoke())
            return;
        int32_t last = recent(p);
        if (last == 7 || last == 8) {
            COMM_saycue(CUE::onballagain, p);
            return;
        }
        if (s.lastkickkind == 7) {
            crowd(0);
            COMM_logplayerevent(r, PLAYEREVENT_FORWARDPASS, p);
            COMM_saycue(CUE::backheelpass, p);
            return;
        }
        // Longer than a quarter of the pitch. The foremost man in the box comes first, then
        // sideways and forward balls outside the receiver's own third; a pass that fits none of
        // them gets the plain word or just the name.
        bool far = kicklength > f.halflength / 2;
        if (r == r->team->foremost && opponentshalf(r) && inbox(r)) {
            crowd(0);
            COMM_logplayerevent(r, PLAYEREVENT_FORWARDPASS, p);
            if (far)
                COMM_saycueor(0, opponentdistance(r) >= 288 ? CUE::passintospace : CUE::longpassintobox, CUE::pass, p);
            else
                COMM_saycueor(0, CUE::passintobox, CUE::pass, p);
            return;
        }
        if (dx > dz && !ownthird(r)) {
            crowd(0);
            COMM_logplayerevent(r, PLAYEREVENT_CROSSFIELDPASS, p);
            int32_t first = rnd(4) ? CUE::crossfieldpass : CUE::switchplay;
            COMM_saycueor(0, first, CUE::pass, p);
            return;
        }
        if (dz > dx && !ownthird(r)) {
            crowd(3);
            COMM_logplayerevent(r, PLAYEREVENT_FORWARDPASS, p);
            if (far && attackthird(r))
                COMM_saycue(CUE::longpassintobox, p);
            else
                COMM_saycue(rnd(4) ? CUE::crossfieldpass : CUE::forwardpass, p);
            return;
        }
        if (far && attackthird(r)) {
            crowd(3);
            COMM_logplayerevent(r, PLAYEREVENT_FORWARDPASS, p);
            COMM_saycueor(0, opponentdistance(r) >= 288 ? CUE::passintospace : CUE::longpassintobox, CUE::pass, p);
            return;
        }
        if (rnd(7))
            COMM_saycue(CUE::pass, p);
        else
            name(p);
        return;
    }
    // An interception.
    s.passchain = 0;
    hs.passreceiver = nullptr;
    // A ball loose for over 120 ticks was picked up rather than intercepted, so nothing is said
    // about it.
    if (s.looseticks > 120)
        return;
    s.looseticks = 0;
    if (COMM_recentlyspoke())
        return;
    if (level() && lateperiod() && attackthird(r) && r == r->team->foremost) {
        COMM_saycue(CUE::decisivemoment, nullptr);
        return;
    }
    if (!ownthird(r))
        return;
    // Here the kicker is asked, not the winner of the ball: only if he had a team-mate in that
    // direction was there a pass to cut out. Otherwise r merely won the ball back.
    if (passwason(p)) {
        COMM_saycue(CUE::passcutout, r);
        return;
    }
    if (rnd(8) && territoryremark(r))
        return;
    COMM_saycue(CUE::wonback, r);
}

void COMM_ontackle(MATCHPLAYER* p, MATCHPLAYER* c)
{
    if (!valid(p) || !valid(c))
        return;
    const int32_t pt = teamof(p), ct = teamof(c);
    // True when p's side trails in both counters. The vital-tackle remark after a clear run needs
    // this as well as phase 2 or later.
    bool behind = uint32_t(teamword(pt, TS::attackticks)) < uint32_t(teamword(ct, TS::attackticks)) &&
        uint32_t(teamword(pt, TS::midticks)) < uint32_t(teamword(ct, TS::midticks));
    if (AI_isgoalpathclear(c)) {
        crowd(8);
        if (defender(p)) {
            if (behind && commphase >= 2)
                COMM_saycue(CUE::vitaltackle, p);
        } else {
            COMM_saycue(CUE::clearrun, c);
        }
        // A clear way to goal ends the matter here whether or not a cue was said, so the weaker
        // remarks below do not follow.
        return;
    }
    if (attackthird(c) && ownthird(p) && rnd(8)) {
        COMM_saycue(CUE::vitaltackle, p);
        return;
    }
    if (defender(p) && attackthird(c) && rnd(1))
        COMM_saycue(CUE::hardchallenge, c);
}

void COMM_ontacklewon(MATCHPLAYER* p)
{
    const MATCHPLAYER* o = matchstate.owner;
    if (!valid(p) || !o || o->team == p->team)
        return;
    if (defender(p) && ownthird(p) && take2(p, 1)) {
        COMM_addrating(p, 1);
        COMM_saycue(CUE::tacklewonindefence, p);
        return;
    }
    if (p->mover.velocity.length >= 131072) {
        // Raised for challenges at speed and, in COMM_onfoul, for every foul. The remarks on
        // mounting fouls, a fair match and a rough first half all read this one count.
        commstate.tacklecount += 1;
        if (take(p, 4) && rnd(1)) {
            COMM_addrating(p, 1);
            COMM_saycueor(3, CUE::tacklewon, CUE::challenge, p);
        }
    }
}

void COMM_onfoul(MATCHPLAYER* p)
{
    COMMSTATE& s = commstate;
    s.tacklecount += 1;
    COMM_addrating(p, 1);
    // The first foul from phase 2 on opens with this remark, and the count lets it be tried again
    // until its follow-up has been offered.
    if (COMM_cuecount(CUE::foulsbeginafter) == 0 && commphase > 1) {
        COMM_saycuethen(0, CUE::foul, CUE::challenge, CUE::foulsbeginafter, p);
        return;
    }
    // rnd(3) | 8 gives 8 to 11, so a count of 9 passes one time in four and 12 passes each time.
    // An injury noted earlier rules the remark out.
    if ((rnd(3) | 8) < s.tacklecount && commphase == 1 && !(s.commflags & CF_INJURY) && rnd(8)) {
        COMM_addrating(p, 1);
        int32_t b = rnd(1) ? CUE::foulsmounting : CUE::foulsmounting2;
        COMM_saycueor(0, b, CUE::challenge, p);
        return;
    }
    if (commphase == 1 || commphase == 3) {
        COMM_saycuethen(0, CUE::foul, CUE::challenge, CUE::foulphaseafter, p);
        return;
    }
    if ((matchteams[0].humans == 0 && matchteams[1].humans == 0) || COMM_cuecount(CUE::humanfoul) > 0)
        COMM_saycue(CUE::foul, p);
    else
        COMM_saycue(CUE::humanfoul, p);
}

void COMM_onsave(MATCHPLAYER* k, int32_t savestate)
{
    if (!valid(k))
        return;
    const int32_t a = teamof(k), o = a ^ 1;
    const int32_t asaves = teamword(a, TS::saves), osaves = teamword(o, TS::saves);
    MATCHPLAYER* q = ballstate.lasttoucher;
    if (!valid(q))
        q = nullptr;
    // The keeper-praise remark.
    auto tell = [&](int32_t b, int32_t d) {
        // The follow-up d is offered only when the keeper's side leads by two or more and he has
        // more saves than the other end; otherwise it is dropped and just the opener is said. From
        // phase 2 on, the best-rated player gets the star follow-up three times in four.
        if (osaves < asaves && lead(a) > 1) {
            if (commphase > 1 && k == COMM_bestplayer() && rnd(5)) {
                if (!rnd(4))
                    b = CUE::greatsave;
                d = CUE::starplayerafter;
            }
            COMM_saycuethen(0, b, CUE::save, d, k);
        } else {
            COMM_saycueor(0, b, CUE::save, k);
        }
    };
    // The saves count is still 0 here, so this is his first, and it gets its own remark only in
    // phase 1 with nothing conceded.
    if (asaves == 0 && commphase == 1 && score(o) == 0) {
        COMM_addrating(k, 2);
        COMM_saycuethen(0, CUE::firstsave, CUE::save, CUE::firstsaveafter, k);
        return;
    }
    if (savestate == PS::keeperpunch && absval(ballstate.landing.z) > pitch.halflength + ballstate.radius) {
        COMM_addrating(k, 2);
        tell(rnd(5) ? CUE::punchover : CUE::greatsave, CUE::saveafter);
        return;
    }
    if (savestate == PS::keeperdive) {
        COMM_addrating(k, 2);
        tell(rnd(2) ? CUE::divingsave : CUE::greatsave, CUE::saveafter);
        return;
    }
    const int32_t c = SAVECLASS[keeper.savetype & 15];
    // Carries the two-step state through the tests below. A result of 1 ends the handler; 2 lets
    // the next test try its own follow-up without repeating the opener. Each test that applies
    // adds its 2 to the rating, so a save that meets several of them earns more.
    int32_t r = 0;
    if (q && take(q, 12)) {
        if (c == 0) {
            COMM_addrating(k, 2);
            tell(CUE::penaltysaveclean, CUE::saveafter);
            return;
        }
        if (c == 1) {
            COMM_addrating(k, 2);
            tell(CUE::penaltysave, CUE::saveafter);
            return;
        }
        if (c == 2) {
            COMM_addrating(k, 2);
            r = COMM_saycuethen(0, CUE::greatsave, CUE::save, CUE::penaltysaveafter, k);
            if (r != 2)
                return;
        }
    }
    if (q && pitch.length / 4 < ballstate.kick.length && score(o) < score(a) && asaves > 0) {
        COMM_addrating(k, 2);
        if ((r = COMM_saycuethen(r, CUE::greatsave, CUE::save, CUE::savelongkickafter, k)) == 1)
            return;
    }
    if (q && AI_isgoalpathclear(q)) {
        COMM_addrating(k, 2);
        if ((r = COMM_saycuethen(r, CUE::greatsave, CUE::save, CUE::saveclearrunafter, k)) == 1)
            return;
    }
    if (commphase > 1 && matchstats.goalcount == 0 && asaves > 1 && osaves > 1) {
        COMM_addrating(k, 2);
        if ((r = COMM_saycuethen(r, CUE::save, CUE::save, CUE::goallesssavesafter, k)) == 1)
            return;
    }
    if (lead(o) > 2 && commphase > 1) {
        // The limit is 5 to 8, drawn at random: 6 shots pass one time in four and 9 pass each
        // time.
        if (teamword(o, TS::shots) > rnd(3) + 5 && COMM_cuecount(CUE::keepershotsafter) == 0) {
            COMM_addrating(k, 2);
            if ((r = COMM_saycuethen(r, CUE::save, CUE::save, CUE::keepershotsafter, k)) == 1)
                return;
        }
        if (COMM_cuecount(CUE::keeperbusyafter) == 0) {
            COMM_addrating(k, 2);
            if ((r = COMM_saycuethen(r, CUE::greatsave, CUE::save, CUE::keeperbusyafter, k)) == 1)
                return;
        }
    }
    if (commphase > 1 && asaves > 3 && score(o) == 0) {
        COMM_addrating(k, 2);
        if ((r = COMM_saycuethen(r, CUE::greatsave, CUE::save, rnd(1) ? CUE::keepersavesafter : CUE::keepersavesafter2,
                                 k)) == 1)
            return;
    }
    if (q && take(q, 18)) {
        COMM_addrating(k, 2);
        // The first such save is only counted; the opener and its follow-up start with the second.
        if (commstate.savecount++ > 0) {
            int32_t b = rnd(5) ? CUE::crosssaves : CUE::greatsave;
            if ((r = COMM_saycuethen(r, b, CUE::save, CUE::crosssavesafter, k)) == 1)
                return;
        }
    }
    switch (c) {
    case 0:
        COMM_addrating(k, 2);
        COMM_saycueor(0, rnd(4) ? CUE::savecatch : CUE::savecatch2, CUE::save, k);
        break;
    case 1:
        COMM_addrating(k, 2);
        tell(rnd(5) ? CUE::save : CUE::greatsave, CUE::saveafter);
        break;
    case 2:
        COMM_addrating(k, 2);
        tell(CUE::greatsave, CUE::saveafter);
        break;
    default:
        tell(CUE::save, CUE::saveafter);
        COMM_addrating(k, 2);
        break;
    }
}

void COMM_ongoal(MATCHPLAYER* k, MATCHPLAYER* p)
{
    if (!valid(k) || !valid(p))
        return;
    COMMSTATE& s = commstate;
    // Starts the wait after which scorelines reads out the new score. It is set for own goals too,
    // since it comes before they are told apart.
    s.commflags |= CF_SCORECHANGED;
    s.lastgoal = now();
    const int32_t t = teamof(p);
    // Scorer and beaten keeper in one team means an own goal. It costs 6 rating points, and no
    // other goal remark applies.
    if (sameteam(k, p)) {
        code23(4, p);
        COMM_addrating(p, -6);
        goalremark(0, CUE::owngoal, CUE::owngoalafter, p);
        return;
    }
    code23(5, p);
    const BALLSTATE& b = ballstate;
    if (take(p, 12)) {
        COMM_addrating(p, 5);
        if (octdist(b.landing, k->mover.pos) > pitch.areawidth / 2) {
            goalremark(0, CUE::penaltyawayfromkeeper, CUE::penaltygoalafter, p);
        } else {
            // Kept as given: the keeper never stands at z 0 or 1, so 307.
            int32_t cue = CUE::penaltynearkeeper;
            if (k->mover.pos.z == 1)
                cue = b.landing.x < k->mover.pos.x ? CUE::penaltyoneside : CUE::penaltyotherside;
            else if (k->mover.pos.z == 0)
                cue = b.landing.x > k->mover.pos.x ? CUE::penaltyoneside : CUE::penaltyotherside;
            goalremark(0, cue, CUE::penaltygoalafter, p);
        }
        return;
    }
    if (take(p, 17) || ((take(p, 16) || take(p, 15)) && COMM_recentplayerevent(2, p) == 17)) {
        COMM_addrating(p, 6);
        if (rnd(8))
            strikeremark(0, p);
        else
            goalremark(0, CUE::goalfrompass, CUE::goalsetmoveafter, p);
        return;
    }
    if (take(p, 11)) {
        COMM_addrating(p, 6);
        if (rnd(4))
            strikeremark(0, p);
        else
            goalremark(0, CUE::goalfromsetpiece, CUE::goalafter, p);
        return;
    }
    // Works as in COMM_onsave: each test may open or go on with the remark. If goalfrompass was
    // said and its follow-up blocked, r is 2, and a later call that names another opener stays
    // silent unless plain goal was the one said.
    int32_t r = 0;
    if (take(p, 18)) {
        COMM_addrating(p, 6);
        if (rnd(8)) {
            strikeremark(0, p);
            return;
        }
        if ((r = goalremark(0, CUE::goalfrompass, CUE::goalcrossfieldafter, p)) == 1)
            return;
    }
    if (take(p, 7)) {
        COMM_addrating(p, 7);
        if (rnd(8)) {
            strikeremark(r, p);
            return;
        }
        if (COMM_recentplayerevent(2, p) == 18 && (r = goalremark(r, CUE::goal, CUE::divingheadercrossafter, p)) == 1)
            return;
        if ((r = goalremark(r, CUE::divingheadergoal, CUE::divingheaderafter, p)) == 1)
            return;
    }
    const int32_t length = pitch.length;
    // A quarter less an eighth of the length leaves about an eighth on either side of the halfway
    // line, so this is a goal from around the middle.
    if (absval(p->mover.pos.z) < length / 4 - length / 8 && commphase >= 1 && matchstats.goalcount != 0) {
        COMM_addrating(p, 7);
        if ((r = goalremark(r, CUE::goal, CUE::goalcentralafter, p)) == 1)
            return;
    }
    if (t == 0 && matchstats.score[0] == 1 && matchstats.score[1] == 0 && rnd(1)) {
        COMM_addrating(p, 6);
        goalremark(r, CUE::firstgoalhome, CUE::goalafter, p);
        return;
    }
    if (b.prevspeed < 10 && octdist(b.landing, k->mover.pos) < 160) {
        COMM_addrating(p, 1);
        if ((r = goalremark(r, CUE::goaltrickle, CUE::goaltrickleafter, p)) == 1)
            return;
    }
    if (keeper.savetype == 1 || keeper.savetype == 5) {
        COMM_addrating(p, 7);
        if (rnd(4))
            strikeremark(r, p);
        else
            goalremark(r, CUE::goaltopcorner, CUE::goalafter, p);
        return;
    }
    // The score must already include this goal when the handler is called: level now means that
    // the scorer has just equalised, and the test for 1-0 above relies on the same order.
    if (level()) {
        COMM_addrating(p, 5);
        if (commphase >= 2 && (r = goalremark(r, CUE::goal, CUE::equaliserlateafter, p)) == 1)
            return;
        if (rnd(3) && commphase >= 1)
            goalremark(r, CUE::equaliser, CUE::equaliserafter, p);
        else
            goalremark(r, CUE::equaliser, CUE::goalafter, p);
        return;
    }
    if (lead(t) > 0) {
        COMM_addrating(p, 6);
        // The special remark and the one for ten men share one flag, so a match gets one of them
        // at most, and after that the goals that give a lead use the ordinary cue.
        if ((matchsetup.side[t].contextflags & 16) && COMM_cuecount(CUE::goalspecial) == 0 &&
            !(s.commflags & CF_SPECIALGOAL)) {
            s.commflags |= CF_SPECIALGOAL;
            goalremark(r, CUE::goalspecial, CUE::goalafter, p);
            return;
        }
        if (matchteams[t].count == 10 && !(s.commflags & CF_SPECIALGOAL)) {
            s.commflags |= CF_SPECIALGOAL;
            goalremark(r, CUE::goaltenmen, CUE::goalafter, p);
        } else {
            goalremark(r, CUE::goalahead, CUE::goalafter, p);
        }
        return;
    }
    // Level scores and leads have returned above, so from here on the scorer's side is still
    // behind.
    if (statword16(p, PS_GOALS) == 3) {
        COMM_addrating(p, 6);
        if ((r = goalremark(r, CUE::hattrick, CUE::hattrickafter, p)) == 1)
            return;
    }
    // Three goals in the match are enough half the time and four each time; the scorer's side must
    // have just this one.
    if (matchstats.goalcount >= 3 + rnd(1) && score(t) == 1 && commphase >= 2) {
        COMM_addrating(p, 5);
        if ((r = goalremark(r, CUE::goal, CUE::consolationafter, p)) == 1)
            return;
    }
    if (take(p, 20)) {
        COMM_addrating(p, 6);
        if (rnd(5))
            strikeremark(r, p);
        else
            goalremark(r, CUE::goalafterrun, CUE::goalafter, p);
        return;
    }
    if (take(p, 19)) {
        COMM_addrating(p, 5);
        goalremark(r, CUE::goalfromforwardpass, CUE::goalafter, p);
        return;
    }
    if (take(p, 16)) {
        COMM_addrating(p, 6);
        if ((r = goalremark(r, CUE::goalfromshot, CUE::goalafter, p)) == 1)
            return;
    }
    COMM_addrating(p, 5);
    goalremark(r, CUE::goal, CUE::goalafter, p);
}

void COMM_onshotwide(MATCHPLAYER* p, int32_t v)
{
    if (!valid(p) || pitch.venue == VENUE_INDOOR)
        return;
    if (ownthird(p)) {
        COMM_saycue(CUE::shotfromownthird, p);
        return;
    }
    if (missscoreremark(p))
        return;
    // Walks through the eight variants in order, and the mask brings the counter back from 7 to 0.
    // Shots that returned earlier do not move it on.
    int32_t w = WIDEVARIANT[hs.widecounter];
    hs.widecounter = (hs.widecounter + 1) & 7;
    switch (w) {
    case 0:
        COMM_saycueor(0, CUE::shotwide, CUE::miss, p);
        break;
    case 1: {
        int32_t b = rnd(3) ? CUE::shotwideopener : CUE::shotwideopener2;
        COMM_saycueor(0, b, CUE::shotwide, p);
        break;
    }
    case 2:
        COMM_saycueor(0, CUE::missed, CUE::shotwide, p);
        break;
    default:
        // The low byte of v picks the wording; values other than 0 and 1 leave this variant
        // silent.
        if ((v & 0xFF) == 0)
            COMM_saycuethen(0, CUE::shotwidelow, CUE::shotwide, CUE::shotwidelowafter, p);
        else if ((v & 0xFF) == 1)
            COMM_saycuethen(0, CUE::shotwidekind, CUE::shotwide, CUE::shotwidekindafter, p);
        break;
    }
}

void COMM_onshotfinish()
{
    MATCHPLAYER* p = ballstate.lasttoucher;
    if (!valid(p) || pitch.venue == VENUE_INDOOR)
        return;
    const BALLSTATE& b = ballstate;
    const PITCH& f = pitch;
    if (absval(b.outpos.x) <= f.halfboxwidth && attackthird(p))
        crowd(6);
    // The ball is out when it has passed the line by more than its radius, that is, as a whole.
    const bool overgoalline = absval(b.pos.z) > f.halflength + b.radius;
    const bool out = absval(b.pos.x) > f.halfwidth + b.radius || overgoalline;
    // A defender putting the ball out from his own third was clearing it, not shooting, so the
    // whole chain of clearance remarks ends with a return and no miss is spoken of.
    if (defender(p) && ownthird(p) && out) {
        if (take(p, 9)) {
            COMM_saycue(CUE::longballforward, p);
        } else if (overgoalline) {
            int32_t before = commstate.linecount++;
            COMM_saycue(before > 0 && rnd(1) ? CUE::clearedoverlineagain : CUE::clearedoverline, p);
        } else if (take(p, 6) && b.apex > 176 && octdist(p->mover.pos, b.pos) > f.length / 8) {
            commstate.longballs += 1;
            if (commstate.longballs > 1) {
                if (rnd(16) && territoryremark(p))
                    return;
                COMM_saycueor(0, CUE::longball, CUE::longball2, p);
            }
        } else if (take(p, 5) && f.length / 4 < b.kick.length && p->line != 4) {
            if (rnd(16) && territoryremark(p))
                return;
            COMM_saycue(CUE::longclearance, p);
        } else {
            if (rnd(4) && territoryremark(p))
                return;
            COMM_saycue(CUE::safeclearance, p);
        }
        return;
    }
    if (take(p, 12)) {
        if (!missscoreremark(p))
            COMM_saycue(CUE::penaltymissed, p);
        return;
    }
    // Half the time a shot remark still waiting in the delay slot is left to speak for itself. Any
    // cue said here would cancel it.
    if (rnd(8) && (commstate.commflags & CF_DELAYED)) {
        if (take(p, 16) || take(p, 15))
            return;
    }
    if (opponentshalf(p) && inbox(p)) {
        if (missscoreremark(p))
            return;
        if (rnd(2))
            COMM_saycue(CUE::closemiss, p);
        else if (score(teamof(p)) == 0)
            COMM_saycuethen(0, CUE::closemiss2, CUE::miss, CUE::closemissnogoalsafter, p);
        else
            COMM_saycueor(0, CUE::closemiss2, CUE::miss, p);
        return;
    }
    if (!attackthird(p))
        return;
    const int32_t x = absval(b.outpos.x), z = absval(b.outpos.z);
    // An unknown venue falls back to entry 0, since the two width tables have entries 0 to 6 only.
    const int32_t venue = matchsetup.venue >= 0 && matchsetup.venue <= 6 ? matchsetup.venue : 0;
    const bool beyond = z > f.halflength + b.radius;
    // Between the posts, beyond the line and with a highest point over the bar: the ball went
    // over. The tests further down then deal with balls outside the post.
    if (x < f.halfgoalwidth && b.apex > f.barheight && beyond) {
        int32_t last = recent(p);
        if (last == 7 || last == 8)
            COMM_saycuethen(0, CUE::overbaropener, CUE::miss, CUE::overbarafter, p);
        else
            COMM_saycue(CUE::overbar, p);
        return;
    }
    if (x < f.halfgoalwidth + WIDENEAR[venue] && beyond) {
        COMM_saycue(CUE::justwide, p);
        return;
    }
    if (x < f.halfgoalwidth + WIDEFAR[venue] && beyond) {
        int32_t first = rnd(3) ? CUE::wideofpost : CUE::closemiss;
        COMM_saycueor(0, first, CUE::miss, p);
    }
}

// --- restarts, periods and results --------------------------------------

namespace {

int32_t discipline(const MATCHPLAYER* p)
{
    if (!p->attrs)
        return 0;
    // Two bytes, low byte first, as flags. COMM_onfoulrestart tests bit value 2 for a repeat
    // offender and 4 to choose the second-yellow wording.
    return p->attrs[PS_DISCIPLINE] | (p->attrs[PS_DISCIPLINE + 1] << 8);
}

// Cards in the match's card log: red and yellow counts.
void cardsinlog(int32_t* red, int32_t* yellow)
{
    *red = *yellow = 0;
    // The count can go beyond the number of entries the log holds, so the loop stops at whichever
    // is smaller.
    int32_t n = matchstats.cardcount < CARDLOG_SIZE ? matchstats.cardcount : CARDLOG_SIZE;
    for (int32_t i = 0; i < n; ++i)
        (matchstats.cardlog[i][0] & 2 ? *red : *yellow) += 1;
}

void extratimeremark()
{
    auto busy = [](int32_t t) { return teamword(t, TS::saves) > 2 || teamword(t, TS::shots) > 2; };
    if (busy(0) && busy(1))
        COMM_saycue(CUE::evenlymatched, nullptr);
    if (rnd(2) && COMM_cuecount(CUE::extratime) == 0)
        situationspeak(CUE::extratime);
    COMM_saycuescore(CUE::scoreline, matchstats.score[0], matchstats.score[1]);
}

void winnerremark()
{
    // Only hands the line over; every way on from here, COMM_sayresult included, makes the speak
    // call that follows it.
    situation(CUE::fulltime);
    if (rnd(5) == 0 || level()) {
        COMM_sayresult();
        return;
    }
    const int32_t w = lead(0) > 0 ? 0 : 1;
    if (matchclock.periodkind == PERIOD_EXTRATIME) {
        if (rnd(5)) {
            situationspeak(CUE::extratimewinner);
        } else {
            speak();
            COMM_saycue(CUE::extratimewinnerteam, teamfirst(w));
        }
    } else {
        speak();
        COMM_saycue(CUE::winnerteam, teamfirst(w));
    }
}

} // namespace

void COMM_onfoulrestart()
{
    code23(1);
    const FOULRECORD& f = foulrecord;
    MATCHPLAYER* u = f.culprit;
    MATCHPLAYER* v = f.victim;
    if (!valid(u))
        return;
    const int32_t flags = discipline(u);
    if (take(u, 3) && (flags & 2)) {
        COMM_saycueor(1, CUE::repeatoffender, CUE::repeatoffender2, nullptr);
        return;
    }
    // The follow-up for the card remarks. It is narrowed to a foul in the victim's own third only
    // without a penalty, a card or kind 2, and only until that one has been offered.
    int32_t d = CUE::foulafter;
    if (!f.penalty) {
        if (f.kind == 2 && f.card == 0) {
            COMM_saycuethen(0, CUE::obstruction, CUE::obstruction, CUE::obstructionafter, u);
            return;
        }
        if (valid(v) && ownthird(v) && f.card == 0 && f.kind != 2 && COMM_cuecount(CUE::foulindefenceafter) == 0)
            d = CUE::foulindefenceafter;
    }
    if (f.card == 1) {
        code23(14, u);
        if (!(flags & 4)) {
            if (absval(lead(0)) <= 1 && lateperiod()) {
                COMM_saycuethen(0, CUE::yellowcard, CUE::yellowcard, CUE::yellowcardlateafter, u);
            } else {
                int32_t b = rnd(3) ? CUE::yellowcard : CUE::freekickgiven;
                COMM_saycuethen(0, b, CUE::yellowcard, d, u);
            }
        } else {
            int32_t b = rnd(7) ? CUE::secondyellow : CUE::anothercard;
            COMM_saycuethen(0, b, CUE::secondyellow, d, u);
        }
        return;
    }
    if (f.card == 2) {
        code23(10, u);
        // A full side of eleven gets remarks that fit the score: a big lead, an open match or a
        // level one late on. With fewer men the wording may speak of another card.
        if (u->team->count == 11) {
            int32_t diff = lead(teamof(u));
            if (diff > 5 || (diff > 2 && lateperiod()))
                COMM_saycuethen(0, CUE::redcard, CUE::redcard, CUE::redcardleadafter, u);
            else if (!level() || !lateperiod())
                COMM_saycueor(0, CUE::redcard2, CUE::redcard, u);
            else
                COMM_saycuethen(0, CUE::redcard, CUE::redcard,
                                rnd(1) ? CUE::redcardlevelafter2 : CUE::redcardlevelafter, u);
        } else {
            int32_t b = rnd(3) ? CUE::redcard : CUE::anothercard;
            COMM_saycuethen(0, b, CUE::redcard, d, u);
        }
        return;
    }
    if (f.penalty && matchsetup.bookings == 2)
        return;
    COMM_saycue(CUE::freekickgiven, u);
}

void COMM_onfoulrestartextra()
{
    code23(9);
    const FOULRECORD& f = foulrecord;
    MATCHPLAYER* u = f.culprit;
    if (!valid(u))
        return;
    int32_t r = 0;
    if (lateperiod()) {
        if (level()) {
            int32_t b = rnd(1) ? CUE::foullevellate : CUE::foullevellate2;
            COMM_saycueor(0, b, CUE::culprit, u);
            return;
        }
        // rnd(1) | 2 gives 2 or 3, so a three-goal difference passes half the time and four or
        // more each time. If the follow-up fails, r is 2 and the last call below does not name the
        // culprit again.
        if ((rnd(1) | 2) < absval(lead(0))) {
            if ((r = COMM_saycuethen(0, CUE::culprit, CUE::culprit, CUE::culpritlateafter, u)) == 1)
                return;
        }
    }
    if (take(u, 3)) {
        int32_t b = CUE::repeatoffender3;
        if (rnd(3))
            b = rnd(1) ? CUE::repeatoffender : CUE::repeatoffender2;
        COMM_saycueor(0, b, CUE::culprit, u);
        return;
    }
    int32_t e;
    if (f.kind == 2 || (f.kind == 1 && rnd(4)))
        e = CUE::foulseriousafter;
    else
        e = rnd(8) ? CUE::foulafter2 : CUE::foulafter3;
    COMM_saycuethen(r, CUE::culprit, CUE::culprit, e, u);
}

void COMM_onoffside(MATCHPLAYER* p)
{
    code23(8, p);
    if (!valid(p))
        return;
    const MATCHPLAYER* last = p->team->other ? p->team->other->lastdefender : nullptr;
    // The distance along the pitch between the player and the last defender. Over 112 may be
    // called clear, under 80 close, each half the time; from 80 to 112 it gets the plain
    // follow-up. Without a last defender the distance is 0, which counts as close.
    int32_t a = last ? absval(p->mover.pos.z - last->mover.pos.z) : 0;
    int32_t e = CUE::offsideafter;
    if (a > 112 && rnd(1))
        e = CUE::offsideclearafter;
    else if (a < 80 && rnd(1))
        e = CUE::offsidecloseafter;
    COMM_saycuethen(0, CUE::offside, CUE::offside, e, p);
}

void COMM_onthrowin(MATCHPLAYER* p)
{
    code23(11, p);
    if (!valid(p))
        return;
    int32_t z = absval(ballstate.restartspot.z);
    // Deep means nearer the goal line than the depth of the goal area. The second test takes
    // throws from the middle half, and half of those still get the plain cue.
    if (pitch.halflength - pitch.areadepth < z && !ownthird(p))
        COMM_saycue(CUE::throwindeep, nullptr);
    else if (z < pitch.halflength / 2 && rnd(1) && !ownthird(p))
        COMM_saycue(CUE::throwinforward, nullptr);
    else
        COMM_saycueor(5, CUE::throwin, CUE::throwin2, p);
}

void COMM_onfreekick(MATCHPLAYER* p)
{
    static constexpr int32_t MOODREACH[5] = {48, 96, 192, 384, 576};
    if (!valid(p))
        return;
    int32_t mood = p->team->mood >= 0 && p->team->mood <= 4 ? p->team->mood : 0;
    // The mood widens the zone from which a free kick counts as in range. Mood 2 adds 192 to the
    // half width of the box and takes 192 off the box line, while a mood outside 0 to 4 is treated
    // as 0.
    int32_t d = MOODREACH[mood];
    const SIMPOINT& s = ballstate.restartspot;
    if (absval(s.x) < d + pitch.halfboxwidth && pitch.boxline - d < absval(s.z) && attackthird(p))
        COMM_saycue(CUE::freekickinrange, p);
    else if (lead(teamof(p) ^ 1) >= rnd(3) + 2)
        COMM_saycue(CUE::upagainstit, nullptr);
}

void COMM_onsetpiecekick(MATCHPLAYER* p)
{
    crowd(3);
    COMM_logplayerevent(p, PLAYEREVENT_SETPIECEKICKED, nullptr);
    // Set before the cue and held until mutetracking sees another player with the ball.
    commstate.logmute = 2;
    COMM_saycue(CUE::setpiecekicked, p);
}

void COMM_oncornerkick(MATCHPLAYER* p)
{
    commstate.logmute = 1;
    COMM_saycueor(1, CUE::cornertaken, CUE::cornertaken, p);
}

void COMM_onpenaltyrunup(MATCHPLAYER* p)
{
    commstate.logmute = 3;
    COMM_saycue(lateperiod() && level() ? CUE::penaltylevellate : CUE::penaltyrunup, p);
}

void COMM_onshootout(MATCHPLAYER* p)
{
    if (!valid(p))
        return;
    const SHOOTOUT& s = matchstats.shootout;
    const int32_t t = teamof(p);
    if (s.pairs == 0) {
        if (COMM_cuecount(CUE::shootoutfirst) == 0)
            COMM_saycue(CUE::shootoutfirst, p);
        return;
    }
    MATCHPLAYER* otherkeeper = p->team->other ? TEAM_getkeeper(p->team->other) : nullptr;
    // The two deciding situations come before the score and pair remarks and end the handler. Half
    // the time the remark is about the opposing keeper instead of the kicker.
    if (s.flags & 2) {
        if (rnd(1))
            COMM_saycue(CUE::shootoutcanwin, p);
        else
            COMM_saycue(CUE::shootoutcanwinkeeper, otherkeeper);
        return;
    }
    if (s.flags & 4) {
        if (rnd(1))
            COMM_saycue(CUE::shootoutmustscore, p);
        else
            COMM_saycue(CUE::shootoutmustscorekeeper, otherkeeper);
        return;
    }
    // From the third pair on the score may be read each time, at the second half the time, as long
    // as this team has more than one kick left.
    if (rnd(1) + 1 < s.pairs && s.kicksleft[t] > 1)
        COMM_saycuescore(CUE::shootoutscore, s.goals[0], s.goals[1]);
    // The bounds keep the index within the ten pair remarks, each of which is tried only until it
    // has been offered once.
    if (s.pairs < 10 && s.pairs >= 0 && rnd(3)) {
        int32_t c = PAIRCUE[s.pairs];
        if (COMM_cuecount(c) == 0)
            COMM_saycue(c, p);
    }
}

void COMM_onplayerleaves(MATCHPLAYER* p)
{
    if (!valid(p))
        return;
    const int32_t t = teamof(p), o = t ^ 1;
    int32_t& left = commstate.leftcount[t];
    // Ordinal remarks for the second and third man to leave are made only at this setting;
    // otherwise just the first is singled out.
    const bool limited = matchsetup.skill == 2;
    if (left == 0 || keeperslot(p) || rnd(2)) {
        if (keeperslot(p))
            COMM_saycueor(0, CUE::keeperleaves, CUE::playerleaves, p);
        else if (left == 0)
            COMM_saycueor(0, CUE::firstleaves, CUE::playerleaves, p);
        else if (limited && left == 1)
            COMM_saycueor(0, CUE::secondsubleaves, CUE::playerleaves, p);
        else if (limited && left == 2)
            COMM_saycueor(0, CUE::thirdsubleaves, CUE::playerleaves, p);
        else
            COMM_saycue(CUE::playerleaves, p);
        if (lead(o) > 2 && !keeperslot(p) && COMM_cuecount(CUE::leavesbehind) == 0)
            COMM_saycue(CUE::leavesbehind, nullptr);
    } else {
        COMM_saycue(CUE::playerleaves, p);
        if (lead(o) > 2 && COMM_cuecount(CUE::leavesbehind) == 0)
            COMM_saycue(CUE::leavesbehind, nullptr);
        else if (limited && left == 1)
            COMM_saycue(CUE::secondsub, nullptr);
        else if (limited && left == 2)
            COMM_saycue(CUE::thirdsub, nullptr);
    }
    // Raised last, because the tests above read it as the number who left before this player.
    left += 1;
}

void COMM_ontimeup()
{
    code23(7);
    // The threshold is 11 to 14, so 12 added seconds pass one time in four and 15 each time.
    if (rnd(3) + 11 < matchclock.addedseconds && commphase == 3)
        COMM_saycue(CUE::addedtime, nullptr);
}

void COMM_onkickoff()
{
    commstate.passchain = 0;
    COMM_clearplayerlog();
    if (matchclock.periodindex == 2)
        situationspeak(CUE::secondhalf);
    if (matchclock.periodkind == PERIOD_SHOOTOUT) {
        if (rnd(3) && COMM_cuecount(CUE::shootoutstart) == 0)
            situationspeak(CUE::shootoutstart);
        else
            situationspeak(CUE::shootoutstart2);
    }
}

void COMM_sayintro(int32_t a, int32_t shortform)
{
    if (matchsetup.venue == VENUE_INDOOR || matchsetup.gametype == GAME_PRACTICE)
        return;
    if ((matchsetup.side[0].contextflags | matchsetup.side[1].contextflags) & 16)
        situation(rnd(3) ? CUE::introspecial : CUE::introspecial2);
    else
        situation(rnd(2) ? CUE::intro : CUE::intro2);
    if (shortform) {
        static constexpr int32_t DAY[3] = {363, 356, 359};
        // Values of a outside 0 to 2 leave the day line out instead of reading past the table.
        if (a >= 0 && a < 3)
            situation(DAY[a]);
        situationspeak(CUE::introshortend);
        return;
    }
    static constexpr int32_t DAY[3] = {362, 355, 358};
    if (a >= 0 && a < 3)
        situation(DAY[a]);
    if (COMM_comparematchstats(0) != COMM_comparematchstats(1))
        situationspeak(CUE::introunequal);
    if (matchsetup.gametype != GAME_FRIENDLY)
        situationspeak(CUE::introcompetition);
    situationspeak(CUE::introend);
}

void COMM_onperiodend()
{
    const MATCHCLOCK& c = matchclock;
    if (c.periodkind == PERIOD_EXTRATIME)
        code23(13);
    const int32_t d = absval(lead(0));
    switch (c.periodindex) {
    case 0: {
        if (rnd(7) == 0) {
            COMM_saycuescore(CUE::halftimescore, matchstats.score[0], matchstats.score[1]);
            return;
        }
        situation(CUE::halftime);
        int32_t red, yellow;
        // The order of the tests below sorts the scores. A lead of three, a close score with over
        // two goals, a level score and a goalless one come first, which leaves leads such as 1-0
        // and 2-0 for the card and the plain remarks.
        cardsinlog(&red, &yellow);
        if (d >= 3)
            situationspeak(CUE::halftimerout);
        else if (matchstats.goalcount > 2 && d == 1)
            situationspeak(CUE::halftimeclose);
        else if (d == 0 && matchstats.goalcount > 0)
            situationspeak(CUE::halftimelevel);
        else if (matchstats.goalcount == 0)
            situationspeak(CUE::halftimegoalless);
        else if (matchstats.cardcount >= 2 && yellow >= 2 && commstate.tacklecount > 2)
            situationspeak(CUE::halftimefeisty);
        else
            situationspeak(CUE::halftimeplain);
        break;
    }
    case 1:
        if (!level()) {
            situation(CUE::fulltime);
            COMM_sayresult();
        } else if (((matchsetup.side[0].contextflags | matchsetup.side[1].contextflags) & 4) ||
                   matchsetup.levelrule == 0) {
            situationspeak(CUE::fulltime);
        } else if (matchsetup.gametype == GAME_FRIENDLY || matchsetup.gametype == GAME_PLAYOFF) {
            extratimeremark();
            situationspeak(CUE::fulltime);
        } else if (matchsetup.gametype == GAME_SEASON || matchsetup.gametype == GAME_TOURNAMENT) {
            situationspeak(CUE::fulltime);
        }
        break;
    case 2:
        if (!level())
            winnerremark();
        else
            extratimeremark();
        break;
    case 3:
        if (!level()) {
            winnerremark();
        } else {
            extratimeremark();
            situationspeak(CUE::shootoutstart);
        }
        break;
    case 4:
        if (rnd(7) == 0)
            COMM_sayresult();
        else
            situationspeak(CUE::shootoutend);
        break;
    default:
        break;
    }
}

void COMM_sayresult()
{
    const int32_t diff = lead(0);
    if (diff == 0)
        code23(3);
    else
        code23(matchteams[diff > 0 ? 0 : 1].humans ? 16 : 15);
    if (absval(diff) <= 1 && teamword(0, TS::saves) > 3 && teamword(1, TS::saves) > 3) {
        situationspeak(CUE::resultclose);
        return;
    }
    int32_t red, yellow;
    cardsinlog(&red, &yellow);
    if (matchstats.goalcount <= 2 && matchstats.cardcount > 2 && red > 0 && yellow > 0) {
        situationspeak(CUE::resultbadtempered);
        return;
    }
    // A favourite is a side in class 0 of COMM_comparematchstats whose attribute mean is above 12.
    // Both sides can be favourites, and then neither defeat is called an upset.
    auto favourite = [](int32_t s) { return COMM_comparematchstats(s) == 0 && COMM_teamattributemean2(s) > 12; };
    for (int32_t s = 0; s < 2; ++s) {
        if (!favourite(s))
            continue;
        int32_t l = lead(s);
        if (l >= 3) {
            situationspeak(CUE::resultrout);
            return;
        }
        if (l > 0) {
            situationspeak(CUE::resultfavouritewon);
            return;
        }
        // With side 0 the only favourite and the score 1-2, its lead is -1 and side 1 fails the
        // test, so the upset line is chosen. A favourite that drew falls through to the general
        // lines.
        if (l < 0 && !favourite(s ^ 1)) {
            situationspeak(rnd(1) ? CUE::resultupset : CUE::resultupset2);
            return;
        }
    }
    if (absval(diff) >= 3) {
        situationspeak(CUE::resultrout);
        return;
    }
    if (rnd(2)) {
        situationspeak(CUE::result);
        return;
    }
    for (int32_t s = 0; s < 2; ++s)
        if ((matchsetup.side[s].contextflags & 2) && lead(s) < 0) {
            speak();
            COMM_saycue(CUE::resultloser, teamfirst(s));
            return;
        }
    situationspeak(CUE::result);
}

// --- chatter ----------------------------------------------------------------

namespace {

void possessionchatter()
{
    MATCHSTATE& m = matchstate;
    MATCHCLOCK& c = matchclock;
    COMMSTATE& s = commstate;
    if (m.phase != PHASE_INPLAY) {
        // Forgetting both owners when play stops means that a restart is not taken for a pass or
        // for a ball won back.
        m.prevowner = nullptr;
        m.looseowner = nullptr;
        return;
    }
    MATCHPLAYER* o = m.owner;
    const int32_t n = c.steps;
    if (o == m.prevowner) {
        c.ownerticks += n;
    } else {
        // ownerticks also runs while nobody has the ball, so at this point it holds how long the
        // ball was loose. A player with 90 run ticks who recovers it after 10 goes on from 100,
        // which is why runticks is worked out before ownerticks is set anew below.
        if (o) {
            if (m.prevowner) {
                m.looseowner = m.prevowner;
                c.runticks = 0;
            } else if (o == m.looseowner) {
                // He won back the ball he just lost: his run goes on.
                c.runticks = c.ownerticks + c.runticks;
            } else {
                c.runticks = 0;
            }
            if (now() - s.lastsay > POSSESSIONGAP[zone()][rnd(3)] && o != s.lastsubject)
                name(o);
        } else {
            m.looseowner = m.prevowner;
        }
        // A new possession allows a new run remark, even for the player who had the last one.
        hs.dribbler = nullptr;
        m.prevowner = o;
        hs.markerstate = 0;
        c.ownerticks = n;
    }
    if (o) {
        if (!valid(o))
            return;
        if (o->mover.velocity.length > 65536)
            c.runticks += n;
        if (attackthird(o)) {
            if (MATCHPLAYER* mk = nearestopponent(o)) {
                if (mk != hs.marker) {
                    hs.marker = mk;
                    hs.markerstate = 0;
                }
                // Follows one marker past which the owner may run. Owner at 900 and marker at 950
                // from the halfway line sets the state to 1; owner at 1010 and marker at 960 is 50
                // beyond him, over the limit of 48, and the remark is made. A marker 288 or more
                // from the ball starts it over.
                if (mk->mover.toball.length >= 288) {
                    hs.markerstate = 0;
                } else if (hs.markerstate == 0) {
                    if (absval(o->mover.pos.z) < absval(mk->mover.pos.z))
                        hs.markerstate = 1;
                } else if (absval(o->mover.pos.z) - absval(mk->mover.pos.z) > 48) {
                    COMM_saycue(CUE::beatsman, o);
                    hs.markerstate = 0;
                }
            }
        }
        if (c.runticks > 180 && c.runticks < 240 && o != hs.dribbler && !keeperslot(o) && c.periodseconds > 15 &&
            !ownthird(o)) {
            // Set before the quiet test, so a run that comes too soon after other speech is logged
            // but gets no remark later in the same possession.
            hs.dribbler = o;
            COMM_logplayerevent(o, PLAYEREVENT_RUN, nullptr);
            if (COMM_recentlyspoke())
                return;
            int32_t z = zone();
            if ((z == 1 && rnd(3)) || (z == 0 && rnd(7))) {
                // Calls the hook directly and so passes over the minimum time between names, but
                // it still records the player as the last subject.
                matchhooks.sayname(teamof(o), o->index, 1);
                s.lastsubject = o;
                s.lastname = now();
                return;
            }
            if (o->mover.velocity.length <= 131072 || o->mover.toball.length >= 64)
                COMM_saycue(CUE::run, o);
            else if (commphase > 1 && o == COMM_bestplayer() && rnd(1))
                COMM_saycuethen(0, CUE::runopener, CUE::run, CUE::starplayerafter, o);
            else
                COMM_saycueor(0, CUE::runopener, CUE::run, o);
        }
        return;
    }
    // Counts only while the ball is at a height of 7 or less. A higher ball sets the count back to
    // 0, so a long flight does not look like a loose ball to COMM_onreceive.
    if (ballstate.pos.y > 7)
        s.looseticks = 0;
    else
        s.looseticks += uint32_t(n);
    if ((s.commflags & CF_KICKED) && ballstate.ontarget) {
        s.commflags &= uint8_t(~CF_KICKED);
        if (valid(s.lastkicker))
            shotremark(s.lastkicker);
    }
}

// For a positive margin at most one side can qualify; -1 means that neither does.
int32_t leader(int32_t by)
{
    if (lead(0) >= by)
        return 0;
    if (lead(1) >= by)
        return 1;
    return -1;
}

void settimechatter()
{
    COMMSTATE& s = commstate;
    const MATCHCLOCK& c = matchclock;
    // These remarks follow on other speech: they need something said within the last 180 ticks and
    // the ball in the middle half.
    if (now() - s.lastsay > 180 || absval(ballstate.pos.z) > pitch.halflength / 2)
        return;
    if (now() - s.lastscoreline <= SCORELINEGAP[rnd(3)])
        return;
    // The wait is used up here whether or not a remark is found below, so the tests further down
    // are tried rarely, not at every tick.
    s.lastscoreline = now();
    const int32_t goals = matchstats.goalcount;
    if (commphase == 0) {
        uint32_t r1 = random(), r2 = random();
        // Both limits use the same random bits, so the window moves but stays 70 seconds wide: a
        // draw of 10 gives 100 to 170.
        int32_t lo = int32_t(r1 & 63) + 90, hi = int32_t(r1 & 63) + 160;
        if ((r2 & 1) && lo < c.periodseconds && c.periodseconds < hi &&
            (teamword(0, TS::shots) || teamword(1, TS::shots)) && COMM_cuecount(CUE::earlyshots) == 0)
            COMM_saycue(CUE::earlyshots, nullptr);
        return;
    }
    if (commphase == 3) {
        if (s.leftcount[0] == 0 && s.leftcount[1] == 0 && COMM_cuecount(CUE::fullstrength) == 0 && rnd(2))
            COMM_saycue(CUE::fullstrength, nullptr);
        return;
    }
    const int32_t ld = lead(0);
    const bool p1 = commphase == 1, p2 = commphase == 2;
    // Gives 30 to 89 seconds, drawn anew at each call.
    auto t = []() { return int32_t(random() % 60) + 30; };
    // The remarks below are tried in a fixed order, each held to its phase and to being unsaid,
    // and the first that fits ends the call. An earlier one therefore puts the later ones off
    // until the next wait is over.
    if (p1 && absval(ld) == 1 && c.periodlength - c.periodseconds < t() && COMM_cuecount(CUE::trailingbyone) == 0) {
        COMM_saycue(CUE::trailingbyone, teamfirst(ld > 0 ? 1 : 0));
        return;
    }
    if (p1 && goals == 0 && COMM_cuecount(CUE::nogoalsyet) == 0 && c.periodlength > 480) {
        COMM_saycue(CUE::nogoalsyet, nullptr);
        return;
    }
    if (p1 && goals == 0 && teamword(0, TS::saves) <= 2 && teamword(1, TS::saves) <= 2 &&
        COMM_cuecount(CUE::keepersquiet) == 0) {
        int32_t team = rnd(1) ? 0 : 1;
        COMM_saycue(CUE::keepersquiet, TEAM_getkeeper(&matchteams[team]));
        return;
    }
    if (p1 && ld == 0 && COMM_cuecount(CUE::evenlymatched) == 0) {
        COMM_saycue(CUE::evenlymatched, nullptr);
        return;
    }
    if (p1 && COMM_cuecount(CUE::leadingbytwo) == 0 && leader(2) >= 0) {
        COMM_saycue(CUE::leadingbytwo, teamfirst(leader(2)));
        return;
    }
    if ((p1 || p2) && COMM_cuecount(CUE::leadingbyfour) == 0 && leader(4) >= 0) {
        COMM_saycue(CUE::leadingbyfour, teamfirst(leader(4)));
        return;
    }
    // The unsigned comparison makes a moment past the middle of the period a huge number, so the
    // test holds only in the last seconds before it.
    if (p2 && COMM_cuecount(CUE::trailingsecondhalf) == 0 &&
        uint32_t(c.periodlength / 2 - c.periodseconds) < uint32_t(t()) && (absval(ld) == 2 || absval(ld) == 3)) {
        COMM_saycue(CUE::trailingsecondhalf, teamfirst(ld > 0 ? 1 : 0));
        return;
    }
    if ((p1 || p2) && s.tacklecount < 2 && matchstats.cardcount == 0 && COMM_cuecount(CUE::cleanmatch) == 0) {
        COMM_saycue(CUE::cleanmatch, nullptr);
        return;
    }
    if ((p1 || p2) && COMM_cuecount(CUE::pressureteam) == 0) {
        for (int32_t team = 0; team < 2; ++team) {
            if (teamword(team, TS::attackticks) > teamword(team ^ 1, TS::attackticks) &&
                teamword(team, TS::shots) > 3) {
                if (rnd(2))
                    COMM_saycue(rnd(4) ? CUE::pressure : CUE::pressure2, nullptr);
                else
                    COMM_saycue(CUE::pressureteam, teamfirst(team));
                return;
            }
        }
    }
    const bool h0 = matchteams[0].humans != 0, h1 = matchteams[1].humans != 0;
    // Needs exactly one side with human players, and that side at least three goals behind.
    if (h0 != h1 && lead(h0 ? 0 : 1) <= -3 && COMM_cuecount(CUE::humanstrailing) == 0)
        COMM_saycue(CUE::humanstrailing, nullptr);
}

void timechatter()
{
    if (commphase == 0 || commphase == 2)
        return;
    if (COMM_recentlyspoke() || absval(ballstate.pos.z) > pitch.halflength / 2)
        return;
    const MATCHCLOCK& c = matchclock;
    // Seconds left in the period. Once the clock has run over its length this wraps to a huge
    // number, which the next test turns away, so added time brings no remark from here.
    const uint32_t f = uint32_t(c.periodlength) - uint32_t(c.periodseconds);
    // The mask and the fixed bits give a limit between 320 and 383 seconds.
    if (!(f < ((random() & 63) | 320)))
        return;
    const bool goals = matchstats.goalcount != 0;
    if ((random() & 15) + 120 < f) {
        if (commphase == 1 && COMM_cuecount(CUE::minutesgone) == 0) {
            // The number handed over is in whole minutes, rounded down: 150 seconds left give 2.
            COMM_saycuenumber(CUE::minutesgone, int32_t(f / 60));
            return;
        }
        if (commphase == 3 && goals && COMM_cuecount(CUE::minutesleft) == 0) {
            COMM_saycuenumber(CUE::minutesleft, int32_t(f / 60));
            return;
        }
    }
    // The lower limit is 60 to 63, so this window is just a few seconds wide, and a remark blocked
    // throughout it is not made up for.
    if (((random() & 3) | 60) < f && f < 70) {
        if (commphase == 1 && COMM_cuecount(CUE::underway) == 0) {
            COMM_saycue(CUE::underway, nullptr);
            return;
        }
        if (commphase == 3 && goals && COMM_cuecount(CUE::timerunningout) == 0) {
            COMM_saycue(CUE::timerunningout, nullptr);
            return;
        }
    }
    // The limits are drawn as 15 to 22 and 55 to 62, so a moment with 23 to 54 seconds left passes
    // whatever the draw.
    uint32_t lo = (random() & 7) + 15;
    uint32_t hi = (random() & 7) + 55;
    if (lo < f && f < hi && commphase == 1 && !goals && COMM_cuecount(CUE::earlyminutes) == 0) {
        COMM_saycue(CUE::earlyminutes, nullptr);
        return;
    }
    if (f < (random() & 7) + 10 && commphase == 3 && goals && COMM_cuecount(CUE::finalminutes) == 0)
        COMM_saycue(CUE::finalminutes, nullptr);
}

} // namespace

} // namespace kova
