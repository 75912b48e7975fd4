// libFuzzer target for the TGV decoder: any sequence of chunks must be
// decoded or refused without touching memory outside the chunk or the
// decoder's own blocks, and closing the decoder frees every block.
// Built only with -DKOVA_FUZZ=ON (clang): target lib_sys_tgv_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/sys/memman.h"
#include "lib/sys/tgv.h"
#include "platform/linmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(160) << 20, size_t(600) << 10);
        initmemman(200);
        ready = true;
    }
    TGVSTATE* d = tgvopen();
    size_t at = 0;
    while (size - at >= 8) {
        uint32_t n = uint32_t(data[at + 4]) | uint32_t(data[at + 5]) << 8 | uint32_t(data[at + 6]) << 16 |
            uint32_t(data[at + 7]) << 24;
        // A size the input cannot back is cut to what is there (as a stream
        // only ever hands over whole chunks).
        if (n < 8 || n > size - at)
            n = uint32_t(size - at);
        // Exact-size copy, so reading one byte past the chunk is caught.
        std::vector<uint8_t> chunk(data + at, data + at + n);
        chunk[4] = uint8_t(n);
        chunk[5] = uint8_t(n >> 8);
        chunk[6] = uint8_t(n >> 16);
        chunk[7] = uint8_t(n >> 24);
        // Mostly headers and frames; now and then any tag. Real chunks keep
        // their own tags ("kVGT" starts with an odd byte, "fVGT" an even one).
        if ((chunk[0] & 0xC0) != 0xC0)
            std::memcpy(chunk.data(), chunk[0] & 1 ? "kVGT" : "fVGT", 4);
        SHAPE* s = tgvdecodez(d, chunk.data());
        if (s && (shapewidth(s) != d->width || shapeheight(s) != d->height))
            __builtin_trap();
        at += n;
    }
    tgvclose(d);
    if (findnamedmemblock("TGV"))
        __builtin_trap();
    return 0;
}
