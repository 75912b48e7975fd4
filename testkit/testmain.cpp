// Every test program's main. Before each test the modules' resets run (the
// table in testkit/resets.cpp), and the test gets a directory of its own under
// the temporary directory, as its working directory and as the temporary
// directory it and its child processes see: tests pass in any order and in
// one process, and what a test writes stays out of the tree and out of the
// other tests' way. The directory goes when the test passes; a failed test's
// is kept and named.
#include "testkit/resets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kova {
namespace {

class TESTSTATE : public testing::EmptyTestEventListener {
    std::filesystem::path home; // where the program started
    std::string tmp; // the temporary directory then
    std::optional<std::string> tmpdir, testtmpdir; // the settings that named it
    std::filesystem::path dir; // the running test's own directory

    static std::optional<std::string> get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v)
    {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::string test = std::string(info.test_suite_name()) + "." + info.name();
        for (char& c : test)
            if (c == '/')
                c = '_';
        std::string name = tmp + "kova_" + test + "_XXXXXX";
        if (!mkdtemp(name.data())) {
            std::perror(name.c_str());
            std::abort();
        }
        dir = name;
        std::filesystem::current_path(dir);
        setenv("TMPDIR", name.c_str(), 1);
        setenv("TEST_TMPDIR", name.c_str(), 1);
        // After the move: the DOS layer takes its drives from where it starts.
        RESET_all();
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        std::filesystem::current_path(home);
        put("TMPDIR", tmpdir);
        put("TEST_TMPDIR", testtmpdir);
        if (info.result()->Failed()) {
            std::printf("(what the test wrote is in %s)\n", dir.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

public:
    TESTSTATE()
        : home(std::filesystem::current_path())
        , tmp(testing::TempDir())
        , tmpdir(get("TMPDIR"))
        , testtmpdir(get("TEST_TMPDIR"))
    {
    }
};

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new kova::TESTSTATE);
    return RUN_ALL_TESTS();
}
