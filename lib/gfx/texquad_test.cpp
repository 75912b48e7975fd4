/*
 * Draws quadrilaterals into windows held in memory and compares the pixels with a prediction. The
 * prediction comes from the geometry of the corners, from a second drawing under other conditions,
 * or from a stored digest. A test makes a window current, fills its background, builds a shape and
 * calls a mapper, then reads the window back. The last two tests call the edge table builders
 * directly and look at the tables. The current window, its clip, the colour tables and the row
 * setting are shared program state, so a window has to be made current before a clip is set or
 * anything is drawn.
 */
#include "lib/gfx/texquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "lib/gfx/texmaptest.h"

namespace kova {

namespace {

class TextureQuad : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        // The identity is written again before each test because colourx outlives a test and some
        // tests here replace it; without this, results would depend on the order in which tests
        // run.
        for (int i = 0; i < 256; i++)
            colourx[i] = uint8_t(i);
    }
};

TEST_F(TextureQuad, WholeShapeOntoASquareFillsItsCornersInclusive)
{
    // A 16 x 16 shape onto (10,10)-(25,25): rows and columns 10 to 25. Along
    // a row du is 65,535, so the 16 pixels show columns 0, 0, 1, ..., 14;
    // down the left edge v steps by 65,535 too, and the last row is the
    // bottom corner's.
    SHAPE* s = newshape(SHAPE_8, 16, 16);
    // With 16 columns, y * 16 + x gives every texel its own value from 0 to 255, so one byte read
    // back tells both the row and the column it came from.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            shaperow(s, y)[x] = uint8_t(y * 16 + x);
    const int32_t order[2][8] = {{10, 10, 25, 10, 25, 25, 10, 25}, {10, 10, 10, 25, 25, 25, 25, 10}};
    // Two backgrounds are needed because an undrawn pixel could pass on one of them: the texel
    // wanted at 10,10 is 0, which background 0 would show without any drawing, while background 1
    // reveals the gap.
    for (int reversed = 0; reversed < 2; reversed++)
        for (int background : {0, 1}) {
            SCOPED_TRACE(reversed ? "reversed" : "in order");
            WINDOW* w = createwindowadr(40, 32, 8, mb_default);
            window(w);
            std::memset(windowrow(w, 0), background, size_t(w->wbytes) * 32);
            if (reversed) {
                // The same corners of the shape at the same screen points.
                int32_t wu = 16 * 65536 - 1;
                // The far corners are one unit short of 16.0, so their floor is 15, the last row
                // or column; 16 * 65536 itself would name a texel past the shape. Vertices 1 and 3
                // are swapped here as in order[1], which reverses the winding but leaves the
                // picture the same.
                const int32_t tex[8] = {0, 0, 0, wu, wu, wu, wu, 0};
                texturequad3(s, tex, order[1]);
            } else {
                textureshape3(s, order[0]);
            }
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 40; x++) {
                    int got = windowrow(w, y)[x];
                    if (x < 10 || x > 25 || y < 10 || y > 25) {
                        ASSERT_EQ(got, background) << x << "," << y;
                        continue;
                    }
                    // At x = 12, i is 2 and 2 * 65,535 = 131,070 falls just short of 2.0, so the
                    // floor is column 1. The max covers i = 0, which shows column 0 as well.
                    int i = x - 10, u = std::max(i - 1, 0);
                    int v = y == 25 ? 15 : std::max(y - 11, 0);
                    ASSERT_EQ(got, v * 16 + u) << x << "," << y;
                }
            removewindow(w);
        }
}

// Parallelograms, and a few of other shapes.
std::vector<std::vector<int32_t>> testquads(int width, int height, int count, uint32_t seed)
{
    // Each entry holds x and y of screen vertices 0 to 3. The second rectangle is the first one
    // started from its opposite corner, so it covers the same pixels with the shape turned by half
    // a turn.
    std::vector<std::vector<int32_t>> out = {
        {45, 16, 44, 16, 8, 18, 10, 46}, // the slopes at the top tell the winding wrong
        {5, 20, 30, 2, 58, 22, 30, 44}, // diamond
        {2, 2, 60, 2, 60, 40, 2, 40},    {60, 40, 2, 40, 2, 2, 60, 2},
        {3, 30, 50, 5, 55, 12, 8, 37}, // thin and slanted
    };
    // Width and height affect only these generated entries; the fixed ones are laid out for 64 x
    // 48, the size both callers pass.
    for (auto& q : parallelograms(count, seed, 25, width, height))
        out.push_back(q);
    return out;
}

