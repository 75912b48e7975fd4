// Copying the chosen groups from the disc to the destination, file by file
// in pieces, with the progress figures.
#pragma once
#include <cstddef>
#include <cstdint>

#include "install/instdest.h"

namespace kova {

// KB to copy (the lists' sizes) and KB counted as copied so far.
extern int32_t TotalKB;
extern int32_t copied;
// Full paths of the file being copied; empty when none is to be shown.
extern char pbarSrcFile[1024];
extern char pbarDstFile[1024];

// Results of the copy engine.
enum : int {
    INSTCOPY_DONE = 0,
    INSTCOPY_ABORTED = 3, // Esc held between two files
    INSTCOPY_DISKFULL = 4, // text 46
    INSTCOPY_FAILED = 5, // texts 47 and 48: a file could not be read or written
    INSTCOPY_NODATA = 6, // text 24: "install.dat" could not be written
};

int CopyGroup(const GROUPITEM* list);
int CopyWildcardFileSpecs(const char* src1, const char* dst1, int fCopySubdir);
// Subdirectories matching the wildcard ("." names skipped), or null.
struct DOSFIND;
const char* findfirstdir(const char* wildcard, DOSFIND* fileinfo);
const char* findnextdir(DOSFIND* fileinfo);
// TotalKB of the chosen groups (the shared chants entry counted twice, as
// the lists say).
int32_t INSTCOPY_total();
// Copy the required list and every chosen group (the chants once):
// INSTCOPY_DONE or the first failure.
int INSTCOPY_groups();
// The copy screen's work after the yes-key: free space, the destination
// directory, the groups and, once they are all whole, "install.dat"; on
// success the destination becomes the current drive and directory. 12 when done, else 13 with the reason in
// *failure (INSTCOPY_ABORTED, _DISKFULL, _FAILED or _NODATA).
int INSTCOPY_install(int* failure);
// The bar's figures, clamped to 0-100 % and 0-500 pixels.
int32_t INSTCOPY_percent();
int32_t INSTCOPY_barlength();
// The progress line "<< path" (or ">> path") for a 256-byte print buffer:
// a path too long for it keeps its start and its end with "..." between.
void INSTCOPY_nameline(char* out, size_t room, const char* prefix, const char* path);
// Draws the bar; 1 when Esc is held down.
int progressbar();

// The screen's drawing of the bar (none by default) and the Esc test
// (the key state of Esc by default).
extern void (*INSTCOPY_drawhook)(int32_t percent, int32_t length);
extern int (*INSTCOPY_eschook)();

// The copy's counts, file names and hooks back as the program starts.
void INSTCOPY_reset();

} // namespace kova
