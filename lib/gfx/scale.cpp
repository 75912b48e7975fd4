/*
 * Draws shapes at other sizes by working out which source pixel each screen column shows and then
 * running a row writer once per screen row. The public entries turn a centre or a 16.16 factor
 * into a size and a top-left corner. scaledraw then matches the pixel type, clips to the current
 * window, fills the step table and calls the writer, going through bankrow on banked screens.
 * Writers that sample through eachpixel take their input from the globals scalesource and
 * scalesteps, so both must be set before such a writer is called directly.
 */
#include "lib/gfx/scale.h"

#include <iterator>
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lib/gfx/blit.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

namespace kova {

// scaledraw overwrites this pointer and scalesteps, so a caller with its own source must set both
// again after a scaled draw.
uint8_t* scalesource = nullptr;
int32_t* scalesteps = scalesteptable;
// Scratch space that scaledraw refills for each column slice.
int32_t scalesteptable[SCALESTEPS];
uint8_t** scaletranslation = nullptr;

void setscalesource(uint8_t* source, int32_t* steps)
{
    scalesource = source;
    scalesteps = steps;
}

void setscaletranslation(uint8_t** table) { scaletranslation = table; }

#if defined(__x86_64__)
namespace {

// The processor is asked once and the answer kept. avx512dq is needed as well because the 64-bit
// multiply belongs to it.
bool stepvectors()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return yes;
}

// Eight entries at a time in 64-bit lanes, each entry's low 32 bits kept.
__attribute__((target("avx512f,avx512dq"))) int32_t scalesteps512(int32_t* table, int64_t u, int64_t v, int64_t du,
                                                                  int64_t dv, int64_t pitch, int32_t n)
{
    const __m512i lane = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k starts at u + k x du, so one vector holds the positions of eight neighbouring
    // entries, and each pass moves all lanes on by 8 x du.
    __m512i uu = _mm512_add_epi64(_mm512_set1_epi64(u), _mm512_mullo_epi64(lane, _mm512_set1_epi64(du)));
    __m512i vv = _mm512_add_epi64(_mm512_set1_epi64(v), _mm512_mullo_epi64(lane, _mm512_set1_epi64(dv)));
    const __m512i stepu = _mm512_set1_epi64(du * 8), stepv = _mm512_set1_epi64(dv * 8), p = _mm512_set1_epi64(pitch);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512i e = _mm512_add_epi64(_mm512_mullo_epi64(_mm512_maskz_srai_epi64(0xFF, vv, 16), p), _mm512_maskz_srai_epi64(0xFF, uu, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(table + i), _mm512_maskz_cvtepi64_epi32(0xFF, e));
        uu = _mm512_add_epi64(uu, stepu);
        vv = _mm512_add_epi64(vv, stepv);
    }
    // The number of entries written, a multiple of 8; buildscalesteps fills what is left up to n.
    return i;
}

} // namespace
#endif

// Entry i is the source pixel index at (u + i x du, v + i x dv), taken as row x pitch + column.
// With u = 0, du = 0x8000 and v = dv = 0 the entries run 0, 0, 1, 1.
void buildscalesteps(int32_t* table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t pitch, int32_t count)
{
    int32_t n = (count + 1) & ~1; // written in pairs
    int32_t i = 0;
#if defined(__x86_64__)
    if (n >= 8 && stepvectors())
        i = scalesteps512(table, u, v, du, dv, pitch, n);
#endif
    for (; i < n; i++) {
        // Positions are 64-bit so that i x du cannot overflow, and the arithmetic shift rounds
        // negative positions down, matching the vector route.
        int64_t ui = int64_t(u) + int64_t(i) * du, vi = int64_t(v) + int64_t(i) * dv;
        table[i] = int32_t((vi >> 16) * pitch + (ui >> 16));
    }
}

