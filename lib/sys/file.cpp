/*
 * Reads and writes files through the DOS layer, from single handles up to whole files held in
 * memory blocks. A load first asks the block cache, then opens, measures, reads and closes the
 * file, and the block loaders end by passing the result to loadfilecallback; loadfileinto fills
 * the caller's buffer and does not call it. Functions with an abortflag either report a failure
 * through the abort calls or just return 0 or null. The size of the last load, the callback and
 * the directory search are shared state, which filereset clears. The last functions move numbers
 * of up to four bytes to and from memory in either byte order.
 */
#include "lib/sys/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/sys/init.h"
#include "platform/dosfile.h"

namespace kova {

// Size of the last file read in full, taken before the callback can shorten its block. A failed
// load leaves it alone, and so does a block that loadfileblocka finds in the cache.
int32_t loadfilesize = 0;
LOADFILECALLBACK loadfilecallback = nullptr;

namespace {

// The most bytes moved by one DOS call: 40000 bytes go as 16384, 16384 and 7232.
constexpr int32_t PIECE = 16384;

// The directory search's transfer area and result path; the reset puts it
// back as a whole.
struct FINDSTATE {
    DOSFIND finddta;
    char findpath[100];
    // Index in findpath where the file name starts; what stands before it is the directory part of
    // the pattern.
    size_t findname = 0;
};
FINDSTATE st;

const char* findresult()
{
    // Just the name is replaced, the directory part stays. The result lives in the shared buffer,
    // so the next search call overwrites it and a caller who needs it longer must copy it.
    std::snprintf(st.findpath + st.findname, sizeof st.findpath - st.findname, "%s", st.finddta.name);
    return st.findpath;
}

} // namespace

void filereset()
{
    loadfilesize = 0;
    loadfilecallback = nullptr;
    st = {};
}

// ---- handles -----------------------------------------------------------

int32_t openhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* length, int abortflag)
{
    // A null name becomes an error code and so takes the same path as a file that can't be opened.
    int32_t h = name ? dos_open(name, DOS_READ) : -DOSERR_FILENOTFOUND;
    int32_t len = -1;
    if (h > 0) {
        // Seeking to the end gives the length. The second seek goes back to the start, without
        // which the first read would find nothing.
        len = dos_seek(h, 0, 2);
        if (len < 0 || dos_seek(h, 0, 0) != 0) {
            dos_close(h);
            len = -1;
        }
    }
    // On failure the outputs are set to 0 before any abort. An empty file is no failure: it gives
    // a handle with length 0, and that handle must be closed.
    if (len < 0) {
        if (handle)
            *handle = 0;
        if (offset)
            *offset = 0;
        if (length)
            *length = 0;
        if (abortflag) {
            abortfile = nullptr;
            abortmessage("openhandle - CAN NOT OPEN %s\r", name ? name : "");
        }
        return 0;
    }
    if (handle)
        *handle = h;
    if (offset)
        *offset = 0;
    if (length)
        *length = len;
    return h;
}

int32_t openhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* length)
{
    return openhandlea(name, handle, offset, length, 1);
}

int32_t openhandlez(const char* name, int32_t* handle, int32_t* offset, int32_t* length)
{
    return openhandlea(name, handle, offset, length, 0);
}

int32_t openhandlew(const char* name, int32_t* handle, int32_t* offset, int32_t* length)
{
    int32_t h = name ? dos_create(name, 0) : -DOSERR_FILENOTFOUND;
    // Error codes become 0, the one failure value that callers test for.
    if (h < 0)
        h = 0;
    if (handle)
        *handle = h;
    if (offset)
        *offset = 0;
    if (length)
        *length = 0;
    return h;
}

int closehandle(int32_t handle)
{
    // Handle 0 stands for no open file, so closing it succeeds without a DOS call.
    if (handle == 0)
        return 1;
    return dos_close(handle) == 0 ? 1 : 0;
}

// Takes the place of closehandle in savedata when the data could not be written in full.
void discardhandle(int32_t handle)
{
    if (handle != 0)
        dos_discard(handle);
}

int32_t readhandle(int32_t handle, void* buffer, int32_t length)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (length > 0) {
        int32_t n = std::min(length, PIECE);
        int32_t r = dos_read(handle, p, uint32_t(n));
        // An error gives 0 even after earlier pieces came through, so a caller must compare the
        // result with the length it asked for.
        if (r < 0)
            return 0;
        total += r;
        p += r;
        // Taking off n and not r is right because a piece that comes up short ends the loop just
        // below.
        length -= n;
        if (r < n)
            break; // the end of the file
    }
    return total;
}

int32_t writehandle(int32_t handle, const void* buffer, int32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    int32_t total = 0;
    while (length > 0) {
        int32_t n = std::min(length, PIECE);
        int32_t r = dos_write(handle, p, uint32_t(n));
        // As in readhandle, an error discards the count so far, while a short write returns the
        // bytes that did go out.
        if (r < 0)
            return 0;
        total += r;
        p += r;
        length -= n;
        if (r < n)
            break; // the disk is full
    }
    return total;
}

