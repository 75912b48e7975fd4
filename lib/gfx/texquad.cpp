#include "lib/gfx/texquad.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "lib/gfx/window.h"
#include "lib/sys/init.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kova {

namespace {

[[noreturn]] void bldtblfail(int line, const char* format, int32_t rows)
{
    abortfile = "cmn\\bldtbl";
    abortline = line;
    assertmessage(format, rows);
}

// Rows [lo, hi) of the window are written, row y at table[y - base], from
// value stepping by s, each shifted down by shift bits.
void writerows(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t value, int64_t s,
               int shift)
{
    int64_t first = y0, end = std::min(y0 + rows, hi);
    if (first < lo) {
        value += (lo - first) * s;
        first = lo;
    }
    for (int64_t y = first; y < end; y++, value += s)
        table[y - base] = int32_t(value >> shift);
}

// Each of the rows slices the run from a0 to a1: row k covers a0 + k s to
// a0 + (k + 1) s, and the min table takes the slice's lower end, the max
// table its upper end.
int64_t buildx(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t a0, int64_t a1,
               bool max)
{
    if (rows <= 0 || y0 >= hi || y0 + rows < lo)
        return 0;
    int64_t s = ((a1 - a0) * 65536) / rows;
    writerows(table, base, lo, hi, y0, rows, a0 * 65536 + ((max ? s > 0 : s < 0) ? s : 0), s, 16);
    return s;
}

void buildfixed(int32_t* table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t a0, int64_t a1,
                int64_t xslope, bool max)
{
    if (rows <= 0 || y0 >= hi || y0 + rows < lo)
        return;
    int64_t s = (a1 - a0) / rows;
    writerows(table, base, lo, hi, y0, rows, a0 + ((max ? xslope > 0 : xslope < 0) ? s : 0), s, 0);
}

// The rows a public builder writes must fit its 768-row table, by index as
// well as by count.
void checkrows(int64_t y0, int64_t rows, int line, const char* format)
{
    const WINDOW& cw = currentwindow;
    if (rows <= 0 || y0 >= cw.maxy || y0 + rows < cw.miny)
        return;
    int64_t first = std::max<int64_t>(y0, cw.miny), end = std::min<int64_t>(y0 + rows, cw.maxy);
    if (end - first > TEXTUREQUADROWS || first < 0 || end > TEXTUREQUADROWS)
        bldtblfail(line, format, int32_t(std::clamp<int64_t>(end - first, INT32_MIN, INT32_MAX)));
}

int32_t fit32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

int32_t buildtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1)
{
    checkrows(y0, rows, 26, "buildtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    return fit32(buildx(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, false));
}

int32_t buildtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1)
{
    checkrows(y0, rows, 58, "buildtablemax (linearmapf) - exceeded 768 max height (%d)\n");
    return fit32(buildx(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, true));
}

void buildfixedtablemin(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope)
{
    checkrows(y0, rows, 90, "buildfixedtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    buildfixed(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, xslope, false);
}

void buildfixedtablemax(int32_t* table, int32_t y0, int32_t rows, int32_t a0, int32_t a1, int32_t xslope)
{
    checkrows(y0, rows, 124, "buildtablemin (linearmapf) - exceeded 768 max height (%d)\n");
    buildfixed(table, 0, currentwindow.miny, currentwindow.maxy, y0, rows, a0, a1, xslope, true);
}

namespace {

// A row's steps divide by its width: for the widths of a screen, by a
// multiplication with the rounded-up reciprocal, which for numerators below
// 2^34 gives the truncated quotient exactly (the error stays under one).
constexpr int64_t RECIPWIDTHS = 2048;
constexpr int RECIPSHIFT = 45;
constexpr auto reciprocals = [] {
    std::array<uint64_t, RECIPWIDTHS> r{};
    for (uint64_t d = 1; d < uint64_t(RECIPWIDTHS); d++)
        r[d] = ((uint64_t(1) << RECIPSHIFT) + d - 1) / d;
    return r;
}();

inline int64_t divwidth(int64_t n, int64_t d)
{
    if (d >= RECIPWIDTHS || n <= -(int64_t(1) << 34) || n >= (int64_t(1) << 34)) [[unlikely]]
        return n / d;
    // The sign applied without branches: it follows the texture's slant,
    // which no predictor guesses.
    const uint64_t sign = uint64_t(n >> 63);
    const uint64_t a = (uint64_t(n) ^ sign) - sign;
    auto q = uint64_t((static_cast<unsigned __int128>(a) * reciprocals[size_t(d)]) >> RECIPSHIFT);
    return int64_t((q ^ sign) - sign);
}

// The opaque renderer's rows drawn here from the texel positions themselves:
// pixel i takes the texel at (floor(u + i du), floor(v + i dv)), as the
// renderer's stepping reads it.
template <int BYTES>
void quadrowplain(const uint8_t* pixels, int64_t rowbytes, uint8_t* d, int64_t u, int64_t du, int64_t v, int64_t dv,
                  int64_t from, int64_t width)
{
    const int64_t pitch = rowbytes / BYTES;
    for (int64_t i = from; i < width; i++) {
        int64_t at = ((v + i * dv) >> 16) * pitch + ((u + i * du) >> 16);
        std::memcpy(d + BYTES * i, pixels + BYTES * at, BYTES);
    }
}

// The ways the opaque rows are drawn, fastest first; each machine takes the
// first its processor has.
enum ROWPATH : int { ROWS512, ROWS256, ROWSPLAIN };

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels a step, the last step masked to the row's end (so a row
// costs one loop whatever its width): the texels' addresses in vector lanes,
// each texel gathered as the top of the 32-bit word that ends on it (the
// shape's header lies before its first texel, so no word begins outside the
// shape).
template <int BYTES>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void
quadrow512(const uint8_t* pixels, int64_t rowbytes, uint8_t* d, int64_t u, int64_t du, int64_t v, int64_t dv,
           int64_t width)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i U = _mm512_add_epi32(_mm512_set1_epi32(int32_t(u)),
                                 _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(du))));
    __m512i V = _mm512_add_epi32(_mm512_set1_epi32(int32_t(v)),
                                 _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(dv))));
    const __m512i U16 = _mm512_set1_epi32(int32_t(uint32_t(du) * 16u)),
                  V16 = _mm512_set1_epi32(int32_t(uint32_t(dv) * 16u));
    const __m512i pitch = _mm512_set1_epi32(int32_t(rowbytes / BYTES));
    const auto* base = reinterpret_cast<const int*>(pixels - (4 - BYTES));
    const __mmask16 all = 0xFFFF; // (the masked forms: the plain ones leave lanes undefined)
    for (int64_t i = 0; i < width; i += 16) {
        const __mmask16 m = width - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (width - i)) - 1);
        __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_maskz_srai_epi32(all, V, 16), pitch),
                                      _mm512_maskz_srai_epi32(all, U, 16));
        __m512i t = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, base, BYTES);
        if constexpr (BYTES == 1)
            _mm_mask_storeu_epi8(d + i, m, _mm512_maskz_cvtepi32_epi8(m, _mm512_maskz_srli_epi32(m, t, 24)));
        else
            _mm256_mask_storeu_epi16(d + 2 * i, m, _mm512_maskz_cvtepi32_epi16(m, _mm512_maskz_srli_epi32(m, t, 16)));
        U = _mm512_add_epi32(U, U16);
        V = _mm512_add_epi32(V, V16);
    }
}

