// Calls of the front-end kit into modules that come later or sit above it
// (the shell's cursor and resume type, the controllers' menu reading, the
// chat of the in-match menu, the saved-game files, the speech cache), each
// with a default that acts as if that module were absent; and the filling of
// the lower layers' hooks with the kit's own routines at start-up.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

struct FEHOOKS {
    // The cursor shape of the front end. Default: none.
    SHAPE* (*SHELL_cursorshape)();
    // A front-end font by its file name ("begoth11"). Default: none (the
    // text is drawn in the font selected before).
    const void* (*SHELL_font)(const char* name);
    // The kind of competition to resume (-1 none). Default: nothing.
    void (*SHELL_setresumetype)(int32_t kind);
    // Detect the controllers; the menu bits of the pads and joysticks.
    // Defaults: nothing, 0.
    void (*CONTROLS_setup)();
    int32_t (*CONTROLS_readmenu)();
    // Let the speech cache load one waiting phrase. Default: nothing.
    void (*SPEECH_preloadsituation)();
    // The chat: reset with a wrap width, take one block (its kind, -1 none),
    // apply one typed key, the last key typed, line n (0-9 the log, 10-11
    // the input) and the input line that holds the typing position.
    // Defaults: an empty chat that never reads a key.
    void (*PAUSE_resetchat)(int32_t width);
    int32_t (*PAUSE_receivechat)();
    void (*PAUSE_typechat)();
    int32_t (*PAUSE_chatlastkey)();
    const char* (*PAUSE_chatline)(int32_t n);
    int32_t (*PAUSE_chatinputline)();
    // A saved competition by slot, whole, as a memory block (null when the
    // slot has none), and its release. Defaults: none, nothing.
    void* (*SAVE_load)(int32_t slot);
    void (*SAVE_close)();
    // 1 when the slot's file was refused as damaged by the last SAVE_load.
    // Default: never.
    int32_t (*SAVE_damaged)(int32_t slot);
    // The link was lost while a front-end wait ran. Default: nothing.
    void (*FE_linklost)();
};

extern FEHOOKS fehooks;
void FE_resethooks();

// The indoor or outdoor choice of the coming match (1 indoor): another name
// of the engine's flag, so that the choice and the match read one variable.
extern int32_t& INOUT_indoor;

// Fill the hooks of the services, the link and the match set-up with the
// kit's routines.
void FE_installhooks();

} // namespace kova
