/*
 * Runs the chat between linked machines: it turns received blocks into log lines, keeps a two-line
 * input that is sent as one block, and draws both. PAUSE_chatinit lays out the screen and clears
 * the text, then each PAUSE_chattick takes at most one block and one key before it looks for the
 * owner's leave key. PAUSE_chatdraw only reads the shared chatstate. Key reading, wrap measuring
 * and the link go through chathooks. PAUSE_resetchat or PAUSE_chatinit must set the wrap width
 * before text is typed or received.
 */
#include "session/pausechat.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/draw.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "link/link.h"
#include "session/controls.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/pal.h"
#include "services/fefont.h"
#include "services/lang.h"

namespace kova {

CHATSTATE chatstate;

namespace {

constexpr int32_t CHAT_MAXCHARS = CHAT_LINESIZE - 1; // 79
constexpr int32_t CHAT_WORDLIMIT = 75;

void chatstandinkeyboard() { purgekey(); }

int32_t chatwidth(const char* text) { return chathooks.width(text ? text : ""); }

// The name of a machine in play: its player's name from the link's records,
// cut to its field; a machine without a record is named by its number.
struct CHATNAMEFIND {
    int32_t id;
    char* out;
    size_t size;
    bool found;
};

// Callback run over the connected machines; the first record with the wanted id and a non-empty
// name wins. The copy stops at the field's size as well as at a zero, so a name that fills its
// field needs no terminator. An empty name leaves found false, and the caller falls back to the
// number.
void chatnamecheck(MACHINE* m, void* data)
{
    CHATNAMEFIND* f = static_cast<CHATNAMEFIND*>(data);
    if (f->found || m->id != f->id)
        return;
    size_t n = 0;
    while (n + 1 < f->size && n < sizeof m->player.name && m->player.name[n])
        n++;
    std::memcpy(f->out, m->player.name, n);
    f->out[n] = 0;
    f->found = n > 0;
}


// A line of the log or the input: bounded copy.
void chatsetline(char* line, const char* text, size_t n)
{
    if (n > size_t(CHAT_MAXCHARS))
        n = size_t(CHAT_MAXCHARS);
    std::memcpy(line, text, n);
    line[n] = 0;
}

bool chatblank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

void chatclearinput()
{
    CHATSTATE& c = chatstate;
    std::memset(c.input, 0, sizeof c.input);
    c.cursor = 0;
    c.line = 0;
    c.lastline = 0;
}

} // namespace

// The values are positional and must follow the field order of CHATHOOKS. PAUSE_resetchathooks
// repeats the same list, so a change here belongs there too.
CHATHOOKS chathooks = {testkey,           textpixels,     chatstandinkeyboard, chatstandinkeyboard,
                       LINK_receiveblock, LINK_sendblock, LINK_getownid,       LINK_getactivemask};
KOVA_HOOKTABLE(CHATHOOKS, chathooks, testkey, width, FE_removekeyboard, FE_installkeyboard, LINK_receiveblock,
    LINK_sendblock, LINK_getownid, LINK_getactivemask)

const char* (*PAUSE_matchname)(int32_t machine) = nullptr;

void PAUSE_chatname(int32_t machine, char* out, int32_t size)
{
    if (!out || size <= 0)
        return;
    CHATNAMEFIND f{machine, out, size_t(size), false};
    // A name from the match table wins over the link's records; a null or empty one falls through
    // to them. The last resort is the id plus one, so machine 0 shows as "1".
    if (const char* kept = PAUSE_matchname ? PAUSE_matchname(machine) : nullptr; kept && *kept) {
        std::snprintf(out, size_t(size), "%s", kept);
        return;
    }
    LINK_eachconnected(chatnamecheck, &f);
    if (!f.found)
        std::snprintf(out, size_t(size), "%d", int(machine + 1));
}

void PAUSE_resetchathooks()
{
    chathooks = {testkey,           textpixels,     chatstandinkeyboard, chatstandinkeyboard,
                 LINK_receiveblock, LINK_sendblock, LINK_getownid,       LINK_getactivemask};
}

// Leaves startcount and lastkey as they were; PAUSE_chatinit sets startcount after this call.
void PAUSE_resetchat(int32_t width)
{
    CHATSTATE& c = chatstate;
    std::memset(c.log, 0, sizeof c.log);
    chatclearinput();
    c.wrapwidth = width;
}

int32_t PAUSE_addchatmessage(const char* text)
{
    // Lines are built aside first, so the log scrolls once by the final count. With room for 20
    // characters, "2: abcdefghijklmnopqrstuvwxyz" overflows at its 21st: the blank at index 2
    // gives the line "2:" and 18 letters are carried on. At 21 letters there is no blank, so 20
    // are stored and "u" starts the next line. Text beyond ten lines is dropped.
    CHATSTATE& c = chatstate;
    char lines[CHAT_LOGLINES][CHAT_LINESIZE];
    int32_t count = 0;
    char current[CHAT_LINESIZE];
    size_t length = 0;
    for (const char* p = text; *p && count < CHAT_LOGLINES; ++p) {
        current[length++] = *p;
        current[length] = 0;
        bool full = length >= size_t(CHAT_MAXCHARS);
        bool wide = chatwidth(current) > c.wrapwidth;
        if (!full && !wide)
            continue;
        const char* space = std::strrchr(current, ' ');
        if (space) {
            // The break goes after the last blank, which is dropped.
            size_t cut = size_t(space - current);
            chatsetline(lines[count++], current, cut);
            size_t rest = length - cut - 1;
            std::memmove(current, space + 1, rest);
            length = rest;
        } else if (wide && length > 1) {
            // A word wider than the line: the overflowing character starts
            // the next one.
            chatsetline(lines[count++], current, length - 1);
            current[0] = *p;
            length = 1;
        } else {
            // Either 79 characters without a blank, or a single character wider than the line.
            // Storing it whole empties the buffer, so the loop moves on.
            chatsetline(lines[count++], current, length);
            length = 0;
        }
        current[length] = 0;
    }
    if (length > 0 && count < CHAT_LOGLINES)
        chatsetline(lines[count++], current, length);
    if (count == 0)
        return 0;
    // The log scrolls up by the new lines, which fill its bottom.
    std::memmove(c.log[0], c.log[count], size_t(CHAT_LOGLINES - count) * CHAT_LINESIZE);
    std::memcpy(c.log[CHAT_LOGLINES - count], lines[0], size_t(count) * CHAT_LINESIZE);
    return count;
}

int32_t PAUSE_receivechat()
{
    // The buffer is cleared before each receive, so a block shorter than
    // the buffer always ends in zeros.
    uint8_t block[LINK_BLOCKSIZE] = {};
    if (!chathooks.LINK_receiveblock(0, block))
        return -1;
    int32_t kind = block[0];
    if (kind != CHAT_BLOCKKIND)
        return kind;
    // The sender's id comes from the peer: only a machine in play, and a
    // text that ends inside the block.
    int32_t sender = block[1];
    // The range test comes first and keeps the shift within the mask. With mask 0x03, sender 2
    // tests bit 4 and is ignored. The kind is still returned, since the block has been taken.
    if (sender >= LINK_MACHINES || !(chathooks.LINK_getactivemask() & (1 << sender)))
        return kind;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(block + 2, 0, sizeof block - 2));
    if (!end)
        return kind;
    char name[64];
    PAUSE_chatname(sender, name, int32_t(sizeof name));
    char message[sizeof name + LINK_BLOCKSIZE + 4];
    std::snprintf(message, sizeof message, "%s: %s", name, reinterpret_cast<const char*>(block + 2));
    PAUSE_addchatmessage(message);
    return kind;
}

