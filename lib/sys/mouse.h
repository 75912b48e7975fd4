// The mouse, polled through the mouse driver: the library keeps the position
// itself from the driver's motion counters, inside bounds that default to the
// screen, and reaches the pointer through replaceable hooks.
#pragma once
#include <cstdint>

namespace kova {

using MOUSEHOOK = int (*)();

// Nine hooks, each nullfunction until set.
struct MOUSEHOOKS {
    MOUSEHOOK clobbermouse;
    MOUSEHOOK hidemouse;
    MOUSEHOOK showmouse;
    MOUSEHOOK readmouse;
    MOUSEHOOK mouseclick;
    MOUSEHOOK setdialmouse;
    MOUSEHOOK resetdialmouse;
    MOUSEHOOK externunpacklen;
    MOUSEHOOK externunpack;
};
extern MOUSEHOOKS mousehooks;

// Calling through the hooks.
inline int clobbermouse() { return mousehooks.clobbermouse(); }
inline int hidemouse() { return mousehooks.hidemouse(); }
inline int showmouse() { return mousehooks.showmouse(); }
inline int readmouse() { return mousehooks.readmouse(); }

extern int32_t mouseflag, mx, my, mbuttons, mouseshown, mouseratio;
extern int32_t mwminxb, mwminy, mwmaxxb, mwmaxy;

int initsysmouse();
int libreadmouse();
int32_t readmousebuttons();
void getmousepos(int32_t* buttons, int32_t* x, int32_t* y);
void setmousepos(int32_t x, int32_t y);
void setmousebounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void setmousesensitivity(int32_t horizontal, int32_t vertical, int32_t threshold);
void setmouseratio(int32_t horizontal, int32_t vertical);
int libshowmouse();
int libhidemouse();
void librestoremouse();

// Forget the mouse, as before start-up (tests).
void mousereset();

} // namespace kova