// Rows up to this wide share their gathers: a gather costs the same however
// few of its lanes are live, so the texels of a batch of rows are gathered
// sixteen at a time across the rows' ends, and each row's pixels are copied
// to the screen after.
constexpr int64_t PACKWIDE = 128;

template <int BYTES>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void
packedrows512(const uint8_t* pixels, int64_t rowbytes, uint8_t* const* dest, const int64_t* u, const int64_t* du,
              const int64_t* v, const int64_t* dv, const int64_t* width, unsigned rows)
{
    // Each row's texel addresses in turn, sixteen at a time (a row's last
    // step writes on past its end, where the next row starts over it).
    alignas(64) int32_t at[8 * PACKWIDE + 16];
    alignas(64) uint8_t px[(8 * PACKWIDE + 16) * BYTES];
    int64_t start[8] = {};
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i pitch = _mm512_set1_epi32(int32_t(rowbytes / BYTES));
    const __mmask16 all = 0xFFFF;
    int64_t n = 0;
    for (unsigned m = rows; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        start[i] = n;
        __m512i U = _mm512_add_epi32(_mm512_set1_epi32(int32_t(u[i])),
                                     _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(du[i]))));
        __m512i V = _mm512_add_epi32(_mm512_set1_epi32(int32_t(v[i])),
                                     _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(dv[i]))));
        const __m512i U16 = _mm512_set1_epi32(int32_t(uint32_t(du[i]) * 16u)),
                      V16 = _mm512_set1_epi32(int32_t(uint32_t(dv[i]) * 16u));
        for (int64_t c = 0; c < width[i]; c += 16) {
            _mm512_storeu_si512(at + n + c,
                                _mm512_add_epi32(_mm512_mullo_epi32(_mm512_maskz_srai_epi32(all, V, 16), pitch),
                                                 _mm512_maskz_srai_epi32(all, U, 16)));
            U = _mm512_add_epi32(U, U16);
            V = _mm512_add_epi32(V, V16);
        }
        n += width[i];
    }
    const auto* base = reinterpret_cast<const int*>(pixels - (4 - BYTES));
    for (int64_t k = 0; k < n; k += 16) {
        const __mmask16 m = n - k >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - k)) - 1);
        __m512i t = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, _mm512_maskz_loadu_epi32(m, at + k), base,
                                                BYTES);
        if constexpr (BYTES == 1)
            _mm_store_si128(reinterpret_cast<__m128i*>(px + k),
                            _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_srli_epi32(all, t, 24)));
        else
            _mm256_store_si256(reinterpret_cast<__m256i*>(px + 2 * k),
                               _mm512_maskz_cvtepi32_epi16(all, _mm512_maskz_srli_epi32(all, t, 16)));
    }
    for (unsigned m = rows; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        const uint8_t* s = px + BYTES * start[i];
        const int64_t bytes = BYTES * width[i];
        for (int64_t o = 0; o < bytes; o += 64) {
            const __mmask64 b = bytes - o >= 64 ? ~__mmask64(0) : (__mmask64(1) << (bytes - o)) - 1;
            _mm512_mask_storeu_epi8(dest[i] + o, b, _mm512_maskz_loadu_epi8(b, s + o));
        }
    }
}

