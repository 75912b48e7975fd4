/*
 * Packs named entries into one archive in either of two layouts. BIG_write first sizes the
 * directory, then gives each entry its offset, checks that the numbers fit the layout's fields,
 * and only then allocates the output and fills it. Entries keep the order they are given in.
 */
#include "tools/bigwriter.h"

#include <stdexcept>

namespace kova {

namespace {

// Writes the low n bytes of v, highest first, and drops the rest, so ranges have to be checked
// beforehand. 0x1234 with n = 3 gives 00 12 34.
void putbe(BYTES& out, size_t at, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
}

} // namespace

BYTES BIG_write(const std::vector<BIGENTRY>& entries, int layout, size_t align)
{
    if (layout != 1 && layout != 2)
        throw std::invalid_argument("BIG_write: layout must be 1 or 2");
    if (align == 0)
        align = 1;
    const int field = layout == 1 ? 3 : 4;
    size_t directory = layout == 1 ? 6 : 16;
    // Offset, length, name and a closing zero: "GENKO.fmt" takes 16 bytes in layout 1 and 18 in
    // layout 2.
    for (const BIGENTRY& e : entries)
        directory += 2 * size_t(field) + e.name.size() + 1;
    auto aligned = [&](size_t v) { return (v + align - 1) / align * align; };
    std::vector<size_t> offsets;
    size_t end = aligned(directory);
    for (const BIGENTRY& e : entries) {
        offsets.push_back(end);
        end = aligned(end + e.data.size());
    }
    // The file ends with the last entry's data, or with the directory if there are no entries; no
    // padding follows.
    if (!entries.empty())
        end = offsets.back() + entries.back().data.size();
    else
        end = directory;
    // As 'end' bounds every offset and length, this one test covers all the 3-byte fields.
    if (layout == 1 && (end > 0xFFFFFF || directory - 4 > 0xFFFF || entries.size() > 0xFFFF))
        throw std::length_error("BIG_write: too large for layout 1");
    if (end > 0xFFFFFFFFu)
        throw std::length_error("BIG_write: too large");

    BYTES out(end, 0);
    if (layout == 1) {
        out[0] = 0xC0;
        out[1] = 0xFB;
        putbe(out, 2, directory - 4, 2);
        putbe(out, 4, entries.size(), 2);
    } else {
        out[0] = 'B';
        out[1] = 'I';
        out[2] = 'G';
        out[3] = 'F';
        putbe(out, 4, end, 4);
        putbe(out, 8, entries.size(), 4);
        putbe(out, 12, directory, 4);
    }
    size_t at = layout == 1 ? 6 : 16;
    for (size_t i = 0; i < entries.size(); ++i) {
        const BIGENTRY& e = entries[i];
        putbe(out, at, offsets[i], field);
        putbe(out, at + size_t(field), e.data.size(), field);
        at += 2 * size_t(field);
        for (char c : e.name)
            out[at++] = uint8_t(c);
        out[at++] = 0;
        std::copy(e.data.begin(), e.data.end(), out.begin() + ptrdiff_t(offsets[i]));
    }
    return out;
}

} // namespace kova
