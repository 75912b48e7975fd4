// Saved competitions: ten slot files "SGAME%.2d.DAT", each a four-letter
// tag ("SVSE" season, "SVC1" tournament, "SVC2" play-off), the slot's name
// and the mode's state. One buffer assembles a file before it is written
// and holds a loaded file while a mode reads it back field by field.
//
// A loaded file is checked whole (every count, index, reference and the
// exact length) before a mode's reader clears the running competition, so
// a damaged or hostile file is refused and nothing in memory changes.
#pragma once
#include <cstdint>

#include "competition/booking.h"
#include "competition/league.h"

namespace kova {

constexpr int32_t SAVE_SLOTS = 10;
constexpr int32_t SAVE_NAMESIZE = 20;
constexpr int32_t SAVE_HEADERSIZE = 4 + SAVE_NAMESIZE; // tag and name
constexpr int32_t SAVE_BUFFERSIZE = 71680; // first reservation of the write buffer
constexpr int32_t SAVE_STATSIZE = 160; // one team's statistics: 16 players x 5 counters
constexpr int32_t SAVE_TRADEMAX = 32032; // the transfer list, 2,002 records of 16 bytes

// Kinds of a slot (the slot dialog's and the shell's resume type).
enum : int32_t {
    SAVE_SEASON = 1,
    SAVE_TOURNAMENT = 2,
    SAVE_PLAYOFF = 3,
};

// A saved game's common frame: the mode's tag and the slot's name (as
// typed, zero-padded), then the mode's record and the file trailer.
struct SAVEDGAME {
    char tag[4];
    char name[SAVE_NAMESIZE];
};
// The tag of a kind ("SVSE", "SVC1", "SVC2"), null for none.
const char* SAVE_tag(int32_t kind);
static_assert(sizeof(SAVEDGAME) == SAVE_HEADERSIZE);
// The frame of a file of size bytes; the kind its tag names, or 0 when the
// file is too short for the frame or the tag is none of the three.
int32_t SAVE_readframe(const uint8_t* file, int32_t size, SAVEDGAME* frame);

// Upper bounds of each mode's human list.
constexpr int32_t SAVE_SEASONHUMANS = 22;
constexpr int32_t SAVE_TOURNHUMANS = 24;
constexpr int32_t SAVE_PLAYOFFHUMANS = 16;

// Language texts.
constexpr int32_t SAVE_TEXTBADFILE = 314; // missing or unreadable saved game
constexpr int32_t SAVE_TEXTWRITEFAIL = 368;

// ---- The buffer ----

// Makes sure the buffer exists and starts it with a tag (4 bytes) or empty
// (tag null). Null when no memory could be had.
void* SAVE_begin(const char* tag);
// Appends count bytes, growing the buffer when needed.
void SAVE_put(const void* source, int32_t count);
// Writes the buffer as the slot's file (temporary name, then renamed: a
// failed write keeps the old file), shows text 368 on failure and frees
// the buffer. Not 0 when written.
int32_t SAVE_write(int32_t slot);
// The held buffer; else the slot's file loaded whole (trailer included and
// verified), or null when there is none or it is damaged.
void* SAVE_load(int32_t slot);
// 1 when the last SAVE_load of the slot refused its file as damaged (its
// trailer does not match); the next save over the slot replaces it.
int32_t SAVE_damaged(int32_t slot);
// Copies the next count bytes (skips them when destination is null).
void SAVE_get(void* destination, int32_t count);
void SAVE_close();
// Bytes put or read so far; 0 without a buffer.
int32_t SAVE_position();

// Field helpers, little-endian.
void SAVE_put8(int32_t value);
void SAVE_put16(int32_t value);
void SAVE_put32(int32_t value);
int32_t SAVE_get8(); // unsigned
int32_t SAVE_get16(); // signed
int32_t SAVE_get32();

// The LEAGUE record as a file holds it: 1,350 bytes field by field, the two
// list addresses written as 0. Reading keeps the record's own addresses.
void SAVE_putleague(const LEAGUE* league);
void SAVE_getleague(LEAGUE* league);
// The team list (numteams x 4), the match list (nummatches x 11), the
// statistics (numteams x 160) and, when playflags is given, one play flag
// per match.
void SAVE_putlists(const LEAGUE* league, const LEAGUESTATS* stats, const uint8_t* playflags);
void SAVE_getlists(LEAGUE* league, LEAGUESTATS* stats, uint8_t* playflags);
// The transfer list: its length L in bytes, then L / 16 packed records.
// Reading replaces the list (the slot check has vetted the records).
void SAVE_puttransfers();
void SAVE_gettransfers();

// The start of every mode's save: the buffer begun with the kind's tag, the
// slot's name (at most 19 characters, zero-padded), the mode's league or
// kind, the number of humans and the whole human list of count entries.
// Not 0 when begun; text 368 shown when no buffer could be had.
int32_t SAVE_beginmode(int32_t kind, const char* name, int32_t league, int32_t numhumans, const int32_t* humans,
                       int32_t count);
// The same fields read back from a held file, past its tag and name.
void SAVE_getmode(int32_t* league, int32_t* numhumans, int32_t* humans, int32_t count);

// The end of every mode's save: writes the buffer into the slot and clears
// the unsaved flag only once the file is written. 0 written, -1 failed.
int32_t SAVE_finish(int32_t slot, int32_t* unsaved);

// ---- The whole-file check ----

// What a file is checked against: the database's sizes and the tournament
// formats (team and group-match counts by tournament 0-11).
struct SAVELIMITS {
    int32_t teams;
    int32_t players;
    int32_t tournteams[12];
    int32_t tournmatches[12];
};
// The limits of the loaded database.
SAVELIMITS SAVE_limits();

// The kind of a whole slot file of size bytes (its trailer included) when
// every field holds together, else 0. Reads nothing outside the bytes.
int32_t SAVE_check(const uint8_t* file, int32_t size, const SAVELIMITS& limits);

// ---- The slot loader ----

// Shows a language text in the message pop-up. Default: the overlay's
// question with one answer; tests replace it.
extern void (*SAVE_showtext)(int32_t text);

// Steps after the slot dialog: the slot's file into the buffer and checked
// whole against the kind filter (0 any). The slot with SHELL_resumetype set
// to the file's kind, or -1 with text 314 shown and nothing changed.
int32_t SAVE_loadslot(int32_t slot, int32_t filter);

// The slot dialog in load mode for a kind filter (0 any); the chosen file
// stays in the buffer for the mode's controller. The slot, or -1 (cancel,
// or a missing or refused file: text 314, nothing changed).
int32_t TOURN_loadsavedgame(int32_t filter);

// The slot file's name ("SGAME03.DAT").
const char* SAVE_slotname(int32_t slot);

// Take a loaded block (a whole file, as SAVE_load gives it) as the buffer,
// freeing any held one (tests).
void SAVE_hold(void* block);
// Forget the buffer without freeing it (tests).
void SAVE_reset();

} // namespace kova
