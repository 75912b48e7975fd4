// Sound banks: a ".BKH" header ("BNKl", a patch count, one word a patch
// number holding the patch's offset from the word, the patches after them)
// and a ".BKD" block of the sample data the patches point into. The disc's
// effects bank "AUDIO\SFXS\GAME".
#pragma once
#include <cstdint>
#include <vector>

#include "tools/disc.h"
#include "tools/patchwriter.h"

namespace kova {

struct BANKFILES {
    BYTES header; // .BKH
    BYTES samples; // .BKD
};

// One sound: its patch's split and its sample data; the split's offset is
// set to where the data lands. old: the fixed patch layout. An empty sound
// (no data, length 0, absent) leaves its number empty.
struct BANKSOUND {
    PATCHSPLIT split;
    BYTES data;
    bool old = false;
    bool absent = false;
};

// Patches as they are (an empty one leaves its number empty) over a sample
// block. countflag 0 writes the short form that means 128 numbers (then
// exactly 128 patches are needed).
BANKFILES BANK_files(const std::vector<BYTES>& patches, const BYTES& samples, bool countflag = true);
BANKFILES BANK_make(const std::vector<BANKSOUND>& sounds);
// A one-shot sound of 16-bit mono samples.
BANKSOUND BANK_sound(const std::vector<int16_t>& pcm, int32_t rate, bool loop = false);

// The disc's effects, as the bank numbers them (16-bit mono, 22,050 Hz).
std::vector<std::vector<int16_t>> SFX_discsounds();
// The disc's effects bank.
void writesfxbank(const DISCWRITE& write);

} // namespace kova
