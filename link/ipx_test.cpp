/*
 * Drives the IPX provider over UDP multicast on the loopback interface, first alone and then as
 * the datagram layer under packet connections. The Ipx tests move time by hand: a send queues a
 * packet, tick() runs the system task that polls the driver, and the receiving instance then holds
 * the message. The IpxLink tests let timer interrupts run instead, and exchange numbered messages
 * between two ends in one process or in two. Every instance in a process shares the single
 * provider and driver, so SetUp and TearDown put both back around each test.
 */
#include "link/ipx.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/systask.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/linkpeer.h"
#include "platform/ipx.h"
#include "platform/realmode.h"

namespace kova {
namespace {

// The message code the packet connections' datagrams carry here; ic_read hands up nothing that has
// another code.
constexpr uint32_t DAT = 0xC7646174;
constexpr const char* GROUP = "239.255.75.97";

// Both ends of a two-process test must meet on one port, and the child's own process id would give
// another, so a port in the environment wins. Otherwise the id spreads concurrent runs: process
// 45123 uses 20000 + 5123 = 25123.
int groupport()
{
    if (const char* v = std::getenv("KOVA_LINKPEER"))
        return std::atoi(v);
    return 20000 + getpid() % 20000;
}

struct Ipx : testing::Test {
    // The order matters: the driver is reset and pointed at loopback before ipxenable looks for
    // it, and ipxinit refuses to run without a successful ipxenable.
    void SetUp() override
    {
        memtestinit();
        runexitlist();
        platform_resetcpu();
        realmode_reset();
        ipx_reset();
        ipx_configure("127.0.0.1", GROUP, groupport());
        netproviderreset();
        // Half of an instance's buffers are posted for listening, so 16 leave 8 free for sending,
        // the number the datagram test expects.
        ipxprovider.buffercount = 16;
        inittimer(100);
        ticks = 0;
        libticks = 0;
        ASSERT_GT(ipxenable("DOS IPX"), 0);
        ASSERT_GT(ipxinit(), 0);
    }
    void TearDown() override
    {
        // Interrupts stop first, so that no tick runs the packet layer or the provider while they
        // are being taken down.
        platform_stopinterrupts();
        exitpacket();
        ipxshutdown();
        restoretimer();
        // Faults set by one test would otherwise lose datagrams in the next.
        ipx_setfaults(IPXFAULTS{});
        ipx_reset();
    }
    // One tick of the provider's system task.
    void tick(int n = 1)
    {
        // Both counters advance before the system task runs, so each poll sees a new time.
        for (int i = 0; i < n; i++) {
            libticks++;
            ticks++;
            systemtask(0);
        }
    }
    void* open()
    {
        // Socket 0 asks for a free socket number, which lets several instances live side by side
        // in one process.
        void* in = ipxopen(0, 0);
        EXPECT_NE(in, nullptr);
        return in;
    }
    std::vector<uint8_t> addressof(void* in)
    {
        // The address is built in two steps: the local network, node and socket fill bytes 0 to
        // 11, then resolving adds the immediate address from byte 12.
        std::vector<uint8_t> a(NETADDRESSSIZE);
        ipxlocaladdress(in, a.data());
        EXPECT_EQ(ipxresolve(in, a.data()), 1);
        return a;
    }
};

TEST_F(Ipx, EnablingRegistersAWorkingDriverOnly)
{
    EXPECT_EQ(netprovidercount, 1);
    EXPECT_STREQ(ipxprovider.name, "DOS IPX");
    int32_t a = 0, b = 5;
    EXPECT_EQ(ipxcaps(&a, &b), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // SetUp has already registered the provider, so it is shut down and the list emptied before a
    // machine without a network is tried.
    ipxshutdown();
    netproviderreset();
    ipx_configure("none", nullptr, 0);
    EXPECT_EQ(ipxenable("DOS IPX"), 0);
    EXPECT_EQ(netprovidercount, 0);
    EXPECT_LIBABORT(ipxinit(), "ipxinit - ipxenable MUST BE CALLED FIRST.");
}

// A network whose sockets cannot open looks absent to the game; the player's
// terminal says why, once, however often the game tries again.
TEST_F(Ipx, ANetworkThatCannotOpenSaysWhyOnce)
{
    ipxshutdown();
    netproviderreset();
    ipx_configure("127.0.0.1", "not a group", groupport());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ipxenable("DOS IPX"), 0);
    // The second attempt fails in the same way but must add nothing to the captured text.
    EXPECT_EQ(ipxenable("DOS IPX"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "platform: the network on 127.0.0.1, group not a group, port " + std::to_string(groupport()) +
                        ": address: not an address\n");
}

TEST_F(Ipx, DatagramsCarryTheirCodeDataAndSender)
{
    void* a = open();
    void* b = open();
    ASSERT_NE(ipxsocketof(a), ipxsocketof(b));
    std::vector<uint8_t> to = addressof(b);
    std::vector<uint8_t> big(500);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8_t(i * 3);
    ASSERT_EQ(ipxsend(a, to.data(), DAT, big.data(), 500), 1);
    ASSERT_EQ(ipxsendcount(a), 1);
    // 30 bytes of IPX header, 4 of message code and the 450 that IPX_MAXDATA allows make 484, so
    // the last 50 of the 500 bytes offered are cut.
    EXPECT_EQ(getbe16(ipxsendpacket(a, 0) + 2), 484u); // 450 bytes of data go
    ASSERT_EQ(ipxsend(a, to.data(), IPX_CODEACK, nullptr, 0), 1);
    // A null address means a broadcast: the node is all ones and the socket is the SAP socket, not
    // the sender's.
    ASSERT_EQ(ipxsend(a, nullptr, 0x12345678, nullptr, 0), 1);
    const uint8_t* bc = ipxsendpacket(a, 2);
    EXPECT_EQ(getbe16(bc + 16), 0x0452u);
    EXPECT_EQ(getbe32(bc + 10), 0xFFFFFFFFu);
    tick(3);
    // The two messages addressed to b arrive; the broadcast went to another socket and is not
    // counted.
    ASSERT_EQ(ipxrecvcount(b), 2);
    uint8_t from[NETADDRESSSIZE] = {};
    // A code of 0 on entry accepts a message of any kind.
    uint32_t code = 0;
    std::vector<uint8_t> got(600);
    EXPECT_EQ(ipxreceive(b, from, &code, got.data(), 600), 450);
    EXPECT_EQ(code, DAT);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 450, got.begin()));
    std::vector<uint8_t> froma = addressof(a);
    EXPECT_EQ(ipxsameaddress(b, from, froma.data()), 1);
    EXPECT_EQ(std::memcmp(from + 12, froma.data() + 12, 6), 0); // the immediate address
    code = 0;
    EXPECT_EQ(ipxreceive(b, from, &code, got.data(), 600), 0); // no data: length 0 with its code
    EXPECT_EQ(code, IPX_CODEACK);
    // An empty queue also returns 0, so the code must be cleared before the call: still 0
    // afterwards means that nothing was there, while an empty message would have set it.
    code = 0;
    EXPECT_EQ(ipxreceive(b, from, &code, got.data(), 600), 0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ipxfreecount(a), 8); // the other half is posted for listening
}

TEST_F(Ipx, AFilteredReadLeavesOtherMachinesMessagesWaiting)
{
    void* a = open();
    void* b = open();
    void* c = open();
    std::vector<uint8_t> to = addressof(c);
    ipxsend(b, to.data(), DAT, "x", 1);
    ipxsend(b, to.data(), IPX_CODEACK, nullptr, 0);
    tick(3);
    ASSERT_EQ(ipxrecvcount(c), 2);
    std::vector<uint8_t> who = addressof(a);
    // The code and address passed in are a filter: a message with this code is taken from this
    // sender alone, while messages with other codes are taken from anyone.
    uint32_t code = DAT;
    char buf[8];
    EXPECT_EQ(ipxreceive(c, who.data(), &code, buf, 8), 0);
    EXPECT_EQ(code, IPX_CODEACK); // the "dat" from b waits for b's reader
    EXPECT_EQ(ipxrecvcount(c), 1);
    std::vector<uint8_t> fromb = addressof(b);
    EXPECT_EQ(ipxsameaddress(c, who.data(), fromb.data()), 1); // the sender comes back in the address
    // The read overwrote the address with b's, so a's is put back to show that discarding for the
    // wrong sender removes nothing.
    who = addressof(a);
    ipxdiscard(c, who.data(), DAT);
    EXPECT_EQ(ipxrecvcount(c), 1);
    ipxdiscard(c, fromb.data(), DAT);
    EXPECT_EQ(ipxrecvcount(c), 0);
}

TEST_F(Ipx, MalformedPacketsAreDropped)
{
    void* a = open();
    std::vector<uint8_t> me = addressof(a);
    // A listening instance looks into SAP answers, so the two malformed answers below reach that
    // code as well.
    ASSERT_EQ(ipxlisten(a, "QZGAME.none"), 1);
    tick(2);
    // The length is what really arrives and the claimed length is what the header says; the cases
    // set them apart. Fields are written only when the packet is long enough to hold them.
    auto packet = [&](int length, int claimed, uint16_t srcsocket, uint16_t response) {
        std::vector<uint8_t> p(size_t(length), 0);
        if (length >= 30) {
            putbe16(p.data() + 2, uint32_t(claimed));
            std::memcpy(p.data() + 10, me.data() + 4, 8); // to a's node and socket
            putbe16(p.data() + 28, srcsocket);
        }
        if (length >= 32)
            putbe16(p.data() + 30, response);
        return p;
    };
    // A SAP answer is 32 bytes and then entries of 64: seven entries make 32 + 7 * 64 = 480, and a
    // 40-byte packet holds just 8 bytes of its first.
    std::vector<std::vector<uint8_t>> bad = {
        packet(10, 10, 0x4000, 0), // shorter than a header
        packet(40, 300, 0x4000, 0), // claims more than arrived
        packet(40, 12, 0x4000, 0), // claims less than a header
        packet(32, 32, 0x4000, 0), // no room for a code
        packet(480, 480, 0x0452, 2), // a SAP answer of seven entries, none of them ours
        packet(40, 40, 0x0452, 2), // a SAP answer cut inside its first entry
    };
    for (auto& p : bad)
        ASSERT_TRUE(ipx_inject(p.data(), int(p.size())));
    tick(3);
    uint32_t code = 0;
    uint8_t from[NETADDRESSSIZE];
    char buf[64];
    EXPECT_EQ(ipxreceive(a, from, &code, buf, 64), 0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ipxrecvcount(a), 0);
    // Finding a server makes the listener send it a "srv" message, so an empty send queue shows
    // that no entry was believed.
    EXPECT_EQ(ipxsendcount(a), 0); // no server of ours was found
    // A good packet still gets through.
    ipxsend(a, me.data(), DAT, "ok", 2);
    tick(3);
    code = 0;
    EXPECT_EQ(ipxreceive(a, from, &code, buf, 64), 2);
    EXPECT_EQ(code, DAT);
}

// A listener sniffing the SAP broadcasts on the group.
struct SNIFFER {
    int fd = -1;
    explicit SNIFFER(int port)
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        int one = 1;
        // The provider in this process already uses the group's port; without the reuse options
        // the second bind would fail.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ip_mreq m{};
        inet_pton(AF_INET, GROUP, &m.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    }
    ~SNIFFER() { close(fd); }
    std::vector<std::vector<uint8_t>> take()
    {
        std::vector<std::vector<uint8_t>> all;
        uint8_t d[1024];
        ssize_t n;
        // The socket does not block, so recv returns -1 once everything waiting has been read, and
        // that ends the loop.
        while ((n = recv(fd, d, sizeof d, 0)) > 0)
            all.emplace_back(d, d + n);
        return all;
    }
};

TEST_F(Ipx, ServicesAreAnnouncedFoundAndWithdrawn)
{
    // Opened before the advertising starts, so that the first announcement cannot be missed.
    SNIFFER sniff(groupport());
    void* host = open();
    void* client = open();
    ASSERT_EQ(ipxadvertise(host, "QZGAME.test"), 1);
    tick(3);
    auto seen = sniff.take();
    ASSERT_FALSE(seen.empty());
    const std::vector<uint8_t>& ann = seen.front();
    // A 30-byte IPX header, the 2-byte response type and one 64-byte server entry.
    ASSERT_EQ(ann.size(), 96u);
    EXPECT_EQ(getbe16(ann.data() + 30), 2u); // general service response
    EXPECT_EQ(getbe16(ann.data() + 32), 0x08BEu); // our server type
    EXPECT_STREQ(reinterpret_cast<const char*>(ann.data() + 34), "QZGAME.test");
    EXPECT_EQ(getbe16(ann.data() + 94), 1u); // hops
    // A listener's query is answered, and the listener asks the server for its description.
    ASSERT_EQ(ipxlisten(client, "QZGAME.test"), 1);
    tick(6);
    uint8_t from[NETADDRESSSIZE];
    uint32_t code = 0;
    char name[64] = {};
    // The listener sends the service name with its terminating zero: 11 characters and 1 make 12.
    EXPECT_EQ(ipxreceive(host, from, &code, name, 64), 12);
    EXPECT_EQ(code, IPX_CODESRV);
    EXPECT_STREQ(name, "QZGAME.test");
    std::vector<uint8_t> c = addressof(client);
    EXPECT_EQ(ipxsameaddress(host, from, c.data()), 1);
    ipxunlisten(client);
    // Queries for every server type are answered; a nearest-service query is not.
    auto query = [&](uint16_t type, uint16_t server) {
        // A query is a code of query type and server type, sent by the client's
        // own instance so that the answer comes back to it.
        ipxsend(client, nullptr, uint32_t(type) << 16 | server, nullptr, 0);
        tick(4);
        return ipxrecvcount(client);
    };
    EXPECT_EQ(query(1, 0xFFFF), 1);
    ipxdiscard(client, nullptr, 0x00020000 | 0x08BE);
    // Whatever is left is drained, so that the next query counts its own answers and no older
    // ones.
    while (ipxrecvcount(client)) {
        uint32_t any = 0;
        ipxreceive(client, from, &any, name, 64);
    }
    EXPECT_EQ(query(3, 0x08BE), 0);
    // Withdrawal: one announcement with hops 16 before the socket closes.
    sniff.take();
    platform_startinterrupts();
    EXPECT_EQ(ipxunadvertise(), 1);
    platform_stopinterrupts();
    seen = sniff.take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(getbe16(seen.back().data() + 94), 16u);
}

// The datagram transport the sessions put on the provider, reduced to a fixed peer.
struct IPXCONN {
    PKTCONN pkt{};
    void* instance = nullptr;
    uint8_t peer[NETADDRESSSIZE] = {};
};
// The cast holds only while pkt is the first member of IPXCONN.
IPXCONN* ipxconnof(PKTCONN* c) { return reinterpret_cast<IPXCONN*>(c); }
int32_t ic_connect(PKTCONN*) { return 1; }
int32_t ic_disconnect(PKTCONN*) { return 1; }
int32_t ic_connected(PKTCONN*) { return 1; }
// Room is all or nothing: one free buffer takes a whole datagram, and without one the packet layer
// has to wait.
int32_t ic_room(PKTCONN* c) { return ipxfreecount(ipxconnof(c)->instance) > 0 ? 258 : 0; }
int32_t ic_waiting(PKTCONN* c) { return ipxrecvcount(ipxconnof(c)->instance); }
int32_t ic_read(PKTCONN* c, void* buffer, int32_t count)
{
    IPXCONN* x = ipxconnof(c);
    uint8_t from[NETADDRESSSIZE];
    // The receive writes the sender into the address it is given, so it gets a copy and the stored
    // peer stays as it is.
    std::memcpy(from, x->peer, NETADDRESSSIZE);
    uint32_t code = DAT;
    int32_t n = ipxreceive(x->instance, from, &code, buffer, count);
    // A message with another code has been taken off the queue by now, and counts as nothing read.
    return code == DAT ? n : 0;
}
int32_t ic_write(PKTCONN* c, const void* data, int32_t count)
{
    IPXCONN* x = ipxconnof(c);
    return ipxsend(x->instance, x->peer, DAT, data, count) ? count : 0;
}
const TRANSPORT ipxdatagrams{ic_connect, ic_disconnect, ic_connected, ic_room, ic_waiting,
                             ic_read,    ic_write,      258,          116,     TRANSPORT_DATAGRAM};

// Two ends share a delivery record through the packet connection at the record's start.
struct IPXPEER {
    IPXCONN conn;
    LINKPEER peer; // its 'pkt' is unused; the conn's is registered in its place
};
void ipxpeerready(IPXPEER* p)
{
    {
        // The record must be in the table before the connection opens, since delivery finds it by
        // the connection's address; the lock is there because other code uses the same table.
        std::lock_guard<std::mutex> lk(linkpeerslock);
        linkpeers[&p->conn.pkt] = &p->peer;
    }
    linkpeerstart = ticks;
    p->conn.pkt.deliver = linkpeerdeliver;
    p->conn.pkt.closed = linkpeerclosed;
    // A poll the test has already chosen is kept.
    if (!p->conn.pkt.connectpoll)
        p->conn.pkt.connectpoll = linkpeergiveup;
}

// Exchange n messages over IPX packet connections of the ends, in real time.
void ipxexchange(std::vector<IPXPEER*> ends, int n)
{
    // The next message each end has still to send; an end that cannot send now resumes from it on
    // a later pass.
    std::vector<int> next(ends.size(), 0);
    uint32_t start = ticks;
    for (;;) {
        bool done = true;
        for (size_t e = 0; e < ends.size(); e++) {
            while (next[e] < n) {
                std::vector<uint8_t> m = linkpeermessage(next[e], 116);
                // A refusal means the connection has no room: the same message is offered again
                // after the wait.
                if (!sendpacket(&ends[e]->conn.pkt, m.data(), int32_t(m.size())))
                    break;
                next[e]++;
            }
            std::lock_guard<std::mutex> lk(ends[e]->peer.lock);
            // Arrival at the other end is not enough: each end must also have its own packets
            // acknowledged, or a close could come while some are still being resent.
            done = done && next[e] == n && ends[e]->peer.got.size() >= size_t(n) &&
                linkpeerallacked(&ends[e]->conn.pkt);
        }
        if (done || ticks - start > 20000)
            break;
        timedwait(1);
    }
    for (IPXPEER* e : ends) {
        std::lock_guard<std::mutex> lk(e->peer.lock);
        // The exact count catches a message delivered twice as well as one lost, and the
        // comparison below catches a wrong order.
        ASSERT_EQ(e->peer.got.size(), size_t(n));
        for (int i = 0; i < n; i++)
            ASSERT_EQ(e->peer.got[size_t(i)], linkpeermessage(i, 116)) << i;
    }
}

struct IpxLink : Ipx {
    void SetUp() override
    {
        Ipx::SetUp();
        inittimer(1000);
        timerhz = 100;
        pkttimeout = 2000;
    }
};

IPXPEER* ipxsecond = nullptr;
// Opening a connection blocks until the other end answers, and here both ends share one thread. So
// b is opened from inside a's wait. The pointer is cleared first, because a's poll can run again
// while b opens and must not open it twice.
int32_t ipxopensecond(PKTCONN*)
{
    if (IPXPEER* b = ipxsecond) {
        ipxsecond = nullptr;
        EXPECT_EQ(openpacketconnection(&b->conn.pkt, &ipxdatagrams, 0, 0, 116, 4), 1);
    }
    return linkpeergiveup(nullptr);
}

TEST_F(IpxLink, PacketConnectionsSurviveLostRepeatedReorderedAndCorruptDatagrams)
{
    IPXFAULTS f;
    f.drop = 800;
    f.repeat = 800;
    f.reorder = 800;
    f.corrupt = 800;
    // A fixed seed repeats the same pattern of faults on each run.
    f.seed = 3;
    IPXPEER a, b;
    a.conn.instance = open();
    b.conn.instance = open();
    std::vector<uint8_t> aa = addressof(a.conn.instance), ba = addressof(b.conn.instance);
    std::memcpy(a.conn.peer, ba.data(), NETADDRESSSIZE);
    std::memcpy(b.conn.peer, aa.data(), NETADDRESSSIZE);
    // The faults start after both addresses have been resolved, so they fall on the packet
    // connections alone.
    ipx_setfaults(f);
    ipxpeerready(&a);
    ipxpeerready(&b);
    a.conn.pkt.connectpoll = ipxopensecond;
    ipxsecond = &b;
    platform_startinterrupts();
    ASSERT_EQ(openpacketconnection(&a.conn.pkt, &ipxdatagrams, 0, 0, 116, 4), 1);
    ipxexchange({&a, &b}, 150);
    EXPECT_EQ(closepacketconnection(&a.conn.pkt), 1);
    EXPECT_EQ(closepacketconnection(&b.conn.pkt), 1);
}

// Two machines on one host: the host advertises, the other finds it by the
// service name, then both carry a packet connection.
TEST_F(IpxLink, TwoProcessesFindEachOtherAndCarryPackets)
{
    // The child receives the port as text and joins this process's group through groupport().
    pid_t child = linkpeerspawn("IpxLink.OtherMachine", std::to_string(groupport()));
    ASSERT_GT(child, 0);
    IPXPEER a;
    a.conn.instance = open();
    ASSERT_EQ(ipxadvertise(a.conn.instance, "QZGAME.twoprocesses"), 1);
    platform_startinterrupts();
    // The other machine's "srv" names it.
    uint32_t start = ticks;
    bool found = false;
    while (!found && ticks - start < 10000) {
        timedwait(1);
        uint32_t code = 0;
        char name[64];
        uint8_t from[NETADDRESSSIZE] = {};
        if (ipxreceive(a.conn.instance, from, &code, name, 64) > 0 && code == IPX_CODESRV) {
            found = true;
            std::memcpy(a.conn.peer, from, NETADDRESSSIZE);
        }
    }
    ASSERT_TRUE(found);
    // The child knows the service name but not this instance's address; it takes the address from
    // the sender of this message.
    ipxsend(a.conn.instance, a.conn.peer, 0xC7686921, nullptr, 0); // "hi!": here is the host
    ipxpeerready(&a);
    // A failed open does not leave the test here, so the child is still waited for at the end.
    EXPECT_EQ(openpacketconnection(&a.conn.pkt, &ipxdatagrams, 0, 0, 116, 4), 1);
    if (a.conn.pkt.state != 0) {
        ipxexchange({&a}, 100);
        for (int i = 0; i < 5000 && linkpeerclosings(a.peer) == 0; i++)
            timedwait(1); // the other machine closes
        // The child closes, and this end must see it as one closing callback and a connection no
        // longer open.
        EXPECT_EQ(a.conn.pkt.state.load(), 0);
        EXPECT_EQ(linkpeerclosings(a.peer), 1);
    }
    EXPECT_EQ(linkpeerwait(child), 0);
}

TEST_F(IpxLink, OtherMachine)
{
    // In an ordinary run this test has no partner and would only time out.
    if (!std::getenv("KOVA_LINKPEER"))
        GTEST_SKIP() << "the other end of TwoProcessesFindEachOtherAndCarryPackets";
    IPXPEER b;
    b.conn.instance = open();
    platform_startinterrupts();
    ASSERT_EQ(ipxlisten(b.conn.instance, "QZGAME.twoprocesses"), 1);
    uint32_t start = ticks;
    bool found = false;
    while (!found && ticks - start < 10000) {
        timedwait(1);
        // A query or its answer can be lost, so it is repeated every 500 ticks.
        if (ticks - start > 0 && (ticks - start) % 500 == 0)
            ipxlisten(b.conn.instance, "QZGAME.twoprocesses"); // ask again
        uint32_t code = 0;
        uint8_t from[NETADDRESSSIZE] = {};
        char buf[8];
        ipxreceive(b.conn.instance, from, &code, buf, 8);
        // Only the code and the sender matter here, so the small buffer is enough.
        if (code == 0xC7686921) {
            found = true;
            std::memcpy(b.conn.peer, from, NETADDRESSSIZE);
        }
    }
    ASSERT_TRUE(found);
    ipxunlisten(b.conn.instance);
    ipxpeerready(&b);
    ASSERT_EQ(openpacketconnection(&b.conn.pkt, &ipxdatagrams, 0, 0, 116, 4), 1);
    ipxexchange({&b}, 100);
    EXPECT_EQ(closepacketconnection(&b.conn.pkt), 1);
}

} // namespace
} // namespace kova
