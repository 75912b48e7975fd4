// The match picture, frame by frame: the drawing stages in their fixed
// order into the hidden page, the flip, and the one display request that
// waits for the frame's end. Also the play window that shrinks and grows in
// steps, its projection, the three fixed camera presets and the frame-rate
// meter.
#pragma once
#include <cstdint>

#include "view/r3d.h"

namespace kova {

struct VIEWPORT {
    int32_t screenmode, screenwidth, screenheight, bitsperpixel;
    int32_t windowx, windowy, windowwidth, windowheight;
    int32_t clipleft, clipright, cliptop, clipbottom;
    int32_t scalex, scaley; // 16.16
};

struct VIEWSTATE {
    int32_t projection; // horizontal field of view, 1,024 steps to the turn
    int32_t detail;
    int32_t flooroff;
    int32_t request; // 0 none, 1 fade out, 2 fade in, 3 clear the borders
    int32_t fpswhole, fpshundredths;
    int32_t turfflag;
    // Beside it: the saved play window and the preset row in use (or -1).
    int32_t savedwidth, savedheight;
    int32_t activepreset;
};

// The camera record the camera path keeps and the frame draws from: angles
// in 65,536 steps, the eye in quarter world units.
struct CAMERAREC {
    int32_t yaw, pitch;
    int32_t eyex, eyey, eyez;
    int32_t yawrate, pitchrate, xrate, yrate, zrate;
};

struct CAMPRESET {
    int32_t yaw, pitch, x, y, z;
};

extern VIEWPORT VIEW_viewport;
extern VIEWSTATE VIEW_state;
extern const CAMPRESET VIEW_campresets[8];
extern CAMERAREC VIEW_framecamera; // this frame's camera (presets applied)
extern VECTOR VIEW_eyeworld; // this frame's eye in world units

// The stages of a frame, in drawing order, and what the frame asks of the
// camera and the menus. The built stages are filled in; the later ones
// (players, panel, menu, off-screen arrows, replay overlay) draw nothing
// until their modules set them.
struct VIEWHOOKS {
    const CAMERAREC* (*camera)(); // the camera's current record
    void (*CAMERA_usepreset)(int32_t on);
    void (*MODEL_setlodranges)(int32_t projection);
    int32_t (*PAUSE_isopen)();
    void (*STADIUM_drawbackground)(R3DMATRIX* m);
    void (*LINES_transform)(R3DMATRIX* m);
    void (*TURF_draw)(VIEWPORT* view, const CAMERAREC* camera, int32_t depth, R3DMATRIX* m);
    void (*LINES_draw)(int32_t near);
    void (*STADIUM_draw)(R3DMATRIX* m);
    void (*MODEL_drawall)(R3DMATRIX* m);
    void (*STADIUM_drawnets)(R3DMATRIX* m);
    void (*HUD_update)();
    void (*PAUSE_draw)();
    void (*MODEL_drawoffscreen)();
    void (*REPLAY_drawoverlay)();
    void (*flip)();
    void (*PAL_fadeout)();
    void (*PAL_fadein)();
};
extern VIEWHOOKS VIEW_hooks;
// Every hook back at its default; the view record and state at their
// initial values (a fresh program).
void VIEW_reset();

void VIEW_drawframe();
void VIEW_flip();
void VIEW_clearborders();
void VIEW_requestborderclear();
void VIEW_requestfadein();
void VIEW_setcamerapreset(int32_t n);
void VIEW_setprojection(int32_t x, int32_t y, int32_t width, int32_t height, int32_t projection);
void VIEW_reproject(int32_t projection);
void VIEW_setwindow(int32_t width, int32_t height);
void VIEW_zoomwindow(int32_t step);
void VIEW_fullwindow();
void VIEW_restorewindow();
void VIEW_savewindow();
void VIEW_showframerate();

} // namespace kova
