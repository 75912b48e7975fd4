// The chat: typing and its wrap, what is sent, what a received block adds
// to the log (and what it may not), on scripted keys, a fixed-width font and
// a block queue in place of the link.
#include "session/pausechat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/sys/init.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/linkpeer.h"
#include "link/modemcfg.h"
#include "link/netprov.h"
#include "link/uart.h"
#include "session/controls.h"
#include "session/hudtest.h"
#include "session/menu.h"
#include "session/pause.h"
#include "view/art.h"
#include "view/view.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/serial.h"
#include "testkit/machine.h"

namespace kova {
namespace {

std::deque<int32_t> keys;
std::deque<std::vector<uint8_t>> inbox;
std::vector<std::vector<uint8_t>> sent;
int32_t activemask = 0x03;

int32_t scriptkey()
{
    if (keys.empty())
        return 0;
    int32_t k = keys.front();
    keys.pop_front();
    return k;
}
int32_t fixedwidth(const char* text) { return int32_t(8 * std::strlen(text)); }
void* fakereceive(int32_t, void* buffer)
{
    if (inbox.empty())
        return nullptr;
    std::memcpy(buffer, inbox.front().data(), inbox.front().size());
    inbox.pop_front();
    return buffer;
}
int32_t fakesend(int32_t toall, const void* data, int32_t length)
{
    EXPECT_EQ(toall, 0);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    sent.emplace_back(d, d + length);
    return 1;
}
int32_t ownid() { return 1; }
int32_t mask() { return activemask; }

std::vector<uint8_t> chatblock(int32_t sender, const std::string& text)
{
    std::vector<uint8_t> b(2 + text.size() + 1, 0);
    b[0] = 5;
    b[1] = uint8_t(sender);
    std::memcpy(b.data() + 2, text.data(), text.size());
    return b;
}

class Chat : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys.clear();
        inbox.clear();
        sent.clear();
        activemask = 0x03;
        chathooks.testkey = scriptkey;
        chathooks.width = fixedwidth;
        chathooks.LINK_receiveblock = fakereceive;
        chathooks.LINK_sendblock = fakesend;
        chathooks.LINK_getownid = ownid;
        chathooks.LINK_getactivemask = mask;
        PAUSE_resetchat(500);
        chatstate.startcount = 0;
        chatstate.lastkey = 0;
        controls.escaperequest = 0;
    }
    // Types the text, a key a call with no key read between letters.
    void type(const std::string& text)
    {
        for (char ch : text) {
            keys.push_back(uint8_t(ch));
            PAUSE_typechat();
            PAUSE_typechat(); // the key is let go
        }
    }
    void press(int32_t key)
    {
        keys.push_back(key);
        PAUSE_typechat();
        PAUSE_typechat();
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> l;
        for (int n = 0; n < CHAT_LOGLINES; n++)
            l.push_back(PAUSE_chatline(n));
        return l;
    }
};

TEST_F(Chat, EnterSendsBothLinesAsOneBlockAndABlankMessageOnlyClears)
{
    type("hello there");
    EXPECT_STREQ(PAUSE_chatline(10), "hello there");
    press(13);
    ASSERT_EQ(sent.size(), 1u);
    std::vector<uint8_t> expect = chatblock(1, "hello there ");
    EXPECT_EQ(sent[0], expect);
    EXPECT_STREQ(PAUSE_chatline(10), "");
    // Only blanks: nothing goes, the input is cleared all the same.
    type("    ");
    press(13);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_STREQ(PAUSE_chatline(10), "");
    EXPECT_EQ(PAUSE_chatinputline(), 0);
}

TEST_F(Chat, HeldKeysDoNotRepeatAndTheFirstReadsAreIgnored)
{
    keys = {'a', 'a', 'a', 0, 'a', 'b'};
    for (int i = 0; i < 6; i++)
        PAUSE_typechat();
    EXPECT_STREQ(PAUSE_chatline(10), "aab");
    PAUSE_resetchat(500);
    chatstate.startcount = 25;
    for (int i = 0; i < 25; i++) {
        keys.push_back('x');
        PAUSE_typechat();
    }
    EXPECT_STREQ(PAUSE_chatline(10), "");
    press('y');
    EXPECT_STREQ(PAUSE_chatline(10), "y");
}

