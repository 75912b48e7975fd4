// The keyboard: the library's IRQ1 handler with its key-state table and key
// ring, the chain of key sources (keyfunc, normkey, the key substitution
// testkey) and handlers bound to keys (interpretkey).
//
// Key codes: a character below 80h in the low byte, or an extended code
// (scan-like number << 8, low byte 0). 0 means no key.
#pragma once
#include <atomic>
#include <cstdint>

namespace kova {

using KEYSOURCE = int32_t (*)(int32_t request);
using KEYSUBFUNC = int32_t (*)();
using KEYHANDLER = void (*)();

// The key state (KEYSTATE): held keys, the key ring and its indexes, the last
// byte and the lock flags. Written by the interrupt, read by the program (and
// the other way round for typeahead, getkeyidx and debugexit).
extern std::atomic<uint8_t> kstate[128];
extern std::atomic<uint32_t> keybuffer[16];
extern std::atomic<int32_t> putkeyidx;
extern std::atomic<int32_t> getkeyidx;
extern std::atomic<int32_t> typeahead;
extern std::atomic<uint8_t> rawkeycode;
extern std::atomic<uint8_t> extendedkey;
extern std::atomic<int32_t> capslockflag;
extern std::atomic<uint8_t> numlockflag;
extern std::atomic<int32_t> debugexit;
extern KEYSOURCE keyfunc;

// Translation tables for scan codes 00h-5Ah: a byte below 80h is a
// character, 80h-8Fh the extended code v << 8, 90h-FFh (v & 7Fh) << 8, 0 none.
constexpr int KEYTABLESIZE = 91;
extern const uint8_t normcode[KEYTABLESIZE];
extern const uint8_t shiftcode[KEYTABLESIZE];
extern const uint8_t capscode[KEYTABLESIZE];
extern const uint8_t ctrlcode[KEYTABLESIZE];
extern const uint8_t altcode[KEYTABLESIZE];
int32_t keytablecode(uint8_t v);

// Key handlers: numbers n >= 1 select keysubfuncs[n - 1].
extern uint8_t normkeysubs[128];
extern uint8_t extkeysubs[133];
extern KEYHANDLER keysubfuncs[64];

void initkey();
void restorekey();
void keyint();
// The library's own BIOS keyboard service handler (kept, never installed).
struct KBDREGS;
void gkeyint(KBDREGS& r);
int keystate(int scan);
int32_t statekeyfunc(int32_t request);
int32_t intkeyfunc(int32_t request);
int32_t normkey();
int32_t nextkey();
int32_t testkey();
void keysub(KEYSUBFUNC function);
KEYSUBFUNC currentkeysub();
int32_t inkey();
void purgekey();
int32_t keyticks();
int32_t waitkey(uint32_t ticks);
int32_t shiftstate();
int32_t numlockset();
int32_t numlockclear();
int32_t normkeyi();
int32_t interpretkey(int32_t key);
void interpretsub(int32_t key, KEYHANDLER handler);
void interpretclear(int32_t key);

// Key sources that also turn the joystick and the mouse into cursor keys.
int32_t joycos();
int32_t joycosi();
int32_t mousecosi();

// Forget the handler, its tables and the key ring, as before start-up (tests).
void keyreset();

} // namespace kova
