// libFuzzer target for the team selection's blocks from the master: any
// bytes, taken as the link poll takes them (the block check, then the
// selection's own step) and as they come. Whatever arrives, both sides stay
// on a league and team of this machine's database (the synthetic disc's
// world, which has no custom team of its own here) or on the custom entry
// shown from the master's block, and the master's team name stays
// terminated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/felink.h"
#include "frontend/teamsel.h"
#include "lib/sys/file.h"
#include "lib/sys/memman.h"
#include "link/link.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "tools/disc.h"
#include "tools/teamwriter.h"

namespace {

std::filesystem::path fuzzdir;

void fuzzcheck()
{
    using namespace kova;
    for (int32_t side = 0; side < 2; side++) {
        const int32_t league = side ? teamsel.rightleague : teamsel.leftleague;
        const int32_t team = side ? teamsel.rightteam : teamsel.leftteam;
        if (league < 0 || team < 0)
            __builtin_trap();
        if (league == TEAMDB_leaguecount()) {
            if (team != 0)
                __builtin_trap();
        } else if (league > TEAMDB_leaguecount() || team >= TEAMDB_leaguesize(league)) {
            __builtin_trap();
        }
        if (std::memchr(teamsel.peerchoice[side].name, 0, sizeof teamsel.peerchoice[side].name) == nullptr)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > size_t(LINK_BLOCKSIZE))
        return 0;
    static bool ready = false;
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(16) << 20, size_t(600) << 10);
        initmemman(200);
        fuzzdir = std::filesystem::temp_directory_path() / ("kovateamsel" + std::to_string(getpid()));
        std::filesystem::create_directories(fuzzdir / "game" / "fedata");
        DISC_build((fuzzdir / "disc").string(), {{"teams", writeteamdatabase}});
        // The installer's settings: English, no sound, the disc in D:.
        DISC_writefile((fuzzdir / "game" / "INSTALL.DAT").string(), {0, 0, 0, 1, 4});
        dos_reset();
        dos_mapdrive(2, (fuzzdir / "game").string().c_str());
        dos_mapdrive(3, (fuzzdir / "disc").string().c_str());
        dos_setdrive(2);
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        TEAMSEL_reset();
        if (TEAMDB_open() != 0)
            __builtin_trap();
        TEAMDB_scancustomteams();
        TEAMSEL_defaultteams();
        TEAMSEL_validate();
        std::atexit([] { std::filesystem::remove_all(fuzzdir); });
        ready = true;
    }
    // As received: in a buffer of the link's block size.
    uint8_t block[LINK_BLOCKSIZE];
    std::memset(block, 0xA5, sizeof block);
    std::memcpy(block, data, size);
    int32_t result = 0;
    const int32_t kind = FELINK_checkblock(block, int32_t(size));
    if (kind >= 0) {
        const int32_t length = FELINK_length(kind) ? FELINK_length(kind) : int32_t(size);
        TEAMSEL_applyblock(block, length, 0, &result);
        fuzzcheck();
    }
    std::memset(block, 0xA5, sizeof block);
    std::memcpy(block, data, size);
    TEAMSEL_applyblock(block, int32_t(size), 0, &result);
    fuzzcheck();
    return 0;
}
