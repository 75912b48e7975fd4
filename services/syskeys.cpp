#include "services/syskeys.h"

#include <cstdint>

#include "lib/sys/init.h"
#include "platform/cpu.h"

namespace kova {

namespace {

struct SYSKEYHOOK {
    int32_t vector;
    FARPTR handler;
    FARPTR previous;
};

void handler() { }
void keybrdhandler();

// The module's state; the reset puts it back as a whole.
struct SYSKEYSSTATE {
    SYSKEYHOOK syskeyhooks[4] = {
        {0x17, {handler, CODESELECTOR}, {nullptr, 0}},
        {0x09, {keybrdhandler, CODESELECTOR}, {nullptr, 0}},
        {0x1B, {handler, CODESELECTOR}, {nullptr, 0}},
        {0x23, {handler, CODESELECTOR}, {nullptr, 0}},
    };
    int syskeysinstalled = 0;
};
SYSKEYSSTATE st;

void keybrdhandler()
{
    uint8_t scan = inp(0x60);
    if (scan == 0x53 || scan == 0x46 || scan == 0x45) {
        // Taken here: acknowledge the key and end the interrupt; neither the
        // program nor the BIOS sees it (the release codes pass).
        uint8_t b = inp(0x61);
        outp(0x61, uint8_t(b | 0x80));
        outp(0x61, b);
        outp(0x20, 0x20);
        return;
    }
    FARPTR previous = st.syskeyhooks[1].previous;
    if (previous.offset && previous.selector)
        previous.offset();
}

} // namespace

void SYSKEYS_reset() { st = {}; }

void SYSKEYS_disable()
{
    if (st.syskeysinstalled)
        return;
    st.syskeysinstalled = 1;
    for (SYSKEYHOOK& h : st.syskeyhooks) {
        h.previous = getvect(h.vector);
        setvect(h.vector, h.handler.offset, h.handler.selector);
    }
}

void SYSKEYS_enable()
{
    if (!st.syskeysinstalled)
        return;
    st.syskeysinstalled = 0;
    for (SYSKEYHOOK& h : st.syskeyhooks)
        setvect(h.vector, h.previous.offset, h.previous.selector);
}

int SYSKEYS_installed() { return st.syskeysinstalled; }

} // namespace kova
