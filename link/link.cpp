/*
 * Keeps up to eight machines in step over a serial cable, a modem or a network session. Each
 * machine queues its input for a tick; the master, machine 0, gathers one input from every machine
 * into a frame and sends it to all, so every machine plays from the same sequence. Commands take
 * the same path through the master, and larger blocks travel in parts. The timer tick builds and
 * sends, the packet layer calls LINK_deliver for what arrives, and the game takes results with
 * LINK_receive and LINK_receiveblock. Messages, blocks and machines come from fixed pools and move
 * between queues, which interrupt code shares with the game, so changes to them are made with
 * interrupts masked.
 */
#include "link/link.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/key.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/ipx.h"
#include "link/lobby.h"
#include "platform/cpu.h"
#include "services/lang.h"

namespace kova {

namespace {

// The hooks are called without a null test, so these stand in until real ones are set.
void nofade(int32_t) {}
int32_t nosfx(SFX) { return 0; }
void nopopup(const char*) {}
void noanimate() {}
void noclose() { }

} // namespace

// Asked on the master for each command from another machine, inside delivery and with interrupts
// masked. The sender is the machine that owns the connection, not the id written in the message.
// Returning 0 drops the command; with no filter all pass.
int32_t (*LINK_commandfilter)(int32_t sender, uint32_t command) = nullptr;
LINKHOOKS linkhooks = {nofade, nofade, nosfx, nopopup, noanimate, noclose};
KOVA_HOOKTABLE(LINKHOOKS, linkhooks, AUDIO_fadeoutmusic, AUDIO_fadeinmusic, AUDIO_playsfx, OVERLAY_popup,
               OVERLAY_animate, OVERLAY_closeifopen)

void LINK_resethooks()
{
    linkhooks = {nofade, nofade, nosfx, nopopup, noanimate, noclose};
    LINK_commandfilter = nullptr;
}

// LINK_init clears these, so they are set after it. The modem record keeps pointers to the
// strings, which must stay unchanged while a call is set up.
LINKSETTINGS linksettings;

namespace {

constexpr int32_t MESSAGES = 1536;
constexpr int32_t BLOCKS = 32;

// Interrupts are off for the life of the object. The earlier state is restored, not simply
// switched on, so masked functions may call each other.
struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

constexpr int32_t masterid = 0;

// The module's state; the reset puts it back as a whole.
struct LINKSTATE {
    MACHINE machines[LINK_MACHINES];
    LINKELEM messagepool[MESSAGES];
    LINKBLOCK blockpool[BLOCKS];
    // An element is in one queue at a time, or held by the code that popped it; each path must put
    // it into another queue or back into its free pool, or the pool shrinks.
    QUEUE freemessages, freeblocks, outgoing, incoming, receivedblocks;
    // A session machine goes from free to pending, connected, closing and back to free; a cable
    // peer skips pending. The own machine is in none of these queues.
    QUEUE freemachines, pendingmachines, connectedmachines, closemachines;
    MACHINE* own;
    bool initialised;
    std::atomic<int32_t> linkopen;
    int32_t kind = LINK_SERIAL;
    int32_t calling;
    std::atomic<int32_t> idreceived;
    std::atomic<int32_t> connected;
    std::atomic<int32_t> inmatch;
    std::atomic<int32_t> flushing;
    // In a match the master's frames come in the order of its own input
    // counter: the next one expected, once a frame has set it (a drain or a
    // new match sets it again).
    int32_t frameorder;
    uint8_t nextframe;
    // Set while a connection to a peer opens: the peer may already count it open and
    // send, and what it sends is held for us until we count ourselves connected.
    std::atomic<int32_t> opening;
    // Bits that say why a wait must end; they stay set until resetlink.
    std::atomic<int32_t> status;
    std::atomic<uint32_t> abortdeadline;
    int32_t (*pollfunction)();
    bool timerinstalled;
    // One bit for each machine id: the connected peers, the same with the master added, and the
    // machines that take part. The master's mask 0x0B means machines 0, 1 and 3.
    std::atomic<uint32_t> connectedmask, mastermask, activemask;
    // Own inputs queued for which no frame has come back yet.
    std::atomic<int32_t> outstanding;
    // A cable packet has 2 header bytes and 10 of payload, just enough for a frame of two
    // machines' input.
    int32_t packetsize = 12, partsize = 10;
    // Bytes of the last block taken, so readers can check it against its kind.
    int32_t linklastblocklength;
};
LINKSTATE st;

// The casts between queue elements and their records hold only while the link is the first member.
QPRIORITY machineorder(QELEM* e, uintptr_t) { return QPRIORITY(reinterpret_cast<MACHINE*>(e)->id); }

MACHINE* machineof(PKTCONN* c)
{
    // A record holds both a cable and a session connection, and either may be the one in use.
    for (MACHINE& m : st.machines)
        if (c == &m.modem.serial.pkt || c == &m.session.pkt)
            return &m;
    return nullptr;
}

bool ismaster() { return st.own && st.own->id == masterid; }

void freemessage(LINKELEM* e) { qappend(&st.freemessages, &e->link); }

void freeblock(LINKBLOCK* b) { qappend(&st.freeblocks, &b->link); }

// A free block element, or failing that the oldest received block.
LINKBLOCK* takeblock()
{
    QELEM* e = qpop(&st.freeblocks);
    // When every block is taken, the oldest one not yet read is given up, so new blocks still
    // arrive if the game is slow to read. Null is left for when that queue is empty too. Callers
    // keep interrupts masked.
    if (!e)
        e = qpop(&st.receivedblocks);
    return reinterpret_cast<LINKBLOCK*>(e);
}

// Take a free element and stamp it; null when the pool is empty.
LINKELEM* newmessage(int32_t k, int32_t part, int32_t value, uint16_t dest)
{
    LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.freemessages));
    if (!e)
        return nullptr;
    // Elements are reused, so old payload bytes must not go out behind a short message.
    std::memset(e->message, 0, sizeof e->message);
    // Sender in bits 0 to 2, kind in 3 to 5, part in 6 and 7: machine 1, kind 2, part 1 gives 1 +
    // 16 + 64 = 0x51.
    e->message[0] = uint8_t((st.own->id & 7) | (k & 7) << 3 | (part & 3) << 6);
    e->message[1] = uint8_t(value);
    // The mask sits behind the eight input slots, so 44-byte network packets carry it and 12-byte
    // cable packets end before it.
    putle16(e->message + 42, st.mastermask);
    e->destmask = dest;
    return e;
}

