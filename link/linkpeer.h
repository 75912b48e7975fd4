// Test support: the ends of a link that exchange numbered messages, in one
// process or in two (the test program runs itself again as the other end).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/sys/init.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "link/modem.h"
#include "link/modemcfg.h"
#include "link/netprov.h"
#include "link/packet.h"
#include "link/uart.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/serial.h"

namespace kova {

struct LINKPEER {
    MODEMCONN modem{};
    SERIALCONN& serial = modem.serial;
    PKTCONN& pkt = modem.serial.pkt;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> got;
    int closed = 0;
};

inline std::mutex linkpeerslock;
inline std::map<PKTCONN*, LINKPEER*> linkpeers;

inline int32_t linkpeerdeliver(PKTCONN* c, const uint8_t* data, int32_t length)
{
    LINKPEER* p;
    {
        std::lock_guard<std::mutex> lk(linkpeerslock);
        p = linkpeers[c];
    }
    std::lock_guard<std::mutex> lk(p->lock);
    p->got.emplace_back(data, data + length);
    return 1;
}
inline int32_t linkpeerclosed(PKTCONN* c)
{
    std::lock_guard<std::mutex> lk(linkpeerslock);
    linkpeers[c]->closed++;
    return 0;
}
// The closings heard so far. The packet layer marks a connection shut
// before it calls its closed hook, on the interrupt thread: a test waits on
// this, not on the state, to see the hook has run.
inline int linkpeerclosings(const LINKPEER& p)
{
    std::lock_guard<std::mutex> lk(linkpeerslock);
    return p.closed;
}
// Opening gives up after 50 x timerhz ticks.
inline uint32_t linkpeerstart = 0;
inline int32_t linkpeergiveup(PKTCONN*) { return ticks - linkpeerstart > 50 * timerhz; }

inline void linkpeerready(LINKPEER* p)
{
    linkpeerstart = ticks;
    {
        std::lock_guard<std::mutex> lk(linkpeerslock);
        linkpeers[&p->pkt] = p;
    }
    p->pkt.deliver = linkpeerdeliver;
    p->pkt.closed = linkpeerclosed;
    if (!p->pkt.connectpoll)
        p->pkt.connectpoll = linkpeergiveup;
}

inline std::vector<uint8_t> linkpeermessage(int i, int size)
{
    std::vector<uint8_t> m(size_t(1 + i % size));
    for (size_t k = 0; k < m.size(); k++)
        m[k] = uint8_t(i * 13 + int(k) * 7 + 1);
    return m;
}

// Open two ends of one process: the first end's first poll opens the second.
inline LINKPEER* linkpeersecond = nullptr;
inline int32_t (*linkpeeropener)(LINKPEER*) = nullptr;
inline int32_t linkpeeropensecond(PKTCONN*)
{
    if (LINKPEER* b = linkpeersecond) {
        linkpeersecond = nullptr;
        EXPECT_EQ(linkpeeropener(b), 1);
    }
    return linkpeergiveup(nullptr);
}
inline int32_t linkpeeropenserial(LINKPEER* p) { return openserialconn(&p->serial, 0, 0, 12, 4); }
inline int32_t linkpeeropenmodem(LINKPEER* p) { return openmodemconn(&p->modem, 0, 0, 12, 4); }

inline void linkpeeropenpair(LINKPEER* a, LINKPEER* b, int32_t (*opener)(LINKPEER*) = linkpeeropenserial)
{
    linkpeerready(a);
    linkpeerready(b);
    a->pkt.connectpoll = linkpeeropensecond;
    linkpeersecond = b;
    linkpeeropener = opener;
    EXPECT_EQ(opener(a), 1);
}

// Send n messages from each end and wait until both have all of the other's, in order.
// Everything sent has been acknowledged (a close would not cut it off).
inline bool linkpeerallacked(PKTCONN* c) { return !c->buffer || c->state == 0 || qcount(&c->buffer->sentq) == 0; }

inline void linkpeerexchange(std::vector<LINKPEER*> ends, int n, int size = 12, uint32_t limit = 10000)
{
    std::vector<int> next(ends.size(), 0);
    uint32_t start = ticks;
    for (;;) {
        bool done = true;
        for (size_t e = 0; e < ends.size(); e++) {
            while (next[e] < n) {
                std::vector<uint8_t> m = linkpeermessage(next[e], size);
                if (!sendpacket(&ends[e]->pkt, m.data(), int32_t(m.size())))
                    break;
                next[e]++;
            }
            std::lock_guard<std::mutex> lk(ends[e]->lock);
            done = done && next[e] == n && ends[e]->got.size() >= size_t(n) && linkpeerallacked(&ends[e]->pkt);
        }
        if (done || ticks - start > limit)
            break;
        timedwait(1);
    }
    for (LINKPEER* e : ends) {
        std::lock_guard<std::mutex> lk(e->lock);
        ASSERT_EQ(e->got.size(), size_t(n));
        for (int i = 0; i < n; i++)
            ASSERT_EQ(e->got[size_t(i)], linkpeermessage(i, size)) << i;
    }
}
inline void linkpeerexchange(LINKPEER* a, LINKPEER* b, int n, int size = 12)
{
    linkpeerexchange(std::vector<LINKPEER*>{a, b}, n, size);
}

// The other end in a process of its own: this test program again, running only
// the test 'filter', with 'setting' in KOVA_LINKPEER. Returns the child's id.
inline pid_t linkpeerspawn(const char* filter, const std::string& setting)
{
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setenv("KOVA_LINKPEER", setting.c_str(), 1);
        std::string f = std::string("--gtest_filter=") + filter;
        execl(self, self, f.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The child's exit status (0: its test passed); a child still running after
// 'seconds' is stopped and counts as failed.
inline int linkpeerwait(pid_t pid, int seconds = 20)
{
    for (int i = 0; i < seconds * 100; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 255;
}

// A machine of a two-process cable test: the link on serial port 0 (no
// network), the timer at 100 Hz from tick 0, the wire's pump and the
// interrupts running. The caller plugs the cable and calls or answers.
inline void linkpeercablemachine()
{
    serial_reset();
    serial_attach();
    ipx_configure("none", nullptr, 0);
    netproviderreset();
    inittimer(1000);
    timerhz = 100;
    ticks = 0;
    libticks = 0;
    LINK_resethooks();
    ASSERT_EQ(LINK_init(), 1);
    MODEMCFG_setselection(LINK_SERIAL);
    linksettings.port = 0;
    linksettings.baud = 13;
    serial_startpump();
    platform_startinterrupts();
}

// Its end: the link shut, the interrupts and the pump stopped, the ports gone.
inline void linkpeercabledone()
{
    LINK_shutdown();
    platform_stopinterrupts();
    serial_stoppump();
    uartexit();
    runexitlist();
    serial_reset();
    ipx_reset();
}

} // namespace kova
