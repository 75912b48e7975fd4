// The modem and serial-link screens: the connect menu (call, answer, the
// dial directory and the link settings), the dial directory with its file
// "modem/direct.cfg" (ten numbers then ten names, 32 bytes each), and the
// friendlies played over the link once it has two machines.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t MODEM_ENTRIES = 10;
constexpr int32_t MODEM_FIELDSIZE = 32;
constexpr int32_t MODEM_DIRECTORYSIZE = 2 * MODEM_ENTRIES * MODEM_FIELDSIZE; // 640
constexpr const char* MODEM_DIRECTORYFILE = "modem/direct.cfg";

extern int32_t MODEM_artloaded;
extern uint8_t* MODEM_directory; // the "DIALDIR" block while the directory is open
extern int32_t MODEM_selected;
extern int32_t MODEM_changed;
extern int32_t MODEM_lastrow;

// The directory list's place, from the art's shapes 25 and 31.
struct MODEMLAYOUT {
    int32_t left, top, right, name, number, width;
};
extern MODEMLAYOUT MODEM_layout;

// The fields of entry i in a 640-byte directory.
inline char* MODEM_number(uint8_t* directory, int32_t i) { return reinterpret_cast<char*>(directory + 32 * i); }
inline char* MODEM_name(uint8_t* directory, int32_t i) { return reinterpret_cast<char*>(directory + 320 + 32 * i); }

// Keeps digits, "-" and blanks of a number (anything else could reach the
// modem as a command); the text stays terminated.
void MODEM_cleannumber(char* number);
// Reads "modem/direct.cfg" into 640 bytes: what the file holds (at most
// 640 bytes), the rest zero, every field terminated and every number
// cleaned. 1 when the file was there. A bad trailer stops the game as for
// every file of the game.
int32_t MODEM_loaddirectory(uint8_t* directory);
// Writes the 640 bytes with the game's trailer; 1 on success.
int32_t MODEM_savedirectory(const uint8_t* directory);

int32_t MODEM_connectmenu();
void MODEM_linkedfriendly();
int32_t MODEM_dialdirectory();
int32_t MODEM_settings();
void MODEM_loadart();
void MODEM_freeart();
void MODEM_buildconnectmenu(int32_t* buttons, int32_t fade);
void MODEM_updatebuttons(int32_t calllist, int32_t call, int32_t answer, int32_t settings);
void MODEM_drawdirectory(int32_t selected, const char* edittext, int32_t editcolumn);
int32_t MODEM_editentry(int32_t column, char* field, int32_t entry, int32_t digitsonly);
// One key into a field of `limit` bytes shown `width` pixels wide: the
// first and last visible characters follow the cursor.
int32_t MODEM_edittext(char* field, int32_t limit, int32_t* cursor, int32_t* first, int32_t* last, int32_t width,
                       int32_t digitsonly);
int32_t MODEM_printleft(int32_t x, int32_t y, int32_t width, const char* text);
int32_t MODEM_printright(int32_t x, int32_t y, int32_t width, const char* text);
// The longest beginning of the text, in characters, at most width pixels wide
// in the current font.
int32_t MODEM_fitcount(const char* text, int32_t width);
void MODEM_drawsettings(int32_t x, int32_t y, int32_t width, int32_t row, const char* texts);
void MODEM_editsetting(int32_t x, char* texts, int32_t row);
void MODEM_updatesettingrows();
int32_t MODEM_selectrow(int32_t code);
int32_t MODEM_settingsfocus(int32_t code);
int32_t MODEM_settingsedge(int32_t value);

// Screen state back to the start (tests).
void MODEM_reset();

} // namespace kova
