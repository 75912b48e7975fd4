// The end of the program, however it comes: every thread the machine started
// (the input script's player, the sound card's pump, the serial wires' pump,
// the interrupt thread, the window's thread) is ended and joined before the
// program's statics go, and a signal ends the program as cleanly.
//
// A program calls platform_guardexit first thing in main. Then:
// - std::exit from the main thread (a quit through the exit list, a fatal
//   abort) stops the threads after the exit list has run;
// - std::exit from one of the machine's own threads (an abort inside an
//   interrupt handler, the display's library ending the program when its
//   display goes) stops the others and ends the process with that status at
//   once: the main program is still running, and the exit list and the
//   statics must not be taken away under it;
// - SIGTERM, SIGINT and SIGHUP stop the threads, close the window, and end
//   the program by the signal (status 128 + signal to a shell). Files are
//   written whole or not at all (temp and rename), so nothing is left torn.
#pragma once

namespace kova {

void platform_guardexit();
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
