// Every way out of a program with the machine's threads running ends with the
// program's status or its signal: never with an abort because a thread was
// still joinable, nor with the exit path pulled from under the main program.
#include "platform/shutdown.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/serial.h"
#include "platform/soundcard.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

// The test's directory; the same in a death test's child (which runs the
// test again from its start), named after the parent.
fs::path tempdir()
{
    const auto* t = testing::UnitTest::GetInstance()->current_test_info();
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    fs::path d = fs::temp_directory_path() /
        ("kova_shutdown_" + std::string(t->name()) + "_" + std::to_string(child ? ::getppid() : ::getpid()));
    if (!child) {
        fs::remove_all(d);
        fs::create_directories(d);
    }
    return d;
}

// Every thread the machine has without a window: the input script's player,
// the sound card's pump (to a WAV file), the serial wires' pump (a port
// waiting for a call) and the interrupt thread at 100 Hz.
void startmachine(const fs::path& wav)
{
    std::string error;
    std::string script;
    for (int t = 100; t < 60000; t += 100)
        script += std::to_string(t) + " key a\n";
    inputscript_load(script, &error);
    inputscript_start();
    soundcard_attachkind(SOUNDCARD_SB16);
    setenv("KOVA_AUDIO", ("wav:" + wav.string()).c_str(), 1);
    soundcard_start();
    serial_plug(0, "listen:127.0.0.1:0");
    serial_startpump();
    outp(0x43, 0x36);
    outp(0x40, 11931 & 0xFF);
    outp(0x40, 11931 >> 8);
    platform_startinterrupts();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::atomic<int> exitfromhandler{-1};

void handlerexits()
{
    if (exitfromhandler >= 0)
        std::exit(exitfromhandler);
}

class Shutdown : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Without the guard (as the test programs run): the owners stop and join
// their threads when the statics go.
TEST_F(Shutdown, AnExitWithTheThreadsRunningEndsWithItsStatus)
{
    const fs::path dir = tempdir();
    for (int status : {0, 1}) {
        SCOPED_TRACE(status);
        EXPECT_EXIT(
            {
                startmachine(dir / "unguarded.wav");
                std::exit(status);
            },
            testing::ExitedWithCode(status), "");
        EXPECT_EXIT(
            {
                platform_guardexit();
                startmachine(dir / "guarded.wav");
                std::exit(status);
            },
            testing::ExitedWithCode(status), "");
    }
    // The sound written so far is a whole file.
    EXPECT_TRUE(fs::exists(dir / "guarded.wav"));
    EXPECT_FALSE(fs::exists(dir / "guarded.wav.tmp"));
    fs::remove_all(dir);
}

// An interrupt handler that ends the program (an abort in a timer callback)
// does so on the interrupt thread while the main program runs on: the status
// is the handler's, and the main program never sees the exit path.
TEST_F(Shutdown, AnExitFromAnInterruptHandlerEndsWithItsStatus)
{
    const fs::path dir = tempdir();
    EXPECT_EXIT(
        {
            platform_guardexit();
            startmachine(dir / "handler.wav");
            platform_setvect(8, {handlerexits, CODESELECTOR});
            exitfromhandler = 3;
            // The main program keeps allocating and printing meanwhile.
            for (;;) {
                std::vector<std::string> v(100, std::string(100, 'x'));
                std::fprintf(stderr, "%zu", v.size() - 100);
            }
        },
        testing::ExitedWithCode(3), "");
    fs::remove_all(dir);
}

// A signal ends the program by the signal (status 128 + signal to a shell),
// its threads stopped first: the sound file is written whole. (A main
// program that never waits: the bound ends it.)
TEST_F(Shutdown, ASignalEndsTheProgramByTheSignalWithItsFilesWhole)
{
    const fs::path dir = tempdir();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const fs::path wav = dir / ("signal" + std::to_string(sig) + ".wav");
        EXPECT_EXIT(
            {
                platform_guardexit();
                platform_setleavebound(100);
                startmachine(wav);
                kill(getpid(), sig);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            },
            testing::KilledBySignal(sig), "");
        EXPECT_TRUE(fs::exists(wav));
        EXPECT_FALSE(fs::exists(wav.string() + ".tmp"));
    }
    fs::remove_all(dir);
}

// What the way out leaves in the test's directory: a line a step.
fs::path leavelog;
void logstep(const char* step)
{
    if (FILE* f = std::fopen(leavelog.c_str(), "a")) {
        std::fprintf(f, "%s\n", step);
        std::fclose(f);
    }
}
void leavestep() { logstep("leave"); }
void exitliststep() { logstep("exit"); }
void forcedstep() { logstep("forced"); }

// A caught signal runs the program's ordinary way out from the main thread's
// next wait: its leave step, then what a quit runs at exit, in that order;
// the signal still ends the process. A main program that does not wait ends
// within the bound, with the forced-end steps only.
TEST_F(Shutdown, ASignalLeavesByTheOrdinaryWayOutWithinItsBound)
{
    const fs::path dir = tempdir();
    leavelog = dir / "steps.txt";
    const auto steps = [&] {
        std::ifstream f(leavelog);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        fs::remove(leavelog);
        return all;
    };
    for (const bool waits : {true, false}) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::to_string(sig) + (waits ? " waits" : " busy"));
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EXIT(
                {
                    platform_guardexit();
                    platform_setleavebound(300);
                    platform_setsignalleave(leavestep);
                    platform_atforcedend(forcedstep);
                    std::atexit(exitliststep);
                    startmachine(dir / "leave.wav");
                    kill(getpid(), sig);
                    for (;;) {
                        if (waits)
                            platform_idle();
                        else
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                },
                testing::KilledBySignal(sig), "");
            // Under the default bound the forced end would come only after
            // PLATFORM_LEAVEBOUND seconds: sooner shows the set bound held,
            // with room for a busy machine's slow start of the child.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(PLATFORM_LEAVEBOUND));
            EXPECT_EQ(steps(), waits ? "leave\nexit\n" : "forced\n");
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace kova