// Queue a message with its payload (bytes from 2 on, up to 40 or a block part's 42).
int32_t queuemessage(int32_t k, int32_t part, int32_t value, const uint8_t* payload, int32_t size, uint16_t dest)
{
    // One masked stretch covers taking the element and queueing it, so the timer tick cannot send
    // it half filled.
    MASKED m;
    LINKELEM* e = newmessage(k, part, value, dest);
    if (!e)
        return 0;
    // A full 42-byte block part also overwrites the mask at byte 42. That does no harm, as the
    // mask is read from incoming messages and a block never goes into that queue.
    if (size > 0)
        std::memcpy(e->message + 2, payload, size_t(size > 42 ? 42 : size));
    qappend(&st.outgoing, &e->link);
    return 1;
}

int32_t queuecontrol(int32_t subkind, uint32_t value, uint16_t dest)
{
    // The subkind goes to byte 2 of the message and the value to bytes 3 to 6, where LINK_deliver
    // reads them.
    uint8_t p[5];
    p[0] = uint8_t(subkind);
    putle32(p + 1, value);
    return queuemessage(LINK_CONTROL, 0, 0, p, 5, dest);
}

void emptyinto(QUEUE* q, QUEUE* pool)
{
    while (QELEM* e = qpop(q))
        qappend(pool, e);
}

// Gives everything queued or half assembled back to the pools, under one mask, so no tick sees
// some queues emptied and others not. The frame counters and frame order start again with it.
void clearqueues()
{
    MASKED m;
    st.frameorder = 0;
    emptyinto(&st.outgoing, &st.freemessages);
    emptyinto(&st.incoming, &st.freemessages);
    emptyinto(&st.receivedblocks, &st.freeblocks);
    for (MACHINE& mc : st.machines) {
        emptyinto(&mc.input, &st.freemessages);
        if (mc.block)
            freeblock(mc.block);
        mc.block = nullptr;
        mc.framecounter = 0;
        mc.ready = 0;
    }
    st.outstanding = 0;
}

void resetlink()
{
    // Puts the state of a connection back but keeps the kind, the calling side and the open flag,
    // which belong to whoever opens the link.
    st.outstanding = 0;
    st.inmatch = 0;
    st.flushing = 0;
    st.connected = 0;
    st.idreceived = 0;
    st.status = 0;
    st.abortdeadline = ticks + 60000;
    st.packetsize = 12;
    st.partsize = 10;
    st.connectedmask = 0;
    st.mastermask = 0;
    st.activemask = 0;
    if (st.own)
        st.own->sync = 0;
}

// Send the oldest outgoing message to the machines still in its mask, and keep it locally when sent.
void dispatchone()
{
    LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.outgoing));
    if (!e)
        return;
    // The kind decides who gets the message: the master's own input stays here for the next frame,
    // and a frame leaves from the master alone.
    int32_t k = e->message[0] >> 3 & 7;
    bool send = true;
    if (k == LINK_INPUT && ismaster())
        send = false;
    if (k == LINK_FRAME && !ismaster())
        send = false;
    if (send) {
        for (QELEM* q = st.connectedmachines.head; q; q = q->next) {
            MACHINE* mc = reinterpret_cast<MACHINE*>(q);
            if (!(e->destmask & (1u << mc->id)))
                continue;
            if (!sendpacket(mc->conn, e->message, st.packetsize)) {
                // One peer without room stops the queue: the message returns to the front, so the
                // order holds. Peers already served have lost their bit, so the retry on a later
                // tick does not send to them twice.
                qpush(&st.outgoing, &e->link);
                return;
            }
            e->destmask &= uint16_t(~(1u << mc->id));
        }
    }
    if (k == LINK_INPUT && ismaster()) {
        qappend(&st.own->input, &e->link);
    } else if (k == LINK_COMMAND && ismaster()) {
        // The master obeys a command when it is sent, so it meets commands and frames in the same
        // order as the others do.
        qappend(&st.incoming, &e->link);
    } else if (k == LINK_FRAME) {
        // On the master a frame that has gone out answers one of its own inputs.
        st.outstanding--;
        qappend(&st.incoming, &e->link);
    } else {
        freemessage(e);
    }
}

