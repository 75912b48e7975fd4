// Test support: a network provider inside the process, whose instances hand
// datagrams to each other at once, and a clock that advances one timer tick
// each time the program runs its system tasks (every wait loop does).
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/session.h"
#include "platform/cpu.h"

namespace kova {

struct FAKEDATAGRAM {
    uint8_t from[NETADDRESSSIZE];
    uint32_t code;
    std::vector<uint8_t> data;
};

struct FAKEINSTANCE {
    uint8_t address[NETADDRESSSIZE] = {};
    std::deque<FAKEDATAGRAM> in;
    bool open = true;
    bool listening = false;
};

inline std::deque<FAKEINSTANCE> fakeinstances;
inline std::string fakeadvertised;
inline FAKEINSTANCE* fakeadvertiser = nullptr;
inline int fakerefuseadvertise = 0;
inline int fakesendfails = 0; // sends refused, counting down
inline std::vector<FAKEDATAGRAM> fakesent; // every datagram sent, with its sender
// A machine that falls silent partway through an exchange: the instance
// closes once it has sent this many more datagrams of this code.
struct FAKECUTOFF {
    void* instance = nullptr;
    uint32_t code = 0;
    int32_t left = 0;
};
inline FAKECUTOFF fakecutoff;

inline FAKEINSTANCE* fakeinst(void* p) { return static_cast<FAKEINSTANCE*>(p); }
inline bool fakesame(const uint8_t* a, const uint8_t* b) { return std::memcmp(a + 4, b + 4, 8) == 0; }

inline int32_t fakecaps(int32_t* a, int32_t* b)
{
    *a = 1;
    *b = 0;
    return 1;
}
inline int32_t fakeinit() { return 1; }
inline int32_t fakeshutdown() { return 1; }
inline void* fakeopen(int32_t, int32_t)
{
    FAKEINSTANCE& in = fakeinstances.emplace_back();
    uint32_t n = uint32_t(fakeinstances.size());
    in.address[4] = 0x0A; // node: 10.0.0.n, socket n
    in.address[7] = uint8_t(n);
    in.address[10] = 0x40;
    in.address[11] = uint8_t(n);
    return &in;
}
inline int32_t fakeclose(void* p)
{
    fakeinst(p)->open = false;
    fakeinst(p)->in.clear();
    if (fakeadvertiser == p)
        fakeadvertiser = nullptr;
    return 1;
}
inline int32_t fakesocketof(void* p) { return fakeinst(p)->address[11]; }
inline int32_t fakeadvertise(void* p, const char* service)
{
    if (fakerefuseadvertise)
        return 0;
    fakeadvertiser = fakeinst(p);
    fakeadvertised = service;
    return 1;
}
inline int32_t fakeunadvertise()
{
    fakeadvertiser = nullptr;
    fakeadvertised.clear();
    return 1;
}
inline int32_t fakesend(void* p, const uint8_t* address, uint32_t code, const void* data, int32_t length);
// A listener's query: the advertiser of the name is asked, as the provider does, with "srv".
inline int32_t fakelisten(void* p, const char* service)
{
    fakeinst(p)->listening = true;
    if (fakeadvertiser && fakeadvertised == service)
        fakesend(p, fakeadvertiser->address, SESSION_SRV, service, int32_t(std::strlen(service)) + 1);
    return 1;
}
inline int32_t fakeunlisten(void* p)
{
    fakeinst(p)->listening = false;
    return 1;
}
inline int32_t fakesameaddress(void*, const uint8_t* a, const uint8_t* b) { return a && b && fakesame(a, b); }
inline int32_t fakelocaladdress(void* p, uint8_t* address)
{
    std::memcpy(address, fakeinst(p)->address, NETADDRESSSIZE);
    return 1;
}
inline int32_t fakeresolve(void*, uint8_t*) { return 1; }
inline int32_t fakefreecount(void*) { return 10; }
inline int32_t fakerecvcount(void* p) { return int32_t(fakeinst(p)->in.size()); }
inline int32_t fakesend(void* p, const uint8_t* address, uint32_t code, const void* data, int32_t length)
{
    if (!fakeinst(p)->open)
        return 0;
    if (fakesendfails > 0) {
        fakesendfails--;
        return 0;
    }
    FAKEDATAGRAM d;
    std::memcpy(d.from, fakeinst(p)->address, NETADDRESSSIZE);
    d.code = code;
    if (length > 450)
        length = 450;
    if (length > 0)
        d.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    fakesent.push_back(d);
    for (FAKEINSTANCE& in : fakeinstances)
        if (in.open && address && fakesame(in.address, address))
            in.in.push_back(d);
    if (p == fakecutoff.instance && code == fakecutoff.code && --fakecutoff.left == 0) {
        fakecutoff = {};
        fakeclose(p);
    }
    return 1;
}
// Waiting messages with the filtered code from another sender than the address stay queued.
inline int32_t fakereceive(void* p, uint8_t* address, uint32_t* code, void* buffer, int32_t maximum)
{
    FAKEINSTANCE* in = fakeinst(p);
    uint32_t filter = *code;
    *code = 0;
    for (auto it = in->in.begin(); it != in->in.end(); ++it) {
        if (filter && it->code == filter && !fakesame(it->from, address))
            continue;
        FAKEDATAGRAM d = *it;
        in->in.erase(it);
        std::memcpy(address, d.from, NETADDRESSSIZE);
        *code = d.code;
        int32_t n = std::min<int32_t>(int32_t(d.data.size()), maximum);
        if (n > 0)
            std::memcpy(buffer, d.data.data(), size_t(n));
        return n;
    }
    return 0;
}
inline int32_t fakediscard(void* p, const uint8_t* address, uint32_t code)
{
    auto& q = fakeinst(p)->in;
    for (auto it = q.begin(); it != q.end();)
        if (it->code == code && (!address || fakesame(it->from, address)))
            it = q.erase(it);
        else
            ++it;
    return 1;
}

inline NETPROVIDER fakeprovider = {
    "FAKE NET",         {0x66616B65, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    fakecaps,           fakeinit,
    fakeshutdown,       fakeopen,
    fakeclose,          fakesocketof,
    fakeadvertise,      fakeunadvertise,
    fakelisten,         fakeunlisten,
    nullptr,            fakesameaddress,
    fakelocaladdress,   fakeresolve,
    fakefreecount,      fakerecvcount,
    fakesend,           fakereceive,
    fakediscard,        16,
};

// The clock: each run of the system tasks raises one timer interrupt.
inline int32_t fakeclocktask(int32_t, int32_t)
{
    platform_raise(0);
    return 0;
}

inline void fakenetinit()
{
    runexitlist();
    memtestinit();
    platform_resetcpu();
    inittimer(100);
    // A fresh start for every test: never the tick the system tasks last ran at.
    static uint32_t epoch = 0;
    epoch += 1000000;
    ticks = epoch;
    libticks = epoch;
    for (auto& t : systemtasksubs)
        t = SYSTASK{};
    fakeinstances.clear();
    fakeadvertised.clear();
    fakeadvertiser = nullptr;
    fakerefuseadvertise = 0;
    fakesendfails = 0;
    fakecutoff = {};
    fakesent.clear();
    netproviderreset();
    netproviderregister(&fakeprovider);
    SESSION_reset();
    addsystemtask(fakeclocktask, 0, 0);
}

// Let n ticks pass.
inline void faketicks(uint32_t n) { timedwait(n); }

} // namespace kova
