#include "lib/gfx/maptri.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lib/gfx/convert.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

namespace kova {

namespace {

constexpr int64_t ONE = 65536;
// Far beyond any drawable value, and far enough from the 64-bit limit that
// sums of a few of them cannot overflow.
constexpr int64_t HUGE16 = int64_t(1) << 62;

int64_t saturate(__int128 v) { return int64_t(std::clamp<__int128>(v, -HUGE16, HUGE16)); }

// saturate(a + b c / d), d != 0. The 128-bit form only where 64 bits overflow:
// the drawable values never come near.
[[gnu::noinline]] int64_t muldivaddwide(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return saturate(a + __int128(b) * c / d);
}

inline int64_t muldivadd(int64_t a, int64_t b, int64_t c, int64_t d)
{
    int64_t p, r;
    if (!__builtin_mul_overflow(b, c, &p) && !(p == INT64_MIN && d == -1) && !__builtin_add_overflow(a, p / d, &r))
        return std::clamp(r, -HUGE16, HUGE16);
    return muldivaddwide(a, b, c, d);
}

// saturate(a + k s).
[[gnu::noinline]] int64_t stepbywide(int64_t a, int64_t k, int64_t s) { return saturate(a + __int128(k) * s); }

inline int64_t stepby(int64_t a, int64_t k, int64_t s)
{
    int64_t p, r;
    if (!__builtin_mul_overflow(k, s, &p) && !__builtin_add_overflow(a, p, &r))
        return std::clamp(r, -HUGE16, HUGE16);
    return stepbywide(a, k, s);
}

// 16.16 quotient on 64-bit operands; a zero divisor returns the dividend.
int64_t fixdiv64(int64_t a, int64_t b)
{
    if (b == 0)
        return a;
    return muldivadd(0, a, ONE, b);
}

int pixelbytes(int depth)
{
    switch (depth) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// The state of one part of a triangle: both edges' x, the row's source point
// and their steps per row.
struct TRIEDGES {
    int64_t lx, rx, ls, rs;
    int64_t u, v, du, dv;

    void advance(int64_t k)
    {
        lx = stepby(lx, k, ls);
        rx = stepby(rx, k, rs);
        u = stepby(u, k, du);
        v = stepby(v, k, dv);
    }

    // Values and steps small enough that the given number of plain steps
    // stays far inside the saturation bounds, where stepping saturated and
    // plain agree.
    bool plain(int64_t steps) const
    {
        constexpr int64_t SMALL = int64_t(1) << 48;
        auto small = [](int64_t a) { return a > -SMALL && a < SMALL; };
        return steps < 8192 && small(lx) && small(rx) && small(ls) && small(rs) && small(u) && small(v) &&
            small(du) && small(dv);
    }
};

// The 8-bit row writers the triangle writes itself, and how.
enum TRIROWS { TRIROWS_WRITER, TRIROWS_COPY, TRIROWS_MASK, TRIROWS_SHADE };

#if defined(__x86_64__)
bool trivectors()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl");
    return yes;
}

bool trishadevectors()
{
    static const bool yes = trivectors() && __builtin_cpu_supports("avx512vbmi");
    return yes;
}

// Where a row's texels lie: the row's start, and when every texel it reads
// falls in a window of at most 128 bytes from its start plus lo, that
// window, so that sixteen texels are picked from registers by one byte
// permute in place of a gather.
struct TEXELROW {
    const uint8_t* s;
    int64_t lo, span; // the window: s + lo to s + lo + span
};

// Sixteen texels for entries i to i + 15 of the step table (m marks those
// the row has). Gathered, each texel is the top byte of the dword that ends
// on it, so that no read goes past the texel (the bytes before the first
// lie in the shape's header); windowed, the window's bytes were read with
// a mask that stops at its last byte.
template <bool WINDOW>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) inline __m128i
texels16(const TEXELROW& r, __m512i w0, __m512i w1, const int32_t* steps, __mmask16 m)
{
    const __m512i at = _mm512_maskz_loadu_epi32(m, steps);
    if constexpr (WINDOW) {
        const __m128i index = _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_sub_epi32(at, _mm512_set1_epi32(int32_t(r.lo))));
        return _mm512_maskz_extracti32x4_epi32(0xF, _mm512_permutex2var_epi8(w0, _mm512_zextsi128_si512(index), w1), 0);
    }
    const __m512i g = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, r.s - 3, 1);
    return _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, g, 24));
}

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) inline void texelwindow(const TEXELROW& r, __m512i& w0,
                                                                                    __m512i& w1)
{
    const uint8_t* base = r.s + r.lo;
    w0 = _mm512_maskz_loadu_epi8(r.span >= 63 ? ~__mmask64(0) : (__mmask64(1) << (r.span + 1)) - 1, base);
    w1 = r.span < 64 ? _mm512_setzero_si512()
                     : _mm512_maskz_loadu_epi8(r.span >= 127 ? ~__mmask64(0) : (__mmask64(1) << (r.span - 63)) - 1,
                                               base + 64);
}

