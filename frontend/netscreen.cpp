/*
 * Drives network play from the front end: it lists open games, edits the player's name, runs the
 * lobbies of host and joiner with their chat, and hands over to the linked matches. NET_mainscreen
 * goes round from opening the link to the game list, then to hosting or joining, and leaves when
 * play ends or the user backs out. The screens poll in one loop per frame, handling chat blocks,
 * hotspots, a timed refresh and link commands. They share the player table, the marks and the
 * module state. Chat buffers must exist before a lobby adds its log and are released after its
 * sprites.
 */
#include "frontend/netscreen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "frontend/shell.h"
#include "audio/music.h"
#include "audio/sfx.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/lobby.h"
#include "link/modemcfg.h"
#include "session/pausechat.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/options.h"

namespace kova {

char NET_playername[NET_NAMESIZE] = "";
// Null outside a lobby, as is NET_netinfobuf; the log and receive functions test for that.
char (*NET_chatting)[NET_CHATLINESIZE] = nullptr;
char* NET_netinfobuf = nullptr;
// One entry of NET_TABLEENTRY bytes per row: a name in bytes 0 to 51 and a second text in bytes 52
// to 71, with terminators forced at 51 and 71.
uint8_t NET_players[NET_TABLESIZE] = {};
int32_t NET_marks[NET_ROWS] = {};
int32_t NET_lastjoinfailed = 0;
// Indexed by machine id, unlike NET_players, whose lobby rows follow the player listing.
uint8_t NET_matchtable[NET_TABLESIZE] = {};
char NET_games[NET_GAMES][32] = {};
// Maps a place in the shown list to an index in NET_games. Sorting moves these numbers and leaves
// the names where LOBBY_refreshgamelist put them, so a chosen entry can still be passed to
// LOBBY_join.
int32_t NET_order[NET_GAMES] = {};
int32_t NET_gamecount = 0;
// The wrap measures through this pointer one character at a time, so a replacement must answer for
// n = 1.
int32_t (*NET_textwidth)(const char* text, int32_t n) = textnpixels;

namespace {

constexpr int32_t ID_CHATLOG = 102, ID_FOREGROUND = 105, ID_PLAYERS = 109, ID_TITLE = 50, ID_TEXTS = 60,
                  ID_NAMESTRIP = 120, ID_CHATSTRIP = 121, ID_GAMETRACK = 122, ID_GAMESLIDER = 70;
// The game list's slider: its track and arrows, the thumb moved along the track.
constexpr int32_t SLOT_GAMETRACK = 17, SLOT_GAMEUP = 18, SLOT_GAMEDOWN = 19, SLOT_GAMETHUMB = 20;
constexpr int32_t EMPTYTEXT = 681;
// The line under a lobby's buttons that says what happens next.
constexpr int32_t HOSTNEXTTEXT = 1132, JOINNEXTTEXT = 1133;
constexpr int32_t NEXTLINEX = 360, NEXTLINEY = 462;
// The typed chat line stands in the strip under the chat button.
constexpr int32_t CHATSTRIPWIDTH = 321, CHATSTRIPHEIGHT = 37, CHATTEXTINSET = 4;
constexpr int32_t REFRESHTICKS = 200;

// Filled by listedaddress during one session listing; n must be zeroed before each listing.
struct ADDRESSLIST {
    int32_t n;
    NETPLAYER players[NET_ROWS];
};

// The module's state; the reset puts it back as a whole.
struct NETMODSTATE {
    // Zero means not refreshed yet, which makes the next refreshdue answer true at once.
    uint32_t lastrefresh = 0;
    int32_t playercount = 0;
    // Each row's player address, as the host's session lists it, moved with
    // the row when rows close up.
    uint8_t rowaddress[NET_ROWS][NETADDRESSSIZE] = {};
    // The address bytes count only while this is nonzero: emptyrow clears the flag and leaves the
    // old bytes.
    int32_t rowhasaddress[NET_ROWS] = {};
    int32_t hosting = 0;
    // The game list view.
    int32_t gametop = 0, gamerow = 0, firstrowspot = 0, createspot = 0, namespot = 0;
    // An index into NET_games, already translated through NET_order; -1 while nothing is chosen.
    int32_t chosengame = -1;
    // The front end is given this object's address, and the object points into gamesliderparts, so
    // both live in the module state and not on a screen's stack.
    FESLIDER gameslider{};
    SHAPE* gamesliderparts[3] = {};
    int32_t gamesliderup = 0; // the slider is on the screen
    int32_t namefieldx = 0, namefieldy = 0, namefieldw = 0, namefieldh = 0;
    int32_t chatx = 0, chaty = 0;
    ADDRESSLIST listed;
};
NETMODSTATE st;

// An index out of range gives null, and the position and size helpers below turn a missing shape
// into 0, so layout sums need no checks of their own.
SHAPE* shape(int32_t i) { return i >= 0 && i < FEART_SHAPECOUNT ? FEART_shapes[i] : nullptr; }
int32_t sx(int32_t i) { return shape(i) ? shapeposx(shape(i)) : 0; }
int32_t sy(int32_t i) { return shape(i) ? shapeposy(shape(i)) : 0; }
int32_t sw(int32_t i) { return shape(i) ? shapewidth(shape(i)) : 0; }
int32_t sh(int32_t i) { return shape(i) ? shapeheight(shape(i)) : 0; }

const char* text(int32_t id)
{
    const char* t = LANG_text(id);
    return t ? t : "";
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Answering true also restarts the interval, so one caller per frame should ask. The unsigned
// subtraction survives a wrap of the tick counter: last 4294967196 and now 50 give 150, which is
// not yet more than 200.
bool refreshdue()
{
    const uint32_t now = uint32_t(ticks.load());
    if (st.lastrefresh != 0 && now - st.lastrefresh <= uint32_t(REFRESHTICKS))
        return false;
    // Tick 0 is stored as 1, because 0 would read as never refreshed.
    st.lastrefresh = now ? now : 1;
    return true;
}

// Needs a size of at least 1. A null source gives an empty string, and a long one is cut: size 20
// keeps at most 19 bytes and then the terminator.
void copyfield(char* out, int32_t size, const char* in)
{
    const size_t n = in ? strnlen(in, size_t(size - 1)) : 0;
    if (n)
        std::memcpy(out, in, n);
    out[n] = 0;
}

// Both text fields get the placeholder, since the lobby draws the first and the waiting room the
// second.
void emptyrow(int32_t row)
{
    uint8_t* e = NET_players + NET_TABLEENTRY * row;
    std::memset(e, 0, NET_TABLEENTRY);
    copyfield(reinterpret_cast<char*>(e), 52, text(EMPTYTEXT));
    copyfield(reinterpret_cast<char*>(e + 52), 20, text(EMPTYTEXT));
    st.rowhasaddress[row] = 0;
}

// Bounds a reported count for use as a row limit: -3 becomes 0, and anything above NET_ROWS
// becomes NET_ROWS.
int32_t isolate(int32_t count) { return std::clamp(count, 0, NET_ROWS); }

// ---- Addresses of the host's listed players ----

int32_t listedaddress(SESSION*, const NETPLAYER* player, int32_t, int32_t)
{
    // Players beyond the array's end are refused here, so n never passes NET_ROWS.
    if (st.listed.n >= NET_ROWS)
        return 0;
    st.listed.players[st.listed.n++] = *player;
    return 1;
}

// Carries the wanted address into the callback and the answer out; id starts at -1 for not found.
struct MACHINEFIND {
    const uint8_t* address;
    int32_t id;
};

// The first match wins: once id is 0 or more, later machines are not compared.
void findmachine(MACHINE* mc, void* data)
{
    auto* f = static_cast<MACHINEFIND*>(data);
    // The provider's own comparison: the session keeps the address a joiner
    // gave, the link the one its packets came from, which adds the route.
    if (f->id < 0 && SESSION_sameaddress(LOBBY_session(), mc->player.address, f->address))
        f->id = mc->id;
}

// ---- Drawing helpers ----

void frame()
{
    // Animations go down before the sprites, so a sprite marked as changed is drawn over them.
    // lobbyframe depends on this order.
    FEUI_stepanims();
    FEUI_drawanims();
    FE_drawsprites();
    zoneflip();
    hiddenwindow();
}

// The art must be loaded before shape() can find anything, so the palette, button shapes and
// origins come after FEART_load. Sprites left from the previous screen are freed here, so a screen
// adds its own items only after this call.
void loadscreen(int32_t screen, const char* corner, const char* banner, const char* dude)
{
    hiddenwindow();
    clearwindow(getcolour(0xFF000000u));
    FEART_load(screen, 112, 4);
    pageflip();
    hiddenwindow();
    if (shape(0)) {
        const uint8_t* palette = FEDRAW_setshapepalette(shape(0));
        FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);
    }
    initinversetable();
    FEFONT_init_ctables();
    FE_setshapeorigin(shape(87), 5, 5);
    FE_setshapeorigin(shape(88), 5, 5);
    FE_setshapeorigin(shape(85), 5, 5);
    FE_setshapeorigin(shape(86), 3, 5);
    FEART_setbuttonshapes(shape(82), shape(86), shape(83), shape(85), shape(80), shape(88), shape(81), shape(87));
    FEDRAW_initpopupcolours(32, 80, 85, 12, 40);
    FEUI_resetanims();
    FEUI_placeanim(0, 0, 0);
    FEUI_placeanim(1, 87, 0);
    FEUI_placeanim(2, 0, 420);
    FEUI_loadanim(corner, 0);
    FEUI_loadanim(banner, 1);
    FEUI_loadanim(dude, 2);
    FE_freesprites();
    FE_showwindow(shape(0));
}

void addtitle(int32_t id)
{
    if (SHAPE* title = shape(1))
        FE_addlabelledshape(ID_TITLE, shapeposx(title), shapeposy(title), title, 1, 6, -3, SHELL_font_broadb13, 6,
                            text(id));
}

// The reverse of loadscreen: fade first while the picture is still whole, then drop the sprites
// and animations, and free the art they were made from last. The number must be the one that was
// loaded.
void leavescreen(int32_t screen)
{
    FEDRAW_fadeout();
    FE_freesprites();
    FEUI_freeanims();
    FEART_free(screen);
}

// The code given here is what the screens compare with the answer of FE_runhotspots. A button
// without a label gets text offsets of 0.
int32_t button(int32_t focused, int32_t pressed, int32_t code, int32_t hotkey, const char* label)
{
    return FE_addhotspot(-1, 0, -1, 0, -2, 0, -1, 0, nullptr, shape(focused), shape(pressed), -2, -2, -2, -2, 0, code,
                         hotkey, label, SHELL_font_begoth9, label ? -5 : 0, label ? -1 : 0, -1, 0);
}

void nettrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void nettrace(const char* format, ...)
{
    if (!NET_trace)
        return;
    // Sized for the longest chat trace: "chat " takes 5 bytes and the text at most NET_CHATBLOCK -
    // 1, which leaves room for the terminator.
    char line[NET_CHATBLOCK + 64];
    va_list a;
    va_start(a, format);
    std::vsnprintf(line, sizeof line, format, a);
    va_end(a);
    NET_trace(line);
}

void showmessage(int32_t id)
{
    nettrace("message %d", int(id));
    OVERLAY_asktext(id, 1, 0);
}

// The command is four little-endian bytes starting at byte 2. Callers check that the message kind
// is LINK_COMMAND before they read it.
uint32_t commandof(const uint8_t* message) { return getle32(message + 2); }

} // namespace

// Null switches tracing off before anything is formatted. The line sits on nettrace's stack, so a
// receiver must copy what it wants to keep.
void (*NET_trace)(const char* line) = nullptr;

// ---- The kept player table ----

void NET_keeptable(const uint8_t* table)
{
    // The copy may hold text from other machines, so the last byte of both fields is forced to
    // zero before NET_matchname hands out pointers into it.
    std::memcpy(NET_matchtable, table, NET_TABLESIZE);
    for (int32_t i = 0; i < NET_ROWS; i++) {
        NET_matchtable[NET_TABLEENTRY * i + 51] = 0;
        NET_matchtable[NET_TABLEENTRY * i + 71] = 0;
    }
}

// Null for an id outside the table and for an empty name. The pointer leads into the kept table,
// so its text changes with the next NET_keeptable or NET_reset.
const char* NET_matchname(int32_t id)
{
    if (id < 0 || id >= NET_ROWS)
        return nullptr;
    const char* name = reinterpret_cast<const char*>(NET_matchtable + NET_TABLEENTRY * id);
    return *name ? name : nullptr;
}

void NET_owntableentry(uint8_t* table)
{
    // The mask keeps the index inside the table as long as NET_ROWS is a power of two: with 8
    // rows, id 9 would land on entry 1.
    uint8_t* own = table + NET_TABLEENTRY * (LINK_getownid() & (NET_ROWS - 1));
    std::memset(own, 0, NET_TABLEENTRY);
    // The terminator comes from the clearing above; at most NET_NAMESIZE - 1 bytes are copied.
    std::memcpy(own, NET_playername, strnlen(NET_playername, NET_NAMESIZE - 1));
}

namespace {

// The start: the table goes round, the machines synchronise. The master's
// own name goes round with the others'.
void exchangetable()
{
    uint8_t table[NET_TABLESIZE] = {};
    NET_owntableentry(table);
    // When the exchange fails, the table kept earlier stays as it was. LINK_sync runs either way,
    // as the other machines reach it too.
    if (LOBBY_sendplayertable(table))
        NET_keeptable(table);
    LINK_sync();
}

} // namespace

// ---- Chat ----

int32_t NET_openchat()
{
    NET_chatting = static_cast<char(*)[NET_CHATLINESIZE]>(
        reservememadrz("chatting", NET_CHATLINES * NET_CHATLINESIZE, 0));
    NET_netinfobuf = static_cast<char*>(reservememadrz("netinfobuf", NET_CHATBLOCK, 0));
    // If one reservation fails, NET_closechat gives back the other, and 0 is returned. lobbyscreen
    // carries on regardless: the log then shows empty lines and NET_addchattext returns at once.
    if (!NET_chatting || !NET_netinfobuf) {
        NET_closechat();
        return 0;
    }
    // An unused log line is a single dot with its terminator.
    for (int32_t i = 0; i < NET_CHATLINES; i++) {
        std::memset(NET_chatting[i], 0, NET_CHATLINESIZE);
        NET_chatting[i][0] = '.';
    }
    std::memset(NET_netinfobuf, 0, NET_CHATBLOCK);
    return 1;
}

// Copes with one or both buffers missing, and a second call does nothing because the pointers are
// cleared. NET_openchat's failure path and NET_reset use that.
void NET_closechat()
{
    if (NET_chatting)
        purgememadr(NET_chatting);
    if (NET_netinfobuf)
        purgememadr(NET_netinfobuf);
    NET_chatting = nullptr;
    NET_netinfobuf = nullptr;
}

// The log holds its newest line at index 0 but shows it at the bottom, so item i displays line
// NET_CHATLINES - 1 - i. With y = 130 the third item stands at 130 + 2 * 21 = 172. The items are
// added once; NET_addchattext later just marks them as changed.
void NET_addchatlog(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < NET_CHATLINES; i++)
        FE_addtext(ID_CHATLOG, x, y + 21 * i, 256, 18, SHELL_font_begoth9, 0,
                   NET_chatting ? NET_chatting[NET_CHATLINES - 1 - i] : "", 0);
}

