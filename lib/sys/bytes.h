// Little- and big-endian numbers in byte buffers: file and wire records are
// read and written field by field, never by casting a struct over the bytes.
#pragma once
#include <cstdint>
#include <cstring>

namespace kova {

// Reading byte by byte works at any address and on a host of either byte order. The bytes 34h 12h
// give 1234h.
inline uint32_t getle16(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}
inline uint32_t getle24(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
}
inline uint32_t getle32(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // Each byte is widened to uint32_t before the shift: as a plain int, a top byte of 80h or more
    // would be shifted into the sign bit.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
// The first byte is the highest, so 12h 34h gives 1234h.
inline uint32_t getbe16(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 8 | uint32_t(b[1]);
}
inline uint32_t getbe24(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
}
inline uint32_t getbe32(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Bits above the field's width are dropped without notice: 12345h is stored as 45h 23h.
inline void putle16(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void putle24(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
}
inline void putle32(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
inline void putbe16(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
inline void putbe24(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 16);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v);
}
inline void putbe32(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}
// A fixed-width text field of a record: at most its width, NUL-padded, no
// terminator when full.
inline void puttextfield(char* to, size_t width, const char* from)
{
    // strnlen looks at no more than width bytes, so from needs no terminator when it fills the
    // field. A null from counts as empty and leaves the field all zeros.
    size_t n = from ? strnlen(from, width) : 0;
    if (n)
        std::memcpy(to, from, n);
    // In a field of 4, AB becomes A, B and two NULs, while ABCDE becomes ABCD and nothing is left
    // to pad.
    std::memset(to + n, 0, width - n);
}

} // namespace kova
