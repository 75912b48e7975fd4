/*
 * Plays the crowd's ambient sound and its chants, two halves that share only the audio switch and
 * the context volume. Ambience is loaded as a bank with a description, then started, steered by
 * level and event, stopped and freed. Each chant set sits in a generic or team pool until its
 * archive is loaded; it then waits in the active queue and moves to the due queue while its chant
 * has time to run. Chants need their queues initialised first, and regular updates start and fade
 * them while rotation replaces worn sets.
 */
#include "game/audio/crowd.h"

#include <cstdio>
#include <cstring>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndseq.h"
#include "game/audio/audio.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "services/matchsetup.h"
#include "services/paths.h"

namespace kova {

namespace {

// The position is the index that CROWD_loadchants takes, and GENR in a name puts the set in the
// generic pool, so both order and spelling matter.
constexpr const char* chantnames[CROWD_CHANTSETS] = {"ARGE01", "ENGL00", "ENGL01", "ENGL02", "FRAN00", "GENR00",
        "GENR01", "GENR02", "GENR03", "GENR04", "GENR05", "SAMR00", "ARGE00", "GENR06", "GENR07", "GENR08", "GENR09",
        "GENR10", "GENR11", "GENR12", "GENR13", "GENR16", "GENR17", "GENR18", "GENR19", "GENR20", "GENR21", "GENR22",
        "GENR23", "GENR24", "ITAL00", "ITAL01", "GENR14", "GENR15", "SAMR01"};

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

// Orders sets by how often they were played. The cast relies on the link being the first member.
QPRIORITY chantplays(QELEM* e, uintptr_t) { return QPRIORITY(uint32_t(reinterpret_cast<CHANTSET*>(e)->plays)); }

bool on() { return audiochannels.audioon != 0; }

void freeblocks()
{
    for (void** b : {&crowdsamples, &crowdheader, &crowddesc})
        if (*b) {
            purgememadr(*b);
            *b = nullptr;
        }
}

CHANTSET* setof(QELEM* e) { return reinterpret_cast<CHANTSET*>(e); }

int32_t loadset(QUEUE* pool, CHANTSET* s)
{
    // A set is in one queue at a time, so it leaves the pool before it can join the active ones.
    // If the archive does not load it goes to the pool's tail and can be tried again.
    qremove(pool, &s->link);
    s->bank = AUDIO_loadviv("CHNT", chantnames[s->index], 0);
    if (!s->bank) {
        qappend(pool, &s->link);
        return 0;
    }
    // The count is cleared before the insertion, which sorts by it.
    s->plays = 0;
    s->chant = nullptr;
    qinsertpriority(&activesets, &s->link);
    return 1;
}

void topool(CHANTSET* s) { qappend(s->generic ? &genericpool : &teampool, &s->link); }

bool chantplaying(const PATCHREC* r) { return r && r->handle >= 0 && SNDover(r->handle) == 0; }

void beginchant(uint32_t length, int32_t excitement, bool fixed)
{
    int32_t volume = CROWD_contextvolume(audiochannels.volume[1]);
    // A set in the due queue blocks a new chant, so at most one is there at a time.
    if (volume <= 0 || duesets.head || !activesets.count)
        return;
    QELEM* e = qfetchindex(&activesets, uint32_t(rand15()) % activesets.count);
    CHANTSET* s = setof(e);
    PATCHREC* r = AUDIO_findpatch(PTCH_CHANT, chantnames[s->index]);
    if (r && !chantplaying(r)) {
        s->plays++;
        r->handle = SNDplaybankpatch(AUDIO_sndbank(), r->index, 0);
        // The chant starts silent and fades in over 200 to 399 units up to the context volume.
        SNDfade(r->handle, 200 + rand15() % 200, volume);
        s->chant = r;
        uint32_t now = ticks.load();
        // Excitement shortens the stay: at 50 the chant falls due 1000 to 1499 ticks from now, at
        // 0 between 1200 and 1699.
        s->due = fixed ? now + length : uint32_t(int32_t(now + 1200 + uint32_t(rand15() % 500)) - 4 * excitement);
        qappend(&duesets, e);
    } else {
        qinsertpriority(&activesets, e);
    }
}

} // namespace

const char* CROWD_chantname(int32_t index)
{
    return index >= 0 && index < CROWD_CHANTSETS ? chantnames[index] : nullptr;
}
CHANTSET* CROWD_chantset(int32_t index) { return index >= 0 && index < CROWD_CHANTSETS ? &chantsets[index] : nullptr; }
int32_t CROWD_activecount() { return int32_t(activesets.count); }
int32_t CROWD_duecount() { return int32_t(duesets.count); }
int32_t CROWD_loaded() { return crowdloaded; }
int32_t CROWD_running() { return crowdrunning; }

// A volume of 90 becomes 90, 72 or 54 in contexts 0 to 2 and 0 in others, which keeps both
// ambience and chants from starting.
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
    // A second load keeps the first crowd, whatever name is given.
    if (!on() || crowdloaded)
        return crowdloaded;
    char path[256];
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s.BKD", name);
    crowdsamples = PATHS_loadfilea(path, 0, 0);
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s.BKH", name);
    crowdheader = PATHS_loadfilea(path, 0, 0);
    std::snprintf(path, sizeof path, "AUDIO\\CRWD\\%s", name);
    crowddesc = PATHS_loadfilea(path, 0, 0);
    if (!crowdsamples || !crowdheader || !crowddesc ||
        SNDbankadd(&crowdbank, crowdheader, memsizeadr(crowdheader), crowdsamples, memsizeadr(crowdsamples)) < 0) {
        freeblocks();
        return 0;
    }
    // The bank is removed before its buffers are freed, the same order CROWD_free uses.
    if (SNDambientload(crowdbank, crowddesc, memsizeadr(crowddesc)) < 0) {
        SNDbankremove(crowdbank);
        crowdbank = -1;
        freeblocks();
        return 0;
    }
    crowdloaded = 1;
    return 1;
}

