// libFuzzer target for the start-up trade set number ("fedata\defdbidx"):
// any bytes, behind a valid trailer or as they come (the first byte
// chooses). Whatever the file holds, the start-up and current sets name a
// slot 0-9, a set other than 0 only when its file is there and loaded, and
// the set's name stays terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/shell.h"
#include "frontend/tradesets.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "services/paths.h"
#include "services/trade.h"

namespace {

std::filesystem::path fuzzdir;

void fuzzwrite(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > 4096)
        return 0;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(16) << 20, size_t(600) << 10);
        initmemman(200);
        fuzzdir = std::filesystem::temp_directory_path() / ("kovadefdbidx" + std::to_string(getpid()));
        std::filesystem::create_directories(fuzzdir / "fedata");
        dos_reset();
        dos_mapdrive(2, fuzzdir.string().c_str());
        dos_setdrive(2);
        PATHS_init();
        // Sets 3 and 7 exist; the others do not.
        TRADE_init();
        TRADE_add(10, 1, 11, 2);
        TRADE_save("tradplyr.003", "Three");
        TRADE_save("tradplyr.007", "Seven at twenty char");
        TRADE_free();
        std::atexit([] { std::filesystem::remove_all(fuzzdir); });
        ready = true;
    }
    std::vector<uint8_t> file;
    if (size > 0)
        file.assign(data + 1, data + size);
    if (size > 0 && (data[0] & 1)) {
        const uint32_t crc = crc16(file.data(), int32_t(file.size()));
        file.insert(file.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
        putle32(&file[file.size() - 4], crc);
    }
    const std::filesystem::path index = fuzzdir / "fedata" / "defdbidx";
    if (size == 0)
        std::filesystem::remove(index);
    else
        fuzzwrite(index, file);
    const int32_t startup = TRADESCREEN_loadsets();
    if (startup != TRADESET_startup || TRADESET_current != startup)
        __builtin_trap();
    if (startup != 0 && startup != 3 && startup != 7)
        __builtin_trap();
    if (std::memchr(TRADESET_name, 0, sizeof TRADESET_name) == nullptr)
        __builtin_trap();
    if (startup == 3 && std::strcmp(TRADESET_name, "Three") != 0)
        __builtin_trap();
    TRADE_free();
    return 0;
}