// Eight pixels a step with the 256-bit gathers of processors without the
// 512-bit instructions; the texels picked out of their words by one shuffle,
// a short last step stored by its length.
template <int BYTES>
__attribute__((target("avx2"), always_inline)) inline void quadrow256(const uint8_t* pixels, int64_t rowbytes,
                                                                      uint8_t* d, int64_t u, int64_t du, int64_t v,
                                                                      int64_t dv, int64_t width)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(du))));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dv))));
    const __m256i U8 = _mm256_set1_epi32(int32_t(uint32_t(du) * 8u)),
                  V8 = _mm256_set1_epi32(int32_t(uint32_t(dv) * 8u));
    const __m256i pitch = _mm256_set1_epi32(int32_t(rowbytes / BYTES));
    const auto* base = reinterpret_cast<const int*>(pixels - (4 - BYTES));
    // Each 128-bit half packs its four texels into its low bytes.
    const __m256i pack = BYTES == 1 ? _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3,
                                                       7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                                    : _mm256_setr_epi8(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3,
                                                       6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int64_t i = 0; i < width; i += 8) {
        __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), pitch), _mm256_srai_epi32(U, 16));
        // Lanes past the row's end read nothing: their positions run on
        // past the texture's edge.
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(std::min<int64_t>(width - i, 8))), lane);
        __m256i t = _mm256_shuffle_epi8(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, live, BYTES),
                                        pack);
        uint64_t lo = uint64_t(_mm256_extract_epi64(t, 0)), hi = uint64_t(_mm256_extract_epi64(t, 2));
        uint8_t px[16];
        if constexpr (BYTES == 1) {
            lo = (lo & 0xFFFFFFFFu) | hi << 32;
            std::memcpy(px, &lo, 8);
        } else {
            std::memcpy(px, &lo, 8);
            std::memcpy(px + 8, &hi, 8);
        }
        if (width - i >= 8)
            std::memcpy(d + BYTES * i, px, 8 * BYTES);
        else
            std::memcpy(d + BYTES * i, px, size_t(BYTES * (width - i)));
        U = _mm256_add_epi32(U, U8);
        V = _mm256_add_epi32(V, V8);
    }
}

// A short row's bytes copied without a call, by overlapping moves that
// stay within them.
__attribute__((always_inline)) inline void copyshort(uint8_t* d, const uint8_t* s, int64_t n)
{
    if (n >= 16) {
        for (int64_t o = 0; o + 16 < n; o += 16)
            std::memcpy(d + o, s + o, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(d, s, 2);
        std::memcpy(d + n - 2, s + n - 2, 2);
    } else if (n == 1) {
        d[0] = s[0];
    }
}

// The batch's rows sharing their 256-bit gathers, as the 512-bit rows do.
template <int BYTES>
__attribute__((target("avx2"))) void packedrows256(const uint8_t* pixels, int64_t rowbytes, uint8_t* const* dest,
                                                   const int32_t* u, const int32_t* du, const int32_t* v,
                                                   const int32_t* dv, const int32_t* width, unsigned rows)
{
    alignas(32) int32_t at[4 * PACKWIDE + 8];
    alignas(32) uint8_t px[(4 * PACKWIDE + 8) * BYTES];
    int64_t start[4] = {};
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i pitch = _mm256_set1_epi32(int32_t(rowbytes / BYTES));
    int64_t n = 0;
    for (unsigned m = rows; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        start[i] = n;
        __m256i U = _mm256_add_epi32(_mm256_set1_epi32(u[i]), _mm256_mullo_epi32(lane, _mm256_set1_epi32(du[i])));
        __m256i V = _mm256_add_epi32(_mm256_set1_epi32(v[i]), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dv[i])));
        const __m256i U8 = _mm256_set1_epi32(int32_t(uint32_t(du[i]) * 8u)),
                      V8 = _mm256_set1_epi32(int32_t(uint32_t(dv[i]) * 8u));
        for (int64_t c = 0; c < width[i]; c += 8) {
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(at + n + c),
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), pitch), _mm256_srai_epi32(U, 16)));
            U = _mm256_add_epi32(U, U8);
            V = _mm256_add_epi32(V, V8);
        }
        n += width[i];
    }
    const auto* base = reinterpret_cast<const int*>(pixels - (4 - BYTES));
    const __m256i pack = BYTES == 1 ? _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3,
                                                       7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                                    : _mm256_setr_epi8(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3,
                                                       6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int64_t k = 0; k < n; k += 8) {
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(std::min<int64_t>(n - k, 8))), lane);
        const __m256i ix = _mm256_maskload_epi32(at + k, live);
        const __m256i t = _mm256_shuffle_epi8(
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, ix, live, BYTES), pack);
        const uint64_t lo = uint64_t(_mm256_extract_epi64(t, 0)), hi = uint64_t(_mm256_extract_epi64(t, 2));
        if constexpr (BYTES == 1) {
            const uint64_t both = (lo & 0xFFFFFFFFu) | hi << 32;
            std::memcpy(px + k, &both, 8);
        } else {
            std::memcpy(px + 2 * k, &lo, 8);
            std::memcpy(px + 2 * k + 8, &hi, 8);
        }
    }
    for (unsigned m = rows; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        copyshort(dest[i], px + BYTES * start[i], BYTES * int64_t(width[i]));
    }
}

ROWPATH bestrows()
{
    static const ROWPATH best = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl")
        ? ROWS512
        : __builtin_cpu_supports("avx2") ? ROWS256
                                         : ROWSPLAIN;
    return best;
}
#else
ROWPATH bestrows() { return ROWSPLAIN; }
#endif

