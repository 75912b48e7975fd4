// The modem settings: the list of known modems ("modem/modems.cfg", entry 0
// the direct cable) and the player's seven choices ("modem/custom.cfg"), the
// texts the modem screen shows, and their copy into the link's settings.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t MODEMENTRYSIZE = 124;
constexpr int32_t MODEMCFG_SETTINGS = 7;
constexpr int32_t MODEMCFG_TEXT = 40;

// One entry of "modem/modems.cfg" as it lies in the file.
struct MODEMENTRY {
    char name[40];
    char initstring[40];
    char prefix[40];
    uint8_t baud[4]; // 32-bit little-endian baud index, 10 to 13
};
static_assert(sizeof(MODEMENTRY) == MODEMENTRYSIZE);

void MODEMCFG_loadlist();
void MODEMCFG_freelist();
void MODEMCFG_loadchoices();
int32_t MODEMCFG_savelist();
int32_t MODEMCFG_savechoices();
int32_t MODEMCFG_getcustom(int32_t setting);
int32_t MODEMCFG_getcount(int32_t setting);
void MODEMCFG_getallcustom(int32_t* values);
// Settings 3 and 4 take a text.
void MODEMCFG_setfield(int32_t setting, int32_t value);
void MODEMCFG_setfieldtext(int32_t setting, const char* text);
void MODEMCFG_nextfield(int32_t setting);
void MODEMCFG_prevfield(int32_t setting);
void MODEMCFG_usemodementry();
char* MODEMCFG_fieldtext(int32_t setting, char* buffer);
void MODEMCFG_copysettingtexts(char* buffer);
char* MODEMCFG_getnumber(char* buffer);
void MODEMCFG_setnumber(const char* text);
void MODEMCFG_setselection(int32_t kind);
void MODEMCFG_apply();

// The loaded entries (0 when none) and one of them (null out of range).
int32_t MODEMCFG_entrycount();
MODEMENTRY* MODEMCFG_entry(int32_t index);
// Settings and list back to the start (tests).
void MODEMCFG_reset();

} // namespace kova
