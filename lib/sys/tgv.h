// TGV movie decoding: header chunks ("TGVk") carry the frame size, the
// palette and a key picture; frame chunks ("TGVf") build the next picture
// from 4x4-pixel blocks, each copied from the previous picture displaced by a
// motion vector or taken from a codebook sent with the frame. The decoder
// alternates between two frame buffers, each an 8-bit shape.
//
// A chunk is a stream chunk: tag, 32-bit size (counting the 8 header bytes),
// data. Everything a chunk says is checked against its own size and the
// decoder's tables: a palette of more than 256 entries, an area that runs
// past the chunk, an index beyond the codebook or a motion vector that
// leaves the picture makes the chunk invalid. An invalid frame leaves the
// pictures as they were; an invalid header leaves the palette as it was.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t TGVMAXSIZE = 4096; // largest width and height accepted

// The fixed part of a chunk, read field by field: tag and size, then for a
// header width, height, a kept value, palette entries and flags (bit 0: raw
// key picture); for a frame the counts V, F, Q and the index width B. The
// areas follow from byte 20 on.
struct TGVCHUNK {
    uint8_t raw[20];
};

struct TGVSTATE {
    int32_t width, height;
    int32_t headervalue; // the header's word at offset 12, kept but not used
    int32_t entries; // palette entries of the last header
    int32_t vectors, fullblocks, quadblocks, indexbits; // V, F, Q, B of the last frame
    int32_t vectorarea, codebookarea; // capacity of the work buffer in bytes
    SHAPE* current;
    SHAPE* previous;
    int32_t* indices; // one block index per 4x4 block
    int32_t* rowoffsets; // 2 x height entries: entry i = (i - height) x width
    uint8_t* codebook; // in the work buffer, behind the vectors
    uint8_t* work;
    int32_t* vectoroffsets; // start of the work buffer: pixel offset of each vector
    int16_t* vectorxy; // behind the offsets: x and y of each vector
    uint8_t palette[768]; // 256 entries of 8-bit red, green, blue
};

TGVSTATE* tgvopen();
// The current frame after decoding the chunk, or null when there is none.
// A tag other than a header's or a frame's, or an invalid chunk, aborts
// ("tgvdecode: Invalid chunk type" / "tgvdecode: Invalid chunk data") with
// the abort flag, else gives null.
SHAPE* tgvdecodea(TGVSTATE* decoder, const void* chunk, int abortflag);
SHAPE* tgvdecode(TGVSTATE* decoder, const void* chunk);
SHAPE* tgvdecodez(TGVSTATE* decoder, const void* chunk);
void tgvclose(TGVSTATE* decoder);

// The two chunk kinds on their own: 1 when decoded, -1 when the chunk is
// invalid; a header of size 0 x 0 gives 0 (no frame buffers).
int tgvheader(TGVSTATE* decoder, const TGVCHUNK* chunk, int abortflag);
int tgvframe(TGVSTATE* decoder, const TGVCHUNK* chunk, int abortflag);

} // namespace kova
