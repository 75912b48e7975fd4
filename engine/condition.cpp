/*
 * Keeps each player's eleven ratings, running speed and fatigue in step with the skill level, and
 * sets the ball's physics for the venue and weather. Ratings live in byte rows at PS_ATTRIBUTES.
 * The last of them, index 10, is the speed rating, and PS_SPEEDCOPY holds the value that a restore
 * returns to. MATCH_setskill builds the ratings in a fixed order, after which fatigue, injury and
 * tactical shifts edit them in place. Code that changes a speed rating must then refresh the
 * player's speed, because movement uses the stored speed and not the rating.
 */
#include "engine/condition.h"

#include "engine/ball.h"
#include "engine/form.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/player.h"
#include "engine/stats.h"
#include "engine/team.h"
#include "services/matchsetup.h"

namespace kova {

namespace {

struct TUNING {
    int32_t restitution, bouncefriction, rollfriction;
};

// Row: 4 x outdoor + weather class.
constexpr TUNING TUNINGS[8] = {
    {40632, 53084, 64225}, {40632, 53084, 64225}, {40632, 53084, 64225}, {40632, 53084, 64225},
    {36044, 54394, 63569}, {26214, 53084, 62259}, {22282, 51773, 60293}, {13107, 78643, 58982},
};

} // namespace

// The level is stored first because the steps after it read matchsetup.skill. Levelling comes
// before form, so the random variation is added on top of the levelled ratings and is not averaged
// away.
void MATCH_setskill(int32_t level)
{
    matchsetup.skill = level;
    TEAM_loadattributes(0);
    TEAM_loadattributes(1);
    TEAM_levelratings();
    TEAM_initform(0);
    TEAM_initform(1);
}

namespace {

constexpr int32_t KEEPERSPEED = 9 << 16;
constexpr int32_t INJUREDSPEED = 3 << 16;

uint8_t* entry(int32_t t, int32_t i) { return matchstats.teamstats[t].players[i]; }

// Ratings stay within 2 to 20. The upper limit matches the last step that PLAYER_basespeed reads
// from the speed ramp.
int32_t clamprating(int32_t v) { return v < 2 ? 2 : v > 20 ? 20 : v; }

// Limits the count to 0 to 11, so loops over the line-up stay within eleven players even when the
// stored count is out of range.
int32_t teamcount(const MATCHTEAM& team) { return team.count < 0 ? 0 : team.count > 11 ? 11 : team.count; }

// Fatigue a point of attribute byte 8 costs (16.16).
int32_t fatiguerate(int32_t b)
{
    // A rating of 0 gives 16 raw units, not 16.0. After the scaling in TEAM_updatefatigue that is
    // 16 * 5 / 45 = 1 unit a call, so such a player hardly tires.
    if (b <= 0)
        return 16;
    if (b <= 2)
        return 5 << 16;
    if (b <= 5)
        return 4 << 16;
    if (b <= 9)
        return 3 << 16;
    if (b <= 13)
        return 2 << 16;
    return 1 << 16;
}

// Slot 0, the keeper, runs at a fixed 9.0 whatever his ratings are. The others go through the
// ramp.
void setspeed(MATCHPLAYER* p) { p->mover.basespeed = p->slot == 0 ? KEEPERSPEED : PLAYER_basespeed(p); }

// Speeds of every player on the pitch from his attributes.
void setspeeds(int32_t t)
{
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i)
        if (team.players[i]->attrs)
            LINEUP_setspeeds(team.players[i]);
}

bool validteam(int32_t t) { return t == 0 || t == 1; }

} // namespace

// Moves each rating by up to 3 either way. Each one takes two random draws, the first for the
// direction and the second for the size, so an entry uses 22 draws. Entries 0 to 15 are accepted,
// though TEAM_initform varies just the first eleven.
void PLAYER_varyform(int32_t t, int32_t i)
{
    if (!validteam(t) || i < 0 || i > 15)
        return;
    uint8_t* e = entry(t, i);
    for (int32_t a = 0; a < 11; ++a) {
        int32_t v = e[PS_ATTRIBUTES + a];
        if (SIMMATH_random() & 1)
            v += SIMMATH_random() & 3;
        else
            v -= SIMMATH_random() & 3;
        e[PS_ATTRIBUTES + a] = uint8_t(v);
    }
    for (int32_t a = 0; a < 11; ++a)
        e[PS_ATTRIBUTES + a] = uint8_t(clamprating(e[PS_ATTRIBUTES + a]));
    // Copied after the clamp, so TEAM_restorespeed brings back the speed with form included.
    e[PS_SPEEDCOPY] = e[PS_ATTRIBUTES + 10];
}

