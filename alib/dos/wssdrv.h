// Windows Sound System and Soundscape: probes and the Soundscape settings.
#pragma once
#include <cstdint>

namespace kova {

int32_t wssProbeWSS(uint16_t port);
// Port + DMA x 65,536, or a negative code.
int32_t wssDetectWSS();
int32_t iSNDdetectss();
int32_t iSNDtestss();

// Forgets both drivers' settings and rings and the Soundscape settings
// file, as the program starts.
void WSS_reset();

} // namespace kova