void PAUSE_typechat()
{
    CHATSTATE& c = chatstate;
    int32_t key = chathooks.testkey();
    // Ignored reads still record the key, so one held past the end of the count is not typed until
    // it has been let go.
    if (c.startcount > 0) {
        c.startcount--;
        c.lastkey = key;
        return;
    }
    // A key counts only when it differs from the previous read, and a read of 0 rearms it: a, a,
    // a, 0, a, b types "aab".
    if (key == 0 || key == c.lastkey) {
        c.lastkey = key;
        return;
    }
    c.lastkey = key;
    int32_t ch = LANG_keytochar(key);
    char* line = c.input[c.line];
    c.cursor = int32_t(std::strlen(line));
    if (ch == 8 || key == 0x4B00) {
        if (c.cursor > 0) {
            // Editing is at the end of the line only, as the cursor is recomputed from its length
            // on each new key. On an empty second line the same key returns to the end of the
            // first.
            line[--c.cursor] = 0;
        } else if (c.line == 1) {
            c.line = 0;
            c.lastline = 0;
            c.cursor = int32_t(std::strlen(c.input[0]));
        }
        return;
    }
    if (ch == 13) {
        uint8_t block[LINK_BLOCKSIZE] = {};
        block[0] = CHAT_BLOCKKIND;
        block[1] = uint8_t(chathooks.LINK_getownid());
        char* text = reinterpret_cast<char*>(block + 2);
        // The two lines are joined by a blank even when the second is empty, so "hello there" goes
        // out with a trailing blank. The length sent counts the two header bytes and the
        // terminator: 2 + 12 + 1 = 15. Nothing is added to the log here; that happens when a block
        // is received.
        std::snprintf(text, sizeof block - 2, "%s %s", c.input[0], c.input[1]);
        if (!chatblank(text))
            chathooks.LINK_sendblock(0, block, int32_t(2 + std::strlen(text) + 1));
        chatclearinput();
        return;
    }
    if (ch == 27) {
        CONTROLS_requestescape();
        return;
    }
    if (LANG_asciikey(key) <= 0 || ch <= 0 || ch > 255)
        return;
    char glyph[2] = {char(ch), 0};
    if (chatwidth(glyph) <= 0)
        return;
    // The width is measured before the new key is added, so a line may end one character over.
    // With room for ten, "one two thr" is accepted at eleven; the next "e" moves "thr" down and
    // makes it "thre", leaving "one two" above.
    if (c.cursor >= CHAT_MAXCHARS || chatwidth(line) > c.wrapwidth) {
        if (c.line == 1)
            return; // the second line is full: the key is ignored
        char* next = c.input[1];
        next[0] = 0;
        char* space = std::strrchr(line, ' ');
        // A line ending in a blank gives length 0: nothing moves and the key starts the second
        // line alone. The same happens with no blank, or with a last word of 75 characters or
        // more.
        size_t wordlength = space ? std::strlen(space + 1) : 0;
        if (space && wordlength > 0 && wordlength < size_t(CHAT_WORDLIMIT)) {
            // The last word moves down and the key follows it.
            chatsetline(next, space + 1, wordlength);
            *space = 0;
        }
        size_t n = std::strlen(next);
        next[n] = char(ch);
        next[n + 1] = 0;
        c.line = 1;
        c.lastline = 1;
        c.cursor = int32_t(n + 1);
        return;
    }
    line[c.cursor++] = char(ch);
    line[c.cursor] = 0;
}