// The master builds one frame when the machines' input for a tick is there.
void assembleframe()
{
    bool masterhas = qcount(&st.own->input) > 0;
    bool allhave = true;
    int32_t peers = 0;
    if (st.connected) {
        for (QELEM* q = st.connectedmachines.head; q; q = q->next, peers++)
            if (qcount(&reinterpret_cast<MACHINE*>(q)->input) == 0) {
                allhave = false;
                break;
            }
    }
    // In a match a frame waits for the master and every connected peer, so one late machine holds
    // up all. Outside a match the master's input alone is enough, or that of all peers; the peer
    // count prevents empty frames when there are none.
    bool build = st.inmatch ? masterhas && allhave : masterhas || (peers > 0 && allhave);
    if (!build)
        return;
    // The element is taken before any input is, so an empty pool leaves the inputs queued for a
    // later tick.
    LINKELEM* f = newmessage(LINK_FRAME, 0, 0, uint16_t(st.connectedmask));
    if (!f)
        return;
    bool first = true;
    auto take = [&](MACHINE* mc) {
        LINKELEM* in = reinterpret_cast<LINKELEM*>(qpop(&mc->input));
        if (!in)
            return;
        if (first) {
            // The frame takes its number from the first input found, which is the master's own
            // whenever it has one.
            f->message[1] = in->message[1];
            first = false;
        }
        // Each machine has a fixed slot of 5 bytes: machine 1 fills bytes 7 to 11 and machine 7
        // bytes 37 to 41, just before the mask. A machine without input leaves zeros.
        std::memcpy(f->message + 2 + 5 * (mc->id & 7), in->message + 2, 5);
        freemessage(in);
    };
    take(st.own);
    if (st.connected)
        for (QELEM* q = st.connectedmachines.head; q; q = q->next)
            take(reinterpret_cast<MACHINE*>(q));
    qappend(&st.outgoing, &f->link);
}

void transmitblock(int32_t toall, const uint8_t* data, int32_t length)
{
    // A block travels as a head with checksum and length, its data parts, and an end mark. On a
    // cable 25 bytes go as parts of 10, 10 and 5.
    uint8_t p[5] = {0, 0, 0, 0, 0};
    uint32_t crc = crc16(data, length);
    putle16(p + 1, crc);
    putle16(p + 3, uint32_t(length));
    int32_t k = toall ? LINK_BLOCKALL : LINK_BLOCKMASTER;
    queuemessage(k, 0, 0, p, 5, uint16_t(st.connectedmask));
    for (int32_t at = 0; at < length; at += st.partsize) {
        // System tasks keep running while a long block is being queued.
        systemtask(0);
        int32_t n = length - at < st.partsize ? length - at : st.partsize;
        queuemessage(k, 1, 0, data + at, n, uint16_t(st.connectedmask));
    }
    queuemessage(k, 2, 0, nullptr, 0, uint16_t(st.connectedmask));
}

void keepblock(int32_t toall, const uint8_t* data, int32_t length)
{
    MASKED m;
    LINKBLOCK* b = takeblock();
    if (!b)
        return;
    // The local copy is filled in as if it had arrived whole, so LINK_receiveblock treats it like
    // a peer's. The caller has checked the length against the block size.
    b->sender = st.own->id;
    b->toall = toall;
    b->part = 2;
    b->length = length;
    b->crc = crc16(data, length);
    b->readpos = 0;
    b->writepos = length;
    std::memcpy(b->data, data, size_t(length));
    qappend(&st.receivedblocks, &b->link);
}

// Every third tick, until the test holds or the wait must end; 1 when it held.
bool waitfor(bool (*test)())
{
    uint32_t last = ticks;
    for (;;) {
        systemtask(0);
        if (ticks - last > 2) {
            last = ticks;
            if (test())
                return true;
        }
        // A poll result other than 0 means an abort, a time-out or a lost link; with no peers left
        // there is nobody to wait for.
        if (LINK_connectpoll(nullptr) || qcount(&st.connectedmachines) == 0)
            return false;
        platform_idle();
    }
}

bool allready()
{
    MASKED m;
    for (QELEM* q = st.connectedmachines.head; q; q = q->next)
        if (!reinterpret_cast<MACHINE*>(q)->ready)
            return false;
    return true;
}

bool allsynced()
{
    MASKED m;
    for (QELEM* q = st.connectedmachines.head; q; q = q->next)
        if (reinterpret_cast<MACHINE*>(q)->sync != st.own->sync)
            return false;
    return true;
}

void waitready()
{
    if (st.connected)
        waitfor(allready);
    MASKED m;
    // The flags are cleared after each wait, even one that failed, so the next wait needs a new
    // message from each peer.
    for (QELEM* q = st.connectedmachines.head; q; q = q->next)
        reinterpret_cast<MACHINE*>(q)->ready = 0;
}

void sendready() { queuecontrol(LINK_READY, 0, uint16_t(st.connectedmask)); }

int32_t pollconnecting()
{
    // Esc or the deadline. The signed difference keeps the comparison right when the tick counter
    // wraps round.
    if (keystate(1) || int32_t(ticks - st.abortdeadline) > 0)
        st.status |= LINK_ABORT;
    return st.status;
}

int32_t pollaltf10()
{
    // Once a link is up only the key pair ends a wait, and there is no deadline.
    if (keystate(0x44) && keystate(0x38))
        st.status |= LINK_ALTF10;
    return st.status;
}

// The open test of a network peer: Esc or the deadline.
int32_t opentest(PKTCONN*)
{
    // The link's status is left alone: giving up on one pending peer must not abort the link for
    // the others.
    systemtask(0);
    return keystate(1) || int32_t(ticks - st.abortdeadline) > 0;
}

// The answering side is machine 1: its id changes places with the free machine that has it.
void becomemachineone()
{
    if (st.own->id == 1)
        return;
    for (QELEM* q = st.freemachines.head; q; q = q->next) {
        MACHINE* mc = reinterpret_cast<MACHINE*>(q);
        if (mc->id == 1) {
            // The free machines are kept sorted by id, so the machine is taken out before its
            // number changes and inserted again at its new place.
            qremove(&st.freemachines, q);
            mc->id = st.own->id;
            st.own->id = 1;
            qinsertpriority(&st.freemachines, q);
            return;
        }
    }
}

