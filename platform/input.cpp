#include "platform/input.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/gameport.h"
#include "platform/inputsdl.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/padlib.h"
#include "platform/threadjoin.h"
#include "platform/video.h"
#include "platform/videoframe.h"

namespace kova {

namespace {

struct KEYNAME {
    const char* name;
    int scan;
};

constexpr int E0 = 0x100;

constexpr KEYNAME keynames[] = {
    {"esc", 0x01},       {"minus", 0x0C},        {"equals", 0x0D},     {"backspace", 0x0E}, {"tab", 0x0F},
    {"lbracket", 0x1A},  {"rbracket", 0x1B},     {"enter", 0x1C},      {"ctrl", 0x1D},      {"semicolon", 0x27},
    {"quote", 0x28},     {"grave", 0x29},        {"lshift", 0x2A},     {"backslash", 0x2B}, {"comma", 0x33},
    {"period", 0x34},    {"slash", 0x35},        {"rshift", 0x36},     {"kpstar", 0x37},    {"alt", 0x38},
    {"space", 0x39},     {"caps", 0x3A},         {"numlock", 0x45},    {"scroll", 0x46},    {"kp7", 0x47},
    {"kp8", 0x48},       {"kp9", 0x49},          {"kpminus", 0x4A},    {"kp4", 0x4B},       {"kp5", 0x4C},
    {"kp6", 0x4D},       {"kpplus", 0x4E},       {"kp1", 0x4F},        {"kp2", 0x50},       {"kp3", 0x51},
    {"kp0", 0x52},       {"kpdot", 0x53},        {"f11", 0x57},        {"f12", 0x58},       {"up", E0 | 0x48},
    {"down", E0 | 0x50}, {"left", E0 | 0x4B},    {"right", E0 | 0x4D}, {"home", E0 | 0x47}, {"end", E0 | 0x4F},
    {"pgup", E0 | 0x49}, {"pgdn", E0 | 0x51},    {"ins", E0 | 0x52},   {"del", E0 | 0x53},  {"rctrl", E0 | 0x1D},
    {"ralt", E0 | 0x38}, {"kpenter", E0 | 0x1C},
};

enum class EVKIND { key, mouse, button, stick, axis, joybutton, pad, padbuttons, padx, pady, capture, point, await };

struct EVENT {
    uint32_t at;
    EVKIND kind;
    int a = 0, b = 0; // key: scan (bit 8 E0h), 0 up / 1 down / 2 tap (b); others as named
    std::string path{}; // capture
    std::vector<int> keys{}; // await: the keys pressed in turn meanwhile
    // when: the event plays only while the program shows (whennot: does not
    // show) the button of code whencode.
    bool when = false, whennot = false;
    int whencode = 0;
    int line = 0; // the script's line, for what a run that hangs reports
};

constexpr int NOPOINT = 1 << 30;

// The module's state: the script player, and what the program and the
// window were given.
struct PLAYER {
    std::mutex lock;
    std::deque<EVENT> events;
    uint32_t now = 0;
    std::thread thread;
    std::condition_variable wake;
    bool stop = false;
    // The program's answer to "where is the button with this code" (tests).
    int (*pointquery)(int code, int* dx, int* dy) = nullptr;
    int (*pressquery)(int code) = nullptr;
    bool attached = false; // the window's events come here and KOVA_INPUT was read
    // The button the last "point" moved onto (none after a relative move):
    // an await's click presses again only while it still shows.
    std::atomic<int> pointed{NOPOINT};
    std::atomic<int> pressevery{2000}; // an await's keys, one this often (ms)