// The input buffer must hold NET_CHATBLOCK bytes. A negative length gives an empty string and an
// overlong one is cut to leave space for the terminator. The block needs no terminator, and a zero
// inside it ends the text early.
void NET_takechatblock(char* input, const uint8_t* block, int32_t length)
{
    const int32_t n = std::clamp(length, 0, NET_CHATBLOCK - 1);
    std::memcpy(input, block, size_t(n));
    input[n] = 0;
}

namespace {

// The longest start of the text at most `width` pixels and `bytes` bytes.
int32_t fitstart(const char* t, int32_t width, int32_t bytes)
{
    // Widths are summed character by character. With a width of 260 and characters of 10 pixels,
    // 26 fit and the 27th breaks off. Characters of no width never fill the line, so the byte
    // limit is what stops them.
    int32_t n = 0, used = 0;
    while (t[n] && n < bytes) {
        const int32_t w = NET_textwidth(t + n, 1);
        if (used + w > width)
            break;
        used += w;
        n++;
    }
    return n;
}

// Cuts at the last blank of the start when the cut would split a word.
int32_t wordcut(const char* t, int32_t n)
{
    // For "hello world" cut at 8, both sides of the cut are letters, so the search goes back to
    // the blank at 5 and the line becomes "hello". A blank at index 0 is not considered, because a
    // cut there would consume nothing. A word without a blank before it is split at n.
    if (t[n] && n > 0 && !blank(t[n]) && !blank(t[n - 1]))
        for (int32_t k = n - 1; k > 0; k--)
            if (blank(t[k]))
                return k;
    return n;
}

void scrolllog(char (*log)[NET_CHATLINESIZE])
{
    for (int32_t i = NET_CHATLINES - 1; i > 0; i--)
        std::memcpy(log[i], log[i - 1], NET_CHATLINESIZE);
}

} // namespace

