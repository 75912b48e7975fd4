/*
 * Talks to the CD-ROM driver through simulated real-mode interrupts, and also turns paths into
 * full names with a drive. initcdrom reserves a 512-byte block for requests and names and a
 * 65,536-byte transfer buffer; the calls that need them do nothing or fail until it has run. Reads
 * and seeks go through sendrequest, which fills in a request, raises the interrupt through the
 * shared registers in RMI and judges the status that comes back. Data lands in the transfer buffer
 * first and is copied to the caller only when the whole read succeeded.
 */
#include "lib/sys/cdrom.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"

namespace kova {

int32_t cdromdrive = 0;
int32_t cdrominitflag = 0;
uint8_t* cdromdata = nullptr;
uint8_t* cdrombuffer = nullptr;
uint16_t cdromdatasegment = 0, cdrombuffersegment = 0;
int32_t cdromprefetchsectors = 0;
int32_t cdromreadsector = 0, cdromreadcount = 0;
// One register set serves all calls: the code clears it before loading each request, and a later
// call overwrites the results of an earlier one.
RMREGS RMI;
int32_t cdromdisable = 0;

namespace {

constexpr const char* MODULE = "cmn\\cdrom";
constexpr int RETRIES = 5;
constexpr uint16_t RECORDOFFSET = 256; // directory record buffer inside cdromdata

// DPMI function 0300h: simulate a real-mode interrupt with RMI.
void realint(int vector)
{
    // Cleared here so that carry() reports this interrupt alone.
    RMI.flags = 0;
    if (vector == 0x2F)
        cdrom_int2f(RMI);
    else if (vector == 0x21)
        cdrom_int21(RMI);
}

bool carry() { return RMI.flags & RMFLAG_CARRY; }

// Build a request in cdromdata and send it; true when the driver did the
// whole job (no error, and every sector asked for delivered).
bool sendrequest(int command, int32_t sector, int32_t count, uint16_t* status)
{
    // The request starts with its own length, 27. The command is at 2, the status at 3, the buffer
    // address at 14, the sector count at 18 and the first sector at 20.
    uint8_t* h = cdromdata;
    std::memset(h, 0, 27);
    h[0] = 27;
    h[2] = uint8_t(command);
    if (command == CDROM_READLONG)
        putle32(h + 14, uint32_t(cdrombuffersegment) << 16);
    putle16(h + 18, uint32_t(count));
    putle32(h + 20, uint32_t(sector));
    RMI = RMREGS{};
    RMI.eax = 0x1510;
    RMI.ecx = uint32_t(cdromdrive);
    RMI.es = cdromdatasegment;
    RMI.ebx = 0;
    realint(0x2F);
    *status = uint16_t(getle16(h + 3));
    if (carry() || (*status & CDROM_STATUSERROR) || !(*status & CDROM_STATUSDONE))
        return false;
    // The count field is read back after the call, so a read that ends without an error but moved
    // fewer sectors still counts as failed.
    return command != CDROM_READLONG || int32_t(getle16(h + 18)) == count;
}

} // namespace

int getpathname(char* buffer, const char* path, int size)
{
    if (!buffer || !path || size <= 0)
        return 0;
    int drive;
    std::vector<std::string> comps;
    if (dos_fullpath(path, &drive, &comps) < 0)
        return 0;
    std::string full = std::string(1, char('A' + drive)) + ":/";
    // The first component follows the slash directly and later ones get a backslash:
    // D:/VIDEO\LOGO.TGV.
    for (size_t i = 0; i < comps.size(); ++i)
        full += (i ? "\\" : "") + comps[i];
    if (full.size() + 1 > size_t(size))
        return 0;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return 1;
}

int getdrivenumber(const char* path)
{
    if (!path || !path[0] || path[1] != ':')
        return -1;
    char c = path[0];
    if (c >= 'a' && c <= 'z')
        c = char(c - 32);
    return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

int iscdromdrive(int drive)
{
    if (cdromdisable)
        return 0;
    RMI = RMREGS{};
    RMI.eax = 0x150B;
    RMI.ecx = uint32_t(drive);
    realint(0x2F);
    return (RMI.eax & 0xFFFF) != 0 && (RMI.ebx & 0xFFFF) == CDROM_SIGNATURE;
}

int initcdrom(int drive, int32_t prefetchbytes)
{
    if (!cdrominitflag) {
        cdromdata = static_cast<uint8_t*>(reservememadr("CDROM DATA", 512, MB_DOS | MB_HIGH));
        cdrombuffer = static_cast<uint8_t*>(reservememadr("CDROM BUFFER", 65536, MB_DOS | MB_HIGH));
        // Real-mode code needs segments: the linear address divided by 16. Requests pass offset 0
        // with them, so both blocks must start on a 16-byte boundary.
        cdromdatasegment = uint16_t(ptr2lin(cdromdata) >> 4);
        cdrombuffersegment = uint16_t(ptr2lin(cdrombuffer) >> 4);
        cdrominitflag = 1;
    }
    cdromdrive = drive;
    cdromprefetchsectors = prefetchbytes > 0 ? prefetchbytes / cdblocksize : 0;
    return cdrominitflag;
}

void closecdrom()
{
    if (cdromdata)
        purgememadr(cdromdata);
    if (cdrombuffer)
        purgememadr(cdrombuffer);
    cdromdata = cdrombuffer = nullptr;
    cdromdatasegment = cdrombuffersegment = 0;
    cdrominitflag = 0;
}

int cdromprefetchcheck()
{
    if (!cdrominitflag)
        return 0;
    // The driver's device, from the first entry of the device list.
    std::memset(cdrombuffer, 0, 5);
    RMI = RMREGS{};
    RMI.eax = 0x1501;
    RMI.es = cdrombuffersegment;
    realint(0x2F);
    // A list entry is 5 bytes: one byte, then the device header's offset at 1 and segment at 3.
    // The header holds the device name at 10, up to 8 characters, ended early by a space or NUL.
    const uint8_t* header = static_cast<const uint8_t*>(
        realptr(uint16_t(getle16(cdrombuffer + 3)), uint16_t(getle16(cdrombuffer + 1))));
    int n = 0;
    if (header)
        for (; n < 8 && header[10 + n] != ' ' && header[10 + n] != 0; ++n)
            cdromdata[n] = header[10 + n];
    cdromdata[n] = 0;
    RMI = RMREGS{};
    RMI.eax = 0x3D02;
    RMI.ds = cdromdatasegment;
    RMI.edx = 0;
    realint(0x21);
    if (n == 0 || carry())
        return 0;
    uint16_t handle = uint16_t(RMI.eax);
    std::memset(cdromdata, 0, 5);
    cdromdata[0] = 6;
    RMI = RMREGS{};
    RMI.eax = 0x4402;
    RMI.ebx = handle;
    RMI.ecx = 5;
    RMI.ds = cdromdatasegment;
    RMI.edx = 0;
    realint(0x21);
    // Result and status are picked up before the close call replaces RMI, and the failure is
    // raised only after that call.
    bool failed = carry();
    uint32_t status = getle32(cdromdata + 1);
    RMI = RMREGS{};
    RMI.eax = 0x3E00;
    RMI.ebx = handle;
    realint(0x21);
    if (failed)
        LIBFAIL(MODULE, "cdromcheck - CDROM STATUS NOT RETURNED \n");
    return int(status & CDROM_DEVPREFETCH);
}

void cdromprefetch(int32_t sector, int32_t count)
{
    if (!cdrominitflag)
        return;
    uint16_t status;
    sendrequest(CDROM_READPREFETCH, sector, count, &status);
}

void cdromread(void* destination, int32_t firstsector, int32_t offset, int32_t length)
{
    if (offset < 0)
        LIBFAIL(MODULE, "cdromread - BAD OFFSET %d\n", offset);
    // Counts every sector touched: 2 bytes from offset 2,047 give (2,047 + 2 + 2,047) / 2,048 = 2
    // sectors.
    int64_t count = (int64_t(offset % cdblocksize) + length + cdblocksize - 1) / cdblocksize;
    int32_t sector = firstsector + offset / cdblocksize;
    cdromreadsector = sector;
    cdromreadcount = int32_t(count);
    if (count <= 0 || length <= 0)
        return;
    if (count > MAXREADSECTORS)
        LIBFAIL(MODULE, "cdromread - READ GREATER THAN MAXREADSECTORS %d\n", int32_t(count));
    if (!cdrominitflag)
        LIBFAIL(MODULE, "cdromread - READ STATUS ERROR=%x\n", 0);
    uint16_t status = 0;
    int attempt = 0;
    while (!sendrequest(CDROM_READLONG, sector, int32_t(count), &status)) {
        // Up to six requests are sent: the first and five retries, with a wait before each retry.
        if (attempt++ == RETRIES) {
            if (status & CDROM_STATUSERROR || !(status & CDROM_STATUSDONE))
                LIBFAIL(MODULE, "cdromread - READ STATUS ERROR=%x\n", status);
            // Done without an error, but sectors are missing: stale bytes
            // must not pass for data.
            LIBFAIL(MODULE, "cdromread - SHORT READ %d OF %d SECTORS\n", int32_t(getle16(cdromdata + 18)),
                    int32_t(count));
        }
        timedwait(5);
    }
    // The buffer starts at a sector boundary, so the bytes before offset inside the first sector
    // are skipped.
    blockmove(cdrombuffer + offset % cdblocksize, destination, length);
    if (cdromprefetchsectors)
        cdromprefetch(sector + int32_t(count), cdromprefetchsectors);
}

uint16_t cdromseek(int32_t firstsector, int32_t offset)
{
    if (!cdrominitflag)
        return 0;
    uint16_t status = 0;
    int attempt = 0;
    while (!sendrequest(CDROM_SEEK, firstsector + (offset < 0 ? 0 : offset) / cdblocksize, 0, &status)) {
        if (attempt++ == RETRIES)
            LIBFAIL(MODULE, "cdromseek - SEEK STATUS =%x\n", status);
        timedwait(5);
    }
    return status;
}

void cdromdirectoryentry(const char* path, int32_t* sector, int32_t* size)
{
    *sector = 0;
    *size = 0;
    if (!cdrominitflag || !path)
        return;
    if (path[0] && path[1] == ':')
        path += 2;
    size_t n = std::strlen(path);
    // The path and its terminator must fit below RECORDOFFSET, or they would run into the record.
    if (n >= RECORDOFFSET)
        return;
    std::memcpy(cdromdata, path, n + 1);
    // Clearing the record first makes its length byte 0 if the driver writes nothing, and the test
    // for 33 below then rejects it.
    std::memset(cdromdata + RECORDOFFSET, 0, 255);
    RMI = RMREGS{};
    RMI.eax = 0x150F;
    RMI.ecx = 0x0100u | uint32_t(cdromdrive & 0xFF);
    RMI.es = cdromdatasegment;
    RMI.ebx = 0;
    RMI.esi = cdromdatasegment;
    RMI.edi = RECORDOFFSET;
    realint(0x2F);
    const uint8_t* record = cdromdata + RECORDOFFSET;
    if (carry() || record[0] < 33)
        return;
    *sector = int32_t(getle32(record + 2));
    *size = int32_t(getle32(record + 10));
    // Both are zeroed together, so a caller testing size alone, as openblockhandlea does, also
    // rejects a bad sector.
    if (*sector < 0 || *size < 0)
        *sector = *size = 0;
}

void cdromlibreset()
{
    cdromdrive = 0;
    cdrominitflag = 0;
    // Unlike closecdrom, this forgets the buffers without purging them.
    cdromdata = cdrombuffer = nullptr;
    cdromdatasegment = cdrombuffersegment = 0;
    cdromprefetchsectors = 0;
    cdromreadsector = cdromreadcount = 0;
    RMI = RMREGS{};
    cdromdisable = 0;
}

} // namespace kova
