// The CD-ROM drive and its DOS extensions (INT 2Fh functions 15xxh), with
// the disc stood in for by a host directory.
//
// The disc: the host directory's files and subdirectories whose names are
// DOS names (8.3; matched case-insensitively, as DOS does) form an ISO 9660
// volume of 2,048-byte sectors. Sectors 0-17 are the system area and the
// volume descriptors; from sector 18 on, every directory takes one sector and
// every file as many sectors as its length needs, in depth-first order of
// the upper-cased names (directories before their contents). A file that
// appears later, or whose length changed, is placed behind the last extent:
// an extent once handed out never moves, as on a pressed disc. Bytes after a
// file's end up to its sector boundary read as zero; so do the system area
// and the directory sectors.
//
// Settings (environment): KOVA_CDROM names the disc's host directory ("none"
// or empty: no CD-ROM extensions at all); without it the disc is KOVA_DISC,
// else the synthetic disc the build wrote (a directory "disc" holding the
// build's mark, beside the program or one or two levels above it).
// KOVA_CDROM_DRIVE is the drive letter (default D). The DOS file services
// see the same directory under that drive letter unless KOVA_DRIVE_<letter>
// maps it elsewhere. A disc directory that does not exist is a drive with
// no disc in it: requests fail with "drive not ready".
#pragma once
#include <cstdint>
#include <string>

namespace kova {

// The DPMI real-mode call structure (function 0300h): the 50-byte register
// image the DPMI host reads and writes back (in memory it may be padded).
struct RMREGS {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
constexpr uint16_t RMFLAG_CARRY = 0x0001;

constexpr uint32_t CDROM_SECTORSIZE = 2048;
constexpr uint32_t CDROM_FIRSTEXTENT = 18;
constexpr uint16_t CDROM_SIGNATURE = 0xADAD;

// Device request commands and status bits (the driver's request header).
constexpr int CDROM_READLONG = 128;
constexpr int CDROM_READPREFETCH = 130;
constexpr int CDROM_SEEK = 131;
constexpr uint16_t CDROM_STATUSERROR = 0x8000;
constexpr uint16_t CDROM_STATUSDONE = 0x0100;
// Driver error codes (low byte of an error status).
constexpr int CDROMERR_UNKNOWNUNIT = 0x01;
constexpr int CDROMERR_NOTREADY = 0x02;
constexpr int CDROMERR_UNKNOWNCOMMAND = 0x03;
constexpr int CDROMERR_SECTORNOTFOUND = 0x08;
constexpr int CDROMERR_READFAULT = 0x0B;
constexpr int CDROMERR_GENERALFAILURE = 0x0C;

// The driver's device: its name, and where its device header lies (in DOS's
// own area of conventional memory, written when the device list is asked for).
constexpr const char* CDROM_DEVICENAME = "KOVACD";
constexpr uint16_t CDROM_HEADERSEGMENT = 0x005C;
// Device status bits (IOCTL read, control block 6).
constexpr uint32_t CDROM_DEVUNLOCKED = 0x0002;
constexpr uint32_t CDROM_DEVPREFETCH = 0x0080;
constexpr uint32_t CDROM_DEVREDBOOK = 0x0200;
constexpr uint32_t CDROM_DEVNODISC = 0x0800;

// INT 2Fh through the DPMI real-mode interrupt service. Functions 1500h
// (installation: BX drives, CX first drive), 1501h (device list at ES:BX),
// 150Bh (drive check, CX = drive: AX nonzero for the CD-ROM drive, BX = ADADh),
// 150Ch (version), 150Dh (drive letters at ES:BX), 150Fh (directory entry:
// CL = drive, ES:BX = path from the disc's root, SI:DI = 255-byte buffer for
// the ISO 9660 record; carry and AX = 2 when not found) and 1510h (device
// request: CX = drive, ES:BX = request header: read long, read long
// prefetch, seek). Without the extensions, and for other functions, the
// registers stay as they were.
void cdrom_int2f(RMREGS& r);

// INT 21h on the driver's character device: 3Dh open by device name (DS:DX),
// 4402h IOCTL read (BX handle, CX length, DS:DX control block: codes 0 device
// header address, 6 device status, 7 sector size, 8 volume size, 9 media
// changed), 3Eh close. Other functions fail (carry, AX = 1).
void cdrom_int21(RMREGS& r);

// The CD-ROM drive (0 = A:), or -1 without the extensions; its host directory.
int cdrom_drive();
std::string cdrom_directory();
// The drive and directory DOS should map (false without the extensions).
bool cdrom_dosmapping(int* drive, std::string* directory);

// Choose the drive and the disc's host directory, in place of the settings
// (an empty directory removes the extensions); DOS sees the directory under
// that drive too. Forgets the layout.
void cdrom_setdisc(int drive, const char* hostdirectory);
// Read the settings again and forget the layout, open devices, counters and
// injected faults.
void cdrom_reset();

// The extent of a file or directory of the disc (path from the root, "\" or
// "/" separated): first sector and length; false when there is none.
bool cdrom_extent(const char* path, uint32_t* sector, uint32_t* length);
// Number of sectors the volume has so far.
uint32_t cdrom_volumesize();

// Test support.
struct CDROMSTATS {
    uint32_t requests; // device requests of any kind
    uint32_t reads; // read long requests
    uint32_t sectorsread; // sectors those requests delivered
    uint32_t prefetches;
    uint32_t seeks;
    uint32_t lastsector, lastcount; // the last read long
};
CDROMSTATS cdrom_stats();
// Whether the driver reports prefetching as supported (default 1).
void cdrom_setprefetch(int supported);
// The next 'count' read long requests fail: with an error status ('shortby'
// 0), or report done but deliver 'shortby' sectors fewer than asked (a
// driver that lost data).
void cdrom_injectfault(int count, int shortby = 0);

} // namespace kova
