/*
 * Checks and plays instrument patches in two binary layouts, a fixed table marked "PATl" and a
 * stream of tags marked "PT". A patch must be resolved first: that walks its splits, verifies that
 * their tables and sample data lie inside the given blocks, and sets a mark in the patch's own
 * bytes, without which playing is refused. Playing picks the split that fits the key and velocity,
 * brings either layout into a PLAYSPEC and a TIMBRESPEC, fills a channel and starts the mixer
 * voice. The formats and envelopes kept here are indexed by channel.
 */
#include "alib/cmn/sndpatch.h"

#include <algorithm>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndcard.h"
#include "alib/mix/mixer.h"
#include "lib/sys/bytes.h"

namespace kova {

// The format each channel was last started with, written by startvoice.
std::array<SNDFORMAT, 16> sndformats{};

namespace {

// The 16 header bytes end with the split table's offset at byte 12. A split is 40 bytes of
// settings followed by a 28-byte timbre.
constexpr int32_t OLDHEADER = 16, SPLITBYTES = 68;

// Each channel's envelope, copied out of the patch: the server reads it as
// whole words, and a patch's bytes need not be aligned.
std::array<std::array<int32_t, 2 * 256>, 16> envelopes{};
// Full level, never ending.
constexpr int32_t defaultenvelope[2] = {-1, 127};
// A stream voice starts with no data of its own: the stream hands it its
// first chunk at once.
alignas(8) const uint8_t streamstart[UNPACK_CHUNKHEADER] = {};

// The sum is taken in 64 bits, so offsets and lengths read from 32-bit fields cannot wrap around
// and pass. Zero bytes at the very end count as inside.
bool inside(int64_t at, int64_t bytes, int64_t size) { return at >= 0 && bytes >= 0 && at + bytes <= size; }

int32_t s32(uint32_t v) { return int32_t(v); }

// What a split and its timbre ask for, from either layout.
struct PLAYSPEC {
    // These tables are borrowed from the patch's header and passed on to the channel, so the patch
    // has to stay in memory while its sound plays. A null map leaves values as they are.
    const uint8_t* volmap = nullptr;
    const uint8_t* panmap = nullptr;
    const uint8_t* bendmap = nullptr;
    const uint8_t* envelope = nullptr; // little-endian pairs; null: the default
    int32_t envpoints = 1;
    uint8_t modebyte = 0, splitbyte = 0;
    int32_t patchvol = 127, patchpan = 64, pan = 64, cents = 0, bend = 64, bendrange = 0;
    uint32_t mask = 0xFFFF;
    int32_t priority = 0, voices = 1;
};

struct TIMBRESPEC {
    int32_t platform = 0;
    // These defaults stand when a tagged split leaves a setting out. -1 in the loop fields means
    // no loop.
    int32_t bits = 16, channels = 1, compression = 0, rate = 22050, length = 0, loopstart = -1, loopend = -1;
    int32_t quality = 0;
    int64_t offset = 0; // of the data in the sample block
    const uint8_t* data = nullptr;
};

// ---- tagged patches ------------------------------------------------------

struct TAGENTRY {
    // The value points into the patch and is not a copy. It is null for tags 253 to 255, which
    // have no length byte.
    int tag;
    const uint8_t* value;
    int64_t length;
};

// The entry at *at, moving *at past it; false when the bytes end first.
bool nexttag(const uint8_t* p, int32_t size, int32_t* at, TAGENTRY* e)
{
    if (*at >= size)
        return false;
    e->tag = p[*at];
    (*at)++;
    e->value = nullptr;
    e->length = 0;
    // Tags from 253 up are bare marks of one byte. The others carry a length, so the bytes 16, 2,
    // 1, 0 read as tag 16 with the two-byte value 256.
    if (e->tag >= 253)
        return true;
    if (*at >= size)
        return false;
    int64_t n = p[*at];
    (*at)++;
    // A length byte of 255 is an escape: the real length follows in four big-endian bytes.
    if (n == 255) {
        if (size - *at < 4)
            return false;
        n = getbe32(p + *at);
        *at += 4;
    }
    // Tested against the bytes that remain, before the position moves, so a huge length is refused
    // instead of overflowing the 32-bit position.
    if (n > size - *at)
        return false;
    e->value = p + *at;
    e->length = n;
    *at += int32_t(n);
    return true;
}

struct SPLITTAGS {
    // The settings, indexed by tag number.
    int32_t v[27];
    // True where the split gave the tag itself, so a default is not taken for an offset.
    bool has[27];
    // Where a four-byte value lies in the patch. Table offsets count from such a place, so the
    // address matters as well as the value.
    const uint8_t* slot[27];
};

void iSNDresettimbre(SPLITTAGS* s)
{
    // Listed by tag number: velocity 0 to 127 in tags 1 and 2, key 0 to 127 in tags 3 and 4, so a
    // split that names no range fits every note. Resetting at each split's end keeps one split's
    // settings out of the next.
    static constexpr int32_t defaults[27] = {1,   0, 127, 0, 127, -1, 0, 60, -1, 1, 0, 1, 64, 0,
                                             127, 0, 0,   0, 0,   0,  0, 0,  0,  0, 0, 0, 0};
    std::copy(defaults, defaults + 27, s->v);
    std::fill(s->has, s->has + 27, false);
    std::fill(s->slot, s->slot + 27, nullptr);
}

void storesplittag(SPLITTAGS* s, const TAGENTRY& e)
{
    // Unknown tags and odd lengths are passed over without an error.
    if (e.tag >= 27 || e.length < 1 || e.length > 4)
        return;
    // Shorter values are not sign-extended: a single byte 0xFF is 255, and a negative number needs
    // all four bytes. A repeated tag replaces the earlier value.
    s->v[e.tag] = s32(iSNDgetdata(e.value, int32_t(e.length)));
    s->has[e.tag] = true;
    if (e.length == 4)
        s->slot[e.tag] = e.value;
}

// The platform tags from *at to the split's end mark.
bool platformtags(const uint8_t* p, int32_t size, int32_t at, TIMBRESPEC* t)
{
    *t = TIMBRESPEC{};
    TAGENTRY e;
    // Succeeds only on reaching the end mark, 254 or 255. If the bytes run out first the result is
    // false, even though some settings may have been filled in by then.
    while (nexttag(p, size, &at, &e)) {
        if (e.tag == 254 || e.tag == 255)
            return true;
        if (e.tag < 128 || e.length < 1 || e.length > 4)
            continue;
        int32_t v = s32(iSNDgetdata(e.value, int32_t(e.length)));
        switch (e.tag) {
        case 129:
            t->bits = v;
            break;
        case 130:
            t->channels = v;
            break;
        case 131:
            t->compression = v;
            break;
        case 132:
            t->rate = v;
            break;
        case 133:
            t->length = v;
            break;
        case 134:
            t->loopstart = v;
            break;
        case 135:
            t->loopend = v;
            break;
        case 136:
            // Taken as unsigned, so an offset with the top bit set is a large position and not a
            // negative one.
            t->offset = uint32_t(v);
            break;
        case 145:
            t->quality = v;
            break;
        default:
            break;
        }
    }
    return false;
}

// A map or envelope the split names: its slot plus its offset, inside the
// patch. Null when the split has none; *bad when it points outside.
const uint8_t* slottable(const SNDPATCH* p, const SPLITTAGS& s, int offsettag, int slottag, int64_t bytes, bool* bad)
{
    // Both tags are needed, and the slot's value must have had four bytes. Only the slot's
    // position counts here, not what it holds.
    if (!s.slot[slottag] || !s.has[offsettag])
        return nullptr;
    // With the slot at byte 40 and an offset of 20 the table starts at byte 60, so a 128-byte map
    // needs a header of at least 188 bytes.
    int64_t at = (s.slot[slottag] - p->header) + int64_t(s32(uint32_t(s.v[offsettag])));
    // The flag is only ever raised, never cleared, so callers can look up several tables in a row
    // and test it once.
    if (!inside(at, bytes, p->headerbytes)) {
        *bad = true;
        return nullptr;
    }
    return p->header + at;
}

// The sample data of a resolved timbre, inside the sample block; *bad when
// it is not.
const uint8_t* sampledata(const uint8_t* base, int64_t size, int64_t offset, const TIMBRESPEC& t, int32_t mode,
                          bool* bad)
{
    // No sample bytes are needed for a stream or an empty sound, so a wild offset is no error
    // here. The pointer is held within the block all the same.
    if (mode == 2 || t.length <= 0)
        return base ? base + std::clamp<int64_t>(offset, 0, size) : nullptr;
    int64_t need = iSNDtimbrebytes(t.bits, t.channels, t.compression, t.length);
    if (need < 0)
        return nullptr; // refused when played
    // A sound that needs data but has no sample block fails in the same way as one that points
    // outside it.
    if (!base || !inside(offset, need, size)) {
        *bad = true;
        return nullptr;
    }
    return base + offset;
}

// The platform part's sample data: the tag-136 offset into the sample block.
void iSNDplatformresolve(const SNDPATCH* p, const TIMBRESPEC& t, int32_t mode, bool* bad)
{
    // Only the range check is wanted here, so the pointer is dropped; playing works it out again.
    sampledata(p->samples, p->samplebytes, t.offset, t, mode, bad);
}

// ---- the fixed layout ----------------------------------------------------

// The split table, inside the patch; null when it is not.
const uint8_t* splittable(const SNDPATCH* p)
{
    int32_t count = p->header[7];
    // The offset counts from its own field at byte 12. An offset of 4 puts the table right behind
    // the header, and two splits then need 12 + 4 + 136 = 152 bytes.
    int64_t at = 12 + int64_t(s32(getle32(p->header + 12)));
    if (!inside(at, int64_t(count) * SPLITBYTES, p->headerbytes))
        return nullptr;
    return p->header + at;
}

// A split's map or envelope: offset from its own field, 0 for none.
const uint8_t* splitfield(const SNDPATCH* p, const uint8_t* field, int64_t bytes, bool* bad)
{
    // The field is read without a check of its own, so the split must come from a table that
    // splittable has accepted.
    int32_t off = s32(getle32(field));
    if (off == 0)
        return nullptr;
    int64_t at = (field - p->header) + off;
    if (!inside(at, bytes, p->headerbytes)) {
        *bad = true;
        return nullptr;
    }
    return p->header + at;
}

// Reads 24 bytes of the timbre; the data offset in the last four is left to timbredata. The offset
// and data members of the result are not touched.
void readtimbre(const uint8_t* t, TIMBRESPEC* out)
{
    out->bits = t[5];
    out->channels = t[6];
    out->compression = t[7];
    out->rate = int32_t(getle16(t + 10));
    out->length = s32(getle32(t + 12));
    out->loopstart = s32(getle32(t + 16));
    out->loopend = s32(getle32(t + 20));
    out->quality = 0;
}

// The timbre's data: in the sample block, or from its own field without one.
const uint8_t* timbredata(const SNDPATCH* p, const uint8_t* t, int32_t mode, bool* bad)
{
    TIMBRESPEC spec;
    readtimbre(t, &spec);
    int64_t off = s32(getle32(t + 24));
    // The base of the offset depends on the patch: the start of the sample block if there is one,
    // else the offset's own field at byte 24 of the timbre, with the header as the limit.
    if (p->samples)
        return sampledata(p->samples, p->samplebytes, off, spec, mode, bad);
    return sampledata(p->header, p->headerbytes, (t + 24 - p->header) + off, spec, mode, bad);
}

// Uses the same lookup as playing, so both accept the same ranges. The timbre's signature and
// version are not looked at until it is played.
int32_t iSNDresolvetimbre(const SNDPATCH* p, const uint8_t* split, int32_t mode)
{
    bool bad = false;
    timbredata(p, split + 40, mode, &bad);
    return bad ? -7 : 0;
}

// ---- starting the sound --------------------------------------------------

// The mixer voice, from a timbre's settings.
int32_t startvoice(const TIMBRESPEC& t, int32_t mode, int32_t channel, int32_t pan, int32_t volume, int32_t bend,
                   int32_t bendrange, int32_t cents)
{
    // The mixer knows four sample layouts, 8 or 16 bits in mono or stereo. Anything else ends with
    // -7 before the channel's record is changed here.
    int32_t format;
    if (t.bits == 16 && t.channels == 1)
        format = 4;
    else if (t.bits == 16 && t.channels == 2)
        format = 8;
    else if (t.bits == 8 && t.channels == 1)
        format = 1;
    else if (t.bits == 8 && t.channels == 2)
        format = 2;
    else
        return -7;
    // Any negative loop end is brought to -1, the mark for no loop.
    int32_t length = t.length, loopstart = t.loopstart, loopend = std::max(t.loopend, -1);
    const uint8_t* data = t.data;
    if (mode == 2) {
        length = 0;
        loopstart = loopend = -1;
        data = streamstart;
    } else if (length <= 0 || !data) {
        // Nothing to play: a loop over no frames would never end.
        length = 0;
        loopstart = loopend = -1;
    }
    SNDFORMAT& f = sndformats[size_t(channel)];
    // The rate is cut to 16 bits here, in the channel and in the step alike, so the three agree:
    // 70000 becomes 4464 in each.
    f.samplerate = uint16_t(t.rate);
    f.bits = uint8_t(t.bits);
    f.channels = uint8_t(t.channels);
    f.compression = t.compression;
    f.length = length;
    SNDCHANNEL& ch = sndchannels[size_t(channel)];
    // iSNDtimeremaining and iSNDpitchbend work from this rate later, so it must be the one the
    // step below is made from.
    ch.samplerate = uint16_t(t.rate);
    ch.sampleframes = length;
    int32_t c = iSNDcalcbendincents(bend, bendrange, cents);
    uint32_t step = iSNDcalcincrement(uint16_t(t.rate), outputrate, c);
    int32_t left, right;
    iSNDpvtolrv(pan, volume, &left, &right);
    int32_t quality = t.quality;
    // A quality set through SNDresamplequality overrides the timbre's own.
    if (gresamplequality >= 0)
        quality = gresamplequality;
    return iSNDmixstart(channel, format, t.compression, mode == 2 ? 2 : 1, data, length, loopstart, loopend, left,
                        right, step, quality);
}

int32_t iSNDplaytimbre(const uint8_t* timbre, const uint8_t* data, int32_t mode, int32_t channel, int32_t pan,
                       int32_t volume, int32_t bend, int32_t bendrange, int32_t cents)
{
    // These two checks can fail on a patch that resolved without error, so the caller must be
    // ready to give its channel back.
    if (std::memcmp(timbre, "TMpl", 4) != 0)
        return -7;
    if (timbre[4] != 0)
        return -11;
    TIMBRESPEC t;
    readtimbre(timbre, &t);
    t.data = data;
    return startvoice(t, mode, channel, pan, volume, bend, bendrange, cents);
}

int32_t iSNDplatformplay(int32_t platform, const TIMBRESPEC& tags, int32_t mode, int32_t channel, int32_t pan,
                         int32_t volume, int32_t bend, int32_t bendrange, int32_t cents)
{
    if (platform != 0)
        return -7;
    return startvoice(tags, mode, channel, pan, volume, bend, bendrange, cents);
}

// Allocates the channels and fills the first one's record; the channel, or
// a negative code (nothing allocated).
int32_t fillchannel(const PLAYSPEC& s, int32_t bank, int32_t volume, int32_t* handle)
{
    int32_t c = iSNDallocchan(s.mask, s.voices, s.priority, handle);
    if (c < 0)
        return c;
    SNDCHANNEL& ch = sndchannels[size_t(c)];
    ch.volmap = s.volmap;
    ch.panmap = s.panmap;
    ch.bendmap = s.bendmap;
    ch.patchbyte = s.modebyte;
    ch.rampinc = 0;
    // Volumes are held as 16.16 fixed point. Level and target are equal and the increment is 0, so
    // the sound starts with no ramp under way.
    ch.rampvol = volume << 16;
    ch.ramptarget = volume << 16;
    ch.patchvol = uint8_t(s.patchvol);
    ch.patchpan = uint8_t(s.patchpan);
    ch.pan = uint8_t(s.pan);
    // The fixed layout can add up to more cents than 16 bits hold; without the clamp a large
    // positive detune would turn negative.
    ch.detune = int16_t(std::clamp(s.cents, -32768, 32767));
    ch.bendrange = uint8_t(s.bendrange);
    ch.bend = uint8_t(s.bend);
    // Sixteen rows of 512 words hold 256 pairs each, so the clamp keeps the copy below inside this
    // channel's row.
    int32_t points = std::clamp(s.envpoints, 1, 256);
    std::array<int32_t, 512>& env = envelopes[size_t(c)];
    if (s.envelope) {
        // Each point is a pair of little-endian words, first the ticks it lasts and then its
        // level.
        for (int32_t i = 0; i < 2 * points; i++)
            env[size_t(i)] = s32(getle32(s.envelope + 4 * i));
    } else {
        points = 1;
        env[0] = defaultenvelope[0];
        env[1] = defaultenvelope[1];
    }
    // The first point holds from the start; the server goes on with the
    // second when its ticks are out.
    ch.envelope = env.data();
    // The field is a single byte, in which 256 would become 0.
    ch.envpoints = uint8_t(std::min(points, 255));
    ch.envpoint = 1;
    // The default envelope's -1 becomes 0xFFFFFFFF ticks here.
    ch.envticks = uint32_t(env[0]);
    ch.envlevel = std::clamp(env[1], 0, 127) << 16;
    ch.envinc = 0;
    ch.patchbyte2 = s.splitbyte;
    ch.owner = uint8_t(bank);
    // Comes last, when the volumes, map and envelope level are in place. Both play functions read
    // the channel's effvol as soon as this function returns.
    iSNDcalcvol(c);
    return c;
}

// The value must already be 0 to 127, since a map has 128 entries. Entries are signed bytes: 200
// reads as -56 and is raised to 0.
int32_t mapped(const uint8_t* map, int32_t v) { return map ? std::clamp<int32_t>(int8_t(map[v]), 0, 127) : v; }

int32_t iSNDplayoldpatch(const SNDPATCH* p, int32_t bank, int32_t key, int32_t velocity, int32_t channel, int32_t pan,
                         int32_t volume, int32_t bend)
{
    const uint8_t* h = p->header;
    if (p->headerbytes < OLDHEADER || std::memcmp(h, "PATl", 4) != 0)
        return -7;
    // Byte 4 is the mark that iSNDresolveoldpatch sets; a patch without it gives -11.
    if (h[4] != 1)
        return -11;
    if (velocity < 0 || velocity > 127 || key < 0 || key > 127)
        return -8;
    const uint8_t* table = splittable(p);
    if (!table)
        return -7;
    const uint8_t* sp = nullptr;
    // The first split that fits wins, so where ranges overlap the order in the table decides. All
    // four bounds are inclusive.
    for (int32_t i = 0; i < h[7] && !sp; i++) {
        const uint8_t* s = table + i * SPLITBYTES;
        if (velocity >= s[0] && velocity <= s[1] && key >= s[2] && key <= s[3])
            sp = s;
    }
    if (!sp)
        return -1;
    if (volume < 0 || volume > 127 || pan < 0 || pan > 127)
        return -8;
    bool bad = false;
    PLAYSPEC s;
    s.volmap = splitfield(p, sp + 24, 128, &bad);
    s.panmap = splitfield(p, sp + 28, 128, &bad);
    s.bendmap = splitfield(p, sp + 32, 128, &bad);
    // A count of zero is read as one point, the same as when resolving, so both check the same
    // number of bytes.
    s.envpoints = std::max<int32_t>(sp[10], 1);
    s.envelope = splitfield(p, sp + 36, int64_t(s.envpoints) * 8, &bad);
    const uint8_t* data = timbredata(p, sp + 40, h[6], &bad);
    if (bad)
        return -7;
    // Pans are centred on 64, so adding two of them takes one 64 away: 64 from the patch and 80
    // from the split give 80. The caller's pan is added likewise below, and 32 there moves it to
    // 48.
    int32_t patchpan = h[10] + sp[16] - 64;
    if (sp[17])
        patchpan += randrange(sp[17]);
    s.patchpan = std::clamp(patchpan, 0, 127);
    s.pan = mapped(s.panmap, std::clamp(s.patchpan + pan - 64, 0, 127));
    // A negative bend asks for the split's own starting bend.
    s.bend = bend < 0 ? sp[12] & 127 : std::min(bend, 127);
    // Each key away from the split's base key is 100 cents. With base key 60, key 72 adds 1200,
    // one octave up.
    int32_t cents = int16_t(getle16(h + 8)) + int16_t(getle16(sp + 20)) - (sp[9] - key) * 100;
    if (int32_t range = int16_t(getle16(sp + 22)))
        cents += randrange(range);
    s.cents = cents;
    s.bend = mapped(s.bendmap, s.bend);
    s.bendrange = sp[13];
    // A channel named by the caller becomes a mask of one bit with priority 101. Otherwise the
    // split says which channels may be used and how important it is.
    if (channel >= 0) {
        s.mask = 1u << (channel & 15);
        s.priority = 101;
    } else {
        s.mask = getle32(sp + 4) & 0xFFFF;
        s.priority = sp[8];
    }
    s.voices = sp[15];
    s.modebyte = h[6];
    s.splitbyte = sp[11];
    // Split and patch volume are multiplied on a scale of 127, a random part is added, and the
    // velocity scales the clamped result: 100 at velocity 64 gives 100 * 64 / 127 = 50.
    int32_t v = std::clamp(sp[18] * h[11] / 127 + (sp[19] ? randrange(sp[19]) : 0), 0, 127);
    s.patchvol = v * velocity / 127;
    // Allocation, channel record and voice start belong in one enter and leave pair. There is no
    // return in between; errors travel in the handle, so the leave is always reached.
    iSNDenteraudio();
    int32_t handle = -1;
    int32_t c = fillchannel(s, bank, volume, &handle);
    if (c >= 0) {
        int32_t r = iSNDplaytimbre(sp + 40, data, h[6], c, s.pan, sndchannels[size_t(c)].effvol, s.bend, s.bendrange,
                                   s.cents);
        // If the voice does not start, the channel is given back and the error code takes the
        // place of the handle.
        if (r < 0) {
            iSNDfreechan(c);
            handle = r;
        }
    } else {
        handle = c;
    }
    iSNDleaveaudio();
    return handle;
}

int32_t iSNDplaytaggedpatch(const SNDPATCH* p, int32_t bank, int32_t key, int32_t velocity, int32_t channel,
                            int32_t pan, int32_t volume, int32_t bend)
{
    const uint8_t* h = p->header;
    if (p->headerbytes < 4 || h[0] != 'P' || h[1] != 'T')
        return -7;
    // Unresolved offsets were never checked: refuse them as unresolved.
    if (!(h[3] & 1))
        return -11;
    if (velocity < 0 || velocity > 127 || key < 0 || key > 127)
        return -8;
    SPLITTAGS s;
    iSNDresettimbre(&s);
    int32_t at = 4, platform = -1;
    bool found = false;
    TAGENTRY e;
    while (!found && nexttag(h, p->headerbytes, &at, &e)) {
        if (e.tag == 253) {
            // Remembers where the platform tags begin. They are read in a second pass, once the
            // split is known to fit; this loop steps over them to find the end mark.
            platform = at;
        } else if (e.tag == 254 || e.tag == 255) {
            // Tested only at the end mark, because the range tags may stand anywhere within the
            // split.
            bool match = velocity >= s.v[1] && velocity <= s.v[2] && key >= s.v[3] && key <= s.v[4];
            if (match) {
                found = true;
            } else if (e.tag == 255) {
                // 255 closes the last split, so nothing fits this note. A stream that breaks off
                // without it gives -7 instead.
                return -1;
            } else {
                iSNDresettimbre(&s);
                platform = -1;
            }
        } else {
            storesplittag(&s, e);
        }
    }
    if (!found)
        return -7;
    if (volume < 0 || volume > 127 || pan < 0 || pan > 127)
        return -8;
    TIMBRESPEC t;
    // A split without a platform part keeps the defaults, whose length of 0 starts a voice with
    // nothing to play.
    if (platform >= 0) {
        if (!platformtags(h, p->headerbytes, platform, &t))
            return -7;
    }
    bool bad = false;
    t.data = sampledata(p->samples, p->samplebytes, t.offset, t, s.v[0], &bad);
    PLAYSPEC ps;
    ps.volmap = slottable(p, s, 18, 20, 128, &bad);
    ps.panmap = slottable(p, s, 21, 22, 128, &bad);
    ps.bendmap = slottable(p, s, 23, 24, 128, &bad);
    ps.envpoints = std::max(s.v[9], 1);
    ps.envelope = slottable(p, s, 25, 26, int64_t(ps.envpoints) * 8, &bad);
    if (bad || s.v[9] > 255)
        return -7;
    // Tag values are 32-bit: work them out wide and hold them in range.
    int32_t patchpan = int32_t(std::clamp<int64_t>(int64_t(s.v[12]) + randrange(s.v[13]), 0, 127));
    ps.patchpan = patchpan;
    ps.pan = mapped(ps.panmap, std::clamp(patchpan + pan - 64, 0, 127));
    // A tagged split has no starting bend of its own, so a negative bend means the centre, 64.
    ps.bend = mapped(ps.bendmap, bend < 0 ? 64 : std::min(bend, 127));
    ps.cents = int32_t(
        std::clamp<int64_t>(int64_t(s.v[16]) - (int64_t(s.v[7]) - key) * 100 + randrange(s.v[17]), -32768, 32767));
    ps.bendrange = s.v[10] & 255;
    if (channel >= 0) {
        ps.mask = 1u << (channel & 15);
        ps.priority = 101;
    } else {
        ps.mask = uint32_t(s.v[5]) & 0xFFFF;
        ps.priority = s.v[6] & 255;
    }
    ps.voices = s.v[11];
    ps.modebyte = uint8_t(s.v[0]);
    ps.splitbyte = uint8_t(s.v[8]);
    ps.patchvol = int32_t(std::clamp<int64_t>(int64_t(s.v[14]) + randrange(s.v[15]), 0, 127)) * velocity / 127;
    iSNDenteraudio();
    int32_t handle = -1;
    int32_t c = fillchannel(ps, bank, volume, &handle);
    if (c >= 0) {
        int32_t r = iSNDplatformplay(h[2], t, s.v[0], c, ps.pan, sndchannels[size_t(c)].effvol, ps.bend, ps.bendrange,
                                     ps.cents);
        if (r < 0) {
            iSNDfreechan(c);
            handle = r;
        }
    } else {
        handle = c;
    }
    iSNDleaveaudio();
    return handle;
}

} // namespace

// The bytes that many frames take up, or -1 for a combination that is not supported. The data
// range checks rely on this number, so a new coding has to be added here too.
int64_t iSNDtimbrebytes(int32_t bits, int32_t channels, int32_t compression, int64_t length)
{
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || length < 0)
        return -1;
    switch (compression) {
    case 0:
        return length * (bits / 8) * channels;
    case 2:
        // Four bits a sample: in mono two frames share a byte, rounded up, so 11025 frames take
        // 5513 bytes. In stereo each frame fills one byte.
        return bits == 16 ? (channels == 1 ? (length + 1) / 2 : length) : -1;
    case 7:
        // Whole blocks of 15 bytes for 28 samples, for each channel: 11025 mono frames need 394
        // blocks, or 5910 bytes.
        return bits == 16 ? (length + 27) / 28 * 15 * channels : -1;
    default:
        return -1;
    }
}

