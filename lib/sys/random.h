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

// The run-time's 15-bit generator, one for the whole game: audio variants,
// chants, the music order, computer results, scorers and bookings, the season
// calendar, the tournament draw, turf, the custom team's template and the
// tournament strategy level. The places that want a fresh sequence seed it
// with `ticks`; until then it runs from seed 1.
int32_t rand15(); // 0-32767
void seedrand15(uint32_t value);

// Both generators back at their start-up words.
void randomreset();

} // namespace kova
