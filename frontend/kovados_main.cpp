// The game program. DOS starts it from the game directory on drive C:; the
// machine stand-in is set up first (memory, devices, interrupts), then the
// game's own entry runs and ends the program through its exit hook.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/shell.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/linmem.h"
#include "platform/soundcard.h"
#include "platform/video.h"

namespace {

// The machine's threads end before the program's statics go.
void kovadosstop()
{
    kova::inputscript_stop();
    kova::soundcard_stop();
    kova::platform_stopinterrupts();
}

} // namespace

int main(int argc, char** argv)
{
    kova::video_framecount(); // the video card exists before any thread looks at it
    kova::input_attach();
    kova::soundcard_attach();
    kova::platform_startinterrupts();
    kova::soundcard_start();
    std::atexit(kovadosstop);
    kova::SHELL_installhooks();
    kova::SHELL_main(argc, argv);
}
