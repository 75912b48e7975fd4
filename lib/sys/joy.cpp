/*
 * Measures stick positions by writing to the game port and timing how long each axis bit stays
 * high. joystick() times two axes, feeds them to a self-adjusting range and returns direction and
 * button bits, or 0 until initjoy() has run. Separately, readjoyport() and readjoycount() measure
 * the axes enabled in joyaxismask and drop those that never finish, so later reads do not wait for
 * them. Results stay in globals that the next read overwrites.
 */
#include "lib/sys/joy.h"

#include <algorithm>

#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

int32_t joycalib = 0;
int32_t reftime = 0, readx = 0, ready = 0, xpot = 0, ypot = 0;
JOYAXISCAL joyxcal{}, joyycal{};
// References into the structs, so a recalibration shows through them at once.
int32_t &mnxpot = joyxcal.minimum, &mxxpot = joyxcal.maximum;
int32_t &mnypot = joyycal.minimum, &mxypot = joyycal.maximum;

int32_t joyaxis[4] = {0, 0, 0, 0};
int32_t joybuttons = 0;
int32_t joybuttonxor = 0;
int32_t joyaxismask = 0x0F;
uint16_t joyport = 0x201;

namespace {

int32_t joystablebuttons = 0;

constexpr int32_t OUTSTREAK = 20;
constexpr int JOYPOLLS = 4000;
constexpr int PORTPOLLS = 100000;

void resetstreak(JOYAXISCAL& c)
{
    c.outcount = OUTSTREAK;
    c.candmax = 20000;
    c.candmin = 0;
}

void recompute(JOYAXISCAL& c)
{
    int32_t range = c.maximum - c.minimum;
    // After initjoy() the minimum lies above the maximum. Until readings turn that round, scale
    // and thresholds stay as they are, and the division below never sees zero.
    if (range <= 0)
        return;
    c.scale = 16384 / range;
    int32_t half = range / 2, quarter = half / 2;
    // The middle half of the range counts as centred: limits 40 and 1140 give scale 14, low 315
    // and high 865.
    c.high = c.minimum + half + quarter;
    c.low = c.minimum + half - quarter;
}

// Limits move only after 20 readings in a row beyond them, to the one
// nearest the old limit, so a single glitch cannot stretch the range.
void calibrate(JOYAXISCAL& c, int32_t v)
{
    if (v < c.minimum) {
        c.candmin = std::max(c.candmin, v);
        if (--c.outcount <= 0) {
            c.minimum = c.candmin;
            recompute(c);
            resetstreak(c);
        }
    } else if (v > c.maximum) {
        c.candmax = std::min(c.candmax, v);
        if (--c.outcount <= 0) {
            c.maximum = c.candmax;
            recompute(c);
            resetstreak(c);
        }
    } else {
        resetstreak(c);
    }
}

void shortwait(int passes)
{
    volatile int spin = 0;
    for (int i = 0; i < passes; i++)
        spin = spin + 1;
}

} // namespace

uint32_t latchtimer0()
{
    // Latching makes both bytes come from one count; they must be read as a pair, low first.
    outp(0x43, 0x00);
    uint32_t lo = inp(0x40);
    uint32_t hi = inp(0x40);
    return lo | hi << 8;
}

void initjoy()
{
    joycalib |= 1;
    joyxcal = JOYAXISCAL{};
    joyycal = JOYAXISCAL{};
    // Inverted on purpose: readings under 80 lower the minimum and all others exceed the maximum
    // of 0, so real readings set both limits.
    joyxcal.minimum = joyycal.minimum = 80;
    joyxcal.maximum = joyycal.maximum = 0;
    resetstreak(joyxcal);
    resetstreak(joyycal);
}

int32_t joystick()
{
    if (!(joycalib & 1))
        return 0;
    int32_t before = (inp(joyport) >> 4) & 3;
    // Interrupts stay off so that nothing can delay the reference count after the start pulse.
    _disable();
    outp(joyport, 0xFF);
    reftime = int32_t(latchtimer0());
    // An axis that never falls keeps this value, and its -80 wraps to 11,852.
    readx = ready = reftime + 80;
    shortwait(20);
    _enable();
    int pending = 3;
    for (int i = 0; i < JOYPOLLS && pending; i++) {
        uint8_t v = inp(joyport);
        if ((pending & 1) && !(v & 1)) {
            readx = int32_t(latchtimer0());
            pending &= ~1;
        }
        if ((pending & 2) && !(v & 2)) {
            ready = int32_t(latchtimer0());
            pending &= ~2;
        }
    }
    // The timer counts down.
    xpot = reftime - readx;
    // The counter reloaded meanwhile: from 100 to 11,900 gives -11,800 + 11,932 = 132.
    if (xpot < 0)
        xpot += JOYWRAP;
    ypot = reftime - ready;
    if (ypot < 0)
        ypot += JOYWRAP;
    calibrate(joyxcal, xpot);
    calibrate(joyycal, ypot);
    int32_t bits = 0;
    if (ypot < joyycal.low)
        bits |= 1;
    else if (ypot >= joyycal.high)
        bits |= 2;
    if (xpot < joyxcal.low)
        bits |= 8;
    else if (xpot >= joyxcal.high)
        bits |= 4;
    int32_t after = (inp(joyport) >> 4) & 3;
    // Buttons change only if the samples before and after the measurement agree; otherwise the
    // last agreed state is returned.
    if (after == before)
        joystablebuttons = ~after & 3; // pressed buttons read 0
    return bits | joystablebuttons << 4;
}