// The fastest path allowed (tests and benchmarks hold the machine back).
std::atomic<int> rowsallowed{ROWS512};

ROWPATH rowpath() { return ROWPATH(std::max<int>(bestrows(), rowsallowed.load(std::memory_order_relaxed))); }

using ROWDRAW = void (*)(const uint8_t* pixels, int64_t rowbytes, uint8_t* d, int64_t u, int64_t du, int64_t v,
                         int64_t dv, int64_t width);

template <int BYTES>
void quadrowplainall(const uint8_t* pixels, int64_t rowbytes, uint8_t* d, int64_t u, int64_t du, int64_t v, int64_t dv,
                     int64_t width)
{
    quadrowplain<BYTES>(pixels, rowbytes, d, u, du, v, dv, 0, width);
}

ROWDRAW rowdraw(ROWPATH path, int64_t texel)
{
#if defined(__x86_64__) || defined(__i386__)
    if (path == ROWS512)
        return texel == 1 ? quadrow512<1> : quadrow512<2>;
    if (path == ROWS256)
        return texel == 1 ? quadrow256<1> : quadrow256<2>;
#endif
    (void)path;
    return texel == 1 ? quadrowplainall<1> : quadrowplainall<2>;
}

// Each row's ends of the span: x, and the texture's u and v there, each in
// its own table (the rows' set-up reads them eight rows at a time).
struct QUADSIDE {
    int32_t x[TEXTUREQUADROWS], u[TEXTUREQUADROWS], v[TEXTUREQUADROWS];
};
struct QUADTABLES {
    QUADSIDE l, r;
    int32_t pad[8]; // what the set-up's masked loads span past the last row
};

#if defined(__x86_64__) || defined(__i386__)
// An edge's rows eight at a time, each value as the plain loop steps it.
__attribute__((target("avx512f,avx512vl,avx512dq"))) void buildedge512(QUADSIDE& table, int64_t k, int64_t rows,
                                                                       int64_t x, int64_t sx, int64_t u, int64_t su,
                                                                       int64_t v, int64_t sv)
{
    const __m512i lane = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    __m512i X = _mm512_add_epi64(_mm512_set1_epi64(x), _mm512_maskz_mullo_epi64(0xFF, lane, _mm512_set1_epi64(sx)));
    __m512i U = _mm512_add_epi64(_mm512_set1_epi64(u), _mm512_maskz_mullo_epi64(0xFF, lane, _mm512_set1_epi64(su)));
    __m512i V = _mm512_add_epi64(_mm512_set1_epi64(v), _mm512_maskz_mullo_epi64(0xFF, lane, _mm512_set1_epi64(sv)));
    const __m512i X8 = _mm512_set1_epi64(int64_t(uint64_t(sx) * 8u)),
                  U8 = _mm512_set1_epi64(int64_t(uint64_t(su) * 8u)),
                  V8 = _mm512_set1_epi64(int64_t(uint64_t(sv) * 8u));
    for (int64_t i = 0; i < rows; i += 8) {
        const __mmask8 m = rows - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (rows - i)) - 1);
        _mm512_mask_cvtepi64_storeu_epi32(table.x + k + i, m, _mm512_maskz_srai_epi64(0xFF, X, 16));
        _mm512_mask_cvtepi64_storeu_epi32(table.u + k + i, m, U);
        _mm512_mask_cvtepi64_storeu_epi32(table.v + k + i, m, V);
        X = _mm512_add_epi64(X, X8);
        U = _mm512_add_epi64(U, U8);
        V = _mm512_add_epi64(V, V8);
    }
}

// The same four rows at a time: the low halves of the 64-bit values are the
// 32-bit ones (x's taken after shifting it down).
__attribute__((target("avx2"), always_inline)) inline __m256i edgestart256(int64_t a, int64_t s)
{
    return _mm256_setr_epi64x(a, int64_t(uint64_t(a) + uint64_t(s)), int64_t(uint64_t(a) + 2 * uint64_t(s)),
                              int64_t(uint64_t(a) + 3 * uint64_t(s)));
}

__attribute__((target("avx2"), always_inline)) inline void edgeput256(int32_t* to, __m256i a, __m128i m)
{
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    _mm_maskstore_epi32(to, m, _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a, low)));
}

__attribute__((target("avx2"))) void buildedge256(QUADSIDE& table, int64_t k, int64_t rows, int64_t x, int64_t sx,
                                                  int64_t u, int64_t su, int64_t v, int64_t sv)
{
    __m256i X = edgestart256(x, sx), U = edgestart256(u, su), V = edgestart256(v, sv);
    const __m256i X4 = _mm256_set1_epi64x(int64_t(uint64_t(sx) * 4u)),
                  U4 = _mm256_set1_epi64x(int64_t(uint64_t(su) * 4u)),
                  V4 = _mm256_set1_epi64x(int64_t(uint64_t(sv) * 4u));
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    for (int64_t i = 0; i < rows; i += 4) {
        const __m128i m = _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(std::min<int64_t>(rows - i, 4))), lane);
        edgeput256(table.x + k + i, _mm256_srli_epi64(X, 16), m);
        edgeput256(table.u + k + i, U, m);
        edgeput256(table.v + k + i, V, m);
        X = _mm256_add_epi64(X, X4);
        U = _mm256_add_epi64(U, U4);
        V = _mm256_add_epi64(V, V4);
    }
}
#endif