TEST_F(Chat, TypingWrapsOnceAndIgnoresKeysPastTheSecondLine)
{
    chatstate.wrapwidth = 80; // ten characters
    type("one two three");
    // At eleven characters the line is over the width: the last word moves.
    EXPECT_STREQ(PAUSE_chatline(10), "one two");
    EXPECT_STREQ(PAUSE_chatline(11), "three");
    EXPECT_EQ(PAUSE_chatinputline(), 1);
    type(" four five six");
    std::string second = PAUSE_chatline(11);
    EXPECT_EQ(second, "three four ");
    // Backspace at the start of the second line goes back to the first.
    for (size_t i = 0; i < second.size(); i++)
        press(8);
    EXPECT_EQ(PAUSE_chatinputline(), 1);
    press(0x4B00);
    EXPECT_EQ(PAUSE_chatinputline(), 0);
    press(8);
    EXPECT_STREQ(PAUSE_chatline(10), "one tw");
    // A word with no blank starts the second line with the key alone.
    PAUSE_resetchat(80);
    type("abcdefghijkl");
    EXPECT_STREQ(PAUSE_chatline(10), "abcdefghijk");
    EXPECT_STREQ(PAUSE_chatline(11), "l");
}

TEST_F(Chat, EscapeAsksTheControllersToLeave)
{
    press(27);
    EXPECT_EQ(controls.escaperequest.load(), 1);
    EXPECT_EQ(PAUSE_chatlastkey(), 0);
    keys.push_back(27);
    PAUSE_typechat();
    EXPECT_EQ(PAUSE_chatlastkey(), 27);
}

