// Formations: where each of a team's 17 position slots stands for every zone
// the ball can be in, authored for a reference pitch of 2,860 x 5,380 and
// scaled to the match's pitch; the tactic records that say which slots a team
// uses; the user's per-slot offsets; one position rule per match phase.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHTEAM;
struct MATCHPLAYER;

constexpr int FORM_SLOTS = 17;
constexpr int FORM_COLUMNS = 13;
constexpr int FORM_ROWS = 23;
constexpr int FORM_ZONES = FORM_COLUMNS * FORM_ROWS; // 299

// The five tables of the formation archive, in the order the engine takes them.
enum : int32_t {
    FORMTABLE_KICKOFF = 0,
    FORMTABLE_PLAY = 1,
    FORMTABLE_PENALTY = 2,
    FORMTABLE_FREEKICK = 3,
    FORMTABLE_SETPIECE = 4,
};
// Their entry names ("GEN" + suffix + ".fmt") and sizes in bytes.
extern const char* const FORM_SUFFIXES[5];
extern const int32_t FORM_TABLESIZES[5];
// Per-slot entry sizes of the first four tables.
constexpr int32_t FORM_KICKOFFENTRY = 4;
constexpr int32_t FORM_PLAYENTRY = 598;
constexpr int32_t FORM_PENALTYENTRY = 8;
constexpr int32_t FORM_FREEKICKENTRY = 2392;
constexpr int32_t FORM_SETPIECEZONE = 12;

struct TACTIC {
    int32_t counts[5]; // goalkeepers, sweepers, defenders, midfielders, attackers
    uint8_t used[17]; // by slot
};

extern TACTIC formtactics[2];

// Finds the five tables in a formation archive held whole in memory (a big
// file), each checked to be as long as the engine reads. A missing entry stops
// the program through the big-file lookup; a short one with its own message.
// Forgets the tables, scales and user offsets, as the program starts.
void FORM_reset();
void FORM_locatetables(const void* archive, int32_t size, const uint8_t* tables[5]);

void FORM_init(const void* kickoff, const void* play, const void* penalty, const void* freekick, const void* setpiece);
void FORM_scale();
// Zone of a point for team-end 0 and (when asked) its mirror 298 - zone.
int32_t FORM_getzone(const SIMPOINT* point, int32_t* zone0, int32_t* zone1);
void FORM_choosetactic(MATCHTEAM* team);
void FORM_settactic(int32_t team, const TACTIC* record);
int32_t FORM_tacticbyte(int32_t team, int32_t slot);
int32_t FORM_tacticword(int32_t team, int32_t k);
int32_t FORM_line(int32_t slot);
// User offsets: 17 (x, z) pairs of signed bytes per team.
void FORM_setuseroffsets(int32_t team, const int8_t pairs[17][2]);
void FORM_getuseroffsets(int32_t team, int8_t pairs[17][2]);
void FORM_clearuseroffsets(int32_t team);
void FORM_offsetlimit(int32_t* x, int32_t* z);

// A rule writes the whole point, whatever 'out' held.
using FORMRULE = void (*)(MATCHPLAYER* player, SIMPOINT* out);
// The position rule of a match phase (0-17); unknown phases keep players where they are.
FORMRULE FORM_handler(int32_t phase);
// The kick-off position (phases 0 and 12).
void FORM_getposition(MATCHPLAYER* player, SIMPOINT* out);
// The restart spot and two aiming points of a set piece for a team end; kinds
// 0-3. Returns 0 (only the spot filled) for other kinds.
int32_t FORM_restartpositions(int32_t end, int32_t kind, SIMPOINT out[3]);

} // namespace kova
