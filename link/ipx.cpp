/*
 * Drives a real-mode IPX driver and presents it as a network provider. A send only fills a buffer
 * and queues it; the system task later passes queued sends and fresh listen buffers to the driver
 * in one list, sorts the completed ones and moves arrivals to the queue that the receive call
 * empties. Server names are announced and looked up by SAP broadcasts through the same queues. The
 * sockets share one interface block, one interrupt vector and one state record. Enabling comes
 * first, then initialising, then opening sockets.
 */
#include "link/ipx.h"

#include <cstring>
#include <memory>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/queue.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/capture.h"
#include "platform/ipx.h"
#include "platform/linmem.h"
#include "platform/realmode.h"

namespace kova {

int32_t ipxloglevel = 0;

// The provider as the program starts; the link and the driver's start change
// its name and buffer count.
const NETPROVIDER ipxstart = {
    "IPX",           {0x4B4F5641, 0x4950, 0x5820, {0x50, 0x52, 0x4F, 0x56, 0x49, 0x44, 0x45, 0x52}},
    ipxcaps,         ipxinit,
    ipxshutdown,     ipxopen,
    ipxclose,        ipxsocketof,
    ipxadvertise,    ipxunadvertise,
    ipxlisten,       ipxunlisten,
    nullptr,         ipxsameaddress,
    ipxlocaladdress, ipxresolve,
    ipxfreecount,    ipxrecvcount,
    ipxsend,         ipxreceive,
    ipxdiscard,      96,
};
NETPROVIDER ipxprovider = ipxstart;

namespace {

constexpr const char* MODULE = "tga\\ipx";
constexpr uint32_t DOSFLAGS = MB_HIGH | MB_DOS;

// Interface block offsets.
constexpr int32_t IF_SENDESR = 0, IF_RECVESR = 8, IF_HANDLER = 16, IF_ENTRY = 88, IF_SENDS = 92, IF_RECVS = 93,
                  IF_OPLIST = 96, IF_ROUTE = 1632, IF_REPLY = 1644;
// (1632 - 96) / 6 = 256 operations of three 16-bit words. service leaves what exceeds this queued
// for its next run.
constexpr int32_t OPLISTMAX = (IF_ROUTE - IF_OPLIST) / 6;

// Packet buffer offsets: the ECB and the packet in the driver's layout.
constexpr int32_t B_ECB = 8, B_OPERATION = 50, B_RETRIES = 52, B_PACKET = 54;
constexpr int32_t E_ESR = 4, E_INUSE = 8, E_COMPLETION = 9, E_SOCKET = 10, E_IMMEDIATE = 28, E_FRAGCOUNT = 34,
                  E_FRAGADDR = 36, E_FRAGSIZE = 40;
// Up to P_CODE this is the 30-byte IPX header, big-endian. Ordinary packets carry a 4-byte code at
// 30, SAP packets a 2-byte operation.
constexpr int32_t P_LENGTH = 2, P_TYPE = 5, P_DESTNET = 6, P_DESTNODE = 10, P_DESTSOCKET = 16, P_SRCNET = 18,
                  P_SRCNODE = 22, P_SRCSOCKET = 28, P_CODE = 30, P_DATA = 34;
// The size posted for receives, header included: 484 - 34 leaves 450 bytes of data after the code.
constexpr int32_t PACKETROOM = 484;

// One open socket, at the head of a block that also holds its packet buffers. A buffer circulates
// from freeq through sendq and sendingq, or through listenq and recvq, back to freeq. link must
// stay the first member, because the task casts queue elements straight to instances.
struct IPXINSTANCE {
    QELEM link;
    uint16_t socket;
    uint8_t saplistening;
    int32_t listentarget;
    uint8_t local[NETADDRESSSIZE];
    QUEUE sendq, sendingq, recvq, listenq, freeq;
    uint8_t* buffers;
    int32_t size;
    int32_t carved; // taken from the preallocated block at this offset, else -1
};

// The module's state; the reset puts it back as a whole.
struct IPXSTATE {
    bool ipxenabled;
    int ipxvector;
    uint16_t oldvecseg, oldvecoff;
    uint8_t* intf;
    int32_t intfat = -1; // carved from the preallocated block at this offset, else -1
    uint16_t intfseg, intfoff;
    uint8_t sendlatch, recvlatch;
    uint8_t* prealloc;
    int32_t carve;
    IPXINSTANCE* announcer;
    uint32_t nextannounce;
    char wanted[48];
    QUEUE instances;
    // A SAP operation word and one 64-byte server entry: type at 2, name at 4, address at 52, hop
    // count at 64.
    uint8_t saptemplate[66];
    bool taskadded;
};
IPXSTATE st;

struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

// Gives a normalised real-mode pair with an offset of 0 to 15: 0x12345 becomes 1234:0005. The
// 16-bit segment limits p to DOS memory.
void realaddress(const void* p, uint16_t* seg, uint16_t* off)
{
    uint32_t lin = ptr2lin(p);
    *seg = uint16_t(lin >> 4);
    *off = uint16_t(lin & 15);
}

IPXINSTANCE* inst(void* p) { return static_cast<IPXINSTANCE*>(p); }
uint8_t* bufof(QELEM* e) { return reinterpret_cast<uint8_t*>(e); }
uint8_t* ecbof(uint8_t* b) { return b + B_ECB; }
uint8_t* pktof(uint8_t* b) { return b + B_PACKET; }

// The driver calls this when a send completes, possibly during an interrupt, so it touches no
// queue and only counts.
void sendesr(RMREGS&)
{
    if (st.intf)
        st.intf[IF_SENDS]++;
}
void recvesr(RMREGS&)
{
    if (st.intf)
        st.intf[IF_RECVS]++;
}

// The stub's interrupt handler: one driver function, or the operation list and relinquish control.
void stubhandler(RMREGS& r)
{
    if (!st.intf)
        return;
    uint16_t entryoff = uint16_t(getle16(st.intf + IF_ENTRY)), entryseg = uint16_t(getle16(st.intf + IF_ENTRY + 2));
    // FFFFh is no driver function but runlist's mark for a list, with the number of operations in
    // AX. Other values pass straight through, and the driver's results come back in r.
    if ((r.ebx & 0xFFFF) != 0xFFFF) {
        realmode_farcall(entryseg, entryoff, r);
        return;
    }
    uint32_t n = r.eax & 0xFFFF;
    if (n > uint32_t(OPLISTMAX))
        n = OPLISTMAX;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t* e = st.intf + IF_OPLIST + 6 * i;
        RMREGS op = r;
        op.ebx = getle16(e);
        op.esi = getle16(e + 2);
        op.es = uint16_t(getle16(e + 4));
        realmode_farcall(entryseg, entryoff, op);
    }
    // Function 0Ah gives the driver time to work, which is what makes a list of zero operations
    // useful.
    RMREGS relinquish = r;
    relinquish.ebx = 0x0A;
    realmode_farcall(entryseg, entryoff, relinquish);
}

// DPMI 0300h on a vector; the multiplex interrupt goes straight to the driver's installation check.
void realint(int vector, RMREGS& r)
{
    r.flags = 0;
    if (vector == 0x2F)
        ipx_int2f(r);
    else
        realmode_int(vector, r);
}

void callstub(RMREGS& r)
{
    // The stack is the tail of the interface block. Adding 1647 rounds the address of offset 1632
    // up to a paragraph: a block at 0x10000 gives SS 1066h, and SP is the distance from there to
    // the block's end.
    r.ss = uint16_t((ptr2lin(st.intf) + 1647) / 16);
    r.sp = uint16_t(ptr2lin(st.intf) + IPX_INTERFACESIZE - uint32_t(r.ss) * 16);
    realint(st.ipxvector, r);
}

void runlist(int32_t entries)
{
    RMREGS r{};
    r.ebx = 0xFFFF;
    r.eax = uint32_t(entries);
    callstub(r);
}

// Multiplex function 7A00h returns FFh in AL when an IPX driver is resident, with its far entry
// point in ES:DI. On failure seg and off stay untouched.
bool driverpresent(uint16_t* seg, uint16_t* off)
{
    RMREGS r{};
    r.eax = 0x7A00;
    realint(0x2F, r);
    if ((r.eax & 0xFF) != 0xFF)
        return false;
    *seg = r.es;
    *off = uint16_t(r.edi);
    return true;
}

void ipxlog(int level, const char* tag, int attention = 0)
{
    if (ipxloglevel >= level)
        capturelog(tag, nullptr, nullptr, 0, attention, 0);
}

void* takeconv(const char* name, int32_t size, int32_t* carvedat)
{
    *carvedat = -1;
    if (st.prealloc) {
        int32_t have = memsizeadr(st.prealloc);
        if (have <= 0 || st.carve + size <= have) {
            *carvedat = st.carve;
            void* p = st.prealloc + st.carve;
            st.carve += size;
            return p;
        }
    }
    return reservememadrz(name, size, DOSFLAGS);
}

void giveconv(void* p, int32_t carvedat, int32_t size)
{
    if (carvedat >= 0) {
        // Only the piece carved last moves the offset back: with st.carve at 5000, returning 1000
        // bytes from 4000 frees them for reuse, while a lower piece leaves the offset alone.
        if (carvedat + size == st.carve)
            st.carve = carvedat;
    } else {
        purgememadr(p);
    }
}

void freebuffer(IPXINSTANCE* in, uint8_t* b) { qappend(&in->freeq, reinterpret_cast<QELEM*>(b)); }

int32_t ipxlength(uint8_t* b) { return int32_t(getbe16(pktof(b) + P_LENGTH)); }

// Clearing stops short of E_IMMEDIATE, where the senders have already stored the next hop's node.
// A send's fragment size comes from the packet's own length field, so that must be filled in
// first.
void setupecb(IPXINSTANCE* in, uint8_t* b, bool send)
{
    uint8_t* e = ecbof(b);
    std::memset(e, 0, E_IMMEDIATE);
    uint16_t seg, off;
    realaddress(st.intf + (send ? IF_SENDESR : IF_RECVESR), &seg, &off);
    putle16(e + E_ESR, off);
    putle16(e + E_ESR + 2, seg);
    // Marked busy before the driver sees it, so that service does not take a buffer just listed
    // for a finished one.
    e[E_INUSE] = 1;
    putbe16(e + E_SOCKET, in->socket);
    putle16(e + E_FRAGCOUNT, 1);
    realaddress(pktof(b), &seg, &off);
    putle16(e + E_FRAGADDR, off);
    putle16(e + E_FRAGADDR + 2, seg);
    putle16(e + E_FRAGSIZE, uint32_t(send ? ipxlength(b) : PACKETROOM));
}

void addop(int32_t* n, int function, uint8_t* b)
{
    uint8_t* e = st.intf + IF_OPLIST + 6 * *n;
    uint16_t seg, off;
    realaddress(ecbof(b), &seg, &off);
    putle16(e, uint32_t(function));
    putle16(e + 2, off);
    putle16(e + 4, seg);
    (*n)++;
}

// A found server: ask it for its description.
void foundservers(IPXINSTANCE* in, uint8_t* b)
{
    uint8_t* p = pktof(b);
    int32_t length = ipxlength(b);
    // Header and operation take 32 bytes, so a 96-byte response holds (96 - 32) / 64 = 1 entry and
    // a full 484-byte packet 7. Operation 2 is a general response.
    if (length < 32 || length > PACKETROOM || getbe16(p + P_CODE) != 2)
        return;
    int32_t entries = (length - 32) / 64;
    for (int32_t i = 0; i < entries; i++) {
        const uint8_t* e = p + 32 + 64 * i;
        // 16 hops is how SAP says a server has gone, as ipxunadvertise does.
        if (getbe16(e) != IPX_SERVERTYPE || getbe16(e + 62) == 16)
            continue;
        if (std::strncmp(reinterpret_cast<const char*>(e + 2), st.wanted, 48) != 0)
            continue;
        uint8_t address[NETADDRESSSIZE] = {};
        std::memcpy(address, e + 50, 12); // network, node, socket
        if (ipxresolve(in, address)) {
            ipxlog(4, "SAPServerResponse");
            ipxsend(in, address, IPX_CODESRV, st.wanted, int32_t(strnlen(st.wanted, 47)) + 1);
        }
    }
}

// One round for a socket: build the list, run it, then sort what has completed. The scans fix
// their count first, so a busy buffer put back is not looked at twice.
void service(IPXINSTANCE* in)
{
    if (!st.intf)
        return;
    int32_t ops = 0;
    // Listens precede the sends in the list, so a packet that comes straight back, as in ipxopen's
    // loopback test, finds a buffer waiting.
    while (int32_t(qcount(&in->listenq)) < in->listentarget && ops < OPLISTMAX) {
        QELEM* e = qpop(&in->freeq);
        if (!e)
            break;
        setupecb(in, bufof(e), false);
        addop(&ops, 4, bufof(e));
        qappend(&in->listenq, e);
    }
    while (ops < OPLISTMAX) {
        QELEM* e = qpop(&in->sendq);
        if (!e)
            break;
        setupecb(in, bufof(e), true);
        addop(&ops, 3, bufof(e));
        qappend(&in->sendingq, e);
    }
    runlist(ops);
    // The bytes stay for the next run of the task, which latches and clears them.
    st.recvlatch |= st.intf[IF_RECVS];
    st.sendlatch |= st.intf[IF_SENDS];
    if (st.recvlatch) {
        uint32_t n = qcount(&in->listenq);
        for (uint32_t i = 0; i < n; i++) {
            QELEM* e = qpop(&in->listenq);
            uint8_t* b = bufof(e);
            uint8_t* ecb = ecbof(b);
            if (ecb[E_INUSE]) {
                qappend(&in->listenq, e);
                continue;
            }
            int32_t length = ipxlength(b);
            if (ecb[E_COMPLETION] || length < 30 || length > PACKETROOM) {
                ipxlog(5, "BadIPXRecv", 1);
                freebuffer(in, b);
            } else if (in->saplistening && getbe16(pktof(b) + P_SRCSOCKET) == IPX_SAPSOCKET) {
                foundservers(in, b);
                freebuffer(in, b);
            } else {
                ipxlog(5, "DOSIPXRecv");
                qappend(&in->recvq, e);
            }
        }
    }
    if (st.sendlatch) {
        uint32_t n = qcount(&in->sendingq);
        for (uint32_t i = 0; i < n; i++) {
            QELEM* e = qpop(&in->sendingq);
            uint8_t* b = bufof(e);
            uint8_t* ecb = ecbof(b);
            if (ecb[E_INUSE]) {
                qappend(&in->sendingq, e);
            } else if (ecb[E_COMPLETION] && getle16(b + B_RETRIES) > 0) {
                // A failed send returns to sendq with one retry less. ipxsend grants 3, so a
                // packet is tried four times at most before its buffer is freed.
                putle16(b + B_RETRIES, getle16(b + B_RETRIES) - 1);
                qpush(&in->sendq, e);
            } else {
                freebuffer(in, b);
            }
        }
    }
}

// Queue a SAP general service response from the announcing socket.
bool sapresponse(uint16_t type, const uint8_t* net, const uint8_t* node, const uint8_t* socket,
                 const uint8_t* immediate)
{
    // Needs an announcer. Without a free buffer nothing is queued, and the false result makes
    // announce try again on its next run.
    QELEM* e = qpop(&st.announcer->freeq);
    if (!e)
        return false;
    uint8_t* b = bufof(e);
    uint8_t* p = pktof(b);
    std::memset(p, 0, P_CODE);
    putbe16(p, 0xFFFF);
    putbe16(p + P_LENGTH, 96);
    p[P_TYPE] = 0;
    std::memcpy(p + P_DESTNET, net, 4);
    std::memcpy(p + P_DESTNODE, node, 6);
    std::memcpy(p + P_DESTSOCKET, socket, 2);
    std::memcpy(p + P_SRCNET, st.announcer->local, 12);
    putbe16(st.saptemplate, type);
    std::memcpy(p + P_CODE, st.saptemplate, 66);
    std::memcpy(ecbof(b) + E_IMMEDIATE, immediate, 6);
    putle16(b + B_RETRIES, 0);
    putle16(b + B_OPERATION, 3);
    qappend(&st.announcer->sendq, e);
    return true;
}

const uint8_t BROADCASTNODE[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t ZERONET[4] = {0, 0, 0, 0};
const uint8_t SAPSOCKETBE[2] = {0x04, 0x52};

void announce()
{
    // The signed difference keeps the comparison right when the tick counter wraps. The due time
    // moves on by a minute only after a response was queued, so a lack of buffers just delays the
    // announcement.
    if (int32_t(st.nextannounce - libticks) < 0 && sapresponse(2, ZERONET, BROADCASTNODE, SAPSOCKETBE, BROADCASTNODE))
        st.nextannounce = libticks + 60 * timerhz;
}

int32_t ipxtask(int32_t, int32_t late)
{
    if (st.announcer) {
        announce();
        while (QELEM* e = qpop(&st.announcer->recvq)) {
            uint8_t* b = bufof(e);
            uint8_t* p = pktof(b);
            if (ipxlength(b) >= 34 && getbe16(p + P_CODE) == 1) {
                uint32_t type = getbe16(p + P_CODE + 2);
                if (type == IPX_SERVERTYPE || type == 0xFFFF) {
                    ipxlog(4, "SAPServerActive");
                    sapresponse(2, p + P_SRCNET, p + P_SRCNODE, p + P_SRCSOCKET, ecbof(b) + E_IMMEDIATE);
                }
            }
            // Freed only after the response, which copies the asker's addresses out of this
            // packet.
            freebuffer(st.announcer, b);
        }
    }
    {
        // Completions since the last run; servicing adds those that come meanwhile.
        MASKED m;
        // Copy and clear must not be split by a completion, or its count would be wiped unseen.
        st.sendlatch = st.intf ? st.intf[IF_SENDS] : 0;
        st.recvlatch = st.intf ? st.intf[IF_RECVS] : 0;
        if (st.intf)
            st.intf[IF_SENDS] = st.intf[IF_RECVS] = 0;
    }
    if (ipxloglevel >= 2 && late > 6 - ipxloglevel)
        ipxlog(2, "DOSIPX delayed systemtask");
    for (QELEM* e = st.instances.head; e;) {
        QELEM* next = e->next;
        service(reinterpret_cast<IPXINSTANCE*>(e));
        e = next;
    }
    return 0;
}

void releaseinstance(IPXINSTANCE* in)
{
    qremove(&st.instances, &in->link);
    if (st.instances.count == 0 && st.taskadded) {
        delsystemtask(ipxtask);
        st.taskadded = false;
    }
    giveconv(in, in->carved, in->size);
}

} // namespace

// The head is rounded up to a multiple of 16, so 200 bytes would take 208. The result follows the
// provider's current buffer count, so each instance records its own size for its release.
int32_t ipxinstancesize()
{
    int32_t count = ipxprovider.buffercount > 0 ? ipxprovider.buffercount : 1;
    int32_t head = int32_t((sizeof(IPXINSTANCE) + 15) / 16 * 16);
    return head + count * IPX_BUFFERSIZE;
}

int32_t ipxcaps(int32_t* first, int32_t* second)
{
    if (first)
        *first = 1;
    if (second)
        *second = 0;
    uint16_t seg, off;
    return driverpresent(&seg, &off) ? 1 : 0;
}

// Sets up the block and the vector once, but looks the driver up again on later calls. Returns the
// memory one socket takes, or 0. If only the driver is absent, the block stays until ipxshutdown.
int32_t ipxinit()
{
    if (!st.ipxenabled)
        LIBFAIL(MODULE, "ipxinit - ipxenable MUST BE CALLED FIRST.\n");
    if (!st.intf) {
        int32_t at;
        st.intf = static_cast<uint8_t*>(takeconv("IPXINTF", IPX_INTERFACESIZE, &at));
        if (!st.intf)
            return 0;
        st.intfat = at;
        std::memset(st.intf, 0, IPX_INTERFACESIZE);
        qinit(&st.instances, qaddress, 0);
        realaddress(st.intf, &st.intfseg, &st.intfoff);
        // A vector among 60h-67h that nothing uses: null or pointing at an IRET.
        st.ipxvector = 0x60;
        for (int v = 0x60; v <= 0x67; v++) {
            uint16_t s, o;
            realmode_getvect(v, &s, &o);
            const uint8_t* code = static_cast<const uint8_t*>(lin2ptr(uint32_t(s) * 16 + o));
            if ((s == 0 && o == 0) || (code && *code == 0xCF)) {
                st.ipxvector = v;
                break;
            }
        }
        // With none of the eight free, 60h is taken over. The old vector is saved either way for
        // ipxshutdown to put back.
        realmode_getvect(st.ipxvector, &st.oldvecseg, &st.oldvecoff);
        // The two event service routines and the handler, at their places in the block.
        realmode_register(st.intfseg, uint16_t(st.intfoff + IF_SENDESR), sendesr);
        realmode_register(st.intfseg, uint16_t(st.intfoff + IF_RECVESR), recvesr);
        realmode_register(st.intfseg, uint16_t(st.intfoff + IF_HANDLER), stubhandler);
        realmode_setvect(st.ipxvector, st.intfseg, uint16_t(st.intfoff + IF_HANDLER));
    }
    uint16_t seg, off;
    if (!driverpresent(&seg, &off))
        return 0;
    putle16(st.intf + IF_ENTRY, off);
    putle16(st.intf + IF_ENTRY + 2, seg);
    return ipxinstancesize();
}

int32_t ipxshutdown()
{
    if (!st.intf)
        return 1;
    // Sockets go first, while the block still exists: ipxclose calls the driver through it and
    // does nothing without it. Each close removes the head, so the loop ends.
    while (st.instances.head)
        ipxclose(st.instances.head);
    st.announcer = nullptr;
    realmode_setvect(st.ipxvector, st.oldvecseg, st.oldvecoff);
    realmode_unregister(st.intfseg, uint16_t(st.intfoff + IF_SENDESR));
    realmode_unregister(st.intfseg, uint16_t(st.intfoff + IF_RECVESR));
    realmode_unregister(st.intfseg, uint16_t(st.intfoff + IF_HANDLER));
    giveconv(st.intf, st.intfat, IPX_INTERFACESIZE);
    st.intf = nullptr;
    return 1;
}

// Socket 0 lets the driver choose a number and is then tested by sending to itself. Null means no
// interface block, no memory, a refusal by the driver or a failed test.
void* ipxopen(int32_t socket, int32_t longlived)
{
    if (!st.intf)
        return nullptr;
    int32_t size = ipxinstancesize();
    int32_t at;
    uint8_t* mem = static_cast<uint8_t*>(takeconv("IPXSOCK", size, &at));
    if (!mem)
        return nullptr;
    std::memset(mem, 0, size_t(size));
    IPXINSTANCE* in = new (mem) IPXINSTANCE();
    in->size = size;
    in->carved = at;
    RMREGS r{};
    r.ebx = 0x00;
    r.eax = longlived ? 0xFF : 0x00;
    // The driver wants the socket high byte first, so 0x4002 goes into DX as 0x0240 and comes back
    // the same way.
    r.edx = uint32_t((socket & 0xFF) << 8 | (socket >> 8 & 0xFF));
    callstub(r);
    uint8_t code = uint8_t(r.eax);
    if (code != 0x00 && code != 0xFF) {
        giveconv(in, at, size);
        return nullptr;
    }
    in->socket = uint16_t((r.edx & 0xFF) << 8 | (r.edx >> 8 & 0xFF));
    RMREGS a{};
    a.ebx = 0x09;
    uint16_t localoff;
    realaddress(in->local, &a.es, &localoff);
    a.esi = localoff;
    callstub(a);
    putbe16(in->local + 10, in->socket);
    int32_t count = ipxprovider.buffercount > 0 ? ipxprovider.buffercount : 1;
    in->listentarget = count / 2;
    for (QUEUE* q : {&in->sendq, &in->sendingq, &in->recvq, &in->listenq, &in->freeq})
        qinit(q, qaddress, 0);
    in->buffers = mem + (ipxinstancesize() - count * IPX_BUFFERSIZE);
    for (int32_t i = 0; i < count; i++)
        qappend(&in->freeq, reinterpret_cast<QELEM*>(in->buffers + i * IPX_BUFFERSIZE));
    if (!st.taskadded) {
        addsystemtask(ipxtask, 1, 0);
        st.taskadded = true;
    }
    qappend(&st.instances, &in->link);
    if (socket == 0) {
        // Loopback: the driver must hand our own packet back to us.
        for (int tries = 0; tries < 10 && qcount(&in->recvq) == 0; tries++) {
            // A try ends after 2 ticks, or after 100000 rounds if the clock stands still, and at
            // most ten packets are sent.
            ipxsend(in, in->local, IPX_CODEACK, nullptr, 0);
            uint32_t start = libticks;
            for (int spins = 0; spins < 100000 && libticks - start < 2 && qcount(&in->recvq) == 0; spins++)
                service(in);
        }
        if (qcount(&in->recvq) == 0) {
            ipxclose(in);
            return nullptr;
        }
        while (QELEM* e = qpop(&in->recvq))
            freebuffer(in, bufof(e));
    }
    ipxlog(4, "SAPOpenSocket");
    return in;
}

// Closing the socket makes the driver drop the ECBs it still holds, so the block goes back only
// after that call; otherwise the driver could write into freed memory. Packets still queued in the
// instance are lost.
int32_t ipxclose(void* instance)
{
    IPXINSTANCE* in = inst(instance);
    if (!in || !st.intf)
        return 1;
    runlist(0);
    RMREGS r{};
    r.ebx = 0x01;
    r.edx = uint32_t((in->socket & 0xFF) << 8 | (in->socket >> 8));
    callstub(r);
    if (in == st.announcer)
        st.announcer = nullptr;
    ipxlog(4, "SAPSocketClosed");
    releaseinstance(in);
    return 1;
}

int32_t ipxsocketof(void* instance) { return instance ? inst(instance)->socket : 0; }

// Announces the instance's address from a second socket on the SAP number, which also hears
// queries. While an announcer exists, a further call returns 1 and changes nothing.
int32_t ipxadvertise(void* instance, const char* service)
{
    if (st.announcer)
        return 1;
    IPXINSTANCE* in = inst(instance);
    if (!in)
        return 0;
    IPXINSTANCE* a = static_cast<IPXINSTANCE*>(ipxopen(IPX_SAPSOCKET, 0));
    if (!a)
        return 0;
    st.announcer = a;
    st.nextannounce = libticks - 1; // at once
    int32_t count = ipxprovider.buffercount > 0 ? ipxprovider.buffercount : 1;
    a->listentarget = count * 3 / 4;
    std::memset(st.saptemplate, 0, sizeof st.saptemplate);
    putbe16(st.saptemplate + 2, IPX_SERVERTYPE);
    if (service)
        std::memcpy(st.saptemplate + 4, service, strnlen(service, 48));
    std::memcpy(st.saptemplate + 52, in->local, 12); // network, node, socket
    putbe16(st.saptemplate + 64, 1);
    return 1;
}

// Withdraws the name by announcing it once more with 16 hops. The tick of waiting lets the packet
// leave before the announcer's socket is closed.
int32_t ipxunadvertise()
{
    if (!st.announcer)
        return 1;
    putbe16(st.saptemplate + 64, 16);
    st.nextannounce = libticks - 1;
    systemtask(0);
    if (st.announcer && int32_t(st.nextannounce - libticks) < 0) {
        // The task had run this tick already: the withdrawal goes now.
        announce();
        service(st.announcer);
    }
    timedwait(1);
    if (st.announcer)
        ipxclose(st.announcer);
    st.announcer = nullptr;
    return 1;
}

// Queues a broadcast query and remembers the wanted name, one for the whole module, so a later
// call replaces it. service hands the answers to foundservers, which contacts the matching server;
// the caller does not see them.
int32_t ipxlisten(void* instance, const char* service)
{
    IPXINSTANCE* in = inst(instance);
    if (!in)
        return 0;
    QELEM* e = qpop(&in->freeq);
    if (!e)
        return 0;
    int32_t count = ipxprovider.buffercount > 0 ? ipxprovider.buffercount : 1;
    in->listentarget = count * 3 / 4;
    uint8_t* b = bufof(e);
    uint8_t* p = pktof(b);
    std::memset(p, 0, P_DATA);
    putbe16(p, 0xFFFF);
    putbe16(p + P_LENGTH, 34);
    std::memcpy(p + P_DESTNODE, BROADCASTNODE, 6);
    std::memcpy(p + P_DESTSOCKET, SAPSOCKETBE, 2);
    std::memcpy(p + P_SRCNET, in->local, 12);
    putbe16(p + P_CODE, 1);
    putbe16(p + P_CODE + 2, IPX_SERVERTYPE);
    std::memcpy(ecbof(b) + E_IMMEDIATE, BROADCASTNODE, 6);
    putle16(b + B_RETRIES, 3);
    putle16(b + B_OPERATION, 3);
    qappend(&in->sendq, e);
    std::memset(st.wanted, 0, sizeof st.wanted);
    if (service)
        std::memcpy(st.wanted, service, strnlen(service, sizeof st.wanted));
    in->saplistening = 1;
    ipxlog(4, "SAPClientActive");
    return 1;
}

int32_t ipxunlisten(void* instance)
{
    IPXINSTANCE* in = inst(instance);
    if (!in)
        return 1;
    in->saplistening = 0;
    int32_t count = ipxprovider.buffercount > 0 ? ipxprovider.buffercount : 1;
    in->listentarget = count / 2;
    ipxlog(4, "SAPClientInactive");
    return 1;
}

// Compares node and socket, bytes 4 to 11, and ignores the network number in front of them.
int32_t ipxsameaddress(void*, const uint8_t* a, const uint8_t* b)
{
    return a && b && std::memcmp(a + 4, b + 4, 8) == 0 ? 1 : 0;
}

int32_t ipxlocaladdress(void* instance, uint8_t* address)
{
    if (instance && address)
        std::memcpy(address, inst(instance)->local, NETADDRESSSIZE);
    return 1;
}

// Asks the driver for the next node on the way to an address and stores it in bytes 12 to 17,
// where ipxsend looks for it. 0xFA means that no route was found.
int32_t ipxresolve(void*, uint8_t* address)
{
    if (!st.intf || !address)
        return 0;
    std::memcpy(st.intf + IF_ROUTE, address, 12);
    RMREGS r{};
    r.ebx = 0x02;
    uint16_t off;
    realaddress(st.intf + IF_ROUTE, &r.es, &off);
    r.esi = off;
    // ES is set twice and the second value counts, so both fields need the same segment. In a
    // paragraph-aligned block 1632 is 102 * 16, and 1644 lies 12 bytes further in the same
    // paragraph.
    realaddress(st.intf + IF_REPLY, &r.es, &off);
    r.edi = off;
    callstub(r);
    if ((r.eax & 0xFF) == 0xFA)
        return 0;
    std::memcpy(address + 12, st.intf + IF_REPLY, 6);
    address[18] = address[19] = 0;
    return 1;
}

int32_t ipxfreecount(void* instance) { return instance ? int32_t(qcount(&inst(instance)->freeq)) : 0; }
int32_t ipxrecvcount(void* instance) { return instance ? int32_t(qcount(&inst(instance)->recvq)) : 0; }

// Returns 1 when the packet is queued, not when it is delivered. Data beyond IPX_MAXDATA is cut
// off, and null data or a negative length sends the code alone. Without an address the packet is
// broadcast to the SAP socket.
int32_t ipxsend(void* instance, const uint8_t* address, uint32_t code, const void* data, int32_t length)
{
    IPXINSTANCE* in = inst(instance);
    if (!in)
        return 0;
    if (length > IPX_MAXDATA)
        length = IPX_MAXDATA;
    if (length < 0 || (length > 0 && !data))
        length = 0;
    QELEM* e = qpop(&in->freeq);
    if (!e)
        return 0;
    uint8_t* b = bufof(e);
    uint8_t* p = pktof(b);
    std::memset(p, 0, P_DATA);
    putbe16(p, 0xFFFF);
    putbe16(p + P_LENGTH, uint32_t(length + 34));
    if (address) {
        std::memcpy(p + P_DESTNET, address, 12);
        std::memcpy(ecbof(b) + E_IMMEDIATE, address + 12, 6);
    } else {
        std::memcpy(p + P_DESTNODE, BROADCASTNODE, 6);
        std::memcpy(p + P_DESTSOCKET, SAPSOCKETBE, 2);
        std::memcpy(ecbof(b) + E_IMMEDIATE, BROADCASTNODE, 6);
    }
    std::memcpy(p + P_SRCNET, in->local, 12);
    putbe32(p + P_CODE, code);
    if (length > 0)
        std::memcpy(p + P_DATA, data, size_t(length));
    putle16(b + B_RETRIES, 3);
    putle16(b + B_OPERATION, 3);
    ipxlog(5, "DOSIPXSend");
    qappend(&in->sendq, e);
    return 1;
}

// The code passed in filters only together with the address: packets with that code from another
// sender stay queued, while other codes are returned whoever sent them. A packet without data also
// returns 0, so a nonzero code written back tells it from an empty queue.
int32_t ipxreceive(void* instance, uint8_t* address, uint32_t* code, void* buffer, int32_t maximum)
{
    IPXINSTANCE* in = inst(instance);
    uint32_t filter = code ? *code : 0;
    if (code)
        *code = 0;
    if (!in)
        return 0;
    QELEM* firstskipped = nullptr;
    for (;;) {
        QELEM* head = in->recvq.head;
        if (!head || head == firstskipped)
            break;
        QELEM* e = qpop(&in->recvq);
        if (!e)
            break;
        uint8_t* b = bufof(e);
        uint8_t* p = pktof(b);
        int32_t length = ipxlength(b);
        if (ecbof(b)[E_COMPLETION] || length < 34 || length > PACKETROOM) {
            freebuffer(in, b); // failed, or too short to carry a code
            continue;
        }
        uint32_t pcode = getbe32(p + P_CODE);
        if (filter && address && pcode == filter && std::memcmp(p + P_SRCNODE, address + 4, 8) != 0) {
            ipxlog(6, "DOSIPXFilt");
            qappend(&in->recvq, e); // it waits for another reader
            if (!firstskipped)
                firstskipped = e;
            continue;
        }
        if (address) {
            std::memcpy(address, p + P_SRCNET, 12);
            std::memcpy(address + 12, ecbof(b) + E_IMMEDIATE, 6);
            address[18] = address[19] = 0;
        }
        if (code)
            *code = pcode;
        int32_t n = length - 34;
        if (n > maximum)
            n = maximum;
        if (n > 0 && buffer)
            std::memcpy(buffer, p + P_DATA, size_t(n));
        else
            n = 0;
        freebuffer(in, b);
        return n;
    }
    // Packets passed over hold buffers. With 96 buffers the target is 48, so more than 24 waiting
    // packets with no match empty the whole queue.
    if (firstskipped && int32_t(qcount(&in->recvq)) > in->listentarget / 2) {
        ipxlog(5, "IPXClear");
        while (QELEM* e = qpop(&in->recvq))
            freebuffer(in, bufof(e));
    }
    return 0;
}

// Rotates the queue once, by its count at the start, so kept packets stay in order. Failed or
// short packets are dropped along with the matches; a null address matches any sender.
int32_t ipxdiscard(void* instance, const uint8_t* address, uint32_t code)
{
    IPXINSTANCE* in = inst(instance);
    if (!in)
        return 1;
    uint32_t n = qcount(&in->recvq);
    for (uint32_t i = 0; i < n; i++) {
        QELEM* e = qpop(&in->recvq);
        if (!e)
            break;
        uint8_t* b = bufof(e);
        uint8_t* p = pktof(b);
        bool bad = ecbof(b)[E_COMPLETION] != 0 || ipxlength(b) < 34;
        bool match = !bad && getbe32(p + P_CODE) == code &&
            (!address || std::memcmp(p + P_SRCNODE, address + 4, 8) == 0);
        if (bad || match)
            freebuffer(in, b);
        else
            qappend(&in->recvq, e);
    }
    return 1;
}

// Tries a full start, loopback and shutdown, and leaves the flag and the registered provider
// behind. Returns the memory for the interface block and two sockets, as a server with its
// announcer needs, which can be passed to ipxavailable.
int32_t ipxenable(const char* name)
{
    st.ipxenabled = true;
    bool works = false;
    if (ipxinit()) {
        if (void* test = ipxopen(0, 0)) {
            works = true;
            netproviderregister(&ipxprovider);
            if (name)
                ipxprovider.name = name;
            ipxclose(test);
        }
    }
    st.ipxenabled = works;
    ipxshutdown();
    if (!works)
        return 0;
    return 2 * ipxinstancesize() + IPX_INTERFACESIZE;
}

// The block must lie in DOS memory and outlive what is carved from it. Carving restarts at its
// beginning, so call this before ipxinit.
void ipxavailable(void* block)
{
    st.prealloc = static_cast<uint8_t*>(block);
    st.carve = 0;
}

int32_t ipxsendcount(void* instance) { return instance ? int32_t(qcount(&inst(instance)->sendq)) : 0; }

const uint8_t* ipxsendpacket(void* instance, int32_t n)
{
    if (!instance || n < 0)
        return nullptr;
    QELEM* e = qindex(&inst(instance)->sendq, uint32_t(n));
    return e ? pktof(bufof(e)) : nullptr;
}

// Forgets the state without closing sockets, freeing memory or restoring the vector; that is
// ipxshutdown's work.
void ipxreset()
{
    ipxloglevel = 0;
    ipxprovider = ipxstart;
    // In place: the instances' queue holds atomics, which do not copy.
    std::destroy_at(&st);
    std::construct_at(&st);
}

} // namespace kova
