// Saved competitions for tests and fuzzing: a saved game's fields as plain
// values, the file they make (tag, name, the mode's record, the trailer)
// and the fields read back from a file, built apart from the game's own
// save code. Plausible games of each mode come ready made; a test changes
// any field (a count, an index, a reference, the length) to make a hostile
// file that still carries a valid trailer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct SAVEBOOKING {
    uint8_t kind, left;
    int32_t team, player;
};

struct SAVEMATCH {
    uint8_t reserved, round;
    uint16_t home, away, homescore, awayscore;
    uint8_t day;
};

struct SAVETRADE {
    int32_t slotplayer, team, current, next;
};

struct SAVEFIELDS {
    int32_t kind = 1; // 1 season "SVSE", 2 tournament "SVC1", 3 play-off "SVC2"
    std::string name;
    int32_t competition = 0; // database league, tournament or play-off (0-11)
    int32_t numhumans = 0;
    std::vector<int32_t> humans; // 22, 24 or 16 entries
    int32_t n = 0; // the season's stored team count
    // The LEAGUE record: bytes 0-16, then the counts and bookings.
    std::array<uint8_t, 17> head{};
    uint32_t teamsaddress = 0, matchesaddress = 0;
    uint16_t nummatches = 0;
    int16_t current = -1;
    uint8_t numbookings = 0;
    std::array<SAVEBOOKING, 132> bookings{};
    std::vector<uint32_t> teams;
    std::vector<SAVEMATCH> matches;
    std::vector<int16_t> stats; // numteams x 80 counters
    std::vector<uint8_t> playflags; // season and tournament
    // Season.
    int32_t nextday = 1, nextmonth = 0, selday = 1, selmonth = 0, reserved = 0;
    std::array<int32_t, 372> calfirst{};
    std::array<uint8_t, 372> calcount{};
    std::array<uint8_t, 22> hopesgone{};
    int32_t decided = 0, startmonth = 7, months = 1;
    // Tournament.
    std::array<int16_t, 5> daycount{}, dayfirst{};
    int32_t tselday = -1;
    std::array<int32_t, 5> scroll{};
    int32_t announced = 0;
    // Transfers: the packed records; tradelength overrides L when not -1.
    std::vector<SAVETRADE> trades;
    int32_t tradelength = -1;
    int32_t indoor = 0;
};

// The file, its trailer included.
BYTES SAVEWRITER_file(const SAVEFIELDS& f);
// The fields of a file (its trailer left aside); false when it is too short
// for them or its tag is none of the three.
bool SAVEWRITER_read(const BYTES& file, SAVEFIELDS* f);

// Plausible games over database teams 0 to teams - 1: a season of n teams
// (the first 'played' matches played), a tournament of the given kind with
// its format's team and match counts, a play-off bracket of 8 or 16.
SAVEFIELDS SAVEWRITER_season(int32_t dbleague, int32_t n, int32_t played, int32_t teams);
SAVEFIELDS SAVEWRITER_tournament(int32_t kind, int32_t played, int32_t teams);
SAVEFIELDS SAVEWRITER_playoff(int32_t kind, int32_t played, int32_t teams);

// A packed transfer list of 'swaps' records in use (the two heads first).
std::vector<SAVETRADE> SAVEWRITER_trades(int32_t swaps);

} // namespace kova
