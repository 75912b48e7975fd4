// libFuzzer target for the motion file ("anim.mo"): any file must be refused
// with an abort or become current, and then every motion must start, blend,
// run and sample its bones inside the file. Built only with -DKOVA_FUZZ=ON
// (clang): target engine_motion_fuzz.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "engine/motion.h"
#include "platform/linmem.h"

namespace kova {
namespace {
struct ABORTED { };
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
        MOTION_initpool(MOTION_POOLSIZE, 0);
        ready = true;
    }
    qzkexit = [] { throw ABORTED{}; };
    if (size == 0 || size > (1u << 20))
        return 0;
    // The block is exactly the file's size: reads past it are caught.
    void* at = reservememadr("anim.mo", int32_t(size), 0);
    if (!at)
        return 0;
    std::memcpy(at, data, size);
    try {
        MOTION_relocate(at);
    } catch (const ABORTED&) {
        abortreset();
        purgememadr(at);
        return 0;
    }
    const MOTIONFILE* file = MOTION_current();
    MOSTATE* list = nullptr;
    std::array<BONEPOSE, MOTION_BONES> pose{};
    size_t count = file->motions.size() < 24 ? file->motions.size() : 24;
    for (size_t i = 0; i < count; ++i) {
        MOTIONREQ r{};
        r.motion = &file->motions[i];
        r.flags = i % 2 ? REQ_LOOPS : 0;
        r.rate = MOTION_ONE;
        if (i == 0)
            MOTION_start(&list, &r);
        else
            MOTION_blend(&list, &r, 3);
        for (int t = 0; t < 6 && list; ++t) {
            MOTION_addclock(100);
            MOTION_advancelist(&list);
            MOTION_samplepose(list, pose.data());
        }
    }
    MOTION_freelist(&list);
    purgememadr(at);
    return 0;
}
