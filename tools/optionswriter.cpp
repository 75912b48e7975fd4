#include "tools/optionswriter.h"

#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/langwriter.h"
#include "tools/trailer.h"

namespace kova {

OPTIONSWRITER_RECORD OPTIONSWRITER_defaults(int language)
{
    OPTIONSWRITER_RECORD r{};
    // Music, effects and commentary on (commentary is spoken in English
    // only), score box on, replays on, normal skill, full bookings,
    // injuries, weather by month, 4-minute matches, offside, the volumes,
    // the home team's pitch.
    r.value = {1, 1, language == 0 ? 1 : 0, language, 0, 0, 1, 0, 1, 1, 2, 1, 4, 0,
               1, 0, 1, 22, 51, 83, 0, 0, 0, 3, 0, 0, 0};
    return r;
}

BYTES OPTIONSWRITER_file(const OPTIONSWRITER_RECORD& record)
{
    BYTES bytes(128, 0);
    for (size_t n = 0; n < record.value.size(); n++)
        putle32(bytes.data() + 4 * n, uint32_t(record.value[n]));
    std::string name = LANGWRITER_latin1(record.playername);
    if (name.size() > 20)
        throw std::runtime_error("options: player name longer than 20 bytes");
    for (size_t i = 0; i < name.size(); i++)
        bytes[108 + i] = uint8_t(name[i]);
    return TRAILER_fcrc(bytes);
}

void writeoptions(const DISCWRITE& write)
{
    write("fedata\\options.dat", OPTIONSWRITER_file(OPTIONSWRITER_defaults(0)));
}

} // namespace kova