int32_t seekhandle(int32_t handle, int32_t position)
{
    int32_t r = dos_seek(handle, position, 0);
    return r < 0 ? -1 : r;
}

// ---- whole files -------------------------------------------------------

MEMBLOCK* loadfileblocka(const char* name, uint32_t flags, int abortflag)
{
    // A block found in the cache skips the file altogether, but still goes through the callback
    // below.
    MEMBLOCK* record = name ? checkcacheblock(name) : nullptr;
    if (!record) {
        int32_t h, offset, length;
        // On failure openhandlea sets h to 0, which lets the else branch tell a file that was not
        // opened from an empty one.
        if (openhandlea(name, &h, &offset, &length, abortflag) && length > 0) {
            // Reserved without an abort, so that the handle can be closed before a lack of room is
            // reported.
            record = reservememblocka(name, length, flags, 0);
            bool readfailed = false;
            if (record) {
                if (readhandle(h, getblockadr(record), length) == length) {
                    loadfilesize = length;
                } else {
                    purgememblock(record);
                    record = nullptr;
                    readfailed = true;
                }
            }
            // Closed ahead of the failure reports, since an abort may not come back here.
            closehandle(h);
            if (!record && abortflag) {
                if (readfailed)
                    LIBFAIL("cmn\\loadfile", "loadfileblocka - READ FAILED FOR FILE <%s>\n", name);
                reservememblocka(name, length, flags, 1); // reports why there is no room
            }
        } else if (h) {
            // The file opened but has no bytes, which counts as a read failure; its handle still
            // has to be closed.
            closehandle(h);
            if (abortflag)
                LIBFAIL("cmn\\loadfile", "loadfileblocka - READ FAILED FOR FILE <%s>\n", name);
        }
    }
    // The callback gets null too when the load failed, and what it returns replaces the block: the
    // CRC check frees a bad block and returns null.
    if (loadfilecallback)
        record = loadfilecallback(record, name, flags, abortflag);
    return record;
}

MEMBLOCK* loadfileblock(const char* name, uint32_t flags) { return loadfileblocka(name, flags, 1); }
MEMBLOCK* loadfileblockz(const char* name, uint32_t flags) { return loadfileblocka(name, flags, 0); }

void* loadfileadra(const char* name, uint32_t flags, int abortflag)
{
    MEMBLOCK* record = loadfileblocka(name, flags, abortflag);
    return record ? getblockadr(record) : nullptr;
}

void* loadfileadr(const char* name, uint32_t flags) { return loadfileadra(name, flags, 1); }
void* loadfileadrz(const char* name, uint32_t flags) { return loadfileadra(name, flags, 0); }

void* loadfileinto(const char* name, void* address, int32_t room, int abortflag)
{
    if (MEMBLOCK* cached = name ? checkcacheblock(name) : nullptr) {
        int32_t length = getblocklen(cached);
        if (length <= room) {
            blockmove(getblockadr(cached), address, length);
            // The data now lives at the caller's address, so the cached block is given up. Its
            // length was read beforehand.
            purgememblock(cached);
            loadfilesize = length;
            return address;
        }
        cachememblock(cached);
        if (abortflag)
            LIBFAIL("cmn\\loadfile", "loadfileinto - FILE <%s> DOES NOT FIT. %d BYTES, ROOM FOR %d\n", name, length,
                    room);
        return nullptr;
    }
    int32_t h, offset, length;
    if (!openhandlea(name, &h, &offset, &length, abortflag))
        return nullptr;
    if (length <= 0) {
        closehandle(h);
        if (abortflag)
            LIBFAIL("cmn\\loadfile", "loadfileinto - READ FAILED FOR FILE <%s>\n", name);
        return nullptr;
    }
    // Tested before reading, so the buffer never gets more than room bytes: a file of 3012 bytes
    // with room for 3000 is refused and the buffer stays untouched.
    if (length > room) {
        closehandle(h);
        if (abortflag)
            LIBFAIL("cmn\\loadfile", "loadfileinto - FILE <%s> DOES NOT FIT. %d BYTES, ROOM FOR %d\n", name, length,
                    room);
        return nullptr;
    }
    int32_t got = readhandle(h, address, length);
    closehandle(h);
    // A read that stops midway may already have changed the buffer, so its contents mean nothing
    // after a null result.
    if (got != length) {
        if (abortflag)
            LIBFAIL("cmn\\loadfile", "loadfileinto - READ FAILED FOR FILE <%s>\n", name);
        return nullptr;
    }
    loadfilesize = length;
    return address;
}

// ---- saving ------------------------------------------------------------

