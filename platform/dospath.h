// DOS names and paths on the host: the one resolver of the DOS file services,
// the CD-ROM layer and the CD-ROM driver stand-in.
//
// Names are DOS names: a base of up to 8 characters and an extension of up
// to 3, cut as DOS cuts longer ones, matched case-insensitively. A path is a
// drive letter (optional), components split at "\" or "/", "." and "..".
//
// A drive is a host directory, and nothing outside it is ever reached: the
// lookup walks down from the root with lstat, and only real directories and
// regular files are seen. Symbolic links, FIFOs, sockets and devices under a
// drive are entries DOS cannot use (opened, created over, renamed, deleted
// or listed); opening goes through openat2 beneath the root where the host
// has it, so a directory swapped for a link behind the walk's back is refused
// too.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace kova {

// DOS's limit on a path (the 128-byte buffer of the DOS calls, NUL included).
constexpr size_t DOSPATH_MAXPATH = 127;

// A DOS name: 'canon' the upper-case 8.3 form, 'typed' the same cut in the
// caller's case; 'cut' tells whether anything was cut. With 'wild', * and ?
// are allowed.
bool dospath_name(std::string_view s, bool wild, std::string* canon, std::string* typed, bool* cut);
// The canonical DOS form of a host entry's name, or false when DOS cannot
// see it (not a valid 8.3 name as it stands).
bool dospath_hostname(const char* name, std::string* canon);

// The drive of "X:..." (0 = A:) and the rest; without a drive letter the
// drive is 'current'. -1 for a letter that is no letter.
std::string_view dospath_drive(std::string_view path, int current, int* drive);
// The components of a path (as typed) from the drive's root: relative paths
// start in 'cwd'; empty components and "." are dropped, ".." climbs. False
// when the path climbs above the root.
bool dospath_components(std::string_view path, const std::vector<std::string>& cwd, std::vector<std::string>* out);

// What a name in a host directory is, as DOS sees it.
enum class DOSENTRY { none, file, directory, other };
DOSENTRY dospath_kind(const struct stat& s);
// The entry DOS sees under 'canon' in a host directory (the name as typed,
// either case, else the smallest host name that looks the same to DOS), not
// following a link: its host name and lstat information.
DOSENTRY dospath_find(const std::string& dir, const std::string& canon, const std::string& typed, std::string* host,
                      struct stat* info);
// Walk the canonical components down from a root; every one must be a real
// directory. The host directory reached, or false.
bool dospath_walk(const std::string& root, const std::vector<std::string>& canon, const std::vector<std::string>& typed,
                  std::string* hostdir);

// Open a host path that lies under 'root' without leaving it or following a
// link, and only when it is a regular file (with O_CREAT: a new one). The
// descriptor, or -errno (ELOOP for a link, EACCES for something not a file).
int dospath_open(const std::string& root, const std::string& hostpath, int flags, int mode = 0);
// The same beneath a directory already open on the root (O_PATH), kept open.
int dospath_openat(int rootfd, const std::string& root, const std::string& hostpath, int flags, int mode = 0);

} // namespace kova
