/*
 * Gives callers one numbered handle for files reached in two ways: through DOS, or by sector from
 * a CD-ROM drive. Opening claims a record in libblockhandle and sets its type; reads, seeks and
 * closes look the record up through blockhandlefile and branch on that type. DOS records pass the
 * work to the file layer's handle, while CD-ROM records keep their position here and turn it into
 * reads that fit the driver's buffer. The plain and z names pass 1 or 0 as the abort flag to the
 * functions ending in a.
 */
#include "lib/sys/blockio.h"

#include <algorithm>
#include <cstring>

#include "lib/sys/cdrom.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"

namespace kova {

BLOCKHANDLE libblockhandle[BLOCKHANDLES];

namespace {

constexpr const char* MODULE = "cmn\\blockio";
constexpr int PATHSIZE = 256;

} // namespace

// Running out of handles or a bad path fails through LIBFAIL whatever abortflag says; the flag
// only reaches openhandlea.
int32_t openblockhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize,
                         int abortflag)
{
    *handle = 0;
    *offset = 0;
    *length = 0;
    // The lowest free record wins, so closing handle 7 of a full table makes the next open return
    // 7. Starting at 1 keeps 0 free to mean no handle.
    int32_t h = 1;
    while (h < BLOCKHANDLES && libblockhandle[h].type != BLOCKFREE)
        ++h;
    if (h == BLOCKHANDLES)
        LIBFAIL(MODULE, "openblockhandle - %s NO HANDLES LEFT\n", name ? name : "");
    char path[PATHSIZE];
    if (!name || !getpathname(path, name, PATHSIZE))
        LIBFAIL(MODULE, "openblockhandle - %s PATH NAME NOT FOUND\n", name ? name : "");
    BLOCKHANDLE& b = libblockhandle[h];
    b = BLOCKHANDLE{};
    int drive = getdrivenumber(path);
    if (drive >= 0 && iscdromdrive(drive)) {
        // This must come first: cdromdirectoryentry reports size 0 until the driver's buffers
        // exist, and it looks on the drive chosen here.
        initcdrom(drive, 0);
        int32_t sector = 0, size = 0;
        cdromdirectoryentry(path, &sector, &size);
        // A disc file reported with size 0 falls through to the DOS open below.
        if (size > 0) {
            // getpathname puts a slash only after the drive, so D:/VIDEO\LOGO.TGV keeps
            // VIDEO\LOGO.TGV, cut to VIDEO\LOGO.T.
            const char* tail = path;
            for (const char* p = path; *p; ++p)
                if (*p == '/' || *p == ':')
                    tail = p + 1;
            // Not terminated when 12 characters long.
            std::memcpy(b.name, tail, std::min(std::strlen(tail), sizeof b.name));
            b.type = BLOCKCDROM;
            b.blocksize = cdblocksize;
            b.firstsector = sector;
            b.length = size;
            *handle = h;
            *length = size;
            *blocksize = cdblocksize;
            return 0;
        }
    }
    int32_t dos = 0, base = 0, len = 0;
    openhandlea(name, &dos, &base, &len, abortflag);
    if (dos == 0) {
        // Nothing opened: the record stays free and the caller sees handle 0.
        *blocksize = 1;
        return 0;
    }
    b.type = BLOCKDOS;
    b.doshandle = dos;
    b.base = base;
    b.blocksize = 1;
    b.length = len;
    *handle = h;
    *offset = base;
    *length = len;
    *blocksize = 1;
    return 0;
}

int32_t openblockhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize)
{
    return openblockhandlea(name, handle, offset, length, blocksize, 1);
}

int32_t openblockhandlez(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int32_t* blocksize)
{
    return openblockhandlea(name, handle, offset, length, blocksize, 0);
}

BLOCKHANDLE* blockhandlefile(int32_t handle)
{
    if (handle < 1 || handle >= BLOCKHANDLES || libblockhandle[handle].type == BLOCKFREE)
        return nullptr;
    return &libblockhandle[handle];
}

void closeblockhandle(int32_t handle)
{
    BLOCKHANDLE* b = blockhandlefile(handle);
    if (!b)
        return;
    // Only DOS records hold a handle to close. Clearing the record sets type to BLOCKFREE, which
    // frees the number for reuse.
    if (b->type == BLOCKDOS)
        closehandle(b->doshandle);
    *b = BLOCKHANDLE{};
}

int32_t readblockhandlea(int32_t handle, void* buffer, int32_t length, int abortflag)
{
    (void)abortflag;
    BLOCKHANDLE* b = blockhandlefile(handle);
    if (!b || length <= 0)
        return 0;
    if (b->type == BLOCKDOS)
        return readhandle(b->doshandle, buffer, length);
    // Only the file's own bytes come from the drive: past its end lie other
    // files, or the end of the disc.
    int32_t n = std::clamp(b->length - b->position, 0, length);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < n) {
        // At most what the transfer buffer holds, ending on a sector boundary.
        int32_t at = b->position + done;
        // With at 1 byte into a sector, the first piece is 1 byte under the limit and the
        // following pieces start on sector boundaries.
        int32_t piece = std::min(n - done, MAXREADSECTORS * cdblocksize - at % cdblocksize);
        cdromread(out + done, b->firstsector, at, piece);
        done += piece;
    }
    b->position += n;
    return n;
}

int32_t readblockhandle(int32_t handle, void* buffer, int32_t length)
{
    return readblockhandlea(handle, buffer, length, 1);
}

int32_t readblockhandlez(int32_t handle, void* buffer, int32_t length)
{
    return readblockhandlea(handle, buffer, length, 0);
}

int32_t seekblockhandlea(int32_t handle, int32_t offset, int abortflag)
{
    (void)abortflag;
    BLOCKHANDLE* b = blockhandlefile(handle);
    if (!b)
        return 0;
    if (b->type == BLOCKDOS) {
        seekhandle(b->doshandle, offset);
        return 0;
    }
    // The position may lie past the end; the next read then clamps its count to 0.
    b->position = std::max(0, b->base + offset);
    // The head goes no further than the file's last sector.
    cdromseek(b->firstsector, std::min(b->position, std::max(b->length - 1, 0)));
    // Seeking to 5000 returns 904, since 5000 is 2 sectors of 2,048 bytes plus 904.
    return b->position % cdblocksize;
}

int32_t seekblockhandle(int32_t handle, int32_t offset) { return seekblockhandlea(handle, offset, 1); }

int32_t seekblockhandlez(int32_t handle, int32_t offset) { return seekblockhandlea(handle, offset, 0); }

void blockioreset()
{
    for (auto& b : libblockhandle)
        b = BLOCKHANDLE{};
}

} // namespace kova