// The three tables of one edge in one pass, each as its own builder writes it
// (the min or max slice end picked by the x slope's sign).
void buildedge(QUADSIDE& table, int64_t base, int64_t lo, int64_t hi, int64_t y0, int64_t rows, int64_t x0, int64_t x1,
               int64_t u0, int64_t u1, int64_t v0, int64_t v1, bool max, ROWPATH edges)
{
    if (rows <= 0 || y0 >= hi || y0 + rows < lo)
        return;
    int64_t sx = divwidth((x1 - x0) * 65536, rows), su = divwidth(u1 - u0, rows), sv = divwidth(v1 - v0, rows);
    bool end = max ? sx > 0 : sx < 0;
    int64_t x = x0 * 65536 + (end ? sx : 0), u = u0 + (end ? su : 0), v = v0 + (end ? sv : 0);
    int64_t first = y0, last = std::min(y0 + rows, hi);
    if (first < lo) {
        x += (lo - first) * sx, u += (lo - first) * su, v += (lo - first) * sv;
        first = lo;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (edges == ROWS512 && last - first >= 8) {
        buildedge512(table, first - base, last - first, x, sx, u, su, v, sv);
        return;
    }
    if (edges == ROWS256 && last - first >= 4) {
        buildedge256(table, first - base, last - first, x, sx, u, su, v, sv);
        return;
    }
#endif
    for (int64_t y = first; y < last; y++, x += sx, u += su, v += sv) {
        table.x[y - base] = int32_t(x >> 16);
        table.u[y - base] = int32_t(u);
        table.v[y - base] = int32_t(v);
    }
}

// Both chains from the top vertex to the bottom one: the left one steps
// against dir, the right one with it. Every row from top to bottom is written
// by some downward edge of each chain.
void buildchains(QUADTABLES& t, const int32_t* T, const int32_t* S, int top, int bottom, int dir, int64_t base,
                 int64_t lo, int64_t hi, ROWPATH edges)
{
    for (int side = 0; side < 2; side++) {
        bool right = side == 1;
        int i = top;
        while (i != bottom) {
            int j = (i + (right ? dir : -dir)) & 3;
            int64_t rows = int64_t(S[2 * j + 1]) - S[2 * i + 1] + 1;
            buildedge(right ? t.r : t.l, base, lo, hi, S[2 * i + 1], rows, S[2 * i], S[2 * j], T[2 * i], T[2 * j],
                      T[2 * i + 1], T[2 * j + 1], right, edges);
            i = j;
        }
    }
}

// What the rows of one quadrilateral share.
struct QUADROWS {
    const QUADTABLES* t;
    int64_t base; // the tables' first row
    const uint8_t* pixels;
    int64_t rowbytes, texel, w, h;
};

#if defined(__x86_64__) || defined(__i386__)
// The set-up of up to eight rows from row y on at once, each row as the
// plain set-up makes it, then the rows drawn in order: the quotients by a
// division in doubles, exact for numerators below 2^53, the clip and the
// texture's edges as masks. Returns the rows done, or 0 when one of them has
// no width (the plain set-up decides what then).
#define ROWS512TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

ROWS512TARGET inline __m512i sideload(const int32_t* a, int64_t k, __mmask8 lanes)
{
    return _mm512_maskz_cvtepi32_epi64(0xFF, _mm256_maskz_loadu_epi32(lanes, a + k));
}

ROWS512TARGET inline __m512i quotient(__m512i a, __m512i b)
{
    return _mm512_maskz_cvttpd_epi64(
        0xFF, _mm512_maskz_div_pd(0xFF, _mm512_maskz_cvtepi64_pd(0xFF, a), _mm512_maskz_cvtepi64_pd(0xFF, b)));
}

ROWS512TARGET inline void fit(__m512i& a, __m512i& da, int64_t topvalue, __mmask8 rows, __m512i steps)
{
    const __m512i top = _mm512_set1_epi64(topvalue), zero = _mm512_setzero_si512();
    a = _mm512_maskz_min_epi64(0xFF, _mm512_maskz_max_epi64(0xFF, a, zero), top);
    const __m512i e = _mm512_add_epi64(a, _mm512_maskz_mullo_epi64(0xFF, steps, da));
    const __mmask8 out = rows & (_mm512_cmplt_epi64_mask(e, zero) | _mm512_cmpgt_epi64_mask(e, top));
    if (out) [[unlikely]]
        da = _mm512_mask_mov_epi64(
            da, out,
            quotient(_mm512_sub_epi64(_mm512_maskz_min_epi64(0xFF, _mm512_maskz_max_epi64(0xFF, e, zero), top), a),
                     steps));
}

template <int BYTES>
ROWS512TARGET int64_t rows512(const QUADROWS& q, int64_t y, int64_t end)
{
    const WINDOW& cw = currentwindow;
    const int64_t n = std::min<int64_t>(8, end - y), k = y - q.base;
    const __mmask8 lanes = __mmask8((1u << n) - 1);
    __m512i L = sideload(q.t->l.x, k, lanes), R = sideload(q.t->r.x, k, lanes);
    const __m512i one = _mm512_set1_epi64(1);
    __m512i W = _mm512_add_epi64(_mm512_sub_epi64(R, L), one);
    if (_mm512_mask_cmple_epi64_mask(lanes, W, _mm512_setzero_si512()))
        return 0;
    const __m512i minx = _mm512_set1_epi64(cw.minx), maxx = _mm512_set1_epi64(cw.maxx);
    __mmask8 live = _mm512_mask_cmplt_epi64_mask(lanes, L, maxx) & _mm512_mask_cmpge_epi64_mask(lanes, R, minx);
    if (!live)
        return n;
    __m512i U = sideload(q.t->l.u, k, lanes), V = sideload(q.t->l.v, k, lanes);
    __m512i DU = quotient(_mm512_sub_epi64(sideload(q.t->r.u, k, lanes), U), W);
    __m512i DV = quotient(_mm512_sub_epi64(sideload(q.t->r.v, k, lanes), V), W);
    // Cut to the clip's columns.
    const __mmask8 left = _mm512_mask_cmplt_epi64_mask(live, L, minx);
    if (left) {
        const __m512i d = _mm512_sub_epi64(minx, L);
        U = _mm512_mask_add_epi64(U, left, U, _mm512_maskz_mullo_epi64(0xFF, d, DU));
        V = _mm512_mask_add_epi64(V, left, V, _mm512_maskz_mullo_epi64(0xFF, d, DV));
        W = _mm512_mask_sub_epi64(W, left, W, d);
        L = _mm512_mask_mov_epi64(L, left, minx);
    }
    W = _mm512_maskz_min_epi64(0xFF, W, _mm512_sub_epi64(maxx, L));
    live &= _mm512_cmpgt_epi64_mask(W, _mm512_setzero_si512());
    // Inside the texture: the start clamped, a step that would carry the end
    // past an edge shortened to land on it.
    const __m512i zero = _mm512_setzero_si512(), steps = _mm512_sub_epi64(W, one);
    const __mmask8 long2 = live & _mm512_cmpgt_epi64_mask(W, one);
    fit(U, DU, q.w * 65536 - 1, long2, steps);
    fit(V, DV, q.h * 65536 - 1, long2, steps);
    if (BYTES == 1) {
        // Rows stepped by the whole part of dv alone, as the renderer does.
        const __mmask8 snap = live & _mm512_cmpge_epi64_mask(W, _mm512_set1_epi64(8)) &
            _mm512_testn_epi64_mask(DV, _mm512_set1_epi64(0xFFC0)) & _mm512_cmpge_epi64_mask(DV, zero);
        const __m512i whole = _mm512_set1_epi64(~int64_t(0xFFFF));
        V = _mm512_mask_and_epi64(V, snap, V, whole);
        DV = _mm512_mask_and_epi64(DV, snap, DV, whole);
    }
    alignas(64) int64_t l[8], u[8], du[8], v[8], dv[8], width[8];
    _mm512_store_si512(l, L);
    _mm512_store_si512(u, U);
    _mm512_store_si512(du, DU);
    _mm512_store_si512(v, V);
    _mm512_store_si512(dv, DV);
    _mm512_store_si512(width, W);
    uint8_t* dest[8];
    unsigned packed = 0;
    for (unsigned m = live; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        dest[i] = cw.wshape + cw.wrowtbl[y + i] + cw.wbpptbl[l[i]];
        if (width[i] <= PACKWIDE)
            packed |= 1u << i;
        else
            quadrow512<BYTES>(q.pixels, q.rowbytes, dest[i], u[i], du[i], v[i], dv[i], width[i]);
    }
    if (packed)
        packedrows512<BYTES>(q.pixels, q.rowbytes, dest, u, du, v, dv, width, packed);
    return n;
}

// The same set-up four rows at a time in 256-bit vectors, for processors
// without the 512-bit ones: every value a whole number in doubles, which
// add, multiply and compare exactly below 2^53, the quotients truncated.
#define ROWS256TARGET __attribute__((target("avx2")))

ROWS256TARGET inline __m256d sideload256(const int32_t* a, int64_t k, __m128i valid)
{
    return _mm256_cvtepi32_pd(_mm_maskload_epi32(a + k, valid));
}

ROWS256TARGET inline __m256d quotient256(__m256d a, __m256d b)
{
    return _mm256_round_pd(_mm256_div_pd(a, b), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

ROWS256TARGET inline void fit256(__m256d& a, __m256d& da, int64_t topvalue, __m256d rows, __m256d steps)
{
    const __m256d top = _mm256_set1_pd(double(topvalue)), zero = _mm256_setzero_pd();
    a = _mm256_min_pd(_mm256_max_pd(a, zero), top);
    const __m256d e = _mm256_add_pd(a, _mm256_mul_pd(steps, da));
    const __m256d out = _mm256_and_pd(
        rows, _mm256_or_pd(_mm256_cmp_pd(e, zero, _CMP_LT_OQ), _mm256_cmp_pd(e, top, _CMP_GT_OQ)));
    if (_mm256_movemask_pd(out)) [[unlikely]]
        da = _mm256_blendv_pd(da, quotient256(_mm256_sub_pd(_mm256_min_pd(_mm256_max_pd(e, zero), top), a), steps),
                              out);
}

template <int BYTES>
ROWS256TARGET int64_t rows256(const QUADROWS& q, int64_t y, int64_t end)
{
    const WINDOW& cw = currentwindow;
    const int64_t n = std::min<int64_t>(4, end - y), k = y - q.base;
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i valid = _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(n)), lane);
    const __m256d lanes = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(valid));
    __m256d L = sideload256(q.t->l.x, k, valid), R = sideload256(q.t->r.x, k, valid);
    const __m256d one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
    __m256d W = _mm256_add_pd(_mm256_sub_pd(R, L), one);
    if (_mm256_movemask_pd(_mm256_and_pd(lanes, _mm256_cmp_pd(W, zero, _CMP_LE_OQ))))
        return 0;
    const __m256d minx = _mm256_set1_pd(cw.minx), maxx = _mm256_set1_pd(cw.maxx);
    __m256d live = _mm256_and_pd(lanes,
                                 _mm256_and_pd(_mm256_cmp_pd(L, maxx, _CMP_LT_OQ), _mm256_cmp_pd(R, minx, _CMP_GE_OQ)));
    if (!_mm256_movemask_pd(live))
        return n;
    __m256d U = sideload256(q.t->l.u, k, valid), V = sideload256(q.t->l.v, k, valid);
    __m256d DU = quotient256(_mm256_sub_pd(sideload256(q.t->r.u, k, valid), U), W);
    __m256d DV = quotient256(_mm256_sub_pd(sideload256(q.t->r.v, k, valid), V), W);
    const __m256d left = _mm256_and_pd(live, _mm256_cmp_pd(L, minx, _CMP_LT_OQ));
    if (_mm256_movemask_pd(left)) {
        const __m256d d = _mm256_sub_pd(minx, L);
        U = _mm256_blendv_pd(U, _mm256_add_pd(U, _mm256_mul_pd(d, DU)), left);
        V = _mm256_blendv_pd(V, _mm256_add_pd(V, _mm256_mul_pd(d, DV)), left);
        W = _mm256_blendv_pd(W, _mm256_sub_pd(W, d), left);
        L = _mm256_blendv_pd(L, minx, left);
    }
    W = _mm256_min_pd(W, _mm256_sub_pd(maxx, L));
    live = _mm256_and_pd(live, _mm256_cmp_pd(W, zero, _CMP_GT_OQ));
    const __m256d steps = _mm256_sub_pd(W, one), long2 = _mm256_and_pd(live, _mm256_cmp_pd(W, one, _CMP_GT_OQ));
    fit256(U, DU, q.w * 65536 - 1, long2, steps);
    fit256(V, DV, q.h * 65536 - 1, long2, steps);
    // Whole numbers within 32 bits now (a step outside them only in a
    // one-pixel row, which never takes it).
    alignas(16) int32_t l[4], u[4], du[4], v[4], dv[4], width[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm256_cvttpd_epi32(L));
    _mm_store_si128(reinterpret_cast<__m128i*>(u), _mm256_cvttpd_epi32(U));
    _mm_store_si128(reinterpret_cast<__m128i*>(du), _mm256_cvttpd_epi32(DU));
    _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm256_cvttpd_epi32(V));
    _mm_store_si128(reinterpret_cast<__m128i*>(dv), _mm256_cvttpd_epi32(DV));
    _mm_store_si128(reinterpret_cast<__m128i*>(width), _mm256_cvttpd_epi32(W));
    uint8_t* dest[4];
    unsigned packed = 0;
    for (unsigned m = unsigned(_mm256_movemask_pd(live)); m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        if (BYTES == 1 && width[i] >= 8 && (dv[i] & 0xFFC0) == 0 && dv[i] >= 0) {
            v[i] &= ~int32_t(0xFFFF);
            dv[i] &= ~int32_t(0xFFFF);
        }
        dest[i] = cw.wshape + cw.wrowtbl[y + i] + cw.wbpptbl[l[i]];
        if (width[i] <= PACKWIDE)
            packed |= 1u << i;
        else
            quadrow256<BYTES>(q.pixels, q.rowbytes, dest[i], u[i], du[i], v[i], dv[i], width[i]);
    }
    if (packed)
        packedrows256<BYTES>(q.pixels, q.rowbytes, dest, u, du, v, dv, width, packed);
    return n;
}

