/*
 * Programs the PC's two DMA controllers, tells which half of a playing ring may be refilled, and
 * hooks and masks hardware interrupts. A ring from DMAallocring can be started with DMAProgram and
 * then polled with CheckDACDMA. The poll keeps its last answer in one variable shared by all
 * channels, so a new playback should begin with CheckDACDMAreset.
 */
#include "alib/dos/irqdma.h"

#include <cstring>

#include "lib/sys/memman.h"
#include "platform/dpmivect.h"
#include "platform/linmem.h"

namespace kova {

const uint8_t DMAPageReg[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
const uint8_t DMAMaskReg[8] = {0x0A, 0x0A, 0x0A, 0x0A, 0xD4, 0xD4, 0xD4, 0xD4};
const uint8_t DMAModeReg[8] = {0x0B, 0x0B, 0x0B, 0x0B, 0xD6, 0xD6, 0xD6, 0xD6};
const uint8_t DMAFFReg[8] = {0x0C, 0x0C, 0x0C, 0x0C, 0xD8, 0xD8, 0xD8, 0xD8};
const uint8_t DMAOffsetReg[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
const uint8_t DMACountReg[8] = {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE};

namespace {
// Neither 0 nor a real half size, so the first poll always has something to report.
int32_t lastdmaoffset = 0x7FFFFFFF;
}

// The channel stays masked while its registers change, so no transfer runs on half-written values.
// The flip-flop reset makes the next byte written count as the low one. The controller takes the
// count less one.
void DMAProgram(int channel, uint32_t address, uint32_t length, uint8_t mode)
{
    channel &= 7;
    int saved = irqsave();
    outp(DMAMaskReg[channel], uint8_t((channel & 3) | 4));
    outp(DMAModeReg[channel], uint8_t(mode | (channel & 3)));
    outp(DMAFFReg[channel], 0);
    uint32_t a = address, n = length;
    // Channels 4 to 7 move words: 4096 bytes become 2048 words, written as 2047. The page still
    // comes from the byte address.
    if (channel >= 4) {
        a >>= 1;
        n >>= 1;
    }
    outp(DMAOffsetReg[channel], uint8_t(a));
    outp(DMAOffsetReg[channel], uint8_t(a >> 8));
    outp(DMAPageReg[channel], uint8_t(address >> 16));
    outp(DMACountReg[channel], uint8_t(n - 1));
    outp(DMACountReg[channel], uint8_t((n - 1) >> 8));
    outp(DMAMaskReg[channel], uint8_t(channel & 3));
    irqrestore(saved);
}

void DMADisable(int channel) { outp(DMAMaskReg[channel & 7], uint8_t((channel & 3) | 4)); }
void DMAEnable(int channel) { outp(DMAMaskReg[channel & 7], uint8_t(channel & 3)); }

// Returns the raw register, one unit less than what is left. Interrupts are off because another
// access between the two reads would swap the low and high bytes.
uint32_t DMAXferCount(int channel)
{
    channel &= 7;
    int saved = irqsave();
    outp(DMAFFReg[channel], 0);
    uint32_t lo = inp(DMACountReg[channel]);
    uint32_t hi = inp(DMACountReg[channel]);
    irqrestore(saved);
    uint32_t count = lo | hi << 8;
    return channel >= 4 ? count * 2 : count;
}

int32_t CheckDACDMA(uint32_t half, int channel)
{
    // Less than half left means the second half is playing, so offset 0 is free; otherwise the
    // free part starts at half.
    int32_t offset = DMAXferCount(channel) < half ? 0 : int32_t(half);
    if (offset == lastdmaoffset)
        return -1;
    lastdmaoffset = offset;
    return offset;
}

void CheckDACDMAreset() { lastdmaoffset = 0x7FFFFFFF; }

// IRQ 0-7 use vectors 8-15 and IRQ 8-15 use 0x70-0x77, so IRQ 10 gives 0x72.
int IRQVector(int irq) { return irq < 8 ? irq + 8 : irq + 0x68; }

void IRQEnable(int irq)
{
    uint16_t port = irq < 8 ? 0x21 : 0xA1;
    outp(port, uint8_t(inp(port) & ~(1 << (irq & 7))));
}

void IRQDisable(int irq)
{
    uint16_t port = irq < 8 ? 0x21 : 0xA1;
    outp(port, uint8_t(inp(port) | (1 << (irq & 7))));
}

void IRQNonSpecificEOI()
{
    outp(0x20, 0x20);
    outp(0xA0, 0x20);
}

FARPTR IRQSetPMHandler(int irq, INTHANDLER handler, uint16_t selector)
{
    int v = IRQVector(irq);
    FARPTR old = platform_getvect(v);
    platform_setvect(v, {handler, selector});
    return old;
}

void* IRQSetRMHandler(int irq, uint16_t* oldoffset, const uint8_t* code, uint16_t selector, uint16_t* oldsegment,
                      int32_t size)
{
    (void)selector;
    int saved = irqsave();
    int v = IRQVector(irq);
    dpmi_getrealvect(v, oldsegment, oldoffset);
    void* block = reservememadrz("RMHandler", size, MB_DOS);
    // Without memory the vector stays as it was, though the old one has still been returned.
    if (block) {
        std::memcpy(block, code, size_t(size));
        uint32_t lin = ptr2lin(block);
        dpmi_setrealvect(v, uint16_t(lin / 16), uint16_t(lin & 15));
    }
    irqrestore(saved);
    return block;
}

void IRQRestoreRMHandler(int irq, uint16_t oldoffset, uint16_t oldsegment, void* block)
{
    if (block)
        purgememadr(block);
    dpmi_setrealvect(IRQVector(irq), oldsegment, oldoffset);
}

uint8_t* DMAallocring(const char* name, int32_t ringbytes, void** block)
{
    // With twice the size, a whole ring still fits after skipping to a boundary, as the skip is
    // shorter than one ring.
    auto* b = static_cast<uint8_t*>(reservememadrz(name, ringbytes * 2, MB_DOS));
    *block = b;
    if (!b)
        return nullptr;
    uint32_t lin = ptr2lin(b);
    if ((lin & 0xFFFF) + uint32_t(ringbytes) > 0x10000)
        return b + (0x10000 - (lin & 0xFFFF)); // start at the next 64 KB boundary
    return b;
}

} // namespace kova
