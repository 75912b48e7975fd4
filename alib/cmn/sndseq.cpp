/*
 * Runs two separate background players: a queue of bank patches played one after another, and an
 * ambience of up to eight loops whose volume and pitch follow a wandering level. The public calls
 * check their arguments and change the shared state between iSNDenteraudio and iSNDleaveaudio; the
 * work over time is done by two server functions, hooked up by SNDseqopen and SNDambientload. The
 * queue must be opened before entries are added or played, and an ambience loaded before it is
 * started.
 */
#include "alib/cmn/sndseq.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "lib/sys/bytes.h"

namespace kova {

namespace {

// ---- sequencer -----------------------------------------------------------

constexpr int32_t WAITING = -100;

// lead is how much of the current sound may remain when this entry starts. With 25 it starts once
// 25 hundredths or less are left; with 0 it waits for the end.
struct SEQENTRY {
    int16_t bank;
    int16_t lead; // hundredths
    int32_t patch;
};

// write and read are ring positions, and count is the entries not yet started. handles keeps a
// result per slot: WAITING until the server starts the entry, then what the play call returned.
// Two sounds are tracked because a lead lets them overlap.
struct SEQSTATE {
    uint8_t open = 0, play = 0;
    std::array<SEQENTRY, SNDSEQENTRIES> queue{};
    int32_t write = 0, read = 0, count = 0;
    std::array<int32_t, SNDSEQENTRIES> handles{};
    int32_t current = -1, previous = -1;
    int32_t volume = 0, target = 0, increment = 0; // 16.16 on 0-127
};

SEQSTATE seq;

int32_t seqcheck()
{
    if (!audioinstalled)
        return -10;
    return seq.open ? 0 : -1;
}

void seqclearqueue()
{
    seq.write = seq.read = seq.count = 0;
    seq.play = 0;
}

void seqsilence()
{
    seq.play = 0;
    SNDstop(seq.previous);
    SNDstop(seq.current);
    seqclearqueue();
}

int32_t seqvolume() { return std::clamp(seq.volume >> 16, 0, 127); }

// ---- ambience ------------------------------------------------------------

constexpr int32_t TABLE = 512, LOOPS = 8, EVENTS = 16;

// Where the fields of the ambience description lie.
struct CROWDDESC {
    // The parts adjoin: sixteen 16-byte event records from 40 end at 296, and sixteen 4-byte table
    // offsets from there end at 360.
    static constexpr int32_t VERSION = 4, RELOCATED = 5, FIRSTEVENT = 6, SHARE = 7, LULL = 8, LULLRANGE = 10,
                             FALLTIME = 12, FALLRANGE = 16, SWELL = 20, SWELLRANGE = 22, RISETIME = 24, RISERANGE = 28,
                             LOOPPATCHES = 32, EVENTS = 40, TABLEOFFSETS = 296, SIZE = 360;
};

// state is 0 with nothing loaded, 1 loaded, 2 playing, 3 fading or faded out. desc is the caller's
// own block, not a copy, so it must stay valid until SNDambientunload.
struct AMBIENTSTATE {
    uint8_t state = 0;
    uint8_t* desc = nullptr;
    std::array<const int8_t*, LOOPS> voltables{};
    std::array<const int8_t*, LOOPS> pitchtables{};
    int32_t bank = 0;
    uint8_t volume = 127;
    int32_t event = 0;
    uint8_t phase = 0;
    int32_t level = 0, target = 0, rate = 0; // 16.16 on 0-511
    int32_t intensity = 0, targetintensity = 0;
    int32_t intensityweight = 0, envelopeweight = 512;
    int32_t mixed = 0;
    std::array<int32_t, LOOPS> handles{-1, -1, -1, -1, -1, -1, -1, -1};
};

AMBIENTSTATE amb;

const uint8_t* eventrec(int32_t e) { return amb.desc + CROWDDESC::EVENTS + 16 * e; }

// A level drawn about its base, 16.16.
int32_t drawlevel(int32_t base, int32_t range) { return std::clamp(base + randrange(range), 0, 511) << 16; }
// At least 1, because the server divides by the result.
int64_t drawtime(int64_t base, int32_t range) { return std::max<int64_t>(base + randrange(range), 1); }

int32_t field16(int32_t at) { return int32_t(getle16(amb.desc + at)); }
int32_t lull() { return drawlevel(field16(CROWDDESC::LULL), field16(CROWDDESC::LULLRANGE)); }
int32_t swell() { return drawlevel(field16(CROWDDESC::SWELL), field16(CROWDDESC::SWELLRANGE)); }
int64_t falltime()
{
    return drawtime(getle32(amb.desc + CROWDDESC::FALLTIME), int32_t(getle32(amb.desc + CROWDDESC::FALLRANGE)));
}
int64_t risetime()
{
    return drawtime(getle32(amb.desc + CROWDDESC::RISETIME), int32_t(getle32(amb.desc + CROWDDESC::RISERANGE)));
}

// An event adds its lift to the level but stops at its peak: level 100, lift 80 and peak 150 give
// a target of 150. At or above the peak the level is left alone and only the event's patch plays,
// if its patch byte isn't negative.
void triggerevent(int32_t e)
{
    const uint8_t* ev = eventrec(e);
    int32_t peak = int32_t(getle16(ev + 6)) << 16;
    if (peak > amb.level) {
        amb.target = int32_t(std::min<int64_t>(int64_t(amb.level) + (int64_t(getle16(ev + 4)) << 16), peak));
        amb.event = e;
        amb.rate = int32_t(getle32(ev + 8)) * 3;
        amb.phase = 0;
    }
    if (int8_t(ev[1]) >= 0)
        SNDplaybankpatch(amb.bank, int8_t(ev[1]), amb.volume);
}

// Loops start at volume 0 and get their real volume on the server's next run. A patch byte with
// the top bit set leaves the slot at -1, which the server skips.
void startloops()
{
    for (int32_t i = 0; i < LOOPS; i++) {
        uint8_t p = amb.desc[CROWDDESC::LOOPPATCHES + i];
        amb.handles[size_t(i)] = (p & 0x80) ? -1 : SNDplaybankpatch(amb.bank, p, 0);
    }
}

void stoploops()
{
    for (int32_t& h : amb.handles) {
        if (h >= 0)
            SNDstop(h);
        h = -1;
    }
}

} // namespace

// ---- sequencer -----------------------------------------------------------

int32_t iSNDseqclear()
{
    seqclearqueue();
    return 0;
}

int32_t SNDseqopen(int32_t volume)
{
    if (!audioinstalled)
        return -10;
    if (volume < 0 || volume > 127)
        return -8;
    iSNDenteraudio();
    iSNDseqclear();
    seq.volume = seq.target = volume << 16;
    seq.increment = 0;
    seq.current = seq.previous = -1;
    seq.handles.fill(-1);
    speechserver = SNDseqserver;
    seq.open = 1;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDseqadd(int32_t bank, int32_t patch, int32_t lead)
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    if (lead < 0)
        return -8;
    // One slot stays free. With the queue full it is the one just before read, so the handle of
    // the entry started last isn't overwritten.
    if (seq.count >= SNDSEQENTRIES - 1)
        return -13;
    iSNDenteraudio();
    int32_t i = seq.write;
    seq.queue[size_t(i)] = SEQENTRY{int16_t(bank), int16_t(std::min(lead, 32767)), patch};
    seq.handles[size_t(i)] = WAITING;
    seq.write = (seq.write + 1) % SNDSEQENTRIES;
    seq.count++;
    iSNDleaveaudio();
    return i;
}

// Only raises the flag; the server starts the entry on a later run. It lowers the flag once the
// queue is empty and the last sound is over, so entries added after that need another call.
int32_t SNDseqplay()
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    // The sequencer's server reads the flag: set it inside the library.
    iSNDenteraudio();
    seq.play = 1;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDseqstop()
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    iSNDenteraudio();
    seqsilence();
    iSNDleaveaudio();
    return 0;
}

