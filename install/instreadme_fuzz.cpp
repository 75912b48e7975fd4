// libFuzzer target for the README text: any file converts inside the block
// it was sized for, and the word wrapper counts it without leaving it.
// Built only with -DKOVA_FUZZ=ON (clang): target installer_instreadme_fuzz.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "install/instreadme.h"
#include "lib/gfx/font/font.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(16) << 20, size_t(600) << 10);
        initmemman(200);
        inittextman(); // the built-in font: 8 pixels a character
        ready = true;
    }
    // Exact size, so a write past the converted text is caught.
    std::vector<char> text(INSTREADME_convertsize(data, size));
    size_t n = INSTREADME_convert(data, size, text.data());
    if (n + 1 > text.size())
        __builtin_trap();
    txtwidth = int16_t(size ? 8 + data[0] % 200 : 80);
    wid = 0;
    if (autowrap(text.data(), 1) < 0)
        __builtin_trap();
    return 0;
}
