// What the hosts, the sweeps and the benchmarks start a machine with.
#pragma once

namespace kova {

// A new machine in a process that ran one before (the match host's next
// match, each benchmark): the library's row and font tables, the graphics
// mode and the services' files lived in the old machine's memory, so
// nothing may keep pointing there.
void HOSTMACHINE_forget();

// The engine's headless host as the sweeps play it: aborts throw, and the
// formation tables are the disc's.
void HOSTMACHINE_engine();

} // namespace kova
