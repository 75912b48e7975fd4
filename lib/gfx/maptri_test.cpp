/*
 * Checks the triangle and quadrilateral mapping by drawing into small windows and examining the
 * pixels. Most tests clear the window, draw, and compare each pixel with an independent answer:
 * the source shape, an affine map worked out in floating point, or an unclipped draw cut down to
 * the clip rectangle. One test compares whole frames with stored digests instead. The drawing
 * calls take no window argument, so a test must select its window first. The clip rectangle and
 * the translation table also carry over from one call to the next.
 */
#include "lib/gfx/maptri.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "lib/gfx/texmaptest.h"

namespace kova {

namespace {

class MapTri : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        // An identity table, set again before each test because the digest test below overwrites
        // it.
        for (int i = 0; i < 256; i++)
            colourx[i] = uint8_t(i);
    }
};

// Source and screen points are the same, so each drawn pixel must equal the shape's pixel at the
// same place.
TEST_F(MapTri, IdentityMappingCopiesTheShape)
{
    WINDOW* w = createwindowadr(64, 48, 8, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 64, 48);
    fillshape(s, 21);
    const int32_t tris[][6] = {
        {5, 3, 60, 10, 20, 44}, {2, 2, 40, 2, 2, 40}, {63, 0, 63, 47, 0, 47}, {30, 1, 50, 46, 10, 30}};
    for (const auto& t : tris) {
        // Two backgrounds, so that a texel which happens to match one of them is still checked
        // against the other.
        for (int background : {0, 1}) {
            std::memset(windowrow(w, 0), background, size_t(w->wbytes) * 48);
            maptrimovf(s, t, t);
            int drawn = 0;
            for (int y = 0; y < 48; y++)
                for (int x = 0; x < 64; x++) {
                    uint8_t got = windowrow(w, y)[x];
                    // A pixel counts as undrawn only if it shows the background where the shape
                    // has another value. Texels equal to the background are counted even outside
                    // the triangle, which the tolerance below has to absorb.
                    if (got == background && shaperow(s, y)[x] != background)
                        continue;
                    drawn++;
                    ASSERT_EQ(got, shaperow(s, y)[x]) << x << "," << y;
                }
            std::vector<int32_t> q(t, t + 6);
            double area = std::abs(double(q[2] - q[0]) * (q[5] - q[1]) - double(q[4] - q[0]) * (q[3] - q[1])) / 2;
            // Edge rounding grows with the outline, hence slack in proportion plus a constant. The
            // triangle 2,2 40,2 2,40 has area 722 and may be off by about 148 pixels.
            EXPECT_NEAR(drawn, area, area * 0.15 + 40);
        }
    }
}

// Shows that the two triangles of a quadrilateral meet along the diagonal with neither a gap nor
// an overlap.
TEST_F(MapTri, QuadrilateralHalvesCoverEachPixelOnce)
{
    // The see-through table counts: each drawn pixel goes up by one.
    WINDOW* w = createwindowadr(64, 48, 8, mb_default);
    window(w);
    // Static, because the table stays set after this test returns. All 256 rows are alike, so the
    // result does not depend on the shape's pixels, which are never filled in.
    static uint8_t rows[256][256];
    static uint8_t* table[256];
    for (int s = 0; s < 256; s++) {
        for (int d = 0; d < 256; d++)
            rows[s][d] = uint8_t(d + 1);
        table[s] = rows[s];
    }
    setscaletranslation(table);
    SHAPE* s = newshape(SHAPE_8, 20, 20);
    int index = 0;
    for (const auto& q : parallelograms(150, 31, 30, 64, 48)) {
        SCOPED_TRACE("quad " + std::to_string(index++));
        std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
        mapquadlutf(s, q.data());
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                int got = windowrow(w, y)[x];
                ASSERT_LE(got, 1) << x << "," << y << " drawn twice";
                // Pixels within 1.5 of the outline may go either way, since rounding decides them,
                // but even there none may be drawn twice.
                double in = insideby(q, x, y);
                if (in >= 1.5) {
                    ASSERT_EQ(got, 1) << x << "," << y;
                }
                if (in <= -1.5) {
                    ASSERT_EQ(got, 0) << x << "," << y;
                }
            }
    }
}

// Marks the border with 200 while inner texels stay below 100 and the background is 0, so a 200 in
// the window can only come from the outermost ring.
TEST_F(MapTri, QuadrilateralsNeverSampleTheOutermostRing)
{
    WINDOW* w = createwindowadr(64, 48, 8, mb_default);
    window(w);
    for (int size : {5, 8, 23, 64}) {
        SHAPE* s = newshape(SHAPE_8, size, size * 3 / 4 + 2);
        int sw = shapewidth(s), sh = shapeheight(s);
        for (int y = 0; y < sh; y++)
            for (int x = 0; x < sw; x++)
                shaperow(s, y)[x] = (x == 0 || y == 0 || x == sw - 1 || y == sh - 1) ? 200 : uint8_t(x % 100);
        for (const auto& q : parallelograms(80, uint32_t(size), 35, 64, 48)) {
            std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
            mapquadmovf(s, q.data());
            for (int y = 0; y < 48; y++)
                for (int x = 0; x < 64; x++)
                    ASSERT_NE(windowrow(w, y)[x], 200) << size << ": " << x << "," << y;
        }
        purgememadr(s);
    }
}