// Sixteen pixels at a time; masked, FFh leaves the pixel.
template <bool WINDOW>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void trirowvbmi(uint8_t* d, const TEXELROW& r,
                                                                               const int32_t* steps, int32_t count,
                                                                               bool mask)
{
    __m512i w0 = _mm512_setzero_si512(), w1 = _mm512_setzero_si512();
    if constexpr (WINDOW)
        texelwindow(r, w0, w1);
    for (int32_t i = 0; i < count; i += 16) {
        const __mmask16 m = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
        const __m128i t = texels16<WINDOW>(r, w0, w1, steps + i, m);
        const __mmask16 write = mask ? __mmask16(m & _mm_cmpneq_epi8_mask(t, _mm_set1_epi8(char(0xFF)))) : m;
        _mm_mask_storeu_epi8(d + i, write, t);
    }
}

// The shadow writer sixteen pixels at a time: FFh leaves the pixel, FEh
// darkens what lies there through the shadow table (looked up in four
// 64-entry quarters), any other texel is drawn.
template <bool WINDOW>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void trishadevbmi(uint8_t* d, const TEXELROW& r,
                                                                                 const int32_t* steps, int32_t count)
{
    __m512i w0 = _mm512_setzero_si512(), w1 = _mm512_setzero_si512();
    if constexpr (WINDOW)
        texelwindow(r, w0, w1);
    const __m512i q0 = _mm512_loadu_si512(shadowx), q1 = _mm512_loadu_si512(shadowx + 64);
    const __m512i q2 = _mm512_loadu_si512(shadowx + 128), q3 = _mm512_loadu_si512(shadowx + 192);
    for (int32_t i = 0; i < count; i += 16) {
        const __mmask16 m = count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - i)) - 1);
        const __m128i t = texels16<WINDOW>(r, w0, w1, steps + i, m);
        const __mmask16 drawn = m & _mm_cmpneq_epi8_mask(t, _mm_set1_epi8(char(0xFF)));
        const __mmask16 shade = drawn & _mm_cmpeq_epi8_mask(t, _mm_set1_epi8(char(0xFE)));
        const __m512i under = _mm512_zextsi128_si512(_mm_maskz_loadu_epi8(shade, d + i));
        const __m512i low = _mm512_permutex2var_epi8(q0, under, q1), high = _mm512_permutex2var_epi8(q2, under, q3);
        const __m512i dark = _mm512_mask_blend_epi8(_mm512_movepi8_mask(under), low, high);
        _mm_mask_storeu_epi8(d + i, drawn, _mm_mask_blend_epi8(shade, t, _mm512_maskz_extracti32x4_epi32(0xF, dark, 0)));
    }
}
#endif

struct TRIANGLE {
    ROWWRITER writer;
    TRIROWS own;
    uint8_t* pixels;
    int64_t w, h, pitch, bytes;
    int64_t dudx, dvdx, columns;

    // Source column and row that column table entry i adds to a row's start.
    int64_t col(int64_t i) const { return (32768 + i * dudx) >> 16; }
    int64_t row(int64_t i) const { return (32768 + i * dvdx) >> 16; }

