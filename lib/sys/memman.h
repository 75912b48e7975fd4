// The memory manager: every dynamic allocation is a named block in a memory
// class ("MB_RAM" extended memory, "MB_DOS" conventional memory).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kova {

constexpr uint32_t MB_PRIORITY = 0x0007;
constexpr uint32_t MB_PURGEABLE = 0x0008;
constexpr uint32_t MB_RELOCATABLE = 0x0010;
constexpr uint32_t MB_HIGH = 0x0020;
constexpr uint32_t MB_ALIGN = 0x0040;
constexpr uint32_t MB_CLASS = 0x0F00;
constexpr uint32_t MB_RAM = 0x0000;
constexpr uint32_t MB_DOS = 0x0200;
constexpr uint32_t MB_BREAK = 0x2000;
constexpr uint32_t MB_SENTINEL = 0x4000;
constexpr uint32_t MB_SYSTEM = 0x8000;

struct MEMBLOCK {
    uint8_t* address; // null while the record is in the free pool
    char name[12]; // NUL-padded, not terminated when all 12 are used
    ptrdiff_t length; // allocated length; for a gap record the distance to the next area
    int32_t requested; // what the caller asked for
    uint32_t flags;
    uint32_t sequence;
    MEMBLOCK* next;
    MEMBLOCK* prev;
};

struct MEMCLASS {
    MEMBLOCK* first;
    MEMBLOCK* last;
    uint32_t sizemask;
    uint32_t addressmask;
    uint32_t cacheclass;
    uint32_t sentinelsize;
};

extern MEMCLASS memclass[16];
extern MEMBLOCK* emptyblock;
extern MEMCLASS* defaultmc;
extern uint8_t* lowmemadr;
extern uint8_t* highmemadr;
extern int32_t dossize;
extern uint32_t sequence;
extern int autocompact;
extern void (*membreak)(MEMBLOCK*);
extern ptrdiff_t highwater;
extern ptrdiff_t doshighwater;
extern uint32_t memmanlock;
extern uint32_t* memmanlockp;
extern uint32_t mb_default;

// Reservation.
MEMBLOCK* reservememblockai(const char* name, int32_t size, uint32_t flags, int abortflag);
MEMBLOCK* reservememblocka(const char* name, int32_t size, uint32_t flags, int abortflag);
MEMBLOCK* reservememblock(const char* name, int32_t size, uint32_t flags);
MEMBLOCK* reservememblockz(const char* name, int32_t size, uint32_t flags);
void* reservememadra(const char* name, int32_t size, uint32_t flags, int abortflag);
void* reservememadr(const char* name, int32_t size, uint32_t flags);
void* reservememadrz(const char* name, int32_t size, uint32_t flags);

// Freeing.
void purgememadr(void* address);
void purgememblock(MEMBLOCK* block);
void purgememblocki(MEMBLOCK* block);
void purgememaboveadr(void* address);
void purgememaboveblock(MEMBLOCK* block);
int purgeone(uint32_t flags);
int purgeonei(uint32_t flags);

// Search.
MEMBLOCK* findmemblock(const void* address);
MEMBLOCK* findcontainingmemblocka(const void* address, int abortflag);
MEMBLOCK* findcontainingmemblock(const void* address);
MEMBLOCK* findcontainingmemblockz(const void* address);
MEMBLOCK* findnamedmemblockinclass(const char* name, uint32_t flags);
MEMBLOCK* findnamedmemblock(const char* name);
MEMBLOCK* findnamedpurgeableblockinclass(const char* name, uint32_t flags);
MEMBLOCK* findnamedpurgeableblock(const char* name);

// Record accessors.
int32_t memsizeadr(const void* address);
uint8_t* getblockoffset(const MEMBLOCK* block);
uint8_t* getblockadr(const MEMBLOCK* block);
int32_t getblocklen(const MEMBLOCK* block);
const char* getblockname(const MEMBLOCK* block);
uint32_t getblocktype(const MEMBLOCK* block);
void lockmemblock(MEMBLOCK* block);
void unlockmemblock(MEMBLOCK* block);

// Cache.
MEMBLOCK* prioritycachememblock(MEMBLOCK* block, uint32_t priority);
MEMBLOCK* cachememblock(MEMBLOCK* block);
MEMBLOCK* cachememadr(void* address);
MEMBLOCK* prioritycachememadr(void* address, uint32_t priority);
MEMBLOCK* checkcacheblock(const char* name);
void* checkcacheadr(const char* name);
int cacheone(uint32_t flags);
int cacheonei(uint32_t flags);