    ~PLAYER()
    {
        {
            std::lock_guard<std::mutex> lk(lock);
            stop = true;
        }
        wake.notify_all();
        platform_jointhread(thread); // (let go when the program ended from an event it played)
    }
};

// Made at first use, so that it outlives the exit hook that stops its thread
// (see shutdown.cpp).
PLAYER& player()
{
    static PLAYER p;
    return p;
}

// Whether a conditional event's button shows as it asks (true for others).
bool whenholds(const EVENT& e)
{
    if (!e.when)
        return true;
    int dx = 0, dy = 0;
    int (*query)(int, int*, int*) = player().pointquery;
    return (query && query(e.whencode, &dx, &dy) != 0) != e.whennot;
}

void play(const EVENT& e)
{
    switch (e.kind) {
    case EVKIND::key: {
        int scan = e.a & 0x7F, ext = (e.a & E0) ? 1 : 0;
        if (e.b != 0)
            keyboard_press(scan, ext);
        if (e.b != 1)
            keyboard_release(scan, ext);
        return;
    }
    case EVKIND::mouse:
        player().pointed = NOPOINT;
        mouse_move(e.a, e.b);
        return;
    case EVKIND::button:
        mouse_button(e.a, e.b);
        return;
    case EVKIND::stick:
        gameport_setstick(e.a, e.b);
        return;
    case EVKIND::axis:
        gameport_setaxis(e.a, e.b);
        return;
    case EVKIND::joybutton:
        gameport_setbutton(e.a, e.b);
        return;
    case EVKIND::pad:
        padlib_scriptpad(e.a, e.b);
        return;
    case EVKIND::padbuttons:
        padlib_scriptbuttons(e.a, uint32_t(e.b));
        return;
    case EVKIND::padx:
    case EVKIND::pady:
        padlib_scriptaxis(e.a, e.kind == EVKIND::padx ? 0 : 1, e.b);
        return;
    case EVKIND::capture:
        if (!video_savepng(e.path.c_str()))
            std::fprintf(stderr, "input script: cannot capture %s\n", e.path.c_str());
        return;
    case EVKIND::await:
        return; // the real-time player waits on it; a virtual clock goes past
    case EVKIND::point: {
        int dx = 0, dy = 0;
        int (*query)(int, int*, int*) = player().pointquery;
        if (query && query(e.a, &dx, &dy)) {
            mouse_move(dx, dy);
            player().pointed = e.a;
        } else {
            player().pointed = NOPOINT;
            std::fprintf(stderr, "input script: no button with code %d\n", e.a);
        }
        return;
    }
    }
}

bool parseint(const std::string& s, int lo, int hi, int* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

bool parseupdown(const std::string& s, int* out)
{
    if (s == "down" || s == "in") {
        *out = 1;
        return true;
    }
    if (s == "up" || s == "out") {
        *out = 0;
        return true;
    }
    return false;
}

bool parseline(const std::string& line, uint32_t* last, std::deque<EVENT>& out, std::string* why)
{
    std::istringstream in(line);
    std::string t, cmd;
    if (!(in >> t))
        return true; // blank
    if (t[0] == '#')
        return true;
    bool relative = t[0] == '+';
    int ms;
    if (!parseint(relative ? t.substr(1) : t, 0, 0x7FFFFFFF, &ms)) {
        *why = "bad time '" + t + "'";
        return false;
    }
    uint32_t at = relative ? *last + uint32_t(ms) : uint32_t(ms);
    if (at < *last) {
        *why = "time goes back";
        return false;
    }
    *last = at;
    if (!(in >> cmd)) {
        *why = "no event";
        return false;
    }
    std::string a, b;
    // when [!]CODE EVENT: the event plays only while the program shows a
    // button of that code (with "!": while it does not).
    if (cmd == "when") {
        std::string code, rest;
        const bool gone = in >> code && code[0] == '!';
        int x;
        if (code.empty() || !parseint(gone ? code.substr(1) : code, -32768, 32767, &x)) {
            *why = "when needs a button code";
            return false;
        }
        std::getline(in, rest);
        if (std::istringstream(rest) >> code && code == "when") {
            *why = "when takes one event, not another when";
            return false;
        }
        std::deque<EVENT> one;
        uint32_t at1 = at;
        if (!parseline(std::to_string(at) + " " + rest, &at1, one, why))
            return false;
        if (one.size() != 1 || one.front().kind == EVKIND::await) {
            *why = "when takes one event, not an await";
            return false;
        }
        one.front().when = true;
        one.front().whennot = gone;
        one.front().whencode = x;
        out.push_back(one.front());
        return true;
    }
    if (cmd == "capture") {
        std::string path;
        std::getline(in, path);
        size_t start = path.find_first_not_of(' ');
        size_t end = path.find_last_not_of(' ');
        if (start == std::string::npos) {
            *why = "capture needs a file";
            return false;
        }
        out.push_back({at, EVKIND::capture, 0, 0, path.substr(start, end - start + 1)});
        return true;
    }
    if (cmd == "type") {
        std::string text;
        std::getline(in, text);
        size_t start = text.find_first_not_of(' ');
        text = start == std::string::npos ? "" : text.substr(start);
        for (char c : text) {
            int shift;
            int scan = input_charscan(c, &shift);
            if (scan < 0) {
                *why = std::string("cannot type '") + c + "'";
                return false;
            }
            if (shift)
                out.push_back({at, EVKIND::key, 0x2A, 1});
            out.push_back({at, EVKIND::key, scan, 2});
            if (shift)
                out.push_back({at, EVKIND::key, 0x2A, 0});
        }
        return true;
    }
    // await [!]CODE [KEY...]: the script waits until the program shows a
    // button of that code (with "!": until it no longer shows), pressing the
    // keys in turn, one every two seconds, meanwhile ("click": the mouse's
    // left button); then it goes on with the times after it counted from
    // there.
    if (cmd == "await") {
        std::string code, key;
        int x;
        const bool gone = in >> code && code[0] == '!';
        if (code.empty() || !parseint(gone ? code.substr(1) : code, -32768, 32767, &x)) {
            *why = "await needs a button code";
            return false;
        }
        EVENT e{at, EVKIND::await, x, gone ? 1 : 0};
        while (in >> key) {
            int scan = key == "click" ? -1 : input_keyscan(key);
            if (scan < 0 && key != "click") {
                *why = "unknown key '" + key + "'";
                return false;
            }
            e.keys.push_back(scan);
        }
        out.push_back(e);
        return true;
    }
    std::string args;
    std::getline(in, args);
    if (size_t hash = args.find('#'); hash != std::string::npos)
        args.erase(hash);
    std::istringstream argin(args);
    argin >> a >> b;
    std::string rest;
    if (argin >> rest) {
        *why = "unexpected '" + rest + "'";
        return false;
    }
    int x, y;
    if (cmd == "key") {
        int scan = input_keyscan(a);
        if (scan < 0) {
            *why = "unknown key '" + a + "'";
            return false;
        }
        int how = 2;
        if (!b.empty() && !parseupdown(b, &how)) {
            *why = "down or up expected";
            return false;
        }
        out.push_back({at, EVKIND::key, scan, how});
        return true;
    }
    if (cmd == "mouse" && parseint(a, -32768, 32767, &x) && parseint(b, -32768, 32767, &y)) {
        out.push_back({at, EVKIND::mouse, x, y});
        return true;
    }
    if (cmd == "button" && parseint(a, 0, 2, &x) && parseupdown(b, &y)) {
        out.push_back({at, EVKIND::button, x, y});
        return true;
    }
    if (cmd == "stick" && parseint(a, 0, 1, &x) && parseupdown(b, &y)) {
        out.push_back({at, EVKIND::stick, x, y});
        return true;
    }
    if (cmd == "axis" && parseint(a, 0, 3, &x) && parseint(b, 1, 60000, &y)) {
        out.push_back({at, EVKIND::axis, x, y});
        return true;
    }
    if (cmd == "joybutton" && parseint(a, 0, 3, &x) && parseupdown(b, &y)) {
        out.push_back({at, EVKIND::joybutton, x, y});
        return true;
    }
    if (cmd == "pad" && parseint(a, 1, 4, &x) && parseint(b, 0, 32, &y)) {
        out.push_back({at, EVKIND::pad, x, y});
        return true;
    }
    if (cmd == "padbuttons" && parseint(a, 1, 4, &x) && parseint(b, 0, 0xFFFF, &y)) {
        out.push_back({at, EVKIND::padbuttons, x, y});
        return true;
    }
    if (cmd == "point" && parseint(a, -128, 127, &x) && b.empty()) {
        out.push_back({at, EVKIND::point, x, 0});
        return true;
    }
    if ((cmd == "padx" || cmd == "pady") && parseint(a, 1, 4, &x) && parseint(b, 0, PADLIB_AXISMAX, &y)) {
        out.push_back({at, cmd == "padx" ? EVKIND::padx : EVKIND::pady, x, y});
        return true;
    }
    *why = "bad event '" + cmd + (a.empty() ? "" : " " + a) + (b.empty() ? "" : " " + b) + "'";
    return false;
}

// A capture in real time asked for before the program has shown its first
// picture (a start slowed by a loaded machine) waits for that picture, for
// ten seconds at most: the script's times count from the player's start,
// not from the window's.
void awaitpicture(PLAYER& p)
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    for (int i = 0; i < 200 && !video_shown(px, w, h); i++) {
        std::unique_lock<std::mutex> lk(p.lock);
        if (p.wake.wait_for(lk, std::chrono::milliseconds(50), [&] { return p.stop; }))
            return;
    }
}

// A mouse button's change in real time waits (3 s at most: a screen that
// does not read the mouse) until the program has read the change before it
// (twice: see mouse_changeunread):
// on a loaded machine a pass of its loop can outlast a click, and a press
// and release that both fall between two reads are a click nobody sees.
// False when the player is stopped meanwhile.
bool awaitbuttonread(PLAYER& p, const EVENT& e)
{
    if (e.kind != EVKIND::button)
        return true;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::unique_lock<std::mutex> lk(p.lock);
    while (mouse_changeunread(e.a) && std::chrono::steady_clock::now() < bound)
        if (p.wake.wait_for(lk, std::chrono::milliseconds(5), [&] { return p.stop; }))
            return false;
    return !p.stop;
}

// Take the events due at the player's clock, then play them unlocked (the
// devices take their own locks and may raise interrupts). True when the last
// of them was a conditional event that did not play.
bool playdue(PLAYER& p, uint32_t until, bool realtime = false)
{
    std::deque<EVENT> due;
    {
        std::lock_guard<std::mutex> lk(p.lock);
        p.now = until;
        while (!p.events.empty() && p.events.front().at <= until) {
            if (realtime && p.events.front().kind == EVKIND::await)
                break;
            due.push_back(p.events.front());
            p.events.pop_front();
        }
    }
    bool skipped = false;
    for (auto& e : due) {
        skipped = !whenholds(e);
        if (skipped)
            continue;
        if (realtime && e.kind == EVKIND::capture)
            awaitpicture(p);
        if (realtime && !awaitbuttonread(p, e))
            return skipped;
        play(e);
    }
    return skipped;
}

constexpr auto AWAITREPORT = std::chrono::seconds(60);

// Whether the button pointed at may take another click: by the program's
// own rule when it has one (a button it has just chosen, say, is not), or
// else while it shows.
bool pressable(PLAYER& p, int code)
{
    if (p.pressquery)
        return p.pressquery(code) != 0;
    int dx = 0, dy = 0;
    return !p.pointquery || p.pointquery(code, &dx, &dy) != 0;
}

// An await's wait: false when the player is stopped meanwhile.
bool awaitbutton(PLAYER& p, const EVENT& e)
{
    auto pressed = std::chrono::steady_clock::now();
    const auto began = pressed;
    auto told = pressed;
    int turn = 0;
    for (;;) {
        int dx = 0, dy = 0;
        if (p.pointquery && (p.pointquery(e.a, &dx, &dy) != 0) != (e.b != 0))
            return true;
        auto now = std::chrono::steady_clock::now();
        // A wait of minutes is most likely a run gone astray: its log says
        // where the script stands.
        if (now - told >= AWAITREPORT) {
            told = now;
            std::fprintf(stderr, "input script: line %d still awaits %s%d after %d s\n", e.line, e.b ? "!" : "", e.a,
                         int(std::chrono::duration_cast<std::chrono::seconds>(now - began).count()));
        }
        bool press = !e.keys.empty() && now - pressed >= std::chrono::milliseconds(p.pressevery.load());
        const int key = press ? e.keys[size_t(turn++) % e.keys.size()] : 0;
        // A click again is for one the program missed: while the screen
        // that had the button changes it would land on the next one.
        if (press && key < 0 && p.pointed != NOPOINT && !pressable(p, p.pointed)) {
            press = false;
            pressed = now;
        }
        // A key, or the mouse's left button where the pointer is ("click").
        const EVENT down = key < 0 ? EVENT{0, EVKIND::button, 0, 1} : EVENT{0, EVKIND::key, key, 1};
        if (press) {
            if (!awaitbuttonread(p, down))
                return false;
            play(down);
            pressed = now;
        }
        {
            std::unique_lock<std::mutex> lk(p.lock);
            p.wake.wait_for(lk, std::chrono::milliseconds(press ? 300 : 100), [&] { return p.stop; });
            if (p.stop)
                return false;
        }
        if (press) {
            EVENT up = down;
            up.b = 0;
            if (!awaitbuttonread(p, up))
                return false;
            play(up);
        }
    }
}

void playthread(PLAYER* p)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        uint32_t next;
        EVENT await{};
        {
            std::unique_lock<std::mutex> lk(p->lock);
            if (p->events.empty() && !p->stop)
                std::fprintf(stderr, "input script: played to its end\n");
            if (p->stop || p->events.empty())
                return;
            next = p->events.front().at;
            const auto due = start + std::chrono::milliseconds(next);
            p->wake.wait_until(lk, due, [&] { return p->stop; });
            if (p->stop)
                return;
            // A player that falls behind (a capture, a loaded machine) keeps
            // the gaps that follow rather than catching up: a key's press and
            // release played back to back would be a press nobody sees.
            if (const auto now = std::chrono::steady_clock::now(); now > due)
                start += now - due;
            if (p->events.front().kind == EVKIND::await) {
                await = p->events.front();
                p->events.pop_front();
            }
        }
        if (await.kind == EVKIND::await) {
            // What follows keeps its distance from the moment the button showed.
            auto began = std::chrono::steady_clock::now();
            if (!awaitbutton(*p, await))
                return;
            start += std::chrono::steady_clock::now() - began;
            continue;
        }
        // A conditional event that did not play takes no time: what follows
        // it is due at once (a script's moves for a screen that has gone
        // pass without their waits).
        if (playdue(*p, next, true)) {
            std::lock_guard<std::mutex> lk(p->lock);
            if (!p->events.empty() && p->events.front().at > next)
                start -= std::chrono::milliseconds(p->events.front().at - next);
        }
    }
}

} // namespace