    void rows(TRIEDGES& e, int64_t y, int64_t end) const
    {
        const WINDOW& cw = currentwindow;
        end = std::min<int64_t>(end, cw.maxy);
        if (y < cw.miny && y < end) {
            int64_t k = std::min<int64_t>(cw.miny, end) - y;
            e.advance(k);
            y += k;
        }
        if (y < end && e.plain(end - y)) {
            for (; y < end; y++) {
                draw(e, y);
                e.lx += e.ls, e.rx += e.rs, e.u += e.du, e.v += e.dv;
            }
            return;
        }
        for (; y < end; y++, e.advance(1))
            draw(e, y);
    }

    void draw(const TRIEDGES& e, int64_t y) const
    {
        const WINDOW& cw = currentwindow;
        int64_t x0 = e.lx >> 16, xe = e.rx >> 16;
        int64_t count = std::min<int64_t>(xe, cw.maxx) - x0;
        int64_t skip = 0;
        if (x0 < cw.minx) {
            skip = cw.minx - x0;
            count -= skip;
            x0 = cw.minx;
        }
        count = std::min(count, columns - skip);
        if (count <= 0)
            return;
        // The texels the row reads: its start plus the table's columns and
        // rows from skip on. Rounding may carry them a texel past the shape;
        // the start moves back inside, and a row that cannot fit is left.
        int64_t c0 = col(skip), c1 = col(skip + count - 1), r0 = row(skip), r1 = row(skip + count - 1);
        int64_t cmin = std::min(c0, c1), cmax = std::max(c0, c1), rmin = std::min(r0, r1), rmax = std::max(r0, r1);
        if (cmax - cmin > w - 1 || rmax - rmin > h - 1)
            return;
        int64_t fu = std::clamp<int64_t>(e.u >> 16, -cmin, w - 1 - cmax);
        int64_t fv = std::clamp<int64_t>(e.v >> 16, -rmin, h - 1 - rmax);
        // The writer reads entry i for the row's pixel i: the table starts at
        // the cut columns, so a clipped row reads what the whole row would.
#if defined(__x86_64__)
        if (own != TRIROWS_WRITER) {
            // Entry i is row(i) pitches and col(i) texels from the start.
            const TEXELROW r = {pixels + (fv * pitch + fu), cmin + rmin * pitch, cmax - cmin + (rmax - rmin) * pitch};
            uint8_t* d = cw.wshape + int64_t(cw.wrowtbl[y]) + cw.wbpptbl[x0];
            const int32_t* steps = scalesteptable + skip;
            const bool window = r.span >= 0 && r.span < 128;
            if (own == TRIROWS_SHADE)
                (window ? trishadevbmi<true> : trishadevbmi<false>)(d, r, steps, int32_t(count));
            else
                (window ? trirowvbmi<true> : trirowvbmi<false>)(d, r, steps, int32_t(count), own == TRIROWS_MASK);
            return;
        }
#endif
        setscalesource(pixels, scalesteptable + skip);
        writer(int32_t(int64_t(cw.wrowtbl[y]) + cw.wbpptbl[x0]), int32_t((fv * pitch + fu) * bytes), int32_t(count));
    }
};

} // namespace

