#include "lib/sys/crawlgraph.h"

#include <gtest/gtest.h>

namespace kova {

namespace {

// Three screens: the top leads to a list, the list to a form; the form's
// last action is untried.
CRAWLGRAPH crawlgraphthree()
{
    CRAWLGRAPH g;
    for (const char* s : {"top", "list", "form"}) {
        g.seen.insert(s);
        g.screenof[s] = s;
    }
    g.actions["top"] = {"c0", "esc"};
    g.actions["list"] = {"c0", "c1", "esc"};
    g.actions["form"] = {"c0", "c1"};
    CRAWLGRAPH_result(g, "top", "c0", "list");
    CRAWLGRAPH_result(g, "top", "esc", "EXIT");
    CRAWLGRAPH_result(g, "list", "c0", "list");
    CRAWLGRAPH_result(g, "list", "c1", "form");
    CRAWLGRAPH_result(g, "list", "esc", "top");
    CRAWLGRAPH_result(g, "form", "c0", "list");
    return g;
}

TEST(CrawlGraph, NextTakesTheShortestKnownWayToAnUntriedAction)
{
    CRAWLGRAPH g = crawlgraphthree();
    EXPECT_EQ(CRAWLGRAPH_next(g, "form"), "c1");
    EXPECT_EQ(CRAWLGRAPH_next(g, "list"), "c1"); // on to the form
    EXPECT_EQ(CRAWLGRAPH_next(g, "top"), "c0"); // by the list
    EXPECT_TRUE(CRAWLGRAPH_left(g));
    CRAWLGRAPH_result(g, "form", "c1", "OUT");
    EXPECT_EQ(CRAWLGRAPH_next(g, "top"), "");
    EXPECT_FALSE(CRAWLGRAPH_left(g));
}

// An action known, on the same screen in another state, to stay or to leave
// the program is not tried again; one that led elsewhere is.
TEST(CrawlGraph, AnotherStateOfAScreenSkipsOnlyActionsThatGoNowhereNew)
{
    CRAWLGRAPH g = crawlgraphthree();
    g.screenof["list2"] = "list";
    g.actions["list2"] = {"c0", "c1", "esc"};
    EXPECT_FALSE(CRAWLGRAPH_worth(g, "list2", "c0")); // stayed on the list
    EXPECT_TRUE(CRAWLGRAPH_worth(g, "list2", "c1"));
    g.screenedges["list"]["c1"] = "EXIT";
    EXPECT_FALSE(CRAWLGRAPH_worth(g, "list2", "c1"));
}

// A list that another machine fills: clicks on its empty rows led back to it
// unchanged; a row whose label changed is tried again, on the screen in its
// other states too, and a few times at most.
TEST(CrawlGraph, InertClicksAreTriedAgainWhenTheirLabelChanges)
{
    CRAWLGRAPH g = crawlgraphthree();
    g.screenof["list2"] = "list";
    g.actions["list2"] = {"c0", "c1", "esc"};
    CRAWLGRAPH_inert(g, "list", "c0", "empty");
    EXPECT_TRUE(CRAWLGRAPH_reopen(g, "list", {{"c0", "empty"}, {"c1", "other"}}).empty());
    EXPECT_TRUE(CRAWLGRAPH_reopen(g, "list", {}).empty());
    EXPECT_FALSE(CRAWLGRAPH_worth(g, "list2", "c0"));
    EXPECT_EQ(CRAWLGRAPH_reopen(g, "list", {{"c0", "game"}}), std::vector<std::string>{"c0"});
    EXPECT_TRUE(CRAWLGRAPH_worth(g, "list", "c0"));
    EXPECT_TRUE(CRAWLGRAPH_worth(g, "list2", "c0"));
    EXPECT_EQ(CRAWLGRAPH_next(g, "list"), "c0");
    EXPECT_TRUE(CRAWLGRAPH_reopen(g, "list", {{"c0", "other"}}).empty()); // not tried again yet
    // Tried again and led on, or stayed but changed the labels (a switch,
    // a button that could not be clicked): done with.
    CRAWLGRAPH_result(g, "list", "c0", "form");
    EXPECT_TRUE(CRAWLGRAPH_reopen(g, "list", {{"c0", "other"}}).empty());
    CRAWLGRAPH_inert(g, "list", "c1", "empty");
    CRAWLGRAPH_result(g, "list", "c1", "list");
    EXPECT_TRUE(CRAWLGRAPH_reopen(g, "list", {{"c1", "other"}}).empty());
    // A label that keeps changing: a few tries, then the click counts as tried.
    CRAWLGRAPH h = crawlgraphthree();
    int32_t tries = 0;
    for (int32_t i = 0; i < 10; i++) {
        CRAWLGRAPH_inert(h, "list", "c0", "label" + std::to_string(i));
        if (CRAWLGRAPH_reopen(h, "list", {{"c0", "label" + std::to_string(i + 1)}}).empty())
            break;
        CRAWLGRAPH_result(h, "list", "c0", "list");
        tries++;
    }
    EXPECT_EQ(tries, CRAWLGRAPH_INERTTRIES - 1);
    EXPECT_FALSE(CRAWLGRAPH_worth(h, "list", "c0"));
}

// A part walked once already in other states of its screens (the B ones):
// its "yes" is known to leave it, its "again" to go back to where it is
// entered. In its A states those wait until nothing else is left within
// reach, going back before leaving, and no way to the rest goes through them.
int32_t crawlgraphrating(const std::string& screen) { return screen[0] != 'm' ? 2 : screen == "mstart" ? 1 : 0; }

TEST(CrawlGraph, NextLeavesAPartLastWhereItsWaysOutAreKnown)
{
    CRAWLGRAPH g;
    for (const char* s : {"mstart", "mmenu", "mconfirm", "mplay"})
        for (const char* v : {"A.", "B."}) {
            const std::string state = v + std::string(s + 1);
            g.seen.insert(state);
            g.screenof[state] = s;
        }
    g.screenof["top"] = "top";
    g.actions["top"] = {"c0"};
    for (const char* v : {"A.", "B."}) {
        const std::string at = v;
        g.actions[at + "start"] = {"go"};
        g.actions[at + "menu"] = {"r0", "r1"};
        g.actions[at + "confirm"] = {"no", "yes"};
        g.actions[at + "play"] = {"c0", "again", "esc"};
    }
    CRAWLGRAPH_result(g, "B.confirm", "yes", "top");
    CRAWLGRAPH_result(g, "B.play", "again", "B.start");
    CRAWLGRAPH_result(g, "A.start", "go", "A.menu");
    CRAWLGRAPH_result(g, "A.menu", "r1", "A.confirm");
    CRAWLGRAPH_result(g, "A.confirm", "no", "A.menu");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.confirm"), "yes"); // without: its own untried action
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.confirm", crawlgraphrating), "no"); // on to the menu's r0
    CRAWLGRAPH_result(g, "A.menu", "r0", "A.play");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.play", crawlgraphrating), "c0");
    CRAWLGRAPH_result(g, "A.play", "c0", "A.play");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.play", crawlgraphrating), "esc");
    CRAWLGRAPH_result(g, "A.play", "esc", "A.menu");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.menu", crawlgraphrating), "r0"); // back to the start before leaving
    CRAWLGRAPH_result(g, "A.play", "again", "A.start");
    CRAWLGRAPH_result(g, "A.start", "go", "A.confirm");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.play"), "again");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.play", crawlgraphrating), "esc"); // not through the start
    // Nothing left within the part but the way out: then anywhere beyond.
    CRAWLGRAPH_result(g, "A.confirm", "yes", "top");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.menu", crawlgraphrating), "r1");
    CRAWLGRAPH_result(g, "top", "c0", "top");
    EXPECT_EQ(CRAWLGRAPH_next(g, "A.menu", crawlgraphrating), "");
}

