// libFuzzer target for the chat blocks a peer sends: whatever arrives (any
// kind, any sender id, a text without its end, any length up to a block),
// receiving stays inside the block and the log, and every log line keeps
// its terminator inside its 80 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/link.h"
#include "session/pausechat.h"

namespace {

const uint8_t* fuzzdata = nullptr;
size_t fuzzsize = 0;
bool fuzzpending = false;

void* fuzzreceive(int32_t, void* buffer)
{
    if (!fuzzpending)
        return nullptr;
    fuzzpending = false;
    std::memcpy(buffer, fuzzdata, fuzzsize);
    return buffer;
}

int32_t fuzzmask() { return 0x0F; }

// Widths of 1 to 16 pixels by character, so that both wrap rules meet.
int32_t fuzzwidth(const char* text)
{
    int32_t w = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
        w += 1 + (*p & 15);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size < 1 || size > size_t(LINK_BLOCKSIZE))
        return 0;
    static bool ready = false;
    if (!ready) {
        PAUSE_resetchathooks();
        chathooks.LINK_receiveblock = fuzzreceive;
        chathooks.LINK_getactivemask = fuzzmask;
        chathooks.width = fuzzwidth;
        ready = true;
    }
    // The first byte chooses the wrap width; the rest is the block.
    PAUSE_resetchat(40 + data[0] * 2);
    fuzzdata = data + 1;
    fuzzsize = size - 1;
    fuzzpending = true;
    PAUSE_receivechat();
    for (int n = 0; n < CHAT_LOGLINES + CHAT_INPUTLINES; n++)
        if (std::memchr(PAUSE_chatline(n), 0, CHAT_LINESIZE) == nullptr)
            __builtin_trap();
    return 0;
}
