/*
 * Emulates an IPX driver for a real-mode program by turning its ECB calls into UDP sends and
 * receives. A program finds the driver through ipx_int2f, which registers entry as the far-call
 * target, and every later request is dispatched there on BX. Sends go out at once through send and
 * transmit, while listens wait in drv.listens until receive matches a datagram to them by socket
 * number. Both end in complete, which may call back into the program and so re-enter entry. All
 * state sits in drv, shared without a lock, so calls must come one at a time. The UDP sockets are
 * opened by the first operation that needs them.
 */
#include "platform/ipx.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/linmem.h"
#include "platform/realmode.h"

namespace kova {

namespace {

constexpr int HEADER = 30;
// Counts the header too, so a packet carries at most 576 - 30 = 546 bytes of data.
constexpr int MAXPACKET = 576;
// The highest address a segment and offset can form, FFFF:FFFF, is 10FFEFh, just below this limit.
constexpr uint32_t CONVTOP = 0x110000;

// Socket numbers are kept here in host order, though ECBs and packet headers hold them high byte
// first. A ufd of -1 means that neither UDP socket is open, as start sets both descriptors or
// neither.
struct DRIVER {
    bool configured = false;
    bool present = false;
    std::string address = "127.0.0.1", group = "239.255.75.97";
    int port = 21297;
    int ufd = -1, mfd = -1;
    bool told = false; // the failure to open the sockets has been reported
    uint8_t node[6] = {};
    uint8_t network[4] = {0, 0, 0, 1};
    std::set<uint16_t> sockets;
    uint16_t nextdynamic = 0x4000;
    std::deque<uint32_t> listens; // posted listen ECBs, by linear address, oldest first
    IPXFAULTS faults;
    std::mt19937 rng{1};
    // At most one datagram waits here for the reorder fault; empty means none does.
    std::vector<uint8_t> held;
    sockaddr_in heldto{};
};
DRIVER drv;

uint16_t get16be(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t get16le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put16be(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
// DX holds a socket number with its bytes exchanged: DX 0040h is socket 4000h. Bits above the low
// 16 are ignored.
uint16_t swap16(uint32_t v) { return uint16_t((v & 0xFF) << 8 | (v >> 8 & 0xFF)); }

// An ECB and what it points at must lie in conventional memory.
uint8_t* conv(uint16_t segment, uint16_t offset, uint32_t length)
{
    uint32_t lin = uint32_t(segment) * 16 + offset;
    // The whole range is checked, not just its start: 96 bytes at FFFF:FFFF would end at 11004Fh,
    // so the result is null.
    if (lin + length > CONVTOP)
        return nullptr;
    return static_cast<uint8_t*>(lin2ptr(lin));
}

// Leaves the settings, the faults and nextdynamic alone. Posted listens are dropped without
// touching their ECBs or calling their service routines. Clearing told lets a failure under new
// settings be reported again.
void closeall()
{
    if (drv.ufd >= 0)
        close(drv.ufd);
    if (drv.mfd >= 0)
        close(drv.mfd);
    drv.ufd = drv.mfd = -1;
    drv.told = false;
    drv.sockets.clear();
    drv.listens.clear();
    drv.held.clear();
}

// A variable that is unset or empty keeps the value already in drv, so defaults return only if drv
// was rebuilt beforehand, as ipx_reset does.
void readsettings()
{
    drv.configured = true;
    drv.present = true;
    if (const char* v = std::getenv("KOVA_IPX"); v && std::strcmp(v, "none") == 0)
        drv.present = false;
    if (const char* v = std::getenv("KOVA_IPX_ADDRESS"); v && *v)
        drv.address = v;
    if (const char* v = std::getenv("KOVA_IPX_GROUP"); v && *v)
        drv.group = v;
    if (const char* v = std::getenv("KOVA_IPX_PORT"); v && *v)
        drv.port = std::atoi(v);
}

void settle()
{
    if (!drv.configured)
        readsettings();
}

// The two UDP sockets: this node's own, and the group's.
bool start()
{
    // Cheap to repeat once the sockets are open. After a failure nothing stays open, so the next
    // call tries again from the beginning.
    if (drv.ufd >= 0)
        return true;
    in_addr ifaddr{}, group{};
    // Without its sockets the network looks absent to the game; say once why.
    auto fail = [](const char* what, int err) {
        if (!drv.told)
            std::fprintf(stderr, "platform: the network on %s, group %s, port %d: %s: %s\n", drv.address.c_str(),
                         drv.group.c_str(), drv.port, what, err ? std::strerror(err) : "not an address");
        drv.told = true;
        return false;
    };
    if (inet_pton(AF_INET, drv.address.c_str(), &ifaddr) != 1 || inet_pton(AF_INET, drv.group.c_str(), &group) != 1)
        return fail("address", 0);
    int u = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int m = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (u < 0 || m < 0) {
        const int err = errno;
        if (u >= 0)
            close(u);
        if (m >= 0)
            close(m);
        return fail("socket", err);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = ifaddr;
    // Port 0 lets the system pick a free port, so several nodes can share one address. getsockname
    // below then writes the chosen port into a, which becomes part of the node address.
    a.sin_port = 0;
    int one = 1;
    // A TTL of 1 keeps broadcasts on the local network. Loopback lets other machines on this same
    // host hear them.
    unsigned char ttl = 1, loop = 1;
    setsockopt(u, IPPROTO_IP, IP_MULTICAST_IF, &ifaddr, sizeof ifaddr);
    setsockopt(u, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(u, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    sockaddr_in g{};
    g.sin_family = AF_INET;
    g.sin_addr.s_addr = htonl(INADDR_ANY);
    g.sin_port = htons(uint16_t(drv.port));
    // Each machine on a host binds the same group port, which works only if these options are set
    // before bind.
    setsockopt(m, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(m, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    ip_mreq mreq{};
    mreq.imr_multiaddr = group;
    mreq.imr_interface = ifaddr;
    socklen_t n = sizeof a;
    const char* failed = nullptr;
    if (bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        failed = "bind";
    else if (getsockname(u, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        failed = "getsockname";
    else if (bind(m, reinterpret_cast<sockaddr*>(&g), sizeof g) != 0)
        failed = "bind to the group's port";
    else if (setsockopt(m, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0)
        failed = "join the group";
    if (failed) {
        // Saved before the closes, which may change errno.
        const int err = errno;
        close(u);
        close(m);
        return fail(failed, err);
    }
    drv.told = false;
    drv.ufd = u;
    drv.mfd = m;
    std::memcpy(drv.node, &a.sin_addr, 4);
    std::memcpy(drv.node + 4, &a.sin_port, 2);
    return true;
}

bool isbroadcast(const uint8_t* node)
{
    for (int i = 0; i < 6; i++)
        if (node[i] != 0xFF)
            return false;
    return true;
}

// Relies on start having succeeded, which proves that the group address parses.
sockaddr_in target(const uint8_t* node)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (isbroadcast(node)) {
        inet_pton(AF_INET, drv.group.c_str(), &a.sin_addr);
        a.sin_port = htons(uint16_t(drv.port));
    } else {
        std::memcpy(&a.sin_addr, node, 4);
        std::memcpy(&a.sin_port, node + 4, 2);
    }
    return a;
}

// The socket does not block, so a datagram that can't be queued at once counts as a failure
// instead of stalling the program.
bool rawsend(const std::vector<uint8_t>& d, const sockaddr_in& to)
{
    return sendto(drv.ufd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
        ssize_t(d.size());
}

// Applies the configured faults to a private copy, so the caller's bytes stay as they were. A
// dropped or held datagram still reports success, as a real sender would not notice the loss.
bool transmit(std::vector<uint8_t> d, const sockaddr_in& to)
{
    // A rate of 2500 hits on the values 0 to 2499, a quarter of the time. A rate of 0 draws no
    // random number, so it doesn't shift the sequence for the other faults.
    auto roll = [](int per) { return per > 0 && int(drv.rng() % 10000) < per; };
    if (roll(drv.faults.drop))
        return true;
    if (roll(drv.faults.corrupt))
        d[drv.rng() % d.size()] ^= uint8_t(1 + drv.rng() % 255);
    if (drv.held.empty() && roll(drv.faults.reorder)) {
        drv.held = d;
        drv.heldto = to;
        return true;
    }
    bool ok = rawsend(d, to);
    if (roll(drv.faults.repeat))
        rawsend(d, to);
    // The held datagram follows the one just sent, which swaps their order. It stays held until
    // some later datagram is actually sent.
    if (!drv.held.empty()) {
        rawsend(drv.held, drv.heldto);
        drv.held.clear();
    }
    return ok;
}

// The code is stored and the in-use byte cleared before the service routine runs, since the
// routine may inspect the ECB or post it again. The routine gets the ECB in ES:SI and the code in
// AL; a null routine address means there is none to call.
void complete(uint8_t* ecb, uint8_t code, uint16_t segment, uint16_t offset)
{
    ecb[9] = code;
    ecb[8] = 0;
    uint16_t esroff = get16le(ecb + 4), esrseg = get16le(ecb + 6);
    if (esroff || esrseg) {
        RMREGS r{};
        r.es = segment;
        r.esi = offset;
        r.eax = code;
        realmode_farcall(esrseg, esroff, r);
    }
}

// The fragments of an ECB: host pointers and sizes, within conventional memory.
bool fragments(uint8_t* ecb, std::vector<std::pair<uint8_t*, uint32_t>>& out)
{
    // Each descriptor takes 6 bytes: offset, segment, size. On failure out may already hold some
    // entries, so callers must use it only when the result is true.
    uint16_t count = get16le(ecb + 34);
    if (count == 0 || count > 8)
        return false;
    uint8_t* f = ecb + 36;
    for (uint16_t i = 0; i < count; i++, f += 6) {
        uint16_t size = get16le(f + 4);
        uint8_t* p = conv(get16le(f + 2), get16le(f), size);
        if (!p)
            return false;
        out.emplace_back(p, size);
    }
    return true;
}

// Gathers the fragments into one packet, fills in the header and completes the ECB before
// returning, so a send is never left pending.
void send(RMREGS& r)
{
    uint16_t seg = r.es, off = uint16_t(r.esi);
    uint8_t* ecb = conv(seg, off, 48 + 6 * 8);
    if (!ecb)
        return;
    std::vector<std::pair<uint8_t*, uint32_t>> frags;
    std::vector<uint8_t> d;
    if (fragments(ecb, frags))
        for (auto& [p, n] : frags)
            d.insert(d.end(), p, p + n);
    // The size is tested first, so a malformed packet opens no sockets. Sockets that fail to open
    // end with the same code.
    if (d.size() < size_t(HEADER) || d.size() > size_t(MAXPACKET) || !start()) {
        complete(ecb, 0xFD, seg, off); // malformed packet
        return;
    }
    uint16_t length = uint16_t(d.size());
    put16be(d.data(), 0xFFFF);
    put16be(d.data() + 2, length);
    d[4] = 0;
    std::memcpy(d.data() + 18, drv.network, 4);
    std::memcpy(d.data() + 22, drv.node, 6);
    // Copied without swapping, as the ECB and the header both keep the socket number high byte
    // first.
    std::memcpy(d.data() + 28, ecb + 10, 2);
    // Back into the caller's fragments, as the driver fills in the header.
    size_t at = 0;
    for (auto& [p, n] : frags) {
        std::memcpy(p, d.data() + at, std::min<size_t>(n, d.size() - at));
        at += n;
    }
    // Handed to the immediate address; one that was never resolved (all zero)
    // means the destination node itself, on this one network.
    const uint8_t* hop = ecb + 28;
    bool zero = true;
    for (int i = 0; i < 6; i++)
        zero = zero && hop[i] == 0;
    bool ok = transmit(d, target(zero ? d.data() + 10 : hop));
    complete(ecb, ok ? 0 : 0xFF, seg, off);
}

// Hand received datagrams to the listening ECBs of their sockets.
void receive()
{
    if (drv.ufd < 0)
        return;
    for (int fd : {drv.ufd, drv.mfd}) {
        for (;;) {
            uint8_t d[2048];
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0)
                break;
            if (got < HEADER)
                continue;
            // The header's length rules, not the datagram's: extra bytes at the end are ignored,
            // but a length beyond what arrived is refused.
            uint16_t length = get16be(d + 2);
            if (length < HEADER || length > got || length > MAXPACKET)
                continue; // not an IPX packet
            // The source node is where the datagram came from, whatever it claims.
            std::memcpy(d + 22, &from.sin_addr, 4);
            std::memcpy(d + 26, &from.sin_port, 2);
            uint16_t socket = get16be(d + 16);
            // The oldest listen on the socket takes the packet, and just one does. With no match
            // the packet is dropped, not kept for a later listen.
            for (auto it = drv.listens.begin(); it != drv.listens.end(); ++it) {
                uint16_t seg = uint16_t(*it >> 4), off = uint16_t(*it & 15);
                uint8_t* ecb = conv(seg, off, 48);
                if (!ecb || get16be(ecb + 10) != socket)
                    continue;
                // Removed before complete runs, because the service routine may post a new listen
                // and change the deque. The break below keeps the stale iterator from being used
                // again.
                drv.listens.erase(it);
                std::vector<std::pair<uint8_t*, uint32_t>> frags;
                uint32_t copied = 0;
                if (fragments(ecb, frags))
                    for (auto& [p, size] : frags) {
                        // A 100-byte packet for fragments of 30 and 40 bytes delivers its first 70
                        // and completes with FDh.
                        uint32_t k = std::min<uint32_t>(size, length - copied);
                        std::memcpy(p, d + copied, k);
                        copied += k;
                    }
                // The sender becomes the immediate address, so a reply can reuse it as its next
                // hop.
                std::memcpy(ecb + 28, d + 22, 6);
                complete(ecb, copied < length ? 0xFD : 0, seg, off);
                break;
            }
        }
    }
}

void entry(RMREGS& r)
{
    switch (r.ebx & 0xFFFF) {
    case 0x00: { // open socket
        uint16_t s = swap16(r.edx);
        if (!start()) {
            r.eax = (r.eax & ~0xFFu) | 0xFE;
            return;
        }
        if (s == 0) {
            // The counter moves on past each number given out, so a socket just closed is not
            // handed out again at once.
            while (drv.sockets.count(drv.nextdynamic))
                drv.nextdynamic++;
            s = drv.nextdynamic++;
        } else if (drv.sockets.count(s)) {
            r.eax = (r.eax & ~0xFFu) | 0xFF;
            r.edx = swap16(s);
            return;
        }
        drv.sockets.insert(s);
        r.eax &= ~0xFFu;
        r.edx = swap16(s);
        return;
    }
    case 0x01: { // close socket: its listens are cancelled
        uint16_t s = swap16(r.edx);
        drv.sockets.erase(s);
        for (auto it = drv.listens.begin(); it != drv.listens.end();) {
            uint8_t* ecb = conv(uint16_t(*it >> 4), uint16_t(*it & 15), 48);
            if (ecb && get16be(ecb + 10) == s) {
                // Written directly instead of through complete, so a cancelled listen does not
                // call its service routine.
                ecb[8] = 0;
                ecb[9] = 0xFC;
                it = drv.listens.erase(it);
            } else {
                ++it;
            }
        }
        return;
    }
    case 0x02: { // get local target
        uint8_t* req = conv(r.es, uint16_t(r.esi), 12);
        uint8_t* reply = conv(r.es, uint16_t(r.edi), 6);
        bool none = true;
        if (req)
            for (int i = 4; i < 10; i++)
                none = none && req[i] == 0;
        if (!req || !reply || none) {
            r.eax = (r.eax & ~0xFFu) | 0xFA;
            return;
        }
        std::memcpy(reply, req + 4, 6); // one network: the node itself
        r.eax &= ~0xFFu;
        return;
    }
    case 0x03:
        send(r);
        return;
    case 0x04: { // listen
        uint16_t seg = r.es, off = uint16_t(r.esi);
        uint8_t* ecb = conv(seg, off, 48);
        if (!ecb)
            return;
        // Refused in both the ECB and AL, without calling the service routine.
        if (!drv.sockets.count(get16be(ecb + 10))) {
            ecb[8] = 0;
            ecb[9] = 0xFF;
            r.eax = (r.eax & ~0xFFu) | 0xFF;
            return;
        }
        ecb[8] = 0xFE;
        ecb[9] = 0;
        // Stored as a linear address, so receive may pass the service routine a different pair for
        // the same place: 2000:0123 comes back as 2012:0003.
        drv.listens.push_back(uint32_t(seg) * 16 + off);
        r.eax &= ~0xFFu;
        return;
    }
    case 0x09: { // internetwork address
        uint8_t* out = conv(r.es, uint16_t(r.esi), 10);
        if (out && start()) {
            std::memcpy(out, drv.network, 4);
            std::memcpy(out + 4, drv.node, 6);
        }
        return;
    }
    case 0x0A: // relinquish control: the driver does its work
        receive();
        return;
    default:
        return;
    }
}

} // namespace

void ipx_int2f(RMREGS& r)
{
    // Must come before the test of present, which is false until the settings have been read.
    settle();
    if ((r.eax & 0xFFFF) != 0x7A00 || !drv.present)
        return;
    realmode_register(IPX_DRIVERSEGMENT, 0, entry);
    r.eax = (r.eax & ~0xFFu) | 0xFF;
    r.es = IPX_DRIVERSEGMENT;
    r.edi = 0;
}

void ipx_configure(const char* address, const char* group, int port)
{
    closeall();
    // Marks the settings as done, so a later settle does not overwrite these values from the
    // environment. A null or empty group, or a port of 0 or less, keeps the current value.
    drv.configured = true;
    drv.present = address && *address && std::strcmp(address, "none") != 0;
    if (drv.present)
        drv.address = address;
    if (group && *group)
        drv.group = group;
    if (port > 0)
        drv.port = port;
}

void ipx_reset()
{
    // The sockets must be closed first, as the fresh DRIVER forgets their descriptors. Faults,
    // random state and socket numbering return to their defaults too.
    closeall();
    drv = DRIVER{};
    readsettings();
}

void ipx_setfaults(const IPXFAULTS& faults)
{
    drv.faults = faults;
    // Reseeding makes a run repeatable: the same seed, rates and sends give the same faults.
    drv.rng.seed(faults.seed);
}

bool ipx_inject(const uint8_t* bytes, int length)
{
    if (!start() || length <= 0)
        return false;
    sockaddr_in me{};
    me.sin_family = AF_INET;
    std::memcpy(&me.sin_addr, drv.node, 4);
    std::memcpy(&me.sin_port, drv.node + 4, 2);
    // Skips transmit, so the configured faults do not touch injected bytes. They wait in this
    // node's own UDP socket until the program calls function 0Ah.
    return rawsend(std::vector<uint8_t>(bytes, bytes + length), me);
}

} // namespace kova
