/*
 * Loads sound archives, adds their patches to one sound bank and files each patch under its type,
 * so that callers can find, pick, stop or set the volume of sounds by type. An archive sits in one
 * of the bank queues, and its records sit either in a type's queue or in the archive's own parked
 * queue. Unlinking and relinking move records between those two while the sound bank keeps the
 * patches; unloading takes them out. AUDIO_initpatches must succeed first, since loading and
 * lookups do nothing until ptchready is set.
 */
#include "audio/patch.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndseq.h"
#include "audio/audio.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "lib/sys/systask.h"
#include "platform/cpu.h"
#include "services/paths.h"

namespace kova {

namespace {

constexpr int32_t PTCH_BANKPATCHES = 2000;

// The module's state; the reset puts it back as a whole.
struct PATCHSTATE {
    PTCHTYPE* ptchtypes; // "PTCHTYPE"
    int32_t ptchready;
    void* sndbankblock; // "SNDBANK"
    // -1 when there is no bank, as after a failed set-up.
    int32_t sndbankid = -1;
    std::array<QUEUE, VIV_QUEUES> bankqueues;
    // Bytes that archives may still take. AUDIO_loadviv subtracts an archive's size and
    // AUDIO_unloadviv gives it back.
    int32_t bankbudget;
};
PATCHSTATE st;

// A type queue keeps its records by weight.
QPRIORITY ptchweight(QELEM* e, uintptr_t) { return QPRIORITY(PATCH_weight(reinterpret_cast<PATCHREC*>(e)->type)); }

// Guards each lookup by type: the table exists only while ptchready is set.
bool ptchvalid(int32_t type) { return st.ptchready && type >= 0 && type < PTCH_TYPES; }

// A record's type, or -1 when it cannot be filed: the table holds 468 types
// and the word has 9 bits.
int32_t ptchtypeof(const PATCHREC* r)
{
    // Type 467 is the last that fits; 468 to 511 can be written in the word but have no queue, and
    // give -1.
    int32_t t = PATCH_type(r->type);
    return t < PTCH_TYPES ? t : -1;
}

// Clears the holder's pointer so that it is not left pointing at a deleted bank. The archive's
// memory and the queue links are the caller's to deal with beforehand.
void freebank(VIVBANK* bank)
{
    if (bank->holder)
        *bank->holder = nullptr;
    delete[] bank->records;
    delete bank;
}

} // namespace

// Frees nothing; AUDIO_freepatches must run first, or the blocks and the banks are lost.
void AUDIO_resetpatches()
{
    // In place: the queues' counters are atomic and cannot be assigned.
    std::destroy_at(&st);
    std::construct_at(&st);
}

void AUDIO_setbankbudget(int32_t bytes) { st.bankbudget = bytes; }
// A positive delta takes from the budget, a negative one gives back. There is no lower limit here.
void AUDIO_chargebudget(int32_t delta) { st.bankbudget -= delta; }
int32_t AUDIO_budgetleft() { return st.bankbudget; }

int32_t AUDIO_patchesready() { return st.ptchready; }
int32_t AUDIO_sndbank() { return st.sndbankid; }
QUEUE* AUDIO_bankqueue(int32_t queue)
{
    return queue >= 0 && queue < VIV_QUEUES ? &st.bankqueues[size_t(queue)] : nullptr;
}

void AUDIO_initpatches()
{
    if (st.ptchready || !audiochannels.audioon)
        return;
    st.ptchtypes = static_cast<PTCHTYPE*>(reservememadrz("PTCHTYPE", int32_t(sizeof(PTCHTYPE)) * PTCH_TYPES, 0));
    st.sndbankblock = reservememadrz("SNDBANK", SNDbanksize(PTCH_BANKPATCHES), 0);
    // The bank is created only when both blocks were obtained. Any failure undoes the whole
    // set-up, leaving ptchready 0 so that a later call can try again.
    if (!st.ptchtypes || !st.sndbankblock || (st.sndbankid = SNDbankcreate(PTCH_BANKPATCHES, st.sndbankblock)) < 0) {
        if (st.ptchtypes)
            purgememadr(st.ptchtypes);
        if (st.sndbankblock)
            purgememadr(st.sndbankblock);
        st.ptchtypes = nullptr;
        st.sndbankblock = nullptr;
        st.sndbankid = -1;
        return;
    }
    for (int32_t t = 0; t < PTCH_TYPES; t++) {
        qinit(&st.ptchtypes[t].patches, ptchweight, 0);
        st.ptchtypes[t].weight = 0;
    }
    for (QUEUE& q : st.bankqueues)
        qinit(&q, nullptr, 0);
    st.ptchready = 1;
}

void AUDIO_freepatches()
{
    if (!st.ptchready)
        return;
    // Cleared first, so that calls which check it do nothing while the tables are taken down.
    st.ptchready = 0;
    // The records belong to the banks, so they leave the type queues before freebank deletes them
    // below.
    for (int32_t t = 0; t < PTCH_TYPES; t++)
        while (qpop(&st.ptchtypes[t].patches)) { }
    // The sound bank was created inside sndbankblock, so it is removed before that block is
    // purged.
    SNDbankremove(st.sndbankid);
    st.sndbankid = -1;
    purgememadr(st.sndbankblock);
    st.sndbankblock = nullptr;
    for (QUEUE& q : st.bankqueues)
        while (QELEM* e = qpop(&q)) {
            auto* b = reinterpret_cast<VIVBANK*>(e);
            if ((b->flags & VIV_OWNED) && b->address)
                purgememadr(b->address);
            freebank(b);
        }
    purgememadr(st.ptchtypes);
    st.ptchtypes = nullptr;
}

// Returns null when the file is missing, over budget or malformed, and then neither memory nor
// budget stays taken.
VIVBANK* AUDIO_loadviv(const char* directory, const char* name, uint32_t flags)
{
    if (!st.ptchready)
        return nullptr;
    char path[256];
    std::snprintf(path, sizeof path, "AUDIO\\%s\\%s.VIV", directory, name);
    auto* block = static_cast<uint8_t*>(PATHS_loadfilea(path, flags, 0));
    if (!block)
        return nullptr;
    int32_t size = memsizeadr(block);
    // Flags live at byte 9 of entry 0, wherever the directory puts it.
    uint8_t* header = bigentrycount(block, size) > 0 ? locatebigindex(block, size, 0) : nullptr;
    bool charged = header && biglen > 9 && !(header[9] & VIV_UNCHARGED);
    if (charged) {
        // An exact fit is accepted: with 100,000 bytes left, an archive of 100,000 loads and one
        // of 100,001 is refused.
        if (size > st.bankbudget) {
            purgememadr(block);
            return nullptr;
        }
        st.bankbudget -= size;
    }
    VIVBANK* bank = nullptr;
    // The charge was made before this call, so a refusal has to give it back as well as purge the
    // block.
    if (AUDIO_addarchive(block, size, &bank) < 0) {
        if (charged)
            st.bankbudget += size;
        purgememadr(block);
        return nullptr;
    }
    return bank;
}

// An archive that fails to load is passed over and the rest still load; the result is 1 either
// way.
int32_t AUDIO_loadvivlist(const char* directory, const char* const* names, int32_t count, uint32_t flags)
{
    for (int32_t i = 0; i < count; i++) {
        systemtask(0);
        AUDIO_loadviv(directory, names[i], flags);
    }
    return 1;
}

// Uses the caller's block in place, so it must stay allocated as long as the bank. On -1 nothing
// was filed and the block is still the caller's. With VIV_OWNED in the header flags, unloading
// purges the block.
int32_t AUDIO_addarchive(void* archive, int32_t size, VIVBANK** out)
{
    if (out)
        *out = nullptr;
    if (!st.ptchready || !archive || size <= 0)
        return -1;
    auto* file = static_cast<uint8_t*>(archive);
    int32_t entries = bigentrycount(file, size);
    if (entries < 1)
        return -1;
    const uint8_t* h = locatebigindex(file, size, 0);
    // Each lookup sets biglen anew, so the length is kept before the next call replaces it.
    int32_t hlen = biglen;
    // Entry 0 is the header and the rest go in pairs of patch and samples: 7 entries make 3 pairs,
    // at 1 and 2, 3 and 4, 5 and 6.
    int32_t n = (entries - 1) / 2;
    // The header holds a record for every pair: a shorter one is not an archive.
    if (!h || int64_t(hlen) < VIV_HEADERBYTES + int64_t(VIV_RECORDBYTES) * n || h[8] >= VIV_QUEUES)
        return -1;
    // A file cut short is refused whole: every pair must lie inside it.
    for (int32_t e = 1; e <= 2 * n; e++)
        if (!locatebigindex(file, size, e))
            return -1;
    // All checks are behind this point, so from here on the archive is accepted, even if some of
    // its patches are not.
    auto* bank = new VIVBANK{};
    bank->queue = h[8];
    bank->flags = h[9];
    bank->filed = uint16_t(getle16(h + 10));
    bank->address = file;
    bank->size = size;
    bank->entries = entries;
    bank->count = n;
    bank->records = new PATCHREC[size_t(n)]{};
    qinit(&bank->parked, nullptr, 0);
    qappend(&st.bankqueues[bank->queue], &bank->link);
    for (int32_t i = 0; i < n; i++) {
        systemtask(0);
        PATCHREC& r = bank->records[i];
        const uint8_t* f = h + VIV_HEADERBYTES + VIV_RECORDBYTES * i;
        r.bank = bank;
        r.type = getle32(f + 8);
        r.handle = int32_t(getle32(f + 12));
        // Stays -1 for a patch the sound bank did not take; relinking and unloading both go by
        // this.
        r.index = -1;
        std::memcpy(r.name, f + 20, 8);
        // The file's eight characters need not end in a zero, so one is added.
        r.name[8] = 0;
        // Moves the type up by 464 within its 9 bits and leaves the word's other bits alone. Type
        // 3 becomes 467, the last valid one; type 4 becomes 468 and is parked; type 60 wraps round
        // to 12.
        if (bank->flags & VIV_TYPESHIGH)
            r.type = (r.type & ~0x1FFu) | uint32_t((PATCH_type(r.type) + 464) % 512);
        uint8_t* patch = locatebigindex(file, size, 1 + 2 * i);
        int32_t patchbytes = biglen;
        uint8_t* samples = locatebigindex(file, size, 2 + 2 * i);
        int32_t samplebytes = biglen;
        int32_t index = -1;
        if (!patch || !samples || ptchtypeof(&r) < 0 ||
            SNDbankaddpat(st.sndbankid, &index, patch, patchbytes, samples, samplebytes) < 0) {
            // Parked: unloading removes what was added, and nothing else.
            qappend(&bank->parked, &r.link);
            continue;
        }
        r.index = index;
        AUDIO_linkpatch(&r);
    }
    if (out)
        *out = bank;
    return entries - 1;
}

// The record must not be in any queue when this is called, because its one link serves both the
// type queue and the parked queue.
void AUDIO_linkpatch(PATCHREC* r)
{
    int32_t t = r ? ptchtypeof(r) : -1;
    if (!st.ptchready || t < 0)
        return;
    qappend(&st.ptchtypes[t].patches, &r->link);
    // The type's weight is kept equal to the sum over its queue; AUDIO_pickvariant draws against
    // it, so linking and unlinking must both adjust it.
    st.ptchtypes[t].weight += uint32_t(PATCH_weight(r->type));
}

// Takes a record out of play but leaves its patch in the sound bank, ready for
// AUDIO_relinkarchive. A record not in its type's queue, such as one already parked, gives null
// and changes nothing.
PTCHTYPE* AUDIO_unlinkpatch(PATCHREC* r)
{
    int32_t t = r ? ptchtypeof(r) : -1;
    if (!st.ptchready || t < 0 || !qremove(&st.ptchtypes[t].patches, &r->link))
        return nullptr;
    if (r->bank->filed)
        r->bank->filed--;
    qappend(&r->bank->parked, &r->link);
    st.ptchtypes[t].weight -= uint32_t(PATCH_weight(r->type));
    return &st.ptchtypes[t];
}

int32_t AUDIO_relinkarchive(VIVBANK* bank)
{
    if (!st.ptchready || !bank)
        return 0;
    // Records to stay parked wait in a second queue: put straight back into the one being emptied,
    // they would keep the loop from ending.
    QUEUE keep;
    qinit(&keep, nullptr, 0);
    while (QELEM* e = qpop(&bank->parked)) {
        systemtask(0);
        auto* r = reinterpret_cast<PATCHREC*>(e);
        // A record the bank never took stays parked.
        if (r->index < 0)
            qappend(&keep, e);
        else
            AUDIO_linkpatch(r);
    }
    while (QELEM* e = qpop(&keep))
        qappend(&bank->parked, e);
    return 1;
}

void AUDIO_unloadviv(VIVBANK* bank)
{
    if (!st.ptchready || !bank)
        return;
    // Parks each record still filed, so that the loop below finds all of the archive's patches in
    // one queue.
    for (int32_t i = 0; i < bank->count; i++) {
        systemtask(0);
        AUDIO_unlinkpatch(&bank->records[i]);
    }
    while (QELEM* e = qpop(&bank->parked)) {
        systemtask(0);
        auto* r = reinterpret_cast<PATCHREC*>(e);
        if (r->index >= 0)
            SNDbankremovepat(st.sndbankid, r->index);
    }
    qremove(&st.bankqueues[bank->queue], &bank->link);
    if ((bank->flags & VIV_OWNED) && bank->address) {
        if (!(bank->flags & VIV_UNCHARGED))
            st.bankbudget += bank->size;
        purgememadr(bank->address);
    }
    // The bank and its records are gone after this, so callers must read what they need first.
    freebank(bank);
}

int32_t AUDIO_archiveidle(const VIVBANK* bank)
{
    if (!st.ptchready || !bank)
        return 0;
    for (int32_t i = 0; i < bank->count; i++) {
        systemtask(0);
        const PATCHREC& r = bank->records[i];
        // One entry with status 3 makes the whole archive busy. In queue 4 a record with no handle
        // does so too, so such an archive is never trimmed.
        if (r.handle >= 0 && SNDseqentrystatus(r.handle) == 3)
            return 0;
        if (r.handle < 0 && bank->queue == 4)
            return 0;
    }
    return 1;
}

void AUDIO_trimqueue(int32_t queue)
{
    if (!st.ptchready || queue < 0 || queue >= VIV_QUEUES)
        return;
    // From the head while idle; a held archive is not the queue's to unload.
    QELEM* e = st.bankqueues[size_t(queue)].head;
    while (e) {
        auto* b = reinterpret_cast<VIVBANK*>(e);
        // Moved on before the unload, which deletes the element.
        e = e->next;
        if (b->holder)
            continue;
        // Stops at the first busy archive instead of passing it, so idle ones behind it stay
        // loaded too.
        if (!AUDIO_archiveidle(b))
            return;
        AUDIO_unloadviv(b);
    }
}

// Unlike AUDIO_trimqueue this does not ask whether an archive is idle; only held ones are kept.
void AUDIO_freequeue(int32_t queue)
{
    if (!st.ptchready || queue < 0 || queue >= VIV_QUEUES)
        return;
    QELEM* e = st.bankqueues[size_t(queue)].head;
    while (e) {
        auto* b = reinterpret_cast<VIVBANK*>(e);
        e = e->next;
        if (!b->holder)
            AUDIO_unloadviv(b);
    }
}

int32_t AUDIO_typecount(int32_t type) { return ptchvalid(type) ? int32_t(qcount(&st.ptchtypes[type].patches)) : 0; }

uint32_t AUDIO_typeweight(int32_t type) { return ptchvalid(type) ? st.ptchtypes[type].weight : 0; }

PATCHREC* AUDIO_typepatch(int32_t type, int32_t n)
{
    if (!ptchvalid(type) || n < 0)
        return nullptr;
    return reinterpret_cast<PATCHREC*>(qindex(&st.ptchtypes[type].patches, uint32_t(n)));
}

// Matches the start of the name without regard to case, so "horn" finds "HORN2". The first match
// in queue order wins, an empty name matches the first record, and one longer than eight
// characters matches none.
PATCHREC* AUDIO_findpatch(int32_t type, const char* name)
{
    if (!ptchvalid(type) || !name)
        return nullptr;
    size_t n = std::strlen(name);
    for (QELEM* e = st.ptchtypes[type].patches.head; e; e = e->next) {
        auto* r = reinterpret_cast<PATCHREC*>(e);
        if (strncasecmp(r->name, name, n) == 0)
            return r;
    }
    return nullptr;
}

PATCHREC* AUDIO_pickvariant(int32_t type)
{
    if (!ptchvalid(type) || !st.ptchtypes[type].patches.head)
        return nullptr;
    uint32_t total = st.ptchtypes[type].weight;
    // Nothing to weigh: no pick rather than a division by zero.
    if (total == 0)
        return nullptr;
    // One draw reaches 32,767 only: a larger total takes a second draw, so
    // the records beyond it can still be picked.
    uint32_t r = uint32_t(rand15());
    // The two draws give 30 bits, the first as the high part, which the modulo then brings below
    // the total.
    if (total > 0x7FFF)
        r = r << 15 | uint32_t(rand15());
    r %= total;
    uint32_t sum = 0;
    for (QELEM* e = st.ptchtypes[type].patches.head; e; e = e->next) {
        auto* p = reinterpret_cast<PATCHREC*>(e);
        // Walks the running sum up to the draw. With weights 10 and 30 the total is 40; a draw of
        // 25 passes the first record at 10 and stops at the second at 40.
        sum += uint32_t(PATCH_weight(p->type));
        if (sum >= r)
            return p;
    }
    return nullptr;
}

void AUDIO_stoptype(int32_t type)
{
    if (!ptchvalid(type))
        return;
    for (QELEM* e = st.ptchtypes[type].patches.head; e; e = e->next) {
        auto* p = reinterpret_cast<PATCHREC*>(e);
        // A negative handle means there is nothing to ask about or stop, so it is tested before
        // SNDover.
        if (p->handle >= 0 && SNDover(p->handle) == 0)
            SNDstop(p->handle);
    }
}

void AUDIO_settypevolume(int32_t type, int32_t volume)
{
    if (!ptchvalid(type))
        return;
    // The saved state must be put back on every way out, so no return may be added before
    // irqrestore.
    int saved = irqsave();
    for (QELEM* e = st.ptchtypes[type].patches.head; e; e = e->next) {
        auto* p = reinterpret_cast<PATCHREC*>(e);
        if (p->handle >= 0 && SNDover(p->handle) == 0)
            SNDvol(p->handle, volume);
    }
    irqrestore(saved);
}

} // namespace kova
