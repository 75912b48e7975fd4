// The library's pseudo-random generator, one for the whole program. The match
// engine's choices that change play use their own generator instead.
//
// It is drawn both by the main program and inside timer callbacks (the sound
// servers), so each draw and each seeding holds the interrupt flag.
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>

namespace kova {

// The C library has a random() of its own, outside the namespace; inside it
// the name is the library generator's.
// Six words s0..s5; before any seeding, the state seeding with 0 gives.
extern std::array<uint32_t, 6> seed;

void seedrandom(uint32_t value);
// The next value; callers reduce it themselves (unsigned remainder or mask).
uint32_t random();

} // namespace kova