int input_keyscan(const std::string& name)
{
    for (auto& k : keynames)
        if (name == k.name)
            return k.scan;
    if (name.size() == 1) {
        int shift;
        int scan = input_charscan(name[0], &shift);
        if (scan >= 0 && !shift && name[0] != ' ')
            return scan;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n;
        if (parseint(name.substr(1), 1, 10, &n))
            return 0x3A + n;
    }
    // Raw scan codes: "1c" or "e0:48".
    int ext = 0;
    std::string hex = name;
    if (hex.rfind("e0:", 0) == 0) {
        ext = E0;
        hex = hex.substr(3);
    }
    if (hex.size() == 2) {
        char* end = nullptr;
        long v = std::strtol(hex.c_str(), &end, 16);
        if (!*end && v > 0 && v < 0x80)
            return ext | int(v);
    }
    return -1;
}

int input_charscan(char c, int* shift)
{
    for (int s = 1; s < 0x3A && c; s++) {
        if (keyboard_char(s, 0) == c) {
            *shift = 0;
            return s;
        }
        if (keyboard_char(s, 1) == c) {
            *shift = 1;
            return s;
        }
    }
    if (c == '\n') {
        *shift = 0;
        return 0x1C;
    }
    return -1;
}

int inputscript_load(const std::string& text, std::string* error)
{
    std::deque<EVENT> events;
    std::istringstream in(text);
    std::string line;
    uint32_t last = 0;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        std::string why;
        const size_t before = events.size();
        if (!parseline(line, &last, events, &why)) {
            if (error)
                *error = "input script line " + std::to_string(number) + ": " + why;
            return 0;
        }
        for (size_t i = before; i < events.size(); i++)
            events[i].line = number;
    }
    PLAYER& p = player();
    inputscript_stop();
    std::lock_guard<std::mutex> lk(p.lock);
    p.events = std::move(events);
    p.now = 0;
    p.pointed = NOPOINT;
    return 1;
}

