#include "lib/sys/crawlgraph.h"

#include <cstdio>
#include <deque>

namespace kova {

std::string CRAWLGRAPH_hash(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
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
    const auto at = g.screenof.find(to);
    g.screenedges[g.screenof[from]][action] = at == g.screenof.end() ? to : at->second;
}

bool CRAWLGRAPH_worth(CRAWLGRAPH& g, const std::string& state, const std::string& action)
{
    if (g.edges[state].count(action))
        return false;
    const std::string& screen = g.screenof[state];
    const auto& known = g.screenedges[screen];
    const auto at = known.find(action);
    return at == known.end() || (at->second != screen && at->second != "OUT" && at->second != "EXIT");
}

std::string CRAWLGRAPH_next(CRAWLGRAPH& g, const std::string& state)
{
    auto untried = [&g](const std::string& s) -> std::string {
        for (const std::string& a : g.actions[s])
            if (CRAWLGRAPH_worth(g, s, a))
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
            if (!g.actions.count(to) || first.count(to))
                continue;
            first[to] = s == state ? action : first[s];
            queue.push_back(to);
        }
    }
    return "";
}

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
        CRAWLGRAPH_result(g, a, b, d);
        return 'E';
    case 'O':
        if (line[1] != ' ')
            return 0;
        g.offences.insert(line + 2);
        return 'O';
    case 'D': return 'D';
    default: return 0;
    }
}

} // namespace kova
