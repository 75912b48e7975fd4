// What the saved-game fuzz targets share: their machine, and the bytes they
// are given made into a file with a valid trailer, checked against limits
// wide enough for any database.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "competition/savegame.h"
#include "competition/tourn.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

inline void savefuzzmachine()
{
    memmanreset();
    platform_setmemory(size_t(16) << 20, size_t(600) << 10);
    initmemman(200);
    LEAGUE_alloc();
}

inline std::vector<uint8_t> savefuzzfile(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    uint32_t crc = crc16(file.data(), int32_t(file.size()));
    file.insert(file.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
    putle32(&file[file.size() - 4], crc);
    return file;
}

inline SAVELIMITS savefuzzlimits()
{
    SAVELIMITS limits{};
    limits.teams = 300;
    limits.players = 6000;
    for (int32_t k = 0; k < 12; k++) {
        limits.tournteams[k] = TOURN_formatteams(k);
        limits.tournmatches[k] = TOURN_formatmatches(k);
    }
    return limits;
}

} // namespace kova
