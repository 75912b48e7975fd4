/*
 * Builds the practice records file in memory, with default rows or with deliberate damage for the
 * reader's tests. data() lays the tables into a zeroed block of fixed size, and TRAILER_fcrc then
 * adds the trailer. Whether a fault is applied before or after that call decides if the trailer
 * agrees with the damaged bytes.
 */
#include "tools/besttimewriter.h"

#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/langwriter.h"
#include "tools/trailer.h"

namespace kova {

namespace {

// The 4-byte tag and 6 x 2 x 5 rows of 45 bytes: 4 + 2,700. The trailer is not included.
constexpr size_t DATASIZE = 2704;

// The length is checked after conversion, so "Joël Dutrait" counts as 12 characters though it is
// 13 bytes of UTF-8. No terminator is written: the target must already be zeroed and 'most' must
// be less than the field's size.
void puttext(uint8_t* at, const std::string& utf8, size_t most, const char* what)
{
    std::string text = LANGWRITER_latin1(utf8);
    if (text.size() > most)
        throw std::runtime_error(std::string("records file: ") + what + " too long: " + utf8);
    std::copy(text.begin(), text.end(), at);
}

BYTES data(const BESTTIMEWRITER_TABLES& tables)
{
    BYTES bytes(DATASIZE, 0);
    std::copy_n("BEST", 4, bytes.begin());
    for (size_t d = 0; d < 6; d++)
        for (size_t s = 0; s < 2; s++)
            for (size_t r = 0; r < 5; r++) {
                const BESTTIMEWRITER_ROW& row = tables[d][s][r];
                // A side is 5 x 45 = 225 bytes and a drill two sides, 450. Drill 1, side 1, row 2
                // starts at 4 + 450 + 225 + 90 = 769.
                uint8_t* p = bytes.data() + 4 + d * 450 + s * 225 + r * 45;
                puttext(p, row.name, 28, "name");
                putle32(p + 30, uint32_t(row.result));
                puttext(p + 34, row.team, 9, "team name");
            }
    return bytes;
}

} // namespace

BESTTIMEWRITER_TABLES BESTTIMEWRITER_defaults()
{
    static const char* const names[15] = {
        "Tomas Reiner",  "Ana Belmonte",  "Piet Varkonen", "Lisa Mardel",   "Joël Dutrait",
        "Ivo Kastelan",  "Mara Quist",    "Sven Ellery",   "Nuno Perrault", "Greta Holm",
        "Ruben Casteel", "Ola Fenwright", "Karin Stoev",   "Dario Lunetti", "Hugo Brann",
    };
    static const char* const teams[6] = {"Redcliff", "Vale Utd", "Northport", "Ostmark", "Caldera", "Brightsea"};
    static const int32_t times[5] = {150, 180, 120, 165, 200};
    BESTTIMEWRITER_TABLES t;
    for (size_t d = 0; d < 6; d++)
        for (size_t s = 0; s < 2; s++)
            for (size_t r = 0; r < 5; r++) {
                BESTTIMEWRITER_ROW& row = t[d][s][r];
                // Steps of 3 through 15 names and of 1 through 6 teams keep the five rows of a
                // table distinct.
                row.name = names[(d * 2 + s + r * 3) % 15];
                row.team = teams[(d + s + r) % 6];
                const int32_t ri = int32_t(r), si = int32_t(s);
                // Row 0 must be the best, so percentages fall down the table (drill 5, side 0: 90,
                // 82, 74, 66, 58) while times rise (drill 0, side 1: 160, 185, 210, 235, 260).
                // 'times' has no entry for drill 5 and is not read there.
                row.result = d == 5 ? 90 - 8 * ri - 2 * si : times[d] + 25 * ri + 10 * si;
            }
    return t;
}

BYTES BESTTIMEWRITER_file(const BESTTIMEWRITER_TABLES& tables) { return TRAILER_fcrc(data(tables)); }

BYTES BESTTIMEWRITER_broken(const BESTTIMEWRITER_TABLES& tables, BESTTIMEFAULT fault)
{
    BYTES bytes = data(tables);
    switch (fault) {
    case BESTTIMEFAULT::shortfile:
        bytes.resize(DATASIZE - 45);
        return TRAILER_fcrc(bytes);
    case BESTTIMEFAULT::longfile:
        bytes.resize(DATASIZE + 10, 0);
        return TRAILER_fcrc(bytes);
    case BESTTIMEFAULT::foreigntag:
        std::copy_n("TEMP", 4, bytes.begin());
        return TRAILER_fcrc(bytes);
    case BESTTIMEFAULT::badcrc: {
        BYTES file = TRAILER_fcrc(bytes);
        // Offset 100 lies in the name of row 2 of the first table, which starts at 94.
        file[100] ^= 0x40;
        return file;
    }
    case BESTTIMEFAULT::notrailer: {
        BYTES file = TRAILER_fcrc(bytes);
        // The trailer is the last 8 bytes; its other four stay as they were made.
        std::fill_n(file.end() - 8, 4, 0);
        return file;
    }
    case BESTTIMEFAULT::unterminated:
        // The 12 tables lie back to back, so all 60 rows can be walked as one run. Both text
        // fields lose their last zero byte; the result between them is kept.
        for (size_t t = 0; t < 60; t++) {
            uint8_t* p = bytes.data() + 4 + t * 45;
            std::fill_n(p, 30, uint8_t('N'));
            std::fill_n(p + 34, 10, uint8_t('T'));
        }
        return TRAILER_fcrc(bytes);
    }
    // Each listed fault returns above, so only a value outside the enum arrives here and gets an
    // undamaged file.
    return TRAILER_fcrc(bytes);
}

void writebesttimes(const DISCWRITE& write) { write("BESTTIME.DAT", BESTTIMEWRITER_file(BESTTIMEWRITER_defaults())); }

} // namespace kova
