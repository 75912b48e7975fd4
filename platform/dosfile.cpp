#include "platform/dosfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/cdrom.h"
#include "platform/cpu.h"
#include "platform/dospath.h"

namespace kova {

namespace {

constexpr int NDRIVES = 26;
constexpr int DRIVEC = 2;
constexpr int NHANDLES = 64; // FILES=64
constexpr int NSEARCHES = 16; // DOS keeps no search state of its own; slots are reused in turn
constexpr const char* EXTENDERNAME = "DOS4GW.EXE";

enum class FAULT { none, full, protect, read, unreadable };

struct DRIVE {
    std::string root; // host directory; empty: no such drive
    std::vector<std::string> cwd; // current directory, canonical components
    FAULT fault = FAULT::none; // KOVA_DRIVEFAULT_<letter>
    uint64_t faultlimit = 0; // bytes it holds (full) or reads (read) before failing
    uint64_t faultmoved = 0; // bytes written (full) or read (read) so far
};

struct HANDLE {
    bool used = false;
    bool standard = false; // host descriptor not ours to close
    int fd = -1;
    int mode = DOS_READ;
    int drive = -1;
    bool extender = false; // the virtual extender file
    uint32_t position = 0; // position in the virtual file
    bool created = false; // written to 'temp', renamed to 'target' on close
    bool failed = false; // a write failed: the file must not be committed
    int attributes = 0;
    std::string temp, target;
};

struct FOUND {
    std::string name; // canonical
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
};

struct SEARCH {
    uint32_t generation = 0;
    std::vector<FOUND> entries;
    size_t next = 0;
};

// A file of a batch, written whole under its temporary name, renamed over
// its target when the batch is committed.
struct PENDING {
    std::string temp, target;
};

// What DOS sees in a host directory: canonical name -> host name (the least
// one by byte order, as a scan picks it).
using LISTING = std::unordered_map<std::string, std::string>;

struct STATE {
    bool ready = false;
    std::array<DRIVE, NDRIVES> drives;
    int current = DRIVEC;
    std::array<HANDLE, NHANDLES> handles;
    std::array<SEARCH, NSEARCHES> searches;
    int nextsearch = 0;
    uint32_t generation = 0;
    uint32_t tempcount = 0;
    std::set<std::string> swept; // directories cleared of stale temporary files
    DOSIOHOOK iohook = nullptr;
    int faulterror = 0;
    int faultcount = 0;
    bool batch = false; // between dos_batchbegin and dos_batchcommit
    std::vector<PENDING> pending;
    std::unordered_map<std::string, LISTING> listings; // host directory -> its listing, in a batch
    std::unordered_map<std::string, std::string> walks; // drive root and directories -> host directory
    std::unordered_map<std::string, int> rootfds; // drive root -> open on it (O_PATH), in a batch

    ~STATE()
    {
        for (const PENDING& p : pending)
            ::unlink(p.temp.c_str());
        // Files still being written when the program ends were never
        // finished: the old files stay.
        for (HANDLE& h : handles)
            if (h.used && h.created) {
                ::close(h.fd);
                ::unlink(h.temp.c_str());
            }
    }
};

STATE st;

// ---- names -------------------------------------------------------------

// The 11-character directory form of a name or pattern: base padded to 8,
// extension to 3; "*" fills the rest of its field with "?".
std::array<char, 11> fcbform(std::string_view canon)
{
    std::array<char, 11> f;
    f.fill(' ');
    if (canon == "." || canon == "..") {
        for (size_t i = 0; i < canon.size(); ++i)
            f[i] = '.';
        return f;
    }
    size_t dot = canon.find('.');
    std::string_view base = canon.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : canon.substr(dot + 1);
    auto fill = [&](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j)
                    f[at + j] = '?';
                return;
            }
            f[at + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return f;
}

bool fcbmatch(const std::array<char, 11>& pattern, const std::array<char, 11>& name)
{
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i])
            return false;
    return true;
}

// ---- settings ----------------------------------------------------------

std::string absolute(const char* dir)
{
    std::string s = dir;
    if (s.empty())
        return s;
    if (s[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            s = std::string(cwd) + "/" + s;
    }
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// "full[:KB]", "protect", "read[:KB]" or "unreadable"; anything else leaves
// the drive whole.
void loadfault(DRIVE* d, const char* setting)
{
    std::string_view v = setting;
    std::string_view kind = v.substr(0, v.find(':'));
    uint64_t kb = 0;
    if (kind.size() < v.size()) {
        char* end = nullptr;
        std::string number(v.substr(kind.size() + 1));
        kb = std::strtoull(number.c_str(), &end, 10);
        if (number.empty() || *end)
            return;
    }
    if (kind == "full")
        d->fault = FAULT::full;
    else if (kind == "protect" && kind.size() == v.size())
        d->fault = FAULT::protect;
    else if (kind == "read")
        d->fault = FAULT::read;
    else if (kind == "unreadable" && kind.size() == v.size())
        d->fault = FAULT::unreadable;
    else
        return;
    d->faultlimit = std::min<uint64_t>(kb, uint64_t(1) << 40) * 1024;
}

void loadsettings()
{
    for (DRIVE& d : st.drives)
        d = DRIVE{};
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd))
        st.drives[DRIVEC].root = absolute(cwd);
    // The CD-ROM drive shows the disc (a drive setting may still name it).
    int cd;
    std::string disc;
    if (cdrom_dosmapping(&cd, &disc) && cd >= 0 && cd < NDRIVES)
        st.drives[size_t(cd)].root = absolute(disc.c_str());
    for (int i = 0; i < NDRIVES; ++i) {
        char var[] = "KOVA_DRIVE_?";
        var[11] = char('A' + i);
        if (const char* v = std::getenv(var))
            st.drives[i].root = absolute(v);
        char faultvar[] = "KOVA_DRIVEFAULT_?";
        faultvar[16] = char('A' + i);
        if (const char* v = std::getenv(faultvar))
            loadfault(&st.drives[i], v);
    }
    st.current = DRIVEC;
    st.ready = true;
}

