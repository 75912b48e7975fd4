#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cdrom.h"
#include "platform/cpu.h"

namespace kova {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void spit(const fs::path& p, const std::string& s)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

class DosFile : public ::testing::Test {
protected:
    fs::path root, other;

    void SetUp() override
    {
        root = fs::temp_directory_path() / ("dosfile_c_" + std::to_string(::getpid()));
        other = fs::temp_directory_path() / ("dosfile_d_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::remove_all(other);
        fs::create_directories(root);
        fs::create_directories(other);
        dos_mapdrive(2, root.c_str());
        dos_mapdrive(3, other.c_str());
    }
    void TearDown() override
    {
        fs::remove_all(root);
        fs::remove_all(other);
    }

    std::string readall(const char* path)
    {
        int32_t h = dos_open(path, DOS_READ);
        if (h < 0)
            return "<error " + std::to_string(-h) + ">";
        std::string s(1000, '\0');
        int32_t n = dos_read(h, s.data(), uint32_t(s.size()));
        EXPECT_EQ(dos_close(h), 0);
        s.resize(size_t(std::max(n, 0)));
        return s;
    }

    std::set<std::string> find(const char* pattern, int attributes = DOSATTR_HIDDEN | DOSATTR_SYSTEM)
    {
        std::set<std::string> names;
        DOSFIND f{};
        for (int32_t r = dos_findfirst(pattern, attributes, &f); r == 0; r = dos_findnext(&f))
            names.insert(f.name);
        return names;
    }

    std::set<std::string> hostnames(const fs::path& dir)
    {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

// A save killed midway leaves its temporary file; the next save into that
// directory removes the stale ones and nothing else.
TEST_F(DosFile, SavingIntoADirectoryRemovesStaleTemporaryFilesOnly)
{
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string self = std::to_string(::getpid());
    const std::string dead = std::to_string(gone);
    const std::string live = std::to_string(::getppid());
    fs::create_directories(root / "fedata");
    struct CASE {
        std::string name;
        bool old; // written before this process began
        bool stays;
    };
    const CASE cases[] = {
        {".~SGAME03.DAT." + dead + ".2", false, false},
        {".~SGAME04.DAT." + self + ".7", true, false},
        {".~SGAME05.DAT." + self + ".8", false, true}, // this process's, mid-write
        {".~SGAME06.DAT." + live + ".1", true, true}, // a process still running
        {".~SGAME07.DAT.x" + dead + ".1", true, true},
        {".~SGAME08.DAT." + dead, true, true},
        {".~." + dead + ".1", true, true},
        {"SGAME09.DAT." + dead + ".1", true, true},
        {".~OPTIONS.DAT." + dead + ".3", true, false},
    };
    for (const CASE& c : cases) {
        spit(root / "fedata" / c.name, "torn");
        if (c.old)
            fs::last_write_time(root / "fedata" / c.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    spit(root / "OTHER" / (".~SGAME01.DAT." + dead + ".1"), "another directory");
    int32_t h = dos_create("C:\\FEDATA\\SGAME00.DAT", 0);
    ASSERT_GT(h, 0);
    ASSERT_EQ(dos_write(h, "new", 3), 3);
    ASSERT_EQ(dos_close(h), 0);
    for (const CASE& c : cases)
        EXPECT_EQ(fs::exists(root / "fedata" / c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::exists(root / "OTHER" / (".~SGAME01.DAT." + dead + ".1")));
    EXPECT_EQ(readall("C:\\FEDATA\\SGAME00.DAT"), "new");
}

TEST_F(DosFile, PathsMapCaseInsensitivelyWithEitherSeparator)
{
    spit(root / "FeData" / "Options.dat", "opts");
    for (const char* p : {"C:\\FEDATA\\OPTIONS.DAT", "fedata\\options.dat", "c:/fedata/Options.DAT",
                          "\\FEDATA\\.\\OPTIONS.DAT", "FEDATA\\..\\FEDATA\\OPTIONS.DAT"})
        EXPECT_EQ(readall(p), "opts") << p;
    EXPECT_EQ(dos_open("FEDATA\\MISSING.DAT", DOS_READ), -DOSERR_FILENOTFOUND);
    EXPECT_EQ(dos_open("NODIR\\OPTIONS.DAT", DOS_READ), -DOSERR_PATHNOTFOUND);
    EXPECT_EQ(dos_open("FEDATA", DOS_READ), -DOSERR_ACCESSDENIED);
    EXPECT_EQ(dos_open("E:\\X.DAT", DOS_READ), -DOSERR_PATHNOTFOUND); // no such drive
}

TEST_F(DosFile, PathsThatClimbOutOfTheirRootAreRefused)
{
    spit(root.parent_path() / "outside.txt", "secret");
    spit(root / "A" / "IN.TXT", "in");
    for (const char* p : {"..\\outside.txt", "C:\\..\\outside.txt", "A\\..\\..\\outside.txt", "/../outside.txt"})
        EXPECT_EQ(dos_open(p, DOS_READ), -DOSERR_PATHNOTFOUND) << p;
    EXPECT_EQ(dos_create("..\\NEW.TXT", 0), -DOSERR_PATHNOTFOUND);
    EXPECT_EQ(dos_chdir(".."), -DOSERR_PATHNOTFOUND);
    EXPECT_EQ(readall("A\\..\\A\\IN.TXT"), "in");
    fs::remove(root.parent_path() / "outside.txt");
}

// Every name in a hostile drive tree is refused with the DOS error, and
// nothing outside the drive is read, written or listed.
TEST_F(DosFile, LinksFifosAndLongPathsStayOutOfReach)
{
    fs::path out = fs::temp_directory_path() / ("dosfile_out_" + std::to_string(::getpid()));
    fs::remove_all(out);
    spit(out / "SECRET.TXT", "secret");
    spit(root / "IN.TXT", "in");
    spit(root / "XXXXXXXX", "cut");
    fs::create_directory_symlink(out, root / "LINKDIR");
    fs::create_symlink(out / "SECRET.TXT", root / "LINK.TXT");
    fs::create_symlink("LOOP", root / "LOOP");
    fs::create_directory_symlink("/etc", root / "ETC");
    ASSERT_EQ(::mkfifo((root / "PIPE").c_str(), 0666), 0);
    const std::string longpath(300, 'X');
    struct CASE {
        std::string file; // a file through the entry
        int32_t error; // for every file call
        std::string dir; // the entry as a directory
    } cases[] = {
        {"LINKDIR\\SECRET.TXT", -DOSERR_PATHNOTFOUND, "LINKDIR"},
        {"LINK.TXT", -DOSERR_ACCESSDENIED, "LINK.TXT"},
        {"LOOP", -DOSERR_ACCESSDENIED, "LOOP"},
        {"LOOP\\X.TXT", -DOSERR_PATHNOTFOUND, "LOOP\\X"},
        {"ETC\\PASSWD", -DOSERR_PATHNOTFOUND, "ETC"},
        {"PIPE", -DOSERR_ACCESSDENIED, "PIPE"},
        {longpath, -DOSERR_PATHNOTFOUND, longpath},
    };
    for (const CASE& c : cases) {
        const char* f = c.file.c_str();
        const char* what = c.file.size() > 40 ? "long path" : f;
        EXPECT_EQ(dos_open(f, DOS_READ), c.error) << what;
        EXPECT_EQ(dos_open(f, DOS_READWRITE), c.error) << what;
        EXPECT_EQ(dos_create(f, 0), c.error) << what;
        EXPECT_EQ(dos_delete(f), c.error) << what;
        EXPECT_EQ(dos_rename("IN.TXT", f), c.error) << what;
        EXPECT_EQ(dos_rename(f, "MOVED.TXT"), c.error) << what;
        EXPECT_EQ(dos_getattributes(f), c.error) << what;
        std::string host;
        EXPECT_EQ(dos_hostpath(f, &host), c.error) << what;
        const char* d = c.dir.c_str();
        EXPECT_EQ(dos_chdir(d), -DOSERR_PATHNOTFOUND) << what;
        EXPECT_EQ(dos_rmdir(d), -DOSERR_PATHNOTFOUND) << what;
        EXPECT_TRUE(find((c.dir + "\\*.*").c_str(), DOSATTR_DIRECTORY).empty()) << what;
    }
    // The root lists only what DOS may use.
    EXPECT_EQ(find("*.*", DOSATTR_DIRECTORY), (std::set<std::string>{"DOS4GW.EXE", "IN.TXT", "XXXXXXXX"}));
    char cwd[64];
    EXPECT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "");
    // Nothing outside changed, the entries are still there, no file was left.
    EXPECT_EQ(hostnames(out), (std::set<std::string>{"SECRET.TXT"}));
    EXPECT_EQ(slurp(out / "SECRET.TXT"), "secret");
    EXPECT_EQ(slurp(root / "IN.TXT"), "in");
    EXPECT_EQ(hostnames(root),
              (std::set<std::string>{"IN.TXT", "XXXXXXXX", "LINKDIR", "LINK.TXT", "LOOP", "ETC", "PIPE"}));
    fs::remove_all(out);
}

TEST_F(DosFile, NamesFollowDosRules)
{
    spit(root / "longfile.txt", "cut");
    spit(root / "verylongname.dat", "invisible");
    spit(root / "two.dots.txt", "invisible");
    spit(root / "has space.txt", "invisible");
    // DOS cuts long names to 8.3 before looking them up.
    EXPECT_EQ(readall("LONGFILENAME.TXTX"), "cut");
    // Host names DOS could not have are not there at all.
    EXPECT_EQ(dos_open("verylongname.dat", DOS_READ), -DOSERR_FILENOTFOUND);
    EXPECT_EQ(find("*.*"), (std::set<std::string>{"DOS4GW.EXE", "LONGFILE.TXT"}));
    for (const char* bad : {"A+B.TXT", "A;B", "X.Y.Z", "*.TXT", "A?.TXT", ".TXT"})
        EXPECT_LT(dos_open(bad, DOS_READ), 0) << bad;
}

TEST_F(DosFile, WildcardsMatchAsInTheDirectory)
{
    for (const char* n : {"A.DAT", "AB.DAT", "ABC.DT", "NOEXT", "b.dat"})
        spit(root / "D" / n, "x");
    fs::create_directories(root / "D" / "SUB.DAT");
    EXPECT_EQ(find("D\\*.DAT"), (std::set<std::string>{"A.DAT", "AB.DAT", "B.DAT"}));
    EXPECT_EQ(find("D\\?.*"), (std::set<std::string>{"A.DAT", "B.DAT"}));
    EXPECT_EQ(find("D\\*"), (std::set<std::string>{"NOEXT"})); // "*" alone: no extension
    // "?" also matches the blanks that pad a short name.
    EXPECT_EQ(find("D\\A*.D?"), (std::set<std::string>{"ABC.DT"}));
    EXPECT_EQ(find("D\\A*.D??"), (std::set<std::string>{"A.DAT", "AB.DAT", "ABC.DT"}));
    EXPECT_EQ(find("D\\*.DAT", DOSATTR_DIRECTORY), (std::set<std::string>{"A.DAT", "AB.DAT", "B.DAT", "SUB.DAT"}));
    EXPECT_EQ(find("D\\*.*", DOSATTR_DIRECTORY).count(".."), 1u);
    EXPECT_EQ(find("D\\*.XYZ"), (std::set<std::string>{}));
    DOSFIND f{};
    EXPECT_EQ(dos_findfirst("NOWHERE\\*.*", 0, &f), -DOSERR_PATHNOTFOUND);
    ASSERT_EQ(dos_findfirst("D\\AB.DAT", 0, &f), 0);
    EXPECT_EQ(f.size, 1u);
    EXPECT_NE(f.date, 0);
    EXPECT_EQ(dos_findnext(&f), -DOSERR_NOMOREFILES);
}

TEST_F(DosFile, DrivesAndCurrentDirectories)
{
    spit(other / "DISC.TXT", "disc");
    spit(root / "GAMES" / "X" / "F.TXT", "f");
    EXPECT_EQ(dos_getdrive(), 2);
    EXPECT_EQ(readall("D:\\DISC.TXT"), "disc");
    EXPECT_EQ(readall("d:disc.txt"), "disc");
    ASSERT_EQ(dos_chdir("\\games\\x"), 0);
    char cwd[64];
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "GAMES\\X");
    EXPECT_EQ(readall("F.TXT"), "f");
    EXPECT_EQ(readall("..\\X\\F.TXT"), "f");
    dos_setdrive(3);
    EXPECT_EQ(dos_getdrive(), 3);
    EXPECT_EQ(readall("DISC.TXT"), "disc");
    EXPECT_EQ(readall("C:F.TXT"), "f"); // C:'s own current directory
    dos_setdrive(7); // H: does not exist
    EXPECT_EQ(dos_getdrive(), 3);
    EXPECT_EQ(dos_getcwd(8, cwd), -DOSERR_BADDRIVE);
    EXPECT_EQ(dos_chdir("C:\\GAMES\\X\\F.TXT"), -DOSERR_PATHNOTFOUND);
    EXPECT_EQ(dos_rmdir("C:\\GAMES\\X"), -DOSERR_CURRENTDIR);

    // Settings come from the environment.
    ::setenv("KOVA_DRIVE_G", other.c_str(), 1);
    dos_reset();
    EXPECT_EQ(readall("G:\\DISC.TXT"), "disc");
    ::unsetenv("KOVA_DRIVE_G");
    dos_reset();
    EXPECT_EQ(dos_open("G:\\DISC.TXT", DOS_READ), -DOSERR_PATHNOTFOUND);

    DOSDISKFREE df{};
    dos_mapdrive(2, root.c_str());
    ASSERT_EQ(dos_diskfree(3, &df), 0);
    EXPECT_EQ(df.bytespersector, 512);
    EXPECT_GT(df.totalclusters, 0);
    EXPECT_EQ(dos_diskfree(9, &df), -DOSERR_BADDRIVE);
    DOSDATE d;
    dos_getdate(&d);
    EXPECT_GE(d.year, 2020);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
}

TEST_F(DosFile, HandlesReadWriteSeek)
{
    int32_t h = dos_create("NEW.BIN", 0);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "hello world", 11), 11);
    EXPECT_EQ(dos_seek(h, 5, 0), 5);
    EXPECT_EQ(dos_write(h, "", 0), 0); // a write of nothing cuts the file here
    EXPECT_EQ(dos_seek(h, 0, 2), 5);
    EXPECT_EQ(dos_seek(h, -2, 1), 3);
    EXPECT_EQ(dos_seek(h, -10, 1), -DOSERR_SEEK);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(slurp(root / "NEW.BIN"), "hello");
    EXPECT_EQ(dos_close(h), -DOSERR_BADHANDLE);

    h = dos_open("new.bin", DOS_READ);
    char b[8];
    EXPECT_EQ(dos_write(h, "x", 1), -DOSERR_ACCESSDENIED);
    EXPECT_EQ(dos_read(h, b, 8), 5);
    EXPECT_EQ(dos_read(h, b, 8), 0);
    dos_close(h);

    h = dos_open("NEW.BIN", DOS_READWRITE); // in place
    dos_seek(h, 1, 0);
    EXPECT_EQ(dos_write(h, "EL", 2), 2);
    dos_close(h);
    EXPECT_EQ(slurp(root / "NEW.BIN"), "hELlo");

    std::vector<int32_t> many;
    for (int32_t x; (x = dos_open("NEW.BIN", DOS_READ)) >= 0;)
        many.push_back(x);
    EXPECT_EQ(many.size(), 59u);
    EXPECT_EQ(dos_open("NEW.BIN", DOS_READ), -DOSERR_TOOMANYFILES);
    for (int32_t x : many)
        dos_close(x);
}

TEST_F(DosFile, CreatedFilesAppearWholeOrNotAtAll)
{
    spit(root / "Save.dat", "old contents");
    int32_t h = dos_create("SAVE.DAT", 0);
    ASSERT_GE(h, 0);
    dos_write(h, "new", 3);
    // Until closed, the old file is what everyone sees.
    EXPECT_EQ(readall("SAVE.DAT"), "old contents");
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(slurp(root / "Save.dat"), "new"); // the host's name is kept

    h = dos_create("SAVE.DAT", 0);
    dos_write(h, "abandoned", 9);
    EXPECT_EQ(dos_discard(h), 0);
    EXPECT_EQ(slurp(root / "Save.dat"), "new");

    // A write fault: the old file survives and the close reports it.
    h = dos_create("SAVE.DAT", 0);
    dos_write(h, "part", 4);
    dos_injectfault(ENOSPC, 1);
    EXPECT_EQ(dos_write(h, "more", 4), -DOSERR_DISKFULL);
    EXPECT_EQ(dos_close(h), -DOSERR_WRITEFAULT);
    EXPECT_EQ(slurp(root / "Save.dat"), "new");

    // Nothing left behind, and no stray names either.
    EXPECT_EQ(hostnames(root), (std::set<std::string>{"Save.dat"}));
    h = dos_create("SAVE.DAT", 0);
    dos_reset(); // the program ends with the file unfinished
    EXPECT_EQ(hostnames(root), (std::set<std::string>{"Save.dat"}));
    dos_mapdrive(2, root.c_str());

    // Creating where the host refuses.
    fs::create_directories(root / "RO");
    fs::permissions(root / "RO", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_EQ(dos_create("RO\\X.DAT", 0), -DOSERR_ACCESSDENIED);
    }
    fs::permissions(root / "RO", fs::perms::owner_all);
    EXPECT_EQ(dos_create("RO", 0), -DOSERR_ACCESSDENIED);
}

// A batch's files are whole when they appear, and appear only at its
// commit; a batch dropped, or a program ended inside one, leaves the old
// files as they were.
TEST_F(DosFile, BatchFilesAppearTogetherAtTheCommit)
{
    spit(root / "Old.dat", "old");
    ASSERT_EQ(dos_mkdir("GAME"), 0);
    dos_batchbegin();
    for (const char* name : {"GAME\\A.DAT", "GAME\\B.DAT", "OLD.DAT"}) {
        int32_t h = dos_create(name, 0);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(dos_write(h, name, 6), 6);
        EXPECT_EQ(dos_close(h), 0);
    }
    EXPECT_EQ(readall("OLD.DAT"), "old");
    EXPECT_EQ(dos_getattributes("GAME\\A.DAT"), -DOSERR_FILENOTFOUND);
    EXPECT_TRUE(find("GAME\\*.*").empty());
    EXPECT_EQ(dos_batchcommit(), 0);
    EXPECT_EQ(readall("GAME\\A.DAT"), "GAME\\A");
    EXPECT_EQ(readall("GAME\\B.DAT"), "GAME\\B");
    EXPECT_EQ(slurp(root / "Old.dat"), "OLD.DA");
    EXPECT_EQ(hostnames(root), (std::set<std::string>{"GAME", "Old.dat"}));
    EXPECT_EQ(hostnames(root / "GAME"), (std::set<std::string>{"A.DAT", "B.DAT"}));

    // Dropped: nothing changes, nothing is left behind.
    for (bool endprogram : {false, true}) {
        dos_batchbegin();
        int32_t h = dos_create("OLD.DAT", 0);
        ASSERT_GE(h, 0);
        dos_write(h, "new", 3);
        EXPECT_EQ(dos_close(h), 0);
        h = dos_create("GAME\\C.DAT", 0);
        EXPECT_EQ(dos_close(h), 0);
        if (endprogram) {
            dos_reset();
            dos_mapdrive(2, root.c_str());
        } else {
            dos_batchdiscard();
        }
        EXPECT_EQ(slurp(root / "Old.dat"), "OLD.DA") << endprogram;
        EXPECT_EQ(hostnames(root), (std::set<std::string>{"GAME", "Old.dat"})) << endprogram;
        EXPECT_EQ(hostnames(root / "GAME"), (std::set<std::string>{"A.DAT", "B.DAT"})) << endprogram;
    }

    // A file that failed is no part of the batch; outside a batch a file
    // is committed at its close again.
    dos_batchbegin();
    int32_t h = dos_create("GAME\\D.DAT", 0);
    dos_injectfault(ENOSPC, 1);
    EXPECT_EQ(dos_write(h, "more", 4), -DOSERR_DISKFULL);
    EXPECT_EQ(dos_close(h), -DOSERR_WRITEFAULT);
    EXPECT_EQ(dos_batchcommit(), 0);
    EXPECT_EQ(hostnames(root / "GAME"), (std::set<std::string>{"A.DAT", "B.DAT"}));
    h = dos_create("GAME\\E.DAT", 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_getattributes("GAME\\E.DAT"), DOSATTR_ARCHIVE);
}

// The listings a batch keeps against the directories themselves: after
// every step of many random sequences of makes, removals, renames, creates
// and commits, each name resolves as a fresh scan of the host directory
// says (asked in lower case, where the names were made in mixed case, so
// the lookups go past the direct tries to the listing).
TEST_F(DosFile, BatchListingsNeverGoStale)
{
    // In memory where there is such a directory: the commits flush the file
    // system, which on a disk shared with other work can take long.
    const fs::path drive = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("dosfile_batch_" + std::to_string(::getpid()));
    const std::vector<std::string> dirs = {"", "D1\\", "D2\\"};
    const std::vector<std::string> names = {"Ab.dat", "cD.DAT", "Ef", "gH.x", "D1", "D2", "Ij"};
    auto upper = [](std::string s) {
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // What DOS must see: the entry of the host directory whose name is the
    // same in upper case (a directory, a file, or none).
    auto expected = [&](const std::string& dir, const std::string& name) -> int32_t {
        fs::path host = drive;
        if (!dir.empty()) {
            std::string sub = upper(dir.substr(0, dir.size() - 1));
            bool found = false;
            for (auto& e : fs::directory_iterator(drive))
                if (upper(e.path().filename().string()) == sub && e.is_directory()) {
                    host = e.path();
                    found = true;
                }
            if (!found)
                return -DOSERR_PATHNOTFOUND;
        }
        for (auto& e : fs::directory_iterator(host))
            if (upper(e.path().filename().string()) == upper(name))
                return e.is_directory() ? DOSATTR_DIRECTORY : DOSATTR_ARCHIVE;
        return -DOSERR_FILENOTFOUND;
    };
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto anyname = [&] { return dirs[next(uint32_t(dirs.size()))] + names[next(uint32_t(names.size()))]; };
    for (int round = 0; round < 40; ++round) {
        fs::remove_all(drive);
        fs::create_directories(drive);
        // Host names in lower case, so no typed name hits them directly.
        for (const char* n : {"ab.dat", "d1", "d1/cd.dat", "d1/ij", "ef"}) {
            std::string s = n;
            if (s.find('.') == std::string::npos && s != "ef" && s != "d1/ij")
                fs::create_directories(drive / s);
            else
                spit(drive / s, "x");
        }
        dos_reset();
        dos_mapdrive(2, drive.c_str());
        dos_batchbegin();
        for (int step = 0; step < 30; ++step) {
            std::string a = anyname(), b = anyname();
            std::string what;
            switch (next(6)) {
            case 0:
                what = "mkdir " + a;
                dos_mkdir(a.c_str());
                break;
            case 1:
                what = "rmdir " + a;
                dos_rmdir(a.c_str());
                break;
            case 2:
                what = "delete " + a;
                dos_delete(a.c_str());
                break;
            case 3:
                what = "rename " + a + " " + b;
                dos_rename(a.c_str(), b.c_str());
                break;
            case 4: {
                what = "create " + a;
                int32_t h = dos_create(a.c_str(), 0);
                if (h >= 0)
                    dos_close(h);
                break;
            }
            default:
                what = "commit";
                dos_batchcommit();
                dos_batchbegin();
                break;
            }
            for (const std::string& d : dirs)
                for (const std::string& n : names) {
                    int32_t want = expected(d, n);
                    int32_t got = dos_getattributes(lower(d + n).c_str());
                    if (want >= 0)
                        got = got >= 0 ? (got & DOSATTR_DIRECTORY ? DOSATTR_DIRECTORY : DOSATTR_ARCHIVE) : got;
                    ASSERT_EQ(got, want) << "round " << round << " step " << step << " after " << what << ": " << d + n;
                }
        }
        dos_batchcommit();
    }
    fs::remove_all(drive);
}

int critcalls = 0;
int critanswer = 0;
void crithandler()
{
    ++critcalls;
    platform_al = uint8_t(critanswer);
}

TEST_F(DosFile, DeviceFaultsGoThroughTheCriticalErrorHandler)
{
    spit(root / "F.BIN", "0123456789");
    platform_setvect(0x24, {crithandler, CODESELECTOR});
    char b[16];

    // Retry: the second attempt succeeds.
    critcalls = 0;
    critanswer = 1;
    int32_t h = dos_open("F.BIN", DOS_READ);
    dos_injectfault(EIO, 1);
    EXPECT_EQ(dos_read(h, b, 10), 10);
    EXPECT_EQ(critcalls, 1);
    EXPECT_EQ(std::string(b, 10), "0123456789");

    // Fail (and ignore): the call fails with the read fault.
    for (int answer : {3, 0}) {
        critcalls = 0;
        critanswer = answer;
        dos_seek(h, 0, 0);
        dos_injectfault(EIO, 1);
        EXPECT_EQ(dos_read(h, b, 10), -DOSERR_READFAULT);
        EXPECT_EQ(critcalls, 1);
    }
    dos_close(h);

    // A write fault on a new file: the file is not committed.
    critanswer = 3;
    h = dos_create("G.BIN", 0);
    dos_injectfault(EIO, 1);
    EXPECT_EQ(dos_write(h, "x", 1), -DOSERR_WRITEFAULT);
    EXPECT_EQ(dos_close(h), -DOSERR_WRITEFAULT);
    EXPECT_FALSE(fs::exists(root / "G.BIN"));

    // A drive whose directory is gone is not ready; one whose root is a
    // plain file is a disk DOS cannot read at all.
    spit(root / "NOTADISK", "x");
    const struct {
        const char* root;
        int error;
        uint16_t critical;
    } drives[] = {
        {"gone", DOSERR_NOTREADY, PLATFORM_CRITNOTREADY},
        {"NOTADISK", DOSERR_GENERALFAILURE, PLATFORM_CRITGENERALFAILURE},
    };
    for (const auto& c : drives) {
        critcalls = 0;
        platform_di = 0xFF;
        dos_mapdrive(5, (root / c.root).c_str());
        EXPECT_EQ(dos_open("F:\\X", DOS_READ), -c.error) << c.root;
        EXPECT_EQ(dos_mkdir("F:\\NEW"), -c.error) << c.root;
        EXPECT_EQ(critcalls, 2) << c.root;
        EXPECT_EQ(platform_di, c.critical) << c.root;
    }
    EXPECT_EQ(slurp(root / "NOTADISK"), "x");

    // Terminate ends the program.
    critanswer = 2;
    EXPECT_EXIT(
        {
            int32_t x = dos_open("F.BIN", DOS_READ);
            dos_injectfault(EIO, 1);
            dos_read(x, b, 1);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(DosFile, TheExtenderIsAReadOnlyFileInTheRootOfC)
{
    int32_t h = dos_open("C:\\DOS4GW.EXE", DOS_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_seek(h, 0, 2), int32_t(DOS_EXTENDERSIZE));
    EXPECT_EQ(dos_seek(h, 0, 0), 0);
    char mz[2];
    EXPECT_EQ(dos_read(h, mz, 2), 2);
    EXPECT_EQ(std::string(mz, 2), "MZ");
    dos_seek(h, -1, 2);
    EXPECT_EQ(dos_read(h, mz, 2), 1);
    EXPECT_EQ(dos_write(h, "x", 1), -DOSERR_ACCESSDENIED);
    dos_close(h);
    EXPECT_EQ(dos_open("c:\\dos4gw.exe", DOS_READWRITE), -DOSERR_ACCESSDENIED);
    EXPECT_EQ(dos_create("C:\\DOS4GW.EXE", 0), -DOSERR_ACCESSDENIED);
    EXPECT_EQ(dos_delete("C:\\DOS4GW.EXE"), -DOSERR_ACCESSDENIED);
    EXPECT_EQ(dos_getattributes("C:\\DOS4GW.EXE"), DOSATTR_READONLY | DOSATTR_ARCHIVE);
    DOSFIND f{};
    ASSERT_EQ(dos_findfirst("C:\\*.EXE", 0, &f), 0);
    EXPECT_STREQ(f.name, "DOS4GW.EXE");
    EXPECT_EQ(f.size, DOS_EXTENDERSIZE);
    // Only in the root of C:.
    EXPECT_EQ(dos_open("D:\\DOS4GW.EXE", DOS_READ), -DOSERR_FILENOTFOUND);
    fs::create_directories(root / "SUB");
    EXPECT_EQ(dos_open("C:\\SUB\\DOS4GW.EXE", DOS_READ), -DOSERR_FILENOTFOUND);
    // A real file of that name stands in front of it.
    spit(root / "dos4gw.exe", "tiny");
    h = dos_open("C:\\DOS4GW.EXE", DOS_READ);
    EXPECT_EQ(dos_seek(h, 0, 2), 4);
    dos_close(h);
    EXPECT_EQ(find("C:\\DOS4GW.EXE").size(), 1u);
}

TEST_F(DosFile, DirectoriesAndNames)
{
    ASSERT_EQ(dos_mkdir("NEWDIR"), 0);
    EXPECT_TRUE(fs::is_directory(root / "NEWDIR"));
    EXPECT_EQ(dos_mkdir("newdir"), -DOSERR_ACCESSDENIED);
    spit(root / "NEWDIR" / "a.txt", "a");
    EXPECT_EQ(dos_rmdir("NEWDIR"), -DOSERR_ACCESSDENIED); // not empty
    EXPECT_EQ(dos_rename("NEWDIR\\A.TXT", "B.TXT"), 0);
    EXPECT_EQ(slurp(root / "B.TXT"), "a");
    EXPECT_EQ(dos_rename("B.TXT", "D:\\B.TXT"), -0x11);
    EXPECT_EQ(dos_rename("MISSING", "X"), -DOSERR_FILENOTFOUND);
    EXPECT_EQ(dos_getattributes("b.txt"), DOSATTR_ARCHIVE);
    EXPECT_EQ(dos_getattributes("NEWDIR"), DOSATTR_DIRECTORY);
    EXPECT_EQ(dos_delete("B.TXT"), 0);
    EXPECT_EQ(dos_delete("B.TXT"), -DOSERR_FILENOTFOUND);
    EXPECT_EQ(dos_rmdir("NEWDIR"), 0);
    std::string host;
    EXPECT_EQ(dos_hostpath("D:\\SUB\\X", &host), -DOSERR_PATHNOTFOUND);
    ASSERT_EQ(dos_hostpath("D:\\x.dat", &host), 0);
    EXPECT_EQ(host, (other / "x.dat").string());
}

// Every name under a folder, with each file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        all[fs::relative(e.path(), dir).string()] = e.is_directory() ? "<dir>" : slurp(e.path());
    return all;
}

struct WRITECASE {
    const char* name;
    int32_t (*call)(const std::string& drive); // 0 or -error
};

int32_t writeopened(const std::string& path, int mode)
{
    int32_t h = dos_open(path.c_str(), mode);
    if (h < 0)
        return h;
    dos_write(h, "new", 3);
    dos_write(h, "", 0);
    return dos_close(h);
}

int32_t writecreated(const std::string& path)
{
    int32_t h = dos_create(path.c_str(), 0);
    if (h < 0)
        return h;
    dos_write(h, "new", 3);
    return dos_close(h);
}

const WRITECASE writecases[] = {
    {"open for writing", [](const std::string& d) { return writeopened(d + "\\FILE.TXT", DOS_WRITE); }},
    {"open for reading and writing", [](const std::string& d) { return writeopened(d + "\\FILE.TXT", DOS_READWRITE); }},
    {"create a new file", [](const std::string& d) { return writecreated(d + "\\NEW.TXT"); }},
    {"create over a file", [](const std::string& d) { return writecreated(d + "\\FILE.TXT"); }},
    {"delete", [](const std::string& d) { return dos_delete((d + "\\FILE.TXT").c_str()); }},
    {"rename", [](const std::string& d) { return dos_rename((d + "\\FILE.TXT").c_str(), (d + "\\REN.TXT").c_str()); }},
    {"rename a directory", [](const std::string& d) { return dos_rename((d + "\\FULL").c_str(), (d + "\\MOVED").c_str()); }},
    {"make a directory", [](const std::string& d) { return dos_mkdir((d + "\\NEWDIR").c_str()); }},
    {"remove a directory", [](const std::string& d) { return dos_rmdir((d + "\\EMPTY").c_str()); }},
};

TEST_F(DosFile, TheCdRomDriveTakesNoWrites)
{
    // The disc is D:, a folder the host would let us write; C: holds the same.
    fs::path disc = fs::temp_directory_path() / ("dosfile_disc_" + std::to_string(::getpid()));
    fs::remove_all(disc);
    for (const fs::path& at : {root, disc}) {
        spit(at / "FILE.TXT", "disc data");
        spit(at / "FULL" / "X.TXT", "x");
        fs::create_directories(at / "EMPTY");
    }
    cdrom_setdisc(3, disc.c_str());
    platform_setvect(0x24, {crithandler, CODESELECTOR});
    critcalls = 0;
    critanswer = 3;
    const auto before = snapshot(disc);
    for (const WRITECASE& c : writecases) {
        // The extensions refuse at once: no critical error, no host change.
        EXPECT_EQ(c.call("D:"), -DOSERR_ACCESSDENIED) << c.name;
        EXPECT_EQ(snapshot(disc), before) << c.name;
        EXPECT_EQ(critcalls, 0) << c.name;
    }
    for (const WRITECASE& c : writecases) {
        const auto old = snapshot(root);
        EXPECT_EQ(c.call("C:"), 0) << c.name;
        EXPECT_NE(snapshot(root), old) << c.name;
        // Put C: back for the next case.
        fs::remove_all(root);
        fs::create_directories(root);
        spit(root / "FILE.TXT", "disc data");
        spit(root / "FULL" / "X.TXT", "x");
        fs::create_directories(root / "EMPTY");
    }
    // The disc still reads, lists and is current.
    EXPECT_EQ(readall("D:\\FILE.TXT"), "disc data");
    EXPECT_EQ(find("D:\\*.*", DOSATTR_DIRECTORY), (std::set<std::string>{"EMPTY", "FILE.TXT", "FULL"}));
    EXPECT_EQ(dos_chdir("D:\\FULL"), 0);
    EXPECT_EQ(readall("D:X.TXT"), "x");
    // It has no room, whatever the host folder's file system has.
    DOSDISKFREE df{};
    ASSERT_EQ(dos_diskfree(4, &df), 0);
    EXPECT_EQ(df.freeclusters, 0);
    ASSERT_EQ(dos_diskfree(3, &df), 0);
    EXPECT_GT(df.freeclusters, 0);
    // A drive letter mapped elsewhere is no longer the disc.
    dos_mapdrive(3, other.c_str());
    EXPECT_EQ(dos_mkdir("D:\\NEWDIR"), 0);
    EXPECT_TRUE(fs::is_directory(other / "NEWDIR"));
    EXPECT_EQ(snapshot(disc), before);
    cdrom_reset();
    fs::remove_all(disc);
}

// KOVA_DRIVEFAULT_G on drive G: (the fixture's D: folder) from the environment.
void faultydrive(const fs::path& dir, const char* setting)
{
    ::setenv("KOVA_DRIVE_G", dir.c_str(), 1);
    ::setenv("KOVA_DRIVEFAULT_G", setting, 1);
    dos_reset();
    ::unsetenv("KOVA_DRIVE_G");
    ::unsetenv("KOVA_DRIVEFAULT_G");
}

TEST_F(DosFile, DriveFaultSettingsFailAsAWornOrFullDisk)
{
    auto fill = [](const fs::path& at) {
        spit(at / "FILE.TXT", std::string(2048, 'd'));
        spit(at / "FULL" / "X.TXT", "x");
        fs::create_directories(at / "EMPTY");
    };
    fill(other);
    platform_setvect(0x24, {crithandler, CODESELECTOR});
    critanswer = 3;
    char b[4096];

    // Write-protected: every change raises "write-protected", then fails;
    // the disk still reads and lists.
    faultydrive(other, "protect");
    const auto before = snapshot(other);
    for (const WRITECASE& c : writecases) {
        critcalls = 0;
        platform_di = 0xFF;
        EXPECT_EQ(c.call("G:"), -DOSERR_WRITEPROTECT) << c.name;
        EXPECT_EQ(critcalls, 1) << c.name;
        EXPECT_EQ(platform_di, PLATFORM_CRITWRITEPROTECT) << c.name;
        EXPECT_EQ(snapshot(other), before) << c.name;
    }
    EXPECT_EQ(readall("G:\\FULL\\X.TXT"), "x");
    EXPECT_EQ(find("G:\\*.*", DOSATTR_DIRECTORY), (std::set<std::string>{"EMPTY", "FILE.TXT", "FULL"}));

    // Full, with 40 KB left: one cluster shows free; the disk takes 40 KB,
    // then a write fails with "disk full", no critical error, no torn file.
    faultydrive(other, "full:40");
    DOSDISKFREE df{};
    ASSERT_EQ(dos_diskfree(7, &df), 0);
    EXPECT_EQ(df.freeclusters, 1);
    critcalls = 0;
    int32_t h = dos_create("G:\\BIG.BIN", 0);
    ASSERT_GT(h, 0);
    std::memset(b, 'w', sizeof b);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(dos_write(h, b, 4096), 4096) << i;
    EXPECT_EQ(dos_write(h, b, 1), -DOSERR_DISKFULL);
    EXPECT_EQ(dos_close(h), -DOSERR_WRITEFAULT);
    EXPECT_FALSE(fs::exists(other / "BIG.BIN"));
    EXPECT_EQ(critcalls, 0);
    ASSERT_EQ(dos_diskfree(7, &df), 0);
    EXPECT_EQ(df.freeclusters, 0);
    EXPECT_EQ(dos_mkdir("G:\\NEWDIR"), 0); // names still fit
    fs::remove(other / "NEWDIR");

    // Reads fail with a read fault past the first KB; the names still list.
    faultydrive(other, "read:1");
    critcalls = 0;
    h = dos_open("G:\\FILE.TXT", DOS_READ);
    ASSERT_GT(h, 0);
    EXPECT_EQ(dos_read(h, b, 1024), 1024);
    platform_di = 0xFF;
    EXPECT_EQ(dos_read(h, b, 1), -DOSERR_READFAULT);
    EXPECT_EQ(critcalls, 1);
    EXPECT_EQ(platform_di, PLATFORM_CRITREADFAULT);
    dos_close(h);
    EXPECT_EQ(find("G:\\*.TXT"), (std::set<std::string>{"FILE.TXT"}));

    // Unreadable: every call that names a path raises a read fault, then
    // fails; nothing changes on the host.
    faultydrive(other, "unreadable");
    const auto whole = snapshot(other);
    critcalls = 0;
    platform_di = 0xFF;
    EXPECT_EQ(dos_open("G:\\FILE.TXT", DOS_READ), -DOSERR_READFAULT);
    EXPECT_EQ(dos_chdir("G:\\FULL"), -DOSERR_READFAULT);
    EXPECT_EQ(dos_mkdir("G:\\NEWDIR"), -DOSERR_READFAULT);
    EXPECT_EQ(find("G:\\*.*", DOSATTR_DIRECTORY), (std::set<std::string>{}));
    EXPECT_EQ(critcalls, 4);
    EXPECT_EQ(platform_di, PLATFORM_CRITREADFAULT);
    EXPECT_EQ(snapshot(other), whole);

    // A setting not understood leaves the drive whole.
    for (const char* setting : {"wet", "protect:3", "full:", "full:4x", "read:-", "unreadable:1"}) {
        faultydrive(other, setting);
        critcalls = 0;
        EXPECT_EQ(readall("G:\\FULL\\X.TXT"), "x") << setting;
        EXPECT_EQ(dos_mkdir("G:\\NEWDIR"), 0) << setting;
        fs::remove(other / "NEWDIR");
        EXPECT_EQ(critcalls, 0) << setting;
    }
    dos_reset();
}

int hookcalls[3];
void countio(int function, int32_t, int32_t)
{
    if (function == 0x3F)
        ++hookcalls[0];
    else if (function == 0x40)
        ++hookcalls[1];
    else if (function == 0x42)
        ++hookcalls[2];
}

TEST_F(DosFile, TheIoHookSeesEveryTransfer)
{
    spit(root / "F", "abc");
    hookcalls[0] = hookcalls[1] = hookcalls[2] = 0;
    dos_setiohook(countio);
    int32_t h = dos_open("F", DOS_READ);
    char b[3];
    dos_read(h, b, 3);
    dos_seek(h, 0, 0);
    dos_read(h, b, 3);
    dos_close(h);
    EXPECT_EQ(hookcalls[0], 2);
    EXPECT_EQ(hookcalls[2], 1);
}

} // namespace

} // namespace kova