void clearconn(MACHINE* mc)
{
    MODEMCONN& md = mc->modem;
    PKTCONN& p = md.serial.pkt;
    p.state = 0;
    p.recvinterval = p.idleinterval = p.nakinterval = p.resendinterval = 0;
    // The poll lets Esc and the deadline end a blocking open; the two callbacks below bring
    // arrivals and the loss of the peer back to this module.
    p.connectpoll = LINK_connectpoll;
    p.closed = LINK_onclosed;
    p.timeout = nullptr;
    p.deliver = LINK_deliver;
    p.buffer = nullptr;
    md.serial.connected = 0;
    md.serial.port = linksettings.port;
    md.serial.baud = linksettings.baud;
    md.serial.irqmask = linksettings.irqmask;
    md.serial.parity = 0;
    md.serial.stopbits = 0;
    md.serial.wordlength = 3;
    md.speakeroff = 0;
    md.tone = linksettings.tone;
    md.initstring = linksettings.initstring;
    // The answering side has nothing to dial, so prefix and number are null there.
    md.prefix = st.calling ? linksettings.prefix : nullptr;
    md.number = st.calling ? linksettings.number : nullptr;
    // The serial and modem kinds share this one packet connection, which lies inside the modem
    // record.
    mc->conn = &p;
}

MACHINE* addcablepeer()
{
    MASKED m;
    // The lowest free id goes to the peer: the caller stays 0 and its peer becomes 1, while the
    // answering side takes 1 first and its peer is then 0, the master. Both ends thus agree on the
    // numbers without a message.
    if (!st.calling)
        becomemachineone();
    MACHINE* mc = reinterpret_cast<MACHINE*>(qpop(&st.freemachines));
    if (!mc)
        return nullptr;
    mc->sync = 0;
    st.connectedmask |= 1u << mc->id;
    qinsertpriority(&st.connectedmachines, &mc->link);
    st.packetsize = 12;
    st.partsize = 10;
    clearconn(mc);
    return mc;
}

void showfor(int32_t text, uint32_t n)
{
    linkhooks.OVERLAY_popup(LANG_text(text));
    // Shows the text for n ticks and keeps the overlay moving meanwhile.
    for (uint32_t start = ticks; ticks - start < n;) {
        linkhooks.OVERLAY_animate();
        timedwait(1);
    }
    linkhooks.OVERLAY_closeifopen();
}

} // namespace

// Messages.

int32_t LINK_sendinput(const uint8_t* input)
{
    if (!st.initialised || st.flushing || !input)
        return 0;
    // The tick must not send the input before the two counts below include it.
    MASKED m;
    // The frame counter is sent as one byte and wraps after 255.
    if (!queuemessage(LINK_INPUT, 0, st.own->framecounter, input, 5, uint16_t(st.connectedmask)))
        return 0;
    st.own->framecounter++;
    st.outstanding++;
    return 1;
}

int32_t LINK_sendpackedinput(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f)
{
    // The fields take 10, 9, 2, 4, 6 and 1 bits, 32 in all, and a value too large for its field
    // loses its upper bits. With a = 5, b = 1, c = 2 and the rest 0 the word is 5 + 0x400 +
    // 0x100000 = 0x100405. The fifth input byte stays 0.
    uint32_t v = (a & 0x3FF) | (b & 0x1FF) << 10 | (c & 3) << 19 | (d & 15) << 21 | (e & 63) << 25 | (f & 1) << 31;
    uint8_t input[5] = {};
    putle32(input, v);
    return LINK_sendinput(input);
}

int32_t LINK_sendcommand(uint32_t command)
{
    if (!st.initialised || st.flushing)
        return 0;
    uint8_t p[4];
    // On the master the command also comes back through LINK_receive, once it has been sent.
    putle32(p, command);
    return queuemessage(LINK_COMMAND, 0, 0, p, 4, uint16_t(st.connectedmask));
}

int32_t LINK_receive(uint8_t* buffer)
{
    if (!st.initialised || !buffer)
        return 0;
    LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.incoming));
    if (!e)
        return 0;
    std::memcpy(buffer, e->message, LINK_MESSAGESIZE);
    // Written behind the mask field, so the caller's buffer needs at least 46 bytes.
    putle16(buffer + 44, e->destmask);
    int32_t k = e->message[0] >> 3 & 7;
    // The active mask changes when the message is read, not when it arrives, so the change falls
    // at the same point of the message sequence as on other machines.
    if (st.kind == LINK_NETWORK && (e->message[0] & 7) == masterid && !ismaster())
        st.activemask = getle16(e->message + 42);
    freemessage(e);
    return k;
}

int32_t LINK_sendblock(int32_t toall, const void* data, int32_t length)
{
    if (!st.connected || st.flushing || length < 0 || length > LINK_BLOCKSIZE || (length > 0 && !data))
        return 0;
    systemtask(0);
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // Blocks to the master are seen by every machine, the sender included. On a cable the sender
    // keeps its own copy. On a network a client gets its block back when the master relays it, so
    // only the master keeps one here.
    if (!toall && (st.kind != LINK_NETWORK || ismaster()))
        keepblock(0, d, length);
    // The master's own block to the master is not sent yet: it goes out when the master reads it
    // in LINK_receiveblock.
    if (toall || !ismaster())
        transmitblock(toall, d, length);
    return 1;
}

int32_t LINK_lastblocklength() { return st.linklastblocklength; }

void* LINK_receiveblock(int32_t toall, void* buffer)
{
    systemtask(0);
    if (!st.connected || !buffer)
        return nullptr;
    LINKBLOCK* b;
    {
        MASKED m;
        b = nullptr;
        // The oldest block of the wanted kind is taken; blocks of the other kind stay for their
        // own reader.
        for (QELEM* q = st.receivedblocks.head; q; q = q->next)
            if (reinterpret_cast<LINKBLOCK*>(q)->toall == (toall ? 1 : 0)) {
                b = reinterpret_cast<LINKBLOCK*>(q);
                break;
            }
        if (!b)
            return nullptr;
        // Once out of the queue, the block cannot be reused by takeblock for a new arrival, so the
        // copy below can run with interrupts on. The buffer must hold the largest block.
        qremove(&st.receivedblocks, &b->link);
    }
    std::memcpy(buffer, b->data, size_t(b->length));
    int32_t sender = b->sender, length = b->length;
    st.linklastblocklength = length;
    // On a cable the peer kept its own copy when it sent the block, so only the master's own
    // blocks go out; on a network all of them do.
    bool relay = !toall && ismaster() && (st.kind == LINK_NETWORK || sender == st.own->id);
    if (relay) {
        // Every machine sees the blocks to the master; the copy goes from the buffer it was read into.
        transmitblock(0, static_cast<const uint8_t*>(buffer), length);
    }
    MASKED m;
    freeblock(b);
    return buffer;
}

