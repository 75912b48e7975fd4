// The four serial ports (8250/16550 UARTs behind COM1-COM4 at 3F8h, 2F8h, 3E8h
// and 2E8h, on interrupt lines 4, 3, 4, 3) and what their cables lead to:
// another port of this machine, a TCP connection or a pseudo-terminal (a
// "null-modem cable" to another process or machine), or a Hayes-style modem
// whose "telephone numbers" are host:port and which answers calls on a TCP port.
//
// Settings (environment), read by serial_attach: KOVA_COM1 ... KOVA_COM4 name a
// port's wire: "listen:PORT" or "listen:HOST:PORT" (wait for the other end to
// connect), "connect:HOST:PORT", "pty" (a new pseudo-terminal; its name is
// printed on stderr), "tty:PATH" (an existing terminal such as the other side
// of a pty), "modem" (the emulated modem), or "none". KOVA_MODEM_PORT is the
// TCP port on which the modem answers (default 7523); KOVA_MODEM_HOST the
// address it listens on (default 127.0.0.1).
//
// The UART: divisor latch, interrupt enable (received data, transmitter
// empty, line status, modem status), interrupt identification with the 16550's
// FIFO bits, FIFO control, line and modem control, line status and modem
// status. A byte written to the transmit register is on the wire at once, so
// the transmitter is empty again at once. Received bytes wait in the UART
// without limit (the wire never overruns; tests inject overruns).
//
// Interrupts: the pump moves bytes between the wires and the UARTs and raises
// the port's line while the UART has an interrupt pending and OUT2 is set. A
// pump thread runs it in real time once a wire from the settings is plugged
// or serial_startpump is called; tests call serial_pump by hand instead.
#pragma once
#include <cstdint>
#include <string>

namespace kova {

// Connect the ports to the port space (again after platform_resetcpu) and,
// the first time, plug the wires the settings name.
void serial_attach();
// Unplug every wire, stop the pump, put the UARTs in their power-on state.
void serial_reset();

// Plug a wire into port 0-3 (the setting's forms above); false when it cannot.
bool serial_plug(int port, const char* wire);
// A null-modem cable between two ports of this machine.
void serial_pair(int a, int b);
// 1 while the wire has another end (connected socket, open terminal, pair).
int serial_wireup(int port);
// The pseudo-terminal's name for "pty" wires.
std::string serial_ptyname(int port);

void serial_pump();
void serial_startpump();
void serial_stoppump();

// Faults on the bytes a port sends, per 10,000 bytes: lost, repeated,
// swapped with the next byte, and corrupted (one bit pattern XORed in).
struct SERIALFAULTS {
    int drop = 0, repeat = 0, reorder = 0, corrupt = 0;
    uint32_t seed = 1;
};
void serial_setfaults(int port, const SERIALFAULTS& faults);
// The next byte the port receives comes with an overrun: the byte before it was lost.
void serial_injectoverrun(int port);
// Bytes the port has sent over its life (tests).
uint64_t serial_sentcount(int port);
// The modem's settings: guard time of the escape in milliseconds (S12 sets it too).
void serial_modemguard(int port, int milliseconds);
// The TCP port on which the modem of a port answers calls (0: none).
int serial_modemport(int port);
// The TCP port a "listen:" wire listens on (0: none).
int serial_listenport(int port);

} // namespace kova