void maptrirows(ROWWRITER writer, SHAPE* shape, const int64_t* P, const int64_t* Q)
{
    const WINDOW& cw = currentwindow;
    if (!writer || !shape || !P || !Q || cw.wram || !cw.wshape || !cw.wrowtbl || !cw.wbpptbl)
        return;
    if (shapetypebyte(shape) & 0x80)
        return;
    int bytes = pixelbytes(shapedepth(shape));
    // The row writers step by the window's pixel size.
    if (bytes == 0 || bytes != pixelbytes(cw.wbpp))
        return;
    TRIANGLE t;
    t.writer = writer;
    t.own = TRIROWS_WRITER;
#if defined(__x86_64__)
    if (bytes == 1 && trishadevectors())
        t.own = writer == scalerowmovf     ? TRIROWS_COPY
            : writer == scalerowtmaskf ? TRIROWS_MASK
            : writer == scalerowsmaskf ? TRIROWS_SHADE
                                       : TRIROWS_WRITER;
#endif
    t.w = shapewidth(shape);
    t.h = shapeheight(shape);
    t.bytes = bytes;
    int64_t rowbytes = shaperowbytes(shape);
    if (t.w <= 0 || t.h <= 0 || rowbytes % bytes)
        return;
    t.pitch = rowbytes / bytes;
    t.pixels = shapepixels(shape);

    int top = 0, bottom = 0;
    for (int i = 1; i < 3; i++) {
        if (Q[2 * i + 1] < Q[2 * top + 1])
            top = i;
        if (Q[2 * i + 1] > Q[2 * bottom + 1])
            bottom = i;
    }
    if (top == bottom)
        return;
    int mid = 3 - top - bottom;
    const int64_t *pt = P + 2 * top, *pm = P + 2 * mid, *pb = P + 2 * bottom;
    const int64_t *qt = Q + 2 * top, *qm = Q + 2 * mid, *qb = Q + 2 * bottom;
    int64_t height = qb[1] - qt[1];
    if (height < ONE)
        return;
    int64_t xm = muldivadd(qt[0], qm[1] - qt[1], qb[0] - qt[0], height);
    int64_t w = qm[0] - xm;
    if (w <= -ONE * MAPTRIMAXWIDTH || w >= ONE * MAPTRIMAXWIDTH || (w > -ONE && w < ONE))
        return;
    int64_t su = muldivadd(pb[0], pt[0] - pb[0], qb[1] - qm[1], height);
    int64_t sv = muldivadd(pb[1], pt[1] - pb[1], qb[1] - qm[1], height);
    t.dudx = fixdiv64(pm[0] - su, w);
    t.dvdx = fixdiv64(pm[1] - sv, w);
    // Steps of more than 32,767 texels a pixel leave any shape at once.
    if (t.dudx <= INT32_MIN || t.dudx >= INT32_MAX || t.dvdx <= INT32_MIN || t.dvdx >= INT32_MAX)
        return;
    t.columns = ((w < 0 ? -w : w) >> 16) + 2;
    buildscalesteps(scalesteptable, 32768, 32768, int32_t(t.dudx), int32_t(t.dvdx), int32_t(t.pitch),
                    int32_t(t.columns));

    bool midleft = w < 0;
    int64_t longslope = fixdiv64(qb[0] - qt[0], height);
    int64_t shortslope = fixdiv64(qm[0] - qt[0], qm[1] - qt[1]);
    TRIEDGES e;
    e.lx = e.rx = qt[0];
    e.ls = midleft ? shortslope : longslope;
    e.rs = midleft ? longslope : shortslope;
    e.u = pt[0];
    e.v = pt[1];
    e.du = midleft ? fixdiv64(pm[0] - pt[0], qm[1] - qt[1]) : fixdiv64(pb[0] - pt[0], height);
    e.dv = midleft ? fixdiv64(pm[1] - pt[1], qm[1] - qt[1]) : fixdiv64(pb[1] - pt[1], height);
    int64_t ytop = qt[1] >> 16, ymid = qm[1] >> 16, ybottom = qb[1] >> 16;
    t.rows(e, ytop, ymid);
    if (ymid >= cw.maxy)
        return;
    // The edge that ended at the middle vertex gives way to middle-bottom.
    int64_t lowslope = fixdiv64(qb[0] - qm[0], qb[1] - qm[1]);
    if (midleft) {
        e.lx = qm[0];
        e.ls = lowslope;
        e.u = pm[0];
        e.v = pm[1];
        e.du = fixdiv64(pb[0] - pm[0], qb[1] - qm[1]);
        e.dv = fixdiv64(pb[1] - pm[1], qb[1] - qm[1]);
    } else {
        e.rx = qm[0];
        e.rs = lowslope;
    }
    t.rows(e, ymid, ybottom);
}