int32_t LINK_sync()
{
    if (!st.connected) {
        LINK_flush();
        return 0;
    }
    // The steps run from 1 to 31 and then start at 1 again, so 0 is never a step to wait for.
    st.own->sync = st.own->sync % 31 + 1;
    // The others report first and the master answers below, once all of them have reached its
    // step; that answer ends their wait.
    if (!ismaster())
        queuecontrol(LINK_SYNC, uint32_t(st.own->sync), uint16_t(st.connectedmask));
    else if (st.kind != LINK_NETWORK)
        // On a cable the master also says it is here, as step 0, which no
        // wait takes for its own: a second machine that also called claims
        // the same id, sees it on the message and aborts, where two masters
        // would each wait for the other until the time-out.
        queuecontrol(LINK_SYNC, 0, uint16_t(st.connectedmask));
    if (!waitfor(allsynced))
        return 0;
    if (ismaster())
        queuecontrol(LINK_SYNC, uint32_t(st.own->sync), uint16_t(st.connectedmask));
    LINK_flush();
    return 1;
}

// More than five own inputs without a frame means that the link has fallen behind.
int32_t LINK_isbacklogged() { return st.connected && st.outstanding > 5 ? 1 : 0; }

int32_t LINK_sendcontrol(int32_t subkind, uint32_t value)
{
    if (!st.connected)
        return 0;
    // The value is cut to 16 bits.
    return queuecontrol(subkind, value & 0xFFFF, uint16_t(st.connectedmask));
}

void LINK_flush()
{
    // New input, commands and blocks are refused from here on, while control messages still pass
    // for the handshake. The short wait gives the tick time to send what is queued.
    st.flushing = 1;
    timedwait(10);
    if (ismaster()) {
        // The master answers a first ready, waits for a second, and then empties its queues. Its
        // next ready tells the others they may empty theirs, and their third ends the master's
        // wait. No side clears while another may still send older messages. Without a connection
        // the waits return at once.
        waitready();
        sendready();
        waitready();
        clearqueues();
        sendready();
        waitready();
    } else {
        sendready();
        waitready();
        sendready();
        waitready();
        clearqueues();
        sendready();
    }
    st.flushing = 0;
}

void LINK_timertick()
{
    if (!st.initialised)
        return;
    MASKED m;
    // The frame is built before the send, so it can leave in the same tick if nothing is queued
    // before it; one message is sent per tick.
    if (ismaster())
        assembleframe();
    dispatchone();
}

namespace {

// A machine whose connection has gone, or can no longer be trusted, leaves
// the connected machines; alone, this machine has lost its link.
void dropmachine(MACHINE* mc)
{
    MASKED m;
    // A machine that has already left the connected queue is not moved twice. Its connection is
    // closed later by LINK_closemachines, since this can run inside a callback of that same
    // connection.
    if (mc && qremove(&st.connectedmachines, &mc->link)) {
        st.connectedmask &= ~(1u << mc->id);
        qappend(&st.closemachines, &mc->link);
    }
    LINK_updatemasks();
    // A network host left alone keeps its session open for others; any other machine without peers
    // has lost the link.
    if (qcount(&st.connectedmachines) == 0 && !(st.kind == LINK_NETWORK && ismaster())) {
        st.connected = 0;
        st.status = LINK_LOST;
    }
}

} // namespace

