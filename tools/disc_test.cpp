/*
 * Tests the disc build end to end on a temporary directory, with small generators made here in
 * place of the real ones. A build is checked through the host's file system and again through the
 * DOS layer the game reads with, then repeated to see what a rebuild removes. The other tests
 * cover the table of generators, the paths and directories a build must refuse, and what a failed
 * single-file write reports and leaves. The fixture clears the directory before and after a test,
 * so no test depends on another.
 */
#include "tools/disc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"

namespace kova {

namespace fs = std::filesystem;

namespace {

void sample(const DISCWRITE& write)
{
    write("README.TXT", {'h', 'i'});
    write("fedata\\lang000.pog", {1, 2, 3});
    write("AUDIO\\PHRS\\001_002.VIV", {4});
}

class Disc : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("disc_" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override
    {
        fs::remove_all(dir);
        // A build that throws may leave its half-made directory beside the target, so the sibling
        // is removed as well.
        fs::remove_all(dir.string() + ".new");
    }
};

TEST_F(Disc, EveryListedGeneratorHasANameAndAFunction)
{
    std::set<std::string> names;
    for (const DISCENTRY& e : DISC_generators()) {
        ASSERT_TRUE(e.name && e.generate);
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
    }
    EXPECT_FALSE(names.empty());
}

TEST_F(Disc, BuildsExactlyWhatTheGeneratorsWrite)
{
    EXPECT_EQ(DISC_build(dir.string(), {{"sample", sample}}), 3u);
    EXPECT_TRUE(fs::exists(dir / "fedata" / "lang000.pog"));
    // The game reads it through the DOS layer.
    memtestinit();
    SCRATCHDRIVE c;
    // Drive numbers count from A: as 0, so 3 is D:. The names read below differ in case from those
    // written ("fedata" against "FEDATA"), which checks that the lookup ignores case.
    dos_mapdrive(3, dir.c_str());
    void* a = loadfileadr("D:\\AUDIO\\PHRS\\001_002.VIV", 0);
    EXPECT_EQ(static_cast<uint8_t*>(a)[0], 4);
    EXPECT_EQ(filesize("d:\\FEDATA\\LANG000.POG"), 3);

    // A rebuild leaves nothing of the last one behind.
    std::ofstream(dir / "STALE.DAT") << "x";
    // An empty generator list is a valid build of 0 files. It may replace the directory because
    // the first build left an earlier disc there, and it must drop both the stray file and the
    // first build's own.
    EXPECT_EQ(DISC_build(dir.string(), {}), 0u);
    EXPECT_FALSE(fs::exists(dir / "STALE.DAT"));
    EXPECT_FALSE(fs::exists(dir / "README.TXT"));
}

TEST_F(Disc, RefusesBadPathsAndForeignDirectories)
{
    EXPECT_TRUE(DISC_validpath("A\\B\\C.TXT"));
    for (const char* bad :
         {"", "LONGFILENAME.TXT", "A.TEXT", "A..B", "A\\\\B", "A B.TXT", "A/B.TXT", "\\A.TXT", "A.B.C", "X.", ".X"})
        EXPECT_FALSE(DISC_validpath(bad)) << bad;
    // A generator is a plain function pointer, and only a lambda without captures converts to one;
    // a static local can be used inside it without being captured.
    static const char* path;
    path = "NOT VALID.TXT";
    EXPECT_THROW(DISC_build(dir.string(), {{"bad", [](const DISCWRITE& w) { w(path, {}); }}}), std::runtime_error);
    EXPECT_THROW(DISC_build(dir.string(),
                            {{"twice",
                              [](const DISCWRITE& w) {
                                  // The two names differ in case alone, which on a DOS disc is the
                                  // same file, so the second write must fail.
                                  w("A.TXT", {});
                                  w("a.txt", {});
                              }}}),
                 std::runtime_error);
    fs::create_directories(dir);
    std::ofstream(dir / "precious.txt") << "mine";
    EXPECT_THROW(DISC_build(dir.string(), {}), std::runtime_error);
    EXPECT_TRUE(fs::exists(dir / "precious.txt"));
}

TEST_F(Disc, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    fs::create_directories(dir / "TARGET");
    // A directory where the file goes: the rename fails after the write.
    for (const auto& [path, why] : std::vector<std::pair<fs::path, std::string>>{
             {dir / "TARGET", "Is a directory"}, {dir / "MISSING" / "A.TXT", "No such file or directory"}}) {
        SCOPED_TRACE(path.string());
        try {
            DISC_writefile(path.string(), {1, 2, 3});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "TARGET"));
    EXPECT_TRUE(fs::is_empty(dir / "TARGET"));
    // The one entry left is TARGET itself, so the temporary file written before the failed rename
    // is gone too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace

} // namespace kova
