/*
 * Answers a real-mode program's CD-ROM calls, the INT 2Fh extensions and the INT 21h device calls,
 * from a host directory that poses as the disc. The directory is walked when first needed, and
 * each entry gets a run of made-up sector numbers. A program asks for a path's directory record,
 * takes the first sector from it and sends read requests, which are mapped back from sector to
 * host file. All of this shares one global state, which ready fills from the environment before
 * the entry points use the drive. Guest addresses go through a range check before they become host
 * pointers.
 */
#include "platform/cdrom.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "platform/dospath.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// The highest address a segment and offset can form is 0xFFFF0 + 0xFFFF = 0x10FFEF, just below
// this bound.
constexpr uint32_t REALTOP = 0x110000; // what a real-mode segment:offset can reach
// Open device handles are numbered 60 to 63; a slot in the devices array is the handle minus the
// base.
constexpr int NDEVICEHANDLES = 4;
constexpr int32_t DEVICEHANDLEBASE = 60;

// A run of consecutive sectors standing for one entry. Length is in bytes; a directory counts as
// one sector and its content reads as zeros.
struct EXTENT {
    uint32_t sector;
    uint32_t length;
    bool directory;
    std::string host; // host path
};

// A drive of -1 means no CD-ROM drive at all, which differs from a drive whose directory is
// missing: that one answers as a drive without a disc.
struct STATE {
    bool loaded = false;
    int drive = -1;
    std::string directory;
    // The volume: canonical path ("VIDEO\\DAZUDE.TGV") → extent, and the
    // extents by first sector.
    bool scanned = false;
    // Entries stay here after their host file is gone, so lookup has to check the host before it
    // trusts one.
    std::map<std::string, EXTENT> byname;
    std::map<uint32_t, std::string> bysector;
    // The first sector not yet given out, which also serves as the volume size. It only grows
    // until the volume is forgotten.
    uint32_t nextsector = CDROM_FIRSTEXTENT;
    std::array<bool, NDEVICEHANDLES> devices{};
    CDROMSTATS stats{};
    bool prefetch = true;
    // The number of coming reads to spoil. With faultshort 0 such a read fails outright, otherwise
    // it delivers that many sectors fewer and still reports success.
    int faultcount = 0;
    int faultshort = 0;
    // One open host file, for sequential reads.
    int fd = -1;
    // Names the file behind fd. readsector compares it with the wanted file, so it must be emptied
    // whenever fd is closed.
    std::string fdpath;

    void closefd()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        fdpath.clear();
    }
    ~STATE() { closefd(); }
};