void ready()
{
    if (!st.ready)
        loadsettings();
}

// The drive the CD-ROM extensions serve, while it shows their disc. A CD
// drive takes no writes: the extensions answer "access denied" to every
// call that would change it, at once and without a critical error, so
// nothing here reaches the host folder that stands for the disc.
bool ondisc(int drive)
{
    int cd;
    std::string disc;
    return drive >= 0 && drive < NDRIVES && cdrom_dosmapping(&cd, &disc) && cd == drive &&
        st.drives[size_t(drive)].root == absolute(disc.c_str());
}

// A change to a write-protected drive (KOVA_DRIVEFAULT_<letter>=protect):
// the critical error first, retried while its handler asks, then the
// error; 0 for any other drive.
bool critical(uint16_t error);
int32_t writeprotected(int drive)
{
    if (drive < 0 || drive >= NDRIVES || st.drives[size_t(drive)].fault != FAULT::protect)
        return 0;
    while (critical(PLATFORM_CRITWRITEPROTECT)) {
    }
    return -DOSERR_WRITEPROTECT;
}

// The host error a transfer of n bytes on the handle meets from its drive's
// fault setting, or 0; a transfer that goes through is counted.
int transferfault(const HANDLE& h, size_t n, bool write)
{
    if (h.drive < 0 || h.standard)
        return 0;
    DRIVE& d = st.drives[size_t(h.drive)];
    if (write && d.fault == FAULT::protect)
        return EROFS;
    const bool counted = write ? d.fault == FAULT::full : d.fault == FAULT::read;
    if (!counted)
        return 0;
    if (n > 0 && d.faultmoved + n > d.faultlimit)
        return write ? ENOSPC : EIO;
    return 0;
}

void transfercount(const HANDLE& h, size_t n, bool write)
{
    if (h.drive < 0 || h.standard)
        return;
    DRIVE& d = st.drives[size_t(h.drive)];
    if (write ? d.fault == FAULT::full : d.fault == FAULT::read)
        d.faultmoved += n;
}

// ---- host errors -------------------------------------------------------

// The INT 24h error of a device error met reading or writing.
uint16_t criticalcode(int e, bool write)
{
    if (e == EROFS)
        return PLATFORM_CRITWRITEPROTECT;
    if (e == EIO)
        return write ? PLATFORM_CRITWRITEFAULT : PLATFORM_CRITREADFAULT;
    return PLATFORM_CRITNOTREADY;
}

// Errors of the device itself, which DOS reports through INT 24h.
bool deviceerror(int e)
{
    return e == EIO || e == ENXIO || e == ENODEV || e == EROFS
#ifdef ENOMEDIUM
        || e == ENOMEDIUM
#endif
        ;
}

int doserror(int e, int fallback)
{
    switch (e) {
    case ENOENT:
        return DOSERR_FILENOTFOUND;
    case ENOTDIR:
        return DOSERR_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return DOSERR_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return DOSERR_TOOMANYFILES;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return DOSERR_DISKFULL;
    case EROFS:
        return DOSERR_WRITEPROTECT;
    case ENXIO:
    case ENODEV:
        return DOSERR_NOTREADY;
    default:
        return fallback;
    }
}

// The critical-error handler's answer: true to retry. Terminate ends the
// program as DOS does; ignore and fail both make the call fail.
bool critical(uint16_t error = PLATFORM_CRITNOTREADY)
{
    int action = platform_criticalerror(error);
    if (action == 2) {
        std::fflush(stdout);
        std::exit(1);
    }
    return action == 1;
}

bool takefault()
{
    if (st.faultcount <= 0)
        return false;
    --st.faultcount;
    errno = st.faulterror;
    return true;
}

// Read or write all of n bytes, short only at the end of the file. On a
// fault the result is -(host errno) and *moved the bytes it went past. A
// regular file's read comes back short only at its end: with `regular`, no
// second read is made to hear so.
ssize_t transfer(int fd, void* buffer, size_t n, bool write, size_t* moved, bool regular = false)
{
    size_t done = 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (done < n) {
        ssize_t r;
        if (takefault())
            r = -1;
        else
            r = write ? ::write(fd, p + done, n - done) : ::read(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            *moved = done;
            return -errno;
        }
        if (r == 0)
            break;
        done += size_t(r);
        // (The host caps one read near 2 GB: a read that long may be short.)
        if (regular && !write && done < n && size_t(r) < (size_t(1) << 30))
            break;
    }
    return ssize_t(done);
}

// ---- paths -------------------------------------------------------------

enum class KIND { none, file, directory, extender, other };

struct RESOLVED {
    int drive = -1;
    bool root = false; // the path names the drive's root
    std::vector<std::string> canon; // canonical components from the root
    std::string droot; // the drive's host directory
    std::string hostdir; // host directory holding the last component
    std::string typed; // last component as typed (cut to 8.3)
    std::string hostname; // the host entry it matched, or empty
    KIND kind = KIND::none; // other: a link, FIFO or device DOS must not use
    struct stat info { };
};

