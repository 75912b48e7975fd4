// Discipline and substitution rules: the game's own answers to the engine's
// questions about cards, suspensions, injuries and substitutes, bound by the
// match session into hook slots 10 to 15.
#pragma once
#include <cstdint>

namespace kova {

// Not 0 when the chosen match is indoors. Set by the team selection (by the
// host from the venue until the front end owns it).
extern int32_t TEAMSEL_indoor;

// Discipline byte bits.
namespace DB {
enum : uint8_t {
    injured = 1 << 0,
    booked = 1 << 1,
    bookedtwice = 1 << 2,
    red = 1 << 3,
    subbedoff = 1 << 4,
    barred = 1 << 5,
};
} // namespace DB

// card: 1 yellow, 2 red.
void RULES_bookplayer(int32_t team, int32_t slot, int32_t card);
// 1 when the player may not take part now.
int32_t RULES_isavailable(int32_t team, int32_t slot);
// 1 when the player may not be picked for the line-up.
int32_t RULES_isselectable(int32_t team, int32_t slot);
// Slot 12, which the engine never asks.
int32_t RULES_nohook(int32_t team, int32_t slot);
void RULES_substitutedoff(int32_t team, int32_t slot);
// 1 when the player may come on.
int32_t RULES_iseligible(int32_t team, int32_t slot);
// The squad slot of the substitute for the leaving player, or 255.
int32_t RULES_pickbench(int32_t team, int32_t slot);

} // namespace kova
