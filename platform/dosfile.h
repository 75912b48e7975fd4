// DOS file services (INT 21h) on the host file system.
//
// Drive letters map onto host directories: C: is the process's current
// directory unless KOVA_DRIVE_C names another, and KOVA_DRIVE_<letter> maps
// any other drive. The current drive starts as C: with "\" as its current
// directory. Path components are DOS names (8.3, truncated as DOS truncates
// them) and match host names case-insensitively; host entries whose names are
// not valid 8.3 names are invisible. A path that climbs above its drive's
// root is refused, and so is every symbolic link, FIFO or device under a
// drive (platform/dospath.h): nothing outside a drive's directory is read,
// written, renamed, deleted or listed through it.
//
// Results: a negative value is a DOS error code (minus DOSERR_...), as the
// carry flag and AX report it; anything else is the function's result.
//
// Files made with dos_create are written to a temporary name in the same
// directory and renamed over the target when closed (in a batch, when it
// is committed), so a failed write never leaves a torn file: dos_close
// reports the failure and the old file survives. Read and write faults on the host raise the critical-error
// handler (INT 24h) first, as DOS does, and honour its answer.
//
// The CD-ROM drive, while it shows the disc (platform/cdrom.h), takes no
// writes, as under DOS: opening for writing, creating, deleting, renaming,
// making and removing directories there fail with "access denied" (no
// critical error) and leave the host folder as it is; its free space is 0.
//
// KOVA_DRIVEFAULT_<letter> makes a drive fail as a worn or full one does on a
// real machine (the failure paths of a program, tried without such a disk):
//   full[:KB]  the disk holds KB more (0 by default): its free space shows
//              what is left, and a write past it fails with "disk full".
//   protect    a write-protected disk: creating, opening for writing,
//              writing, deleting, renaming, making or removing directories
//              raise the critical error "write-protected" (INT 24h code 0),
//              then fail with DOSERR_WRITEPROTECT.
//   read[:KB]  the disk's data reads fail with a read fault (code 0Bh) once
//              KB have been read from it (0 by default); names still list.
//   unreadable the disk cannot be read at all: every call that names a
//              path on it raises a read fault (code 0Bh), then fails with
//              DOSERR_READFAULT.
// A drive whose host directory is missing is not ready (code 2, as a drive
// without its disk); one whose host path is not a directory gives a general
// failure (code 0Ch, as a disk DOS cannot read), then DOSERR_GENERALFAILURE.
// The counts are of this run's transfers through the drive's handles.
//
// The root of drive C: also holds the extender this platform stands in for,
// "DOS4GW.EXE", as a read-only file of 265,396 bytes (unless the host
// directory has a file of that name).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

constexpr int DOSERR_BADFUNCTION = 0x01;
constexpr int DOSERR_FILENOTFOUND = 0x02;
constexpr int DOSERR_PATHNOTFOUND = 0x03;
constexpr int DOSERR_TOOMANYFILES = 0x04;
constexpr int DOSERR_ACCESSDENIED = 0x05;
constexpr int DOSERR_BADHANDLE = 0x06;
constexpr int DOSERR_BADDATA = 0x0D;
constexpr int DOSERR_BADDRIVE = 0x0F;
constexpr int DOSERR_CURRENTDIR = 0x10;
constexpr int DOSERR_NOTSAMEDEVICE = 0x11;
constexpr int DOSERR_NOMOREFILES = 0x12;
constexpr int DOSERR_WRITEPROTECT = 0x13;
constexpr int DOSERR_NOTREADY = 0x15;
constexpr int DOSERR_SEEK = 0x19;
constexpr int DOSERR_WRITEFAULT = 0x1D;
constexpr int DOSERR_READFAULT = 0x1E;
constexpr int DOSERR_GENERALFAILURE = 0x1F;
constexpr int DOSERR_DISKFULL = 0x27;
constexpr int DOSERR_FILEEXISTS = 0x50;

// Open modes (low bits of AL for function 3Dh).
constexpr int DOS_READ = 0;
constexpr int DOS_WRITE = 1;
constexpr int DOS_READWRITE = 2;

// File attributes.
constexpr int DOSATTR_READONLY = 0x01;
constexpr int DOSATTR_HIDDEN = 0x02;
constexpr int DOSATTR_SYSTEM = 0x04;
constexpr int DOSATTR_VOLUME = 0x08;
constexpr int DOSATTR_DIRECTORY = 0x10;
constexpr int DOSATTR_ARCHIVE = 0x20;

// Size of the extender file that the root of C: presents.
constexpr uint32_t DOS_EXTENDERSIZE = 265396;

