// libFuzzer target for the input-script reader: any text must load or be
// refused with a message, and a loaded script must play to its end (keys,
// mouse, pads) without leaving the machine in a state it cannot reset.
// Built only with -DKOVA_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > 4096)
        return 0;
    keyboard_reset();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (inputscript_load(text, &error)) {
        for (int i = 0; i < 64 && inputscript_pending(); ++i)
            inputscript_advance(1000);
        inputscript_advance(1u << 30);
    } else if (error.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    inputscript_stop();
    return 0;
}
