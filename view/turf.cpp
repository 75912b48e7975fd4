#include "view/turf.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lib/gfx/trig.h"
#include "lib/gfx/window.h"
#include "view/art.h"
#include "view/lines.h"
#include "view/pal.h"
#include "view/stadium.h"

namespace kova {

const TURFROW TURF_rows[14] = {
    {"turfs0p0.fsh", 1, 28}, {"turfs0p1.fsh", 1, 28}, {"turfs0p2.fsh", 1, 28}, {"turfs1p0.fsh", 1, 28},
    {"turfs1p1.fsh", 1, 28}, {"turfs1p2.fsh", 1, 28}, {"turfs2p0.fsh", 1, 28}, {"turfs2p1.fsh", 1, 28},
    {"turfs2p2.fsh", 1, 28}, {"turfs3p0.fsh", 1, 28}, {"turfs3p1.fsh", 1, 28}, {"turfs3p2.fsh", 1, 28},
    {"flrdark.fsh", 1, 14},  {"flrlite.fsh", 1, 24},
};

TURFSTATE TURF_state;

namespace {

// The module's state; the reset puts it back as a whole.
struct TURFMODSTATE {
    const uint8_t* turftexels = nullptr;
    // The texture copied with its first row again after the last: the
    // gathers read four bytes at each texel's offset, and any two rows that
    // follow each other on the ground (63 and 0 too) lie together.
    alignas(64) uint8_t texels[64 * 64 + 64] = {};
    // The same by columns: column c's texels, row by row, at 64 c.
    alignas(64) uint8_t columns[64 * 64 + 64] = {};
};
TURFMODSTATE st;

inline uint8_t turftexel(uint32_t u, uint32_t v) { return st.turftexels[((v & 0xFC0000u) | (u & 0x3FFFFu)) >> 12]; }

// 16.16 product rounded to the nearest, in 64 bits.
inline int64_t turfmul(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }

} // namespace

void TURF_select(int32_t row)
{
    TURF_state.row = row >= 0 && row < 14 ? row : 0;
    ART_setfile(1, TURF_rows[TURF_state.row].file);
}

void TURF_setcorners()
{
    int32_t width = 0, length = 0;
    STADIUM_pitchsize(&width, &length);
    int32_t w = width / 2, l = length / 2;
    auto x = [w](int k) { return w + (-2 * w * k) / 10; };
    OTPOINT* p = LINES_state.world + 95;
    const OTPOINT corners[10] = {{w, 0, l},    {w, 0, -l},    {-w, 0, -l},   {-w, 0, l},    {x(4), 0, l},
                                 {x(4), 0, -l}, {x(3), 0, l}, {x(3), 0, -l}, {x(2), 0, l}, {x(2), 0, -l}};
    for (int i = 0; i < 10; i++)
        p[i] = corners[i];
    TURF_addcolours();
}

void TURF_addcolours()
{
    ART_getshapes(0, TURF_state.shapes, 2);
    bool indoor = STADIUM_state.indoorvenue != 0;
    TURF_state.drawn = TURF_state.shapes[indoor ? 1 : 0];
    TURF_state.other = TURF_state.shapes[indoor ? 0 : 1];
    const TURFROW& r = TURF_rows[TURF_state.row];
    HIST_addrange(TURF_state.drawn, r.first, r.last - r.first + 1, 1);
}

void TURF_remap()
{
    PAL_remapshape(TURF_state.shapes[0], 0, 0);
    PAL_remapshape(TURF_state.shapes[1], 0, 0);
}

void TURF_draw(VIEWPORT* view, const CAMERAREC* camera, int32_t depth, R3DMATRIX* matrix)
{
    (void)matrix;
    VIEW_state.turfflag = 0; // the mirrored writer is never wanted
    TURF_state.texture = TURF_state.drawn ? shapepixels(TURF_state.drawn) : nullptr;
    if (!TURF_state.texture)
        return;
    TURF_settexture(TURF_state.texture);
    TURF_drawspans(view, camera, depth);
}

void TURF_settexture(const uint8_t* texels)
{
    // The same texture frame after frame: the copies stand.
    if (texels && (st.turftexels != st.texels || std::memcmp(st.texels, texels, 64 * 64) != 0)) {
        std::memcpy(st.texels, texels, 64 * 64);
        std::memcpy(st.texels + 64 * 64, texels, 64);
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 64; c++)
                st.columns[c * 64 + r] = texels[r * 64 + c];
        std::memcpy(st.columns + 64 * 64, st.columns, 64);
    }
    st.turftexels = texels ? st.texels : nullptr;
}