TEST_F(Chat, ReceivedMessagesAreBrokenIntoLinesAndScrollTheLog)
{
    chatstate.wrapwidth = 160; // twenty characters
    inbox.push_back(chatblock(0, "good game so far"));
    EXPECT_EQ(PAUSE_receivechat(), 5);
    std::vector<std::string> l = log();
    // "1: good game so far" is 19 characters; the name of a machine with no
    // record is its number.
    EXPECT_EQ(l[9], "1: good game so far");
    EXPECT_EQ(l[8], "");
    // A long word is broken at the character that overflows.
    inbox.push_back(chatblock(1, "abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(PAUSE_receivechat(), 5);
    l = log();
    EXPECT_EQ(l[6], "1: good game so far");
    EXPECT_EQ(l[7], "2:"); // the break goes after the last blank
    EXPECT_EQ(l[8], "abcdefghijklmnopqrst");
    EXPECT_EQ(l[9], "uvwxyz");
    // Twelve lines: only the first ten are kept, and they fill the log.
    std::string twelve;
    for (int i = 0; i < 12; i++)
        twelve += "line" + std::to_string(i) + std::string(12, 'x') + " ";
    inbox.push_back(chatblock(0, twelve));
    PAUSE_receivechat();
    l = log();
    EXPECT_EQ(l[0], "1: line0xxxxxxxxxxxx");
    EXPECT_EQ(l[1], "line1xxxxxxxxxxxx");
    EXPECT_EQ(l[9], "line9xxxxxxxxxxxx");
    // None: -1.
    EXPECT_EQ(PAUSE_receivechat(), -1);
}

// On a network the names come from the table kept at the start, by the
// sender's machine id; an id the table does not name keeps its number.
const char* keptname(int32_t machine) { return machine == 1 ? "Bo the keeper" : machine == 0 ? "" : nullptr; }

TEST_F(Chat, ANetworkGamesKeptTableNamesTheSender)
{
    chatstate.wrapwidth = 400;
    PAUSE_matchname = keptname;
    inbox.push_back(chatblock(1, "well played"));
    inbox.push_back(chatblock(0, "thanks"));
    EXPECT_EQ(PAUSE_receivechat(), 5);
    EXPECT_EQ(PAUSE_receivechat(), 5);
    char name[8];
    PAUSE_chatname(1, name, int32_t(sizeof name));
    PAUSE_matchname = nullptr;
    std::vector<std::string> l = log();
    EXPECT_EQ(l[8], "Bo the keeper: well played");
    EXPECT_EQ(l[9], "1: thanks");
    EXPECT_STREQ(name, "Bo the "); // cut to the buffer, terminated
}

TEST_F(Chat, BlocksFromNoMachineInPlayOrWithoutAnEndAddNothing)
{
    std::vector<uint8_t> full(1024, 'z');
    full[0] = 5;
    full[1] = 0;
    std::vector<uint8_t> other = chatblock(0, "hi");
    other[0] = 7;
    struct {
        const char* what;
        std::vector<uint8_t> block;
        int32_t kind;
    } cases[] = {
        {"id 8", chatblock(8, "hi"), 5},
        {"id 255", chatblock(255, "hi"), 5},
        {"id 2 not in play", chatblock(2, "hi"), 5},
        {"no end in 1024 bytes", full, 5},
        {"another kind", other, 7},
    };
    for (const auto& c : cases) {
        inbox.push_back(c.block);
        EXPECT_EQ(PAUSE_receivechat(), c.kind) << c.what;
        for (const std::string& line : log())
            EXPECT_EQ(line, "") << c.what;
    }
    // A short block after a long one: the buffer was cleared, the old bytes
    // do not run on.
    inbox.push_back(full);
    inbox.back()[1] = 9;
    PAUSE_receivechat();
    inbox.push_back(chatblock(1, "ok"));
    PAUSE_receivechat();
    EXPECT_EQ(log()[9], "2: ok");
}

int32_t keymachine = -1;
int32_t fakemenukey(int32_t command, int32_t* device)
{
    *device = keymachine;
    return command == 2 && keymachine >= 0 ? 1 : 0;
}
int32_t keyboardremoved = 0, keyboardinstalled = 0, effects43 = 0;
void removekeyboard() { keyboardremoved++; }
void installkeyboard() { keyboardinstalled++; }
int32_t playsfx(SFX effect)
{
    effects43 += effect == 43;
    return 0;
}

TEST_F(Chat, TheScreenIgnoresItsFirstKeysAndLeavesOnlyOnTheOwnersKey)
{
    PAUSE_clear();
    pausehooks.INPUT_testmenukey = fakemenukey;
    menuhooks.AUDIO_playsfx = playsfx;
    chathooks.FE_removekeyboard = removekeyboard;
    chathooks.FE_installkeyboard = installkeyboard;
    keyboardremoved = keyboardinstalled = effects43 = 0;
    // The main list stands as the current screen, so that the switch back
    // to it is the manager's no-op and only this screen's part is seen.
    pausestate.screen = PAUSESCREEN_MAINLIST;
    pausestate.owner = 1;
    PAUSE_chatinit();
    EXPECT_EQ(keyboardremoved, 1);
    EXPECT_EQ(chatstate.startcount, 25);
    EXPECT_EQ(chatstate.wrapwidth, 500);
    EXPECT_EQ(pausestandins.lastmenukeys, 1);
    chathooks.width = fixedwidth; // the screen's font is not loaded here
    // A block arrives and keys are read from the first tick; the keys of
    // the first 25 reads are dropped.
    inbox.push_back(chatblock(0, "kick-off soon"));
    for (int i = 0; i < 30; i++) {
        keys.push_back(i < 25 ? 'x' : (i % 2 ? 0 : 'k'));
        pausestate.menuticks = i;
        PAUSE_chattick();
    }
    EXPECT_STREQ(PAUSE_chatline(9), "1: kick-off soon");
    EXPECT_STREQ(PAUSE_chatline(10), "kk");
    // Another machine's open-menu key changes nothing; the owner's leaves.
    keymachine = 0;
    PAUSE_chattick();
    EXPECT_EQ(keyboardinstalled, 0);
    keymachine = 1;
    PAUSE_chattick();
    EXPECT_EQ(keyboardinstalled, 1);
    EXPECT_EQ(effects43, 1);
    EXPECT_EQ(pausestandins.lastmenukeys, 3);
    keymachine = -1;
    PAUSE_resethooks();
    MENU_resethooks();
}

// The chat screen over a match frame, in English and in German.
class ChatFrame : public HudFrame {};

TEST_F(ChatFrame, TheScreenOverAMatchFrameInTwoLanguages)
{
    const std::string bare = write(VIEWHOST_frame(1), "chat_bare");
    PAUSE_clear();
    PAUSE_resethooks();
    pauseart.listfont = ART_get(2);
    pauseart.secondfont = ART_get(3);
    PAUSE_resetchathooks();
    chathooks.testkey = scriptkey;
    chathooks.LINK_receiveblock = fakereceive;
    chathooks.LINK_getactivemask = mask;
    VIEW_hooks.PAUSE_draw = PAUSE_chatdraw;
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        PAUSE_chatinit();
        chatstate.startcount = 0;
        inbox.clear();
        inbox.push_back(chatblock(0, "Good luck and have fun!"));
        inbox.push_back(chatblock(1, language ? "Viel Gl\xfc" "ck, sch\xf6" "nes Spiel" : "You too. Last one to score buys the "
                                                                           "drinks after the match, agreed?"));
        PAUSE_chattick();
        PAUSE_chattick();
        keys.clear();
        for (char ch : std::string("See you at half time"))
            keys.push_back(uint8_t(ch)), keys.push_back(0);
        while (!keys.empty())
            PAUSE_chattick();
        pngs.push_back({write(VIEWHOST_frame(1), "chat17_lang" + std::to_string(language)), "50,80,589,394"});
        EXPECT_STREQ(PAUSE_chatline(10), "See you at half time");
    }
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), pngs.size());
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(pngs[k].first);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_GT(d[k].inside, 5000);
        EXPECT_EQ(d[k].inside, d[k].all);
    }
    PAUSE_resetchathooks();
}

