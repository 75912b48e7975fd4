/*
 * Drives the PC's four serial ports by interrupt and offers them to the packet layer as a
 * transport. Callers and the interrupt handlers meet in the uartports records: writes queue bytes
 * in a transmit ring that service() drains through txbranch(), and rxbranch() fills a receive ring
 * that the read calls empty through take(). Code outside the handlers masks interrupts while it
 * moves ring cursors together with their counts. A port needs its interrupt mask and uartopen()
 * before bytes flow; uartconnectport() does both, and serialconnect() then probes for a modem.
 */
#include "link/uart.h"

#include <memory>
#include <cstring>

#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "link/capture.h"
#include "link/modem.h"
#include "platform/serial.h"

namespace kova {

UARTPORT uartports[4];

namespace {

// Divisors of the chip's 115,200 baud base rate, indexed by the baud setting: index 2 gives
// 115,200 / 96 = 1,200 and index 14 gives 115,200.
constexpr uint16_t DIVISORS[15] = {384, 192, 96, 64, 58, 48, 32, 24, 16, 12, 8, 6, 4, 2, 1};

// Registers, as offsets from the base.
constexpr uint16_t RBR = 0, THR = 0, IER = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6;

// Set while uartexit() is registered, so that opening several ports registers it once.
bool exitadded = false;

// Holds interrupts off until the end of the scope. It restores the saved state instead of
// switching interrupts on, so it can sit inside a section that is already masked.
struct MASKED {
    int saved = irqsave();
    ~MASKED() { irqrestore(saved); }
};

bool valid(int port) { return port >= 0 && port < 4; }

void initial(int port)
{
    static const uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    static const uint16_t vectors[4] = {0x0C, 0x0B, 0x0C, 0x0B};
    static const uint16_t masks[4] = {0x10, 0x08, 0x10, 0x08};
    UARTPORT& u = uartports[port];
    // A nonzero base marks a record that is already set up. Without this test each uart() call
    // would reset the cursors of a port in use.
    if (u.base)
        return;
    u.base = bases[port];
    u.vector = vectors[port];
    u.mask = masks[port];
    u.baud = 2;
    u.parity = 0;
    u.stopbits = 0;
    u.wordlength = 3;
    u.txstart = u.txread = u.txwrite = u.txring;
    u.txend = u.txring + UARTRING;
    u.rxstart = u.rxread = u.rxwrite = u.rxring;
    u.rxend = u.rxring + UARTRING;
    u.txcount = -1;
}

// The way in for calls that touch the hardware: it rejects a bad port and fills in the record on
// first use. An absent chip reads as 0xFF.
UARTPORT* uart(int port)
{
    if (!valid(port))
        return nullptr;
    initial(port);
    // The machine's UARTs answer once they are on the port bus.
    if (inp(uint16_t(uartports[port].base + LSR)) == 0xFF)
        serial_attach();
    return &uartports[port];
}

void txbranch(UARTPORT& u)
{
    // One step for each transmitter interrupt: a positive count sends a byte, zero means the last
    // byte has left and turns to -1 for idle, and a further call while idle lowers RTS. The mask
    // 0x19 keeps DTR, OUT2 and loopback.
    if (u.txcount > 0) {
        uint8_t b = *u.txread++;
        if (u.txread == u.txend)
            u.txread = u.txstart;
        u.txcount--;
        outp(uint16_t(u.base + THR), b);
    } else if (u.txcount == 0) {
        u.txcount = -1;
    } else {
        outp(uint16_t(u.base + MCR), uint8_t(inp(uint16_t(u.base + MCR)) & 0x19));
    }
}

void store(UARTPORT& u, uint8_t b)
{
    // Overflow drops the new byte, not the oldest, so the reader's cursor is never moved from
    // here.
    if (u.rxcount >= UARTRING) {
        u.errors += 65536; // the ring is full: the byte is lost, the ring stays whole
        return;
    }
    *u.rxwrite++ = b;
    if (u.rxwrite == u.rxend)
        u.rxwrite = u.rxstart;
    u.rxcount++;
}

void rxbranch(UARTPORT& u)
{
    uint8_t lsr = inp(uint16_t(u.base + LSR));
    // A break, or a status without a received byte, stores nothing.
    if ((lsr & 0x10) || !(lsr & 1))
        return;
    uint8_t b = inp(uint16_t(u.base + RBR));
    // The overrun bit says that a byte was lost before this one. A 0 takes its place, so the count
    // read still covers the gap.
    if (lsr & 2) {
        u.errors += 1;
        store(u, 0);
    }
    store(u, b);
}

void service(int port)
{
    UARTPORT& u = uartports[port];
    u.intcount++;
    // Serves causes until the chip reports none pending, because the controller reacts to a new
    // edge and a cause left behind would hold the line up. The guard ends the loop if the chip
    // never falls quiet.
    for (int guard = 0; guard < 4096; guard++) {
        uint8_t iir = inp(uint16_t(u.base + IIR));
        if (iir & 1)
            break;
        // Bits 1 and 2 name the cause: 1 transmitter empty, 2 data received, 3 line status, 0
        // modem status. A FIFO timeout reads 0x0C, and (0x0C >> 1) & 3 = 2, so it counts as
        // received data.
        switch ((iir >> 1) & 3) {
        case 1:
            txbranch(u);
            break;
        case 2:
        case 3:
            rxbranch(u);
            break;
        default: {
            uint8_t msr = inp(uint16_t(u.base + MSR));
            // With carrier unchanged, CTS that has just risen resumes sending and DSR that has
            // just risen polls the receiver.
            if (!(msr & 0x08) && (msr & 0x01) && (msr & 0x10))
                txbranch(u);
            else if (!(msr & 0x08) && (msr & 0x02) && (msr & 0x20))
                rxbranch(u);
            else if (msr & 0x80)
                rxbranch(u);
            break;
        }
        }
    }
    // End of interrupt: until the controller gets it, it holds back this line and those of lower
    // priority.
    outp(0x20, 0x20);
}

void uartint0() { service(0); }
void uartint1() { service(1); }
void uartint2() { service(2); }
void uartint3() { service(3); }
// A handler gets no argument, so each port has its own entry to supply its number.
constexpr INTHANDLER ENTRIES[4] = {uartint0, uartint1, uartint2, uartint3};

// Starting the transmitter, masked: the first byte goes at once when the holding register is empty.
void starttx(UARTPORT& u, int32_t n)
{
    // Idle is -1, not a count, so it is replaced: adding 5 to it would give 4 and strand a byte in
    // the ring.
    if (u.txcount == -1)
        u.txcount = n;
    else
        u.txcount += n;
    outp(uint16_t(u.base + MCR), uint8_t(inp(uint16_t(u.base + MCR)) | 2));
    // An idle transmitter raises no interrupt by itself. Sending the first byte here starts the
    // chain in which each emptied register calls for the next byte.
    if ((inp(uint16_t(u.base + LSR)) & 0x20) && u.txcount > 0) {
        uint8_t b = *u.txread++;
        if (u.txread == u.txend)
            u.txread = u.txstart;
        u.txcount--;
        outp(uint16_t(u.base + THR), b);
    }
}

// Copies with wraparound but leaves txcount to starttx(). The caller must have checked the room.
void append(UARTPORT& u, const uint8_t* p, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        *u.txwrite++ = p[i];
        if (u.txwrite == u.txend)
            u.txwrite = u.txstart;
    }
}

int32_t freespace(const UARTPORT& u)
{
    int32_t c = u.txcount;
    return UARTRING - (c > 0 ? c : 0);
}

// Copies up to count bytes through a local cursor, so a peek leaves the ring as it was. A removing
// read returns the negated count if errors were recorded since the last report, then clears them;
// with nothing to copy it returns 0 and the errors wait.
int32_t take(UARTPORT& u, int32_t count, uint8_t* out, bool remove)
{
    MASKED m;
    int32_t n = u.rxcount;
    if (count < n)
        n = count;
    if (n <= 0)
        return 0;
    uint8_t* r = u.rxread;
    for (int32_t i = 0; i < n; i++) {
        out[i] = *r++;
        if (r == u.rxend)
            r = u.rxstart;
    }
    if (!remove)
        return n;
    u.rxread = r;
    u.rxcount -= n;
    if (u.errors) {
        u.errors = 0;
        return -n;
    }
    return n;
}

} // namespace