int32_t SNDseqclose()
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    iSNDenteraudio();
    seqsilence();
    speechserver = nullptr;
    seq.open = 0;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDseqstatus()
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    return seq.play ? 3 : 2;
}

// A volume of -1 fades below silence, which makes the server stop both sounds and empty the queue.
// From 127 to 0 in 100 ticks the step is -8323072 / 100 = -83230, and one more run covers the
// remaining 72.
int32_t SNDseqfade(int32_t volume, int32_t ticks)
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    if (volume < -1 || volume > 127)
        return -8;
    iSNDenteraudio();
    seq.target = volume * 65536;
    seq.increment = (seq.target - seq.volume) / std::max(ticks, 1);
    // The server takes a step of 0 as no fade, so a very slow one that rounds to 0 would never
    // reach its target.
    if (seq.increment == 0 && seq.target != seq.volume)
        seq.increment = seq.target > seq.volume ? 1 : -1;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDseqentrystatus(int32_t index)
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    if (index < 0 || index >= SNDSEQENTRIES)
        return -1;
    int32_t h = seq.handles[size_t(index)];
    // WAITING is negative as well, so it has to be tested before the check for a failed or unused
    // slot.
    if (h == WAITING)
        return 8;
    if (h < 0)
        return -1;
    return SNDover(h) == 0 ? 3 : 7;
}

