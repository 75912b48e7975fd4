// Sound Blaster DSP access: "BLASTER" settings, reset, reads and writes,
// version, rate and the Pro's mixer bits.
#pragma once
#include <cstdint>

namespace kova {

extern uint16_t SBMixerAddr, SBMixerData, SBResetPort, SBReadPort, SBWritePort, SBReadStatus, SBAck16;

int32_t SBGetEnvVar(uint16_t* port, int32_t* irq, int32_t* dma, int32_t* hdma);
// One value of a "BLASTER" letter, read in base; p is advanced past it.
int32_t GetSetting(const char** p, int base);
void SBSetPortVars(uint16_t port);
// The ports back at the program's start (base 220h).
void SBresetports();
int32_t SBDSPReset();
int32_t SBDSPRead();
int32_t SBDSPWrite(uint8_t value);
int32_t SBDSPVersion();
int32_t SBDACRate(int32_t rate, int32_t channels);
int32_t SBProSetStereo(int32_t value);
int32_t SBProSetFilter(int32_t value);
void wait3msec();

} // namespace kova