TEST_F(TextureQuad, CoverageAndTexelsFollowTheQuadrilateral)
{
    WINDOW* w = createwindowadr(64, 48, 16, mb_default);
    window(w);
    // A texel carries its column in the low 8 bits, its row in the next 7 and a set top bit, so no
    // drawn pixel is 0 and a cleared window shows exactly what was covered.
    SHAPE* s = coordshape16(32, 24);
    int index = 0;
    for (const auto& q : testquads(64, 48, 200, 99)) {
        SCOPED_TRACE("quad " + std::to_string(index++));
        std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 48);
        textureshape3(s, q.data());
        // The exact affine map of the corners, for parallelograms.
        bool parallelogram = q[0] + q[4] == q[2] + q[6] && q[1] + q[5] == q[3] + q[7];
        // e is the screen edge from vertex 0 to 1, along the shape's width, and f the edge from
        // vertex 0 to 3, along its height.
        double ex = q[2] - q[0], ey = q[3] - q[1], fx = q[6] - q[0], fy = q[7] - q[1];
        double det = ex * fy - ey * fx;
        int bad = 0;
        // Both loops stop after four failures, so one badly drawn quadrilateral does not flood the
        // output.
        for (int y = 0; y < 48 && bad < 4; y++)
            for (int x = 0; x < 64 && bad < 4; x++) {
                uint32_t got = refget(windowrow(w, y), 16, x);
                double in = insideby(q, x, y); // vertices name pixels: rows and columns inclusive
                // Pixels less than 1.5 from the outline are not judged either way, since rounding
                // of the edges decides them.
                if (in >= 1.5 && got == 0)
                    ADD_FAILURE() << x << "," << y << " not drawn", bad++;
                if (in <= -1.5 && got != 0)
                    ADD_FAILURE() << x << "," << y << " drawn outside", bad++;
                // Texels are checked only where a single affine map exists and can be inverted:
                // other shapes, and parallelograms collapsed to a line (det 0), have only their
                // coverage checked.
                if (!got || !parallelogram || std::abs(det) < 1)
                    continue;
                double px = x - q[0], py = y - q[1];
                // Solves p = a * e + b * f by Cramer's rule. For the rectangle 2,2 to 60,40, e is
                // (58, 0), f is (0, 38) and det is 2,204; pixel 31,21 has p = (29, 19), so a and b
                // are both 0.5 and the texel wanted is about 16,12.
                double a = (px * fy - py * fx) / det, b = (ex * py - ey * px) / det;
                double u = a * 32, v = b * 24;
                // Within a texel and the texture's stretch per pixel.
                double slack = 1.5 + 32 / std::hypot(ex, ey) + 24 / std::hypot(fx, fy);
                if (std::abs(double(got & 0xFF) - u) > slack || std::abs(double((got >> 8) & 0x7F) - v) > slack)
                    ADD_FAILURE() << x << "," << y << " texel " << (got & 0xFF) << "," << ((got >> 8) & 0x7F)
                                  << " wants about " << u << "," << v,
                        bad++;
            }
    }
}

TEST_F(TextureQuad, ClippedRowsAndColumnsAreTheUnclippedOnesCut)
{
    SHAPE* s = coordshape16(32, 24);
    SHAPE* s8 = newshape(SHAPE_8, 32, 24);
    fillshape(s8, 4);
    WINDOW* w = createwindowadr(64, 48, 16, mb_default);
    WINDOW* w8 = createwindowadr(64, 48, 8, mb_default);
    // Left, top, right and bottom, the last two exclusive. The first four each cut one side, the
    // fifth cuts all of them.
    const int32_t clips[][4] = {{10, 0, 64, 48}, {0, 9, 64, 48}, {0, 0, 41, 48}, {0, 0, 64, 30}, {7, 5, 50, 40}};
    int index = 0;
    for (const auto& q : testquads(64, 48, 60, 5)) {
        for (const auto& c : clips) {
            SCOPED_TRACE("quad " + std::to_string(index) + " clip " + std::to_string(c[0]) + "," +
                         std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]));
            for (WINDOW* win : {w, w8}) {
                window(win);
                fillwindow(win, 3);
                SHAPE* shape = win == w ? s : s8;
                textureshape(shape, q.data());
                std::vector<uint8_t> whole = windowbytes(win);
                fillwindow(win, 3);
                // The expected frame starts as bare background and takes only the clip's bytes
                // from the unclipped drawing. Comparing whole windows afterwards therefore also
                // catches a pixel written outside the clip.
                std::vector<uint8_t> want = windowbytes(win);
                int bytes = win == w ? 2 : 1;
                for (int y = c[1]; y < c[3]; y++)
                    for (int x = c[0] * bytes; x < c[2] * bytes; x++)
                        want[size_t(y * win->wbytes + x)] = whole[size_t(y * win->wbytes + x)];
                setclip(c[0], c[1], c[2], c[3]);
                textureshape(shape, q.data());
                ASSERT_EQ(windowbytes(win), want);
            }
        }
        index++;
    }
}