uint32_t iSNDgetdata(const uint8_t* bytes, int32_t length)
{
    // The first byte is the highest, so 1, 0 gives 256. Bytes after the fourth are ignored, and a
    // length of zero gives 0.
    uint32_t v = 0;
    for (int32_t i = 0; i < length && i < 4; i++)
        v = v << 8 | bytes[i];
    return v;
}

// Describes the first split only, and does not need the patch to be resolved. The format is
// written only on success.
int32_t iSNDpatchformat(const SNDPATCH* patch, SNDFORMAT* format)
{
    if (!patch || !patch->header || patch->headerbytes < 4)
        return -7;
    const uint8_t* h = patch->header;
    TIMBRESPEC t;
    if (std::memcmp(h, "PATl", 4) == 0) {
        const uint8_t* table = patch->headerbytes >= OLDHEADER ? splittable(patch) : nullptr;
        if (!table || h[7] == 0)
            return -7;
        readtimbre(table + 40, &t);
    } else if (h[0] == 'P' && h[1] == 'T') {
        int32_t at = 4;
        // Given a value because the test after the loop reads the tag even if no entry could be
        // read.
        TAGENTRY e{0, nullptr, 0};
        bool found = false;
        while (!found && nexttag(h, patch->headerbytes, &at, &e)) {
            if (e.tag == 253)
                found = true;
            else if (e.tag == 254 || e.tag == 255)
                break;
        }
        // With a platform part, its tags must run to an end mark. Without one, the search must
        // have stopped at an end mark and not at the end of the bytes.
        if (found ? !platformtags(h, patch->headerbytes, at, &t) : e.tag != 254 && e.tag != 255)
            return -7;
        if (!found)
            t = TIMBRESPEC{};
    } else {
        return -7;
    }
    format->samplerate = uint16_t(t.rate);
    format->bits = uint8_t(t.bits);
    format->channels = uint8_t(t.channels);
    format->compression = t.compression;
    format->length = t.length;
    return 0;
}

