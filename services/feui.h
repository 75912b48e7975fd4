// The front end's drawing layer: draw calls that mark their zones, the zone
// manager's start and end, up to four looping run-length animations, the
// 640 x 480 back buffer, the slide-out that ends a screen, screen-transition
// wipes, and small helpers for shapes, colours and memory.
#pragma once
#include <cstdint>

#include "lib/gfx/blit.h"
#include "lib/gfx/window.h"

namespace kova {

struct FEANIM {
    uint8_t* file;
    uint8_t* header;
    uint8_t* offsets; // file + 788
    uint8_t* extra; // file + 20
    int32_t frame;
    int32_t drawn;
    int32_t tick;
    int32_t interval;
};

struct FEANIMPLACE {
    int32_t x, y;
    int32_t offset; // y * 640 + x
    FEANIM* anim;
};

struct WIPE {
    int32_t leftlast, toplast, leftinterval, topinterval, leftstep, topstep, left, top, leftlimit, toplimit;
    int32_t rightlast, bottomlast, rightinterval, bottominterval, rightstep, bottomstep, right, bottom, rightlimit,
        bottomlimit;
    int32_t chain;
    int32_t done;
};

constexpr int32_t FEUI_ANIMHEADER = 788;
constexpr int32_t FEUI_MAXWIPES = 6;

extern FEANIM FEUI_anims[5];
extern FEANIMPLACE FEUI_places[4];
extern int32_t FEUI_redrawall;
extern WINDOW* FEUI_backbuffer;
extern WIPE FEUI_wipes[FEUI_MAXWIPES];
extern int32_t FEUI_wipecount;

void FEUI_drawshape(SHAPE* shape, int32_t x, int32_t y);
void FEUI_drawshapeborder(SHAPE* shape, int32_t x, int32_t y);
void FEUI_drawmasked(SHAPE* shape, int32_t x, int32_t y);
void FEUI_drawmaskedat(SHAPE* shape, int32_t x, int32_t y);
void FEUI_drawshapeclut(SHAPE* shape, int32_t x, int32_t y);
// What is under shape at (x, y) saved into background, then shape drawn
// there as FEUI_drawshape (op copy), FEUI_drawmasked (tmask) or
// FEUI_drawmaskedat (smask) draws it.
void FEUI_grabanddraw(SHAPE* background, SHAPE* shape, int32_t x, int32_t y, READDRAW op);
int32_t FEUI_printfxy(int32_t x, int32_t y, const char* format, ...);
int32_t FEUI_printxy(const char* text, int32_t x, int32_t y);
void FEUI_drawbox(int32_t x, int32_t y, int32_t width, int32_t height);
void FEUI_drawboxcorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void FEUI_drawoutline(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

void FEUI_initzones();
void FEUI_freezones();
void FEUI_resetanims();
void FEUI_placeanim(int32_t slot, int32_t x, int32_t y);
void FEUI_loadanim(const char* name, int32_t slot);
void FEUI_freeanims();
void FEUI_stepanims();
void FEUI_stepanim(FEANIM* anim);
void FEUI_drawanims();
void FEUI_redrawanims();
void FEUI_savebackground(SHAPE* picture, SHAPE* overlay);
void FEUI_setbackground(SHAPE* picture, SHAPE* overlay);
void FEUI_backuppage(SHAPE* picture, SHAPE* overlay);
void FEUI_setbackgroundflip(SHAPE* picture, SHAPE* overlay);
void FEUI_usebackbuffer();
void FEUI_freebackbuffer();
void FEUI_slideout(int32_t unused);
void FEUI_startwipe(int32_t type);
void FEUI_addwipe(int32_t left, int32_t top, int32_t leftlimit, int32_t toplimit, int32_t leftspeed, int32_t topspeed,
                  int32_t right, int32_t bottom, int32_t rightlimit, int32_t bottomlimit, int32_t rightspeed,
                  int32_t bottomspeed, int32_t chain);
int32_t FEUI_updatewipes(WINDOW* source, WINDOW* destination, int32_t type);
void FEUI_copyrect(WINDOW* source, WINDOW* destination, int32_t x, int32_t y, int32_t width, int32_t height);

int32_t FEUI_free(void* address);
uint32_t FEUI_getcolour(uint32_t rgb6);
uint8_t* FEUI_shapedata(SHAPE* shape);
uint8_t* FEUI_shapeclut(SHAPE* shape, int32_t* type);

// A speed in pixels a second as the step and the interval in ticks of a
// wipe's edge.
void FEUI_wipespeed(int32_t speed, int32_t* step, int32_t* interval);

// Forget the animations, the back buffer and the wipes without freeing (tests).
void FEUI_reset();

} // namespace kova
