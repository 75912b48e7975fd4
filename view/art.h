// The game-art catalogue: 12 file slots in "gameart", each loaded whole into
// a block, and 66 numbered art rows, each an entry of a slot's archive or a
// slot's whole file. The match code asks for its art by row number only.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int ART_SLOTS = 12;
constexpr int ART_ROWS = 66;

struct ARTFILE {
    char name[13]; // inside "gameart"; empty = no file
    int32_t loaded;
    uint8_t* block;
    uint32_t memflags;
    int32_t packed; // stored as ".POG", unpacked on load
};

struct ARTENTRY {
    char name[14]; // empty = the slot's whole file
    int32_t slot;
};

void ART_setfile(int slot, const char* name);
void ART_setentry(int row, const char* name);
int32_t ART_setextension(char* path, const char* extension);
void ART_loadall();
void ART_freeall();
void ART_freeslot(int slot);
uint8_t* ART_locate(int row, int32_t* length);
uint8_t* ART_get(int row);
uint8_t* ART_getshapes(int row, SHAPE** shapes, int count);
int32_t ART_blocklength(const void* address);

// Read-only views of the tables, and their initial state back (tests, match
// start-up of a fresh program).
const ARTFILE& ART_file(int slot);
const ARTENTRY& ART_entry(int row);
void ART_reset();

} // namespace kova