int32_t SNDseqentryframe(int32_t index)
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    if (index < 0 || index >= SNDSEQENTRIES)
        return -8;
    return SNDposition(seq.handles[size_t(index)]);
}

int32_t SNDseqcount()
{
    if (int32_t r = seqcheck(); r < 0)
        return r;
    return seq.count;
}

void SNDseqserver()
{
    if (seq.increment) {
        seq.volume += seq.increment;
        if ((seq.increment > 0 && seq.volume >= seq.target) || (seq.increment < 0 && seq.volume <= seq.target)) {
            seq.volume = seq.target;
            seq.increment = 0;
        }
        if (seq.volume >= 0) {
            SNDvol(seq.current, seqvolume());
            SNDvol(seq.previous, seqvolume());
        } else {
            seqsilence();
        }
    }
    if (!seq.play)
        return;
    const SEQENTRY& next = seq.queue[size_t(seq.read)];
    // count is tested first because with an empty queue the slot at read holds no waiting entry,
    // and its lead means nothing.
    if (seq.count > 0 && next.lead < SNDtimeleft(seq.current))
        return;
    if (seq.count == 0) {
        if (SNDover(seq.current) != 0)
            seq.play = 0;
        return;
    }
    int32_t i = seq.read;
    seq.count--;
    seq.read = (seq.read + 1) % SNDSEQENTRIES;
    // The outgoing sound is kept as previous so that a fade or a stop still reaches its tail.
    seq.previous = seq.current;
    seq.current = SNDplaybankpatch(seq.queue[size_t(i)].bank, seq.queue[size_t(i)].patch, seqvolume());
    seq.handles[size_t(i)] = seq.current;
}

// ---- ambience ------------------------------------------------------------

int32_t SNDambientload(int32_t bank, void* description, int32_t bytes)
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 0)
        return -1;
    auto* d = static_cast<uint8_t*>(description);
    if (!d || bytes < CROWDDESC::SIZE || std::memcmp(d, "CRDl", 4) != 0)
        return -7;
    if (d[CROWDDESC::VERSION] != 2)
        return -11;
    // Every table must lie inside the description. The offsets stay in the
    // bytes (a host address does not fit them); the tables are found here.
    std::array<const int8_t*, 2 * LOOPS> tables{};
    for (int32_t i = 0; i < 2 * LOOPS; i++) {
        int64_t field = CROWDDESC::TABLEOFFSETS + 4 * i;
        // An offset counts from its own field: the first, at 296, must hold at least 64 to reach
        // 360, the end of the fixed part. The sum is 64-bit, so a huge offset can't wrap into
        // range.
        int64_t at = field + int32_t(getle32(d + field));
        if (at < CROWDDESC::SIZE || at + TABLE > bytes)
            return -7;
        tables[size_t(i)] = reinterpret_cast<const int8_t*>(d + at);
    }
    iSNDenteraudio();
    amb = AMBIENTSTATE{};
    amb.desc = d;
    amb.bank = bank;
    std::copy(tables.begin(), tables.begin() + LOOPS, amb.voltables.begin());
    std::copy(tables.begin() + LOOPS, tables.end(), amb.pitchtables.begin());
    // A percentage turned into parts of 512: 25 gives 128, leaving 384 for the wandering level.
    amb.intensityweight = int32_t(d[CROWDDESC::SHARE]) * 512 / 100;
    amb.envelopeweight = 512 - amb.intensityweight;
    d[CROWDDESC::RELOCATED] = 1;
    amb.state = 1;
    crowdserver = SNDambientserver;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientstart(int32_t volume)
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 1)
        return -1;
    iSNDenteraudio();
    // Level and target are both 0, so the first server run takes the fall as finished and draws a
    // swell, unless the first event below sets phase 0.
    amb.phase = 1;
    amb.level = amb.target = amb.rate = 0;
    amb.intensity = 0;
    if (volume >= 0 && volume <= 127)
        amb.volume = uint8_t(volume);
    startloops();
    amb.state = 2;
    int32_t e = amb.desc[CROWDDESC::FIRSTEVENT];
    if (e < EVENTS && eventrec(e)[0])
        triggerevent(e);
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientevent(int32_t event)
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 2)
        return -1;
    if (event < 0 || event >= EVENTS || !eventrec(event)[0])
        return -8;
    iSNDenteraudio();
    triggerevent(event);
    iSNDleaveaudio();
    return 0;
}