// Each texel carries its own coordinates, column in the low byte and row in the seven bits above,
// so a drawn pixel tells which texel it was taken from.
TEST_F(MapTri, TexelsFollowTheAffineMap)
{
    WINDOW* w = createwindowadr(64, 48, 16, mb_default);
    window(w);
    SHAPE* s = coordshape16(40, 30);
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> X(0, 63), Y(0, 47), U(0, 39), V(0, 29);
    for (int k = 0; k < 200; k++) {
        int32_t q[6] = {X(rng), Y(rng), X(rng), Y(rng), X(rng), Y(rng)};
        int32_t p[6] = {U(rng), V(rng), U(rng), V(rng), U(rng), V(rng)};
        double det = double(q[2] - q[0]) * (q[5] - q[1]) - double(q[4] - q[0]) * (q[3] - q[1]);
        // det is twice the signed area, so this leaves out triangles under 20 pixels and keeps the
        // divisions by det away from zero.
        if (std::abs(det) < 40)
            continue;
        SCOPED_TRACE("triangle " + std::to_string(k));
        std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
        maptrimovf(s, p, q);
        // Screen to source through the pixel centres.
        double gu = 0, gv = 0; // source texels per screen pixel, at most
        // a and b are the weights of the second and third corners: at the second corner a is 1 and
        // b is 0, which gives that corner's source point plus half a texel.
        auto source = [&](double x, double y, double& u, double& v) {
            double a = ((x - q[0]) * (q[5] - q[1]) - (y - q[1]) * (q[4] - q[0])) / det;
            double b = ((q[2] - q[0]) * (y - q[1]) - (q[3] - q[1]) * (x - q[0])) / det;
            u = p[0] + 0.5 + a * (p[2] - p[0]) + b * (p[4] - p[0]);
            v = p[1] + 0.5 + a * (p[3] - p[1]) + b * (p[5] - p[1]);
        };
        double u0, v0, u1, v1, u2, v2;
        source(0, 0, u0, v0), source(1, 0, u1, v1), source(0, 1, u2, v2);
        // Adds the source change for one pixel across and one pixel down. If u moves 3 texels per
        // column and none per row, gu is 3 and the check below allows 4.5.
        gu = std::abs(u1 - u0) + std::abs(u2 - u0);
        gv = std::abs(v1 - v0) + std::abs(v2 - v0);
        // Stops after four mismatches, so that one wrong triangle does not flood the log.
        int bad = 0;
        for (int y = 0; y < 48 && bad < 4; y++)
            for (int x = 0; x < 64 && bad < 4; x++) {
                uint32_t got = refget(windowrow(w, y), 16, x);
                if (!got)
                    continue;
                double u, v;
                source(x + 0.5, y + 0.5, u, v);
                double tu = double(got & 0xFF) + 0.5, tv = double((got >> 8) & 0x7F) + 0.5;
                if (std::abs(tu - u) > 1.5 + gu || std::abs(tv - v) > 1.5 + gv)
                    ADD_FAILURE() << x << "," << y << " texel " << (got & 0xFF) << "," << ((got >> 8) & 0x7F)
                                  << " wants about " << u << "," << v,
                        bad++;
            }
    }
}

// A clip must only hide pixels. It must not shift the texels or edges of what remains, as would
// happen if the skipped rows or columns were not stepped over exactly.
TEST_F(MapTri, ClippedTrianglesDrawWhatTheWholeOnesDrawThere)
{
    WINDOW* w = createwindowadr(64, 48, 16, mb_default);
    window(w);
    SHAPE* s = coordshape16(40, 30);
    const int32_t clips[][4] = {{10, 0, 64, 48}, {0, 9, 64, 48}, {0, 0, 41, 48}, {0, 0, 64, 30}, {7, 5, 50, 40}};
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> X(-20, 83), Y(-20, 67), U(1, 38), V(1, 28);
    for (int k = 0; k < 100; k++) {
        int32_t q[6] = {X(rng), Y(rng), X(rng), Y(rng), X(rng), Y(rng)};
        int32_t p[6] = {U(rng), V(rng), U(rng), V(rng), U(rng), V(rng)};
        for (const auto& c : clips) {
            SCOPED_TRACE("triangle " + std::to_string(k) + " clip " + std::to_string(c[0]) + "," +
                         std::to_string(c[1]));
            // There is no resetclip here: the unclipped pass relies on this call to undo the
            // previous case's clip.
            window(w);
            std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
            maptrimovf(s, p, q);
            std::vector<uint8_t> whole = windowbytes(w), want(whole.size(), 0);
            // Builds the expected frame from the part of the whole draw inside the clip, whose
            // right and bottom limits are exclusive. At two bytes per pixel, the clip 10,0 to
            // 64,48 copies 108 bytes from byte 20 of each row.
            for (int y = c[1]; y < c[3]; y++)
                std::memcpy(want.data() + y * w->wbytes + 2 * c[0], whole.data() + y * w->wbytes + 2 * c[0],
                            size_t(2 * (c[2] - c[0])));
            std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
            setclip(c[0], c[1], c[2], c[3]);
            maptrimovf(s, p, q);
            ASSERT_EQ(windowbytes(w), want);
        }
    }
}

