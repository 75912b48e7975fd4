#include "link/packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "lib/sys/systask.h"
#include "link/pkttest.h"

namespace kova {
namespace {

struct PEER {
    TESTCONN t;
    WIREEND end;
    std::vector<std::vector<uint8_t>> got;
    bool refusing = false;
    int closedcalls = 0;
};
std::map<PKTCONN*, PEER*> peers;

int32_t collect(PKTCONN* c, const uint8_t* data, int32_t length)
{
    PEER* p = peers[c];
    if (p->refusing)
        return 0;
    p->got.emplace_back(data, data + length);
    return 1;
}
int32_t countclosed(PKTCONN* c)
{
    peers[c]->closedcalls++;
    return 0;
}

void tick(int n = 1)
{
    for (int i = 0; i < n; i++)
        platform_raise(0);
}

// Opening: each poll is one tick. The first poll of the first end opens the
// second, so both ends come up through each other's idle acknowledgements.
PEER* opensecond = nullptr;
const TRANSPORT* opentransport = nullptr;
std::vector<uint8_t> scriptedhello;
int polls = 0;
int32_t openpoll(PKTCONN* c)
{
    if (++polls > 5000)
        return 1;
    tick();
    if (opensecond) {
        PEER* p = opensecond;
        opensecond = nullptr;
        EXPECT_EQ(openpacketconnection(&p->t.pkt, opentransport, 0, 0, 12, 4), 1);
    }
    if (!scriptedhello.empty()) {
        endof(c)->in.push_back(scriptedhello);
        scriptedhello.clear();
    }
    return 0;
}

struct Packets : testing::Test {
    PEER a, b;
    void SetUp() override
    {
        memtestinit();
        runexitlist();
        platform_resetcpu();
        inittimer(100);
        ticks = 0;
        libticks = 0;
        pkttimeout = 400;
        for (PEER* p : {&a, &b}) {
            p->t.pkt.buffer = nullptr;
            p->end = WIREEND{};
            p->got.clear();
            p->refusing = false;
            p->closedcalls = 0;
            p->t.end = &p->end;
            p->t.pkt.connectpoll = openpoll;
            p->t.pkt.deliver = collect;
            p->t.pkt.closed = countclosed;
            peers[&p->t.pkt] = p;
        }
        polls = 0;
    }
    void TearDown() override
    {
        platform_startinterrupts(); // closing waits a few ticks
        exitpacket();
        platform_stopinterrupts();
        restoretimer();
        peers.clear();
    }
    void pair(const TRANSPORT* t)
    {
        a.end.peer = &b.end;
        b.end.peer = &a.end;
        opensecond = &b;
        opentransport = t;
        ASSERT_EQ(openpacketconnection(&a.t.pkt, t, 0, 0, 12, 4), 1);
        ASSERT_NE(b.t.pkt.state.load(), 0);
    }
    // One end alone, brought up by a scripted idle acknowledgement.
    void alone()
    {
        scriptedhello = mkpacket(PKT_IDLEACK, 0, {});
        ASSERT_EQ(openpacketconnection(&a.t.pkt, &wirestream, 0, 0, 12, 4), 1);
        a.end.sent.clear();
    }
    void inject(const std::vector<uint8_t>& bytes) { a.end.in.push_back(bytes); }
    // Control packets a sent since the last look, by sequence byte.
    std::vector<int> controls()
    {
        std::vector<int> codes;
        for (auto& w : a.end.sent)
            if (w.size() >= 4 && w[1] == 0)
                codes.push_back(w[2]);
        a.end.sent.clear();
        return codes;
    }
};

std::vector<uint8_t> message(int i)
{
    std::vector<uint8_t> m(size_t(1 + i % 12));
    for (size_t k = 0; k < m.size(); k++)
        m[k] = uint8_t(i * 7 + int(k) * 31);
    return m;
}

struct FAULTCASE {
    const char* name;
    bool datagram;
    WIREFAULTS faults;
};

TEST_F(Packets, EveryMessageArrivesOnceAndInOrderThroughAFaultyWire)
{
    const FAULTCASE cases[] = {
        {"clean stream", false, {}},
        {"faulty stream", false, {60, 60, 60, 60, 60}},
        {"faulty datagrams", true, {60, 60, 60, 60, 0}},
    };
    for (const FAULTCASE& fc : cases) {
        SCOPED_TRACE(fc.name);
        TearDown();
        SetUp();
        a.end.faults = b.end.faults = fc.faults;
        pair(fc.datagram ? &wiredatagram : &wirestream);
        const int n = 400; // wraps the 7-bit numbers three times
        int nexta = 0, nextb = 0, t = 0;
        while ((a.got.size() < size_t(n) || b.got.size() < size_t(n)) && t < 40000) {
            while (nexta < n && sendpacket(&a.t.pkt, message(nexta).data(), int32_t(message(nexta).size())))
                nexta++;
            while (nextb < n && sendpacket(&b.t.pkt, message(nextb).data(), int32_t(message(nextb).size())))
                nextb++;
            tick();
            t++;
        }
        ASSERT_EQ(a.got.size(), size_t(n));
        ASSERT_EQ(b.got.size(), size_t(n));
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(b.got[size_t(i)], message(i)) << i;
            ASSERT_EQ(a.got[size_t(i)], message(i)) << i;
        }
        EXPECT_NE(a.t.pkt.state.load(), 0);
        EXPECT_EQ(a.closedcalls + b.closedcalls, 0);
    }
}

TEST_F(Packets, GapsAreNakedAndRepeatsAndStrangersDropped)
{
    alone();
    inject(mkpacket(1, 0x7F, {0x11}));
    tick();
    ASSERT_EQ(a.got.size(), 1u);
    inject(mkpacket(3, 0x7F, {0x33}));
    tick();
    EXPECT_EQ(a.got.size(), 1u);
    std::vector<int> c = controls();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), 2); // the missing packet is asked for
    // A repeat of a delivered packet and one beyond the window are dropped and never asked for.
    inject(mkpacket(1, 0x7F, {0x11}));
    inject(mkpacket(9, 0x7F, {0x99}));
    tick(60);
    for (int code : controls())
        EXPECT_TRUE(code == 2 || code == PKT_IDLEACK) << code;
    EXPECT_EQ(a.got.size(), 1u);
    inject(mkpacket(2, 0x7F, {0x22}));
    tick();
    ASSERT_EQ(a.got.size(), 3u);
    EXPECT_EQ(a.got[1], std::vector<uint8_t>{0x22});
    EXPECT_EQ(a.got[2], std::vector<uint8_t>{0x33});
    // The acknowledgement a sends now covers packet 3.
    tick(8);
    ASSERT_FALSE(a.end.sent.empty());
    EXPECT_EQ(a.end.sent.back()[3], 3);
}

