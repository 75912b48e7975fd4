// The main menu (shell state 0): twelve buttons over the menu picture with
// three animations; it returns the next shell state, loads a saved game and
// asks the quit question itself, goes back to the attract loop after five
// idle minutes, and shows once the notice of a linked match that the other
// machine left.
#pragma once
#include <cstdint>

namespace kova {

// 0 none; 2 after a linked match ended because the other machine left.
extern int32_t MAINMENU_notice;

// Seconds without a chosen button after which the menu returns 12.
constexpr int32_t MAINMENU_IDLESECONDS = 300;

struct MAINMENUBUTTON {
    int32_t text; // language text of the label
    int32_t state; // the shell state it returns
    int32_t highlight, pressed; // shapes of the menu's art
    int32_t centred; // label placement: 0 right, 1 centred (at the top)
};
extern const MAINMENUBUTTON MAINMENU_buttons[12];

int32_t MAINMENU_run();

} // namespace kova
