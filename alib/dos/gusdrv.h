// The UltraSound driver's detection (the driver rows are in snddrv.h).
#pragma once
#include <cstdint>

namespace kova {

int32_t GUS_Detect();
int32_t GUS_Test(int32_t previous);

} // namespace kova
