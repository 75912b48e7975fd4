/*
 * Runs two sound layers over one shared state: a looping ambience and occasional chants. The
 * ambience goes through load, start, level and event changes, stop and free, and each step checks
 * the flags set by the one before. A chant set moves between queues through its single link: from
 * a pool to the active queue when its archive loads, to the due queue while its chant runs, back
 * to active when that fades, and to its pool again on rotation. The chant queues must be
 * initialised before other chant calls have an effect, and with audio off the playback calls
 * return early.
 */
#include "audio/crowd.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndseq.h"
#include "audio/audio.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "services/matchsetup.h"
#include "services/paths.h"

namespace kova {

namespace {

// The position is the set's number, as used by CROWD_loadchants and CHANTSET::index, so the order
// matters. The name serves both as archive name and as patch lookup key, and "GENR" in it decides
// the pool.
constexpr const char* chantnames[CROWD_CHANTSETS] = {"ARGE01", "ENGL00", "ENGL01", "ENGL02", "FRAN00", "GENR00",
        "GENR01", "GENR02", "GENR03", "GENR04", "GENR05", "SAMR00", "ARGE00", "GENR06", "GENR07", "GENR08", "GENR09",
        "GENR10", "GENR11", "GENR12", "GENR13", "GENR16", "GENR17", "GENR18", "GENR19", "GENR20", "GENR21", "GENR22",
        "GENR23", "GENR24", "ITAL00", "ITAL01", "GENR14", "GENR15", "SAMR01"};

// The module's state; the reset puts it back as a whole.
struct CROWDSTATE {
    // Ambience.
    void* crowdsamples; // .BKD
    void* crowdheader; // .BKH
    void* crowddesc; // the description
    int32_t crowdbank = -1;
    int32_t crowdloaded, crowdrunning, crowdlastevent, crowdlastlevel;

