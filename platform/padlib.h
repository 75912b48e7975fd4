// The pad library's far entry. The game loads the pad library's file into
// DOS memory, makes a code descriptor for it and calls its entry with a
// function number in AX. This machine runs no foreign code: the file's entry
// holds a stub (PADLIB_ENTRYCODE) at which the far call runs the pad library
// in-process instead, with the function numbers, arguments and results the
// game relies on.
//
// The pads are the host's game controllers (SDL), up to four in slots 1-4,
// each with ten buttons when the controller has them all: bit 0 left
// shoulder, 1 right shoulder, 2 A, 3 B, 4 X, 5 Y, 6 left trigger, 7 right
// trigger, 8 back, 9 start; a controller missing one of them has only the
// buttons below it. Axis 0 is the left stick's x (high: right), axis 1 its
// y (high: up), 0 to PADLIB_AXISMAX; the d-pad pushes them to their ends.
// Tests (and headless runs) script pads into slots instead; a scripted slot
// is never given to a host controller. KOVA_PADS=0 keeps host controllers
// out.
#pragma once
#include <cstdint>

namespace kova {

// DPMI descriptor services: allocate one (0000h), free (0001h), set the
// base (0007h), the limit (0008h) and the access rights (0009h). False when
// the host refuses (no descriptor left, a selector not allocated, rights
// that are not present or not ring 3).
bool dpmi_allocdescriptor(uint16_t* selector);
bool dpmi_freedescriptor(uint16_t selector);
bool dpmi_setbase(uint16_t selector, uint32_t base);
bool dpmi_setlimit(uint16_t selector, uint32_t limit);
bool dpmi_setrights(uint16_t selector, uint16_t rights);
// The access rights of a selector (as 0009h takes them), 0 when it is not
// valid; the program's own code selector has those of a 32-bit code segment.
uint16_t dpmi_getrights(uint16_t selector);
// Descriptors in use (tests).
int dpmi_descriptorsinuse();

struct FARREGS {
    uint32_t eax, ebx, ecx, edx;
};

// A far call to selector:offset. 1 when code ran there; 0 (registers as
// they were) when the target is not code this machine can run: a selector
// not allocated or not a code segment, an offset past its limit, or code
// that is not a stub.
int platform_farcall(uint16_t selector, uint32_t offset, FARREGS& regs);

// The pad library's entry in its file: an invalid opcode, the tag "KP" and
// a far return.
constexpr uint8_t PADLIB_ENTRYCODE[5] = {0x0F, 0x0B, 'K', 'P', 0xCB};
constexpr int PADLIB_BUTTONS = 10;
constexpr uint16_t PADLIB_AXISMAX = 1000;

// Back to power-on: no descriptors, library not linked, no scripted pads,
// host controllers closed.
void padlib_reset();
// Scripted pads in slots 1-4: plug one in with a button count (0 takes it
// out), press buttons (a word, bit n button n) and move its axes (0-1).
void padlib_scriptpad(int slot, int buttons);
void padlib_scriptbuttons(int slot, uint32_t word);
void padlib_scriptaxis(int slot, int axis, int value);
// Host controllers on or off (default: on unless KOVA_PADS=0).
void padlib_usehost(int on);
// Slots 1-4 that hold a pad now, as the library's connected mask (tests).
uint32_t padlib_connected();

// A controller plugged into the host through SDL's virtual joysticks (tests
// and demonstrations): buttons and axes as SDL's standard controller maps
// them in order (a, b, x, y, back, guide, start, left stick, right stick,
// left shoulder, right shoulder, d-pad up, down, left, right; left x, left
// y, right x, right y, left trigger, right trigger). Returns a handle, or
// -1 when SDL cannot make one.
int padlib_plugvirtual(int buttons, int axes);
void padlib_setvirtualbutton(int handle, int button, int down);
void padlib_setvirtualaxis(int handle, int axis, int value);
void padlib_unplugvirtual(int handle);

} // namespace kova