TEST_F(TextureQuad, TallWindowsAreDrawnPastTheTableRows)
{
    WINDOW* w = createwindowadr(64, 1000, 16, mb_default);
    window(w);
    SHAPE* s = coordshape16(32, 24);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 1000);
    const std::vector<int32_t> near = {5, 10, 60, 40, 50, 200, 2, 180};
    std::vector<int32_t> far = near;
    // Only the odd entries, the y values, move. The copy spans rows 760 to 950 and so crosses row
    // 768, the length of the edge tables, while the original ends at row 200 and the two never
    // overlap.
    for (int i = 1; i < 8; i += 2)
        far[i] += 750;
    textureshape3(s, near.data());
    textureshape3(s, far.data());
    int drawn = 0;
    for (int y = 0; y < 250; y++) {
        ASSERT_EQ(std::memcmp(windowrow(w, y), windowrow(w, y + 750), size_t(w->wbytes)), 0) << y;
        for (int x = 0; x < 64; x++)
            drawn += refget(windowrow(w, y), 16, x) != 0;
    }
    // Two empty drawings would also compare equal, so a minimum is required; the quadrilateral's
    // area is 8,660 pixels.
    EXPECT_GT(drawn, 5000);
}

TEST_F(TextureQuad, FarVerticesKeepTheirSlopes)
{
    // Screen x of 40,000 and -40,000: a 16.16 x would overflow.
    WINDOW* w = createwindowadr(64, 32, 16, mb_default);
    window(w);
    SHAPE* s = coordshape16(32, 24);
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 32);
    const int32_t right[] = {10, 10, 40000, 10, 40000, 20, 10, 20};
    textureshape3(s, right);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            uint32_t got = refget(windowrow(w, y), 16, x);
            if (y < 10 || y > 20 || x < 10) {
                ASSERT_EQ(got, 0u) << x << "," << y;
                continue;
            }
            ASSERT_NE(got, 0u) << x << "," << y;
            EXPECT_EQ(got & 0xFF, 0u) << x << "," << y; // the first texel column stretches 1,250 pixels
        }
    std::memset(windowrow(w, 0), 0, size_t(w->wbytes) * 32);
    // The visible pixels are the last 51 of a span 40,050 wide, so u must be carried over 40,000
    // hidden pixels: at x = 0 it is 40,000 / 40,050 * 32, about 31.96, which is column 31.
    const int32_t left[] = {-40000, 5, 50, 5, 50, 25, -40000, 25};
    textureshape3(s, left);
    for (int y = 5; y <= 25; y++) {
        for (int x = 0; x <= 50; x++)
            ASSERT_EQ(refget(windowrow(w, y), 16, x) & 0x80FF, 0x8000u + 31) << x << "," << y;
        EXPECT_EQ(refget(windowrow(w, y), 16, 51), 0u);
    }
}

TEST_F(TextureQuad, RenderersByMapperAndMismatchedFormats)
{
    WINDOW* w = createwindowadr(40, 32, 8, mb_default);
    window(w);
    SHAPE* s = newshape(SHAPE_8, 4, 4);
    std::memset(shapepixels(s), 0xFF, 16); // all transparent to the masked mappers
    for (int i = 0; i < 256; i++)
        colourx[i] = uint8_t(255 - i);
    const int32_t q[] = {5, 5, 20, 5, 20, 20, 5, 20};
    struct CASE {
        void (*fn)(SHAPE*, const int32_t*);
        int expect; // at 10,10 over a screen of 7
    };
    // The background 7 differs from both drawn results, 0 and 0xFF, so reading 7 means the pixel
    // was left alone.
    const CASE cases[] = {{textureshape, 0}, {textureshape2, 0}, {textureshape3, 0xFF}, {textureshape4, 7}};
    for (const CASE& c : cases) {
        std::memset(windowrow(w, 0), 7, size_t(w->wbytes) * 32);
        c.fn(s, q);
        EXPECT_EQ(windowrow(w, 10)[10], c.expect);
    }
    // colourx maps 255 to 0: the translated transparent mapper draws it.
    // A 16-bit shape on an 8-bit window is not drawn.
    SHAPE* s16 = coordshape16(4, 4);
    std::memset(windowrow(w, 0), 7, size_t(w->wbytes) * 32);
    textureshape3(s16, q);
    EXPECT_EQ(windowrow(w, 10)[10], 7);
}

