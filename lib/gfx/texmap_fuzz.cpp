// libFuzzer target for the texture mappers: any vertices (anywhere in 32
// bits, coincident, collinear), any texture points, any scale, any clip, on
// windows of 8, 15, 16 and 32 bits and up to 800 rows, must draw inside the
// clip rectangle and read inside the shape. Windows and shapes live in
// exact-size heap buffers so the address sanitizer sees a byte too far.
// Built only with -DKOVA_FUZZ=ON (clang): target lib_gfx_texmap_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/filterspan.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/maptri.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/texquad.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "platform/linmem.h"

namespace kova {

namespace {

// Hands out the fuzzer's bytes one after another as the numbers every choice is made from. Past
// the end byte() returns 0 without touching data, so an input of any length decodes to something
// definite.
struct INPUT {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t byte() { return at < size ? data[at++] : 0; }
    uint32_t word() { return byte() | byte() << 8 | byte() << 16 | byte() << 24; }
    // Two bytes are reduced modulo the span, with both ends possible: range(1, 64) makes 1 + 130 %
    // 64 = 3 of 130. hi must not be below lo.
    int32_t range(int32_t lo, int32_t hi) { return lo + int32_t((byte() | byte() << 8) % uint32_t(hi - lo + 1)); }
};

// Coordinates: mostly near the window, now and then anywhere, at the 32-bit
// limits, on the previous point or on the line through the last two.
struct POINTS {
    std::vector<int32_t> v;
    int32_t coord(INPUT& in, int axis, int32_t size)
    {
        // The number of finished points. add() pushes neither coordinate until both are drawn, so
        // x and y look back at the same earlier points.
        size_t n = v.size() / 2;
        switch (in.byte() % 10) {
        case 0:
            return int32_t(in.word());
        case 1:
            return in.byte() & 1 ? INT32_MAX : INT32_MIN;
        case 2:
            return n ? v[2 * (n - 1) + axis] : 0;
        case 3:
            // Last point doubled less the one before: after 10 and 25 comes 40. The sum is made in
            // 64 bits because doubling a 32-bit limit would overflow, then cut to 32.
            return n >= 2 ? int32_t((int64_t(v[2 * (n - 1) + axis]) * 2 - v[2 * (n - 2) + axis])) : 0;
        case 4:
            return in.range(-40000, 40000);
        default:
            return in.range(-size / 2, size + size / 2);
        }
    }
    void add(INPUT& in, int32_t w, int32_t h)
    {
        int32_t x = coord(in, 0, w), y = coord(in, 1, h);
        v.push_back(x);
        v.push_back(y);
    }
};

// Owns the memory that w points into, so it must outlive all drawing and its vectors must not be
// resized once w is filled in.
struct FUZZWINDOW {
    std::vector<uint8_t> pixels;
    std::vector<int32_t> rows, columns;
    WINDOW w{};
};

void makewindow(FUZZWINDOW& f, INPUT& in)
{
    static const int depths[] = {8, 16, 15, 32};
    int bpp = depths[in.byte() % 4];
    // One window in eight may have up to 800 rows, more than the 768 of the quad tables, so that
    // texturequadwith can be made to draw in more than one band.
    int32_t width = in.range(1, 320), height = in.range(1, in.byte() % 8 == 0 ? 800 : 200);
    int32_t bytes = effectivebpp(bpp) / 8, pitch = width * bytes;
    // The buffer ends with the last byte of the last row. 0x5A marks pixels as untouched for the
    // check after the drawing.
    f.pixels.assign(16 + size_t(pitch) * size_t(height), 0x5A);
    f.rows.resize(size_t(height));
    f.columns.resize(size_t(width));
    for (int32_t y = 0; y < height; y++)
        f.rows[size_t(y)] = 16 + y * pitch;
    for (int32_t x = 0; x < width; x++)
        f.columns[size_t(x)] = x * bytes;
    WINDOW& w = f.w;
    w.wwidth = width;
    w.wheight = height;
    w.wbpp = uint8_t(bpp);
    w.type = uint8_t(shapetype(bpp));
    w.wbytes = pitch;
    // texturequadwith returns at once when wram is set or one of the pointers below is null, so
    // its cases would draw nothing without these.
    w.wram = 0;
    w.wshape = f.pixels.data();
    w.wrowtbl = f.rows.data();
    w.wbpptbl = f.columns.data();
    // Any clip inside the window, empty ones too.
    w.minx = in.range(0, width);
    // The upper bound is drawn from the lower one up, so the clip is never inverted; equal bounds
    // make it empty.
    w.maxx = in.range(w.minx, width);
    w.miny = in.range(0, height);
    w.maxy = in.range(w.miny, height);
    if (in.byte() & 1)
        w.minx = 0, w.miny = 0, w.maxx = width, w.maxy = height;
    // The mappers take no window argument but draw into this global, which must therefore be set
    // before the first of them runs.
    currentwindow = w;
}

std::vector<uint8_t> makeshape(INPUT& in, int bpp, bool tall = false)
{
    int32_t width = in.range(1, 64), height = in.range(1, tall && (in.byte() & 1) ? 480 : 64);
    int32_t pitch = width * effectivebpp(bpp) / 8;
    std::vector<uint8_t> s(16 + size_t(pitch) * size_t(height));
    setshapeheader(reinterpret_cast<SHAPE*>(s.data()), shapetype(bpp), width, height);
    // Starts behind the 16 header bytes just written. Mixing in the index keeps texels different
    // from their neighbours even when the input has run out and byte() gives only zeros.
    for (size_t i = 16; i < s.size(); i++)
        s[i] = uint8_t(in.byte() ^ i);
    return s;
}

// Texture points: inside the shape mostly, anywhere sometimes.
int32_t texcoord(INPUT& in, int32_t size)
{
    // Texture points are 16.16 fixed point. For a size of 64 the largest one inside is 64 * 65536
    // - 1 = 4194303, which case 1 picks to test the very edge.
    switch (in.byte() % 6) {
    case 0:
        return int32_t(in.word());
    case 1:
        return int32_t(int64_t(size) * 65536 - 1);
    default:
        return int32_t(in.word() % (uint32_t(size) * 65536u));
    }
}

} // namespace

} // namespace kova