// Returns the number of log lines written, which is at least 1: the first pass runs even for an
// empty text. Later lines are indented by three blanks and get 12 pixels less.
int32_t NET_wrapchat(const char* t, char (*log)[NET_CHATLINESIZE])
{
    // textnpixels measures with the current font, so the log's font is selected first, and it
    // stays selected afterwards.
    if (SHELL_font_begoth9)
        FEFONT_set_font(SHELL_font_begoth9);
    int32_t lines = 0;
    bool first = true;
    while (*t || first) {
        const char* indent = first ? "" : "   ";
        const int32_t width = first ? 260 : 248;
        // The indent counts towards the byte cap, so a continuation line has three bytes less for
        // text.
        const int32_t room = NET_CHATLINEBYTES - int32_t(std::strlen(indent));
        int32_t n = fitstart(t, width, room);
        // A character wider than the line still goes, alone.
        if (n == 0 && *t)
            n = 1;
        // n is at least 1 here while text remains, and wordcut never turns that into 0, so each
        // pass moves forward and the loop ends.
        n = wordcut(t, n);
        scrolllog(log);
        // The precision limits the copy to n bytes, as the text goes on past the cut.
        std::snprintf(log[0], NET_CHATLINESIZE, "%s%.*s", indent, int(n), t);
        lines++;
        t += n;
        // The blanks at a cut are dropped, so a continuation starts with a word right after its
        // indent, and blanks at the very end add no further line.
        while (blank(*t))
            t++;
        first = false;
        if (!*t)
            break;
    }
    return lines;
}

// Takes in the chat blocks waiting on the link and returns 1 if the log changed. The redraw mark
// is set once after the loop, however many lines came.
int32_t NET_addchattext(char* input, char (*log)[NET_CHATLINESIZE])
{
    if (!input || !log)
        return 0;
    int32_t added = 0;
    uint8_t block[LINK_BLOCKSIZE];
    // A bound: blocks arriving faster than they are read wait for the next frame.
    for (int32_t i = 0; i < 64 && LINK_receiveblock(0, block); i++) {
        // The length belongs to the block just received, so it is read before the loop asks for
        // another one.
        NET_takechatblock(input, block, LINK_lastblocklength());
        nettrace("chat %s", input);
        added += NET_wrapchat(input, log);
    }
    if (added)
        FE_markchanged(ID_CHATLOG, 1);
    return added ? 1 : 0;
}

// Joins name and text, trims blanks at the end and sends the terminator too: name "P1" and text
// "hi  " become "P1: hi", 7 bytes. The line is not put into the log here; the log is filled from
// received blocks.
int32_t NET_sendchat(const char* typed)
{
    char line[NET_CHATBLOCK];
    std::snprintf(line, sizeof line, "%s: %s", NET_playername, typed);
    size_t n = std::strlen(line);
    while (n > 0 && blank(line[n - 1]))
        line[--n] = 0;
    return LINK_sendblock(0, line, int32_t(n + 1));
}

// ---- Players ----

int32_t NET_refreshplayers()
{
    // Built in a local table and copied over NET_players in one go; rows past the count then get
    // the placeholder.
    uint8_t table[NET_TABLESIZE] = {};
    const int32_t n = isolate(LOBBY_listplayers(table));
    std::memcpy(NET_players, table, NET_TABLESIZE);
    for (int32_t i = 0; i < n; i++) {
        NET_players[NET_TABLEENTRY * i + 51] = 0;
        NET_players[NET_TABLEENTRY * i + 71] = 0;
        // Addresses are collected anew with each refresh. A row keeps none until the listing below
        // confirms it.
        st.rowhasaddress[i] = 0;
    }
    for (int32_t i = n; i < NET_ROWS; i++)
        emptyrow(i);
    // Only the host needs addresses, since only the host removes players by row.
    if (st.hosting && LOBBY_session()) {
        st.listed.n = 0;
        SESSION_listplayers(LOBBY_session(), nullptr, listedaddress);
        // The same listing, row for row, unless someone came or went in between.
        for (int32_t i = 0; i < n && i < st.listed.n; i++) {
            const NETPLAYER& p = st.listed.players[i];
            // The two listings are taken one after the other, so the name at the same position
            // must agree before the address is believed. A row that disagrees has no address until
            // the next refresh.
            if (std::strncmp(p.name, reinterpret_cast<const char*>(NET_players + NET_TABLEENTRY * i), 51) == 0) {
                std::memcpy(st.rowaddress[i], p.address, NETADDRESSSIZE);
                st.rowhasaddress[i] = 1;
            }
        }
    }
    if (n != st.playercount)
        nettrace("players %d", int(n));
    st.playercount = n;
    return n;
}

// Marks may be null, as for a joiner, who cannot mark anyone. Row 0 has a colour of its own, and a
// marked row differs from the other rows. The area is restored first to wipe the old names.
void NET_drawplayers(const int32_t* marks)
{
    FE_restoresprite(ID_PLAYERS);
    FEFONT_set_font(SHELL_font_begoth11);
    for (int32_t row = 0; row < NET_ROWS; row++) {
        FEFONT_set_colour(row == 0 ? 2 : (marks && marks[row]) ? 0 : 1);
        char name[52];
        copyfield(name, sizeof name, reinterpret_cast<const char*>(NET_players + NET_TABLEENTRY * row));
        fortextxy(name, 384, 128 + 25 * row);
    }
    FEFONT_set_colour(0);
}