// dospath_find, with the directory's listing read once and kept during a
// batch (the installer writes thousands of new names: a scan for each would
// read the directory again and again). A cached name that is gone sends the
// search back to the directory.
DOSENTRY findentry(const std::string& dir, const std::string& canon, const std::string& typed, std::string* host,
                   struct stat* info)
{
    if (!st.batch)
        return dospath_find(dir, canon, typed, host, info);
    auto at = st.listings.find(dir);
    for (const std::string& tryname : {typed, canon}) {
        if (at != st.listings.end())
            break; // the listing answers at once
        std::string c;
        if (dospath_hostname(tryname.c_str(), &c) && c == canon && ::lstat((dir + "/" + tryname).c_str(), info) == 0) {
            *host = tryname;
            return dospath_kind(*info);
        }
    }
    if (at == st.listings.end()) {
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return DOSENTRY::none;
        LISTING l;
        while (dirent* e = ::readdir(d)) {
            std::string c;
            if (!dospath_hostname(e->d_name, &c))
                continue;
            auto [it, added] = l.emplace(c, e->d_name);
            if (!added && std::strcmp(e->d_name, it->second.c_str()) < 0)
                it->second = e->d_name;
        }
        ::closedir(d);
        at = st.listings.emplace(dir, std::move(l)).first;
    }
    auto name = at->second.find(canon);
    if (name == at->second.end())
        return DOSENTRY::none;
    if (::lstat((dir + "/" + name->second).c_str(), info) != 0) {
        st.listings.erase(at);
        return dospath_find(dir, canon, typed, host, info);
    }
    *host = name->second;
    return dospath_kind(*info);
}

// dospath_walk, with the directories reached kept during a batch (dropped
// with the listings).
bool walk(const std::string& root, const std::vector<std::string>& canon, const std::vector<std::string>& typed,
          std::string* hostdir)
{
    if (!st.batch)
        return dospath_walk(root, canon, typed, hostdir);
    std::string key = root;
    for (const std::string& c : canon)
        key += "\\" + c;
    auto at = st.walks.find(key);
    if (at != st.walks.end()) {
        *hostdir = at->second;
        return true;
    }
    if (!dospath_walk(root, canon, typed, hostdir))
        return false;
    st.walks.emplace(key, *hostdir);
    return true;
}

// dospath_open, with the drive's root kept open during a batch (thousands of
// files are opened beneath the same two roots).
int openbeneath(const std::string& root, const std::string& hostpath, int flags, int mode)
{
    if (!st.batch)
        return dospath_open(root, hostpath, flags, mode);
    auto at = st.rootfds.find(root);
    if (at == st.rootfds.end()) {
        int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -errno;
        at = st.rootfds.emplace(root, fd).first;
    }
    return dospath_openat(at->second, root, hostpath, flags, mode);
}

void closeroots()
{
    for (const auto& [root, fd] : st.rootfds)
        ::close(fd);
    st.rootfds.clear();
}

// A name this process made in a host directory, into its cached listing.
void listingadd(const std::string& dir, const std::string& hostname)
{
    auto at = st.listings.find(dir);
    std::string c;
    if (at == st.listings.end() || !dospath_hostname(hostname.c_str(), &c))
        return;
    auto [it, added] = at->second.emplace(c, hostname);
    if (!added && hostname < it->second)
        it->second = hostname;
}

// Resolve a DOS path beneath its drive's root. With 'wild' the last
// component may be a pattern and is not looked up. Errors: bad drive, path
// not found, drive not ready.
int resolve(const char* path, RESOLVED* r, bool wild)
{
    ready();
    if (!path || !*path || std::strlen(path) > DOSPATH_MAXPATH)
        return DOSERR_PATHNOTFOUND;
    int drive;
    std::string_view p = dospath_drive(path, st.current, &drive);
    if (drive < 0)
        return DOSERR_BADDRIVE;
    const DRIVE& d = st.drives[size_t(drive)];
    if (d.root.empty())
        return DOSERR_BADDRIVE;
    while (!(st.batch && st.rootfds.count(d.root))) {
        // A drive whose directory is gone is a drive without its disc; one
        // whose root is something else than a directory holds no disk DOS
        // can read (as an unformatted one): general failure.
        uint16_t error = PLATFORM_CRITREADFAULT;
        int failure = DOSERR_READFAULT;
        if (d.fault != FAULT::unreadable) {
            struct stat s;
            const bool found = ::stat(d.root.c_str(), &s) == 0;
            if (found && S_ISDIR(s.st_mode))
                break;
            error = found ? PLATFORM_CRITGENERALFAILURE : PLATFORM_CRITNOTREADY;
            failure = found ? DOSERR_GENERALFAILURE : DOSERR_NOTREADY;
        }
        if (!critical(error))
            return failure;
    }
    r->drive = drive;
    r->droot = d.root;
    std::vector<std::string> parts;
    if (!dospath_components(p, d.cwd, &parts))
        return DOSERR_PATHNOTFOUND;
    std::vector<std::string> comps, typedcomps;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string canon, typed;
        bool last = i + 1 == parts.size();
        if (!dospath_name(parts[i], wild && last, &canon, &typed, nullptr))
            return last ? DOSERR_FILENOTFOUND : DOSERR_PATHNOTFOUND;
        comps.push_back(canon);
        typedcomps.push_back(typed);
    }
    r->canon = comps;
    r->hostdir = d.root;
    if (comps.empty()) {
        r->root = true;
        r->kind = KIND::directory;
        ::stat(d.root.c_str(), &r->info);
        return 0;
    }
    r->typed = typedcomps.back();
    comps.pop_back();
    typedcomps.pop_back();
    if (!walk(d.root, comps, typedcomps, &r->hostdir))
        return DOSERR_PATHNOTFOUND;
    if (wild)
        return 0;
    std::string host;
    DOSENTRY e = findentry(r->hostdir, r->canon.back(), r->typed, &host, &r->info);
    if (e != DOSENTRY::none) {
        r->hostname = host;
        r->kind = e == DOSENTRY::directory ? KIND::directory : e == DOSENTRY::file ? KIND::file : KIND::other;
    } else if (drive == DRIVEC && r->canon.size() == 1 && r->canon[0] == EXTENDERNAME) {
        r->kind = KIND::extender;
    }
    return 0;
}

