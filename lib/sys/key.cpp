/*
 * Feeds keys to the program from one of two sources behind keyfunc: the BIOS, or the library's own
 * interrupt handler once initkey has hooked it in. The handler turns scan codes into key codes and
 * puts them in a small ring, which statekeyfunc reads using the INT 16h request numbers. Above
 * that, normkey cuts a code to its character, interpretkey runs a handler bound to it, and testkey
 * asks whichever source keysub selected. The handler shares atomics with the program, while st
 * holds the saved vectors and the program-side state. initkey must run before keystate or the ring
 * show anything, and restorekey switches back to the BIOS.
 */
#include "lib/sys/key.h"

#include <algorithm>

#include "lib/sys/init.h"
#include "lib/sys/joy.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/linmem.h"

namespace kova {

std::atomic<uint8_t> kstate[128];
std::atomic<uint32_t> keybuffer[16];
std::atomic<int32_t> putkeyidx{0};
std::atomic<int32_t> getkeyidx{0};
// Index mask for the ring. At 1 the indexes toggle between 0 and 1, so one key can wait; at 15 all
// 16 slots are used and 15 can wait. It has to be one less than a power of two, since 2 would turn
// index 0 + 1 back into 0.
std::atomic<int32_t> typeahead{1};
std::atomic<uint8_t> rawkeycode{0};
std::atomic<uint8_t> extendedkey{0};
std::atomic<int32_t> capslockflag{0};
std::atomic<uint8_t> numlockflag{0};
std::atomic<int32_t> debugexit{1};
KEYSOURCE keyfunc = intkeyfunc;

uint8_t normkeysubs[128];
uint8_t extkeysubs[133];
KEYHANDLER keysubfuncs[64];

// US layout. Tab gives 8F00h with Shift, Caps Lock or Alt; Ctrl+M gives 3200h.
const uint8_t normcode[KEYTABLESIZE] = {
    0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x09, 0x71, 0x77, 0x65,
    0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D, 0x0D, 0x00, 0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B,
    0x6C, 0x3B, 0x27, 0x60, 0x00, 0x5C, 0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x00, 0x2A, 0x00,
    0x20, 0x00, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
    0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x87, 0x88, 0x00, 0x00,
};
const uint8_t shiftcode[KEYTABLESIZE] = {
    0x00, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x8F, 0x51, 0x57, 0x45,
    0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D, 0x0D, 0x00, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B,
    0x4C, 0x3A, 0x22, 0x7E, 0x00, 0x7C, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
    0x20, 0x00, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
    0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x89, 0x8A, 0x00, 0x00,
};
const uint8_t capscode[KEYTABLESIZE] = {
    0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x8F, 0x51, 0x57, 0x45,
    0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x5B, 0x5D, 0x0D, 0x00, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B,
    0x4C, 0x3B, 0x27, 0x60, 0x00, 0x5C, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x2C, 0x2E, 0x2F, 0x00, 0x00, 0x00,
    0x20, 0x00, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
    0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x89, 0x8A, 0x00, 0x00,
};
const uint8_t ctrlcode[KEYTABLESIZE] = {
    0x00, 0x1B, 0x21, 0x00, 0x23, 0x24, 0x25, 0x1E, 0x26, 0x2A, 0x28, 0x29, 0x1F, 0xB3, 0x7F, 0x09, 0x11, 0x17, 0x05,
    0x12, 0x14, 0x19, 0x15, 0x09, 0x0F, 0x10, 0x1B, 0x1D, 0x0D, 0x00, 0x01, 0x13, 0x04, 0x06, 0x07, 0x08, 0x0A, 0x0B,
    0x0C, 0x3B, 0x2C, 0x60, 0x00, 0x1C, 0x1A, 0x18, 0x03, 0x16, 0x02, 0x0E, 0xB2, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
    0x20, 0x00, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
    0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x8B, 0x8C, 0x00, 0x00,
};
const uint8_t altcode[KEYTABLESIZE] = {
    0x00, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x8F, 0x90, 0x91, 0x92,
    0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x7B, 0x7D, 0x0D, 0x00, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0x3A, 0x22, 0x7E, 0x00, 0x7C, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
    0x20, 0x00, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x80, 0x81, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
    0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x8D, 0x8E, 0x00, 0x00,
};

namespace {

// The cursor-key sources' repeat control.
struct KEYREPEAT {
    int32_t last = 0; // the code last returned
    uint32_t lasttime = 0; // when it was last returned
    uint32_t delay = 0;
    int32_t candidate = 0; // a new code and how often it was seen in a row
    int seen = 0;
};
// The module's state; the reset puts it back as a whole.
struct KEYSTATE {
    bool installed = false;
    // The vectors found by initkey. oldint16 is saved but not written back, because the INT 16h
    // vector is not replaced.
    FARPTR oldint9{nullptr, 0}, oldint16{nullptr, 0}, oldint23{nullptr, 0};
    KEYSUBFUNC keysubfunction = normkeyi;
    // 1 when idle, 0 while a bound handler runs; see interpretkey.
    int32_t interpretnest = 1;
    KEYREPEAT repeat;
};
KEYSTATE st;

// Once a process: the handler that puts the keyboard back at exit stays registered.
bool exitregistered = false;

// Stands in for the DOS Ctrl+C interrupt, so that Ctrl+C does not end the program.
void cntrlcint() { }

// The BIOS shift flag byte: the low four bits are held modifiers, 20h is Num Lock.
uint8_t* biosflags() { return static_cast<uint8_t*>(lin2ptr(0x417)); }

void eoi() { outp(0x20, 0x20); }

// Indexed by direction bits: 1 up, 2 down, 4 right, 8 left. Up and right make 5, which gives
// 4900h; opposite directions together give 0.
constexpr int32_t cursorkeys[16] = {0,      0x4800, 0x5000, 0, 0x4D00, 0x4900, 0x5100, 0,
                                    0x4B00, 0x4700, 0x4F00, 0, 0,      0,      0,      0};

// Turns a polled position into single key presses. A changed code has to be read four times before
// it counts, which filters out a jittering stick; returning to the centre needs four readings as
// well. A code that stays the same is repeated after 70 ticks and then after every 15.
int32_t cursorkey(int32_t input)
{
    // Either button bit (10h or 20h) means Enter and overrides the direction.
    int32_t code = (input & 0x30) ? 0x0D : cursorkeys[input & 0x0F];
    if (code == st.repeat.last) {
        if (code && tickcount(st.repeat.lasttime) >= st.repeat.delay) {
            st.repeat.lasttime = ticks;
            st.repeat.delay = 15;
            return code;
        }
        return 0;
    }
    if (code != st.repeat.candidate) {
        st.repeat.candidate = code;
        st.repeat.seen = 0;
    }
    if (++st.repeat.seen < 4)
        return 0;
    st.repeat.last = code;
    st.repeat.lasttime = ticks;
    // The first repeat waits longer than the later ones, which use 15.
    st.repeat.delay = 70;
    return code;
}

} // namespace

// Examples: 61h stays 61h, 87h becomes 8700h, and BBh loses its top bit to become 3B00h.
int32_t keytablecode(uint8_t v)
{
    if (v < 0x80)
        return v;
    if (v < 0x90)
        return int32_t(v) << 8;
    return int32_t(v & 0x7F) << 8;
}

// Runs once for each byte from the keyboard. It records the key as held or released, then
// translates a press through the table for the current modifiers and appends the code to the ring.
// Alt takes precedence over Ctrl, Ctrl over Shift, and Shift over Caps Lock, so Shift with Caps
// Lock still gives a capital.
void keyint()
{
    // Pulsing bit 7 of port 61h acknowledges the byte to the keyboard; the other bits must keep
    // their values.
    uint8_t b = inp(0x61);
    outp(0x61, uint8_t(b | 0x80));
    outp(0x61, b);
    uint8_t byte = inp(0x60);
    // rawkeycode still holds the previous byte here, so this test has to come before it is
    // overwritten.
    bool extended = rawkeycode == 0xE0;
    extendedkey = extended ? 1 : 0;
    rawkeycode = byte;
    if (byte & 0x80) {
        // E0h and E1h themselves count as releases of 60h and 61h.
        if (!(extended && (byte == 0xAA || byte == 0xB6)))
            kstate[byte & 0x7F] = 0;
        eoi();
        return;
    }
    if (extended && (byte == 0x2A || byte == 0x36)) {
        eoi(); // the shift the keyboard fakes around extended keys
        return;
    }
    // The key is marked before the combinations are tested, so Ctrl, Alt and Del may be pressed in
    // any order.
    kstate[byte] = 1;
    // Acknowledged before the exit and print-screen hooks, so a hook that does not return still
    // leaves the controller ready for the next interrupt.
    eoi();
    if (byte == 0x3A) {
        capslockflag = capslockflag ^ 1;
        outp(0x60, 0xED);
        // Bit 2 of the data byte is the Caps Lock lamp: a flag of 1 sends 4.
        outp(0x60, uint8_t(capslockflag << 2));
        return;
    }
    if (byte == 0x45) {
        // The translation does not look at this flag, so keypad keys give the same codes in both
        // states.
        numlockflag = numlockflag ^ 1;
        return;
    }
    const uint8_t* table;
    if (kstate[0x38]) {
        if (kstate[0x1D] && kstate[0x53] && debugexit) {
            qzkexit();
            return;
        }
        table = altcode;
    } else if (kstate[0x1D]) {
        // Esc itself must be the key being pressed, with Ctrl already down.
        if (byte == 0x01 && debugexit) {
            qzkexit();
            return;
        }
        table = ctrlcode;
    } else if (kstate[0x2A] || kstate[0x36]) {
        if (byte == 0x37 && debugexit) {
            // Cleared by hand, so keystate reports the key as up even while it is held.
            kstate[0x37] = 0;
            if (INTHANDLER h = platform_getvect(5).offset)
                h(); // print screen
        }
        table = shiftcode;
    } else if (capslockflag) {
        table = capscode;
    } else {
        table = normcode;
    }
    // The tables end at 5Ah: keys above give no code.
    if (byte >= KEYTABLESIZE)
        return;
    int32_t code = keytablecode(table[byte]);
    if (code == 0)
        return;
    // A full ring is not detected: the key that catches up with the reader
    // empties it.
    int32_t put = putkeyidx;
    // The code is stored before the index moves, so a reader that sees the new index finds the
    // code in place.
    keybuffer[put & 15] = uint32_t(code);
    putkeyidx = (put + 1) & typeahead & 15;
}

void initkey()
{
    // A second call would save keyint itself as the old vector, and restorekey could then no
    // longer remove it.
    if (st.installed)
        return;
    input_attach(); // the keyboard is on the machine from here on
    st.installed = true;
    for (auto& k : kstate)
        k = 0;
    uint8_t mask = inp(0x21);
    // Timer and keyboard interrupts are masked while the vectors change; the former mask comes
    // back afterwards.
    outp(0x21, uint8_t(mask | 0x03));
    st.oldint9 = platform_getvect(0x09);
    st.oldint16 = platform_getvect(0x16);
    st.oldint23 = platform_getvect(0x23);
    platform_setvect(0x09, {keyint, CODESELECTOR});
    platform_setvect(0x23, {cntrlcint, CODESELECTOR});
    outp(0x21, mask);
    keyfunc = statekeyfunc;
    // The front end installs the handler again after text entry: one exit
    // entry is enough.
    if (!exitregistered) {
        addexit(restorekey);
        exitregistered = true;
    }
}

// Does nothing when the handler is not installed, so the exit entry has no effect after an
// explicit call. The saved vectors in st must still be intact.
void restorekey()
{
    if (!st.installed)
        return;
    st.installed = false;
    uint8_t mask = inp(0x21);
    outp(0x21, uint8_t(mask | 0x03));
    platform_setvect(0x09, st.oldint9);
    platform_setvect(0x23, st.oldint23);
    *biosflags() &= 0xF0; // no modifier may stay stuck
    outp(0x21, mask);
    keyfunc = intkeyfunc;
}

// Codes outside 0-127 read as not held.
int keystate(int scan) { return (scan >= 0 && scan < 128) ? kstate[scan].load() : 0; }

// Answers INT 16h style requests from the ring: 00h and 10h wait for a key and remove it, 01h and
// 11h look without removing, 02h and 12h tell whether a Shift is held. The last gives 1 for either
// Shift, unlike the separate BIOS bits.
int32_t statekeyfunc(int32_t request)
{
    switch (request) {
    case 0x00:
    case 0x10: {
        while (getkeyidx == putkeyidx)
            platform_idle();
        int32_t get = getkeyidx;
        int32_t key = int32_t(keybuffer[get & 15].load());
        getkeyidx = (get + 1) & typeahead & 15;
        return key;
    }
    case 0x01:
    case 0x11:
        if (getkeyidx == putkeyidx)
            return 0;
        return int32_t(keybuffer[getkeyidx & 15].load());
    case 0x02:
    case 0x12:
        return (kstate[0x2A] | kstate[0x36]) & 1;
    default:
        return 0;
    }
}

int32_t intkeyfunc(int32_t request)
{
    // The request number belongs in AH, so 01h is passed as AX = 0100h.
    KBDREGS r{uint16_t(request << 8), 0};
    keyboard_int16(r);
    switch (request) {
    case 0x01:
    case 0x11:
        return r.zf ? 0 : r.ax;
    case 0x02:
    case 0x12:
        return r.ax & 0xFF;
    default:
        return r.ax;
    }
}

// The library's INT 16h service (not installed in this system).
void gkeyint(KBDREGS& r)
{
    int32_t request = r.ax >> 8;
    int32_t v = statekeyfunc(request);
    r.zf = (request == 0x01 || request == 0x11) && v == 0;
    r.ax = uint16_t(v);
}

// Looks before it reads, so an empty source gives 0 instead of waiting. A BIOS code such as 1E41h
// is cut to its character 41h; with a zero low byte, as in 3B00h, the whole code is kept.
int32_t normkey()
{
    if (!keyfunc(0x01))
        return 0;
    int32_t k = keyfunc(0x00);
    return (k & 0xFF) ? (k & 0xFF) : k;
}

// Same code as normkey, but the key stays in the source.
int32_t nextkey()
{
    int32_t k = keyfunc(0x01);
    return (k & 0xFF) ? (k & 0xFF) : k;
}

int32_t testkey() { return st.keysubfunction(); }
void keysub(KEYSUBFUNC function) { st.keysubfunction = function; }
KEYSUBFUNC currentkeysub() { return st.keysubfunction; }

// A key swallowed by its handler comes back as 0, so the wait goes on.
int32_t inkey()
{
    for (;;) {
        if (int32_t k = testkey())
            return k;
        platform_idle();
    }
}

// Reads through normkey and not testkey, so bound handlers do not run for the discarded keys.
void purgekey()
{
    while (normkey())
        ;
}

// The key is tested first and wins when testticks is also ready; 0 means the wait ended without a
// key.
int32_t keyticks()
{
    for (;;) {
        if (int32_t k = testkey())
            return k;
        if (testticks())
            return 0;
        platform_idle();
    }
}

// The unsigned difference survives a wrap of the counter: from FFFFFFF0h to 0Ah is 26 ticks. With
// n = 0 the source is asked once.
int32_t waitkey(uint32_t n)
{
    uint32_t start = gettick();
    for (;;) {
        if (int32_t k = testkey())
            return k;
        if (gettick() - start >= n)
            return 0;
        platform_idle();
    }
}

// Asks the BIOS whatever keyfunc is set to.
int32_t shiftstate() { return intkeyfunc(0x02); }

int32_t numlockset()
{
    *biosflags() |= 0x20;
    return nextkey();
}

int32_t numlockclear()
{
    *biosflags() &= uint8_t(~0x20);
    return nextkey();
}

// The default behind testkey. A result of 0 means either no key or one its handler has taken.
int32_t normkeyi()
{
    int32_t k = normkey();
    return k ? interpretkey(k) : 0;
}

// Runs the handler bound to the key and returns 0, or returns the key when there is none.
// interpretnest drops from 1 to 0 for the outer call; a call from inside a handler reaches -1,
// restores 0 and passes its key through. Every path has to undo the decrement.
int32_t interpretkey(int32_t key)
{
    if (--st.interpretnest != 0) {
        ++st.interpretnest; // a handler is running: keys pass through
        return key;
    }
    // Extended numbers above 84h share the last entry, so 8E00h looks up 84h.
    int n = (key & 0xFF) ? normkeysubs[key & 0x7F] : extkeysubs[std::min((key >> 8) & 0xFF, 0x84)];
    if (n == 0 || !keysubfuncs[n - 1]) {
        ++st.interpretnest;
        return key;
    }
    keysubfuncs[n - 1]();
    ++st.interpretnest;
    return 0;
}

// Binds a key to a handler. One handler uses one slot however many keys it serves, and the key
// tables store slot + 1 so that 0 can mean unbound. With all 64 slots taken the request is
// ignored.
void interpretsub(int32_t key, KEYHANDLER handler)
{
    int slot = -1;
    for (int i = 0; i < 64 && slot < 0; i++)
        if (keysubfuncs[i] == handler)
            slot = i;
    for (int i = 0; i < 64 && slot < 0; i++)
        if (!keysubfuncs[i])
            slot = i;
    if (slot < 0)
        return;
    keysubfuncs[slot] = handler;
    if (key >= 0 && key <= 0x7F)
        normkeysubs[key] = uint8_t(slot + 1);
    else if ((key & 0xFF) == 0 && key > 0 && (key >> 8) <= 0x84)
        extkeysubs[key >> 8] = uint8_t(slot + 1);
}

// Only the key's own entry is cleared; the slot stays, since other keys may still point to it.
void interpretclear(int32_t key)
{
    if (key >= 0 && key <= 0x7F)
        normkeysubs[key] = 0;
    else if ((key & 0xFF) == 0 && key > 0 && (key >> 8) <= 0x84)
        extkeysubs[key >> 8] = 0;
}

int32_t joycos()
{
    if (int32_t k = normkey())
        return k;
    return cursorkey(joystick());
}

// A real key goes first. If its handler takes it, the result is 0 and the stick is not polled in
// this call.
int32_t joycosi()
{
    if (int32_t k = normkey())
        return interpretkey(k);
    return cursorkey(joystick());
}

int32_t mousecosi()
{
    if (int32_t k = normkey())
        return interpretkey(k);
    // The shift moves mouse buttons 1 and 2 to bits 10h and 20h, which cursorkey reads as Enter.
    int32_t input = readmouse() << 4;
    if (!input)
        input = joystick();
    return cursorkey(input);
}

void keyreset()
{
    // Must come before st is cleared, since it needs the saved vectors and the installed flag.
    restorekey();
    for (auto& k : kstate)
        k = 0;
    for (auto& k : keybuffer)
        k = 0;
    putkeyidx = getkeyidx = 0;
    typeahead = 1;
    rawkeycode = 0;
    extendedkey = 0;
    capslockflag = 0;
    numlockflag = 0;
    debugexit = 1;
    keyfunc = intkeyfunc;
    std::fill(std::begin(normkeysubs), std::end(normkeysubs), 0);
    std::fill(std::begin(extkeysubs), std::end(extkeysubs), 0);
    std::fill(std::begin(keysubfuncs), std::end(keysubfuncs), nullptr);
    st = {};
}

} // namespace kova
