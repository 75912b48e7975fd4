// Windows Sound System and Soundscape: probes and the Soundscape settings.
#pragma once
#include <cstdint>

namespace kova {

int32_t wssProbeWSS(uint16_t port);
// Port + DMA x 65,536, or a negative code.
int32_t wssDetectWSS();
int32_t iSNDdetectss();
int32_t iSNDtestss();

} // namespace kova
