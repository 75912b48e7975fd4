// Buffered files: a 4,096-byte read buffer with cheap seeks inside it, and for
// files being written, the position and the greatest size reached.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t BFILEBUFFER = 4096;

struct BFILE {
    int32_t file; // DOS handle
    int32_t base; // added to every seek of the file
    int32_t position; // the caller's offset
    int32_t size; // reading: the length at opening; writing: the greatest position reached
    uint8_t buffer[BFILEBUFFER];
    uint8_t* next; // next unread byte of the buffer
    int32_t left; // unread bytes in the buffer
    int32_t writing; // 1 when opened for writing
    int32_t failed; // a write failed: the file is not kept
};

// Null when the file does not open, is empty, or cannot be measured.
BFILE* bopenread(const char* name);
// Null when the file cannot be created. The file appears whole on bclose.
BFILE* bopenwrite(const char* name);
// 1; 0 when a file being written could not be written whole (any old file of
// that name is then left as it was). A null record does nothing.
int bclose(BFILE* f);
// Bytes delivered (fewer at the end of the file).
int32_t bread(BFILE* f, void* destination, int32_t n);
// 1, or 0 when the write failed.
int bwrite(BFILE* f, const void* data, int32_t n);
// 1 when offset lies within the file (0 to size) and the seek succeeded.
int bseek(BFILE* f, int32_t offset);
int32_t bsize(const BFILE* f);
int32_t btell(const BFILE* f);

} // namespace kova