// resolve() for the DOS calls: an unknown drive in a path is "path not
// found"; the result is 0 or -error.
int32_t resolvefor(const char* path, RESOLVED* r, bool wild)
{
    int e = resolve(path, r, wild);
    return e == 0 ? 0 : -(e == DOSERR_BADDRIVE ? DOSERR_PATHNOTFOUND : e);
}

std::string hostpathof(const RESOLVED& r)
{
    if (r.root)
        return r.hostdir;
    return r.hostdir + "/" + (r.hostname.empty() ? r.typed : r.hostname);
}

void packtime(time_t t, uint16_t* time, uint16_t* date)
{
    struct tm tm;
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1;
        return;
    }
    *time = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *date = uint16_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

uint8_t attributesof(const std::string& hostpath, const struct stat& s)
{
    uint8_t a = S_ISDIR(s.st_mode) ? DOSATTR_DIRECTORY : DOSATTR_ARCHIVE;
    if (::access(hostpath.c_str(), W_OK) != 0)
        a |= DOSATTR_READONLY;
    return a;
}

HANDLE* handleof(int32_t handle)
{
    if (handle < 0 || handle >= NHANDLES || !st.handles[size_t(handle)].used)
        return nullptr;
    return &st.handles[size_t(handle)];
}

int32_t newhandle()
{
    for (int32_t i = 5; i < NHANDLES; ++i)
        if (!st.handles[size_t(i)].used)
            return i;
    return -1;
}

void standardhandles()
{
    for (int i = 0; i < 3; ++i) {
        HANDLE& h = st.handles[size_t(i)];
        if (!h.used) {
            h = HANDLE{};
            h.used = true;
            h.standard = true;
            h.fd = i;
            h.mode = i == 0 ? DOS_READ : DOS_WRITE;
        }
    }
}

int32_t closeone(HANDLE& h, bool commit)
{
    int error = 0;
    if (h.extender || h.standard) {
        // nothing of the host's to close
    } else if (h.created && commit && !h.failed && st.batch) {
        // Its flush and rename wait for the batch's commit.
        if (h.attributes & DOSATTR_READONLY)
            ::fchmod(h.fd, 0444);
        // Its data starts on its way to the disk now, while the next files
        // are copied: the batch's flush then has little left to wait for.
        ::sync_file_range(h.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (::close(h.fd) != 0) {
            ::unlink(h.temp.c_str());
            error = DOSERR_WRITEFAULT;
        } else {
            st.pending.push_back(PENDING{h.temp, h.target});
        }
    } else if (h.created) {
        if (commit && !h.failed) {
            if (::fsync(h.fd) != 0)
                error = DOSERR_WRITEFAULT;
            if (h.attributes & DOSATTR_READONLY)
                ::fchmod(h.fd, 0444);
            if (::close(h.fd) != 0)
                error = DOSERR_WRITEFAULT;
            if (!error && ::rename(h.temp.c_str(), h.target.c_str()) != 0)
                error = doserror(errno, DOSERR_WRITEFAULT);
            if (!error) {
                // Make the rename itself durable.
                std::string dir = h.target.substr(0, h.target.rfind('/'));
                listingadd(dir, h.target.substr(dir.size() + 1));
                int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (dfd >= 0) {
                    if (::fsync(dfd) != 0 && errno != EINVAL)
                        error = DOSERR_WRITEFAULT;
                    ::close(dfd);
                }
            } else {
                ::unlink(h.temp.c_str());
            }
        } else {
            ::close(h.fd);
            ::unlink(h.temp.c_str());
            if (commit)
                error = DOSERR_WRITEFAULT; // the file could not be written whole
        }
    } else if (::close(h.fd) != 0) {
        error = doserror(errno, DOSERR_GENERALFAILURE);
    }
    h = HANDLE{};
    return error ? -error : 0;
}

} // namespace

// ---- handles -----------------------------------------------------------

int32_t dos_open(const char* path, int mode)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    mode &= 7;
    if (mode > DOS_READWRITE)
        return -DOSERR_BADFUNCTION;
    if (mode != DOS_READ && ondisc(r.drive))
        return -DOSERR_ACCESSDENIED;
    if (r.kind == KIND::none)
        return -DOSERR_FILENOTFOUND;
    if (r.kind == KIND::directory || r.kind == KIND::other)
        return -DOSERR_ACCESSDENIED;
    if (mode != DOS_READ)
        if (int32_t e = writeprotected(r.drive))
            return e;
    standardhandles();
    int32_t n = newhandle();
    if (n < 0)
        return -DOSERR_TOOMANYFILES;
    HANDLE h;
    h.used = true;
    h.mode = mode;
    h.drive = r.drive;
    if (r.kind == KIND::extender) {
        if (mode != DOS_READ)
            return -DOSERR_ACCESSDENIED;
        h.extender = true;
    } else {
        int flags = mode == DOS_READ ? O_RDONLY : mode == DOS_WRITE ? O_WRONLY : O_RDWR;
        h.fd = openbeneath(r.droot, hostpathof(r), flags, 0);
        if (h.fd < 0)
            return -doserror(-h.fd, DOSERR_ACCESSDENIED);
    }
    st.handles[size_t(n)] = h;
    return n;
}

