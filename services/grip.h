// Four-button pads (up to four, library slots 1-4) through the pad library
// "GRIP.GLL": the game finds and checks the file, places its code in DOS
// memory under a code descriptor of its own, links it, detects the pads and
// turns each pad's buttons and two axes into one word of game input bits per
// slot (bits 0-3 directions: axis 1 high, axis 1 low, axis 0 high, axis 0
// low; bits 4-11 buttons through the slot's button map).
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t GRIP_MAXFILE = 32768;

// The library file's header ("DB", header and image lengths in paragraphs
// and the check byte, one nibble a byte).
constexpr int32_t GRIP_HEADERSIZE = 12;

void GRIP_load();
int GRIP_link(const uint8_t* image, uint16_t length);
int GRIP_unlink();
void GRIP_init();
void GRIP_detect();
void GRIP_readpads();
int GRIP_present();
int32_t GRIP_slotstatus(int32_t slot);
uint32_t GRIP_slotpad(int32_t slot);
void GRIP_setbuttonmap(int32_t slot, const uint32_t masks[8]);
void GRIP_defaultbuttonmap();
void GRIP_shutdown();

// The library state: -1 not loaded, 0 linked, above 0 initialised.
int32_t GRIP_state();
// Detected pads (tests).
int32_t GRIP_padcount();
// Forget everything, as before start-up, without calling the library (tests).
void GRIP_reset();

} // namespace kova
