// The indoor or outdoor choice in front of a friendly or a competition.
// Between linked machines only the master chooses; every choice travels as
// a link command that comes back to the sender too (alone, through the
// link's loopback), so all machines leave together with the same result.
#pragma once
#include <cstdint>

#include "frontend/fehooks.h" // INOUT_indoor

namespace kova {

// Results of INOUT_run.
enum : int32_t {
    INOUT_QUIT = 5,
    INOUT_BACK = 16,
    INOUT_INDOOR = 17,
    INOUT_OUTDOOR = 18,
};

// Link commands of the screen.
constexpr uint32_t INOUT_LEAVE = 0xFFFFFF00u; // everybody leaves
constexpr uint32_t INOUT_CHOSEINDOOR = 0xFFFFFD01u;
constexpr uint32_t INOUT_CHOSEOUTDOOR = 0xFFFFFD02u;
constexpr uint32_t INOUT_FOCUSINDOOR = 0xFFFFFD10u;
constexpr uint32_t INOUT_FOCUSOUTDOOR = 0xFFFFFD11u;
constexpr uint32_t INOUT_REMOVED = 0xFFFFFE00u; // + the removed machine's id

// Screen ids 21 friendly, 22 season, 23 tournament, 24 play-off.
int32_t INOUT_run(int32_t screen);
// Shows the choice shape n (0 indoor, 1 outdoor) as the master's focus.
void INOUT_highlight(int32_t n);
// The word of a screen id in the animation names.
const char* INOUT_screenword(int32_t screen);

} // namespace kova
