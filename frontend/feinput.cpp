#include "frontend/feinput.h"

#include <array>

#include "frontend/fehooks.h"
#include "frontend/hotspot.h"
#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/sys/key.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "services/fedraw.h"
#include "services/svchooks.h"
#include "services/syskeys.h"

namespace kova {

FEINPUT feinput;
WINDOW* FE_savedscreen = nullptr;

namespace {

// The module's state; the reset puts it back as a whole.
struct FEINPUTMODSTATE {
    // The window of the last restored screen: overlays open and close often, and
    // a whole screen's reservation each time costs more than the copy itself.
    WINDOW* fesparescreen = nullptr;
    // Set when the key just read is a cursor key that is already up again: a
    // press of its own, never the held key's repeat.
    bool fekeyreleased = false;
};
FEINPUTMODSTATE st;

struct FEBINDING {
    int32_t key;
    int32_t bits;
};

constexpr std::array<FEBINDING, 12> febindings = {{
    {0x4800, FE_UP},
    {0x5000, FE_DOWN},
    {0x4B00, FE_LEFT},
    {0x4D00, FE_RIGHT},
    {0x4700, FE_UP | FE_LEFT},
    {0x4900, FE_UP | FE_RIGHT},
    {0x4F00, FE_DOWN | FE_LEFT},
    {0x5100, FE_DOWN | FE_RIGHT},
    {13, 0x20},
    {32, 0x20},
    {13, 0x20},
    {13, 0x20},
}};

int32_t fereadkeyboard()
{
    int32_t key = testkey();
    feinput.lastkey = key;
    st.fekeyreleased = key != 0 && (key & 0xFF) == 0 && !keystate((key >> 8) & 0x7F);
    int32_t bits = 0;
    if (key) {
        feinput.anyinput = feinput.selectinput = 1;
        for (const FEBINDING& b : febindings)
            if (b.key == key)
                bits |= b.bits;
    }
    return bits;
}

} // namespace

void FE_resetrepeat()
{
    feinput.repeatvalue = 0;
    feinput.repeattick = int32_t(ticks.load());
    feinput.lastbuttons = 0;
}

void FE_initinput()
{
    fehooks.CONTROLS_setup();
    FE_resetrepeat();
    FE_resetpress();
    feinput.backstate = 0;
    FE_readinput();
}

int32_t FE_readinput()
{
    feinput.selectbits = 0;
    readmouse();
    if (mx != feinput.lastmousex || my != feinput.lastmousey)
        feinput.anyinput = 1;
    feinput.lastmousex = mx;
    feinput.lastmousey = my;
    feinput.mousebuttons = uint8_t(mbuttons);
    const int32_t keybits = fereadkeyboard();
    const int32_t padbits = fehooks.CONTROLS_readmenu();
    int32_t result = keybits | padbits;
    if (result & FE_BACK)
        feinput.backstate = feinput.backstate ? 2 : 1;
    else
        feinput.backstate = 0;
    if (feinput.mousebuttons) {
        feinput.anyinput = feinput.selectinput = 1;
        feinput.lastbuttons = feinput.mousebuttons & 3;
    }
    if (result)
        feinput.anyinput = feinput.selectinput = 1;
    int32_t now = int32_t(ticks.load());
    // Presses queued while the screen was busy are read back to back: one
    // whose key is already released is a new press, not the held key.
    const bool newpress = st.fekeyreleased && keybits != 0 && (padbits & ~keybits) == 0;
    if (result != feinput.repeatvalue || newpress) {
        feinput.repeatvalue = result;
        feinput.repeattick = now;
    } else if (result != 0) {
        if (now - feinput.repeattick > FE_REPEATTICKS)
            feinput.repeattick = now;
        else
            result = -1;
    }
    if (result != -1)
        feinput.selectbits = result & FE_SELECT;
    return result;
}

void FE_flushkeys()
{
    for (int n = 0; n < 100; n++) {
        if (!testkey())
            break;
        servicehooks.AUDIO_servicestream();
    }
}

int32_t FE_takeinputflag()
{
    int32_t any = feinput.anyinput;
    feinput.anyinput = feinput.selectinput = 0;
    return any;
}

void FE_removekeyboard()
{
    restorekey();
    SYSKEYS_disable();
}

void FE_installkeyboard()
{
    SYSKEYS_enable();
    initkey();
    for (auto& k : kstate)
        k = 0;
}

void FE_savescreen()
{
    if (FE_savedscreen)
        return;
    WINDOW* spare = st.fesparescreen;
    st.fesparescreen = nullptr;
    if (spare && (spare->wwidth != 640 || spare->wheight != 480 || spare->wbpp != screenbpp)) {
        removewindow(spare);
        spare = nullptr;
    }
    FE_savedscreen = spare ? spare : windowdefadr(640, 480, 0x20);
    window(FE_savedscreen);
    movcfxya(windowshape(FEDRAW_backwindow()), 0, 0);
    hiddenwindow();
}

void FE_restorescreen()
{
    if (!FE_savedscreen)
        return;
    hiddenwindow();
    // The saved picture becomes the page itself where it can, instead of a
    // whole-page copy; the page it was (or the save) is kept, not removed:
    // the next overlay saves into it.
    WINDOW* spare = swaphiddenpage(FE_savedscreen);
    if (spare) {
        hiddenwindow();
    } else {
        movcfxya(windowshape(FE_savedscreen), 0, 0);
        spare = FE_savedscreen;
    }
    FE_freescreensave();
    st.fesparescreen = spare;
    FE_savedscreen = nullptr;
    pageflip();
    hiddenwindow();
}

void FE_freescreensave()
{
    if (st.fesparescreen)
        removewindow(st.fesparescreen);
    st.fesparescreen = nullptr;
}

void FE_resetinput()
{
    feinput = FEINPUT{};
    FE_savedscreen = nullptr;
    st = {};
}

} // namespace kova