// Translates a lobby row into a machine id by its address, since the two numberings can differ.
// Gives -1 for row 0, for a row without an address and when no connected machine matches.
int32_t NET_rowmachine(int32_t row)
{
    if (row < 1 || row >= NET_ROWS || !st.rowhasaddress[row])
        return -1;
    MACHINEFIND f{st.rowaddress[row], -1};
    LINK_eachconnected(findmachine, &f);
    return f.id;
}

// Removes marked players and closes the gaps in one pass: to is where the next kept row goes. With
// rows 1 and 3 marked, row 2 moves to 1 and row 4 to 2. Row 0 is never touched.
void NET_removemarked()
{
    int32_t to = 1;
    for (int32_t row = 1; row < NET_ROWS; row++) {
        if (NET_marks[row]) {
            // The machine must be looked up now, while the row still has its address; a later kept
            // row may overwrite it.
            const int32_t id = NET_rowmachine(row);
            nettrace("remove row %d machine %d", int(row), int(id));
            // The id travels in the low bits of the command, where the joiner compares it with its
            // own. A lookup that failed sends nothing, but the session is still told below if the
            // address is known.
            if (id > 0)
                LINK_sendcommand(NET_REMOVE + uint32_t(id));
            if (st.rowhasaddress[row] && LOBBY_session())
                SESSION_removeplayer(LOBBY_session(), st.rowaddress[row]);
            NET_marks[row] = 0;
            continue;
        }
        // The marks need no moving: a kept row has none, and those of removed rows were cleared.
        if (to != row) {
            std::memcpy(NET_players + NET_TABLEENTRY * to, NET_players + NET_TABLEENTRY * row, NET_TABLEENTRY);
            std::memcpy(st.rowaddress[to], st.rowaddress[row], NETADDRESSSIZE);
            st.rowhasaddress[to] = st.rowhasaddress[row];
        }
        to++;
    }
    // The rows left behind at the end still hold copies of moved players until they are emptied
    // here.
    for (int32_t row = to; row < NET_ROWS; row++) {
        emptyrow(row);
        NET_marks[row] = 0;
    }
    st.playercount = std::min(st.playercount, to);
}

// Lets the host's own commands through and drops abandon, start and remove from anyone else, so a
// guest cannot end or start the game. The low byte is masked off because a remove command carries
// a machine id there. Other commands pass.
int32_t NET_hostfilter(int32_t sender, uint32_t command)
{
    if (sender == LINK_getownid())
        return 1;
    return !(command == NET_ABANDON || command == NET_START || (command & 0xFFFFFF00u) == NET_REMOVE);
}

// ---- Game list ----

int32_t NET_comparenames(const void* a, const void* b)
{
    // The sorted elements are indices, so each is looked up in NET_games before the names are
    // compared.
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return std::strncmp(NET_games[x], NET_games[y], 32);
}

// Only the first n indices are sorted, which keeps the placeholder rows behind the real games
// whatever their text. Names are terminated at byte 31 before they are compared or shown.
int32_t NET_refreshgames()
{
    const int32_t n = std::clamp(LOBBY_refreshgamelist(NET_games), 0, NET_GAMES);
    for (int32_t i = 0; i < NET_GAMES; i++) {
        if (i >= n)
            copyfield(NET_games[i], 32, text(EMPTYTEXT));
        NET_games[i][31] = 0;
        NET_order[i] = i;
    }
    if (n > 1)
        std::qsort(NET_order, size_t(n), sizeof NET_order[0], NET_comparenames);
    if (n != NET_gamecount)
        nettrace("games %d", int(n));
    NET_gamecount = n;
    return n;
}

// Copies the visible part of the list into the row hotspots, which must have consecutive numbers
// from firstrowspot. It has to be called after the order or the top changes, or the rows keep old
// names.
void NET_addgamelist()
{
    for (int32_t row = 0; row < NET_ROWS; row++) {
        const int32_t entry = NET_order[std::clamp(st.gametop + row, 0, NET_GAMES - 1)];
        FE_sethotspottext(st.firstrowspot + row, NET_games[entry], SHELL_font_begoth9, -5, -1);
    }
}

// Brings a list index into view. A visible item just takes the focus; otherwise the focus keeps
// its row and the list moves. With 8 rows, top 0 and row 7, item 8 gives top 1. Also serves as the
// slider's callback.
int32_t NET_scrollgames(int32_t item)
{
    item = std::clamp(item, 0, NET_GAMES - 1);
    if (item < st.gametop) {
        // Keeping the row would need a negative top, so the list goes to its start: with row 2 and
        // item 1, the top becomes 0 and the row 1.
        if (item < st.gamerow) {
            st.gamerow = item;
            st.gametop = 0;
        } else {
            st.gametop = item - st.gamerow;
        }
    } else if (item >= st.gametop + NET_ROWS) {
        st.gametop = item - st.gamerow;
    } else {
        st.gamerow = item - st.gametop;
    }
    if (st.gametop + NET_ROWS > NET_GAMES) {
        st.gamerow = NET_ROWS - 1;
        st.gametop = NET_GAMES - NET_ROWS;
    }
    NET_addgamelist();
    FE_sethotspotfocus(st.firstrowspot + st.gamerow, 0);
    // The focus may stay on its row while the list moves under it.
    NET_gamefocus(36 + st.gamerow);
    return 0;
}

// Codes 36 to 43 are the game rows; focus on other hotspots leaves row and slider alone. The
// slider's value is the index in the whole list: top 5 and row 2 give 7.
int32_t NET_gamefocus(int32_t code)
{
    if (code >= 36 && code <= 43) {
        st.gamerow = code - 36;
        st.gameslider.value = st.gametop + st.gamerow;
        nettrace("game row %d top %d", int(st.gamerow), int(st.gametop));
        // Off the main screen the slider is not registered, so just its value is updated.
        if (st.gamesliderup)
            FE_setslider(&st.gameslider, -1, -1);
    }
    return 0;
}

int32_t NET_gameslidervalue() { return st.gamesliderup ? st.gameslider.value : -1; }

// The game rows are created with -10 and -11 as their edge values, so moves up and down from a row
// arrive here and go through the scrolling. At the top, item -1 is clamped to 0 and the list stays
// put.
int32_t NET_gameedge(int32_t value)
{
    if (value == -10) {
        AUDIO_playsfx(SFX_FOCUS);
        NET_scrollgames(st.gametop + st.gamerow - 1);
    } else if (value == -11) {
        AUDIO_playsfx(SFX_FOCUS);
        // Past the end of the list the move changes nothing: the focus goes
        // on to the create button. A move onto the last visible row keeps
        // the top too, and must stay in the list.
        const int32_t top = st.gametop, row = st.gamerow;
        NET_scrollgames(st.gametop + st.gamerow + 1);
        if (top == st.gametop && row == st.gamerow)
            FE_sethotspotfocus(st.createspot, 0);
    }
    return 0;
}

// ---- Name editor ----

