#include "frontend/fehooks.h"

#include "frontend/feart.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/overlay.h"
#include "audio/cache.h"
#include "lib/sys/hooktable.h"
#include "link/link.h"
#include "engine/discipline.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svchooks.h"

namespace kova {

int32_t& INOUT_indoor = TEAMSEL_indoor;

namespace {

SHAPE* fenocursor() { return nullptr; }
void fenothing() { }
void fenothingint(int32_t) { }
int32_t fezero() { return 0; }
int32_t fezeroint(int32_t) { return 0; }
// Not 0, because -1 is the answer for no chat block.
int32_t fenone() { return -1; }
// An empty string instead of null, so the line can be drawn or measured as it is.
const char* feemptyline(int32_t) { return ""; }
void* fenosave(int32_t) { return nullptr; }

const void* fenofont(const char*) { return nullptr; }

constexpr FEHOOKS fedefaults = {
    .SHELL_cursorshape = fenocursor,
    .SHELL_font = fenofont,
    .SHELL_setresumetype = fenothingint,
    .CONTROLS_setup = fenothing,
    .CONTROLS_readmenu = fezero,
    .SPEECH_preloadsituation = fenothing,
    .PAUSE_resetchat = fenothingint,
    .PAUSE_receivechat = fenone,
    .PAUSE_typechat = fenothing,
    .PAUSE_chatlastkey = fezero,
    .PAUSE_chatline = feemptyline,
    .PAUSE_chatinputline = fezero,
    .SAVE_load = fenosave,
    .SAVE_close = fenothing,
    .SAVE_damaged = fezeroint,
    .FE_linklost = fenothing,
};

} // namespace

FEHOOKS fehooks = fedefaults;
KOVA_HOOKTABLE(FEHOOKS, fehooks, SHELL_cursorshape, SHELL_font, SHELL_setresumetype, CONTROLS_setup, CONTROLS_readmenu,
    SPEECH_preloadsituation, PAUSE_resetchat, PAUSE_receivechat, PAUSE_typechat, PAUSE_chatlastkey, PAUSE_chatline,
    PAUSE_chatinputline, SAVE_load, SAVE_close, SAVE_damaged, FE_linklost)

void FE_resethooks() { fehooks = fedefaults; }

// Sets a single entry of fehooks; the others keep what they hold. FE_resethooks undoes only that
// entry, not those in the lower layers' tables, and this has to run again after it to restore
// speech preloading.
void FE_installhooks()
{
    fehooks.SPEECH_preloadsituation = SPEECH_preloadsituation;
    servicehooks.FE_movesprites = FE_movesprites;
    servicehooks.FE_drawsprites = FE_drawsprites;
    servicehooks.FE_flushkeys = FE_flushkeys;
    servicehooks.FE_showwindow = FE_showwindow;
    // The table is read at each call, so the background follows the screen loaded last.
    servicehooks.FEART_background = [] { return FEART_shapes[0]; };
    linkhooks.OVERLAY_popup = OVERLAY_popup;
    linkhooks.OVERLAY_animate = OVERLAY_animate;
    linkhooks.OVERLAY_closeifopen = OVERLAY_closeifopen;
    optionshooks.FE_lastinputkind = FE_lastinputkind;
    optionshooks.FE_lastinputdirection = FE_lastinputdirection;
    matchsetuphooks.OVERLAY_applymodes = OVERLAY_applymodes;
    // Also read at call time, so a choice made after start-up is seen.
    matchsetuphooks.TEAMSEL_indoor = [] { return INOUT_indoor; };
}

} // namespace kova
