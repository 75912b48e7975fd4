// CRC-16 and the library's CRC-checked load-file callback ("CRCF" trailer).
#pragma once
#include <cstdint>

#include "lib/sys/memman.h"

namespace kova {

constexpr uint32_t CRC16START = 0xFBC7;
constexpr int32_t CRCFTRAILER = 12;

// When set, a loaded file without a "CRCF" trailer is refused.
extern int crcrequired;
// Bytes cut from a block whose trailer matched.
extern int32_t crcresize;

// Reflected CRC-16, polynomial 0xA001, start 0xFBC7, no final XOR. A length
// of 0 or less gives the start value.
uint32_t crc16(const void* data, int32_t length);

// 1 when the block ends in a 12-byte "CRCF" trailer.
int iscrcblock(const MEMBLOCK* record);
// 0 only when the block has a trailer whose CRC does not match.
int checkcrcblock(const MEMBLOCK* record);

// The library's load-file callback: checks the trailer and cuts it off.
MEMBLOCK* qzkloadfilecallback(MEMBLOCK* record, const char* name, uint32_t flags, int abortflag);
void initloadfilecallback();

// The checks' switches back as the program starts.
void crcreset();

} // namespace kova
