// The network screens' parts: the chat's wrap and receive path, the player
// table kept for the match, the host's removal of marked rows and its
// filter on commands only it may send, and the screens alone on the disc's
// art (a machine with no peers loops its own commands back).
#include "frontend/netscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/fetest.h"
#include "frontend/shell.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/timer.h"
#include "link/fakenet.h"
#include "link/link.h"
#include "link/lobby.h"
#include "view/art.h"
#include "platform/dosfile.h"
#include "platform/video.h"
#include "services/fedraw.h"
#include "services/lang.h"
#include "services/paths.h"

namespace kova {
namespace {

// Widths by character: blanks 4 pixels, bytes from 0x80 none, others 6.
int32_t testwidth(const char* t, int32_t n)
{
    int32_t w = 0;
    for (int32_t i = 0; i < n && t[i]; i++) {
        const uint8_t c = uint8_t(t[i]);
        w += c == ' ' ? 4 : c >= 0x80 ? 0 : 6;
    }
    return w;
}

struct NetChat : testing::Test {
    char log[NET_CHATLINES][NET_CHATLINESIZE];
    void SetUp() override
    {
        fetestinit();
        NET_textwidth = testwidth;
        for (auto& line : log) {
            std::memset(line, 0, sizeof line);
            line[0] = '.';
        }
    }
    void TearDown() override
    {
        NET_reset();
        fetestdone();
    }
    // The lines added, oldest first.
    std::vector<std::string> wrap(const std::string& text)
    {
        const int32_t n = NET_wrapchat(text.c_str(), log);
        std::vector<std::string> lines;
        for (int32_t i = n - 1; i >= 0; i--)
            lines.push_back(log[i]);
        return lines;
    }
};

TEST_F(NetChat, LinesWrapAt260ThenAt248BehindThreeBlanks)
{
    struct CASE {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string w43(43, 'w'), w41(41, 'w');
    const CASE cases[] = {
        {"short", "Ann: hello", {"Ann: hello"}},
        // 260 pixels hold 43 characters of 6; the cut goes back to the blank.
        {"words",
         "Ann: " + std::string(30, 'a') + " " + std::string(20, 'b') + " " + std::string(10, 'c'),
         {"Ann: " + std::string(30, 'a'), "   " + std::string(20, 'b') + " " + std::string(10, 'c')}},
        // A word longer than the line is cut inside it: 43, then 41 (248 pixels).
        {"long word", std::string(100, 'w'), {w43, "   " + w41, "   " + std::string(16, 'w')}},
        // Blanks after a cut are skipped; trailing blanks end the text.
        {"blanks at the cut", w43 + "     tail   ", {w43, "   tail   "}},
        {"empty", "", {""}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrap(c.text), c.lines);
    }
}

TEST_F(NetChat, CharactersWithoutGlyphsStillEndLinesAtTheByteCap)
{
    // 1,023 bytes that measure nothing: lines of at most the cap, every one
    // terminated inside the log line.
    const std::string text(1023, char(0xB7));
    const std::vector<std::string> lines = wrap(text);
    ASSERT_GE(lines.size(), 8u);
    size_t total = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_LE(lines[i].size(), size_t(NET_CHATLINEBYTES)) << i;
        total += lines[i].size() - (i ? 3 : 0);
    }
    EXPECT_EQ(total, 1023u);
    // The log keeps ten lines, the newest in line 0.
    for (auto& line : log)
        EXPECT_NE(std::memchr(line, 0, NET_CHATLINESIZE), nullptr);
}

TEST_F(NetChat, ABlockIsTakenAsAtMost1023BytesAndTerminated)
{
    struct CASE {
        int32_t length;
        size_t kept;
    };
    uint8_t block[LINK_BLOCKSIZE];
    std::memset(block, 'x', sizeof block);
    for (CASE c : {CASE{1024, 1023}, CASE{1023, 1023}, CASE{5, 5}, CASE{0, 0}, CASE{-3, 0}, CASE{5000, 1023}}) {
        char input[NET_CHATBLOCK];
        std::memset(input, 'y', sizeof input);
        NET_takechatblock(input, block, c.length);
        EXPECT_EQ(strnlen(input, sizeof input), c.kept) << c.length;
    }
}

TEST_F(NetChat, TheTableSentAtTheStartNamesThisMachineToo)
{
    // The link fills the entries of the machines it is connected to; this
    // machine's own (id 0 with no link) holds its player's name, cut to the
    // name's field, and nothing of what the buffer held before.
    uint8_t table[NET_TABLESIZE];
    std::memset(table, 'x', sizeof table);
    std::snprintf(NET_playername, NET_NAMESIZE, "%s", "Dora");
    NET_owntableentry(table);
    NET_keeptable(table);
    EXPECT_STREQ(NET_matchname(0), "Dora");
    EXPECT_EQ(table[NET_TABLEENTRY - 1], 0);
    EXPECT_EQ(table[NET_TABLEENTRY], 'x');
    std::memset(NET_playername, 'L', NET_NAMESIZE);
    NET_owntableentry(table);
    NET_keeptable(table);
    EXPECT_EQ(std::string(NET_matchname(0)), std::string(NET_NAMESIZE - 1, 'L'));
    NET_playername[0] = 0;
}

TEST_F(NetChat, TheKeptTableCutsEveryNameAndFieldToItsBytes)
{
    uint8_t table[NET_TABLESIZE];
    std::memset(table, 'N', sizeof table);
    std::memcpy(table + NET_TABLEENTRY * 2, "Cara", 5);
    std::memset(table + NET_TABLEENTRY * 3, 0, NET_TABLEENTRY);
    NET_keeptable(table);
    EXPECT_EQ(std::string(NET_matchname(0)), std::string(51, 'N'));
    EXPECT_STREQ(NET_matchname(2), "Cara");
    EXPECT_EQ(NET_matchname(3), nullptr);
    EXPECT_EQ(NET_matchname(8), nullptr);
    EXPECT_EQ(NET_matchname(-1), nullptr);
    EXPECT_EQ(NET_matchtable[NET_TABLEENTRY * 5 + 71], 0);
}

TEST_F(NetChat, TheHostRelaysOnlyChatFromOthersNotItsCommands)
{
    const int32_t own = LINK_getownid();
    struct CASE {
        int32_t sender;
        uint32_t command;
        int32_t relayed;
    };
    const CASE cases[] = {
        {own + 1, NET_ABANDON, 0},    {own + 1, NET_START, 0},  {own + 1, NET_REMOVE + 2, 0},
        {own + 1, NET_REMOVE + 0, 0}, {own + 1, 7, 1},          {own + 1, NET_HANGUPREFRESH, 1},
        {own, NET_ABANDON, 1},        {own, NET_REMOVE + 3, 1}, {own, NET_START, 1},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(NET_hostfilter(c.sender, c.command), c.relayed) << c.sender << " " << std::hex << c.command;
}

TEST_F(NetChat, RemovingMarkedRowsClosesTheRestUp)
{
    // Six players in rows 0-5; rows 2 and 4 go.
    for (int32_t r = 0; r < NET_ROWS; r++) {
        char* name = reinterpret_cast<char*>(NET_players + NET_TABLEENTRY * r);
        std::memset(name, 0, NET_TABLEENTRY);
        if (r < 6)
            std::snprintf(name, 52, "Player %c", 'A' + r);
    }
    NET_marks[2] = NET_marks[4] = 1;
    NET_removemarked();
    const char* expect[4] = {"Player A", "Player B", "Player D", "Player F"};
    for (int32_t r = 0; r < 4; r++)
        EXPECT_STREQ(reinterpret_cast<char*>(NET_players + NET_TABLEENTRY * r), expect[r]) << r;
    const char* empty = LANG_text(681) ? LANG_text(681) : "";
    for (int32_t r = 4; r < NET_ROWS; r++) {
        EXPECT_STREQ(reinterpret_cast<char*>(NET_players + NET_TABLEENTRY * r), empty) << r;
        EXPECT_EQ(NET_marks[r], 0);
    }
    // Rows with no listed address name no machine: no removal goes out for them.
    EXPECT_EQ(NET_rowmachine(1), -1);
}

// ---- The screens alone on the disc ----

int32_t frames = 0;
std::vector<std::pair<int32_t, std::function<void()>>> frameactions;

int netreadmouse()
{
    ticks += 1;
    LINK_timertick(); // the link's share of the timer interrupt
    frames++;
    for (auto& [at, action] : frameactions)
        if (at == frames && action)
            action();
    return fetestreadmouse();
}

void at(int32_t frame, std::function<void()> action) { frameactions.push_back({frame, std::move(action)}); }

void clickcode(int32_t code)
{
    for (int32_t i = 0; i < hotspots.count; i++) {
        const HOTSPOT& h = hotspots.spots[i];
        if (h.code != code || h.disabled)
            continue;
        int32_t x = h.hitx + h.width / 2, y = h.hity + h.height / 2;
        fetestframes.push_back({x, y, 0});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 1});
        fetestframes.push_back({x, y, 0});
        return;
    }
    ADD_FAILURE() << "no button " << code;
}

int32_t asked = 0, askedtext = 0;
int32_t countask()
{
    asked++;
    askedtext = FE_screentext;
    return 1;
}

struct NetScreens : testing::Test {
    std::string dir;
    void SetUp() override
    {
        const char* disc = std::getenv("KOVA_DISC");
        if (!disc || !std::filesystem::exists(std::filesystem::path(disc) / "feart" / "netinit"))
            GTEST_SKIP() << "needs the synthetic disc";
        fetestinit();
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        dos_setdrive(2);
        PATHS_init();
        LANG_init(0);
        SHELL_font_begoth9 = FEDRAW_loaddata(FEDRAW_artpath("begoth9.ffn"), 0x20);
        SHELL_font_begoth11 = FEDRAW_loaddata(FEDRAW_artpath("begoth11.ffn"), 0x20);
        SHELL_font_begoth13 = FEDRAW_loaddata(FEDRAW_artpath("begoth13.ffn"), 0x20);
        SHELL_font_broadb13 = FEDRAW_loaddata(FEDRAW_artpath("broadb13.ffn"), 0x20);
        SHELL_mousefile = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
        SHELL_mouselength = ART_blocklength(SHELL_mousefile);
        SHELL_localmouse = reservememadr("LocalMouse", SHELL_mouselength, 0);
        fetestscript();
        mousehooks.readmouse = netreadmouse;
        frames = 0;
        frameactions.clear();
        ticks = 1000;
        LINK_init();
        dir = std::filesystem::current_path().string() + "/screens";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (!SHELL_mousefile)
            return;
        LINK_shutdown();
        LINK_resethooks();
        mousehooks.readmouse = fetestreadmouse;
        FEDRAW_freeblock(SHELL_localmouse);
        FEDRAW_freeblock(SHELL_mousefile);
        for (const void* f : {SHELL_font_begoth9, SHELL_font_begoth11, SHELL_font_begoth13, SHELL_font_broadb13})
            FEDRAW_freeblock(const_cast<void*>(f));
        SHELL_font_begoth13 = nullptr;
        FEART_freeall();
        LANG_free();
        NET_reset();
        fetestdone();
    }
};

TEST_F(NetScreens, TheHostAloneCannotStartAndItsBackComesRoundAsAnAbandon)
{
    std::snprintf(NET_playername, NET_NAMESIZE, "%s", "Ann");
    asked = 0;
    OVERLAY_setaskcallback(countask);
    // The screen reseeds the run-time generator from the clock as it opens.
    seedrand15(0xDEAD);
    static int32_t draw, awaiting;
    static uint32_t drawnat;
    at(3, [] {
        draw = rand15();
        drawnat = ticks;
        awaiting = FE_awaitingpeer;
        clickcode(6);
    });
    at(14, [] { clickcode(3); });
    at(400, [] {
        ADD_FAILURE() << "the host screen did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(NET_hostscreen(0), 3);
    EXPECT_EQ(asked, 1); // text 715, once
    // The notice is named by its text while it shows (the crawler tells
    // one-line notices apart so), and by nothing after.
    EXPECT_EQ(askedtext, 715);
    EXPECT_EQ(FE_screentext, 0);
    // Alone, the lobby tells the crawler a guest may yet come; gone, nothing.
    EXPECT_EQ(awaiting, FE_AWAITGUEST);
    EXPECT_EQ(FE_awaitingpeer, 0);
    bool seeded = false;
    for (uint32_t t = 1000; t <= drawnat && !seeded; t++) {
        seedrand15(t);
        seeded = rand15() == draw;
    }
    EXPECT_TRUE(seeded) << "no clock value between the opening and frame 3 gives the draw " << draw;
    EXPECT_EQ(LINK_commandfilter, nullptr);
    EXPECT_EQ(NET_chatting, nullptr);
}

TEST_F(NetScreens, ChatInTheLobbyIsCapturedAsAPicture)
{
    std::snprintf(NET_playername, NET_NAMESIZE, "%s", "Ann");
    at(3, [this] {
        const char* lines[] = {"Ann: Hello, anyone for a game tonight?",
                               "Bo: Yes! I have the red shirts ready and a long message that wraps onto the next "
                               "line of the log, as chat does.",
                               "Cara: Count me in"};
        for (const char* l : lines)
            NET_wrapchat(l, NET_chatting);
        FE_markchanged(102, 1);
        FE_movesprites(); // as the screen does after taking chat
    });
    at(8, [this] { video_savepng((dir + "/netlobby.png").c_str()); });
    at(9, [] { clickcode(3); });
    at(400, [] { SHELL_quitrequest = 1; });
    EXPECT_EQ(NET_hostscreen(0), 3);
    EXPECT_TRUE(std::filesystem::exists(dir + "/netlobby.png"));
}

// The glyph pixels of a text in a font, drawn alone on a cleared page.
int32_t inkof(const void* font, const char* t)
{
    clearwindow(0);
    FEFONT_set_font(font);
    FEFONT_set_colour(3);
    fortextxy(t, 100, 100);
    int32_t n = 0;
    for (int32_t y = 90; y < 130; y++)
        for (int32_t x = 90; x < 400; x++)
            n += fetestpixel(x, y) != 0;
    clearwindow(0);
    return n;
}

// The keys of the chat input, with the page taken before the first key
// and after the last has been drawn.
constexpr char CHATTYPED[] = "WMWMWMWM";
int32_t chatpass = 0;
std::vector<uint8_t> chatbefore, chatafter;
int32_t chatkey()
{
    // Only the chat input takes keys with the pointer removed.
    if (FE_findsprite(0) >= 0)
        return fetestkey();
    const int32_t n = int32_t(sizeof CHATTYPED - 1);
    const int32_t pass = chatpass++;
    if (pass == 1)
        chatbefore = fetestpage();
    if (pass >= 1 && pass <= n)
        return uint8_t(CHATTYPED[pass - 1]);
    if (pass == n + 2) {
        chatafter = fetestpage();
        return 27;
    }
    return 0;
}

// What the player types stands in the strip under the chat button, apart
// from the button and its label, which would otherwise be drawn over it.
TEST_F(NetScreens, TypedChatStandsUnderTheChatButtonNotOnIt)
{
    std::snprintf(NET_playername, NET_NAMESIZE, "%s", "Ann");
    const int32_t ink = inkof(SHELL_font_begoth9, CHATTYPED);
    ASSERT_GT(ink, 40);
    chatpass = 0;
    chatbefore.clear();
    chatafter.clear();
    keysub(chatkey);
    static HOTSPOT chat;
    at(3, [] {
        for (int32_t i = 0; i < hotspots.count; i++)
            if (hotspots.spots[i].code == 30)
                chat = hotspots.spots[i];
        clickcode(30);
    });
    at(12, [] { clickcode(3); });
    at(400, [] {
        ADD_FAILURE() << "the host screen did not close";
        SHELL_quitrequest = 1;
    });
    EXPECT_EQ(NET_hostscreen(0), 3);
    keysub(fetestkey);
    ASSERT_EQ(chatbefore.size(), size_t(640 * 480));
    ASSERT_EQ(chatafter.size(), size_t(640 * 480));
    ASSERT_GT(chat.width, 0);
    auto changed = [](int32_t x0, int32_t y0, int32_t w, int32_t h) {
        int32_t n = 0;
        for (int32_t y = y0; y < y0 + h; y++)
            for (int32_t x = x0; x < x0 + w; x++)
                n += chatbefore[size_t(y * 640 + x)] != chatafter[size_t(y * 640 + x)];
        return n;
    };
    EXPECT_EQ(changed(chat.hitx, chat.hity, chat.width, chat.height), 0) << "typed over the button";
    // Glyph edges that match the strip's own colours do not show as changes.
    EXPECT_GE(changed(chat.hitx, chat.hity + chat.height, 321, 37), ink * 3 / 4);
}

// The clock of waits inside a pass (the game list's listing).
int32_t netclocktask(int32_t, int32_t)
{
    ticks += 1;
    libticks += 1;
    LINK_timertick();
    return 0;
}

// The list's edges: a move onto a row off the visible eight scrolls the
// list under the row that keeps the focus; at the top nothing moves; past
// entry 32 the focus goes on to the create button.
TEST_F(NetScreens, CursorMovesScrollTheGameListAndLeaveItOnlyPastItsEnd)
{
    // A network of this process alone: the screen opens with no games listed.
    netproviderregister(&fakeprovider);
    LOBBY_closeservices();
    LOBBY_initservices();
    libticks += 1000; // never the tick the system tasks last ran at
    addsystemtask(netclocktask, 0, 0);
    std::snprintf(NET_playername, NET_NAMESIZE, "%s", "Ann");
    struct MOVE {
        int32_t key, times;
        int32_t entry, code; // the slider's entry and the focused button after the moves
    };
    constexpr int32_t UP = 0x4800, DOWN = 0x5000;
    static const MOVE moves[] = {
        {DOWN, 1, 1, 37}, {DOWN, 6, 7, 43}, {DOWN, 1, 8, 43},   {UP, 1, 7, 42},    {UP, 6, 1, 36},
        {UP, 1, 0, 36},   {UP, 1, 0, 36},   {DOWN, 31, 31, 43}, {DOWN, 1, 31, 32},
    };
    static std::vector<std::string> seen;
    seen.clear();
    int32_t frame = 3;
    for (const MOVE& m : moves) {
        for (int32_t i = 0; i < m.times; i++, frame += 2)
            at(frame, [key = m.key] { fetestkeys.push_back(key); });
        at(frame, [m] {
            const int32_t code = hotspots.spots[hotspots.focus].code;
            char line[64];
            std::snprintf(line, sizeof line, "%d times %x: entry %d code %d", int(m.times), unsigned(m.key),
                          int(NET_gameslidervalue()), int(code));
            seen.push_back(line);
        });
        frame++;
    }
    at(frame + 1, [] { fetestkeys.push_back(27); });
    at(frame + 400, [] {
        ADD_FAILURE() << "the main screen did not close";
        SHELL_quitrequest = 1;
    });
    NET_mainscreen();
    ASSERT_EQ(seen.size(), std::size(moves));
    for (size_t i = 0; i < seen.size(); i++) {
        char line[64];
        std::snprintf(line, sizeof line, "%d times %x: entry %d code %d", int(moves[i].times), unsigned(moves[i].key),
                      int(moves[i].entry), int(moves[i].code));
        EXPECT_EQ(seen[i], line) << "move " << i;
    }
    delsystemtask(netclocktask);
    netproviderreset();
}

} // namespace
} // namespace kova
