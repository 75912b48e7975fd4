/*
 * Checks the message link from the outside at three depths: looped back on one machine, as a
 * network master facing a hand-driven peer, and between two processes over an emulated serial
 * cable. In the first two, one thread plays everything: a test sends, moves time on with
 * faketicks, then reads what came out. The network peer bypasses the link's own code, building
 * messages byte by byte and recording what the master sends it. In the cable tests interrupts and
 * a serial pump really run, and the second machine is another test from this file, started in a
 * child process.
 */
#include "link/link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "link/fakenet.h"
#include "link/lobby.h"
#include "link/modemcfg.h"
#include "link/linkpeer.h"
#include "platform/ipx.h"
#include "platform/serial.h"
#include "testkit/machine.h"

namespace kova {
namespace {

// Base fixture: a link that is initialised but not opened, so it loops back. The fake network must
// stand before LINK_init, and teardown goes from the top down: link, sessions, exit list, then
// ipx.
struct Link : testing::Test {
    void SetUp() override
    {
        fakenetinit();
        ipx_configure("none", nullptr, 0);
        LINK_resethooks();
        ASSERT_EQ(LINK_init(), 1);
    }
    void TearDown() override
    {
        LINK_shutdown();
        SESSION_closeall();
        runexitlist();
        ipx_reset();
    }
};

const uint8_t INPUT[5] = {1, 2, 3, 4, 5};

// LINK_receive returns the message kind, or 0 when nothing waits, and fills the buffer with
// header, value byte and payload from byte 2 on. One input gives exactly one frame, so the second
// receive in a round must find nothing.
TEST_F(Link, WithoutAConnectionInputAndCommandsComeBackToTheOneMachine)
{
    EXPECT_EQ(LINK_getactivemask(), 1);
    EXPECT_EQ(LINK_getmachinecount(), 1);
    EXPECT_EQ(LINK_ismaster(), 1);
    uint8_t got[46];
    for (int n = 0; n < 40; n++) {
        ASSERT_EQ(LINK_sendinput(INPUT), 1);
        faketicks(2);
        ASSERT_EQ(LINK_receive(got), LINK_FRAME) << n;
        EXPECT_EQ(got[1], uint8_t(n)); // the frame counter
        EXPECT_EQ(std::memcmp(got + 2, INPUT, 5), 0);
        EXPECT_EQ(LINK_receive(got), 0);
    }
    // Once the last input has come back as a frame, no count of inputs under way may be left over.
    EXPECT_EQ(LINK_outstanding(), 0);
    ASSERT_EQ(LINK_sendcommand(0xCAFEF00D), 1);
    faketicks(1);
    ASSERT_EQ(LINK_receive(got), LINK_COMMAND);
    // Commands travel low byte first, so bytes 2 to 5 hold 0D F0 FE CA.
    EXPECT_EQ(getle32(got + 2), 0xCAFEF00Du);
    EXPECT_EQ(LINK_sendblock(1, INPUT, 5), 0); // blocks need a connection
    EXPECT_EQ(LINK_sync(), 0);
}

int32_t duringflush = -1;
// Runs as a system task from inside LINK_flush, the one way to send while the flush is still going
// on in a single thread. It takes itself off the list so that it sends once.
int32_t sendduringflush(int32_t, int32_t)
{
    duringflush = LINK_sendinput(INPUT);
    delsystemtask(sendduringflush);
    return 0;
}

TEST_F(Link, InputDuringAFlushIsRefused)
{
    // -1 tells a task that never ran from one whose input was refused, which leaves 0.
    duringflush = -1;
    addsystemtask(sendduringflush, 0, 0);
    LINK_flush();
    EXPECT_EQ(duringflush, 0);
    uint8_t got[46];
    // A refused input must also leave nothing queued that would turn up as a frame later.
    faketicks(3);
    EXPECT_EQ(LINK_receive(got), 0);
}

// A peer of the link's master inside this process: a session member and its
// packet connection, which sends whatever the test gives it.
struct RAWPEER {
    SESSION session{};
    SESSIONCONN conn{};
    std::vector<std::vector<uint8_t>> got;
};
// Global because the packet callbacks and system tasks below get no pointer to the fixture. It
// therefore outlives a test, and NetLink::SetUp has to clear what the last one left.
RAWPEER raw;

// Copies the packet whole, so that tests can examine it long after this call has returned.
int32_t rawdeliver(PKTCONN*, const uint8_t* data, int32_t length)
{
    raw.got.emplace_back(data, data + length);
    return 1;
}

// Opens the peer's end while the master is busy inside a lobby call, since one thread plays both
// sides. It leaves the task list first, so it can't be entered again if opening runs system tasks.
// The delivery function, session and master's address must be set before the open; 44 is
// LINK_MESSAGESIZE.
int32_t rawopener(int32_t, int32_t)
{
    delsystemtask(rawopener);
    raw.conn.pkt.deliver = rawdeliver;
    raw.conn.session = &raw.session;
    std::memcpy(raw.conn.peer, LOBBY_session()->own.address, NETADDRESSSIZE);
    EXPECT_EQ(openpacketconnection(&raw.conn.pkt, &sessiontransport, 0, 0, 44, 4), 1);
    return 0;
}

// Builds a full-size message. The first byte packs the sender in bits 0 to 2, the kind in bits 3
// to 5 and the part in bits 6 and 7: sender 1, kind 5, part 2 gives 1 + 40 + 128 = 169. The value
// keeps its low 8 bits. The payload may hold at most 42 bytes, or the copy would run past the
// vector.
std::vector<uint8_t> message(int32_t sender, int32_t kind, int32_t part, int32_t value, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> m(44, 0);
    m[0] = uint8_t(sender | kind << 3 | part << 6);
    m[1] = uint8_t(value);
    std::copy(payload.begin(), payload.end(), m.begin() + 2);
    return m;
}

// The ticks after the send give the master time to take the message in, so callers can look at the
// result straight away.
void rawsend(const std::vector<uint8_t>& m)
{
    ASSERT_EQ(sendpacket(&raw.conn.pkt, m.data(), int32_t(m.size())), 1);
    faketicks(3);
}

// Counts what the peer has received since raw.got was last cleared, by the kind bits of the
// header.
int kindsgot(int kind)
{
    int n = 0;
    for (auto& m : raw.got)
        n += (m[0] >> 3 & 7) == kind;
    return n;
}

// Adds a hosted network game with one joined peer, leaving the tests as machine 0 with the raw
// peer as machine 1. The steps depend on each other: service, open, host, join, list, start.
struct NetLink : Link {
    void SetUp() override
    {
        Link::SetUp();
        pkttimeout = 60; // a silent peer is given up after 60 ticks
        raw.got.clear();
        raw.conn.pkt.state = 0;
        raw.conn.pkt.buffer = nullptr;
        raw.conn.pkt.connectpoll = nullptr;
        MODEMCFG_setselection(LINK_NETWORK);
        LOBBY_setplayername("Master", "M");
        ASSERT_EQ(LOBBY_gamecount(), 1);
        ASSERT_EQ(LOBBY_selectservice(0), 1);
        ASSERT_EQ(LINK_open(), 1);
        ASSERT_EQ(LOBBY_host(), 1);
        ASSERT_EQ(SESSION_open(&raw.session, &LOBBY_gameid, &fakeprovider.id, "Raw", "R"), 1);
        ASSERT_EQ(SESSION_join(&raw.session, LOBBY_session()->own.address, LOBBY_password()), 1);
        // Has to be on the task list before the lobby calls below, as the test itself can't act
        // while they run.
        addsystemtask(rawopener, 0, 0);
        uint8_t names[8 * 72] = {};
        // Player entries are 72 bytes apart, so the second name starts at byte 72.
        ASSERT_EQ(LOBBY_listplayers(names), 2);
        EXPECT_STREQ(reinterpret_cast<char*>(names), "Master");
        EXPECT_STREQ(reinterpret_cast<char*>(names + 72), "Raw");
        ASSERT_EQ(LINK_isconnected(), 1);
        ASSERT_EQ(LOBBY_startsession(), 1);
        // One bit per machine: 1 for the master plus 2 for machine 1.
        ASSERT_EQ(LINK_getactivemask(), 3);
    }
    void TearDown() override
    {
        // The peer's connection and session close before the base teardown takes away the network
        // under them.
        closepacketconnection(&raw.conn.pkt);
        SESSION_close(&raw.session);
        Link::TearDown();
    }
};

// The session's password is a setting: a game hosted under another one
// turns away a machine with the default.
TEST_F(Link, TheNetworkPasswordComesFromTheSettingWithTheOldDefault)
{
    ::unsetenv("KOVA_NETPASSWORD");
    EXPECT_STREQ(LOBBY_password(), "MOLDRA");
    ::setenv("KOVA_NETPASSWORD", "", 1);
    EXPECT_STREQ(LOBBY_password(), "MOLDRA");
    ::setenv("KOVA_NETPASSWORD", "club", 1);
    MODEMCFG_setselection(LINK_NETWORK);
    LOBBY_setplayername("Master", "M");
    ASSERT_EQ(LOBBY_selectservice(0), 1);
    ASSERT_EQ(LINK_open(), 1);
    ASSERT_EQ(LOBBY_host(), 1);
    SESSION other{};
    ASSERT_EQ(SESSION_open(&other, &LOBBY_gameid, &fakeprovider.id, "Raw", "R"), 1);
    // A refused join must leave the session usable, because the next line joins with the same one.
    EXPECT_EQ(SESSION_join(&other, LOBBY_session()->own.address, "MOLDRA"), -1); // a wrong password
    EXPECT_EQ(SESSION_join(&other, LOBBY_session()->own.address, "club"), 1);
    SESSION_close(&other);
    ::unsetenv("KOVA_NETPASSWORD");
}

// The host's say on a joining player: 1 lets anybody in.
int32_t acceptall(SESSION*, const NETPLAYER*, int32_t, int32_t) { return 1; }

// A host that stops answering partway through a listing has gone: the lobby
// lists nobody, not the players it heard before the silence (a joiner shown
// one player would be told it is alone in a game that still runs).
TEST_F(Link, AListingCutShortByASilentHostListsNobody)
{
    MODEMCFG_setselection(LINK_NETWORK);
    LOBBY_setplayername("Joiner", "J");
    ASSERT_EQ(LOBBY_gamecount(), 1);
    ASSERT_EQ(LOBBY_selectservice(0), 1);
    ASSERT_EQ(LINK_open(), 1);
    // The host falls silent after two of its three entries, after its own
    // entry, after the count: each time a game of its own.
    const struct {
        // The kind of answer to count, and how many of that kind the host still sends before it
        // goes silent.
        uint32_t code;
        int32_t sent;
    } cuts[] = {{SESSION_PLY, 2}, {SESSION_PLY, 1}, {SESSION_DEC, 1}};
    for (const auto& cut : cuts) {
        SESSION host{}, other{};
        ASSERT_EQ(SESSION_open(&host, &LOBBY_gameid, &fakeprovider.id, "Host", "H"), 1);
        ASSERT_EQ(SESSION_open(&other, &LOBBY_gameid, &fakeprovider.id, "Other", "O"), 1);
        SESSIONRECORD record{};
        std::strcpy(record.gamename, "SILENT");
        record.playerlimit = 8;
        ASSERT_EQ(SESSION_host(&host, &record, LOBBY_password(), acceptall), 1);
        ASSERT_EQ(SESSION_join(&other, host.own.address, LOBBY_password()), 1);
        char names[32][32] = {};
        ASSERT_EQ(LOBBY_refreshgamelist(names), 1);
        LOBBY_join(0);
        uint8_t table[8 * 72] = {};
        // A complete listing comes first: Host, Other and this lobby's own Joiner. It shows that
        // the 0 below comes from the silence and not from a join that failed.
        ASSERT_EQ(LOBBY_listplayers(table), 3);
        EXPECT_STREQ(reinterpret_cast<char*>(table), "Host");
        fakecutoff = {host.instance, cut.code, cut.sent};
        EXPECT_EQ(LOBBY_listplayers(table), 0) << cut.sent << " answers";
        // Both sessions must be gone before the next round, whose refresh expects to find exactly
        // one game.
        SESSION_close(&other);
        SESSION_close(&host);
    }
}

TEST_F(NetLink, InAMatchFramesWaitForEveryMachinesInput)
{
    LINK_setinmatch(1);
    uint8_t got[46];
    const uint8_t mine[5] = {9, 8, 7, 6, 5};
    for (int tick = 0; tick < 30; tick++) {
        ASSERT_EQ(LINK_sendinput(mine), 1);
        faketicks(4);
        // The master's own input alone must not make a frame, however long it has been waiting.
        EXPECT_EQ(LINK_receive(got), 0) << "a frame without machine 1's input";
        rawsend(message(1, LINK_INPUT, 0, tick, {uint8_t(tick), 1, 1, 1, 1}));
        faketicks(3);
        ASSERT_EQ(LINK_receive(got), LINK_FRAME) << tick;
        EXPECT_EQ(std::memcmp(got + 2, mine, 5), 0);
        // Inputs lie in machine order, 5 bytes each from byte 2, so machine 1's begins at 2 + 5 =
        // 7. Its first byte carries the tick number, which shows that inputs of different ticks
        // are not mixed.
        EXPECT_EQ(got[7], uint8_t(tick));
        EXPECT_EQ(getle16(got + 42), 3u); // the master's mask travels on a network
    }
    faketicks(5);
    EXPECT_EQ(kindsgot(LINK_FRAME), 30);
    // Machine 1 sees the same frames.
    int n = 0;
    for (auto& m : raw.got)
        if ((m[0] >> 3 & 7) == LINK_FRAME) {
            EXPECT_EQ(std::memcmp(m.data() + 2, mine, 5), 0);
            EXPECT_EQ(m[7], uint8_t(n++));
        }
    // A command from machine 1 reaches both machines once.
    rawsend(message(1, LINK_COMMAND, 0, 0, {0x44, 0x33, 0x22, 0x11}));
    faketicks(4);
    ASSERT_EQ(LINK_receive(got), LINK_COMMAND);
    EXPECT_EQ(getle32(got + 2), 0x11223344u);
    EXPECT_EQ(LINK_receive(got), 0);
    // The relay goes back to the sender too, which is how machine 1 gets its own command.
    EXPECT_EQ(kindsgot(LINK_COMMAND), 1);
}

TEST_F(NetLink, BlocksTravelInPartsAndBlocksToTheMasterComeBackToAll)
{
    std::vector<uint8_t> data(237);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 7);
    ASSERT_EQ(LINK_sendblock(1, data.data(), 237), 1);
    faketicks(30);
    // 237 is 5 x 42 + 27, so the last data part is not full; the length in the start message tells
    // where the data ends.
    ASSERT_EQ(raw.got.size(), 8u); // a start, six parts of 42 and an end
    EXPECT_EQ(getle16(raw.got[0].data() + 3), crc16(data.data(), 237));
    EXPECT_EQ(getle16(raw.got[0].data() + 5), 237u);
    // Machine 1's block to the master: the master takes it and sends it to all.
    raw.got.clear();
    // The payload begins at message byte 2, so the CRC at payload byte 1 and the length at 3 land
    // on message bytes 3 and 5, as in the start message checked above.
    std::vector<uint8_t> crcb = {0, 0, 0, 0, 0};
    std::vector<uint8_t> small = {10, 20, 30, 40, 50, 60};
    putle16(crcb.data() + 1, crc16(small.data(), 6));
    putle16(crcb.data() + 3, 6);
    rawsend(message(1, LINK_BLOCKMASTER, 0, 0, crcb));
    rawsend(message(1, LINK_BLOCKMASTER, 1, 0, small));
    rawsend(message(1, LINK_BLOCKMASTER, 2, 0, {}));
    uint8_t buffer[LINK_BLOCKSIZE] = {};
    // Asking for the wrong sort of block must leave the waiting one in place, since the next line
    // still has to get it.
    ASSERT_EQ(LINK_receiveblock(1, buffer), nullptr); // not a block to all
    ASSERT_EQ(LINK_receiveblock(0, buffer), buffer);
    EXPECT_EQ(std::memcmp(buffer, small.data(), 6), 0);
    faketicks(10);
    // Start, data and end come back with their kind unchanged, not turned into LINK_BLOCKALL.
    EXPECT_EQ(kindsgot(LINK_BLOCKMASTER), 3);
}

TEST_F(NetLink, AHostilePeerIsCheckedAndTheLinkGoesOn)
{
    uint8_t buffer[LINK_BLOCKSIZE];
    // Low byte first, FF 7F is 0x7FFF, far above LINK_BLOCKSIZE. The start must be turned down,
    // which leaves the data and end messages after it without a block.
    std::vector<uint8_t> startbig = {0, 0, 0, 0xFF, 0x7F}; // 32,767 bytes
    std::vector<std::vector<uint8_t>> hostile = {
        std::vector<uint8_t>{uint8_t(1 | LINK_COMMAND << 3)}, // too short
        message(1, LINK_BLOCKALL, 0, 0, startbig),
        message(1, LINK_BLOCKALL, 1, 0, {1, 2, 3}), // data of no block
        message(1, LINK_BLOCKALL, 2, 0, {}),
        message(1, LINK_FRAME, 0, 0, {1, 2, 3}), // only the master makes frames
        message(1, 7, 0, 0, {}),
        message(1, LINK_CONTROL, 0, 0, {9, 1, 0, 0, 0}),
    };
    for (auto& m : hostile)
        rawsend(m);
    // A block whose data does not match its CRC is dropped.
    std::vector<uint8_t> start = {0, 0x12, 0x34, 4, 0};
    // The length of 4 agrees with the data sent, so the CRC is the one thing that can reject this
    // block.
    rawsend(message(1, LINK_BLOCKALL, 0, 0, start));
    rawsend(message(1, LINK_BLOCKALL, 1, 0, {1, 2, 3, 4}));
    rawsend(message(1, LINK_BLOCKALL, 2, 0, {}));
    faketicks(10);
    uint8_t got[46];
    EXPECT_EQ(LINK_receive(got), 0);
    EXPECT_EQ(LINK_receiveblock(1, buffer), nullptr);
    // Bad messages are dropped one by one; they cost the peer neither its connection nor the
    // master its number.
    EXPECT_EQ(LINK_isconnected(), 1);
    EXPECT_EQ(LINK_getownid(), 0);
    // A well-formed command still goes through.
    rawsend(message(1, LINK_COMMAND, 0, 0, {1, 0, 0, 0}));
    faketicks(4);
    EXPECT_EQ(LINK_receive(got), LINK_COMMAND);
}

TEST_F(NetLink, AVanishedPeerIsClosedAndTheMasterGoesOn)
{
    // Machine 1 goes without a word.
    fakeclose(raw.session.instance);
    // SetUp put the time-out at 60 ticks, so 300 leaves ample room, and the bound keeps a peer
    // that is never given up from hanging the test.
    for (int t = 0; t < 300 && LINK_getconnectedmask() != 0; t++)
        faketicks(1);
    // The connected mask counts peers and not the machine itself, so it falls to 0 while the
    // active mask keeps the master's bit.
    EXPECT_EQ(LINK_getconnectedmask(), 0u);
    EXPECT_EQ(LINK_isconnected(), 1); // a network master keeps running
    EXPECT_EQ(LINK_getactivemask(), 1);
    EXPECT_EQ(LINK_getstatus(), 0);
    LINK_disconnect();
    EXPECT_EQ(LINK_getownid(), 0);
    EXPECT_EQ(LINK_isopen(), 0);
}

// Two machines on a TCP "null-modem cable": this program again is the other.
int popups = 0, effects = 0;
void recordpopup(const char*) { popups++; }
int32_t statusatfailure = 0;
// Counts effect 44, which the link plays when a call fails, and takes the status at that very
// moment instead of after LINK_call has returned.
int32_t recordeffect(SFX effect)
{
    effects += effect == 44;
    if (effect == 44)
        statusatfailure = LINK_getstatus();
    return 0;
}

// Fixture for one end of the cable. Tests call machine() themselves instead of having it as SetUp,
// because the child-side tests must first decide whether to skip. TearDown runs after a skip as
// well, when machine() was never called.
struct Cable : testing::Test {
    void machine()
    {
        TESTKIT_restartmachine();
        serial_attach();
        ipx_configure("none", nullptr, 0);
        netproviderreset();
        inittimer(1000);
        timerhz = 100;
        // The clock restarts at 0, so a test can compare ticks directly with a time limit.
        ticks = 0;
        libticks = 0;
        LINK_resethooks();
        popups = effects = statusatfailure = 0;
        linkhooks.OVERLAY_popup = recordpopup;
        linkhooks.AUDIO_playsfx = recordeffect;
        ASSERT_EQ(LINK_init(), 1);
        MODEMCFG_setselection(LINK_SERIAL);
        linksettings.port = 0;
        linksettings.baud = 13;
        serial_startpump();
        platform_startinterrupts();
    }
    void TearDown() override
    {
        // The link shuts down while interrupts and the pump still run; these then stop in the
        // reverse of their starting order.
        LINK_shutdown();
        platform_stopinterrupts();
        serial_stoppump();
        uartexit();
        runexitlist();
        serial_reset();
        ipx_reset();
    }
    // Frames in lockstep and a block each way; the frames must hold both machines' input.
    void play(int frames)
    {
        int me = LINK_getownid();
        int sent = 0, got = 0;
        uint8_t input[5], message[46];
        for (uint32_t start = ticks; got < frames && ticks - start < 30000;) {
            if (sent < frames && !LINK_isbacklogged()) {
                // The input names its machine and its 16-bit sequence number, so a lost, repeated
                // or swapped input shows up in the comparison below.
                uint8_t in[5] = {uint8_t(me), uint8_t(sent), uint8_t(sent >> 8), 0x33, 0x44};
                // A refused input is not counted, so the same number is tried again on the next
                // round.
                if (LINK_sendinput(in))
                    sent++;
            }
            while (int32_t k = LINK_receive(message)) {
                if (k != LINK_FRAME)
                    continue;
                for (int m = 0; m < 2; m++) {
                    uint8_t want[5] = {uint8_t(m), uint8_t(got), uint8_t(got >> 8), 0x33, 0x44};
                    std::memcpy(input, want, 5);
                    EXPECT_EQ(std::memcmp(message + 2 + 5 * m, input, 5), 0) << got << " " << m;
                }
                got++;
            }
            timedwait(1);
        }
        EXPECT_EQ(got, frames);
        std::vector<uint8_t> block(237);
        // The step differs by machine, 3 on machine 0 and 4 on machine 1: byte 2 is 6 or 8. A
        // machine that got its own block back would fail the check below.
        for (size_t i = 0; i < block.size(); i++)
            block[i] = uint8_t(i * (me + 3));
        ASSERT_EQ(LINK_sendblock(1, block.data(), 237), 1);
        uint8_t buffer[LINK_BLOCKSIZE];
        void* in = nullptr;
        for (uint32_t start = ticks; !in && ticks - start < 5000;)
            in = LINK_receiveblock(1, buffer), timedwait(1);
        ASSERT_NE(in, nullptr);
        for (size_t i = 0; i < 237; i++)
            ASSERT_EQ(buffer[i], uint8_t(i * ((1 - me) + 3))) << i;
        // Meeting here keeps one side from leaving while the other still waits for its block; the
        // answering side disconnects right after this.
        EXPECT_EQ(LINK_sync(), 1);
    }
};

TEST_F(Cable, TwoMachinesCallAnswerAndPlay)
{
    machine();
    // Port 0 lets the system pick a free one, which is read back for the child. Listening has to
    // start before the child is spawned, or it would have nothing to connect to.
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    int tcp = serial_listenport(0);
    pid_t child = linkpeerspawn("Cable.Answerer", "connect:127.0.0.1:" + std::to_string(tcp));
    ASSERT_EQ(LINK_call(), 1);
    EXPECT_EQ(popups, 2); // calling, then connected
    EXPECT_EQ(effects, 0);
    EXPECT_EQ(LINK_getownid(), 0);
    EXPECT_EQ(LINK_getactivemask(), 3);
    EXPECT_EQ(LINK_getmachinecount(), 2);
    // Header and value take 2 bytes and two machines' inputs 5 each: 2 + 2 x 5 = 12. A cable frame
    // is thus cut to the machines present instead of filling 44 bytes.
    EXPECT_EQ(LINK_packetsize(), 12);
    LINK_setinmatch(1);
    // Pairs with the LINK_sync in Answerer, so both sides enter play() together.
    ASSERT_EQ(LINK_sync(), 1);
    play(200);
    // The child's own checks reach this process through its exit code alone.
    EXPECT_EQ(linkpeerwait(child, 30), 0);
    // The other machine has gone: the link is lost.
    for (uint32_t start = ticks; LINK_isconnected() && ticks - start < 3000;)
        timedwait(1);
    EXPECT_EQ(LINK_isconnected(), 0);
    // Unlike a network master, a cable machine doesn't carry on without its peer.
    EXPECT_EQ(LINK_getstatus(), LINK_LOST);
    LINK_disconnect();
    EXPECT_EQ(LINK_getownid(), 0);
}

// Both machines chose to call: both claim machine 0, and the first step of
// the connect's synchronisation fails on the abort bit, not the time-out.
TEST_F(Cable, TwoCallersOnOneCableFailAtOnceWithTheAbortBit)
{
    machine();
    ASSERT_TRUE(serial_plug(0, "listen:127.0.0.1:0"));
    int tcp = serial_listenport(0);
    pid_t child = linkpeerspawn("Cable.SecondCaller", "connect:127.0.0.1:" + std::to_string(tcp));
    EXPECT_EQ(LINK_call(), 0);
    // At a timerhz of 100 the limit is 6000 ticks, counted from the zero that machine() set.
    EXPECT_LT(ticks, uint32_t(60 * timerhz)) << "failed by the time-out";
    EXPECT_EQ(effects, 1);
    EXPECT_NE(statusatfailure & LINK_ABORT, 0);
    EXPECT_EQ(LINK_isconnected(), 0);
    EXPECT_EQ(linkpeerwait(child, 60), 0);
}

TEST_F(Cable, SecondCaller)
{
    // Set for a spawned child, this names the wire to plug in. In an ordinary run it is absent and
    // the test skips, having no partner.
    const char* wire = std::getenv("KOVA_LINKPEER");
    if (!wire)
        GTEST_SKIP() << "the other machine of TwoCallersOnOneCableFailAtOnceWithTheAbortBit";
    machine();
    ASSERT_TRUE(serial_plug(0, wire));
    EXPECT_EQ(LINK_call(), 0);
    EXPECT_NE(statusatfailure & LINK_ABORT, 0);
    EXPECT_EQ(LINK_getownid(), 0);
}

TEST_F(Cable, Answerer)
{
    const char* wire = std::getenv("KOVA_LINKPEER");
    if (!wire)
        GTEST_SKIP() << "the other machine of TwoMachinesCallAnswerAndPlay";
    machine();
    ASSERT_TRUE(serial_plug(0, wire));
    ASSERT_EQ(LINK_answer(), 1);
    EXPECT_EQ(LINK_getownid(), 1); // the answering side is machine 1
    EXPECT_EQ(LINK_ismaster(), 0);
    // Meets the caller's LINK_sync before play(); the two sides must make the same sequence of
    // sync calls.
    ASSERT_EQ(LINK_sync(), 1);
    play(200);
    LINK_disconnect();
    EXPECT_EQ(LINK_getownid(), 0); // renumbered
}

} // namespace
} // namespace kova
