/*
 * Lays out the modem list as fixed 124-byte records and the player's choices as seven 32-bit
 * words. The built-in entries go from MODEMWRITER_entries through MODEMWRITER_list to the disc's
 * write callback. Input that does not fit the layout throws, so no partial file is returned.
 */
#include "tools/modemwriter.h"

#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/langwriter.h"
#include "tools/trailer.h"

namespace kova {

namespace {

// Writes no terminator: a text of exactly 40 characters fills its field, and a shorter one ends in
// the zeros already in the caller's buffer.
void puttext(uint8_t* at, const std::string& utf8)
{
    std::string text = LANGWRITER_latin1(utf8);
    // Measured after conversion, so an accented letter counts once although its UTF-8 form takes
    // two bytes.
    if (text.size() > 40)
        throw std::runtime_error("modem list: text longer than 40 characters: " + utf8);
    std::copy(text.begin(), text.end(), at);
}

} // namespace

std::vector<MODEMWRITERENTRY> MODEMWRITER_entries()
{
    return {
        {"Direct cable (no modem)", "", "", 13},
        {"Generic Hayes compatible", "ATZ", "ATD", 10},
        {"Generic 14400 fax modem", "AT&F&C1&D2", "ATD", 10},
        {"Generic 28800 V.34 modem", "AT&F&C1&D2W2", "ATD", 12},
        {"Kestrel Data 2814", "AT&FE0V1&C1&D2S0=0", "ATDT", 12},
        {"Linnet Pocket 14.4", "AT&F1", "ATD", 10},
        {"Merlin Sportster 28.8", "AT&F1&C1&D2", "ATD", 12},
        {"Oriel Cardinal 288", "AT&FX4&K3", "ATD", 12},
        {"Plover Fax 19.2", "AT&F0&C1&D2", "ATD", 11},
        {"Skylark External 33.6", "AT&F&C1&D2", "ATD", 13},
    };
}

BYTES MODEMWRITER_list(const std::vector<MODEMWRITERENTRY>& entries, bool trailer)
{
    BYTES file(entries.size() * 124, 0);
    for (size_t i = 0; i < entries.size(); i++) {
        // Three 40-byte texts and the baud word at 120 make 124 bytes; entry 2 starts at 248.
        uint8_t* e = file.data() + 124 * i;
        puttext(e, entries[i].name);
        puttext(e + 40, entries[i].initstring);
        puttext(e + 80, entries[i].prefix);
        if (entries[i].baud < 10 || entries[i].baud > 13)
            throw std::runtime_error("modem list: baud index out of range");
        putle32(e + 120, uint32_t(entries[i].baud));
    }
    return trailer ? TRAILER_fcrc(file) : file;
}

BYTES MODEMWRITER_choices(const std::vector<int32_t>& values, bool trailer)
{
    if (values.size() != 7)
        throw std::runtime_error("modem choices: seven values");
    BYTES file(28, 0);
    for (size_t i = 0; i < 7; i++)
        putle32(file.data() + 4 * i, uint32_t(values[i]));
    return trailer ? TRAILER_fcrc(file) : file;
}

void writemodems(const DISCWRITE& write) { write("modem\\modems.cfg", MODEMWRITER_list(MODEMWRITER_entries())); }

} // namespace kova