namespace {

// When this process began (its own temporary files are never older).
const time_t processstart = ::time(nullptr);

// This process's id, asked of the host once (and again in a forked child):
// every created file's temporary name carries it.
long selfpid()
{
    static long pid = 0;
    if (pid == 0) {
        static const bool watched = [] { return ::pthread_atfork(nullptr, nullptr, [] { pid = 0; }) == 0; }();
        const long now = long(::getpid());
        if (!watched)
            return now;
        pid = now;
    }
    return pid;
}

// A name of the form ".~NAME.PID.N" that dos_create gives its temporary
// files: the process id, or -1 when the name is not of that form.
long temporarypid(const char* name)
{
    if (std::strncmp(name, ".~", 2) != 0)
        return -1;
    const char* last = std::strrchr(name + 2, '.');
    if (!last || !last[1] || last == name + 2)
        return -1;
    for (const char* c = last + 1; *c; ++c)
        if (*c < '0' || *c > '9')
            return -1;
    const char* dot = last - 1;
    while (dot > name + 2 && *dot != '.')
        --dot;
    if (*dot != '.' || dot == name + 2 || dot + 1 == last || last - dot > 10)
        return -1;
    long pid = 0;
    for (const char* c = dot + 1; c < last; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        pid = pid * 10 + (*c - '0');
    }
    return pid > 0 ? pid : -1;
}

// Temporary files a save killed midway left in a directory: those of a
// process that no longer runs, or of this process id from before this
// process began (a reused id). A live process's files are left alone.
void sweeptemporaries(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const long self = selfpid();
    while (const dirent* e = ::readdir(d)) {
        long pid = temporarypid(e->d_name);
        if (pid < 0)
            continue;
        std::string path = dir + "/" + e->d_name;
        struct stat s;
        if (::lstat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
            continue;
        bool stale;
        if (pid == self) {
            stale = s.st_mtime < processstart;
            for (const HANDLE& h : st.handles)
                stale = stale && !(h.used && h.created && h.temp == path);
        } else {
            stale = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        }
        if (stale)
            ::unlink(path.c_str());
    }
    ::closedir(d);
}

} // namespace

int32_t dos_create(const char* path, int attributes)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (ondisc(r.drive) || r.kind == KIND::directory || r.kind == KIND::extender || r.kind == KIND::other)
        return -DOSERR_ACCESSDENIED;
    if (int32_t e = writeprotected(r.drive))
        return e;
    std::string target = hostpathof(r);
    struct stat old { };
    bool exists = r.kind == KIND::file;
    if (exists) {
        if (::access(target.c_str(), W_OK) != 0)
            return -DOSERR_ACCESSDENIED;
        old = r.info;
    }
    standardhandles();
    int32_t n = newhandle();
    if (n < 0)
        return -DOSERR_TOOMANYFILES;
    HANDLE h;
    h.used = true;
    h.mode = DOS_READWRITE;
    h.drive = r.drive;
    h.created = true;
    h.attributes = attributes;
    h.target = target;
    // Once a directory a run: a save killed midway is a rare thing.
    if (st.swept.insert(r.hostdir).second)
        sweeptemporaries(r.hostdir);
    // A name DOS cannot see, in the same directory, so the rename is atomic.
    h.temp = r.hostdir + "/.~" + (r.hostname.empty() ? r.typed : r.hostname) + "." + std::to_string(selfpid()) + "." +
        std::to_string(++st.tempcount);
    h.fd = openbeneath(r.droot, h.temp, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (h.fd < 0)
        return -doserror(-h.fd, DOSERR_ACCESSDENIED);
    if (exists)
        ::fchmod(h.fd, old.st_mode & 07777);
    st.handles[size_t(n)] = h;
    return n;
}

int32_t dos_close(int32_t handle)
{
    ready();
    HANDLE* h = handleof(handle);
    if (!h)
        return -DOSERR_BADHANDLE;
    return closeone(*h, true);
}

int32_t dos_discard(int32_t handle)
{
    ready();
    HANDLE* h = handleof(handle);
    if (!h)
        return -DOSERR_BADHANDLE;
    return closeone(*h, false);
}

int32_t dos_read(int32_t handle, void* buffer, uint32_t length)
{
    ready();
    if (st.iohook)
        st.iohook(0x3F, handle, int32_t(length));
    standardhandles();
    HANDLE* h = handleof(handle);
    if (!h)
        return -DOSERR_BADHANDLE;
    if (h->mode == DOS_WRITE)
        return -DOSERR_ACCESSDENIED;
    if (length > 0x7FFFFFFF)
        length = 0x7FFFFFFF;
    if (h->extender) {
        uint32_t n = h->position >= DOS_EXTENDERSIZE ? 0 : std::min(length, DOS_EXTENDERSIZE - h->position);
        uint8_t* p = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t at = h->position + i;
            p[i] = at == 0 ? 'M' : at == 1 ? 'Z' : 0;
        }
        h->position += n;
        return int32_t(n);
    }
    for (;;) {
        size_t moved = 0;
        int fault = transferfault(*h, length, false);
        ssize_t r = fault ? -fault : transfer(h->fd, buffer, length, false, &moved, !h->standard);
        if (r >= 0) {
            transfercount(*h, size_t(r), false);
            return int32_t(r);
        }
        int e = int(-r);
        if (deviceerror(e)) {
            if (critical(criticalcode(e, false))) {
                ::lseek(h->fd, -off_t(moved), SEEK_CUR); // the retry starts where this call did
                continue;
            }
            return -DOSERR_READFAULT;
        }
        return -doserror(e, DOSERR_READFAULT);
    }
}