void TEAM_initform(int32_t t)
{
    if (!validteam(t))
        return;
    for (int32_t i = 0; i < 11; ++i)
        PLAYER_varyform(t, i);
    setspeeds(t);
}

// At skill 0 only, moves both teams towards a rating total of 1300 by adding the same amount to
// each outfield rating. The keeper counts in the total and the divisor but keeps his own ratings.
void TEAM_levelratings()
{
    if (matchsetup.skill != 0)
        return;
    for (MATCHTEAM& team : matchteams) {
        const int32_t count = teamcount(team);
        // An empty team would otherwise divide by zero below.
        if (count == 0)
            continue;
        int32_t s = 0;
        for (int32_t i = 0; i < count; ++i)
            if (const uint8_t* a = team.players[i]->attrs)
                for (int32_t k = 0; k < 11; ++k)
                    s += a[PS_ATTRIBUTES + k];
        // Both divisions drop the remainder. With eleven players and a total of 1000, 300 / 11 =
        // 27 and 27 / 11 = 2, so each rating gains 2. A total of 1400 gives -100 / 11 = -9, then
        // 0, and nothing changes.
        const int32_t add = (1300 - s) / 11 / count;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* a = team.players[i]->attrs;
            if (!a || team.players[i]->slot == 0)
                continue;
            for (int32_t k = 0; k < 11; ++k)
                a[PS_ATTRIBUTES + k] = uint8_t(clamprating(a[PS_ATTRIBUTES + k] + add));
        }
    }
}

// Adds one step of fatigue to each outfield player and takes a speed point whenever the sum passes
// 1.0. Skill 0 has no fatigue.
void TEAM_updatefatigue(int32_t t)
{
    if (matchsetup.skill == 0 || !validteam(t))
        return;
    MATCHTEAM& team = matchteams[t];
    for (int32_t i = 0; i < teamcount(team); ++i) {
        MATCHPLAYER* p = team.players[i];
        uint8_t* a = p->attrs;
        if (!a || p->slot == 0)
            continue;
        // A rate of 5.0 gives 36408 a call, so the second call passes 65536. The lowest full rate,
        // 1.0, gives 7281 and needs ten calls.
        int32_t v = fatiguerate(a[PS_ATTRIBUTES + 4]) * 5 / 45;
        // 98304 is 1.5 in 16.16. It shortens the ten calls of the 1.0 rate to seven.
        if (matchsetup.skill == 1)
            v = fixmul(v, 98304);
        // 81920 is 1.25, so players tire a quarter faster in every period after the first.
        if (matchclock.periodindex != 0)
            v = fixmul(v, 81920);
        p->fatigue += v;
        // Requiring at least 3 keeps fatigue from taking the speed rating below 2. The sum
        // restarts at zero, and any excess over 1.0 is dropped.
        if (p->fatigue > 65536 && a[PS_ATTRIBUTES + 10] >= 3) {
            a[PS_ATTRIBUTES + 10] -= 1;
            p->fatigue = 0;
            setspeed(p);
        }
    }
}

// Undoes the speed lost to fatigue. The ratings are put back first, since setspeed derives the
// speed from them.
void TEAM_restorespeed(int32_t t)
{
    if (matchsetup.skill == 0 || !validteam(t))
        return;
    for (int32_t i = 0; i < 11; ++i) {
        uint8_t* e = entry(t, i);
        e[PS_ATTRIBUTES + 10] = e[PS_SPEEDCOPY];
    }
    MATCHTEAM& team = matchteams[t];
    for (MATCHPLAYER* p : team.players)
        if (p && p->attrs)
            setspeed(p);
}

