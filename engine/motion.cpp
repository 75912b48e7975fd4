/*
 * Plays keyframed bone motions for figures in integer arithmetic: it checks a motion file's bytes,
 * steps each figure's list of playing states by one shared clock, and samples the current frames
 * into bone poses. A file must be made current and MOTION_initpool called before motions can play,
 * because states come from a fixed pool and point into the file's records. A blend puts the new
 * motion at the head of the list and marks the old head as fading; from then on the head's steps
 * move both. Root, pose and pack read that list without changing it.
 */
#include "engine/motion.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "lib/gfx/trig.h"
#include "lib/gfx/vecmat.h"
#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"

namespace kova {

MOTIONPOOL motionpool;
MOTIONREQ motionrequest;

namespace {

constexpr const char* MODULE = "match\\motion";

// The module's state; the reset puts it back as a whole.
struct MOTIONSTATE {
    // The pool never grows: one block of states serves every figure.
    std::array<MOSTATE, MOTION_POOLSIZE> mostates;
    MOTIONFILE currentfile;
};
MOTIONSTATE st;

int32_t s16(const uint8_t* p) { return int16_t(getle16(p)); }
// a x t for a 16.16 t, truncated toward zero as a float product would be.
int32_t scale(int32_t a, int32_t t) { return int32_t(int64_t(a) * t / MOTION_ONE); }

int32_t rotationbytes(const MOTIONREC* m, const uint8_t* frame)
{
    return m->bones * ((frame[0] & FRAME_POOLED) ? 2 : 8);
}

bool fail(const char** error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

MOSTATE* allocstate()
{
    MOSTATE* s = motionpool.freelist;
    if (!s)
        return nullptr;
    // The link must be read before the state is cleared below, as next serves the free list while
    // a state is unused.
    motionpool.freelist = s->next;
    motionpool.freecount -= 1;
    *s = MOSTATE{};
    return s;
}

void freestate(MOSTATE* s)
{
    *s = MOSTATE{};
    s->next = motionpool.freelist;
    motionpool.freelist = s;
    motionpool.freecount += 1;
}

void unlink(MOSTATE** list, MOSTATE* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else if (*list == s)
        *list = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->next = s->prev = nullptr;
}

MOSTATE* partnerof(const MOSTATE* s) { return s->next && (s->next->blendflags & BLEND_FADING) ? s->next : nullptr; }

// Returns the fading states directly behind s to the pool and gives s full weight; partnerof looks
// at s->next afresh each turn, since unlink has just changed it.
void endblend(MOSTATE** list, MOSTATE* s)
{
    if (!(s->blendflags & BLEND_HASPARTNER))
        return;
    s->blendflags &= uint8_t(~(BLEND_HASPARTNER | BLEND_RAMPS));
    s->weight = MOTION_ONE;
    while (MOSTATE* p = partnerof(s)) {
        unlink(list, p);
        freestate(p);
    }
}

void setframe(MOSTATE* s, int32_t frame)
{
    s->frame = frame;
    s->framedata = s->motion->frameptr[frame];
}

void initstate(MOSTATE* s, const MOTIONREQ* r, int32_t startframe)
{
    const MOTIONREC* m = r->motion;
    s->motion = m;
    s->setid = r->setid;
    s->owner = r->owner;
    if (startframe < 0 || startframe >= m->frames)
        startframe = 0;
    setframe(s, startframe);
    s->callback = r->callback;
    s->loops = 0;
    // The rate is a 16.16 factor on the duration, so a smaller one plays faster: 100 at rate
    // 0x8000 gives 50.
    int32_t d = int32_t((int64_t(m->frameduration) * r->rate) >> 16);
    // A frame shorter than one clock unit would never let the clock catch up.
    s->duration = d < 1 ? 1 : d;
    s->invduration = MOTION_ONE / s->duration;
    s->playflags = uint8_t(r->flags);
    // Whether a state has a partner is a fact of the list and not of the request, so that bit is
    // kept from the state and masked out of the flags' second byte.
    s->blendflags = uint8_t(((r->flags >> 8) & ~BLEND_HASPARTNER) | (s->blendflags & BLEND_HASPARTNER));
    s->angle = r->angle - ((r->flags & REQ_FROMFACING) ? m->firstfacing : 0);
}

void readrotation(const MOTIONFILE* file, const uint8_t* frame, int32_t bone, int32_t q[4])
{
    const uint8_t* p;
    if (frame[0] & FRAME_POOLED)
        p = file->rotations + 8 * getle16(frame + 10 + 2 * bone);
    else
        p = frame + 10 + 8 * bone;
    // The file's components are 2.14 and poses are 16.16, so 16384 becomes 65536. The shift is
    // done unsigned because the component can be negative.
    for (int k = 0; k < 4; ++k)
        q[k] = int32_t(uint32_t(s16(p + 2 * k)) << 2);
}

void samplebone(const MOTIONFILE* file, const uint8_t* frame, int32_t bone, BONEPOSE* out)
{
    int32_t q[4];
    readrotation(file, frame, bone, q);
    out->qx = q[0], out->qy = q[1], out->qz = q[2], out->qw = q[3];
    const uint8_t* b = file->bonetable + 32 * bone;
    out->x = int32_t(getle32(b + 16));
    // Bone offsets are fixed in the table; the root's height alone comes from the frame.
    out->y = bone == 0 ? MOTION_frameheight(frame) : int32_t(getle32(b + 20));
    out->z = int32_t(getle32(b + 24));
    out->spare = 0;
}

void mixbone(BONEPOSE* a, const BONEPOSE& b, int32_t bone, int32_t t)
{
    // The other offsets come from the same table in both poses, so only the root's height needs
    // mixing: 100 towards 140 at t 0x4000 gives 110.
    if (bone == 0)
        a->y += scale(b.y - a->y, t);
    const int32_t qa[4] = {a->qx, a->qy, a->qz, a->qw};
    const int32_t qb[4] = {b.qx, b.qy, b.qz, b.qw};
    int32_t r[4];
    MOTION_mixquat(qa, qb, t, r);
    MOTION_normalise(r);
    a->qx = r[0], a->qy = r[1], a->qz = r[2], a->qw = r[3];
}

void sampleat(const MOTIONFILE* file, const MOTIONREC* m, int32_t frame, BONEPOSE* bones)
{
    if (frame < 0 || frame >= m->frames)
        frame = 0;
    for (int32_t b = 0; b < m->bones; ++b)
        samplebone(file, m->frameptr[frame], b, &bones[b]);
}

} // namespace

// Lists that figures still hold would point at blanked states, so they must be dropped too, and
// MOTION_initpool has to run before a state can be had again.
void MOTION_reset()
{
    st = {};
    motionpool = {};
}

// Records and frames keep pointers into bytes, so the caller must keep it alive as long as out. On
// failure out may be partly filled, and only the false return tells.
bool MOTION_parse(const uint8_t* bytes, int32_t size, MOTIONFILE* out, const char** error)
{
    *out = MOTIONFILE{};
    if (!bytes || size < 36)
        return fail(error, "header cut short");
    auto offset = [&](int at, uint32_t need, uint32_t* v) {
        *v = getle32(bytes + at);
        return *v <= uint32_t(size) && uint32_t(size) - *v >= need;
    };
    uint32_t reloc = getle32(bytes);
    // The list is only checked, nothing is patched: offsets stay relative to the file's start and
    // are turned into pointers below.
    if (reloc != 0) {
        // Each entry names a word of the file; the list ends with a 0 word.
        for (uint32_t at = reloc;; at += 4) {
            if (at > uint32_t(size) - 4)
                return fail(error, "relocation list runs past the end");
            uint32_t word = getle32(bytes + at);
            if (word == 0)
                break;
            if (word > uint32_t(size) - 4)
                return fail(error, "relocation outside the file");
        }
    }
    uint32_t bonetable, table, pool;
    if (!offset(16, 0, &bonetable))
        return fail(error, "bone table outside the file");
    if (!offset(32, 0, &pool))
        return fail(error, "rotation pool outside the file");
    uint32_t count = getle32(bytes + 20);
    // The limit on count is tested first, so count * 32 stays at 2097120 or less, and each index
    // fits the 16 bits it is stored in.
    if (count > 65535 || !offset(24, count * 32, &table))
        return fail(error, "motion table outside the file");
    out->base = bytes;
    out->size = size;
    out->bonetable = bytes + bonetable;
    out->bonecount = int32_t((uint32_t(size) - bonetable) / 32);
    out->rotations = bytes + pool;
    out->rotationcount = int32_t((uint32_t(size) - pool) / 8);
    out->motions.resize(count);
    // Frames are collected first; pointers into the vector are set after.
    std::vector<uint32_t> firstindex(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes + table + 32 * i;
        MOTIONREC& m = out->motions[i];
        std::memcpy(m.name, r, 8);
        uint32_t first = getle32(r + 8);
        m.bones = r[12];
        m.frames = r[13];
        m.flags = r[14];
        m.spare15 = r[15];
        m.frameduration = uint16_t(getle16(r + 16));
        m.index = uint16_t(i);
        m.firstcontact = int16_t(getle16(r + 20));
        m.kickframe = int16_t(getle16(r + 22));
        m.firstfacing = int16_t(getle16(r + 24));
        m.spare26 = int16_t(getle16(r + 26));
        m.speed = int32_t(getle32(r + 28));
        // Sampling does no such test itself: MOTION_BONES sizes the scratch pose in MOTION_unpack,
        // and bonecount is how many table entries fit in the file.
        if (m.bones < 1 || m.bones > MOTION_BONES || m.bones > out->bonecount)
            return fail(error, "bad bone count");
        if (m.frames < 1)
            return fail(error, "motion without frames");
        if (m.frameduration < 1)
            return fail(error, "frame duration 0");
        if (first >= uint32_t(size))
            return fail(error, "first frame outside the file");
        m.firstframe = bytes + first;
        firstindex[i] = uint32_t(out->frames.size());
        uint32_t at = first;
        for (int f = 0; f < m.frames; ++f) {
            if (at > uint32_t(size) || uint32_t(size) - at < 10)
                return fail(error, "frame outside the file");
            const uint8_t* fr = bytes + at;
            // Ten bytes of header, the rotations and 6 bytes for a contact point: a pooled frame
            // of 20 bones with a contact needs 10 + 40 + 6 = 56. The length in byte 1 may be
            // larger, and the walk goes by it.
            uint32_t need = 10 + uint32_t(rotationbytes(&m, fr)) + ((fr[0] & FRAME_CONTACT) ? 6 : 0);
            if (fr[1] < need || uint32_t(size) - at < fr[1])
                return fail(error, "frame record too short");
            if (fr[0] & FRAME_POOLED)
                for (int b = 0; b < m.bones; ++b)
                    if (int32_t(getle16(fr + 10 + 2 * b)) >= out->rotationcount)
                        return fail(error, "rotation index outside the pool");
            out->frames.push_back(fr);
            at += fr[1];
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        out->motions[i].frameptr = out->frames.data() + firstindex[i];
    return true;
}

void MOTION_initpool(int32_t count, int32_t)
{
    if (count < 1 || count > MOTION_POOLSIZE)
        count = MOTION_POOLSIZE;
    motionpool.states = st.mostates.data();
    motionpool.count = count;
    motionpool.freecount = 0;
    motionpool.freelist = nullptr;
    for (int32_t i = count - 1; i >= 0; --i)
        freestate(&st.mostates[size_t(i)]);
    motionpool.clock = 0;
}

void MOTION_freepool()
{
    motionpool.file = nullptr;
    motionpool.bonetable = nullptr;
    motionpool.rotations = nullptr;
    motionpool.freelist = nullptr;
    motionpool.freecount = 0;
    motionpool.count = 0;
    motionpool.states = nullptr;
    st.mostates = {};
    st.currentfile = MOTIONFILE{};
}

namespace {

// Parses straight into the current file, replacing the motion records, so no figure may go on
// playing a state whose motion points at the old ones.
void makecurrent(const uint8_t* bytes, int32_t size, const char* name)
{
    const char* why = "";
    if (!MOTION_parse(bytes, size, &st.currentfile, &why))
        LIBFAIL(MODULE, "MOTION_load - BAD MOTION FILE %s (%s)\n", name, why);
    motionpool.file = &st.currentfile;
    motionpool.bonetable = st.currentfile.bonetable;
    motionpool.rotations = st.currentfile.rotations;
}

} // namespace

void* MOTION_load(const char* name)
{
    void* at = loadfileadr(name, 0);
    // The block's own length: a file served from the cache leaves the last
    // read's size behind.
    MEMBLOCK* block = findcontainingmemblockz(at);
    makecurrent(static_cast<const uint8_t*>(at), block ? block->requested : 0, name);
    return at;
}

void MOTION_relocate(const void* address)
{
    MEMBLOCK* block = findcontainingmemblockz(address);
    if (!block)
        LIBFAIL(MODULE, "MOTION_relocate - MOTION DATA NOT IN A MEMORY BLOCK\n");
    const uint8_t* p = static_cast<const uint8_t*>(address);
    int32_t size = int32_t(block->requested - (p - block->address));
    makecurrent(p, size, "mopc.moi");
}

const MOTIONFILE* MOTION_current() { return motionpool.file; }

// The key is padded with zeros and all 8 bytes are compared, so AB does not find ABC, and a name
// longer than 8 matches on its first 8. The first of equal names wins.
const MOTIONREC* MOTION_find(const MOTIONFILE* file, const char* name)
{
    if (!file)
        return nullptr;
    char key[8] = {};
    for (int i = 0; i < 8 && name[i]; ++i)
        key[i] = name[i];
    for (const MOTIONREC& m : file->motions)
        if (std::memcmp(m.name, key, 8) == 0)
            return &m;
    return nullptr;
}

void MOTION_setclock(int32_t value) { motionpool.clock = value; }
void MOTION_addclock(int32_t amount) { motionpool.clock = int32_t(uint32_t(motionpool.clock) + uint32_t(amount)); }

void MOTION_start(MOSTATE** list, const MOTIONREQ* r)
{
    if (!r->motion)
        return;
    MOSTATE* s = *list;
    if (s) {
        // initstate keeps the head's partner bit, so the blend has to be ended here, or the head
        // would go on claiming a partner that is freed below.
        endblend(list, s);
        while (s->next) {
            MOSTATE* n = s->next;
            unlink(list, n);
            freestate(n);
        }
    } else {
        s = allocstate();
        if (!s)
            return; // every state in use: the figure keeps no motion
        *list = s;
    }
    initstate(s, r, r->startframe);
    s->nexttime = s->frametime = motionpool.clock + s->duration;
    s->weight = MOTION_ONE;
    s->weightstep = 0;
    if (s->callback)
        s->callback(s);
}

void MOTION_blend(MOSTATE** list, const MOTIONREQ* r, int32_t a)
{
    if (!r->motion)
        return;
    if (a < 1)
        a = 1;
    MOSTATE* old = *list;
    if (!old) {
        MOTION_start(list, r);
        return;
    }
    // A request for the motion already playing does nothing at all: its angle, rate and flags are
    // not taken over.
    if (old->motion == r->motion)
        return;
    endblend(list, old);
    const MOTIONREC* om = old->motion;
    int32_t start = 0;
    if (om->flags & MOTION_LOOPS) {
        if (old->playflags & PLAY_DONE) {
            setframe(old, 0);
            old->playflags &= uint8_t(~PLAY_DONE);
        }
        // Two loops of equal frame count go on from the same frame, so the cycles stay in step;
        // otherwise the new one starts at 0.
        if ((r->motion->flags & MOTION_LOOPS) && r->motion->frames == om->frames)
            start = old->frame;
    } else if (om->flags & MOTION_HOLDS) {
        if (old->playflags & PLAY_DONE) {
            setframe(old, om->frames - 1);
            old->playflags &= uint8_t(~PLAY_DONE);
        }
    } else {
        // A motion that neither loops nor holds has nothing to show past its end, so the blend is
        // cut to the frames left: frame 8 of 10 allows 2 of 5 asked. With 0 left no state is taken
        // and the motion cuts.
        int32_t left = om->frames - old->frame;
        if (a > left)
            a = left;
    }
    MOSTATE* n = a > 0 ? allocstate() : nullptr;
    if (!n) {
        // A cut: the old head plays the new motion from here on.
        initstate(old, r, start);
        // nexttime is left alone, so the new motion's first frame lasts only as long as the old
        // frame had to go.
        return;
    }
    initstate(n, r, start);
    n->prev = nullptr;
    n->next = old;
    old->prev = n;
    *list = n;
    old->blendflags |= BLEND_FADING;
    n->blendflags |= BLEND_HASPARTNER | BLEND_RAMPS;
    // Rounded up, so that a blend of a frames ends on its a-th frame step.
    n->weight = n->weightstep = (MOTION_ONE + a - 1) / a;
    n->nexttime = n->frametime = old->nexttime + old->duration;
    if (n->callback)
        n->callback(n);
}

namespace {

// Compares addresses only and never reads s, so it can be asked about a state that a callback has
// freed.
bool inlist(MOSTATE* const* list, const MOSTATE* s)
{
    for (const MOSTATE* p = *list; p; p = p->next)
        if (p == s)
            return true;
    return false;
}

// The frames of one state up to the clock; inlined into the list's advance,
// which runs for every figure each step.
[[gnu::always_inline]] inline void advance(MOSTATE** list, MOSTATE* s)
{
    // Comparing by difference keeps the order when the clock wraps: a nexttime 16 ahead across the
    // wrap still reads as 16. A late clock runs several frames in one call, each with its
    // callback.
    while (int32_t(uint32_t(s->nexttime) - uint32_t(motionpool.clock)) <= 0) {
        const MOTIONREC* m = s->motion;
        // 1. The next frame; a partner steps with its head.
        s->frame += 1;
        // Past the end, frame equals frames while framedata stays on the last frame, so readers of
        // frame have to clamp it.
        if (s->frame < m->frames)
            s->framedata = m->frameptr[s->frame];
        MOSTATE* p = partnerof(s);
        if ((s->blendflags & BLEND_HASPARTNER) && !p)
            s->blendflags &= uint8_t(~BLEND_HASPARTNER);
        // A partner that ends first wraps to 0 if it loops, stays on its last frame if it holds,
        // and otherwise ends the blend at once.
        if (p) {
            const MOTIONREC* pm = p->motion;
            if (p->frame < pm->frames - 1)
                setframe(p, p->frame + 1);
            else if (pm->flags & MOTION_LOOPS)
                setframe(p, 0);
            else if (!(pm->flags & MOTION_HOLDS))
                endblend(list, s);
        }
        // 2. The end of the motion.
        if (s->frame >= m->frames) {
            if (s->playflags & PLAY_LOOPS) {
                setframe(s, 0);
                s->loops += 1;
            } else {
                s->playflags |= PLAY_DONE;
            }
        }
        // 3.
        if (s->callback)
            s->callback(s);
        if (!inlist(list, s))
            return;
        // 4. The callback may have cut to a new motion (clearing the end), or
        // put a new head in front: then the head moves this state.
        if (s->playflags & PLAY_DONE) {
            // The fading partner is freed first; otherwise unlink would make it the head of the
            // list.
            endblend(list, s);
            unlink(list, s);
            freestate(s);
            return;
        }
        if (s->blendflags & BLEND_FADING)
            return;
        // 5.
        if (s->blendflags & BLEND_RAMPS) {
            // With 21846 a step for a blend of 3, the weight runs 21846, 43692, 65538, and the
            // last is past MOTION_ONE and is set to it.
            s->weight += s->weightstep;
            if (s->weight >= MOTION_ONE) {
                endblend(list, s);
                s->blendflags &= uint8_t(~BLEND_RAMPS);
                s->weight = MOTION_ONE;
            } else if (s->weight <= 0) {
                unlink(list, s);
                freestate(s);
                return;
            }
        }
        // 6.
        int32_t length = s->duration;
        // Frame time blends with the weight: durations 100 and 60 at a head weight of 0x4000 give
        // 100 - 40 x 3/4 = 70.
        if (MOSTATE* q = partnerof(s))
            length = s->duration + scale(q->duration - s->duration, MOTION_ONE - s->weight);
        if (length < 1)
            length = 1;
        // Adding to nexttime and not to the clock carries lateness over, so no time is lost
        // between steps.
        s->frametime = s->nexttime;
        s->nexttime += length;
    }
}

// A list of several states, blending: kept apart from the one-state path,
// which then needs no room for the order and fewer registers saved.
[[gnu::noinline]] void advanceseveral(MOSTATE** list)
{
    // The callbacks may reshape the list: take the states as they stand.
    std::array<MOSTATE*, MOTION_POOLSIZE> order;
    size_t n = 0;
    for (MOSTATE* s = *list; s && n < order.size(); s = s->next)
        order[n++] = s;
    for (size_t i = 0; i < n; ++i) {
        MOSTATE* s = order[i];
        if (!inlist(list, s) || (s->blendflags & BLEND_FADING))
            continue;
        advance(list, s);
    }
}

} // namespace

void MOTION_advance(MOSTATE** list, MOSTATE* s) { advance(list, s); }

void MOTION_advancelist(MOSTATE** list)
{
    // Most figures play one motion: nothing to take in order then.
    if (MOSTATE* s = *list; s && !s->next) {
        if (!(s->blendflags & BLEND_FADING))
            advance(list, s);
        return;
    }
    advanceseveral(list);
}

void MOTION_freelist(MOSTATE** list)
{
    while (MOSTATE* s = *list) {
        unlink(list, s);
        freestate(s);
    }
}

void MOTION_setangle(MOSTATE* head, int32_t angle)
{
    if (head && angle != head->angle) {
        head->angle = angle;
        head->loops = 0;
    }
}

void MOTION_setrate(MOSTATE* s, int32_t rate)
{
    if (!s)
        return;
    int32_t d = int32_t((int64_t(s->motion->frameduration) * rate) >> 16);
    // The floor here is 20, not the 1 of initstate: 100 at rate 0x2000 would be 12 and becomes 20.
    // nexttime is not moved, so the new duration counts from the next frame.
    d = d < 20 ? 20 : d;
    // Most frames keep the rate: no division then.
    if (d != s->duration) {
        s->duration = d;
        s->invduration = MOTION_ONE / d;
    }
}

MOTIONFRAME MOTION_frame(const uint8_t* f)
{
    return {f[0], f[1], int16_t(s16(f + 2)), int16_t(s16(f + 4)), uint16_t(getle16(f + 6)), int16_t(s16(f + 8))};
}

int32_t MOTION_framefacing(const uint8_t* f) { return s16(f + 2); }
int32_t MOTION_framedirection(const uint8_t* f) { return s16(f + 4); }
int32_t MOTION_framedistance(const uint8_t* f) { return int32_t(getle16(f + 6)); }
int32_t MOTION_frameheight(const uint8_t* f) { return s16(f + 8); }

bool MOTION_framecontact(const MOTIONREC* m, const uint8_t* f, SIMPOINT* out)
{
    if (!(f[0] & FRAME_CONTACT))
        return false;
    const uint8_t* c = f + 10 + rotationbytes(m, f);
    out->x = s16(c);
    out->y = s16(c + 2);
    out->z = s16(c + 4);
    return true;
}

void MOTION_root(const MOSTATE* head, int32_t* facing, int32_t* direction, int32_t* distance, int32_t* height)
{
    const MOTIONFRAME f = MOTION_frame(head->framedata);
    int32_t dir = f.direction + head->angle;
    int32_t face = dir + f.facing;
    int32_t dist = f.distance;
    int32_t h = f.height;
    // w is the weight the head leaves over; each fading state takes its share of w and lowers it
    // for those behind.
    int32_t w = MOTION_ONE - head->weight;
    for (const MOSTATE* s = head->next; s; s = s->next) {
        int32_t t = scale(s->weight, w);
        if (s->blendflags & BLEND_FADING)
            w -= t;
        const MOTIONFRAME g = MOTION_frame(s->framedata);
        int32_t pdir = g.direction + s->angle;
        int32_t pface = pdir + g.facing;
        int32_t pdist = g.distance;
        face += scale(SIMMATH_wrapangle(pface - face), t);
        int32_t sn, cs;
        // Travel is mixed as vectors, not as angle and length, so equal distances in opposite
        // directions cancel at half weight instead of turning through the side.
        SIMMATH_sincos(dir, &sn, &cs);
        int32_t cx = fixmul(dist, sn), cz = fixmul(dist, cs);
        SIMMATH_sincos(pdir, &sn, &cs);
        int32_t px = fixmul(pdist, sn), pz = fixmul(pdist, cs);
        int32_t x = scale(cx, MOTION_ONE - t) + scale(px, t);
        int32_t z = scale(cz, MOTION_ONE - t) + scale(pz, t);
        dist = veclengthheading(x, z, &dir);
        h += scale(g.height - h, t);
    }
    *facing = face;
    *direction = dir;
    *distance = dist;
    *height = h;
}

// Works out where a frame's contact point will be from a given place and heading. f may be a
// frame, -1 for the current one, -2 for the first contact or -3 for the kick frame; it returns the
// frame, or -1 with result and time untouched. A state, if given, overrides m.
int32_t MOTION_predict(const MOSTATE* state, const MOTIONREC* m, int32_t f, int32_t heading, const SIMPOINT* from,
                       SIMPOINT* result, int32_t* time)
{
    int32_t start = 0;
    if (state) {
        m = state->motion;
        start = state->frame < m->frames ? state->frame : m->frames - 1;
    }
    if (!m)
        return -1;
    int32_t t;
    if (f == -1) {
        f = start;
        t = 0;
    } else {
        if (f == -2)
            f = m->firstcontact;
        else if (f == -3)
            f = m->kickframe;
        else if (f < 0)
            return -1;
        if (f < 0 || f >= m->frames)
            return -1;
        // Counted at the motion's own frame duration, not at the state's rate: frame 12 from frame
        // 4 at 100 gives 800.
        t = (f - start) * m->frameduration;
    }
    SIMPOINT c;
    if (!MOTION_framecontact(m, m->frameptr[f], &c))
        return -1;
    MATRIX2D r;
    rotmatrix2d(&r, SIMMATH_wrapneg(heading));
    VECTOR2D v = {c.x, c.z}, turned;
    rotatevector2d(&v, &r, &turned);
    int32_t x = SIMMATH_wrapadd(from->x, turned.x), z = SIMMATH_wrapadd(from->z, turned.y);
    // The root's travel from the start frame up to f.
    for (int32_t k = start; k < f; ++k) {
        const uint8_t* g = m->frameptr[k];
        int32_t sn, cs;
        SIMMATH_sincos(SIMMATH_wrapadd(MOTION_framedirection(g), heading), &sn, &cs);
        // The stored distance has 8 fraction bits here, so 640 adds 2 units.
        int32_t d = MOTION_framedistance(g) >> 8;
        x = SIMMATH_wrapadd(x, fixmul(d, sn));
        z = SIMMATH_wrapadd(z, fixmul(d, cs));
    }
    result->x = x;
    result->y = SIMMATH_wrapadd(from->y, c.y);
    result->z = z;
    if (time)
        *time = t;
    return f;
}

// q and -q are the same rotation, so the nearer of b and -b is used. For b = -a the sum is zero
// and the result is -a, with no swing through the middle.
void MOTION_mixquat(const int32_t a[4], const int32_t b[4], int32_t t, int32_t out[4])
{
    int64_t dd = 0, ss = 0;
    int32_t d[4], s[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = b[k] - a[k];
        s[k] = b[k] + a[k];
        dd += (int64_t(d[k]) * d[k] + 0x8000) >> 16;
        ss += (int64_t(s[k]) * s[k] + 0x8000) >> 16;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = dd < ss ? a[k] + scale(d[k], t) : -a[k] + scale(s[k], t);
}

void MOTION_normalise(int32_t q[4])
{
    uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        // Down to 2.14 so that four squares fit: at most 4 x 16384 x 16384 = 2^30 for components
        // within one. The root times 4 is 16.16 again.
        int32_t c = q[k] >> 2;
        sum += uint32_t(c * c);
    }
    uint32_t l = isqrt(sum) * 4;
    if (l == 0) {
        // A unit quaternion, not the 2.14 one: poses are 16.16.
        q[0] = q[1] = q[2] = 0;
        q[3] = MOTION_ONE;
        return;
    }
    int64_t k = (int64_t(1) << 32) / l;
    for (int i = 0; i < 4; ++i)
        q[i] = int32_t((int64_t(q[i]) * k + 0x8000) >> 16);
}

void MOTION_samplepose(const MOSTATE* head, BONEPOSE* bones)
{
    const MOTIONFILE* file = motionpool.file;
    if (!head || !file)
        return;
    const MOTIONREC* m = head->motion;
    for (int32_t b = 0; b < m->bones; ++b)
        samplebone(file, head->framedata, b, &bones[b]);
    int32_t w = MOTION_ONE - head->weight;
    for (const MOSTATE* s = head->next; s; s = s->next) {
        int32_t t = scale(s->weight, w);
        if (s->blendflags & BLEND_FADING)
            w -= t;
        for (int32_t b = 0; b < m->bones && b < s->motion->bones; ++b) {
            BONEPOSE other;
            samplebone(file, s->framedata, b, &other);
            mixbone(&bones[b], other, b, t);
        }
    }
    // The ground position is left out of the pose; MOTION_root reports the travel.
    bones[0].x = 0;
    bones[0].z = 0;
}

void MOTION_pack(const MOSTATE* head, int16_t w[5])
{
    for (int k = 0; k < 5; ++k)
        w[k] = 0;
    if (!head)
        return;
    w[1] = int16_t(head->motion->index);
    // A finished motion has frame equal to frames, so the last real frame is stored.
    w[2] = int16_t(head->frame < head->motion->frames ? head->frame : head->motion->frames - 1);
    const MOSTATE* p = head->next;
    if (!p) {
        w[0] = 16384;
        return;
    }
    w[0] = int16_t((int64_t(p->weight) * (MOTION_ONE - head->weight) * 16384) >> 32);
    w[3] = int16_t(p->motion->index);
    w[4] = int16_t(p->frame < p->motion->frames ? p->frame : p->motion->frames - 1);
}

void MOTION_unpack(const MOTIONFILE* file, const int16_t w[5], BONEPOSE* bones)
{
    if (!file || file->motions.empty())
        return;
    // An index outside the file becomes motion 0, which exists because an empty list has returned
    // above; sampleat likewise turns a bad frame into 0.
    auto motion = [&](int32_t i) { return &file->motions[size_t(i >= 0 && size_t(i) < file->motions.size() ? i : 0)]; };
    if (w[0] == 0) {
        sampleat(file, motion(w[3]), w[4], bones);
    } else {
        const MOTIONREC* a = motion(w[1]);
        sampleat(file, a, w[2], bones);
        if (w[0] != 16384) {
            const MOTIONREC* b = motion(w[3]);
            std::array<BONEPOSE, MOTION_BONES> other;
            sampleat(file, b, w[4], other.data());
            int32_t t = int32_t(w[0]) << 2;
            for (int32_t k = 0; k < a->bones && k < b->bones; ++k)
                mixbone(&bones[k], other[size_t(k)], k, t);
        }
    }
    bones[0].x = 0;
    bones[0].z = 0;
}

} // namespace kova
