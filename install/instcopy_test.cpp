#include "install/instcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "install/install.h"
#include "install/instdata.h"
#include "platform/dosfile.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void putfile(const fs::path& p, size_t size)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = char(i * 7 + size);
    f.write(bytes.data(), std::streamsize(size));
}

// Every file and directory below root, relative, lower case.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(lower(fs::relative(e.path(), root).generic_string()) + (e.is_directory() ? "/" : ""));
    return out;
}

// The host path of a relative path, matched without regard to case.
fs::path host(const fs::path& root, const std::string& rel)
{
    fs::path at = root;
    for (const auto& part : fs::path(rel)) {
        fs::path next = at / part;
        if (fs::is_directory(at))
            for (const auto& e : fs::directory_iterator(at))
                if (lower(e.path().filename().string()) == lower(part.string()))
                    next = e.path();
        at = next;
    }
    return at;
}

// A small disc as D: (files of every group, some the groups do not name)
// and an empty hard disk as C:.
class InstallCopy : public ::testing::Test {
protected:
    fs::path base;
    fs::path disc, hard;
    void SetUp() override
    {
        base = fs::temp_directory_path() / ("kova_instcopy_" + std::to_string(::getpid()));
        fs::remove_all(base);
        disc = base / "disc";
        hard = base / "hard";
        fs::create_directories(hard);
        putfile(disc / "DOS4GW.EXE", 600);
        putfile(disc / "KOVADOS.EXE", 500);
        putfile(disc / "INSTALL.EXE", 100);
        putfile(disc / "iart/dosinst.fsh", 100);
        putfile(disc / "modem/modem.lst", 100);
        putfile(disc / "fedata/zqxdummy.zzz", 10);
        putfile(disc / "fedata/lang000.pog", 3000);
        putfile(disc / "fedata/teams/t1.dat", 70000); // more than one piece
        putfile(disc / "feart/zqxdummy.zzz", 10);
        putfile(disc / "feart/menu.tgv", 2000);
        fs::create_directories(disc / "feart/empty/deeper");
        putfile(disc / "gameart/pitch.tgv", 1500);
        putfile(disc / "audio/audio.cfg", 50);
        putfile(disc / "audio/phrs/001.viv", 1200);
        putfile(disc / "audio/ptch/p.viv", 800);
        putfile(disc / "audio/chnt/c.viv", 900);
        putfile(disc / "audio/sfxs/s.viv", 300);
        putfile(disc / "audio/crwd/w.viv", 400);
        putfile(disc / "audio/strm/game1.asf", 400);
        dos_mapdrive(2, hard.c_str());
        dos_mapdrive(3, disc.c_str());
        INSTALL_reset();
        std::snprintf(cdpath, sizeof cdpath, "D:");
        std::snprintf(destpath, sizeof destpath, "C:\\KOVA97");
        fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 0;
        INSTCOPY_eschook = [] { return 0; };
        INSTCOPY_drawhook = nullptr;
    }
    void TearDown() override
    {
        dos_reset();
        fs::remove_all(base);
    }
    // The copy as the copy screen runs it: the failure, INSTCOPY_DONE when
    // installed.
    int install()
    {
        todrive = 2;
        int failure = -1;
        INSTCOPY_install(&failure);
        return failure;
    }
};

