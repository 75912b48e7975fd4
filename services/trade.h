// The transfer list: swaps of players between database teams, recorded as
// slot changes (the database itself never changes). The team database asks
// the list who fills a squad slot now. The list can be saved under a title
// as a transfer file ("TRAD") and loaded again; the competitions keep it
// packed inside their saved games.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t TRADE_RECORDS = 2002;
constexpr int32_t TRADE_TITLESIZE = 20;
constexpr int32_t TRADE_HEADERSIZE = 28; // "TRAD", the title, the count

// One record; records 0 and 1 only hold the heads of the free and the used
// chain in their next fields.
struct TRADEREC {
    int32_t slotplayer; // database player who holds the slot in the database
    int32_t team; // database team the slot belongs to
    int32_t current; // database player who fills it now
    int32_t next; // next record of its chain, -1 at the end
};
static_assert(sizeof(TRADEREC) == 16);

void TRADE_init();
void TRADE_free();
TRADEREC* TRADE_getlist();
int32_t TRADE_pack();
int32_t TRADE_getpacked(TRADEREC** list);
int32_t TRADE_save(const char* name, const char* title);
int32_t TRADE_load(const char* name, char* title);
int32_t TRADE_readname(const char* name, char* title);
int32_t TRADE_set(int32_t n, const TRADEREC* records);
int32_t TRADE_currentplayer(int32_t player, int32_t team);
int32_t TRADE_find(int32_t player, int32_t team);
int32_t TRADE_insert(int32_t record, int32_t slotplayer, int32_t team, int32_t current);
int32_t TRADE_add(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t TRADE_addbyids(int32_t a, int32_t b, int32_t c, int32_t d);
void TRADE_enable();
void TRADE_disable();
// The transfers-applied flag.
int32_t TRADE_applied();

// Forget the list without freeing it; transfers applied again (tests).
void TRADE_reset();

} // namespace kova
