// The UltraSound driver's detection (the driver rows are in snddrv.h).
#pragma once
#include <cstdint>

namespace kova {

int32_t GUS_Detect();
int32_t GUS_Test(int32_t previous);

// Forgets the settings, the detection and the DAC's buffer, as the program
// starts (the buffer went with the memory that held it).
void GUS_reset();

} // namespace kova
