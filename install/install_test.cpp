// The installer as a user meets it: the program started headless on the
// synthetic disc with a script of keys and clicks, captures of its screens,
// and what it leaves on the destination drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "install/install.h"
#include "install/instdest.h"
#include "install/instscreen.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<uint8_t> slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A host directory's entry by DOS name (case ignored).
fs::path dosentry(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (lower(e.path().filename().string()) == lower(name))
            return e.path();
    return {};
}

// What a list entry names on the disc: files (relative, lower case) and the
// directories a recursive copy makes.
void expected(const fs::path& disc, const GROUPITEM* list, std::set<std::string>& files, std::set<std::string>& dirs)
{
    for (; list->PathToCopy; list++) {
        std::string path = list->PathToCopy;
        size_t slash = path.rfind('\\');
        std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string pattern = path.substr(slash == std::string::npos ? 0 : slash + 1);
        fs::path host = disc;
        std::string reldir;
        for (size_t from = 0; from < dir.size();) {
            size_t end = std::min(dir.find('\\', from), dir.size());
            std::string part = dir.substr(from, end - from);
            reldir += (reldir.empty() ? "" : "/") + lower(part);
            dirs.insert(reldir);
            if (!host.empty())
                host = dosentry(host, part);
            from = end + 1;
        }
        if (host.empty())
            continue;
        dir = reldir;
        for (const auto& e : fs::directory_iterator(host)) {
            std::string name = lower(e.path().filename().string());
            std::string rel = dir.empty() ? name : lower(dir) + "/" + name;
            if (e.is_regular_file() && (pattern == "*.*" || lower(pattern) == name))
                files.insert(rel);
        }
        if (list->fRecursion)
            for (const auto& e : fs::recursive_directory_iterator(host)) {
                std::string rel = lower(dir) + "/" + lower(fs::relative(e.path(), host).generic_string());
                if (e.is_directory())
                    dirs.insert(rel);
                else if (e.is_regular_file())
                    files.insert(rel);
            }
    }
}

struct INSTALLRUN {
    int status;
    std::string output;
};

class InstallProgram : public ::testing::Test {
protected:
    fs::path root, drive, shots, installer;
    const char* disc = std::getenv("KOVA_DISC");

