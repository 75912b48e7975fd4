// Library start-up, the fatal-error path, the exit list and the exit hook.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/cpu.h"

namespace kova {

// Where the failing check sits: a module path such as "cmn\\memman" and a line.
extern const char* abortfile;
extern int abortline;

// The exit hook; its default dsiexit ends the program through the normal exit,
// which runs the exit list.
extern void (*qzkexit)();
void dsiexit();

extern int debugextender;
extern void* libsavetext;

[[noreturn]] void abortmessage(const char* format, ...);
[[noreturn]] void assertmessage(const char* format, ...);
[[noreturn]] void vabortmessage(const char* format, va_list args);
void abortoverride(const char* text);

// A library check fails: record where, then abort. The module names the
// library source the check belongs to.
#define LIBFAIL(module, ...) (abortfile = (module), abortline = __LINE__, assertmessage(__VA_ARGS__))

// The text of the last abort (as printed, without the location line); kept so
// that a replacement exit hook can report it.
const char* abortlasttext();
// Forget an abort that a replacement exit hook survived (tests).
void abortreset();
// All the module's state back as the program starts, but the exit list
// (with its registration, it lasts the whole process).
void initreset();

void restoregraphics();

// The exit list: up to 32 functions, run once each in reverse order of
// registration at program exit.
int addexit(void (*function)());
void runexitlist();

int checkextendera(int abortflag);
int checkextender();
int checkextenderz();

// The palette the default start-up loads (256 colours, 8 bits a channel).
extern const uint8_t* const defaultpalette;

void qzkinit();

// The DOS critical-error handler: the user function's result is the action
// (0 ignore, 1 retry, 2 terminate, 3 fail).
void criterr(int (*function)());
void restorecriterr();
int nullfunction();

FARPTR getvect(int vector);
void setvect(int vector, INTHANDLER offset, uint16_t selector);

} // namespace kova
