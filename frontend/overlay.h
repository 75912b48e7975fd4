// Overlays: dialogs drawn over the current front-end screen, which park the
// screen's display list and buttons and leave the screen as they found it:
// the saved-game slot picker (also for custom-team slots), the Enhanced Play
// Modes, the network chat, the message pop-up of a connecting link, and the
// yes/no question. Only one is open at a time.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t OVERLAY_SLOTS = 10;
constexpr int32_t OVERLAY_MODEROWS = 13;

struct SAVESLOT {
    char name[40]; // at most 19 characters used
    int32_t kind; // 0 empty, 1 season, 2 tournament, 3 play-off, 4 named here or a custom team
    int32_t enabled;
    int32_t damaged; // kind 0: the slot's file was refused as damaged
};
// The slot lists' word for a damaged file.
constexpr int32_t OVERLAY_TEXTDAMAGED = 317;

extern int32_t OVERLAY_open_flag;
extern int32_t OVERLAY_popupshown;
extern int32_t OVERLAY_modesunlocked;
extern SAVESLOT OVERLAY_slots[OVERLAY_SLOTS];
extern SAVESLOT OVERLAY_slotcopy[OVERLAY_SLOTS];
extern int32_t OVERLAY_modes[OVERLAY_MODEROWS];

void OVERLAY_open();
void OVERLAY_close();
int32_t OVERLAY_savedgamepicker(char* name, int32_t mode, int32_t filter);
void OVERLAY_enhancedmodes();
void OVERLAY_applymodes();
void OVERLAY_netchat();
void OVERLAY_popup(const char* text);
void OVERLAY_animate();
void OVERLAY_closeifopen();
void OVERLAY_closepopup();
int32_t OVERLAY_ask(const char* text, int32_t first, int32_t second);
// A question or notice of a language text, named by the text's number
// (FE_screentext) while it is up, for the crawler to tell the boxes apart.
int32_t OVERLAY_asktext(int32_t text, int32_t first, int32_t second);
// The same through another asker (a hook table's), showing the words given
// (a name or a number with the text; the text alone when null).
int32_t OVERLAY_askwith(int32_t (*ask)(const char* text, int32_t first, int32_t second), int32_t text,
                        const char* shown, int32_t first, int32_t second);
void OVERLAY_setaskcallback(int32_t (*function)());
void OVERLAY_drawcursor(int32_t x, int32_t y, const char* text, int32_t position);

// The title and choice texts of the Enhanced Play Modes.
const char* OVERLAY_modetitle(int32_t row);
int32_t OVERLAY_modechoices(int32_t row);
const char* OVERLAY_modechoice(int32_t row, int32_t choice);
// The slots of the picker filled for a mode (0, 1 save or load, 2 custom
// teams) and enabled for a filter.
void OVERLAY_fillslots(int32_t mode);
void OVERLAY_enableslots(int32_t mode, int32_t filter);
// Every flag, slot and mode choice forgotten (tests).
void OVERLAY_reset();

} // namespace kova
