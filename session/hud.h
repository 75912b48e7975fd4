// The on-screen panel: the score box in the lower left corner, the message
// panel that slides up from the bottom edge with one message at a time, the
// penalty shoot-out tally and the big text. The director posts messages by
// kind; the panel queues three, moves on its own clock (ticks, 100 a second)
// and draws itself once per frame into three windows blitted over the view.
#pragma once
#include <array>
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

// Panel states.
enum : int32_t {
    HUD_HIDDEN = 0,
    HUD_BIG = 1,
    HUD_SHOOTOUT = 2,
    HUD_IDLE = 3,
    HUD_SLIDEIN = 4,
    HUD_HOLD = 5,
    HUD_SLIDEOUT = 6,
};

// The practice sides' names (panel and records): side 0 defends the drill's
// goal, side 1 takes its set pieces.
constexpr int32_t HUD_DEFENDTEXT = 280, HUD_ATTACKTEXT = 698;

// The message kinds: the one showing (0 none) and two waiting.
struct HUDQUEUE {
    std::array<int32_t, 3> kinds;
};

// The big text of kind 15.
struct HUDBIGTEXT {
    int32_t x, y, targety, starty;
    char text[32];
};

struct HUDPANEL {
    std::array<int32_t, 6> drilltexts; // names of the practice drills 0-5
    WINDOW* panelwindow; // 640 x 56
    WINDOW* boxwindow; // 79 x 80
    WINDOW* tallywindow; // 640 x 80
    std::array<const void*, 4> fonts; // art row 4 twice, row 3 twice
    const void* bigfont; // art row 7, or none
    int32_t separator; // colour of the panel's bottom line
    int32_t scoresuppressed;
    int32_t flushrequest;
    HUDQUEUE queue;
    int32_t state;
    std::array<int32_t, 2> saved; // a stack of two saved states
    int32_t shootout; // the tally is shown
    int32_t boxx, boxy; // 6, 396 at rest
    int32_t panely; // 503 at rest, 424 fully in
    int32_t resty; // 503
    int32_t clockinpanel, clockinbox;
    int32_t lineone; // 19
    std::array<int32_t, 2> linetwo; // 7, 31
    int32_t boxtop; // 0 or 30
    int32_t boxadjust; // 0, 30 or 52
    std::array<int32_t, 2> teamrow; // top + 7, top + 27
    int32_t textmargin; // 8
    int32_t clockmargin; // 9
    int32_t shape2y; // 52
    int32_t clockliney; // 59
    uint32_t slidetick; // the last slide step
    uint32_t statetick; // the last change of state
    std::array<SHAPE*, 2> boxshapes; // "0000", "0001"
    std::array<SHAPE*, 4> tallyshapes; // end marks, then kick results 1-3
    HUDBIGTEXT big;
    std::array<WINDOW*, 2> flags; // the two sides' flag images
    int32_t initialised; // the art was taken (later inits only convert)
};

// A national team's flag shape in art row 9.
struct FLAGROW {
    int32_t team;
    char name[5];
};

extern HUDPANEL hudpanel;
extern const std::array<FLAGROW, 64> HUD_flagrows;

// The text drawer: every text of the panel goes through it, already placed
// (window 0 the panel, 1 the score box, 2 the tally, 3 the screen), so that
// tests can record what would be printed; 4 is the screen in the score
// box's font (the clock printed beside the box); 5 is the screen in the
// panel's font (the line that tells a player which button takes his
// kick-off). The default draws with the font
// selected for that window and measures with the font too.
enum : int32_t {
    HUDWIN_PANEL = 0,
    HUDWIN_BOX = 1,
    HUDWIN_TALLY = 2,
    HUDWIN_SCREEN = 3,
    HUDWIN_BOXCLOCK = 4,
    HUDWIN_PROMPT = 5,
};
struct HUDDRAWER {
    void (*print)(int32_t window, int32_t x, int32_t y, int32_t ramp, const char* text);
    int32_t (*width)(int32_t window, const char* text);
    int32_t (*height)(int32_t window);
};
extern HUDDRAWER HUD_drawer;
void HUD_resetdrawer();

void HUD_init();
void HUD_reset();
void HUD_relayout();
void HUD_free();
void HUD_freeflags();
void HUD_update();
void HUD_post(int32_t kind);
void HUD_showbig(int32_t kind);
void HUD_hidebig();
void HUD_hide();
// 1 when the rectangle (screen pixels, right and bottom exclusive) meets
// none of the places the panel draws over the picture now or while it
// slides: the score box from its rest to the screen's edge, the message
// panel's band fully in, the shoot-out tally, the big text (the whole
// screen). A player's label stands clear of them.
int32_t HUD_clearof(int32_t left, int32_t top, int32_t right, int32_t bottom);
void HUD_restore();
void HUD_showshootout();
void HUD_endshootout();
void HUD_hidescore();
void HUD_showscore();
void HUD_flush();
int32_t HUD_isbusy();
void HUD_shiftqueue();
void HUD_touch();
void HUD_drawpanel();
void HUD_drawclock();
void HUD_drawshootout();
void HUD_loadflags();

// The clock text of the panel ("%d:0%d" below 10 seconds, else "%d:%d") for
// whole seconds; the buffer holds 16 bytes.
void HUD_clocktext(int32_t seconds, char* buffer);

// Fills the panel hooks of the lower layers (director, frame drawing,
// options) and of the menus.
void HUD_installhooks();

} // namespace kova