    // Chants.
    CHANTSET chantsets[CROWD_CHANTSETS];
    QUEUE genericpool, teampool, activesets, duesets;
    int32_t chantsready;
};
CROWDSTATE st;

QPRIORITY chantplays(QELEM* e, uintptr_t) { return QPRIORITY(uint32_t(reinterpret_cast<CHANTSET*>(e)->plays)); }

bool on() { return audiochannels.audioon != 0; }

void freeblocks()
{
    for (void** b : {&st.crowdsamples, &st.crowdheader, &st.crowddesc})
        if (*b) {
            purgememadr(*b);
            *b = nullptr;
        }
}

// The cast works because link is the first member of CHANTSET and so shares its address.
CHANTSET* setof(QELEM* e) { return reinterpret_cast<CHANTSET*>(e); }

// The set must be in the given pool. If the archive fails to load, the set goes to the pool's tail
// and can be tried again later; otherwise it becomes active.
int32_t loadset(QUEUE* pool, CHANTSET* s)
{
    qremove(pool, &s->link);
    s->bank = AUDIO_loadviv("CHNT", chantnames[s->index], 0);
    if (!s->bank) {
        qappend(pool, &s->link);
        return 0;
    }
    // The play count is the queue's key, so it is cleared before the insert.
    s->plays = 0;
    s->chant = nullptr;
    qinsertpriority(&st.activesets, &s->link);
    return 1;
}

void topool(CHANTSET* s) { qappend(s->generic ? &st.genericpool : &st.teampool, &s->link); }

bool chantplaying(const PATCHREC* r) { return r && r->handle >= 0 && SNDover(r->handle) == 0; }

void beginchant(uint32_t length, int32_t excitement, bool fixed)
{
    int32_t volume = CROWD_contextvolume(audiochannels.volume[1]);
    // A set stays on the due queue until its chant is faded, so a non-empty queue blocks a second
    // chant. The count test also keeps the modulo below from dividing by zero.
    if (volume <= 0 || st.duesets.head || !st.activesets.count)
        return;
    QELEM* e = qfetchindex(&st.activesets, uint32_t(rand15()) % st.activesets.count);
    CHANTSET* s = setof(e);
    PATCHREC* r = AUDIO_findpatch(PTCH_CHANT, chantnames[s->index]);
    if (r && !chantplaying(r)) {
        s->plays++;
        r->handle = SNDplaybankpatch(AUDIO_sndbank(), r->index, 0);
        SNDfade(r->handle, 200 + rand15() % 200, volume);
        s->chant = r;
        uint32_t now = ticks.load();
        // An unfixed chant lasts 1200 to 1699 ticks less 4 per point of excitement: at tick 1000
        // with excitement 50 it falls due between 2000 and 2499.
        s->due = fixed ? now + length : uint32_t(int32_t(now + 1200 + uint32_t(rand15() % 500)) - 4 * excitement);
        qappend(&st.duesets, e);
    } else {
        // The patch was not found or still sounds from its last fade, so the set returns with its
        // play count unchanged.
        qinsertpriority(&st.activesets, e);
    }
}

} // namespace

void CROWD_reset()
{
    // In place: the queues' counters are atomic and cannot be assigned.
    std::destroy_at(&st);
    // Value-initialisation zeroes the members, and crowdbank gets its -1 back from its default
    // initialiser.
    std::construct_at(&st);
}

const char* CROWD_chantname(int32_t index)
{
    return index >= 0 && index < CROWD_CHANTSETS ? chantnames[index] : nullptr;
}
CHANTSET* CROWD_chantset(int32_t index)
{
    return index >= 0 && index < CROWD_CHANTSETS ? &st.chantsets[index] : nullptr;
}
int32_t CROWD_activecount() { return int32_t(st.activesets.count); }
int32_t CROWD_duecount() { return int32_t(st.duesets.count); }
int32_t CROWD_loaded() { return st.crowdloaded; }
int32_t CROWD_running() { return st.crowdrunning; }

// Integer division truncates, so 99 in context 2 gives 59. An unlisted context gives 0, which
// CROWD_start and beginchant take as a reason not to start.
int32_t CROWD_contextvolume(int32_t volume)
{
    switch (audiohooks.INTRO_getcontext()) {
    case 0: return volume;
    case 1: return volume * 80 / 100;
    case 2: return volume * 60 / 100;
    default: return 0;
    }
}

int32_t CROWD_load(const char* name)
{
    if (!on() || st.crowdloaded)
        return st.crowdloaded;
    char path[256];
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s.BKD", name);
    st.crowdsamples = PATHS_loadfilea(path, 0, 0);
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s.BKH", name);
    st.crowdheader = PATHS_loadfilea(path, 0, 0);
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s", name);
    st.crowddesc = PATHS_loadfilea(path, 0, 0);
    // The bank is added only when all three blocks are present; freeblocks skips null pointers, so
    // it can clean up after a partial load.
    if (!st.crowdsamples || !st.crowdheader || !st.crowddesc ||
        SNDbankadd(&st.crowdbank, st.crowdheader, memsizeadr(st.crowdheader), st.crowdsamples,
                   memsizeadr(st.crowdsamples)) < 0) {
        freeblocks();
        return 0;
    }
    if (SNDambientload(st.crowdbank, st.crowddesc, memsizeadr(st.crowddesc)) < 0) {
        SNDbankremove(st.crowdbank);
        st.crowdbank = -1;
        freeblocks();
        return 0;
    }
    st.crowdloaded = 1;
    return 1;
}

void CROWD_start()
{
    if (!on() || !st.crowdloaded || st.crowdrunning)
        return;
    int32_t volume = CROWD_contextvolume(audiochannels.volume[2]);
    if (volume <= 0)
        return;
    // Set before the CROWD_setlevel call below, which does nothing unless the crowd is running.
    st.crowdrunning = 1;
    SNDambientstart(volume);
    CROWD_setlevel(0);
}

void CROWD_setlevel(int32_t excitement)
{
    if (!on() || !st.crowdloaded || !st.crowdrunning || audiochannels.volume[2] <= 0)
        return;
    // Maps 0..100 onto 0..511 without clamping: 50 gives 255.
    st.crowdlastlevel = excitement * 511 / 100;
    SNDambientlevel(st.crowdlastlevel);
}

void CROWD_event(int32_t event)
{
    if (!on() || !st.crowdloaded || !st.crowdrunning || audiochannels.volume[2] <= 0)
        return;
    st.crowdlastevent = event;
    SNDambientevent(event);
}

void CROWD_setvolume(int32_t volume)
{
    if (on() && st.crowdloaded && st.crowdrunning)
        SNDambientvolume(volume);
}

void CROWD_stop()
{
    if (!on() || !st.crowdrunning)
        return;
    SNDambientstop();
    st.crowdrunning = 0;
}

void CROWD_free()
{
    if (!on())
        return;
    CROWD_stop();
    // The ambience and its bank go before freeblocks releases the memory they were loaded from.
    if (st.crowdloaded) {
        SNDambientunload();
        SNDbankremove(st.crowdbank);
        st.crowdbank = -1;
    }
    freeblocks();
    st.crowdloaded = 0;
}

void CROWD_initchants()
{
    if (!on() || st.chantsready)
        return;
    qinit(&st.genericpool, chantplays, 0);
    qinit(&st.teampool, chantplays, 0);
    qinit(&st.activesets, chantplays, 0);
    qinit(&st.duesets, chantplays, 0);
    for (int32_t i = 0; i < CROWD_CHANTSETS; i++) {
        CHANTSET& s = st.chantsets[i];
        s = CHANTSET{};
        s.index = int16_t(i);
        s.generic = std::strstr(chantnames[i], "GENR") ? 1 : 0;
        topool(&s);
    }
    st.chantsready = 1;
}

int32_t CROWD_loadchants(int32_t index)
{
    if (!on() || !st.chantsready || index < 0 || index >= CROWD_CHANTSETS)
        return 0;
    CHANTSET* s = &st.chantsets[index];
    QELEM* e = st.teampool.head;
    // Membership is checked first because loadset removes the set from this pool. A generic set,
    // or one already active or due, is not found and gives 0.
    while (e && e != &s->link)
        e = e->next;
    if (!e)
        return 0;
    return loadset(&st.teampool, s);
}

int32_t CROWD_loadrandomchants()
{
    if (!on() || !st.chantsready || !st.genericpool.count)
        return 0;
    CHANTSET* s = setof(qindex(&st.genericpool, uint32_t(rand15()) % st.genericpool.count));
    return loadset(&st.genericpool, s);
}

void CROWD_startchant(int32_t excitement)
{
    if (on() && st.chantsready)
        beginchant(0, excitement, false);
}

void CROWD_chantnow()
{
    if (on() && st.chantsready)
        beginchant(80000, 0, true);
}

void CROWD_fadechants(int32_t excitement)
{
    if (!on() || !st.chantsready)
        return;
    uint32_t now = ticks.load();
    // Chants not yet due are parked here so that the popping loop can end; the second loop puts
    // them back in the same order.
    QUEUE keep;
    qinit(&keep, chantplays, 0);
    while (QELEM* e = qpop(&st.duesets)) {
        CHANTSET* s = setof(e);
        // The signed difference survives a wrap of the tick counter. A chant whose due tick equals
        // now is kept until the next tick.
        if (int32_t(now - s->due) > 0 || excitement >= 100) {
            if (s->chant && s->chant->handle >= 0)
                SNDfade(s->chant->handle, 400 - 2 * excitement, -1);
            // The set is active again while its chant is still fading, which is why beginchant
            // checks chantplaying. The fade takes 300 ticks at excitement 50 and 200 at 100.
            qinsertpriority(&st.activesets, e);
        } else {
            qappend(&keep, e);
        }
    }
    while (QELEM* e = qpop(&keep))
        qappend(&st.duesets, e);
}

void CROWD_updatechants(int32_t excitement)
{
    if (!on() || !st.chantsready)
        return;
    // Keeps the fade length in CROWD_fadechants at 200 ticks or more.
    if (excitement > 100)
        excitement = 100;
    if (rand15() % 10 == 0 && excitement < 60)
        CROWD_startchant(excitement);
    if (audiohooks.MATCHSTATE_playstate() != 17)
        CROWD_fadechants(excitement);
}

void CROWD_rotatechants()
{
    if (!on() || !st.chantsready)
        return;
    if (QELEM* e = qpoptail(&st.activesets)) {
        CHANTSET* s = setof(e);
        // A swap needs at least three plays and a finished chant; a set still sounding goes back
        // to the queue, since its archive is about to be unloaded.
        if (s->plays > 2 && s->chant && s->chant->handle >= 0 && SNDover(s->chant->handle) != 0) {
            AUDIO_unloadviv(s->bank);
            s->bank = nullptr;
            s->chant = nullptr;
            topool(s);
            // Three times in ten the two teams' sets are tried first, with a generic set as
            // fallback. The set just returned to its pool can be drawn again.
            if (rand15() % 10 < 3) {
                if (!CROWD_loadchants(MATCHSETUP_teamchant(0)) && !CROWD_loadchants(MATCHSETUP_teamchant(1)))
                    CROWD_loadrandomchants();
            } else {
                CROWD_loadrandomchants();
            }
        } else {
            qinsertpriority(&st.activesets, e);
        }
    }
    if (!st.activesets.count)
        CROWD_loadrandomchants();
}

void CROWD_setchantvolume(int32_t volume)
{
    if (on())
        AUDIO_settypevolume(PTCH_CHANT, volume);
}

void CROWD_stopchants()
{
    if (!on() || !st.chantsready)
        return;
    AUDIO_stoptype(PTCH_CHANT);
    AUDIO_freequeue(3);
    // Due sets join the active ones first, so the next loop returns them all to their pools.
    while (QELEM* e = qpop(&st.duesets))
        qinsertpriority(&st.activesets, e);
    while (QELEM* e = qpop(&st.activesets)) {
        setof(e)->bank = nullptr;
        setof(e)->chant = nullptr;
        topool(setof(e));
    }
}

void CROWD_freechants()
{
    if (!on() || !st.chantsready)
        return;
    CROWD_stopchants();
    // The elements live in st.chantsets, so popping only unlinks them; CROWD_initchants can then
    // rebuild the queues.
    for (QUEUE* q : {&st.genericpool, &st.teampool, &st.activesets, &st.duesets})
        while (qpop(q)) {
        }
    st.chantsready = 0;
}

} // namespace kova
