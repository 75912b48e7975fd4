/*
 * Builds the dial directory: a zeroed block with ten slots for numbers, then ten for names, and a
 * trailer if asked for. DIRECTCFGWRITER_file fills the slots through putfield, and writedirectcfg
 * sends the sample entries to the disc.
 */
#include "tools/directcfgwriter.h"

#include <stdexcept>

#include "tools/langwriter.h"
#include "tools/trailer.h"

namespace kova {

namespace {

void putfield(uint8_t* at, const std::string& utf8)
{
    std::string text = LANGWRITER_latin1(utf8);
    // Measured after conversion; 31 characters leave at least one zero to end the text in its
    // 32-byte slot.
    if (text.size() > 31)
        throw std::runtime_error("dial directory: text longer than 31 characters: " + utf8);
    std::copy(text.begin(), text.end(), at);
}

} // namespace

std::vector<DIRECTCFGENTRY> DIRECTCFGWRITER_entries()
{
    return {
        {"Harbour Road club room", "555-0142"},
        {"Tomas at the works", "0161 555 0199"},
        {"Linnea", "555-0123"},
    };
}

BYTES DIRECTCFGWRITER_file(const std::vector<DIRECTCFGENTRY>& entries, bool trailer)
{
    if (entries.size() > 10)
        throw std::runtime_error("dial directory: more than ten entries");
    BYTES file(640, 0);
    for (size_t i = 0; i < entries.size(); i++) {
        // Entry 2 has its number at 64 and its name at 384. Slots without an entry stay zero.
        putfield(file.data() + 32 * i, entries[i].number);
        putfield(file.data() + 320 + 32 * i, entries[i].name);
    }
    return trailer ? TRAILER_fcrc(file) : file;
}

void writedirectcfg(const DISCWRITE& write) { write("modem\\direct.cfg", DIRECTCFGWRITER_file(DIRECTCFGWRITER_entries())); }

} // namespace kova
