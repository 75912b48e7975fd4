// The installer's program-wide state, its start from the disc, the default
// destination and the DOS critical-error handler.
#pragma once
#include <cstdint>

#include "services/paths.h"

namespace kova {

// Source directory on the disc, without a trailing backslash ("D:").
extern char cdpath[1024];
// Destination directory, as edited on the destination screen.
extern char destpath[256];
// Current language 0-5 (the row of every text table).
extern int16_t ls;
// Low byte of the last DOS critical error's code; 0 when none.
extern uint16_t critical;
// Selected row of the sound-card list (not a driver id).
extern int16_t soundcard;
// Driver id of the chosen card, and the one detection found.
extern int32_t DDrvType;
extern int32_t ORGDDrvType;
// The 4-button pad flag.
extern uint32_t VyxController;
extern INSTALLOPTIONS InstallOptions;
// Destination drive, A = 0.
extern uint16_t todrive;
// 1 once the installation screens were entered.
extern uint8_t insttype;

// Take the running program's path as the source: argv[0] as
// "<drive>:\...\INSTALL.EXE". 0 when it is not a full path with a drive
// (nothing changes), else 1. The path is cut at its last backslash; one too
// long for the buffer is refused.
int INSTALL_setsource(const char* argv0);
// Default destination and the options of an earlier installation.
void getdefdest();
// DOS INT 24h handler: records the code, answers fail, ignore or abort.
int criterrhandler(unsigned deverror, unsigned errcode, void* devhdr);
// The handler the installer sets: the platform's error, failing the call.
int INSTALL_criterr();
// Back to the state at program start (tests).
void INSTALL_reset();

} // namespace kova

namespace kova {

// The program: the entry checks, start-up, the language and main screens
// and the exit (255 under Windows, 1 after an installation, 0 when left;
// a return without start-up when argv[0] is not a full DOS path).
int INSTALL_main(int argc, char** argv);
void ExitIfInWinShell();
int init_system();
// Do not return: status 0 through the library exit hook, and status 1.
[[noreturn]] void release_system();
[[noreturn]] void release_system_play();
// 12 when a language was chosen, 13 when the user leaves.
int16_t langscreen();
// 13 when the user leaves, 141 when an installation was completed.
int16_t firstscreen();

} // namespace kova
