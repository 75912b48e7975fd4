// The game's settings: 27 numbered options (sound, language, presentation,
// match rules, the two values drawn for every match) and the player's name
// for network play, kept in "options.dat" in "fedata" with the game's file
// trailer. The options screens step a row through its choices; each row
// shows a label text and the text of its current value.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t OPTIONS_COUNT = 27;
constexpr int32_t OPTIONS_NAMESIZE = 20;
// The record as "options.dat" holds it: 27 signed 32-bit values, then the
// zero-padded name.
constexpr int32_t OPTIONS_FILESIZE = OPTIONS_COUNT * 4 + OPTIONS_NAMESIZE;
static_assert(OPTIONS_FILESIZE == 128);
constexpr const char* OPTIONS_FILENAME = "fedata\\options.dat";

// Option numbers the rest of the game reads by name.
enum : int32_t {
    OPT_MUSIC = 0,
    OPT_EFFECTS = 1,
    OPT_COMMENTARY = 2,
    OPT_LANGUAGE = 3,
    OPT_SCOREDISPLAY = 6,
    OPT_LABELS = 7,
    OPT_AUTOREPLAY = 8,
    OPT_SKILL = 9,
    OPT_BOOKINGS = 10,
    OPT_INJURIES = 11,
    OPT_WEATHER = 12,
    OPT_CLOCKSTOPS = 13,
    OPT_MATCHLENGTH = 14,
    OPT_CONTROLS = 15,
    OPT_OFFSIDE = 16,
    OPT_EFFECTSVOLUME = 17,
    OPT_MUSICVOLUME = 18,
    OPT_THIRDVOLUME = 19,
    OPT_PLAYERDRAW = 20,
    OPT_NOCHOICES = 21,
    OPT_FOURBUTTON = 22,
    OPT_VENUE = 23,
    OPT_SENT = 24,
    OPT_MATCHSEED = 25,
    OPT_CSEED = 26,
};

// Requests of OPTIONS_set besides a value.
constexpr int32_t OPTIONS_PREVIOUS = -1;
constexpr int32_t OPTIONS_NEXT = -2;

struct OPTIONS {
    int32_t value[OPTIONS_COUNT];
    char playername[OPTIONS_NAMESIZE + 1]; // always terminated in memory
};

// One row of the options screens: label, the texts of its choices in value
// order (null for rows without a list) and the number of values (100 for the
// volumes, 0 for rows that take any value).
struct OPTIONROW {
    int32_t label;
    const int32_t* choices;
    int8_t count;
};

extern OPTIONS options;

int32_t OPTIONS_get(int32_t n);
const char* OPTIONS_set(int32_t n, int32_t request);
const char* OPTIONS_valuetext(int32_t n);
const char* OPTIONS_rowname(int32_t n);
const char* OPTIONS_choicetext(int32_t n, int32_t choice);
int32_t OPTIONS_choicecount(int32_t n);
char* OPTIONS_playername();
void OPTIONS_setplayername(const char* text);
void OPTIONS_defaults();
void OPTIONS_reset();
void OPTIONS_load();
// 1 when the file was written whole (the screens may ignore it).
int OPTIONS_save();
int32_t OPTIONS_leavecode();
void OPTIONS_setraw(int32_t n, int32_t value);
void OPTIONS_snapshot();
void OPTIONS_restoresnapshot();

// The 128 bytes of the file and back (little-endian, field by field).
void OPTIONS_pack(const OPTIONS& record, uint8_t* bytes);
void OPTIONS_unpack(const uint8_t* bytes, OPTIONS& record);
// The row of option n (rows 24-26 and numbers outside 0-26 are all zero).
const OPTIONROW& OPTIONS_row(int32_t n);

// Calls of the options into the match presentation and the front end, filled
// by those layers at start-up.
struct OPTIONSHOOKS {
    // Four-button mode on (flag not 0) when the controls allow it; the mode.
    // Default: no controls, the mode stays 0.
    int32_t (*CONTROLS_setfourbutton)(int32_t flag);
    // Re-lay out the match's score box for option 6. Default: nothing.
    void (*HUD_relayout)();
    // Kind and direction of the last input of the front end's button loop.
    // Default: -1 for both (no input seen).
    int32_t (*FE_lastinputkind)();
    int32_t (*FE_lastinputdirection)();
};

extern OPTIONSHOOKS optionshooks;
void OPTIONS_resethooks();

// Forget the record, the snapshot and the music guard, and take the time in
// hundredths of a second from the given source (null: the host's clock since
// start-up) (tests).
void OPTIONS_clear(int32_t (*clock)() = nullptr);

} // namespace kova