int32_t dos_write(int32_t handle, const void* buffer, uint32_t length)
{
    ready();
    if (st.iohook)
        st.iohook(0x40, handle, int32_t(length));
    standardhandles();
    HANDLE* h = handleof(handle);
    if (!h)
        return -DOSERR_BADHANDLE;
    if (h->mode == DOS_READ || h->extender)
        return -DOSERR_ACCESSDENIED;
    if (length > 0x7FFFFFFF)
        length = 0x7FFFFFFF;
    if (length == 0) {
        off_t at = ::lseek(h->fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(h->fd, at) != 0) {
            h->failed = true;
            return -doserror(errno, DOSERR_WRITEFAULT);
        }
        return 0;
    }
    for (;;) {
        size_t moved = 0;
        int fault = transferfault(*h, length, true);
        ssize_t r = fault ? -fault : transfer(h->fd, const_cast<void*>(buffer), length, true, &moved);
        if (r >= 0) {
            transfercount(*h, size_t(r), true);
            return int32_t(r);
        }
        int e = int(-r);
        if (deviceerror(e)) {
            if (critical(criticalcode(e, true))) {
                ::lseek(h->fd, -off_t(moved), SEEK_CUR); // the retry starts where this call did
                continue;
            }
            h->failed = true;
            return -(e == EROFS ? DOSERR_WRITEPROTECT : DOSERR_WRITEFAULT);
        }
        h->failed = true;
        return -doserror(e, DOSERR_WRITEFAULT);
    }
}

int32_t dos_seek(int32_t handle, int32_t offset, int origin)
{
    ready();
    if (st.iohook)
        st.iohook(0x42, handle, offset);
    standardhandles();
    HANDLE* h = handleof(handle);
    if (!h)
        return -DOSERR_BADHANDLE;
    if (origin < 0 || origin > 2)
        return -DOSERR_BADFUNCTION;
    if (h->extender) {
        int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(h->position) : int64_t(DOS_EXTENDERSIZE);
        int64_t to = base + offset;
        if (to < 0 || to > 0x7FFFFFFF)
            return -DOSERR_SEEK;
        h->position = uint32_t(to);
        return int32_t(to);
    }
    off_t to = ::lseek(h->fd, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    if (to < 0)
        return -(errno == EINVAL ? DOSERR_SEEK : doserror(errno, DOSERR_SEEK));
    if (to > 0x7FFFFFFF)
        return -DOSERR_SEEK;
    return int32_t(to);
}

// ---- searches ----------------------------------------------------------

namespace {

void fillfound(const SEARCH& s, DOSFIND* find)
{
    const FOUND& f = s.entries[s.next];
    find->attributes = f.attributes;
    find->time = f.time;
    find->date = f.date;
    find->size = f.size;
    std::snprintf(find->name, sizeof find->name, "%s", f.name.c_str());
}

} // namespace

int32_t dos_findfirst(const char* pattern, int attributes, DOSFIND* find)
{
    RESOLVED r;
    if (int32_t e = resolvefor(pattern, &r, true))
        return e;
    if (r.root)
        return -DOSERR_NOMOREFILES; // a directory is not a pattern
    std::array<char, 11> want = fcbform(r.canon.back());
    std::vector<FOUND> found;
    bool sawextender = false;
    if (DIR* d = ::opendir(r.hostdir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string canon;
            bool dots = !std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..");
            if (dots) {
                // DOS lists the two dot entries in every directory but the root.
                if (r.canon.size() == 1 || !(attributes & DOSATTR_DIRECTORY))
                    continue;
                canon = e->d_name;
            } else if (!dospath_hostname(e->d_name, &canon)) {
                continue;
            }
            if (!fcbmatch(want, fcbform(canon)))
                continue;
            std::string host = r.hostdir + "/" + e->d_name;
            struct stat s;
            if (::lstat(host.c_str(), &s) != 0)
                continue; // links, FIFOs and devices are skipped below
            if (S_ISDIR(s.st_mode)) {
                if (!(attributes & DOSATTR_DIRECTORY))
                    continue;
            } else if (!S_ISREG(s.st_mode)) {
                continue;
            }
            if (canon == EXTENDERNAME)
                sawextender = true;
            FOUND f;
            f.name = canon;
            f.attributes = attributesof(host, s);
            packtime(s.st_mtime, &f.time, &f.date);
            f.size = s.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(s.st_size);
            found.push_back(f);
        }
        ::closedir(d);
    } else {
        return -DOSERR_PATHNOTFOUND;
    }
    if (r.drive == DRIVEC && r.canon.size() == 1 && !sawextender && fcbmatch(want, fcbform(EXTENDERNAME))) {
        FOUND f;
        f.name = EXTENDERNAME;
        f.attributes = DOSATTR_READONLY | DOSATTR_ARCHIVE;
        f.time = 0;
        f.date = uint16_t((1996 - 1980) << 9 | 1 << 5 | 1);
        f.size = DOS_EXTENDERSIZE;
        found.push_back(f);
    }
    if (found.empty())
        return -DOSERR_NOMOREFILES;
    std::sort(found.begin(), found.end(), [](const FOUND& a, const FOUND& b) { return a.name < b.name; });
    int slot = st.nextsearch;
    st.nextsearch = (st.nextsearch + 1) % NSEARCHES;
    SEARCH& s = st.searches[size_t(slot)];
    s.generation = ++st.generation;
    s.entries = std::move(found);
    s.next = 0;
    find->search = uint32_t(slot + 1);
    find->generation = s.generation;
    fillfound(s, find);
    return 0;
}

int32_t dos_findnext(DOSFIND* find)
{
    ready();
    if (!find || find->search == 0 || find->search > NSEARCHES)
        return -DOSERR_NOMOREFILES;
    SEARCH& s = st.searches[find->search - 1];
    if (s.generation != find->generation || s.next + 1 >= s.entries.size())
        return -DOSERR_NOMOREFILES;
    ++s.next;
    fillfound(s, find);
    return 0;
}

// ---- drives and directories -------------------------------------------

int dos_getdrive()
{
    ready();
    return st.current;
}

int dos_setdrive(int drive)
{
    ready();
    if (drive >= 0 && drive < NDRIVES && !st.drives[size_t(drive)].root.empty())
        st.current = drive;
    return NDRIVES;
}

int32_t dos_getcwd(int drive, char* buffer)
{
    ready();
    int d = drive == 0 ? st.current : drive - 1;
    if (d < 0 || d >= NDRIVES || st.drives[size_t(d)].root.empty())
        return -DOSERR_BADDRIVE;
    std::string s;
    for (const std::string& c : st.drives[size_t(d)].cwd)
        s += (s.empty() ? "" : "\\") + c;
    std::snprintf(buffer, 64, "%s", s.c_str());
    return 0;
}

int32_t dos_chdir(const char* path)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (r.kind != KIND::directory)
        return -DOSERR_PATHNOTFOUND;
    size_t length = 0;
    for (const std::string& c : r.canon)
        length += c.size() + 1;
    if (length > 63)
        return -DOSERR_PATHNOTFOUND;
    st.drives[size_t(r.drive)].cwd = r.canon;
    return 0;
}

