/*
 * Turns DOS path text into host paths and opens the regular files they lead to. Text is first
 * split into a drive and components, and dospath_name gives each component an upper-case and an
 * as-typed form. dospath_walk takes those two lists in parallel and asks dospath_find for the real
 * host name at each level. The open functions then take a full host path, check it against its
 * root and open it relative to a descriptor on that root. No state is kept between calls: results
 * go through out pointers, and opens return a descriptor or a negative errno.
 */
#include "platform/dospath.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kova {

namespace {

// The byte is unsigned so that characters above 0x7F pass; as negative chars they would fail the
// control-character test.
bool validchar(unsigned char c, bool wild)
{
    if (c <= 0x20 || c == 0x7F)
        return false;
    // NUL must be refused before this, since strchr also matches the string's terminator. The dot
    // is listed because dospath_name has already split the name at it.
    if (std::strchr("\"+,/:;<=>[\\]|.", c))
        return false;
    if (c == '*' || c == '?')
        return wild;
    return true;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

} // namespace

bool dospath_name(std::string_view s, bool wild, std::string* canon, std::string* typed, bool* cut)
{
    size_t dot = s.find('.');
    std::string_view base = s.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos)
        return false;
    // Both parts are checked before the cut, so a bad character in the ninth place still refuses
    // the whole name.
    for (unsigned char c : base)
        if (!validchar(c, wild))
            return false;
    for (unsigned char c : ext)
        if (!validchar(c, wild))
            return false;
    // "LONGFILENAME.TEXT" becomes "LONGFILE.TEX" with cut set. "README." also counts as cut,
    // because its dot is lost.
    if (cut)
        *cut = base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty());
    base = base.substr(0, 8);
    ext = ext.substr(0, 3);
    std::string t(base);
    if (!ext.empty())
        t += "." + std::string(ext);
    if (typed)
        *typed = t;
    if (canon) {
        for (char& c : t)
            c = upper(c);
        *canon = t;
    }
    return true;
}

bool dospath_hostname(const char* name, std::string* canon)
{
    bool cut = false;
    // A host name must fit without cutting, so "LONGFILENAME.TXT" never answers to "LONGFILE.TXT".
    return dospath_name(name, false, canon, nullptr, &cut) && !cut;
}

std::string_view dospath_drive(std::string_view path, int current, int* drive)
{
    *drive = current;
    if (path.size() >= 2 && path[1] == ':') {
        // "c:X" gives drive 2 and "X"; "1:X" gives -1, with the prefix still removed.
        char c = upper(path[0]);
        *drive = (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
        path.remove_prefix(2);
    }
    return path;
}

bool dospath_components(std::string_view path, const std::vector<std::string>& cwd, std::vector<std::string>* out)
{
    // Built locally, so *out is untouched when the path is refused.
    std::vector<std::string> comps;
    if (path.empty() || (path[0] != '\\' && path[0] != '/'))
        comps = cwd;
    size_t at = 0;
    // With cwd {A, B}, "..\X" gives {A, X}. A trailing separator leaves one empty part, which is
    // dropped.
    while (at <= path.size()) {
        size_t next = path.find_first_of("\\/", at);
        if (next == std::string_view::npos)
            next = path.size();
        std::string_view part = path.substr(at, next - at);
        at = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (comps.empty())
                return false; // above the drive's root
            comps.pop_back();
            continue;
        }
        comps.emplace_back(part);
    }
    *out = std::move(comps);
    return true;
}

DOSENTRY dospath_kind(const struct stat& s)
{
    if (S_ISREG(s.st_mode))
        return DOSENTRY::file;
    if (S_ISDIR(s.st_mode))
        return DOSENTRY::directory;
    // Links land here only if the caller used lstat; stat would report their target.
    return DOSENTRY::other;
}

