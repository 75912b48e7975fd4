/*
 * Checks the front-end blocks at two levels. The FeLinkBlocks tests stay in one process: they
 * compare encoded bytes with hand-built ones, feed the decoders unterminated names and try options
 * at the edges of their rows. The FeLinkNet tests work in pairs: a host test spawns a second
 * process that runs Joiner or Leaver, and both sides set up a session before they swap blocks or
 * lose the link. sendall and receiveall must change together, as the receiver expects the kinds in
 * exactly the order sent.
 */
#include "frontend/felink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/fehooks.h"
#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/random.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/linkpeer.h"
#include "link/lobby.h"
#include "link/modemcfg.h"
#include "link/netprov.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/realmode.h"
#include "services/options.h"
#include "testkit/machine.h"

namespace kova {
namespace {

using BLOCK = std::vector<uint8_t>;

// Builds the expected words without putle32, so that an error there cannot hide on both sides of a
// comparison: 0x1234 becomes 34 12 00 00.
BLOCK le(std::initializer_list<uint32_t> words)
{
    BLOCK b;
    for (uint32_t w : words)
        for (int k = 0; k < 4; k++)
            b.push_back(uint8_t(w >> (8 * k)));
    return b;
}

BLOCK cat(BLOCK a, const BLOCK& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

CUSTOMTEAM sampleteam()
{
    CUSTOMTEAM t{};
    std::strcpy(t.longname, "Harbour Rovers Football Club");
    std::strcpy(t.shortname, "ROVERS");
    std::strcpy(t.mediumname, "H. Rovers");
    // Stepping by 3 makes neighbouring bytes differ, so an image shifted by one byte would not
    // compare equal. The kit bytes are then replaced, since the receiver drops a team whose kit
    // cannot be drawn.
    for (int i = 0; i < DBTEAM_SIZE; i++)
        t.team.bytes[i] = uint8_t(i * 3 + 1);
    // Kit bytes the view can draw: styles 1-20, colours 0-30.
    for (int i = DBTEAM_KIT; i < DBTEAM_KIT + 24; i++)
        t.team.bytes[i] = uint8_t(i < DBTEAM_KIT + 2 ? 1 + i % 20 : i % 31);
    for (int i = 0; i < 16; i++) {
        t.players[i] = i < 14 ? 100 + i : -1;
        t.shirts[i] = i < 14 ? uint8_t(i + 1) : 255;
    }
    t.league = 4;
    CTEAM_pointnames(t);
    return t;
}

FEMATCHOPTIONS sampleoptions()
{
    FEMATCHOPTIONS o{};
    o.indoor = 1;
    // In slot order; the first ten values all fit their rows. 0x12345678 has four different bytes
    // and would show a swapped order, and the last is -1 as a signed value, which a seed may be.
    int32_t values[13] = {1, 2, 2, 1, 4, 1, 6, 2, 1, 3, 1, 0x12345678, int32_t(0xFFFFFFFF)};
    std::memcpy(o.options, values, sizeof values);
    return o;
}

TEST(FeLinkBlocks, EachKindIsLaidOutByteForByte)
{
    uint8_t b[FELINK_CUSTOMTEAMSIZE];
    FELINK_encodesignal(b, FELINK_START);
    EXPECT_EQ(BLOCK(b, b + 5), (BLOCK{10, 0, 0, 0, 0}));
    FELINK_encodeselection(b, 1, 0x1234, 603);
    EXPECT_EQ(BLOCK(b, b + 13), cat({6}, le({1, 0x1234, 603})));
    int32_t colours[3] = {3, 19, 22};
    FELINK_encodeteamchoice(b, 2, "Harbour Rovers", colours, 1);
    BLOCK name(30, 0);
    std::memcpy(name.data(), "Harbour Rovers", 14);
    // 1 kind byte, 4 of league, 30 of name padded with zeros and 12 of colours make the 47.
    EXPECT_EQ(BLOCK(b, b + 47), cat(cat(cat({8}, le({2})), name), le({3, 19, 22})));
    FELINK_encodeteamchoice(b, 2, "Harbour Rovers", colours, 0);
    EXPECT_EQ(b[0], 7);
    FELINK_encodematchoptions(b, sampleoptions());
    EXPECT_EQ(BLOCK(b, b + 57),
              cat({11}, le({1, 1, 2, 2, 1, 4, 1, 6, 2, 1, 3, 1, 0x12345678, 0xFFFFFFFF})));
    CUSTOMTEAM t = sampleteam();
    FELINK_encodecustomteam(b, t);
    uint8_t image[CTEAM_IMAGESIZE];
    CTEAM_toimage(t, image);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(std::memcmp(b + 4, image, CTEAM_IMAGESIZE), 0);
    struct LENGTH {
        int32_t kind, length;
    };
    for (LENGTH l : {LENGTH{0, 5}, LENGTH{4, 5}, LENGTH{5, 0}, LENGTH{6, 13}, LENGTH{7, 47}, LENGTH{8, 47},
                     LENGTH{9, 237}, LENGTH{10, 5}, LENGTH{11, 57}, LENGTH{12, 0}, LENGTH{-1, 0}})
        EXPECT_EQ(FELINK_length(l.kind), l.length) << l.kind;
}

TEST(FeLinkBlocks, DecodedNamesAreTerminatedAndPointIntoTheReceiversRecord)
{
    uint8_t b[FELINK_CUSTOMTEAMSIZE];
    // Leaves no zero byte anywhere in the name field, so the end can only come from the decoder.
    std::memset(b, 'A', sizeof b);
    b[0] = 7;
    FETEAMCHOICE c;
    FELINK_decodeteamchoice(b, &c);
    EXPECT_EQ(std::strlen(c.name), 30u) << "a name filling its 30 bytes is cut there";
    FELINK_encodecustomteam(b, sampleteam());
    std::memset(b + 4, 'B', 30); // the long name without its end
    CUSTOMTEAM r{};
    FELINK_decodecustomteam(b, r);
    // The long name's field is 30 bytes and its terminator must fit inside, which leaves 29; the
    // record of a team choice has a 31st byte and keeps all 30.
    EXPECT_EQ(std::strlen(r.longname), 29u);
    EXPECT_STREQ(r.shortname, "ROVERS");
    EXPECT_EQ(r.team.longname, r.longname);
    EXPECT_EQ(r.team.shortname, r.shortname);
    EXPECT_EQ(r.team.mediumname, r.mediumname);
    EXPECT_EQ(r.players[3], 103);
}

TEST(FeLinkBlocks, MatchOptionsOutsideTheirRowsAreRefused)
{
    struct CASE {
        int32_t slot, value, ok;
    };
    // Slots: options 8-16 are 0-8, 23 is 9, 24-26 are 10-12.
    for (CASE c : {CASE{1, 3, 0}, CASE{1, 2, 1}, CASE{0, -1, 0}, CASE{6, 7, 0}, CASE{9, 4, 0}, CASE{9, 3, 1},
                   CASE{12, -1, 1}, CASE{11, int32_t(0x80000000), 1}, CASE{10, 77, 1}}) {
        // Each case changes one slot of a set that passes, so that slot alone decides the result:
        // in slot 1, 2 passes and 3 does not.
        FEMATCHOPTIONS o = sampleoptions();
        o.options[c.slot] = c.value;
        EXPECT_EQ(FELINK_checkmatchoptions(o), c.ok) << "slot " << c.slot << " value " << c.value;
    }
    FEMATCHOPTIONS o = sampleoptions();
    for (int32_t indoor : {-1, 2}) {
        o.indoor = indoor;
        EXPECT_EQ(FELINK_checkmatchoptions(o), 0);
    }
}

TEST(FeLinkBlocks, WithOneMachineNothingTravels)
{
    memtestinit();
    uint8_t buffer[LINK_BLOCKSIZE];
    EXPECT_EQ(LINK_getmachinecount(), 1);
    EXPECT_EQ(FELINK_receive(buffer), -1);
    // This test opens no link, so the sends must return before they reach it.
    FELINK_sendsignal(1);
    FELINK_sendmatchoptions();
    CUSTOMTEAM t{};
    EXPECT_EQ(FELINK_receivecustomteam(t), 0);
    EXPECT_EQ(FELINK_receivematchoptions(), 0);
}

// ---------------------------------------------------------------------------
// Two processes on the network swap every kind.

constexpr const char* GROUP = "239.255.75.98";

bool felinknetallowed()
{
    const char* v = std::getenv("KOVA_LINKNET");
    return v && *v && std::strcmp(v, "0") != 0;
}

struct FeLinkNet : testing::Test {
    // Brings this process up as a fresh machine on the given port. The test bodies call it, not
    // SetUp, so a skipped test starts no link. It resets the hooks, so a test must install its own
    // afterwards.
    void machine(int port)
    {
        TESTKIT_restartmachine();
        ipx_configure("127.0.0.1", GROUP, port);
        netproviderreset();
        inittimer(500);
        timerhz = 100;
        ticks = 0;
        libticks = 0;
        LINK_resethooks();
        FE_resethooks();
        OPTIONS_clear();
        ASSERT_EQ(LINK_init(), 1);
        ASSERT_EQ(LOBBY_gamecount(), 1);
        platform_startinterrupts();
        MODEMCFG_setselection(LINK_NETWORK);
    }
    void TearDown() override
    {
        LINK_shutdown();
        platform_stopinterrupts();
        runexitlist();
        ipx_reset();
    }
};

// What each machine sends, in order: the kinds with fixed contents, a custom
// team (after one whose kit is refused), then a stray selection and a refused
// options block before the real one.
void sendall(int32_t me)
{
    for (int32_t kind : {0, 1, 2, 3, 4})
        FELINK_sendsignal(kind);
    // The values carry the sender's number: the host sends 0, 40, 600 and the joiner 1, 41, 601,
    // so a machine that got its own block back would fail.
    FELINK_sendselection(me, 40 + me, 600 + me);
    int32_t colours[3] = {me, 5, 22};
    FELINK_sendteamchoice(me, me ? "Right Side" : "Left Side", colours, 0);
    FELINK_sendteamchoice(7, "Harbour Rovers", colours, 1);
    FELINK_sendsignal(FELINK_START);
    CUSTOMTEAM badkit = sampleteam();
    badkit.team.bytes[DBTEAM_KIT + 6] = 31; // a colour past the ramps
    FELINK_sendcustomteam(badkit);
    FELINK_sendcustomteam(sampleteam());
    FELINK_sendselection(1, 2, 3);
    uint8_t bad[FELINK_OPTIONSSIZE];
    FEMATCHOPTIONS o = sampleoptions();
    o.options[1] = 3; // skill has three choices
    FELINK_encodematchoptions(bad, o);
    // Sent straight to the link, as FELINK_sendmatchoptions builds its block from the option table
    // and this one must hold a value of the test's choosing.
    LINK_sendblock(1, bad, FELINK_OPTIONSSIZE);
    o = sampleoptions();
    INOUT_indoor = o.indoor;
    for (int k = 0; k < 10; k++)
        OPTIONS_set(k < 9 ? 8 + k : 23, o.options[k]);
    for (int k = 10; k < 13; k++)
        OPTIONS_setraw(24 + k - 10, o.options[k]);
    FELINK_sendmatchoptions();
}

void receiveall(int32_t other)
{
    uint8_t b[LINK_BLOCKSIZE];
    std::vector<int32_t> kinds;
    // Ends at the start signal, leaving the custom teams sent after it for the waiting receiver
    // below. The unsigned difference holds even when ticks wraps, and the limit turns a missing
    // block into a failed comparison, not an endless loop.
    for (uint32_t start = ticks; (kinds.empty() || kinds.back() != FELINK_START) && ticks - start < 20000;) {
        int32_t k = FELINK_receive(b);
        if (k < 0) {
            timedwait(1);
            continue;
        }
        kinds.push_back(k);
        if (k == FELINK_SELECTION) {
            int32_t side, league, team;
            FELINK_decodeselection(b, &side, &league, &team);
            EXPECT_EQ(side, other);
            EXPECT_EQ(league, 40 + other);
            EXPECT_EQ(team, 600 + other);
        } else if (k == FELINK_LEFTTEAM || k == FELINK_RIGHTTEAM) {
            FETEAMCHOICE c;
            FELINK_decodeteamchoice(b, &c);
            EXPECT_STREQ(c.name, k == FELINK_LEFTTEAM ? (other ? "Right Side" : "Left Side") : "Harbour Rovers");
            EXPECT_EQ(c.colours[0], other);
            EXPECT_EQ(c.colours[2], 22);
        }
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 2, 3, 4, 6, 7, 8, 10}));
    CUSTOMTEAM t{};
    // The team sent first, with a kit that cannot be drawn, is dropped.
    ASSERT_EQ(FELINK_receivecustomteam(t), 1);
    EXPECT_STREQ(t.longname, "Harbour Rovers Football Club");
    EXPECT_EQ(t.team.mediumname, t.mediumname);
    EXPECT_EQ(std::memcmp(t.team.bytes, sampleteam().team.bytes, DBTEAM_SIZE), 0);
    // The stray selection and the block with skill 3 are dropped.
    OPTIONS_clear();
    // The host has stored these same sample values in its own sendall, so without the clearing the
    // checks below could pass with nothing received.
    INOUT_indoor = 0;
    ASSERT_EQ(FELINK_receivematchoptions(), 1);
    EXPECT_EQ(INOUT_indoor, 1);
    EXPECT_EQ(OPTIONS_get(9), 2);
    EXPECT_EQ(OPTIONS_get(14), 6);
    EXPECT_EQ(OPTIONS_get(23), 3);
    EXPECT_EQ(OPTIONS_get(25), 0x12345678);
    EXPECT_EQ(OPTIONS_get(26), -1);
    // Copied before seeding again, which overwrites seed. Option 26 is -1, the same bits as
    // 0xFFFFFFFF, so both states must agree.
    std::array<uint32_t, 6> after = seed;
    seedrandom(0xFFFFFFFF);
    EXPECT_EQ(after, seed) << "seeded with option 26";
}

TEST_F(FeLinkNet, TwoMachinesSwapEveryKind)
{
    if (!felinknetallowed())
        GTEST_SKIP() << "two processes on the network: run with KOVA_LINKNET=1 (the CI runs them alone)";
    // Gives a port from 20000 to 39999 taken from the process number, so that runs side by side
    // seldom meet on one; process 1234 gets 20000 + 13574 = 33574. The other process is told the
    // same port.
    int port = 20000 + (getpid() * 11) % 20000;
    machine(port);
    LOBBY_setplayername("Host", "H");
    LOBBY_setgamename("Front ends");
    ASSERT_EQ(LINK_open(), 1);
    ASSERT_EQ(LOBBY_host(), 1);
    pid_t other = linkpeerspawn("FeLinkNet.Joiner", std::to_string(port));
    uint8_t players[8 * 72] = {};
    int32_t count = 0;
    for (uint32_t start = ticks; ticks - start < 20000;) {
        count = LOBBY_listplayers(players);
        // Two players listed are not enough: the mask must also show the one other machine as
        // connected before the session starts.
        if (count == 2 && std::popcount(LINK_getconnectedmask()) == 1)
            break;
        timedwait(10);
    }
    ASSERT_EQ(count, 2);
    ASSERT_EQ(LOBBY_startsession(), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    std::strcpy(reinterpret_cast<char*>(table), "Host");
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    ASSERT_EQ(LINK_sync(), 1);
    ASSERT_EQ(LINK_getmachinecount(), 2);
    // The joiner does these two in the opposite order, so one side reads what the other sends.
    sendall(0);
    receiveall(1);
    EXPECT_EQ(LINK_sync(), 1);
    EXPECT_EQ(linkpeerwait(other, 60), 0);
    LINK_disconnect();
}

int32_t linklosses = 0;
void countloss() { linklosses++; }

// The host waits for match options that never come: the other machine leaves,
// and the wait ends through the link-lost path.
TEST_F(FeLinkNet, AWaitEndsWhenThePeerLeaves)
{
    if (!felinknetallowed())
        GTEST_SKIP() << "two processes on the network: run with KOVA_LINKNET=1 (the CI runs them alone)";
    int port = 20000 + (getpid() * 13 + 5) % 20000;
    machine(port);
    LOBBY_setplayername("Host", "H");
    LOBBY_setgamename("Front ends");
    ASSERT_EQ(LINK_open(), 1);
    ASSERT_EQ(LOBBY_host(), 1);
    pid_t other = linkpeerspawn("FeLinkNet.Leaver", std::to_string(port));
    uint8_t players[8 * 72] = {};
    for (uint32_t start = ticks; ticks - start < 20000;) {
        if (LOBBY_listplayers(players) == 2 && std::popcount(LINK_getconnectedmask()) == 1)
            break;
        timedwait(10);
    }
    ASSERT_EQ(LOBBY_startsession(), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    ASSERT_EQ(LINK_sync(), 1);
    linklosses = 0;
    // Set only now because machine() resets the hooks, and after the sync so that the count covers
    // the wait alone.
    fehooks.FE_linklost = countloss;
    CUSTOMTEAM t{};
    // This wait is for a custom team, but the one for match options ends through the same
    // felinkwait.
    EXPECT_EQ(FELINK_receivecustomteam(t), 0);
    EXPECT_EQ(linklosses, 1);
    EXPECT_EQ(linkpeerwait(other, 60), 0);
    LINK_disconnect();
}

TEST_F(FeLinkNet, Leaver)
{
    const char* setting = std::getenv("KOVA_LINKPEER");
    if (!setting)
        GTEST_SKIP() << "the other machine of AWaitEndsWhenThePeerLeaves";
    machine(std::atoi(setting));
    LOBBY_setplayername("Leaver", "L");
    ASSERT_EQ(LINK_open(), 1);
    char games[32][32];
    int32_t n = 0;
    for (uint32_t start = ticks; n == 0 && ticks - start < 20000;)
        n = LOBBY_refreshgamelist(games);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(LOBBY_join(0), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    ASSERT_EQ(LINK_sync(), 1);
    // Leaves right after the sync without sending a block, which is what ends the host's wait.
    LINK_disconnect();
}

TEST_F(FeLinkNet, Joiner)
{
    // Holds the port chosen by the host test; without it this test has no partner and skips.
    const char* setting = std::getenv("KOVA_LINKPEER");
    if (!setting)
        GTEST_SKIP() << "the other machine of TwoMachinesSwapEveryKind";
    machine(std::atoi(setting));
    LOBBY_setplayername("Joiner", "J");
    ASSERT_EQ(LINK_open(), 1);
    char games[32][32];
    int32_t n = 0;
    for (uint32_t start = ticks; n == 0 && ticks - start < 20000;)
        n = LOBBY_refreshgamelist(games);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(LOBBY_join(0), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    ASSERT_EQ(LINK_sync(), 1);
    // Mirrors the host: first take everything, then send. receiveall also overwrites the options,
    // and sendall sets them again before it sends them.
    receiveall(0);
    sendall(1);
    EXPECT_EQ(LINK_sync(), 1);
}

} // namespace
} // namespace kova
