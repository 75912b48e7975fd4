/*
 * Runs the lobby and the link between real processes on one machine. The test that starts a run
 * spawns this program again for a single named test and hands it the RUN through KOVA_LINKPEER;
 * the tests meant for such a child skip when that is unset. Both ends then go through matching
 * steps: open, host or join, player table, sync. In the lockstep run they also play, each child
 * leaves a digest of its frames in the shared folder, and the host compares them with its own.
 */
#include "link/lobby.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/linkpeer.h"
#include "link/modemcfg.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/realmode.h"
#include "testkit/machine.h"

namespace kova {
namespace {

constexpr const char* GROUP = "239.255.75.97";

// What one run shares with its other machines (through KOVA_LINKPEER):
// the group's port, the frames to exchange, the machines, the results' folder.
struct RUN {
    int port = 0;
    int frames = 0;
    int machines = 0;
    std::string dir;
    std::string setting() const
    {
        // The folder goes last and may be empty, as in the vanishing run: parse then reads three
        // numbers and leaves dir empty. %s stops at white space, so the folder's name must hold
        // none.
        return std::to_string(port) + " " + std::to_string(frames) + " " + std::to_string(machines) + " " + dir;
    }
    static RUN parse(const char* s)
    {
        RUN r;
        char d[512] = {};
        std::sscanf(s, "%d %d %d %511s", &r.port, &r.frames, &r.machines, d);
        r.dir = d;
        return r;
    }
};

int envint(const char* name, int fallback, int low, int high)
{
    // atoi turns text that is no number into 0, which the limits then lift to low.
    // KOVA_LINKMACHINES=12 gives 8, and 1 gives 2.
    const char* v = std::getenv(name);
    int n = v ? std::atoi(v) : fallback;
    return n < low ? low : n > high ? high : n;
}

// A machine's input for a frame: every machine can check every other's.
void inputfor(int machine, int frame, uint8_t* input)
{
    // Machine 2 at frame 300 sends 2, 0x2C, 1, 0x66 and 0x5A: 300 is 0x12C, and 74 ^ 300 is 0x166,
    // cut to its low byte.
    input[0] = uint8_t(machine);
    input[1] = uint8_t(frame);
    input[2] = uint8_t(frame >> 8);
    input[3] = uint8_t(machine * 37 ^ frame);
    input[4] = 0x5A;
}

// The tests of several real processes run when KOVA_LINKNET is set: the CI
// script runs them in a step of their own, with the machine to themselves, as
// their lobby windows are timed.
bool lobbynetallowed()
{
    const char* v = std::getenv("KOVA_LINKNET");
    // Set but empty, or 0, counts as not set.
    return v && *v && std::strcmp(v, "0") != 0;
}

struct LobbyNet : testing::Test {
    // Not a SetUp, as the port is known only once the test has its RUN.
    void machine(int port)
    {
        TESTKIT_restartmachine();
        ipx_configure("127.0.0.1", GROUP, port);
        netproviderreset();
        inittimer(500); // five times the game's clock: the link's waits pass five times as fast
        // Code that counts in timerhz still reckons with 100 ticks a second while 500 pass, so the
        // 20000 ticks the tests allow are 40 seconds.
        timerhz = 100;
        ticks = 0;
        libticks = 0;
        LINK_resethooks();
        ASSERT_EQ(LINK_init(), 1);
        ASSERT_EQ(LOBBY_gamecount(), 1);
        platform_startinterrupts();
        MODEMCFG_setselection(LINK_NETWORK);
    }
    // gtest runs this after a skipped test too, where machine() was not called.
    void TearDown() override
    {
        LINK_shutdown();
        platform_stopinterrupts();
        runexitlist();
        ipx_reset();
    }
    // Exchange the frames in lockstep; every frame must hold every machine's input for it.
    // The result is a digest of all frames, the same on every machine.
    uint64_t play(int frames)
    {
        // Sending runs ahead of receiving until the link is backlogged, so sent and got are
        // counted apart; got is also the number the next frame must have.
        int me = LINK_getownid();
        int sent = 0, got = 0;
        uint64_t digest = 1469598103934665603ull;
        uint8_t input[5], message[46];
        uint32_t start = ticks;
        // A stalled link ends the loop after 60000 ticks, two minutes, and the check of got then
        // fails instead of hanging.
        while (got < frames && ticks - start < 60000) {
            bool idle = true;
            if (sent < frames && !LINK_isbacklogged()) {
                inputfor(me, sent, input);
                // A refused input leaves sent as it is, and the same frame is tried again in the
                // next round.
                if (LINK_sendinput(input))
                    sent++;
                idle = false;
            }
            while (int32_t k = LINK_receive(message)) {
                idle = false;
                if (k != LINK_FRAME)
                    continue;
                // Inputs of 5 bytes start at byte 2, so machine 3's is at 17 to 21, and eight of
                // them end where the mask begins.
                uint32_t mask = getle16(message + 42); // the master's machines
                EXPECT_EQ(std::popcount(mask), LINK_getmachinecount());
                for (int m = 0; m < LINK_MACHINES; m++) {
                    if (!(mask & (1u << m)))
                        continue;
                    inputfor(m, got, input);
                    EXPECT_EQ(std::memcmp(message + 2 + 5 * m, input, 5), 0) << "frame " << got << " machine " << m;
                }
                // Each step xors and then multiplies, so the order of bytes and frames counts too.
                // Byte 0 and the mask stay out.
                for (int i = 1; i < 42; i++)
                    digest = (digest ^ message[i]) * 1099511628211ull;
                got++;
            }
            if (idle)
                timedwait(1);
        }
        EXPECT_EQ(got, frames);
        return digest;
    }
};

TEST_F(LobbyNet, MachinesHostListJoinAndPlayInLockstep)
{
    if (!lobbynetallowed())
        GTEST_SKIP() << "several processes on the network: run with KOVA_LINKNET=1 (the CI runs them alone)";
    RUN run;
    // The process number spreads simultaneous runs over ports 20000 to 39999: 5000 gives 35000 %
    // 20000 = 15000, so port 35000.
    run.port = 20000 + (getpid() * 7) % 20000;
    run.frames = envint("KOVA_LINKFRAMES", 150, 1, 1000000);
    run.machines = envint("KOVA_LINKMACHINES", 4, 2, 8);
    char dir[] = "/tmp/kovalobbyXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    run.dir = dir;
    machine(run.port);
    LOBBY_setplayername("Host", "H");
    LOBBY_setgamename("Friday football");
    ASSERT_EQ(LINK_open(), 1);
    ASSERT_EQ(LOBBY_host(), 1);
    EXPECT_EQ(LINK_ismaster(), 1);
    std::vector<pid_t> others;
    for (int i = 1; i < run.machines; i++)
        others.push_back(linkpeerspawn("LobbyNet.Joiner", run.setting()));
    // Players join; each listing also connects those who did.
    uint8_t players[8 * 72] = {};
    int32_t count = 0;
    for (uint32_t start = ticks; ticks - start < 20000;) {
        count = LOBBY_listplayers(players);
        // The list counts the host, the mask only the others: with four machines, 4 names and 3
        // bits.
        if (count == run.machines && std::popcount(LINK_getconnectedmask()) == run.machines - 1)
            break;
        timedwait(10);
    }
    ASSERT_EQ(count, run.machines);
    EXPECT_STREQ(reinterpret_cast<char*>(players), "Host");
    ASSERT_EQ(LOBBY_startsession(), 1);
    EXPECT_EQ(LINK_getmachinecount(), run.machines);
    uint8_t table[LOBBY_TABLESIZE] = {};
    // Only row 0 is filled in here; a joiner passes an empty table and finds both this name and
    // its own in it.
    std::strcpy(reinterpret_cast<char*>(table), "Host");
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    // In the match from before the last sync: no frame goes without every machine's input.
    LINK_setinmatch(1);
    ASSERT_EQ(LINK_sync(), 1);
    uint64_t digest = play(run.frames);
    LINK_setinmatch(0);
    EXPECT_EQ(LINK_sync(), 1);
    // A child writes its file as its last step, so the files are read only after the children have
    // ended.
    for (pid_t p : others)
        EXPECT_EQ(linkpeerwait(p, 60), 0);
    for (int m = 1; m < run.machines; m++) {
        std::ifstream f(run.dir + "/" + std::to_string(m));
        uint64_t theirs = 0;
        f >> theirs;
        EXPECT_EQ(theirs, digest) << "machine " << m;
        // rmdir removes only an empty folder, so each file goes first.
        std::remove((run.dir + "/" + std::to_string(m)).c_str());
    }
    rmdir(dir);
    LINK_disconnect();
    EXPECT_EQ(LINK_getownid(), 0);
}

TEST_F(LobbyNet, Joiner)
{
    const char* setting = std::getenv("KOVA_LINKPEER");
    if (!setting)
        GTEST_SKIP() << "another machine of MachinesHostListJoinAndPlayInLockstep";
    RUN run = RUN::parse(setting);
    machine(run.port);
    // The process number makes the names differ, so the row under this machine's id can be told
    // from the other joiners' rows.
    std::string name = "Joiner " + std::to_string(getpid());
    LOBBY_setplayername(name.c_str(), "J");
    ASSERT_EQ(LINK_open(), 1);
    char games[32][32];
    int32_t n = 0;
    for (uint32_t start = ticks; n == 0 && ticks - start < 20000;)
        n = LOBBY_refreshgamelist(games);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(games[0], "Friday football");
    ASSERT_EQ(LOBBY_join(0), 1);
    EXPECT_EQ(LINK_ismaster(), 0);
    int me = LINK_getownid();
    EXPECT_GE(me, 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(table), "Host");
    // A row is 52 bytes of name and 20 of companion field; machine 3's starts at 216.
    EXPECT_STREQ(reinterpret_cast<char*>(table + 72 * me), name.c_str());
    ASSERT_EQ(LINK_sync(), 1);
    uint64_t digest = play(run.frames);
    EXPECT_EQ(LINK_sync(), 1);
    // The temporary stream is closed at the end of this statement, so the file is whole before the
    // process ends.
    std::ofstream(run.dir + "/" + std::to_string(me)) << digest << "\n";
}

// A master that vanishes mid-session: the joining machine's link times out,
// is no longer connected and reports the loss.
TEST_F(LobbyNet, AJoinerWhoseMasterVanishesIsToldSo)
{
    if (!lobbynetallowed())
        GTEST_SKIP() << "several processes on the network: run with KOVA_LINKNET=1 (the CI runs them alone)";
    RUN run;
    run.port = 20000 + (getpid() * 11 + 5) % 20000;
    run.machines = 2;
    // The roles are turned round: the child hosts and vanishes, and this process stays to check
    // what the link reports.
    pid_t host = linkpeerspawn("LobbyNet.VanishingHost", run.setting());
    machine(run.port);
    // Short, so that the loss shows well within the 5000 ticks allowed below.
    pkttimeout = 150;
    LOBBY_setplayername("Left behind", "J");
    ASSERT_EQ(LINK_open(), 1);
    char games[32][32];
    int32_t n = 0;
    for (uint32_t start = ticks; n == 0 && ticks - start < 20000;)
        n = LOBBY_refreshgamelist(games);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(LOBBY_join(0), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    EXPECT_EQ(LINK_sync(), 1);
    EXPECT_EQ(linkpeerwait(host, 20), 0);
    for (uint32_t start = ticks; LINK_isconnected() && ticks - start < 5000;)
        timedwait(1);
    EXPECT_EQ(LINK_isconnected(), 0);
    EXPECT_EQ(LINK_getstatus(), LINK_LOST);
    EXPECT_EQ(LINK_getactivemask(), 1);
    uint8_t message[46];
    // With the master gone, both calls must fail rather than wait for messages that cannot come.
    EXPECT_EQ(LINK_sync(), 0);
    EXPECT_EQ(LINK_receiveblock(1, message), nullptr);
}

// The _exit at the end skips TearDown and the exit handlers, so nothing closes the link; its
// status still carries failed checks to the waiting process.
TEST_F(LobbyNet, VanishingHost)
{
    const char* setting = std::getenv("KOVA_LINKPEER");
    if (!setting)
        GTEST_SKIP() << "the master of AJoinerWhoseMasterVanishesIsToldSo";
    RUN run = RUN::parse(setting);
    machine(run.port);
    LOBBY_setplayername("Host", "H");
    ASSERT_EQ(LINK_open(), 1);
    ASSERT_EQ(LOBBY_host(), 1);
    uint8_t players[8 * 72] = {};
    for (uint32_t start = ticks; ticks - start < 20000;) {
        // Mask 2 is bit 1 alone: the one joiner is connected as machine 1.
        if (LOBBY_listplayers(players) == 2 && LINK_getconnectedmask() == 2)
            break;
        timedwait(10);
    }
    ASSERT_EQ(LOBBY_startsession(), 1);
    uint8_t table[LOBBY_TABLESIZE] = {};
    ASSERT_NE(LOBBY_sendplayertable(table), nullptr);
    ASSERT_EQ(LINK_sync(), 1);
    // Gone without a word: no close, no goodbye.
    _exit(HasFailure() ? 1 : 0);
}

} // namespace
} // namespace kova