DOSENTRY dospath_find(const std::string& dir, const std::string& canon, const std::string& typed, std::string* host,
                      struct stat* info)
{
    // The name as typed, or in either case, is the usual hit.
    for (const std::string& tryname : {typed, canon}) {
        std::string c;
        if (dospath_hostname(tryname.c_str(), &c) && c == canon && ::lstat((dir + "/" + tryname).c_str(), info) == 0) {
            *host = tryname;
            return dospath_kind(*info);
        }
    }
    // Mixed-case names such as "ReadMe.txt" need the scan. Taking the smallest by strcmp makes the
    // choice independent of readdir's order.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return DOSENTRY::none;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string c;
        if (dospath_hostname(e->d_name, &c) && c == canon && (!found || std::strcmp(e->d_name, host->c_str()) < 0)) {
            *host = e->d_name;
            found = true;
        }
    }
    ::closedir(d);
    // The entry may vanish after the scan, so *host can be set even when the result is none.
    if (!found || ::lstat((dir + "/" + *host).c_str(), info) != 0)
        return DOSENTRY::none;
    return dospath_kind(*info);
}

bool dospath_walk(const std::string& root, const std::vector<std::string>& canon, const std::vector<std::string>& typed,
                  std::string* hostdir)
{
    std::string dir = root;
    for (size_t i = 0; i < canon.size(); ++i) {
        std::string host;
        struct stat s;
        // A missing typed name falls back to the canonical one. An empty list yields the root
        // itself, unchecked.
        if (dospath_find(dir, canon[i], i < typed.size() ? typed[i] : canon[i], &host, &s) != DOSENTRY::directory)
            return false;
        dir += "/" + host;
    }
    *hostdir = dir;
    return true;
}

namespace {

// openat2 kept beneath the root, never through a link; where the kernel has
// no openat2 the walk stands guard alone. The descriptor, or -errno.
int openbeneathat(int rootfd, const std::string& rel, int flags, int mode)
{
    open_how how{};
    how.flags = uint64_t(flags);
    // openat2 rejects a nonzero mode when nothing is to be created.
    how.mode = (flags & O_CREAT) ? uint64_t(mode) : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = int(::syscall(SYS_openat2, rootfd, rel.c_str(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        fd = ::openat(rootfd, rel.c_str(), flags, mode);
    const int e = errno;
    // ENXIO can come from a FIFO without a reader or from a socket, EXDEV from leaving the root,
    // ELOOP from a link; callers see EACCES for all three.
    return fd >= 0 ? fd : -(e == ENXIO || e == EXDEV || e == ELOOP ? EACCES : e);
}

} // namespace

int dospath_openat(int rootfd, const std::string& root, const std::string& hostpath, int flags, int mode)
{
    // The slash test matters: under root "/d/c", "/d/cx/F" shares the prefix but is refused. The
    // root itself is refused too.
    if (hostpath.size() <= root.size() + 1 || hostpath.compare(0, root.size(), root) != 0 ||
        hostpath[root.size()] != '/')
        return -EACCES;
    std::string rel = hostpath.substr(root.size() + 1);
    // A file the open creates is a new regular file (O_EXCL refuses whatever
    // stands at the name, links and FIFOs included): nothing to wait for and
    // nothing to check after it. The installer creates thousands.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !(flags & O_NONBLOCK))
        return openbeneathat(rootfd, rel, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    // Never follow a link at the end; never wait for a FIFO's other side.
    bool blocking = !(flags & O_NONBLOCK);
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = openbeneathat(rootfd, rel, flags, mode);
    if (fd < 0)
        return fd;
    struct stat s;
    // The check is on the open descriptor, not the name, so a later swap of the entry cannot
    // change its answer.
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        return -EACCES;
    }
    // F_SETFL takes only the status flags: the access mode and the open's
    // own flags in 'flags' are left alone.
    if (blocking)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int dospath_open(const std::string& root, const std::string& hostpath, int flags, int mode)
{
    int rootfd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootfd < 0)
        return -errno;
    // The error travels in the return value, so closing rootfd cannot overwrite it.
    int fd = dospath_openat(rootfd, root, hostpath, flags, mode);
    ::close(rootfd);
    return fd;
}

} // namespace kova
