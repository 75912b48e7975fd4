/*
 * Draws the players, the referee, the ball and their ground marks for one frame. MODEL_drawall
 * unpacks the frame, marks which figures the pads control, projects them, paints the marks on the
 * ground and then draws the figures and the ball from a list sorted by depth. MODEL_drawoffscreen
 * comes after it and points arrows at controlled players that were not drawn, using the flags,
 * drawn marks and screen points left behind. Game state and blits are reached through the tables
 * MODEL_drawhooks and MODEL_blits, so a host can replace them.
 */
#include "view/playerdraw.h"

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
#include "lib/sys/hooktable.h"
#include "lib/sys/systask.h"
#include "engine/match.h"
#include "engine/pad.h"
#include "view/kit.h"
#include "view/playback.h"
#include "view/preview.h"
#include "view/stadium.h"
#include "view/tube.h"
#include "view/view.h"
#include "services/fefont.h"
#include "services/options.h"

namespace kova {

MODELFRAME MODEL_frame;
// Looked up by hc * 3 + vc in MODEL_drawoffscreen; the first entry would mean no direction and is
// not reached there.
const int32_t ARROWINDEX[9] = {0, 4, 3, 6, 5, 7, 1, 0, 2};

namespace {

MATCHPLAYER* drawpadplayer(int32_t slot) { return padslots[slot].player; }
// Together with drawownid this reports each pad as local, since both give machine 0.
void drawcontrolslot(int32_t, int32_t* machine, int32_t* colour) { *machine = 0, *colour = 0; }
int32_t drawownid() { return 0; }
const char* drawmachinename(int32_t) { return ""; }
int32_t drawno() { return 0; }
int32_t drawoption(int32_t n) { return OPTIONS_get(n); }
const int32_t* drawnoaim() { return nullptr; }
void drawsystemtask() { systemtask(0); }

void drawtext(const char* text, int32_t x, int32_t y, int32_t ramp)
{
    FEFONT_set_colour(ramp);
    fortextxy(text, x, y);
}

int32_t drawlabelclear(int32_t, int32_t, int32_t, int32_t) { return 1; }

// Filled by position: drawno stands in for both menuopen and refereecard, so the order must match
// the struct.
const MODELDRAWHOOKS drawdefaults = {
    REPLAY_unpackframe, drawpadplayer, drawcontrolslot, drawownid, drawmachinename, drawno,
    REPLAY_isplaying,   drawoption,    drawnoaim,       drawno,    drawsystemtask,  MODEL_drawslots,
    drawlabelclear,
};

// The per-frame list of items: the depth in the low 16 bits.
void drawaddkey(int32_t item, int32_t depth)
{
    MODELFRAME& f = MODEL_frame;
    // 24 is enough for 22 players, the referee and the ball.
    if (f.keycount >= 24)
        return;
    // Clamped so that a depth cannot spill into the item's bits. Item 5 at depth 3000 becomes
    // 0x50BB8.
    uint32_t d = depth < 0 ? 0u : (depth > 65535 ? 65535u : uint32_t(depth));
    f.keys[f.keycount++] = d | uint32_t(item) << 16;
}

uint8_t* drawmarkertable(int32_t flags)
{
    // Remote players share table 4; local ones use their two colour bits, 0 to 3.
    return MODEL_state.markertables[flags & MODELF_REMOTE ? 4 : (flags & 3)];
}

// A bone's matrix as the last model added left it (null without the bone).
R3DMATRIX* drawbone(int32_t level, int32_t bone, R3DMATRIX* out)
{
    PCNODE* j = MODEL_state.bones[level][bone];
    if (!j)
        return nullptr;
    // A copy, because the node's matrix belongs to the model added last and changes with the next
    // one. Call this right after R3D_addobject.
    std::memcpy(out, j->matrix, sizeof *out);
    return out;
}

// A ground square (quarter size h) around (x, z), projected; 0 when a
// corner lies behind the eye (no shape can be mapped onto it).
int32_t drawground(int32_t x, int32_t z, int32_t h, int32_t* screen, OTPOINT* view = nullptr)
{
    // The corners run round the square, the order in which the mappers receive them. h is half a
    // side, so 120 gives a square 240 wide. screen must hold eight values and view, if given,
    // four; on a 0 result they may be partly written.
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

// Where a label's pen goes on one axis so that its glyphs (from pen + lead,
// extent long, the shadow included) stay whole inside the play window's
// [low, high): moved in at an edge rather than cut off there. False when
// they cannot fit.
bool labelinside(int32_t& pen, int32_t lead, int32_t extent, int32_t low, int32_t high)
{
    if (extent > high - low)
        return false;
    // With a window of 0 to 320, pen 310, lead 2 and extent 20 would end at 332, so the pen moves
    // to 298 and the label ends at 320.
    if (pen + lead < low)
        pen = low - lead;
    else if (pen + lead + extent > high)
        pen = high - lead - extent;
    return true;
}

} // namespace

MODELDRAWHOOKS MODEL_drawhooks = drawdefaults;
KOVA_HOOKTABLE(MODELDRAWHOOKS, MODEL_drawhooks, REPLAY_unpackframe, padplayer, controlslot, LINK_getownid, machinename,
               menuopen, replayplaying, option, aimpoint, refereecard, systemtask, MODEL_drawslots, labelclear)
MODELBLITS MODEL_blits = {textureshape, textureshape2, mapquadsmaskf, scaletmaskf2, scaletmaskxffactor, drawtext,
                          setcolourtranslation};

// Puts back the hooks, the blits and the frame state, including the target and the key list. The
// blit list repeats the initializer above, and the two must be kept the same.
void MODEL_resetdraw()
{
    MODEL_drawhooks = drawdefaults;
    MODEL_blits = {textureshape, textureshape2, mapquadsmaskf, scaletmaskf2, scaletmaskxffactor, drawtext,
                   setcolourtranslation};
    MODEL_frame = {};
}

void MODEL_installdraw()
{
    VIEW_hooks.MODEL_drawall = MODEL_drawall;
    VIEW_hooks.MODEL_drawoffscreen = MODEL_drawoffscreen;
    VIEW_hooks.MODEL_setlodranges = MODEL_setlodranges;
    TUBE_install();
}

// 0 is the coarsest model and 2 the finest. With lowdistance 4000 and meddistance 2000, depth 5000
// gives 0, 3000 gives 1 and 1000 gives 2; smallart turns that 2 into 1.
int32_t MODEL_detaillevel(int32_t depth)
{
    const MODELSTATE& r = MODEL_state;
    if (depth > r.lowdistance)
        return 0;
    if (depth > r.meddistance || r.smallart)
        return 1;
    return 2;
}

int32_t MODEL_offwindow(const OCOORD* point, int32_t depth, int32_t halfwidth, int32_t halfheight)
{
    // Also keeps the divisions below from a zero depth.
    if (depth <= 0)
        return 1;
    const VIEWPORT& v = VIEW_viewport;
    // The half sizes shrink with depth: 400 at xscale 512 and depth 1024 spans 200 pixels. 64 bits
    // keep the products from overflowing.
    int64_t h = int64_t(halfwidth) * xscale / depth, k = int64_t(halfheight) * yscale / depth;
    int64_t sx = point->x, sy = point->y;
    return sx + h < v.clipleft || sx - h > v.clipright || sy - k < v.cliptop || sy + k > v.clipbottom ? 1 : 0;
}

// Fills ballcamera, which gives the ball its depth key and MODEL_drawball its position, so it must
// run before both. An aim point from the hook takes the place of the ball here, while the ball's
// shadow still uses the ball's own position.
void MODEL_transformball(R3DMATRIX* matrix)
{
    const int32_t* aim = MODEL_drawhooks.aimpoint();
    OTPOINT p = aim ? OTPOINT{aim[0] * 4, aim[1] * 4, aim[2] * 4}
                    : OTPOINT{MODEL_frame.ball[0], MODEL_frame.ball[1], MODEL_frame.ball[2]};
    // Raises the centre by the 28 that MODEL_drawball uses as half the ball's size, so the ball
    // rests on its position instead of sinking into it.
    p.y += 28;
    R3D_setmatrix(matrix);
    R3D_transform(1, &p, &MODEL_frame.ballcamera);
}

void MODEL_drawball(R3DMATRIX*)
{
    const OTPOINT& b = MODEL_frame.ballcamera;
    // Two opposite corners, already in camera space, so no matrix is needed. Both have the same
    // depth, which is why testing one for R3D_BEHIND is enough.
    OTPOINT c[2] = {{b.x - 28, b.y + 28, b.z}, {b.x + 28, b.y - 28, b.z}};
    OCOORD s[2];
    R3D_projectlist(2, c, s);
    if (s[0].x == R3D_BEHIND)
        return;
    int32_t frame = MODEL_frame.ballframe;
    // Bit 0x80 picks the mirrored set and the low four bits the picture: 0x8D gives 13 % 12 = 1 of
    // the mirrored ones.
    SHAPE* shape = frame & 0x80 ? MODEL_state.mirroredballs[(frame & 15) % 12] : MODEL_state.balls[(frame & 15) % 12];
    if (shape && s[1].x > s[0].x && s[1].y > s[0].y)
        MODEL_blits.scaletmaskf2(s[1].x - s[0].x, s[1].y - s[0].y, shape, s[0].x, s[0].y);
}

void MODEL_drawballshadow(R3DMATRIX* matrix)
{
    setshadowtable(MODEL_state.shadowtable);
    R3D_setmatrix(matrix);
    int32_t screen[8];
    if (MODEL_state.ballshadow && drawground(MODEL_frame.ball[0], MODEL_frame.ball[2], 32, screen))
        MODEL_blits.mapquadsmaskf(MODEL_state.ballshadow, screen);
}

void MODEL_drawtarget(R3DMATRIX* matrix)
{
    const int32_t* t = MODEL_frame.target;
    if (!t || !MODEL_state.target)
        return;
    R3D_setmatrix(matrix);
    int32_t screen[8];
    OTPOINT view[4];
    if (!drawground(t[0] * 4, t[2] * 4, 192, screen, view))
        return;
    // A corner closer than 100 drops the whole target.
    for (const OTPOINT& v : view)
        if (v.z < 100)
            return;
    MODEL_blits.textureshape2(MODEL_state.target, screen);
}

void MODEL_drawmarker(R3DMATRIX* matrix, int32_t i)
{
    const MODELSTATE& r = MODEL_state;
    int32_t flags = MODEL_render[i].flags;
    R3D_setmatrix(matrix);
    int32_t screen[8];
    const OTPOINT& w = r.world[i];
    // The star is for live play and controlled players only. The shadow below is drawn in menus
    // and replays too, and for figures no pad controls.
    if (!MODEL_drawhooks.menuopen() && !MODEL_drawhooks.replayplaying() && !(flags & MODELF_FREE)) {
        SHAPE* star = r.markers[flags & MODELF_BALL ? 0 : 1];
        if (star && drawground(w.x, w.z, 120, screen)) {
            MODEL_blits.colourtable(drawmarkertable(flags));
            MODEL_blits.textureshape(star, screen);
        }
    }
    if (!r.shadow)
        return;
    OTPOINT p[4];
    for (int k = 0; k < 4; k++)
        p[k] = {w.x + r.shadowquad[k].x, 0, w.z + r.shadowquad[k].z};
    OTPOINT v[4];
    OCOORD s[4];
    R3D_project(4, p, s, v);
    for (int k = 0; k < 4; k++) {
        if (s[k].x == R3D_BEHIND)
            return;
        screen[2 * k] = s[k].x, screen[2 * k + 1] = s[k].y;
    }
    MODEL_blits.mapquadsmaskf(r.shadow, screen);
}

void MODEL_draw(R3DMATRIX* matrix, int32_t i)
{
    MODELSTATE& r = MODEL_state;
    PLAYERRENDER& p = MODEL_render[i];
    MODELDRAWHOOKS& h = MODEL_drawhooks;
    // Tells MODEL_drawoffscreen that this figure needs no arrow.
    p.drawn = 1;
    R3D_beginlist();
    R3DMATRIX m;
    MATRIX turn;
    rotmatrixy(&turn, p.heading);
    matrixmultiply(&turn, &matrix->rotation, &m.rotation);
    // The camera-space position comes from the projection in MODEL_drawall, which has to run first
    // for this record.
    m.translation[0] = r.view[i].x;
    m.translation[1] = r.view[i].y;
    m.translation[2] = r.view[i].z;
    int32_t level = MODEL_detaillevel(r.view[i].z);
    // Set before the fallback below, so a medium model standing in for a missing high one keeps
    // the high tube detail. Level 0 leaves the setting alone.
    if (level > 0)
        tubehighdetail = level == 2 ? 1 : 0;
    if (!r.lods[level].header && level == 2)
        level = 1; // no high model built
    if (PCOBHEADER* object = r.lods[level].header) {
        // The pose and the parts are set before the object is added, and the bones are read after
        // it, since adding the object is what leaves their matrices for this figure.
        MODEL_setpose(i, level);
        MODEL_bindparts(i, level);
        R3D_addobject(object, &m, 1);
        R3DMATRIX bone;
        if (p.trophy && drawbone(level, 6, &bone))
            STADIUM_drawtrophy(&bone);
        if (i == MODEL_REFEREE)
            if (int32_t card = h.refereecard(); (card == 1 || card == 2) && drawbone(level, 9, &bone))
                KIT_drawindicator(card == 2 ? 1 : 0, &bone);
    }
    R3D_drawlist();
    // Like the markers, the labels are for play: a match menu's texts, drawn
    // later over the same picture, never have a label under them.
    if (!h.option(7) || h.replayplaying() || h.menuopen())
        return;
    char text[64];
    const void* font;
    if (p.flags & MODELF_REMOTE) {
        std::snprintf(text, sizeof text, "%s (%d)", h.machinename(p.flags & 0x1F), int(p.shirt));
        font = r.labelfont;
    } else if (p.player && p.player == matchstate.owner) {
        std::snprintf(text, sizeof text, "%d", int(p.shirt));
        font = r.numberfont;
    } else
        return;
    // The anchor uses the world position without the heading, so the label does not turn with the
    // figure.
    OTPOINT anchor = {r.world[i].x, r.world[i].y - 65, r.world[i].z}, view;
    OCOORD at;
    R3D_setmatrix(matrix);
    R3D_project(1, &anchor, &at, &view);
    if (at.x == R3D_BEHIND)
        return;
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (font) {
        // Through the text state: the library's own font call rebuilds the
        // current draw table, which is a text ramp's, from the palette of the
        // moment.
        FEFONT_set_font(font);
        textrect(text, &x, &y, &width, &height);
    }
    // The shadow lies one pixel right of and below the text.
    int32_t penx = at.x - width / 2, peny = at.y;
    const VIEWPORT& v = VIEW_viewport;
    // The extra pixel in each extent is the shadow's; the pen may move, so the clear test below
    // uses the adjusted values.
    if (!labelinside(penx, x, width + 1, v.clipleft, v.clipright) ||
        !labelinside(peny, y, height + 1, v.cliptop, v.clipbottom))
        return;
    // Nor do the panel's boxes, drawn later, stand over it.
    if (!h.labelclear(penx + x, peny + y, penx + x + width + 1, peny + y + height + 1))
        return;
    // The shadow goes first, so that the text paints over it.
    MODEL_blits.text(text, penx + 1, peny + 1, 6);
    MODEL_blits.text(text, penx, peny, 0);
}

void MODEL_drawall(R3DMATRIX* matrix)
{
    if (previewon) {
        MODEL_drawhooks.MODEL_drawslots();
        return;
    }
    MODELSTATE& r = MODEL_state;
    MODELDRAWHOOKS& h = MODEL_drawhooks;
    MODELFRAME& f = MODEL_frame;
    // Runs before anything reads positions, headings or the ball, all of which it refreshes.
    h.REPLAY_unpackframe();
    // Each player starts as uncontrolled; the pad loop replaces the flags of those it finds, which
    // also removes MODELF_FREE.
    for (int32_t i = 0; i < 22; i++)
        MODEL_render[i].flags = MODELF_FREE, MODEL_render[i].drawn = 0;
    f.keycount = 0;
    f.ringcolour = 0;
    int32_t own = h.LINK_getownid();
    for (int32_t slot = 0; slot < PADSLOTS; slot++) {
        MATCHPLAYER* p = h.padplayer(slot);
        if (!p)
            continue;
        int32_t i = 0;
        while (i < 22 && MODEL_render[i].player != p)
            i++;
        if (i == 22)
            continue;
        int32_t machine = 0, colour = 0;
        h.controlslot(slot, &machine, &colour);
        int32_t& flags = MODEL_render[i].flags;
        // A remote player carries its machine number, a local one its colour. Machine 3 seen from
        // machine 0 gives 3 with MODELF_REMOTE, and MODEL_draw takes the 3 back out for the label.
        flags = machine != own ? (machine & 0x1F) | MODELF_REMOTE : (colour & MODELF_COLOUR);
        if (p == matchstate.owner) {
            flags |= MODELF_BALL;
            if (f.target)
                f.ringcolour = machine != own ? 4 : (flags & 3);
        }
    }
    // Ground marks are painted in this pass and figures in the last loop, so no mark covers a
    // figure.
    if (f.target) {
        MODEL_blits.colourtable(r.markertables[f.ringcolour]);
        MODEL_drawtarget(matrix);
    }
    MODEL_transformball(matrix);
    if (f.ballcamera.z >= 0) {
        drawaddkey(MODEL_BALLITEM, f.ballcamera.z);
        MODEL_drawballshadow(matrix);
    }
    R3D_setmatrix(matrix);
    // Fills the screen and view points for all 22, drawn or not, because MODEL_drawoffscreen needs
    // them for the players left out.
    R3D_project(22, r.world, r.screen, r.view);
    setshadowtable(r.shadowtable);
    auto visible = [&](int32_t i) {
        // The depth limit is tested first; the 400 is a margin around the figure's point, so one
        // partly past a side edge is still drawn.
        return r.view[i].z >= 440 && !MODEL_offwindow(&r.screen[i], r.view[i].z, 400, 400) &&
               r.world[i].x < MODEL_OFFPITCH;
    };
    for (int32_t team = 0; team < 2; team++)
        for (int32_t k = 0; k < r.teamcount[team] && k < 11; k++) {
            int32_t i = 11 * team + k;
            if (visible(i)) {
                drawaddkey(i, r.view[i].z);
                MODEL_drawmarker(matrix, i);
            }
        }
    // The referee lies outside the 22 projected above and gets its own projection and flags.
    if (h.option(20)) {
        R3D_setmatrix(matrix);
        R3D_project(1, &r.world[MODEL_REFEREE], &r.screen[MODEL_REFEREE], &r.view[MODEL_REFEREE]);
        MODEL_render[MODEL_REFEREE].flags = MODELF_FREE;
        if (visible(MODEL_REFEREE)) {
            drawaddkey(MODEL_REFEREE, r.view[MODEL_REFEREE].z);
            MODEL_drawmarker(matrix, MODEL_REFEREE);
        }
    }
    uint32_t scratch[24];
    if (f.keycount >= 2)
        radixsort16(f.keycount, f.keys, scratch);
    for (int32_t k = 0; k < f.keycount; k++) {
        // Called once per item, so the system's work gets a turn during a long draw.
        h.systemtask();
        int32_t item = int32_t(f.keys[k] >> 16);
        if (item == MODEL_BALLITEM)
            MODEL_drawball(matrix);
        else
            MODEL_draw(matrix, item);
    }
}

// Needs MODEL_drawall to have run for the same frame. Only local controlled players that were not
// drawn can get an arrow.
void MODEL_drawoffscreen()
{
    const MODELSTATE& r = MODEL_state;
    const MODELDRAWHOOKS& h = MODEL_drawhooks;
    if (h.menuopen() || h.replayplaying() || r.hiddenteam != -1)
        return;
    const VIEWPORT& v = VIEW_viewport;
    for (int32_t i = 0; i < 22; i++) {
        int32_t flags = MODEL_render[i].flags;
        if (flags & (MODELF_FREE | MODELF_REMOTE) || MODEL_render[i].drawn)
            continue;
        int32_t sx = r.screen[i].x, sy = r.screen[i].y, column, row, hc, vc;
        // A point behind the eye has no usable screen position, so the arrow goes to the bottom
        // row.
        if (sx == R3D_BEHIND) {
            column = (v.clipright - 32) / 2, row = v.clipbottom - 32, vc = 2, hc = 0;
        } else {
            if (sy < v.cliptop)
                row = v.cliptop, vc = 1;
            else if (sy > v.clipbottom)
                row = v.clipbottom - 32, vc = 2;
            else
                row = sy, vc = 0;
            // hc is 1 for left and 2 for right, vc 1 for top and 2 for bottom. The 32 keeps an
            // arrow at the right or bottom edge inside the window.
            if (sx < v.clipleft)
                column = v.clipleft, hc = 1;
            else if (sx > v.clipright)
                column = v.clipright - 32, hc = 2;
            else
                column = sx, hc = 0;
        }
        // The point is inside the window although the figure was not drawn, so there is no
        // direction to show.
        if (hc == 0 && vc == 0)
            continue;
        MODEL_blits.colourtable(r.arrowtables[flags & 3]);
        // Past the right edge only, hc 2 and vc 0 give entry 6, which is arrow 1; past the top
        // left corner, entry 4 gives arrow 5.
        if (SHAPE* arrow = r.arrows[ARROWINDEX[hc * 3 + vc]])
            MODEL_blits.scaletmaskxffactor(65536, arrow, column, row);
    }
}

} // namespace kova