void NET_editname(int32_t x, int32_t y, void*)
{
    char backup[NET_NAMESIZE], edit[NET_NAMESIZE];
    // The editor works on a copy, so NET_playername keeps its old value until a key ends the
    // editing.
    std::memcpy(backup, NET_playername, NET_NAMESIZE);
    std::memcpy(edit, NET_playername, NET_NAMESIZE);
    // The label is blanked so that the button does not show the old name beside the edited one.
    // mainscreen writes the new name back afterwards.
    FE_sethotspottext(st.namespot, "", SHELL_font_begoth9, -5, -1);
    FE_removesprite(0);
    // The front end's keyboard handling is taken off while this loop reads keys itself, and must
    // be installed again on the way out.
    FE_removekeyboard();
    FEFONT_set_font(SHELL_font_begoth9);
    int32_t cursor = int32_t(std::strlen(edit)), key = 0;
    // No bound on the passes: with flips that do not wait for the display,
    // any count of them is over before a player's next key.
    while (key != 13 && key != 27) {
        // The screen's own loop stands still meanwhile, so the audio stream has to be served here.
        AUDIO_servicestream();
        key = FEDRAW_edittextkey(edit, NET_NAMESIZE, &cursor, st.namefieldw - 60, 0);
        // Restoring the strip wipes the previous text and cursor before the new ones are drawn.
        FE_restoresprite(ID_NAMESTRIP);
        FEFONT_set_colour(3);
        fortextxy(edit, x, y);
        OVERLAY_drawcursor(x, y, edit, cursor);
        FEFONT_set_colour(0);
        zoneflip();
        hiddenwindow();
    }
    // Blanks and tabs at either end go.
    char* start = edit;
    while (blank(*start))
        start++;
    size_t n = std::strlen(start);
    while (n > 0 && blank(start[n - 1]))
        start[--n] = 0;
    // Escape, or a name with nothing but blanks, brings back the old name.
    if (key == 27 || n == 0) {
        std::memcpy(NET_playername, backup, NET_NAMESIZE);
    } else {
        copyfield(NET_playername, NET_NAMESIZE, start);
        // Cuts from the end until the name fits its field with 8 pixels to spare.
        while (*NET_playername && textpixels(NET_playername) > st.namefieldw - 8)
            NET_playername[std::strlen(NET_playername) - 1] = 0;
    }
    FE_installkeyboard();
    // Leftover keys, such as the Return that ended the editing, must not press a hotspot.
    FE_flushkeys();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    // The lobby and the stored options both learn the name. The caller then reopens the network,
    // which announces it.
    LOBBY_setgamename(NET_playername);
    LOBBY_setplayername(NET_playername, NET_playername);
    OPTIONS_setplayername(NET_playername);
}

// ---- Chat input ----

namespace {

// A joiner's reading of one link message; -1 when it changes nothing.
int32_t joinercommand(int32_t quiet)
{
    uint8_t message[LINK_MESSAGESIZE + 4];
    // Reads on until no message is left or one ends the lobby; other kinds and commands are
    // dropped. Answers 3 when the host abandoned the game, 33 when this machine was removed and 6
    // when play starts.
    while (int32_t kind = LINK_receive(message)) {
        if (kind != LINK_COMMAND)
            continue;
        const uint32_t c = commandof(message);
        if (c == NET_ABANDON) {
            LINK_disconnect();
            if (!quiet)
                showmessage(608);
            return 3;
        }
        // The host sends remove commands with the target's id in the low byte, so others' removals
        // do not match and are passed over.
        if (c == NET_REMOVE + uint32_t(LINK_getownid() & 0xFF)) {
            LINK_disconnect();
            if (!quiet)
                showmessage(543);
            return 33;
        }
        if (c == NET_START) {
            // The host runs the same exchange on the start command, so it must happen before the
            // lobby is left.
            exchangetable();
            return 6;
        }
    }
    return -1;
}

} // namespace

// Runs its own loop in place of the lobby's, so it repeats the lobby's work: incoming chat,
// refresh and, for a joiner (mode 31), the link checks. Mode 32 is the host. Returns -1 after a
// sent or cancelled line, otherwise the code with which the joiner's screen must close.
int32_t NET_chatinput(int32_t x, int32_t y, void*, int32_t* count, int32_t mode)
{
    FE_removekeyboard();
    FE_removesprite(0);
    int32_t result = -1, key = 0, cursor = 0;
    char typed[49] = {};
    FEFONT_set_font(SHELL_font_begoth9);
    // The text goes in the strip under the chat button, centred in its
    // height: the button keeps its label, and no item covers the text.
    const int32_t texty = y + (CHATSTRIPHEIGHT - fontheight()) / 2;
    while (result < 0) {
        AUDIO_servicestream();
        key = FEDRAW_edittextkey(typed, sizeof typed, &cursor, 312, 0);
        NET_addchattext(NET_netinfobuf, NET_chatting);
        if (refreshdue()) {
            *count = NET_refreshplayers();
            if (mode == 32) {
                // A mark on a row that no longer has a player would hit whoever gets that row
                // next.
                for (int32_t r = *count; r < NET_ROWS; r++)
                    NET_marks[r] = 0;
                NET_drawplayers(NET_marks);
            }
        }
        if (mode == 31) {
            if (!LINK_isconnected()) {
                result = 3;
                break;
            }
            const int32_t c = joinercommand(0);
            if (c == 3 || c == 33 || c == 6) {
                result = c == 3 ? 3 : c;
                break;
            }
            if (*count < 2) {
                result = 33;
                break;
            }
        }
        // The items first: a changed one redrawn after the text would cover it.
        FE_drawsprites();
        FE_restoresprite(ID_CHATSTRIP);
        FEFONT_set_font(SHELL_font_begoth9);
        FEFONT_set_colour(3);
        while (*typed && textpixels(typed) > 312)
            typed[std::strlen(typed) - 1] = 0;
        fortextxy(typed, x, texty);
        OVERLAY_drawcursor(x, texty, typed, cursor);
        FEFONT_set_colour(0);
        zoneflip();
        hiddenwindow();
        // Tested after the drawing, so the line is shown once more in its final state.
        if (key == 13 || key == 27)
            break;
    }
    // Return sends, Escape discards. Nothing is sent for an empty line or when the lobby is
    // ending.
    if (key == 13 && result < 0 && typed[0])
        NET_sendchat(typed);
    FE_restoresprite(ID_CHATSTRIP);
    FE_installkeyboard();
    FE_flushkeys();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    return result;
}

// ---- Host and join screens ----

