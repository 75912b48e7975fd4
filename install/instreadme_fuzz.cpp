// Any README text: the conversion stays inside its block and the wrapper
// inside the text, counting and drawing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "install/instreadme.h"

namespace kova {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(INSTREADME_convertsize(data, size));
    size_t n = INSTREADME_convert(data, size, text.data());
    if (n >= text.size())
        __builtin_trap();
    txtwidth = 80;
    wid = 0;
    autowrap(text.data(), 1);
    return 0;
}

} // namespace kova
