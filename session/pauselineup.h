// Screen 19: one side's squad of 16, in which the menu owner swaps two
// players: places in the line-up, or a player on the pitch for one on the
// bench. Before play the changes are free; during play they are
// substitutions and count against the match set-up's limits. The engine
// hears of them only when the screen is left.
#pragma once

#include <array>
#include <cstdint>

namespace kova {

constexpr int32_t PAUSELINEUP_ROWS = 16;
constexpr int32_t PAUSELINEUP_ATTRIBUTES = 17;

extern const std::array<int32_t, PAUSELINEUP_ATTRIBUTES> PAUSE_attributetexts;

// A row of the squad order: the line-up slot the player fills (-1 on the
// bench) and his squad index.
struct LINEUPROW {
    int32_t slot;
    int32_t squad;
};

// Swap check results.
enum : int32_t {
    LINEUPSWAP_NONE = 0, // the same row, or two on the bench
    LINEUPSWAP_EXCLUDED = 1, // a player barred from the match
    LINEUPSWAP_KEEPER = 2, // a goalkeeper for an outfield player
    LINEUPSWAP_KEEPERLIMIT = 3, // no goalkeeper changes left
    LINEUPSWAP_SUBLIMIT = 4, // no substitutions left
    LINEUPSWAP_DONE = 5,
};
// The message text of each result.
extern const std::array<int32_t, 6> PAUSE_swaptexts;

struct PAUSELINEUPSTATE {
    int32_t side; // the side shown
    std::array<int32_t, 2> ownersides; // the sides the owner may edit
    std::array<int32_t, 2> localsides; // the sides this machine has controllers on
    int32_t inplay;
    std::array<LINEUPROW, PAUSELINEUP_ROWS> order;
    int32_t working[2][11];
    std::array<int32_t, 2> substitutions; // made this match, per side
    std::array<int32_t, 2> keeperchanges;
    int32_t attribute; // 0-16
    int32_t choosing; // the attribute is being chosen with left and right
    int32_t first; // the first chosen row, -1 none
    int32_t armed; // the swap button was pressed
    int32_t pending; // the next chosen row completes a swap
    int32_t message; // the message line's text id, 0 none
    int32_t shown; // the text id the message line shows, a message or an icon's words; 0 none
    // Display columns.
    char number[PAUSELINEUP_ROWS][4];
    char position[PAUSELINEUP_ROWS][16];
    char name[PAUSELINEUP_ROWS][48];
    char value[PAUSELINEUP_ROWS][8];
    char role[PAUSELINEUP_ROWS][32];
    std::array<const char*, PAUSELINEUP_ROWS> numbers, positions, names, values, roles;
    std::array<int32_t, 9> records; // kit record of each role
};

extern PAUSELINEUPSTATE PAUSE_lineup;

// Play has begun unless the phase is the kick-off's, or the reset phase
// with no goals.
int32_t PAUSE_lineupinplay();
// The squad order of a side from its working line-up.
void PAUSE_lineuporder(int32_t side);
// The display columns of the shown side.
void PAUSE_lineupcolumns();
// The player's match status (bit 0 injured, bit 5 barred).
int32_t PAUSE_lineupstatus(int32_t side, int32_t squad);
// Checks rows a and b of the shown side and swaps them when allowed; the
// result and the message text it leaves.
int32_t PAUSE_lineupswap(int32_t a, int32_t b);
// A row chosen in the list (the first, or the second of an armed swap).
void PAUSE_lineupchoose(int32_t row);
// The swap button.
void PAUSE_lineuparm();
// The engine takes the working line-ups: slot by slot during play, whole
// before it.
void PAUSE_lineupapply();
// The side shown changes when the owner may edit the other one; 1 when it did.
int32_t PAUSE_lineupotherside();
// Reads both line-ups and builds the shown side's rows.
void PAUSE_lineupload();

void PAUSE_lineupinit();
void PAUSE_lineuptick();
void PAUSE_lineupdraw();

// Puts the line-up screen back as the program starts.
void PAUSE_resetlineup();

} // namespace kova
