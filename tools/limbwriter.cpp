#include "tools/limbwriter.h"

#include <cmath>
#include <cstdio>

namespace kova {

namespace {

constexpr double LIMBPI = 3.14159265358979;

int limbkit(int slot, int shade) { return 16 * slot + (shade < 0 ? 0 : (shade > 15 ? 15 : shade)); }

// The limb's ramp slot (0 shirt, 2 trim, 3 shorts, 4 socks, 5 skin) and
// trim slot, its length and diameter in sprite pixels.
void limbkind(const std::string& bank, bool small, int* slot, int* trim, int* length, int* width)
{
    *slot = 0, *trim = 2, *length = 28, *width = 10;
    if (bank == "ulegh" || bank == "ulegv" || bank == "lleg")
        *length = 34, *width = 13;
    if (bank == "ulegh")
        *slot = 3, *trim = 3; // shorts over the thigh
    if (bank == "ulegv")
        *slot = 3, *trim = 2; // long shorts with a trim band
    if (bank == "lleg")
        *slot = 4, *trim = 2, *width = 11; // socks
    if (bank == "uarmh")
        *slot = 0, *trim = 5; // short sleeve, bare below
    if (bank == "pllarmc")
        *slot = 5, *trim = 5; // bare forearm
    if (bank == "uarmv" || bank == "gkuarm" || bank == "gklarmo")
        *slot = 0, *trim = 2; // long sleeve
    if (small)
        *length /= 2, *width = *width / 2 + 1;
}

} // namespace

std::vector<SHAPEDESC> LIMBWRITER_bank(const std::string& bank, bool small, const std::vector<uint8_t>& palette)
{
    int slot, trim, length, width;
    limbkind(bank, small, &slot, &trim, &length, &width);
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
                    // from the upper left, a trim seam that travels round.
                    double a = std::asin(u) + roll * LIMBPI / 180;
                    double light = std::cos(std::asin(u) + 0.6);
                    int shade = int(std::lround(4 + 10 * light));
                    bool seam = std::cos(a) > 0.93;
                    bool band = trim != slot && (bank == "uarmh" ? yy > ya + seen * 0.55 : yy > yb - seen * 0.2);
                    int s = band ? trim : (seam ? trim : slot);
                    if (yy < ya + half && ct > 0.2)
                        shade += 1; // the near end cap
                    px[size_t(y * w + x)] = uint8_t(limbkit(s, shade));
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
