#include "frontend/crawl.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/discipline.h"
#include "engine/match.h"
#include "frontend/hotspot.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/crawlgraph.h"
#include "lib/sys/mouse.h"
#include "link/link.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "services/fedraw.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "session/menu.h"
#include "session/pause.h"
#include "session/pausectl.h"

namespace kova {

namespace {

using CLOCK = std::chrono::steady_clock;

// A screen has settled when its buttons, and their labels, have stood
// unchanged this long; labels that keep changing are waited for this long
// at most.
constexpr auto settletime = std::chrono::milliseconds(120);
constexpr auto labelsettlebound = std::chrono::milliseconds(1000);
// A screen that awaits another machine (FE_awaitingpeer: a list of games
// before one came) settles once it has what it waited for, or after this
// long on it: a game hosted on the network is in the list within two of its
// refreshes (two seconds apart), even on a loaded machine.
constexpr auto peerwaitbound = std::chrono::seconds(8);
// A lobby of the game hosted here (FE_AWAITGUEST) waits longer: another
// machine finds the game in its list first, then chooses it.
constexpr auto guestwaitbound = std::chrono::seconds(20);
// A pause at each look: the menus run flat out headless, and a crawl runs
// beside others (one a language); the pause leaves them the processor.
constexpr auto steppause = std::chrono::milliseconds(5);
// No button loop for this long after an action: the menus were left.
constexpr auto outtime = std::chrono::seconds(6);
// No button loop for this long: Esc now and then until outtime.
constexpr auto waittime = std::chrono::seconds(2);
// A text entry looking for keys (FEDRAW_edithook) this recently, with no
// button loop for edittime: it is typed into at once rather than after
// waittime (a name for each slot of each list of saved sets and games).
constexpr auto editrecent = std::chrono::milliseconds(500);
constexpr auto edittime = std::chrono::milliseconds(200);
// The same after a menu of the match closed (a Resume): the match plays
// on, and Esc opens its menu again sooner.
constexpr auto matchwaittime = std::chrono::milliseconds(600);
// How long the ball is in play before that first Esc: 12 s of play at the
// engine's 30 steps a second. Once the ball was in play the menu is the one
// of a match under way; each step waited costs the crawl of each match.
constexpr int64_t playonticks = 12 * 30;
// No menu for this long while the match plays on: it went wrong.
constexpr auto playouttime = std::chrono::seconds(15);
// The ball in play at last this long after a match's first menu closed: the
// sides walk out before the kick-off first, eleven a side outdoors, which
// with the crawls of six languages on four processors outlasts playouttime
// (about 18 s).
constexpr auto kickoffouttime = std::chrono::seconds(60);
// No screen settled for this long (the run's start counts as one): the
// program is stuck, and the run ends saying so.
constexpr auto stucktime = std::chrono::seconds(90);
// The program's status then.
constexpr int stuckstatus = 4;
// Before the first button loop (movies, the legal screen): Esc this often.
constexpr auto skiptime = std::chrono::milliseconds(500);
// A bound on the actions of one program run, should a screen keep changing.
constexpr int32_t maxactions = 3000;
// Runs in a row that find nothing to do from their first screen, while work
// is left elsewhere, before the crawl ends.
constexpr int32_t maxidleruns = 3;
constexpr const char* escaction = "esc";
// Hands off for a while: a screen that another machine changes (a guest
// joining a lobby, a call answered) shows what it becomes.
constexpr const char* waitaction = "wait";
constexpr auto waitspan = std::chrono::milliseconds(1200);
// The screens of the way in whose choice tells states apart (see CRAWLER).
constexpr size_t choicedepth = 2;
constexpr int scanesc = 1, scanenter = 0x1C;
// The match's menus read the keys once a tick: a key stays down, and up
// after it, this long (longer would repeat).
constexpr int64_t keyholdms = 80;
// A menu of the match has settled when it takes keys (none for its first
// ticks) and has stood unchanged this long.
constexpr auto menusettle = std::chrono::milliseconds(150);
// The keys tried on each menu of the match besides its rows; "a" fires. On a
// menu of rows, each row in sight after the first is clicked (going to one by
// the keys costs a press a row, and the crawl goes to each row of each
// menu); choosing the first (fire) and those out of sight (down, then fire)
// has pressed down and fire already: left and right alone are left to try.
constexpr const char* menukeys[] = {"down", "up", "left", "right", "a"};
constexpr const char* rowmenukeys[] = {"left", "right"};
// The ratings of the screens for the match's menus (CRAWLGRAPH_next): the
// one the match began on (going back there plays the match again from its
// start), and any outside the match (left, it is entered again by the way in
// and its play).
constexpr int32_t avoidstart = 1, avoidoutside = 2;
// On the controller menu left puts the keyboard on the left side, and fire
// then starts a practice drill (with no one on a side it goes back a step):
// fire comes before right, which would take the keyboard back to the middle.
constexpr const char* controlmenukeys[] = {"down", "up", "left", "a", "right"};

struct EDGE {
    std::string from, action;
};

enum class PHASE { settle, pointing, pressed, waiting, keys };

struct KEYSTEP {
    int scan;
    bool down;
};

// The crawler's state: the graph it knows, the screen it stands on and the
// action under way. The watchdog thread reads 'lastcall' and, under the lock,
// the pending action and the journal.
struct CRAWLER : CRAWLGRAPH {
    std::string dir;
    FILE* journal = nullptr;
    std::mutex lock;
    // The way in: the screens entered from the first one on, each with the
    // action that left it (the top's empty). A state is a screen reached
    // along one such way: the screens on it, and the choices made on the
    // first of them (the opening screen's, the main menu's), so that a screen
    // that several games share (the indoor or outdoor choice) leads on as
    // each of them does, while the rows of a list that all lead to one
    // screen make one state of it.
    std::vector<std::pair<std::string, std::string>> stack;
    std::string state;
    bool done = false;
    // The screen under the pointer now.
    std::string sig, labels;
    CLOCK::time_point sigsince{}, labelsince{};
    int32_t awaiting = 0; // what the screen awaits of another machine (FE_awaitingpeer), since:
    CLOCK::time_point awaitsince{};
    PHASE phase = PHASE::settle;
    bool haspending = false;
    EDGE pending{};
    int64_t pendingat = 0; // when the pending action began
    std::string pendinglabels; // the labels (hashed) when it began
    int32_t target = -1; // the button pointed at (in the match: the hot record)
    int32_t rowzone = -1; // in the match, the list row's zone pointed at instead
    int32_t pointing = 0; // steps spent moving onto it
    CLOCK::time_point waituntil{};
    // Keys under way in the match's menus, and the list row being gone to
    // (-1 none) with the presses spent on the way.
    std::deque<KEYSTEP> keys;
    int64_t keyat = 0;
    int32_t rowgoal = -1, rowpresses = 0;
    std::atomic<bool> inmatch{false};
    // The first time a match plays on after its menu (a Resume), the
    // crawler lets the ball be in play a while before Esc, so that the menu
    // of a match under way opens (before the kick-off it is another).
    std::atomic<bool> playon{false};
    int64_t inplayat = -1; // the engine's tick the ball was first in play (watchdog)
    // The menu the match began on, once settled (empty: to take).
    std::string matchstart;
    // The engine's clock at the last look from a menu of the match, and
    // whether the picture being checked was drawn while the match played.
    int64_t menulookticks = -1;
    bool playpicture = false;
    int32_t actioncount = 0;
    // Runs in a row, before this one, that found nothing to do from their
    // first screen while work was left elsewhere (the journal's N lines
    // since its last E).
    int32_t idleruns = 0;
    std::vector<std::string> notes; // offences found since the last settle
    std::atomic<int64_t> lastcall{0};
    std::atomic<int64_t> shownat{0}; // when a screen last settled
    std::atomic<int64_t> editat{0}; // when a text entry last looked for a key
    std::atomic<bool> started{false};
    int32_t language = -1; // the language the run began in
    // A run for one menu of the match (KOVA_CRAWL_MENU): hands off (an input
    // script plays) until that menu opens, then its actions while it stays.
    // While a match plays there, the clock runs this many times as fast as
    // the machine's (KOVA_TIMERSPEED); the front end and the match's menus,
    // where the script acts by the wall clock, run in real time.
    int32_t onlymenu = -1;
    int32_t matchspeed = 1;
    std::atomic<bool> menureached{false};
    // A watching run (KOVA_CRAWL_WATCH): hands off throughout (an input
    // script takes the way to dialogs no button leads to), each screen that
    // settles recorded and checked; it ends once the script has played and
    // the screen after it settled.
    bool watch = false;
    std::string watched; // the screen last recorded
};
CRAWLER* crawler = nullptr;

int64_t nowms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(CLOCK::now().time_since_epoch()).count();
}

void crawlwrite(const std::string& line)
{
    CRAWLER& c = *crawler;
    if (!c.journal)
        return;
    std::fputs(line.c_str(), c.journal);
    std::fputc('\n', c.journal);
    std::fflush(c.journal);
}

// The name of the screen: its buttons (codes, slider parts, places; a
// slider's moving parts by code only) and its look (FE_screenlook), hashed;
// a question or notice by its text (FE_screentext) and its buttons' codes,
// its box's size aside.
std::string crawlsignature()
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= uint64_t(v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(hotspots.count);
    if (FE_screenlook != 0) // a screen's other look (its usual one keeps its name)
        mix(FE_screenlook);
    if (FE_screentext != 0)
        mix(-FE_screentext);
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& s = hotspots.spots[i];
        mix(s.code);
        mix(s.part);
        if (s.slider || FE_screentext != 0)
            continue;
        mix(s.hitx);
        mix(s.hity);
        mix(s.width);
        mix(s.height);
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

std::string crawllabels()
{
    // A question or notice by its text's number, for the list to say which.
    std::string s = FE_screentext != 0 ? "(text " + std::to_string(FE_screentext) + ")" : "";
    for (int32_t i = 0; i < hotspots.count; i++) {
        const char* l = hotspots.spots[i].label;
        if (!l || !*l)
            continue;
        if (!s.empty())
            s += " / ";
        for (const char* p = l; *p; p++)
            s += *p == '\n' || *p == '\r' ? ' ' : *p;
    }
    return s.empty() ? "(buttons without labels)" : s;
}

// Hands off, in a run for one menu of the match that has not opened yet.
bool crawlwaiting() { return crawler && crawler->onlymenu >= 0 && !crawler->menureached; }

// A run for one menu of the match ends as the menu goes: the screens that
// follow are the other runs' (the action that left it counts as done).
[[noreturn]] void crawlmenugone(CRAWLER& c)
{
    {
        std::lock_guard<std::mutex> lk(c.lock);
        if (c.haspending)
            crawlwrite("E " + c.pending.from + " " + c.pending.action + " OUT " +
                       std::to_string(nowms() - c.pendingat));
        c.haspending = false;
        c.done = true;
    }
    std::exit(0);
}

void crawlnote(const char* kind, const char* text)
{
    // The match's play is no screen of the crawl, and behind its menus the
    // pitch, with the names and numbers over the players, is painted again
    // whole for each frame, past what the checker follows: a name that moved
    // with its player is no text drawn twice. The menus' own texts are
    // checked for the rest.
    if (MATCHLOOP_matchactive && (!PAUSE_isopen() || std::strncmp(kind, "drawn over itself", 17) == 0))
        return;
    if (crawler && (crawler->playpicture || crawlwaiting()))
        return;
    if (crawler && crawler->notes.size() < 200)
        crawler->notes.push_back(std::string(kind) + " " + text);
}

// The way in after arriving at a screen by the pending action: back to the
// screen where it was already on the way, else one screen deeper.
void crawlenter(CRAWLER& c, const std::string& sig)
{
    std::vector<std::pair<std::string, std::string>>& st = c.stack;
    size_t at = st.size();
    for (size_t i = 0; i < st.size(); i++)
        if (st[i].first == sig)
            at = i;
    if (at < st.size()) {
        st.resize(at + 1);
    } else {
        if (!st.empty())
            st.back().second = c.haspending ? c.pending.action : "?";
        st.push_back({sig, ""});
    }
    st.back().second.clear();
    std::string way;
    for (size_t i = 0; i < st.size(); i++)
        way += st[i].first + ":" + (i < choicedepth ? st[i].second : "") + "/";
    // A screen whose ways on hang on a choice its buttons do not show (the
    // venue before a friendly's team selection) is a state for each; the
    // screens after it are not split again.
    if (FE_screenvariant != 0)
        way += "variant" + std::to_string(FE_screenvariant);
    c.state = CRAWLGRAPH_hash(way);
    c.screenof[c.state] = sig;
}

// A button's label, hashed ("-" for none), by the click action on it.
std::string crawlbuttonlabel(const std::string& action)
{
    const int32_t i = std::atoi(action.c_str() + 1);
    if (action[0] != 'c' || i < 0 || i >= hotspots.count || !hotspots.spots[i].label)
        return "-";
    return CRAWLGRAPH_hash(hotspots.spots[i].label);
}

// On a settled screen: the action that led here, and the offences found
// on its way, go to the journal. LABELS: the screen's labels now, hashed
// (empty on a menu of the match). A click that changed nothing is noted as
// such, and one that had changed nothing here is tried again once its
// button's label changed: it shows what another machine sent since (a row
// of a list of games).
void crawlrecord(CRAWLER& c, const std::string& sig, const std::string& labels)
{
    if (c.haspending) {
        CRAWLGRAPH_result(c, c.pending.from, c.pending.action, c.state);
        crawlwrite("E " + c.pending.from + " " + c.pending.action + " " + c.state + " " +
                   std::to_string(nowms() - c.pendingat));
        if (!labels.empty() && c.pending.from == c.state && c.pending.action[0] == 'c' &&
            c.pendinglabels == labels) {
            const std::string label = crawlbuttonlabel(c.pending.action);
            CRAWLGRAPH_inert(c, c.state, c.pending.action, label);
            crawlwrite("I " + c.state + " " + c.pending.action + " " + label);
        }
        c.haspending = false;
    }
    if (const auto in = c.inert.find(c.state); !labels.empty() && in != c.inert.end()) {
        std::map<std::string, std::string> now;
        for (const auto& [action, inert] : in->second)
            now[action] = crawlbuttonlabel(action);
        for (const std::string& a : CRAWLGRAPH_reopen(c, c.state, now))
            crawlwrite("U " + c.state + " " + a);
    }
    for (const std::string& n : c.notes)
        if (c.offences.insert(sig + " " + n).second)
            crawlwrite("O " + sig + " " + n);
    c.notes.clear();
}

// A menu of the match: its screen names start so (a front-end screen's are
// hex digits).
bool crawlinmenu(const std::string& screen) { return !screen.empty() && screen[0] == 'm'; }

// The hot records of the menu of the match now (by the mouse).
std::vector<int32_t> crawlmenurecords()
{
    std::vector<int32_t> hot;
    for (int32_t i = 0; i < menustate.recordcount && i < MENU_MAXRECORDS; i++) {
        const MENUREC& r = menustate.records[size_t(i)];
        if (r.hot && r.w > 0 && r.h > 0)
            hot.push_back(i);
    }
    return hot;
}

// The actions of a state with this many buttons: a click on each, a wait,
// then Esc. On a menu of the match, COUNT is its list's rows and a hundred
// times its hot records: each row gone to by the keys and chosen, the keys,
// a click on each record, then Esc.
void crawlactions(CRAWLER& c, const std::string& state, int32_t count, bool lastfirst = false)
{
    std::vector<std::string>& list = c.actions[state];
    list.clear();
    if (crawlinmenu(c.screenof[state])) {
        for (int32_t i = 0; i < count % 100; i++)
            list.push_back("r" + std::to_string(lastfirst ? count % 100 - 1 - i : i));
        if (count % 100 > 0)
            for (const char* k : rowmenukeys)
                list.push_back(std::string("k") + k);
        else if (pausestate.screen == PAUSESCREEN_CONTROLLERS)
            for (const char* k : controlmenukeys)
                list.push_back(std::string("k") + k);
        else
            for (const char* k : menukeys)
                list.push_back(std::string("k") + k);
        for (int32_t i = 0; i < count / 100; i++)
            list.push_back("c" + std::to_string(i));
        list.push_back(escaction);
        return;
    }
    for (int32_t i = 0; i < count; i++)
        list.push_back("c" + std::to_string(i));
    list.push_back(waitaction);
    list.push_back(escaction);
}

// The end choice of a level friendly, by its journal line: its rows are
// tried from the last, which ends the match, so that the menu at the end of
// it is reached either way (extra time first plays on instead).
bool crawlendchoice(const std::string& labels)
{
    return labels.find("(match menu " + std::to_string(PAUSESCREEN_ENDCHOICE) + ")") != std::string::npos;
}

// A state reached for the first time in this run: its buttons checked; the
// first time in the crawl also its line, and its screen's picture.
void crawlnewscreen(CRAWLER& c)
{
    crawlactions(c, c.state, hotspots.count);
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& s = hotspots.spots[i];
        char what[48];
        std::snprintf(what, sizeof what, "button %d (code %d, part %d)", int(i), int(s.code), int(s.part));
        // Only buttons: a slider's parts have no art of their own, and a
        // part the slider has no use for (arrows without pictures, the page
        // areas with the thumb at an end) has no area either. Nor a key's
        // own button, with no picture, label or area (the linked team
        // selection's chat key): there is nothing of it to draw.
        const bool keyonly = !s.normal && !s.label && s.width <= 0 && s.height <= 0 && s.hotkey > 0;
        if (!s.disabled && !s.slider && !keyonly)
            textcheckbutton(what, s.label, s.hitx, s.hity, s.hitx + s.width, s.hity + s.height, screenwidth,
                            screenheight);
    }
    if (!c.seen.insert(c.state).second)
        return;
    crawlwrite("S " + c.state + " " + c.sig + " " + std::to_string(hotspots.count) + " " + crawllabels());
    if (c.screens.insert(c.sig).second)
        video_savepng((c.dir + "/" + c.sig + ".png").c_str());
}

// Nothing left to try from here: the crawl is done, or, where screens
// elsewhere still have actions and this run has done something, the program
// ends for the next run to go on from the start.
void crawlfinish(CRAWLER& c)
{
    if (c.onlymenu >= 0) // its menu's actions all tried
        crawlmenugone(c);
    if (c.watch) {
        {
            std::lock_guard<std::mutex> lk(c.lock);
            c.done = true;
        }
        std::exit(0);
    }
    bool left = OPTIONS_get(OPT_LANGUAGE) != c.language;
    left = left || CRAWLGRAPH_left(c);
    // A run whose first screen has no way to the work left may yet start on
    // another (a screen that settled in another state, a way that failed
    // once on a loaded machine): the crawl ends there only after a few such
    // runs in a row.
    const bool idle = left && c.actioncount == 0;
    const bool end = !left || (idle && c.idleruns + 1 >= maxidleruns);
    {
        std::lock_guard<std::mutex> lk(c.lock);
        if (idle && !end)
            crawlwrite("N");
        if (end)
            crawlwrite("D");
        c.done = true;
    }
    std::exit(end ? 0 : 3);
}

void crawlkey(int scan)
{
    keyboard_press(scan, 0);
    keyboard_release(scan, 0);
}

// A watching run's look at a screen: once settled, recorded as the crawl
// records a screen it reached (its line, picture and offences, these as
// they come while it stays); the script played and its last screen
// recorded, the program ends.
void crawlwatchstep(CRAWLER& c, const std::string& sig, const std::string& labels, CLOCK::time_point now)
{
    if (now - c.sigsince < settletime || (now - c.labelsince < settletime && now - c.sigsince < labelsettlebound))
        return;
    c.shownat = nowms();
    if (sig == c.watched) {
        {
            std::lock_guard<std::mutex> lk(c.lock);
            crawlrecord(c, sig, labels); // what it showed since (a lobby's lines) is its
        }
        if (inputscript_pending() == 0)
            crawlfinish(c);
        return;
    }
    std::lock_guard<std::mutex> lk(c.lock);
    c.watched = sig;
    crawlenter(c, sig);
    if (c.actions[c.state].empty() || !c.seen.count(c.state))
        crawlnewscreen(c);
    crawlrecord(c, sig, labels);
}

// Each time a screen's button loop runs.
void crawlstep()
{
    CRAWLER& c = *crawler;
    std::this_thread::sleep_for(steppause);
    if (c.onlymenu >= 0) {
        // The front end is the script's; back in it, the match is over.
        if (c.menureached)
            crawlmenugone(c);
        textcheckpicturedone();
        return;
    }
    c.lastcall = nowms();
    c.started = true;
    c.inmatch = false;
    if (c.phase == PHASE::keys) {
        // Back from the match with keys under way: none left down.
        for (const KEYSTEP& k : c.keys)
            if (!k.down && k.scan < 0)
                mouse_button(0, 0);
            else if (!k.down)
                keyboard_release(k.scan, 0);
        c.keys.clear();
        c.rowgoal = -1;
        c.phase = PHASE::settle;
    }
    textcheckpicturedone();
    const std::string sig = crawlsignature();
    const std::string labels = CRAWLGRAPH_hash(crawllabels());
    const auto now = CLOCK::now();
    if (sig != c.sig) {
        c.sig = sig;
        c.sigsince = now;
        if (c.phase != PHASE::settle) // the screen went while the pointer moved
            c.phase = PHASE::settle;
    }
    if (labels != c.labels) {
        c.labels = labels;
        c.labelsince = now;
    }
    if (FE_awaitingpeer != c.awaiting) {
        c.awaiting = FE_awaitingpeer;
        c.awaitsince = now;
    }
    if (c.watch) {
        crawlwatchstep(c, sig, labels, now);
        return;
    }
    switch (c.phase) {
    case PHASE::pointing: {
        const HOTSPOT& s = hotspots.spots[c.target];
        const int32_t x = s.hitx + s.width / 2, y = s.hity + s.height / 2;
        if ((mx == x && my == y) || ++c.pointing > 30) {
            mouse_button(0, 1);
            c.phase = PHASE::pressed;
        } else {
            mouse_move(2 * (x - mx), y - my);
        }
        return;
    }
    case PHASE::pressed:
        mouse_button(0, 0);
        c.phase = PHASE::settle;
        c.sigsince = now;
        return;
    case PHASE::waiting:
        if (now < c.waituntil)
            return;
        c.phase = PHASE::settle;
        c.sigsince = now - settletime;
        break;
    case PHASE::settle:
    case PHASE::keys:
        break;
    }
    if (now - c.sigsince < settletime || (now - c.labelsince < settletime && now - c.sigsince < labelsettlebound) ||
        (c.awaiting && now - c.awaitsince < (c.awaiting == FE_AWAITGUEST ? guestwaitbound : peerwaitbound)))
        return;
    // Settled on this screen.
    c.shownat = nowms();
    std::string next;
    {
        std::lock_guard<std::mutex> lk(c.lock);
        crawlenter(c, sig);
        if (c.actions[c.state].empty() || !c.seen.count(c.state))
            crawlnewscreen(c);
        crawlrecord(c, sig, labels);
        if (c.language < 0)
            c.language = OPTIONS_get(OPT_LANGUAGE);
        // A run stays in its language: the options' language button starts
        // the program again (in the language its files keep).
        next = OPTIONS_get(OPT_LANGUAGE) == c.language ? CRAWLGRAPH_next(c, c.state) : "";
        if (next.empty() || ++c.actioncount > maxactions) {
            // Nothing left: the program ends, its text report written.
        } else {
            c.pending = {c.state, next};
            c.pendingat = nowms();
            c.pendinglabels = labels;
            c.haspending = true;
        }
    }
    if (!c.haspending)
        crawlfinish(c);
    c.sigsince = now;
    if (next == escaction) {
        crawlkey(scanesc);
        return;
    }
    if (next == waitaction) {
        c.waituntil = now + waitspan;
        c.phase = PHASE::waiting;
        return;
    }
    const int32_t index = std::atoi(next.c_str() + 1);
    const HOTSPOT& s = index >= 0 && index < hotspots.count ? hotspots.spots[index] : hotspots.spots[FE_NOHOTSPOT];
    if (index >= hotspots.count || s.disabled || s.width <= 0 || s.height <= 0) {
        // Nothing to click now: the button counts as tried, to nowhere new.
        std::lock_guard<std::mutex> lk(c.lock);
        CRAWLGRAPH_result(c, c.state, next, c.state);
        crawlwrite("E " + c.state + " " + next + " " + c.state);
        c.haspending = false;
        return;
    }
    c.target = index;
    c.pointing = 0;
    c.phase = PHASE::pointing;
}

// The name of a menu of the match: its screen, its list's length and its
// hot records' places (those that slide in left out), hashed; 'm' first.
std::string crawlmenusignature()
{
    const MENUSTATE& m = menustate;
    std::string t = std::to_string(pausestate.screen) + ";" + std::to_string(m.count) + ";";
    for (int32_t i = 0; i < m.recordcount && i < MENU_MAXRECORDS; i++) {
        const MENUREC& r = m.records[size_t(i)];
        if (r.hot && !r.motion)
            t += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                std::to_string(r.h) + ";";
    }
    return "m" + CRAWLGRAPH_hash(t).substr(1);
}

std::string crawlmenulabels()
{
    const MENUSTATE& m = menustate;
    std::string s = "(match menu " + std::to_string(pausestate.screen) + ")";
    for (int32_t i = 0; i < m.count && m.items; i++)
        if (m.items[i] && *m.items[i])
            s += std::string(" / ") + m.items[i];
    for (int32_t i = 0; i < m.recordcount && i < MENU_MAXRECORDS; i++) {
        const MENUREC& r = m.records[size_t(i)];
        if (r.hot && r.text && *r.text)
            s += std::string(" / ") + r.text;
    }
    for (char& ch : s)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return s;
}

// How much the match's menus avoid a screen (CRAWLGRAPH_next).
int32_t crawlmenuavoid(const std::string& screen)
{
    if (!crawlinmenu(screen))
        return avoidoutside;
    return screen == crawler->matchstart ? avoidstart : 0;
}

void crawltap(CRAWLER& c, int scan)
{
    c.keys.push_back({scan, true});
    c.keys.push_back({scan, false});
}

// A watching run's look at a menu of the match (on a linked match, the menus
// another machine opens show here too; the menus a match opens at its half
// time, its end and in its shoot-out, which the crawl's own matches, ended
// by their menus, do not reach): once settled, recorded as the crawl
// records a menu, its offences as they come; the picture drawn while the
// match played left out.
void crawlwatchmenustep(CRAWLER& c)
{
    c.playpicture = matchclock.ticks != c.menulookticks;
    c.menulookticks = matchclock.ticks;
    textcheckpicturedone();
    c.playpicture = false;
    const std::string sig = crawlmenusignature();
    const auto now = CLOCK::now();
    if (sig != c.sig) {
        c.sig = sig;
        c.sigsince = now;
    }
    if (now - c.sigsince < menusettle || pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    c.shownat = nowms();
    std::lock_guard<std::mutex> lk(c.lock);
    if (sig == c.watched) { // what it showed since (the chat's lines) is its
        crawlrecord(c, sig, "");
        return;
    }
    c.watched = sig;
    const bool linked = LINK_getmachinecount() > 1;
    c.state = CRAWLGRAPH_hash("match/" + sig + (TEAMSEL_indoor ? "/indoor" : "") + (linked ? "/linked" : ""));
    c.screenof[c.state] = sig;
    if (c.seen.insert(c.state).second) {
        const int32_t count = std::min(menustate.count, 99) + 100 * int32_t(crawlmenurecords().size());
        crawlwrite("S " + c.state + " " + sig + " " + std::to_string(count) + " " + crawlmenulabels());
        if (c.screens.insert(sig).second)
            video_savepng((c.dir + "/" + sig + ".png").c_str());
    }
    crawlrecord(c, sig, "");
}

// Each tick of a menu of the match: the keys under way played, then, the
// menu settled, the state recorded and the next action begun.
void crawlmenustep()
{
    CRAWLER& c = *crawler;
    if (c.watch) {
        crawlwatchmenustep(c);
        return;
    }
    if (c.onlymenu >= 0 && pausestate.screen != c.onlymenu) {
        if (c.menureached && c.phase != PHASE::keys && c.phase != PHASE::pointing)
            crawlmenugone(c);
        if (!c.menureached) {
            textcheckpicturedone();
            return;
        }
    }
    if (c.onlymenu >= 0 && !c.menureached) {
        c.menureached = true;
        platform_settimerspeed(1);
        c.shownat = nowms();
    }
    c.lastcall = nowms();
    c.started = true;
    if (!c.inmatch) { // a match begins
        c.playon = true;
        c.inplayat = -1;
        c.matchstart.clear();
    }
    c.inmatch = true;
    // The picture last drawn before a menu opened is the match's play (a
    // player's number over him that the panel then covered), not the menu's:
    // the engine's clock moved since the last look, so its notes are left out.
    c.playpicture = matchclock.ticks != c.menulookticks;
    c.menulookticks = matchclock.ticks;
    textcheckpicturedone();
    c.playpicture = false;
    const MENUSTATE& m = menustate;
    const std::string sig = crawlmenusignature();
    const auto now = CLOCK::now();
    if (c.phase == PHASE::pointing) {
        // The pointer onto a record or a row (the menus take the mouse's
        // place as theirs), then its button held a tick's while.
        const std::vector<int32_t> hot = crawlmenurecords();
        int32_t x = 0, y = 0;
        if (c.rowzone >= 0 && c.rowzone < m.zonecount) {
            const MENUZONE& z = m.zones[size_t(c.rowzone)];
            x = (z.x0 + z.x1) / 2;
            y = (z.y0 + z.y1) / 2;
        } else if (c.rowzone < 0 && c.target < int32_t(hot.size())) {
            const MENUREC& r = m.records[size_t(hot[size_t(c.target)])];
            x = r.x + r.w / 2;
            y = r.y + r.h / 2;
        } else {
            c.phase = PHASE::settle;
            c.sigsince = now;
            return;
        }
        if ((mx == x && my == y) || ++c.pointing > 30) {
            c.keys.push_back({-1, true});
            c.keys.push_back({-1, false});
            c.phase = PHASE::keys;
            c.keyat = nowms();
        } else {
            mouse_move(2 * (x - mx), y - my);
        }
        return;
    }
    if (c.phase == PHASE::keys) {
        if (c.keys.empty() && c.rowgoal >= 0) {
            // On to the row, a press at a time (the list scrolls), then fire.
            const int32_t at = m.scroll + std::max(m.cursor, 0);
            if (at != c.rowgoal && c.rowpresses++ < 2 * m.count + 2) {
                crawltap(c, input_keyscan(at < c.rowgoal ? "down" : "up"));
            } else {
                crawltap(c, input_keyscan("a"));
                c.rowgoal = -1;
            }
        }
        if (!c.keys.empty()) {
            if (nowms() - c.keyat < keyholdms)
                return;
            const KEYSTEP k = c.keys.front();
            c.keys.pop_front();
            if (k.scan < 0) // the mouse's left button
                mouse_button(0, k.down ? 1 : 0);
            else if (k.down)
                keyboard_press(k.scan, 0);
            else
                keyboard_release(k.scan, 0);
            c.keyat = nowms();
            return;
        }
        if (nowms() - c.keyat < keyholdms)
            return;
        c.phase = PHASE::settle;
        c.sig = sig;
        c.sigsince = now;
        return;
    }
    if (sig != c.sig) {
        c.sig = sig;
        c.sigsince = now;
    }
    if (now - c.sigsince < menusettle || pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    // A linked match's controllers at its start wait for every machine's
    // fire: this one's given, another's still to come, the menu stays as it
    // looks until it comes.
    const bool awaitingmachine = pausestate.screen == PAUSESCREEN_CONTROLLERS && pausestate.startphase &&
        pausectl.waitmask != 0 && !(pausectl.waitmask >> controls.ownmachine & 1);
    if (awaitingmachine && now - c.sigsince < peerwaitbound)
        return;
    c.shownat = nowms();
    std::string next;
    {
        std::lock_guard<std::mutex> lk(c.lock);
        // A menu's state is its screen, the venue and the menu the match
        // began on, whichever match it is in: the way into the match stays as
        // it was. An indoor match's menus lead on to screens of their own
        // (its line-up, its options) through rows that look as the outdoor
        // ones do, and a practice's menus back to its own. A practice's drill
        // list, variants and controllers lead on as its first choice (set
        // pieces or open play) says, which they do not show.
        if (c.matchstart.empty())
            c.matchstart = sig;
        // A linked match's menus lead on as the link's do (its leaving ends
        // the linked session, its rows include the chat and the machines).
        const bool linked = LINK_getmachinecount() > 1;
        const bool drillstep = matchsetup.gametype == GAME_PRACTICE &&
            (pausestate.screen == PAUSESCREEN_DRILL || pausestate.screen == PAUSESCREEN_VARIANT ||
             pausestate.screen == PAUSESCREEN_CONTROLLERS);
        c.state = CRAWLGRAPH_hash("match/" + sig + (TEAMSEL_indoor ? "/indoor" : "") + (linked ? "/linked" : "") + "/" +
                                  c.matchstart +
                                  (drillstep ? "/setpiece" + std::to_string(pausestate.practicesetpiece) : ""));
        c.screenof[c.state] = sig;
        if (c.actions[c.state].empty() || !c.seen.count(c.state)) {
            const int32_t count = std::min(m.count, 99) + 100 * int32_t(crawlmenurecords().size());
            crawlactions(c, c.state, count, pausestate.screen == PAUSESCREEN_ENDCHOICE);
            if (c.seen.insert(c.state).second) {
                crawlwrite("S " + c.state + " " + sig + " " + std::to_string(count) + " " + crawlmenulabels());
                if (c.screens.insert(sig).second)
                    video_savepng((c.dir + "/" + sig + ".png").c_str());
            }
        }
        crawlrecord(c, sig, "");
        next = CRAWLGRAPH_next(c, c.state, crawlmenuavoid);
        if (!next.empty() && ++c.actioncount <= maxactions) {
            c.pending = {c.state, next};
            c.pendingat = nowms();
            c.haspending = true;
        }
    }
    if (!c.haspending)
        crawlfinish(c);
    c.phase = PHASE::keys;
    c.keyat = 0;
    c.rowpresses = 0;
    c.rowzone = -1;
    if (next == escaction) {
        crawltap(c, scanesc);
    } else if (next[0] == 'k') {
        crawltap(c, input_keyscan(next.c_str() + 1));
    } else if (next[0] == 'r') {
        // A row in sight after the first is clicked; the first, or one the
        // list has to scroll to, is gone to by the keys.
        const int32_t row = std::atoi(next.c_str() + 1);
        for (int32_t z = 0; row > 0 && z < m.zonecount && z < MENU_MAXZONES; z++)
            if (m.zones[size_t(z)].kind == MENU_ZONEROW && m.zones[size_t(z)].value == row - m.scroll)
                c.rowzone = z;
        if (c.rowzone >= 0) {
            c.pointing = 0;
            c.phase = PHASE::pointing;
        } else {
            c.rowgoal = row;
        }
    } else if (next[0] == 'c') {
        c.target = std::atoi(next.c_str() + 1);
        c.pointing = 0;
        c.phase = PHASE::pointing;
    }
}

int64_t msof(std::chrono::milliseconds span) { return span.count(); }

// No screen for a long while: the action under way led nowhere the crawl
// can go on from (it counts as leaving the program, for the next run not to
// take it again), and the run ends with a message that says which it was.
[[noreturn]] void crawlstuck(CRAWLER& c)
{
    std::lock_guard<std::mutex> lk(c.lock);
    const std::string what = c.haspending ? c.pending.action + " on state " + c.pending.from : "the start";
    std::fprintf(stderr, "KOVA_CRAWL: no screen for %lld s after %s: the run ends\n",
                 static_cast<long long>(msof(stucktime) / 1000), what.c_str());
    if (c.haspending)
        crawlwrite("E " + c.pending.from + " " + c.pending.action + " EXIT " + std::to_string(nowms() - c.pendingat));
    video_savepng((c.dir + "/stuck.png").c_str());
    if (c.journal)
        std::fclose(c.journal);
    c.journal = nullptr;
    std::_Exit(stuckstatus);
}

// The menus left (a match, a movie, a text to type): the action that left
// them leads OUT and the program ends, for the next run to go on. Before the
// first button loop: Esc now and then, as a player skips the movies.
void crawlwatch()
{
    CRAWLER& c = *crawler;
    auto lastskip = CLOCK::now();
    int64_t typedat = 0; // the quiet spell a word was typed in
    int64_t playedon = 0; // when the ball had been in play long enough
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Waiting for its menu, a run is bounded by its script's caller.
        if (c.onlymenu >= 0 && !c.menureached) {
            const bool play = MATCHLOOP_matchactive && pausestate.screen == PAUSESCREEN_NONE;
            platform_settimerspeed(play ? c.matchspeed : 1);
            continue;
        }
        if (nowms() - c.shownat > msof(stucktime))
            crawlstuck(c);
        if (!c.started) {
            if (CLOCK::now() - lastskip >= skiptime) {
                crawlkey(scanesc);
                lastskip = CLOCK::now();
            }
            continue;
        }
        const int64_t quiet = nowms() - c.lastcall;
        const bool editing = !c.inmatch && nowms() - c.editat < msof(editrecent) && quiet >= msof(edittime);
        if (quiet < msof(c.inmatch ? matchwaittime : waittime) && !editing)
            continue;
        // In the match the way out is slower to show: the first Esc waits
        // for the ball to be in play a while.
        const int64_t out = msof(c.inmatch ? playouttime : outtime);
        if (c.inmatch && c.playon && quiet < msof(kickoffouttime)) {
            // The match's own thread moves these; a look a fifth of a
            // second late costs nothing here.
            const int64_t ticks = matchclock.ticks;
            if (c.inplayat > ticks) // a new play of the match
                c.inplayat = -1;
            if (c.inplayat < 0 && matchstate.phase == PHASE_INPLAY)
                c.inplayat = ticks;
            if (c.inplayat < 0 || ticks - c.inplayat < playonticks)
                continue;
            c.playon = false;
            playedon = nowms();
            lastskip = CLOCK::now() - skiptime * 2;
        }
        // After the play-on, the menu is looked for from then.
        if (nowms() - std::max<int64_t>(c.lastcall, playedon) < out) {
            // A text to type (a name, a line of chat): a word and Enter;
            // then a message that waits for a key: Esc, as a player would.
            if (typedat != c.lastcall && !c.inmatch) {
                typedat = c.lastcall;
                for (const char* k : {"c", "r", "a", "w", "l", "e", "r"})
                    crawlkey(input_keyscan(k));
                crawlkey(scanenter);
                lastskip = CLOCK::now();
            } else if (CLOCK::now() - lastskip >= skiptime * 2) {
                // In the match Esc opens its menu; the match reads the keys
                // once a tick: held a while.
                keyboard_press(scanesc, 0);
                if (c.inmatch)
                    std::this_thread::sleep_for(std::chrono::milliseconds(keyholdms));
                keyboard_release(scanesc, 0);
                lastskip = CLOCK::now();
            }
            continue;
        }
        std::lock_guard<std::mutex> lk(c.lock);
        if (c.haspending) {
            crawlwrite("E " + c.pending.from + " " + c.pending.action + " OUT " +
                       std::to_string(nowms() - c.pendingat));
            video_savepng((c.dir + "/out-" + c.pending.from + "-" + c.pending.action + ".png").c_str());
        }
        if (c.journal)
            std::fclose(c.journal);
        c.journal = nullptr;
        std::_Exit(3);
    }
}

// A watching run's clock: as in a run for one menu, KOVA_TIMERSPEED speeds
// it only while a match plays, the front end and the menus, where the
// script acts by the wall clock, keep the machine's pace.
void crawlpace()
{
    CRAWLER& c = *crawler;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const bool play = MATCHLOOP_matchactive && pausestate.screen == PAUSESCREEN_NONE;
        platform_settimerspeed(play ? c.matchspeed : 1);
    }
}

void crawlload(CRAWLER& c, FILE* f)
{
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = 0;
        std::string state;
        int32_t count = 0;
        const char kind = CRAWLGRAPH_readline(c, line, &state, &count);
        if (kind == 'S')
            crawlactions(c, state, count, crawlendchoice(line));
        else if (kind == 'E')
            c.idleruns = 0;
        else if (line[0] == 'N' && line[1] == 0)
            c.idleruns++;
    }
}

