/*
 * Runs a set of generators and gathers their files into a directory on the host, under DOS names.
 * DISC_build gives each generator a callback that checks the path, refuses duplicates and writes
 * through DISC_writefile into a fresh directory beside the target. Renames put it in place only
 * after every generator has finished, so one that throws leaves the existing disc as it was.
 */
#include "tools/disc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace kova {

namespace fs = std::filesystem;

namespace {

// Shows that a directory was built here and may be replaced. With nothing before its dot it fails
// validpart, so a generator cannot write it.
constexpr const char* MARK = ".kovadisc";

// One part of a path: 1 to 8 characters, then optionally a dot and 1 to 3 more. The first dot
// splits it, so "A.B.C" has the extension "B.C", short enough but refused for its dot. "GAME." and
// ".." fail as well.
bool validpart(const std::string& s)
{
    size_t dot = s.find('.');
    std::string base = s.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos ||
        (dot != std::string::npos && ext.empty()))
        return false;
    // Unsigned, so that characters from 0x80 up do not compare as negative and fail as control
    // characters.
    for (unsigned char c : base + ext)
        if (c <= 0x20 || c == 0x7F || std::string("\"*+,/:;<=>?[\\]|").find(char(c)) != std::string::npos)
            return false;
    return true;
}

std::string hostrelative(const std::string& path)
{
    std::string h = path;
    for (char& c : h)
        if (c == '\\')
            c = '/';
    return h;
}

} // namespace

bool DISC_validpath(const std::string& path)
{
    if (path.empty())
        return false;
    size_t at = 0;
    for (;;) {
        size_t next = path.find('\\', at);
        // A leading, trailing or doubled backslash gives an empty part, which is refused.
        if (!validpart(path.substr(at, next == std::string::npos ? std::string::npos : next - at)))
            return false;
        if (next == std::string::npos)
            return true;
        at = next + 1;
    }
}

void DISC_writefile(const std::string& hostpath, const BYTES& bytes) { DISC_writefile(hostpath, bytes, true); }

void DISC_writefile(const std::string& hostpath, const BYTES& bytes, bool sync)
{
    fs::path target(hostpath);
    // In the target's own directory, so the rename stays on one file system and replaces the
    // target in one step. The process number keeps two running builds from sharing a name.
    fs::path temp = target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(::getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temp.string() + ": " + std::strerror(errno));
    size_t done = 0;
    int error = 0; // the first failure's errno, for the message
    // write may take fewer bytes than asked, so it goes on from where it stopped.
    while (!error && done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0)
            error = w < 0 ? errno : ENOSPC;
        else
            done += size_t(w);
    }
    // Flushed before the rename, so the final name does not come to stand for data still
    // unwritten.
    if (!error && sync && ::fsync(fd) != 0)
        error = errno;
    // Closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot write " + hostpath + ": " + std::strerror(error));
    }
}

size_t DISC_build(const std::string& directory, const std::vector<DISCENTRY>& generators)
{
    fs::path dir = fs::absolute(directory);
    // Drops a trailing slash: "out/" would otherwise give "out/.new", inside the directory,
    // instead of "out.new" beside it.
    while (!dir.empty() && !dir.has_filename())
        dir = dir.parent_path();
    // A missing or empty directory is accepted without the mark.
    if (fs::exists(dir) && !fs::is_empty(dir) && !fs::exists(dir / MARK))
        throw std::runtime_error(dir.string() + " is not a disc directory; not replacing it");
    fs::path fresh = dir.string() + ".new";
    // Clears what an interrupted build may have left.
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    std::set<std::string> written; // upper-cased: DOS sees no difference of case
    size_t count = 0;
    for (const DISCENTRY& g : generators) {
        g.generate([&](const std::string& path, const BYTES& bytes) {
            if (!DISC_validpath(path))
                throw std::runtime_error(std::string(g.name) + ": not a DOS path: " + path);
            std::string key = path;
            for (char& c : key)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            // One set serves all generators, so a clash between two of them is caught too.
            if (!written.insert(key).second)
                throw std::runtime_error(std::string(g.name) + ": written twice: " + path);
            fs::path host = fresh / hostrelative(path);
            fs::create_directories(host.parent_path());
            // The fresh directory only takes the old one's place once whole:
            // its thousands of files need no flush each.
            DISC_writefile(host.string(), bytes, false);
            ++count;
        });
    }
    DISC_writefile((fresh / MARK).string(), {});
    fs::path old = dir.string() + ".old";
    fs::remove_all(old);
    // A rename cannot replace a directory that has files in it, so the old disc moves aside first
    // and is deleted once the new one is in place.
    if (fs::exists(dir))
        fs::rename(dir, old);
    fs::rename(fresh, dir);
    fs::remove_all(old);
    return count;
}

} // namespace kova
