// Files: DOS handles, whole-file loading and saving, sizes, directory
// searches, and numbers of 1 to 4 bytes in either byte order.
#pragma once
#include <cstdint>

#include "lib/sys/memman.h"

namespace kova {

// Length of the last file the whole-file loaders read from disk.
extern int32_t loadfilesize;

// Run after every whole-file load (cache hits and failures included); the
// loaders return what it returns.
using LOADFILECALLBACK = MEMBLOCK* (*)(MEMBLOCK* record, const char* name, uint32_t flags, int abortflag);
extern LOADFILECALLBACK loadfilecallback;

// Handles. A handle of 0 means no file. openhandlea opens for reading and
// gives the length; on failure everything is 0 (with the abort flag:
// "openhandle - CAN NOT OPEN <name>").
int32_t openhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int abortflag);
int32_t openhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* length);
int32_t openhandlez(const char* name, int32_t* handle, int32_t* offset, int32_t* length);
// Creates or truncates for writing. The file appears whole when closed.
int32_t openhandlew(const char* name, int32_t* handle, int32_t* offset, int32_t* length);
// 1 when closed cleanly; 0 when the file could not be written whole (a file
// opened by openhandlew is then left as it was). A handle of 0 is ignored.
int closehandle(int32_t handle);
// Close a file opened by openhandlew without keeping what was written.
void discardhandle(int32_t handle);
// Bytes transferred, in pieces of at most 16,384; any error makes it 0.
int32_t readhandle(int32_t handle, void* buffer, int32_t length);
int32_t writehandle(int32_t handle, const void* buffer, int32_t length);
// New position, or -1 when the seek fails.
int32_t seekhandle(int32_t handle, int32_t position);

// Whole files into named blocks (named after the file).
MEMBLOCK* loadfileblocka(const char* name, uint32_t flags, int abortflag);
MEMBLOCK* loadfileblock(const char* name, uint32_t flags);
MEMBLOCK* loadfileblockz(const char* name, uint32_t flags);
void* loadfileadra(const char* name, uint32_t flags, int abortflag);
void* loadfileadr(const char* name, uint32_t flags);
void* loadfileadrz(const char* name, uint32_t flags);
// Into memory the caller owns, at most 'room' bytes (a file that does not fit
// fails); the load-file callback is not called.
void* loadfileinto(const char* name, void* address, int32_t room, int abortflag);

// Saving: 1, or 0 when the file cannot be created or written whole (then any
// old file of that name is left as it was).
int savefileblocka(const char* name, MEMBLOCK* record, int abortflag);
int savefileblock(const char* name, MEMBLOCK* record);
int savefileblockz(const char* name, MEMBLOCK* record);
int savefileadra(const char* name, const void* address, int32_t length, int abortflag);
int savefileadr(const char* name, const void* address, int32_t length);
int savefileadrz(const char* name, const void* address, int32_t length);

int32_t filesizea(const char* name, int abortflag);
int32_t filesize(const char* name);
int32_t filesizez(const char* name);
int fileexists(const char* name);

// Directory search for normal, hidden and system files: the pattern's
// directory plus the found name, or null; the text is overwritten by the
// next call.
const char* findfirst(const char* pattern);
const char* findnext();

// Numbers of n = 1 to 4 bytes: big-endian (m) and little-endian (i).
uint32_t ggetm(const void* address, int n);
uint32_t geti(const void* address, int n);
void putm(void* address, uint32_t value, int n);
void puti(void* address, uint32_t value, int n);

// Puts the module's state back as the program finds it at start-up.
void filereset();

} // namespace kova
