// Test support for the texture mappers: a coordinate texture, a convex
// outline test and quadrilaterals turned every way.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

// 16-bit texture whose texels hold their own position: 8000h | v << 8 | u
// (never 0, the transparent colour of 16-bit shapes).
inline SHAPE* coordshape16(int w, int h)
{
    SHAPE* s = newshape(SHAPE_16, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            refset(shaperow(s, y), 16, x, 0x8000u | uint32_t(y) << 8 | uint32_t(x));
    return s;
}

// Distance of (px, py) inside the convex outline q (x, y pairs): positive
// inside, negative outside.
inline double insideby(const std::vector<int32_t>& q, double px, double py)
{
    int n = int(q.size() / 2);
    double area = 0;
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        area += double(q[2 * i]) * q[2 * j + 1] - double(q[2 * j]) * q[2 * i + 1];
    }
    double best = 1e9;
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        double ex = q[2 * j] - q[2 * i], ey = q[2 * j + 1] - q[2 * i + 1], len = std::hypot(ex, ey);
        if (len == 0)
            continue;
        double cross = ex * (py - q[2 * i + 1]) - ey * (px - q[2 * i]);
        best = std::min(best, (area > 0 ? cross : -cross) / len);
    }
    return best;
}

// Rotated, sheared rectangles (parallelograms up to rounding) centred
// anywhere in a width x height window, half of them listed the other way
// round.
inline std::vector<std::vector<int32_t>> parallelograms(int count, uint32_t seed, double size, int width, int height)
{
    std::vector<std::vector<int32_t>> out;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> U(0, 1);
    for (int k = 0; k < count; k++) {
        double cx = U(rng) * width, cy = U(rng) * height, a = U(rng) * 6.283, r1 = 3 + U(rng) * size,
               r2 = 3 + U(rng) * size, shear = U(rng) - 0.5;
        double ax = std::cos(a) * r1, ay = std::sin(a) * r1, bx = -std::sin(a + shear) * r2,
               by = std::cos(a + shear) * r2;
        std::vector<int32_t> q = {int32_t(std::lround(cx - ax - bx)), int32_t(std::lround(cy - ay - by)),
                                  int32_t(std::lround(cx + ax - bx)), int32_t(std::lround(cy + ay - by)),
                                  int32_t(std::lround(cx + ax + bx)), int32_t(std::lround(cy + ay + by)),
                                  int32_t(std::lround(cx - ax + bx)), int32_t(std::lround(cy - ay + by))};
        if (k % 2) {
            std::swap(q[2], q[6]);
            std::swap(q[3], q[7]);
        }
        out.push_back(q);
    }
    return out;
}

// The fill paths are kept bit for bit as they are made faster: a frame of
// many figures is checked against the digest (FNV-1a of the window's bytes)
// that the plain path drew before.
inline uint64_t windowdigest(const WINDOW* w)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : windowbytes(w))
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// A generator of figures that is the same on every machine and library.
struct FIGURES {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi)
    {
        state = state * 1103515245u + 12345u;
        return lo + int32_t((state >> 8) % uint32_t(hi - lo + 1));
    }
    // Four corners: small turned ones, large ones, any four points and far ones.
    std::vector<int32_t> quad(int width, int height)
    {
        int kind = next(0, 9);
        int32_t cx = next(-20, width + 20), cy = next(-20, height + 20);
        if (kind < 5) {
            int32_t ax = next(-25, 25), ay = next(-25, 25), bx = next(-25, 25), by = next(-25, 25);
            return {cx - ax - bx, cy - ay - by, cx + ax - bx, cy + ay - by,
                    cx + ax + bx, cy + ay + by, cx - ax + bx, cy - ay + by};
        }
        int32_t r = kind < 7 ? 4 * width : kind < 9 ? width : 60000;
        std::vector<int32_t> q(8);
        for (int i = 0; i < 8; i += 2)
            q[size_t(i)] = cx + next(-r, r), q[size_t(i + 1)] = cy + next(-r, r);
        return q;
    }
};

} // namespace kova