void uartsetup(int port, int baud, int parity, int stopbits, int wordlength)
{
    UARTPORT* u = uart(port);
    if (!u)
        return;
    if (baud < 0 || baud > 14)
        baud = 2;
    u->baud = uint8_t(baud);
    u->parity = uint8_t(parity & 7);
    u->stopbits = uint8_t(stopbits & 1);
    u->wordlength = uint8_t(wordlength & 3);
    uint16_t b = u->base;
    // Word length sits in bits 0-1, stop bits in bit 2, parity from bit 3: lengths code 3 with
    // parity 3 gives 3 | 0x18 = 0x1B.
    uint8_t lcr = uint8_t(u->wordlength | u->stopbits << 2 | u->parity << 3);
    // Chip interrupts go off first: while bit 7 of LCR is set below, offsets 0 and 1 reach the
    // divisor, not the data and interrupt registers.
    outp(uint16_t(b + IER), 0);
    // DTR and OUT2; on a PC, OUT2 connects the chip to its interrupt line.
    outp(uint16_t(b + MCR), 0x09);
    outp(uint16_t(b + LCR), uint8_t(lcr | 0x80));
    outp(uint16_t(b + 0), uint8_t(DIVISORS[baud] & 0xFF));
    outp(uint16_t(b + 1), uint8_t(DIVISORS[baud] >> 8));
    outp(uint16_t(b + LCR), uint8_t(lcr & 0x1F));
    // These reads clear stale status and data, so that enabling receive and transmit interrupts
    // starts fresh.
    inp(uint16_t(b + LSR));
    inp(uint16_t(b + RBR));
    inp(uint16_t(b + IIR));
    inp(uint16_t(b + MSR));
    outp(uint16_t(b + IER), 0x03);
}