// In the wide cases the long edge runs down x = 0 and the middle corner lies at y = 5, so that
// corner's x is the middle span. The window is only 64 wide, so the limit applies to the span
// before clipping, and MAPTRIMAXWIDTH itself is already refused.
TEST_F(MapTri, DegenerateAndOversizedTrianglesDrawNothing)
{
    WINDOW* w = createwindowadr(64, 16, 8, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 8, 8);
    std::memset(shapepixels(s), 9, 64);
    const int32_t src[6] = {1, 1, 6, 1, 1, 6};
    auto drawn = [&](std::vector<int32_t> q) {
        std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 16);
        maptrimovf(s, src, q.data());
        int n = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 64; x++)
                n += windowrow(w, y)[x] != 0;
        return n;
    };
    EXPECT_EQ(drawn({2, 5, 40, 5, 20, 5}), 0); // one row
    EXPECT_EQ(drawn({2, -30, 40, -20, 20, -1}), 0); // above the window
    EXPECT_EQ(drawn({0, 0, 1600, 5, 0, 10}), 0); // middle span of 1,600
    EXPECT_EQ(drawn({0, 0, 1536, 5, 0, 10}), 0); // and of 1,536
    EXPECT_GT(drawn({0, 0, 1535, 5, 0, 10}), 200); // 1,535 is drawn
    EXPECT_GT(drawn({2, 2, 40, 5, 20, 14}), 100);
}

// Near y = 0 the edges are halfway down, at about x = 5 and x = 15. Columns 6 to 13 must therefore
// be filled and those up to 3 or from 16 on left empty, with the columns between them open to
// rounding.
TEST_F(MapTri, FarVerticesKeepTheirSlopes)
{
    // A sliver from y = -40,000 to 40,000: 16.16 would overflow.
    WINDOW* w = createwindowadr(64, 48, 8, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 8, 8);
    std::memset(shapepixels(s), 9, 64);
    const int32_t src[6] = {3, 1, 4, 6, 2, 6};
    const int32_t q[6] = {10, -40000, 20, 40000, 0, 40000};
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
    maptrimovf(s, src, q);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            int got = windowrow(w, y)[x];
            if (x >= 6 && x <= 13) {
                ASSERT_EQ(got, 9) << x << "," << y;
            }
            if (x <= 3 || x >= 16) {
                ASSERT_EQ(got, 0) << x << "," << y;
            }
        }
}

