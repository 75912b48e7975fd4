// Packers for the pack formats: each writes a stream that the game's
// unpackers give back byte for byte. Written apart from the unpackers, so a
// round trip through both is a real test of each.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

// The largest input a 24-bit size field can describe.
constexpr size_t PACK_MAXSIZE = 0xFFFFFF;

// code: 0x10 refpack, 0x30/0x32/0x34 Huffman (with one or two running sums),
// 0x46 byte pairs, 0x4A run lengths; bit 0 set gives the long header (a
// 3-byte field with the packed length ahead of the size). The marker 0x32 is
// the old form: the Huffman sums and the pair header's extra field are
// then not used. Throws std::length_error for inputs over PACK_MAXSIZE.
BYTES PACK_pack(int code, std::span<const uint8_t> data, uint8_t marker = 0xFB);

BYTES PACK_refpack(std::span<const uint8_t> data, bool longheader = false, uint8_t marker = 0xFB);
BYTES PACK_huff(std::span<const uint8_t> data, int code = 0x30, bool longheader = false, uint8_t marker = 0xFB);
BYTES PACK_btree(std::span<const uint8_t> data, bool longheader = false, uint8_t marker = 0xFB);
BYTES PACK_kpack(std::span<const uint8_t> data, uint8_t marker = 0xFB);

} // namespace kova