TEST_F(InstallCopy, EachChoiceCopiesExactlyItsLists)
{
    const std::set<std::string> needed = {
        "install.dat", "dos4gw.exe", "kovados.exe", "modem/", "modem/modem.lst",
        "fedata/", "fedata/zqxdummy.zzz", "feart/", "feart/zqxdummy.zzz"};
    const std::set<std::string> interface = {"feart/menu.tgv", "feart/empty/", "feart/empty/deeper/",
                                             "fedata/lang000.pog", "fedata/teams/", "fedata/teams/t1.dat"};
    const std::set<std::string> art = {"gameart/", "gameart/pitch.tgv"};
    const std::set<std::string> speech = {"audio/", "audio/audio.cfg", "audio/phrs/", "audio/phrs/001.viv",
                                          "audio/ptch/", "audio/ptch/p.viv", "audio/chnt/", "audio/chnt/c.viv"};
    const std::set<std::string> sfx = {"audio/", "audio/audio.cfg", "audio/sfxs/", "audio/sfxs/s.viv",
                                       "audio/crwd/", "audio/crwd/w.viv", "audio/chnt/", "audio/chnt/c.viv"};
    // Each group alone and with others; speech and effects together.
    for (int choice : {0, 5, 10, 12, 15}) {
        fs::remove_all(host(hard, "kova97"));
        fInstInterface = choice & 1;
        fInstArt = (choice >> 1) & 1;
        fInstSpeech = (choice >> 2) & 1;
        fInstSndEfx = (choice >> 3) & 1;
        int chants = 0;
        static int* counter;
        counter = &chants;
        INSTCOPY_eschook = [] {
            if (lower(pbarSrcFile).find("chnt") != std::string::npos)
                ++*counter;
            return 0;
        };
        ASSERT_EQ(install(), INSTCOPY_DONE) << choice;
        std::set<std::string> want = needed;
        for (int g = 0; g < 4; g++)
            if (choice >> g & 1)
                for (const auto& s : (g == 0 ? interface : g == 1 ? art : g == 2 ? speech : sfx))
                    want.insert(s);
        EXPECT_EQ(tree(host(hard, "kova97")), want) << choice;
        EXPECT_EQ(chants, (fInstSpeech || fInstSndEfx) ? 1 : 0) << "chants copied once";
        EXPECT_EQ(fs::file_size(host(hard, "kova97/fedata/zqxdummy.zzz")), 10u);
        std::ifstream f(host(hard, "kova97/install.dat"), std::ios::binary);
        EXPECT_EQ(f.seekg(3).get(), choice);
    }
    // The chants entry is back in the sound-effects list.
    EXPECT_STREQ(grpSndEfx[3].PathToCopy, "audio\\chnt\\*.*");
    // Copies are byte for byte, the big one in several pieces.
    std::ifstream a(disc / "fedata/teams/t1.dat", std::ios::binary), b(host(hard, "kova97/fedata/teams/t1.dat"), std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
}

TEST_F(InstallCopy, CountedInKilobytesAndClamped)
{
    // 600 bytes count 1 KB, 500 bytes 0: the two program files.
    GROUPITEM list[] = {{"dos4gw.exe", 0, 1}, {"kovados.exe", 0, 1}, {nullptr, 0, 0}};
    dos_mkdir(destpath);
    copied = 0;
    ASSERT_EQ(CopyGroup(list), INSTCOPY_DONE);
    EXPECT_EQ(copied, 1);
    list[0].PathToCopy = "kovados.exe";
    copied = 0;
    ASSERT_EQ(CopyGroup(list), INSTCOPY_DONE);
    EXPECT_EQ(copied, 0);

    struct CASE {
        int32_t copied, total, percent, bar;
    };
    const CASE cases[] = {{0, 1538, 0, 0}, {1538, 1538, 100, 500}, {769, 1538, 50, 250},
                          {3000, 1538, 100, 500}, {-5, 1538, 0, 0}, {5, 0, 0, 0}};
    for (const CASE& c : cases) {
        copied = c.copied;
        TotalKB = c.total;
        EXPECT_EQ(INSTCOPY_percent(), c.percent);
        EXPECT_EQ(INSTCOPY_barlength(), c.bar);
    }
}

TEST(InstallCopyNames, LongPathsAreShortenedToTheBuffer)
{
    char out[256];
    INSTCOPY_nameline(out, sizeof out, "<< ", "D:\\FEDATA\\LANG000.POG");
    EXPECT_STREQ(out, "<< D:\\FEDATA\\LANG000.POG");
    std::string longpath = "C:\\" + std::string(1000, 'A') + "\\END.DAT";
    INSTCOPY_nameline(out, sizeof out, ">> ", longpath.c_str());
    std::string line(out);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_EQ(line.rfind(">> C:\\AA", 0), 0u);
    EXPECT_NE(line.find("..."), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 8), "\\END.DAT");
}

