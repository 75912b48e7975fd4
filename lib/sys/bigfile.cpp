/*
 * Looks up entries in an archive directory held in memory and turns a name or number into an
 * offset, length or address. The locate functions come down to search, which walks the packed
 * entries from front to back and stops at the first match. Lookups by number may resume from a
 * per-thread cursor, while those by name start at the first entry. Functions that return an offset
 * or address leave the length in biglen, so read it before the next lookup overwrites it. A
 * failure ends in LIBFAIL when abortflag is set, and otherwise gives null or 0.
 */
#include "lib/sys/bigfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"

namespace kova {

// One variable for all threads, unlike the cursor below. A value of 0 can also mean an entry that
// was found but is empty, so tell a miss by the null address.
int32_t biglen = 0;

namespace {

constexpr const char* MODULE = "cmn\\locatbig";

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool samename(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b))
            return false;
    // At least one string has ended here, so this holds only if both have: "x" against "xy"
    // compares 0 with 'y' and fails.
    return *a == *b;
}

int layoutof(const uint8_t* d, int32_t size)
{
    if (!d)
        return 0;
    // The size tests cover the whole fixed header, 6 or 16 bytes, so later reads of its length and
    // count fields stay inside the buffer.
    if (size >= 6 && d[0] == 0xC0 && d[1] == 0xFB)
        return 1;
    if (size >= 16 && std::memcmp(d, "BIGF", 4) == 0)
        return 2;
    return 0;
}

// The directory's length, or -1 when it does not fit its own layout or file.
int64_t directorylength(const uint8_t* d, int32_t size, int layout)
{
    // Layout 1 stores the length less 4: a stored 58 means a directory of 62 bytes. In 64 bits a
    // huge layout 2 value stays positive and is seen to exceed size.
    int64_t h = layout == 1 ? int64_t(getbe16(d + 2)) + 4 : int64_t(getbe32(d + 12));
    if (h < (layout == 1 ? 6 : 16) || h > size)
        return -1;
    return h;
}

// A directory as read: its layout, where it ends, the width of the numbers of
// its entries and where the first entry starts.
struct BIGFILE {
    int layout;
    int64_t end;
    int field;
    int64_t first;
};

// corrupt means that the directory could not be walked; outside means that the entry was found but
// its data range leaves the file.
enum class FOUND { yes, no, corrupt, outside };

// Where the last lookup by number ended, so that stepping through a file's
// entries in order walks the directory once rather than once per entry. It
// is used only for the same directory address and size, with the header and
// the remembered entry's bytes unchanged; otherwise the walk starts over.
struct BIGCURSOR {
    const uint8_t* d = nullptr;
    int32_t size = 0;
    int32_t n = 0;
    int64_t at = 0;
    uint8_t head[16]{};
    std::string entry; // the entry's numbers and name, its terminator included
};
thread_local BIGCURSOR bigcursor;

bool cursorholds(const BIGCURSOR& c, const uint8_t* d, int32_t size, int32_t index, int64_t first, int64_t end)
{
    // The range tests must come before the memcmp calls, which read at d + c.at. A cursor beyond
    // the wanted index is useless, since the walk only goes forward. A fresh cursor has a null d
    // and so matches no recognised directory.
    return c.d == d && c.size == size && c.n <= index && c.at >= first && c.at + int64_t(c.entry.size()) <= end &&
        std::memcmp(c.head, d, size_t(first)) == 0 && std::memcmp(c.entry.data(), d + c.at, c.entry.size()) == 0;
}

