#include "lib/gfx/span.h"

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/pixels.h"
#include "lib/gfx/window.h"

namespace kova {

namespace {

enum class DEPTH { none, eight, sixteen };

DEPTH spandepth()
{
    switch (currentwindow.wbpp) {
    case 8:
        return DEPTH::eight;
    case 15:
    case 16:
        return DEPTH::sixteen;
    default:
        return DEPTH::none;
    }
}

// The stepping of every renderer. The texel read for pixel i is exactly
// (floor(u + i du), floor(v + i dv)): i whole-part steps, plus the carries
// of i fraction steps, each a texel or a row. The fraction sums run unmasked
// in 64 bits, so their top parts count the carries and no pixel's address
// waits on the one before.
template <int BYTES, typename RULE>
inline void spanwalk(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                     int32_t steprow, int32_t step, int32_t width, RULE rule)
{
    uint64_t fu = uint16_t(u), fv = uint16_t(v);
    const uint64_t su = uint16_t(du), sv = uint16_t(dv);
    const ptrdiff_t row = ptrdiff_t(steprow) - step;
    ptrdiff_t whole = 0;
    for (int32_t i = 0; i < width; i++) {
        ptrdiff_t at = whole + ptrdiff_t(fu >> 16) + row * ptrdiff_t(fv >> 16);
        uint32_t t = BYTES == 1 ? source[at] : ld16(source + 2 * at);
        rule(destination + BYTES * i, t);
        whole += step;
        fu += su;
        fv += sv;
    }
}

// 16-bit screens darken by halving each field.
inline uint32_t halfmask() { return currentwindow.wbpp == 15 ? 0x3DEF : 0x7BEF; }

template <typename RULE8, typename RULE16>
inline void spanrender(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                       int32_t steprow, int32_t step, int32_t width, RULE8 rule8, RULE16 rule16)
{
    switch (spandepth()) {
    case DEPTH::eight:
        spanwalk<1>(source, destination, u, du, v, dv, steprow, step, width, rule8);
        break;
    case DEPTH::sixteen:
        spanwalk<2>(source, destination, u, du, v, dv, steprow, step, width, rule16);
        break;
    default:
        break;
    }
}

inline void shadowrule(uint8_t* d, uint32_t t)
{
    if (t == 0xFF)
        return;
    *d = t == 0xFE ? shadowx[*d] : uint8_t(t);
}

// 16-bit texel 0 is transparent.
inline void keyed16(uint8_t* d, uint32_t t)
{
    if (t)
        st16(d, t);
}

} // namespace

namespace {

// Opaque 8-bit spans with the rows stepped by the whole part alone, four
// pixels a store once the destination is aligned.
void movewalk8(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t step, int32_t width)
{
    uint64_t fu = uint16_t(u);
    const uint64_t su = uint16_t(du);
    ptrdiff_t whole = 0;
    int32_t i = 0;
    auto next = [&]() {
        uint8_t t = source[whole + ptrdiff_t(fu >> 16)];
        fu += su;
        whole += step;
        return t;
    };
    while (i < width && (reinterpret_cast<uintptr_t>(destination + i) & 3) != 0)
        destination[i++] = next();
    for (; i + 4 <= width; i += 4) {
        uint32_t a = next(), b = next(), c = next(), d = next();
        st32(destination + i, a | b << 8 | c << 16 | d << 24);
    }
    while (i < width)
        destination[i++] = next();
}

} // namespace

// The opaque renderer runs on its own: when dv is a whole number of rows give
// or take less than 64/65,536, the rows are stepped by the whole part alone.
void spanmovf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
              int32_t steprow, int32_t step, int32_t width)
{
    DEPTH depth = spandepth();
    if (depth == DEPTH::sixteen) {
        spanwalk<2>(source, destination, u, du, v, dv, steprow, step, width,
                    [](uint8_t* d, uint32_t t) { st16(d, t); });
        return;
    }
    if (depth != DEPTH::eight)
        return;
    // The whole-row stepping only ever lags the true row, so it stays between
    // the span's end rows when dv is not negative; a negative dv would lag
    // above the span's first row.
    if (width < 8 || (dv & 0xFFC0) != 0 || dv < 0)
        spanwalk<1>(source, destination, u, du, v, dv, steprow, step, width,
                    [](uint8_t* d, uint32_t t) { *d = uint8_t(t); });
    else
        movewalk8(source, destination, u, du, step, width);
}

void spantmaskf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                int32_t steprow, int32_t step, int32_t width)
{
    spanrender(
        source, destination, u, du, v, dv, steprow, step, width,
        [](uint8_t* d, uint32_t t) {
            if (t != 0xFF)
                *d = uint8_t(t);
        },
        keyed16);
}

void spansmaskf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                int32_t steprow, int32_t step, int32_t width)
{
    const uint32_t mask = halfmask();
    spanrender(source, destination, u, du, v, dv, steprow, step, width, shadowrule, [mask](uint8_t* d, uint32_t t) {
        if (t)
            st16(d, (ld16(d) >> 1) & mask);
    });
}

void spanmovxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
               int32_t steprow, int32_t step, int32_t width)
{
    spanrender(
        source, destination, u, du, v, dv, steprow, step, width, [](uint8_t* d, uint32_t t) { *d = colourx[t]; },
        keyed16);
}

void spantmaskxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                 int32_t steprow, int32_t step, int32_t width)
{
    spanrender(
        source, destination, u, du, v, dv, steprow, step, width,
        [](uint8_t* d, uint32_t t) {
            uint8_t x = colourx[t];
            if (x != 0xFF)
                *d = x;
        },
        keyed16);
}

void spansmaskxf(const uint8_t* source, uint8_t* destination, int32_t u, int32_t du, int32_t v, int32_t dv,
                 int32_t steprow, int32_t step, int32_t width)
{
    spanrender(
        source, destination, u, du, v, dv, steprow, step, width,
        [](uint8_t* d, uint32_t t) { shadowrule(d, colourx[t]); }, keyed16);
}

} // namespace kova
