// Packed data: the four decoders of the system's pack formats, the header
// dispatch, and loading a packed file unpacked in place in one block.
//
// A packed stream starts with a pack code (bits 7-1 the compressor) and the
// marker 0xFB (0x32 also accepted), then the 24-bit big-endian unpacked size.
// With bit 0 of the code set, the refpack, Huffman and pair decoders find a
// 3-byte field first (the packed stream's length, not examined) and the size
// after it; run-length streams always keep the size at offset 2.
//
// Every decoder is given the bytes it may read and the room it may write:
// truncated or inconsistent data and a size that exceeds the room are
// refused (a negative result) before anything out of bounds is touched.
#pragma once
#include <cstdint>

#include "lib/sys/memman.h"

namespace kova {

constexpr int PACK_REF = 0x10; // LZ77 with literal runs
constexpr int PACK_HUFF = 0x30; // canonical Huffman with runs
constexpr int PACK_HUFFSUM = 0x32; // Huffman, then one running sum
constexpr int PACK_HUFFSUM2 = 0x34; // Huffman, then two running sums
constexpr int PACK_BTREE = 0x46; // byte-pair substitution
constexpr int PACK_K = 0x4A; // run-length with fills and nibble runs
constexpr int PACK_MARKER = 0xFB;

// Results of the decoders besides the unpacked size.
constexpr int32_t UNPACK_CORRUPT = -1; // truncated or inconsistent data
constexpr int32_t UNPACK_NOROOM = -2; // the unpacked size exceeds the room

// The unpacked size; 0 when the marker is not a pack marker (nothing is
// written). A bad code (with the abort flag: "unpack - INVALID PACK CODE"),
// corrupt data or too little room give 0 too.
int32_t unpacka(const void* source, int32_t sourcelength, void* destination, int32_t room, int abortflag);
int32_t unpack(const void* source, int32_t sourcelength, void* destination, int32_t room);
int32_t unpackz(const void* source, int32_t sourcelength, void* destination, int32_t room);
// The unpacked size, 0 when not packed (or too short to hold a size); a pack
// marker with an unknown code aborts.
int32_t unpacksize(const void* source, int32_t sourcelength);
// The unpacked size of data at offset in an open file ('length' when it is not
// packed, 0 when nothing can be read); the file is left at offset.
int32_t unpackhandlesizea(int32_t handle, int32_t offset, int32_t length);
// The length a block needs so that the stream, placed at its end, unpacks into
// its start without the output overtaking unread input; negative for a bad
// stream.
int32_t unpackinplaceroom(const void* source, int32_t sourcelength);
// Unpacks the packed bytes lying at the end of a block of total bytes into
// its start: the unpacked size, or UNPACK_CORRUPT, or UNPACK_NOROOM when the
// output would overtake input not yet read. Huffman streams are decoded in
// one pass that stops there or at corrupt data, spoiling the stream; the
// other methods check the whole stream and their room first and leave the
// block untouched when either fails.
int32_t unpackinplace(void* block, int32_t total, int32_t packed);

// Load a file and unpack it in its own block (a file that is not packed is
// returned as loaded).
MEMBLOCK* loadpackblocka(const char* name, uint32_t flags, int abortflag);
MEMBLOCK* loadpackblock(const char* name, uint32_t flags);
MEMBLOCK* loadpackblockz(const char* name, uint32_t flags);
void* loadpackadra(const char* name, uint32_t flags, int abortflag);
void* loadpackadr(const char* name, uint32_t flags);
void* loadpackadrz(const char* name, uint32_t flags);

// The decoders: the unpacked size, 0 for a null source, or UNPACK_CORRUPT /
// UNPACK_NOROOM. With decode 0 only the size is read (no room needed).
int32_t unrefpack(const void* source, int32_t sourcelength, void* destination, int32_t room, int decode);
int32_t unhuff(const void* source, int32_t sourcelength, void* destination, int32_t room, int decode);
int32_t unbtree(const void* source, int32_t sourcelength, void* destination, int32_t room);
int32_t unkpack(const void* source, int32_t sourcelength, void* destination, int32_t room);

} // namespace kova