int inputscript_loadfile(const char* path, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error)
            *error = std::string("input script: cannot open ") + path;
        return 0;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return inputscript_load(ss.str(), error);
}

void inputscript_advance(uint32_t ms)
{
    PLAYER& p = player();
    uint32_t until;
    {
        std::lock_guard<std::mutex> lk(p.lock);
        until = p.now + ms;
    }
    playdue(p, until);
    platform_deliverposted();
}

void inputscript_advanceto(uint32_t ms)
{
    PLAYER& p = player();
    {
        std::lock_guard<std::mutex> lk(p.lock);
        if (ms < p.now)
            return;
    }
    playdue(p, ms);
    platform_deliverposted();
}

void input_setpointquery(int (*query)(int code, int* dx, int* dy)) { player().pointquery = query; }
void input_setpressquery(int (*query)(int code)) { player().pressquery = query; }

void inputscript_setpressevery(int ms) { player().pressevery = ms > 0 ? ms : 2000; }

uint32_t inputscript_time()
{
    PLAYER& p = player();
    std::lock_guard<std::mutex> lk(p.lock);
    return p.now;
}

int inputscript_pending()
{
    PLAYER& p = player();
    std::lock_guard<std::mutex> lk(p.lock);
    return int(p.events.size());
}

void inputscript_start()
{
    PLAYER& p = player();
    inputscript_stop();
    std::lock_guard<std::mutex> lk(p.lock);
    // Pads the script plugs in at its start are there before the program
    // looks for its devices, not whenever the player's thread comes round.
    while (!p.events.empty() && p.events.front().at == 0 && p.events.front().kind == EVKIND::pad) {
        play(p.events.front());
        p.events.pop_front();
    }
    p.stop = false;
    p.thread = std::thread(playthread, &p);
}