int32_t convertjoy(int32_t bits)
{
    // Opposite bits cancel: 3 gives 0, and 7 gives 3, the same as right (4) alone.
    static constexpr int32_t direction[16] = {0, 1, 5, 0, 3, 2, 4, 3, 7, 8, 6, 7, 0, 1, 5, 0};
    return direction[bits & 0x0F];
}

// Readings at or below the minimum give -31; 1140 with limits 40 and 1140 gives 1100 * 14 - 31 =
// 15,369.
int32_t joyxpot() { return std::max(0, xpot - mnxpot) * joyxcal.scale - 31; }
int32_t joyypot() { return std::max(0, ypot - mnypot) * joyycal.scale - 31; }

int32_t readjoyport()
{
    uint8_t value = 0xFF;
    int32_t reference;
    int32_t counts[4];
    for (;;) {
        // A new phase per attempt shifts the interrupt windows, so a retry need not open them at
        // the same polls.
        uint32_t phase = random() & 0xFF;
        int saved = irqsave();
        outp(joyport, 0xFF);
        reference = int32_t(latchtimer0());
        for (auto& c : counts)
            c = reference;
        bool glitch = false;
        int32_t pending = joyaxismask & 0x0F;
        int polls = 0;
        while (pending) {
            value = inp(joyport);
            int32_t fallen = pending & ~value;
            if (fallen) {
                int32_t t = int32_t(latchtimer0());
                for (int a = 0; a < 4; a++)
                    if (fallen & (1 << a))
                        counts[a] = t;
                pending &= ~fallen;
            }
            if (++polls >= PORTPOLLS) {
                // Axes that never finish are not measured again.
                joyaxismask &= ~value & 0x0F;
                break;
            }
            if (((uint32_t(polls) + phase) & 63) == 0) {
                // Let a waiting interrupt in; an axis that fell meanwhile
                // cannot be timed.
                _enable();
                _disable();
                uint8_t again = inp(joyport);
                // One such change spoils the whole attempt, which is repeated with a new start
                // pulse.
                if ((again ^ value) & pending)
                    glitch = true;
                value = again;
            }
        }
        irqrestore(saved);
        joybuttons = ((value >> 4) & 0x0F) ^ joybuttonxor;
        if (!glitch)
            break;
    }
    for (int a = 3; a >= 0; a--) {
        int32_t time = reference - counts[a];
        // Wraps by the current timerperiod; a result that is still negative leaves the old joyaxis
        // value in place.
        if (time < 0)
            time += int32_t(timerperiod);
        if (time >= 0)
            joyaxis[a] = time;
    }
    return joybuttons | joyaxismask << 8;
}

// Counts polling passes instead of timer ticks, so the values depend on bus speed and differ from
// readjoyport()'s. Interrupts stay off throughout.
int32_t readjoycount()
{
    int32_t counts[4] = {0, 0, 0, 0};
    uint8_t value = 0xFF;
    int saved = irqsave();
    outp(joyport, 0xFF);
    int32_t pending = joyaxismask & 0x0F;
    int polls = 0;
    while (pending) {
        value = inp(joyport);
        for (int a = 0; a < 4; a++) {
            if (!(pending & (1 << a)))
                continue;
            if (value & (1 << a))
                counts[a]++;
            else
                pending &= ~(1 << a);
        }
        // An axis that reaches the limit reports 100,000 this once, then 0 while it stays masked
        // out.
        if (++polls >= PORTPOLLS) {
            joyaxismask &= ~pending;
            break;
        }
    }
    irqrestore(saved);
    for (int a = 0; a < 4; a++)
        joyaxis[a] = counts[a];
    joybuttons = ((value >> 4) & 0x0F) ^ joybuttonxor;
    return joybuttons | joyaxismask << 8;
}

int32_t readjoybuttons()
{
    // No start pulse is sent, so joyaxis keeps its last readings.
    joybuttons = ((inp(joyport) >> 4) & 0x0F) ^ joybuttonxor;
    return joybuttons;
}

void joyreset()
{
    joycalib = 0;
    reftime = readx = ready = xpot = ypot = 0;
    joyxcal = JOYAXISCAL{};
    joyycal = JOYAXISCAL{};
    joystablebuttons = 0;
    for (auto& a : joyaxis)
        a = 0;
    joybuttons = 0;
    joybuttonxor = 0;
    joyaxismask = 0x0F;
    joyport = 0x201;
}

} // namespace kova
