// Practice set-up screens of the in-match menu: set-piece practice or open
// play (screen 7), the drill (8) and the drill's variant (9). The choices go
// to the engine's practice set-piece flag and the match loop's drill fields,
// which the controller screen hands to the drill start.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

struct PRACTICESCREEN {
    int32_t count;
    std::array<const char*, 6> items;
};
extern PRACTICESCREEN practicescreen;

void PAUSE_setpieceinit(); // screen 7
void PAUSE_setpiecetick();
void PAUSE_drillinit(); // screen 8
void PAUSE_drilltick();
void PAUSE_variantinit(); // screen 9
void PAUSE_varianttick();
void PAUSE_practicesetupdraw();

// Puts the practice screen back as the program starts.
void PAUSE_resetpractice();

} // namespace kova
