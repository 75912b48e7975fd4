/*
 * Turns raw key and button samples, one call per pass, into repeating keys and double clicks. The
 * held key and the click sequence are kept in globals between calls, so the result depends on
 * passes arriving in order with their elapsed ticks.
 */
#include "install/instinput.h"

namespace kova {

int32_t activekey;
int16_t doubleclick;
int16_t clicktime = 500;
int16_t transitions;
int16_t lastbut;
int16_t lastx;
int16_t lasty;

namespace {

// The module's state; the reset puts it back as a whole.
struct INSTINPUTSTATE {
    // The held key's repeat: the wait before the next one and the time run.
    int32_t keydelay = 0;
    int32_t keycounter = 0;
};
INSTINPUTSTATE st;

} // namespace

int32_t INSTINPUT_key(int32_t make, int down, int32_t elapsed)
{
    // The modifiers alone are no key.
    if (make == 29 || make == 42 || make == 54 || make == 56)
        make = 0;
    // Codes from 0x80 up are releases and start no press; nor does the key already held.
    if (make > 0 && make < 0x80 && make != activekey) {
        activekey = make;
        st.keydelay = 40;
        st.keycounter = 0;
        return make;
    }
    if (!activekey)
        return 0;
    if (!down) {
        activekey = 0;
        return 0;
    }
    st.keycounter += elapsed;
    // The limit must be exceeded: with one tick per pass, repeats come at 41, 49 and 57.
    if (st.keycounter > st.keydelay) {
        st.keydelay = 7;
        st.keycounter = 0;
        return activekey;
    }
    return 0;
}

int16_t INSTINPUT_click(int32_t buttons, int32_t x, int32_t y, int32_t elapsed)
{
    doubleclick = 0;
    if ((buttons & 1) != (lastbut & 1)) {
        int32_t sum = clicktime + elapsed;
        int32_t dx = x - lastx, dy = y - lasty;
        // The limit covers the whole sequence, and the starting 500 makes the first change begin a
        // new one.
        if (sum < 75 && dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) {
            clicktime = int16_t(sum);
        } else {
            transitions = 0;
            clicktime = 0;
        }
        if (++transitions == 4) {
            doubleclick = 1;
            transitions = 0;
        }
        lastx = int16_t(x);
        lasty = int16_t(y);
    }
    lastbut = int16_t(buttons);
    // An odd count belongs to a press, so a sequence that began with a release is dropped.
    if ((transitions & 1) && !(buttons & 1))
        transitions = 0;
    return doubleclick;
}

void cleardoubleclick()
{
    transitions = 0;
    clicktime = 500;
    doubleclick = 0;
}

void INSTINPUT_reset()
{
    activekey = 0;
    doubleclick = 0;
    clicktime = 500;
    transitions = 0;
    lastbut = lastx = lasty = 0;
    st = {};
}

} // namespace kova
