// Test support: an in-process wire between two packet connections that can
// drop, repeat, reorder and corrupt what passes, and a packet builder.
#pragma once
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "lib/sys/crc.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "link/packet.h"

namespace kova {

// A field left at 0 switches that fault off, so a default record is a clean wire; 60 makes about 6
// writes in 100 suffer it.
struct WIREFAULTS {
    int drop = 0, repeat = 0, reorder = 0, corrupt = 0, noise = 0; // per thousand writes
};

struct WIREEND {
    std::deque<std::vector<uint8_t>> in; // what the peer wrote, one entry a write
    std::vector<uint8_t> held; // a write held back to be reordered
    WIREEND* peer = nullptr;
    WIREFAULTS faults;
    // The fixed seed repeats the same faults in the same order on every run, so a failing test can
    // be run again unchanged.
    std::mt19937 rng{12345};
    bool up = true;
    int room = 1 << 20;
    std::vector<std::vector<uint8_t>> sent; // everything written, before faults
    void deliver(std::vector<uint8_t> w)
    {
        if (peer)
            peer->in.push_back(std::move(w));
    }
    // The copy in sent is made before any roll, so a test sees what the connection wrote even when
    // the peer gets it damaged or not at all.
    void write(const uint8_t* p, int32_t n)
    {
        std::vector<uint8_t> w(p, p + n);
        sent.push_back(w);
        auto roll = [&](int perthousand) { return int(rng() % 1000) < perthousand; };
        if (roll(faults.drop))
            return;
        // The XOR value runs from 1 to 255 and is never 0, so the chosen byte does change.
        if (roll(faults.corrupt))
            w[rng() % w.size()] ^= uint8_t(1 + rng() % 255);
        // Noise goes ahead of the write as an entry of its own: a datagram reader gets it as a
        // separate packet, a stream reader finds it run together with what follows.
        if (roll(faults.noise)) {
            std::vector<uint8_t> junk(1 + rng() % 8);
            for (auto& b : junk)
                b = uint8_t(rng());
            // Half of the noise starts with the marker, so the parser also meets false packet
            // starts.
            if (rng() % 2)
                junk[0] = PKT_MARKER;
            deliver(junk);
        }
        // One write at most is held. It follows the next write that gets through, so 1, 2 arrives
        // as 2, 1; with no later write it stays in held.
        if (roll(faults.reorder) && held.empty()) {
            held = w;
            return;
        }
        deliver(w);
        if (roll(faults.repeat))
            deliver(w);
        if (!held.empty()) {
            deliver(held);
            held.clear();
        }
    }
};

// pkt must stay the first member: endof turns the PKTCONN pointer back into the whole record by a
// cast.
struct TESTCONN {
    PKTCONN pkt{};
    WIREEND* end = nullptr;
};

inline WIREEND* endof(PKTCONN* c) { return reinterpret_cast<TESTCONN*>(c)->end; }

inline int32_t wireconnect(PKTCONN* c) { return endof(c)->up; }
inline int32_t wiredisconnect(PKTCONN*) { return 1; }
inline int32_t wireconnected(PKTCONN* c) { return endof(c)->up; }
inline int32_t wireroom(PKTCONN* c) { return endof(c)->room; }
inline int32_t wirewaiting(PKTCONN* c)
{
    int32_t n = 0;
    for (auto& w : endof(c)->in)
        n += int32_t(w.size());
    return n;
}
inline int32_t wireread(PKTCONN* c, void* buffer, int32_t count)
{
    // A byte stream: as many bytes as fit, across writes.
    WIREEND* e = endof(c);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t n = 0;
    while (n < count && !e->in.empty()) {
        auto& w = e->in.front();
        int32_t take = std::min<int32_t>(count - n, int32_t(w.size()));
        std::copy(w.begin(), w.begin() + take, out + n);
        n += take;
        w.erase(w.begin(), w.begin() + take);
        if (w.empty())
            e->in.pop_front();
    }
    return n;
}
// Takes one entry a call, as a datagram service does; bytes beyond count are lost with the entry.
inline int32_t wirereaddatagram(PKTCONN* c, void* buffer, int32_t count)
{
    WIREEND* e = endof(c);
    if (e->in.empty())
        return 0;
    auto w = e->in.front();
    e->in.pop_front();
    int32_t n = std::min<int32_t>(count, int32_t(w.size()));
    std::copy(w.begin(), w.begin() + n, static_cast<uint8_t*>(buffer));
    return n;
}
inline int32_t wirewrite(PKTCONN* c, const void* data, int32_t count)
{
    endof(c)->write(static_cast<const uint8_t*>(data), count);
    return count;
}

inline const TRANSPORT wirestream{
    wireconnect, wiredisconnect, wireconnected, wireroom, wirewaiting, wireread, wirewrite, 0, 0, 0};
inline const TRANSPORT wiredatagram{wireconnect,      wiredisconnect, wireconnected, wireroom, wirewaiting,
                                    wirereaddatagram, wirewrite,      258,           116,      TRANSPORT_DATAGRAM};

// A packet in its wire form with the CRC-16.
inline std::vector<uint8_t> mkpacket(uint8_t seq, uint8_t ack, const std::vector<uint8_t>& data, bool crc = true)
{
    std::vector<uint8_t> p(4 + (crc ? 2 : 0) + data.size(), 0);
    p[0] = PKT_MARKER;
    p[1] = uint8_t(data.size());
    p[2] = seq;
    p[3] = ack;
    std::copy(data.begin(), data.end(), p.begin() + (crc ? 6 : 4));
    if (crc) {
        // The CRC is taken over the whole packet while its two CRC bytes are still 0, then stored
        // in them high byte first.
        uint32_t c = crc16(p.data(), int32_t(p.size()));
        p[4] = uint8_t(c >> 8);
        p[5] = uint8_t(c);
    }
    return p;
}

} // namespace kova
