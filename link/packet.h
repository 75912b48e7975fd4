// Reliable, ordered connections of short packets over an unreliable transport:
// a byte stream (serial cable, modem), where packets are found by their marker
// byte and checked with the CRC-16, or a datagram service that delivers whole
// packets. 7-bit sequence numbers on the wire, a window of packets in flight,
// cumulative acknowledgements in every packet, NAKs for gaps, idle
// acknowledgements and a time-out. All protocol work runs in a timer callback.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "lib/sys/queue.h"

namespace kova {

struct PKTCONN;
struct PKTBUFFER;

using PKTCALLBACK = int32_t (*)(PKTCONN* conn);
using PKTDELIVER = int32_t (*)(PKTCONN* conn, const uint8_t* data, int32_t length);

// A transport's table. Every operation receives the connection record, whose
// transport fields follow the PKTCONN.
struct TRANSPORT {
    int32_t (*connect)(PKTCONN* conn);
    int32_t (*disconnect)(PKTCONN* conn);
    int32_t (*connected)(PKTCONN* conn);
    int32_t (*writeroom)(PKTCONN* conn);
    int32_t (*waiting)(PKTCONN* conn);
    int32_t (*read)(PKTCONN* conn, void* buffer, int32_t count);
    int32_t (*write)(PKTCONN* conn, const void* data, int32_t count);
    int32_t maxpacket; // largest packet the transport carries, 0: no limit
    int32_t minpacket; // smallest packet size to use
    uint32_t flags;
};
constexpr uint32_t TRANSPORT_NOCRC = 1;
constexpr uint32_t TRANSPORT_DATAGRAM = 4;

// The connection record, owned by the caller. Zero words get their defaults at open.
struct PKTCONN {
    std::atomic<int32_t> state; // 0 closed, else the time-out countdown in ticks
    int32_t recvinterval; // 1
    int32_t idleinterval; // 6
    int32_t nakinterval; // 24
    int32_t resendinterval; // 24
    PKTCALLBACK connectpoll; // non-zero abandons the open
    PKTCALLBACK closed; // the connection ended by itself
    PKTCALLBACK timeout; // the new countdown, 0 ends the connection
    PKTDELIVER deliver; // non-zero accepts the packet
    PKTBUFFER* buffer; // null: open reserves one
};

// Wire form of a packet's header; the CRC (K bytes, high first) and the data follow.
struct PKTHEADER {
    uint8_t marker; // 0xFE
    uint8_t length;
    uint8_t sequence;
    uint8_t ack;
};
constexpr uint8_t PKT_MARKER = 0xFE;
constexpr uint8_t PKT_IDLEACK = 0xFB;
constexpr uint8_t PKT_CLOSE = 0xFF;
constexpr int32_t PKT_MAXSIZE = 250;

// A slot: one packet in its wire form follows the record.
struct PKTSLOT {
    QELEM link;
    uint32_t sequence;
    int32_t timer;
};

struct PKTBUFFER {
    QELEM link; // in the active or the closed list
    const TRANSPORT* transport;
    PKTCONN* conn;
    std::atomic<uint8_t> busy;
    uint8_t owned;
    uint8_t connid;
    uint8_t gaptested;
    std::atomic<int32_t> goodpackets;
    PKTSLOT* control;
    uint8_t* recvarea;
    int32_t recvsize;
    int32_t recvfill;
    int32_t crclen;
    int32_t packetsize;
    int32_t window;
    int32_t garbage;
    int32_t recvcountdown;
    int32_t idlecountdown;
    uint32_t nextsend;
    uint32_t lastack;
    QUEUE freeq; // numfree
    QUEUE sentq; // numsent
    uint32_t nextrecv;
    uint32_t nextwait;
    QUEUE waitq; // numwait
    QUEUE okayq; // numokay
    uint32_t (*crc)(const void* data, int32_t length);
    PKTCALLBACK closedsaved;
    // The data packets taken lately, by their 7-bit number: the whole
    // number and a fingerprint of the data, so that a second, different
    // packet under a number already taken is found.
    uint32_t takenseq[128];
    uint32_t takenprint[128];
};

extern int32_t pktloglevel;
extern int32_t pkttimeout;

void initpacket();
void exitpacket();
// 1 when the connection is up. With a null connection: the buffer size these arguments need.
int32_t openpacketconnection(PKTCONN* conn, const TRANSPORT* transport, uint32_t memflags, int32_t crc32,
                             int32_t packetsize, int32_t windowbits);
int32_t sendpacket(PKTCONN* conn, const void* data, int32_t length);
int32_t closepacketconnection(PKTCONN* conn);
void processconn(PKTBUFFER* buffer, int tick);
void pktpoll(PKTCONN* conn);
int32_t pktwalk(QTESTFUNC callback, uintptr_t data);
void dumppktconn(PKTCONN* conn, std::string& text);
void pktdumpqueue(PKTCONN* conn, int which, std::string& text);

// The packet of a slot in its wire form.
inline uint8_t* pktslotdata(PKTSLOT* slot) { return reinterpret_cast<uint8_t*>(slot) + sizeof(PKTSLOT); }

// Forgets the connections, as the program starts.
void packetreset();

} // namespace kova
