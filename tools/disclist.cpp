// The table of the disc's generators: one line a writer, in the order they
// run.
#include "tools/disc.h"
#include "tools/feartwriter.h"
#include "tools/formwriter.h"
#include "tools/langwriter.h"
#include "tools/motionwriter.h"
#include "tools/optionswriter.h"
#include "tools/teamwriter.h"
#include "tools/tgvwriter.h"
#include "tools/tradewriter.h"

namespace kova {

const std::vector<DISCENTRY>& DISC_generators()
{
    static const std::vector<DISCENTRY> list = {
        {"logo movie", writemovies},
        {"formation tables", writeformations},
        {"language texts", kova::writelanguages},
        {"front-end fonts", kova::writefrontendfonts},
        {"front-end art", kova::writefrontendart},
        {"motion file", writemotions},
        {"settings", kova::writeoptions},
        {"team database", writeteamdatabase},
        {"transfer files", writetransfers},
    };
    return list;
}

} // namespace kova
