// The keyboard and its controller (8042): scan codes of set 1 behind port
// 60h, the status register 64h, system control port B (61h), and IRQ1 for
// every byte the keyboard sends. Behind INT 9 stands the BIOS's own keyboard
// handler, which fills the BIOS key buffer that the keyboard service (INT 16h)
// reads, with the shift flags at 417h.
//
// Bytes come from the SDL window (platform/input.h), from a script, or from a
// test calling keyboard_press. Each byte is one interrupt: the handler reads
// it from port 60h. Sources may run on any thread.
#pragma once
#include <cstdint>

namespace kova {

// Plug the keyboard in: its ports and the BIOS handler on INT 9 (again after
// platform_resetcpu; otherwise a second call does nothing).
void keyboard_attach();
// Power-on state: nothing waiting, LEDs off, BIOS buffer and flags cleared;
// no bytes are taken until the next keyboard_attach.
void keyboard_reset();
// 1 while the ports are connected.
int keyboard_attached();

// The keyboard sends a byte: it waits in the controller and IRQ1 is raised
// (or posted to the interrupt thread). The keyboard holds at most 16 bytes
// that nobody read; more are lost, as on the real keyboard.
void keyboard_sendbyte(uint8_t byte);
// Make or break of a key: scan code 01h-7Fh; extended keys send E0h first.
void keyboard_press(int scan, int extended = 0);
void keyboard_release(int scan, int extended = 0);
// Press and release.
void keyboard_tap(int scan, int extended = 0);
// Bytes sent but not yet read from port 60h.
int keyboard_waiting();
// The last LED byte written after an EDh command (bit 0 Scroll, 1 Num, 2 Caps).
int keyboard_leds();

// What a key types on the US layout, as the BIOS translates it: scan codes
// 01h-39h without and with Shift; 0 when it types nothing.
char keyboard_char(int scan, int shift);

// The BIOS keyboard service, INT 16h. zf is the zero flag on return.
struct KBDREGS {
    uint16_t ax;
    uint16_t zf;
};
void keyboard_int16(KBDREGS& r);

} // namespace kova