int32_t dos_mkdir(const char* path)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (ondisc(r.drive) || r.kind != KIND::none)
        return -DOSERR_ACCESSDENIED;
    if (int32_t e = writeprotected(r.drive))
        return e;
    if (::mkdir(hostpathof(r).c_str(), 0777) != 0)
        return -doserror(errno, DOSERR_ACCESSDENIED);
    listingadd(r.hostdir, r.typed);
    return 0;
}

int32_t dos_rmdir(const char* path)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (ondisc(r.drive))
        return -DOSERR_ACCESSDENIED;
    if (r.kind != KIND::directory || r.root)
        return -(r.root ? DOSERR_ACCESSDENIED : DOSERR_PATHNOTFOUND);
    if (int32_t e = writeprotected(r.drive))
        return e;
    const std::vector<std::string>& cwd = st.drives[size_t(r.drive)].cwd;
    if (cwd.size() >= r.canon.size() && std::equal(r.canon.begin(), r.canon.end(), cwd.begin()))
        return -DOSERR_CURRENTDIR;
    // Names gone: the listings and walks are read again.
    st.listings.clear();
    st.walks.clear();
    if (::rmdir(hostpathof(r).c_str()) != 0)
        return -doserror(errno, DOSERR_ACCESSDENIED);
    return 0;
}

int32_t dos_delete(const char* path)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (ondisc(r.drive))
        return -DOSERR_ACCESSDENIED;
    if (r.kind == KIND::none)
        return -DOSERR_FILENOTFOUND;
    if (r.kind != KIND::file)
        return -DOSERR_ACCESSDENIED;
    if (int32_t e = writeprotected(r.drive))
        return e;
    std::string host = hostpathof(r);
    if (::access(host.c_str(), W_OK) != 0)
        return -DOSERR_ACCESSDENIED;
    st.listings.clear();
    st.walks.clear();
    if (::unlink(host.c_str()) != 0)
        return -doserror(errno, DOSERR_ACCESSDENIED);
    return 0;
}

int32_t dos_rename(const char* from, const char* to)
{
    RESOLVED a, b;
    if (int32_t e = resolvefor(from, &a, false))
        return e;
    if (int32_t e = resolvefor(to, &b, false))
        return e;
    if (a.drive == b.drive && ondisc(a.drive))
        return -DOSERR_ACCESSDENIED;
    if (a.kind == KIND::none)
        return -DOSERR_FILENOTFOUND;
    if (a.kind == KIND::extender || a.kind == KIND::other || a.root || b.root)
        return -DOSERR_ACCESSDENIED;
    if (a.drive != b.drive)
        return -DOSERR_NOTSAMEDEVICE;
    if (b.kind != KIND::none)
        return -DOSERR_ACCESSDENIED;
    if (int32_t e = writeprotected(a.drive))
        return e;
    st.listings.clear();
    st.walks.clear();
    if (::rename(hostpathof(a).c_str(), hostpathof(b).c_str()) != 0)
        return -doserror(errno, DOSERR_ACCESSDENIED);
    return 0;
}

int32_t dos_getattributes(const char* path)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (r.kind == KIND::none)
        return -DOSERR_FILENOTFOUND;
    if (r.kind == KIND::extender)
        return DOSATTR_READONLY | DOSATTR_ARCHIVE;
    if (r.kind == KIND::other)
        return -DOSERR_ACCESSDENIED;
    return attributesof(hostpathof(r), r.info);
}

int32_t dos_diskfree(int drive, DOSDISKFREE* free)
{
    ready();
    int d = drive == 0 ? st.current : drive - 1;
    if (d < 0 || d >= NDRIVES || st.drives[size_t(d)].root.empty())
        return -DOSERR_BADDRIVE;
    struct statvfs v;
    while (::statvfs(st.drives[size_t(d)].root.c_str(), &v) != 0) {
        if (!critical())
            return -DOSERR_NOTREADY;
    }
    // 32 KB clusters; the counts are 16-bit, as DOS reports them.
    constexpr uint64_t cluster = 512 * 64;
    uint64_t freeclusters = uint64_t(v.f_bavail) * v.f_frsize / cluster;
    uint64_t total = uint64_t(v.f_blocks) * v.f_frsize / cluster;
    free->sectorspercluster = 64;
    free->bytespersector = 512;
    // A disc has no room for more.
    const DRIVE& disk = st.drives[size_t(d)];
    if (disk.fault == FAULT::full)
        freeclusters = std::min(freeclusters, (disk.faultlimit - std::min(disk.faultmoved, disk.faultlimit)) / cluster);
    free->freeclusters = ondisc(d) ? 0 : uint16_t(std::min<uint64_t>(freeclusters, 0xFFFF));
    free->totalclusters = uint16_t(std::min<uint64_t>(total, 0xFFFF));
    return 0;
}