// Two machines on a TCP "null-modem cable", this program again the other:
// each types a line, and each reads the other's in its log.
struct ChatCable : testing::Test {
    void machine()
    {
        TESTKIT_restartmachine();
        linkpeercablemachine();
        if (HasFatalFailure())
            return;
        PAUSE_resetchathooks();
        chathooks.testkey = scriptkey;
        chathooks.width = fixedwidth;
        PAUSE_resetchat(500);
        chatstate.startcount = 0;
        chatstate.lastkey = 0;
    }
    void TearDown() override
    {
        PAUSE_resetchathooks();
        linkpeercabledone();
    }
    // Types the line and Enter, then reads blocks until the expected lines
    // are in the log. The master reads its own line back too: reading it
    // is what relays it to the other machine.
    void talk(const std::string& line, const std::vector<std::string>& expect)
    {
        keys.clear();
        for (char ch : line)
            keys.push_back(uint8_t(ch)), keys.push_back(0);
        keys.push_back(13);
        while (!keys.empty())
            PAUSE_typechat();
        auto inlog = [](const std::string& l) {
            for (int n = 0; n < CHAT_LOGLINES; n++)
                if (l == PAUSE_chatline(n))
                    return true;
            return false;
        };
        auto all = [&] {
            for (const std::string& l : expect)
                if (!inlog(l))
                    return false;
            return true;
        };
        for (uint32_t start = ticks; !all() && ticks - start < 10000;)
            if (PAUSE_receivechat() < 0)
                timedwait(1);
        for (const std::string& l : expect)
            EXPECT_TRUE(inlog(l)) << l;
        EXPECT_EQ(LINK_sync(), 1);
    }
};

TEST_F(ChatCable, TwoMachinesExchangeLines)
{
    machine();
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    int tcp = serial_listenport(0);
    pid_t child = linkpeerspawn("ChatCable.Answerer", "connect:127.0.0.1:" + std::to_string(tcp));
    ASSERT_EQ(LINK_call(), 1);
    ASSERT_EQ(LINK_sync(), 1);
    // Machine 1 has no player record on a cable: it is named by its number.
    talk("hello from the caller", {"1: hello from the caller ", "2: hello from the answerer "});
    EXPECT_EQ(linkpeerwait(child, 30), 0);
    LINK_disconnect();
}

TEST_F(ChatCable, Answerer)
{
    const char* wire = std::getenv("KOVA_LINKPEER");
    if (!wire)
        GTEST_SKIP() << "the other machine of TwoMachinesExchangeLines";
    machine();
    ASSERT_TRUE(serial_plug(0, wire));
    ASSERT_EQ(LINK_answer(), 1);
    ASSERT_EQ(LINK_sync(), 1);
    talk("hello from the answerer", {"1: hello from the caller "});
    LINK_disconnect();
}

} // namespace
} // namespace kova
