// The DPMI host's real-mode interrupt vectors (functions 0200h and 0201h):
// the real-mode vector table at the bottom of conventional memory.
#pragma once
#include <cstdint>

namespace kova {

void dpmi_getrealvect(int vector, uint16_t* segment, uint16_t* offset);
void dpmi_setrealvect(int vector, uint16_t segment, uint16_t offset);

} // namespace kova