// Runs one input: a window is made from the first bytes, up to six mappers draw over each other in
// it, and the result is checked once at the end. An empty input gives a one-pixel window with an
// empty clip and no drawing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    static uint8_t lutrows[256][256];
    static uint8_t* luttable[256];
    // The process runs many inputs, so the memory manager and the tables are set up only for the
    // first. The look-up rows are static so that pointers to them stay good for later runs.
    if (!ready) {
        memmanreset();
        platform_setmemory(size_t(64) << 20, size_t(600) << 10);
        initmemman(200);
        initdivtable();
        for (int i = 0; i < 256; i++) {
            colourx[i] = uint8_t(255 - i);
            shadowx[i] = uint8_t(i / 2);
            currentpalette[i] = uint32_t(i) * 0x01010101u;
            luttable[i] = lutrows[i];
            for (int j = 0; j < 256; j++)
                lutrows[i][j] = uint8_t(i ^ j);
        }
        setscaletranslation(luttable);
        initinversetable(); // nearest colours of 8-bit screens by table
        ready = true;
    }
    INPUT in{data, size};
    FUZZWINDOW fw;
    makewindow(fw, in);
    const int32_t W = fw.w.wwidth, H = fw.w.wheight;
    // Stops early when the bytes are used up, but an operation already begun finishes on zeros.
    for (int op = 0; op < 6 && in.at < in.size; op++) {
        int kind = int(in.byte() % 9);
        // Shapes of the window's depth mostly, of 8 bits for the linear and
        // filtered mappers, of 32 bits now and then.
        int shapebpp = kind == 0 || kind == 1 || kind == 8 ? 8 : (in.byte() % 4 == 0 ? 32 : effectivebpp(fw.w.wbpp));
        std::vector<uint8_t> shapebytes = makeshape(in, shapebpp, kind <= 1);
        SHAPE* shape = reinterpret_cast<SHAPE*>(shapebytes.data());
        int32_t sw = shapewidth(shape), sh = shapeheight(shape);
        POINTS p;
        // Polygons have 3 to 18 corners, triangles three, the rest four; kind 1 relies on the four
        // texture pairs that follow from this.
        int n = kind == 0 ? in.range(3, 18) : kind == 4 ? 3 : 4;
        for (int i = 0; i < n; i++)
            p.add(in, W, H);
        std::vector<int32_t> tex;
        for (int i = 0; i < n; i++) {
            tex.push_back(texcoord(in, sw));
            tex.push_back(texcoord(in, sh));
        }
        int which = int(in.byte());
        switch (kind) {
        case 0:
            linmappoly(shape, n, tex.data(), p.v.data(), int32_t(in.byte() % 3) - 1, which % 9);
            break;
        case 1:
            // The lowest bit picks the call and the bits above it the mode, so the two vary
            // independently: 13 gives the pointer form with mode 6.
            if (which & 1) {
                const int32_t* ptrs[4] = {&tex[0], &tex[2], &tex[4], &tex[6]};
                linmappolyptrs(shape, 4, p.v.data(), ptrs, 0, (which >> 1) % 8);
            } else {
                linmapshape(shape, p.v.data(), 0, (which >> 1) % 8);
            }
            break;
        case 2: {
            // Only texturequad3 passes spanmovf, the renderer that can take the vector row paths;
            // the other three call theirs row by row.
            void (*fns[])(SHAPE*, const int32_t*, const int32_t*) = {texturequad, texturequad2, texturequad3,
                                                                     texturequad4};
            fns[which % 4](shape, tex.data(), p.v.data());
            break;
        }
        case 3: {
            void (*fns[])(SHAPE*, const int32_t*) = {textureshape, textureshape2, textureshape3, textureshape4};
            fns[which % 4](shape, p.v.data());
            break;
        }
        case 4: {
            void (*fns[])(SHAPE*, const int32_t*, const int32_t*) = {maptrimovf,    maptritmaskf, maptrimovxf,
                                                                     maptritmaskxf, maptrismaskf, maptrilutf};
            // Source points in shape pixels, sometimes anywhere.
            std::vector<int32_t> src;
            for (int i = 0; i < 3; i++) {
                // Whole pixels here, not 16.16, reaching up to two pixels past either edge of the
                // shape.
                src.push_back(in.byte() % 8 ? in.range(-2, sw + 1) : int32_t(in.word()));
                src.push_back(in.byte() % 8 ? in.range(-2, sh + 1) : int32_t(in.word()));
            }
            fns[which % 6](shape, src.data(), p.v.data());
            break;
        }
        case 5: {
            void (*fns[])(SHAPE*, const int32_t*) = {mapquadmovf, mapquadtmaskf, mapquadtmaskxf, mapquadsmaskf,
                                                     mapquadlutf};
            if (which & 0x80)
                mapquadindexedmovf(shape, p.v.data(), 3, 1, 0, 2);
            else
                fns[which % 5](shape, p.v.data());
            break;
        }
        case 6:
        case 7: {
            // Tiny to huge factors, either sign.
            int32_t factor;
            switch (in.byte() % 4) {
            case 0:
                factor = int32_t(in.word());
                break;
            case 1:
                factor = in.range(-1000, 1000);
                break;
            default:
                factor = in.range(-0x40000, 0x40000);
                break;
            }
            // The remainder keeps its sign, so positions stay between -4095 and 4095 and fall on
            // both sides of the window's origin.
            filterscaleshape(factor, shape, p.v[0] % 4096, p.v[1] % 4096);
            break;
        }
        default: {
            // The start is any 32-bit value, not one held inside the shape. Shifting the steps
            // down by 0 to 23 bits gives sizes from the full range to within -256 and 255.
            int32_t u = int32_t(in.word()), v = int32_t(in.word()), du = int32_t(in.word()) >> (in.byte() % 24),
                    dv = int32_t(in.word()) >> (in.byte() % 24);
            // Includes negative and zero widths, and ones beyond the widest window of 320.
            int32_t width = in.range(-4, 400);
            initshaperowtbl(shape);
            if (shapebpp == 8)
                filterspanpal(shape, u, v, du, dv, p.v[0] % 1000, p.v[1] % 1000, width);
            std::vector<uint8_t> argb = makeshape(in, 32);
            filterspanargb(reinterpret_cast<SHAPE*>(argb.data()), u, v, du, dv, p.v[2] % 1000, p.v[3] % 1000, width);
            break;
        }
        }
    }
    // Nothing outside the clip rectangle changed.
    const WINDOW& w = fw.w;
    int32_t bytes = effectivebpp(w.wbpp) / 8;
    for (int32_t y = 0; y < w.wheight; y++) {
        const uint8_t* row = fw.pixels.data() + w.wrowtbl[y];
        bool rowin = y >= w.miny && y < w.maxy;
        // The upper clip bounds are exclusive: at 16 bits, minx 10 and maxx 20 let only bytes 20
        // to 39 of a row change.
        for (int32_t i = 0; i < w.wbytes; i++)
            if (row[i] != 0x5A && (!rowin || i < w.minx * bytes || i >= w.maxx * bytes))
                __builtin_trap();
    }
    // No converted copy is left behind.
    static const char* const copies[] = {"8to16",  "8to15", "8to32",  "16to8", "16to32",
                                         "15to32", "32to8", "32to16", "32to15"};
    // The memory manager is not reset between inputs, so a block left here would stay into the
    // next run.
    for (const char* name : copies)
        if (findnamedmemblock(name))
            __builtin_trap();
    return 0;
}