bool hasdq()
{
    static const bool yes = __builtin_cpu_supports("avx512dq");
    return yes;
}
#endif

} // namespace

void texturequadwith(SPANRENDERER renderer, SHAPE* shape, const int32_t* T, const int32_t* S)
{
    const WINDOW& cw = currentwindow;
    if (!renderer || !shape || !T || !S || cw.wram || !cw.wshape || !cw.wrowtbl || !cw.wbpptbl)
        return;
    if (shapetypebyte(shape) & 0x80)
        return;
    int32_t w = shapewidth(shape), h = shapeheight(shape);
    int srcbits = effectivebpp(shapedepth(shape)), dstbits = effectivebpp(cw.wbpp);
    // The renderers copy texels as they are: the shape must match the window.
    if (w <= 0 || h <= 0 || srcbits != dstbits || (srcbits != 8 && srcbits != 16))
        return;
    int64_t rowbytes = shaperowbytes(shape);
    const int64_t texel = srcbits / 8;
    // The opaque rows go straight from the texel positions where every
    // position and address fits the vector lanes.
    const bool opaque = renderer == spanmovf && rowbytes % texel == 0 && int64_t(w) * 65536 <= INT32_MAX &&
        int64_t(h) * 65536 <= INT32_MAX && rowbytes * h <= INT32_MAX;
    const uint8_t* pixels = shapepixels(shape);
    const ROWDRAW draw = rowdraw(rowpath(), texel);

    int top = 0, bottom = 2;
    int32_t lo = S[1], hi = S[5];
    for (int i = 0; i < 4; i++) {
        int32_t y = S[2 * i + 1];
        if (y < lo)
            lo = y, top = i;
        else if (y > hi)
            hi = y, bottom = i;
    }
    if (lo >= cw.maxy || hi < cw.miny)
        return;
    auto slope = [&](int j) {
        return divwidth((int64_t(S[2 * j]) - S[2 * top]) * 65536, int64_t(S[2 * j + 1]) - S[2 * top + 1] + 1);
    };
    int dir = slope((top + 1) & 3) >= slope((top + 3) & 3) ? 1 : -1;

    QUADTABLES t;
    QUADROWS q{&t, 0, pixels, rowbytes, texel, w, h};
#if defined(__x86_64__) || defined(__i386__)
    // The edges' tables, and the opaque rows' set-up, several rows at a time
    // with the vector rows.
    const ROWPATH edges = rowpath() == ROWS512 && !hasdq() ? ROWSPLAIN : rowpath();
    int64_t (*rows8)(const QUADROWS&, int64_t, int64_t) = nullptr;
    if (opaque && rowpath() == ROWS512 && hasdq())
        rows8 = texel == 1 ? rows512<1> : rows512<2>;
    else if (opaque && rowpath() == ROWS256)
        rows8 = texel == 1 ? rows256<1> : rows256<2>;
#else
    const ROWPATH edges = ROWSPLAIN;
#endif
    int64_t first = std::max(lo, cw.miny), last = std::min(hi, cw.maxy - 1);
    bool rebuilt = false;
    // Windows taller than the tables are drawn in bands of table rows.
    for (int64_t base = first; base <= last; base += TEXTUREQUADROWS) {
        int64_t end = std::min<int64_t>(last + 1, base + TEXTUREQUADROWS);
        buildchains(t, T, S, top, bottom, dir, base, base, end, edges);
        q.base = base;
        for (int64_t y = base; y < end; y++) {
#if defined(__x86_64__) || defined(__i386__)
            if (rows8) {
                int64_t done = rows8(q, y, end);
                if (done > 0) {
                    y += done - 1;
                    continue;
                }
            }
#endif
            int64_t k = y - base;
            int64_t l = t.l.x[k], r = t.r.x[k];
            int64_t width = r - l + 1;
            if (width <= 0) {
                // The slopes at the top told the winding wrong: once, the
                // chains swap sides.
                if (rebuilt)
                    return;
                rebuilt = true;
                dir = -dir;
                buildchains(t, T, S, top, bottom, dir, base, base, end, edges);
                y--;
                continue;
            }
            if (l >= cw.maxx || r < cw.minx)
                continue;
            int64_t u = t.l.u[k], v = t.l.v[k];
            int64_t du = divwidth(int64_t(t.r.u[k]) - u, width), dv = divwidth(int64_t(t.r.v[k]) - v, width);
            clipspanx(l, width, u, du, v, dv);
            if (width <= 0) // an empty clip rectangle
                continue;
            clampspan(u, du, v, dv, width, w, h);
            if (opaque) {
                // At 8 bits the renderer steps rows by the whole part of dv
                // alone when dv is a whole number of rows give or take less
                // than 64/65,536 (and the row is 8 pixels or more): the same
                // rows here.
                if (texel == 1 && width >= 8 && (dv & 0xFFC0) == 0 && dv >= 0) {
                    v &= ~int64_t(0xFFFF);
                    dv &= ~int64_t(0xFFFF);
                }
                draw(pixels, rowbytes, cw.wshape + cw.wrowtbl[y] + cw.wbpptbl[l], u, du, v, dv, width);
                continue;
            }
            // Texels of one or two bytes: the byte counts halve for the steps.
            int64_t bytes = (du >> 16) * texel + (dv >> 16) * rowbytes;
            int64_t step = texel == 1 ? bytes : bytes / 2,
                    steprow = texel == 1 ? bytes + rowbytes : (bytes + rowbytes) / 2;
            const uint8_t* source = shapepixels(shape) + (v >> 16) * rowbytes + (u >> 16) * texel;
            uint8_t* destination = cw.wshape + cw.wrowtbl[y] + cw.wbpptbl[l];
            renderer(source, destination, int32_t(u), int32_t(du), int32_t(v), int32_t(dv), int32_t(steprow),
                     int32_t(step), int32_t(width));
        }
    }
}