void uartsetirq(int port, int linemask)
{
    UARTPORT* u = uart(port);
    if (!u)
        return;
    u->mask = uint16_t(linemask & 0xFF);
    int high = -1;
    for (int i = 0; i < 8; i++)
        if (linemask & (1 << i))
            high = i;
    if (high >= 0)
        u->vector = uint16_t(8 + high);
}

// Finds the line by toggling the transmitter-empty interrupt and watching the controller's request
// register. Masked interrupts keep the requests visible there instead of being served. The result
// is a mask, 0 if no line followed, and the chip's interrupts are left off.
int uartdetectirq(int port)
{
    UARTPORT* u = uart(port);
    if (!u)
        return 0;
    MASKED m;
    uint16_t b = u->base;
    outp(uint16_t(b + LCR), uint8_t(inp(uint16_t(b + LCR)) & 0x7F));
    outp(uint16_t(b + IER), 0);
    outp(uint16_t(b + MCR), 0x08);
    outp(0x20, 0x0A);
    outp(uint16_t(b + IER), 0x02);
    int lines = inp(0x20) & 0xFC;
    outp(uint16_t(b + IER), 0);
    lines &= ~inp(0x20);
    outp(uint16_t(b + IER), 0x02);
    lines &= inp(0x20);
    inp(uint16_t(b + LSR));
    inp(uint16_t(b + RBR));
    inp(uint16_t(b + IIR));
    inp(uint16_t(b + MSR));
    inp(uint16_t(b + IER));
    outp(uint16_t(b + IER), 0);
    return lines & 0xFC;
}

void uartopen(int port)
{
    UARTPORT* u = uart(port);
    if (!u)
        return;
    uartsetup(port, u->baud, u->parity, u->stopbits, u->wordlength);
    {
        MASKED m;
        u->txread = u->txwrite = u->txstart;
        u->txcount = 0;
        u->rxread = u->rxwrite = u->rxstart;
        u->rxcount = 0;
        u->errors = 0;
    }
    // Opening an open port resets the chip and rings but must not hook again, or oldhandler would
    // become our own entry.
    if (u->installed || !u->mask)
        return;
    int line = 0;
    while (line < 8 && !(u->mask & (1 << line)))
        line++;
    u->entry = ENTRIES[port];
    u->oldhandler = getvect(u->vector);
    setvect(u->vector, u->entry, CODESELECTOR);
    u->installed = 1;
    // Turns the FIFOs on, empties both and sets the receive trigger at 8 bytes.
    outp(uint16_t(u->base + FCR), 0x87);
    outp(0x20, uint8_t(0xC0 | ((line + 7) & 7)));
    // The line is unmasked last, once the vector points at the handler.
    outp(0x21, uint8_t(inp(0x21) & ~u->mask));
    if (!exitadded) {
        exitadded = true;
        addexit(uartexit);
    }
}