FOUND search(const uint8_t* d, int32_t size, const char* name, int32_t index, const char** entry, int32_t* offset,
             int32_t* length, int abortflag)
{
    BIGFILE big{typeofbigfile(d, size, abortflag), 0, 0, 0};
    if (!big.layout)
        return FOUND::no;
    big.end = directorylength(d, size, big.layout);
    if (big.end < 0)
        return FOUND::corrupt;
    big.field = big.layout == 1 ? 3 : 4;
    big.first = big.layout == 1 ? 6 : 16;
    const int layout = big.layout, field = big.field;
    const int64_t end = big.end;
    int64_t at = big.first;
    int32_t n = 0;
    if (!name && cursorholds(bigcursor, d, size, index, big.first, end)) {
        n = bigcursor.n;
        at = bigcursor.at;
    }
    for (; at < end; ++n) {
        // An entry is two numbers followed by a terminated name, so at least one byte must remain
        // after the numbers, even for an empty name.
        if (at + 2 * field >= end)
            return FOUND::corrupt;
        const char* entryname = reinterpret_cast<const char*>(d + at + 2 * field);
        // The search stops at the directory's end, so an unterminated last name is reported as
        // corrupt and not read on into the data.
        const void* nul = std::memchr(entryname, 0, size_t(end - (at + 2 * field)));
        if (!nul)
            return FOUND::corrupt;
        // Stored before the range check below, so an entry whose data lies outside the file still
        // serves as a starting point for later numbers.
        if (!name && n == index) {
            bigcursor.d = d;
            bigcursor.size = size;
            bigcursor.n = n;
            bigcursor.at = at;
            std::memcpy(bigcursor.head, d, size_t(big.first));
            bigcursor.entry.assign(reinterpret_cast<const char*>(d + at),
                                   size_t(static_cast<const uint8_t*>(nul) - (d + at)) + 1);
        }
        if (name ? samename(entryname, name) : n == index) {
            uint32_t o = layout == 1 ? getbe24(d + at) : getbe32(d + at);
            uint32_t l = layout == 1 ? getbe24(d + at + 3) : getbe32(d + at + 4);
            // Summed in 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and seem to
            // fit. Past this test both values are at most size, so the casts to int32_t lose
            // nothing.
            if (uint64_t(o) + l > uint64_t(size))
                return FOUND::outside;
            *entry = entryname;
            *offset = int32_t(o);
            *length = int32_t(l);
            return FOUND::yes;
        }
        at = static_cast<const uint8_t*>(nul) - d + 1;
    }
    // Only the directory's length bounds the walk; the entry count in the header is not consulted.
    return FOUND::no;
}

} // namespace

int typeofbigfile(const void* directory, int32_t size, int abortflag)
{
    const uint8_t* d = static_cast<const uint8_t*>(directory);
    int layout = layoutof(d, size);
    if (!layout && abortflag) {
        if (!d)
            LIBFAIL(MODULE, "typeofbigfile - NO BIG FILE SET (NULL POINTER)\n");
        LIBFAIL(MODULE, "typeofbigfile - FILE IS NOT A UNIT FILE\n");
    }
    return layout;
}

int32_t bigheaderlength(const void* directory, int32_t size, int abortflag)
{
    const uint8_t* d = static_cast<const uint8_t*>(directory);
    int layout = typeofbigfile(d, size, abortflag);
    if (!layout)
        return 0;
    int64_t h = directorylength(d, size, layout);
    if (h < 0) {
        if (abortflag)
            LIBFAIL(MODULE, "bigheaderlength - DIRECTORY DOES NOT FIT THE FILE\n");
        return 0;
    }
    return int32_t(h);
}

int32_t bigentrycount(const void* directory, int32_t size)
{
    const uint8_t* d = static_cast<const uint8_t*>(directory);
    switch (layoutof(d, size)) {
    case 1:
        return int32_t(getbe16(d + 4));
    case 2:
        // Masking the top bit keeps the result from being negative. The count is the header's own
        // claim and is not compared with the entries present.
        return int32_t(getbe32(d + 8) & 0x7FFFFFFF);
    default:
        return 0;
    }
}

