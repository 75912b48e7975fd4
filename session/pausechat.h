// The chat of linked players: screen 17 of the in-match menu, and the three
// routines that the front end's network chat uses too. A message travels as
// a link data block (kind 5, the sender's machine id, the text with its
// terminator); each machine keeps its own log of the last ten lines and its
// own two-line input, typed through the BIOS-style key reading.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t CHAT_LOGLINES = 10;
constexpr int32_t CHAT_INPUTLINES = 2;
constexpr int32_t CHAT_LINESIZE = 80;
constexpr int32_t CHAT_BLOCKKIND = 5;

struct CHATSTATE {
    char log[CHAT_LOGLINES][CHAT_LINESIZE]; // the oldest first
    char input[CHAT_INPUTLINES][CHAT_LINESIZE];
    int32_t cursor; // column on the input line
    int32_t line; // the input line typed on, 0 or 1
    int32_t lastline; // the last input line in use
    int32_t lastkey; // the last key read (0 when none was waiting)
    int32_t startcount; // key reads still to ignore
    int32_t wrapwidth; // pixels
    // Screen 17's layout.
    int32_t boxx, boxy, boxw, boxh;
    int32_t logx, logy, logw, logh;
    int32_t inputx, inputy, inputw, inputh;
    int32_t textx, lineheight;
    int32_t cursorcolour;
};
extern CHATSTATE chatstate;

// What the chat uses of the keyboard, the font and the link. The front end
// replaces the keyboard switches when it starts (its handler goes while the
// chat reads the BIOS way); the stand-ins only empty the key ring. The
// others default to the library's key reading, the current font's width
// and the link's blocks and masks.
struct CHATHOOKS {
    int32_t (*testkey)();
    int32_t (*width)(const char* text);
    void (*FE_removekeyboard)();
    void (*FE_installkeyboard)();
    void* (*LINK_receiveblock)(int32_t toall, void* buffer);
    int32_t (*LINK_sendblock)(int32_t toall, const void* data, int32_t length);
    int32_t (*LINK_getownid)();
    int32_t (*LINK_getactivemask)();
};
extern CHATHOOKS chathooks;
void PAUSE_resetchathooks();

void PAUSE_resetchat(int32_t width);
// The kind of the data block taken, or -1 when none waited; a chat block
// from a machine in play is added to the log.
int32_t PAUSE_receivechat();
void PAUSE_typechat();
int32_t PAUSE_chatlastkey();
// Line n: 0-9 the log, 10-11 the input ("" outside).
const char* PAUSE_chatline(int32_t n);
int32_t PAUSE_chatinputline();

// Adds a message to the log as received lines: broken at the wrap width
// or at 79 characters, at most ten lines of it; the number of lines added.
int32_t PAUSE_addchatmessage(const char* text);

// The player's name of a machine (the link's machine records), cut to the
// buffer; a machine with no name is shown by its number.
void PAUSE_chatname(int32_t machine, char* out, int32_t size);
// Where a network game keeps the table of names exchanged at its start, the
// front end's reading of it by machine id (null or empty: not known there).
// Consulted before the link's records; null by default.
extern const char* (*PAUSE_matchname)(int32_t machine);

// Screen 17.
void PAUSE_chatinit();
void PAUSE_chattick();
void PAUSE_chatdraw();

// Puts the chat screen and its log, and the match-name lookup back as the program starts.
void PAUSE_resetchatstate();

} // namespace kova