// ---------------------------------------------------------------------------
// Row writers. Pixel sizes follow the window: 8, 15/16, 24 and 32 bits.
// 4-bit windows (two pixels a byte) are not drawn into. The writers that only
// make sense for palette pixels act as their plain forms on deeper windows.

namespace {

// Bytes per pixel of the current window. The 0 for other depths makes eachpixel and scaledraw do
// nothing.
int writerbytes()
{
    switch (currentwindow.wbpp) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Both offsets count bytes but the steps count pixels, so each step is multiplied by the pixel
// size: step 5 in a 24-bit window reads 15 bytes past sourceoffset. The size is passed to f as a
// literal in each case, so an inlined f can work with a constant. A count of 0 or less draws
// nothing.
template <typename F>
inline void eachpixel(int32_t destoffset, int32_t sourceoffset, int32_t count, F f)
{
    uint8_t* d = currentwindow.wshape + destoffset;
    const uint8_t* s = scalesource + sourceoffset;
    const int32_t* st = scalesteps;
    switch (writerbytes()) {
    case 1:
        for (int32_t i = 0; i < count; i++)
            f(d + i, s + st[i], 1);
        break;
    case 2:
        for (int32_t i = 0; i < count; i++)
            f(d + 2 * i, s + 2 * int64_t(st[i]), 2);
        break;
    case 3:
        for (int32_t i = 0; i < count; i++)
            f(d + 3 * i, s + 3 * int64_t(st[i]), 3);
        break;
    case 4:
        for (int32_t i = 0; i < count; i++)
            f(d + 4 * i, s + 4 * int64_t(st[i]), 4);
        break;
    default:
        break;
    }
}

// Transparent pixel of each depth: FFh, 0, 0 (all three bytes), alpha 0.
inline bool transparent(const uint8_t* s, int b)
{
    switch (b) {
    case 1:
        return s[0] == 0xFF;
    case 2:
        return ld16(s) == 0;
    case 3:
        return ld24(s) == 0;
    default:
        // The colour bytes are ignored: a black pixel with non-zero alpha is drawn.
        return s[3] == 0;
    }
}

// memcpy asks no alignment of either pointer, which packed 24-bit pixels could not give.
inline void copypixel(uint8_t* d, const uint8_t* s, int b) { std::memcpy(d, s, size_t(b)); }

} // namespace

void scalerowmovf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) { copypixel(d, s, b); });
}

void scalerowtmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) {
        if (!transparent(s, b))
            copypixel(d, s, b);
    });
}

// The palette test looks at the mapped colour, not the source byte: FFh is drawn if colourx gives
// it another value, and a byte that colourx maps to FFh is skipped.
void scalerowtmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        uint8_t t = colourx[s[0]];
        if (t != 0xFF)
            d[0] = t;
    });
}

// There is no transparency test, so a mapped value of FFh is written like the others.
void scalerowmovxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) {
        if (b != 1)
            copypixel(d, s, b);
        else
            d[0] = colourx[s[0]];
    });
}

namespace {

// FFh leaves the destination alone and FEh replaces it with its own entry in shadowx. FEh depends
// on the pixel already there, so drawing the same shadow twice applies shadowx twice.
inline void shadowpixel(uint8_t* d, uint8_t v)
{
    if (v == 0xFF)
        return;
    d[0] = v == 0xFE ? shadowx[d[0]] : v;
}

} // namespace

void scalerowsmaskf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        shadowpixel(d, s[0]);
    });
}

void scalerowsmaskxf(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    eachpixel(destoffset, sourceoffset, count, [](uint8_t* d, const uint8_t* s, int b) {
        if (b != 1) {
            if (!transparent(s, b))
                copypixel(d, s, b);
            return;
        }
        // Mapping comes first, so colourx's output decides which pixels are skipped or shadowed.
        shadowpixel(d, colourx[s[0]]);
    });
}

