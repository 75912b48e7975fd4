/*
 * Works out a table-driven CRC-16 and uses it to check loaded blocks that end in a 12-byte
 * trailer: the letters CRCF, four bytes not looked at here, and the CRC of the data before the
 * trailer. Once initloadfilecallback has hooked it in, the file loader passes its blocks through
 * the callback, which hands back the block, shortened where its trailer matched, or frees it and
 * gives null. Two globals, crcrequired and crcresize, steer that step until crcreset restores
 * them.
 */
#include "lib/sys/crc.h"

#include <array>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"

namespace kova {

int crcrequired = 0;
int32_t crcresize = CRCFTRAILER;

namespace {

// Four tables: table[k][b] is the CRC of byte b followed by k zero bytes, so
// four bytes fold in one step.
constexpr std::array<std::array<uint16_t, 256>, 4> maketables()
{
    std::array<std::array<uint16_t, 256>, 4> t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        t[0][b] = uint16_t(c);
    }
    // Table k comes from table k - 1 by moving each CRC on over one zero byte, so the tables must
    // be filled in this order.
    for (int k = 1; k < 4; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            t[k][b] = uint16_t((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr auto crctable = maketables();

} // namespace

uint32_t crc16(const void* data, int32_t length)
{
    uint32_t crc = CRC16START;
    if (length <= 0 || !data)
        return crc;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length >= 4) {
        // The running CRC overlaps just the first two bytes. It stays within 16 bits, so x >> 8 is
        // below 256 and fits the table.
        uint32_t x = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8);
        crc = crctable[3][x & 0xFF] ^ crctable[2][x >> 8] ^ crctable[1][p[2]] ^ crctable[0][p[3]];
        p += 4;
        length -= 4;
    }
    while (length-- > 0)
        crc = (crc >> 8) ^ crctable[0][(crc ^ *p++) & 0xFF];
    return crc;
}

int iscrcblock(const MEMBLOCK* record)
{
    if (!record)
        return 0;
    int32_t length = getblocklen(record);
    // The length test must come first, or the compare would start before the block.
    return length >= CRCFTRAILER && std::memcmp(getblockadr(record) + length - CRCFTRAILER, "CRCF", 4) == 0;
}

int checkcrcblock(const MEMBLOCK* record)
{
    if (!iscrcblock(record))
        return 1;
    int32_t length = getblocklen(record);
    const uint8_t* p = getblockadr(record);
    // All 32 stored bits are compared, so a nonzero upper half fails.
    return getle32(p + length - 4) == crc16(p, length - CRCFTRAILER);
}

MEMBLOCK* qzkloadfilecallback(MEMBLOCK* record, const char* name, uint32_t, int abortflag)
{
    if (!record)
        return nullptr;
    int32_t length = getblocklen(record);
    if (!iscrcblock(record)) {
        if (!crcrequired)
            return record;
        purgememblock(record);
        if (abortflag)
            LIBFAIL("cmn\\loadcall", "loadfile - REQUIRED CRC NOT FOUND FOR FILE '%s'. filelen %ld\n", name,
                    long(length));
        return nullptr;
    }
    const uint8_t* p = getblockadr(record);
    uint32_t stored = getle32(p + length - 4);
    uint32_t computed = crc16(p, length - CRCFTRAILER);
    if (stored != computed) {
        purgememblock(record);
        if (abortflag)
            LIBFAIL("cmn\\loadcall",
                    "loadfile - CRC FOR FILE '%s' DOES NOT MATCH CALCULATION.\nfilelen %ld, crcfile %lx,crccalc %lx\n",
                    name, long(length), (unsigned long)stored, (unsigned long)computed);
        return nullptr;
    }
    // With 3012 bytes and a cut of 12, 3000 stay; a cut outside 0 to the length is clamped.
    int32_t cut = crcresize < 0 ? 0 : crcresize > length ? length : crcresize;
    if (cut > 0 && resizememblocka(record, length - cut, abortflag) != length - cut) {
        purgememblock(record);
        return nullptr;
    }
    return record;
}

void initloadfilecallback() { loadfilecallback = qzkloadfilecallback; }

void crcreset()
{
    crcrequired = 0;
    crcresize = CRCFTRAILER;
}

} // namespace kova