TEST(CrawlGraph, JournalLinesReadBackAndBadOnesAreLeftOut)
{
    CRAWLGRAPH g;
    std::string state;
    int32_t count = -1;
    EXPECT_EQ(CRAWLGRAPH_readline(g, "S s1 screenA 3 OK / Back", &state, &count), 'S');
    EXPECT_EQ(state, "s1");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(g.screenof["s1"], "screenA");
    EXPECT_EQ(CRAWLGRAPH_readline(g, "E s1 c2 OUT", &state, &count), 'E');
    EXPECT_EQ(g.edges["s1"]["c2"], "OUT");
    EXPECT_EQ(g.screenedges["screenA"]["c2"], "OUT");
    EXPECT_EQ(CRAWLGRAPH_readline(g, "O screenA blank: button 1", &state, &count), 'O');
    EXPECT_EQ(g.offences.count("screenA blank: button 1"), 1u);
    EXPECT_EQ(CRAWLGRAPH_readline(g, "D", &state, &count), 'D');
    EXPECT_EQ(CRAWLGRAPH_readline(g, "E s1 c0 s1", &state, &count), 'E');
    EXPECT_EQ(CRAWLGRAPH_readline(g, "I s1 c0 0123", &state, &count), 'I');
    EXPECT_EQ(g.inert["s1"]["c0"].label, "0123");
    EXPECT_EQ(g.inert["s1"]["c0"].tries, 1);
    EXPECT_EQ(CRAWLGRAPH_readline(g, "U s1 c0", &state, &count), 'U');
    EXPECT_EQ(g.edges["s1"].count("c0"), 0u);
    EXPECT_EQ(g.screenedges["screenA"].count("c0"), 0u);
    for (const char* bad : {"S s2 onlytwo", "E s1 c2", "Ox", "", "A s1 c0,c1", "I s1 c0", "U s1",
                            "S aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b 1"})
        EXPECT_EQ(CRAWLGRAPH_readline(g, bad, &state, &count), 0) << bad;
}

} // namespace

} // namespace kova
