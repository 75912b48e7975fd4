// The installer's controls: buttons (a table of 20, slots 0 and 1 the OK and
// back buttons) and sliders (a table of 5), polled once per pass of a screen
// loop and redrawn where they changed. Shapes carry their top-left screen
// corner in their centre fields.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"

namespace kova {

struct buttn {
    char active; // a press that began here is held
    int16_t xpos, ypos; // orders the table (Tab order)
    int16_t value; // what readallbuttons returns for it
    int16_t key; // scan code that presses it, 0 none
    int16_t order;
    SHAPE *butup, *butdn, *buton, *butgrey; // normal, pressed, selected, disabled
    SHAPE** bgrnd; // the background behind it
    int8_t state; // 0 up, 1 pressed, -1 selected (radio)
    int8_t prevstate;
    char enable;
    char radio; // radio group, 0 none
    char on; // selected member of its group
    char redraw;
    char txtbut;
    char butpress; // activated in this pass
    int16_t* curval;
    const char* txt; // label, null none
    int16_t txtos; // 0 centred label, else at (28, height / 2 - 11)
    void (*func)(buttn*, char, int16_t, int16_t);
};
using BUTTON = buttn;

struct slider {
    char enable;
    char active; // 0 none, 1 thumb drag, 2 line up, 3 line down, 4 page up, 5 page down
    char kactive; // takes the keys
    char everdrawn;
    char horz;
    int16_t sliderpos; // x of the thumb column (y when horizontal)
    int16_t thumbpos, thumbmin, thumbrange;
    int16_t* tie; // the value it controls
    int16_t lasttie; // value last drawn
    int16_t pagelen, minval, maxval;
    int16_t upbutnum, prevubn, downbutnum, prevdbn; // arrow looks, now and last drawn
    char redraw, shade, indirect, invisible, specialcase;
    SHAPE *backdrop, *UpArrow, *DnArrow;
    WINDOW* SavedPixels; // the screen under it at creation
    int32_t sliderx0, slidery0, sliderx1, slidery1; // its rectangle (x1, y1 exclusive)
};
using SLIDER = slider;

extern BUTTON* allbuttons[20];
extern BUTTON donebutton, backbutton;
extern SLIDER* allsliders[5];
extern SLIDER* kbsliders[6];
extern BUTTON* activebutton;
extern SLIDER* activeslider;
// Keyboard focus: 0 none, 1-20 a button slot, -1 to -6 a keyboard slider.
extern int16_t buttonzone;
// No control holds the mouse or a key: list handling and keys may act.
extern int16_t mouseok;
extern int16_t allowbuttons, allowsliders;
extern int16_t redrawbuttons, resetzone, kbuts;
extern SHAPE *leftbut, *rightbut;

void initbuttons();
int createbutton(BUTTON* button, int16_t xpos, int16_t ypos, int16_t value, int16_t key, int16_t order, char radio,
                 SHAPE* up, SHAPE* down, SHAPE* on, SHAPE* greyed, SHAPE** bgrnd, const char* str, int16_t shift);
int addbutton(BUTTON* button);
void removebutton(BUTTON* button);
void deactivatebutton(BUTTON* button);
void enabledoneback();
int readbutton(BUTTON* button);
int readallbuttons();
int mouseonbutton(const BUTTON* button);
void drawbutton(BUTTON* button);
void drawallbuttons(int all);
void specialdrawbuttons();
void erasebutton(BUTTON* button, int usehiddenpage);
int playbutton(int value);

void initsliders();
int createslider(SLIDER* slide, int16_t* tie, int16_t pagelen, int16_t minval, int16_t maxval, int16_t minpix,
                 int16_t maxpix, int16_t placement, char horz);
void removeslider(SLIDER* slide);
int readslider(SLIDER* slide);
int readallsliders();
void drawslider(SLIDER* slide);
void drawallsliders(int all);
void specialdrawslides();
void getslidelimits(const SLIDER* slide, int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2);
void eraseslidebox(SLIDER* slide);

// Forgets the buttons and sliders and their flags, as the program starts.
void INSTBUTTON_reset();

} // namespace kova