int32_t iSNDresolvepatch(SNDPATCH* patch)
{
    if (!patch || !patch->header || patch->headerbytes < 4)
        return -1;
    if (std::memcmp(patch->header, "PATl", 4) == 0)
        return iSNDresolveoldpatch(patch);
    if (patch->header[0] == 'P' && patch->header[1] == 'T')
        return iSNDresolvetaggedpatch(patch);
    return -1;
}

int32_t iSNDresolveoldpatch(SNDPATCH* p)
{
    if (p->headerbytes < OLDHEADER)
        return -7;
    uint8_t* h = p->header;
    // A patch that already has the mark gives -1, so resolving twice is reported and not repeated.
    if (h[4])
        return -1;
    const uint8_t* table = splittable(p);
    if (!table)
        return -7;
    for (int32_t i = 0; i < h[7]; i++) {
        const uint8_t* sp = table + i * SPLITBYTES;
        bool bad = false;
        splitfield(p, sp + 24, 128, &bad);
        splitfield(p, sp + 28, 128, &bad);
        splitfield(p, sp + 32, 128, &bad);
        splitfield(p, sp + 36, int64_t(std::max<int32_t>(sp[10], 1)) * 8, &bad);
        if (bad)
            return -7;
        // Splits done so far hold nothing to release on this platform.
        if (int32_t r = iSNDresolvetimbre(p, sp, h[6]); r < 0)
            return r;
    }
    // Set only when all splits have passed. Nothing else in the patch is written, so a refused one
    // is left as it was.
    h[4] = 1;
    return 0;
}

