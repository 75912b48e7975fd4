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
#include <vector>

namespace kova {

// The tree under 'from' made again under 'root' (which must not exist yet
// or be empty), a hard link a file, a copy where no link can be made; the
// directories made are added to 'dirs' when it is given. False when any of
// it could not be made.
inline bool TESTDRIVE_linktree(const std::filesystem::path& from, const std::filesystem::path& root,
                               std::vector<std::filesystem::path>* dirs = nullptr)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path source = fs::absolute(from, ec);
    fs::create_directories(root, ec);
    if (ec)
        return false;
    if (dirs)
        dirs->push_back(root);
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path to = root / fs::relative(it->path(), source);
        if (it->is_directory(ec)) {
            fs::create_directory(to, ec);
            if (dirs)
                dirs->push_back(to);
        } else if (!ec) {
            fs::create_hard_link(it->path(), to, ec);
            if (ec) {
                ec.clear();
                fs::copy_file(it->path(), to, ec);
            }
        }
    }
    return !ec;
}

// The copy's root, or "" when it could not be made.
inline std::string TESTDRIVE_copy(const std::string& from)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::temp_directory_path(ec) / "drivec";
    if (ec)
        return {};
    fs::remove_all(root, ec);
    return TESTDRIVE_linktree(from, root) ? root.string() : std::string();
}

} // namespace kova