namespace {

void maptri(ROWWRITER writer, SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    if (!source || !screen)
        return;
    int64_t P[6], Q[6];
    for (int i = 0; i < 6; i++) {
        P[i] = int64_t(source[i]) * ONE + ONE / 2;
        Q[i] = int64_t(screen[i]) * ONE + ONE / 2;
    }
    maptrirows(writer, shape, P, Q);
}

} // namespace

void maptrimovf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowmovf, shape, source, screen);
}
void maptritmaskf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowtmaskf, shape, source, screen);
}
void maptrimovxf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowmovxf, shape, source, screen);
}
void maptritmaskxf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowtmaskxf, shape, source, screen);
}
void maptrismaskf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowsmaskf, shape, source, screen);
}
void maptrilutf(SHAPE* shape, const int32_t* source, const int32_t* screen)
{
    maptri(scalerowlut, shape, source, screen);
}

namespace {

using TRIENTRY = void (*)(SHAPE*, const int32_t*, const int32_t*);

void mapquad(TRIENTRY triangle, SHAPE* shape, const int32_t* s0, const int32_t* s1, const int32_t* s2,
             const int32_t* s3)
{
    const WINDOW& cw = currentwindow;
    if (!shape || (shapetypebyte(shape) & 0x80) || cw.wram || pixelbytes(cw.wbpp) == 0)
        return;
    SHAPECOPY copy;
    SHAPE* s = shape;
    if (shapetypebyte(shape) != cw.type)
        s = copy.shape = convertshapetype(shape, cw.type);
    int32_t w = shapewidth(s), h = shapeheight(s);
    if (w <= 0 || h <= 0)
        return;
    // The corners sit one texel in: the rows and columns of the table drawn
    // from a row's start may reach one texel past the corner.
    const int32_t c[8] = {1, 1, w - 2, 1, w - 2, h - 2, 1, h - 2};
    const int32_t first[6] = {c[0], c[1], c[2], c[3], c[4], c[5]};
    const int32_t second[6] = {c[4], c[5], c[6], c[7], c[0], c[1]};
    const int32_t q1[6] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1]};
    const int32_t q2[6] = {s2[0], s2[1], s3[0], s3[1], s0[0], s0[1]};
    triangle(s, first, q1);
    triangle(s, second, q2);
}

void mapquad(TRIENTRY triangle, SHAPE* shape, const int32_t* screen)
{
    if (screen)
        mapquad(triangle, shape, screen, screen + 2, screen + 4, screen + 6);
}

void mapquadindexed(TRIENTRY triangle, SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    if (points)
        mapquad(triangle, shape, points + 2 * int64_t(i0), points + 2 * int64_t(i1), points + 2 * int64_t(i2),
                points + 2 * int64_t(i3));
}

} // namespace

void mapquadmovf(SHAPE* shape, const int32_t* screen) { mapquad(maptrimovf, shape, screen); }
void mapquadtmaskf(SHAPE* shape, const int32_t* screen) { mapquad(maptritmaskf, shape, screen); }
void mapquadtmaskxf(SHAPE* shape, const int32_t* screen) { mapquad(maptritmaskxf, shape, screen); }
void mapquadsmaskf(SHAPE* shape, const int32_t* screen) { mapquad(maptrismaskf, shape, screen); }
void mapquadlutf(SHAPE* shape, const int32_t* screen) { mapquad(maptrilutf, shape, screen); }

void mapquadindexedmovf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    mapquadindexed(maptrimovf, shape, points, i0, i1, i2, i3);
}
void mapquadindexedtmaskf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    mapquadindexed(maptritmaskf, shape, points, i0, i1, i2, i3);
}
void mapquadindexedtmaskxf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    mapquadindexed(maptritmaskxf, shape, points, i0, i1, i2, i3);
}
void mapquadindexedsmaskf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    mapquadindexed(maptrismaskf, shape, points, i0, i1, i2, i3);
}
void mapquadindexedlutf(SHAPE* shape, const int32_t* points, int i0, int i1, int i2, int i3)
{
    mapquadindexed(maptrilutf, shape, points, i0, i1, i2, i3);
}

} // namespace kova
