// Test support: a scratch host directory standing in as drive C: (and the
// current directory), for tests that load and save files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dosfile.h"

namespace kova {

// Owns the scratch directory for its lifetime: the constructor makes it empty and maps it, the
// destructor deletes it with all it holds.
struct SCRATCHDRIVE {
    std::filesystem::path root;

    SCRATCHDRIVE()
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = t ? std::string(t->test_suite_name()) + "_" + t->name() : "scratch";
        // The test's name and the process id keep tests that run at the same time out of each
        // other's files.
        root = std::filesystem::temp_directory_path() / ("kova_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        dos_reset();
        // Drives count from A: as 0, so 2 is C:.
        dos_mapdrive(2, root.c_str());
    }
    ~SCRATCHDRIVE()
    {
        dos_reset();
        std::filesystem::remove_all(root);
    }
    // A copy's destructor would delete the directory while the other object still used it.
    SCRATCHDRIVE(const SCRATCHDRIVE&) = delete;
    SCRATCHDRIVE& operator=(const SCRATCHDRIVE&) = delete;

    // Host files by paths relative to the root ("/" separators).
    void put(const std::string& path, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::path p = root / path;
        // Lets a test name a file in a subdirectory without making that first.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void put(const std::string& path, const std::string& text) const
    {
        put(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A file that cannot be opened gives an empty vector, just as an empty file does; exists tells
    // the two apart.
    std::vector<uint8_t> get(const std::string& path) const
    {
        std::ifstream f(root / path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    bool exists(const std::string& path) const { return std::filesystem::exists(root / path); }
};

} // namespace kova
