/*
 * Reads and writes a real-mode vector as four little-endian bytes, the offset word before the
 * segment word.
 */
#include "platform/dpmivect.h"

#include "platform/linmem.h"

namespace kova {

void dpmi_getrealvect(int vector, uint16_t* segment, uint16_t* offset)
{
    // An entry takes four bytes, so vector 21h lies at 84h; the mask wraps 256 to 0.
    const uint8_t* p = static_cast<const uint8_t*>(lin2ptr(uint32_t(vector & 255) * 4));
    *offset = p ? uint16_t(p[0] | p[1] << 8) : 0;
    *segment = p ? uint16_t(p[2] | p[3] << 8) : 0;
}

void dpmi_setrealvect(int vector, uint16_t segment, uint16_t offset)
{
    uint8_t* p = static_cast<uint8_t*>(lin2ptr(uint32_t(vector & 255) * 4));
    if (!p)
        return;
    p[0] = uint8_t(offset);
    p[1] = uint8_t(offset >> 8);
    p[2] = uint8_t(segment);
    p[3] = uint8_t(segment >> 8);
}

} // namespace kova
