// File trailers: the library's "CRCF" trailer and the game's "FCRC" trailer,
// both over the CRC-16 of the bytes before them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

// Reflected CRC-16, polynomial 0xA001, start 0xFBC7, no final XOR (bitwise,
// kept apart from the library's table-driven one).
uint16_t TRAILER_crc16(std::span<const uint8_t> data);
// data, "CRCF", the data length (32-bit LE, not examined by readers), the CRC (32-bit LE).
BYTES TRAILER_crcf(std::span<const uint8_t> data);
// data, "FCRC", the CRC (32-bit LE).
BYTES TRAILER_fcrc(std::span<const uint8_t> data);

} // namespace kova
