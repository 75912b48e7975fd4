// The card drivers' common ground: the rows of the driver table, the rate
// of a rate bit, and the channel-over callback they hand the mixer.
#pragma once
#include <cstdint>

namespace kova {

// The callback the drivers give the mixer when a voice ends; the sound API
// sets it to its channel release at start-up (default: none).
extern void (*iSNDchanover)(int32_t voice);

int32_t iSNDsetDACrate(uint32_t ratebit);

// Sound Blaster family.
int32_t SB_Init(uint32_t mode);
void SB_DeInit();
void SB_Update();
uint32_t SB_GetCaps();
int32_t SBPro_Init(uint32_t mode);
void SBPro_DeInit();
void SBPro_Update();
uint32_t SBPro_GetCaps();
int32_t SB16_Init(uint32_t mode);
void SB16_DeInit();
void SB16_Update();
uint32_t SB16_GetCaps();
// Windows Sound System and Soundscape.
int32_t WSS_Init(uint32_t mode);
void WSS_DeInit();
void WSS_Update();
uint32_t WSS_GetCaps();
int32_t SS_Init(uint32_t mode);
void SS_DeInit();
void SS_Update();
uint32_t SS_GetCaps();
// UltraSound.
int32_t GUS_Init(uint32_t mode);
void GUS_DeInit();
void GUS_Update();
uint32_t GUS_GetCaps();

// Forgets the Sound Blaster drivers' settings, buffers and handlers, as the
// program starts (the processor's reset has put the vectors back).
void SB_reset();
// Forgets the callback, as the program starts.
void iSNDresetchanover();

} // namespace kova
