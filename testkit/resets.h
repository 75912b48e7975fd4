// The table of the modules' resets: one line a module's state, each putting
// it back as the program finds it at start-up. The shared test main calls
// every line before each test, so that no test sees what the one before it
// left behind, whatever the order they run in.
//
// The table is one, its lines grouped by the library that holds the state
// (#ifdef KOVA_RESETS_<library>). The build compiles it once for each
// library's tests with the libraries that one links (itself and those below
// it): a layer's test program resets what it links and links nothing above
// its layer. A line for a new module goes in its library's group.
#pragma once
#include <cstdint>
#include <vector>

namespace kova {

// How long the state a line resets lives in the game: the process (the
// emulated machine), a program run (settings, the shell, hook tables), a
// competition (season, tournament, play-off) or a match (engine, view and
// the in-match menus).
enum RESETLIFE : int32_t {
    RESETLIFE_PROCESS,
    RESETLIFE_RUN,
    RESETLIFE_COMPETITION,
    RESETLIFE_MATCH,
};

struct RESETENTRY {
    const char* name; // the module and what of it is reset
    const char* state; // the record(s) or variables the reset puts back
    void (*reset)();
    RESETLIFE life = RESETLIFE_RUN;
};

// Every reset, in the order they run (resets.cpp): the interrupt thread
// stops first, then the layers from the top down, so that a module that
// frees what it holds still finds the layers below it as it left them.
const std::vector<RESETENTRY>& RESET_table();

// Runs every line of the table.
void RESET_all();

} // namespace kova
