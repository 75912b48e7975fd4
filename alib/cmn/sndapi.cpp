/*
 * Shares sixteen channels among sounds, names a running sound by a handle, and moves volumes along
 * ramps and envelopes in steps of a hundredth of a second. SNDinit comes first; the other SND
 * calls here return -10 until it succeeds. Calls that change a sound look its handle up between
 * iSNDenteraudio and iSNDleaveaudio. While that count is up, iSNDserver only records an owed step,
 * which the outermost leave then runs.
 */
#include "alib/cmn/sndapi.h"

#include <algorithm>

#include "alib/mix/mixer.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"

namespace kova {

std::array<SNDCHANNEL, 16> sndchannels{};
std::atomic<int> inaudioserver{0};
std::atomic<int32_t> incriticalaudio{0};
std::atomic<int32_t> servicesskipped{0};
uint32_t currenttimerhz = 0;
uint32_t servertick = 0;
uint32_t audiotick = 0;
int audioinstalled = 0;
uint8_t mastervolume = 127;
// Grows by 32 with each allocation, which leaves a handle's low five bits free for the channel
// number.
int32_t allocserial = 0;
void (*speechserver)() = nullptr;
void (*midiserver)() = nullptr;
void (*pathserver)() = nullptr;
void (*crowdserver)() = nullptr;
// Called without a null test, and iSNDserver loops until audiotick passes its target, so a
// replacement has to advance audiotick too.
void (*audioserver)() = iSND100hzserver;
int32_t (*sndbankremoveall)() = nullptr;

namespace {

// The module's state; the reset puts it back as a whole.
struct SNDAPIMODSTATE {
    // Kept apart from audiotick, which goes back to zero when the timer rate changes; this one
    // paces the hooks run on every third step.
    uint32_t stepcount = 0;
    // The channels chosen by the allocation in progress.
    int32_t chosen[4] = {};
    int32_t nchosen = 0;
};
SNDAPIMODSTATE st;

// Ends a sound: its first voice and any further ones.
void stopchannel(int32_t c)
{
    SNDCHANNEL& ch = sndchannels[size_t(c)];
    uint8_t further[3];
    std::copy(ch.voices, ch.voices + 3, further);
    iSNDstop(c);
    ch.allocated = 0;
    // 0xFF marks an unused entry. A channel that by now heads a sound of its own has a handle
    // other than -1 and is left playing.
    for (uint8_t v : further)
        if (v != 0xFF && v < 16 && sndchannels[v].handle == -1 && sndchannels[v].allocated) {
            iSNDstop(v);
            sndchannels[v].allocated = 0;
        }
}

} // namespace

// Counted with the interrupt flag held: a server step already running on the
// interrupt side finishes before the call goes on, as on one processor.
void iSNDenteraudio()
{
    int saved = irqsave();
    incriticalaudio.fetch_add(1);
    irqrestore(saved);
}

void iSNDleaveaudio()
{
    int saved = irqsave();
    int32_t left = incriticalaudio.fetch_sub(1) - 1;
    irqrestore(saved);
    // Inside a server step (a hook calling the API) the owed steps wait for
    // the outermost call, or they would be counted off and never run.
    if (left == 0 && !inaudioserver.load()) {
        // The server steps owed while the call ran, now in the main program.
        while (servicesskipped.load() > 0) {
            servicesskipped.fetch_sub(1);
            int flag = irqsave();
            iSNDserver();
            irqrestore(flag);
        }
    }
}

// allocserial is left alone, so after SNDrestore and a new SNDinit the numbering goes on and an
// old handle does not at once name a new sound.
void iSNDinitdata()
{
    for (auto& c : sndchannels) {
        c = SNDCHANNEL{};
        c.handle = -1;
        std::fill(c.voices, c.voices + 3, uint8_t(0xFF));
        c.bend = 64;
    }
    servertick = 0;
    audiotick = 0;
    st.stepcount = 0;
    mastervolume = 127;
}

// Takes the first format bit (low byte) and the first rate bit that card and request share, in the
// order listed, or else 1 and 0x100 whatever the card offers. With caps 0x808, a request of all
// ones gives 0x808 and 0x2002 gives 0x101.
SNDCAPS iSNDverifymode(SNDCAPS mode, SNDCARD card)
{
    SNDCAPS caps = SNDcaps(card);
    bool any = mode == 0xFFFFFFFFu;
    uint32_t fmt = any ? 0xFF : (mode & 0xFF);
    uint32_t rate = any ? 0xFFFFFF00u : (mode & 0xFFFFFF00u);
    uint32_t f = 1;
    for (uint32_t b : {8u, 2u, 4u})
        if ((caps & b) && (fmt & b)) {
            f = b;
            break;
        }
    uint32_t r = 0x100;
    for (uint32_t b : {0x800u, 0x1000u, 0x400u, 0x2000u, 0x200u})
        if ((caps & b) && (rate & b)) {
            r = b;
            break;
        }
    return f | r;
}

void sndapireset()
{
    sndchannels = {};
    inaudioserver.store(0);
    incriticalaudio.store(0);
    servicesskipped.store(0);
    currenttimerhz = 0;
    servertick = 0;
    audiotick = 0;
    audioinstalled = 0;
    mastervolume = 127;
    allocserial = 0;
    speechserver = midiserver = pathserver = crowdserver = nullptr;
    audioserver = iSND100hzserver;
    sndbankremoveall = nullptr;
    st = {};
}

int32_t SNDinit(SNDCAPS mode, SNDCARD card)
{
    if (audioinstalled)
        return 0;
    iSNDinitdata();
    speechserver = crowdserver = midiserver = pathserver = nullptr;
    currenttimerhz = timerhz;
    SNDCAPS m = iSNDverifymode(mode, card);
    int32_t r = iSNDinit(m, card);
    // A failed iSNDinit can leave the server in its timer slot; iSNDrestore takes it out, and
    // SNDinit can be tried again.
    if (r < 0) {
        iSNDrestore();
        return r;
    }
    audioinstalled = 1;
    return 0;
}

int32_t SNDrestore()
{
    if (!audioinstalled)
        return -10;
    // Sounds and banks go while audioinstalled is still set, since SNDstop and SNDbankremove
    // refuse without it. The flag drops only once the driver has closed, so a failed call can be
    // repeated.
    SNDstopall();
    if (sndbankremoveall)
        sndbankremoveall();
    int32_t r = iSNDrestore();
    if (r >= 0)
        audioinstalled = 0;
    return r;
}

int32_t iSNDgetchan(int32_t handle)
{
    iSNDenteraudio();
    // Handle 101 is serial 96 with channel 5. Five bits reach 31, hence the test against 16;
    // comparing the whole handle turns away an old one whose channel has gone to another sound.
    int32_t c = handle & 31;
    int32_t r = -8;
    if (handle >= 0 && c < 16 && sndchannels[size_t(c)].allocated && sndchannels[size_t(c)].handle == handle)
        r = c;
    iSNDleaveaudio();
    return r;
}

int32_t iSNDischanreserved(int32_t channel)
{
    for (int32_t i = 0; i < st.nchosen; i++)
        if (st.chosen[i] == channel)
            return 1;
    return 0;
}

void iSNDfreechan(int32_t channel)
{
    if (channel >= 0 && channel < 16)
        sndchannels[size_t(channel)].allocated = 0;
}

int32_t SNDover(int32_t handle)
{
    if (!audioinstalled)
        return -10;
    return iSNDgetchan(handle) < 0 ? 1 : 0;
}

int32_t SNDstop(int32_t handle)
{
    if (!audioinstalled)
        return -10;
    iSNDenteraudio();
    int32_t c = iSNDgetchan(handle);
    if (c >= 0)
        stopchannel(c);
    iSNDleaveaudio();
    return c < 0 ? -8 : 0;
}

int32_t SNDstopall()
{
    if (!audioinstalled)
        return -10;
    // Further voices carry -1 and are passed over: they end with their first voice in stopchannel.
    for (auto& c : sndchannels)
        if (c.allocated && c.handle >= 0)
            SNDstop(c.handle);
    return 0;
}

int32_t iSNDallocchan(uint32_t mask, int32_t count, int32_t priority, int32_t* handle)
{
    iSNDenteraudio();
    st.nchosen = 0;
    count = std::clamp(count, 1, 4);
    allocserial += 32;
    if (allocserial < 0)
        allocserial = 0;
    for (int32_t c = 0; c < 16 && st.nchosen < count; c++)
        if ((mask >> c & 1) && !sndchannels[size_t(c)].allocated && !iSNDischanreserved(c))
            st.chosen[st.nchosen++] = c;
    int32_t missing = count - st.nchosen;
    for (int32_t m = 0; m < missing; m++) {
        // The free channels of the mask are used up by now. Among the running ones the lowest
        // priority goes first, then the earliest start; above 102 none is taken.
        int32_t best = -1;
        for (int32_t c = 0; c < 16; c++) {
            if (!(mask >> c & 1) || iSNDischanreserved(c) || sndchannels[size_t(c)].priority > 102)
                continue;
            if (best < 0)
                best = c;
            else {
                const SNDCHANNEL& a = sndchannels[size_t(c)];
                const SNDCHANNEL& b = sndchannels[size_t(best)];
                if (a.priority < b.priority || (a.priority == b.priority && a.starttick < b.starttick))
                    best = c;
            }
        }
        if (best >= 0 && sndchannels[size_t(best)].priority <= priority)
            st.chosen[st.nchosen++] = best;
    }
    // Nothing has been stopped up to here, so a request that falls short leaves the running sounds
    // as they were.
    if (st.nchosen < count) {
        st.nchosen = 0;
        iSNDleaveaudio();
        return -9;
    }
    int32_t h = allocserial | st.chosen[0];
    for (int32_t i = 0; i < st.nchosen; i++) {
        SNDCHANNEL& ch = sndchannels[size_t(st.chosen[i])];
        if (ch.allocated) {
            if (ch.handle >= 0)
                SNDstop(ch.handle);
            else
                stopchannel(st.chosen[i]);
            // SNDstop can refuse, as it does before SNDinit; the channel is then still in use and
            // must not be overwritten.
            if (ch.allocated) {
                st.nchosen = 0;
                iSNDleaveaudio();
                return -9;
            }
        }
        ch = SNDCHANNEL{};
        std::fill(ch.voices, ch.voices + 3, uint8_t(0xFF));
        // Full volume until the patch says otherwise.
        ch.bend = 64;
        ch.rampvol = ch.envlevel = 127 << 16;
        ch.patchvol = 127;
        ch.effvol = 127;
        ch.pan = ch.patchpan = 64;
        ch.allocated = 1;
        ch.starttick = audiotick;
        ch.priority = uint8_t(priority);
        ch.handle = i == 0 ? h : -1;
    }
    for (int32_t i = 1; i < st.nchosen; i++)
        sndchannels[size_t(st.chosen[0])].voices[i - 1] = uint8_t(st.chosen[i]);
    *handle = h;
    int32_t first = st.chosen[0];
    st.nchosen = 0;
    iSNDleaveaudio();
    return first;
}

// 2048383 is 127 cubed and scales the product of four volumes back to 0-127: two at 64 and two at
// 127 give 32. The clamp turns a ramp below zero into 0 and keeps the volmap index in range.
// Callers pass the stored result on to iSNDvol.
void iSNDcalcvol(int32_t channel)
{
    SNDCHANNEL& c = sndchannels[size_t(channel)];
    int64_t v = int64_t(c.rampvol >> 16) * c.patchvol * (c.envlevel >> 16) * mastervolume / 2048383;
    int32_t e = int32_t(std::clamp<int64_t>(v, 0, 127));
    if (c.volmap)
        e = c.volmap[e] & 127;
    c.effvol = uint8_t(e);
}

int32_t SNDvol(int32_t handle, int32_t volume)
{
    if (!audioinstalled)
        return -10;
    if (volume < 0 || volume > 127)
        return -8;
    iSNDenteraudio();
    int32_t c = iSNDgetchan(handle);
    if (c >= 0) {
        SNDCHANNEL& ch = sndchannels[size_t(c)];
        ch.rampinc = 0;
        ch.rampvol = volume << 16;
        iSNDcalcvol(c);
        iSNDvol(c, ch.effvol);
    }
    iSNDleaveaudio();
    return c < 0 ? -8 : 0;
}

int32_t SNDfade(int32_t handle, int32_t ticks, int32_t volume)
{
    if (!audioinstalled)
        return -10;
    if (volume < -1 || volume > 127)
        return -8;
    iSNDenteraudio();
    int32_t c = iSNDgetchan(handle);
    if (c >= 0) {
        SNDCHANNEL& ch = sndchannels[size_t(c)];
        ticks = std::max(ticks, 1);
        // A volume of -1 sets a target below silence, at which the server ends the sound. The
        // increment rounds towards zero, so a fade can need one step more: 127 to 20 in 10 ticks
        // moves 701235 a step, is 2 short after ten and lands on the eleventh.
        ch.ramptarget = volume * 65536;
        ch.rampinc = (ch.ramptarget - ch.rampvol) / ticks;
    }
    iSNDleaveaudio();
    return c < 0 ? -8 : 0;
}

int32_t SNDposition(int32_t handle)
{
    if (!audioinstalled)
        return -10;
    int32_t c = iSNDgetchan(handle);
    return c < 0 ? -8 : iSNDframe(c);
}

int32_t SNDtimeleft(int32_t handle)
{
    if (!audioinstalled)
        return -10;
    int32_t c = iSNDgetchan(handle);
    return c < 0 ? -8 : iSNDtimeremaining(c);
}

int32_t SNDpitchbend(int32_t handle, int32_t bend)
{
    if (!audioinstalled)
        return -10;
    if (bend < 0 || bend > 127)
        return -8;
    iSNDenteraudio();
    int32_t c = iSNDgetchan(handle);
    if (c >= 0) {
        SNDCHANNEL& ch = sndchannels[size_t(c)];
        ch.bend = ch.bendmap ? uint8_t(ch.bendmap[bend] & 127) : uint8_t(bend);
        iSNDpitchbend(c, ch.bend);
    }
    iSNDleaveaudio();
    return c < 0 ? -8 : 0;
}

int32_t randrange(int32_t range)
{
    range = std::clamp(range, 0, 65536);
    int saved = irqsave();
    // v runs from -16384 to 16383, which makes the upper end exclusive: with range 100, -16384
    // gives -100 and 16383 gives 99.
    int32_t v = int32_t((random() & 0x7FFFFFFF) % 32768) - 16384;
    irqrestore(saved);
    return int32_t(int64_t(v) * range / 16384);
}

void iSNDserver()
{
    if (inaudioserver.load())
        return;
    if (incriticalaudio.load() != 0) {
        servicesskipped.fetch_add(1);
        return;
    }
    inaudioserver = 1;
    uint32_t rate = timerhz ? timerhz : 100;
    if (rate != currenttimerhz) {
        currenttimerhz = rate;
        servertick = 0;
        audiotick = 0;
    }
    servertick++;
    // Turns timer calls into hundredths: at 200 calls a second every other call raises the target
    // by one, at 50 each call raises it by two.
    uint32_t target = uint32_t(uint64_t(servertick) * 100 / rate);
    // Equality counts, so audiotick ends one past the target. From zero at a rate of 100 the first
    // call therefore runs two steps, and later calls one.
    while (target >= audiotick)
        audioserver();
    inaudioserver = 0;
}

void iSND100hzserver()
{
    audiotick++;
    st.stepcount++;
    iSNDserve();
    if (midiserver)
        midiserver();
    if (speechserver)
        speechserver();
    for (int32_t i = 0; i < 16; i++) {
        SNDCHANNEL& c = sndchannels[size_t(i)];
        if (!c.allocated || c.handle < 0)
            continue;
        bool changed = false;
        if (c.rampinc) {
            c.rampvol += c.rampinc;
            if ((c.rampinc > 0 && c.rampvol >= c.ramptarget) || (c.rampinc < 0 && c.rampvol <= c.ramptarget)) {
                c.rampinc = 0;
                c.rampvol = c.ramptarget;
                if (c.rampvol < 0) {
                    stopchannel(i);
                    continue;
                }
            }
            changed = true;
        }
        if (c.envelope) {
            if (c.envinc) {
                c.envlevel += c.envinc;
                changed = true;
            }
            // With points {2, 127} and {4, 27} from level 0, step 1 reads the first point and
            // steps 2 and 3 climb to 127. Step 3 also reads the second point, steps 4 to 7 fall by
            // 25 each, and step 7 finds no further point and ends the sound.
            if (c.envticks == 0) {
                if (c.envpoint >= c.envpoints) {
                    stopchannel(i);
                    continue;
                }
                const int32_t* p = c.envelope + 2 * c.envpoint;
                c.envpoint++;
                c.envticks = uint32_t(std::max(p[0], 1));
                c.envinc = (p[1] * 65536 - c.envlevel) / int32_t(c.envticks);
            }
            c.envticks--;
        }
        if (changed) {
            iSNDcalcvol(i);
            if (c.handle >= 0)
                iSNDvol(i, c.effvol);
        }
    }
    if (st.stepcount % 3 == 0) {
        if (crowdserver)
            crowdserver();
        if (pathserver)
            pathserver();
    }
}

} // namespace kova
