/*
 * Runs game sessions over a network provider: it lists, hosts, joins and leaves them, and carries
 * packet connections between their members. Incoming messages arrive through st_read while a
 * packet connection is open, otherwise through SESSION_poll from the timer; both hand them to
 * dispatch. There a host answers requests, while a caller blocked in a listing, a join or a player
 * query gets its result through the SESSIONWAIT that s->wait points to. The sessions share one
 * deadline, one request counter and one hosted block, all in st. SESSION_open must come first,
 * since it puts the record in the list that listed searches.
 */
#include "link/session.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"

namespace kova {

namespace {

constexpr int32_t MAXDATA = 452; // the provider carries 450
// The sizes follow from the fields. DEC: id 4, mask 4, name 32, text A 16, two values 8, text B 8,
// limit 4, together 76. A player takes 92, so PLY is 8 + 92 and ADD is id 4, password 16 and 92.
constexpr int32_t DECSIZE = 76, GETSIZE = 8, PLYSIZE = 100, ADDSIZE = 112, RSPSIZE = 12, REQSIZE = 76;

// The module's state; the reset puts it back as a whole.
struct SESSIONSTATE {
    bool sessionready;
    QUEUE sessionlist;
    uint32_t retrywait;
    // Starts at 1 because a request id of 0 means that no request is open, or marks a description
    // sent for a listing.
    std::atomic<uint32_t> requestcounter{1};
    // One deadline serves every wait, so a second wait started during the first moves the end of
    // both.
    std::atomic<uint32_t> deadline;
    HOSTEDSESSION hostedblock;
    bool hostedtaken;
    bool timeradded;
};
SESSIONSTATE st;

// Compares addresses only and reads no field of s, so it also works on a record that was never
// opened.
bool listed(SESSION* s)
{
    if (!st.sessionready)
        return false;
    IRQMASK m;
    for (QELEM* e = st.sessionlist.head; e; e = e->next)
        if (e == &s->link)
            return true;
    return false;
}
bool hosting(SESSION* s) { return s->hosted != nullptr; }

int32_t sendto(SESSION* s, const uint8_t* address, uint32_t code, const void* data, int32_t length)
{
    if (!s->instance)
        return 0;
    return s->provider->send(s->instance, address, code, data, length);
}

bool sameaddr(SESSION* s, const uint8_t* a, const uint8_t* b)
{
    return s->provider->sameaddress(s->instance, a, b) != 0;
}

void putplayer(uint8_t* p, const NETPLAYER& n)
{
    std::memcpy(p, n.address, NETADDRESSSIZE);
    std::memcpy(p + 20, n.name, 52);
    std::memcpy(p + 72, n.companion, 20);
}

NETPLAYER getplayer(const uint8_t* p)
{
    NETPLAYER n;
    std::memcpy(n.address, p, NETADDRESSSIZE);
    std::memcpy(n.name, p + 20, 52);
    std::memcpy(n.companion, p + 72, 20);
    return n;
}

// The host counts towards the player limit but has no slot: a limit of 8 gives 7 slots. The result
// is held between 0 and SESSION_MAXSLOTS.
int32_t slotcount(const HOSTEDSESSION* h)
{
    int32_t n = h->record.playerlimit - 1;
    return n < 0 ? 0 : n > SESSION_MAXSLOTS ? SESSION_MAXSLOTS : n;
}

// The player's data stays in the slot; the mask bit alone says whether it is occupied.
void freeslot(HOSTEDSESSION* h, int32_t i)
{
    h->playermask &= ~(1u << i);
    h->slots[i].timeout = 0;
}

// The occupied slot of a player's address; its time-out starts again.
int32_t findslot(SESSION* s, const uint8_t* address)
{
    HOSTEDSESSION* h = s->hosted;
    for (int32_t i = 0; i < slotcount(h); i++)
        if ((h->playermask & (1u << i)) && sameaddr(s, h->slots[i].player.address, address)) {
            // dispatch calls findslot for ACK and DAT messages just for this reload and ignores
            // the index.
            h->slots[i].timeout = SESSION_TIMEOUT;
            return i;
        }
    return -1;
}

// Takes the lowest free slot, or returns -1 when all are occupied; answeradd counts the slots
// first, so it does not meet that case.
int32_t addslot(HOSTEDSESSION* h, const NETPLAYER& player)
{
    for (int32_t i = 0; i < slotcount(h); i++)
        if (!(h->playermask & (1u << i))) {
            h->playermask |= 1u << i;
            h->slots[i].player = player;
            h->slots[i].timeout = SESSION_TIMEOUT;
            h->slots[i].index = i;
            return i;
        }
    return -1;
}

// Fills all DECSIZE bytes of d. getdescription reads the same offsets, so the two must change
// together.
void putdescription(uint8_t* d, uint32_t requestid, const HOSTEDSESSION* h)
{
    std::memset(d, 0, DECSIZE);
    putbe32(d, requestid);
    putbe32(d + 4, h->playermask);
    std::memcpy(d + 8, h->record.gamename, 32);
    std::memcpy(d + 40, h->record.texta, 16);
    putbe32(d + 56, uint32_t(h->record.valuea));
    putbe32(d + 60, uint32_t(h->record.valueb));
    // Text B goes as two words, each big-endian: every four characters reversed.
    for (int i = 0; i < 8; i++)
        d[64 + i] = uint8_t(h->record.textb[(i & ~3) + 3 - (i & 3)]);
    putbe32(d + 72, uint32_t(h->record.playerlimit));
}

// Reads up to byte 75 without a check of its own; the caller must have seen at least DECSIZE
// bytes.
SESSIONRECORD getdescription(const uint8_t* d)
{
    SESSIONRECORD r;
    std::memcpy(r.gamename, d + 8, 32);
    std::memcpy(r.texta, d + 40, 16);
    r.valuea = int32_t(getbe32(d + 56));
    r.valueb = int32_t(getbe32(d + 60));
    // The index mapping is its own inverse: ABCDEFGH travels as DCBAHGFE and comes back as
    // ABCDEFGH.
    for (int i = 0; i < 8; i++)
        r.textb[i] = char(d[64 + (i & ~3) + 3 - (i & 3)]);
    r.playerlimit = int32_t(getbe32(d + 72));
    return r;
}

void senddescription(SESSION* s, const uint8_t* to, uint32_t requestid)
{
    uint8_t d[DECSIZE];
    putdescription(d, requestid, s->hosted);
    sendto(s, to, SESSION_DEC, d, DECSIZE);
}

// The result sent back is 1 for joined, -1 for a wrong password, -2 for a full session and -3 when
// the join callback refuses.
void answeradd(SESSION* s, const uint8_t* from, const uint8_t* data)
{
    HOSTEDSESSION* h = s->hosted;
    int32_t result, slot = 0;
    // SESSION_request repeats an ADD until it sees the answer, so a player already in a slot gets
    // the same slot again, without a second callback.
    int32_t have = findslot(s, from);
    if (have >= 0) {
        result = 1;
        slot = have;
    } else if (SESSION_countbits(h->playermask) < slotcount(h)) {
        // An empty host password lets everyone in.
        if (h->password[0] && std::strncmp(h->password, reinterpret_cast<const char*>(data + 4), 16) != 0) {
            result = -1;
        } else {
            NETPLAYER joiner = getplayer(data + 20);
            slot = addslot(h, joiner);
            std::memcpy(joiner.address, from, NETADDRESSSIZE);
            result = 1;
            // The callback gets slot + 1 as the player's number because 0 stands for the host. The
            // slot is already taken at this point, so a refusal has to free it.
            if (s->join && !s->join(s, &joiner, slot + 1, 0)) {
                freeslot(h, slot);
                result = -3;
                slot = 0;
            }
        }
    } else {
        result = -2;
    }
    uint8_t r[RSPSIZE];
    // The request id goes back unchanged; the joiner drops an answer whose id does not match its
    // open request.
    std::memcpy(r, data, 4);
    putbe32(r + 4, uint32_t(result));
    putbe32(r + 8, uint32_t(slot));
    sendto(s, from, SESSION_RSP, r, RSPSIZE);
}

void answerget(SESSION* s, const uint8_t* from, const uint8_t* data)
{
    HOSTEDSESSION* h = s->hosted;
    int32_t slot = int32_t(getbe32(data + 4));
    const NETPLAYER* p = nullptr;
    // Slot -1 asks for the host itself, which has no entry in slots.
    if (slot == -1)
        p = &s->own;
    else if (slot >= 0 && slot < slotcount(h) && (h->playermask & (1u << slot)))
        p = &h->slots[slot].player;
    if (!p) {
        // An answer for an empty slot ends the asker's wait at once; silence would keep it
        // resending until its deadline.
        sendto(s, from, SESSION_BAD, data, GETSIZE);
        return;
    }
    uint8_t r[PLYSIZE];
    std::memcpy(r, data, GETSIZE);
    putplayer(r + 8, *p);
    sendto(s, from, SESSION_PLY, r, PLYSIZE);
}

// A keepalive of 0 means that the session is not running, and a late message must not start it
// again.
void reloadkeepalive(SESSION* s)
{
    if (s->keepalive != 0)
        s->keepalive = SESSION_KEEPALIVE;
}

// One message. Lengths are checked before any field is read; short messages are ignored.
void dispatch(SESSION* s, SESSIONWAIT* w, uint32_t code, const uint8_t* from, const uint8_t* data, int32_t length)
{
    HOSTEDSESSION* h = s->hosted;
    switch (code) {
    case SESSION_SRV:
        // Once the session has started, searches get no answer. The name is copied into 33 zeroed
        // bytes, so it ends in a null however long the message is.
        if (h && !h->started && length > 0) {
            char name[33] = {};
            std::memcpy(name, data, size_t(length < 32 ? length : 32));
            if (std::strncmp(name, h->service, 32) == 0)
                senddescription(s, from, 0);
        }
        break;
    case SESSION_REQ:
        // A request by id is answered after the start too, so players can still be listed.
        if (h && length >= 4)
            senddescription(s, from, getbe32(data));
        break;
    case SESSION_DEC: {
        if (length < DECSIZE)
            break;
        uint32_t id = getbe32(data);
        SESSIONDESCFUNC describe = w->description;
        // A description is used in two ways: with id 0 for a running listing, from any sender, or
        // with the open request's id, and then only from the peer.
        bool listing = id == 0 && w->requestid == 0 && describe;
        bool answer = !describe && w->requestid != 0 && id == w->requestid && sameaddr(s, from, s->peer);
        if (!listing && !answer)
            break;
        if (answer)
            reloadkeepalive(s);
        SESSIONRECORD r = getdescription(data);
        // The value is the host's slot mask, which SESSION_listplayers walks afterwards.
        w->value = getbe32(data + 4);
        w->answered = 1;
        // The host is not in the mask, hence the + 1: mask 5 has two bits and means 3 players. A
        // callback that returns 0 clears description, which ends the loop in SESSION_enumsessions.
        if (describe && !describe(s, &r, SESSION_countbits(w->value) + 1, from))
            w->description = nullptr;
        break;
    }
    case SESSION_GET:
        if (h && length >= GETSIZE)
            answerget(s, from, data);
        break;
    case SESSION_PLY:
    case SESSION_BAD: {
        if (length < (code == SESSION_PLY ? PLYSIZE : GETSIZE) || !sameaddr(s, from, s->peer))
            break;
        // Done before the id is compared, so a late answer to an older request still counts as a
        // sign of life from the peer.
        reloadkeepalive(s);
        if (w->requestid == 0 || getbe32(data) != w->requestid)
            break;
        // BAD skips the callback but still counts as answered, so the walk over the slots goes on
        // to the next one.
        if (code == SESSION_PLY) {
            if (SESSIONPLAYERFUNC f = w->player) {
                int32_t slot = int32_t(getbe32(data + 4));
                NETPLAYER p = getplayer(data + 8);
                if (!f(s, &p, slot + 1, slot == -1))
                    w->player = nullptr;
            }
        }
        w->answered = 1;
        // A resent request can be answered twice; clearing the id keeps the second answer from
        // calling the callback again.
        w->requestid = 0;
        break;
    }
    case SESSION_ADD:
        if (h && !h->started && length >= ADDSIZE)
            answeradd(s, from, data);
        break;
    case SESSION_RSP:
        if (length < RSPSIZE || !sameaddr(s, from, s->peer) || w->requestid == 0 || getbe32(data) != w->requestid)
            break;
        // A refusal is negative and therefore also ends the wait, and SESSION_join returns it as
        // it is.
        w->answered = int32_t(getbe32(data + 4));
        w->requestid = 0;
        if (w->answered == 1) {
            s->joined = SESSION_TIMEOUT;
            s->keepalive = SESSION_KEEPALIVE;
        }
        break;
    case SESSION_OPN:
        if (s->opened)
            s->opened(s);
        break;
    case SESSION_ACK:
        // The two halves of the keepalive: the host sends ACK, the player restarts its own
        // time-out and replies, and the reply restarts the player's slot at the host.
        if (h) {
            findslot(s, from);
        } else if (s->joined != 0 && s->keepalive != 0 && sameaddr(s, from, s->peer)) {
            s->joined = SESSION_TIMEOUT;
            sendto(s, s->peer, SESSION_ACK, nullptr, 0);
        }
        break;
    // Only the time-outs are served here; the payload is handed on by st_read, and SESSION_poll
    // drops it.
    case SESSION_DAT:
        if (h)
            findslot(s, from);
        else if (sameaddr(s, from, s->peer))
            reloadkeepalive(s);
        break;
    case SESSION_BYE:
    case SESSION_OUT:
        // At the host the sender leaves its slot; at a player only a message from the peer ends
        // the session.
        if (h) {
            int32_t i = findslot(s, from);
            if (i >= 0)
                freeslot(h, i);
        } else if (sameaddr(s, from, s->peer)) {
            s->joined = 0;
            s->keepalive = 0;
        }
        break;
    default:
        break;
    }
}

// With nobody waiting, the zeroed blank takes the place of the wait: its id is 0 and it has no
// callbacks, so dispatch ignores any answers.
SESSIONWAIT* currentwait(SESSION* s, SESSIONWAIT* blank)
{
    SESSIONWAIT* w = s->wait;
    return w ? w : blank;
}

// A request: sent again every retry wait until answered or the deadline passes.
void SESSION_request(SESSION* s, SESSIONWAIT* w, uint32_t code, uint8_t* data, int32_t length, uint32_t wait)
{
    w->session = s;
    // SESSION_listplayers uses one record for several requests, so the last answer must be cleared
    // first.
    w->answered = 0;
    w->requestid = st.requestcounter.fetch_add(1);
    // The id overwrites the first four bytes of data, which every caller leaves free for it.
    putbe32(data, w->requestid);
    s->provider->resolve(s->instance, s->peer);
    // The wait is published only after its id is set, since dispatch compares answers with that
    // id.
    s->wait = w;
    SESSION_setdeadline(wait);
    // With timerhz 100 the retry wait is 10 ticks, so a wait of 200 allows about 20 sends. A send
    // the provider does not take is tried again after one tick.
    while (w->answered == 0 && !SESSION_deadlinepassed()) {
        if (sendto(s, s->peer, code, data, length))
            timedwait(st.retrywait);
        else
            timedwait(1);
    }
    IRQMASK m;
    // w lives on the caller's stack, so the pointer must be gone before the caller returns.
    s->wait = nullptr;
}

void dropthehosted(SESSION* s)
{
    if (s->hosted == &st.hostedblock)
        st.hostedtaken = false;
    s->hosted = nullptr;
}

// Works only while the PKTCONN is the first member of SESSIONCONN.
SESSIONCONN* sconn(PKTCONN* c) { return reinterpret_cast<SESSIONCONN*>(c); }

void discardfrompeer(SESSIONCONN* c)
{
    SESSION* s = c->session;
    s->provider->discard(s->instance, c->peer, SESSION_DAT);
}

int32_t st_connect(PKTCONN* pc)
{
    SESSIONCONN* c = sconn(pc);
    SESSION* s = c->session;
    if (!s || !s->instance) {
        c->state = 0;
        return 0;
    }
    s->provider->resolve(s->instance, c->peer);
    discardfrompeer(c);
    {
        IRQMASK m;
        // While busy is above 0 SESSION_keepalive does not poll, so st_read alone takes the
        // session's messages. SESSION_close waits for the count to fall back to 0.
        s->busy++;
    }
    c->state = -1;
    return -1;
}

int32_t st_disconnect(PKTCONN* pc)
{
    SESSIONCONN* c = sconn(pc);
    SESSION* s = c->session;
    if (s && s->instance && s->busy > 0) {
        {
            IRQMASK m;
            s->busy--;
        }
        discardfrompeer(c);
    }
    c->state = 0;
    return 1;
}

int32_t st_connected(PKTCONN* pc)
{
    SESSIONCONN* c = sconn(pc);
    // SESSION_close clears open, which makes this return 0 while the instance is still there.
    return c->state != 0 && c->session && c->session->open ? 1 : 0;
}

int32_t st_writeroom(PKTCONN* pc)
{
    SESSION* s = sconn(pc)->session;
    // Room is all or nothing: one free place at the provider takes a packet of the largest size,
    // 258, the same figure as in sessiontransport.
    return s && s->instance && s->provider->freecount(s->instance) > 0 ? 258 : 0;
}

int32_t st_waiting(PKTCONN* pc)
{
    SESSION* s = sconn(pc)->session;
    return s && s->instance ? s->provider->recvcount(s->instance) : 0;
}

int32_t st_read(PKTCONN* pc, void* buffer, int32_t count)
{
    SESSIONCONN* c = sconn(pc);
    SESSION* s = c->session;
    if (!s || !s->instance)
        return 0;
    SESSIONWAIT blank{};
    uint8_t data[MAXDATA];
    for (;;) {
        uint8_t from[NETADDRESSSIZE];
        std::memcpy(from, c->peer, NETADDRESSSIZE);
        uint32_t code = SESSION_DAT;
        int32_t n = s->provider->receive(s->instance, from, &code, data, MAXDATA);
        // A code of 0 means nothing more is waiting.
        if (code == 0)
            break;
        if (n < 0 || n > MAXDATA)
            continue;
        // Session messages are handled on the way to the next data packet, because the timer does
        // not poll while a connection is open.
        dispatch(s, currentwait(s, &blank), code, from, data, n);
        if (code == SESSION_DAT) {
            // The first data from the peer makes the state positive, and st_write then stops
            // sending OPN.
            c->state = 1;
            // Bytes beyond the caller's buffer are dropped with the message.
            if (n > count)
                n = count < 0 ? 0 : count;
            std::memcpy(buffer, data, size_t(n));
            return n;
        }
    }
    if (s->busy == 0)
        s->provider->discard(s->instance, nullptr, SESSION_DAT);
    return 0;
}

int32_t st_write(PKTCONN* pc, const void* data, int32_t count)
{
    SESSIONCONN* c = sconn(pc);
    SESSION* s = c->session;
    if (!s || !s->instance)
        return 0;
    // Until data arrives, every fourth write also sends OPN: the state goes -2, -3, -4, -5, then
    // back to -1. If that send fails the state keeps falling and the next write tries again.
    if (c->state < 0) {
        int32_t state = c->state - 1;
        c->state = state;
        if (state < -4 && sendto(s, c->peer, SESSION_OPN, nullptr, 0))
            c->state = -1;
    }
    return sendto(s, c->peer, SESSION_DAT, data, count) ? count : 0;
}

} // namespace

const TRANSPORT sessiontransport{st_connect, st_disconnect, st_connected, st_writeroom, st_waiting,
                                 st_read,    st_write,      258,          116,          TRANSPORT_DATAGRAM};

// text must hold 43 bytes: 42 characters and the null, when data2 and data3 print as four digits
// each.
char* SESSION_idstring(const SESSIONID* id, char* text)
{
    std::snprintf(text, 43, "QZGAME.%08x.%04x%04x.%02x%02x%02x%02x.%02x%02x%02x%02x", unsigned(id->data1),
                  unsigned(id->data2), unsigned(id->data3), id->data4[0], id->data4[1], id->data4[2], id->data4[3],
                  id->data4[4], id->data4[5], id->data4[6], id->data4[7]);
    return text;
}

int32_t SESSION_sameid(const SESSIONID* a, const SESSIONID* b)
{
    return a->data1 == b->data1 && a->data2 == b->data2 && a->data3 == b->data3 &&
        std::memcmp(a->data4, b->data4, 8) == 0;
}

void SESSION_setdeadline(uint32_t n) { st.deadline = libticks + n; }
// The signed difference survives a wrap of the counter: with libticks 0xFFFFFFF0 and a deadline of
// 5 it is -21, so not yet passed. Waits must stay below 2^31 ticks.
int32_t SESSION_deadlinepassed() { return int32_t(libticks - st.deadline) >= 0; }
int32_t SESSION_countbits(uint32_t mask) { return std::popcount(mask); }
uint32_t SESSION_nextrequestid() { return st.requestcounter; }

// Returns 0 only when the callback stopped the walk; with no callback or n above 32 it returns 1
// without calling anything.
int32_t SESSION_enumservices(int32_t (*callback)(const SESSIONID*, const char*, int32_t, int32_t), int32_t, int32_t,
                             int32_t n)
{
    if (n > 32 || !callback)
        return 1;
    for (int32_t i = 0; i < netprovidercount; i++) {
        NETPROVIDER* p = netproviders[i];
        int32_t first = 0, second = 0;
        if (p && p->caps(&first, &second) && !callback(&p->id, p->name, first, second))
            return 0;
    }
    return 1;
}

void SESSION_closeall()
{
    if (!st.sessionready)
        return;
    // Each close takes the head off the list, so the loop starts from the head again and does not
    // follow a link that is gone.
    while (QELEM* e = st.sessionlist.head)
        SESSION_close(reinterpret_cast<SESSION*>(e));
}

int32_t SESSION_open(SESSION* s, const SESSIONID* gameid, const SESSIONID* providerid, const char* name,
                     const char* companion)
{
    if (!st.sessionready) {
        qinit(&st.sessionlist, qaddress, 0);
        st.sessionready = true;
        addexit(SESSION_closeall);
        if (st.retrywait == 0)
            st.retrywait = (timerhz + 9) / 10;
    }
    // Clearing the link of a record still in the list would cut off the sessions behind it.
    if (listed(s))
        SESSION_close(s);
    // The record holds atomics: cleared field by field.
    s->link.next = nullptr;
    s->provider = nullptr;
    s->hosted = nullptr;
    s->instance = nullptr;
    std::memset(s->peer, 0, sizeof s->peer);
    std::memset(&s->own, 0, sizeof s->own);
    std::memset(&s->gameid, 0, sizeof s->gameid);
    s->wait = nullptr;
    s->joined = 0;
    s->keepalive = 0;
    s->open = 0;
    s->busy = 0;
    s->join = nullptr;
    s->opened = nullptr;
    NETPROVIDER* p = nullptr;
    for (int32_t i = 0; i < netprovidercount && !p; i++)
        if (netproviders[i] && SESSION_sameid(&netproviders[i]->id, providerid))
            p = netproviders[i];
    if (!p)
        return 0;
    s->provider = p;
    if (!p->init())
        return 0;
    s->instance = p->open(0, 0);
    if (!s->instance) {
        // init has succeeded by now, so a failed open must be paired with shutdown.
        p->shutdown();
        return 0;
    }
    p->localaddress(s->instance, s->own.address);
    s->open = 1;
    s->gameid = *gameid;
    if (name)
        puttextfield(s->own.name, sizeof s->own.name, name);
    if (companion)
        puttextfield(s->own.companion, sizeof s->own.companion, companion);
    // The timer callback is added with the first open session and removed with the last.
    if (qcount(&st.sessionlist) == 0 && !st.timeradded) {
        addtimer(SESSION_timer);
        st.timeradded = true;
    }
    // Linked last, so SESSION_timer finds only records that are filled in completely.
    qpush(&st.sessionlist, &s->link);
    return 1;
}

int32_t SESSION_close(SESSION* s)
{
    if (!listed(s))
        return 0;
    // Must come before the instance is closed, as sendto sends nothing without one and the goodbye
    // would be lost.
    if (hosting(s) || s->keepalive != 0)
        SESSION_leave(s);
    // With open cleared st_connected reports 0, so the packet connections can end and lower busy;
    // the wait for that stops after 100000 ticks.
    s->open = 0;
    for (uint32_t start = ticks; s->busy > 0 && ticks - start < 100000;)
        systemtask(0), platform_idle();
    s->provider->close(s->instance);
    s->instance = nullptr;
    int32_t result = s->provider->shutdown();
    qremove(&st.sessionlist, &s->link);
    if (qcount(&st.sessionlist) == 0 && st.timeradded) {
        deltimer(SESSION_timer);
        st.timeradded = false;
    }
    return result;
}

// Runs for n ticks or until the callback returns 0. The callback is called from dispatch, not from
// this loop. The result is 1 once listening has started, even if no session was found.
int32_t SESSION_enumsessions(SESSION* s, SESSIONDESCFUNC callback, int32_t n)
{
    if (!listed(s))
        return 0;
    SESSIONWAIT w{};
    w.session = s;
    w.description = callback;
    {
        IRQMASK m;
        s->wait = &w;
    }
    char service[48] = {};
    SESSION_idstring(&s->gameid, service);
    SESSION_setdeadline(uint32_t(n));
    bool listening = false;
    while (!SESSION_deadlinepassed() && w.description) {
        // A listen that fails is tried again on each turn until it succeeds or the time is up.
        if (!listening)
            listening = s->provider->listen(s->instance, service) != 0;
        timedwait(1);
    }
    if (listening)
        s->provider->unlisten(s->instance);
    IRQMASK m;
    s->wait = nullptr;
    return listening ? 1 : 0;
}

int32_t SESSION_host(SESSION* s, SESSIONRECORD* record, const char* password, SESSIONJOINFUNC callback)
{
    if (!listed(s) || !record)
        return 0;
    // The default is written into the caller's record too. The limit includes the host.
    if (record->playerlimit == 0)
        record->playerlimit = 32;
    if (s->joined != 0)
        SESSION_leave(s);
    if (st.hostedtaken)
        return 0; // one hosted session in the program
    {
        IRQMASK m;
        HOSTEDSESSION* h = &st.hostedblock;
        std::memset(h, 0, sizeof *h);
        h->session = s;
        h->record = *record;
        if (h->record.playerlimit < 1)
            h->record.playerlimit = 1;
        if (h->record.playerlimit > SESSION_MAXSLOTS + 1)
            h->record.playerlimit = SESSION_MAXSLOTS + 1;
        if (password)
            puttextfield(h->password, sizeof h->password, password);
        SESSION_idstring(&s->gameid, h->service);
        st.hostedtaken = true;
        s->joined = SESSION_TIMEOUT;
        s->keepalive = SESSION_KEEPALIVE;
        s->join = callback;
        // The host is its own peer, which lets SESSION_listplayers recognise that it can answer
        // from its own slots.
        std::memcpy(s->peer, s->own.address, NETADDRESSSIZE);
        // Set last, when the block is complete, since a non-null hosted makes dispatch act as
        // host.
        s->hosted = h;
    }
    // A failed advertisement undoes the steps above, so the hosted block is free for another try.
    if (!s->provider->advertise(s->instance, s->hosted->service)) {
        IRQMASK m;
        dropthehosted(s);
        s->joined = 0;
        s->keepalive = 0;
        return 0;
    }
    return 1;
}

int32_t SESSION_join(SESSION* s, const uint8_t* host, const char* password)
{
    if (!listed(s) || !host)
        return 0;
    // Joining the same host again succeeds at once; any other session is left first.
    if (s->joined != 0) {
        if (sameaddr(s, host, s->peer))
            return 1;
        SESSION_leave(s);
    }
    uint8_t d[ADDSIZE] = {};
    if (password)
        puttextfield(reinterpret_cast<char*>(d + 4), 16, password);
    putplayer(d + 20, s->own);
    std::memcpy(s->peer, host, NETADDRESSSIZE);
    SESSIONWAIT w{};
    SESSION_request(s, &w, SESSION_ADD, d, ADDSIZE, 2 * timerhz);
    // 1 when joined, the host's negative result when refused, 0 when no answer came in two
    // seconds. dispatch has already set joined and keepalive on success.
    return w.answered;
}

int32_t SESSION_listplayers(SESSION* s, const uint8_t* address, SESSIONPLAYERFUNC callback)
{
    if (!listed(s) || !callback)
        return 0;
    // An address is accepted only outside a session, and none only inside one; the two other
    // combinations return 0.
    bool joined = s->joined != 0;
    if (address && !joined)
        std::memcpy(s->peer, address, NETADDRESSSIZE);
    else if (address || !joined)
        return 0;
    // A host lists from its own slots without any message and returns the number of players passed
    // on; the way over the network returns 1 instead.
    if (hosting(s) && sameaddr(s, s->peer, s->own.address)) {
        int32_t n = 0;
        if (!callback(s, &s->own, 0, 1))
            return 0;
        n++;
        HOSTEDSESSION* h = s->hosted;
        for (int32_t i = 0; i < slotcount(h); i++) {
            if (!(h->playermask & (1u << i)))
                continue;
            NETPLAYER p = h->slots[i].player;
            if (!callback(s, &p, i + 1, 0))
                break;
            n++;
        }
        return n;
    }
    SESSIONWAIT w{};
    uint8_t d[REQSIZE] = {};
    SESSION_request(s, &w, SESSION_REQ, d, REQSIZE, 2 * timerhz);
    if (!w.answered)
        return 0;
    uint32_t mask = w.value;
    // Set after the first request, so the description answer alone fills the mask and the callback
    // sees only player answers.
    w.player = callback;
    // -1 is the host and has no mask bit; it travels as 0xFFFFFFFF and reads back as -1. Slots 0
    // to 30 are asked for only if their bit is set.
    for (int32_t slot = -1; slot < 31; slot++) {
        if (slot >= 0 && !(mask & (1u << slot)))
            continue;
        if (!w.player)
            break;
        uint8_t g[GETSIZE] = {};
        putbe32(g + 4, uint32_t(slot));
        SESSION_request(s, &w, SESSION_GET, g, GETSIZE, 2 * timerhz);
        if (!w.answered)
            return 0;
    }
    return 1;
}

// Returns 0 in every case, also after a player was removed.
int32_t SESSION_removeplayer(SESSION* s, const uint8_t* address)
{
    if (!listed(s) || !hosting(s) || !address)
        return 0;
    IRQMASK m;
    int32_t i = findslot(s, address);
    if (i >= 0) {
        // Sent before the slot is freed, to the address kept in it.
        sendto(s, s->hosted->slots[i].player.address, SESSION_OUT, nullptr, 0);
        freeslot(s->hosted, i);
    }
    return 0;
}

int32_t SESSION_stopadvertising(SESSION* s, int32_t forget)
{
    if (!hosting(s))
        return 0;
    HOSTEDSESSION* h = s->hosted;
    if (!h->started) {
        s->provider->unadvertise();
        IRQMASK m;
        std::memset(h->service, 0, sizeof h->service);
        // From here on dispatch ignores searches and joins, and SESSION_keepalive no longer counts
        // the slots' time-outs.
        h->started = 1;
    }
    if (forget) {
        IRQMASK m;
        // Gives back the hosted block, so that another session can host.
        dropthehosted(s);
    }
    return 1;
}

int32_t SESSION_readvertise(SESSION* s)
{
    if (!hosting(s) || !s->hosted->started)
        return 0;
    HOSTEDSESSION* h = s->hosted;
    char service[48] = {};
    SESSION_idstring(&s->gameid, service);
    if (!s->provider->advertise(s->instance, service))
        return 0;
    IRQMASK m;
    std::memcpy(h->service, service, sizeof h->service);
    // Advertising again: joins, listings and time-outs resume.
    h->started = 0;
    // With 1 the next timer pass sends ACK to the players at once, and the full time-outs below
    // give them time to reply.
    s->keepalive = 1;
    for (int32_t i = 0; i < slotcount(h); i++)
        h->slots[i].timeout = SESSION_TIMEOUT;
    return 1;
}

int32_t SESSION_leave(SESSION* s)
{
    if (!listed(s) || s->joined == 0)
        return 1;
    if (HOSTEDSESSION* h = s->hosted) {
        // Players are sent a BYE only while the session has not started; after the start the block
        // is just released.
        if (!h->started) {
            s->provider->unadvertise();
            IRQMASK m;
            std::memset(h->service, 0, sizeof h->service);
            for (int32_t i = 0; i < slotcount(h); i++)
                if (h->playermask & (1u << i)) {
                    sendto(s, h->slots[i].player.address, SESSION_BYE, nullptr, 0);
                    h->playermask &= ~(1u << i);
                }
        }
        IRQMASK m;
        dropthehosted(s);
    } else {
        sendto(s, s->peer, SESSION_BYE, nullptr, 0);
    }
    s->keepalive = 0;
    s->joined = 0;
    return 1;
}

int32_t SESSION_sameaddress(SESSION* s, const uint8_t* a, const uint8_t* b)
{
    return s && s->provider ? s->provider->sameaddress(s->instance, a, b) : 0;
}

// SESSION_open clears the callback, so it has to be set after opening.
int32_t SESSION_setopencallback(SESSION* s, SESSIONOPENFUNC callback)
{
    s->opened = callback;
    return 1;
}

// A non-null conn must be the start of a SESSIONCONN with session and peer filled in, because the
// transport's functions cast back to it.
int32_t SESSION_openpacketconnection(PKTCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize,
                                     int32_t windowbits)
{
    return openpacketconnection(conn, &sessiontransport, memflags, crc32, packetsize, windowbits);
}

void SESSION_poll(SESSION* s)
{
    if (!s->instance)
        return;
    SESSIONWAIT blank{};
    uint8_t data[MAXDATA];
    // The bound keeps a flood of messages from holding the timer callback; the rest waits for the
    // next pass.
    for (int guard = 0; guard < 1000; guard++) {
        uint8_t from[NETADDRESSSIZE];
        std::memcpy(from, s->own.address, NETADDRESSSIZE);
        uint32_t code = SESSION_DAT;
        int32_t n = s->provider->receive(s->instance, from, &code, data, MAXDATA);
        if (code == 0)
            break;
        if (n < 0 || n > MAXDATA)
            continue;
        dispatch(s, currentwait(s, &blank), code, from, data, n);
    }
}

void SESSION_keepalive(SESSION* s)
{
    if (s->busy == 0) {
        SESSION_poll(s);
        // Without an ACK from the host the count reaches 0 and the player is no longer joined. It
        // stands still while a packet connection is open.
        if (!hosting(s) && s->joined > 0)
            s->joined--;
    }
    HOSTEDSESSION* h = s->hosted;
    if (!h || h->started || h->playermask == 0)
        return;
    bool tick = false;
    // Counts down to 1 and then reloads, so an ACK round falls on every SESSION_KEEPALIVE-th pass.
    if (s->keepalive > 1) {
        s->keepalive--;
    } else {
        s->keepalive = SESSION_KEEPALIVE;
        tick = true;
    }
    for (int32_t i = 0; i < slotcount(h); i++) {
        if (!(h->playermask & (1u << i)))
            continue;
        // A slot whose count ran out is freed without a message; one from its player restarts the
        // count through findslot.
        if (h->slots[i].timeout == 0) {
            freeslot(h, i);
            continue;
        }
        h->slots[i].timeout--;
        if (tick)
            sendto(s, h->slots[i].player.address, SESSION_ACK, nullptr, 0);
    }
}

void SESSION_timer()
{
    if (!st.sessionready)
        return;
    IRQMASK m;
    for (QELEM* e = st.sessionlist.head; e; e = e->next)
        SESSION_keepalive(reinterpret_cast<SESSION*>(e));
}

void SESSION_reset()
{
    // The callback must go first, as the new state no longer knows that it was added. Sessions
    // still in the list are forgotten, not closed.
    if (st.timeradded)
        deltimer(SESSION_timer);
    // In place: the record holds atomics, which do not copy.
    std::destroy_at(&st);
    std::construct_at(&st);
}

} // namespace kova
