// Every way out of the shipped programs (kovados, install, hosts/matchhost)
// ends with its status: a quit 0, a fatal abort 1, a signal 128 + the signal
// (timeout --preserve-status reports it so), with the machine's threads
// running (the interrupts, the sound pump, the input script, an open serial
// link) and never SIGABRT from a thread left joinable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/shutdown.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

class ProgramExit : public testing::Test {
protected:
    fs::path build, disc, root;
    void SetUp() override
    {
        // Real programs on a loaded machine take seconds: with the game's
        // end-to-end runs (KOVA_SHELLE2E=1) or the linked ones (KOVA_LINKNET=1).
        if (!std::getenv("KOVA_SHELLE2E") && !std::getenv("KOVA_LINKNET"))
            GTEST_SKIP() << "the programs' runs need KOVA_SHELLE2E=1";
        const char* d = std::getenv("KOVA_DISC");
        if (!d || !fs::exists(fs::path(d) / "fedata"))
            GTEST_SKIP() << "needs the synthetic disc";
        disc = d;
        build = disc.parent_path();
        for (const char* p : {"kovados", "install", "hosts/matchhost"})
            if (!fs::exists(build / p))
                GTEST_SKIP() << "needs the built programs";
        const auto* t = testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
            ("kova_programexit_" + std::string(t->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "c" / "fedata");
        // The installer's options for the game: English, no sound, the disc in D:.
        std::ofstream(root / "c" / "INSTALL.DAT", std::ios::binary).write("\0\0\0\1\4", 5);
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }
    // The program headless with the environment given, ended after the
    // seconds given by SIGTERM; its exit status (128 + signal when a signal
    // ended it) and its output.
    int run(const std::string& env, const std::string& program, const std::string& args, double seconds,
            std::string* output = nullptr)
    {
        const fs::path out = root / "output.txt";
        const std::string command = "cd '" + root.string() + "' && env KOVA_VIDEO=headless KOVA_AUDIO=none " +
            "KOVA_SOUNDCARD=none KOVA_MOUSE=none KOVA_DRIVE_C='" + (root / "c").string() + "' " + env +
            " timeout --preserve-status " + std::to_string(seconds) + " '" + (build / program).string() + "' " + args +
            " >'" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        if (output) {
            std::ifstream f(out, std::ios::binary);
            output->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    }
    std::string script(const std::string& text)
    {
        std::ofstream(root / "script.txt") << text;
        return "KOVA_INPUT='" + (root / "script.txt").string() + "'";
    }
    // A copy of the disc's folder with one file cut short.
    fs::path damagedcopy(const std::string& folder, const std::string& file)
    {
        const fs::path copy = root / "disc";
        fs::create_directories(copy);
        fs::copy(disc / folder, copy / folder, fs::copy_options::recursive);
        fs::resize_file(copy / folder / file, 64);
        return copy;
    }
};

constexpr int SIGTERMSTATUS = 128 + 15;

// A program started headless in the background, as run() starts it, for a
// test that signals it at a moment of its own choosing.
struct STARTED {
    pid_t pid = -1;
    // Its exit status as run() gives it, waiting at most the seconds given
    // (then it is killed: -1).
    int wait(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            usleep(20000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    }
};

STARTED startprogram(const fs::path& root, const std::string& env, const fs::path& program, const std::string& args)
{
    const std::string command = "cd '" + root.string() + "' && exec env KOVA_VIDEO=headless KOVA_AUDIO=none " +
        "KOVA_SOUNDCARD=none KOVA_MOUSE=none KOVA_DRIVE_C='" + (root / "c").string() + "' " + env + " '" +
        program.string() + "' " + args + " >'" + (root / "output.txt").string() + "' 2>&1";
    STARTED s;
    s.pid = fork();
    if (s.pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return s;
}

// Waits until the file is there (at most the seconds given).
bool awaitfile(const fs::path& file, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        usleep(20000);
    }
    return true;
}

// A signal ends the game by its ordinary way out, as a quit does: the trade
// sets' index that a quit writes is written, and the text report of the
// exit; the signal still ends the process.
TEST_F(ProgramExit, TheGameEndedByASignalLeavesAsAQuitDoes)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::remove(root / "c" / "fedata" / "defdbidx");
        fs::remove(root / "hooks.txt");
        fs::remove(root / "report.txt");
        STARTED game = startprogram(root,
                                    "KOVA_INPUT=/dev/null KOVA_DISC='" + disc.string() + "' KOVA_HOOKREPORT='" +
                                        (root / "hooks.txt").string() + "' KOVA_TEXTREPORT='" +
                                        (root / "report.txt").string() + "'",
                                    build / "kovados", "");
        // The start-up's hook report comes as the shell begins to run.
        ASSERT_TRUE(awaitfile(root / "hooks.txt", 60));
        usleep(300000);
        const auto sent = std::chrono::steady_clock::now();
        kill(game.pid, sig);
        EXPECT_EQ(game.wait(30), 256 + sig);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(PLATFORM_LEAVEBOUND + 2));
        EXPECT_TRUE(fs::exists(root / "c" / "fedata" / "defdbidx"));
        EXPECT_TRUE(fs::exists(root / "report.txt"));
    }
}