// Any nonzero lower subtracts one point, and zero adds one. Because of the clamp, a raise followed
// by a lowering need not cancel out: 20 stays at 20 and then drops to 19.
void TEAM_shiftattributes(int32_t t, int32_t lower)
{
    if (!validteam(t))
        return;
    for (int32_t i = 0; i < 11; ++i) {
        uint8_t* e = entry(t, i);
        for (int32_t k = 0; k < 11; ++k)
            e[PS_ATTRIBUTES + k] = uint8_t(clamprating(e[PS_ATTRIBUTES + k] + (lower ? -1 : 1)));
    }
    setspeeds(t);
}

// Acts only when exactly one team has human players, and ignores its argument. Here c is the
// computer's team and h the human one.
void TEAM_startingtactics(int32_t)
{
    const bool h0 = matchteams[0].humans != 0, h1 = matchteams[1].humans != 0;
    if (h0 == h1)
        return;
    const int32_t c = h0 ? 1 : 0, h = c ^ 1;
    MATCHTEAM& team = matchteams[c];
    MATCHSIDE& side = matchsetup.side[c];
    // The set-up and the running match keep separate formations. Mode 3 writes 3 to the set-up but
    // 1 to the match team, and takes two points off every rating of the human team, down to the
    // minimum of 2.
    struct MODE {
        int32_t mood, formation, setupformation, shifts;
    };
    // A formation of -1 stays as it is.
    constexpr MODE MODES[4] = {{4, -1, -1, 0}, {3, 4, -1, 0}, {1, 3, 3, 1}, {0, 1, 3, 2}};
    if (uint32_t(side.sidemode) > 3)
        return;
    const MODE& m = MODES[side.sidemode];
    side.mood = m.mood;
    if (m.setupformation >= 0)
        side.formation = m.setupformation;
    // Partners and formation are rebuilt only when the value really changes.
    if (team.mood != m.mood) {
        team.mood = m.mood;
        LINEUP_partners(c);
    }
    if (m.formation >= 0 && team.formation != m.formation) {
        team.formation = m.formation;
        FORM_choosetactic(&team);
        LINEUP_reform(c, 0);
    }
    for (int32_t i = 0; i < m.shifts; ++i)
        TEAM_shiftattributes(h, 1);
}

// Lowers the saved speed as well as the current one, so TEAM_restorespeed brings him back to 4 and
// not to his earlier rating.
void PLAYER_injure(MATCHPLAYER* p)
{
    if (!p || !p->attrs)
        return;
    p->attrs[PS_ATTRIBUTES + 10] = 2;
    p->attrs[PS_SPEEDCOPY] = 4;
    setspeed(p);
}

void TEAM_selecttuning()
{
    // The set-up may come from elsewhere: out-of-range values take the
    // nearest row rather than reading past the table.
    uint32_t outdoor = uint32_t(matchsetup.outdoor) > 1 ? 1 : uint32_t(matchsetup.outdoor);
    uint32_t weather = uint32_t(matchsetup.weather) > 3 ? 3 : uint32_t(matchsetup.weather);
    // Outdoor 1 with weather 2 reads row 6, a restitution of 22282. The four indoor rows are
    // equal, so weather matters only outdoors.
    const TUNING& t = TUNINGS[4 * outdoor + weather];
    ballstate.restitution = t.restitution;
    ballstate.bouncefriction = t.bouncefriction;
    ballstate.rollfriction = t.rollfriction;
    ballstate.magnus = BALL_MAGNUS;
    ballstate.spindecay = BALL_SPINDECAY;
    ballstate.airdrag = BALL_AIRDRAG;
}

// Injury overrides the ratings. Otherwise ratings 1 to 20 read ramp entries 0 to 19 for the skill,
// which is held to 0 to 2. A player without attributes counts as rating 0.
int32_t PLAYER_basespeed(const MATCHPLAYER* p)
{
    if (PLAYER_isinjured(p))
        return INJUREDSPEED;
    int32_t r = p->attrs ? p->attrs[PS_ATTRIBUTES + 10] : 0;
    r = r > 20 ? 20 : r;
    int32_t skill = matchsetup.skill < 0 ? 0 : matchsetup.skill > 2 ? 2 : matchsetup.skill;
    // Rating 0 reads the value stored just before the ramp.
    return MATCHSTATS_ramp(skill)[r - 1];
}

} // namespace kova
