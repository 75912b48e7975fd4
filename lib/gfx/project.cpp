#include "lib/gfx/project.h"

#include "lib/gfx/trig.h"
#include "lib/sys/init.h"

namespace kova {

int32_t cenxpix = 0;
int32_t cenypix = 0;
int32_t originx = 0;
int32_t originy = 0;
int32_t centerx = 0;
int32_t centery = 0;
int32_t xscale = 0;
int32_t yscale = 0;
int32_t xbangle = 0;
int32_t ybangle = 0;
int32_t zclipflag = 0;
std::array<int32_t, 1024> libztbl{};
int32_t* ztbl = libztbl.data();
int32_t ztblratio = 0;
int32_t zclipvalue = 10;

namespace {

// cos / sin x half the view: the distance at which the half view spans the
// half angle. An angle whose sine is 0 gives no projection (0) instead of a
// division trap.
int32_t focallength(int32_t angle, int32_t halfview)
{
    uint32_t s = uint32_t(intsin(angle));
    if (s == 0)
        return 0;
    uint64_t p = uint64_t(uint32_t(intcos(angle))) * uint32_t(halfview);
    return int32_t(uint32_t(p / s));
}

int32_t wrapadd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

void clipped(VECTOR2D* result)
{
    result->x = PROJECTCLIPPED;
    result->y = PROJECTCLIPPED;
    zclipflag |= 1;
}

// (p >> s) plus the last bit shifted out: halves go up.
int32_t roundshift(int64_t p, int s) { return int32_t(uint32_t(uint64_t(p >> s)) + uint32_t((p >> (s - 1)) & 1)); }

} // namespace

void setprojectp(uint32_t xdegrees, uint32_t ydegrees, int32_t width, int32_t height)
{
    setprojectpb(int32_t(xdegrees * 1024 / 360), int32_t(ydegrees * 1024 / 360), width, height);
}

void setprojectpb(int32_t xangle, int32_t yangle, int32_t width, int32_t height)
{
    xbangle = xangle;
    ybangle = yangle;
    cenxpix = width >> 1;
    centerx = wrapadd(cenxpix, originx);
    cenypix = height >> 1;
    centery = wrapadd(cenypix, originy);
    xscale = focallength(xbangle, cenxpix);
    if (ybangle != 0)
        yscale = int32_t(0u - uint32_t(focallength(ybangle, cenypix)));
    else
        yscale = -(xscale - (xscale >> 3) - (xscale >> 4)); // about 13/16 of the horizontal
}

void projectorgp(int32_t x, int32_t y)
{
    originx = x;
    centerx = wrapadd(x, cenxpix);
    originy = y;
    centery = wrapadd(y, cenypix);
}

void projectp(const VECTOR* point, VECTOR2D* result)
{
    if (point->z <= 0) {
        clipped(result);
        return;
    }
    // Quotients beyond 32 bits keep their low word rather than trap.
    result->x = wrapadd(int32_t(uint32_t(uint64_t(int64_t(point->x) * xscale / point->z))), centerx);
    result->y = wrapadd(int32_t(uint32_t(uint64_t(int64_t(point->y) * yscale / point->z))), centery);
}

int32_t* setfastprojecttable(int32_t* table)
{
    int32_t* old = ztbl;
    if (table)
        ztbl = table;
    return old;
}

void initfastproject()
{
    if (xscale == 0) {
        abortfile = "cmn\\fastproj";
        abortline = 129;
        assertmessage("initfastproject - MUST CALL SETPROJECTP BEFORE INITFASTPROJECT\n");
    }
    int32_t x = int32_t(uint32_t(xscale) << 16);
    for (int i = 0; i < 10; ++i)
        ztbl[i] = x / 10;
    for (int i = 10; i < 1024; ++i)
        ztbl[i] = x / i;
    ztblratio = int32_t(uint32_t(uint64_t(int64_t(int32_t(uint32_t(yscale) << 16)) / xscale)));
}

void fastprojectp(const VECTOR* point, VECTOR2D* result)
{
    int32_t z = point->z;
    // No depth of 0 or less reaches the table, whatever the near limit is set to.
    if (z <= zclipvalue || z <= 0) {
        clipped(result);
        return;
    }
    // Bring the depth into 0..1,023; the shift undoes the scaling.
    int s = 16;
    if (z >= 65536) {
        s = 24;
        z >>= 8;
        if (z >= 65536) {
            z >>= 8;
            s += 8;
        }
    }
    if (z >= 4096) {
        z >>= 4;
        s += 4;
    }
    if (z >= 2048) {
        z >>= 2;
        s += 2;
    }
    if (z >= 1024) {
        z >>= 1;
        s += 1;
    }
    int32_t f = ztbl[z];
    int32_t fy = roundshift(int64_t(f) * ztblratio, 16);
    result->x = wrapadd(centerx, roundshift(int64_t(point->x) * f, s));
    result->y = wrapadd(centery, roundshift(int64_t(point->y) * fy, s));
}

void projectreset()
{
    cenxpix = cenypix = 0;
    originx = originy = 0;
    centerx = centery = 0;
    xscale = yscale = 0;
    xbangle = ybangle = 0;
    zclipflag = 0;
    libztbl = {};
    ztbl = libztbl.data();
    ztblratio = 0;
    zclipvalue = 10;
}

} // namespace kova
