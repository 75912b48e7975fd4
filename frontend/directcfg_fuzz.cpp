// libFuzzer target for the dial directory's file "modem/direct.cfg": any
// bytes behind a valid trailer, loaded from a scratch drive as the game
// loads it. The directory never takes more than the file held, every field
// ends terminated within its 32 bytes, and no number keeps a character a
// modem could take as a command.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/modemscreen.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "services/paths.h"

namespace {

std::string fuzzroot;

void fuzzready()
{
    using namespace kova;
    char dir[] = "/tmp/kovadirectXXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    fuzzroot = dir;
    std::string modem = fuzzroot + "/modem";
    if (mkdir(modem.c_str(), 0700) != 0)
        std::abort();
    memmanreset();
    platform_setmemory(size_t(16) << 20, size_t(600) << 10);
    initmemman(200);
    dos_reset();
    dos_mapdrive(2, fuzzroot.c_str());
    dos_setdrive(2);
    loadfilecallback = PATHS_loadcallback;
    if (PATHS_init() != 1)
        std::abort();
}

bool numberchar(uint8_t c) { return (c >= '0' && c <= '9') || c == '-' || c == ' ' || c == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > 4096)
        return 0;
    static bool ready = false;
    if (!ready) {
        fuzzready();
        ready = true;
    }
    std::vector<uint8_t> file(data, data + size);
    const uint32_t crc = crc16(file.data(), int32_t(file.size()));
    file.insert(file.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
    putle32(&file[file.size() - 4], crc);
    const std::string path = fuzzroot + "/modem/direct.cfg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size())
        std::abort();
    std::fclose(f);
    uint8_t directory[MODEM_DIRECTORYSIZE];
    std::memset(directory, 0xEE, sizeof directory);
    if (MODEM_loaddirectory(directory) != 1)
        __builtin_trap();
    for (int32_t i = 0; i < 2 * MODEM_ENTRIES; i++) {
        const uint8_t* field = directory + MODEM_FIELDSIZE * i;
        if (field[MODEM_FIELDSIZE - 1] != 0)
            __builtin_trap();
        const size_t text = strnlen(reinterpret_cast<const char*>(field), MODEM_FIELDSIZE);
        for (int32_t k = 0; k < MODEM_FIELDSIZE; k++) {
            // Past what the file held the directory is empty.
            if (size_t(MODEM_FIELDSIZE * i + k) >= size && field[k] != 0)
                __builtin_trap();
            // A number's text is what the dialler gets.
            if (i < MODEM_ENTRIES && size_t(k) < text && !numberchar(field[k]))
                __builtin_trap();
        }
    }
    return 0;
}
