// Network sessions over a service provider: a host advertises the game's
// session under a service name, other machines find it, join with a password
// and keep their place with keep-alives; and a datagram transport that carries
// packet connections between the members. Every message is one provider
// datagram with a 32-bit code.
#pragma once
#include <atomic>
#include <cstdint>

#include "lib/sys/queue.h"
#include "link/netprov.h"
#include "link/packet.h"

namespace kova {

// A player as machines exchange it (92 bytes on the wire).
struct NETPLAYER {
    uint8_t address[NETADDRESSSIZE];
    char name[52];
    char companion[20];
};
static_assert(sizeof(NETPLAYER) == 92);

// The description of a hosted session (68 bytes).
struct SESSIONRECORD {
    char gamename[32];
    char texta[16];
    int32_t valuea;
    int32_t valueb;
    char textb[8];
    int32_t playerlimit;
};
static_assert(sizeof(SESSIONRECORD) == 68);

struct SESSION;

using SESSIONDESCFUNC = int32_t (*)(SESSION* session, const SESSIONRECORD* record, int32_t players,
                                    const uint8_t* address);
using SESSIONPLAYERFUNC = int32_t (*)(SESSION* session, const NETPLAYER* player, int32_t index, int32_t host);
using SESSIONJOINFUNC = int32_t (*)(SESSION* session, const NETPLAYER* player, int32_t index, int32_t unused);
using SESSIONOPENFUNC = int32_t (*)(SESSION* session);

struct SESSIONWAIT {
    uint32_t requestid;
    std::atomic<int32_t> answered;
    uint32_t value;
    SESSION* session;
    std::atomic<SESSIONDESCFUNC> description;
    std::atomic<SESSIONPLAYERFUNC> player;
};

constexpr int32_t SESSION_MAXSLOTS = 31; // a limit of 32 less the host

struct SESSIONSLOT {
    NETPLAYER player;
    int32_t timeout;
    int32_t index;
};

struct HOSTEDSESSION {
    SESSION* session;
    int32_t started;
    char service[48];
    char password[16];
    uint32_t playermask;
    SESSIONRECORD record;
    SESSIONSLOT slots[SESSION_MAXSLOTS];
};

struct SESSION {
    QELEM link; // in the list of open sessions
    NETPROVIDER* provider;
    HOSTEDSESSION* hosted;
    void* instance;
    uint8_t peer[NETADDRESSSIZE];
    NETPLAYER own;
    SESSIONID gameid;
    SESSIONWAIT* wait;
    std::atomic<int32_t> joined;
    std::atomic<int32_t> keepalive;
    std::atomic<int32_t> open;
    std::atomic<int32_t> busy;
    SESSIONJOINFUNC join;
    SESSIONOPENFUNC opened;
};

// A packet connection between session members.
struct SESSIONCONN {
    PKTCONN pkt;
    SESSION* session;
    uint8_t peer[NETADDRESSSIZE];
    std::atomic<int32_t> state; // 0 closed, negative until the peer's first data, 1 after
};

// Message codes: 0xC7 and three letters.
constexpr uint32_t SESSION_SRV = 0xC7737276, SESSION_REQ = 0xC7726571, SESSION_DEC = 0xC7646563,
                   SESSION_GET = 0xC7676574, SESSION_PLY = 0xC7706C79, SESSION_BAD = 0xC7626164,
                   SESSION_ADD = 0xC7616464, SESSION_RSP = 0xC7727370, SESSION_ACK = 0xC761636B,
                   SESSION_DAT = 0xC7646174, SESSION_OPN = 0xC76F706E, SESSION_BYE = 0xC7627965,
                   SESSION_OUT = 0xC76F7574;

constexpr int32_t SESSION_TIMEOUT = 450;
constexpr int32_t SESSION_KEEPALIVE = 100;

extern const TRANSPORT sessiontransport;

int32_t SESSION_enumservices(int32_t (*callback)(const SESSIONID* id, const char* name, int32_t first,
                                                 int32_t second),
                             int32_t x, int32_t y, int32_t n);
int32_t SESSION_open(SESSION* session, const SESSIONID* gameid, const SESSIONID* providerid, const char* name,
                     const char* companion);
int32_t SESSION_close(SESSION* session);
void SESSION_closeall();
int32_t SESSION_enumsessions(SESSION* session, SESSIONDESCFUNC callback, int32_t ticks);
int32_t SESSION_host(SESSION* session, SESSIONRECORD* record, const char* password, SESSIONJOINFUNC callback);
int32_t SESSION_join(SESSION* session, const uint8_t* host, const char* password);
int32_t SESSION_listplayers(SESSION* session, const uint8_t* address, SESSIONPLAYERFUNC callback);
int32_t SESSION_removeplayer(SESSION* session, const uint8_t* address);
int32_t SESSION_stopadvertising(SESSION* session, int32_t forget);
int32_t SESSION_readvertise(SESSION* session);
int32_t SESSION_leave(SESSION* session);
int32_t SESSION_sameaddress(SESSION* session, const uint8_t* a, const uint8_t* b);
int32_t SESSION_setopencallback(SESSION* session, SESSIONOPENFUNC callback);
int32_t SESSION_openpacketconnection(PKTCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize,
                                     int32_t windowbits);

// The game id as a service name (42 characters and a NUL).
char* SESSION_idstring(const SESSIONID* id, char* text);
int32_t SESSION_sameid(const SESSIONID* a, const SESSIONID* b);
void SESSION_setdeadline(uint32_t ticks);
int32_t SESSION_deadlinepassed();
int32_t SESSION_countbits(uint32_t mask);
// The keep-alive timer callback and one session's share of it.
void SESSION_timer();
void SESSION_keepalive(SESSION* session);
// Fetch and dispatch every waiting message (the timer does this while no connection is up).
void SESSION_poll(SESSION* session);
// The id the next request will carry.
uint32_t SESSION_nextrequestid();

// The module back to its state before the first open (tests; nothing may be open).
void SESSION_reset();

} // namespace kova
