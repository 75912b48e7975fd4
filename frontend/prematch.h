// The pre-match loading screen (both teams, five rating bars each) and the
// intro: the speech-name lists and chants of the match, the commentator's
// opening and context lines, the match-context code and stake bits they
// yield, the time of day, and the weather and floodlight draws.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kova {

// Time-of-day classes.
enum : int32_t { INTRO_MORNING = 0, INTRO_AFTERNOON = 1, INTRO_EVENING = 2, INTRO_NIGHT = 3 };

constexpr int32_t INTRO_OPENINGCLASSES = 11;
constexpr int32_t INTRO_CATEGORIES = 8;
constexpr int32_t INTRO_NAMESLOTS = 32;
// A name bank's archive name: "T12345" and its terminator in ten bytes.
constexpr int32_t INTRO_NAMESIZE = 10;

// Usage counters of the opening classes and of the context categories, and
// the match-context code; they live for the whole run.
extern int32_t INTRO_openingcount[INTRO_OPENINGCLASSES];
extern int32_t INTRO_categorycount[INTRO_CATEGORIES];
extern int32_t INTRO_context;
// The names of the last name bank: two team names, 32 player names.
extern char INTRO_teamnames[2][INTRO_NAMESIZE];
extern char INTRO_playernames[INTRO_NAMESLOTS][INTRO_NAMESIZE];
// What the last selection found besides the code: its context flags and
// the leading side of two top-of-the-table sides (-1 when not compared).
extern int32_t INTRO_lastflags;
extern int32_t INTRO_leadingside;

// Calls into the competitions, the team selection and the machine, each
// with a default that stands in until the owner fills it.
struct PREMATCHHOOKS {
    // The local clock: hour 0-23 and month 0-11. Default: the platform's.
    void (*INTRO_clock)(int32_t* hour, int32_t* month);
    // The competition's current month 0-11. Default: the clock's month.
    int32_t (*SEASON_currentmonth)();
    // The play-off round 0-3 (3 the final). Default: 3.
    int32_t (*PLAYOFF_currentround)();
    // The badge of a league on the team selection. Default: 0.
    int32_t (*TEAMSEL_leaguebadge)(int32_t league);
};

// The intro's calls into the audio layer: by default the layer itself
// (tests listen in).
struct INTROAUDIO {
    void (*FEAUDIO_setmatchmode)();
    void (*CROWD_start)();
    void (*CROWD_setlevel)(int32_t excitement);
    int32_t (*CROWD_loadchants)(int32_t index);
    int32_t (*CROWD_loadrandomchants)();
    void (*SPEECH_loadintt)(const char* const* names, int32_t count);
    void (*SPEECH_loadplrs)(const char* const* names, int32_t count);
    void (*SPEECH_loadgamt)(const char* const* names, int32_t count);
    void (*SPEECH_fillcache)();
    void (*SPEECH_saysituation)(int32_t phrase);
    void (*SPEECH_speak)();
};

extern PREMATCHHOOKS prematchhooks;
extern INTROAUDIO introaudio;
// Both tables back to their defaults.
void PREMATCH_resethooks();

// The loading screen (mode: nothing changes with it).
void PREMATCH_loadingscreen(int32_t mode);
void PREMATCH_drawteaminfo(int32_t side, const uint8_t* team);
void PREMATCH_printcentred(const char* text, int32_t y);
// The bar shape of a rating byte for a side (13-17, 33-37).
int32_t PREMATCH_barshape(int32_t side, int8_t value);

void INTRO_loadnamebank(int32_t which);
void INTRO_select();
int32_t INTRO_getcontext();
void INTRO_timeofday(int32_t* timeclass, int32_t* month);
int32_t INTRO_pickweather();
int32_t INTRO_floodlights();
int32_t INTRO_isderby();
int32_t INTRO_teamkind(int32_t side);
int32_t INTRO_injuredcount(int32_t side);

// "T%05d" / "P%05d" of an id into a buffer of the given size; an id whose
// name would not fit gives an empty name. 1 when the name was made.
int32_t INTRO_formatname(char* buffer, size_t size, char letter, int32_t id);

// Fill the hooks of the match set-up and the audio with the intro's own
// weather draw and match-context code.
void INTRO_installhooks();
// Counters and code back to their start values, names cleared (tests).
void INTRO_reset();

} // namespace kova
