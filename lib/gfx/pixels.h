// Little-endian pixel loads and stores at any alignment (rows of shapes in a
// file need not be aligned).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace kova {

static_assert(std::endian::native == std::endian::little, "pixel access assumes a little-endian host");

inline uint32_t ld16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t ld24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
inline uint32_t ld32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void st16(uint8_t* p, uint32_t v)
{
    uint16_t x = uint16_t(v);
    std::memcpy(p, &x, 2);
}
inline void st24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// 4-bit rows: pixel i is the low nibble of byte i/2 when i is even.
inline uint32_t ld4(const uint8_t* row, int32_t i) { return (row[i >> 1] >> ((i & 1) * 4)) & 15; }
inline void st4(uint8_t* row, int32_t i, uint32_t v)
{
    uint8_t& b = row[i >> 1];
    b = (i & 1) ? uint8_t((b & 0x0F) | (v << 4)) : uint8_t((b & 0xF0) | (v & 0x0F));
}

} // namespace kova
