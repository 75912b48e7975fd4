/*
 * Draws the players, referee, ball, ground markers and off-window arrows of a match frame.
 * MODEL_drawall rebuilds the flags, draws the shapes that lie on the ground and projects the
 * records, then queues what is in view as depth keys, sorts them and draws the bodies and the ball
 * in that order. MODEL_drawoffscreen then uses the flags, screen points and drawn marks left
 * behind, so it has to follow MODEL_drawall. Calls to the rest of the game go through
 * MODEL_drawhooks and most blits through MODEL_blits, and MODEL_resetdraw gives both their
 * defaults.
 */
#include "match/view/playerdraw.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/maptri.h"
#include "lib/gfx/project.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/vecmat.h"
#include "lib/sys/systask.h"
#include "match/engine/match.h"
#include "match/engine/pad.h"
#include "match/view/preview.h"
#include "match/view/tube.h"
#include "match/view/view.h"
#include "services/fefont.h"
#include "services/options.h"

namespace kova {

MODELDRAWRECORDS MODEL_drawrecords;
MODELDRAWART MODEL_drawart;
MODELFRAME MODEL_frame;
MODELDRAWHOOKS MODEL_drawhooks;
// Indexed by hc * 3 + vc from MODEL_drawoffscreen, where hc is 1 for left and 2 for right, and vc
// is 1 for top and 2 for bottom. Bottom left is entry 5, arrow 7. Entry 0 is not reached, as a
// point inside the window gets no arrow.
const int32_t ARROWINDEX[9] = {0, 4, 3, 6, 5, 7, 1, 0, 2};

namespace {

// World coordinate at which unused records are parked. MODEL_drawall treats an x this large as not
// visible.
constexpr int32_t DRAW_OFFPITCH = 65536;

void drawnounpack() { }
MATCHPLAYER* drawpadplayer(int32_t slot) { return padslots[slot].player; }
void drawcontrolslot(int32_t, int32_t* machine, int32_t* colour) { *machine = 0, *colour = 0; }
int32_t drawownid() { return 0; }
const char* drawmachinename(int32_t) { return ""; }
int32_t drawno() { return 0; }
int32_t drawoption(int32_t n) { return OPTIONS_get(n); }
const int32_t* drawnoaim() { return nullptr; }
PCOBHEADER* drawnomodel(int32_t) { return nullptr; }
void drawnopose(int32_t, int32_t) { }
R3DMATRIX* drawnobone(int32_t, int32_t) { return nullptr; }
void drawnotrophy(R3DMATRIX*) { }
void drawnoindicator(R3DMATRIX*, int32_t) { }
void drawsystemtask() { systemtask(0); }

void drawtext(const char* text, int32_t x, int32_t y, int32_t ramp)
{
    FEFONT_set_colour(ramp);
    fortextxy(text, x, y);
}

// Filled by position, so the order must follow MODELDRAWHOOKS. Hooks without a real source get a
// function that does nothing or returns zero, null or an empty string, which lets the drawing code
// call them without a null test.
const MODELDRAWHOOKS drawdefaults = {
    drawnounpack, drawpadplayer, drawcontrolslot, drawownid, drawmachinename, drawno, drawno, drawoption,
    drawnoaim, drawnomodel, drawnopose, drawnopose, drawnobone, drawnotrophy, drawno, drawnoindicator,
    drawsystemtask, MODEL_drawslots,
};

// The per-frame list of items: the depth in the low 16 bits.
void drawaddkey(int32_t item, int32_t depth)
{
    MODELFRAME& f = MODEL_frame;
    // 22 players, the referee and the ball make 24, the size of the scratch array in MODEL_drawall
    // as well.
    if (f.keycount >= 24)
        return;
    // A depth above 65535 would spill into the item number, so it is clamped first. Item 3 at
    // depth 5000 gives the key 201608.
    uint32_t d = depth < 0 ? 0u : (depth > 65535 ? 65535u : uint32_t(depth));
    f.keys[f.keycount++] = d | uint32_t(item) << 16;
}

uint8_t* drawmarkertable(int32_t flags)
{
    // Table 4 is shared by players on other machines; local ones use their colour, 0 to 3.
    return MODEL_drawart.markertables[flags & MODELF_REMOTE ? 4 : (flags & 3)];
}

// A ground square (quarter size h) around (x, z), projected; 0 when a
// corner lies behind the eye (no shape can be mapped onto it).
int32_t drawground(int32_t x, int32_t z, int32_t h, int32_t* screen, OTPOINT* view = nullptr)
{
    // The corners go round the square in order, as the mapping calls expect a closed outline. When
    // 0 is returned, screen and view may be partly filled.
    OTPOINT p[4] = {{x - h, 0, z + h}, {x + h, 0, z + h}, {x + h, 0, z - h}, {x - h, 0, z - h}};
    OTPOINT v[4];
    OCOORD s[4];
    R3D_project(4, p, s, v);
    for (int k = 0; k < 4; k++) {
        if (s[k].x == R3D_BEHIND)
            return 0;
        screen[2 * k] = s[k].x, screen[2 * k + 1] = s[k].y;
        if (view)
            view[k] = v[k];
    }
    return 1;
}

} // namespace

MODELBLITS MODEL_blits = {textureshape, textureshape2, mapquadsmaskf, scaletmaskf2, scaletmaskxffactor, drawtext,
                          setcolourtranslation};

// Must run before drawing, since the hooks have no other initial value here. The art pointers are
// cleared without freeing what they point to.
void MODEL_resetdraw()
{
    MODEL_drawhooks = drawdefaults;
    MODEL_blits = {textureshape, textureshape2, mapquadsmaskf, scaletmaskf2, scaletmaskxffactor, drawtext,
                   setcolourtranslation};
    MODEL_frame = {};
    MODEL_drawart = {};
    MODELDRAWRECORDS& r = MODEL_drawrecords;
    r = {};
    // -1 means that no team is hidden. The zero left by the line above would stop
    // MODEL_drawoffscreen from drawing.
    r.hiddenteam = -1;
    r.mediumdistance = 4400;
    r.lowdistance = 22400;
    for (int32_t i = 0; i < MODEL_RECORDS; i++)
        r.world[i] = {DRAW_OFFPITCH, DRAW_OFFPITCH, DRAW_OFFPITCH};
}

// Level 2 is the finest. With the default distances, depth 4400 gives 2, 4401 gives 1 and 22401
// gives 0. Small art caps the level at 1.
int32_t MODEL_detaillevel(int32_t depth)
{
    const MODELDRAWRECORDS& r = MODEL_drawrecords;
    if (depth > r.lowdistance)
        return 0;
    if (depth > r.mediumdistance || r.smallart)
        return 1;
    return 2;
}

// Tests a box around the point, its half sizes scaled to pixels by depth: at xscale 640 and depth
// 800, a half width of 400 becomes 320 pixels. A depth of zero or less counts as outside, which
// also guards the division. The products are taken in 64 bits so they cannot overflow.
int32_t MODEL_offwindow(const OCOORD* point, int32_t depth, int32_t halfwidth, int32_t halfheight)
{
    if (depth <= 0)
        return 1;
    const VIEWPORT& v = VIEW_viewport;
    int64_t h = int64_t(halfwidth) * xscale / depth, k = int64_t(halfheight) * yscale / depth;
    int64_t sx = point->x, sy = point->y;
    return sx + h < v.clipleft || sx - h > v.clipright || sy - k < v.cliptop || sy + k > v.clipbottom ? 1 : 0;
}

void MODEL_transformball(R3DMATRIX* matrix)
{
    const int32_t* aim = MODEL_drawhooks.aimpoint();
    // The aim point is in units four times as coarse as the ball position, so it is scaled up to
    // match.
    OTPOINT p = aim ? OTPOINT{aim[0] * 4, aim[1] * 4, aim[2] * 4}
                    : OTPOINT{MODEL_frame.ball[0], MODEL_frame.ball[1], MODEL_frame.ball[2]};
    // Lifts the point by the half size used in MODEL_drawball, so a ball at height 0 rests on the
    // ground.
    p.y += 28;
    R3D_setmatrix(matrix);
    R3D_transform(1, &p, &MODEL_frame.ballcamera);
}

// Uses the camera position left by MODEL_transformball, which must run first in the frame.
// Projecting two opposite corners gives the ball its size on screen.
void MODEL_drawball(R3DMATRIX*)
{
    const OTPOINT& b = MODEL_frame.ballcamera;
    OTPOINT c[2] = {{b.x - 28, b.y + 28, b.z}, {b.x + 28, b.y - 28, b.z}};
    OCOORD s[2];
    R3D_projectlist(2, c, s);
    if (s[0].x == R3D_BEHIND)
        return;
    int32_t frame = MODEL_frame.ballframe;
    // Bit 0x80 picks the mirrored set. Frame 0x8D draws mirrored[13], while 0x0D wraps at 12 and
    // draws ball[1].
    SHAPE* shape = frame & 0x80 ? MODEL_drawart.mirrored[frame & 15] : MODEL_drawart.ball[(frame & 15) % 12];
    // A distant ball can shrink to no width or height, and is then not drawn.
    if (shape && s[1].x > s[0].x && s[1].y > s[0].y)
        MODEL_blits.scaletmaskf2(s[1].x - s[0].x, s[1].y - s[0].y, shape, s[0].x, s[0].y);
}

void MODEL_drawballshadow(R3DMATRIX* matrix)
{
    if (MODEL_drawart.shadowtable)
        setshadowtable(MODEL_drawart.shadowtable);
    R3D_setmatrix(matrix);
    int32_t screen[8];
    // The ball's height is left out, so the shadow stays on the ground beneath it.
    if (MODEL_drawart.ballshadow && drawground(MODEL_frame.ball[0], MODEL_frame.ball[2], 32, screen))
        MODEL_blits.mapquadsmaskf(MODEL_drawart.ballshadow, screen);
}

void MODEL_drawtarget(R3DMATRIX* matrix)
{
    const int32_t* t = MODEL_frame.target;
    if (!t || !MODEL_drawart.target)
        return;
    R3D_setmatrix(matrix);
    int32_t screen[8];
    OTPOINT view[4];
    if (!drawground(t[0] * 4, t[2] * 4, 192, screen, view))
        return;
    // drawground rejects corners behind the eye; this also drops a target with a corner nearer
    // than 100.
    for (const OTPOINT& v : view)
        if (v.z < 100)
            return;
    MODEL_blits.textureshape2(MODEL_drawart.target, screen);
}

void MODEL_drawmarker(R3DMATRIX* matrix, int32_t i)
{
    const MODELDRAWRECORDS& r = MODEL_drawrecords;
    int32_t flags = r.flags[i];
    R3D_setmatrix(matrix);
    int32_t screen[8];
    const OTPOINT& w = r.world[i];
    // The star is left out during menus and replays and for players nobody controls. The shadow
    // below is still drawn in those cases.
    if (!MODEL_drawhooks.menuopen() && !MODEL_drawhooks.replayplaying() && !(flags & MODELF_FREE)) {
        SHAPE* star = MODEL_drawart.stars[flags & MODELF_BALL ? 0 : 1];
        if (star && drawground(w.x, w.z, 120, screen)) {
            if (uint8_t* t = drawmarkertable(flags))
                MODEL_blits.colourtable(t);
            MODEL_blits.textureshape(star, screen);
        }
    }
    if (!MODEL_drawart.shadow)
        return;
    OTPOINT p[4];
    // The shadow corners are offsets from the player, laid flat at height 0.
    for (int k = 0; k < 4; k++)
        p[k] = {w.x + r.shadowquad[k][0], 0, w.z + r.shadowquad[k][2]};
    OTPOINT v[4];
    OCOORD s[4];
    R3D_project(4, p, s, v);
    for (int k = 0; k < 4; k++) {
        if (s[k].x == R3D_BEHIND)
            return;
        screen[2 * k] = s[k].x, screen[2 * k + 1] = s[k].y;
    }
    MODEL_blits.mapquadsmaskf(MODEL_drawart.shadow, screen);
}

// Needs r.camera[i] from the projection in MODEL_drawall. The body is placed straight in camera
// space, its heading turned first and then the view rotation applied. A label may follow once the
// body is drawn.
void MODEL_draw(R3DMATRIX* matrix, int32_t i)
{
    MODELDRAWRECORDS& r = MODEL_drawrecords;
    MODELDRAWHOOKS& h = MODEL_drawhooks;
    r.drawn[i] = 1;
    R3D_beginlist();
    R3DMATRIX m;
    MATRIX turn;
    rotmatrixy(&turn, r.heading[i]);
    matrixmultiply(&turn, &matrix->rotation, &m.rotation);
    m.translation[0] = r.camera[i].x;
    m.translation[1] = r.camera[i].y;
    m.translation[2] = r.camera[i].z;
    int32_t level = MODEL_detaillevel(r.camera[i].z);
    // Level 0 leaves tubehighdetail as the last model set it.
    if (level > 0)
        tubehighdetail = level == 2 ? 1 : 0;
    if (PCOBHEADER* object = h.model(level)) {
        // The pose and parts are set before any bone is asked for, so the trophy and the card
        // follow this player's pose.
        h.setpose(i, level);
        h.bindparts(i, level);
        R3D_addobject(object, &m, 1);
        if (r.trophy[i])
            if (R3DMATRIX* bone = h.bone(level, 6))
                h.drawtrophy(bone);
        if (i == MODEL_REFEREE)
            if (int32_t card = h.refereecard(); card == 1 || card == 2)
                if (R3DMATRIX* bone = h.bone(level, 9))
                    h.KIT_drawindicator(bone, card == 2 ? 1 : 0);
    }
    R3D_drawlist();
    if (!h.option(7) || h.replayplaying())
        return;
    char text[64];
    const void* font;
    // Players of other machines are labelled with machine name and shirt number. Among the rest,
    // the ball owner alone gets a label, his number.
    if (r.flags[i] & MODELF_REMOTE) {
        std::snprintf(text, sizeof text, "%s (%d)", h.machinename(r.flags[i] & 0x3F & ~MODELF_FREE),
                      int(r.shirt[i]));
        font = MODEL_drawart.labelfont;
    } else if (r.player[i] && r.player[i] == matchstate.owner) {
        std::snprintf(text, sizeof text, "%d", int(r.shirt[i]));
        font = MODEL_drawart.numberfont;
    } else
        return;
    OTPOINT anchor = {r.world[i].x, r.world[i].y - 65, r.world[i].z}, view;
    OCOORD at;
    R3D_setmatrix(matrix);
    R3D_project(1, &anchor, &at, &view);
    if (at.x == R3D_BEHIND)
        return;
    if (font)
        setfont(font);
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Without a font the width stays 0 and the text starts at the anchor instead of being centred
    // on it.
    if (font)
        textrect(text, &x, &y, &width, &height);
    // A copy one pixel right and down goes first, so the text drawn over it has a shadow.
    MODEL_blits.text(text, at.x - width / 2 + 1, at.y + 1, 6);
    MODEL_blits.text(text, at.x - width / 2, at.y, 0);
}

void MODEL_drawall(R3DMATRIX* matrix)
{
    // The formation preview replaces the whole match scene.
    if (previewon) {
        MODEL_drawhooks.MODEL_drawslots();
        return;
    }
    MODELDRAWRECORDS& r = MODEL_drawrecords;
    MODELDRAWHOOKS& h = MODEL_drawhooks;
    MODELFRAME& f = MODEL_frame;
    h.REPLAY_unpackframe();
    // Players start as uncontrolled, and the slot loop below overwrites that for those a pad slot
    // holds. Clearing drawn lets MODEL_drawoffscreen tell who was missed in this frame.
    for (int32_t i = 0; i < 22; i++)
        r.flags[i] = MODELF_FREE, r.drawn[i] = 0;
    f.keycount = 0;
    f.ringcolour = 0;
    int32_t own = h.LINK_getownid();
    for (int32_t slot = 0; slot < PADSLOTS; slot++) {
        MATCHPLAYER* p = h.padplayer(slot);
        if (!p)
            continue;
        int32_t i = 0;
        while (i < 22 && r.player[i] != p)
            i++;
        if (i == 22)
            continue;
        int32_t machine = 0, colour = 0;
        h.controlslot(slot, &machine, &colour);
        // For another machine the low bits hold its number, for this one the player's colour. The
        // assignment also removes MODELF_FREE.
        r.flags[i] = machine != own ? (machine & 0x1F) | MODELF_REMOTE : (colour & MODELF_COLOUR);
        if (p == matchstate.owner) {
            r.flags[i] |= MODELF_BALL;
            if (f.target)
                f.ringcolour = machine != own ? 4 : (r.flags[i] & 3);
        }
    }
    // The target, shadows and stars are drawn before the sorted list, so bodies and ball cover
    // them.
    if (f.target) {
        if (uint8_t* t = MODEL_drawart.markertables[f.ringcolour])
            MODEL_blits.colourtable(t);
        MODEL_drawtarget(matrix);
    }
    MODEL_transformball(matrix);
    // A ball behind the camera gets neither a key nor a shadow.
    if (f.ballcamera.z >= 0) {
        drawaddkey(MODEL_BALLITEM, f.ballcamera.z);
        MODEL_drawballshadow(matrix);
    }
    R3D_setmatrix(matrix);
    R3D_project(22, r.world, r.screen, r.camera);
    if (MODEL_drawart.shadowtable)
        setshadowtable(MODEL_drawart.shadowtable);
    // In view means at least 440 deep, within 400 units of the window and not parked off the
    // pitch.
    auto visible = [&](int32_t i) {
        return r.camera[i].z >= 440 && !MODEL_offwindow(&r.screen[i], r.camera[i].z, 400, 400) &&
               r.world[i].x < DRAW_OFFPITCH;
    };
    for (int32_t team = 0; team < 2; team++)
        for (int32_t k = 0; k < r.teamcount[team] && k < 11; k++) {
            // Each team owns eleven records: player 2 of team 1 is record 13. A team count above
            // eleven is cut off so it cannot run into other records.
            int32_t i = 11 * team + k;
            if (visible(i)) {
                drawaddkey(i, r.camera[i].z);
                MODEL_drawmarker(matrix, i);
            }
        }
    if (h.option(20)) {
        R3D_setmatrix(matrix);
        // The referee is projected separately, since the call above covers records 0 to 21.
        R3D_project(1, &r.world[MODEL_REFEREE], &r.screen[MODEL_REFEREE], &r.camera[MODEL_REFEREE]);
        r.flags[MODEL_REFEREE] = MODELF_FREE;
        if (visible(MODEL_REFEREE)) {
            drawaddkey(MODEL_REFEREE, r.camera[MODEL_REFEREE].z);
            MODEL_drawmarker(matrix, MODEL_REFEREE);
        }
    }
    uint32_t scratch[24];
    // Sorts on the low 16 bits, the depth, and leaves the item number in the high half. One key
    // needs no sorting.
    if (f.keycount >= 2)
        radixsort16(f.keycount, f.keys, scratch);
    for (int32_t k = 0; k < f.keycount; k++) {
        h.systemtask();
        int32_t item = int32_t(f.keys[k] >> 16);
        if (item == MODEL_BALLITEM)
            MODEL_drawball(matrix);
        else
            MODEL_draw(matrix, item);
    }
}

// Points an arrow at local controlled players that MODEL_draw did not reach in this frame.
void MODEL_drawoffscreen()
{
    const MODELDRAWRECORDS& r = MODEL_drawrecords;
    const MODELDRAWHOOKS& h = MODEL_drawhooks;
    if (h.menuopen() || h.replayplaying() || r.hiddenteam != -1)
        return;
    const VIEWPORT& v = VIEW_viewport;
    for (int32_t i = 0; i < 22; i++) {
        int32_t flags = r.flags[i];
        if (flags & (MODELF_FREE | MODELF_REMOTE) || r.drawn[i])
            continue;
        int32_t sx = r.screen[i].x, sy = r.screen[i].y, column, row, hc, vc;
        // A player behind the eye has no usable screen point, so a bottom arrow is put near the
        // middle of the lower edge.
        if (sx == R3D_BEHIND) {
            column = (v.clipright - 32) / 2, row = v.clipbottom - 32, vc = 2, hc = 0;
        } else {
            // The position is held at the edge the player lies beyond. The 32 taken off at the
            // right and bottom keeps the arrow inside the window.
            if (sy < v.cliptop)
                row = v.cliptop, vc = 1;
            else if (sy > v.clipbottom)
                row = v.clipbottom - 32, vc = 2;
            else
                row = sy, vc = 0;
            if (sx < v.clipleft)
                column = v.clipleft, hc = 1;
            else if (sx > v.clipright)
                column = v.clipright - 32, hc = 2;
            else
                column = sx, hc = 0;
        }
        // The point is inside the window although the player was not drawn, so there is no edge to
        // point at.
        if (hc == 0 && vc == 0)
            continue;
        if (uint8_t* t = MODEL_drawart.arrowtables[flags & 3])
            MODEL_blits.colourtable(t);
        if (SHAPE* arrow = MODEL_drawart.arrows[ARROWINDEX[hc * 3 + vc]])
            MODEL_blits.scaletmaskxffactor(65536, arrow, column, row);
    }
}

} // namespace kova