// Many quadrilaterals of every kind through each mapper, some clipped, at
// both depths: the frames are the plain path's to the bit.
TEST_F(TextureQuad, FramesOfManyQuadrilateralsAreDrawnAsBefore)
{
    using MAPPER = void (*)(SHAPE*, const int32_t*, const int32_t*);
    const MAPPER mappers[] = {texturequad, texturequad2, texturequad3, texturequad4};
    void (*const shapes[])(SHAPE*, const int32_t*) = {textureshape, textureshape2, textureshape3, textureshape4};
    // Indexed by depth, mapper and whole. The row setting has no index because all three settings
    // must give the same digest.
    const uint64_t want[2][4][2] = {
        {{0xDAEA0DEFDDB47482ull, 0x55FD580649EC804Full},
         {0x440573D522890BFAull, 0x746ECA62906DF9A1ull},
         {0x7A63DD5957055569ull, 0xDC76ECEE040881Dull},
         {0xF48B0AEC6608C34Aull, 0x632725323F624A95ull}},
        {{0xAA40709F24B2AE12ull, 0x3568A4B8FB6ECBA0ull},
         {0x65D65863BB0A1BEFull, 0xA6CA2245E5EAE2FBull},
         {0xAC1F5989B0910757ull, 0xF79DCD6D62EA4C35ull},
         {0xC6CA91C577448845ull, 0xF9742456F96697DAull}},
    };
    for (int i = 0; i < 256; i++)
        colourx[i] = uint8_t(i * 7 + 1), shadowx[i] = uint8_t(i / 2);
    for (int d = 0; d < 2; d++) {
        int bpp = d ? 16 : 8;
        WINDOW* w = createwindowadr(160, 120, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 37, 23);
        FIGURES texels{7};
        for (int y = 0; y < 23; y++)
            for (int x = 0; x < 37; x++)
                refset(shaperow(s, y), bpp, x, uint32_t(texels.next(0, 0xFFFF)) % (d ? 0x10000 : 0x100));
        for (int m = 0; m < 4; m++)
            for (int whole = 0; whole < 2; whole++)
                for (int rows : {0, 1, 2}) {
                    SCOPED_TRACE(std::to_string(bpp) + " bits, mapper " + std::to_string(m) + (whole ? " whole" : "") +
                                 ", rows " + std::to_string(rows));
                    int was = texturequadrows(rows);
                    window(w);
                    fillwindow(w, 9);
                    // The generator is seeded again for each row setting, so all three draw the
                    // same figures. The digests depend on the seed and on the order of the calls
                    // to f; adding, removing or moving one changes them.
                    FIGURES f{uint32_t(100 + m)};
                    for (int k = 0; k < 600; k++) {
                        // One figure in five is drawn clipped and the next lifts the clip. The
                        // ranges cannot give an empty clip: left is at most 60 and right at least
                        // 90, top at most 40 and bottom at least 70.
                        if (k % 5 == 0)
                            setclip(f.next(0, 60), f.next(0, 40), f.next(90, 160), f.next(70, 120));
                        else if (k % 5 == 1)
                            resetclip();
                        std::vector<int32_t> q = f.quad(160, 120);
                        int32_t t[8];
                        // Texture points run from -3 up to 40 across and 26 down, past every side
                        // of the 37 x 23 shape. They are drawn even when whole leaves them unused,
                        // which keeps the quadrilaterals the same in both cases.
                        for (int i = 0; i < 8; i++)
                            t[i] = f.next(-3 << 16, (i % 2 ? 26 : 40) << 16);
                        if (whole)
                            shapes[m](s, q.data());
                        else
                            mappers[m](s, t, q.data());
                    }
                    resetclip();
                    // The row setting belongs to the whole program, so the earlier value is put
                    // back for whatever runs next.
                    texturequadrows(was);
                    EXPECT_EQ(windowdigest(w), want[d][m][whole]) << std::hex << windowdigest(w);
                }
        purgememadr(s);
        removewindow(w);
    }
}

