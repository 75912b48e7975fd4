// libFuzzer target for the network lobby's chat: whatever block arrives (any
// bytes, any length up to a block, no terminator, characters of any width or
// none), taking it and wrapping it into the log stays inside the input
// buffer and the log, and every log line keeps its terminator and its cap.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frontend/netscreen.h"
#include "link/link.h"

namespace {

// Widths of 0 to 15 pixels by character, so that both wraps and the byte
// cap meet.
int32_t fuzzwidth(const char* text, int32_t n)
{
    int32_t w = 0;
    for (int32_t i = 0; i < n && text[i]; i++)
        w += uint8_t(text[i]) & 15;
    return w;
}

char log[kova::NET_CHATLINES][kova::NET_CHATLINESIZE];
char input[kova::NET_CHATBLOCK];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > size_t(LINK_BLOCKSIZE))
        return 0;
    NET_textwidth = fuzzwidth;
    uint8_t block[LINK_BLOCKSIZE];
    std::memset(block, 0xA5, sizeof block);
    std::memcpy(block, data, size);
    for (auto& line : log) {
        std::memset(line, 0x5A, sizeof line);
        line[0] = '.';
        line[1] = 0;
    }
    NET_takechatblock(input, block, int32_t(size));
    if (std::memchr(input, 0, sizeof input) == nullptr || std::strlen(input) > size)
        __builtin_trap();
    const int32_t lines = NET_wrapchat(input, log);
    if (lines < 1 || lines > NET_CHATBLOCK)
        __builtin_trap();
    for (auto& line : log)
        if (strnlen(line, sizeof line) > size_t(NET_CHATLINEBYTES))
            __builtin_trap();
    return 0;
}
