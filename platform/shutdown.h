// The end of the program, however it comes: every thread the machine started
// (the input script's player, the sound card's pump, the serial wires' pump,
// the interrupt thread, the window's thread) is ended and joined before the
// program's statics go, and a signal ends the program as cleanly.
//
// A program calls platform_guardexit first thing in main. Then:
// - std::exit from the main thread (a quit through the exit list, a fatal
//   abort) stops the threads after the exit list has run;
// - std::exit from one of the machine's own threads (an abort inside an
//   interrupt handler) stops the others and ends the process with that
//   status at once: the main program is still running, and the exit list and
//   the statics must not be taken away under it. The display's library, which
//   would call exit on the window's thread when its display goes, ends the
//   program by platform_leavefromthread instead (status 1), so that it never
//   runs the exit handlers beside a main thread already leaving;
// - SIGTERM, SIGINT and SIGHUP (and SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM,
//   which also end a program by default) end it by its ordinary way out: at
//   the main thread's next waiting point (a wait, an idle pass, a picture
//   shown) with the interrupt flag free, the program's own leave step runs
//   and then the exit list, as a quit does; the signal then ends the process
//   (status 128 + signal to a shell). When the main thread does not get
//   there within PLATFORM_LEAVEBOUND seconds, the threads are stopped, the
//   forced-end steps run and the signal ends the program at once. Files are written whole or not at all (temp and
//   rename), so nothing is left torn.
#pragma once

namespace kova {

constexpr int PLATFORM_LEAVEBOUND = 3; // seconds

// The bound in milliseconds (tests; a negative value: the default).
void platform_setleavebound(int milliseconds);

void platform_guardexit();
// The program's steps of its ordinary way out that come before its exit list
// (files it writes when it quits), run on the main thread when a signal ends
// it (null: none).
void platform_setsignalleave(void (*leave)());
// A step that must be taken however a caught signal ends the program, even
// when its ordinary way out does not come in time (a temporary directory to
// remove); run on the signal's own thread then. At most a few.
void platform_atforcedend(void (*step)());
// A waiting point of the main thread: when a signal asked the program to end,
// it leaves from here (never returns then). The platform's waits call it.
void platform_signalpoint();
// The ordinary way out has begun (the exit hook, the exit list): a signal's
// leave does not start another.
void platform_markexiting();
// End and join every thread the machine started (any number of times, from
// any thread; a thread that calls it for itself is let go, not joined).
void platform_stopthreads();
// 1 on the program's main thread (or when no program guards its exit: tests).
int platform_onmainthread();
// The program ends from a thread other than the main one: the machine's
// other threads are stopped and the process ends with the status now.
[[noreturn]] void platform_leavefromthread(int status);
// Unguarded, as before platform_guardexit (tests).
void shutdown_reset();

} // namespace kova
