// Team condition: form, fatigue, rating levelling and the ball's ground
// tuning for the venue and weather.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

void MATCH_setskill(int32_t level);
void TEAM_initform(int32_t team);
void TEAM_levelratings();
void TEAM_updatefatigue(int32_t team);
void TEAM_restorespeed(int32_t team);
void TEAM_shiftattributes(int32_t team, int32_t lower);
// A computer team against a human starts with the tactic of its side mode.
void TEAM_startingtactics(int32_t team);
// Each attribute of a squad entry varies a little for form.
void PLAYER_varyform(int32_t team, int32_t entry);
void PLAYER_injure(MATCHPLAYER* player);
// The ball's ground and air constants for the match set-up's venue and weather.
void TEAM_selecttuning();

// A player's top running speed from his ramp (3.0 when injured).
int32_t PLAYER_basespeed(const MATCHPLAYER* player);

} // namespace kova
