#include "bench/benchmachine.h"

#include "install/instart.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/memman.h"
#include "match/engine/testhost.h"
#include "services/fefont.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "platform/linmem.h"
#include "platform/video.h"

namespace kova {

void benchmachine(size_t memory)
{
    memmanreset();
    platform_setmemory(memory, 600u << 10);
    initmemman(200);
    video_reset();
    video_setbackend(VIDEOBACKEND::headless);
    // Tables that lived in the old machine's memory are gone with it.
    rowtblstart = rowtblend = nullptr;
    rowspace = 14336;
    grmode = 0;
    hiddenpage = nullptr;
    currentwindow = WINDOW{};
    screenwindow = WINDOW{};
    enablelinear = 1;
    currentbanksel = 0xFF;
    inversetbl = nullptr;
    currentfont = FONT{};
    // So are the services' files and the match host's motion file.
    FEFONT_reset();
    TEAMDB_reset();
    MATCHSETUP_reset();
    PATHS_reset();
    LANG_reset();
    TESTHOST::motion = nullptr;
    // The installer's art and text tables.
    INSTART_reset();
    cdromdata = cdrombuffer = nullptr;
    cdrominitflag = 0;
    initrow();
}

} // namespace kova