    void SetUp() override
    {
        // Scripted in real time (about ten seconds a run): an acceptance
        // step of its own, alone on the machine (KOVA_INSTALLE2E=1).
        if (!std::getenv("KOVA_INSTALLE2E"))
            GTEST_SKIP() << "the installer's end-to-end runs need KOVA_INSTALLE2E=1";
        // The program is built beside the disc.
        if (!disc || !fs::exists(fs::path(disc).parent_path() / "install"))
            GTEST_SKIP() << "needs the built program and the synthetic disc";
        installer = fs::path(disc).parent_path() / "install";
        fs::path base = fs::temp_directory_path();
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        root = base / ("kova_install_" + std::string(t->name()) + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(root);
        drive = root / "c";
        shots = root / "shots";
        fs::create_directories(drive);
        fs::create_directories(shots);
        if (const char* keep = std::getenv("KOVA_INSTALLSHOTS"))
            shots = keep; // where a person looks at the screens
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }

    // The program with a script (lines, "DIR" standing for the captures'
    // directory) and the environment given; its exit status and output.
    INSTALLRUN run(const std::string& script, const std::string& env, const std::string& program = "")
    {
        std::string text = script;
        for (size_t at; (at = text.find("DIR")) != std::string::npos;)
            text.replace(at, 3, shots.string());
        fs::path file = root / "script.txt";
        std::ofstream(file) << text;
        fs::path out = root / "output.txt";
        std::string command = "KOVA_VIDEO=headless KOVA_INPUT='" + file.string() + "' KOVA_DRIVE_C='" + drive.string() +
                              "' KOVA_CDROM='" + disc + "' " + env + " timeout 120 '" + installer.string() + "'";
        if (!program.empty())
            command += " '" + program + "'";
        command += " >'" + out.string() + "' 2>&1";
        int status = std::system(command.c_str());
        auto bytes = slurp(out);
        return {(status >> 8) & 0xFF, std::string(bytes.begin(), bytes.end())};
    }

    void expectpng(const std::string& name)
    {
        auto png = slurp(shots / name);
        ASSERT_GT(png.size(), 1000u) << name;
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << name;
    }
};

// Keys held a quarter of a second, as fingers do: a screen reads the last
// thing the keyboard said once a pass, and a loaded machine's pass can be
// longer than a shorter press. Each key is read once.
std::string press(const std::string& key, int after = 120, int hold = 250)
{
    return "+" + std::to_string(after) + " key " + key + " down\n+" + std::to_string(hold) + " key " + key + " up\n";
}

// A key that takes its screen away, held a second: a screen looks at the
// keyboard once a pass, and on a loaded machine a pass can outlast a short
// press (the screen waits for the key's release before the next one shows).
std::string leave(const std::string& key, int after = 120) { return press(key, after, 1000); }

TEST_F(InstallProgram, GermanInstallOfEveryGroupEndsWithStatusOneAndTheDiscFiles)
{
    // Keys wait for their screens (buttons 13 the exit, 150 the main
    // screen's pad button, 140 the sound screen's detect, 20 the first
    // group), so a slow machine loses none.
    std::string script = "0 await 13\n+300 capture DIR/de_lang0.png\n" + press("down") +
                         "+150 capture DIR/de_lang.png\n" + leave("enter") + "+0 await 150\n" +
                         "+300 capture DIR/de_main.png\n" + press("down") + leave("enter") + "+0 await 140\n" +
                         "+300 capture DIR/de_sound.png\n" + press("a") + press("enter") + press("enter", 300) +
                         "+0 await 20\n+300 capture DIR/de_dest.png\n";
    for (int value = 20; value <= 23; value++)
        script += "+80 point " + std::to_string(value) + "\n+40 button 0 down\n+150 button 0 up\n";
    script += "+200 capture DIR/de_groups.png\n" + press("enter") + "+300 capture DIR/de_confirm.png\n" +
              press("j") + "+2500 capture DIR/de_done.png\n";
    // The copy's length depends on the machine's load, and the last screen
    // forgets keys pressed while the copy ran: Space again every two seconds
    // until the program has gone.
    for (int again = 0; again < 40; again++)
        script += press("space", again ? 1900 : 120);
    INSTALLRUN r = run(script, "KOVA_SOUNDCARD=sb16 KOVA_AUDIO=none");
    ASSERT_EQ(r.status, 1) << r.output;
    for (const char* shot : {"de_lang0.png", "de_lang.png", "de_main.png", "de_sound.png", "de_dest.png",
                             "de_groups.png", "de_confirm.png", "de_done.png"})
        expectpng(shot);
    // German was chosen with one step down: the screens differ.
    EXPECT_NE(slurp(shots / "de_lang0.png"), slurp(shots / "de_lang.png"));
    EXPECT_NE(slurp(shots / "de_dest.png"), slurp(shots / "de_groups.png")); // every group toggled on

    fs::path dest = dosentry(drive, "KOVA97");
    ASSERT_FALSE(dest.empty());
    // INSTALL.DAT: German, Sound Blaster 16 detected, no pad, every group,
    // the disc in D.
    EXPECT_EQ(slurp(dosentry(dest, "install.dat")), (std::vector<uint8_t>{1, 5, 0, 15, 4}));
    std::set<std::string> files, dirs;
    for (const GROUPITEM* list : {grpNeeded, grpInterface, grpArt, grpSpeech, grpSndEfx})
        expected(disc, list, files, dirs);
    files.insert("install.dat");
    std::set<std::string> gotfiles, gotdirs;
    for (const auto& e : fs::recursive_directory_iterator(dest)) {
        std::string rel = lower(fs::relative(e.path(), dest).generic_string());
        (e.is_directory() ? gotdirs : gotfiles).insert(rel);
    }
    EXPECT_EQ(gotfiles, files);
    EXPECT_EQ(gotdirs, dirs);
    EXPECT_GT(files.size(), 100u);

    // Started again from the installed directory, the disc still current:
    // German comes preselected and the disc's art still loads; Esc twice
    // leaves with status 0.
    std::string again = "0 await 13\n+300 capture DIR/again_lang.png\n" + leave("enter") + "+0 await 150\n" +
                        press("down") + press("down") + leave("enter") + "+0 await 20\n+300 capture DIR/again_dest.png\n" +
                        leave("esc") + "+0 await 150\n" + press("esc", 300);
    INSTALLRUN second = run(again, "KOVA_SOUNDCARD=sb16 KOVA_AUDIO=none", "C:\\KOVA97\\INSTALL.EXE");
    EXPECT_EQ(second.status, 0) << second.output;
    // The highlighted row (the list's gold) is the second, Deutsch.
    std::string gold = "/usr/bin/python3 -c \"import png,sys; w,h,rows,_=png.Reader(filename=sys.argv[1]).asRGB8(); "
                       "rows=[list(r) for r in rows]; "
                       "gold=lambda y0,y1: sum(1 for y in range(y0,y1) for x in range(211,430) "
                       "if rows[y][3*x]>200 and rows[y][3*x+2]<120); "
                       "sys.exit(0 if gold(168,200)>50 and gold(123,155)==0 else 1)\" '" +
                       (shots / "again_lang.png").string() + "'";
    EXPECT_EQ(std::system(gold.c_str()), 0);
    expectpng("again_dest.png");
    // A stock PNG reader takes the captures.
    std::string check = "/usr/bin/python3 -c \"import png,sys; w,h,_,_=png.Reader(filename=sys.argv[1]).read(); "
                        "sys.exit(0 if (w,h)==(640,480) else 1)\" '" +
                        (shots / "de_done.png").string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(InstallProgram, EnglishReadmeAndSoundTestPlayTheDiscMusic)
{
    fs::path wav = root / "test.wav";
    // Each key goes once its screen shows (the awaits on the screens'
    // buttons: 13 the exit, 150 the main screen's pad button, 140 the sound
    // screen's detect; Test, 107, greyed while the music plays), so a slow
    // machine loses none.
    std::string script = "0 await 13\n+300 capture DIR/en_lang.png\n" + leave("enter", 0) + "+0 await 150\n" +
                         "+300 capture DIR/en_main.png\n" + leave("enter", 0) + "+0 await !150\n" +
                         "+500 capture DIR/en_readme.png\n" + press("pgdn", 0) + "+500 capture DIR/en_readme2.png\n" +
                         leave("q", 0) + "+0 await 150\n" + press("down", 300) + leave("enter", 0) + "+0 await 140\n" +
                         press("t", 0) + "+300 capture DIR/en_sound.png\n" + "+500 capture DIR/en_test.png\n" +
                         "+0 await !107\n+2000 key space down\n+250 key space up\n+0 await 107 space\n" + leave("esc", 400) + "+0 await 150\n" +
                         press("esc", 300);
    INSTALLRUN r = run(script, "KOVA_SOUNDCARD=sb16 KOVA_AUDIO=wav:'" + wav.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* shot :
         {"en_lang.png", "en_main.png", "en_readme.png", "en_readme2.png", "en_sound.png", "en_test.png"})
        expectpng(shot);
    EXPECT_NE(slurp(shots / "en_readme.png"), slurp(shots / "en_readme2.png")); // a page further down
    EXPECT_NE(r.output.find("SNDinit 0 drive 5"), std::string::npos) << r.output;
    // Test pressed as the screen opens, while the drive still seeks to the
    // music: the sound starts once the music is in, never with a failed
    // handle.
    size_t handle = r.output.find("handle ");
    ASSERT_NE(handle, std::string::npos) << r.output;
    EXPECT_NE(r.output[handle + 7], '-') << r.output;
    // sox measures what the card played: music, not silence.
    std::string stats = (root / "stats.txt").string();
    std::string command = "sox '" + wav.string() + "' -n stats 2>'" + stats + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto bytes = slurp(stats);
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("RMS lev dB");
    ASSERT_NE(at, std::string::npos) << text;
    double rms = std::atof(text.c_str() + text.find_first_of("-0123456789", at + 10));
    EXPECT_GT(rms, -40.0) << "the sound test played silence:\n" << text;
    EXPECT_NE(text.find("Length s"), std::string::npos) << text;
}

TEST_F(InstallProgram, ADestinationOnTheDiscIsRefusedAndTheDiscLeftAsItWas)
{
    // English, Install to Hard Drive, the path cleared and D:\KOVA97 typed.
    std::string script = "0 await 13\n" + leave("enter", 300) + "+0 await 150\n" + press("down", 500) +
                         press("down", 500) + leave("enter", 500) + "+0 await 20\n" + press("end", 300);
    for (int i = 0; i < 12; i++)
        script += press("backspace", 60);
    // A character a pass: the editor takes one key at a time.
    for (char c : std::string("D:\\KOVA97"))
        script += "+150 type " + std::string(1, c) + "\n";
    script += "+500 capture DIR/cd_typed.png\n" + press("enter") +
              "+1500 capture DIR/cd_message.png\n" + press("space", 300) + "+1000 await 150 esc\n" + press("esc", 300);
    struct stat before { };
    ASSERT_EQ(::stat(disc, &before), 0);
    INSTALLRUN r = run(script, "KOVA_SOUNDCARD=none");
    ASSERT_EQ(r.status, 0) << r.output;
    expectpng("cd_typed.png");
    expectpng("cd_message.png");
    // Nothing was made or removed on the disc, and no installation began.
    struct stat after { };
    ASSERT_EQ(::stat(disc, &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(dosentry(disc, "KOVA97").empty());
    EXPECT_TRUE(dosentry(drive, "KOVA97").empty());
    // The message box alone was drawn over the destination screen (the copy
    // screen would have replaced the whole picture).
    std::string box = "/usr/bin/python3 -c \"import png,sys; "
                      "rows=lambda f: [list(r) for r in png.Reader(filename=f).asRGB8()[2]]; "
                      "a,b=rows(sys.argv[1]),rows(sys.argv[2]); "
                      "same=all(a[y]==b[y] for y in range(480) if not (275<=y<336 or 360<=y<395)); "
                      "boxed=any(a[y]!=b[y] for y in range(280,326)); "
                      "sys.exit(0 if same and boxed else 1)\" '" +
                      (shots / "cd_typed.png").string() + "' '" + (shots / "cd_message.png").string() + "'";
    EXPECT_EQ(std::system(box.c_str()), 0);
}

TEST_F(InstallProgram, TheCrawlersWayTakesEachActionAndWatchesEachScreenToItsFailure)
{
    // The crawler's way (KOVA_CRAWL_ROUTE): the language row, the
    // destination, a group turned on and Install; the disc's reads fail
    // during the copy, or drive C: is write-protected.
    struct WAY {
        const char* fault;
        const char* route;
        std::vector<std::string> screens; // the screens settled on, in order
    };
    const WAY ways[] = {
        {"KOVA_DRIVEFAULT_D=read:1024", "d0 d2 b20 b12 ky w kenter",
         {"lang", "main", "dest", "copyask", "copying", "copyfailed"}},
        {"KOVA_DRIVEFAULT_C=protect", "d0 d2 b12 kenter", {"lang", "main", "dest", "destmessage"}},
    };
    for (const WAY& w : ways) {
        SCOPED_TRACE(w.route);
        const fs::path crawl = root / "crawl";
        fs::remove_all(crawl);
        fs::remove_all(drive);
        fs::create_directories(crawl);
        fs::create_directories(drive);
        const fs::path out = root / "crawl.txt";
        const std::string command = "cd '" + drive.string() +
                                    "' && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_DRIVE_C='" +
                                    drive.string() + "' KOVA_CDROM='" + disc + "' KOVA_SOUNDCARD=sb16 KOVA_CRAWL='" +
                                    crawl.string() + "' KOVA_CRAWL_ROUTE='" + w.route + "' " + w.fault +
                                    " timeout 60 '" + installer.string() + "' >'" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        auto bytes = slurp(crawl / "journal");
        std::istringstream journal(std::string(bytes.begin(), bytes.end()));
        std::vector<std::string> screens;
        int taken = 0;
        for (std::string line; std::getline(journal, line);) {
            if (line.rfind("S ", 0) == 0) {
                screens.push_back(line.substr(2, line.find('.') - 2));
                // Its picture kept the first time.
                EXPECT_GT(slurp(crawl / (line.substr(2, line.find(' ', 2) - 2) + ".png")).size(), 1000u) << line;
            }
            taken += line.rfind("E ", 0) == 0 ? 1 : 0;
            EXPECT_NE(line.rfind("O ", 0), 0u) << line;
            EXPECT_NE(line, "D") << "a way is no crawl's end";
        }
        // The run ends by itself once the way's last action has been taken.
        EXPECT_EQ((status >> 8) & 0xFF, 0);
        EXPECT_EQ(screens, w.screens);
        // Each action taken (a double click missed on a loaded machine again).
        std::istringstream words(w.route);
        EXPECT_GE(taken, int(std::distance(std::istream_iterator<std::string>(words),
                                           std::istream_iterator<std::string>())));
    }
}

// The screens' list keys: Up and Down wrap, the page keys go to the ends.
TEST(InstallScreens, ListKeysWrapAndJump)
{
    struct CASE {
        int32_t key;
        int row, count, want;
    } cases[] = {
        {INSTKEY_UP, 0, 6, 5},   {INSTKEY_DOWN, 5, 6, 0}, {INSTKEY_UP, 3, 7, 2},   {INSTKEY_DOWN, 0, 3, 1},
        {INSTKEY_HOME, 4, 7, 0}, {INSTKEY_PGUP, 4, 7, 0}, {INSTKEY_END, 1, 7, 6}, {INSTKEY_PGDN, 1, 3, 2},
        {'x', 2, 7, 2},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(INSTSCREEN_listkey(c.key, c.row, c.count), c.want) << c.key << " from " << c.row;
}

} // namespace
} // namespace kova