int32_t dos_allocinfo(int drive)
{
    ready();
    int d = drive == 0 ? st.current : drive - 1;
    if (d < 0 || d >= NDRIVES || st.drives[size_t(d)].root.empty())
        return 0xFF;
    return 64;
}

uint16_t bios_equipment()
{
    ready();
    int floppies = int(!st.drives[0].root.empty()) + int(!st.drives[1].root.empty());
    return floppies == 0 ? 0 : uint16_t(1 | (floppies - 1) << 6);
}

namespace {

// KOVA_CLOCK="YYYY-MM-DD HH:MM[:SS]" stops the local clock at that moment
// (tests and captures that depend on the date or the hour).
bool fixedclock(struct tm* tm)
{
    const char* v = std::getenv("KOVA_CLOCK");
    if (!v || !*v)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int n = std::sscanf(v, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    if (n < 5 || year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    *tm = {};
    tm->tm_year = year - 1900;
    tm->tm_mon = month - 1;
    tm->tm_mday = day;
    tm->tm_hour = hour;
    tm->tm_min = minute;
    tm->tm_sec = second;
    time_t t = timegm(tm); // normalises the day and fills the weekday
    gmtime_r(&t, tm);
    return true;
}

} // namespace

void dos_getdate(DOSDATE* date)
{
    time_t t = std::time(nullptr);
    struct tm tm;
    if (!fixedclock(&tm))
        localtime_r(&t, &tm);
    date->year = uint16_t(tm.tm_year + 1900);
    date->month = uint8_t(tm.tm_mon + 1);
    date->day = uint8_t(tm.tm_mday);
    date->weekday = uint8_t(tm.tm_wday);
}

void dos_gettime(DOSTIME* time)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    if (fixedclock(&tm))
        ts.tv_nsec = 0;
    else
        localtime_r(&ts.tv_sec, &tm);
    time->hour = uint8_t(tm.tm_hour);
    time->minute = uint8_t(tm.tm_min);
    time->second = uint8_t(tm.tm_sec);
    time->hundredths = uint8_t(ts.tv_nsec / 10000000);
}

int32_t dos_hostpath(const char* path, std::string* host)
{
    RESOLVED r;
    if (int32_t e = resolvefor(path, &r, false))
        return e;
    if (r.kind == KIND::other)
        return -DOSERR_ACCESSDENIED;
    *host = hostpathof(r);
    return 0;
}

int32_t dos_fullpath(const char* path, int* drive, std::vector<std::string>* parts)
{
    ready();
    if (!path)
        return -DOSERR_PATHNOTFOUND;
    std::string_view p = dospath_drive(path, st.current, drive);
    if (*drive < 0 || st.drives[size_t(*drive)].root.empty())
        return -DOSERR_BADDRIVE;
    if (!dospath_components(p, st.drives[size_t(*drive)].cwd, parts))
        return -DOSERR_PATHNOTFOUND;
    return 0;
}

void dos_mapdrive(int drive, const char* hostdirectory)
{
    ready();
    if (drive < 0 || drive >= NDRIVES)
        return;
    st.drives[size_t(drive)].root = absolute(hostdirectory ? hostdirectory : "");
    st.drives[size_t(drive)].cwd.clear();
}

void dos_reset()
{
    for (HANDLE& h : st.handles)
        if (h.used)
            closeone(h, false);
    for (SEARCH& s : st.searches)
        s = SEARCH{};
    st.nextsearch = 0;
    st.generation = 0;
    // tempcount goes on counting: the temporary files' names stay unique for
    // the process, as a name an earlier test left in a shared directory
    // would otherwise block a new one.
    st.iohook = nullptr;
    st.faulterror = 0;
    st.faultcount = 0;
    st.swept.clear();
    dos_batchdiscard();
    loadsettings();
}

void dos_batchbegin()
{
    ready();
    st.batch = true;
}

int32_t dos_batchcommit()
{
    ready();
    int error = 0;
    // The file systems that hold the batch flushed whole, once each (a flush
    // of each file on its own costs a journal commit each), then the
    // renames, then the same file systems once more for the directories.
    auto flush = [&](const std::set<std::string>& dirs) {
        std::set<dev_t> done;
        for (const std::string& dir : dirs) {
            int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat s;
            if (dfd < 0 || ::fstat(dfd, &s) != 0 || !done.insert(s.st_dev).second) {
                if (dfd >= 0)
                    ::close(dfd);
                continue;
            }
            if (::syncfs(dfd) != 0 && !error)
                error = doserror(errno, DOSERR_WRITEFAULT);
            ::close(dfd);
        }
    };
    std::set<std::string> dirs;
    for (const PENDING& p : st.pending)
        dirs.insert(p.target.substr(0, p.target.rfind('/')));
    flush(dirs);
    const bool whole = !error;
    for (const PENDING& p : st.pending) {
        if (!whole) {
            ::unlink(p.temp.c_str()); // not known to be whole
        } else if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
            error = error ? error : doserror(errno, DOSERR_WRITEFAULT);
            ::unlink(p.temp.c_str());
        }
    }
    flush(dirs);
    st.pending.clear();
    st.listings.clear();
    st.walks.clear();
    closeroots();
    st.batch = false;
    return error ? -error : 0;
}

void dos_batchdiscard()
{
    for (const PENDING& p : st.pending)
        ::unlink(p.temp.c_str());
    st.pending.clear();
    st.listings.clear();
    st.walks.clear();
    closeroots();
    st.batch = false;
}

void dos_setiohook(DOSIOHOOK hook) { st.iohook = hook; }

void dos_injectfault(int hosterror, int count)
{
    st.faulterror = hosterror;
    st.faultcount = count;
}

} // namespace kova
