// The table of the disc's generators: one line a writer, in the order they
// run.
#include "tools/asfwriter.h"
#include "tools/bankwriter.h"
#include "tools/besttimewriter.h"
#include "tools/crowdwriter.h"
#include "tools/directcfgwriter.h"
#include "tools/disc.h"
#include "tools/feartwriter.h"
#include "tools/formwriter.h"
#include "tools/gameartwriter.h"
#include "tools/gripwriter.h"
#include "tools/iartwriter.h"
#include "tools/langwriter.h"
#include "tools/modemwriter.h"
#include "tools/motionwriter.h"
#include "tools/optionswriter.h"
#include "tools/speechwriter.h"
#include "tools/teamwriter.h"
#include "tools/tgvwriter.h"
#include "tools/tradewriter.h"
#include "tools/vivwriter.h"

namespace kova {

const std::vector<DISCENTRY>& DISC_generators()
{
    static const std::vector<DISCENTRY> list = {
        {"logo movie", writemovies},
        {"formation tables", writeformations},
        {"language texts", writelanguages},
        {"front-end fonts", writefrontendfonts},
        {"front-end art", writefrontendart},
        {"front-end screen art", writescreenart},
        {"motion file", writemotions},
        {"settings", writeoptions},
        {"pad library", writegrip},
        {"team database", writeteamdatabase},
        {"transfer files", writetransfers},
        {"effects bank", writesfxbank},
        {"crowd bank and ambience", writecrowd},
        {"music stream", writemusic},
        {"chant sets", writechants},
        {"commentary speech", writespeech},
        {"modem list", writemodems},
        {"dial directory", writedirectcfg},
        {"match art", writegameart},
        {"practice records", writebesttimes},
        {"installer art, fonts and README files", writeinstallart},
    };
    return list;
}

// Beside the table, so that a program using one writer and the disc's file
// helpers links only that writer.
size_t DISC_build(const std::string& directory) { return DISC_build(directory, DISC_generators()); }

} // namespace kova