TEST_F(TextureQuad, TableBuildersTakeTheSliceEnds)
{
    WINDOW* w = createwindowadr(16, 16, 8, mb_default);
    window(w);
    int32_t t[TEXTUREQUADROWS] = {};
    // 0 to 8 over 4 rows: slices of 2.
    EXPECT_EQ(buildtablemin(t, 2, 4, 0, 8), 2 * 65536);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{0, 2, 4, 6}));
    EXPECT_EQ(buildtablemax(t, 2, 4, 0, 8), 2 * 65536);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{2, 4, 6, 8}));
    // On a falling edge the lower end of a slice is where it finishes: the first row runs from 8
    // to 6, so the min table gets 6 and the max table 8.
    EXPECT_EQ(buildtablemin(t, 2, 4, 8, 0), -2 * 65536);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{6, 4, 2, 0}));
    EXPECT_EQ(buildtablemax(t, 2, 4, 8, 0), -2 * 65536);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{8, 6, 4, 2}));
    // The fixed tables follow the x slope's end.
    buildfixedtablemin(t, 2, 4, 0, 400, -1);
    // With a negative x slope the smallest x lies at the end of each slice, so the min builder
    // takes the value there too, 100 for the first row. That keeps u and v paired with the x they
    // belong to; the max builder takes the starts instead.
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{100, 200, 300, 400}));
    buildfixedtablemax(t, 2, 4, 0, 400, -1);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{0, 100, 200, 300}));
    // Rows above the clip are stepped over; rows from its bottom are cut.
    setclip(0, 4, 16, 5);
    // The -9 marks entries no builder has written. The clip admits only row 4, the third row of an
    // edge starting at row 2, and its value is still the 4 it has unclipped.
    std::fill(t, t + 16, -9);
    buildtablemin(t, 2, 4, 0, 8);
    EXPECT_EQ(std::vector<int32_t>(t + 2, t + 6), (std::vector<int32_t>{-9, -9, 4, -9}));
    buildfixedtablemax(t, 12, 4, 0, 8, 1); // wholly below: nothing
    EXPECT_EQ(t[12], -9);
}

TEST_F(TextureQuad, TableBuildersRefuseRowsPastTheirTables)
{
    WINDOW* w = createwindowadr(16, 1000, 8, mb_default);
    window(w);
    // The spare entries past the table stay 0 unless a builder writes beyond row 767, which the
    // checks of t[TEXTUREQUADROWS] would show.
    std::vector<int32_t> t(TEXTUREQUADROWS + 64, 0);
    EXPECT_LIBABORT(buildtablemin(t.data(), 0, 900, 0, 5),
                    "buildtablemin (linearmapf) - exceeded 768 max height (900)");
    EXPECT_LIBABORT(buildfixedtablemin(t.data(), 0, 800, 0, 5, 0), "buildfixedtablemin (linearmapf) - exceeded");
    EXPECT_LIBABORT(buildfixedtablemax(t.data(), 0, 800, 0, 5, 0), "buildtablemin (linearmapf) - exceeded");
    // buildtablemax has the check too, and so has a row past the table
    // however few rows there are.
    EXPECT_LIBABORT(buildtablemax(t.data(), 0, 800, 0, 5), "buildtablemax (linearmapf) - exceeded 768");
    // Rows 760 to 779 are only 20 but pass the table's end, so the limit applies to the last row
    // reached, while the message gives the count.
    EXPECT_LIBABORT(buildtablemax(t.data(), 760, 20, 0, 5), "exceeded 768 max height (20)");
    EXPECT_LIBABORT(buildfixedtablemin(t.data(), 900, 2, 0, 5, 0), "exceeded 768 max height (2)");
    EXPECT_EQ(t[TEXTUREQUADROWS], 0);
    setclip(0, 0, 16, 768);
    // The limit is judged after clipping, so 900 rows are accepted once the clip ends at 768. The
    // edge rises by 10 a row, so a write to row 768 would leave 7,690 there instead of 0.
    EXPECT_NE(buildtablemax(t.data(), 0, 900, 0, 9000), 0); // cut at the clip
    EXPECT_EQ(t[TEXTUREQUADROWS], 0);
}

} // namespace

} // namespace kova
