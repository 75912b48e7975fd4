#include "install/instcrawl.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/instbutton.h"
#include "install/instcopy.h"
#include "install/instscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/shape.h"
#include "lib/sys/crawlgraph.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "platform/input.h"
#include "platform/video.h"

namespace kova {

namespace {

using CLOCK = std::chrono::steady_clock;

// A screen has settled when it has stood unchanged this long.
constexpr auto settletime = std::chrono::milliseconds(150);
// A pause at each look: the screens run flat out headless, beside the other
// languages' crawls.
constexpr auto steppause = std::chrono::milliseconds(2);
// No look for this long after an action: the program is stuck or busy.
constexpr auto outtime = std::chrono::seconds(20);
// A list counts as the screen's while its loop asked for it within this many
// of the crawler's looks (a loop looks once or twice a pass): counted in
// looks, not time, so that a crawl starved of the processor sees the same
// screens.
constexpr int64_t listlooks = 4;
// A screen settles only after this many looks once the crawler's hands are
// still, however long they took: a starved program acts on a key a few
// passes late (Esc on a screen that leaves by it), and the action must not
// be taken for one that changed nothing.
constexpr int64_t settlelooks = 8;
constexpr int32_t maxactions = 2000;
// A key or mouse button stays down, and up, this many milliseconds: the
// program polls them once a pass of its screen loop, which on a loaded
// machine can take tens of milliseconds (a press shorter than a pass goes
// unseen); a double click's four changes stay well within its 75 ticks.
constexpr int holdms = 100;
// The longest wait, in milliseconds, for a key the crawler pressed to show.
constexpr int escwait = 2000;
// The most times a double click that changed nothing is tried again.
constexpr int32_t maxretries = 3;

struct LIST {
    int rows = 0, top = 0, height = 0, left = 0, right = 0;
    int64_t at = 0; // the look it was asked at
};

struct CRAWLER : CRAWLGRAPH {
    std::string dir;
    FILE* journal = nullptr;
    std::mutex lock;
    int32_t language = 0;
    std::string sig, state; // the screen under the hands now, the state settled on
    CLOCK::time_point sigsince{};
    std::string hands; // the action under way, as an input script
    bool haspending = false;
    std::string pendingfrom, pendingaction;
    int32_t actioncount = 0;
    bool copylooked = false, done = false;
    std::vector<std::string> notes; // offences found since the last settle
    // A watching run (KOVA_CRAWL_ROUTE): the actions to take, in order, in
    // place of the graph's choice; the run ends once they are all taken.
    bool routed = false;
    std::vector<std::string> route;
    size_t routeat = 0;
    int32_t retries = 0;
    std::atomic<int64_t> lastlook{0};
    int64_t looks = 0; // the screen loops' looks so far
    int64_t handslooks = 0; // the look at which the hands last moved
    LIST list;
    // The kit's own functions, under the crawler's.
    int32_t (*readmouse)() = nullptr;
    int32_t (*getkey)() = nullptr;
    int (*listhit)(int, int, int, int, int) = nullptr;
    int (*eschook)() = nullptr;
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

void crawlnote(const char* kind, const char* text)
{
    if (crawler && crawler->notes.size() < 200)
        crawler->notes.push_back(std::string(kind) + " " + text);
}

bool crawllistshown(const CRAWLER& c) { return c.list.rows > 0 && c.looks - c.list.at < listlooks; }

template <typename F> void crawlbuttons(F&& each)
{
    for (BUTTON* b : allbuttons)
        if (b && b->enable && b->butup)
            each(*b);
}

// The name of the screen: the loop's name and a hash of its controls (the
// enabled buttons' values and places, the list's rows, the scroll bar).
std::string crawlsignature(const CRAWLER& c)
{
    std::string controls;
    crawlbuttons([&controls](const BUTTON& b) {
        controls += std::to_string(b.value) + "@" + std::to_string(shapecentrex(b.butup)) + "," +
            std::to_string(shapecentrey(b.butup)) + ";";
    });
    if (crawllistshown(c))
        controls += "list" + std::to_string(c.list.rows) + "@" + std::to_string(c.list.top);
    for (SLIDER* s : allsliders)
        if (s && s->enable)
            controls += "bar";
    const char* name = INSTSCREEN_screen && *INSTSCREEN_screen ? INSTSCREEN_screen : "unnamed";
    return std::string(name) + "." + CRAWLGRAPH_hash(controls).substr(0, 6);
}

std::string crawllabels()
{
    std::string s;
    crawlbuttons([&s](const BUTTON& b) {
        if (!b.txt || !*b.txt)
            return;
        if (!s.empty())
            s += " / ";
        s += b.txt;
    });
    return s.empty() ? "(buttons without labels)" : s;
}

// The keys a player tries on any screen, the ones that move about first,
// those that choose or leave last.
// The letters are the six languages' no and yes.
constexpr const char* crawlkeys[] = {"down", "up", "pgdn", "pgup", "end", "home", "tab", "space", "f1",
                                     "n",    "y",  "j",    "o",    "s",   "enter", "esc"};
// Destinations typed on the destination screen, in this order (the field
// keeps what the ones before typed: those that only change the drive
// first): a drive that does not exist, a floppy drive, a first name that
// starts with its period, a directory name too long, an extension too many.
// Never the CD's drive: its folder here is the build's disc, which takes
// the copy.
constexpr const char* crawltyped[] = {"home+right+backspace+q+enter", "home+right+backspace+a+enter",
                                      "home+right+right+right+period+enter",
                                      "end+backslash+a+b+c+d+e+f+g+h+i+j+enter",
                                      "end+backslash+a+period+b+period+c+enter"};

// The actions of a state on its screen: the list's rows, the keys, the
// buttons (OK and back last), typed destinations.
std::vector<std::string> crawlactions(const CRAWLER& c, const std::string& screen)
{
    // The copy's end (done, stopped, failed) takes any key or click: a key,
    // Esc and the mouse stand for them all, each a whole copy away.
    // The question before it (copyask, or copyfull for too little room)
    // takes the keys like any screen.
    if (screen.rfind("copy", 0) == 0 && screen.rfind("copyask", 0) != 0 && screen.rfind("copyfull", 0) != 0)
        return {"kenter", "kesc", "m"};
    std::vector<std::string> list;
    const bool languages = screen.rfind("lang.", 0) == 0;
    if (crawllistshown(c))
        for (int r = 0; r < c.list.rows; r++)
            list.push_back("r" + std::to_string(r));
    std::vector<int> values;
    crawlbuttons([&values](const BUTTON& b) { values.push_back(b.value); });
    for (int v : values)
        if (v != 12 && v != 13)
            list.push_back("b" + std::to_string(v));
    for (const char* k : crawlkeys) {
        // Only this run's language is chosen: Enter on its row.
        if (languages && std::strcmp(k, "enter") == 0)
            list.push_back("e" + std::to_string(c.language));
        else
            list.push_back(std::string("k") + k);
    }
    if (screen.rfind("dest.", 0) == 0)
        for (const char* t : crawltyped)
            list.push_back(std::string("t") + t);
    if (crawllistshown(c)) {
        if (languages)
            list.push_back("d" + std::to_string(c.language));
        else
            for (int r = 0; r < c.list.rows; r++)
                list.push_back("d" + std::to_string(r));
    }
    for (int v : values)
        if (v == 12 || v == 13)
            list.push_back("b" + std::to_string(v));
    // A press of the mouse where nothing is (a message waits for a click).
    list.push_back("m");
    return list;
}

void crawlsetactions(CRAWLER& c, const std::string& state, const std::vector<std::string>& list)
{
    c.actions[state] = list;
    std::string line = "A " + state + " ";
    for (size_t i = 0; i < list.size(); i++)
        line += (i ? "," : "") + list[i];
    crawlwrite(line);
}

void crawlkey(CRAWLER& c, const std::string& name)
{
    c.hands += "+" + std::to_string(holdms) + " key " + name + " down\n";
    c.hands += "+" + std::to_string(holdms) + " key " + name + " up\n";
}

// To the top-left corner and from there to the place, the button pressed
// and let go that many times.
void crawlclick(CRAWLER& c, int x, int y, int times)
{
    c.hands += "+0 mouse -4000 -4000\n+" + std::to_string(holdms) + " mouse " + std::to_string(2 * x) + " " +
        std::to_string(y) + "\n";
    for (int i = 0; i < times; i++)
        c.hands += "+" + std::to_string(holdms) + " button 0 down\n+" + std::to_string(holdms) + " button 0 up\n";
}

// An action into an input script, played by the player's own thread.
void crawlplan(CRAWLER& c, const std::string& action)
{
    const char kind = action[0];
    const std::string rest = action.substr(1);
    const int n = std::atoi(rest.c_str());
    const int rowy = c.list.top + n * c.list.height + c.list.height / 2 - 8;
    const int rowx = (c.list.left + c.list.right) / 2;
    c.hands = "0 mouse 0 0\n";
    switch (kind) {
    case 'k': crawlkey(c, rest); break;
    case 't':
        for (size_t at = 0; at <= rest.size();) {
            size_t plus = rest.find('+', at);
            crawlkey(c, rest.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
            at = plus == std::string::npos ? rest.size() + 1 : plus + 1;
        }
        break;
    case 'r': crawlclick(c, rowx, rowy, 1); break;
    case 'd': crawlclick(c, rowx, rowy, 2); break;
    case 'e':
        crawlclick(c, rowx, rowy, 1);
        crawlkey(c, "enter");
        break;
    case 'm': crawlclick(c, 620, 4, 1); break;
    case 'b': {
        bool found = false;
        crawlbuttons([&c, n, &found](const BUTTON& b) {
            if (b.value == n && !found)
                crawlclick(c, shapecentrex(b.butup) + shapewidth(b.butup) / 2,
                           shapecentrey(b.butup) + shapeheight(b.butup) / 2, 1);
            found = found || b.value == n;
        });
        break;
    }
    case 'w': return; // nothing: the copy runs on
    default: break;
    }
    std::string error;
    inputscript_stop();
    if (!inputscript_load(c.hands, &error)) {
        std::fprintf(stderr, "KOVA_CRAWL: %s\n", error.c_str());
        std::exit(2);
    }
    inputscript_start();
}

[[noreturn]] void crawlfinish(CRAWLER& c)
{
    if (c.routed) {
        // The way's last screen is looked at: the run is done (no D: each
        // way is a program of its own, the crawl's end is the caller's).
        {
            std::lock_guard<std::mutex> lk(c.lock);
            c.done = true;
        }
        std::exit(0);
    }
    const bool left = CRAWLGRAPH_left(c);
    {
        std::lock_guard<std::mutex> lk(c.lock);
        if (!left || c.actioncount == 0)
            crawlwrite("D");
        c.done = true;
    }
    std::exit(left && c.actioncount > 0 ? 3 : 0);
}

// Settled on a screen: its line and picture the first time, the action
// that led here, the offences, and the next action planned.
void crawlsettle(CRAWLER& c, bool passive)
{
    std::string next;
    {
        std::lock_guard<std::mutex> lk(c.lock);
        c.state = c.sig;
        if (!c.seen.count(c.state)) {
            c.seen.insert(c.state);
            c.screenof[c.state] = c.sig;
            crawlbuttons([](const BUTTON& b) {
                char what[48];
                std::snprintf(what, sizeof what, "button %d", int(b.value));
                const int x = shapecentrex(b.butup), y = shapecentrey(b.butup);
                textcheckbutton(what, b.txt, x, y, x + shapewidth(b.butup), y + shapeheight(b.butup), screenwidth,
                                screenheight);
            });
            int32_t count = 0;
            crawlbuttons([&count](const BUTTON&) { count++; });
            crawlwrite("S " + c.state + " " + c.sig + " " + std::to_string(count) + " " + crawllabels());
            if (c.screens.insert(c.sig).second)
                video_savepng((c.dir + "/" + c.sig + ".png").c_str());
            crawlsetactions(c, c.state,
                            passive ? std::vector<std::string>{"w", "kesc"} : crawlactions(c, c.state));
        }
        // A double click a loaded machine took as two single ones (or a
        // press it never polled) leaves the screen as it was: it is tried
        // again before the crawl takes the row for one that leads nowhere.
        const bool missed = c.haspending && c.pendingaction[0] == 'd' && c.state == c.pendingfrom &&
            c.retries < maxretries;
        if (c.haspending) {
            CRAWLGRAPH_result(c, c.pendingfrom, c.pendingaction, c.state);
            crawlwrite("E " + c.pendingfrom + " " + c.pendingaction + " " + c.state);
            c.haspending = false;
        }
        for (const std::string& n : c.notes)
            if (c.offences.insert(c.sig + " " + n).second)
                crawlwrite("O " + c.sig + " " + n);
        c.notes.clear();
        c.retries = missed ? c.retries + 1 : 0;
        if (missed)
            next = c.pendingaction;
        else if (c.routed)
            next = c.routeat < c.route.size() ? c.route[c.routeat++] : std::string();
        else
            next = CRAWLGRAPH_next(c, c.state);
        if (!next.empty() && ++c.actioncount <= maxactions) {
            c.pendingfrom = c.state;
            c.pendingaction = next;
            c.haspending = true;
        }
    }
    if (!c.haspending)
        crawlfinish(c);
    crawlplan(c, next);
}

// Each pass of a screen loop.
void crawlstep()
{
    CRAWLER& c = *crawler;
    c.lastlook = nowms();
    c.looks++;
    std::this_thread::sleep_for(steppause);
    textcheckpicturedone();
    if (inputscript_pending() > 0) {
        c.sigsince = CLOCK::now();
        c.handslooks = c.looks;
        return;
    }
    const std::string sig = crawlsignature(c);
    const auto now = CLOCK::now();
    if (sig != c.sig) {
        c.sig = sig;
        c.sigsince = now;
    }
    if (now - c.sigsince < settletime || c.looks - c.handslooks < settlelooks)
        return;
    crawlsettle(c, false);
    c.sigsince = CLOCK::now();
}

int32_t crawlreadmouse()
{
    crawlstep();
    return crawler->readmouse();
}

int32_t crawlgetkey()
{
    crawlstep();
    return crawler->getkey();
}

int crawllisthit(int rows, int top, int height, int left, int right)
{
    crawler->list = {rows, top, height, left, right, crawler->looks};
    return crawler->listhit(rows, top, height, left, right);
}

// The copy, at its first picture with some of it done (a file under way):
// looked at, then left to run or stopped by Esc. (The last picture, the copy
// whole, is too late for Esc.)
int crawlesc()
{
    CRAWLER& c = *crawler;
    c.lastlook = nowms();
    if (!c.copylooked && TotalKB > 0 && copied > 0 && copied < TotalKB && pbarSrcFile[0]) {
        c.copylooked = true;
        c.sig = std::string(INSTSCREEN_screen ? INSTSCREEN_screen : "unnamed") + ".copy";
        textcheckpicturedone();
        crawlsettle(c, true);
        c.sigsince = CLOCK::now();
        // Esc is held while this picture shows: the copy goes on only once
        // the key is down, else it would finish before the player's hand.
        if (c.pendingaction == "kesc")
            for (int i = 0; i < escwait && !keystate(1); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return c.eschook ? c.eschook() : 0;
}

// The program stuck or busy past all waiting: the action led OUT, and the
// program ends for the next run to go on from the start.
void crawlwatch()
{
    CRAWLER& c = *crawler;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int64_t last = c.lastlook;
        if (last == 0 || nowms() - last < std::chrono::duration_cast<std::chrono::milliseconds>(outtime).count())
            continue;
        std::lock_guard<std::mutex> lk(c.lock);
        if (c.haspending)
            crawlwrite("E " + c.pendingfrom + " " + c.pendingaction + " OUT");
        if (c.journal)
            std::fclose(c.journal);
        c.journal = nullptr;
        std::_Exit(3);
    }
}

void crawlload(CRAWLER& c, FILE* f)
{
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = 0;
        std::string state;
        int32_t count = 0;
        if (CRAWLGRAPH_readline(c, line, &state, &count) || line[0] != 'A' || line[1] != ' ')
            continue;
        const char* p = line + 2;
        const char* space = std::strchr(p, ' ');
        if (!space)
            continue;
        std::vector<std::string> list;
        for (const char* a = space + 1; *a;) {
            const char* comma = std::strchr(a, ',');
            const size_t n = comma ? size_t(comma - a) : std::strlen(a);
            list.emplace_back(a, n);
            a += n + (comma ? 1 : 0);
        }
        c.actions[std::string(p, size_t(space - p))] = list;
    }
}

void crawlexit()
{
    CRAWLER& c = *crawler;
    std::lock_guard<std::mutex> lk(c.lock);
    if (c.haspending && !c.done)
        crawlwrite("E " + c.pendingfrom + " " + c.pendingaction + " EXIT");
    c.haspending = false;
}

} // namespace

void INSTCRAWL_setup()
{
    const char* dir = std::getenv("KOVA_CRAWL");
    if (!dir || !*dir)
        return;
    crawler = new CRAWLER;
    CRAWLER& c = *crawler;
    c.dir = dir;
    if (const char* l = std::getenv("KOVA_CRAWL_LANGUAGE"))
        c.language = std::atoi(l) >= 0 && std::atoi(l) <= 5 ? std::atoi(l) : 0;
    if (const char* r = std::getenv("KOVA_CRAWL_ROUTE")) {
        c.routed = true;
        for (const char* a = r; *a;) {
            const size_t n = std::strcspn(a, " ");
            if (n)
                c.route.emplace_back(a, n);
            a += n + (a[n] ? 1 : 0);
        }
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
    textchecksetnotehook(crawlnote);
    c.readmouse = instkit.readmouse;
    c.getkey = instkit.getkey;
    c.listhit = instkit.listhit;
    c.eschook = INSTCOPY_eschook;
    instkit.readmouse = crawlreadmouse;
    instkit.getkey = crawlgetkey;
    instkit.listhit = crawllisthit;
    INSTCOPY_eschook = crawlesc;
    std::atexit(crawlexit);
    std::thread(crawlwatch).detach();
}

} // namespace kova
