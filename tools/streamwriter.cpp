/*
 * Builds and reads chunked stream files in memory. STRM_file joins the chunks that STRM_chunk
 * encodes, and STRM_parse takes such a file apart again, giving an end chunk back like the others.
 */
#include "tools/streamwriter.h"

#include <stdexcept>

namespace kova {

BYTES STRM_chunk(const std::string& tag, const BYTES& data)
{
    if (tag.size() != 4)
        throw std::invalid_argument("STRM_chunk: a tag has four characters: " + tag);
    // Keeps the size, header included, at 0x7FFFFFFF or less, so its top bit stays clear.
    if (data.size() > 0x7FFFFFFFu - 8)
        throw std::length_error("STRM_chunk: chunk too large");
    BYTES out(8);
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = uint8_t(tag[size_t(i)]);
    // Three bytes of data give 11, stored as 0B 00 00 00.
    uint32_t size = uint32_t(data.size() + 8);
    for (int i = 0; i < 4; ++i)
        out[size_t(4 + i)] = uint8_t(size >> (8 * i));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

BYTES STRM_file(const std::vector<STRMCHUNK>& chunks, bool endchunk)
{
    BYTES out;
    for (const STRMCHUNK& c : chunks) {
        BYTES b = STRM_chunk(c.tag, c.data);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (endchunk) {
        BYTES b = STRM_chunk("SCEl", {});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<STRMCHUNK> STRM_parse(const BYTES& file)
{
    std::vector<STRMCHUNK> chunks;
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 8)
            throw std::runtime_error("STRM_parse: a chunk header is cut short");
        uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 | uint32_t(file[at + 6]) << 16 |
            uint32_t(file[at + 7]) << 24;
        // A size of at least 8 makes sure the loop moves forward; comparing with the bytes left
        // keeps the copies below inside the file.
        if (size < 8 || size > file.size() - at)
            throw std::runtime_error("STRM_parse: bad chunk size " + std::to_string(size));
        chunks.push_back({std::string(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + 4)),
                          BYTES(file.begin() + ptrdiff_t(at + 8), file.begin() + ptrdiff_t(at + size))});
        at += size;
    }
    return chunks;
}

} // namespace kova
