#include "platform/mouse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/video.h"

namespace kova {

namespace {

// A program's loop may read the buttons more than once a pass, or read them
// in a pass that then does nothing with them (a screen drawing a change of
// focus): a press it has read once may still go unseen, as a finger's press
// that spans a few passes never does.
constexpr int READSTOSEE = 2;

struct DRIVER {
    std::mutex lock;
    bool presentset = false;
    bool present = true;
    int32_t mickeyx = 0, mickeyy = 0; // counters since the last 0Bh
    double hostx = 0, hosty = 0; // host motion as fractions of the window
    double restx = 0, resty = 0; // mickeys not yet handed out
    int buttons = 0;
    // Reads (03h) of each button since it last changed: a change counts as
    // read once the program has read it this often.
    std::array<int, 3> reads{READSTOSEE, READSTOSEE, READSTOSEE};
    int x = 0, y = 0; // the driver's own cursor position
    int minx = 0, maxx = 639, miny = 0, maxy = 199;
    uint16_t sens[3] = {50, 50, 50};
};

DRIVER& drv()
{
    static DRIVER d;
    return d;
}

bool presentfromenv()
{
    const char* e = std::getenv("KOVA_MOUSE");
    return !(e && (std::strcmp(e, "0") == 0 || std::strcmp(e, "none") == 0));
}

// Host motion into mickeys for the mode on screen: one pixel of the mode is
// 2 mickeys across and 1 down, so that the library's position follows the
// host pointer one to one.
void takehostmotion(DRIVER& d)
{
    if (d.hostx == 0 && d.hosty == 0)
        return;
    VIDEOMODE m = video_mode();
    int w = m.text ? 640 : m.width, h = m.text ? 480 : m.height;
    d.restx += d.hostx * w * 2;
    d.resty += d.hosty * h;
    d.hostx = d.hosty = 0;
    int32_t mx = int32_t(std::trunc(d.restx)), my = int32_t(std::trunc(d.resty));
    d.restx -= mx;
    d.resty -= my;
    d.mickeyx += mx;
    d.mickeyy += my;
    d.x = std::clamp(d.x + mx / 2, d.minx, d.maxx);
    d.y = std::clamp(d.y + my, d.miny, d.maxy);
}

int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

} // namespace

void mouse_int33(MOUSEREGS& r)
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    if (!d.presentset) {
        d.present = presentfromenv();
        d.presentset = true;
    }
    if (!d.present)
        return; // the vector points at an IRET
    takehostmotion(d);
    switch (r.ax) {
    case 0x00: // reset
    case 0x21:
        d.mickeyx = d.mickeyy = 0;
        d.x = (d.minx + d.maxx + 1) / 2;
        d.y = (d.miny + d.maxy + 1) / 2;
        r.ax = 0xFFFF;
        r.bx = 3;
        return;
    case 0x01:
    case 0x02:
        return; // the programs draw their own pointers
    case 0x03:
        for (int& n : d.reads)
            n = std::min(n + 1, READSTOSEE);
        r.bx = uint16_t(d.buttons);
        r.cx = uint16_t(d.x);
        r.dx = uint16_t(d.y);
        return;
    case 0x04:
        d.x = std::clamp<int>(int16_t(r.cx), d.minx, d.maxx);
        d.y = std::clamp<int>(int16_t(r.dx), d.miny, d.maxy);
        return;
    case 0x07:
        d.minx = std::min<int>(int16_t(r.cx), int16_t(r.dx));
        d.maxx = std::max<int>(int16_t(r.cx), int16_t(r.dx));
        d.x = std::clamp(d.x, d.minx, d.maxx);
        return;
    case 0x08:
        d.miny = std::min<int>(int16_t(r.cx), int16_t(r.dx));
        d.maxy = std::max<int>(int16_t(r.cx), int16_t(r.dx));
        d.y = std::clamp(d.y, d.miny, d.maxy);
        return;
    case 0x0B:
        r.cx = uint16_t(clamp16(d.mickeyx));
        r.dx = uint16_t(clamp16(d.mickeyy));
        d.mickeyx = d.mickeyy = 0;
        return;
    case 0x1A:
        d.sens[0] = r.bx;
        d.sens[1] = r.cx;
        d.sens[2] = r.dx;
        return;
    case 0x1B:
        r.bx = d.sens[0];
        r.cx = d.sens[1];
        r.dx = d.sens[2];
        return;
    default:
        return;
    }
}

void mouse_reset()
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    d.present = presentfromenv();
    d.presentset = true;
    d.mickeyx = d.mickeyy = 0;
    d.hostx = d.hosty = d.restx = d.resty = 0;
    d.buttons = 0;
    d.reads = {READSTOSEE, READSTOSEE, READSTOSEE};
    d.minx = 0, d.maxx = 639, d.miny = 0, d.maxy = 199;
    d.x = 320, d.y = 100;
    d.sens[0] = d.sens[1] = d.sens[2] = 50;
}

void mouse_setpresent(int present)
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    d.present = present != 0;
    d.presentset = true;
}

int mouse_present()
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    if (!d.presentset) {
        d.present = presentfromenv();
        d.presentset = true;
    }
    return d.present ? 1 : 0;
}

void mouse_move(int dx, int dy)
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    d.mickeyx += dx;
    d.mickeyy += dy;
    d.x = std::clamp(d.x + dx / 2, d.minx, d.maxx);
    d.y = std::clamp(d.y + dy, d.miny, d.maxy);
}

void mouse_button(int button, int down)
{
    if (button < 0 || button > 2)
        return;
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    const int was = d.buttons;
    if (down)
        d.buttons |= 1 << button;
    else
        d.buttons &= ~(1 << button);
    if (d.buttons != was && d.present)
        d.reads[size_t(button)] = 0;
}

int mouse_changeunread(int button)
{
    if (button < 0 || button > 2)
        return 0;
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    return d.present && d.reads[size_t(button)] < READSTOSEE ? 1 : 0;
}

void mouse_hostmove(double dx, double dy, int windowwidth, int windowheight)
{
    if (windowwidth <= 0 || windowheight <= 0)
        return;
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    d.hostx += dx / windowwidth;
    d.hosty += dy / windowheight;
}

void mouse_sensitivity(int* h, int* v, int* threshold)
{
    DRIVER& d = drv();
    std::lock_guard<std::mutex> lk(d.lock);
    *h = d.sens[0];
    *v = d.sens[1];
    *threshold = d.sens[2];
}

} // namespace kova
