// libFuzzer target for audio archives: any file filed with AUDIO_addarchive
// is refused or filed, and every record filed can be found, picked,
// removed, relinked and unloaded without touching memory outside the file.
// Built only with -DKOVA_FUZZ=ON (clang): target audio_patch_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/mix/mixer.h"
#include "audio/audio.h"
#include "audio/patch.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(64) << 20, size_t(600) << 10);
        initmemman(200);
        iSNDinitdata();
        iSNDmixinit(0x808, iSNDfreechan);
        audioinstalled = 1;
        audiochannels.audioon = 1;
        AUDIO_initpatches();
        ready = true;
    }
    if (size == 0 || size > (8u << 20))
        return 0;
    // An exact-size block, so a read one byte past the file is caught.
    void* block = reservememadr("FUZZVIV", int32_t(size), 0);
    std::memcpy(block, data, size);
    VIVBANK* bank = nullptr;
    if (AUDIO_addarchive(block, int32_t(size), &bank) >= 0 && bank) {
        bank->flags = uint8_t(bank->flags & ~VIV_OWNED);
        for (int32_t i = 0; i < bank->count; i++) {
            const PATCHREC& r = bank->records[i];
            int32_t t = PATCH_type(r.type);
            AUDIO_findpatch(t, r.name);
            // Playing is the bank's and the mixer's (their own target).
            if (PATCHREC* p = AUDIO_pickvariant(t))
                AUDIO_unlinkpatch(p);
        }
        AUDIO_relinkarchive(bank);
        AUDIO_stoptype(PTCH_CHANT);
        AUDIO_unloadviv(bank);
    }
    SNDstopall();
    purgememadr(block);
    return 0;
}
