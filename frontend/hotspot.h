// The buttons of a front-end screen: one table of 60 hot spots with focus,
// neighbours, hot keys and scrolling lists, driven once a frame by
// FE_runhotspots, which returns the chosen button's code, -1 while nothing
// is chosen, or the code of a global key (-10 F11, -11 F8, -12 F1).
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"

namespace kova {

constexpr int32_t FE_HOTSPOTS = 60;
constexpr int32_t FE_NOHOTSPOT = 60; // the none record; a focus of 60 is none
constexpr int32_t FE_QUITKEY = -10, FE_SOUNDKEY = -11, FE_MODESKEY = -12;

using FECALLBACK = int32_t (*)(int32_t value);

struct FESLIDER {
    int32_t orientation; // 0 vertical, 1 horizontal
    int32_t id; // the thumb is display item id + 200
    SHAPE** uppicture;
    SHAPE** uppressed;
    SHAPE** downpicture;
    SHAPE** downpressed;
    int32_t thumbx, thumby;
    SHAPE** thumb;
    int32_t maximum, minimum; // thumb positions along the bar
    int32_t count, page, value;
    int32_t listx, listy, listwidth, listheight;
    int32_t top;
    int32_t companion; // button that takes the focus when the rows are clicked; -1 none
    FECALLBACK callback;
};

struct HOTSPOT {
    int32_t hitx, hity, width, height;
    int32_t disabled;
    int32_t normalx, normaly;
    int32_t focusx, focusy;
    SHAPE* normal;
    SHAPE* highlight;
    SHAPE* pressed;
    int32_t palettefirst, palettecount;
    int32_t links[4]; // up, down, left, right
    int32_t hotkey;
    int32_t code; // signed 8 bits
    int32_t focuscode; // signed 8 bits
    const char* label;
    const void* font;
    int32_t labelx, labely;
    FESLIDER* slider;
    int32_t part; // 1 up, 2 down, 3 page up, 4 page down, 5 thumb, 6 rows
};

struct HOTSPOTTABLE {
    int32_t count;
    int32_t focus;
    int32_t pendingfocus;
    int32_t normalcolour, focuscolour, thirdcolour;
    FECALLBACK focuscallback;
    FECALLBACK edgecallback;
    HOTSPOT spots[FE_HOTSPOTS + 1];
};

// The loop's own state beside the table.
struct HOTSPOTLOOP {
    int32_t pressstate; // 0 idle, 1 a button pressed, 2 a slider part held
    int8_t pressed;
    uint8_t pressedlook;
    int32_t pressedoff; // the press began off every button
    int32_t selectheld;
    int32_t lastmousex, lastmousey;
    int32_t lastinputkind; // 0 mouse release, 1 select key, 3 hot key
};

extern HOTSPOTTABLE hotspots;
extern HOTSPOTLOOP hotspotloop;

void FE_resethotspots(int32_t normalcolour, int32_t focuscolour, int32_t thirdcolour);
int32_t FE_addhotspot(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                      SHAPE* normal, SHAPE* highlight, SHAPE* pressed, int32_t up, int32_t down, int32_t left,
                      int32_t right, int32_t focuscode, int32_t code, int32_t hotkey, const char* label,
                      const void* font, int32_t labelx, int32_t labely, int32_t palettefirst, int32_t palettecount);
void FE_drawhotspot(int32_t index, int32_t state);
void FE_disablehotspot(int32_t index, int32_t redraw);
void FE_enablehotspot(int32_t index);
int32_t FE_ishotspotdisabled(int32_t index);
void FE_sethotspotfocus(int32_t index, int32_t withsound);
void FE_setfocuscallback(FECALLBACK function);
void FE_sethovercallback(FECALLBACK function);
int32_t FE_nocallback(int32_t value);
int32_t FE_currenthotspot();
int32_t FE_lastinputkind();
int32_t FE_lastinputdirection();
void FE_sethotspottext(int32_t index, const char* text, const void* font, int32_t x, int32_t y);
int32_t FE_hotspotat(int32_t x, int32_t y);

void FE_addslider(FESLIDER* slider, int32_t listonly);
void FE_setslider(FESLIDER* slider, int32_t x, int32_t y);
void FE_stepslider(FESLIDER* slider, int32_t step);
void FE_hidehotspotgroup(int32_t sliderid);
void FE_showhotspotgroup(int32_t sliderid);

int32_t FE_runhotspots();
// Called first each time FE_runhotspots runs, while set (the screen crawler
// of the test runs looks at the buttons there).
extern void (*FE_runhook)();
// Set by a screen while it shows what another machine has still to send (the
// list of network games before a game came), for the crawler to wait for it:
// FE_AWAITGAME, or FE_AWAITGUEST on a hosted game's lobby with no one joined
// yet (another machine has to find the game in its list first).
extern int32_t FE_awaitingpeer;
constexpr int32_t FE_AWAITGAME = 1, FE_AWAITGUEST = 2;
// Set by a screen while its buttons look alike after a choice made before it
// that changes where they lead (the friendly's team selection, by the venue:
// an indoor match has menus of its own), for the crawler to tell the two
// apart: the choice plus one, 0 elsewhere.
extern int32_t FE_screenvariant;
// Set by a screen while which of its buttons are enabled hangs on a
// setting it can change on the spot (the modem screens, by the modem
// chosen: with none the call list and the modem's own settings are
// disabled, with a modem the call; a competition's hub once it is over,
// where its buttons lead on elsewhere): the look's number, 0 the usual look
// and elsewhere. The crawler names such a screen by its look as well.
extern int32_t FE_screenlook;
// Set while a question or notice of a language text is up (a yes/no
// question, a refusal, a competition's news: a league's champions, a team
// through or out; OVERLAY_asktext): its main text's number, 0 elsewhere.
// The crawler names the box by it, not by its buttons' places, which
// follow how many lines the words take in each language.
extern int32_t FE_screentext;
int32_t FE_checkhotkeys();
void FE_savehotspots();
void FE_restorehotspots();

// An input script's "point CODE": the mouse's move (the driver counts two
// mickeys a pixel across) onto the enabled button that returns the code; 0
// when no button returns it.
int FE_pointquery(int code, int* dx, int* dy);
// 1 from the run of the loop that chose a button until the loop runs again
// or a new screen's buttons come: the screen is acting on the choice
// (loading a match, say), and a script's click again for one it took as
// missed would land on whatever the choice opens.
int FE_choicepending();

// The press state and pressed look cleared (input start-up).
void FE_resetpress();
// Table, loop state and saved copy forgotten without freeing (tests).
void FE_resethotspottable();
// The pointer where it stands now counts as seen: until it moves, it takes
// no button's focus (a screen that opens under a resting pointer keeps the
// focus it gives).
void FE_holdmousefocus();

} // namespace kova