void crawlexit()
{
    CRAWLER& c = *crawler;
    std::lock_guard<std::mutex> lk(c.lock);
    if (c.haspending && !c.done)
        crawlwrite("E " + c.pending.from + " " + c.pending.action + " EXIT " + std::to_string(nowms() - c.pendingat));
    c.haspending = false;
}

} // namespace

void CRAWL_setup()
{
    const char* dir = std::getenv("KOVA_CRAWL");
    if (!dir || !*dir)
        return;
    crawler = new CRAWLER;
    CRAWLER& c = *crawler;
    c.dir = dir;
    if (const char* m = std::getenv("KOVA_CRAWL_MENU"); m && *m) {
        c.onlymenu = std::atoi(m);
        c.matchspeed = platform_timerspeed();
        platform_settimerspeed(1);
    }
    if (const char* w = std::getenv("KOVA_CRAWL_WATCH"); w && *w && *w != '0') {
        c.watch = true;
        c.matchspeed = platform_timerspeed();
        platform_settimerspeed(1);
    }
    const std::string path = c.dir + "/journal";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        crawlload(c, f);
        std::fclose(f);
    }
    c.journal = std::fopen(path.c_str(), "a");
    if (!c.journal) {
        std::fprintf(stderr, "KOVA_CRAWL: cannot write %s\n", path.c_str());
        std::exit(2);
    }
    // A run's start, for the time the way in takes (a line the graph skips).
    crawlwrite("R " + std::to_string(nowms()));
    c.shownat = nowms();
    textchecksetnotehook(crawlnote);
    FE_runhook = crawlstep;
    FEDRAW_edithook = [] { crawler->editat = nowms(); };
    PAUSE_tickhook = crawlmenustep;
    std::atexit(crawlexit);
    if (!c.watch) // the script, not the crawler, leaves the screens
        std::thread(crawlwatch).detach();
    else if (c.matchspeed > 1)
        std::thread(crawlpace).detach();
}

} // namespace kova
