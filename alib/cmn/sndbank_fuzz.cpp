// libFuzzer target for banks and patches: any bank header over a sample
// block must be refused or load, and every patch that loads must play and
// mix without touching memory outside the header or the sample block.
// Built only with -DKOVA_FUZZ=ON (clang): target alib_cmn_sndbank_fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/mix/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        iSNDinitdata();
        iSNDmixinit(0x808, iSNDfreechan);
        ready = true;
    }
    if (size < 2)
        return 0;
    // The first two bytes split the input into header and sample block.
    size_t cut = std::min<size_t>(size - 2, (size_t(data[0]) << 8 | data[1]));
    std::vector<uint8_t> header(data + 2, data + 2 + cut);
    std::vector<uint8_t> samples(data + 2 + cut, data + size);
    audioinstalled = 1;
    int32_t bank = -1;
    if (SNDbankadd(&bank, header.data(), int32_t(header.size()), samples.data(), int32_t(samples.size())) == 8) {
        for (int32_t n = 0; n < 8; n++)
            SNDplaybankpatch(bank, n, 127);
        std::vector<uint8_t> out(size_t(MIX_SLICE) * 4);
        for (int i = 0; i < 3; i++)
            iSNDmixbuf(out.data(), MIX_SLICE);
        SNDbankremove(bank);
    }
    SNDstopall();
    audioinstalled = 0;
    return 0;
}