const char* locatebigentrya(const void* directory, int32_t size, const char* name, int32_t index, int32_t* offset,
                            int32_t* length, int abortflag)
{
    const char* entry = nullptr;
    int32_t o = 0, l = 0;
    FOUND f = search(static_cast<const uint8_t*>(directory), size, name, index, &entry, &o, &l, abortflag);
    // Both results are written before any LIBFAIL below, so a failed lookup leaves zeros and not
    // the numbers of an earlier entry.
    if (offset)
        *offset = o;
    if (length)
        *length = l;
    if (f == FOUND::yes)
        return entry;
    if (abortflag) {
        if (f == FOUND::corrupt)
            LIBFAIL(MODULE, "locatebigentrya: DIRECTORY IS CORRUPT\n");
        if (name) {
            if (f == FOUND::outside)
                LIBFAIL(MODULE, "locatebigentrya: ENTRY \"%s\" LIES OUTSIDE THE FILE\n", name);
            LIBFAIL(MODULE, "locatebigentrya: ENTRY \"%s\" NOT FOUND\n", name);
        }
        if (f == FOUND::outside)
            LIBFAIL(MODULE, "locatebigentrya: ENTRY #%d LIES OUTSIDE THE FILE\n", index);
        LIBFAIL(MODULE, "locatebigentrya: ENTRY #%d NOT FOUND\n", index);
    }
    return nullptr;
}

int32_t locatebigoffseta(const void* directory, int32_t size, const char* name, int abortflag)
{
    int32_t offset = 0;
    // Cleared up front because a LIBFAIL inside search comes before locatebigentrya stores a
    // length. A null name selects entry 0 here, as it does in locatebiga.
    biglen = 0;
    locatebigentrya(directory, size, name, 0, &offset, &biglen, abortflag);
    return offset;
}

int32_t locatebigoffset(const void* directory, int32_t size, const char* name)
{
    return locatebigoffseta(directory, size, name, 1);
}

int32_t locatebigoffsetz(const void* directory, int32_t size, const char* name)
{
    return locatebigoffseta(directory, size, name, 0);
}

uint8_t* locatebiga(const void* directory, int32_t size, const char* name, int abortflag)
{
    int32_t offset = 0;
    biglen = 0;
    if (!locatebigentrya(directory, size, name, 0, &offset, &biglen, abortflag))
        return nullptr;
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(directory)) + offset;
}

uint8_t* locatebig(const void* directory, int32_t size, const char* name)
{
    return locatebiga(directory, size, name, 1);
}
uint8_t* locatebigz(const void* directory, int32_t size, const char* name)
{
    return locatebiga(directory, size, name, 0);
}

uint8_t* locatebigindex(const void* directory, int32_t size, int32_t n)
{
    int32_t offset = 0;
    biglen = 0;
    if (n < 0 || !locatebigentrya(directory, size, nullptr, n, &offset, &biglen, 0))
        return nullptr;
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(directory)) + offset;
}

char* bigentryname(const void* directory, int32_t size, int32_t n, char* buffer, int32_t buffersize)
{
    if (!buffer || buffersize <= 0)
        return buffer;
    int32_t offset, length;
    // The length goes to a local, so asking for a name leaves biglen alone.
    const char* name = n < 0 ? nullptr : locatebigentrya(directory, size, nullptr, n, &offset, &length, 0);
    std::snprintf(buffer, size_t(buffersize), "%s", name ? name : "");
    return buffer;
}

int locatebigs(const void* directory, int32_t size, const char* names, uint8_t** addresses, int32_t count,
               int abortflag)
{
    int found = 0;
    if (!names)
        return 0;
    const char* at = names;
    for (int32_t i = 0; i < count; ++i) {
        const char* comma = std::strchr(at, ',');
        std::string name = comma ? std::string(at, size_t(comma - at)) : std::string(at);
        // Looked up without the abort flag so that the failure is raised here with the name in it,
        // whatever the cause of the miss. Afterwards biglen belongs to the last name tried.
        uint8_t* address = locatebiga(directory, size, name.c_str(), 0);
        if (!address && abortflag)
            LIBFAIL(MODULE, "locatebigs - FILE NOT FOUND <%s>\n", name.c_str());
        addresses[i] = address;
        found += address != nullptr;
        // With fewer names than count, the remaining addresses are left unwritten.
        if (!comma)
            break;
        at = comma + 1;
    }
    return found;
}

void bigfilereset()
{
    biglen = 0;
    bigcursor = {};
}

} // namespace kova