int texturequadrows(int fastest) { return rowsallowed.exchange(std::clamp(fastest, 0, 2)); }

void texturequad(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spantmaskxf, shape, texture, screen);
}
void texturequad2(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spanmovxf, shape, texture, screen);
}
void texturequad3(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spanmovf, shape, texture, screen);
}
void texturequad4(SHAPE* shape, const int32_t* texture, const int32_t* screen)
{
    texturequadwith(spantmaskf, shape, texture, screen);
}

namespace {

void wholeshape(void (*mapper)(SHAPE*, const int32_t*, const int32_t*), SHAPE* shape, const int32_t* screen)
{
    if (!shape)
        return;
    int32_t w = int32_t(int64_t(shapewidth(shape)) * 65536 - 1), h = int32_t(int64_t(shapeheight(shape)) * 65536 - 1);
    const int32_t texture[8] = {0, 0, w, 0, w, h, 0, h};
    mapper(shape, texture, screen);
}

} // namespace

void textureshape(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad, shape, screen); }
void textureshape2(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad2, shape, screen); }
void textureshape3(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad3, shape, screen); }
void textureshape4(SHAPE* shape, const int32_t* screen) { wholeshape(texturequad4, shape, screen); }

void texquadreset() { rowsallowed = ROWS512; }

} // namespace kova