int32_t iSNDresolvetaggedpatch(SNDPATCH* p)
{
    uint8_t* h = p->header;
    if (h[3] & 1)
        return -1;
    SPLITTAGS s;
    iSNDresettimbre(&s);
    int32_t at = 4, platform = -1;
    TAGENTRY e;
    while (nexttag(h, p->headerbytes, &at, &e)) {
        if (e.tag == 253) {
            platform = at;
            continue;
        }
        // Tags from the platform part come through here as well; storesplittag drops those
        // numbered 27 and up.
        if (e.tag < 254) {
            storesplittag(&s, e);
            continue;
        }
        // The split's end: its tables and its sample data must lie inside.
        bool bad = s.v[9] > 255 || s.v[9] < 0;
        // Each pair names the offset tag first and the slot tag second. The flag starts out raised
        // if the envelope count is outside 0 to 255, since the channel keeps that count in a byte.
        slottable(p, s, 18, 20, 128, &bad);
        slottable(p, s, 21, 22, 128, &bad);
        slottable(p, s, 23, 24, 128, &bad);
        slottable(p, s, 25, 26, int64_t(std::max(s.v[9], 1)) * 8, &bad);
        TIMBRESPEC t;
        if (platform >= 0 && !platformtags(h, p->headerbytes, platform, &t))
            return -7;
        iSNDplatformresolve(p, t, s.v[0], &bad);
        if (bad)
            return -7;
        // Only the last split's end sets the mark, so a patch that is cut short after some good
        // splits stays unresolved.
        if (e.tag == 255) {
            h[3] |= 1;
            return 0;
        }
        iSNDresettimbre(&s);
        platform = -1;
    }
    return -7;
}

