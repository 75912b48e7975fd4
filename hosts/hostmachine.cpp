/*
 * Resets the library's and the services' process-wide state so that another machine can start, and
 * sets up the engine for headless runs.
 */
#include "hosts/hostmachine.h"

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/window.h"
#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "services/fefont.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "tools/formwriter.h"

namespace kova {

void HOSTMACHINE_forget()
{
    // The pointers are only cleared, not freed, since what they pointed to belonged to the old
    // machine.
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
    FEFONT_reset();
    TEAMDB_reset();
    MATCHSETUP_reset();
    PATHS_reset();
}

void HOSTMACHINE_engine()
{
    libtestinit();
    TESTHOST::loadformations(FORMWRITER_archive());
}

} // namespace kova
