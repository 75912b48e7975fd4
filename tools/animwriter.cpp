/*
 * Encodes palette-index frames as run-length rows and assembles them into one animation file.
 * ANIM_build lays down the header and an empty offset table, then for each frame notes the current
 * end of the file as its offset and appends what ANIM_rlerows returns. The encoder keeps no state,
 * so each frame can be decoded from its offset alone.
 */
#include "tools/animwriter.h"

#include <stdexcept>

#include "lib/sys/bytes.h"

namespace kova {

namespace {

// Low byte first, negatives in two's complement: a skip of 3 is written as 0xFD, 0xFF.
void animpush16(BYTES& out, int v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

} // namespace

BYTES ANIM_rlerows(const uint8_t* pixels, int width, int height, int transparent)
{
    BYTES out;
    for (int r = 0; r < height; r++) {
        const uint8_t* row = pixels + size_t(r) * size_t(width);
        int x = 0;
        while (x < width) {
            // Runs stop at the row's end, and at 32767, the largest count a positive 16-bit code
            // can hold.
            int run = 1;
            while (x + run < width && row[x + run] == row[x] && run < 32767)
                run++;
            // This is tested before the run length, so even a single transparent pixel becomes a
            // skip. With transparent at -1 no byte can match.
            if (row[x] == transparent) {
                animpush16(out, -run);
                x += run;
            } else if (run >= 4) {
                animpush16(out, 0);
                animpush16(out, run);
                out.push_back(row[x]);
                x += run;
            } else {
                // Literal bytes up to the next run worth a fill or a skip.
                int n = 0;
                // The first pixel here is neither transparent nor the start of a run of 4, so n
                // ends at 1 or more: x always advances, and the code can't be mistaken for the 0
                // of a fill. The row 1 2 2 7 7 7 7 becomes a literal of 3, then a fill of 4.
                while (x + n < width && n < 32767) {
                    int same = 1;
                    while (x + n + same < width && row[x + n + same] == row[x + n] && same < 4)
                        same++;
                    if (same >= 4 || row[x + n] == transparent)
                        break;
                    n++;
                }
                animpush16(out, n);
                out.insert(out.end(), row + x, row + x + n);
                x += n;
            }
        }
    }
    return out;
}

BYTES ANIM_build(const ANIMDESC& anim)
{
    if (anim.width <= 0 || anim.height <= 0 || anim.frames.empty())
        throw std::runtime_error("animation: no frames");
    size_t count = anim.frames.size();
    // The palette starts at byte 20 and ends at 788, where the offset table begins. With one frame
    // the first rows start at 792.
    BYTES file(788 + 4 * count);
    putle32(file.data(), uint32_t(anim.width));
    putle32(file.data() + 4, uint32_t(anim.height));
    putle32(file.data() + 8, uint32_t(count));
    if (!anim.palette.empty()) {
        if (anim.palette.size() != 768)
            throw std::runtime_error("animation: palette of 768 bytes expected");
        std::copy(anim.palette.begin(), anim.palette.end(), file.begin() + 20);
    }
    for (size_t f = 0; f < count; f++) {
        if (anim.frames[f].size() != size_t(anim.width) * size_t(anim.height))
            throw std::runtime_error("animation: frame " + std::to_string(f) + " of the wrong size");
        // The offset must be stored before the rows are appended, while the file's size is still
        // the frame's start.
        putle32(file.data() + 788 + 4 * f, uint32_t(file.size()));
        BYTES rows = ANIM_rlerows(anim.frames[f].data(), anim.width, anim.height, anim.transparent);
        file.insert(file.end(), rows.begin(), rows.end());
    }
    return file;
}

} // namespace kova
