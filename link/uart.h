// Interrupt-driven driver for the 8250/16550 serial ports COM1-COM4: a
// 512-byte receive ring and a 512-byte transmit ring per port, and the serial
// transport that puts a packet connection on a direct cable.
#pragma once
#include <atomic>
#include <cstdint>

#include "link/packet.h"
#include "platform/cpu.h"

namespace kova {

constexpr int32_t UARTRING = 512;

struct UARTPORT {
    uint8_t baud, parity, stopbits, wordlength; // the last settings given to uartsetup
    uint16_t vector;
    uint16_t mask; // the line's bit at the interrupt controller
    uint16_t base;
    FARPTR oldhandler;
    int32_t installed;
    INTHANDLER entry;
    // Transmit ring: the interrupt takes at txread, the program adds at txwrite.
    uint8_t* txstart;
    uint8_t* txend;
    uint8_t* txread;
    uint8_t* txwrite;
    std::atomic<int32_t> txcount; // -1: the transmitter is idle
    // Receive ring: the interrupt adds at rxwrite, the program takes at rxread.
    uint8_t* rxstart;
    uint8_t* rxend;
    uint8_t* rxwrite;
    uint8_t* rxread;
    std::atomic<int32_t> rxcount;
    std::atomic<uint32_t> errors; // 1 an overrun, 65,536 a byte that found the ring full
    std::atomic<uint32_t> intcount;
    uint8_t txring[UARTRING];
    uint8_t rxring[UARTRING];
};

extern UARTPORT uartports[4];

void uartsetup(int port, int baud, int parity, int stopbits, int wordlength);
void uartsetirq(int port, int linemask);
int uartdetectirq(int port);
void uartopen(int port);
void uartclose(int port);
void uartexit();
int uartisopen(int port);
int uartfifo(int port);
void uartdtron(int port);
void uartdtroff(int port);
int uartcarrier(int port);
int32_t uartwrite(int port, int32_t count, const void* data);
int32_t uartwritewait(int port, int32_t count, const void* data, uint32_t ticks);
int32_t uartwriteraw(int port, int32_t count, const void* data);
int32_t uarttxroom(int port);
int32_t uarttxcount(int port);
int32_t uartrxcount(int port);
void uartflushtx(int port);
void uartflushrx(int port);
int32_t uartread(int port, int32_t count, void* buffer);
int32_t uartreadexact(int port, int32_t count, void* buffer);
int32_t uartreadwait(int port, int32_t count, void* buffer, uint32_t ticks);
int32_t uartreadblock(int port, int32_t count, void* buffer);
int32_t uartpeek(int port, int32_t count, void* buffer);
uint32_t uartintcount(int port);

// The serial transport's connection record.
struct SERIALCONN {
    PKTCONN pkt;
    int32_t connected;
    int32_t port; // 0-3
    int32_t irqmask; // the line's mask; 0: detect it
    int32_t baud;
    int32_t parity;
    int32_t stopbits;
    int32_t wordlength;
};

extern const TRANSPORT serialtransport;
int32_t openserialconn(SERIALCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize, int32_t windowbits);

// What the modem transport shares with the serial one.
int32_t uartconnectport(SERIALCONN* conn);
int32_t serialwriteroom(PKTCONN* conn);
int32_t serialwaiting(PKTCONN* conn);
int32_t serialread(PKTCONN* conn, void* buffer, int32_t count);
int32_t serialwrite(PKTCONN* conn, const void* data, int32_t count);

// Forgets the ports' settings, as the program starts.
void uartreset();

} // namespace kova
