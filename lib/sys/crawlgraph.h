// The graph a screen crawler learns as it walks a program's screens: the
// states it reached, the actions each offers and where each action led. The
// crawlers of the game and of the installer keep it in a journal, a line
// each, so that a program started again goes on where the last one stopped:
//   S STATE SCREEN COUNT LABELS...   a state reached, on that screen
//   E STATE ACTION TO                an action and where it led (a state,
//                                    OUT or EXIT)
//   O SCREEN KIND: TEXT              an offending text found on a screen
//   D                                nothing left to try
//   I STATE ACTION LABEL             the action changed nothing there, its
//                                    button's label hashed as LABEL
//   U STATE ACTION                   the action is to try again
// An E line may end with the milliseconds the action took; a crawler may
// add lines of its own kinds (a run's start, ...), which the graph skips.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kova {

// A click that left its state as it was, labels and all: on a screen that
// another machine fills (a row of a list of games that has not come yet) it
// may do something once its button's label changes, so it is tried again
// then, a few times at most (a label that keeps changing ends).
struct CRAWLINERT {
    std::string label; // its label when it last changed nothing; empty: it did something
    int32_t tries = 0;
};
constexpr int32_t CRAWLGRAPH_INERTTRIES = 3;

struct CRAWLGRAPH {
    std::map<std::string, std::vector<std::string>> actions; // a state's actions, in order
    std::map<std::string, std::map<std::string, std::string>> edges; // state, action: result
    std::set<std::string> seen, screens, offences; // states, screens, offences
    std::map<std::string, std::string> screenof; // state: its screen
    std::map<std::string, std::map<std::string, std::string>> screenedges; // screen, action: screen
    std::map<std::string, std::map<std::string, CRAWLINERT>> inert; // state, action
};

// A short stable name for a text (16 hex digits).
std::string CRAWLGRAPH_hash(const std::string& text);
// Records where an action of a state led, and where it led on its screen in
// any state (the screen, or OUT or EXIT as given); the action counts as one
// that did something until CRAWLGRAPH_inert says otherwise.
void CRAWLGRAPH_result(CRAWLGRAPH& g, const std::string& from, const std::string& action, const std::string& to);
// Whether an action of a state is still to try: not tried there, and not
// known, from the same screen in another state, to stay on it or to leave
// the program (OUT, EXIT): the screen's own controls were checked there
// already, only the ways on differ.
bool CRAWLGRAPH_worth(CRAWLGRAPH& g, const std::string& state, const std::string& action);
// The next action from a state: one not tried there, else the first step of
// the shortest known way to a state that has one; empty when none is left
// within reach. AVOID, if given, rates screens (OUT and EXIT count as
// screens) from 0, none to avoid, to CRAWLGRAPH_AVOIDLEVELS - 1: an action
// known, from its screen in any state, to lead to a screen rated above 0 is
// left aside while one rated lower is still within reach, and no way goes
// through it until nothing is left within reach without: a part of the
// program that is costly to enter again (a match, with its play) is walked
// whole before it is left, and before it is gone through again.
constexpr int32_t CRAWLGRAPH_AVOIDLEVELS = 3;
std::string CRAWLGRAPH_next(CRAWLGRAPH& g, const std::string& state,
                            int32_t (*avoid)(const std::string& screen) = nullptr);
// Whether any state known still has an action to try.
bool CRAWLGRAPH_left(CRAWLGRAPH& g);
// Records that an action of a state led back to it with the labels as they
// were; LABEL: its own button's (a hash of it).
void CRAWLGRAPH_inert(CRAWLGRAPH& g, const std::string& state, const std::string& action, const std::string& label);
// Forgets where an action of a state led, for it to be tried again.
void CRAWLGRAPH_forget(CRAWLGRAPH& g, const std::string& state, const std::string& action);
// On a state whose buttons' labels are now LABELS (action: its button's
// label): the inert actions whose label changed since (tried fewer than
// CRAWLGRAPH_INERTTRIES times, and last leading back to the state),
// forgotten and returned, to be tried again.
std::vector<std::string> CRAWLGRAPH_reopen(CRAWLGRAPH& g, const std::string& state,
                                           const std::map<std::string, std::string>& labels);
// One journal line read back into the graph: its kind ('S', 'E', 'O', 'D', 'I', 'U',
// else 0 for a line not understood). For an S line *state is its state and
// *count its count, for the caller to give the state its actions.
char CRAWLGRAPH_readline(CRAWLGRAPH& g, const char* line, std::string* state, int32_t* count);

} // namespace kova
