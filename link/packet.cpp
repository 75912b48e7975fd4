/*
 * Turns a transport's bytes or datagrams into a numbered, acknowledged and repeated packet stream.
 * Each connection lives in one block of memory whose slots move between queues: sending takes a
 * slot from freeq to sentq, and the peer's acknowledgement returns it; receiving takes one from
 * waitq to okayq, and delivery gives it back under a later number. The timer walks the active
 * connections through processconn, which counts down the timeout, receives, resends and
 * acknowledges. A failure or the peer's close moves a connection to pktclosed, where it stays
 * until closepacketconnection releases it.
 */
#include "link/packet.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/sys/crc.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/print.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/capture.h"
#include "platform/cpu.h"

namespace kova {

int32_t pktloglevel = 0;
// Ticks without a good packet before the connection's timeout callback is asked; parse reloads the
// countdown in state from it.
int32_t pkttimeout = 400;

namespace {

constexpr const char* MODULE = "cmn\\packet";
// The state while opening, renewed on each pass of the wait, so that the tick countdown does not
// end an attempt the caller's connectpoll still allows.
constexpr int32_t OPENING = 1000000000;

// The module's state; the reset puts it back as a whole.
struct PKTSTATE {
    QUEUE pktactive;
    QUEUE pktclosed;
    int pktinitialised;
    uint8_t pktconncounter = 1;
};
PKTSTATE st;

// Masks interrupts for the length of a scope and puts back the saved state, on early returns too,
// so the timer cannot change a queue halfway through.
struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

QPRIORITY slotsequence(QELEM* e, uintptr_t) { return reinterpret_cast<PKTSLOT*>(e)->sequence; }

// A connection's callbacks the caller left out: nothing to report, nothing taken.
int32_t noreport(PKTCONN*) { return 0; }
int32_t refuse(PKTCONN*, const uint8_t*, int32_t) { return 0; }

void pktlog(const PKTBUFFER* b, int level, const char* tag, int attention, const uint32_t* value = nullptr,
            const void* data = nullptr, int32_t size = 0)
{
    if (pktloglevel >= level)
        capturelog(tag, value, data, size, attention, b ? b->connid : 0);
}

int32_t align(int32_t n, int32_t a) { return (n + a - 1) / a * a; }

struct SIZES {
    int32_t packetsize, window, crclen, slotbytes, recvsize, total;
};

// Works out the whole memory layout of a connection. The open call uses the same result to answer
// a size query and to carve the block, so a change here must match the carving there.
SIZES sizesfor(const TRANSPORT* t, int32_t packetsize, int32_t windowbits)
{
    SIZES s{};
    s.packetsize = packetsize < 6 ? 6 : packetsize;
    if (windowbits < 2)
        windowbits = 2;
    if (windowbits > 7)
        windowbits = 7;
    s.window = 1 << windowbits;
    if (t && s.packetsize < t->minpacket)
        s.packetsize = t->minpacket;
    if (s.packetsize > PKT_MAXSIZE)
        s.packetsize = PKT_MAXSIZE; // a transport's minimum cannot take it past what a length byte says
    s.crclen = t && (t->flags & TRANSPORT_NOCRC) ? 0 : 2;
    s.recvsize = 254 + s.crclen;
    // A stream read may end inside a packet, so its area has room for a partial packet with more
    // behind it; a datagram arrives whole.
    if (!(t && (t->flags & TRANSPORT_DATAGRAM)))
        s.recvsize *= 2;
    s.slotbytes = int32_t(sizeof(PKTSLOT)) + align(s.packetsize + 4 + s.crclen, 8);
    s.total = align(int32_t(sizeof(PKTBUFFER)), 16) + (s.window - 1) * s.slotbytes + s.recvsize;
    return s;
}

// 7-bit number widened against a 32-bit base: never below the base.
uint32_t widen(uint32_t n, uint32_t base)
{
    // Base 250 and number 3: the upper bits give 128, and 128 + 3 = 131 lies below 250, so the
    // result is 131 + 128 = 259.
    uint32_t v = (base & ~0x7Fu) | (n & 0x7F);
    if (v < base)
        v += 128;
    return v;
}

PKTSLOT* headslot(QUEUE* q) { return reinterpret_cast<PKTSLOT*>(q->head); }

uint8_t ackbyte(PKTBUFFER* b)
{
    PKTSLOT* w = headslot(&b->waitq);
    // Acknowledges the number before the oldest one still awaited, so a gap holds it back: if 1 is
    // missing and 2 has come, it stays 0. With waitq empty, everything below nextwait has arrived.
    // Each packet sent carries this byte, hence the idle countdown starts again.
    uint32_t a = (w ? w->sequence : b->nextwait) - 1;
    b->idlecountdown = b->conn->idleinterval;
    return uint8_t(a & 0x7F);
}

// Fill in the acknowledgement and CRC of a slot and hand it to the transport;
// 1 when the whole packet was written.
int transmit(PKTBUFFER* b, PKTSLOT* s)
{
    uint8_t* p = pktslotdata(s);
    int32_t total = 4 + b->crclen + p[1];
    if (b->transport->writeroom(b->conn) < total) {
        // A timer of 1 runs out at the next tick, so a packet in sentq is tried again then.
        s->timer = 1;
        pktlog(b, 3, "hold", 1, &s->sequence);
        return 0;
    }
    p[3] = ackbyte(b);
    if (b->crclen) {
        // The CRC is taken with its own two bytes zero and stored high byte first; parse checks it
        // the same way. It is worked out for each transmission, because a repeat may carry a newer
        // acknowledgement.
        p[4] = p[5] = 0;
        uint32_t c = b->crc(p, total);
        p[4] = uint8_t(c >> 8);
        p[5] = uint8_t(c);
    }
    int32_t written = b->transport->write(b->conn, p, total);
    bool whole = written == total;
    if (!whole)
        pktlog(b, 1, "write failure", 1, &s->sequence);
    s->timer = whole ? b->conn->resendinterval : 1;
    return whole;
}

// Sends a packet without data from the one slot set aside for it, so it works even when freeq is
// empty. A code below 128 asks the peer to repeat that number; the higher ones are commands.
int sendcontrol(PKTBUFFER* b, uint8_t code)
{
    PKTSLOT* s = b->control;
    uint8_t* p = pktslotdata(s);
    p[0] = PKT_MARKER;
    p[1] = 0;
    p[2] = code;
    s->sequence = code;
    int whole = transmit(b, s);
    if (whole && code < 128) {
        PKTSLOT* w = headslot(&b->waitq);
        for (; w; w = reinterpret_cast<PKTSLOT*>(w->link.next))
            if ((w->sequence & 0x7F) == code) {
                w->timer = b->conn->nakinterval;
                break;
            }
        pktlog(b, 3, "NAKt", 1);
    } else if (whole && code == PKT_IDLEACK) {
        pktlog(b, 3, "ACKt", 0);
    }
    return whole;
}

void shutdown(PKTBUFFER* b, const char* why)
{
    // Membership of pktactive decides who shuts down, so disconnect and the closed callback run
    // once. The memory stays, since callers up the stack still use the buffer.
    if (!qremove(&st.pktactive, &b->link)) {
        pktlog(b, 1, "dup shutdown", 1);
        return;
    }
    pktlog(b, 2, why, 1);
    b->conn->state = 0;
    b->transport->disconnect(b->conn);
    if (b->conn->closed)
        b->conn->closed(b->conn);
    qappend(&st.pktclosed, &b->link);
}

// The peer's acknowledgement is one it could send now: of a packet sent and
// not yet acknowledged, or behind the last one by less than a window (a
// packet overtaken on the way). Any other is from a packet of the past
// (replayed or forged): such a packet is not taken at all.
bool plausibleack(const PKTBUFFER* b, uint8_t ack)
{
    // With lastack 10, nextsend 14 and a window of 8: 12 is accepted as new; 5 widens to 133,
    // above 10 + 128 - 8 = 130, and passes as an overtaken one; 100 is refused.
    uint32_t a = widen(ack, b->lastack);
    return a < b->nextsend || a >= b->lastack + 128 - uint32_t(b->window);
}

// A fingerprint of a data packet's length and data (its number, acknowledgement
// and CRC apart, which a repeat may change).
uint32_t fingerprint(const uint8_t* data, int32_t length)
{
    uint32_t h = 2166136261u ^ uint32_t(length);
    for (int32_t i = 0; i < length; i++)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

void takeack(PKTBUFFER* b, uint8_t ack)
{
    uint32_t a = widen(ack, b->lastack);
    if (b->lastack < a && a < b->nextsend) {
        b->lastack = a;
        pktlog(b, 3, "ackr", 0, &a);
    }
    // An acknowledgement covers all numbers up to it: with 5, 6 and 7 sent, 6 frees the first two.
    // Stopping at the first higher number relies on sentq being in order.
    while (PKTSLOT* s = headslot(&b->sentq)) {
        if (s->sequence > b->lastack)
            break;
        qpop(&b->sentq);
        qappend(&b->freeq, &s->link);
    }
}

// Parse one packet from a span; the bytes consumed (0: wait for more).
int32_t parse(PKTBUFFER* b, const uint8_t* p, int32_t n, int32_t* newdata)
{
    bool datagram = b->transport->flags & TRANSPORT_DATAGRAM;
    int32_t k = b->crclen;
    int32_t i = 0;
    if (datagram) {
        if (n <= 0 || p[0] != PKT_MARKER) {
            b->garbage += n;
            pktlog(b, 4, "grbg", 1);
            return n;
        }
    } else {
        while (i < n && p[i] != PKT_MARKER)
            i++;
        if (i == n) {
            b->garbage += n;
            return n;
        }
    }
    if (n - i < 4 + k) {
        b->garbage += i;
        return datagram ? n : i;
    }
    int32_t length = p[i + 1];
    if (length > b->packetsize) {
        // A length byte equal to the marker may itself start the real packet, so only the first
        // byte is skipped then.
        int32_t skip = length == PKT_MARKER ? 1 : 2;
        b->garbage += i + skip;
        pktlog(b, 4, "grbg", 1);
        return datagram ? n : i + skip;
    }
    int32_t total = 4 + k + length;
    if (n - i < total) {
        if (datagram) {
            b->garbage += n;
            return n;
        }
        b->garbage += i;
        return i;
    }
    const uint8_t* pk = p + i;
    if (k) {
        // The length was checked against packetsize, which is never above PKT_MAXSIZE, so the copy
        // fits. The received bytes stay as they are for a renewed search.
        uint8_t copy[4 + 2 + PKT_MAXSIZE];
        std::memcpy(copy, pk, size_t(total));
        copy[4] = copy[5] = 0;
        uint32_t c = b->crc(copy, total);
        if (pk[4] != uint8_t(c >> 8) || pk[5] != uint8_t(c)) {
            // The length cannot be relied on after a failed CRC, so the search resumes three bytes
            // on, not behind the supposed packet.
            b->garbage += i + 3;
            pktlog(b, 4, "grbg", 1);
            return datagram ? n : i + 3;
        }
    }
    b->garbage += i;
    if (pk[3] < 128 && !plausibleack(b, pk[3])) {
        pktlog(b, 4, "old", 1);
        return i + total;
    }
    if (b->conn->state != 0)
        b->conn->state = pkttimeout;
    b->goodpackets++;
    if (pk[3] < 128)
        takeack(b, pk[3]);
    uint8_t seq = pk[2];
    if (length != 0 && seq < 128) {
        uint32_t s = widen(seq, b->nextrecv);
        uint32_t print = fingerprint(pk + 4 + k, length);
        PKTSLOT* slot = reinterpret_cast<PKTSLOT*>(qfetchpriority(&b->waitq, s));
        // The number taken last under these 7 bits: this packet's own (held,
        // not yet delivered), or the one 128 before, delivered so lately
        // that the peer may still send it again.
        const uint32_t taken = b->takenseq[seq];
        // Example: nextrecv is 200, the window 8, and 198 comes again. Its 7 bits are 70, widened
        // to 326; 198 + 128 = 326 and 326 >= 320, so it is compared with the 198 already taken. A
        // taken number of 0 means none yet.
        const bool same = taken != 0 && (taken == s || (taken + 128 == s && s >= b->nextrecv + 128 - uint32_t(b->window)));
        if (slot) {
            std::memcpy(pktslotdata(slot), pk, size_t(total));
            qinsertpriority(&b->okayq, &slot->link);
            b->takenseq[seq] = s;
            b->takenprint[seq] = print;
            b->gaptested = 0;
            (*newdata)++;
            pktlog(b, 3, "recv", 0, &s);
        } else if (same && b->takenprint[seq] != print) {
            // Two different packets under one number: one of them is not
            // the peer's, and which one cannot be told; what was delivered
            // may already be wrong, so the connection ends.
            std::fprintf(stderr, "PKT - TWO DIFFERENT PACKETS NUMBERED %u, THE CONNECTION IS CLOSED\n", unsigned(s));
            shutdown(b, "conflict");
            return i + total;
        } else {
            pktlog(b, 4, "bad#", 1, &s);
        }
    } else if (seq < 128) {
        if (PKTSLOT* oldest = headslot(&b->sentq)) {
            uint32_t s = widen(seq, oldest->sequence);
            for (PKTSLOT* x = oldest; x; x = reinterpret_cast<PKTSLOT*>(x->link.next))
                if (x->sequence == s) {
                    x->timer = 0;
                    pktlog(b, 3, "nakr", 1, &s);
                    break;
                }
        }
    } else if (seq == PKT_CLOSE) {
        // An idle acknowledgement needs no branch of its own, since its one message, the ack byte,
        // was taken above.
        shutdown(b, "connclosed");
    }
    return i + total;
}

// Read what the transport has and parse it; the number of new data packets.
int32_t readparse(PKTBUFFER* b)
{
    int32_t newdata = 0;
    bool datagram = b->transport->flags & TRANSPORT_DATAGRAM;
    do {
        int32_t room = b->recvsize - b->recvfill;
        int32_t got = b->transport->read(b->conn, b->recvarea + b->recvfill, room);
        if (got < 0 || got > room)
            got = 0; // a transport never gives more than was asked
        if (datagram) {
            if (got > 0)
                parse(b, b->recvarea, got, &newdata);
            b->recvfill = 0;
            if (got == 0)
                break;
        } else {
            b->recvfill += got;
            int32_t pos = 0;
            // A parsed packet may shut the connection down, so state is looked at before each one;
            // what is left over waits at the front of the area for the next read.
            while (pos < b->recvfill && b->conn->state != 0) {
                int32_t used = parse(b, b->recvarea + pos, b->recvfill - pos, &newdata);
                if (used <= 0)
                    break;
                pos += used;
            }
            if (pos == 0 && b->recvfill == b->recvsize)
                pos = 1; // cannot happen with a whole packet in half the area; never stall
            std::memmove(b->recvarea, b->recvarea + pos, size_t(b->recvfill - pos));
            b->recvfill -= pos;
            break;
        }
    } while (b->conn->state != 0 && b->transport->waiting(b->conn) > 0);
    return newdata;
}

void receivestep(PKTBUFFER* b)
{
    b->garbage = 0;
    bool sawdata = false;
    for (;;) {
        bool refused = false;
        while (PKTSLOT* s = headslot(&b->okayq)) {
            if (s->sequence != b->nextrecv)
                break;
            uint8_t* p = pktslotdata(s);
            // A refusal keeps the slot, and with it a share of the window: once waitq is empty,
            // further packets are dropped unacknowledged and the peer has to wait.
            if (!b->conn->deliver(b->conn, p + 4 + b->crclen, p[1])) {
                refused = true;
                pktlog(b, 3, "deny", 1, &s->sequence);
                break;
            }
            qpop(&b->okayq);
            // The slot is reused for the next number to await: with slots for 1, 2 and 3,
            // delivering 1 turns its slot into 4.
            s->sequence = b->nextwait++;
            b->nextrecv++;
            s->timer = 0;
            qinsertpriority(&b->waitq, &s->link);
        }
        if (refused || b->conn->state == 0 || b->transport->waiting(b->conn) <= 0)
            break;
        int32_t fresh = readparse(b);
        if (fresh > 0)
            sawdata = true;
        if (fresh == 0 || b->conn->state == 0)
            break;
    }
    if (b->conn->state == 0)
        return;
    // A gap: the oldest packet held is not the next one to deliver.
    if (sawdata)
        b->gaptested = 1;
    PKTSLOT* first = headslot(&b->okayq);
    bool gap = first && first->sequence != b->nextrecv;
    if (b->garbage || gap) {
        if (PKTSLOT* w = headslot(&b->waitq)) {
            // The timer of an awaited slot counts receive steps that saw garbage or a gap, not
            // ticks, so a missing packet is not asked for again on every step.
            if (w->timer <= 0)
                sendcontrol(b, uint8_t(w->sequence & 0x7F));
            else
                w->timer--;
        }
    }
}

int32_t walkone(QELEM* e, uintptr_t)
{
    processconn(reinterpret_cast<PKTBUFFER*>(e), 1);
    return 1;
}

void pkttimer() { qwalk(&st.pktactive, walkone, 0); }

// Take the buffer out of both lists, release it; a buffer open reserved is freed.
void release(PKTCONN* conn, PKTBUFFER* b)
{
    qremove(&st.pktactive, &b->link);
    qremove(&st.pktclosed, &b->link);
    if (b->owned) {
        purgememadr(b);
        conn->buffer = nullptr;
    }
}

} // namespace

void initpacket()
{
    if (st.pktinitialised)
        return;
    qinit(&st.pktactive, qaddress, 0);
    qinit(&st.pktclosed, qaddress, 0);
    st.pktinitialised = 1;
    addtimer(pkttimer);
    addexit(exitpacket);
}

void exitpacket()
{
    if (!st.pktinitialised)
        return;
    while (QELEM* e = st.pktactive.head)
        if (!closepacketconnection(reinterpret_cast<PKTBUFFER*>(e)->conn))
            qremove(&st.pktactive, e);
    while (QELEM* e = st.pktclosed.head)
        if (!closepacketconnection(reinterpret_cast<PKTBUFFER*>(e)->conn))
            qremove(&st.pktclosed, e);
    deltimer(pkttimer);
    st.pktinitialised = 0;
    systemtask(0);
}

int32_t openpacketconnection(PKTCONN* conn, const TRANSPORT* transport, uint32_t memflags, int32_t crc32,
                             int32_t packetsize, int32_t windowbits)
{
    if (packetsize > PKT_MAXSIZE)
        LIBFAIL(MODULE, "openpacketconnaction - MAXIMUM SUPPORTED PACKET SIZE IS %d.\n", PKT_MAXSIZE);
    if (transport && transport->maxpacket && (packetsize < 6 ? 6 : packetsize) + 8 > transport->maxpacket)
        LIBFAIL(MODULE, "openpacketconnection - PACKETSIZE IS GREATER THAN TRANSPORT LAYER`S MAXIMUM\n");
    if (crc32 && !(transport && (transport->flags & TRANSPORT_NOCRC)))
        LIBFAIL(MODULE, "openpacketconnection - crc32 NOT YET IMPLEMENTED.\n");
    SIZES z = sizesfor(transport, packetsize, windowbits);
    // Without a connection the call just returns the bytes needed; a caller that sets conn->buffer
    // itself must provide at least that many, as the whole block is cleared.
    if (!conn)
        return z.total;
    if (conn->state != 0)
        LIBFAIL(MODULE, "openpacketconnection - CALLED WITH AN ACTIVE PKTCONN.\n");
    initpacket();

    bool owned = false;
    uint8_t* mem = reinterpret_cast<uint8_t*>(conn->buffer);
    if (!mem) {
        mem = static_cast<uint8_t*>(reservememadrz("pktbuffer", z.total, memflags));
        if (!mem) {
            pktlog(nullptr, 2, "nobuffers", 1);
            return 0;
        }
        owned = true;
    }
    std::memset(mem, 0, size_t(z.total));
    PKTBUFFER* b = new (mem) PKTBUFFER();
    conn->buffer = b;
    if (!conn->recvinterval)
        conn->recvinterval = 1;
    if (!conn->idleinterval)
        conn->idleinterval = 6;
    if (!conn->nakinterval)
        conn->nakinterval = 24;
    if (!conn->resendinterval)
        conn->resendinterval = 24;
    if (!conn->connectpoll)
        conn->connectpoll = noreport;
    if (!conn->timeout)
        conn->timeout = noreport;
    if (!conn->deliver)
        conn->deliver = refuse;
    // During opening the caller's closed callback is set aside, so a failed attempt is reported by
    // the return value alone; both ways out put it back.
    b->closedsaved = conn->closed ? conn->closed : noreport;
    conn->closed = noreport;

    b->transport = transport;
    b->conn = conn;
    b->owned = owned;
    b->connid = st.pktconncounter++;
    b->crclen = z.crclen;
    b->crc = z.crclen ? crc16 : nullptr;
    b->packetsize = z.packetsize;
    b->window = z.window;
    b->nextsend = 1;
    b->lastack = 0;
    b->nextrecv = 1;
    b->nextwait = 1;
    qinit(&b->freeq, slotsequence, 0);
    qinit(&b->sentq, slotsequence, 0);
    qinit(&b->waitq, slotsequence, 0);
    qinit(&b->okayq, slotsequence, 0);
    uint8_t* at = mem + align(int32_t(sizeof(PKTBUFFER)), 16);
    // A window of 8 gives 7 slots: 8 / 2 - 1 = 3 to send, 3 awaiting the numbers 1 to 3, and 1 for
    // control packets.
    int32_t half = z.window / 2 - 1;
    for (int32_t i = 0; i < z.window - 1; i++, at += z.slotbytes) {
        PKTSLOT* s = new (at) PKTSLOT();
        if (i < half) {
            qappend(&b->freeq, &s->link);
        } else if (i < 2 * half) {
            s->sequence = b->nextwait++;
            qappend(&b->waitq, &s->link);
        } else {
            b->control = s;
        }
    }
    b->recvarea = at;
    b->recvsize = z.recvsize;
    b->idlecountdown = conn->idleinterval;
    b->recvcountdown = 0;
    pktlog(b, 1, "OpenPktConn", 0);

    bool up = false;
    if (transport->connect(conn)) {
        conn->state = OPENING;
        // Once in the active list the connection is served by the timer, whose idle
        // acknowledgements go out to the peer; the first good packet from the other side ends the
        // wait.
        qappend(&st.pktactive, &b->link);
        for (;;) {
            systemtask(0);
            int32_t stop = conn->connectpoll(conn);
            // A good packet makes parse put pkttimeout here; the large value is restored until the
            // opening is decided.
            if (conn->state != 0)
                conn->state = OPENING;
            if (conn->state == 0 || b->goodpackets > 0 || stop) {
                up = conn->state != 0 && !stop && b->goodpackets > 0;
                break;
            }
            platform_idle();
        }
        if (!up) {
            conn->state = 0;
            transport->disconnect(conn);
        }
    }
    if (!up) {
        pktlog(b, 1, "OpenPktConn Failed", 0);
        conn->closed = b->closedsaved;
        release(conn, b);
        if (!owned)
            conn->buffer = b; // the caller's carving stays the caller's
        return 0;
    }
    conn->state = pkttimeout;
    conn->closed = b->closedsaved;
    systemtask(0);
    return 1;
}

// Returns 1 once the packet is numbered and queued, even if the transport could not take it yet:
// ticks repeat it until it is acknowledged. 0 means no open connection, no data or a full window.
int32_t sendpacket(PKTCONN* conn, const void* data, int32_t length)
{
    PKTBUFFER* b = conn ? conn->buffer : nullptr;
    if (!b || conn->state == 0)
        return 0;
    if (length > b->packetsize)
        LIBFAIL(MODULE, "sendpacket - TOO MUCH DATA TO FIT INTO ONE PACKET.\n");
    // An empty packet would go on the wire as a control packet and never be
    // acknowledged: the stream would stall behind it.
    if (length <= 0)
        return 0;
    MASKED m;
    PKTSLOT* s = reinterpret_cast<PKTSLOT*>(qpop(&b->freeq));
    if (!s) {
        pktlog(b, 3, "busy", 1);
        return 0;
    }
    s->sequence = b->nextsend++;
    if (b->nextsend == 0)
        LIBFAIL(MODULE, "sendpacket - SORRY, TOO MANY PACKETS HAVE BEEN SENT DURING THIS CONNECTION. (WOW)\n");
    uint8_t* p = pktslotdata(s);
    p[0] = PKT_MARKER;
    p[1] = uint8_t(length);
    p[2] = uint8_t(s->sequence & 0x7F);
    if (length > 0)
        std::memcpy(p + 4 + b->crclen, data, size_t(length));
    s->timer = -1;
    pktlog(b, 3, "sent", 0, &s->sequence);
    qinsertpriority(&b->sentq, &s->link);
    transmit(b, s);
    return 1;
}

void processconn(PKTBUFFER* b, int tick)
{
    // Keeps a callback that polls, or a tick during a poll, from entering the same connection
    // twice; each way out has to clear the flag.
    if (b->busy.exchange(1))
        return;
    MASKED m;
    PKTCONN* c = b->conn;
    pktlog(b, 5, "processconn", 0);
    if (tick && c->state != 0) {
        int32_t s = c->state - 1;
        // When the countdown runs out, the timeout callback decides: a number gives that many more
        // ticks, 0 ends the connection.
        if (s == 0)
            s = c->timeout(c);
        c->state = s;
        if (s == 0 || !b->transport->connected(c)) {
            shutdown(b, s == 0 ? "failedconn" : "disconnect");
            b->busy = 0;
            return;
        }
    }
    if (!tick || --b->recvcountdown <= 0) {
        b->recvcountdown = c->recvinterval;
        receivestep(b);
        if (c->state == 0) {
            b->busy = 0;
            return;
        }
    }
    if (tick) {
        PKTSLOT* s;
        // Counting stops at the first timer still running, so timers 1 and 5 become 0 and 4, but 3
        // and 5 become 2 and 5.
        for (s = headslot(&b->sentq); s; s = reinterpret_cast<PKTSLOT*>(s->link.next)) {
            if (s->timer > 0 && --s->timer > 0)
                break;
        }
        for (s = headslot(&b->sentq); s; s = reinterpret_cast<PKTSLOT*>(s->link.next)) {
            if (s->timer <= 0) {
                pktlog(b, 3, "rsnd", 0, &s->sequence);
                if (!transmit(b, s))
                    break;
            }
        }
        if (b->idlecountdown-- <= 0)
            sendcontrol(b, PKT_IDLEACK);
    }
    b->busy = 0;
}

void pktpoll(PKTCONN* conn)
{
    if (conn && conn->buffer && conn->state != 0)
        processconn(conn->buffer, 0);
}

int32_t pktwalk(QTESTFUNC callback, uintptr_t data)
{
    if (!st.pktinitialised)
        return 0;
    return qwalk(&st.pktactive, callback, data);
}

// Returns 1 when the connection was in either list. The buffer leaves pktactive first, so the
// timer no longer works on it during the waits. The close packet is tried up to four times, with a
// wait after each failure; the closed callback is not called. A buffer the open call reserved is
// freed at the end, so no pointer into it may be used afterwards.
int32_t closepacketconnection(PKTCONN* conn)
{
    PKTBUFFER* b = conn ? conn->buffer : nullptr;
    if (!b)
        return 0;
    bool wasactive = qremove(&st.pktactive, &b->link);
    bool found = wasactive || qposition(&st.pktclosed, &b->link) >= 0;
    if (wasactive && conn->state != 0) {
        conn->state = 0;
        for (int i = 0; i < 4 && b->transport->connected(conn); i++) {
            int whole;
            {
                MASKED m;
                whole = sendcontrol(b, PKT_CLOSE);
            }
            if (whole)
                break;
            timedwait(1);
        }
        timedwait(2);
        b->transport->disconnect(conn);
        pktlog(b, 1, "ClosePktConn", 0);
    } else if (!found && conn->state != 0) {
        print("closepacketconnection - DID NOT FIND ACTIVE PKTCONN IN CONN LIST.\n");
    }
    conn->state = 0;
    release(conn, b);
    return found;
}

void dumppktconn(PKTCONN* conn, std::string& text)
{
    PKTBUFFER* b = conn ? conn->buffer : nullptr;
    if (!b)
        return;
    char line[64];
    auto add = [&](const char* f, uint32_t v) {
        std::snprintf(line, sizeof line, f, unsigned(v));
        text += line;
    };
    add("nextsend %08x\n", b->nextsend);
    add("lastack  %08x\n", b->lastack);
    add("numfree  %08x\n", qcount(&b->freeq));
    add("numsent  %08x\n", qcount(&b->sentq));
    add("nextrecv %08x\n", b->nextrecv);
    add("nextwait %08x\n", b->nextwait);
    add("numwait  %08x\n", qcount(&b->waitq));
    add("numokay  %08x\n", qcount(&b->okayq));
}

void pktdumpqueue(PKTCONN* conn, int which, std::string& text)
{
    PKTBUFFER* b = conn ? conn->buffer : nullptr;
    if (!b || which < 0 || which > 2)
        return;
    QUEUE* q = which == 0 ? &b->sentq : which == 1 ? &b->waitq : &b->okayq;
    // The timer could move slots between queues and break the walk, so it is kept out.
    MASKED m;
    char line[16];
    for (QELEM* e = q->head; e; e = e->next) {
        std::snprintf(line, sizeof line, "%08x\n", unsigned(reinterpret_cast<PKTSLOT*>(e)->sequence));
        text += line;
    }
}

// Puts the settings and the state back but closes nothing and leaves the timer registered, so
// exitpacket goes first when the module has been in use.
void packetreset()
{
    pktloglevel = 0;
    pkttimeout = 400;
    // In place: the queues hold atomics, which do not copy.
    std::destroy_at(&st);
    std::construct_at(&st);
}

} // namespace kova