// Returning 1 takes the packet and 0 leaves it with the packet layer, which offers it again. So 0
// is returned just where waiting helps: while the connection opens or when the message pool is
// empty.
int32_t LINK_deliver(PKTCONN* conn, const uint8_t* data, int32_t length)
{
    MASKED m;
    MACHINE* from = machineof(conn);
    // Arrived while our side still opens: held by the packet layer, offered again.
    if (!st.connected && st.opening && from)
        return 0;
    // Not connected, from no machine of ours, or too short to be a message: taken and dropped.
    if (!st.connected || !from || !data || length < 12)
        return 1;
    // A 12-byte cable packet is filled up with zeros to a whole message.
    uint8_t msg[LINK_MESSAGESIZE] = {};
    std::memcpy(msg, data, size_t(length < LINK_MESSAGESIZE ? length : LINK_MESSAGESIZE));
    int32_t sender = msg[0] & 7, k = msg[0] >> 3 & 7, part = msg[0] >> 6;
    switch (k) {
    case LINK_INPUT: {
        if (!ismaster())
            break;
        LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.freemessages));
        if (!e)
            return 0; // no room: the packet layer offers it again
        std::memcpy(e->message, msg, sizeof msg);
        e->destmask = 0;
        // Input is filed under the machine that owns the connection, whatever sender the message
        // names.
        qappend(&from->input, &e->link);
        break;
    }
    case LINK_COMMAND:
        if (ismaster()) {
            if (LINK_commandfilter && !LINK_commandfilter(from->id, getle32(msg + 2)))
                break; // neither obeyed nor relayed
            // The command is queued anew as the master's own, so all machines, the master too,
            // meet commands in the one order in which it sends them.
            if (!queuemessage(LINK_COMMAND, 0, 0, msg + 2, 4, uint16_t(st.connectedmask)))
                return 0;
        } else {
            LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.freemessages));
            if (!e)
                return 0;
            std::memcpy(e->message, msg, sizeof msg);
            e->destmask = 0;
            qappend(&st.incoming, &e->link);
        }
        break;
    case LINK_FRAME: {
        if (ismaster())
            break; // only the master makes frames
        // In a match a frame from another sender, or out of the master's
        // order, is not the master's (a packet replayed or forged on the
        // wire, which took the place of the master's own at the packet
        // layer): the frames cannot be trusted any more, and the link ends.
        if (st.inmatch && (sender != masterid || (st.frameorder && msg[1] != st.nextframe))) {
            std::fprintf(stderr, "LINK - A FRAME OUT OF ORDER FROM MACHINE %d, THE LINK IS CLOSED\n", int(from->id));
            dropmachine(from);
            break;
        }
        st.nextframe = uint8_t(msg[1] + 1);
        st.frameorder = 1;
        LINKELEM* e = reinterpret_cast<LINKELEM*>(qpop(&st.freemessages));
        if (!e)
            return 0;
        std::memcpy(e->message, msg, sizeof msg);
        e->destmask = 0;
        qappend(&st.incoming, &e->link);
        // A frame from the master answers one of this machine's inputs.
        st.outstanding--;
        break;
    }
    case LINK_CONTROL: {
        uint32_t value = getle32(msg + 3);
        switch (msg[2]) {
        case LINK_IDENTITY:
            // The answering side asks with 0, and the caller replies with the id under which it
            // keeps that peer. Kept as machine 3, the peer takes 3 as its own id. An id of 0 is
            // never accepted, since that is the master.
            if (st.calling) {
                queuecontrol(LINK_IDENTITY, uint32_t(from->id), uint16_t(1u << from->id));
            } else if (value >= 1 && value < uint32_t(LINK_MACHINES)) {
                st.own->id = int32_t(value);
                st.idreceived = 1;
            }
            break;
        case LINK_READY:
            from->ready = 1;
            break;
        case LINK_SYNC:
            if (sender == st.own->id)
                st.status |= LINK_ABORT; // two machines claim one id
            else
                from->sync = int32_t(value);
            break;
        default:
            break;
        }
        break;
    }
    case LINK_BLOCKMASTER:
    case LINK_BLOCKALL:
        if (part == 0) {
            int32_t length = int32_t(getle16(msg + 5));
            if (length > LINK_BLOCKSIZE)
                break; // a block that cannot be whole
            // A new head arriving before the last block was finished uses the same element again.
            if (!from->block)
                from->block = takeblock();
            LINKBLOCK* b = from->block;
            if (!b)
                break;
            b->sender = from->id;
            b->toall = k == LINK_BLOCKALL;
            b->part = 0;
            b->length = length;
            b->crc = getle16(msg + 3);
            b->readpos = b->writepos = 0;
        } else if (LINKBLOCK* b = from->block) {
            if (part == 1) {
                // The part is limited by what the block still lacks, by the part size and by what
                // arrived. With 20 of 25 bytes written, 5 are copied and the packet's padding is
                // left out.
                int32_t n = b->length - b->writepos;
                if (n > st.partsize)
                    n = st.partsize;
                if (n > length - 2)
                    n = length - 2;
                if (n > 0) {
                    std::memcpy(b->data + b->writepos, msg + 2, size_t(n));
                    b->writepos += n;
                }
                b->part = 1;
            } else if (part == 2) {
                // Whole or not, the block leaves the machine here, so the next head starts with a
                // new one.
                from->block = nullptr;
                // The length shows a missing part and the checksum a changed one; just a block
                // that passes both is shown to the game.
                if (b->writepos == b->length && crc16(b->data, b->length) == b->crc) {
                    b->part = 2;
                    qappend(&st.receivedblocks, &b->link);
                } else {
                    freeblock(b); // cut short or damaged
                }
            }
        }
        break;
    default:
        break;
    }
    return 1;
}

// Machines and connections.

int32_t LINK_init()
{
    if (st.initialised)
        return 1;
    ipxprovider.buffercount = 150;
    initpacket();
    pkttimeout = 1000;
    LOBBY_initservices();
    for (QUEUE* q : {&st.freemessages, &st.freeblocks, &st.outgoing, &st.incoming, &st.receivedblocks,
                     &st.pendingmachines, &st.closemachines})
        qinit(q, qaddress, 0);
    qinit(&st.freemachines, machineorder, 0);
    qinit(&st.connectedmachines, machineorder, 0);
    for (int32_t i = 0; i < LINK_MACHINES; i++) {
        MACHINE& mc = st.machines[i];
        mc.id = i;
        mc.conn = nullptr;
        mc.ready = 0;
        mc.sync = 0;
        std::memset(&mc.player, 0, sizeof mc.player);
        qinit(&mc.input, qaddress, 0);
        mc.framecounter = 0;
        mc.block = nullptr;
        // Machine 0 starts as the own machine, and the others wait to be handed out in id order.
        if (i > 0)
            qinsertpriority(&st.freemachines, &mc.link);
    }
    st.own = &st.machines[0];
    for (LINKELEM& e : st.messagepool)
        qappend(&st.freemessages, &e.link);
    for (LINKBLOCK& b : st.blockpool)
        qappend(&st.freeblocks, &b.link);
    // Settings made before the first initialisation are lost here.
    std::memset(&linksettings, 0, sizeof linksettings);
    linksettings.tone = 1;
    std::strcpy(linksettings.initstring, "ATZ");
    std::strcpy(linksettings.prefix, "ATD");
    st.initialised = true;
    resetlink();
    clearqueues();
    if (!st.timerinstalled) {
        // Installed last, since the tick walks the queues and needs the own machine.
        addtimer(LINK_timertick);
        st.timerinstalled = true;
    }
    return 1;
}