// The source byte picks a row of the translation and the destination byte picks the entry in it,
// so the result depends on what is already drawn. Without a table, or in a window that is not
// 8-bit, the row is left unchanged.
void scalerowlut(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    if (writerbytes() != 1 || !scaletranslation)
        return;
    eachpixel(destoffset, sourceoffset, count,
              [](uint8_t* d, const uint8_t* s, int) { d[0] = scaletranslation[s[0]][d[0]]; });
}

// Works in bytes and ignores scalesteps. count is the number of bytes written: 5 reads source
// bytes 0, 0, 1, 1, 2.
void scalerowdouble(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    uint8_t* d = currentwindow.wshape + destoffset;
    const uint8_t* s = scalesource + sourceoffset;
    for (int32_t i = 0; i < count; i++)
        d[i] = s[i / 2];
}

void scalerowcopy(int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    // A negative count would become a huge size_t, hence the test. memmove allows source and
    // destination to overlap within one buffer.
    if (count > 0)
        std::memmove(currentwindow.wshape + destoffset, scalesource + sourceoffset, size_t(count));
}

// ---------------------------------------------------------------------------
// The scaled modules.

namespace {

// Banked screens: a row that runs past the 64 KB window continues at the
// start of the next bank, reading the step table on from where it stopped.
void bankrow(ROWWRITER writer, int32_t destoffset, int32_t sourceoffset, int32_t count)
{
    int b = writerbytes();
    if (b == 0)
        return;
    // The high 16 bits select the bank and the low 16 the place in it: 0x1FFF0 is bank 1, offset
    // 0xFFF0. With 32 one-byte pixels, 16 go there and 16 go to the start of bank 2.
    int bank = destoffset >> 16;
    int32_t o = destoffset & 0xFFFF;
    banksel_(bank);
    if (int64_t(count) * b <= 0x10000 - o) {
        writer(o, sourceoffset, count);
        return;
    }
    int32_t n = (0x10000 - o) / b;
    writer(o, sourceoffset, n);
    banksel_(bank + 1);
    int32_t* steps = scalesteps;
    // A writer reads its steps from index 0, so the pointer moves past the n already used.
    // sourceoffset stays the same because steps are measured from the start of the source row.
    scalesteps = steps + n;
    writer(0, sourceoffset, count - n);
    // The next row needs the table from its first entry again.
    scalesteps = steps;
}

// A 16.16 factor times a whole number, rounded to whole pixels with halves going up: 0x18000 x 3
// is 4.5 and gives 5.
int64_t fixmul(int64_t a, int64_t b)
{
    int64_t p = a * b;
    return (p >> 16) + ((p >> 15) & 1);
}

void scaledraw(ROWWRITER writer, int64_t W, int64_t H, SHAPE* shape, int64_t x, int64_t y)
{
    // A size of 0 has to stop here, before it becomes a divisor below.
    if (W == 0 || H == 0 || writerbytes() == 0)
        return;
    SHAPE* src = shape;
    // Frees the converted copy on every way out of the function. s stays null when the shape
    // already has the window's type, so the caller's shape is not purged.
    struct FREETEMP {
        SHAPE* s = nullptr;
        ~FREETEMP()
        {
            if (s)
                purgememadr(s);
        }
    } temp;
    if (shapetypebyte(shape) != currentwindow.type)
        src = temp.s = convertshapetype(shape, currentwindow.type);
    const WINDOW& cw = currentwindow;
    int64_t aw = W < 0 ? -W : W, ah = H < 0 ? -H : H;
    // The window's min edges are inside it and its max edges outside.
    if (x >= cw.maxx || y >= cw.maxy || x + aw <= cw.minx || y + ah <= cw.miny)
        return;
    int64_t sw = shapewidth(src), sh = shapeheight(src);
    if (sw <= 0 || sh <= 0)
        return;
    // Source pixels per screen pixel in 16.16, negative for a mirrored axis. Sampling starts half
    // a step in: a width of 4 drawn at 8 has du = 0x8000, u = 0x4000 and reads columns 0, 0, 1, 1
    // and so on. Drawn at -4 it starts at 0x38000 and reads 3, 2, 1, 0.
    int64_t du = (sw << 16) / W, dv = (sh << 16) / H;
    int64_t u = W > 0 ? du / 2 : (sw << 16) + du / 2;
    int64_t v = H > 0 ? dv / 2 : (sh << 16) + dv / 2;
    // The direction now lives in du and dv, so clipping can work with positive sizes.
    W = aw;
    H = ah;
    int64_t d = cw.miny - y;
    if (d > 0) {
        // Rows cut off at the top still use up their steps; otherwise the picture would slide down
        // instead of being clipped.
        v += d * dv;
        H -= d;
        y = cw.miny;
    }
    if (y + H > cw.maxy)
        H = cw.maxy - y;
    d = cw.minx - x;
    if (d > 0) {
        u += d * du;
        W -= d;
        x = cw.minx;
    }
    if (x + W > cw.maxx)
        W = cw.maxx - x;
    // Also catches a window that has no width or height.
    if (W <= 0 || H <= 0)
        return;
    int64_t rowsize = shaperowbytes(src);
    uint8_t* pixels = shapepixels(src);
    // Wider rows than the step table holds are drawn in column slices.
    constexpr int32_t SLICE = SCALESTEPS - 16;
    // A width of 2,000 takes slices of 1,536 and 464 columns. Columns are computed from c0 + i,
    // not from the slice's own start, so the slices join without a seam.
    for (int64_t c0 = 0; c0 < W; c0 += SLICE) {
        int32_t n = int32_t(std::min<int64_t>(SLICE, W - c0));
        for (int32_t i = 0; i < ((n + 1) & ~1); i++) {
            int64_t col = (u + (c0 + i) * du) >> 16;
            scalesteptable[i] = int32_t(std::clamp<int64_t>(col, 0, sw - 1)); // never outside the shape
        }
        setscalesource(pixels, scalesteptable);
        int64_t dest = int64_t(cw.wrowtbl[y]) + cw.wbpptbl[x + c0];
        // Each slice starts again at the first visible row.
        int64_t vv = v;
        for (int64_t r = 0; r < H; r++) {
            int64_t row = std::clamp<int64_t>(vv >> 16, 0, sh - 1);
            // Writers address one 64 KB window, so when wram is set the offset must be split into
            // bank and remainder.
            if (cw.wram)
                bankrow(writer, int32_t(dest), int32_t(row * rowsize), n);
            else
                writer(int32_t(dest), int32_t(row * rowsize), n);
            dest += cw.wbytes;
            vv += dv;
        }
    }
}

// Moves the corner so that the shape's centre lands on (x, y). With width 10, centre 3, W = 20 and
// x = 100 the corner is 94. For W = -20 the centre lies 7 from the mirrored left edge, so the
// corner is 86.
void scalecentred(ROWWRITER writer, int64_t W, int64_t H, SHAPE* shape, int64_t x, int64_t y)
{
    int64_t sw = shapewidth(shape), sh = shapeheight(shape);
    if (sw <= 0 || sh <= 0)
        return;
    int64_t cx = shapecentrex(shape), cy = shapecentrey(shape);
    int64_t fx = (W << 16) / sw, fy = (H << 16) / sh;
    x = fx >= 0 ? x - fixmul(fx, cx) : x + fixmul(fx, sw - cx);
    y = fy >= 0 ? y - fixmul(fy, cy) : y + fixmul(fy, sh - cy);
    scaledraw(writer, W, H, shape, x, y);
}

// A negative factor mirrors left to right only, since the height uses its absolute value. 0x8000
// draws at half size, and a size that comes to 0 draws nothing.
void scalefactor(ROWWRITER writer, int64_t f, SHAPE* shape, int64_t x, int64_t y)
{
    int64_t af = f < 0 ? -f : f;
    scaledraw(writer, (shapewidth(shape) * f) >> 16, (shapeheight(shape) * af) >> 16, shape, x, y);
}

void scalefactorcentred(ROWWRITER writer, int64_t f, SHAPE* shape, int64_t x, int64_t y)
{
    int64_t sw = shapewidth(shape), sh = shapeheight(shape);
    int64_t af = f < 0 ? -f : f;
    x = f >= 0 ? x - fixmul(f, shapecentrex(shape)) : x + fixmul(f, sw - shapecentrex(shape));
    // The vertical factor is never negative, so no mirrored case is needed as it is for x.
    y = y - fixmul(af, shapecentrey(shape));
    scaledraw(writer, (sw * f) >> 16, (sh * af) >> 16, shape, x, y);
}

} // namespace

