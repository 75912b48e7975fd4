// libFuzzer target for the packet layer's receiving side: whatever a peer
// sends (noise, cut packets, bad lengths, numbers far outside the window,
// NAKs and acknowledgements for anything), the connection reads it without
// touching memory outside its buffers. The first byte picks a byte stream or
// datagrams and what the deliver callback does; the rest is the wire.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "lib/sys/crc.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "link/packet.h"
#include "platform/linmem.h"

namespace {

using namespace kova;

struct FUZZCONN {
    PKTCONN pkt;
    std::deque<std::vector<uint8_t>>* in;
    bool up;
};

std::deque<std::vector<uint8_t>> wire;
bool stream = true;
int refusals = 0;

FUZZCONN* of(PKTCONN* c) { return reinterpret_cast<FUZZCONN*>(c); }
int32_t fconnect(PKTCONN*) { return 1; }
int32_t fdisconnect(PKTCONN*) { return 1; }
int32_t fconnected(PKTCONN* c) { return of(c)->up; }
int32_t froom(PKTCONN*) { return 4096; }
int32_t fwaiting(PKTCONN*) { return wire.empty() ? 0 : int32_t(wire.front().size()); }
int32_t fzread(PKTCONN*, void* buffer, int32_t count)
{
    if (wire.empty())
        return 0;
    std::vector<uint8_t>& w = wire.front();
    int32_t n = int32_t(w.size()) < count ? int32_t(w.size()) : count;
    std::copy(w.begin(), w.begin() + n, static_cast<uint8_t*>(buffer));
    if (stream && n < int32_t(w.size()))
        w.erase(w.begin(), w.begin() + n);
    else
        wire.pop_front();
    return n;
}
int32_t fzwrite(PKTCONN*, const void*, int32_t count) { return count; }
int32_t fdeliver(PKTCONN*, const uint8_t* data, int32_t length)
{
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < length; i++)
        sum = uint8_t(sum + data[i]); // every byte handed out must be readable
    return refusals-- > 0 ? 0 : 1;
}

const TRANSPORT streamtransport{fconnect, fdisconnect, fconnected, froom, fwaiting, fzread, fzwrite, 0, 0, 0};
const TRANSPORT datagramtransport{fconnect, fdisconnect, fconnected, froom, fwaiting,
                                  fzread,   fzwrite,     258,        116,   TRANSPORT_DATAGRAM};

// The peer's hello: an idle acknowledgement, read at once (no timer runs
// here), so the connection comes up.
int hellos = 0;
int32_t hello(PKTCONN* conn)
{
    std::vector<uint8_t> p = {PKT_MARKER, 0, PKT_IDLEACK, 0x7F, 0, 0};
    uint32_t c = crc16(p.data(), int32_t(p.size()));
    p[4] = uint8_t(c >> 8);
    p[5] = uint8_t(c);
    wire.push_back(p);
    pktpoll(conn);
    return ++hellos > 3; // give up rather than wait when even that did not bring it up
}

void survive() { throw 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        memmanreset();
        platform_setmemory(8u << 20, 600u << 10);
        initmemman(200);
        qzkexit = survive;
    }
    if (size < 1)
        return 0;
    stream = !(data[0] & 1);
    refusals = (data[0] >> 1) & 7;
    wire.clear();
    FUZZCONN f{};
    f.up = true;
    f.pkt.connectpoll = hello;
    hellos = 0;
    f.pkt.deliver = fdeliver;
    if (!openpacketconnection(&f.pkt, stream ? &streamtransport : &datagramtransport, 0, 0, 12, 4))
        return 0;
    uint8_t msg[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 5; i++)
        sendpacket(&f.pkt, msg, 1 + i);
    // The wire in chunks whose sizes the input gives too.
    size_t at = 1;
    while (at < size) {
        size_t n = 1 + data[at] % 40;
        at++;
        if (at + n > size)
            n = size - at;
        std::vector<uint8_t> chunk(data + at, data + at + n);
        // Mostly valid packets reach the sequence logic: fix their checksums.
        if ((data[0] & 16) && n >= 6 && chunk[0] == PKT_MARKER && size_t(6 + chunk[1]) <= n) {
            chunk[4] = chunk[5] = 0;
            uint32_t c = crc16(chunk.data(), 6 + chunk[1]);
            chunk[4] = uint8_t(c >> 8);
            chunk[5] = uint8_t(c);
        }
        wire.push_back(chunk);
        at += n;
        processconn(f.pkt.buffer, 1);
    }
    for (int i = 0; i < 30 && f.pkt.state != 0; i++)
        processconn(f.pkt.buffer, 1);
    f.up = false; // the line drops: the connection shuts down without waiting
    if (f.pkt.state != 0)
        processconn(f.pkt.buffer, 1);
    closepacketconnection(&f.pkt);
    return 0;
}
