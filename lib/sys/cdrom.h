// CD-ROM access through the CD-ROM extensions' driver: sector reads into a
// conventional-memory transfer buffer, seeks, read-ahead, directory entries,
// and the path and drive helpers the block handles use.
#pragma once
#include <cstdint>

#include "platform/cdrom.h"

namespace kova {

constexpr int32_t cdblocksize = 2048;
constexpr int32_t MAXREADSECTORS = 32;

extern int32_t cdromdrive;
extern int32_t cdrominitflag;
extern uint8_t* cdromdata; // "CDROM DATA", 512 bytes of conventional memory
extern uint8_t* cdrombuffer; // "CDROM BUFFER", 65,536 bytes of conventional memory
extern uint16_t cdromdatasegment, cdrombuffersegment;
extern int32_t cdromprefetchsectors;
extern int32_t cdromreadsector, cdromreadcount;
extern RMREGS RMI;
extern int32_t cdromdisable;

// The full path of path ("D:/VIDEO\\LOGO.TGV": the third character is "/"),
// nonzero on success; 0 when the drive is unknown, the path climbs above its
// root or the result does not fit size bytes.
int getpathname(char* buffer, const char* path, int size);
// Drive of "X:..." as 0 = A:, else -1.
int getdrivenumber(const char* path);
int iscdromdrive(int drive);

// Reserves the buffers on the first call; selects the drive and the
// read-ahead after each read. Returns 1.
int initcdrom(int drive, int32_t prefetchbytes);
void closecdrom();
int cdromprefetchcheck();
void cdromprefetch(int32_t sector, int32_t count);
// length bytes from offset bytes after the start of firstsector; at most 32
// sectors. Aborts when the drive keeps failing or delivers fewer sectors.
void cdromread(void* destination, int32_t firstsector, int32_t offset, int32_t length);
uint16_t cdromseek(int32_t firstsector, int32_t offset);
void cdromdirectoryentry(const char* path, int32_t* sector, int32_t* size);

// Forgets the drive, its buffers and the last read, as the program starts.
void cdromlibreset();

} // namespace kova
