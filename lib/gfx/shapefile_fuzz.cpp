// libFuzzer target for the shape-file reader: a file that checkshapefile
// accepts must give every shape, name, attachment, palette, hot spot and
// comment without reading outside the file; files it refuses are left alone.
// Built only with -DKOVA_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/gfx/shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> file(data, data + size); // exact size: reads past it are caught
    if (file.empty())
        file.push_back(0);
    auto* f = reinterpret_cast<SHAPEFILE*>(file.data());
    if (!checkshapefile(f, int32_t(size)))
        return 0;
    int32_t n = shapecount(f);
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        char name[8];
        shapename(f, i, name);
        SHAPE* s = shapepointer(f, i);
        sum += uint32_t(shapedepth(s));
        if (!(shapetypebyte(s) & 0x80)) // packed shapes have no row size: that call aborts
            sum += uint32_t(shaperowbytes(s));
        if (getshapeclut(s))
            sum++;
        if (getshapehotspots(s))
            sum++;
        if (getshapecomment(s))
            sum++;
        for (int type = 0; type < 128; type += 13)
            if (getshapeattachment(s, type))
                sum++;
        if (locateshapez(f, name) == nullptr)
            __builtin_trap(); // a listed name is found again
    }
    return sum == 0xFFFFFFFFu;
}
