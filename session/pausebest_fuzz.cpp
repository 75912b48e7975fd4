// libFuzzer target for the practice records' load: any "BESTTIME.DAT" either
// becomes the table (every name and team name ending inside its field) or
// gives the default rows, without reading past the loaded block. A trailer
// that names the game's check is given the matching CRC when the input's
// last byte is even, so the layout checks behind it are reached; otherwise a
// mismatch must be refused like any bad file, never end the program. Built
// only with -DKOVA_FUZZ=ON (clang): target session_pausebest_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "session/pausebest.h"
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
        platform_setmemory(size_t(16) << 20, size_t(600) << 10);
        initmemman(200);
        dir = std::filesystem::temp_directory_path() / ("kovabestfuzz" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        dos_reset();
        dos_mapdrive(2, dir.string().c_str());
        PATHS_init();
        loadfilecallback = PATHS_loadcallback;
        ready = true;
    }
    if (size > 8192)
        return 0;
    std::vector<uint8_t> file(data, data + size);
    if (size > 8 && data[size - 1] % 2 == 0 && std::memcmp(file.data() + size - 8, "FCRC", 4) == 0)
        putle32(file.data() + size - 4, crc16(file.data(), int32_t(size - 8)));
    {
        std::ofstream f(dir / "BESTTIME.DAT", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    const int32_t result = PAUSE_loadbesttimes();
    if (result == 0 && size != size_t(BEST_FILESIZE))
        std::abort();
    for (int32_t d = 0; d < BEST_DRILLS; d++)
        for (int32_t s = 0; s < BEST_SIDES; s++)
            for (int32_t r = 0; r < BEST_ROWS; r++) {
                const BESTROW* row = PAUSE_bestrow(d, s, r);
                if (strnlen(row->name, sizeof row->name) >= sizeof row->name ||
                    strnlen(row->team, sizeof row->team) >= sizeof row->team)
                    std::abort();
            }
    return 0;
}