void inputscript_stop()
{
    PLAYER& p = player();
    {
        std::lock_guard<std::mutex> lk(p.lock);
        p.stop = true;
    }
    p.wake.notify_all();
    platform_jointhread(p.thread);
    std::lock_guard<std::mutex> lk(p.lock);
    p.stop = false;
}

void input_attach()
{
    keyboard_attach();
    gameport_attach();
    PLAYER& p = player();
    {
        std::lock_guard<std::mutex> lk(p.lock);
        if (p.attached)
            return;
        p.attached = true;
    }
    videosdl_addeventhook(inputsdl_event);
    if (const char* path = std::getenv("KOVA_INPUT")) {
        std::string error;
        if (inputscript_loadfile(path, &error))
            inputscript_start();
        else
            std::fprintf(stderr, "%s\n", error.c_str());
    }
}

void input_reset()
{
    // The player's thread is stopped and joined; the window's event hook goes
    // with the window's own reset (videosdl_reset), so the next input_attach
    // hooks it again and reads KOVA_INPUT anew.
    inputscript_stop();
    PLAYER& p = player();
    std::lock_guard<std::mutex> lk(p.lock);
    p.events.clear();
    p.now = 0;
    p.stop = false;
    p.pointquery = nullptr;
    p.pressquery = nullptr;
    p.pointed = NOPOINT;
    p.pressevery = 2000;
    p.attached = false;
}

} // namespace kova