TEST_F(ProgramExit, TheGame)
{
    // A fatal abort as the game starts (its first disc file is missing).
    fs::create_directories(root / "nodisc");
    std::string out;
    EXPECT_EQ(run("KOVA_INPUT=/dev/null KOVA_DISC='" + (root / "nodisc").string() + "'", "kovados", "", 10, &out), 1)
        << out;
    EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
    // Killed in its opening screens, a sound card's pump and a script running.
    out.clear();
    EXPECT_EQ(run(script("60000 key esc\n") + " KOVA_SOUNDCARD=sb16 KOVA_AUDIO=wav:'" + (root / "x.wav").string() +
                      "' KOVA_DISC='" + disc.string() + "'",
                  "kovados", "", 0.7, &out),
              SIGTERMSTATUS)
        << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::exists(root / "x.wav")); // the sound so far, written whole
    EXPECT_FALSE(fs::exists(root / "x.wav.tmp"));
}

// Quit through F11 from the menus, in real time (some seven seconds).
TEST_F(ProgramExit, TheGameQuitByTheKeys)
{
    if (!std::getenv("KOVA_SHELLE2E"))
        GTEST_SKIP() << "the game's quit in real time needs KOVA_SHELLE2E=1";
    std::string keys;
    for (int t = 300; t <= 5000; t += 400)
        keys += std::to_string(t) + " key esc\n";
    for (int t = 5500; t <= 9500; t += 1000)
        keys += std::to_string(t) + " key f11\n+400 key right\n+200 key enter\n";
    std::string out;
    EXPECT_EQ(run(script(keys) + " KOVA_DISC='" + disc.string() + "'", "kovados", "", 60, &out), 0) << out;
}

TEST_F(ProgramExit, TheInstaller)
{
    const std::string esc = "300 key esc down\n+100 key esc up\n+300 key esc down\n+100 key esc up\n"
                            "+300 key esc down\n+100 key esc up\n";
    std::string out;
    EXPECT_EQ(run(script(esc) + " KOVA_CDROM='" + disc.string() + "'", "install", "", 20, &out), 0) << out;
    EXPECT_EQ(run("KOVA_INPUT=/dev/null KOVA_CDROM='" + disc.string() + "'", "install", "", 0.5, &out), SIGTERMSTATUS)
        << out;
}

TEST_F(ProgramExit, TheInstallerOnADamagedOrMissingFile)
{
    const std::string esc = "300 key esc down\n+100 key esc up\n";
    std::string out;
    // Its art damaged on the disc, or missing: a fatal abort.
    const fs::path damaged = damagedcopy("iart", "dosinst.fsh");
    EXPECT_EQ(run(script(esc) + " KOVA_CDROM='" + damaged.string() + "'", "install", "", 20, &out), 1) << out;
    EXPECT_NE(out.find("DAMAGED SHAPEFILE"), std::string::npos) << out;
    fs::remove(damaged / "iart" / "slick44.ffn");
    fs::remove(damaged / "iart" / "dosinst.fsh");
    EXPECT_EQ(run(script(esc) + " KOVA_CDROM='" + damaged.string() + "'", "install", "", 20, &out), 1) << out;
}

TEST_F(ProgramExit, TheMatchHost)
{
    const std::string d = "KOVA_DISC='" + disc.string() + "'";
    std::string out;
    EXPECT_EQ(run(d, "hosts/matchhost", "steps=30", 20, &out), 0) << out;
    // Killed during a match.
    EXPECT_EQ(run(d, "hosts/matchhost", "steps=100000", 0.5, &out), SIGTERMSTATUS) << out;
}

