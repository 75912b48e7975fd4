// The installer program. DOS starts it as "<disc drive>:\INSTALL.EXE" with
// the disc's root current; a DOS path given as the first argument stands
// for the program's own path instead (a start from an installed directory,
// the disc still current). KOVA_TEXTREPORT=FILE: the text drawers' counters
// written at exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/install.h"
#include "install/instcrawl.h"
#include "lib/gfx/font/text.h"
#include "platform/cdrom.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/input.h"
#include "platform/shutdown.h"
#include "platform/soundcard.h"
#include "platform/video.h"

int main(int argc, char** argv)
{
    // The machine's threads end before the program's statics go, however it ends.
    kova::platform_guardexit();
    kova::textcheckatexit();
    int disc = kova::cdrom_drive();
    if (disc < 0)
        disc = 3;
    char program[1024];
    if (argc > 1)
        std::snprintf(program, sizeof program, "%s", argv[1]);
    else
        std::snprintf(program, sizeof program, "%c:\\INSTALL.EXE", 'A' + disc);
    kova::dos_setdrive(disc);
    kova::dos_chdir("\\");
    kova::video_framecount(); // the video card exists before any thread looks at it
    kova::input_attach();
    kova::soundcard_attach();
    kova::platform_startinterrupts();
    kova::soundcard_start();
    kova::INSTCRAWL_setup();
    char* dosargv[] = {program, nullptr};
    return kova::INSTALL_main(1, dosargv);
}
