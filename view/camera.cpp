/*
 * Works out where the match camera stands, where it looks and how wide it sees. CAMERA_update runs
 * once a frame: it starts a queued mode change when due, steps the zoom, runs the current mode's
 * function and advances the camera path at the speed that function returns. A mode function picks
 * a target and an eye point; CAMERA_setview or camera_place turns them into camerarecord and
 * passes that to the path. Modes share camerastate, whose smooth field asks for a cut when 0 and
 * goes back to 1 after one view. CAMERA_init needs the pitch sizes, since the limits are built
 * from them.
 */
#include "view/camera.h"

#include <algorithm>
#include <cstdlib>

#include "lib/gfx/trig.h"
#include "lib/gfx/vecmat.h"
#include "lib/sys/key.h"
#include "engine/ball.h"
#include "engine/kick.h"
#include "engine/match.h"
#include "view/campath.h"
#include "view/director.h"
#include "view/playerdraw.h"
#include "view/stadium.h"

namespace kova {

CAMERASTATE camerastate = {};
CAMERAREC camerarecord = {};

namespace {

// 16.16 factors of the spring, about 2.75, 0.305 and 0.1. CAMERA_K1 weighs the speed and CAMERA_K2
// the distance.
constexpr int32_t CAMERA_K1 = 180000, CAMERA_K2 = 20000, CAMERA_TENTH = 0x1999;
constexpr int32_t CAMERA_MARGIN = 7; // the engine's pitch margin

// 16.16 product, rounded to the nearest by bit 15.
int32_t camera_mul(int32_t a, int32_t b)
{
    // The product is taken in 64 bits so it cannot overflow before the shift. A tenth of 5 rounds
    // to 0 and a tenth of 6 to 1.
    int64_t p = int64_t(a) * int64_t(b);
    return int32_t(uint32_t(p >> 16) + uint32_t((p >> 15) & 1));
}

// value x a 16.16 sine or cosine.
int32_t camera_scale(int32_t value, int32_t trig) { return int32_t((int64_t(value) * trig) >> 16); }

int32_t camera_W() { return pitch.halfwidth; }
int32_t camera_L() { return pitch.halflength; }
bool camera_indoor() { return camerastate.venuetype == 3; }

// A reference to live match data: the chosen focus if there is one, else the ball.
const SIMPOINT& camera_focus() { return matchstate.focus ? *matchstate.focus : ballstate.pos; }

SIMPOINT camera_point(int32_t x, int32_t y, int32_t z) { return SIMPOINT{x, y, z}; }

int32_t camera_horizontal(int32_t dx, int32_t dz)
{
    VECTOR v = {dx, 0, dz};
    return veclength3d(&v);
}

// Mind the parameter order: the third value is for the outermost quarter and the fourth for the
// one inside it. With 40, 33, 18, 25 the lag falls as 40, 33, 25, 18 from the centre to the
// sideline.
int32_t camera_band(int32_t fx, int32_t b0, int32_t b1, int32_t b3, int32_t b2)
{
    // The lag by how far across the pitch the focus lies (quarters of W).
    int32_t ax = std::abs(fx), W = camera_W();
    if (ax < W / 4)
        return b0;
    if (ax < W / 2)
        return b1;
    if (ax > 3 * W / 4)
        return b3;
    return b2;
}

// Modes 0-7 keep the eye and target inside their tables.
void camera_clamp(int32_t mode, SIMPOINT* target, SIMPOINT* eye)
{
    if (mode < 0 || mode > 7)
        return;
    // Each pair is upper limit, then lower limit. On a small pitch the lower can pass the upper,
    // which std::clamp does not allow, so std::min pulls it down. In mode 4 with W = 500 the
    // limits 1300 and 1420 both become 1300.
    const auto& e = camerastate.eyeclamp[size_t(mode)];
    eye->x = std::clamp(eye->x, std::min(e[1], e[0]), e[0]);
    eye->z = std::clamp(eye->z, std::min(e[3], e[2]), e[2]);
    const auto& t = camerastate.targetclamp[size_t(mode)];
    // x is clamped first because its sign then picks the z range: the second pair for x below 0,
    // the third otherwise.
    target->x = std::clamp(target->x, std::min(t[1], t[0]), t[0]);
    if (target->x < 0)
        target->z = std::clamp(target->z, std::min(t[3], t[2]), t[2]);
    else
        target->z = std::clamp(target->z, std::min(t[5], t[4]), t[4]);
}

// The broadcast modes stop following a ball that left the pitch.
void camera_frozen(int32_t mode, SIMPOINT* target, SIMPOINT* eye)
{
    const SIMPOINT& f = camera_focus();
    if (std::abs(f.z) <= camera_L() + CAMERA_MARGIN && std::abs(f.x) <= camera_W() + CAMERA_MARGIN)
        return;
    // In phase 13, or once the clock is marked decided, the camera goes on following a focus
    // outside the pitch.
    if (matchstate.phase == 13 || (matchclock.clockflags & CLOCK_DECIDED))
        return;
    // Target height by mode while frozen. Modes 1 and 7 skip it and keep the height of the point
    // where the ball went out. The caller must pass a mode from 0 to 7.
    static constexpr int32_t height[8] = {0, 0, 160, 160, 0, 240, 80, 0};
    *eye = camera_point(camerarecord.eyex, camerarecord.eyey, camerarecord.eyez);
    *target = ballstate.outpos;
    if (mode != 1 && mode != 7)
        target->y = height[mode];
}

// A shot whose angles are given rather than aimed.
void camera_place(const SIMPOINT& eye, int32_t yaw, int32_t pitchangle)
{
    camerarecord.eyex = eye.x;
    camerarecord.eyey = eye.y;
    camerarecord.eyez = eye.z;
    camerarecord.yaw = yaw & 0xFFFF;
    camerarecord.pitch = pitchangle & 0xFFFF;
    // A smooth shot becomes a new path segment; a cut sets the path's key directly and then
    // restores smooth, so it lasts for one view.
    if (camerastate.smooth) {
        CAMPATH_startsegment(&camerarecord, 0);
    } else {
        CAMPATH_setkey(&camerarecord);
        camerastate.smooth = 1;
    }
}

// The usual shot: frozen or followed, clamped, aimed.
int32_t camera_shot(int32_t mode, SIMPOINT target, SIMPOINT eye, int32_t dampyaw, int32_t damppitch, int32_t speed)
{
    // Only modes 0-7 have limits. Freezing comes first so that the frozen eye and target are
    // clamped too. The speed is handed through for CAMERA_update.
    if (mode <= 7) {
        camera_frozen(mode, &target, &eye);
        camera_clamp(mode, &target, &eye);
    }
    CAMERA_setview(&camerarecord, &target, &eye, dampyaw, damppitch);
    return speed;
}

SIMPOINT camera_followed(int32_t lead, int32_t lag)
{
    SIMPOINT target = camera_focus();
    // In phase 0 the target is the focus itself, with no look-ahead.
    if (matchstate.phase != 0)
        CAMERA_follow(&target, &camera_focus(), lead, lag);
    return target;
}

// Can be null when there is neither an owner nor a last owner, so callers test it.
MATCHPLAYER* camera_ballplayer() { return matchstate.owner ? matchstate.owner : matchstate.lastowner; }

int32_t camera_ownerside()
{
    // -160 when the owner's team attacks its direction 1, 160 otherwise.
    if (!matchstate.owner)
        return 0;
    return matchstate.owner->team->end ? -160 : 160;
}

int32_t camera_mode0()
{
    const SIMPOINT& f = camera_focus();
    SIMPOINT target = camera_followed(320, 240);
    target.x += 96;
    target.y = 0;
    // The eye moves along the pitch at three quarters of the target's rate: a target z of 400
    // gives 3 * 100 + 8 = 308.
    SIMPOINT eye = {f.x + 1888, 784, 3 * (target.z >> 2) + 8};
    return camera_shot(0, target, eye, 1, 1, matchstate.phase == 0 ? 2 : 23);
}

int32_t camera_mode1()
{
    const SIMPOINT& f = camera_focus();
    CAMERASTATE& c = camerastate;
    int32_t W = camera_W();
    SIMPOINT target = camera_followed(160, 160);
    target.x += 80;
    target.y = 192;
    SIMPOINT eye = {W + f.x / 2 - 16 * c.m1step, 432, (target.z / 3) * 2};
    if (matchstate.phase == 0) {
        eye.x += c.m1extrax;
        eye.y += c.m1extraheight;
    }
    // Backs the eye off on the positive side: 480 at the centre line plus half of x, held at 1040
    // from x = 1120 on. The last 640 before the sideline adds another 640.
    if (f.x > 0)
        eye.x += std::min(f.x / 2 + 480, 1040);
    if (target.x > W - 640)
        eye.x += 640;
    return camera_shot(1, target, eye, 0, 0, kickrequest.kind == 3 ? 24 : 21);
}

int32_t camera_mode2()
{
    const SIMPOINT& f = camera_focus();
    CAMERASTATE& c = camerastate;
    int32_t lag = camera_band(f.x, 40, 33, 18, 25) * 16;
    // The negative lead keeps the target 256 towards -z from the focus even when the look-ahead
    // point lies on the +z side.
    SIMPOINT target = camera_followed(-256, lag);
    if (matchstate.phase == 0)
        target = camera_point(f.x + 16 * c.m2xoffset, target.y, f.z - 688);
    target.y = 208;
    SIMPOINT eye;
    // Indoors the eye stays between the centre and the target. Elsewhere it goes outside the
    // target: a target x of 400 puts it at 200 + 400 + 240 = 840.
    if (camera_indoor())
        eye.x = target.x >> 1;
    else
        eye.x = (target.x >> 1) + target.x + (target.x < 0 ? -240 : 240);
    eye.y = c.m2height;
    eye.z = target.z - 1200;
    // Past z = -80 the eye draws back by a quarter of the excess, so z = -480 moves it by -100,
    // plus the venue's own step.
    if (f.z < -80)
        eye.z += (f.z + 80) / 4 - 16 * c.m2zadjust;
    return camera_shot(2, target, eye, 0, 0, 40);
}

int32_t camera_mode3()
{
    const SIMPOINT& f = camera_focus();
    int32_t W = camera_W();
    int32_t lag = camera_band(f.x, 40, 33, 16, 25) * 16;
    SIMPOINT target = camera_followed(-224, lag);
    if (matchstate.phase == 0)
        target = camera_point(f.x, target.y, f.z - 752);
    target.y = 160;
    // The eye swings wider the nearer the target is to a sideline. With W = 1600, x = 800 gives
    // 850, 1200 gives 1350 and 1600 gives 2160.
    int32_t e = target.x, ae = std::abs(e);
    SIMPOINT eye;
    if (ae <= W / 4)
        eye.x = e;
    else if (ae <= W / 2)
        eye.x = e + (e >> 4);
    else if (ae <= 3 * W / 4)
        eye.x = e + (e >> 3);
    else
        eye.x = e + (e >> 2) + (e < 0 ? -160 : 160);
    eye.y = 240;
    eye.z = target.z - 1440;
    if (f.z < -80)
        eye.z += (f.z + 80) / 4;
    return camera_shot(3, target, eye, 0, 0, 30);
}

int32_t camera_mode4()
{
    SIMPOINT target = camera_followed(320, 400);
    target.y = 0;
    SIMPOINT eye = {target.x + 800, target.y + 640, target.z - 1600};
    return camera_shot(4, target, eye, 0, 0, 28);
}

int32_t camera_mode5()
{
    SIMPOINT target = camera_followed(48, 128);
    target.y = 48;
    SIMPOINT eye = {target.x + 800, target.y + 240, target.z - 1280};
    return camera_shot(5, target, eye, 0, 0, 35);
}

int32_t camera_mode6()
{
    const SIMPOINT& f = camera_focus();
    SIMPOINT target = camera_followed(80, 80);
    // The target rises only for a high ball: a height of 288 still gives 80, while 290 gives 225.
    target.y = f.y > 288 ? f.y / 2 + 80 : 80;
    // 800 back from the target, on the line from where the camera stands.
    int32_t dx = camerarecord.eyex - target.x, dz = camerarecord.eyez - target.z;
    int32_t d = camera_horizontal(dx, dz);
    SIMPOINT eye = {camerarecord.eyex, 80, camerarecord.eyez};
    // With no horizontal distance there is no line to follow, so the eye stays put and the
    // division by zero is avoided.
    if (d > 0) {
        eye.x = target.x + int32_t(int64_t(dx) * 800 / d);
        eye.z = target.z + int32_t(int64_t(dz) * 800 / d);
    }
    return camera_shot(6, target, eye, 0, 1, 30);
}

int32_t camera_mode7()
{
    const SIMPOINT& f = camera_focus();
    CAMERASTATE& c = camerastate;
    int32_t lag = camera_band(f.x, 30, 25, 15, 20) * 16;
    SIMPOINT target = camera_followed(lag, lag);
    // x is fixed and the eye shares the target's z, so the shot slides along the pitch and looks
    // straight across it.
    target.x = 16 * c.targetstep;
    SIMPOINT eye = {camera_W() + 16 * c.sidestep, 1600 - 16 * c.heightstep, target.z};
    return camera_shot(7, target, eye, 0, 0, 12);
}

int32_t camera_mode9()
{
    const SIMPOINT& p = camerastate.setpiece;
    int32_t L = camera_L();
    return camera_shot(9, camera_point(p.x, 160, 0), camera_point(p.x, 320, p.z > 0 ? L + 640 : -L - 640), 0, 0, 4);
}

int32_t camera_mode11()
{
    const SIMPOINT& r = ballstate.restartspot;
    int32_t W = camera_W(), L = camera_L(), B = pitch.halfboxwidth;
    bool low = r.z < 0;
    if (r.x < 0)
        return camera_shot(11, camera_point(-W, 0, low ? -L : L), camera_point(B + 848, 560, low ? W / 4 - L : L - W / 4),
                           0, 0, 4);
    return camera_shot(11, camera_point(0, 0, low ? W / 2 - L : L - W / 2), camera_point(W + 1088, 560, low ? -L - 320 : L + 320),
                       0, 0, 4);
}

int32_t camera_mode12()
{
    const SIMPOINT& s = camerastate.shotpoint;
    int32_t o = camera_ownerside(), W = camera_W();
    // The target is shifted half as far again as the eye, 240 against 160, which turns the view
    // towards the attacked end.
    SIMPOINT target = {s.x <= 0 ? -W : 0, 112, s.z + o + o / 2};
    SIMPOINT eye = {s.x <= 0 ? 800 : W + 1136, 480, s.z + o};
    return camera_shot(12, target, eye, 0, 0, 10);
}

int32_t camera_mode13()
{
    int32_t L = camera_L();
    int32_t end = ballstate.pos.z <= 0 ? -L : L;
    int32_t spot = L - pitch.spotdistance - 1072; // towards the centre line
    return camera_shot(13, camera_point(0, 128, end), camera_point(96, 160, end < 0 ? -spot : spot), 0, 0, 4);
}

int32_t camera_mode15()
{
    CAMERASTATE& c = camerastate;
    int32_t v = c.venuetype, W = camera_W(), L = camera_L();
    // True on the last update of a stage. Stage 2 then uses slightly different points before stage
    // 3 takes over.
    bool ends = c.openingcountdown - c.elapsed < 0;
    SIMPOINT target{}, eye{};
    int32_t next = -1, nextcount = 0;
    // Stage 0 sets its countdown afresh on each update and waits for CAMERA_releaseintro, so stage
    // 1 starts with the full time. Later stages run their countdown and pass on to next.
    switch (c.openingstage) {
    case 0:
        if (v != 0) {
            target = camera_point(160 - W, 320, -160);
            eye = camera_point(480, 800, -960);
            c.openingcountdown = 380;
        } else {
            target = camera_point(-W, 240, L);
            eye = camera_point(0, 960, -1280);
            c.openingcountdown = 490;
        }
        break;
    case 1: {
        int32_t x = v != 0 ? 240 - W : 288 - W;
        target = camera_point(x - 48, 80, v != 0 ? 0 : L - 800);
        eye = camera_point(x, 80, v != 0 ? -400 : L - 1280);
        next = 2;
        nextcount = v != 0 ? 40 : 60;
        break;
    }
    case 2:
        if (v != 0) {
            int32_t z = ends ? 832 : 800;
            eye = camera_point(240 - W, 80, z);
            target = camera_point(400 - W, 80, z + 160);
        } else {
            int32_t x = ends ? 416 - W : 400 - W, z = ends ? L - 1280 : L - 1200;
            eye = camera_point(x, 80, z);
            target = camera_point(x + 160, 80, z - 32);
        }
        next = 3;
        nextcount = (v == 1 || v == 3) ? 256 : 300;
        break;
    case 3: {
        // The countdown drives a circling eye, with 1024 angle units to the turn. Venues 1 and 3
        // start at 2 * 256 = 512 and venue 2 at 600 - 88 = 512, so all three begin half way round.
        // Venue 0 starts at 300 - 44 = 256 and climbs from height 80 to 680.
        int32_t k = c.openingcountdown, s = 0, co = 0;
        if (v != 0) {
            sincos((2 * k - (v == 2 ? 88 : 0)) & 1023, &s, &co);
            eye = camera_point(camera_scale(W, co) + 240, 80, camera_scale(W, s) - W + 960);
        } else {
            sincos((k - 44) & 1023, &s, &co);
            eye = camera_point(camera_scale(W, co) + 416, 680 - 2 * k, L + camera_scale(W, s) - W - 1520);
        }
        target = camera_point(0, 80, 0);
        next = 4;
        nextcount = v != 0 ? 300 : 400;
        break;
    }
    default:
        target = camera_point(0, 0, 0);
        eye = camera_point(1888, 784, 128);
        break;
    }
    int32_t damp = c.openingstage <= 2;
    int32_t speed = (v == 0 && c.openingstage >= 2) ? 2 : 3;
    CAMERA_setview(&camerarecord, &target, &eye, damp, damp);
    if (c.openingstage == 0) {
        if (c.introreleased)
            c.openingstage = 1;
    } else {
        c.openingcountdown -= c.elapsed;
        if (c.openingcountdown < 0) {
            if (c.openingstage == 4) {
                // The opening ends with a gliding request for the chosen mode, which takes effect
                // on the next update. The stage returns to 0 for another opening.
                CAMERA_request(c.chosenmode, 1, 0);
                c.openingstage = 0;
            } else {
                c.openingstage = next;
                c.openingcountdown = nextcount;
            }
        }
    }
    return speed;
}

int32_t camera_mode16()
{
    const SIMPOINT& f = camera_focus();
    CAMERASTATE& c = camerastate;
    int32_t W = camera_W(), L = camera_L(), r = c.freeradius;
    SIMPOINT eye = {f.x + camera_scale(r, finecos(c.freeorbit)), f.y + camera_scale(r, finesin(c.freeelevation)),
                    f.z + camera_scale(r, finesin(c.freeorbit))};
    // The eye is held 160 inside the sidelines but may go 160 beyond the goal lines. The pitch
    // angle below is taken from the eye after this.
    eye.x = std::clamp(eye.x, 160 - W, W - 160);
    eye.z = std::clamp(eye.z, -L - 160, L + 160);
    // The zoom step has already run in this update, so a new value shows in the projection from
    // the next one.
    c.fov = c.freefov;
    camera_place(eye, c.freeorbit + 0x4000, fineatan2(f.y - eye.y, camera_horizontal(eye.x - f.x, eye.z - f.z)));
    return 8;
}

int32_t camera_mode17()
{
    const SIMPOINT& f = camera_focus();
    int32_t L = camera_L();
    // The record itself tells which end the camera stands at; after a cut its z is exact, so the
    // comparison holds.
    bool wasplus = camerarecord.eyez == L + 320;
    // From -479 to 479 the camera keeps its end, so a ball moving about the centre line does not
    // make it flip. At 480 or -480 it changes.
    bool plus = f.z >= 480 ? true : f.z < -479 ? false : wasplus;
    // Changing ends cuts, as a glide would carry the eye the length of the pitch.
    if (plus != wasplus)
        camerastate.smooth = 0;
    SIMPOINT eye = {0, pitch.barheight - 16, plus ? L + 320 : -L - 320};
    return camera_shot(17, camera_point(f.x, 48, std::clamp(f.z, -L, L)), eye, 0, 0, 10);
}

int32_t camera_mode24()
{
    return camera_shot(24, camera_point(0, 80, 0), camera_point(-camera_W(), 144, 0), 0, 0, 4);
}

int32_t camera_mode28()
{
    const SIMPOINT& p = matchstate.aim;
    return camera_shot(28, p, camera_point(p.x + 1152, 736, p.z), 0, 0, 8);
}

int32_t camera_mode29()
{
    const SIMPOINT& b = ballstate.pos;
    int32_t W = camera_W();
    // The mask keeps the index to the two teams.
    int32_t teamend = matchteams[matchstate.restartteam & 1].end;
    SIMPOINT eye = {std::min(b.x + W / 2, W + 800), 880, teamend ? b.z + 800 : b.z - 800};
    const SIMPOINT& f = camera_focus();
    return camera_shot(29, camera_point(f.x, eye.y - 560, f.z), eye, 0, 0, 2);
}

int32_t camera_mode30()
{
    return camera_shot(30, camera_focus(), camerastate.scripteye, 0, 0, camerastate.scriptspeed);
}

int32_t camera_setpiecez()
{
    // Modes 31 and 32 lie outside the range camera_shot clamps, so they borrow mode 7's eye limits
    // here.
    const auto& e = camerastate.eyeclamp[7];
    int32_t z = directorstate.setpiecepoint ? matchstate.aim.z : ballstate.pos.z;
    return std::clamp(z, std::min(e[3], e[2]), e[2]);
}

int32_t camera_mode7x(int32_t x)
{
    const auto& e = camerastate.eyeclamp[7];
    return std::clamp(x, std::min(e[1], e[0]), e[0]);
}

int32_t camera_mode31()
{
    int32_t z = camera_setpiecez();
    return camera_shot(31, camera_point(128, 0, z), camera_point(camera_mode7x(camera_W() + 976), 1344, z), 0, 0, 7);
}

int32_t camera_mode32()
{
    CAMERASTATE& c = camerastate;
    int32_t z = camera_setpiecez();
    SIMPOINT eye = {camera_mode7x(camera_W() + 16 * c.sidestep), 1600 - 16 * c.heightstep, z};
    return camera_shot(32, camera_point(16 * c.targetstep, 0, z), eye, 0, 0, 8);
}

int32_t camera_mode10()
{
    CAMERASTATE& c = camerastate;
    int32_t W = camera_W(), L = camera_L(), B = pitch.halfboxwidth;
    const SIMPOINT& b = ballstate.pos;
    switch (directorstate.setpiecekind) {
    case 1: {
        const SIMPOINT& s = c.shotpoint;
        SIMPOINT eye, target;
        if (s.x < 0) {
            int32_t o = camera_ownerside(), sn = 0, cs = 0;
            sincos(c.fov & 1023, &sn, &cs);
            // The distance from eye to target across the pitch times the tangent of the view
            // angle, guarded against a zero cosine. It narrows how far along the pitch the target
            // may go.
            int32_t tanf = cs ? int32_t((int64_t(W - 224) * sn) / cs) : 0;
            // The absolute value keeps -lim at or below lim, as std::clamp requires.
            int32_t lim = std::abs(L + 160 - tanf);
            eye = camera_point(-224, 320, s.z + o);
            target = camera_point(-W, 112, std::clamp(s.z + o, -lim, lim));
        } else {
            // The last heading is stored so that the shot holds its direction once there is no
            // receiver.
            if (matchstate.spreceiver)
                c.lastreceiverangle = matchstate.spreceiver->mover.heading & 1023;
            int32_t a = c.lastreceiverangle;
            // Keeps the angle within 648-888 by moving others to one of its ends: 300 becomes 648,
            // while 100 and 950 become 888.
            if (a >= 257 && a <= 647)
                a = 648;
            else if (a > 888 || a <= 256)
                a = 888;
            int32_t sn = 0, cs = 0;
            sincos(a, &sn, &cs);
            eye = camera_point(s.x - camera_scale(480, sn), 128, s.z - camera_scale(480, cs));
            target = camera_point(s.x + camera_scale(L, sn), matchstate.aim.y, s.z + camera_scale(L, cs));
        }
        // The path runs at half speed until it has come to the height this shot asks for.
        int32_t speed = campath.current.eyey == eye.y ? 8 : 4;
        return camera_shot(10, target, eye, 0, 0, speed);
    }
    case 2:
        if (b.x < 0)
            return camera_shot(10, camera_point(-W, 0, b.z < 0 ? -L : L),
                               camera_point(B + 2512, 416, b.z < 0 ? W / 2 - L - 512 : L - W / 2), 0, 0, 6);
        return camera_shot(10, camera_point(0, 0, b.z < 0 ? W / 2 - L : L - W / 2),
                           camera_point(W + 528, 160, b.z < 0 ? -L - 80 : L + 80), 0, 0, 2);
    case 3: {
        if (c.setpieceside == 0) {
            const SIMPOINT& p = c.setpiece;
            return camera_shot(10, camera_point(p.x, 96, 0), camera_point(p.x, 128, b.z < 0 ? -L - 320 : L + 320), 0, 0,
                               4);
        }
        if (matchstate.owner)
            c.lastownerangle = -matchstate.owner->mover.heading & 1023;
        int32_t a = c.lastownerangle;
        if (b.z < 0) {
            // For the ball on the negative side the angle stays within 120 units either side of 0,
            // that is from 904 round to 120. On the other side it stays within 120 of 512.
            STADIUM_setnetflags(0);
            if (a >= 513 && a <= 903)
                a = 904;
            else if (a >= 120 && a <= 512)
                a = 120;
        } else {
            STADIUM_setnetflags(1);
            a = std::clamp(a, 392, 632);
        }
        int32_t sn = 0, cs = 0;
        sincos(a, &sn, &cs);
        // Converts 1024 units a turn to the record's 65536: 512 becomes 32768.
        camera_place(camera_point(b.x + camera_scale(240, sn), 96, b.z - camera_scale(240, cs)), a * 64, 0);
        return 4;
    }
    case 5: {
        // Both the angle and keepernet are kept in the state, so the last receiver's values serve
        // while there is none.
        int32_t& angle = c.lastfineangle;
        if (MATCHPLAYER* r = matchstate.spreceiver) {
            angle = fineatan2(r->mover.pos.z - b.z, r->mover.pos.x - b.x) + 0x4000;
            c.keepernet = r->slot == 0;
        }
        if (c.keepernet)
            STADIUM_setnetflags(b.z >= 0 ? 1 : 0);
        camera_place(camera_point(b.x + camera_scale(400, finesin(angle)), 96, b.z - camera_scale(400, finecos(angle))),
                     angle, 0);
        return 6;
    }
    default:
        return camera_shot(10, camera_point(0, 80, 0), camera_point(0, 960, b.z > 0 ? L : -L), 0, 0, 8);
    }
}

int32_t camera_runmode()
{
    switch (camerastate.mode) {
    case 0: return camera_mode0();
    case 1: return camera_mode1();
    case 2: return camera_mode2();
    case 3: return camera_mode3();
    case 4: return camera_mode4();
    case 5: return camera_mode5();
    case 6: return camera_mode6();
    case 7: return camera_mode7();
    case 9: return camera_mode9();
    case 10: return camera_mode10();
    // Modes 21 and 20 reuse the shots of 11 and 12; they differ only in number.
    case 11:
    case 21: return camera_mode11();
    case 12:
    case 20: return camera_mode12();
    case 13: return camera_mode13();
    case 15: return camera_mode15();
    case 16: return camera_mode16();
    case 17: return camera_mode17();
    case 24: return camera_mode24();
    case 28: return camera_mode28();
    case 29: return camera_mode29();
    case 30: return camera_mode30();
    case 31: return camera_mode31();
    case 32: return camera_mode32();
    default: return 0; // unused numbers hold the camera still
    }
}

void camera_zoom()
{
    CAMERASTATE& c = camerastate;
    int32_t p = VIEW_state.projection;
    if (p == c.fov)
        return;
    if (c.smooth) {
        // Half the elapsed time rounded up, and at least 1, so the zoom always gets there: 3 units
        // give a step of 2. The min and max stop it from passing the wanted value.
        int32_t step = std::max(1, (c.elapsed + 1) / 2);
        p = p < c.fov ? std::min(p + step, c.fov) : std::max(p - step, c.fov);
    } else {
        p = c.fov;
    }
    VIEW_reproject(p);
}

} // namespace

int32_t CAMERA_modefov(int32_t mode)
{
    // Indexed by mode. Negative entries are not views but rules worked out below: -1 by the set
    // piece, -2 by the venue, -3 the script's value.
    static constexpr int8_t table[33] = {51, 40, 51, 40, 51, 34, 43, -2, 0,  68, -1, 74, 74, 34, 0,  51, 85,
                                         85, 0,  0,  74, 74, 0,  0,  106, 0, 0,  0,  74, 85, -3, 57, -2};
    int32_t v = (mode >= 0 && mode <= 32) ? table[mode] : 0;
    switch (v) {
    case -1:
        switch (directorstate.setpiecekind) {
        case 1: return 74;
        case 2: return ballstate.pos.x >= 0 ? 74 : 17;
        case 3: return camerastate.setpieceside == 3 ? 102 : 68;
        default: return 85;
        }
    case -2: return camera_indoor() ? 57 : 60;
    case -3: return camerastate.defaultfov;
    default: return v;
    }
}

void CAMERA_init(int32_t mode, int32_t venuetype)
{
    CAMERASTATE& c = camerastate;
    c.mode = c.chosenmode = mode;
    // Clamped because it indexes the four-entry venue tables below.
    c.venuetype = std::clamp(venuetype, 0, 3);
    c.defaultfov = 20;
    c.requests.count = 0;
    c.smooth = 1;
    c.freeorbit = 0;
    c.freeradius = 1120;
    c.freeelevation = 1280;
    c.freefov = 71;
    c.introreleased = 0;
    c.openingstage = 0;
    c.openingcountdown = 0;
    // Starts from the projection in use, so nothing zooms until a request brings its mode's own
    // view.
    c.fov = VIEW_state.projection;
    int32_t W = camera_W(), L = camera_L(), G = pitch.halfstandlength, v = c.venuetype;
    bool in = v == 3, v23 = v >= 2;
    // One row a mode, 0-7: x upper and lower, z upper and lower. Changing the pitch size later
    // needs a new CAMERA_init.
    c.eyeclamp = {{{W + 1088, 800 - W, G, -G},
                   {W + 1840, -320, G, -G},
                   {W + 4480, -W - 4480, L - 1120, v23 ? -G - 1280 : -G - 960},
                   {W + 4480, -W - 4480, L - 1120, -G - 960},
                   {W + 800, 1920 - W, L - 960, -L - 960},
                   {W + 800, 1920 - W, L - 960, -L - 960},
                   {in ? W - 192 : W + 640, in ? 192 - W : -W - 640, in ? L - 192 : L + 640, in ? 192 - L : -L - 640},
                   {W + 1888, -W - 320, L - 672 + (in ? 160 : 0), 560 - L}}};
    // One row a mode: x upper and lower, then z upper and lower for negative x, then the same for
    // the rest.
    c.targetclamp = {{{in ? W - 624 : W - 272, 640 - W, L - 672 + (in ? 160 : 0), 512 - L, in ? L - 384 : L - 192, 368 - L},
                      {W - 256, 1280 - W, L - 592, 192 - L, L - 288, 352 - L},
                      {v23 ? W - 480 : W - 336, v23 ? 480 - W : 240 - W, L - 464, v23 ? 256 - L : 496 - L, L - 304,
                       v23 ? 256 - L : 464 - L},
                      {W - 272, 256 - W, L - 464, 496 - L, L - 304, 464 - L},
                      {W - 224, 576 - W, L - 560, 192 - L, L - 1536, 192 - L},
                      {W - 64, 288 - W, L - 272, 192 - L, L - 304, 192 - L},
                      {W - 192, 192 - W, L - 192, 192 - L, L - 192, 192 - L},
                      {W - 192, 192 - W, L - 192, 192 - L, L - 192, 192 - L}}};
    // Indexed by venue type. Most are in steps of 16 units: a sidestep of 113 puts the eye 1808
    // beyond W.
    static constexpr int32_t s[4] = {113, 101, 89, 61}, t[4] = {61, 49, 37, 8}, h[4] = {0, 0, 0, 16};
    static constexpr int32_t m2x[4] = {15, 15, 15, 0}, m2h[4] = {640, 640, 640, 672}, m2z[4] = {0, 0, 16, 16};
    static constexpr int32_t m1[4] = {28, 28, -3, 28}, m1x[4] = {0, 0, 640, 0}, m1h[4] = {0, 0, -80, 0};
    c.sidestep = s[v];
    c.targetstep = t[v];
    c.heightstep = h[v];
    c.m2xoffset = m2x[v];
    c.m2height = m2h[v];
    c.m2zadjust = m2z[v];
    c.m1step = m1[v];
    c.m1extrax = m1x[v];
    c.m1extraheight = m1h[v];
}

int32_t CAMERA_request(int32_t mode, int32_t value, int32_t delay)
{
    CAMREQUEST& q = camerastate.requests;
    // While mode 7 is chosen, only modes 7, 13 and 32 may interrupt it. A refused request returns
    // 0, as does one made when five are waiting.
    if (camerastate.chosenmode == 7 && mode != 7 && mode != 13 && mode != 32)
        return 0;
    if (q.count >= 5)
        return 0;
    // value becomes the smooth setting when the request starts: 0 cuts, 1 glides.
    q.entry[q.count] = {mode, value, delay};
    ++q.count;
    return 1;
}

void CAMERA_update(int32_t elapsed)
{
    CAMERASTATE& c = camerastate;
    // Cleared on each update, so a shot that needs a net setting has to make it again every time
    // it runs.
    STADIUM_setnetflags(-1);
    c.elapsed = elapsed;
    CAMREQUEST& q = c.requests;
    if (q.count > 0) {
        // Only the first request counts down, so delays add up: waits of 10 and then 20 start the
        // second after about 30. At most one request starts in an update.
        q.entry[0].delay -= elapsed;
        if (q.entry[0].delay <= 0) {
            c.mode = q.entry[0].mode;
            c.smooth = q.entry[0].value;
            c.setpieceside = 0;
            bool ring = c.mode == 28 || ((c.mode == 31 || c.mode == 32) && directorstate.setpiecepoint);
            MODEL_frame.target = ring ? &matchstate.aim.x : nullptr;
            // Starts the look-ahead at the focus, so the new mode does not inherit the old one's
            // lead.
            c.lookahead = camera_focus();
            c.fov = CAMERA_modefov(c.mode);
            for (int32_t i = 1; i < q.count; ++i)
                q.entry[i - 1] = q.entry[i];
            --q.count;
        }
    }
    // Must come before the mode runs: the mode's view sets smooth back to 1, and the zoom would
    // then miss a cut.
    camera_zoom();
    int32_t speed = camera_runmode();
    CAMPATH_advance(4 * speed);
}

// Returns how far to move in this frame, not a new position. Starting from rest the step settles
// at about a ninth of the gap: a gap of 1000 gives -106 for one elapsed unit and -110 from two on.
// Through rounding, a gap of 18 or less gives 0.
int32_t CAMERA_spring(int32_t value, int32_t wanted, int32_t rate, int32_t elapsed)
{
    int32_t d = value - wanted, v = rate;
    // Ten small steps for each elapsed unit, with the time held to 0-6 so that a long frame costs
    // no more than 60. No elapsed time means no movement.
    int32_t steps = std::clamp(elapsed, 0, 6) * 10;
    for (int32_t i = 0; i < steps; ++i) {
        int32_t a = camera_mul(CAMERA_K1, v) + camera_mul(CAMERA_K2, d);
        v -= camera_mul(a, CAMERA_TENTH);
        d += camera_mul(rate, CAMERA_TENTH);
    }
    return v - rate;
}

int32_t CAMERA_anglespring(int32_t angle, int32_t wanted, int32_t rate, int32_t elapsed)
{
    angle &= 0xFFFF;
    wanted &= 0xFFFF;
    // A reference to whichever local copy is smaller, so that adding a full turn changes that one.
    // From 0x1000 to 0xF000 the angle becomes 0x11000, a gap of 0x2000 the short way through zero.
    // Other pairs keep their plain difference.
    int32_t& lo = angle < wanted ? angle : wanted;
    int32_t hi = angle < wanted ? wanted : angle;
    if (lo <= 0x3FFF && hi >= 0xC001)
        lo += 0x10000;
    return (angle + CAMERA_spring(angle, wanted, rate, elapsed)) & 0xFFFF;
}

void CAMERA_setview(CAMERAREC* record, const SIMPOINT* target, const SIMPOINT* eye, int32_t dampyaw,
                    int32_t damppitch)
{
    CAMERASTATE& c = camerastate;
    if (c.smooth) {
        // Height is taken over at once; only x and z are sprung.
        record->eyey = eye->y;
        record->eyex += CAMERA_spring(record->eyex, eye->x, 0, c.elapsed);
        record->eyez += CAMERA_spring(record->eyez, eye->z, 0, c.elapsed);
    } else {
        record->eyex = eye->x;
        record->eyey = eye->y;
        record->eyez = eye->z;
    }
    // The yaw is measured from where the camera now stands, so it keeps facing the target while
    // the eye is still on its way.
    int32_t yaw = (fineatan2(record->eyez - target->z, record->eyex - target->x) + 0x4000) & 0xFFFF;
    int32_t pitchangle =
        fineatan2(target->y - record->eyey, camera_horizontal(eye->x - target->x, eye->z - target->z)) & 0xFFFF;
    if (c.smooth) {
        record->yaw = dampyaw ? CAMERA_anglespring(record->yaw, yaw, 0, c.elapsed) : yaw;
        record->pitch = damppitch ? CAMERA_anglespring(record->pitch, pitchangle, 0, c.elapsed) : pitchangle;
        CAMPATH_startsegment(record, 0);
    } else {
        record->yaw = yaw;
        record->pitch = pitchangle;
        CAMPATH_setkey(record);
        // A cut is used up by one view; later ones glide again.
        c.smooth = 1;
    }
}

// Moves a look-ahead point up the pitch in the attacking direction and sets the target by it. lead
// limits the offset towards +z and lag the offset towards -z, whichever team attacks. With
// direction 1, focus z 1000, lag 240, look-ahead 500 and 2 units elapsed, the point goes to 760,
// then 792, and the target z is 792.
void CAMERA_follow(SIMPOINT* target, const SIMPOINT* focus, int32_t lead, int32_t lag)
{
    CAMERASTATE& c = camerastate;
    int32_t L = camera_L();
    MATCHPLAYER* p = camera_ballplayer();
    c.followdirection = p ? (p->team->end ? -1 : 1) : 0;
    SIMPOINT& la = c.lookahead;
    if (c.followdirection > 0) {
        la.z = std::max(la.z, focus->z - lag);
        la.z = std::min(la.z + 16 * c.elapsed, L);
    } else if (c.followdirection < 0) {
        la.z = std::min(la.z, focus->z + lead);
        la.z = std::max(la.z - 16 * c.elapsed, -L);
    }
    target->y = focus->y;
    int32_t e = std::abs(la.z - focus->z);
    target->z = la.z > focus->z ? focus->z + std::min(lead, e) : focus->z - std::min(lag, e);
    int32_t fz = focus->z, tz = target->z, fx = focus->x;
    target->x = fx;
    // Near the goal, a target ahead of the focus is drawn towards the centre line. With L = 2000,
    // x = 800, focus z 1000 and target z 1500, x falls by a quarter of 400 to 700. The margin of
    // 320 also keeps the divisor from reaching zero.
    if (std::abs(tz) <= L - 320) {
        if (fz > 0 && tz > 0 && tz > fz)
            target->x = fx - int32_t((int64_t(fx) * (tz - fz) / (L - fz)) >> 2);
        else if (fz < 0 && tz < 0 && tz < fz)
            target->x = fx - int32_t((int64_t(fx) * (tz - fz) / (-L - fz)) >> 2);
    }
}

int32_t CAMERA_getmode() { return camerastate.chosenmode; }

// Records the choice only; the picture changes when a request for the mode starts.
void CAMERA_setmode(int32_t mode) { camerastate.chosenmode = mode; }

int32_t CAMERA_getheading() { return camerarecord.yaw; }

int32_t CAMERA_headingquadrant()
{
    if (camerastate.mode == 0 || camerastate.mode == 1)
        return 1;
    // Scales the yaw to 1024 units a turn. Each quadrant is centred on its direction, so both
    // 897-1023 and 0-128 give 0.
    int32_t h = (camerarecord.yaw >> 6) & 1023;
    if (h <= 128)
        return 0;
    if (h <= 384)
        return 1;
    if (h <= 640)
        return 2;
    if (h <= 896)
        return 3;
    return 0;
}

void CAMERA_releaseintro() { camerastate.introreleased = 1; }

void CAMERA_functionkeys()
{
    CAMERASTATE& c = camerastate;
    // Keys are ignored while the pause screen is open or a mode above 8 is running. The hook may
    // be unset.
    if ((VIEW_hooks.PAUSE_isopen && VIEW_hooks.PAUSE_isopen()) || c.mode > 8)
        return;
    for (int32_t i = 0; i < 8; ++i) {
        if (!keystate(0x3B + i)) // F1-F8
            continue;
        // Modes 1, 3, 4 and 5 are not offered indoors. The loop goes on, so another held key can
        // still count.
        if (camera_indoor() && (i == 1 || i == 3 || i == 4 || i == 5))
            continue;
        if (i == c.mode)
            return;
        // Set before the request, since CAMERA_request judges by the chosen mode and would refuse
        // to leave mode 7 otherwise.
        c.chosenmode = i;
        CAMERA_request(i, 0, 0);
        return;
    }
}

void CAMERA_usepreset(int32_t on)
{
    CAMERASTATE& c = camerastate;
    c.presetactive = on ? 1 : 0;
    c.fov = on ? 85 : CAMERA_modefov(c.mode);
    // Applied at once, without the steps of camera_zoom.
    VIEW_reproject(c.fov);
}

void CAMERA_orbitinput(int32_t dangle, int32_t dradius, int32_t delevation, int32_t dfov)
{
    CAMERASTATE& c = camerastate;
    // The orbit wraps round at a full turn, while the other three stop at their limits. Mode 16
    // reads all four.
    c.freeorbit = (c.freeorbit + dangle) & 0xFFFF;
    c.freeradius = std::clamp(c.freeradius + dradius, 480, 2496);
    c.freeelevation = std::clamp(c.freeelevation + delevation, 1600, 13440);
    c.freefov = std::clamp(c.freefov + dfov, 42, 100);
}

// Copied, so the shots of modes 10, 12 and 20 keep their point when the restart spot changes.
void CAMERA_saveshotpoint() { camerastate.shotpoint = ballstate.restartspot; }

// Picks the side and point that modes 9 and 10 use. A request that starts afterwards sets the side
// back to 0.
void CAMERA_choosesetpieceside()
{
    CAMERASTATE& c = camerastate;
    if (matchstate.phase == 3) {
        c.setpieceside = 0;
        c.setpiece = ballstate.restartspot;
    } else {
        c.setpieceside = 3;
        c.setpiece = ballstate.pos;
    }
}

void CAMERA_setfreekickangle() { camerastate.setpieceangle = ballstate.pos.z < 0 ? 0 : 512; }

void CAMERA_script(const SIMPOINT* eye, int32_t fov, int32_t smooth, int32_t speed)
{
    CAMERASTATE& c = camerastate;
    c.scripteye = *eye;
    // Read through CAMERA_modefov when a request starts mode 30.
    c.defaultfov = fov;
    c.scriptspeed = speed;
    // A new script while the scripted shot runs cuts or glides as it says;
    // otherwise the request that starts mode 30 does.
    if (c.mode == 30)
        c.smooth = smooth;
}

} // namespace kova
