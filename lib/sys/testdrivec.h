// Test support: drive C: as a test's own copy of a directory (the disc),
// made in the test's temporary directory by hard links file by file (copies
// where a link cannot be made), so that what a test writes on C: never
// reaches the shared disc or another test. The game writes its files whole
// to a new name and renames them over the old (a link is replaced, never
// written through).
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

namespace kova {

// The copy's root, or "" when it could not be made.
inline std::string TESTDRIVE_copy(const std::string& from)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::temp_directory_path(ec) / "drivec";
    const fs::path source = fs::absolute(from, ec);
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    if (ec)
        return {};
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path to = root / fs::relative(it->path(), source);
        std::error_code one;
        if (it->is_directory(one)) {
            fs::create_directory(to, one);
        } else {
            fs::create_hard_link(it->path(), to, one);
            if (one)
                fs::copy_file(it->path(), to, one);
        }
    }
    return ec ? std::string() : root.string();
}

} // namespace kova