void TURF_reset() { st = {}; }

void TURF_drawspans(VIEWPORT* view, const CAMERAREC* camera, int32_t depth)
{
    const int32_t minx = view->clipleft, maxx = view->clipright, miny = view->cliptop, maxy = view->clipbottom;
    const int32_t width = view->windowwidth, height = view->windowheight;
    // 1: the ground's first row from the reference points' rows.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    bool near = false;
    for (int i = 95; i <= 103; i++) {
        int32_t row = LINES_state.screen[i].y >> 16;
        top = row < top ? row : top;
        bottom = row > bottom ? row : bottom;
        near = near || LINES_state.view[i].z < depth;
    }
    if (near)
        bottom = maxy;
    if (top >= bottom)
        return;
    int32_t j0 = top < miny ? miny : top;
    // 2
    if (maxy - j0 <= 1)
        return;
    if ((maxy - j0) & 1)
        j0++;
    // 3-4: the ray of the first row; rows and columns count from the
    // projection's centre, the play window's middle.
    int32_t sp, cp, sy, cy;
    finesincos(-camera->pitch, &sp, &cp);
    finesincos(camera->yaw, &sy, &cy);
    const int64_t s = view->scalex;
    int64_t u = j0 - (miny + height / 2);
    int64_t a = turfmul(s, cp) - u * sp;
    int64_t b = turfmul(s, sp) + u * cp;
    const int64_t h = int64_t(camera->eyey) << 12;
    const int64_t ex = int64_t(camera->eyex) << 16, ez = int64_t(camera->eyez) << 16;
    // 5
    const int32_t n = maxx - minx;
    const int64_t e = minx - (minx + width / 2);
    void (*writer)(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t) =
        n % 40 != 0 ? TURF_spanblock16 : (width == 640 ? TURF_spanwide : TURF_spanfull);
    for (int32_t j = j0; j < maxy; j++) {
        if (b > 6000) {
            int64_t d = ((h << 16) / b) << 4;
            int64_t du = turfmul(d, cy), dv = turfmul(d, sy);
            int64_t uu = ex - turfmul(dv, a) + du * e;
            int64_t vv = ez + turfmul(du, a) + dv * e;
            uint8_t* row = currentwindow.wshape + currentwindow.wrowtbl[j] + minx;
            writer(row, uint32_t(uint64_t(uu) >> 6), uint32_t(uint64_t(vv)), uint32_t(uint64_t(du) >> 6),
                   uint32_t(uint64_t(dv)), n);
        }
        b += cp;
        a -= sp;
    }
}