TEST_F(InstallCopy, EscHeldStopsBeforeTheNextFile)
{
    fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 1;
    static int files;
    files = 0;
    // The first look comes with the empty bar, before any file.
    INSTCOPY_eschook = [] { return ++files == 8 ? 1 : 0; };
    EXPECT_EQ(install(), INSTCOPY_ABORTED);
    EXPECT_EQ(files, 8);
    // The files copied whole stay, but no options file: the game does not
    // take the stopped copy for an installation.
    EXPECT_FALSE(fs::exists(host(hard, "kova97/install.dat")));
    EXPECT_TRUE(fs::exists(host(hard, "kova97/kovados.exe")));
    size_t count = 0;
    for (const auto& e : fs::recursive_directory_iterator(host(hard, "kova97")))
        count += e.is_regular_file();
    EXPECT_EQ(count, 6u);
}

// The options file is written only after every file is whole: a failure (or
// a crash, which the batch leaves as nothing renamed) at any file leaves none.
TEST_F(InstallCopy, NoOptionsFileUntilEveryFileIsCopied)
{
    fInstInterface = fInstSpeech = 1;
    static bool seen;
    static fs::path dat;
    seen = false;
    dat = hard / "KOVA97" / "install.dat";
    // Looked for before each file: never there while the copy runs.
    INSTCOPY_eschook = [] {
        if (pbarSrcFile[0])
            seen = seen || fs::exists(dat) || fs::exists(dat.parent_path() / "INSTALL.DAT");
        return 0;
    };
    dos_injectfault(EIO, 1);
    int failure = INSTCOPY_DONE;
    EXPECT_EQ(INSTCOPY_install(&failure), 13);
    EXPECT_EQ(failure, INSTCOPY_FAILED);
    EXPECT_FALSE(fs::exists(host(hard, "kova97/install.dat")));
    dos_injectfault(0, 0);
    EXPECT_EQ(INSTCOPY_install(&failure), 12);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(fs::exists(host(hard, "kova97/install.dat")));
}

TEST_F(InstallCopy, CompletedInstallLeavesTheDestinationCurrent)
{
    todrive = 2;
    fInstArt = 1;
    int failure = -1;
    EXPECT_EQ(INSTCOPY_install(&failure), 12);
    EXPECT_EQ(failure, INSTCOPY_DONE);
    EXPECT_EQ(copied, TotalKB);
    EXPECT_EQ(INSTCOPY_percent(), 100);
    EXPECT_GT(spaceleft, 0u);
    char cwd[64];
    EXPECT_EQ(dos_getdrive(), 2);
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "KOVA97");
    // A destination where "install.dat" cannot be written (a directory
    // stands in its place) is reported, though every file was copied.
    std::snprintf(destpath, sizeof destpath, "C:\\OTHER");
    dos_mkdir(destpath);
    dos_mkdir("C:\\OTHER\\INSTALL.DAT");
    EXPECT_EQ(INSTCOPY_install(&failure), 13);
    EXPECT_EQ(failure, INSTCOPY_NODATA);
    EXPECT_TRUE(fs::exists(host(hard, "other/kovados.exe")));
}

TEST_F(InstallCopy, ReadFaultEndsTheCopy)
{
    fInstInterface = 1;
    dos_mkdir(destpath);
    TotalKB = INSTCOPY_total();
    dos_injectfault(EIO, 1);
    EXPECT_EQ(INSTCOPY_groups(), INSTCOPY_FAILED);
    // No torn file is left.
    for (const auto& e : fs::recursive_directory_iterator(hard))
        EXPECT_FALSE(e.is_regular_file() && fs::file_size(e.path()) == 0) << e.path();
}

TEST_F(InstallCopy, FullDiskEndsTheCopy)
{
    // A real small file system, where the machine allows mounting one.
    fs::path small = base / "small";
    fs::create_directories(small);
    std::string mount = "mount -t tmpfs -o size=48k tmpfs '" + small.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    dos_mapdrive(2, small.c_str());
    fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 1;
    int r = install();
    std::system(("umount '" + small.string() + "'").c_str());
    EXPECT_EQ(r, INSTCOPY_DISKFULL);
}

} // namespace
} // namespace kova