int32_t iSNDremovetaggedpatch(SNDPATCH* patch)
{
    // Clears just the resolved bit and keeps the others, so the patch can be resolved again, for
    // instance with other samples.
    patch->header[3] &= uint8_t(~1u);
    return 0;
}

int32_t iSNDremoveoldpatch(SNDPATCH*) { return 0; }

int32_t iSNDplaypatch(const SNDPATCH* patch, int32_t bank, int32_t key, int32_t velocity, int32_t channel, int32_t pan,
                      int32_t volume, int32_t bend)
{
    if (!patch || !patch->header || patch->headerbytes < 4)
        return -8;
    // Any negative key or velocity takes the default, but pan and volume only do so for exactly
    // -1; other negative values are refused with -8 further on. A negative channel leaves the
    // choice to the allocator.
    key = key < 0 ? 60 : key;
    velocity = velocity < 0 ? 127 : velocity;
    pan = pan == -1 ? 64 : pan;
    volume = volume == -1 ? 127 : volume;
    if (channel > 15)
        return -8;
    if (std::memcmp(patch->header, "PATl", 4) == 0)
        return iSNDplayoldpatch(patch, bank, key, velocity, channel, pan, volume, bend);
    if (patch->header[0] == 'P' && patch->header[1] == 'T')
        return iSNDplaytaggedpatch(patch, bank, key, velocity, channel, pan, volume, bend);
    return -7;
}

// Channels hold pointers into the envelopes, so a sound still playing would read zeros from here
// on.
void SNDpatchreset()
{
    sndformats = {};
    envelopes = {};
}

} // namespace kova