void uartclose(int port)
{
    if (!valid(port) || !uartports[port].installed)
        return;
    UARTPORT& u = uartports[port];
    u.installed = 0;
    // Masks the line before giving the vector back, so the old handler does not receive this
    // port's interrupts.
    outp(0x21, uint8_t(inp(0x21) | u.mask));
    setvect(u.vector, u.oldhandler.offset, u.oldhandler.selector);
}

void uartexit()
{
    for (int i = 0; i < 4; i++)
        uartclose(i);
    exitadded = false;
}

int uartisopen(int port) { return valid(port) ? uartports[port].installed : 0; }

int uartfifo(int port)
{
    UARTPORT* u = uart(port);
    if (!u)
        return 0;
    // Writing this also empties both FIFOs, so bytes still inside the chip are lost. Bit 7 of IIR
    // then reads back as set on a chip with FIFOs.
    outp(uint16_t(u->base + FCR), 0x87);
    return (inp(uint16_t(u->base + IIR)) & 0x80) ? 1 : 0;
}

void uartdtron(int port)
{
    if (UARTPORT* u = uart(port)) {
        // The handler also rewrites MCR, so the read and the write must not be split by an
        // interrupt.
        MASKED m;
        outp(uint16_t(u->base + MCR), uint8_t(inp(uint16_t(u->base + MCR)) | 1));
    }
}

void uartdtroff(int port)
{
    if (UARTPORT* u = uart(port)) {
        MASKED m;
        outp(uint16_t(u->base + MCR), uint8_t(inp(uint16_t(u->base + MCR)) & ~1));
    }
}

int uartcarrier(int port)
{
    UARTPORT* u = uart(port);
    if (!u)
        return 0;
    MASKED m;
    return (inp(uint16_t(u->base + MSR)) & 0x80) ? 1 : 0;
}

int32_t uartwrite(int port, int32_t count, const void* data)
{
    UARTPORT* u = uart(port);
    if (!u || count <= 0)
        return 0;
    MASKED m;
    // All or nothing. The room test counts an idle transmitter as empty, never
    // as a ring with one byte more room than it has.
    if (freespace(*u) < count)
        return 0;
    append(*u, static_cast<const uint8_t*>(data), count);
    starttx(*u, count);
    return count;
}

int32_t uartwritewait(int port, int32_t count, const void* data, uint32_t t)
{
    UARTPORT* u = uart(port);
    if (!u)
        return 0;
    uint32_t start = ticks;
    // The unsigned difference stays right when ticks wraps. Interrupts stay enabled here, since
    // they make the room; a count above 512 waits out t and gets 0.
    while (freespace(*u) < count && ticks - start < t)
        platform_idle();
    return uartwrite(port, count, data);
}

int32_t uartwriteraw(int port, int32_t count, const void* data)
{
    UARTPORT* u = uart(port);
    if (!u || count <= 0)
        return 0;
    MASKED m;
    // With 500 bytes waiting, a request for 20 is cut to 12, and the caller learns this from the
    // return value.
    if (count > freespace(*u))
        count = freespace(*u); // never past the bytes still waiting to go
    append(*u, static_cast<const uint8_t*>(data), count);
    starttx(*u, count);
    return count;
}

int32_t uarttxroom(int port) { return valid(port) ? UARTRING - uartports[port].txcount : 0; }
int32_t uarttxcount(int port) { return valid(port) ? uartports[port].txcount.load() : 0; }
int32_t uartrxcount(int port) { return valid(port) ? uartports[port].rxcount.load() : 0; }

void uartflushtx(int port)
{
    if (!valid(port))
        return;
    UARTPORT& u = uartports[port];
    MASKED m;
    // The cursors are null until the port is first set up.
    if (!u.txread)
        return;
    u.txwrite = u.txread;
    u.txcount = -1;
}

void uartflushrx(int port)
{
    if (!valid(port))
        return;
    UARTPORT& u = uartports[port];
    MASKED m;
    if (!u.rxread)
        return;
    // Moves the reader up to the writer, because rxwrite belongs to the interrupt.
    u.rxread = u.rxwrite;
    u.rxcount = 0;
}

int32_t uartread(int port, int32_t count, void* buffer)
{
    return valid(port) && uartports[port].rxread ? take(uartports[port], count, static_cast<uint8_t*>(buffer), true)
                                                 : 0;
}

int32_t uartreadexact(int port, int32_t count, void* buffer)
{
    // Short data returns 0 and stays in the ring for a later call.
    if (!valid(port) || uartports[port].rxcount < count)
        return 0;
    return uartread(port, count, buffer);
}

