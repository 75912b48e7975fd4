// Test support for the game services: a fresh machine with the 640 x 480
// page of the front end, every module's state forgotten, and the hooks at
// their defaults.
#pragma once
#include <cstdlib>
#include <string>

#include "lib/gfx/gfxtest.h"
#include "lib/sys/file.h"
#include "lib/sys/timer.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/feui.h"
#include "services/lang.h"
#include "services/paths.h"
#include "services/svchooks.h"

namespace kova {

inline void svctestinit()
{
    gfxtestinit();
    initgraphics(640, 480, 8);
    SVC_resethooks();
    PATHS_reset();
    LANG_reset();
    FEFONT_reset();
    FEUI_reset();
    FEDRAW_reset();
    loadfilecallback = nullptr;
    ticks = 0;
}

// The build's synthetic disc (a host directory), or empty when unknown.
inline std::string svcdiscdir()
{
    const char* d = std::getenv("KOVA_DISC");
    return d ? d : "";
}

} // namespace kova