// Needs no loaded ambience, but loading resets the value, so it has to be set after
// SNDambientload.
int32_t SNDambientlevel(int32_t intensity)
{
    if (!audioinstalled)
        return -10;
    if (intensity < 0 || intensity > 511)
        return -8;
    // The ambient server reads it from the timer interrupt.
    iSNDenteraudio();
    amb.targetintensity = intensity;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientvolume(int32_t volume)
{
    if (!audioinstalled)
        return -10;
    if (volume < 0 || volume > 127)
        return -8;
    iSNDenteraudio();
    amb.volume = uint8_t(volume);
    iSNDleaveaudio();
    return 0;
}

// State 3 makes the server return early; otherwise its next run would set the loop volumes again
// and work against the fade. The handles are kept for SNDambientresume and SNDambientstop.
int32_t SNDambientfadeout(int32_t ticks)
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 2)
        return -1;
    iSNDenteraudio();
    for (int32_t h : amb.handles)
        if (h >= 0)
            SNDfade(h, ticks, -1);
    amb.state = 3;
    iSNDleaveaudio();
    return 0;
}

// The loops are started anew, while level, phase and rate go on from where the fade left them.
int32_t SNDambientresume()
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 3)
        return -1;
    iSNDenteraudio();
    stoploops();
    startloops();
    amb.state = 2;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientstop()
{
    if (!audioinstalled)
        return -10;
    if (amb.state != 2 && amb.state != 3)
        return -1;
    iSNDenteraudio();
    stoploops();
    amb.state = 1;
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientunload()
{
    if (!audioinstalled)
        return -10;
    iSNDenteraudio();
    if (amb.state == 2 || amb.state == 3)
        stoploops();
    crowdserver = nullptr;
    amb = AMBIENTSTATE{};
    iSNDleaveaudio();
    return 0;
}

int32_t SNDambientmixlevel() { return amb.mixed; }

int32_t SNDambientstate() { return amb.state; }

// After phase 0 or 1 the level alternates between phases 2 and 3, until an event puts it back to
// 0.
void SNDambientserver()
{
    if (amb.state != 2)
        return;
    if (amb.intensity < amb.targetintensity)
        amb.intensity = std::min(amb.intensity + 12, amb.targetintensity);
    else if (amb.intensity > amb.targetintensity)
        amb.intensity = std::max(amb.intensity - 12, amb.targetintensity);

    int64_t level = amb.level, target = amb.target, rate = amb.rate;
    switch (amb.phase) {
    case 0: // rising to an event's peak
        level += rate;
        if (level >= target) {
            level = target;
            target = lull();
            // The lull may be drawn at or above the peak. 65536 then keeps the rate positive, and
            // phase 1 goes straight to the lull on the next run.
            int64_t diff = level > target ? level - target : 65536;
            // The field is 16.16 with 33 runs to a unit: 655360, ten units, gives 330 runs. A fall
            // of 165 levels then moves half a level a run.
            int64_t divisor = std::max<int64_t>(int64_t(getle32(eventrec(amb.event) + 12)) * 33 / 65536, 1);
            rate = std::max<int64_t>(diff / divisor, 1);
            amb.phase = 1;
        }
        break;
    case 1: // falling to a lull
    case 3:
        level -= rate;
        if (level <= target) {
            level = target;
            target = swell();
            // Three time units pass per run: a rise of 100 levels in a time of 300 moves 65536,
            // one level, a run.
            rate = (target - level) * 3 / risetime();
            amb.phase = 2;
        }
        break;
    default: // rising to a swell
        level += rate;
        if (level >= target) {
            level = target;
            target = lull();
            rate = (level - target) * 3 / falltime();
            amb.phase = 3;
        }
        break;
    }
    amb.level = int32_t(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
    amb.target = int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
    amb.rate = int32_t(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX));

    // The weights add up to 512, so the shift by 9 gives a weighted mean. With 384 and 128, level
    // 200 and intensity 400 give 150 + 100 = 250.
    int32_t mixed = (((amb.level >> 16) * amb.envelopeweight) >> 9) + ((amb.intensity * amb.intensityweight) >> 9);
    // A peak above the level range would index past the tables.
    amb.mixed = std::clamp(mixed, 0, 511);
    for (int32_t i = 0; i < LOOPS; i++) {
        int32_t h = amb.handles[size_t(i)];
        if (h < 0)
            continue;
        int32_t v = std::clamp<int32_t>(amb.voltables[size_t(i)][amb.mixed], 0, 127);
        SNDvol(h, amb.volume * v / 127);
        SNDpitchbend(h, std::clamp<int32_t>(amb.pitchtables[size_t(i)][amb.mixed], 0, 127));
    }
}

// Leaves the server hooks alone; with the state cleared both servers return at once. Sounds
// already playing aren't stopped here.
void SNDseqreset()
{
    seq = SEQSTATE{};
    amb = AMBIENTSTATE{};
}

} // namespace kova
