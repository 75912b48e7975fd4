/*
 * Logs events into a ring of fixed-size records in memory and later writes them to a file as text,
 * oldest first. The ring must be set up before logging; until then a log call does nothing and
 * returns 0. Once the ring is full, each new record replaces the oldest. Dumping detaches the
 * ring, writes it out and frees it, so logging stays off until the ring is set up again.
 */
#include "link/capture.h"

#include <cstdio>
#include <cstring>

#include "lib/sys/bufio.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/print.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

int32_t captureecho = 0;
char captureseparator = ':';

namespace {

// The module's state; the reset puts it back as a whole.
struct CAPTURESTATE {
    uint8_t* capturering;
    int32_t capturecapacity;
    int32_t captureoldest;
    int32_t captureheld;
};
CAPTURESTATE st;

// Interrupts stay masked for the life of this object. The destructor puts back the saved state, so
// early returns are covered too.
struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

// The tag's characters in a record: after the data, up to a NUL or the end.
int32_t tagof(const uint8_t* r, const char** tag)
{
    // The data length counts only when its flag is set; the tag starts right after the data. A tag
    // that fills the remaining room has no NUL, so callers must use the returned length.
    int32_t datalen = (r[10] & CAPTURE_DATA) ? r[8] : 0;
    *tag = reinterpret_cast<const char*>(r + 11 + datalen);
    if (!(r[10] & CAPTURE_TAG))
        return 0;
    int32_t room = CAPTURETEXT - datalen;
    int32_t n = 0;
    while (n < room && (*tag)[n])
        n++;
    return n;
}

} // namespace

int initcapture(int32_t capacity, uint32_t memflags)
{
    // A second call while a ring exists keeps that ring and its capacity, and still returns 1.
    if (!st.capturering && capacity > 0) {
        st.capturering = static_cast<uint8_t*>(reservememadr("capturebuf", capacity * CAPTURERECORD + 4, memflags));
        std::memset(st.capturering, 0, size_t(capacity) * CAPTURERECORD + 4);
        st.capturecapacity = capacity;
        st.captureoldest = 0;
        st.captureheld = 0;
    }
    return st.capturering != nullptr;
}

int capturelog(const char* tag, const uint32_t* value, const void* data, int32_t size, int attention, int connid)
{
    if (!st.capturering)
        return 0;
    MASKED m;
    // Tested again under the mask, because a dump may have detached the ring since the first test.
    if (!st.capturering)
        return 0;
    // With capacity 4, oldest 3 and 4 held, the slot is (3 + 4) % 4 = 3: the oldest record is
    // overwritten and oldest moves on to 0.
    uint8_t* r = st.capturering + ((st.captureoldest + st.captureheld) % st.capturecapacity) * CAPTURERECORD;
    if (st.captureheld == st.capturecapacity)
        st.captureoldest = (st.captureoldest + 1) % st.capturecapacity;
    else
        st.captureheld++;
    int32_t taglen = tag ? int32_t(strnlen(tag, CAPTURETEXT)) : 0;
    // The tag takes its room first; data is cut to what is left of CAPTURETEXT.
    int32_t datalen = data && size > 0 ? (size < CAPTURETEXT - taglen ? size : CAPTURETEXT - taglen) : 0;
    std::memset(r, 0, CAPTURERECORD);
    uint8_t flags = attention ? CAPTURE_ATTN : 0;
    putle32(r, ticks);
    r[9] = uint8_t(connid);
    if (datalen > 0) {
        std::memcpy(r + 11, data, size_t(datalen));
        flags |= CAPTURE_DATA;
    }
    r[8] = uint8_t(datalen);
    if (taglen > 0) {
        std::memcpy(r + 11 + datalen, tag, size_t(taglen));
        flags |= CAPTURE_TAG; // the record was cleared: a NUL follows when room remains
    }
    if (value) {
        putle32(r + 4, *value);
        flags |= CAPTURE_VALUE;
    }
    r[10] = flags;
    if (captureecho)
        print("%08x%c[%02x] %4.4s %08x %20s %4d bytes\n", unsigned(getle32(r)), captureseparator, connid & 0xFF,
              attention ? "ATTN" : "    ", value ? unsigned(*value) : 0u, tag && taglen ? tag : "", int(size));
    return 1;
}

int32_t capturecount() { return st.capturering ? st.captureheld : 0; }

// Counts from the oldest record, 0 up to held - 1. The pointer is into the ring itself, so later
// logging can overwrite what it shows.
const uint8_t* capturerecord(int32_t n)
{
    if (!st.capturering || n < 0 || n >= st.captureheld)
        return nullptr;
    return st.capturering + ((st.captureoldest + n) % st.capturecapacity) * CAPTURERECORD;
}

void capturereset()
{
    st = CAPTURESTATE{};
    captureecho = 0;
    captureseparator = ':';
}

int dumpcapture(const char* name)
{
    if (!st.capturering || !name)
        return 0;
    uint8_t* ring;
    int32_t capacity, oldest, held;
    {
        // Masked just long enough to copy the state and detach the ring; the slow file writing
        // then runs with interrupts restored, on a ring no logger can reach.
        MASKED m;
        ring = st.capturering;
        capacity = st.capturecapacity;
        oldest = st.captureoldest;
        held = st.captureheld;
        st.capturering = nullptr; // logging stops
    }
    BFILE* f = bopenwrite(name);
    if (f) {
        for (int32_t i = 0; i < held && i < capacity; i++) {
            const uint8_t* r = ring + ((oldest + i) % capacity) * CAPTURERECORD;
            char line[320];
            int n;
            const char* attn = (r[10] & CAPTURE_ATTN) ? "ATTN" : "    ";
            if (r[9])
                n = std::snprintf(line, sizeof line, "%08x %4s %02x:", unsigned(getle32(r)), attn, r[9]);
            else
                n = std::snprintf(line, sizeof line, "%08x %4s   :", unsigned(getle32(r)), attn);
            if (r[10] & CAPTURE_VALUE) {
                uint32_t v = getle32(r + 4);
                char c[4];
                for (int k = 0; k < 4; k++) {
                    // High byte first: 0x41424300 shows as "ABC_".
                    uint8_t b = uint8_t(v >> (24 - 8 * k));
                    c[k] = b < 32 || b > 127 ? '_' : char(b);
                }
                n += std::snprintf(line + n, sizeof line - size_t(n), " %08x %c%c%c%c ", unsigned(v), c[0], c[1], c[2],
                                   c[3]);
            } else {
                // As wide as the value column (1 + 8 + 1 + 4 + 1), so tags line up with or without
                // a value.
                n += std::snprintf(line + n, sizeof line - size_t(n), "%15s", "");
            }
            const char* tag;
            int32_t taglen = tagof(r, &tag);
            std::memcpy(line + n, tag, size_t(taglen));
            n += taglen;
            line[n++] = ' ';
            if (r[10] & CAPTURE_DATA)
                for (int32_t k = 0; k < r[8] && k < CAPTURETEXT; k++)
                    n += std::snprintf(line + n, sizeof line - size_t(n), " %02x", r[11 + k]);
            line[n++] = '\n';
            bwrite(f, line, n);
        }
        bclose(f);
    }
    // Freed even when the file could not be opened, so the records are gone either way.
    purgememadr(ring);
    return f != nullptr;
}

} // namespace kova
