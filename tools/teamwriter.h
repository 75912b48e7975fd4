// The team database of the synthetic disc: an invented world of leagues,
// clubs, national sides and players, written per language as
// "fedata\PCCD%d.pog" with its player index "fedata\PCINDEX%d.pog" (packed).
// League names are translated; team and player names are the same in every
// language. Every league is checked against the competitions played on it
// (season calendar, tournament groups, play-off bracket) before anything is
// written.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct WORLDPLAYER {
    int32_t id;
    char initial;
    std::string surname; // UTF-8
    uint8_t bytes[35]; // the record; id and name offset are filled when written
};

struct WORLDTEAM {
    int32_t id;
    std::string longname, shortname, mediumname; // UTF-8
    uint8_t bytes[99]; // the record; id, names and count are filled when written
    std::vector<int32_t> players; // player indexes, squad order
};

struct WORLDLEAGUE {
    int32_t id;
    std::array<std::string, 6> name; // per language, UTF-8
    std::vector<int32_t> teams; // team indexes
};

struct WORLD {
    std::vector<WORLDLEAGUE> leagues;
    std::vector<WORLDTEAM> teams;
    std::vector<WORLDPLAYER> players;
};

// A player's attribute a (0-15) above or below his quality, by his
// position byte: keepers keep goal (2) and read the game (0); defenders
// tackle (2) and head (3); forwards shoot (4, 5, 9). Every outfield player
// shoots more accurately (5: the computer's shot spread, which puts the two
// outer aim points of a shot wide of the posts; with a large one a third of
// the shots end in a goal kick, and fewer reach the keeper's punching saves,
// which give most of a match's corners), plays the ball at an
// angle to where he faces (15: the computer's direction factor of passes and
// shots; with a low one a defender finds no pass and clears, often over
// the touch line) and waits for the ball rather than dive in (2: the
// match's eagerness to tackle climbs steeply with it, and a standing tackle
// that reaches the ball wins it at once). The shot range (4) keeps the
// quality's: raised, nearly every shot came from 1,400 or farther. Every
// outfield player reads the game better (0, 8 higher: half of it is the
// match's tackling reach; fewer tackles knock the ball over the touch line,
// and more slides reach the man and foul him).
int32_t TEAMWRITER_attributebias(int32_t position, int32_t a);

// The formation (0-3) a club takes into an outdoor match for a draw of 0-5.
int32_t TEAMWRITER_outdoorformation(int32_t draw);

// The formation (6-8) a club takes into an indoor match for a draw of 0-2;
// its team record holds it less 6.
int32_t TEAMWRITER_indoorformation(int32_t draw);

// A short name stands where a long one has no room: at most five
// characters (the custom team builder's field), and no wider in the small
// screen font (begoth11) than the play-off final's name place, the
// narrowest the screens give it.
constexpr size_t TEAMWRITER_SHORTCHARACTERS = 5;
constexpr int TEAMWRITER_SHORTWIDTH = 35;

// 1 when a name reads as none of the swear words or slurs of the six
// languages (accents and case aside), 0 when it holds one: the world draws
// its names from syllables, and a few draws spell one.
int32_t TEAMWRITER_decent(const std::string& name);

// The world, the same on every build.
const WORLD& TEAMWRITER_world();
// Throws std::runtime_error naming the first league that a competition
// cannot be played on, or the first record that breaks the layout.
void TEAMWRITER_check(const WORLD& world);
// The unpacked database image ("PCDB") of a language and the index ("PCNX").
BYTES TEAMWRITER_database(const WORLD& world, int language);
BYTES TEAMWRITER_index(const WORLD& world);

void writeteamdatabase(const DISCWRITE& write);

} // namespace kova
