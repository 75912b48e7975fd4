// Stream files: a sequence of chunks, each a 4-byte tag, a 32-bit
// little-endian size counting the 8-byte header, then the data; a chunk
// tagged "SCEl" may end the stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

struct STRMCHUNK {
    std::string tag; // exactly four characters
    BYTES data;
};

// One chunk as it lies in a file. Throws std::invalid_argument for a tag
// that is not four characters, std::length_error for data that a 32-bit
// size cannot describe.
BYTES STRM_chunk(const std::string& tag, const BYTES& data);
// A whole stream file, with an "SCEl" chunk at its end when asked.
BYTES STRM_file(const std::vector<STRMCHUNK>& chunks, bool endchunk = false);
// Read a stream file back; throws std::runtime_error for a size that is
// below 8 or runs past the end.
std::vector<STRMCHUNK> STRM_parse(const BYTES& file);

} // namespace kova
