/*
 * Keeps the table of game-art files and the rows that name art inside them, and turns a row number
 * into a pointer to loaded data. File names that vary are set first with ART_setfile, then
 * ART_loadall loads each named slot, and ART_locate follows a row to its slot and searches that
 * slot's block. Pointers handed out lead into the slot's block, so they last only until the slot
 * is freed. The tables live in one state object that is filled on first use.
 */
#include "view/art.h"

#include <cstdio>
#include <cstring>

#include "lib/sys/bigfile.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "services/paths.h"

namespace kova {

namespace {

// Fields are name, loaded, block, memory flags, packed. Slots with an empty name are skipped by
// the load until ART_setfile names them.
constexpr ARTFILE artinitialfiles[ART_SLOTS] = {
    {"flagp.fsh", 0, nullptr, 0x20, 1}, {"", 0, nullptr, 0, 1},        {"main.big", 0, nullptr, 0, 1},
    {"pause.big", 0, nullptr, 0, 1},    {"player.big", 0, nullptr, 0x20, 1}, {"", 0, nullptr, 0x20, 1},
    {"", 0, nullptr, 0, 1},             {"plyr.big", 0, nullptr, 0, 1},   {"", 0, nullptr, 0, 1},
    {"", 0, nullptr, 0, 1},             {"", 0, nullptr, 0, 1},           {"", 0, nullptr, 0, 1},
};

// The position in this table is the row number callers use, so a new row in the middle would shift
// those after it. The second value is the slot that holds the art.
constexpr ARTENTRY artinitialentries[ART_ROWS] = {
    {"", 1},              // 0 turf shapes
    {"ball.fsh", 2},      // 1
    {"begoth18.ffn", 2},  // 2
    {"begoth12.ffn", 2},  // 3
    {"begoth8.ffn", 2},   // 4
    {"broadb16.ffn", 2},  // 5
    {"small.ffn", 2},     // 6
    {"broadb40.ffn", 6},  // 7
    {"pause.fsh", 3},     // 8
    {"", 0},              // 9 team flags
    {"control.fsh", 3},   // 10
    {"cntrl.fsh", 3},     // 11
    {"clock.fsh", 2},     // 12
    {"replay.fsh", 3},    // 13
    {"teamm.fsh", 3},     // 14
    {"miscbut.fsh", 3},   // 15
    {"shoot.fsh", 2},     // 16
    {"repset.fsh", 2},    // 17
    {"arrows.fsh", 2},    // 18
    {"target.fsh", 2},    // 19
    {"lowpoly.pc", 4},    // 20
    {"medpoly.pc", 4},    // 21
    {"hipoly.pc", 4},     // 22
    {"stars.fsh", 2},     // 23
    {"shadow.fsh", 2},    // 24
    {"bshadow.fsh", 2},   // 25
    {"trophy.fsh", 6},    // 26
    {"trophy.pc", 6},     // 27
    {"mopc.moi", 2},      // 28
    {"gen4tbls.viv", 2},  // 29
    {"paljer.fsh", 2},    // 30
    {"jnumbig.ffn", 2},   // 31
    {"jnummed.ffn", 2},   // 32
    {"stadium.fsh", 5},   // 33
    {"stadium0.pc", 5},   // 34
    {"stadium1.pc", 5},   // 35
    {"stadium2.pc", 5},   // 36
    {"stadium3.pc", 5},   // 37
    {"outside.fsh", 5},   // 38
    {"outside.pc", 5},    // 39
    {"lights.fsh", 5},    // 40
    {"lights.pc", 5},     // 41
    {"net.fsh", 5},       // 42
    {"net.pc", 5},        // 43
    {"stwall0.pc", 5},    // 44
    {"stwall1.pc", 5},    // 45
    {"stwall2.pc", 5},    // 46
    {"stwall3.pc", 5},    // 47
    {"", 8},              // 48 jerseys of team 0
    {"", 9},              // 49 jerseys of team 1
    {"", 10},             // 50 goalkeeper kits of team 0
    {"", 11},             // 51 goalkeeper kits of team 1
    {"3dtexhi.fsh", 7},   // 52
    {"3dtexmed.fsh", 7},  // 53
    {"3dtexlo.fsh", 7},   // 54
    {"ref.fsh", 2},       // 55
    {"ulegh.fsh", 7},     // 56
    {"ulegv.fsh", 7},     // 57
    {"gkuarm.fsh", 7},    // 58
    {"uarmh.fsh", 7},     // 59
    {"uarmv.fsh", 7},     // 60
    {"pllarmc.fsh", 7},   // 61
    {"pllarmc.fsh", 7},   // 62
    {"gklarmo.fsh", 7},   // 63
    {"gklarmo.fsh", 7},   // 64
    {"lleg.fsh", 7},      // 65
};

// The module's state; the reset puts it back as a whole.
struct ARTSTATE {
    ARTFILE artfiles[ART_SLOTS];
    ARTENTRY artentries[ART_ROWS];
    // False until the tables are copied from their initial values.
    bool artready = false;
};
ARTSTATE st;

// Fills the tables once. Without the artready test a later call would wipe names already set and
// lose the pointers to loaded blocks.
void artinit()
{
    if (st.artready)
        return;
    std::memcpy(st.artfiles, artinitialfiles, sizeof st.artfiles);
    std::memcpy(st.artentries, artinitialentries, sizeof st.artentries);
    st.artready = true;
}

// The comparison is >= because the closing zero needs a byte too: the 13-byte slot name takes 12
// characters, the 14-byte row name 13.
void artcopyname(char* destination, size_t size, const char* name)
{
    // The catalogue's fields are fixed; a longer name would overrun them.
    if (std::strlen(name) >= size)
        abortmessage("Art name too long: %s", name);
    std::strcpy(destination, name);
}

void artcheckrow(int row)
{
    if (row < 0 || row >= ART_ROWS)
        abortmessage("Art row %d does not exist", row);
}

void artcheckslot(int slot)
{
    if (slot < 0 || slot >= ART_SLOTS)
        abortmessage("Art slot %d does not exist", slot);
}

} // namespace

void ART_reset()
{
    // Clears artready as well, so artinit copies the tables again. Block pointers are dropped
    // without a purge, so loaded slots should go through ART_freeall first.
    st = {};
    artinit();
}

const ARTFILE& ART_file(int slot)
{
    artinit();
    artcheckslot(slot);
    return st.artfiles[slot];
}

const ARTENTRY& ART_entry(int row)
{
    artinit();
    artcheckrow(row);
    return st.artentries[row];
}

// Changes the name only. A block already loaded stays in place, and the new name counts from the
// next ART_loadall.
void ART_setfile(int slot, const char* name)
{
    artinit();
    artcheckslot(slot);
    artcopyname(st.artfiles[slot].name, sizeof st.artfiles[slot].name, name);
}

void ART_setentry(int row, const char* name)
{
    artinit();
    artcheckrow(row);
    artcopyname(st.artentries[row].name, sizeof st.artentries[row].name, name);
}

// Replaces what follows the last dot and returns the new length: "trophy.big" with "POG" gives
// "trophy.POG" and 10. A path without a dot stays as it is. The buffer must have room for a longer
// extension.
int32_t ART_setextension(char* path, const char* extension)
{
    char* dot = std::strrchr(path, '.');
    if (dot)
        std::strcpy(dot + 1, extension);
    return int32_t(std::strlen(path));
}

// Loads every named slot. It does not purge a block from an earlier load, so ART_freeall comes
// before a second call.
void ART_loadall()
{
    artinit();
    for (ARTFILE& f : st.artfiles) {
        if (!f.name[0])
            continue;
        char path[32];
        std::snprintf(path, sizeof path, "%s\\%.12s", "gameart", f.name);
        void* block;
        // A packed file lies on disc under another extension: "main.big" is loaded from
        // "gameart\main.POG".
        if (f.packed) {
            ART_setextension(path, "POG");
            block = PATHS_loadfile(path, f.memflags);
        } else {
            block = PATHS_loadfilea(path, f.memflags, 1);
        }
        f.block = static_cast<uint8_t*>(block);
        f.loaded = 1;
    }
}

// Does nothing for a slot that is not loaded, so it can be called twice. The name stays, and the
// next ART_loadall brings the file back.
void ART_freeslot(int slot)
{
    artinit();
    artcheckslot(slot);
    ARTFILE& f = st.artfiles[slot];
    if (!f.loaded)
        return;
    if (f.block)
        purgememadr(f.block);
    f.block = nullptr;
    f.loaded = 0;
}

void ART_freeall()
{
    for (int slot = 0; slot < ART_SLOTS; slot++)
        ART_freeslot(slot);
}

// Length of the memory block that contains the address, which can exceed the file's own length; 0
// if no block contains it.
int32_t ART_blocklength(const void* address)
{
    MEMBLOCK* b = findcontainingmemblock(address);
    return b ? getblocklen(b) : 0;
}

uint8_t* ART_locate(int row, int32_t* length)
{
    artinit();
    artcheckrow(row);
    const ARTENTRY& e = st.artentries[row];
    const ARTFILE& f = st.artfiles[e.slot];
    // The original reads whatever the slot holds; an unloaded slot would be
    // a null directory, so it is refused plainly instead.
    if (!f.loaded || !f.block)
        abortmessage("Art row %d: %s is not loaded", row, f.name[0] ? f.name : "its file");
    int32_t blocklength = ART_blocklength(f.block);
    if (!e.name[0]) {
        if (length)
            *length = blocklength;
        return f.block;
    }
    uint8_t* entry = locatebig(f.block, blocklength, e.name);
    // locatebig leaves the length of the entry it found in the global biglen, so it is read before
    // another search can change it.
    if (length)
        *length = biglen;
    return entry;
}

uint8_t* ART_get(int row) { return ART_locate(row, nullptr); }

uint8_t* ART_getshapes(int row, SHAPE** shapes, int count)
{
    int32_t length = 0;
    uint8_t* art = ART_locate(row, &length);
    auto* file = reinterpret_cast<SHAPEFILE*>(art);
    // Checked before the caller's array is written, so a bank with too few shapes aborts with
    // nothing filled in.
    if (!checkshapefile(file, length) || count > shapecount(file))
        abortmessage("Art row %d: %s holds fewer than %d shapes", row, st.artentries[row].name, count);
    for (int n = 0; n < count; n++)
        shapes[n] = shapepointer(file, n);
    return art;
}

} // namespace kova
