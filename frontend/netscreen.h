// The network screens: the main screen with the player's name and the games
// announced on the network, the host and join screens with the players and
// the chat, the hang-up screen, and the friendlies once the host starts.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t NET_GAMES = 32;
constexpr int32_t NET_ROWS = 8;
constexpr int32_t NET_NAMESIZE = 20;
constexpr int32_t NET_CHATLINES = 10;
constexpr int32_t NET_CHATLINESIZE = 1024;
constexpr int32_t NET_CHATBLOCK = 1024;
// A log line holds at most this many bytes, however narrow its characters.
constexpr int32_t NET_CHATLINEBYTES = 127;
constexpr int32_t NET_TABLESIZE = 576; // 8 entries of a 52-byte name and a 20-byte field
constexpr int32_t NET_TABLEENTRY = 72;

// Link commands the screens send.
constexpr uint32_t NET_ABANDON = 0xFFFFFF00u; // -256
constexpr uint32_t NET_REMOVE = 0xFFFFFE00u; // -512 + machine id
constexpr uint32_t NET_START = 0xFFFFFD00u; // -768
constexpr uint32_t NET_HANGUPREFRESH = 0xFFFF0000u; // -65536

extern char NET_playername[NET_NAMESIZE];
extern char (*NET_chatting)[NET_CHATLINESIZE]; // the log, line 0 newest
extern char* NET_netinfobuf; // the chat input buffer
extern uint8_t NET_players[NET_TABLESIZE]; // the lobby's rows as shown
extern int32_t NET_marks[NET_ROWS];
extern int32_t NET_lastjoinfailed;

// The player table exchanged at the start, kept for the match: each name
// terminated within its 52 bytes.
extern uint8_t NET_matchtable[NET_TABLESIZE];
// Takes the table received at the start; names and fields are cut and
// terminated.
void NET_keeptable(const uint8_t* table);
// The start's table as this machine sends it: its own entry holds its
// player's name (the link's walk fills those of the machines it is
// connected to, never its own).
void NET_owntableentry(uint8_t* table);
// The name of machine id in the kept table; null outside 0-7 or when empty.
const char* NET_matchname(int32_t id);

int32_t NET_mainscreen();
int32_t NET_hostscreen(int32_t lobby);
int32_t NET_joinscreen(int32_t lobby);
int32_t NET_waitingroomscreen();
void NET_editname(int32_t x, int32_t y, void* saved);
int32_t NET_openchat();
void NET_closechat();
void NET_addchatlog(int32_t x, int32_t y);
// Takes every chat block that has arrived and wraps it into the log; 1 when
// a line was added.
int32_t NET_addchattext(char* input, char (*log)[NET_CHATLINESIZE]);
// One block's bytes into the input buffer: at most 1,023, terminated.
void NET_takechatblock(char* input, const uint8_t* block, int32_t length);
// Word-wraps a text into the log (first line 260 pixels wide, the others
// "   " and 248 pixels) in the current font; the number of lines added.
int32_t NET_wrapchat(const char* text, char (*log)[NET_CHATLINESIZE]);
// The wrap's measure of n characters (the font's, by default).
extern int32_t (*NET_textwidth)(const char* text, int32_t n);
int32_t NET_chatinput(int32_t x, int32_t y, void* saved, int32_t* count, int32_t mode);
// Sends "%s: %s" of the player name and the typed text without trailing blanks.
int32_t NET_sendchat(const char* text);
int32_t NET_refreshplayers();
void NET_drawplayers(const int32_t* marks);
// The host's removal of the marked rows 1-7: each marked row's machine is
// told and dropped by its address; the rest move up. Redraws nothing.
void NET_removemarked();
// The machine id of the player listed in row (its address matched against
// the connected machines); -1 when none.
int32_t NET_rowmachine(int32_t row);
// The master's filter while the host screen runs: these commands come from
// the host alone.
int32_t NET_hostfilter(int32_t sender, uint32_t command);

void NET_addgamelist();
int32_t NET_scrollgames(int32_t item);
int32_t NET_gamefocus(int32_t code);
int32_t NET_gameedge(int32_t value);
int32_t NET_comparenames(const void* a, const void* b);
// The game list slider's value while the main screen shows it; -1 otherwise.
int32_t NET_gameslidervalue();
// Refreshes the 32-entry game list: its count.
int32_t NET_refreshgames();
extern char NET_games[NET_GAMES][32];
extern int32_t NET_order[NET_GAMES];
extern int32_t NET_gamecount;

// Told of each message shown, chat text received and row removed, as a
// line of text (hosts of test runs); null by default.
extern void (*NET_trace)(const char* line);

// State back to the start (tests).
void NET_reset();

} // namespace kova
