#include "session/sessionhooks.h"

#include "audio/music.h"
#include "audio/sfx.h"
#include "link/link.h"
#include "engine/anim.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/setpiece.h"
#include "session/controls.h"
#include "session/pausechat.h"
#include "view/playerdraw.h"

namespace kova {

namespace {

constexpr int32_t SESSIONHOOKS_NAMESIZE = 64;
// The referee's animation sets that raise, hold up and lower a card.
constexpr int32_t REFSET_CARDUP = 167, REFSET_CARDHELD = 168, REFSET_CARDDOWN = 169;
// The module's state; the reset puts it back as a whole.
struct SESSIONHOOKSSTATE {
    // One buffer a machine: a label's text is made from the name after the call.
    char sessionnames[CONTROLS_MACHINES][SESSIONHOOKS_NAMESIZE];
    int32_t sessionaim[3];
};
SESSIONHOOKSSTATE st;

} // namespace

void SESSIONHOOKS_reset() { st = {}; }

void SESSIONHOOKS_controlslot(int32_t slot, int32_t* machine, int32_t* colour)
{
    if (slot < 0 || slot >= CONTROLS_SLOTS) {
        *machine = *colour = 0;
        return;
    }
    const CONTROLSLOT& s = controlslots[slot];
    *machine = s.machine;
    *colour = s.position < 0 ? 0 : s.position;
}

const char* SESSIONHOOKS_machinename(int32_t machine)
{
    if (machine < 0 || machine >= CONTROLS_MACHINES)
        return "";
    PAUSE_chatname(machine, st.sessionnames[machine], SESSIONHOOKS_NAMESIZE);
    return st.sessionnames[machine];
}

const int32_t* SESSIONHOOKS_aimpoint()
{
    const SIMPOINT* c = setpieceaim.cursor;
    if (!c)
        return nullptr;
    st.sessionaim[0] = c->x, st.sessionaim[1] = c->y, st.sessionaim[2] = c->z;
    return st.sessionaim;
}

int32_t SESSIONHOOKS_refereecard()
{
    // The motion that holds the card up is the one that loops (flag 0x10).
    // His running and standing motions loop as well, and the booking stays
    // until the next foul: only the card's own sets show it.
    const int32_t set = ANIM_current(&referee.anim);
    if (set != REFSET_CARDUP && set != REFSET_CARDHELD && set != REFSET_CARDDOWN)
        return 0;
    const MOSTATE* s = referee.anim.motions;
    if (!s || !s->motion || !(s->motion->flags & MOTION_LOOPS))
        return 0;
    const int32_t card = foulrecord.card;
    return card == 1 || card == 2 ? card : 0;
}

void SESSIONHOOKS_install()
{
    MODELDRAWHOOKS& h = MODEL_drawhooks;
    h.controlslot = SESSIONHOOKS_controlslot;
    h.LINK_getownid = LINK_getownid;
    h.machinename = SESSIONHOOKS_machinename;
    h.aimpoint = SESSIONHOOKS_aimpoint;
    h.refereecard = SESSIONHOOKS_refereecard;
    // Connecting fades the music out and back in, with the effect of a
    // failed call.
    linkhooks.AUDIO_fadeoutmusic = AUDIO_fadeoutmusic;
    linkhooks.AUDIO_fadeinmusic = AUDIO_fadeinmusic;
    linkhooks.AUDIO_playsfx = AUDIO_playsfx;
}

} // namespace kova
