// The hook-table registry: each slot compared with the table's value at
// registration, the report's lines, and the report file written whole once
// a phase.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "lib/sys/hooktable.h"

namespace kova {

namespace {

int32_t testzero() { return 0; }
int32_t testone() { return 1; }

// A table with a data word before its calls (padding between them).
struct TESTHOOKS {
    int32_t word;
    int32_t (*first)();
    int32_t (*second)();
};
// The two tests that touch this object share it, and registration takes these values as the
// defaults, so each test puts back what it changes.
TESTHOOKS testhooks = {7, testzero, testzero};

} // namespace

KOVA_HOOKTABLE(TESTHOOKS, testhooks, word, first, second)

namespace {

// Names are compared as text, and an unregistered name gives nullptr, which the caller must check
// before use.
const HOOKTABLE* findtable(const char* name)
{
    for (const HOOKTABLE* t : HOOKS_tables())
        if (std::string(t->name) == name)
            return t;
    return nullptr;
}

TEST(HookTable, EachSlotIsComparedWithItsRegisteredDefault)
{
    const HOOKTABLE* t = findtable("TESTHOOKS");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->slots.size(), 3u);
    EXPECT_EQ(HOOKS_atdefault(*t), (std::vector<std::string>{"word", "first", "second"}));
    testhooks.second = testone;
    testhooks.word = 8;
    // Only slots still equal to their default are listed, in slot order: second now holds testone
    // and word holds 8, so first alone remains.
    EXPECT_EQ(HOOKS_atdefault(*t), (std::vector<std::string>{"first"}));
    // A slot bound back to its default counts as left.
    testhooks.second = testzero;
    testhooks.word = 7;
    EXPECT_EQ(HOOKS_atdefault(*t).size(), 3u);
    const std::string text = HOOKS_describe("now");
    // rfind limited to position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(text.rfind("phase now\n", 0), 0u);
    EXPECT_NE(text.find("table TESTHOOKS 3\ndefault TESTHOOKS.word\ndefault TESTHOOKS.first\n"
                        "default TESTHOOKS.second\n"),
              std::string::npos)
        << text;
}

TEST(HookTable, SlotsMustBeNamedInOrderAndCoverTheTable)
{
    // The sizes assume 8-byte pointers. The offsets are then 0, 8 and 16, and bytes 4 to 7 are
    // padding that the check must accept because first needs 8-byte alignment.
    constexpr HOOKSLOT all[] = {{"word", offsetof(TESTHOOKS, word), 4},
                                {"first", offsetof(TESTHOOKS, first), 8},
                                {"second", offsetof(TESTHOOKS, second), 8}};
    constexpr size_t aligns[] = {4, 8, 8};
    static_assert(HOOKS_covers<TESTHOOKS>(all, aligns));
    // These slots end at byte 16 of a 24-byte struct, and the 8 bytes left over are too many to be
    // padding.
    constexpr HOOKSLOT missing[] = {{"word", offsetof(TESTHOOKS, word), 4}, {"first", offsetof(TESTHOOKS, first), 8}};
    constexpr size_t twoaligns[] = {4, 8};
    static_assert(!HOOKS_covers<TESTHOOKS>(missing, twoaligns));
    // The offsets run 0, 16, 8, so every member is present but the order steps back.
    constexpr HOOKSLOT swapped[] = {{"word", offsetof(TESTHOOKS, word), 4},
                                    {"second", offsetof(TESTHOOKS, second), 8},
                                    {"first", offsetof(TESTHOOKS, first), 8}};
    static_assert(!HOOKS_covers<TESTHOOKS>(swapped, aligns));
}

TEST(HookTable, TheReportFileGainsEachPhaseOnce)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kova_hooktable_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "report.txt";
    setenv("KOVA_HOOKREPORT", path.c_str(), 1);
    HOOKS_report("reportfirst");
    // The slot changes before the repeated phase, so a second report under the first name would
    // also carry different content.
    testhooks.first = testone;
    HOOKS_report("reportfirst"); // a phase reported already: nothing
    HOOKS_report("reportsecond");
    testhooks.first = testzero;
    unsetenv("KOVA_HOOKREPORT");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t first = s.find("phase reportfirst\n"), second = s.find("phase reportsecond\n");
    ASSERT_NE(first, std::string::npos) << s;
    ASSERT_NE(second, std::string::npos) << s;
    // The search starts one character past the first hit, so it can find only a repeated heading.
    EXPECT_EQ(s.find("phase reportfirst\n", first + 1), std::string::npos);
    // The first call saw the slot at its default, the second bound.
    EXPECT_NE(s.substr(first, second - first).find("default TESTHOOKS.first\n"), std::string::npos);
    EXPECT_EQ(s.substr(second).find("default TESTHOOKS.first\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(path.string() + ".new"));
    fs::remove_all(dir);
}

} // namespace
} // namespace kova