// Many triangles of every kind through each row writer, some clipped, at
// both depths, and 64-bit corners far out and in fractions: the frames are
// the plain path's to the bit.
TEST_F(MapTri, FramesOfManyTrianglesAreDrawnAsBefore)
{
    // The order must match the columns of want below; its two rows are the 8-bit and 16-bit
    // windows.
    const ROWWRITER writers[] = {scalerowmovf,    scalerowtmaskf, scalerowmovxf,
                                 scalerowtmaskxf, scalerowsmaskf, scalerowlut};
    const uint64_t want[2][6] = {
        {0x5BA6CBA044ECED4Aull, 0x734D21FC6677EA1Full, 0x7FD3E4B9C6350B31ull, 0x7B2F3DD76FD8E84Aull,
         0xC4849DE5283898B9ull, 0x754857379ABA4D0Aull},
        {0x193ADDD3B8EB8977ull, 0xAD347B56D004B0EFull, 0x928DA242CD4EBC48ull, 0xA7086BB90793A9BCull,
         0xB5CE3E0543AFCEF1ull, 0x45EF532D6A631393ull},
    };
    static uint8_t lut[256][256];
    static uint8_t* lutrows[256];
    for (int i = 0; i < 256; i++) {
        colourx[i] = uint8_t(i * 7 + 1), shadowx[i] = uint8_t(i / 2), lutrows[i] = lut[i];
        for (int j = 0; j < 256; j++)
            lut[i][j] = uint8_t(i ^ (j >> 1));
    }
    setscaletranslation(lutrows);
    for (int d = 0; d < 2; d++) {
        int bpp = d ? 16 : 8;
        WINDOW* w = createwindowadr(160, 120, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 37, 23);
        FIGURES texels{7};
        for (int y = 0; y < 23; y++)
            for (int x = 0; x < 37; x++)
                refset(shaperow(s, y), bpp, x, uint32_t(texels.next(0, 0xFFFF)) % (d ? 0x10000 : 0x100));
        for (int m = 0; m < 6; m++) {
            SCOPED_TRACE(std::to_string(bpp) + " bits, writer " + std::to_string(m));
            window(w);
            fillwindow(w, 9);
            // Seeded by writer alone, so a writer's sequence does not depend on the others.
            // Adding, removing or reordering calls to f changes the triangles and with them the
            // digests.
            FIGURES f{uint32_t(200 + m)};
            for (int k = 0; k < 800; k++) {
                // The clip persists between triangles: one in five is drawn clipped, and the next
                // one resets it for itself and the three after it.
                if (k % 5 == 0)
                    setclip(f.next(0, 60), f.next(0, 40), f.next(90, 160), f.next(70, 120));
                else if (k % 5 == 1)
                    resetclip();
                std::vector<int32_t> q = f.quad(160, 120);
                int64_t P[6], Q[6];
                // Whole texels and pixels at their centres, as the entries
                // pass them; every fourth one in fractions, some far out.
                int64_t far = k % 8 == 3 ? int64_t(1) << f.next(20, 52) : 0;
                for (int i = 0; i < 6; i++) {
                    P[i] = int64_t(f.next(0, i % 2 ? 22 : 36)) * 65536 + 32768;
                    Q[i] = int64_t(q[size_t(i)]) * 65536 + 32768;
                    // The fraction stays inside its texel: texel 3 is centred at 229376 and can
                    // range from 196608 to 262143. All three corners get the same far offset, left
                    // and down, so the triangle moves without being stretched.
                    if (k % 4 == 3)
                        P[i] += f.next(-32768, 32767), Q[i] += f.next(-32768, 32767) + (i % 2 ? far : -far);
                }
                maptrirows(writers[m], s, P, Q);
            }
            resetclip();
            // EXPECT rather than ASSERT, so one run reports the digest of every writer that
            // differs.
            EXPECT_EQ(windowdigest(w), want[d][m]) << std::hex << windowdigest(w);
        }
        purgememadr(s);
        removewindow(w);
    }
    setscaletranslation(nullptr);
}

TEST_F(MapTri, OtherShapeTypesAreConvertedForQuadrilateralsOnly)
{
    WINDOW* w = createwindowadr(64, 48, 16, mb_default);
    window(w);
    currentpalette[5] = 0xFF20A0C0;
    SHAPE* s = newshape(SHAPE_8, 10, 10);
    std::memset(shapepixels(s), 5, 100);
    SHAPE* one = newshape(SHAPE_8, 1, 1);
    shapepixels(one)[0] = 5;
    // Converting a single pixel gives the expected 16-bit colour without repeating the conversion
    // rule here. It must not be 0, which stands for undrawn below.
    SHAPE* conv = convertshapetype(one, SHAPE_16);
    uint32_t want = refget(shapepixels(conv), 16, 0);
    purgememadr(conv);
    ASSERT_NE(want, 0u);

    const int32_t q[8] = {5, 5, 40, 8, 38, 40, 4, 36};
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
    mapquadmovf(s, q);
    EXPECT_EQ(refget(windowrow(w, 20), 16, 20), want);
    EXPECT_EQ(findnamedmemblock("8to16"), nullptr); // the copy is gone
    // The triangle entries draw only shapes of the window's pixel size.
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
    const int32_t src[6] = {1, 1, 8, 1, 1, 8};
    // Reads only the first three points of q. Pixel 20,20 lies inside that triangle too, just
    // above its long edge, so a 0 there means the shape was refused and not that the triangle
    // missed it.
    maptrimovf(s, src, q);
    EXPECT_EQ(refget(windowrow(w, 20), 16, 20), 0u);
    // Indexed corners pick the same quadrilateral.
    const int32_t points[] = {0, 0, 38, 40, 99, 99, 5, 5, 4, 36, 40, 8};
    std::vector<uint8_t> direct = windowbytes(w);
    mapquadmovf(s, q);
    direct = windowbytes(w);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
    // Indices 3, 5, 1 and 4 pick 5,5 then 40,8 then 38,40 then 4,36, the corners of q in the same
    // order.
    mapquadindexedmovf(s, points, 3, 5, 1, 4);
    EXPECT_EQ(windowbytes(w), direct);
}

} // namespace

} // namespace kova