int32_t uartreadwait(int port, int32_t count, void* buffer, uint32_t t)
{
    if (!valid(port))
        return 0;
    uint32_t start = ticks;
    // On timeout the read below returns whatever has arrived, which may be less than count.
    while (uartports[port].rxcount < count && ticks - start < t)
        platform_idle();
    return uartread(port, count, buffer);
}

int32_t uartreadblock(int port, int32_t count, void* buffer)
{
    if (!valid(port) || count > UARTRING)
        return 0; // more than the ring holds never arrives
    // No time limit: this returns only when enough bytes have come in.
    while (uartports[port].rxcount < count)
        platform_idle();
    return uartread(port, count, buffer);
}

int32_t uartpeek(int port, int32_t count, void* buffer)
{
    return valid(port) && uartports[port].rxread ? take(uartports[port], count, static_cast<uint8_t*>(buffer), false)
                                                 : 0;
}

uint32_t uartintcount(int port) { return valid(port) ? uartports[port].intcount.load() : 0; }

// ---------------------------------------------------------------------------
// The serial transport.

namespace {
// The cast relies on pkt being the first member of SERIALCONN.
SERIALCONN* serialof(PKTCONN* c) { return reinterpret_cast<SERIALCONN*>(c); }

int32_t serialconnect(PKTCONN* c)
{
    SERIALCONN* s = serialof(c);
    if (!uartconnectport(s))
        return 0;
    // uartopen() used the settings stored for the port; this puts in those of the connection.
    uartsetup(s->port, s->baud, s->parity, s->stopbits, s->wordlength);
    uartflushrx(s->port);
    uartflushtx(s->port);
    int echoed = modemcommand(s->port, "AT", 0);
    int answer = modemresponse(s->port, int32_t(timerhz));
    // Something that echoes and answers is a modem, not the other machine.
    if (!echoed || answer < 0)
        s->connected = 1;
    return s->connected;
}

int32_t serialdisconnect(PKTCONN* c)
{
    // Drops only the link's flag. The port stays hooked until uartclose() or uartexit().
    serialof(c)->connected = 0;
    return 1;
}

int32_t serialconnected(PKTCONN* c) { return serialof(c)->connected; }
} // namespace

int32_t uartconnectport(SERIALCONN* s)
{
    s->connected = 0;
    if (!valid(s->port))
        return 0;
    // The detected mask is kept in the record, so a later connect skips the probing.
    if (s->irqmask == 0)
        s->irqmask = uartdetectirq(s->port);
    if (s->irqmask == 0)
        return 0;
    uartsetirq(s->port, s->irqmask);
    uartopen(s->port);
    if (!uartisopen(s->port)) {
        if (pktloglevel >= 1)
            capturelog("InvalidSerialPort", nullptr, nullptr, 0, 1, s->port);
        return 0;
    }
    return 1;
}

int32_t serialwriteroom(PKTCONN* c) { return uarttxroom(serialof(c)->port); }
int32_t serialwaiting(PKTCONN* c) { return uartrxcount(serialof(c)->port); }

int32_t serialread(PKTCONN* c, void* buffer, int32_t count)
{
    int32_t n = uartread(serialof(c)->port, count, buffer);
    // The transport reports plain counts, so -3, three bytes with an error noted, becomes 3.
    return n < 0 ? -n : n;
}

int32_t serialwrite(PKTCONN* c, const void* data, int32_t count) { return uartwrite(serialof(c)->port, count, data); }

const TRANSPORT serialtransport{
    serialconnect, serialdisconnect, serialconnected, serialwriteroom, serialwaiting, serialread, serialwrite, 0, 0, 0};

int32_t openserialconn(SERIALCONN* conn, uint32_t memflags, int32_t crc32, int32_t packetsize, int32_t windowbits)
{
    return openpacketconnection(conn ? &conn->pkt : nullptr, &serialtransport, memflags, crc32, packetsize, windowbits);
}

void uartreset()
{
    // In place: the records hold atomics, which do not copy.
    auto renew = [](auto& x) {
        // Rebuilding zeroes the record, and a zero base makes the next uart() call set it up
        // again. Ports must be closed first, because the saved old handler is wiped too.
        std::destroy_at(&x);
        std::construct_at(&x);
    };
    for (auto& p : uartports)
        renew(p);
    // exitadded stays: it stands for an entry in the exit list, which lasts
    // the whole process.
}

} // namespace kova
