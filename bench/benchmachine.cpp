#include "bench/benchmachine.h"

#include "hosts/hostmachine.h"
#include "install/instart.h"
#include "lib/gfx/window.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/memman.h"
#include "engine/testhost.h"
#include "services/lang.h"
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
    // Tables that lived in the old machine's memory are gone with it, as
    // are the services' files and the match host's motion file.
    HOSTMACHINE_forget();
    LANG_reset();
    TESTHOST::motion = nullptr;
    // The installer's art and text tables.
    INSTART_reset();
    cdromdata = cdrombuffer = nullptr;
    cdrominitflag = 0;
    initrow();
}

} // namespace kova
