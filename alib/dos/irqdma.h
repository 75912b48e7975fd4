// The PC's DMA controllers (8237) and interrupt controllers (8259) as the
// card drivers program them.
#pragma once
#include <cstdint>

#include "platform/cpu.h"

namespace kova {

extern const uint8_t DMAPageReg[8];
extern const uint8_t DMAMaskReg[8];
extern const uint8_t DMAModeReg[8];
extern const uint8_t DMAFFReg[8];
extern const uint8_t DMAOffsetReg[8];
extern const uint8_t DMACountReg[8];

void DMAProgram(int channel, uint32_t address, uint32_t length, uint8_t mode);
void DMADisable(int channel);
void DMAEnable(int channel);
uint32_t DMAXferCount(int channel);
// The half of a ring of 2 x half bytes that may be refilled, or -1.
int32_t CheckDACDMA(uint32_t half, int channel);
// Forget the last half (a driver starting afresh).
void CheckDACDMAreset();

void IRQEnable(int irq);
void IRQDisable(int irq);
void IRQNonSpecificEOI();
int IRQVector(int irq);
FARPTR IRQSetPMHandler(int irq, INTHANDLER handler, uint16_t selector);
// A real-mode handler copied into "RMHandler" in conventional memory; the
// old vector is returned through the outs. Null when no memory.
void* IRQSetRMHandler(int irq, uint16_t* oldoffset, const uint8_t* code, uint16_t selector, uint16_t* oldsegment,
                      int32_t size);
void IRQRestoreRMHandler(int irq, uint16_t oldoffset, uint16_t oldsegment, void* block);

// Conventional memory of 2 x ring bytes whose ring never crosses 64 KB; the
// block is returned through *block for freeing.
uint8_t* DMAallocring(const char* name, int32_t ringbytes, void** block);

} // namespace kova
