#include "view/campath.h"

#include "lib/gfx/vecmat.h"
#include "engine/simmath.h"

namespace kova {

CAMPATH campath = {{}, {}, {}, {}, 0, -1};

namespace {

// value x t in 16.16, rounded to the nearest by bit 15 of the whole product.
int32_t campath_mul(int32_t value, int32_t t)
{
    int64_t p = int64_t(value) * int64_t(t);
    return int32_t(uint32_t(p >> 16) + uint32_t((p >> 15) & 1));
}

// The channels in cubic order, as pointers into a record.
std::array<int32_t*, 5> campath_channels(CAMERAREC& r)
{
    return {&r.eyex, &r.eyey, &r.eyez, &r.yaw, &r.pitch};
}

std::array<const int32_t*, 5> campath_rates(const CAMERAREC& r)
{
    return {&r.xrate, &r.yrate, &r.zrate, &r.yawrate, &r.pitchrate};
}

} // namespace

void CAMPATH_setkey(const CAMERAREC* record)
{
    campath.key = *record;
    campath.current = *record;
    campath.t = -1;
}

void CAMPATH_makecubic(int32_t p0, int32_t p1, int32_t s0, int32_t s1, CAMCUBIC* cubic)
{
    // Worked in 32-bit wrap-around: the camera's words never come near it, and
    // a wild key must not be undefined behaviour.
    uint32_t up0 = uint32_t(p0), up1 = uint32_t(p1), us0 = uint32_t(s0), us1 = uint32_t(s1);
    cubic->d = p0;
    cubic->c = s0;
    cubic->b = int32_t(3u * up1 - 3u * up0 - 2u * us0 - us1);
    cubic->a = int32_t(2u * up0 + us0 + us1 - 2u * up1);
}

int32_t CAMPATH_evalcubic(const CAMCUBIC* cubic, int32_t t)
{
    int32_t r = SIMMATH_wrapadd(campath_mul(cubic->a, t), cubic->b);
    r = SIMMATH_wrapadd(campath_mul(r, t), cubic->c);
    return SIMMATH_wrapadd(campath_mul(r, t), cubic->d);
}

int32_t CAMPATH_evalslope(const CAMCUBIC* cubic, int32_t t)
{
    int32_t r = SIMMATH_wrapadd(campath_mul(SIMMATH_wrapmul(cubic->a, 3), t), SIMMATH_wrapmul(cubic->b, 2));
    return SIMMATH_wrapadd(campath_mul(r, t), cubic->c);
}

void CAMPATH_evaluate()
{
    auto ch = campath_channels(campath.current);
    for (std::size_t i = 0; i < 5; ++i)
        *ch[i] = CAMPATH_evalcubic(&campath.cubic[i], campath.t);
}

int32_t CAMPATH_startsegment(const CAMERAREC* record, int32_t force)
{
    CAMERAREC& key = campath.key;
    if (record->yaw == key.yaw && record->pitch == key.pitch && record->eyex == key.eyex && record->eyey == key.eyey &&
        record->eyez == key.eyez)
        return 0;
    bool running = campath.t != -1;
    if (!force && running && campath.t < 0x4000)
        return campath.segmentlength;
    key = *record;
    // Start from the running segment's slope, so the glide stays smooth. At
    // rest the slope is 0 even when forced: the finished segment's cubic,
    // read at t = -1, would give its old start slope and jerk the camera.
    for (std::size_t i = 0; i < 5; ++i)
        campath.startslope[i] = running ? CAMPATH_evalslope(&campath.cubic[i], campath.t) : 0;
    VECTOR d = {SIMMATH_wrapsub(key.eyex, campath.current.eyex), SIMMATH_wrapsub(key.eyey, campath.current.eyey),
                SIMMATH_wrapsub(key.eyez, campath.current.eyez)};
    // The shorter way round for both angles.
    for (auto [k, c] : {std::pair{&key.yaw, &campath.current.yaw}, std::pair{&key.pitch, &campath.current.pitch}}) {
        *k &= 0xFFFF;
        *c &= 0xFFFF;
        if (*k - *c > 0x8000)
            *k -= 0x10000;
        else if (*k - *c < -0x8000)
            *k += 0x10000;
    }
    auto from = campath_channels(campath.current);
    auto to = campath_channels(key);
    auto rate = campath_rates(key);
    for (std::size_t i = 0; i < 5; ++i)
        CAMPATH_makecubic(*from[i], *to[i], campath.startslope[i], *rate[i], &campath.cubic[i]);
    campath.t = 0;
    campath.segmentlength = veclength3d(&d);
    return campath.segmentlength;
}

void CAMPATH_advance(int32_t step)
{
    if (campath.t == -1)
        return;
    int64_t t = int64_t(campath.t) + int64_t(step) * 256;
    if (t < 0x10000) {
        campath.t = int32_t(t);
        CAMPATH_evaluate();
    } else {
        campath.current = campath.key;
        campath.t = -1;
    }
}

int32_t CAMPATH_param() { return campath.t; }

} // namespace kova
