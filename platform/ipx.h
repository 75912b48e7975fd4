// The IPX driver, with IPX packets carried in UDP datagrams. This machine is
// one IPX node whose 6-byte node address is its IPv4 address and UDP port;
// packets to node FFFFFFFFFFFFh (broadcasts, service announcements) go to a
// multicast group, so that machines on one host or one LAN find each other
// without a server. Event control blocks (ECBs) live in conventional memory in
// the driver's published layout; the driver completes them during its calls
// (function 0Ah, relinquish control, is where received packets are handed
// out) and far-calls their event service routines.
//
// Settings (environment): KOVA_IPX "none" removes the driver; KOVA_IPX_ADDRESS
// is the address of the interface to use (default 127.0.0.1: this host only;
// a LAN address for play across a LAN); KOVA_IPX_GROUP the multicast group
// (default 239.255.75.97) and KOVA_IPX_PORT its UDP port (default 21297).
#pragma once
#include <cstdint>

#include "platform/cdrom.h" // RMREGS

namespace kova {

constexpr uint16_t IPX_DRIVERSEGMENT = 0xC800; // where the driver's entry point sits

// INT 2Fh, AX 7A00h: AL FFh and the entry point in ES:DI when the driver is there.
void ipx_int2f(RMREGS& r);
// In place of the settings: address "" or "none" removes the driver. Closes
// the driver's sockets and forgets posted ECBs.
void ipx_configure(const char* address, const char* group, int port);
// Read the settings again; close everything.
void ipx_reset();

// Faults on the datagrams this machine sends, per 10,000: lost, repeated,
// held back behind the next one, corrupted.
struct IPXFAULTS {
    int drop = 0, repeat = 0, reorder = 0, corrupt = 0;
    uint32_t seed = 1;
};
void ipx_setfaults(const IPXFAULTS& faults);
// Send raw bytes to this machine's own IPX port as if another node had (tests).
bool ipx_inject(const uint8_t* bytes, int length);

} // namespace kova