// Handles (functions 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h). Handles 0-4 are the
// standard devices; files get 5 and up.
int32_t dos_open(const char* path, int mode);
int32_t dos_create(const char* path, int attributes);
// Close; for a created file this commits it (flush, rename over the target).
int32_t dos_close(int32_t handle);
// Close a created file without committing it: the target stays as it was.
int32_t dos_discard(int32_t handle);
int32_t dos_read(int32_t handle, void* buffer, uint32_t length);
// A write of 0 bytes sets the file's length to the current position.
int32_t dos_write(int32_t handle, const void* buffer, uint32_t length);
// origin 0 start, 1 current position, 2 end; the result is the new position.
int32_t dos_seek(int32_t handle, int32_t offset, int origin);

// Directory search (functions 4Eh, 4Fh). The record stands for the DOS
// transfer area: the found entry and where the search stands.
struct DOSFIND {
    uint32_t search; // search slot + 1 (0: no search)
    uint32_t generation; // guards against a slot reused by a later search
    uint8_t attributes;
    uint16_t time; // DOS packed time and date of the last write
    uint16_t date;
    uint32_t size;
    char name[13]; // 8.3, upper case, NUL-terminated
};
// Files (and with DOSATTR_DIRECTORY, directories) whose names match the
// pattern; a pattern's last component may hold the wildcards * and ?.
int32_t dos_findfirst(const char* pattern, int attributes, DOSFIND* find);
int32_t dos_findnext(DOSFIND* find);

// Drives and directories (functions 19h, 0Eh, 47h, 3Bh, 39h, 3Ah).
int dos_getdrive(); // 0 = A:
int dos_setdrive(int drive); // result: number of drive letters
// drive 0 = current, 1 = A:; buffer of 64 bytes receives the path without
// the drive and the leading "\".
int32_t dos_getcwd(int drive, char* buffer);
int32_t dos_chdir(const char* path);
int32_t dos_mkdir(const char* path);
int32_t dos_rmdir(const char* path);

// Files by name (functions 41h, 56h, 43h).
int32_t dos_delete(const char* path);
int32_t dos_rename(const char* from, const char* to);
int32_t dos_getattributes(const char* path); // attributes or -error

// Free space (function 36h): drive 0 = current, 1 = A:.
struct DOSDISKFREE {
    uint16_t sectorspercluster;
    uint16_t freeclusters;
    uint16_t bytespersector;
    uint16_t totalclusters;
};
int32_t dos_diskfree(int drive, DOSDISKFREE* free);
// Allocation information of a drive (function 1Ch; 0 = current, 1 = A:):
// the sectors a cluster, or 0xFF for an invalid drive.
int32_t dos_allocinfo(int drive);
// The BIOS equipment list word (interrupt 11h) as far as drives go: bit 0
// set when there are floppy drives (A: or B: mapped), bits 6-7 their count
// less one.
uint16_t bios_equipment();

// Date and time (functions 2Ah, 2Ch), from the host clock; KOVA_CLOCK
// ("YYYY-MM-DD HH:MM[:SS]") stops it at a fixed moment.
struct DOSDATE {
    uint16_t year;
    uint8_t month, day, weekday; // weekday 0 = Sunday
};
struct DOSTIME {
    uint8_t hour, minute, second, hundredths;
};
void dos_getdate(DOSDATE* date);
void dos_gettime(DOSTIME* time);

// The host path a DOS path names (the file need not exist; its directory
// must). Result 0 or -error. Used by the layers that read files by other
// means than handles.
int32_t dos_hostpath(const char* path, std::string* host);

// The drive (0 = A:) and the components from its root of a DOS path as
// typed, with the current drive and directory filled in and "." and ".."
// taken out (the run-time library's full path). 0 or -error.
int32_t dos_fullpath(const char* path, int* drive, std::vector<std::string>* parts);

// Batches (the installer's copy): files created and closed from
// dos_batchbegin on are written whole under their temporary names and only
// renamed over their targets by dos_batchcommit, once the file systems that
// hold them are flushed; then those file systems are flushed once more for
// the renames. A crash before the commit leaves none of them (the old files
// stay), and every file the commit names is whole. Until then they are not
// seen by name. Directory listings and walks are read once and kept for the
// batch, in step with what this process creates, renames and deletes:
// nothing else may change the drive's directories meanwhile.
// dos_batchcommit gives 0 or -error (when the flush fails no file of the
// batch is renamed; a file that cannot be renamed is left out);
// dos_batchdiscard drops the batch's files.
void dos_batchbegin();
int32_t dos_batchcommit();
void dos_batchdiscard();

// Platform settings: map a drive (0 = A:) onto a host directory; an empty
// directory removes the drive.
void dos_mapdrive(int drive, const char* hostdirectory);
// Close every handle (uncommitted files are discarded), forget searches,
// current directories and mappings, and read the settings again.
void dos_reset();

// Test support: every handle transfer and seek is reported to the hook
// (function 3Fh, 40h or 42h, the handle, the length or offset asked for).
using DOSIOHOOK = void (*)(int function, int32_t handle, int32_t length);
void dos_setiohook(DOSIOHOOK hook);
// Make the next 'count' host reads and writes fail with the host error
// 'hosterror' (an errno value), as a faulty device would.
void dos_injectfault(int hosterror, int count);

} // namespace kova
