#include "platform/gameport.h"

#include <algorithm>
#include <atomic>

#include "platform/cpu.h"

namespace kova {

namespace {

// The port and the sticks on it.
struct GAMEPORT {
    // Set by the sources on any thread; read by the port on the program's.
    std::atomic<int> present[2] = {0, 0};
    std::atomic<int> axistime[4] = {GAMEPORT_CENTRE, GAMEPORT_CENTRE, GAMEPORT_CENTRE, GAMEPORT_CENTRE};
    std::atomic<int> buttons{0}; // bit set while pressed

    // The bus clock and the one-shots: only the program touches them (the port
    // is read with the interrupt flag held or from one thread at a time).
    std::atomic<uint32_t> busclock{0};
    uint32_t firedat = 0;
    bool fired = false;
    bool latchhigh = false;
    uint16_t latched = 0;
};
GAMEPORT gp;

uint8_t portread(uint16_t port)
{
    if (port == 0x40) {
        // Channel 0 counts down from its reload value, one count per bus count.
        if (!gp.latchhigh) {
            uint32_t reload = platform_timerreload();
            gp.latched = uint16_t(reload - 1 - gp.busclock.load() % reload);
            gp.latchhigh = true;
            return uint8_t(gp.latched);
        }
        gp.latchhigh = false;
        return uint8_t(gp.latched >> 8);
    }
    uint32_t now = gp.busclock.fetch_add(1) + 1;
    uint8_t value = 0;
    for (int axis = 0; axis < 4; axis++) {
        bool high;
        if (!gp.present[axis >> 1])
            high = gp.fired; // no resistor: the one-shot never ends
        else
            high = gp.fired && now - gp.firedat < uint32_t(gp.axistime[axis].load());
        if (high)
            value |= uint8_t(1 << axis);
    }
    value |= uint8_t((~gp.buttons.load() & 0x0F) << 4);
    return value;
}

void portwrite(uint16_t, uint8_t)
{
    gp.firedat = gp.busclock.load();
    gp.fired = true;
}

} // namespace

void gameport_attach()
{
    // The latch toggles when our counter answers; nothing else on 40h does.
    bool before = gp.latchhigh;
    inp(0x40);
    if (gp.latchhigh != before) {
        inp(0x40); // put the toggle back
        return;
    }
    platform_addports(0x201, 0x201, portread, portwrite);
    platform_addports(0x40, 0x40, portread, nullptr);
    gp.latchhigh = false;
}

void gameport_reset()
{
    gp.present[0] = gp.present[1] = 0;
    for (auto& a : gp.axistime)
        a = GAMEPORT_CENTRE;
    gp.buttons = 0;
    gp.busclock = 0;
    gp.firedat = 0;
    gp.fired = false;
    gp.latchhigh = false;
    gp.latched = 0;
}

void gameport_setstick(int stick, int on)
{
    if (stick == 0 || stick == 1)
        gp.present[stick] = on ? 1 : 0;
}

int gameport_stickpresent(int stick) { return (stick == 0 || stick == 1) ? gp.present[stick].load() : 0; }

void gameport_setaxis(int axis, int counts)
{
    if (axis >= 0 && axis < 4)
        gp.axistime[axis] = std::clamp(counts, 1, 60000);
}

int gameport_axis(int axis) { return (axis >= 0 && axis < 4) ? gp.axistime[axis].load() : 0; }

int gameport_axiscounts(int value)
{
    value = std::clamp(value, -32768, 32767);
    return 40 + int((int64_t(value) + 32768) * 1100 / 65535);
}

void gameport_setbutton(int button, int down)
{
    if (button < 0 || button > 3)
        return;
    if (down)
        gp.buttons.fetch_or(1 << button);
    else
        gp.buttons.fetch_and(~(1 << button));
}

uint32_t gameport_clock() { return gp.busclock.load(); }

} // namespace kova
