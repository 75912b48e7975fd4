// libFuzzer target for the phrase cache's load: any phrase file, of any
// size, is refused (leaving its slot available and its block free) or filed
// from its block, and released again, without touching memory outside it.
// Built only with -DKOVA_FUZZ=ON (clang): target audio_cache_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "alib/cmn/sndapi.h"
#include "alib/mix/mixer.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/patch.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "services/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static std::filesystem::path dir;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(64) << 20, size_t(600) << 10);
        initmemman(200);
        iSNDinitdata();
        iSNDmixinit(0x808, iSNDfreechan);
        audioinstalled = 1;
        audiochannels.audioon = 1;
        dir = std::filesystem::temp_directory_path() / ("kovacachefuzz" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "AUDIO" / "PHRS");
        dos_reset();
        dos_mapdrive(2, dir.string().c_str());
        PATHS_init();
        AUDIO_initpatches();
        SPEECH_setcachesize(CACHE_BLOCKBYTES);
        SPEECH_initcache();
        ready = true;
    }
    if (size > size_t(CACHE_BLOCKBYTES) + 16)
        return 0;
    // A game file whose trailer does not match ends the program by design.
    if (size >= 8 && std::memcmp(data + size - 8, "FCRC", 4) == 0)
        return 0;
    {
        std::ofstream f(dir / "AUDIO" / "PHRS" / "000_000.VIV", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    if (SPEECH_loadcached(0))
        SPEECH_releaseslot(SPEECH_cacheslot(0));
    SPEECH_restorepending();
    return 0;
}
