// libFuzzer target for saved-game slots: any bytes behind a valid trailer.
// The whole-file check never reads outside them, and a file it passes is
// read by its mode's reader without leaving the fields the check vetted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "competition/playoff.h"
#include "competition/savefuzz.h"
#include "competition/savegame.h"
#include "competition/tourn.h"
#include "lib/sys/memman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > 70000)
        return 0;
    static bool ready = false;
    if (!ready) {
        savefuzzmachine();
        TOURN_installhooks();
        PLAYOFF_installhooks();
        ready = true;
    }
    std::vector<uint8_t> file = savefuzzfile(data, size);
    const SAVELIMITS limits = savefuzzlimits();
    int32_t kind = SAVE_check(file.data(), int32_t(file.size()), limits);
    if (kind != SAVE_TOURNAMENT && kind != SAVE_PLAYOFF)
        return 0;
    // The reader takes the checked file from the buffer, as loaded.
    void* block = reservememadr("fuzz", int32_t(file.size()), 0);
    std::memcpy(block, file.data(), file.size());
    SAVE_hold(block);
    if (kind == SAVE_TOURNAMENT)
        TOURN_load();
    else
        PLAYOFF_load();
    return 0;
}
