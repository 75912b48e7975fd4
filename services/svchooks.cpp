/*
 * Keeps the table of function pointers through which the services call upwards. It starts as a
 * copy of constant defaults, so calls work before a higher layer stores its own functions, and
 * SVC_resethooks copies those defaults back.
 */
#include "services/svchooks.h"

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "lib/sys/systask.h"

namespace kova {

namespace {

int32_t svcservicestream() { return systemtask(0); }

SNDCARD svcdetectcard() { return -1; }

uint32_t svcnearest(const uint8_t* rgb, int32_t kind)
{
    uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
    // Widen 6-bit channels to the 8-bit range: 63 becomes 252.
    if (kind == 34) {
        r = (r * 4) & 0xFF;
        g = (g * 4) & 0xFF;
        b = (b * 4) & 0xFF;
    }
    return getcolour((r << 16) | (g << 8) | b);
}

void svcnothing() { }

void svcflushkeys()
{
    // The limit ends the loop even if testkey stays true; the call goes through the table so a
    // replaced slot runs.
    for (int n = 0; n < 100; n++) {
        if (!testkey())
            break;
        servicehooks.AUDIO_servicestream();
    }
}

void svcshowwindow(SHAPE* picture)
{
    hiddenwindow();
    if (picture)
        movcfxya(picture, shapecentrex(picture), shapecentrey(picture));
    zonereset();
}

SHAPE* svcnobackground() { return nullptr; }

constexpr SERVICEHOOKS svcdefaults = {svcservicestream, svcdetectcard, svcnearest,    svcnothing,
                                      svcnothing,       svcflushkeys,  svcshowwindow, svcnobackground};

} // namespace

SERVICEHOOKS servicehooks = svcdefaults;
KOVA_HOOKTABLE(SERVICEHOOKS, servicehooks, AUDIO_servicestream, SNDdetectcard, PAL_nearest, FE_movesprites,
    FE_drawsprites, FE_flushkeys, FE_showwindow, FEART_background)

void SVC_resethooks() { servicehooks = svcdefaults; }

} // namespace kova
