#include "match/engine/condition.h"

#include "match/engine/ball.h"
#include "match/engine/match.h"
#include "match/engine/team.h"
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

void MATCH_setskill(int32_t level)
{
    matchsetup.skill = level;
    TEAM_loadattributes(0);
    TEAM_loadattributes(1);
    TEAM_levelratings();
    TEAM_initform(0);
    TEAM_initform(1);
}

// Form, fatigue and rating shifts are not built yet: attributes and speeds
// stay as the line-up set them.
void TEAM_initform(int32_t) { }
void TEAM_levelratings() { }
void TEAM_updatefatigue(int32_t) { }
void TEAM_restorespeed(int32_t) { }
void TEAM_shiftattributes(int32_t, int32_t) { }

void TEAM_selecttuning()
{
    // The set-up may come from elsewhere: out-of-range values take the
    // nearest row rather than reading past the table.
    uint32_t outdoor = uint32_t(matchsetup.outdoor) > 1 ? 1 : uint32_t(matchsetup.outdoor);
    uint32_t weather = uint32_t(matchsetup.weather) > 3 ? 3 : uint32_t(matchsetup.weather);
    const TUNING& t = TUNINGS[4 * outdoor + weather];
    ballstate.restitution = t.restitution;
    ballstate.bouncefriction = t.bouncefriction;
    ballstate.rollfriction = t.rollfriction;
    ballstate.magnus = BALL_MAGNUS;
    ballstate.spindecay = BALL_SPINDECAY;
    ballstate.airdrag = BALL_AIRDRAG;
}

// The speed ramps are not read yet: the line-up's speed stands.
int32_t PLAYER_basespeed(const MATCHPLAYER* player) { return player->mover.basespeed; }

} // namespace kova
