// libFuzzer target for the unpackers and the big-file directory walk: any
// input must be refused or decoded without touching memory outside the
// buffers given. Not part of the normal build. To run it:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//         -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF
//   cmake --build build-fuzz --target lib_sys
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -I. lib/sys/unpack_fuzz.cpp \
//         lib/sys/unpack.cpp lib/sys/bigfile.cpp build-fuzz/liblib_sys.a build-fuzz/liblib_gfx.a build-fuzz/libplatform.a build-fuzz/liblib_sys.a \
//         -lSDL2 -lpng -lpthread -o build-fuzz/unpack_fuzz
//   build-fuzz/unpack_fuzz -max_total_time=60 [corpus directory]
// (the modules under test are compiled here so that they carry coverage.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/sys/bigfile.h"
#include "lib/sys/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static std::vector<uint8_t> out(1 << 20);
    // Exact-size copies, so reading one byte past the input is caught.
    std::vector<uint8_t> in(data, data + size);
    int32_t n = int32_t(size);
    unpackz(in.data(), n, out.data(), int32_t(out.size()));
    int32_t room = unpackinplaceroom(in.data(), n);
    if (room > 0 && room <= (1 << 20)) {
        // In place in the measured room (exact-size block): what unpacking
        // apart gives, byte for byte.
        std::vector<uint8_t> block(static_cast<size_t>(room));
        std::copy(in.begin(), in.end(), block.end() - n);
        int32_t got = unpackinplace(block.data(), room, n);
        int32_t want = unpackz(in.data(), n, out.data(), int32_t(out.size()));
        if (got > 0 && (got != want || !std::equal(block.begin(), block.begin() + got, out.begin())))
            __builtin_trap();
    }
    if (size > 0) {
        // Each decoder on its own, whatever the code says.
        unrefpack(in.data(), n, out.data(), int32_t(out.size()), 1);
        unhuff(in.data(), n, out.data(), int32_t(out.size()), 1);
        unbtree(in.data(), n, out.data(), int32_t(out.size()));
        unkpack(in.data(), n, out.data(), int32_t(out.size()));
    }
    for (int32_t i = 0; i < 4; ++i)
        locatebigindex(in.data(), n, i);
    locatebigz(in.data(), n, "GENKO.fmt");
    char name[16];
    bigentryname(in.data(), n, 1, name, sizeof name);
    return 0;
}