int32_t PAUSE_chatlastkey() { return chatstate.lastkey; }

const char* PAUSE_chatline(int32_t n)
{
    if (n >= 0 && n < CHAT_LOGLINES)
        return chatstate.log[n];
    if (n >= CHAT_LOGLINES && n < CHAT_LOGLINES + CHAT_INPUTLINES)
        return chatstate.input[n - CHAT_LOGLINES];
    return "";
}

int32_t PAUSE_chatinputline() { return chatstate.line; }

void PAUSE_chatinit()
{
    CHATSTATE& c = chatstate;
    MENU_reset(nullptr, 0, 0, 4);
    PAUSE_addtitle(LANG_text(202));
    // Paired with FE_installkeyboard in PAUSE_chattick, which runs when the owner leaves the
    // screen.
    chathooks.FE_removekeyboard();
    c.boxx = 50, c.boxy = 80, c.boxw = 540, c.boxh = 315;
    c.logx = 60, c.logy = 90, c.logw = 520, c.logh = 230;
    c.inputx = 60, c.inputy = 330, c.inputw = 520, c.inputh = 55;
    c.textx = 66;
    c.lineheight = 20;
    PAUSE_resetchat(500);
    c.startcount = 25;
    static const uint8_t white[3] = {255, 255, 255};
    c.cursorcolour = int32_t(PAL_nearest(white, 36));
    pausehooks.INPUT_setmenukeys(1);
}

void PAUSE_chattick()
{
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont); // the wrap measures in the screen's font
    PAUSE_receivechat();
    PAUSE_typechat();
    // Blocks and keys are handled from the first tick, but the leave key is not looked at until
    // the menu has settled.
    if (pausestate.menuticks < PAUSE_SETTLETICKS)
        return;
    int32_t machine = -1;
    if (pausehooks.INPUT_testmenukey(2, &machine) && machine == pausestate.owner) {
        menuhooks.AUDIO_playsfx(MENU_SFXPRESS);
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
        pausehooks.INPUT_setmenukeys(3);
        chathooks.FE_installkeyboard();
    }
}

void PAUSE_chatdraw()
{
    const CHATSTATE& c = chatstate;
    zonerect(c.boxx, c.boxy, c.boxw, c.boxh);
    MENU_framebox(c.boxx, c.boxy, c.boxw, c.boxh, 1);
    MENU_fillbox(c.logx, c.logy, c.logw, c.logh);
    MENU_fillbox(c.inputx, c.inputy, c.inputw, c.inputh);
    if (pauseart.listfont)
        FEFONT_set_font(pauseart.listfont);
    FEFONT_set_colour(0);
    for (int32_t n = 0; n < CHAT_LOGLINES; n++)
        fortextxy(c.log[n], c.textx, c.logy + c.lineheight * n);
    for (int32_t n = 0; n < CHAT_INPUTLINES; n++)
        fortextxy(c.input[n], c.textx, c.inputy + c.lineheight * n);
    // The cursor bar sits 20 pixels below the top of the line being typed, just after its text: on
    // the second line, 330 + 20 + 20 = 370.
    const int32_t liney = c.inputy + c.lineheight * c.line;
    drawrect(c.textx + textpixels(c.input[c.line]), liney + 20, 6, 3, uint32_t(c.cursorcolour));
    MENU_draw();
}

void PAUSE_resetchatstate()
{
    // Clears the layout and wrap width too, but leaves chathooks alone; PAUSE_resetchathooks
    // restores those.
    chatstate = CHATSTATE{};
    PAUSE_matchname = nullptr;
}

} // namespace kova