TEST_F(Packets, NoiseBadLengthsAndBadChecksumsAreSkipped)
{
    alone();
    std::vector<uint8_t> junk = {0x00, 0xFE, 0xFE, 0x13, 0xFE};
    inject(junk);
    inject({0xFE, 200, 1, 0}); // a length beyond the packet size
    std::vector<uint8_t> bad = mkpacket(1, 0x7F, {1, 2, 3});
    bad[7] ^= 0x40;
    inject(bad);
    inject({0xFE, 12, 1}); // cut short: the marker of the next packet follows
    inject(mkpacket(1, 0x7F, {4, 5, 6}));
    tick(3);
    EXPECT_TRUE(a.got.empty()); // the cut packet's length holds the parser until more arrives
    inject(mkpacket(PKT_IDLEACK, 0, {}));
    tick(3);
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(a.got[0], (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_NE(a.t.pkt.state.load(), 0);
}

TEST_F(Packets, ARefusedPacketIsOfferedAgainFirst)
{
    alone();
    a.refusing = true;
    inject(mkpacket(1, 0x7F, {1}));
    tick(2);
    EXPECT_TRUE(a.got.empty());
    a.refusing = false;
    inject(mkpacket(2, 0x7F, {2}));
    tick();
    ASSERT_EQ(a.got.size(), 2u);
    EXPECT_EQ(a.got[0], std::vector<uint8_t>{1});
    EXPECT_EQ(a.got[1], std::vector<uint8_t>{2});
}

TEST_F(Packets, TheWindowHoldsSevenPacketsUntilAcknowledged)
{
    alone();
    uint8_t d = 1;
    EXPECT_EQ(sendpacket(&a.t.pkt, &d, 0), 0); // nothing to carry
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(sendpacket(&a.t.pkt, &d, 1), 1);
    EXPECT_EQ(sendpacket(&a.t.pkt, &d, 1), 0);
    std::string dump;
    dumppktconn(&a.t.pkt, dump);
    EXPECT_NE(dump.find("nextsend 00000008\nlastack  00000000\nnumfree  00000000\nnumsent  00000007\n"),
              std::string::npos);
    inject(mkpacket(PKT_IDLEACK, 4, {}));
    tick();
    dump.clear();
    pktdumpqueue(&a.t.pkt, 0, dump);
    EXPECT_EQ(dump, "00000005\n00000006\n00000007\n");
    EXPECT_EQ(sendpacket(&a.t.pkt, &d, 1), 1);
    // An acknowledgement outside what was sent changes nothing.
    inject(mkpacket(PKT_IDLEACK, 100, {}));
    tick();
    dump.clear();
    dumppktconn(&a.t.pkt, dump);
    EXPECT_NE(dump.find("lastack  00000004\n"), std::string::npos);
    // A NAK makes the packet go again at the next tick.
    a.end.sent.clear();
    inject(mkpacket(6, 4, {}));
    tick();
    bool resent = false;
    for (auto& w : a.end.sent)
        resent |= w[1] == 1 && w[2] == 6;
    EXPECT_TRUE(resent);
}

// The peer's packets of the past sent again, as one replaying them off the
// wire would: after the stream has wrapped its 7-bit numbers, some fall in
// the window again. Each message still arrives once and in its place, or the
// connection ends; never is an old packet taken as new. Traffic one way
// leaves the acknowledgements standing, so that only the second, different
// packet under one number can tell.
TEST_F(Packets, ReplayedPacketsAreNeverTakenAsNew)
{
    struct REPLAYCASE {
        const char* name;
        bool reversed, bothways;
    };
    const REPLAYCASE cases[] = {
        {"reversed, one way", true, false},
        {"reversed, both ways", true, true},
        {"in order, both ways", false, true},
    };
    for (const REPLAYCASE& rc : cases) {
        SCOPED_TRACE(rc.name);
        TearDown();
        SetUp();
        pair(&wiredatagram);
        const int n = 400, replayat = 200;
        int nextb = 0, nexta = 0;
        std::vector<std::vector<uint8_t>> old;
        for (int t = 0; t < 40000 && a.got.size() < size_t(n) && a.t.pkt.state.load() != 0; t++) {
            while (nextb < n && sendpacket(&b.t.pkt, message(nextb).data(), int32_t(message(nextb).size())))
                nextb++;
            while (rc.bothways && nexta < n && sendpacket(&a.t.pkt, message(nexta).data(), int32_t(message(nexta).size())))
                nexta++;
            tick();
            if (old.empty() && a.got.size() >= size_t(replayat)) {
                for (const auto& w : b.end.sent)
                    if (w.size() > 6 && w[1] > 0 && old.size() < 150)
                        old.push_back(w);
                if (rc.reversed)
                    std::reverse(old.begin(), old.end());
                for (const auto& w : old)
                    a.end.in.push_back(w);
            }
        }
        ASSERT_FALSE(old.empty());
        for (size_t i = 0; i < a.got.size(); i++)
            ASSERT_EQ(a.got[i], message(int(i))) << i;
        if (a.t.pkt.state.load() != 0) {
            EXPECT_EQ(a.got.size(), size_t(n));
        } else {
            EXPECT_EQ(a.closedcalls, 1);
        }
        if (!rc.bothways) {
            EXPECT_EQ(a.t.pkt.state.load(), 0); // some old number fell in the window
        }
    }
}

TEST_F(Packets, ThePeersCloseAndTheTimeOutEndTheConnectionOnce)
{
    alone();
    inject(mkpacket(PKT_CLOSE, 0x7F, {}));
    tick(3);
    EXPECT_EQ(a.t.pkt.state.load(), 0);
    EXPECT_EQ(a.closedcalls, 1);
    uint8_t d = 0;
    EXPECT_EQ(sendpacket(&a.t.pkt, &d, 1), 0);
    EXPECT_EQ(closepacketconnection(&a.t.pkt), 1);
    EXPECT_EQ(a.t.pkt.buffer, nullptr);

    pkttimeout = 50;
    polls = 0;
    alone();
    tick(49);
    EXPECT_NE(a.t.pkt.state.load(), 0);
    tick(2);
    EXPECT_EQ(a.t.pkt.state.load(), 0);
    EXPECT_EQ(a.closedcalls, 2);
}

TEST_F(Packets, ACloseIsSentAndBothEndsLetGo)
{
    pair(&wirestream);
    platform_startinterrupts();
    EXPECT_EQ(closepacketconnection(&a.t.pkt), 1);
    for (int i = 0; i < 200 && b.t.pkt.state.load() != 0; i++)
        timedwait(1);
    platform_stopinterrupts();
    EXPECT_EQ(b.t.pkt.state.load(), 0);
    EXPECT_EQ(b.closedcalls, 1);
    EXPECT_EQ(a.closedcalls, 0); // a closed it itself
}

TEST_F(Packets, MisuseStops)
{
    EXPECT_LIBABORT(openpacketconnection(&a.t.pkt, &wirestream, 0, 0, 251, 4), "MAXIMUM SUPPORTED PACKET SIZE IS 250");
    TRANSPORT small = wiredatagram;
    small.maxpacket = 50;
    EXPECT_LIBABORT(openpacketconnection(&a.t.pkt, &small, 0, 0, 43, 4), "GREATER THAN TRANSPORT LAYER`S MAXIMUM");
    EXPECT_LIBABORT(openpacketconnection(&a.t.pkt, &wirestream, 0, 1, 12, 4), "crc32 NOT YET IMPLEMENTED");
    alone();
    uint8_t big[13] = {};
    EXPECT_LIBABORT(sendpacket(&a.t.pkt, big, 13), "TOO MUCH DATA");
    EXPECT_LIBABORT(openpacketconnection(&a.t.pkt, &wirestream, 0, 0, 12, 4), "CALLED WITH AN ACTIVE PKTCONN");
    // Sizes only: the datagram connection is raised to its transport's minimum.
    EXPECT_GT(openpacketconnection(nullptr, &wiredatagram, 0, 0, 44, 4),
              openpacketconnection(nullptr, &wirestream, 0, 0, 12, 4));
}

} // namespace
} // namespace kova
