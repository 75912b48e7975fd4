/*
 * Closes a copy of the given bytes with a four-letter tag and their CRC-16, stored in 32 bits with
 * the upper half zero; the tag and the length stay outside the CRC.
 */
#include "tools/trailer.h"

namespace kova {

namespace {

void le32(BYTES& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

uint16_t TRAILER_crc16(std::span<const uint8_t> data)
{
    // Empty data returns this start value unchanged.
    uint16_t crc = 0xFBC7;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

BYTES TRAILER_crcf(std::span<const uint8_t> data)
{
    BYTES out(data.begin(), data.end());
    out.insert(out.end(), {'C', 'R', 'C', 'F'});
    le32(out, uint32_t(data.size()));
    le32(out, TRAILER_crc16(data));
    return out;
}

BYTES TRAILER_fcrc(std::span<const uint8_t> data)
{
    BYTES out(data.begin(), data.end());
    out.insert(out.end(), {'F', 'C', 'R', 'C'});
    le32(out, TRAILER_crc16(data));
    return out;
}

} // namespace kova
