/*
 * Builds the pad library file in memory, image first because the header in front carries its
 * length and XOR check, and hands it to the caller's write callback.
 */
#include "tools/gripwriter.h"

#include <cstring>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "platform/padlib.h"

namespace kova {

namespace {

constexpr uint32_t GRIPWRITER_ENTRY = 0x30;

void digits(uint8_t* p, uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; i--, value >>= 4)
        p[i] = uint8_t('0' + (value & 15));
}

} // namespace

BYTES GRIPWRITER_file(uint32_t paragraphs)
{
    if (paragraphs < 4 || paragraphs > 0xFFFF)
        throw std::runtime_error("pad library: image of 4 to 65,535 paragraphs");
    BYTES image(paragraphs * 16, 0);
    std::memcpy(image.data(), "PADLIB", 6);
    putle32(image.data() + 8, GRIPWRITER_ENTRY);
    putle16(image.data() + 12, 0x0100); // version 1.0
    std::memcpy(image.data() + GRIPWRITER_ENTRY, PADLIB_ENTRYCODE, sizeof PADLIB_ENTRYCODE);
    static const char note[] = "Four-button pads";
    std::memcpy(image.data() + GRIPWRITER_ENTRY + 16, note, sizeof note);
    // Must follow the last write to the image: changing a byte afterwards would leave the check
    // wrong.
    uint8_t check = 0;
    for (uint8_t b : image)
        check ^= b;
    BYTES file(16, 0);
    file[0] = 'D';
    file[1] = 'B';
    digits(file.data() + 2, 1, 4);
    digits(file.data() + 6, paragraphs, 4);
    digits(file.data() + 10, check, 2);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

void writegrip(const DISCWRITE& write) { write("GRIP.GLL", GRIPWRITER_file()); }

} // namespace kova