namespace {

#if defined(__x86_64__)
// How a block of sixteen texels is fetched: gathered, or when the row's
// step moves less than a texel over the block, from the two texture rows
// (or two columns) the block lies in, 128 bytes picked by one byte permute.
enum TURFFETCH { TURFFETCH_GATHER, TURFFETCH_ROWS, TURFFETCH_COLUMNS };

TURFFETCH turffetch(uint32_t du, uint32_t dv)
{
    auto size = [](uint32_t d) { return int64_t(int32_t(d)) < 0 ? -int64_t(int32_t(d)) : int64_t(int32_t(d)); };
    if (size(dv) * 15 < (1 << 18))
        return TURFFETCH_ROWS;
    if (size(du) * 15 < (1 << 12))
        return TURFFETCH_COLUMNS;
    return TURFFETCH_GATHER;
}

// Sixteen texels at a time: their offsets in the texture from sixteen
// lanes of u and v (column u bits 12-17, row v bits 18-23); doubled, each
// texel fills two pixels. Returns the pixels written (whole blocks).
template <bool doubled, TURFFETCH fetch>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) int32_t turfspan512(uint8_t* destination, uint32_t u,
                                                                                    uint32_t v, uint32_t du,
                                                                                    uint32_t dv, int32_t count)
{
    constexpr int32_t block = doubled ? 32 : 16;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i uu = _mm512_add_epi32(_mm512_set1_epi32(int32_t(u)), _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(du))));
    __m512i vv = _mm512_add_epi32(_mm512_set1_epi32(int32_t(v)), _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(dv))));
    const __m512i stepu = _mm512_set1_epi32(int32_t(du * 16)), stepv = _mm512_set1_epi32(int32_t(dv * 16));
    const __m512i umask = _mm512_set1_epi32(0x3FFFF), vmask = _mm512_set1_epi32(0xFC0000);
    const __m512i six = _mm512_set1_epi32(63);
    // The block's lanes lie in its first lane's row (column) and the next,
    // or the one before when the step goes back: the pair starts at base.
    const bool back = int32_t(fetch == TURFFETCH_COLUMNS ? du : dv) < 0;
    int32_t i = 0;
    for (; i + block <= count; i += block) {
        // (The masked forms: the plain ones start from undefined registers,
        // which the compiler warns of.)
        __m128i t;
        if constexpr (fetch == TURFFETCH_GATHER) {
            const __m512i at = _mm512_maskz_srli_epi32(
                0xFFFF, _mm512_or_si512(_mm512_and_si512(vv, vmask), _mm512_and_si512(uu, umask)), 12);
            const __m512i g = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, at, st.turftexels, 1);
            t = _mm512_maskz_cvtepi32_epi8(0xFFFF, g);
        } else {
            const __m512i row = _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, vv, 18), six);
            const __m512i col = _mm512_and_si512(_mm512_maskz_srli_epi32(0xFFFF, uu, 12), six);
            constexpr bool byrows = fetch == TURFFETCH_ROWS;
            const uint32_t first = byrows ? (v + dv * uint32_t(i / (block / 16))) >> 18 : (u + du * uint32_t(i / (block / 16))) >> 12;
            const uint32_t base = (first - (back ? 1 : 0)) & 63;
            const __m512i pair = _mm512_and_si512(_mm512_sub_epi32(byrows ? row : col, _mm512_set1_epi32(int32_t(base))),
                                                  six);
            const __m512i at = _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, pair, 6), byrows ? col : row);
            const uint8_t* from = (byrows ? st.texels : st.columns) + 64 * base;
            const __m512i low = _mm512_load_si512(from), high = _mm512_load_si512(from + 64);
            t = _mm512_maskz_extracti32x4_epi32(
                0xF, _mm512_permutex2var_epi8(low, _mm512_zextsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, at)), high),
                0);
        }
        if (doubled) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_unpacklo_epi8(t, t));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i + 16), _mm_unpackhi_epi8(t, t));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), t);
        }
        uu = _mm512_add_epi32(uu, stepu);
        vv = _mm512_add_epi32(vv, stepv);
    }
    return i;
}

template <bool doubled>
int32_t turfspanvectors(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count)
{
    switch (turffetch(du, dv)) {
    case TURFFETCH_ROWS: return turfspan512<doubled, TURFFETCH_ROWS>(destination, u, v, du, dv, count);
    case TURFFETCH_COLUMNS: return turfspan512<doubled, TURFFETCH_COLUMNS>(destination, u, v, du, dv, count);
    default: return turfspan512<doubled, TURFFETCH_GATHER>(destination, u, v, du, dv, count);
    }
}

bool turfvectors()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return yes;
}
#endif

} // namespace

void TURF_spanfull(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count)
{
#if defined(__x86_64__)
    if (turfvectors()) {
        const int32_t done = turfspanvectors<false>(destination, u, v, du, dv, count);
        destination += done, count -= done;
        u += du * uint32_t(done), v += dv * uint32_t(done);
    }
#endif
    for (int32_t i = 0; i < count; i++, u += du, v += dv)
        destination[i] = turftexel(u, v);
}

void TURF_spanwide(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count)
{
    du *= 2, dv *= 2;
    int32_t i = 0;
#if defined(__x86_64__)
    if (turfvectors()) {
        i = turfspanvectors<true>(destination, u, v, du, dv, count);
        u += du * uint32_t(i / 2), v += dv * uint32_t(i / 2);
    }
#endif
    for (; i + 1 < count; i += 2, u += du, v += dv)
        destination[i] = destination[i + 1] = turftexel(u, v);
    if (i < count)
        destination[i] = turftexel(u, v);
}

void TURF_spanblock16(uint8_t* destination, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int k = 0; k < 16; k++, u += du, v += dv)
            destination[i + k] = turftexel(u, v);
    for (; i < count; i++, u += du, v += dv)
        destination[i] = turftexel(u, v);
}

} // namespace kova