void LINK_shutdown()
{
    if (!st.initialised)
        return;
    // Done while the timer still runs, because disconnecting waits for ticks and for queued
    // messages to go out.
    LINK_disconnect();
    // The timer's tick reads the flag: it changes with interrupts off.
    const int saved = irqsave();
    st.initialised = false;
    if (st.timerinstalled)
        deltimer(LINK_timertick);
    st.timerinstalled = false;
    irqrestore(saved);
    exitpacket();
    LOBBY_closeservices();
}

int32_t LINK_open()
{
    // A second open changes nothing and reports whether the first has connected.
    if (st.connected || st.linkopen)
        return st.connected;
    st.linkopen = 1;
    resetlink();
    st.pollfunction = pollconnecting;
    clearqueues();
    if (st.kind == LINK_NETWORK) {
        st.pollfunction = pollaltf10;
        // Room for the two header bytes, eight inputs of 5 and the master's mask; a block part may
        // use all but the header.
        st.packetsize = 44;
        st.partsize = 42;
        return LOBBY_openservice();
    }
    MACHINE* peer = addcablepeer();
    if (!peer)
        return 0;
    // The peer may finish first and send at once; with this flag LINK_deliver holds such packets
    // until the connected flag is set.
    st.opening = 1;
    int32_t up = st.kind == LINK_MODEM ? openmodemconn(&peer->modem, 32, 0, st.packetsize, 4)
                                       : openserialconn(&peer->modem.serial, 32, 0, st.packetsize, 4);
    st.connected = up;
    st.opening = 0;
    return up;
}

int32_t LINK_connect()
{
    if (st.connected)
        return 1;
    linkhooks.AUDIO_fadeoutmusic(200);
    int32_t text = st.kind == LINK_MODEM ? (st.calling ? 303 : 1119) : (st.calling ? 225 : 1124);
    linkhooks.OVERLAY_popup(LANG_text(text));
    linkhooks.OVERLAY_animate();
    int32_t up = LINK_open();
    if (up) {
        timedwait(50);
        // An open line is not enough: both sides must also reach the same sync step before the
        // link counts as up.
        if (!LINK_sync())
            up = 0;
    }
    st.connected = up;
    linkhooks.OVERLAY_closeifopen();
    if (!up)
        linkhooks.AUDIO_playsfx(SFX_REFUSED);
    showfor(up ? 226 : 370, 200);
    linkhooks.AUDIO_fadeinmusic(200);
    if (up)
        st.pollfunction = pollaltf10;
    else
        LINK_disconnect();
    return st.connected;
}

int32_t LINK_call()
{
    // The calling side keeps id 0 and is therefore the master.
    st.calling = 1;
    return LINK_connect();
}

int32_t LINK_answer()
{
    // The answering side takes another id: 1 on a cable, the one the host assigns on a network.
    st.calling = 0;
    return LINK_connect();
}

void LINK_disconnect()
{
    if (!st.initialised || !st.linkopen)
        return;
    st.linkopen = 0;
    // Leaves time for messages already queued, before the connections are taken away.
    timedwait(50);
    {
        MASKED m;
        while (QELEM* q = qpop(&st.pendingmachines))
            qappend(&st.closemachines, q);
        while (QELEM* q = qpop(&st.connectedmachines))
            qappend(&st.closemachines, q);
    }
    LINK_closemachines();
    if (st.kind == LINK_NETWORK)
        LOBBY_closeservice();
    st.pollfunction = nullptr;
    resetlink();
    // With the connected flag cleared this waits for nobody and simply empties the queues.
    LINK_flush();
    // Renumber: the free machines in id order, then own, take the ids 0 to 7; id 0 is own.
    MASKED m;
    // After answering on a cable, own has id 1 and the free machines are 0 and 2 to 7. They become
    // 0 to 6, the old own becomes 7, and the machine that is now 0 becomes own, ready to call or
    // answer again.
    MACHINE* order[LINK_MACHINES];
    int32_t n = 0;
    while (QELEM* q = qpop(&st.freemachines))
        if (n < LINK_MACHINES - 1)
            order[n++] = reinterpret_cast<MACHINE*>(q);
    order[n++] = st.own;
    for (int32_t i = 0; i < n; i++)
        order[i]->id = i;
    st.own = order[0];
    for (int32_t i = 1; i < n; i++)
        qinsertpriority(&st.freemachines, &order[i]->link);
}

void LINK_closemachines()
{
    for (;;) {
        MACHINE* mc;
        {
            MASKED m;
            mc = reinterpret_cast<MACHINE*>(qpop(&st.closemachines));
        }
        if (!mc)
            break;
        // Closing happens with interrupts on, since it works with the other end; only the queue
        // work before and after it is masked.
        if (mc->conn)
            closepacketconnection(mc->conn);
        MASKED m;
        emptyinto(&mc->input, &st.freemessages);
        if (mc->block)
            freeblock(mc->block);
        mc->block = nullptr;
        mc->conn = nullptr;
        qinsertpriority(&st.freemachines, &mc->link);
    }
}