// The match host's drive C: (a copy of the disc in the temporary directory)
// goes with it however a signal that can be caught ends it; one left by a
// process killed outright is swept away by the next match host, and that of
// a process still there is kept.
TEST_F(ProgramExit, TheMatchHostLeavesNoDriveBehind)
{
    const fs::path temp = root / "tmp";
    fs::create_directories(temp);
    const std::string d = "TMPDIR='" + temp.string() + "' KOVA_DISC='" + disc.string() + "'";
    const auto drives = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temp))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        SCOPED_TRACE(sig);
        STARTED host = startprogram(root, d, build / "hosts/matchhost", "steps=100000");
        const fs::path drive = temp / ("kova_drivec_" + std::to_string(host.pid));
        ASSERT_TRUE(awaitfile(drive, 30));
        usleep(500000);
        kill(host.pid, sig);
        EXPECT_EQ(host.wait(30), 256 + sig);
        EXPECT_EQ(fs::exists(drive), sig == SIGKILL);
    }
    // A process gone (a child reaped) and one still there (this one).
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    for (const pid_t pid : {gone, ::getpid()})
        fs::create_directories(temp / ("kova_drivec_" + std::to_string(pid)) / "fedata");
    std::string out;
    EXPECT_EQ(run(d, "hosts/matchhost", "steps=5", 30, &out), 0) << out;
    EXPECT_EQ(drives(), std::vector<std::string>{"kova_drivec_" + std::to_string(::getpid())});
}

// Killed while its serial link waits for the other machine.
TEST_F(ProgramExit, TheMatchHostWithItsSerialLinkOpen)
{
    std::string out;
    EXPECT_EQ(run("KOVA_DISC='" + disc.string() + "' KOVA_COM1=listen:127.0.0.1:0", "hosts/matchhost", "serial=call",
                  0.5, &out),
              SIGTERMSTATUS)
        << out;
    EXPECT_EQ(out, "");
}

// A damaged art file ends the match host with its message and status 1.
TEST_F(ProgramExit, TheMatchHostOnADamagedArtFile)
{
    const fs::path copy = root / "disc";
    fs::copy(disc, copy, fs::copy_options::recursive);
    fs::resize_file(copy / "gameart" / "flagp.POG", 100);
    std::string out;
    EXPECT_EQ(run("KOVA_DISC='" + copy.string() + "'", "hosts/matchhost", "steps=30", 20, &out), 1) << out;
    EXPECT_NE(out.find("CORRUPT PACKED FILE"), std::string::npos) << out;
    EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
}

// The other machine killed mid-match (by a signal it can catch or not, the
// calling or the answering machine): the link is lost, the match left, and
// the survivor says so, in its message and its status (3), within the
// packet layer's time-out (10 s) and the carrier's drop; never as a match
// played (with KOVA_LINKNET=1).
TEST_F(ProgramExit, TheMatchHostOnALostLink)
{
    if (!std::getenv("KOVA_LINKNET"))
        GTEST_SKIP() << "two linked processes need KOVA_LINKNET=1";
    const std::string d = "KOVA_DISC='" + disc.string() + "'";
    const struct {
        const char* dies;
        int sig;
    } cases[] = {{"answer", SIGTERM}, {"answer", SIGKILL}, {"call", SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dies) + " " + std::to_string(c.sig));
        const int port = 20000 + int((::getpid() + c.sig * 7 + c.dies[0]) % 20000);
        const bool calldies = std::string(c.dies) == "call";
        const fs::path survivorout = root / "survivor.txt";
        const std::string call = "KOVA_COM1=listen:127.0.0.1:" + std::to_string(port) + " timeout " +
            (calldies ? "-s " + std::to_string(c.sig) + " 4" : std::string("60")) + " '" +
            (build / "hosts/matchhost").string() + "' serial=call steps=100000";
        const std::string answer = "KOVA_COM1=connect:127.0.0.1:" + std::to_string(port) + " timeout " +
            (calldies ? std::string("60") : "-s " + std::to_string(c.sig) + " 4") + " '" +
            (build / "hosts/matchhost").string() + "' serial=answer steps=100000";
        const std::string env = "cd '" + root.string() + "' && env KOVA_VIDEO=headless KOVA_AUDIO=none " + d + " ";
        const std::string survivor = calldies ? answer : call;
        const std::string dying = calldies ? call : answer;
        const std::string both = "(" + env + survivor + " >'" + survivorout.string() + "' 2>&1; echo $? >'" +
            (root / "status").string() + "') & " + (calldies ? "" : "sleep 0.5; ") + "(" + env + dying +
            " >/dev/null 2>&1) & " + (calldies ? "sleep 0.5; " : "") + "wait";
        ASSERT_EQ(std::system(both.c_str()) >> 8, 0);
        std::ifstream s(root / "status");
        int status = -1;
        s >> status;
        std::ifstream f(survivorout);
        const std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 3) << out;
        EXPECT_NE(out.find(", link lost,"), std::string::npos) << out;
        fs::remove(root / "status");
    }
}

} // namespace
} // namespace kova