void CROWD_start()
{
    if (!on() || !crowdloaded || crowdrunning)
        return;
    int32_t volume = CROWD_contextvolume(audiochannels.volume[2]);
    if (volume <= 0)
        return;
    // The flag is set first because CROWD_setlevel ignores calls while the crowd is not running.
    crowdrunning = 1;
    SNDambientstart(volume);
    CROWD_setlevel(0);
}

void CROWD_setlevel(int32_t excitement)
{
    if (!on() || !crowdloaded || !crowdrunning || audiochannels.volume[2] <= 0)
        return;
    // Scales 0 to 100 onto 0 to 511, so 50 gives 255. The input is not clamped.
    crowdlastlevel = excitement * 511 / 100;
    SNDambientlevel(crowdlastlevel);
}

void CROWD_event(int32_t event)
{
    if (!on() || !crowdloaded || !crowdrunning || audiochannels.volume[2] <= 0)
        return;
    crowdlastevent = event;
    SNDambientevent(event);
}

void CROWD_setvolume(int32_t volume)
{
    // The volume is passed on unscaled, so the caller must allow for the context itself.
    if (on() && crowdloaded && crowdrunning)
        SNDambientvolume(volume);
}

void CROWD_stop()
{
    if (!on() || !crowdrunning)
        return;
    SNDambientstop();
    crowdrunning = 0;
}

void CROWD_free()
{
    if (!on())
        return;
    CROWD_stop();
    if (crowdloaded) {
        SNDambientunload();
        SNDbankremove(crowdbank);
        crowdbank = -1;
    }
    freeblocks();
    crowdloaded = 0;
}

void CROWD_initchants()
{
    if (!on() || chantsready)
        return;
    qinit(&genericpool, chantplays, 0);
    qinit(&teampool, chantplays, 0);
    qinit(&activesets, chantplays, 0);
    qinit(&duesets, chantplays, 0);
    for (int32_t i = 0; i < CROWD_CHANTSETS; i++) {
        CHANTSET& s = chantsets[i];
        s = CHANTSET{};
        s.index = int16_t(i);
        s.generic = std::strstr(chantnames[i], "GENR") ? 1 : 0;
        // The pool is chosen from the generic flag, so that must be set by now.
        topool(&s);
    }
    chantsready = 1;
}

int32_t CROWD_loadchants(int32_t index)
{
    if (!on() || !chantsready || index < 0 || index >= CROWD_CHANTSETS)
        return 0;
    CHANTSET* s = &chantsets[index];
    // Only a set still in the team pool is accepted. Index 5, a generic set, or a team set already
    // loaded gives 0.
    QELEM* e = teampool.head;
    while (e && e != &s->link)
        e = e->next;
    if (!e)
        return 0;
    return loadset(&teampool, s);
}

