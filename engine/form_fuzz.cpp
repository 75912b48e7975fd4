// libFuzzer target for the formation archive: any archive must be refused
// with an abort or give five tables each as long as the engine reads, and
// setting them up must stay inside them. Built only with -DKOVA_FUZZ=ON
// (clang).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/sys/init.h"
#include "engine/form.h"

namespace kova {
namespace {
struct ABORTED { };
} // namespace
} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    qzkexit = [] { throw ABORTED{}; };
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> archive(data, data + size); // exact size: reads past it are caught
    if (archive.empty())
        archive.push_back(0);
    const uint8_t* tables[5] = {};
    try {
        FORM_locatetables(archive.data(), int32_t(size), tables);
        FORM_init(tables[0], tables[1], tables[2], tables[3], tables[4]);
    } catch (const ABORTED&) {
        abortreset();
    }
    return 0;
}