namespace {

int savedata(const char* name, const void* address, int32_t length, int abortflag)
{
    // A negative length is no file at all: the old one must stay as it is.
    if (length < 0) {
        if (abortflag)
            LIBFAIL("cmn\\savefile", "savefileblocka - WRITE FAILED FOR FILE <%s>\n", name ? name : "");
        return 0;
    }
    int32_t h, offset, size;
    if (!openhandlew(name, &h, &offset, &size)) {
        if (abortflag)
            LIBFAIL("cmn\\savefile", "savefileblocka - OPEN FAILED FOR FILE <%s>\n", name ? name : "");
        return 0;
    }
    // Length 0 needs no write and leaves an empty file. A null address with any other length
    // counts as a failed write.
    bool written = length == 0 || (address && writehandle(h, address, length) == length);
    if (!written)
        discardhandle(h);
    // After a failed write the handle is already gone, and the short circuit keeps it from being
    // closed again. A close that fails also makes the save fail.
    if (!written || !closehandle(h)) {
        if (abortflag)
            LIBFAIL("cmn\\savefile", "savefileblocka - WRITE FAILED FOR FILE <%s>\n", name);
        return 0;
    }
    return 1;
}

} // namespace

int savefileblocka(const char* name, MEMBLOCK* record, int abortflag)
{
    // A missing record passes length 1 with a null address, so it ends as a write failure and not
    // as an empty file.
    return savedata(name, record ? getblockadr(record) : nullptr, record ? getblocklen(record) : 1, abortflag);
}

int savefileblock(const char* name, MEMBLOCK* record) { return savefileblocka(name, record, 1); }
int savefileblockz(const char* name, MEMBLOCK* record) { return savefileblocka(name, record, 0); }

int savefileadra(const char* name, const void* address, int32_t length, int abortflag)
{
    return savedata(name, address, length, abortflag);
}

int savefileadr(const char* name, const void* address, int32_t length)
{
    return savefileadra(name, address, length, 1);
}
int savefileadrz(const char* name, const void* address, int32_t length)
{
    return savefileadra(name, address, length, 0);
}

// ---- sizes and searches ------------------------------------------------

int32_t filesizea(const char* name, int abortflag)
{
    // The result is 0 both for an empty file and for one that can't be opened; fileexists tells
    // the two apart.
    int32_t h, offset, length;
    if (!openhandlea(name, &h, &offset, &length, abortflag))
        return 0;
    closehandle(h);
    return length;
}

int32_t filesize(const char* name) { return filesizea(name, 1); }
int32_t filesizez(const char* name) { return filesizea(name, 0); }

int fileexists(const char* name)
{
    int32_t h, offset, length;
    if (!openhandlez(name, &h, &offset, &length))
        return 0;
    closehandle(h);
    return 1;
}

const char* findfirst(const char* pattern)
{
    if (!pattern || dos_findfirst(pattern, DOSATTR_HIDDEN | DOSATTR_SYSTEM, &st.finddta) != 0)
        return nullptr;
    // Keeps at most 87 characters of the pattern, so at least 13 of the 100 bytes remain for the
    // name: 12 characters in 8.3 form and the end mark.
    std::snprintf(st.findpath, 88, "%s", pattern);
    st.findname = 0;
    // Finds the place after the last separator. For C:\DATA\*.DAT it is 8, and a found A.DAT gives
    // C:\DATA\A.DAT; a pattern without a separator gives the bare name.
    for (size_t i = 0; st.findpath[i]; ++i)
        if (st.findpath[i] == ':' || st.findpath[i] == '\\' || st.findpath[i] == '/')
            st.findname = i + 1;
    return findresult();
}

const char* findnext()
{
    // Goes on from the state that findfirst left, so a findfirst must have succeeded before, and a
    // new one replaces the search under way.
    if (dos_findnext(&st.finddta) != 0)
        return nullptr;
    return findresult();
}

// ---- numbers -----------------------------------------------------------

uint32_t ggetm(const void* address, int n)
{
    const uint8_t* p = static_cast<const uint8_t*>(address);
    uint32_t v = 0;
    // High byte first: the bytes 12 34 (hex) with n = 2 give 0x1234. A count outside 0 to 4 is
    // clamped, and 0 gives 0 without touching the address.
    for (int i = 0; i < std::clamp(n, 0, 4); ++i)
        v = v << 8 | p[i];
    return v;
}

uint32_t geti(const void* address, int n)
{
    const uint8_t* p = static_cast<const uint8_t*>(address);
    uint32_t v = 0;
    // Low byte first, so it starts at the last byte: 12 34 gives 0x3412.
    for (int i = std::clamp(n, 0, 4) - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putm(void* address, uint32_t value, int n)
{
    uint8_t* p = static_cast<uint8_t*>(address);
    n = std::clamp(n, 0, 4);
    // Filled from the last byte back, so the value's low bytes are kept: 0x123456 with n = 2
    // stores 34 56.
    for (int i = n - 1; i >= 0; --i, value >>= 8)
        p[i] = uint8_t(value);
}

void puti(void* address, uint32_t value, int n)
{
    uint8_t* p = static_cast<uint8_t*>(address);
    n = std::clamp(n, 0, 4);
    // The same value with n = 2 stores 56 34 here; the higher bytes are dropped.
    for (int i = 0; i < n; ++i, value >>= 8)
        p[i] = uint8_t(value);
}

} // namespace kova