namespace {

// The part of the setup that both lobbies share. The chat is opened first because the log items
// take their text from its lines, and the hotspots are reset last so that the caller's buttons are
// the first ones.
void lobbyscreen(int32_t screen, const char* corner, const char* banner, int32_t title, int32_t font, int32_t leftx,
                 int32_t rightx, int32_t nextline)
{
    NET_openchat();
    // Forces a refresh in the first pass of the screen's loop. The joiner depends on it: its test
    // for fewer than two players would otherwise see the 0 set here and leave at once.
    st.lastrefresh = 0;
    st.playercount = 0;
    LOBBY_setplayername(NET_playername, NET_playername);
    LOBBY_setgamename(NET_playername);
    for (int32_t r = 0; r < NET_ROWS; r++)
        emptyrow(r);
    loadscreen(screen, corner, banner, "feart\\dazude\\dazude2.pog");
    // The typing strip starts right below the chat button, shape 10, and the text is inset by 4
    // pixels.
    st.chatx = sx(10) + CHATTEXTINSET;
    st.chaty = sy(10) + sh(10);
    FE_addarea(ID_CHATSTRIP, sx(10), st.chaty, CHATSTRIPWIDTH, CHATSTRIPHEIGHT);
    NET_addchatlog(90, 130);
    FE_addarea(ID_PLAYERS, 382, 123, 258, 222);
    if (SHAPE* fg = FEART_lxshapes[0])
        FE_addshape(ID_FOREGROUND, screen == 19 ? 90 : shapeposx(fg),
                    screen == 19 ? (60 - shapeheight(fg)) / 2 : shapeposy(fg), fg, 1);
    addtitle(title);
    const void* f = font == 16 ? SHELL_font_begoth16 : SHELL_font_begoth13;
    FE_addtext(ID_TEXTS, leftx, 90, -1, -1, f, 0, text(617), 0);
    FE_addtext(ID_TEXTS, rightx, 90, -1, -1, f, 0, text(571), 0);
    FE_addtext(ID_TEXTS, NEXTLINEX, NEXTLINEY, -1, -1, SHELL_font_begoth11, 0, text(nextline), 1);
    FE_resethotspots(0x80, 0x81, 6);
}

// A frame of a lobby: the screen's title picture stays over the banner's
// animation.
void lobbyframe()
{
    FE_markchanged(ID_FOREGROUND, 1);
    frame();
}

// Must follow the adding of the buttons, as it puts the focus on hotspot 0. The first full picture
// is drawn before the fade-in.
void lobbyshow()
{
    for (int32_t r = 0; r < NET_ROWS; r++)
        NET_marks[r] = 0;
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_drawsprites();
    FEUI_drawanims();
    NET_drawplayers(NET_marks);
    FEDRAW_fadein();
    zonereset();
}

// The sprites go before the chat buffers, since the log items show lines from them.
void lobbyleave(int32_t screen)
{
    leavescreen(screen);
    NET_closechat();
}

} // namespace

// Returns 3 when the game is abandoned, 5 on a quit and 6 when play starts. Leaving and starting
// send a command, and the loop ends when that command is read back from the link, so the host
// follows the same path as its guests.
int32_t NET_hostscreen(int32_t)
{
    // Set before the first refresh, which then collects the addresses that removal needs.
    st.hosting = 1;
    lobbyscreen(20, "feart\\netinit\\corner.pog", "feart\\netinit\\banner.pog", 507, 13, 87, 384, HOSTNEXTTEXT);
    button(10, 11, 30, -1, text(937));
    button(18, 19, 34, -1, text(345));
    button(20, 21, 3, 27, nullptr);
    button(22, 23, 6, -1, nullptr);
    // Invisible hotspots lie over the drawn names, 25 pixels apart like the text. Row 1 answers 45
    // and row 7 answers 51; row 0 has none and so cannot be marked.
    for (int32_t row = 1; row < NET_ROWS; row++)
        FE_addhotspot(384, 128 + 25 * row, 280, 25, 384, 128 + 25 * row, 384, 128 + 25 * row, nullptr, nullptr, nullptr,
                      -2, -2, -2, -2, 0, 44 + row, -1, nullptr, nullptr, 0, 0, -1, 0);
    lobbyshow();
    seedrand15(ticks.load());
    // In force for this screen only; it is taken off again after the loop.
    LINK_commandfilter = NET_hostfilter;
    int32_t code = -1, quit = 0;
    while (code < 0) {
        NET_addchattext(NET_netinfobuf, NET_chatting);
        AUDIO_servicestream();
        FE_movesprites();
        // Alone in the game: a guest may be on the way.
        FE_awaitingpeer = st.playercount < 2 ? FE_AWAITGUEST : 0;
        const int32_t pressed = FE_runhotspots();
        if (refreshdue()) {
            NET_refreshplayers();
            for (int32_t r = st.playercount; r < NET_ROWS; r++)
                NET_marks[r] = 0;
            NET_drawplayers(NET_marks);
        }
        if (pressed == 30) {
            NET_chatinput(st.chatx, st.chaty, nullptr, &st.playercount, 32);
        } else if (pressed == 34) {
            NET_removemarked();
            NET_drawplayers(NET_marks);
        } else if (pressed >= 45 && pressed <= 51) {
            const int32_t row = pressed - 44;
            // Empty rows cannot be marked.
            if (row < st.playercount) {
                NET_marks[row] = !NET_marks[row];
                NET_drawplayers(NET_marks);
            }
        } else if (pressed == FE_QUITKEY) {
            quit = OVERLAY_asktext(811, 1, 1) == 1;
        } else if (pressed == 6 && st.playercount < 2) {
            showmessage(715);
        } else if (pressed == 3) {
            LINK_sendcommand(NET_ABANDON);
        }
        uint8_t message[LINK_MESSAGESIZE + 4];
        // Takes one message per frame; others wait for the next pass.
        if (LINK_receive(message) == LINK_COMMAND) {
            const uint32_t c = commandof(message);
            if (c == NET_ABANDON) {
                LINK_disconnect();
                code = 3;
            } else if (c == NET_START) {
                exchangetable();
                code = 6;
            }
        }
        if (code < 0 && (quit || SHELL_quitrequest)) {
            SHELL_quitrequest = 1;
            code = 5;
        }
        // The session is started before the command goes out. The loop then runs on until the
        // command comes back above, where the table exchange happens.
        if (code < 0 && pressed == 6 && st.playercount >= 2) {
            LOBBY_startsession();
            LINK_sendcommand(NET_START);
        }
        lobbyframe();
    }
    FE_awaitingpeer = 0;
    LINK_commandfilter = nullptr;
    st.hosting = 0;
    lobbyleave(20);
    return code;
}

// Returns 33 for going back to the game list, 3 when the chat input saw the game end, 6 for play
// and 5 for a quit.
int32_t NET_joinscreen(int32_t)
{
    st.hosting = 0;
    lobbyscreen(19, "feart\\netjoin\\corner.pog", "feart\\netjoin\\banner.pog", 533, 16, 89, 389, JOINNEXTTEXT);
    button(20, 21, 33, 27, nullptr);
    button(10, 11, 30, -1, text(937));
    lobbyshow();
    int32_t code = -1, quit = 0;
    while (code < 0) {
        NET_addchattext(NET_netinfobuf, NET_chatting);
        AUDIO_servicestream();
        FE_movesprites();
        int32_t pressed = FE_runhotspots();
        if (refreshdue()) {
            NET_refreshplayers();
            NET_drawplayers(nullptr);
        }
        if (pressed == FE_QUITKEY)
            quit = OVERLAY_asktext(811, 1, 1) == 1;
        else if (pressed == 30)
            pressed = NET_chatinput(st.chatx, st.chaty, nullptr, &st.playercount, 31);
        if (pressed == 33 || pressed == 3 || pressed == 6) {
            code = pressed;
            break;
        }
        if (!LINK_isconnected()) {
            LINK_disconnect();
            showmessage(227);
            code = 33;
            break;
        }
        if (int32_t c = joinercommand(0); c >= 0) {
            // Abandoned and removed both lead back to the list here; joinercommand has already
            // shown which it was.
            code = c == 3 ? 33 : c;
            break;
        }
        // With fewer than two players there is no host and guest any more. The message depends on
        // whether the listing was empty or held one player.
        if (st.playercount < 2) {
            LINK_disconnect();
            showmessage(st.playercount == 0 ? 673 : 715);
            code = 33;
            break;
        }
        lobbyframe();
        if (quit || SHELL_quitrequest) {
            SHELL_quitrequest = 1;
            code = 5;
        }
    }
    // Leaving by the button has not closed the link yet; the other paths to 33 have.
    if (code == 33)
        LINK_disconnect();
    lobbyleave(19);
    return code;
}

