// The copy's file-list helpers, kept though no screen calls them: a file's
// CRC against a table of stored values, and the writer of the lengths, CRC
// and names lists ("LENGTHS.DAT", "CRCVALS.DAT", "FNAMES.DAT").
#pragma once
#include <cstdint>

namespace kova {

// Stored CRC-16 values of the files (null: none), their count, and the
// memory block they came in.
extern const uint16_t* crcvalues;
extern int32_t INSTCRC_count;
extern void* crccrc;

// 1 when the CRC-16 of length bytes of data equals entry index of
// crcvalues; 0 otherwise (an index outside the table included).
int crccheck(const void* data, int32_t index, int32_t length);
// Looks the block crccrc up; always 1.
int getcrccrc();
// For every name of the null-ended list: the 4-byte size of prefix+name to
// the lengths file; with a CRC file also its 2-byte CRC-16 (0 for files of
// 2 MB or more) and the last path element, zero-padded to 12 bytes, to the
// names file. A 4-byte 0 ends the lengths. Handles from the library's file
// functions (0: none). 1 when every write went through.
int dolengths(const char* const* names, const char* prefix, int32_t lengths, int32_t crcs, int32_t fnames);

// Forgets the checksum list, as the program starts.
void INSTCRC_reset();

} // namespace kova
