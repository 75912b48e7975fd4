// Block handles: a file opened by name and read either through a DOS file
// handle or, when its drive is the CD-ROM drive, sector by sector through the
// CD-ROM driver. The background streams read their files through them.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t BLOCKHANDLES = 32; // record 0 is never used
constexpr int32_t BLOCKFREE = 0, BLOCKCDROM = 1, BLOCKDOS = 2;

struct BLOCKHANDLE {
    char name[12]; // CD-ROM file: its path after the last "/" or ":" (informational)
    int32_t type; // BLOCKFREE, BLOCKCDROM or BLOCKDOS
    int32_t doshandle;
    int32_t blocksize; // 2,048 for a CD-ROM file, 1 for a DOS file
    int32_t base; // added to seek positions
    int32_t position; // CD-ROM file: offset of the next read
    int32_t firstsector; // CD-ROM file: its first sector
    int32_t length; // the file's length: reads stop at its end
};

extern BLOCKHANDLE libblockhandle[BLOCKHANDLES];

// Returns 0; the handle (0 when a DOS file could not be opened without the
// abort flag), the file's offset and length, and its block size.
int32_t openblockhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize,
                         int abortflag);
int32_t openblockhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize);
int32_t openblockhandlez(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize);
void closeblockhandle(int32_t handle);
// The record of a handle in use, or null.
BLOCKHANDLE* blockhandlefile(int32_t handle);
// Bytes of the file delivered: fewer than asked at the file's end, 0 when the
// handle is not open or a DOS read fails.
int32_t readblockhandlea(int32_t handle, void* buffer, int32_t length, int abortflag);
int32_t readblockhandle(int32_t handle, void* buffer, int32_t length);
int32_t readblockhandlez(int32_t handle, void* buffer, int32_t length);
// DOS file: 0. CD-ROM file: the new position's offset inside its sector.
int32_t seekblockhandlea(int32_t handle, int32_t offset, int abortflag);
int32_t seekblockhandle(int32_t handle, int32_t offset);
int32_t seekblockhandlez(int32_t handle, int32_t offset);

// Forgets every block handle (the files below are the DOS layer's).
void blockioreset();

} // namespace kova
