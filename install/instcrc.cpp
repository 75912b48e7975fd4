/*
 * Writes matching lists of file sizes, CRCs and names, and tests a buffer against a table of CRCs
 * held in globals. The two jobs share no state: dolengths works through the handles it is given,
 * while crccheck answers 0 until crcvalues and INSTCRC_count have been set.
 */
#include "install/instcrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"

namespace kova {

const uint16_t* crcvalues;
int32_t INSTCRC_count;
void* crccrc;

int getcrccrc()
{
    findmemblock(crccrc);
    return 1;
}

int crccheck(const void* data, int32_t index, int32_t length)
{
    uint32_t crc = crc16(data, length);
    if (crccrc && int(getle16(static_cast<const uint8_t*>(crccrc))) != getcrccrc()) {
        purgememadr(crccrc);
        crccrc = nullptr;
    }
    if (!crcvalues || index < 0 || index >= INSTCRC_count)
        return 0;
    return crc == crcvalues[index] ? 1 : 0;
}

int dolengths(const char* const* names, const char* prefix, int32_t lengths, int32_t crcs, int32_t fnames)
{
    bool ok = true;
    // A handle of 0 is skipped and does not count as a failure. A short write turns the result to
    // 0, but the later writes are still tried.
    auto put = [&](int32_t handle, const void* bytes, int32_t n) {
        if (handle && writehandle(handle, bytes, n) != n)
            ok = false;
    };
    for (; *names; names++) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s%s", prefix, *names);
        int32_t size = filesizez(path);
        uint8_t four[4];
        putle32(four, uint32_t(size < 0 ? 0 : size));
        put(lengths, four, 4);
        if (!crcs)
            continue;
        // Stays 0 for an empty, missing, oversized or unloadable file and is written all the same,
        // so that entry n means the same file in every list.
        uint32_t crc = 0;
        if (size > 0 && size < 2 * 1024 * 1024)
            if (void* file = loadfileadrz(path, 0x20)) {
                crc = crc16(file, size);
                purgememadr(file);
            }
        uint8_t two[2];
        putle16(two, uint16_t(crc));
        put(crcs, two, 2);
        const char* last = std::strrchr(*names, '\\');
        last = last ? last + 1 : *names;
        // A last element of 12 characters or more fills the field and leaves no ending zero.
        char name[12] = {};
        std::memcpy(name, last, std::min<size_t>(std::strlen(last), sizeof name));
        put(fnames, name, 12);
    }
    uint8_t zero[4] = {};
    put(lengths, zero, 4);
    return ok ? 1 : 0;
}

void INSTCRC_reset()
{
    INSTCRC_count = 0;
    crccrc = nullptr;
    crcvalues = nullptr;
}

} // namespace kova
