/*
 * Runs the frame: it takes a camera, builds the view matrix, and calls the drawing steps through a
 * hook table from background to flip. Window size, clip edges and projection live in the shared
 * VIEW_viewport, which is rebuilt on each resize and read by drawing code such as the turf spans.
 * Resizes go through VIEW_setwindow, which ends in VIEW_setprojection so that the scales follow
 * the window. Fades and border clearing can be left as a request in VIEW_state, which the next
 * frame carries out after its flip.
 */
#include "view/view.h"

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/project.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/print.h"
#include "lib/sys/systask.h"
#include "lib/sys/timer.h"
#include "view/lines.h"
#include "view/pal.h"
#include "view/stadium.h"
#include "view/turf.h"

namespace kova {

namespace {

constexpr VIEWPORT viewinitialport = {1, 640, 480, 8, 0, 0, 640, 480, 0, 640, 0, 480, 0, 0};
constexpr VIEWSTATE viewinitialstate = {85, 0, 0, 0, 0, 0, 0, 640, 480, -1};

const CAMERAREC* viewdefaultcamera();
void viewnopreset(int32_t) { }
void viewnolod(int32_t) { }
int32_t viewnomenu() { return 0; }
void viewnomatrix(R3DMATRIX*) { }
void viewnothing() { }
void viewfadeout() { PAL_fadeout(0); }
void viewfadein() { PAL_fadein(0); }

// Filled by position, so the order here must follow the members of VIEWHOOKS. The empty functions
// let a frame run to its end with no camera, model, pause or overlay code hooked in.
constexpr VIEWHOOKS viewdefaulthooks = {
    viewdefaultcamera, viewnopreset,    viewnolod,   viewnomenu,   STADIUM_drawbackground,
    LINES_transform,   TURF_draw,       LINES_draw,  STADIUM_draw, viewnomatrix,
    STADIUM_drawnets,  viewnothing,     viewnothing, viewnothing,  viewnothing,
    VIEW_flip,         viewfadeout,     viewfadein,
};

// The frame-rate ring: 30 frame durations in timer ticks.
struct VIEWRATE {
    int32_t times[30];
    // sum stays the total of times, so the rate needs no loop over the ring.
    int32_t index, sum;
    uint32_t lasttick;
    int32_t rate;
};

// The module's state; the reset puts it back as a whole.
struct VIEWMODSTATE {
    CAMERAREC viewstillcamera;
    VIEWRATE viewrate;
};
VIEWMODSTATE st;

// Nothing but the reset writes this camera, so without a hooked camera the view stays at zero
// unless a preset is active.
const CAMERAREC* viewdefaultcamera() { return &st.viewstillcamera; }

void viewclearpage()
{
    hiddenwindow();
    drawrect(0, 0, VIEW_viewport.screenwidth, VIEW_viewport.screenheight, 0);
}

} // namespace

VIEWPORT VIEW_viewport = viewinitialport;
VIEWSTATE VIEW_state = viewinitialstate;
CAMERAREC VIEW_framecamera;
VECTOR VIEW_eyeworld;
VIEWHOOKS VIEW_hooks = viewdefaulthooks;
KOVA_HOOKTABLE(VIEWHOOKS, VIEW_hooks, camera, CAMERA_usepreset, MODEL_setlodranges, PAUSE_isopen,
    STADIUM_drawbackground, LINES_transform, TURF_draw, LINES_draw, STADIUM_draw, MODEL_drawall, STADIUM_drawnets,
    HUD_update, PAUSE_draw, MODEL_drawoffscreen, REPLAY_drawoverlay, flip, PAL_fadeout, PAL_fadein)

const CAMPRESET VIEW_campresets[8] = {
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {49032, 52740, -2119, 5680, -155},
    {49200, 50653, -440, 2880, -13},
    {49298, 55746, -2726, 3360, 530},
    {49200, 50653, -320, 2880, -13},
    {45001, 61946, -2972, 336, 2250},
    {52089, 61405, -1156, 320, 222},
};

void VIEW_reset()
{
    VIEW_viewport = viewinitialport;
    VIEW_state = viewinitialstate;
    VIEW_hooks = viewdefaulthooks;
    VIEW_framecamera = {};
    st = {};
}

void VIEW_drawframe()
{
    // 1-3: the frame camera, the eye in world units, the view matrix and the
    // eye moved into view space (whole for 3-D parts, a quarter for the
    // ground layers, whose points are in quarter units).
    VIEW_framecamera = *VIEW_hooks.camera();
    // The presets overwrite the frame's own copy, so the hooked camera keeps its position and
    // takes over again once activepreset is -1.
    if (VIEW_state.activepreset >= 0) {
        const CAMPRESET& p = VIEW_campresets[VIEW_state.activepreset];
        VIEW_framecamera.yaw = p.yaw;
        VIEW_framecamera.pitch = p.pitch;
        VIEW_framecamera.eyex = p.x;
        VIEW_framecamera.eyey = p.y;
        VIEW_framecamera.eyez = p.z;
    }
    const CAMERAREC& c = VIEW_framecamera;
    // The products and the negation below are done unsigned, so a large coordinate wraps around
    // instead of overflowing a signed integer.
    VIEW_eyeworld = {int32_t(uint32_t(c.eyex) * 4), int32_t(uint32_t(c.eyey) * 4), int32_t(uint32_t(c.eyez) * 4)};
    R3DMATRIX m;
    R3D_viewmatrix(&m, c.yaw, c.pitch);
    R3D_setmatrix(&m);
    OTPOINT eye = {int32_t(0u - uint32_t(VIEW_eyeworld.x)), int32_t(0u - uint32_t(VIEW_eyeworld.y)),
                   int32_t(0u - uint32_t(VIEW_eyeworld.z))};
    OTPOINT t;
    // The matrix set at this point has had no translation put in by this function yet; the result
    // becomes that translation, which brings the eye to the origin of view space.
    R3D_transform(1, &eye, &t);
    VECTOR whole = {t.x, t.y, t.z}, quarter = {t.x >> 2, t.y >> 2, t.z >> 2};
    R3D_settranslation(&m, &whole);
    R3D_setmatrix(&m);

    systemtask(0);
    VIEW_hooks.STADIUM_drawbackground(&m); // 4
    systemtask(0);
    R3D_settranslation(&m, &quarter); // 5
    // Has to come before the floor: TURF_drawspans takes its first row and its nearness test from
    // the points in LINES_state.
    VIEW_hooks.LINES_transform(&m);
    systemtask(0);
    if (!VIEW_state.flooroff) { // 6
        VIEW_hooks.TURF_draw(&VIEW_viewport, &VIEW_framecamera, 100, &m);
        systemtask(0);
    }
    VIEW_hooks.LINES_draw(100); // 7
    systemtask(0);
    // The quarter translation is still in m, and the stadium and model hooks need the whole one.
    R3D_settranslation(&m, &whole); // 8
    R3D_setmatrix(&m);
    VIEW_hooks.STADIUM_draw(&m);
    systemtask(0);
    VIEW_hooks.MODEL_drawall(&m); // 9
    systemtask(0);
    VIEW_hooks.STADIUM_drawnets(&m); // 10
    VIEW_showframerate();
    systemtask(0);
    VIEW_hooks.HUD_update(); // 11
    VIEW_hooks.PAUSE_draw();
    VIEW_hooks.MODEL_drawoffscreen();
    VIEW_hooks.REPLAY_drawoverlay();
    systemtask(0);
    VIEW_hooks.flip(); // 12
    systemtask(0);
    // Handled after the flip, so the fade or clearing follows the finished picture. There is one
    // slot: a later request replaces an earlier one, and each runs once.
    switch (VIEW_state.request) { // 13
    case 1: VIEW_hooks.PAL_fadeout(); break;
    case 2: VIEW_hooks.PAL_fadein(); break;
    case 3: VIEW_clearborders(); break;
    default: break;
    }
    VIEW_state.request = 0;
}

void VIEW_flip()
{
    const VIEWPORT& v = VIEW_viewport;
    if (VIEW_hooks.PAUSE_isopen()) {
        zoneflip();
    } else if (v.windowx == 0) {
        pageflip();
    } else {
        // Only the window's rectangle is passed on for a smaller window, so whatever lies in the
        // borders needs VIEW_clearborders.
        zonerect(v.windowx, v.windowy, v.windowwidth, v.windowheight);
        zoneflip();
    }
    hiddenwindow();
}

void VIEW_clearborders()
{
    const VIEWPORT& v = VIEW_viewport;
    if (v.windowx == 0)
        return;
    hiddenwindow();
    // The four strips are left, top, right and bottom, and overlap in the corners. For a 560 x 420
    // window they end or start at x 40, y 30, x 600 and y 450.
    drawrect(0, 0, v.windowx, 480, 0);
    drawrect(0, 0, 640, v.windowy, 0);
    drawrect(v.clipright, 0, 640, 480, 0);
    drawrect(0, v.clipbottom, 640, 480, 0);
    pageflip();
    hiddenwindow();
}

void VIEW_requestborderclear() { VIEW_state.request = 3; }
void VIEW_requestfadein() { VIEW_state.request = 2; }

void VIEW_setcamerapreset(int32_t n)
{
    if (n == 0) {
        VIEW_hooks.CAMERA_usepreset(0);
        VIEW_state.activepreset = -1;
    } else if (n >= 1 && n <= 3) {
        VIEW_hooks.CAMERA_usepreset(1);
        // Outdoor and indoor presets lie in pairs from entry 2 on: n = 2 gives 4 outdoors and 5
        // indoors. Any n outside 0 to 3 changes nothing.
        VIEW_state.activepreset = 2 * n + (STADIUM_state.indoorvenue ? 1 : 0);
    }
}

void VIEW_setprojection(int32_t x, int32_t y, int32_t width, int32_t height, int32_t projection)
{
    VIEW_state.projection = projection;
    projectorgp(x, y);
    // The vertical value keeps the window's proportions, rounded to the nearest: 85 at 640 x 480
    // is 63.75 and gives 64. The 64-bit product leaves room for the shift, and a width of zero or
    // less gives 0 instead of a division by zero.
    int32_t vertical = width > 0 ? int32_t(((int64_t(projection) << 16) * height / width + 0x8000) >> 16) : 0;
    setprojectpb(projection, vertical, width, height);
    VIEW_viewport.scalex = int32_t(uint32_t(xscale) << 16);
    VIEW_viewport.scaley = int32_t(uint32_t(yscale) << 16);
    VIEW_hooks.MODEL_setlodranges(projection);
}

void VIEW_reproject(int32_t projection)
{
    const VIEWPORT& v = VIEW_viewport;
    VIEW_setprojection(v.windowx, v.windowy, v.windowwidth, v.windowheight, projection);
}

void VIEW_setwindow(int32_t width, int32_t height)
{
    VIEWPORT& v = VIEW_viewport;
    // Centres the window on the screen: 560 x 420 on 640 x 480 starts at 40, 30. The right and
    // bottom clip edges, here 600 and 450, are the first column and row outside.
    v.windowx = v.screenwidth / 2 - width / 2;
    v.windowy = v.screenheight / 2 - height / 2;
    v.windowwidth = width;
    v.windowheight = height;
    v.clipleft = v.windowx;
    v.clipright = v.windowx + width;
    v.cliptop = v.windowy;
    v.clipbottom = v.windowy + height;
    VIEW_setprojection(v.windowx, v.windowy, width, height, VIEW_state.projection);
}

void VIEW_zoomwindow(int32_t step)
{
    int32_t w = VIEW_viewport.windowwidth, h = VIEW_viewport.windowheight;
    // Steps of 80 x 60 keep a 4:3 window in shape between 320 x 240 and 640 x 480. At either limit
    // the size stays, but the page is still cleared and the window set again.
    if (step == -1 && w > 320)
        w -= 80, h -= 60;
    else if (step == 1 && w < 640)
        w += 80, h += 60;
    else if (step == 0)
        w = 640, h = 480;
    viewclearpage();
    VIEW_setwindow(w, h);
}

void VIEW_fullwindow()
{
    // Calling this twice without a restore between saves 640 x 480 over the earlier size.
    VIEW_state.savedwidth = VIEW_viewport.windowwidth;
    VIEW_state.savedheight = VIEW_viewport.windowheight;
    VIEW_setwindow(640, 480);
}

void VIEW_restorewindow()
{
    viewclearpage();
    VIEW_setwindow(VIEW_state.savedwidth, VIEW_state.savedheight);
    // viewclearpage blanks just the hidden page; the request has the borders cleared again after
    // the next frame's flip.
    VIEW_requestborderclear();
}

void VIEW_savewindow()
{
    VIEW_state.savedwidth = VIEW_viewport.windowwidth;
    VIEW_state.savedheight = VIEW_viewport.windowheight;
    VIEW_setwindow(VIEW_state.savedwidth, VIEW_state.savedheight);
}

void VIEW_showframerate()
{
    uint32_t now = ticks;
    int32_t d = int32_t(now - st.viewrate.lasttick);
    st.viewrate.lasttick = now;
    // The new duration replaces the oldest, 30 frames back. With 30 frames of 2 ticks the sum is
    // 60 and the rate 5000, in hundredths, printed as 050.00.
    st.viewrate.sum += d - st.viewrate.times[st.viewrate.index];
    st.viewrate.times[st.viewrate.index] = d;
    st.viewrate.rate = st.viewrate.sum != 0 ? 300000 / st.viewrate.sum : 0;
    st.viewrate.index = (st.viewrate.index + 1) % 30;
    VIEW_state.fpswhole = st.viewrate.rate / 100;
    VIEW_state.fpshundredths = st.viewrate.rate % 100;
    printxy(0, 0, "%.3d.%02d   ", int(VIEW_state.fpswhole), int(VIEW_state.fpshundredths));
}

} // namespace kova
