#include "tools/limbwriter.h"

#include <cmath>
#include <cstdio>

namespace kova {

namespace {

constexpr double LIMBPI = 3.14159265358979;

int limbpixel(int cls, int shade) { return 16 * cls + (shade < 0 ? 0 : (shade > 15 ? 15 : shade)); }

// Colour classes of the limb list the limb colour table recolours.
constexpr int SKIN = 0, SLEEVE = 1, SHORTS = 3, THIGH = 4, SOCKS = 5;

// The limb's colour class and the class of its lower part (a short sleeve
// over a bare arm), its length and diameter in sprite pixels.
void limbkind(const std::string& bank, bool small, int* cls, int* lower, int* length, int* width)
{
    *cls = SLEEVE, *lower = SLEEVE, *length = 28, *width = 10;
    if (bank == "ulegh" || bank == "ulegv" || bank == "lleg")
        *length = 34, *width = 13;
    if (bank == "ulegh")
        *cls = *lower = SHORTS;
    if (bank == "ulegv")
        *cls = *lower = THIGH; // shorts in the thigh colour
    if (bank == "lleg")
        *cls = *lower = SOCKS, *width = 11;
    if (bank == "uarmh")
        *cls = SLEEVE, *lower = SKIN; // short sleeve, bare below
    if (bank == "pllarmc")
        *cls = *lower = SKIN; // bare forearm
    if (small)
        *length /= 2, *width = *width / 2 + 1;
}

} // namespace

std::vector<SHAPEDESC> LIMBWRITER_bank(const std::string& bank, bool small, const std::vector<uint8_t>& palette)
{
    int cls, lower, length, width;
    limbkind(bank, small, &cls, &lower, &length, &width);
    const uint8_t clear = 0xFF;
    std::vector<SHAPEDESC> out;
    for (int tilt : {180, 135, 90, 45, 0}) {
        double st = std::sin(tilt * LIMBPI / 180), ct = std::fabs(std::cos(tilt * LIMBPI / 180));
        double r = width / 2.0, seen = length * st, cap = r * ct; // end caps: ellipses
        int w = width + 2, h = int(std::ceil(seen + 2 * cap)) + 2;
        double cx = w / 2.0, ya = 1 + cap, yb = ya + seen;
        for (int roll = 0; roll < 360; roll += 45) {
            std::vector<uint8_t> px(size_t(w * h), clear);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    double u = (x + 0.5 - cx) / r; // -1..1 across the limb
                    if (std::fabs(u) > 1)
                        continue;
                    double half = cap * std::sqrt(1 - u * u);
                    double yy = y + 0.5;
                    if (yy < ya - half || yy > yb + half)
                        continue;
                    // The surface angle seen at u, turned by the roll: light
                    // from the upper left, a darker seam that travels round.
                    double a = std::asin(u) + roll * LIMBPI / 180;
                    double light = std::cos(std::asin(u) + 0.6);
                    int shade = int(std::lround(4 + 10 * light)) - (std::cos(a) > 0.93 ? 4 : 0);
                    int c = lower != cls && yy > ya + seen * 0.55 ? lower : cls;
                    if (yy < ya + half && ct > 0.2)
                        shade += 1; // the near end cap
                    px[size_t(y * w + x)] = uint8_t(limbpixel(c, shade));
                }
            char name[5];
            std::snprintf(name, sizeof name, "%02X%02X", roll / 2, tilt);
            SHAPEDESC d = shape_indexed(name, w, h, px, palette);
            d.cx = int(cx);
            d.cy = int(ya);
            d.hashotspots = true;
            d.hotspots[0] = int32_t(cx);
            d.hotspots[1] = int32_t(std::lround(ya));
            d.hotspots[2] = int32_t(cx);
            d.hotspots[3] = int32_t(std::lround(yb));
            out.push_back(d);
        }
    }
    return out;
}

} // namespace kova