int32_t CROWD_loadrandomchants()
{
    if (!on() || !chantsready || !genericpool.count)
        return 0;
    CHANTSET* s = setof(qindex(&genericpool, uint32_t(rand15()) % genericpool.count));
    return loadset(&genericpool, s);
}

void CROWD_startchant(int32_t excitement)
{
    if (on() && chantsready)
        beginchant(0, excitement, false);
}

void CROWD_chantnow()
{
    if (on() && chantsready)
        beginchant(80000, 0, true);
}

void CROWD_fadechants(int32_t excitement)
{
    if (!on() || !chantsready)
        return;
    uint32_t now = ticks.load();
    QUEUE keep;
    qinit(&keep, chantplays, 0);
    // Sets not yet due go through a second queue, since putting them back at once would make this
    // loop pop them forever.
    while (QELEM* e = qpop(&duesets)) {
        CHANTSET* s = setof(e);
        // The signed difference survives the tick counter wrapping: due at 0xFFFFFFF0 and now at
        // 0x10 gives 32, which is past due.
        if (int32_t(now - s->due) > 0 || excitement >= 100) {
            if (s->chant && s->chant->handle >= 0)
                SNDfade(s->chant->handle, 400 - 2 * excitement, -1);
            qinsertpriority(&activesets, e);
        } else {
            qappend(&keep, e);
        }
    }
    while (QELEM* e = qpop(&keep))
        qappend(&duesets, e);
}

void CROWD_updatechants(int32_t excitement)
{
    if (!on() || !chantsready)
        return;
    // The cap keeps the fade length, 400 less twice the excitement, at 200 or more.
    if (excitement > 100)
        excitement = 100;
    // One update in ten tries to start a chant, and only below an excitement of 60.
    if (rand15() % 10 == 0 && excitement < 60)
        CROWD_startchant(excitement);
    if (audiohooks.MATCHSTATE_playstate() != 17)
        CROWD_fadechants(excitement);
}

void CROWD_rotatechants()
{
    if (!on() || !chantsready)
        return;
    if (QELEM* e = qpoptail(&activesets)) {
        CHANTSET* s = setof(e);
        // A set is replaced only after more than two plays and once its last chant has ended;
        // otherwise it goes back unchanged.
        if (s->plays > 2 && s->chant && s->chant->handle >= 0 && SNDover(s->chant->handle) != 0) {
            AUDIO_unloadviv(s->bank);
            s->bank = nullptr;
            s->chant = nullptr;
            topool(s);
            // Three times in ten a team chant is tried, side 0 before side 1, with a generic set
            // if neither loads.
            if (rand15() % 10 < 3) {
                if (!CROWD_loadchants(MATCHSETUP_teamchant(0)) && !CROWD_loadchants(MATCHSETUP_teamchant(1)))
                    CROWD_loadrandomchants();
            } else {
                CROWD_loadrandomchants();
            }
        } else {
            qinsertpriority(&activesets, e);
        }
    }
    // Reached when nothing was active or a replacement failed to load, so that a chant can still
    // be found.
    if (!activesets.count)
        CROWD_loadrandomchants();
}

void CROWD_setchantvolume(int32_t volume)
{
    if (on())
        AUDIO_settypevolume(PTCH_CHANT, volume);
}

void CROWD_stopchants()
{
    if (!on() || !chantsready)
        return;
    AUDIO_stoptype(PTCH_CHANT);
    AUDIO_freequeue(3);
    // Due sets join the active queue first, so the next loop returns them all to their pools.
    // Their bank pointers are dropped without unloading each one, which leaves the archives to the
    // AUDIO_freequeue call above.
    while (QELEM* e = qpop(&duesets))
        qinsertpriority(&activesets, e);
    while (QELEM* e = qpop(&activesets)) {
        setof(e)->bank = nullptr;
        setof(e)->chant = nullptr;
        topool(setof(e));
    }
}

void CROWD_freechants()
{
    if (!on() || !chantsready)
        return;
    CROWD_stopchants();
    // The sets are static, so emptying the queues is enough and no memory is released here.
    for (QUEUE* q : {&genericpool, &teampool, &activesets, &duesets})
        while (qpop(q)) {
        }
    chantsready = 0;
}

} // namespace kova
