// libFuzzer target for the front-end blocks a peer sends: whatever arrives
// (any kind byte, any length, names without their end, options far outside
// their rows), the check and the receivers' decoders stay inside the block
// and the records they fill.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frontend/felink.h"
#include "link/link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    if (size > size_t(LINK_BLOCKSIZE))
        return 0;
    // The block lies in a buffer of the link's block size, as received.
    uint8_t buffer[LINK_BLOCKSIZE];
    std::memset(buffer, 0xA5, sizeof buffer);
    std::memcpy(buffer, data, size);
    int32_t kind = FELINK_checkblock(buffer, int32_t(size));
    switch (kind) {
    case FELINK_SELECTION: {
        int32_t side, league, team;
        FELINK_decodeselection(buffer, &side, &league, &team);
        break;
    }
    case FELINK_LEFTTEAM:
    case FELINK_RIGHTTEAM: {
        FETEAMCHOICE c;
        FELINK_decodeteamchoice(buffer, &c);
        if (std::strlen(c.name) > 30)
            __builtin_trap();
        break;
    }
    case FELINK_CUSTOMTEAM: {
        static CUSTOMTEAM team;
        FELINK_decodecustomteam(buffer, team);
        if (std::strlen(team.longname) >= sizeof team.longname || team.team.longname != team.longname)
            __builtin_trap();
        break;
    }
    case FELINK_MATCHOPTIONS: {
        FEMATCHOPTIONS o;
        FELINK_decodematchoptions(buffer, &o);
        FELINK_checkmatchoptions(o);
        break;
    }
    case FELINK_CHATMESSAGE:
        if (std::strlen(reinterpret_cast<const char*>(buffer)) >= size)
            __builtin_trap();
        break;
    default: break;
    }
    return 0;
}