// The entries of one scaled module: the banked row, main, centred, own
// position, factor and factor centred forms over one row writer, and the
// second entries that forward to them.
#define SCALEMODULE(m, row)                                                                                            \
    void m##bank(int32_t destoffset, int32_t sourceoffset, int32_t count)                                              \
    {                                                                                                                  \
        bankrow(row, destoffset, sourceoffset, count);                                                                 \
    }                                                                                                                  \
    void m(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y)                                          \
    {                                                                                                                  \
        scaledraw(row, width, height, shape, x, y);                                                                    \
    }                                                                                                                  \
    void m##c(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y)                                       \
    {                                                                                                                  \
        scalecentred(row, width, height, shape, x, y);                                                                 \
    }                                                                                                                  \
    void m##pos(int32_t width, int32_t height, SHAPE* shape)                                                           \
    {                                                                                                                  \
        scaledraw(row, width, height, shape, shapeposx(shape), shapeposy(shape));                                      \
    }                                                                                                                  \
    void m##factor(int32_t factor, SHAPE* shape, int32_t x, int32_t y) { scalefactor(row, factor, shape, x, y); }      \
    void m##factorc(int32_t factor, SHAPE* shape, int32_t x, int32_t y)                                                \
    {                                                                                                                  \
        scalefactorcentred(row, factor, shape, x, y);                                                                  \
    }                                                                                                                  \
    void m##2(int32_t width, int32_t height, SHAPE * shape, int32_t x, int32_t y) { m(width, height, shape, x, y); }   \
    void m##c2(int32_t width, int32_t height, SHAPE* shape, int32_t x, int32_t y)                                      \
    {                                                                                                                  \
        m##c(width, height, shape, x, y);                                                                              \
    }                                                                                                                  \
    void m##pos2(int32_t width, int32_t height, SHAPE* shape) { m##pos(width, height, shape); }                        \
    void m##factor2(int32_t factor, SHAPE* shape, int32_t x, int32_t y) { m##factor(factor, shape, x, y); }            \
    void m##factorc2(int32_t factor, SHAPE* shape, int32_t x, int32_t y) { m##factorc(factor, shape, x, y); }

// Each use defines eleven functions, whose declarations in scale.h are written out by hand, so a
// change to the macro has to be made there too.
SCALEMODULE(scalemovf, scalerowmovf)
SCALEMODULE(scaletmaskxf, scalerowtmaskxf)
SCALEMODULE(scalesmaskxf, scalerowsmaskxf)
SCALEMODULE(scaletmaskf, scalerowtmaskf)
SCALEMODULE(scalesmaskf, scalerowsmaskf)
SCALEMODULE(scalemovxf, scalerowmovxf)

#undef SCALEMODULE

void scalereset()
{
    scalesource = nullptr;
    scalesteps = scalesteptable;
    // Clears the entries as well as the pointer, so no steps from an earlier draw remain.
    std::fill(std::begin(scalesteptable), std::end(scalesteptable), 0);
    scaletranslation = nullptr;
}

} // namespace kova
