// Test kit: machines a test plays in turn in one process.
#pragma once
#include "lib/sys/init.h"
#include "lib/sys/testabort.h"
#include "platform/cpu.h"
#include "platform/ipx.h"
#include "platform/realmode.h"
#include "platform/serial.h"

namespace kova {

// A machine restarted mid-test: what the last one left on its exit list runs,
// its memory is laid anew, and its processor, real-mode routines, IPX driver
// and serial ports are as at power-on.
inline void TESTKIT_restartmachine()
{
    runexitlist();
    memtestinit();
    platform_resetcpu();
    realmode_reset();
    ipx_reset();
    serial_reset();
}

} // namespace kova
