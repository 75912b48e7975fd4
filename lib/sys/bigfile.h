// Big files (unit files): archives of named entries, held in memory, found
// by name or number. Two directory layouts; every function takes both.
//
// 'size' is the big file's length in bytes. Its directory must lie in memory
// at 'directory' (the whole file does when it was loaded whole). The
// directory is checked against the file: entries that run past the
// directory's end, and data that lies outside the file, are refused with a
// clear failure rather than read.
#pragma once
#include <cstdint>

namespace kova {

// Data length of the entry found last by the locate functions (0 when none).
extern int32_t biglen;

// 1 ("C0 FB" layout), 2 ("BIGF" layout) or 0.
int typeofbigfile(const void* directory, int32_t size, int abortflag);
int32_t bigheaderlength(const void* directory, int32_t size, int abortflag);
int32_t bigentrycount(const void* directory, int32_t size);

// By name (case of ASCII letters ignored), or by number when name is null:
// the entry's name inside the directory, with its data offset and length, or
// null (offset and length 0).
const char* locatebigentrya(const void* directory, int32_t size, const char* name, int32_t index, int32_t* offset,
                            int32_t* length, int abortflag);

int32_t locatebigoffseta(const void* directory, int32_t size, const char* name, int abortflag);
int32_t locatebigoffset(const void* directory, int32_t size, const char* name);
int32_t locatebigoffsetz(const void* directory, int32_t size, const char* name);

// The entry's data in a memory-resident big file.
uint8_t* locatebiga(const void* directory, int32_t size, const char* name, int abortflag);
uint8_t* locatebig(const void* directory, int32_t size, const char* name);
uint8_t* locatebigz(const void* directory, int32_t size, const char* name);
uint8_t* locatebigindex(const void* directory, int32_t size, int32_t n);
// Entry n's name (cut to fit the buffer), or "" when there is none.
char* bigentryname(const void* directory, int32_t size, int32_t n, char* buffer, int32_t buffersize);

// names: entry names separated by ","; the data address of each (or null) goes
// to the next of at most 'count' addresses. Returns how many were found.
int locatebigs(const void* directory, int32_t size, const char* names, uint8_t** addresses, int32_t count,
               int abortflag);

// Forgets the last length and this thread's directory cursor.
void bigfilereset();

} // namespace kova