// ---- Hang-up screen ----

int32_t NET_waitingroomscreen()
{
    // Unlike the lobbies, this screen takes its rows as machine ids: row n belongs to bit n of the
    // active mask and is used directly in remove commands. Returns 0 to go on, 1 after abandoning
    // and -1 on a quit; -2 keeps the loop running.
    loadscreen(25, "feart\\hangup\\hangcorn.pog", "feart\\hangup\\hangbann.pog", "feart\\hangup\\dazude.pog");
    if (SHAPE* fg = shape(111))
        FE_addshape(ID_FOREGROUND, 93, (60 - shapeheight(fg)) / 2, fg, 1);
    FE_addtext(ID_TEXTS, 384, 100, -1, -1, SHELL_font_begoth13, 0, text(571), 0);
    FE_addtext(ID_TEXTS, 93, 53, -1, -1, SHELL_font_broadb13, 6, text(482), 0);
    FE_addarea(ID_PLAYERS, 388, 123, 252, 222);
    FE_resethotspots(0x80, 0x81, 6);
    button(30, 31, 31, 27, nullptr);
    button(40, 41, 29, -1, text(345));
    button(42, 43, 30, -1, text(351));
    for (int32_t row = 1; row < NET_ROWS; row++)
        FE_addhotspot(390, 128 + 25 * row, 280, 25, 390, 128 + 25 * row, 390, 128 + 25 * row, nullptr, nullptr, nullptr,
                      -2, -2, -2, -2, 0, 32 + row, -1, nullptr, nullptr, 0, 0, -1, 0);
    for (int32_t r = 0; r < NET_ROWS; r++)
        NET_marks[r] = 0;
    // Draws the second text field of each entry, 20 bytes from offset 52, where the lobbies draw
    // the name.
    auto draw = [] {
        FE_restoresprite(ID_PLAYERS);
        FEFONT_set_font(SHELL_font_begoth9);
        for (int32_t row = 0; row < NET_ROWS; row++) {
            FEFONT_set_colour(row == 0 ? 3 : NET_marks[row] ? 0 : 1);
            char field[20];
            copyfield(field, sizeof field, reinterpret_cast<const char*>(NET_players + NET_TABLEENTRY * row + 52));
            fortextxy(field, 390, 128 + 25 * row);
        }
        FEFONT_set_colour(0);
    };
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FE_drawsprites();
    draw();
    FEDRAW_fadein();
    zonereset();
    st.lastrefresh = 0;
    int32_t result = -2;
    while (result == -2) {
        AUDIO_servicestream();
        FE_movesprites();
        const int32_t code = FE_runhotspots();
        if (refreshdue()) {
            const int32_t active = LINK_getactivemask();
            // A machine that dropped out loses its mark and its text, so it cannot be picked for
            // removal afterwards.
            for (int32_t row = 1; row < NET_ROWS; row++)
                if (!(active & (1 << row))) {
                    NET_marks[row] = 0;
                    emptyrow(row);
                }
            draw();
            LINK_sendcommand(NET_HANGUPREFRESH);
        }
        if (code == 29) {
            for (int32_t row = 1; row < NET_ROWS; row++)
                if (NET_marks[row]) {
                    NET_marks[row] = 0;
                    emptyrow(row);
                    LINK_sendcommand(NET_REMOVE + uint32_t(row));
                    LOBBY_removeplayer(row);
                }
            LINK_sendcommand(NET_HANGUPREFRESH);
            draw();
        } else if (code >= 33 && code <= 39) {
            // Code 33 is row 1 and code 39 row 7. The mark changes only while that machine is
            // active.
            const int32_t row = code - 32;
            if (LINK_getactivemask() & (1 << row)) {
                NET_marks[row] = !NET_marks[row];
                draw();
            }
        } else if (code == 30) {
            // The others must be told while the link is still open, so the command goes before the
            // disconnect.
            LINK_sendcommand(NET_ABANDON);
            LINK_disconnect();
            result = 1;
        } else if (code == 31) {
            result = 0;
        } else if (code == FE_QUITKEY && OVERLAY_asktext(811, 1, 1) == 1) {
            LINK_sendcommand(NET_ABANDON);
            LINK_disconnect();
            SHELL_quitrequest = 1;
            result = -1;
        }
        frame();
    }
    leavescreen(25);
    return result;
}

// ---- Main screen ----

