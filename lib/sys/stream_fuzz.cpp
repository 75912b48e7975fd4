// libFuzzer target for the stream chunk reader: any file of chunks read
// through a small ring must give chunks that lie inside the ring, end or fail
// cleanly, and free everything when the stream goes. Built only with
// -DKOVA_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lib/sys/bytes.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"

namespace kova {

namespace {

struct ABORTED { };

std::string drive()
{
    static std::string root;
    if (root.empty()) {
        root = (std::filesystem::temp_directory_path() / ("kova_streamfuzz_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root);
        std::atexit([] { std::filesystem::remove_all(root); });
    }
    return root;
}

} // namespace

} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(16) << 20, size_t(600) << 10);
        initmemman(200);
        qzkexit = [] { throw ABORTED{}; };
        dos_reset();
        dos_mapdrive(2, drive().c_str());
        inittimer(100);
        cdspeed = 0;
        seekticks = 0;
        ready = true;
    }
    if (size < 1 || size > (1u << 18))
        return 0;
    // The first byte chooses the ring; the rest is the file.
    int32_t ring = 1024 << (data[0] & 3), readsize = 128 << ((data[0] >> 2) & 3);
    {
        std::ofstream f(drive() + "/S.DAT", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    STREAM* s = nullptr;
    try {
        s = initstreamz(ring, readsize, 0);
        if (!s)
            return 0;
        startstreamz(s, "C:\\S.DAT");
        for (int i = 0; i < 4000; ++i) {
            streamreader();
            void* c = getstreamchunk(s);
            intptr_t code = streamchunkcode(c);
            if (code == STREAMFAILED)
                break;
            if (code > 0) {
                const uint8_t* p = static_cast<const uint8_t*>(c);
                uint32_t length = getle32(p + 4);
                if (length < 8 || int64_t(length) > int64_t(s->ringsize))
                    __builtin_trap(); // a chunk bigger than the ring was handed out
                volatile uint8_t last = p[length - 1]; // the whole chunk is readable
                (void)last;
                releasestreamchunk(s, c);
            }
            if (isendofstream(s, c))
                break;
        }
    } catch (const ABORTED&) {
        abortreset();
    }
    if (s)
        delstream(s);
    return 0;
}
