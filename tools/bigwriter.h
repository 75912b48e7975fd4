// Big files (archives): a directory of named entries, then their data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

struct BIGENTRY {
    std::string name;
    BYTES data;
};

// Layout 1: magic C0 FB, 16-bit directory length - 4 and count, entries of
// 3-byte offset and length (files up to 16 MB). Layout 2: "BIGF", the file
// length, 32-bit count and directory length, entries of 4-byte offset and
// length. All numbers big-endian. Each entry's data starts on a multiple of
// 'align'. Throws std::length_error when layout 1 cannot hold the entries.
BYTES BIG_write(const std::vector<BIGENTRY>& entries, int layout, size_t align = 4);

} // namespace kova