namespace {

// Opens the network link under the player's name; 0 when no network
// service exists.
int32_t opennetwork()
{
    // Also called after a name change, so an earlier link is closed first, and the names are set
    // before the new one opens.
    LINK_disconnect();
    MODEMCFG_setselection(LINK_NETWORK);
    LOBBY_setgamename(NET_playername);
    LOBBY_setplayername(NET_playername, NET_playername);
    LOBBY_selectservice(0);
    LINK_open();
    return LOBBY_gamecount() > 0;
}

// Returns 32 to create a game, 31 to join the one in chosengame, 5 on a quit and 0 on leaving by
// the button or Escape. Other codes are turned back into -1 to stay in the loop.
int32_t mainscreen()
{
    for (int32_t i = 0; i < NET_GAMES; i++) {
        copyfield(NET_games[i], 32, text(EMPTYTEXT));
        NET_order[i] = i;
    }
    NET_gamecount = 0;
    st.gametop = st.gamerow = 0;
    st.chosengame = -1;
    loadscreen(18, "feart\\netmain\\corner.pog", "feart\\netmain\\banner.pog", "feart\\dazude\\dazude3.pog");
    st.namefieldx = sx(63);
    st.namefieldy = sy(63);
    st.namefieldw = sw(63);
    st.namefieldh = sh(63);
    FE_addarea(ID_NAMESTRIP, st.namefieldx, st.namefieldy, 640 - st.namefieldx, st.namefieldh);
    if (SHAPE* fg = shape(110))
        FE_addshape(ID_FOREGROUND, shapeposx(fg), shapeposy(fg), fg, 1);
    addtitle(653);
    // The spacing comes from the first two row shapes: tops at 150 and 175 would give rows 25
    // pixels apart.
    const int32_t rowpitch = sy(9) - sy(8);
    FE_addtext(ID_TEXTS, sx(8), sy(8) - rowpitch, -1, -1, SHELL_font_begoth13, 1, text(570), 0);
    FE_addtext(ID_TEXTS, st.namefieldx, st.namefieldy - 20, -1, -1, SHELL_font_begoth13, 1, text(597), 0);
    FE_addtext(ID_TEXTS, st.namefieldx, 270, -1, -1, SHELL_font_begoth11, 0, text(655), 0);
    FE_addtext(ID_TEXTS, st.namefieldx, 300, -1, -1, SHELL_font_begoth13, 0, text(325), 0);
    FE_resethotspots(0x80, 0x81, 6);
    FE_setfocuscallback(NET_gamefocus);
    FE_sethovercallback(NET_gameedge);
    // The number the first row is about to get. The rows must be added right after this without a
    // gap, as scrolling addresses them by offset.
    st.firstrowspot = hotspots.count;
    for (int32_t row = 0; row < NET_ROWS; row++) {
        const int32_t y = sy(8) + rowpitch * row;
        FE_addhotspot(sx(8), y, sw(8), sh(8), sx(8), y, sx(8), y, shape(7), shape(8 + row), shape(16),
                      row == 0 ? -10 : -10, -11, -15, -16, 36 + row, 36 + row, -1, NET_games[row], SHELL_font_begoth9,
                      -5, -1, -1, 0);
    }
    // The track and its arrows are drawn once; the slider moves its thumb.
    for (int32_t n : {SLOT_GAMETRACK, SLOT_GAMEUP, SLOT_GAMEDOWN})
        if (shape(n))
            FE_addshapeonce(ID_GAMETRACK, sx(n), sy(n), shape(n), n != SLOT_GAMETRACK);
    st.gameslider = FESLIDER{};
    st.gameslider.orientation = 0;
    st.gameslider.id = ID_GAMESLIDER;
    st.gamesliderparts[0] = shape(SLOT_GAMEUP);
    st.gamesliderparts[1] = shape(SLOT_GAMEDOWN);
    st.gamesliderparts[2] = shape(SLOT_GAMETHUMB);
    st.gameslider.uppressed = &st.gamesliderparts[0];
    st.gameslider.downpressed = &st.gamesliderparts[1];
    st.gameslider.thumb = &st.gamesliderparts[2];
    st.gameslider.thumbx = sx(SLOT_GAMETRACK);
    st.gameslider.minimum = sy(SLOT_GAMETRACK);
    // The thumb's top edge may go down to where its bottom meets the end of the track: a track at
    // 100 with height 200 and a thumb of 20 give 100 to 280. A thumb taller than the track leaves
    // no travel.
    st.gameslider.maximum = sy(SLOT_GAMETRACK) + std::max(0, sh(SLOT_GAMETRACK) - sh(SLOT_GAMETHUMB));
    st.gameslider.count = NET_GAMES;
    st.gameslider.page = NET_ROWS;
    st.gameslider.listx = -1000; // the rows are buttons of their own: the arrows, page areas and thumb work
    st.gameslider.listy = -1000;
    st.gameslider.listwidth = st.gameslider.listheight = 1;
    st.gameslider.companion = -1;
    st.gameslider.callback = NET_scrollgames;
    FE_addslider(&st.gameslider, 0);
    // From here NET_gamefocus may move the slider, so this follows its registration.
    st.gamesliderup = 1;
    st.createspot = FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, shape(70), shape(71), shape(72), -2, -2, -2, -2, 0, 32,
                                  -1, text(506), SHELL_font_begoth9, -5, -1, -1, 0);
    st.namespot = FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, shape(63), shape(64), shape(65), -2, -2, -2, -2, 0, 29, -1,
                                NET_playername, SHELL_font_begoth9, -5, -1, -1, 0);
    FE_addhotspot(-1, 0, -1, 0, -1, 0, -1, 0, shape(67), shape(68), shape(69), -2, -2, -2, -2, 0, 0, 27, nullptr,
                  nullptr, 0, 0, -1, 0);
    SHELL_resetmouse();
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    // Fills the row texts and sets focus and slider together, now that all of them exist.
    NET_scrollgames(0);
    FE_drawsprites();
    FEUI_drawanims();
    FEDRAW_fadein();
    zonereset();
    // The failed join happened before this screen was rebuilt, so the flag carries the news here
    // and is shown once.
    if (NET_lastjoinfailed) {
        showmessage(370);
        NET_lastjoinfailed = 0;
    }
    int32_t code = -1;
    while (code < 0) {
        AUDIO_servicestream();
        FE_movesprites();
        FE_awaitingpeer = NET_gamecount == 0 ? FE_AWAITGAME : 0;
        code = FE_runhotspots();
        if (refreshdue()) {
            NET_refreshgames();
            NET_addgamelist();
        }
        if (code == FE_QUITKEY) {
            code = -1;
            if (OVERLAY_asktext(811, 1, 1) == 1) {
                SHELL_quitrequest = 1;
                code = 5;
            }
        } else if (code == 29) {
            NET_editname(st.namefieldx + 4, st.namefieldy + 2, nullptr);
            FE_sethotspottext(st.namespot, NET_playername, SHELL_font_begoth9, -5, -1);
            FE_sethotspotfocus(st.namespot, 0);
            opennetwork();
            code = -1;
        } else if (code >= 36 && code <= 43) {
            // Top 5 and code 38 give entry 7 of the sorted list. A row past the last real game is
            // a placeholder and does nothing.
            const int32_t entry = st.gametop + code - 36;
            if (entry < NET_gamecount) {
                st.chosengame = NET_order[entry];
                code = 31;
            } else {
                code = -1;
            }
        } else if (code > 0 && code != 32 && code != 5) {
            code = -1;
        }
        frame();
    }
    FE_awaitingpeer = 0;
    // The callbacks work on this screen's rows, so they are taken off before those go.
    FE_setfocuscallback(FE_nocallback);
    FE_sethovercallback(FE_nocallback);
    st.gamesliderup = 0;
    leavescreen(18);
    return code;
}

// Friendlies until one machine is left or a quit.
void playlinked()
{
    // The matches name the players from the table kept at the start.
    PAUSE_matchname = NET_matchname;
    // Plays a match when the team selection answers 4 and ends on 0; other answers show the
    // selection again while another machine is linked. The name lookup is installed for just this
    // stretch.
    do {
        const int32_t r = shellhooks.TEAMSEL_friendly(2);
        if (r == 4)
            shellhooks.SHELL_playmatch();
        if (r == 0)
            break;
    } while (LINK_getmachinecount() > 1 && !SHELL_quitrequest);
    PAUSE_matchname = nullptr;
}

} // namespace

// Returns 5 for a quit and 0 otherwise. Most setbacks, such as a failed join or an abandoned
// lobby, start another round, and each round reopens the link from the beginning.
int32_t NET_mainscreen()
{
    const char* stored = OPTIONS_playername();
    copyfield(NET_playername, NET_NAMESIZE, stored && *stored ? stored : text(597));
    // A bound on the rounds: each is a user's choice on the screen.
    for (int32_t round = 0; round < 1000; round++) {
        // Makes the game list refresh in the first pass of the screen.
        st.lastrefresh = 0;
        if (!opennetwork()) {
            loadscreen(18, "feart\\netmain\\corner.pog", "feart\\netmain\\banner.pog", "feart\\dazude\\dazude3.pog");
            FEDRAW_fadein();
            showmessage(672);
            leavescreen(18);
            LINK_disconnect();
            return 0;
        }
        int32_t code = mainscreen();
        if (code == 32) {
            if (!LOBBY_host())
                continue;
            code = NET_hostscreen(0);
            if (code == 3)
                continue;
        } else if (code == 31) {
            if (st.chosengame < 0 || !LOBBY_join(st.chosengame)) {
                // Read by the next round's mainscreen, which shows the message and clears it.
                NET_lastjoinfailed = 1;
                continue;
            }
            code = NET_joinscreen(0);
            if (code == 33)
                continue;
        }
        if (code == 6) {
            playlinked();
            return 0;
        }
        LINK_disconnect();
        if (code == 3)
            continue;
        return code;
    }
    LINK_disconnect();
    return 0;
}

// Releases the chat before the rest and puts the measuring function and trace hook back, so
// nothing set by an earlier run or a test stays behind.
void NET_reset()
{
    NET_closechat();
    NET_playername[0] = 0;
    std::memset(NET_players, 0, sizeof NET_players);
    std::memset(NET_marks, 0, sizeof NET_marks);
    std::memset(NET_matchtable, 0, sizeof NET_matchtable);
    std::memset(NET_games, 0, sizeof NET_games);
    std::memset(NET_order, 0, sizeof NET_order);
    NET_textwidth = textnpixels;
    NET_lastjoinfailed = 0;
    NET_gamecount = 0;
    NET_trace = nullptr;
    st = {};
}

} // namespace kova