int32_t LINK_getkind() { return st.kind; }
// An unknown kind falls back to the serial cable.
void LINK_setkind(int32_t k) { st.kind = k >= LINK_SERIAL && k <= LINK_NETWORK ? k : LINK_SERIAL; }
int32_t LINK_setcalling(int32_t flag)
{
    st.calling = flag ? 1 : 0;
    return st.calling;
}
int32_t LINK_ismaster() { return ismaster() ? 1 : 0; }
int32_t LINK_getmasterid() { return masterid; }
int32_t LINK_getownid() { return st.own ? st.own->id : 0; }
int32_t LINK_getactivemask()
{
    if (!st.connected)
        return 1;
    // A cable link has machines 0 and 1, so its mask is 3.
    return st.kind != LINK_NETWORK ? 3 : int32_t(st.activemask);
}
int32_t LINK_getmachinecount()
{
    if (!st.connected)
        return 1;
    // Counts the active bits: 0x0B gives three machines.
    return st.kind != LINK_NETWORK ? 2 : std::popcount(st.activemask & 0xFFu);
}
int32_t LINK_isconnected() { return st.connected; }
int32_t LINK_isopen() { return st.linkopen; }
int32_t LINK_getstatus() { return st.status; }
void LINK_setinmatch(int32_t flag)
{
    if (st.connected) {
        MASKED m;
        st.inmatch = flag ? 1 : 0;
        // The first frame after this sets the expected number again, whatever it is.
        st.frameorder = 0;
    }
}
uint32_t LINK_getconnectedmask() { return st.connectedmask; }
int32_t LINK_outstanding() { return st.outstanding; }
int32_t LINK_packetsize() { return st.packetsize; }

int32_t LINK_connectpoll(PKTCONN*)
{
    systemtask(0);
    // A result other than 0 ends the wait that called; without a poll function the wait goes on.
    return st.pollfunction ? st.pollfunction() : 0;
}

void LINK_updatemasks()
{
    if (!ismaster())
        return;
    st.mastermask = st.connectedmask | 1u << masterid;
    // The active mask stays fixed during a match, even when a machine leaves and the connected
    // mask changes.
    if (!st.inmatch)
        st.activemask = uint32_t(st.mastermask);
}

int32_t LINK_onclosed(PKTCONN* conn)
{
    MASKED m;
    dropmachine(machineof(conn));
    return 0;
}

// Only prepares the machine and queues it; LINK_openpending opens the connection later. The player
// and its address are copied, so the caller's record need not last. Null means not initialised, no
// player or no free machine.
MACHINE* LINK_addsessionconn(SESSION* session, const NETPLAYER* player)
{
    if (!st.initialised || !player)
        return nullptr;
    MASKED m;
    if (!st.calling)
        becomemachineone();
    MACHINE* mc = reinterpret_cast<MACHINE*>(qpop(&st.freemachines));
    if (!mc)
        return nullptr;
    SESSIONCONN& c = mc->session;
    c.pkt.state = 0;
    c.pkt.recvinterval = 1;
    c.pkt.idleinterval = c.pkt.nakinterval = c.pkt.resendinterval = 0;
    c.pkt.connectpoll = nullptr;
    c.pkt.closed = LINK_onclosed;
    c.pkt.timeout = nullptr;
    c.pkt.deliver = LINK_deliver;
    c.pkt.buffer = nullptr;
    c.session = session;
    std::memcpy(c.peer, player->address, NETADDRESSSIZE);
    c.state = 0;
    mc->player = *player;
    mc->conn = &c.pkt;
    mc->sync = 0;
    qappend(&st.pendingmachines, &mc->link);
    return mc;
}

int32_t LINK_onsessionplayer(SESSION* session, const NETPLAYER* player, int32_t, int32_t)
{
    return LINK_addsessionconn(session, player) ? 1 : 0;
}

void LINK_openpending()
{
    for (;;) {
        MACHINE* mc;
        {
            MASKED m;
            mc = reinterpret_cast<MACHINE*>(qpop(&st.pendingmachines));
        }
        if (!mc)
            break;
        // Each pending peer has its own 300 ticks, so one that does not answer cannot use up the
        // time of the next.
        st.abortdeadline = ticks + 300;
        mc->conn->connectpoll = opentest;
        st.opening = 1;
        int32_t opened = SESSION_openpacketconnection(mc->conn, 32, 0, st.packetsize, 4);
        if (!opened) {
            st.opening = 0;
            MASKED m;
            qinsertpriority(&st.freemachines, &mc->link);
            continue;
        }
        {
            // The two flags change together under the mask, so LINK_deliver never finds both clear
            // and drops a packet the new peer has already sent.
            MASKED m;
            qinsertpriority(&st.connectedmachines, &mc->link);
            st.connectedmask |= 1u << mc->id;
            st.connected = 1;
            st.opening = 0;
        }
        if (!st.calling) {
            st.idreceived = 0;
            // Set back by one interval, so the first request goes out at once and later ones every
            // 21 ticks until the host replies.
            uint32_t last = ticks - 21;
            while (!st.idreceived) {
                if (ticks - last >= 21) {
                    last = ticks;
                    queuecontrol(LINK_IDENTITY, 0, uint16_t(st.connectedmask));
                }
                systemtask(0);
                // Without an id this machine cannot take part: the peer goes to the closing queue
                // and the link counts as not connected.
                if (opentest(nullptr) || !st.connected) {
                    MASKED m;
                    st.connected = 0;
                    if (qremove(&st.connectedmachines, &mc->link)) {
                        st.connectedmask &= ~(1u << mc->id);
                        qappend(&st.closemachines, &mc->link);
                    }
                    break;
                }
                platform_idle();
            }
            st.idreceived = 0;
        }
        mc->conn->connectpoll = nullptr;
    }
    st.abortdeadline = ticks + 300;
}

void LINK_eachconnected(void (*f)(MACHINE*, void*), void* data)
{
    MASKED m;
    // The callback runs with interrupts off, so it must not wait, and it must leave the machine in
    // the queue, whose next link is read afterwards.
    for (QELEM* q = st.connectedmachines.head; q; q = q->next)
        f(reinterpret_cast<MACHINE*>(q), data);
}

void LINK_reset()
{
    // Closes nothing and forgets that the timer is installed, so the link must be shut down first.
    // Pointers to machines or messages taken before are worthless afterwards.
    linksettings = {};
    // In place: the record holds atomics, which do not copy.
    std::destroy_at(&st);
    std::construct_at(&st);
}

} // namespace kova
