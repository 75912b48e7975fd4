// Real mode as the DPMI host shows it: the real-mode interrupt vector table at
// linear 0, interrupts simulated through it (function 0300h) and far calls.
// Real-mode code is stood in for by host routines registered at the real-mode
// address where the code would sit; a call to an address with no routine
// returns at once, as an IRET or RETF would.
#pragma once
#include <cstdint>

#include "platform/cdrom.h" // RMREGS

namespace kova {

using REALPROC = void (*)(RMREGS& regs);

void realmode_register(uint16_t segment, uint16_t offset, REALPROC routine);
void realmode_unregister(uint16_t segment, uint16_t offset);
// Far call: false when nothing sits at the address.
bool realmode_farcall(uint16_t segment, uint16_t offset, RMREGS& regs);
// DPMI 0200h and 0201h: a real-mode vector.
void realmode_getvect(int vector, uint16_t* segment, uint16_t* offset);
void realmode_setvect(int vector, uint16_t segment, uint16_t offset);
// DPMI 0300h: the interrupt's handler, through the vector table.
bool realmode_int(int vector, RMREGS& regs);
// Forget every routine (tests).
void realmode_reset();

} // namespace kova
