// Trade sets: saved transfer lists in nine slots ("tradplyr.001" to
// "tradplyr.009" under "fedata"), slot 0 being the database without
// transfers, and the start-up set whose number "defdbidx" keeps.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t TRADESET_SLOTS = 10;
constexpr int32_t TRADESET_NAMESIZE = 21; // 20 characters and the zero
constexpr int32_t TRADESLOT_SIZE = 104;
constexpr const char* TRADESET_INDEXFILE = "defdbidx";
constexpr const char* TRADESET_TABLEFILE = "testfile.dos";

// One row of the slot dialog; its bytes are also what "testfile.dos" holds.
struct TRADESLOT {
    int32_t used; // 1 used, 0 empty
    char filename[80]; // empty for slot 0
    char description[20]; // not always zero-terminated: 20 characters fit
};

extern int32_t TRADESET_startup;
extern int32_t TRADESET_current;
extern char TRADESET_name[TRADESET_NAMESIZE];

int32_t TRADESCREEN_loadsets();
void TRADESCREEN_saveindex();
// The slot table (block "hp"); freed by TRADESET_freescan.
TRADESLOT* TRADESET_scan();
void TRADESET_freescan(TRADESLOT* table);
// The slot table as "testfile.dos" holds it (1,040 bytes, little-endian).
void TRADESET_packtable(const TRADESLOT* table, uint8_t* out);
// "tradplyr.%03d" for slot n (1-9).
void TRADESET_filename(int32_t slot, char* out, int32_t size);

// The dialog's two outcomes, apart from its rows.
// Load slot n into the transfer list: 0 done, -1 failed (the list is then
// empty under text 388), -2 an empty slot or a number out of range.
int32_t TRADESET_loadslot(int32_t slot);
// Save the transfer list into slot n (1-9) under a description: -2 refused
// (slot 0, out of range, a blank description), -1 the save failed (the set
// numbers and name stay), 0 saved. The slot table, when given, goes to
// "testfile.dos" first with the new description.
int32_t TRADESET_saveslot(int32_t slot, const char* description, TRADESLOT* table);
// A description that is empty or only blanks and tabs.
bool TRADESET_blank(const char* description);

// The slot dialog (1 load, 0 save): 0 loaded or saved, 1 cancelled, -1 failed.
int32_t TRADESET_dialog(int32_t mode);

// The dialog's rows while it is open: a slot's description edited in its
// row (0 confirmed with Enter, -1 otherwise), the rows drawn, the focus and
// the up and down moves handed over by the cancel button (-3, -4).
int32_t TRADESET_editname(int32_t slot);
void TRADESET_drawrows();
void TRADESET_drawrow(int32_t row);
int32_t TRADESET_onfocus(int32_t row);
int32_t TRADESET_onedge(int32_t direction);

// The dialog's choice for tests and for callers without the screen: by
// default null (the dialog's own rows). A chooser returns the slot (0-9) or
// -1 to cancel; in save mode it also writes the description (20 characters)
// and answers the overwrite question through *overwrite (1 yes).
struct TRADESETCHOICE {
    int32_t (*choose)(int32_t mode, const TRADESLOT* table, char* description, int32_t* overwrite);
};
extern TRADESETCHOICE TRADESET_chooser;

// Forget the sets' state (tests).
void TRADESET_reset();

} // namespace kova
