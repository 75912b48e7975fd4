// Sound banks: numbered tables of patches, up to ten registered at a time. A
// bank is a loaded pair (a ".BKH" header with its patches and a ".BKD" sample
// block) or a bank built in memory and filled patch by patch. A sound is
// played by bank and patch number.
//
// Every block comes with its size: the offsets in a loaded bank are checked
// against it, so a truncated or corrupt file is refused and never read past.
#pragma once
#include <cstdint>

#include "alib/cmn/sndpatch.h"

namespace kova {

constexpr int32_t SNDBANKS = 10;

// Registers a loaded pair and resolves its patches: 8 with the bank id in
// *bank; -10, -7 (not a bank, or cut short), -9 (no free slot), -1 (a patch
// that does not resolve: the slot is freed again).
int32_t SNDbankadd(int32_t* bank, void* header, int32_t headerbytes, const void* samples, int32_t samplebytes);
// Stops the bank's sounds and frees its slot; -1 removes all ten.
int32_t SNDbankremove(int32_t bank);
int32_t iSNDdownloadbank(int32_t bank);
int32_t iSNDvalidbank(int32_t bank);
int32_t SNDbanksize(int32_t count);
// block holds SNDbanksize(count) bytes.
int32_t SNDbankcreate(int32_t count, void* block);
int32_t SNDbankaddpat(int32_t bank, int32_t* index, void* patch, int32_t patchbytes, const void* samples,
                      int32_t samplebytes);
int32_t SNDbankremovepat(int32_t bank, int32_t number);
int32_t SNDplaybankpatch(int32_t bank, int32_t number, int32_t volume);
// The patch under a number, or null.
const SNDPATCH* SNDbankpatch(int32_t bank, int32_t number);

// Forgets every bank, as the program starts (their blocks went with the
// memory that held them).
void SNDbankreset();

} // namespace kova
