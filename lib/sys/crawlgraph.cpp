/*
 * Keeps a graph of what actions did in the states of a program and picks the next action worth
 * trying. Results are stored twice, per state and per screen, so that what was learned in one
 * state spares tries in others showing the same screen. CRAWLGRAPH_next searches the known edges
 * for the nearest untried action, and the caller feeds the outcome back through CRAWLGRAPH_result.
 * CRAWLGRAPH_readline rebuilds the graph from text lines through the same functions, so the order
 * of the lines matters.
 */
#include "lib/sys/crawlgraph.h"

#include <cstdio>
#include <deque>

namespace kova {

std::string CRAWLGRAPH_hash(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    // Taken as unsigned, since a negative char would flip the upper bits of the hash too. The
    // multiplication wraps at 64 bits, and the name always has 16 digits.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

void CRAWLGRAPH_result(CRAWLGRAPH& g, const std::string& from, const std::string& action, const std::string& to)
{
    g.edges[from][action] = to;
    // The action has a new result, so an older inert label no longer counts; CRAWLGRAPH_reopen
    // passes over empty labels. The number of tries stays.
    if (const auto list = g.inert.find(from); list != g.inert.end())
        if (const auto in = list->second.find(action); in != list->second.end())
            in->second.label.clear();
    const auto at = g.screenof.find(to);
    // A target without a screen, such as "OUT", is stored under its own name.
    g.screenedges[g.screenof[from]][action] = at == g.screenof.end() ? to : at->second;
}

// An action is worth trying if this state has not tried it and its screen either does not know it
// or saw it lead to another screen. One that merely stayed on the screen in a sister state is
// skipped.
bool CRAWLGRAPH_worth(CRAWLGRAPH& g, const std::string& state, const std::string& action)
{
    if (g.edges[state].count(action))
        return false;
    const std::string& screen = g.screenof[state];
    const auto& known = g.screenedges[screen];
    const auto at = known.find(action);
    return at == known.end() || (at->second != screen && at->second != "OUT" && at->second != "EXIT");
}

namespace {

// How much an action of a state is to be avoided: the rating of the screen
// it last led to from its screen in any state (0: not known).
int32_t crawlgraphavoided(CRAWLGRAPH& g, const std::string& state, const std::string& action,
                          int32_t (*avoid)(const std::string&))
{
    if (!avoid)
        return 0;
    const auto& known = g.screenedges[g.screenof[state]];
    const auto at = known.find(action);
    return at == known.end() ? 0 : avoid(at->second);
}

// The breadth-first search of CRAWLGRAPH_next; with AVOID, the ways that
// lead to a screen it rates are not taken, and actions rated above ALLOWED
// not tried.
std::string crawlgraphsearch(CRAWLGRAPH& g, const std::string& state, int32_t (*avoid)(const std::string&),
                             int32_t allowed)
{
    // The order of a state's action list decides which of several candidates is taken.
    auto untried = [&g, avoid, allowed](const std::string& s) -> std::string {
        for (const std::string& a : g.actions[s])
            if (CRAWLGRAPH_worth(g, s, a) && crawlgraphavoided(g, s, a, avoid) <= allowed)
                return a;
        return "";
    };
    std::map<std::string, std::string> first; // state: the first action on the way to it
    std::deque<std::string> queue{state};
    first[state] = "";
    while (!queue.empty()) {
        std::string s = queue.front();
        queue.pop_front();
        if (std::string a = untried(s); !a.empty())
            return s == state ? a : first[s];
        for (const auto& [action, to] : g.edges[s]) {
            // Targets without an action list, such as "EXIT", cannot be searched further, and
            // states already reached have a way at least as short.
            if (!g.actions.count(to) || first.count(to) || crawlgraphavoided(g, s, action, avoid) > 0)
                continue;
            // Only the first step is passed along: if x leads from A to B and y from B to C, an
            // untried action in C makes the search from A return x.
            first[to] = s == state ? action : first[s];
            queue.push_back(to);
        }
    }
    return "";
}

} // namespace

std::string CRAWLGRAPH_next(CRAWLGRAPH& g, const std::string& state, int32_t (*avoid)(const std::string& screen))
{
    // Each level searches everything in reach before the next begins, so a distant action rated 0
    // comes before a near one rated 1. The last search ignores ratings, which leaves avoided
    // actions for the end.
    if (avoid)
        for (int32_t allowed = 0; allowed < CRAWLGRAPH_AVOIDLEVELS; allowed++)
            if (std::string a = crawlgraphsearch(g, state, avoid, allowed); !a.empty())
                return a;
    return crawlgraphsearch(g, state, nullptr, 0);
}

// Call this after CRAWLGRAPH_result for the same action, which would otherwise clear the label
// again.
void CRAWLGRAPH_inert(CRAWLGRAPH& g, const std::string& state, const std::string& action, const std::string& label)
{
    CRAWLINERT& in = g.inert[state][action];
    in.label = label;
    in.tries++;
}

void CRAWLGRAPH_forget(CRAWLGRAPH& g, const std::string& state, const std::string& action)
{
    g.edges[state].erase(action);
    // Where it stayed on the screen in another state, it may do something
    // there too now.
    const std::string& screen = g.screenof[state];
    auto& known = g.screenedges[screen];
    // Without this, CRAWLGRAPH_worth would still turn the action down because of its screen. An
    // edge to another screen does not block it and is kept.
    if (const auto at = known.find(action); at != known.end() && at->second == screen)
        known.erase(at);
}

std::vector<std::string> CRAWLGRAPH_reopen(CRAWLGRAPH& g, const std::string& state,
                                           const std::map<std::string, std::string>& labels)
{
    std::vector<std::string> again;
    const auto list = g.inert.find(state);
    if (list == g.inert.end())
        return again;
    for (const auto& [action, in] : list->second) {
        const auto edge = g.edges[state].find(action);
        const auto now = labels.find(action);
        // Reopened are actions that led back to the same state, whose label has changed since and
        // whose tries are not used up.
        if (in.label.empty() || now == labels.end() || in.label == now->second ||
            in.tries >= CRAWLGRAPH_INERTTRIES || edge == g.edges[state].end() || edge->second != state)
            continue;
        CRAWLGRAPH_forget(g, state, action);
        again.push_back(action);
    }
    return again;
}

// Looks at all states, reachable or not, so it can be true while CRAWLGRAPH_next finds nothing.
bool CRAWLGRAPH_left(CRAWLGRAPH& g)
{
    for (const auto& [state, list] : g.actions)
        for (const std::string& a : list)
            if (CRAWLGRAPH_worth(g, state, a))
                return true;
    return false;
}

char CRAWLGRAPH_readline(CRAWLGRAPH& g, const char* line, std::string* state, int32_t* count)
{
    // The width 63 in the formats leaves room for the closing null.
    char a[64] = "", b[64] = "", d[64] = "";
    int n = 0;
    switch (line[0]) {
    case 'S':
        if (std::sscanf(line + 1, "%63s %63s %d", a, b, &n) != 3)
            return 0;
        g.seen.insert(a);
        g.screens.insert(b);
        g.screenof[a] = b;
        *state = a;
        *count = n;
        return 'S';
    case 'E':
        if (std::sscanf(line + 1, "%63s %63s %63s", a, b, d) != 3)
            return 0;
        // The 'S' line of the target must come first, or the screen edge stores the state's name
        // instead of its screen.
        CRAWLGRAPH_result(g, a, b, d);
        return 'E';
    case 'O':
        if (line[1] != ' ')
            return 0;
        g.offences.insert(line + 2);
        return 'O';
    case 'I':
        if (std::sscanf(line + 1, "%63s %63s %63s", a, b, d) != 3)
            return 0;
        CRAWLGRAPH_inert(g, a, b, d);
        return 'I';
    case 'U':
        if (std::sscanf(line + 1, "%63s %63s", a, b) != 2)
            return 0;
        CRAWLGRAPH_forget(g, a, b);
        return 'U';
    case 'D': return 'D';
    default: return 0;
    }
}

} // namespace kova
