// The message link between up to eight machines in a star around the master
// (machine 0): per-tick controller input, commands, input frames that hold
// every machine's input for one tick, control messages and data blocks; and
// the machines and connections beneath them (direct cable, modem, network).
// Without a connection everything loops back on the one machine.
#pragma once
#include <atomic>
#include <cstdint>

#include "lib/sys/queue.h"
#include "link/modem.h"
#include "link/session.h"
#include "services/sfxcode.h"

namespace kova {

// Calls into the layers above (music, effects, the front end's pop-up). Each
// defaults to doing nothing until those layers fill it at start-up.
struct LINKHOOKS {
    void (*AUDIO_fadeoutmusic)(int32_t ticks);
    void (*AUDIO_fadeinmusic)(int32_t ticks);
    int32_t (*AUDIO_playsfx)(SFX effect);
    void (*OVERLAY_popup)(const char* text);
    void (*OVERLAY_animate)();
    void (*OVERLAY_closeifopen)();
};
extern LINKHOOKS linkhooks;
void LINK_resethooks();
// Forgets the link (machines, pools, queues, flags and settings) without
// closing it, as the program finds it at start-up.
void LINK_reset();
// On the master, a command arriving on machine `sender`'s connection is
// relayed only when this says 1 (no filter: every command is).
extern int32_t (*LINK_commandfilter)(int32_t sender, uint32_t command);

constexpr int32_t LINK_MACHINES = 8;
constexpr int32_t LINK_MESSAGESIZE = 44;
constexpr int32_t LINK_BLOCKSIZE = 1024;

// Message kinds and control sub-kinds.
constexpr int32_t INPUTFRAME = 3; // the kind of a message holding every machine's input for one tick
constexpr int32_t LINK_INPUT = 1, LINK_COMMAND = 2, LINK_FRAME = INPUTFRAME, LINK_CONTROL = 4, LINK_BLOCKMASTER = 5,
                  LINK_BLOCKALL = 6;
constexpr int32_t LINK_IDENTITY = 1, LINK_READY = 2, LINK_SYNC = 3;

// Link kinds and status bits.
constexpr int32_t LINK_SERIAL = 0, LINK_MODEM = 1, LINK_NETWORK = 2;
constexpr int32_t LINK_ABORT = 4, LINK_ALTF10 = 8, LINK_LOST = 32;

// A message as it goes on the wire: header (sender id, kind, part), value,
// 40 bytes of payload, the master's machine mask.
using LINKMESSAGE = uint8_t[LINK_MESSAGESIZE];

// A queued message and the machines still to send it to.
struct LINKELEM {
    QELEM link;
    LINKMESSAGE message;
    uint16_t destmask;
};

// A block being received or waiting to be read.
struct LINKBLOCK {
    QELEM link;
    int32_t sender;
    int32_t toall;
    int32_t part;
    int32_t length;
    uint32_t crc;
    int32_t readpos;
    int32_t writepos;
    uint8_t data[LINK_BLOCKSIZE];
};

struct MACHINE {
    QELEM link;
    MODEMCONN modem; // a cable or modem peer
    SESSIONCONN session; // a network peer
    PKTCONN* conn; // whichever of the two is in use
    int32_t id;
    std::atomic<int32_t> ready;
    std::atomic<int32_t> sync;
    NETPLAYER player;
    QUEUE input;
    uint8_t framecounter;
    LINKBLOCK* block;
};

struct LINKSETTINGS {
    char number[41];
    int32_t port;
    int32_t baud;
    int32_t irqmask;
    int32_t tone;
    int32_t entry;
    char initstring[41];
    char prefix[41];
};
extern LINKSETTINGS linksettings;

// 3.107: messages, frames and blocks.
int32_t LINK_sendinput(const uint8_t* input);
int32_t LINK_sendpackedinput(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);
int32_t LINK_sendcommand(uint32_t command);
int32_t LINK_receive(uint8_t* buffer);
int32_t LINK_sendblock(int32_t toall, const void* data, int32_t length);
// The buffer holds LINK_BLOCKSIZE bytes.
void* LINK_receiveblock(int32_t toall, void* buffer);
// The length of the block LINK_receiveblock took last.
int32_t LINK_lastblocklength();
int32_t LINK_sync();
int32_t LINK_isbacklogged();
int32_t LINK_sendcontrol(int32_t subkind, uint32_t value);
void LINK_flush();
void LINK_timertick();

// 3.108: machines and connections.
int32_t LINK_init();
void LINK_shutdown();
int32_t LINK_open();
int32_t LINK_call();
int32_t LINK_answer();
int32_t LINK_connect();
void LINK_disconnect();
int32_t LINK_getkind();
void LINK_setkind(int32_t kind);
int32_t LINK_setcalling(int32_t flag);
int32_t LINK_ismaster();
int32_t LINK_getmasterid();
int32_t LINK_getownid();
int32_t LINK_getactivemask();
int32_t LINK_getmachinecount();
int32_t LINK_isconnected();
int32_t LINK_isopen();
int32_t LINK_getstatus();
void LINK_setinmatch(int32_t flag);
MACHINE* LINK_addsessionconn(SESSION* session, const NETPLAYER* player);
void LINK_openpending();
void LINK_closemachines();
void LINK_updatemasks();
int32_t LINK_onsessionplayer(SESSION* session, const NETPLAYER* player, int32_t index, int32_t unused);
int32_t LINK_connectpoll(PKTCONN* conn);
int32_t LINK_onclosed(PKTCONN* conn);
int32_t LINK_deliver(PKTCONN* conn, const uint8_t* data, int32_t length);

// The connected machines, in id order, with interrupts masked: calls f for each.
void LINK_eachconnected(void (*f)(MACHINE* machine, void* data), void* data);
// Masks and counters (tests and the match session).
uint32_t LINK_getconnectedmask();
int32_t LINK_outstanding();
int32_t LINK_packetsize();

} // namespace kova