STATE st;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool isdirectory(const std::string& p)
{
    struct stat s;
    return ::stat(p.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The synthetic disc of the build, searched from the program's directory up.
std::string builddisc()
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink does not terminate its result; the one byte held back in the call leaves room for
    // the zero.
    if (n <= 0)
        return "";
    exe[n] = 0;
    std::string dir(exe);
    // The first pass strips the program's own name, so /a/b/c/prog tries /a/b/c/disc, /a/b/disc
    // and /a/disc. A candidate counts only if it holds the marker file.
    for (int up = 0; up < 3; ++up) {
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            break;
        dir.resize(slash);
        std::string candidate = dir + "/disc";
        struct stat s;
        if (::stat((candidate + "/.kovadisc").c_str(), &s) == 0)
            return candidate;
    }
    return "";
}

// Drops all that was learnt of the disc, including the open host file, which belongs to the old
// directory. Sector numbers start over, so numbers a program still holds lose their meaning.
void forgetvolume()
{
    st.closefd();
    st.scanned = false;
    st.byname.clear();
    st.bysector.clear();
    st.nextsector = CDROM_FIRSTEXTENT;
}

// Puts everything back to its defaults and reads the environment again: KOVA_CDROM goes before
// KOVA_DISC, and the build's own disc is used only when neither is set. The word "none" leaves the
// machine without a drive.
void loadsettings()
{
    forgetvolume();
    st.devices.fill(false);
    st.stats = CDROMSTATS{};
    st.prefetch = true;
    st.faultcount = st.faultshort = 0;
    st.drive = -1;
    st.directory.clear();
    std::string dir;
    if (const char* v = std::getenv("KOVA_CDROM"))
        dir = v;
    else if (const char* d = std::getenv("KOVA_DISC"))
        dir = d;
    else
        dir = builddisc();
    if (dir.empty() || dir == "none") {
        st.loaded = true;
        return;
    }
    // Drives count from 0 for A, so 3 is D. A setting that does not start with a letter keeps it.
    int drive = 3;
    if (const char* l = std::getenv("KOVA_CDROM_DRIVE")) {
        char c = upper(l[0]);
        if (c >= 'A' && c <= 'Z')
            drive = c - 'A';
    }
    // Made absolute now, so that a later change of the working directory does not move the disc.
    if (dir[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            dir = std::string(cwd) + "/" + dir;
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    st.drive = drive;
    st.directory = dir;
    st.loaded = true;
}

// Loads the settings at first use. Setters call it too, since a later first load would overwrite
// what they set.
void ready()
{
    if (!st.loaded)
        loadsettings();
}

// Gives an entry fresh sectors at the end of the volume and points both maps at it. A file that
// changed size is moved, not resized, because the sectors behind it may already belong to another.
void place(const std::string& canon, const std::string& host, uint32_t length, bool directory)
{
    // Rounded up to whole sectors: 2,048 bytes take 1, 2,049 take 2.
    uint32_t sectors = directory ? 1 : (length + CDROM_SECTORSIZE - 1) / CDROM_SECTORSIZE;
    EXTENT e{st.nextsector, directory ? CDROM_SECTORSIZE : length, directory, host};
    st.nextsector += sectors;
    auto old = st.byname.find(canon);
    if (old != st.byname.end())
        st.bysector.erase(old->second.sector);
    st.byname[canon] = e;
    if (sectors)
        st.bysector[e.sector] = canon;
}

// A disc's directories nest at most 8 deep (ISO 9660).
constexpr int MAXDEPTH = 8;

using SEEN = std::set<std::pair<dev_t, ino_t>>;

// Walk a host directory: entries DOS can see, sorted by canonical name (the
// smallest host name wins when two look alike to DOS). Places what is new or
// changed; extents already handed out stay. Only real directories and
// regular files are on the disc: links, FIFOs and devices are not, nor a
// directory met twice or deeper than a disc allows.
void scan(const std::string& hostdir, const std::string& prefix, int depth, SEEN& seen)
{
    // The device and inode pair identifies a directory whatever its path, so insert fails on a
    // second visit and the walk ends there.
    struct stat self;
    if (depth > MAXDEPTH || ::lstat(hostdir.c_str(), &self) != 0 || !S_ISDIR(self.st_mode) ||
        !seen.insert({self.st_dev, self.st_ino}).second)
        return;
    DIR* d = ::opendir(hostdir.c_str());
    if (!d)
        return;
    std::map<std::string, std::string> entries;
    while (dirent* e = ::readdir(d)) {
        std::string canon;
        if (!dospath_hostname(e->d_name, &canon))
            continue;
        // readdir gives no fixed order, so the choice between two look-alikes must not depend on
        // which comes first.
        auto it = entries.find(canon);
        if (it == entries.end() || std::strcmp(e->d_name, it->second.c_str()) < 0)
            entries[canon] = e->d_name;
    }
    ::closedir(d);
    // The host directory is already closed here, so the recursion below holds no more than one
    // open at a time. The map's order makes the sector numbers follow the canonical names.
    for (const auto& [canon, name] : entries) {
        std::string host = hostdir + "/" + name;
        struct stat s;
        if (::lstat(host.c_str(), &s) != 0)
            continue;
        std::string path = prefix.empty() ? canon : prefix + "\\" + canon;
        auto it = st.byname.find(path);
        if (S_ISDIR(s.st_mode)) {
            if (depth == MAXDEPTH || seen.count({s.st_dev, s.st_ino}))
                continue;
            // A directory already known keeps its sector, but it is still walked, since its
            // content may have changed.
            if (it == st.byname.end() || !it->second.directory)
                place(path, host, 0, true);
            scan(host, path, depth + 1, seen);
        } else if (S_ISREG(s.st_mode)) {
            // An extent's length has 32 bits, as in the directory record, so larger files are cut
            // to the maximum.
            uint32_t length = s.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(s.st_size);
            if (it == st.byname.end() || it->second.directory || it->second.length != length || it->second.host != host)
                place(path, host, length, false);
        }
    }
}

// Asks the host each time, so a directory that vanishes or returns while the program runs looks
// like a disc taken out or put in.
bool discpresent() { return st.drive >= 0 && isdirectory(st.directory); }

// Walks the disc again with an empty set of visited directories; a set kept from the last walk
// would stop this one at the root. Callers check discpresent first.
void rescan()
{
    if (discpresent()) {
        SEEN seen;
        scan(st.directory, "", 0, seen);
    }
    st.scanned = true;
}

// The canonical form of a path from the disc's root (the DOS resolver's
// rules); false for a name DOS cannot have, or one that climbs out.
bool canonical(std::string_view path, std::string* out)
{
    int drive;
    path = dospath_drive(path, 0, &drive);
    if (path.size() > DOSPATH_MAXPATH)
        return false;
    std::vector<std::string> parts;
    if (!dospath_components(path, {}, &parts))
        return false;
    std::string s;
    for (const std::string& p : parts) {
        std::string canon;
        if (!dospath_name(p, false, &canon, nullptr, nullptr))
            return false;
        s += (s.empty() ? "" : "\\") + canon;
    }
    *out = s;
    return true;
}

// Finds a path's extent, or null for no disc, an impossible name, the root itself or a missing
// entry. The pointer leads into the map and holds until the volume is forgotten; a later scan may
// change what it points to.
const EXTENT* lookup(const char* path)
{
    ready();
    if (!discpresent())
        return nullptr;
    std::string canon;
    if (!path || !canonical(path, &canon) || canon.empty())
        return nullptr;
    if (!st.scanned)
        rescan();
    auto it = st.byname.find(canon);
    // An unknown name counts as stale too, so a file added after the last walk is found by walking
    // again.
    bool stale = true;
    if (it != st.byname.end()) {
        struct stat s;
        // Only kind and size are compared. A file rewritten at the same size keeps its sectors, as
        // its bytes are read from the host when asked for.
        stale = ::lstat(it->second.host.c_str(), &s) != 0 || dospath_kind(s) == DOSENTRY::other ||
            bool(S_ISDIR(s.st_mode)) != it->second.directory ||
            (!it->second.directory && uint64_t(s.st_size) != it->second.length);
    }
    if (stale) {
        rescan();
        it = st.byname.find(canon);
        if (it == st.byname.end())
            return nullptr;
        // The walk adds and replaces but does not remove, so the entry may still describe a
        // deleted file.
        struct stat s;
        if (::lstat(it->second.host.c_str(), &s) != 0 || dospath_kind(s) == DOSENTRY::other)
            return nullptr; // gone from the disc
    }
    return &it->second;
}

// Host memory for a real-mode range, or null when it leaves what real mode reaches.
uint8_t* realrange(uint16_t segment, uint16_t offset, uint32_t length)
{
    // Segment 0x1234 with offset 0x0010 gives 0x12340 + 0x10 = 0x12350.
    uint32_t lin = uint32_t(segment) * 16 + offset;
    // The length is tested first, because REALTOP - length would wrap round for a larger one.
    if (length > REALTOP || lin > REALTOP - length)
        return nullptr;
    return static_cast<uint8_t*>(lin2ptr(lin));
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
void put32be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// Sets or clears carry and puts the result or error code in AX. The upper half of EAX is kept,
// since a real-mode call returns only 16 bits.
void setcarry(RMREGS& r, bool on, uint16_t ax)
{
    if (on)
        r.flags |= RMFLAG_CARRY;
    else
        r.flags &= uint16_t(~RMFLAG_CARRY);
    r.eax = (r.eax & 0xFFFF0000u) | ax;
}

// Read one sector of the volume into 2,048 bytes; a driver error code or 0.
int readsector(uint32_t sector, uint8_t* out)
{
    // Cleared first, so each path that returns 0 early, and the tail of a file's last sector,
    // reads as zeros.
    std::memset(out, 0, CDROM_SECTORSIZE);
    if (sector >= st.nextsector)
        return CDROMERR_SECTORNOTFOUND;
    // upper_bound gives the first extent that starts after the sector; the one before it is the
    // only one that can contain it.
    auto it = st.bysector.upper_bound(sector);
    if (it == st.bysector.begin())
        return 0; // system area, volume descriptors
    --it;
    const EXTENT& e = st.byname.at(it->second);
    if (e.directory)
        return 0;
    uint64_t at = uint64_t(sector - e.sector) * CDROM_SECTORSIZE;
    // Also met in sectors a moved file left behind. With a one-sector file at 100 and another
    // moved from 101 to 104, sector 102 finds the first file at byte 4,096, past its end, and
    // reads as zeros.
    if (at >= e.length)
        return 0; // behind the file, inside its last sector... or a later extent's gap
    if (st.fdpath != e.host) {
        st.closefd();
        st.fd = dospath_open(st.directory, e.host, O_RDONLY);
        if (st.fd < 0) {
            st.fd = -1;
            return CDROMERR_READFAULT;
        }
        // Set only after the open succeeded, so a failed open is tried again on the next read.
        st.fdpath = e.host;
    }
    // A file of 5,000 bytes has 904 left in its third sector, which starts at byte 4,096.
    uint32_t want = uint32_t(std::min<uint64_t>(CDROM_SECTORSIZE, e.length - at));
    uint32_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(st.fd, out + done, want - done, off_t(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            st.closefd();
            return CDROMERR_READFAULT;
        }
        if (n == 0)
            break; // the host file shrank: the rest reads as zero
        done += uint32_t(n);
    }
    return 0;
}

// A device request at ES:BX.
void request(RMREGS& r)
{
    uint8_t* h = realrange(r.es, uint16_t(r.ebx), 27);
    if (!h) {
        setcarry(r, true, 0x000F);
        return;
    }
    ++st.stats.requests;
    int command = h[2];
    uint16_t status = 0;
    auto fail = [&](int code) { status = uint16_t(CDROM_STATUSERROR | code); };
    if (!discpresent()) {
        fail(CDROMERR_NOTREADY);
    } else if (command == CDROM_READLONG || command == CDROM_READPREFETCH || command == CDROM_SEEK) {
        if (!st.scanned)
            rescan();
        uint32_t start = get32(h + 20);
        if (h[13] == 1) { // Red Book: minute, second, frame
            uint32_t minute = (start >> 16) & 0xFF, second = (start >> 8) & 0xFF, frame = start & 0xFF;
            uint32_t lba = (minute * 60 + second) * 75 + frame;
            // Disc time starts 150 frames, or 2 seconds, before sector 0: 00:02:16 is 2 * 75 + 16
            // = 166, so sector 16. Earlier times become a number beyond the volume, which is
            // refused below.
            start = lba >= 150 ? lba - 150 : 0xFFFFFFFFu;
        } else if (h[13] != 0) {
            start = 0xFFFFFFFFu;
        }
        uint32_t count = get16(h + 18);
        if (command == CDROM_SEEK) {
            ++st.stats.seeks;
            if (start >= st.nextsector)
                fail(CDROMERR_SECTORNOTFOUND);
        } else if (command == CDROM_READPREFETCH) {
            ++st.stats.prefetches;
            if (start >= st.nextsector)
                fail(CDROMERR_SECTORNOTFOUND);
        } else {
            ++st.stats.reads;
            // Noted before the checks, so the statistics show refused reads as well.
            st.stats.lastsector = start;
            st.stats.lastcount = count;
            // The transfer address is a far pointer, segment in the high word. The whole target
            // must fit before a sector is read; a 16-bit count times 2,048 cannot overflow 32
            // bits.
            uint8_t* dest = realrange(uint16_t(get32(h + 14) >> 16), uint16_t(get32(h + 14)), count * CDROM_SECTORSIZE);
            uint32_t delivered = 0;
            if (h[24] != 0) {
                fail(CDROMERR_UNKNOWNCOMMAND); // raw mode is not offered
            } else if (!dest) {
                fail(CDROMERR_GENERALFAILURE);
            } else if (st.faultcount > 0 && st.faultshort == 0) {
                --st.faultcount;
                fail(CDROMERR_READFAULT);
            } else {
                uint32_t want = count;
                if (st.faultcount > 0) {
                    --st.faultcount;
                    // A read of 8 sectors short by 3 delivers 5; one of 2 sectors delivers none,
                    // instead of wrapping below zero.
                    want = count > uint32_t(st.faultshort) ? count - uint32_t(st.faultshort) : 0;
                }
                for (; delivered < want; ++delivered) {
                    if (int e = readsector(start + delivered, dest + delivered * CDROM_SECTORSIZE)) {
                        fail(e);
                        break;
                    }
                }
                st.stats.sectorsread += delivered;
            }
            // The count is overwritten with what arrived, so after an error or a short read the
            // program can tell how many sectors are good.
            put16(h + 18, delivered);
        }
    } else {
        fail(CDROMERR_UNKNOWNCOMMAND);
    }
    put16(h + 3, uint16_t(status | CDROM_STATUSDONE));
    setcarry(r, false, uint16_t(r.eax));
}

// The ISO 9660 directory record of a path into SI:DI.
void directoryentry(RMREGS& r)
{
    const uint8_t* p = realrange(r.es, uint16_t(r.ebx), 1);
    char path[261];
    size_t n = 0;
    for (; p && n + 1 < sizeof path; ++n) {
        // The sum is cut to 16 bits, so the string wraps round inside its segment as real-mode
        // addressing does.
        const uint8_t* c = realrange(r.es, uint16_t(uint16_t(r.ebx) + n), 1);
        if (!c || !*c)
            break;
        path[n] = char(*c);
    }
    path[n] = 0;
    uint8_t* out = realrange(uint16_t(r.esi), uint16_t(r.edi), 255);
    const EXTENT* e = p && out ? lookup(path) : nullptr;
    if (!e) {
        // 2 is file not found, 0x15 drive not ready.
        setcarry(r, true, discpresent() ? 0x0002 : 0x0015);
        return;
    }
    std::string canon;
    canonical(path, &canon);
    std::string name = canon.substr(canon.rfind('\\') == std::string::npos ? 0 : canon.rfind('\\') + 1);
    if (!e->directory)
        name += ";1";
    // Records have an even length: a 7-character name gives 40, an 8-character one 41 and so 42.
    size_t len = 33 + name.size() + ((33 + name.size()) & 1);
    std::memset(out, 0, len);
    out[0] = uint8_t(len);
    // The standard stores sector and length twice, low byte first and then high byte first.
    put32(out + 2, e->sector);
    put32be(out + 6, e->sector);
    put32(out + 10, e->length);
    put32be(out + 14, e->length);
    out[18] = 97; // 1997-01-01 00:00:00 GMT
    out[19] = 1;
    out[20] = 1;
    out[25] = e->directory ? 2 : 0;
    put16(out + 28, 1);
    out[30] = 0;
    out[31] = 1;
    out[32] = uint8_t(name.size());
    std::memcpy(out + 33, name.data(), name.size());
    // AX 1 tells the caller that the record is in ISO 9660 form.
    setcarry(r, false, 1);
}

// Builds a driver header in guest memory and a list entry of 5 bytes that points at it: the unit,
// then offset and segment. The header is written anew on each call.
void devicelist(RMREGS& r)
{
    uint8_t* out = realrange(r.es, uint16_t(r.ebx), 5);
    uint8_t* header = realrange(CDROM_HEADERSEGMENT, 0, 22);
    if (!out || !header)
        return;
    std::memset(header, 0, 22);
    // All ones end the chain of drivers: no further header follows.
    put32(header, 0xFFFFFFFFu);
    put16(header + 4, 0xC800); // character device, IOCTL, open/close
    std::memset(header + 10, ' ', 8);
    std::memcpy(header + 10, CDROM_DEVICENAME, std::strlen(CDROM_DEVICENAME));
    // The header counts drives from 1 for A, unlike st.drive.
    header[20] = uint8_t(st.drive + 1);
    header[21] = 1;
    out[0] = 0;
    put16(out + 1, 0);
    put16(out + 3, CDROM_HEADERSEGMENT);
}

} // namespace

// Handles the calls with AH 0x15 and leaves the registers of others alone. Without a drive only
// the installation check answers, with a count of 0 in BX.
void cdrom_int2f(RMREGS& r)
{
    ready();
    uint16_t ax = uint16_t(r.eax);
    if ((ax >> 8) != 0x15)
        return;
    if (st.drive < 0) {
        if (ax == 0x1500)
            r.ebx &= 0xFFFF0000u; // no CD-ROM drives
        return;
    }
    uint16_t cx = uint16_t(r.ecx);
    switch (ax) {
    case 0x1500:
        r.ebx = (r.ebx & 0xFFFF0000u) | 1;
        r.ecx = (r.ecx & 0xFFFF0000u) | uint32_t(st.drive);
        break;
    case 0x1501:
        devicelist(r);
        break;
    case 0x150B:
        r.eax = (r.eax & 0xFFFF0000u) | (cx == st.drive ? 0x5AD8u : 0u);
        r.ebx = (r.ebx & 0xFFFF0000u) | CDROM_SIGNATURE;
        break;
    case 0x150C:
        r.ebx = (r.ebx & 0xFFFF0000u) | 0x0217;
        break;
    case 0x150D:
        if (uint8_t* out = realrange(r.es, uint16_t(r.ebx), 1))
            out[0] = uint8_t(st.drive);
        break;
    case 0x150F:
        // Only CL names the drive here, so CH is masked off; 0x150B and 0x1510 compare the whole
        // of CX.
        if ((cx & 0xFF) != st.drive)
            setcarry(r, true, 0x000F);
        else
            directoryentry(r);
        break;
    case 0x1510:
        if (cx != st.drive)
            setcarry(r, true, 0x000F);
        else
            request(r);
        break;
    default:
        setcarry(r, true, 0x0001);
        break;
    }
}

// Opens, queries and closes the driver as a DOS character device. Opening needs a drive but no
// disc, so a program can open the device first and learn from the status query that the drive is
// empty.
void cdrom_int21(RMREGS& r)
{
    ready();
    uint16_t ax = uint16_t(r.eax);
    // Turns the handle in BX into a slot, or -1 if it is out of range or not open: 62 gives slot
    // 2.
    auto handleslot = [&]() -> int {
        int32_t h = int32_t(uint16_t(r.ebx)) - DEVICEHANDLEBASE;
        return h >= 0 && h < NDEVICEHANDLES && st.devices[size_t(h)] ? int(h) : -1;
    };
    if ((ax >> 8) == 0x3D) {
        char name[80];
        size_t n = 0;
        for (; n + 1 < sizeof name; ++n) {
            const uint8_t* c = realrange(r.ds, uint16_t(uint16_t(r.edx) + n), 1);
            if (!c || !*c)
                break;
            name[n] = upper(char(*c));
        }
        name[n] = 0;
        std::string_view s(name);
        // The name is taken with or without a device directory in front and a colon behind, as DOS
        // programs write it both ways.
        if (s.size() > 5 && (s.substr(0, 5) == "\\DEV\\" || s.substr(0, 5) == "/DEV/"))
            s.remove_prefix(5);
        if (s.size() > 1 && s.back() == ':')
            s.remove_suffix(1);
        if (st.drive < 0 || s != CDROM_DEVICENAME) {
            setcarry(r, true, 0x0002);
            return;
        }
        for (int i = 0; i < NDEVICEHANDLES; ++i)
            if (!st.devices[size_t(i)]) {
                st.devices[size_t(i)] = true;
                setcarry(r, false, uint16_t(DEVICEHANDLEBASE + i));
                return;
            }
        setcarry(r, true, 0x0004);
    } else if (ax == 0x4402) {
        int slot = handleslot();
        uint32_t cx = uint16_t(r.ecx);
        // At least one byte is asked for, so the range check covers the function code even when CX
        // is 0; that case is refused below.
        uint8_t* cb = realrange(r.ds, uint16_t(r.edx), std::max<uint32_t>(cx, 1));
        if (slot < 0) {
            setcarry(r, true, 0x0006);
            return;
        }
        if (!cb || cx == 0) {
            setcarry(r, true, 0x000D);
            return;
        }
        // Bytes the answer takes, counting the function code in front. The caller's CX is checked
        // against it before anything is written, and it is returned in AX as the number
        // transferred.
        uint32_t need = 0;
        switch (cb[0]) {
        case 0:
            need = 5;
            break;
        case 6:
            need = 5;
            break;
        case 7:
            need = 4;
            break;
        case 8:
            need = 5;
            break;
        case 9:
            need = 2;
            break;
        default:
            setcarry(r, true, 0x0001);
            return;
        }
        if (cx < need) {
            setcarry(r, true, 0x000D);
            return;
        }
        if (cb[0] == 0) {
            // A far pointer with offset 0, to the place where devicelist puts the header.
            put32(cb + 1, uint32_t(CDROM_HEADERSEGMENT) << 16);
        } else if (cb[0] == 6) {
            uint32_t s = CDROM_DEVUNLOCKED | CDROM_DEVREDBOOK;
            if (st.prefetch)
                s |= CDROM_DEVPREFETCH;
            if (!discpresent())
                s |= CDROM_DEVNODISC;
            put32(cb + 1, s);
        } else if (cb[0] == 7) {
            // Mode 0 stands for cooked sectors, the only kind request delivers.
            cb[1] = 0;
            put16(cb + 2, CDROM_SECTORSIZE);
        } else if (cb[0] == 8) {
            if (!st.scanned && discpresent())
                rescan();
            // The size is known only after a walk; until then it is just the first extent's
            // number.
            put32(cb + 1, st.nextsector);
        } else {
            cb[1] = 1; // media not changed
        }
        setcarry(r, false, uint16_t(need));
    } else if ((ax >> 8) == 0x3E) {
        int slot = handleslot();
        if (slot < 0) {
            setcarry(r, true, 0x0006);
            return;
        }
        st.devices[size_t(slot)] = false;
        setcarry(r, false, uint16_t(r.eax));
    } else {
        setcarry(r, true, 0x0001);
    }
}

int cdrom_drive()
{
    ready();
    return st.drive;
}

std::string cdrom_directory()
{
    ready();
    return st.directory;
}

// Leaves both outputs untouched when there is no drive.
bool cdrom_dosmapping(int* drive, std::string* directory)
{
    ready();
    if (st.drive < 0)
        return false;
    *drive = st.drive;
    *directory = st.directory;
    return true;
}

// Swaps the disc at run time. Old sectors and open device handles are dropped, while statistics,
// the prefetch setting and pending faults stay; cdrom_reset clears those as well. A drive outside
// 0 to 25 or a missing directory name removes the drive.
void cdrom_setdisc(int drive, const char* hostdirectory)
{
    ready();
    forgetvolume();
    st.devices.fill(false);
    if (drive < 0 || drive >= 26 || !hostdirectory || !*hostdirectory) {
        st.drive = -1;
        st.directory.clear();
        return;
    }
    std::string dir = hostdirectory;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    st.drive = drive;
    st.directory = dir;
    dos_mapdrive(drive, dir.c_str());
}

void cdrom_reset() { loadsettings(); }

// Gives the same sector and length as the directory record, without guest memory. The outputs are
// written only on success.
bool cdrom_extent(const char* path, uint32_t* sector, uint32_t* length)
{
    const EXTENT* e = lookup(path);
    if (!e)
        return false;
    *sector = e->sector;
    *length = e->length;
    return true;
}

// Counts sectors that moved files left behind, since numbers are not given out twice. Without a
// scan or a disc it is the first extent's number.
uint32_t cdrom_volumesize()
{
    ready();
    if (!st.scanned && discpresent())
        rescan();
    return st.nextsector;
}

CDROMSTATS cdrom_stats() { return st.stats; }

// Changes only the status bit the device reports; prefetch requests are accepted either way.
void cdrom_setprefetch(int supported)
{
    ready();
    st.prefetch = supported != 0;
}

void cdrom_injectfault(int count, int shortby)
{
    ready();
    st.faultcount = count;
    st.faultshort = shortby;
}

} // namespace kova
