// Where the player's hands come from: the SDL window (keyboard, mouse and
// game controllers) and scripts of timed events for tests and headless runs.
//
// A script is text, one event a line ('#' starts a comment):
//   <time> key <name> [down|up]     a key; without down/up pressed and released
//   <time> type <text>              the rest of the line, key by key (US layout)
//   <time> mouse <dx> <dy>          mouse motion in mickeys
//   <time> button <0-2> down|up     mouse button (left, right, middle)
//   <time> stick <0-1> in|out       a joystick plugged into the game port
//   <time> axis <0-3> <counts>      a game-port axis, in timer counts
//   <time> joybutton <0-3> down|up  a joystick button
//   <time> pad <1-4> <buttons>      a scripted four-button pad plugged into
//                                   the pad library's slot (0 buttons: out)
//   <time> padbuttons <1-4> <word>  its buttons held (bit n: button n)
//   <time> padx|pady <1-4> <value>  its axis 0 or 1, 0-1000 (high: right, up)
//   <time> capture <file>           the shown frame as a PNG
//   <time> point <code>             the mouse onto the button that returns the
//                                   code (the program answers where: tests)
// <time> is milliseconds from the start of the script, or +n after the
// previous event; played in real time, an event played late puts the times
// after it back by as much, so the gaps between events hold; a mouse
// button's change waits (3 s at most) until the program has read the change
// before it, so that no click falls between two of its reads. Key names:
// a-z, 0-9, f1-f12, esc, enter, space, tab,
// backspace, minus, equals, lbracket, rbracket, semicolon, quote, grave,
// backslash, comma, period, slash, lshift, rshift, ctrl, alt, caps, numlock,
// scroll, kpstar, kpminus, kpplus, kp0-kp9, kpdot, the extended up, down,
// left, right, home, end, pgup, pgdn, ins, del, rctrl, ralt, kpenter, and
// raw scan codes as 1c or e0:48 (hexadecimal).
//
// The environment variable KOVA_INPUT names a script file that input_attach
// plays in real time.
#pragma once
#include <cstdint>
#include <string>

namespace kova {

// Connect keyboard controller, game port and mouse driver, take the SDL
// window's events, and start the KOVA_INPUT script. Idempotent.
void input_attach();
// As at start-up: no script, not attached (tests).
void input_reset();

// Scripts. Loading replaces any script not yet played and restarts the
// script clock at 0. Returns 1, or 0 with a message naming the line.
int inputscript_load(const std::string& text, std::string* error);
int inputscript_loadfile(const char* path, std::string* error);
// Play every event due within the next ms milliseconds of script time (tests
// and virtual clocks: nothing runs by itself). The devices' interrupts are
// delivered before either returns, so the program sees the input at this
// time on every run.
void inputscript_advance(uint32_t ms);
// Play every event due up to the script time ms (a clock of the program's
// own, such as its timer ticks, so that runs repeat); earlier times do nothing.
void inputscript_advanceto(uint32_t ms);
// The mouse motion in mickeys that puts the pointer on the button with the
// return code, or 0 when there is none (tests: scripts click by code).
void input_setpointquery(int (*query)(int code, int* dx, int* dy));
// Whether an await's click may press the button pointed at again (for a
// click the program missed); without it, while the point query finds it.
void input_setpressquery(int (*query)(int code));
// How often an await presses its keys in real time (2000 ms; tests).
void inputscript_setpressevery(int ms);
uint32_t inputscript_time();
// Events not yet played.
int inputscript_pending();
// Play in real time on a thread of its own until the script ends or stops.
void inputscript_start();
void inputscript_stop();

// The scan code of a key name (see above); bit 8 set for E0h keys; -1 when
// unknown.
int input_keyscan(const std::string& name);
// Scan code (bit 8: E0h key) and shift for a character of US text; -1 when no
// key types it.
int input_charscan(char c, int* shift);

} // namespace kova
