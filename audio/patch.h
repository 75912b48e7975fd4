// Patch types and audio archives: the speech, phrase and chant archives
// ("AUDIO\%s\%s.VIV") filed by patch type into one built sound bank, grouped
// in eight bank queues and charged to a byte budget.
//
// An archive file is a big file of an odd number of entries: entry 0 the
// bank header (queue, flags, the filed count and one 28-byte record a patch
// from byte 44), then each patch's header and sample data. The file's bytes
// are read, never trusted: the records live in host memory beside it.
#pragma once
#include <array>
#include <cstdint>

#include "lib/sys/queue.h"

namespace kova {

constexpr int32_t PTCH_TYPES = 468;
constexpr int32_t PTCH_NUMBERS = 407, PTCH_INTERJECTION = 437, PTCH_PLAYER = 464, PTCH_TEAMS2 = 465,
                  PTCH_TEAM = 466, PTCH_CHANT = 467;
constexpr int32_t VIV_HEADERBYTES = 44, VIV_RECORDBYTES = 28;
constexpr int32_t VIV_QUEUES = 8;
// Bank header flags.
constexpr uint8_t VIV_OWNED = 1, VIV_TYPESHIGH = 2, VIV_UNCHARGED = 4, VIV_EVICTABLE = 0xF8;

struct VIVBANK;

struct PATCHREC {
    QELEM link;
    VIVBANK* bank;
    uint32_t type; // the type word
    int32_t handle; // sound or sequencer entry last started, -1 none
    int32_t index; // patch number in SNDBANK, -1 when not added
    char name[9];
};

struct VIVBANK {
    QELEM link;
    uint8_t queue; // 0-7
    uint8_t flags;
    uint16_t filed; // records still filed under their types
    uint8_t* address; // the loaded file
    int32_t size; // its bytes
    int32_t entries; // big file entries
    QUEUE parked;
    int32_t count; // records
    PATCHREC* records;
    // Set by an owner that files the archive from its own memory (the
    // phrase cache): the bank queues' trims and frees pass such an archive
    // by, so only its owner unloads it; whoever frees the record clears the
    // owner's reference to it.
    VIVBANK** holder;
};

struct PTCHTYPE {
    QUEUE patches;
    uint32_t weight;
};

// Type word fields.
inline int32_t PATCH_type(uint32_t w) { return int32_t(w & 0x1FF); }
inline int32_t PATCH_kind(uint32_t w) { return int32_t(w >> 9 & 7); }
inline int32_t PATCH_order(uint32_t w) { return int32_t(w >> 12 & 0x3F); }
inline int32_t PATCH_variant(uint32_t w) { return int32_t(w >> 18 & 3); }
inline int32_t PATCH_quiet(uint32_t w) { return int32_t(w >> 20 & 1); }
inline int32_t PATCH_weight(uint32_t w) { return int32_t(w >> 21 & 0x7F); }

void AUDIO_initpatches();
void AUDIO_freepatches();
// 1 while the table exists.
int32_t AUDIO_patchesready();
// The built bank's id (-1 while there is none).
int32_t AUDIO_sndbank();

VIVBANK* AUDIO_loadviv(const char* directory, const char* name, uint32_t flags);
int32_t AUDIO_loadvivlist(const char* directory, const char* const* names, int32_t count, uint32_t flags);
// Files a loaded archive of 'size' bytes: its entry count - 1, or -1 for a
// file that is not a whole archive (nothing is filed). The host record goes
// to *bank when asked.
int32_t AUDIO_addarchive(void* archive, int32_t size, VIVBANK** bank = nullptr);
void AUDIO_unloadviv(VIVBANK* bank);
// Both leave an archive with a holder in its queue.
void AUDIO_freequeue(int32_t queue);
void AUDIO_trimqueue(int32_t queue);
int32_t AUDIO_archiveidle(const VIVBANK* bank);
PTCHTYPE* AUDIO_unlinkpatch(PATCHREC* record);
int32_t AUDIO_relinkarchive(VIVBANK* bank);
void AUDIO_linkpatch(PATCHREC* record);
int32_t AUDIO_typecount(int32_t type);
PATCHREC* AUDIO_typepatch(int32_t type, int32_t n);
PATCHREC* AUDIO_findpatch(int32_t type, const char* name);
PATCHREC* AUDIO_pickvariant(int32_t type);
void AUDIO_stoptype(int32_t type);
void AUDIO_settypevolume(int32_t type, int32_t volume);
uint32_t AUDIO_typeweight(int32_t type);
// The archives of a bank queue (head first), for the cache and the chants.
QUEUE* AUDIO_bankqueue(int32_t queue);

void AUDIO_setbankbudget(int32_t bytes);
void AUDIO_chargebudget(int32_t delta);
int32_t AUDIO_budgetleft();

// Puts the module's state back as the program finds it at start-up.
void AUDIO_resetpatches();

} // namespace kova