// Break points.
void breakmemblock(MEMBLOCK* block, int on);
void breakmemadr(void* address, int on);
void breakmemblocki(MEMBLOCK* block, int on);
void libmembreak(MEMBLOCK* block);

// Sentinels.
void addsentinel(MEMBLOCK* block);
int checksentinelz(const MEMBLOCK* block);
int validatemema(int abortflag);
int validatemem();
int validatememz();

// Statistics.
int32_t largestunused();
int32_t largestunusedinclass(uint32_t flags);
int32_t largestunusedinclassi(uint32_t flags);
int32_t largestreserveableinclass(uint32_t flags);
int32_t availablemem();
int32_t lockedmem();
int32_t relocateablemem();
int32_t purgeablemem();
ptrdiff_t updatehighwater();

// Running totals since start-up, for measuring what play asks of the
// manager: fixed (not relocatable) reservations, compactions that moved a
// block, and the bytes they moved. Never reset by the manager itself.
struct MEMSTATS {
    int64_t fixedreservations = 0;
    int64_t compactions = 0;
    int64_t bytesmoved = 0;
};
MEMSTATS memstats();

// Compaction.
int compactup();
int compactdown();
int compactupi(MEMBLOCK* top, MEMBLOCK* bottom);
int compactdowni(MEMBLOCK* bottom, MEMBLOCK* top);

// Classes and the record pool.
MEMCLASS* creatememclass(const char* name, uint32_t flags, uint8_t* low, uint8_t* high, uint32_t sizeunit,
                         uint32_t addressunit, uint32_t cacheclass, uint32_t sentinel);
MEMCLASS* createandlinkmemclass(const char* name, uint32_t linkflags, uint32_t flags, uint8_t* low, uint8_t* high,
                                uint32_t sizeunit, uint32_t addressunit, uint32_t cacheclass, uint32_t sentinel);
void linkmemclass(const char* name, uint32_t flags, uint8_t* start, uint8_t* end);
ptrdiff_t unlinkmemclassarea(uint32_t flags, uint8_t* start);
ptrdiff_t unlinkmemclasstop(uint32_t flags);
void removememclass(uint32_t flags);
uint8_t* memclasstopalloc(uint32_t flags);
uint32_t getfreememclass();
void initmemblocks(void* base, int count);
MEMBLOCK* getmemblock();
void putmemblock(MEMBLOCK* block);

// The lock word.
uint32_t* getlocksemaphore();
void locksemaphore(uint32_t* p);
int locksemaphorereturn(uint32_t* p);
void unlocksemaphore(uint32_t* p);

const char* filename(const char* path);

// The memory manager's public entry points hold the lock word for their
// duration (once start-up has set the lock pointer).
struct MEMLOCK {
    MEMLOCK()
    {
        if (memmanlockp)
            locksemaphore(memmanlockp);
    }
    ~MEMLOCK()
    {
        if (memmanlockp)
            unlocksemaphore(memmanlockp);
    }
    MEMLOCK(const MEMLOCK&) = delete;
    MEMLOCK& operator=(const MEMLOCK&) = delete;
};

// Memory primitives.
void blockmove(const void* source, void* destination, ptrdiff_t length);
void blockclear(void* address, ptrdiff_t length);
void blockfill(void* address, ptrdiff_t length, int byte);
void blockfilllong(void* address, ptrdiff_t length, uint32_t value);

// Start-up, shut-down, resizing and tagged allocations.
extern void* mallocblocks[16];
extern uint16_t dossegment;
extern int32_t alloccount;
int32_t availmem(int32_t n);
int32_t initmemmansize(int records, int32_t maxsize, int32_t leave, int32_t dosmax, int32_t dosleave);
int32_t initmemman(int records);
int32_t initmemmanmax(int records, int32_t maxsize, int32_t dosmax);
int32_t initmemmansub(int records, int32_t leave, int32_t dosleave);
void initmemmanadr(int records, void* base, int32_t size);
void restorememman();
int32_t resizememblocka(MEMBLOCK* block, int32_t newsize, int abortflag);
int32_t resizememblock(MEMBLOCK* block, int32_t newsize);
int32_t resizememblockz(MEMBLOCK* block, int32_t newsize);
int32_t resizememadra(void* address, int32_t newsize, int abortflag);
int32_t resizememadr(void* address, int32_t newsize);
int32_t resizememadrz(void* address, int32_t newsize);
void* galloc(int32_t size);

// Forget every class, block and area and the lock pointer, as before start-up
// (tests; the machine memory itself is reset with platform_setmemory).
void memmanreset();
// Forgets the manager's counts, as the program starts.
void memstatsreset();
int gfree(void* pointer);

} // namespace kova
