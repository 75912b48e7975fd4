// Where the game's data files are read from (the hard-disk copy first, then
// the disc), the install options the installer leaves in "INSTALL.DAT", and
// the load and save wrappers with the game's "FCRC" file trailer.
#pragma once
#include <cstdint>

#include "lib/sys/memman.h"

namespace kova {

// The five bytes of "INSTALL.DAT", in file order.
struct INSTALLOPTIONS {
    int8_t Language;
    int8_t SoundCard;
    int8_t GravisPad;
    int8_t InstalledParts; // 1 interface, 2 art, 4 speech, 8 sound effects
    int8_t CDDrive; // 1 for A
};
constexpr int32_t INSTALLFILESIZE = 5;

// The trailer of every file the game writes (its last 8 bytes on disk:
// "FCRC", then the CRC-16 of the bytes before it as a 32-bit word).
struct CRCHEADER {
    uint8_t crcid[4];
    uint32_t value;
};
constexpr int32_t CRCHEADERSIZE = 8;

int PATHS_init();
int32_t PATHS_installbyte(int32_t n);
// The length of the "INSTALL.DAT" that PATHS_init found (0 for an empty
// one), -1 when there was none.
int32_t PATHS_installsize();
int32_t PATHS_ondisc();
int32_t PATHS_getcwd(char* buffer);
char* PATHS_make(char* buffer, const char* name);
char* PATHS_makelocal(char* buffer, const char* name);
char* PATHS_makedisc(char* buffer, const char* subdirectory, const char* name);
int PATHS_existslocal(const char* name);
int PATHS_exists(const char* name);
int PATHS_checkcrc(const void* address, uint32_t length, int32_t flag);
MEMBLOCK* PATHS_loadcallback(MEMBLOCK* record, const char* name, uint32_t flags, int abortflag);
void* PATHS_loadfile(const char* name, uint32_t flags);
void* PATHS_loadfilea(const char* name, uint32_t flags, int abortflag);
void* PATHS_loadlocal(const char* name, uint32_t flags, int abortflag);
void* PATHS_loadinto(const char* name, void* address, int32_t limit);
int PATHS_savefile(const char* name, const void* data, int32_t length, int abortflag);
// A file the player's own play writes (saved games, options, custom teams,
// best results, the dial directory, modem settings, trade sets), from the
// hard-disk copy. A trailer that does not match refuses the file instead of
// ending the game: null, with *damaged (when given) set to 1; a missing file
// is null with *damaged 0. With disc 1 a file missing from the hard disk, or
// refused there (*damaged still 1), is read from the disc, as PATHS_loadfilea
// does. A file that is there but cannot be read (an empty one), or that
// the caller's fits (when given) finds of no use, is refused as damaged.
using PATHSFITS = int (*)(const void* address, int32_t length);
void* PATHS_loadplayer(const char* name, uint32_t flags, int* damaged, int disc = 0, PATHSFITS fits = nullptr);
// 1 when a loaded file has no trailer or its trailer matches.
int PATHS_crcmatches(const void* address, uint32_t length);
char* PATHS_upcase(char* text);
char* PATHS_addslash(char* text);

// The roots as set by PATHS_init (tests and the start-up report).
const char* PATHS_discroot();
const char* PATHS_localroot();
// Forget everything PATHS_init set (tests).
void PATHS_reset();

} // namespace kova
