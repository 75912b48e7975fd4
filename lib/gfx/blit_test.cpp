/*
 * Checks the shape blitters by working out the right answer pixel by pixel and comparing whole
 * buffers byte for byte. A typical test fills a window and a shape from fixed seeds, makes the
 * window current, copies both buffers, lets refblit change the copies, then runs the real blit and
 * compares. The copies must be taken after the fills and before the blit, and the clip set before
 * refblit reads it from currentwindow. The palette, colourx and shadowx are globals that the
 * fixture rewrites before each of its tests, so the expected values can be computed from them.
 * Other tests pin down type conversion, blending and placement with hand-picked pixels.
 */
#include "lib/gfx/blit.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "lib/gfx/blittest.h"
#include "lib/gfx/gfxtest.h"

namespace kova {

namespace {

// The effect expected of a blit, not the routine that does it: the mmx and fpu copies share mov
// with movfxya, since their results must be identical.
enum class OP { mov, tmask, smask, tmaskx, movx, read };

struct ENTRY {
    const char* name;
    void (*fn)(SHAPE*, int32_t, int32_t);
    OP op;
};

// Blits that keep source and destination at one depth, so refapply can judge them. The blending
// movclut forms are absent because their test gives them 32-bit ARGB shapes at each window depth.
const ENTRY entries[] = {
    {"movfxya", movfxya, OP::mov},       {"mmxmovfxya", mmxmovfxya, OP::mov}, {"fpumovfxya", fpumovfxya, OP::mov},
    {"tmaskfxya", tmaskfxya, OP::tmask}, {"smaskfxya", smaskfxya, OP::smask}, {"tmaskxfxya", tmaskxfxya, OP::tmaskx},
    {"movxfxya", movxfxya, OP::movx},    {"readfxya", readfxya, OP::read},
};

// What a source pixel s does to a destination pixel d of the same depth.
std::optional<uint32_t> refapply(OP op, int bpp, uint32_t s, uint32_t d)
{
    // An empty result means the destination pixel stays as it is, which differs from writing a
    // zero.
    switch (op) {
    case OP::mov:
        return s;
    case OP::tmask:
        if (reftransparent(bpp, s))
            return std::nullopt;
        return s;
    case OP::smask:
        // The shadow value 0xFE exists at 8 bits alone, and its result depends on the destination:
        // over 10 the fixture's table gives 10 * 7 + 3 = 73. At other depths smask behaves as
        // tmask.
        if (bpp == 8 && s == 0xFE)
            return shadowx[d];
        return refapply(OP::tmask, bpp, s, d);
    case OP::tmaskx:
        if (bpp == 4) {
            // Transparency is tested on the whole translated byte, before it is cut to four bits.
            // With the fixture's table pixel 3 becomes 0 and is skipped, while pixel 4 becomes 21
            // (0x15) and is written as 5.
            uint32_t t = colourx[s];
            return t == 0 ? std::nullopt : std::optional<uint32_t>(t & 15);
        }
        if (bpp == 8) {
            // At 8 bits the transparent value is 0xFF, so a pixel translated to 0 is drawn, unlike
            // at 4 bits.
            uint32_t t = colourx[s];
            return t == 0xFF ? std::nullopt : std::optional<uint32_t>(t);
        }
        return refapply(OP::tmask, bpp, s, d);
    case OP::movx:
        if (bpp == 4)
            return colourx[s] & 15u;
        if (bpp == 8)
            return colourx[s];
        return s;
    // Reads end up here only if a caller passes them in; refblit copies them the other way before
    // it would ask.
    default:
        return std::nullopt;
    }
}

// The whole blit by hand: every shape pixel that lands inside the clip.
void refblit(const WINDOW& clip, const WINDOW* w, SHAPE* s, int x0, int y0, OP op, std::vector<uint8_t>& win,
             std::vector<uint8_t>& shape)
{
    int bpp = w->wbpp;
    int32_t rowbytes = shaperowbytes(s);
    for (int sy = 0; sy < shapeheight(s); sy++)
        for (int sx = 0; sx < shapewidth(s); sx++) {
            // The sum is made in 64 bits so that a position near either end of the int32 range
            // cannot wrap round into the clip.
            int64_t x = int64_t(x0) + sx, y = int64_t(y0) + sy;
            if (x < clip.minx || x >= clip.maxx || y < clip.miny || y >= clip.maxy)
                continue;
            // The two buffers are laid out differently: window bytes start at the first pixel row,
            // while shape bytes keep their 16-byte header in front of the pixels.
            uint8_t* wr = win.data() + y * w->wbytes;
            uint8_t* sr = shape.data() + 16 + int64_t(sy) * rowbytes;
            // A read takes window pixels into the shape without any transparency test; shape
            // pixels outside the clip keep their old values.
            if (op == OP::read) {
                refset(sr, bpp, sx, refget(wr, bpp, int(x)));
                continue;
            }
            auto v = refapply(op, bpp, refget(sr, bpp, sx), refget(wr, bpp, int(x)));
            if (v)
                refset(wr, bpp, int(x), *v);
        }
}

std::vector<uint8_t> shapebytes(SHAPE* s)
{
    // The header is included so that a comparison also catches a changed size or position, not
    // just changed pixels.
    return std::vector<uint8_t>(s->raw, s->raw + 16 + int64_t(shaperowbytes(s)) * shapeheight(s));
}

class Blit : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        initrow();
        for (int i = 0; i < 256; i++) {
            // Blue is 255 - i, so no two entries share a colour and an exact colour has one
            // matching index. Entry 1, for example, is 0xFF2565FE.
            currentpalette[i] = 0xFF000000u | uint32_t(i * 37 & 0xFF) << 16 | uint32_t(i * 101 & 0xFF) << 8 |
                uint32_t(255 - i);
            // Both multipliers are odd, so before the two overrides below each table maps the 256
            // indices to 256 different values, and a wrong or missing lookup shows.
            colourx[i] = uint8_t(i * 5 + 1);
            shadowx[i] = uint8_t(i * 7 + 3);
        }
        // Entry 255 gets alpha 0, so a conversion that tests alpha sees the transparent index as
        // transparent too.
        currentpalette[255] &= 0x00FFFFFF;
        colourx[3] = 0; // translated 4-bit pixels that become transparent
        colourx[50] = 0xFF; // translated 8-bit pixels that become transparent
    }
};

// Window and shape are both compared after each call, so a draw that alters its source fails just
// as a read that alters the window does.
TEST_F(Blit, EveryOperationAtEveryDepthMatchesTheReference)
{
    // Positions: inside, clipped at each edge and corner, just outside and far
    // outside. The clip's left and right edges are even so that 4-bit rows
    // start on whole bytes.
    struct POS {
        int x, y;
    };
    // The clip set below is x 2 to 37 and y 3 to 26, and the shape is 10 by 8. At x -4 the columns
    // run from -4 to 5 and four of them show; at x -8 they end at 1, just outside. The last two
    // positions would overflow careless 32-bit sums.
    const POS positions[] = {{10, 10},  {-4, 10}, {34, 10}, {10, -3}, {10, 24}, {-4, -3},         {34, 24},
                             {-6, 22},  {-8, 10}, {38, 10}, {10, -5}, {10, 27}, {-20, 10},        {50, 10},
                             {10, -40}, {10, 40}, {-3, 9},  {33, 12}, {7, 5},   {-2147483647, 0}, {2147483000, 5}};
    for (int bpp : {4, 8, 15, 16, 24, 32}) {
        WINDOW* w = createwindowadr(40, 30, bpp, mb_default);
        SHAPE* s = newshape(shapetype(bpp), 10, 8);
        for (const ENTRY& e : entries)
            for (const POS& p : positions) {
                if (bpp == 4 && (p.x & 1))
                    continue; // 4-bit rows are drawn from whole bytes
                SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(bpp) + " bits, (" + std::to_string(p.x) +
                             ", " + std::to_string(p.y) + ")");
                // Both are filled afresh for each position, because the blit before has changed
                // one of them.
                fillwindow(w, 1);
                fillshape(s, 2);
                window(w);
                setclip(2, 3, 38, 27);
                std::vector<uint8_t> win = windowbytes(w), shape = shapebytes(s);
                refblit(currentwindow, w, s, p.x, p.y, e.op, win, shape);
                if (e.op == OP::read) {
                    // A read also stores where it was made in the header, x at byte 12 and y at
                    // byte 14, two bytes each. This is expected even when the clip leaves nothing
                    // to read: x 2147483000 is stored as 0xFD78.
                    putle16(shape.data() + 12, uint32_t(p.x));
                    putle16(shape.data() + 14, uint32_t(p.y));
                }
                e.fn(s, p.x, p.y);
                EXPECT_EQ(windowbytes(w), win);
                EXPECT_EQ(shapebytes(s), shape);
            }
        purgememadr(s);
        removewindow(w);
    }
}

// 8-bit rows of every width the row loops treat apart (one vector, exactly
// one, several, a short end), clipped at either side, as the reference does.
TEST_F(Blit, EightBitRowsOfEveryWidthMatchTheReference)
{
    // The window is as wide as the widest shape. The x of 300 - width + 9 pushes nine columns over
    // the right edge: a width of 15 leaves 6 visible, and widths up to 9 leave none.
    WINDOW* w = createwindowadr(300, 12, 8, mb_default);
    // At 300 wide and x 0 the rows run on unbroken in shape and window alike.
    for (int width : {1, 2, 15, 16, 17, 31, 32, 33, 34, 48, 63, 64, 65, 127, 128, 130, 200, 300})
        for (int x : {5, -7, 300 - width + 9, 0})
            for (const ENTRY& e : entries) {
                // The translated operations, tmaskx and movx, are left out of the width sweep.
                if (e.op != OP::mov && e.op != OP::tmask && e.op != OP::smask && e.op != OP::read)
                    continue;
                SCOPED_TRACE(std::string(e.name) + " " + std::to_string(width) + " wide at " + std::to_string(x));
                SHAPE* s = newshape(shapetype(8), width, 7);
                fillwindow(w, 3);
                fillshape(s, uint32_t(width));
                window(w);
                setclip(0, 1, 300, 11);
                std::vector<uint8_t> win = windowbytes(w), shape = shapebytes(s);
                refblit(currentwindow, w, s, x, 2, e.op, win, shape);
                if (e.op == OP::read) {
                    putle16(shape.data() + 12, uint32_t(x));
                    putle16(shape.data() + 14, 2);
                }
                e.fn(s, x, 2);
                EXPECT_EQ(windowbytes(w), win);
                EXPECT_EQ(shapebytes(s), shape);
                purgememadr(s);
            }
    removewindow(w);
}

// A sprite's background read and the sprite drawn in one call (its own path
// on 8-bit windows) leave the window, the background and its header as the
// read and the draw in turn do, and as the reference does; the covered
// parts reported alike. Sprite-sized and odd rectangles, inside, clipped at
// each side and corner, and wholly outside.
TEST_F(Blit, ReadAndDrawInOneCallMatchTheTwoBlits)
{
    // Static because the hook is a plain function pointer: the lambda put there cannot capture,
    // but it can reach a static.
    static std::vector<std::array<int32_t, 4>> covered;
    struct SIZE {
        int w, h;
    };
    const SIZE sizes[] = {{32, 32}, {32, 7}, {17, 5}, {64, 40}, {100, 33}};
    struct POS {
        int x, y;
    };
    const POS positions[] = {{40, 30},  {-5, 30},   {150, 30}, {40, -6}, {40, 75},  {-9, -4},
                             {170, 80}, {-120, 30}, {40, 200}, {0, 0},   {128, 64}, {-31, -31}};
    const READDRAW ops[] = {READDRAW::copy, READDRAW::tmask, READDRAW::smask};
    const OP refops[] = {OP::mov, OP::tmask, OP::smask};
    WINDOW* w = createwindowadr(180, 100, 8, mb_default);
    auto hook = blitcoverhook;
    blitcoverhook = [](const SHAPE*, int32_t l, int32_t t, int32_t r, int32_t b) { covered.push_back({l, t, r, b}); };
    for (const SIZE& z : sizes) {
        SHAPE* sprite = newshape(shapetype(8), z.w, z.h);
        WINDOW* background = createwindowadr(z.w, z.h, 8, mb_default);
        // The background is the shape inside a window of the sprite's size, so fillwindow can seed
        // it and removing the window ends its use.
        SHAPE* grab = windowshape(background);
        for (const POS& p : positions)
            for (int k = 0; k < 3; k++) {
                SCOPED_TRACE(std::to_string(z.w) + " x " + std::to_string(z.h) + " at (" + std::to_string(p.x) + ", " +
                             std::to_string(p.y) + "), op " + std::to_string(k));
                // Used before both runs with the same seeds, so a single set of expected bytes
                // serves the two separate blits and the combined one.
                auto start = [&] {
                    fillwindow(w, 5);
                    fillwindow(background, 6);
                    fillshape(sprite, 7);
                    window(w);
                    setclip(2, 3, 170, 90);
                    covered.clear();
                };
                start();
                std::vector<uint8_t> win = windowbytes(w), saved = shapebytes(grab), shape = shapebytes(sprite);
                // The read must come before the draw, here as in the real calls; the other way
                // round the background would hold the sprite instead of what was under it.
                refblit(currentwindow, w, grab, p.x, p.y, OP::read, win, saved);
                refblit(currentwindow, w, sprite, p.x, p.y, refops[k], win, shape);
                putle16(saved.data() + 12, uint32_t(p.x));
                putle16(saved.data() + 14, uint32_t(p.y));

                readcfxya(grab, p.x, p.y);
                if (k == 0)
                    movcfxya(sprite, p.x, p.y);
                else if (k == 1)
                    tmaskcfxya(sprite, p.x, p.y);
                else
                    smaskcfxya(sprite, p.x, p.y);
                EXPECT_EQ(windowbytes(w), win);
                EXPECT_EQ(shapebytes(grab), saved);
                // Copied now because start() empties the list before the combined call.
                const auto twocovered = covered;

                start();
                readdrawcfxya(grab, sprite, p.x, p.y, ops[k]);
                EXPECT_EQ(windowbytes(w), win);
                EXPECT_EQ(shapebytes(grab), saved);
                EXPECT_EQ(shapebytes(sprite), shape);
                // The lists must agree in the number of reports and their order as well as in the
                // rectangles.
                EXPECT_EQ(covered, twocovered);
            }
        removewindow(background);
        purgememadr(sprite);
    }
    // A background of another size: the two blits in turn.
    SHAPE* sprite = newshape(shapetype(8), 20, 10);
    // Here 12 columns are saved while 20 are drawn, so one clipped rectangle cannot serve both
    // shapes.
    SHAPE* grab = newshape(shapetype(8), 12, 10);
    fillshape(sprite, 8);
    fillwindow(w, 5);
    window(w);
    std::vector<uint8_t> win = windowbytes(w), saved = shapebytes(grab), shape = shapebytes(sprite);
    refblit(currentwindow, w, grab, 30, 40, OP::read, win, saved);
    refblit(currentwindow, w, sprite, 30, 40, OP::tmask, win, shape);
    putle16(saved.data() + 12, 30);
    putle16(saved.data() + 14, 40);
    readdrawcfxya(grab, sprite, 30, 40, READDRAW::tmask);
    EXPECT_EQ(windowbytes(w), win);
    EXPECT_EQ(shapebytes(grab), saved);
    purgememadr(grab);
    purgememadr(sprite);
    // The hook is a global that outlives the test; left in place it would go on recording the
    // blits of later tests.
    blitcoverhook = hook;
    removewindow(w);
}

TEST_F(Blit, EntryFormsPlaceTheShape)
{
    WINDOW* w = createwindowadr(40, 30, 8, mb_default);
    // A 4 by 3 shape with its hot spot at (2, 1): the fxy forms called with (20, 20) must put the
    // top-left at (18, 19) and the last pixel at (21, 21).
    SHAPE* s = newshape(0x7B, 4, 3, 2, 1);
    fillshape(s, 5);
    // Transparent 0xFF pixels become 1, so that the masked forms do not skip a corner that is
    // checked below for having been painted.
    for (int i = 0; i < 12; i++)
        if (shapepixels(s)[i] == 0xFF)
            shapepixels(s)[i] = 1;
    setshapepos(s, 7, 9);
    auto at = [&](int x, int y) { return refget(windowrow(w, y), 8, x); };
    struct {
        void (*fxy)(SHAPE*, int32_t, int32_t);
        void (*f)(SHAPE*);
    } forms[] = {{movfxy, movf},       {movcfxy, movcf},     {tmaskfxy, tmaskf},
                 {tmaskcfxy, tmaskcf}, {smaskcfxy, smaskcf}, {tmaskxcfxy, tmaskxcf}};
    for (auto& f : forms) {
        window(w);
        fillwindow(w, 0);
        std::memset(w->wshape + 16, 0, 40 * 30);
        f.fxy(s, 20, 20); // hot spot (2, 1) on (20, 20)
        EXPECT_NE(at(18, 19), 0u);
        EXPECT_NE(at(21, 21), 0u);
        EXPECT_EQ(at(22, 19), 0u);
        EXPECT_EQ(at(17, 19), 0u);
        std::memset(w->wshape + 16, 0, 40 * 30);
        f.f(s); // at its position (7, 9)
        EXPECT_NE(at(7, 9), 0u);
        EXPECT_NE(at(10, 11), 0u);
        EXPECT_EQ(at(6, 9), 0u);
        EXPECT_EQ(at(7, 12), 0u);
    }
    // Reading back at the shape's own position puts nothing new in it.
    window(w);
    fillwindow(w, 3);
    std::vector<uint8_t> before = shapebytes(s);
    // The hot spot is subtracted for reads as well: (10, 10) becomes a top-left of (8, 9), and
    // that is the position stored in the shape.
    readcfxy(s, 10, 10);
    EXPECT_EQ(shapeposx(s), 8);
    EXPECT_EQ(shapeposy(s), 9);
    EXPECT_EQ(shapepixels(s)[0], refget(windowrow(w, 9), 8, 8));
    // This reads at the stored position (8, 9) and writes back to the same place, so the window
    // must still hold its seed value there.
    readf(s);
    movcf(s);
    EXPECT_EQ(refget(windowrow(w, 9), 8, 8), refvalue(8, 8, 9, 3));
    (void)before;
    purgememadr(s);
    removewindow(w);
}

TEST_F(Blit, FourBitEdgeRules)
{
    // An opaque 4-bit copy moves whole bytes: an odd last pixel stays.
    WINDOW* w = createwindowadr(8, 2, 4, mb_default);
    SHAPE* s = newshape(0x7A, 5, 2);
    // Five 4-bit pixels take 3 bytes with the last nibble unused, so two rows are 6 bytes and row
    // 1 starts at byte 3.
    std::memset(shapepixels(s), 0x99, 6);
    window(w);
    std::memset(w->wshape + 16, 0, 8);
    movfxya(s, 0, 0);
    EXPECT_EQ(windowrow(w, 0)[0], 0x99);
    EXPECT_EQ(windowrow(w, 0)[1], 0x99);
    EXPECT_EQ(windowrow(w, 0)[2], 0x00);
    // A transparent copy writes every pixel, nibble by nibble.
    tmaskfxya(s, 0, 0);
    // The fifth pixel lands in the low nibble, as the first pixel of a byte does, and the high
    // nibble keeps its 0.
    EXPECT_EQ(windowrow(w, 1)[2], 0x09);
    // A shape clipped at the top starts at the right row despite padding.
    shapepixels(s)[3] = 0x21;
    std::memset(w->wshape + 16, 0, 8);
    movfxya(s, 0, -1);
    EXPECT_EQ(windowrow(w, 0)[0], 0x21);
    purgememadr(s);
    removewindow(w);
}

TEST_F(Blit, SpecEdgeCases)
{
    WINDOW* w = createwindowadr(320, 200, 8, mb_default);
    window(w);
    SHAPE* s = newshape(0x7B, 10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            shaperow(s, y)[x] = uint8_t(y * 10 + x);
    // Each pixel's value is its own place, y * 10 + x. Drawn at (-3, -3), pixel (3, 3) lands on
    // the window's corner as 33 and pixel (9, 9) on (6, 6) as 99; row 7 and column 7 keep 0xEE.
    std::memset(w->wshape + 16, 0xEE, 320 * 200);
    movfxya(s, -3, -3);
    EXPECT_EQ(windowrow(w, 0)[0], 33);
    EXPECT_EQ(windowrow(w, 6)[6], 99);
    EXPECT_EQ(windowrow(w, 7)[0], 0xEE);
    EXPECT_EQ(windowrow(w, 0)[7], 0xEE);
    // Shadow colour over destination 10 writes shadowx[10].
    shaperow(s, 0)[0] = 0xFE;
    windowrow(w, 50)[50] = 10;
    smaskfxya(s, 50, 50);
    EXPECT_EQ(windowrow(w, 50)[50], shadowx[10]);
    // MMX copy of 40 bytes moves all 40.
    uint8_t a[40], b[40] = {};
    for (int i = 0; i < 40; i++)
        a[i] = uint8_t(i + 1);
    mmxcopy(b, a, 40);
    EXPECT_EQ(std::memcmp(a, b, 40), 0);
    purgememadr(s);
    removewindow(w);
    // A window type of 0 is no target.
    currentwindow.type = 0;
    SHAPE h;
    // The shape gets a header but no pixel values, so the call has to stop at the window type.
    // Tests that follow select a window of their own before blitting.
    setshapeheader(&h, 0x7B, 1, 1);
    EXPECT_LIBABORT(movfxya(&h, 0, 0), "movdfl - INVALID TARGET (WINDOW) TYPE 0");
}

// An 8-bit pixel as the target depth sees it after conversion.
uint32_t packargb(int bpp, uint32_t argb, bool keep)
{
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (bpp) {
    case 15: {
        // With keep set, alpha below 64 packs to 0, the transparent value at 15 and 16 bits.
        if (keep && argb < 0x40000000u)
            return 0;
        uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        // A visible colour that packs to 0 becomes 1, or it would be taken for transparent: opaque
        // black 0xFF000000 gives 1 with keep and 0 without.
        return keep && v == 0 ? 1 : v;
    }
    case 16: {
        if (keep && argb < 0x40000000u)
            return 0;
        uint32_t v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        return keep && v == 0 ? 1 : v;
    }
    case 24:
        return argb & 0xFFFFFF;
    default:
        return argb;
    }
}

TEST_F(Blit, PaletteShapesOnTrueColourWindows)
{
    // A VGA colour table for the shape's own colours.
    std::vector<uint8_t> vga(768);
    // The components run from 0 to 63, the six-bit range of a VGA table.
    for (int i = 0; i < 768; i++)
        vga[size_t(i)] = uint8_t((i * 13) % 64);
    vga[0] = vga[1] = vga[2] = 0; // colour 0 black
    auto vgaargb = [&](int i) {
        // Scales 0 to 63 up to 0 to 255 with rounding: 13 gives (3315 + 32) / 63 = 53, and 63
        // gives 255.
        auto c = [&](int k) { return uint32_t((vga[size_t(3 * i + k)] * 255 + 32) / 63); };
        return (i == 255 ? 0u : 0xFF000000u) | c(0) << 16 | c(1) << 8 | c(2);
    };
    for (bool withclut : {false, true})
        for (int bpp : {15, 16, 24, 32})
            for (OP op : {OP::mov, OP::tmask, OP::tmaskx, OP::movx}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, op " + std::to_string(int(op)) +
                             (withclut ? " with colour table" : ""));
                WINDOW* w = createwindowadr(24, 12, bpp, mb_default);
                // The table lives in the same block as the shape: 16 header bytes and 60 pixels,
                // then a second 16-byte header and 768 colour bytes. It therefore starts at offset
                // 76, the value given to setshapeattach.
                int32_t size = 16 + 10 * 6 + (withclut ? 16 + 768 : 0);
                auto* s = static_cast<SHAPE*>(reservememadr("clutshape", size, mb_default));
                setshapeheader(s, 0x7B, 10, 6);
                fillshape(s, 9);
                // With the shape's own table index 0 is black, so each run with a table meets the
                // case where a drawn colour packs to 0.
                shapepixels(s)[0] = 0;
                if (withclut) {
                    setshapeattach(s, 16 + 60);
                    SHAPE* c = reinterpret_cast<SHAPE*>(s->raw + 16 + 60);
                    setshapeheader(c, 0x22, 256, 1);
                    std::memcpy(c->raw + 16, vga.data(), 768);
                }
                fillwindow(w, 4);
                window(w);
                setclip(1, 1, 20, 11);
                std::vector<uint8_t> win = windowbytes(w);
                bool translated = op == OP::tmaskx || op == OP::movx;
                for (int y = 0; y < 6; y++)
                    for (int x = 0; x < 10; x++) {
                        // Drawn at (13, 2) against a right clip edge of 20, seven of the ten
                        // columns show. The rows, 2 to 7, lie wholly inside the clip, so x alone
                        // is tested.
                        int dx = x + 13, dy = y + 2;
                        if (dx >= 20)
                            continue;
                        uint32_t v = shaperow(s, y)[x];
                        uint32_t idx = translated ? colourx[v] : v;
                        // The test is on the index after translation. movx is opaque but still
                        // converts with the alpha test, so pixel 50, translated to 255, is written
                        // as 0 at 15 and 16 bits instead of being skipped.
                        bool transparent = op == OP::mov || op == OP::movx ? false : idx == 255;
                        if (transparent)
                            continue;
                        // Translated pixels are screen palette indices; only the
                        // 16-bit special mover looks them up in the shape's table.
                        bool own = withclut && (!translated || (bpp == 16 && op == OP::tmaskx));
                        uint32_t argb = own ? vgaargb(int(idx)) : currentpalette[idx];
                        uint32_t out = packargb(bpp, argb, op != OP::mov);
                        if (bpp == 24 && out == 0 && (op == OP::tmask || op == OP::tmaskx))
                            continue; // 24-bit black is the transparent value
                        refset(win.data() + dy * w->wbytes, bpp, dx, out);
                    }
                uint32_t saved255 = currentpalette[255];
                const ENTRY* e = nullptr;
                // Picks the entry by operation; the name test leaves movfxya as the one match for
                // mov.
                for (const ENTRY& en : entries)
                    if (en.op == op && std::string(en.name).find("mmx") == std::string::npos &&
                        std::string(en.name).find("fpu") == std::string::npos)
                        e = &en;
                e->fn(s, 13, 2);
                EXPECT_EQ(windowbytes(w), win);
                EXPECT_EQ(currentpalette[255], saved255); // the transparent entry is put back
                purgememadr(s);
                removewindow(w);
            }
}

TEST_F(Blit, ConversionsAcrossTypes)
{
    // 4-bit shape on an 8-bit window: indices widen.
    WINDOW* w8 = createwindowadr(16, 4, 8, mb_default);
    SHAPE* s4 = newshape(0x7A, 4, 1);
    // The low nibble is the left pixel, so 0x21 and 0x03 hold the indices 1, 2, 3, 0.
    shapepixels(s4)[0] = 0x21;
    shapepixels(s4)[1] = 0x03;
    window(w8);
    std::memset(w8->wshape + 16, 0x77, 64);
    tmaskfxya(s4, 0, 0);
    EXPECT_EQ(windowrow(w8, 0)[0], 1);
    EXPECT_EQ(windowrow(w8, 0)[1], 2);
    EXPECT_EQ(windowrow(w8, 0)[2], 3);
    // Widening to indices keeps index 0, which an 8-bit window draws.
    EXPECT_EQ(windowrow(w8, 0)[3], 0);

    // A 32-bit shape on a 16-bit window: alpha below 64 stays transparent,
    // opaque black is not lost.
    WINDOW* w16 = createwindowadr(4, 1, 16, mb_default);
    SHAPE* s32 = newshape(0x7D, 4, 1);
    // Opaque black, which must become 1; white with alpha 63, just under the limit of 64; red,
    // which packs to 0xF800; and white with alpha 128, drawn at full strength because this is a
    // mask, not a blend.
    uint32_t px[4] = {0xFF000000u, 0x3FFFFFFFu, 0xFFFF0000u, 0x80FFFFFFu};
    for (int i = 0; i < 4; i++)
        refset(shapepixels(s32), 32, i, px[i]);
    window(w16);
    for (int i = 0; i < 4; i++)
        refset(windowrow(w16, 0), 16, i, 0x1234);
    tmaskfxya(s32, 0, 0);
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 0), 1u);
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 1), 0x1234u);
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 2), 0xF800u);
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 3), 0xFFFFu);
    movfxya(s32, 0, 0); // opaque: no alpha test, black stays 0
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 0), 0u);
    EXPECT_EQ(refget(windowrow(w16, 0), 16, 1), 0xFFFFu);

    // A 24-bit shape on an 8-bit window needs three steps; the temporary
    // shapes are all freed again.
    WINDOW* w8b = createwindowadr(2, 1, 8, mb_default);
    SHAPE* s24 = newshape(0x7F, 2, 1);
    refset(shapepixels(s24), 24, 0, currentpalette[40] & 0xFFFFFF);
    refset(shapepixels(s24), 24, 1, currentpalette[41] & 0xFFFFFF);
    window(w8b);
    // Measured once the shapes and windows exist, so only blocks taken by the blit itself can
    // change the figure.
    int32_t before = largestunused();
    movfxya(s24, 0, 0);
    EXPECT_EQ(largestunused(), before);
    // Through 16 bits the colours lose their low bits; the nearest palette
    // entry of the reduced colour is what the 8-bit window gets.
    for (int i = 0; i < 2; i++) {
        uint32_t c = currentpalette[40 + i];
        // Keeps the top 5, 6 and 5 bits. Palette entry 40, 0xFFC8C8D7, loses the low bits of its
        // blue and is looked up as 0xFFC8C8D0.
        uint32_t r = (c >> 19) & 31, g = (c >> 10) & 63, b = (c >> 3) & 31;
        EXPECT_EQ(windowrow(w8b, 0)[i], getcolour(0xFF000000u | r << 19 | g << 10 | b << 3));
    }
    purgememadr(s24);
    purgememadr(s32);
    purgememadr(s4);
    removewindow(w8b);
    removewindow(w16);
    removewindow(w8);
}

TEST_F(Blit, EightBitShapesOnSixteenBitWindows)
{
    WINDOW* w = createwindowadr(8, 1, 16, mb_default);
    SHAPE* s = newshape(0x7B, 8, 1);
    // 255 is transparent as it stands, while 50 becomes 255 only after translation, so the two
    // calls below skip different pixels. 3 translates to 0, which is still drawn, and 254 is an
    // ordinary colour here.
    uint8_t px[8] = {0, 1, 50, 255, 254, 7, 3, 100};
    std::memcpy(shapepixels(s), px, 8);
    window(w);
    // No alpha test is needed, since index 255, the one entry with alpha 0, is skipped by the
    // checks. A colour packing to 0 becomes 1 as in other masked conversions.
    auto pack = [](uint32_t argb) {
        uint32_t v = ((argb >> 19) & 31) << 11 | ((argb >> 10) & 63) << 5 | ((argb >> 3) & 31);
        return v ? v : 1u;
    };
    for (int i = 0; i < 8; i++)
        refset(windowrow(w, 0), 16, i, 0xABCD);
    tmaskfxya(s, 0, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(refget(windowrow(w, 0), 16, i), px[i] == 255 ? 0xABCDu : pack(currentpalette[px[i]])) << i;
    for (int i = 0; i < 8; i++)
        refset(windowrow(w, 0), 16, i, 0xABCD);
    tmaskxfxya(s, 0, 0);
    for (int i = 0; i < 8; i++) {
        uint32_t t = colourx[px[i]];
        EXPECT_EQ(refget(windowrow(w, 0), 16, i), t == 255 ? 0xABCDu : pack(currentpalette[t])) << i;
    }
    purgememadr(s);
    removewindow(w);
}

TEST_F(Blit, BlendAtEveryDepth)
{
    // Premultiplied ARGB source pixels: skipped, blended and replacing.
    const uint32_t src[6] = {0x00FFFFFFu, 0x08101010u, 0x80402010u, 0xC0806040u, 0xF0FF8000u, 0xFF00FF00u};
    for (int bpp : {4, 8, 15, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(bpp) + " bits");
        WINDOW* w = createwindowadr(6, 1, bpp, mb_default);
        SHAPE* s = newshape(0x7D, 6, 1);
        for (int i = 0; i < 6; i++)
            refset(shapepixels(s), 32, i, src[i]);
        window(w);
        for (int i = 0; i < 6; i++)
            refset(windowrow(w, 0), bpp, i, refvalue(bpp, i, 0, 77) | (bpp == 32 && i == 3 ? 0 : 0));
        if (bpp == 32)
            refset(windowrow(w, 0), 32, 2, 0x00123456); // destination alpha 0: copied
        std::vector<uint8_t> want = windowbytes(w);
        // At 4 bits the loop does not run, so the blit is expected to leave the window unchanged.
        for (int i = 0; i < 6 && bpp != 4; i++) {
            uint32_t v = src[i], a = v >> 24, k = 255 - a;
            uint32_t d = refget(want.data(), bpp, i);
            // The source is already multiplied by its alpha, so only the destination is scaled.
            // Source 64 with alpha 128 over 200 gives 64 + 200 * 127 / 256 = 163. The cap matters
            // for 0xF0FF8000, whose red of 255 exceeds its alpha: over 200 the sum would be 266.
            auto mix = [&](uint32_t sc, uint32_t dc) { return std::min(255u, sc + dc * k / 256); };
            uint32_t sr = (v >> 16) & 0xFF, sg = (v >> 8) & 0xFF, sb = v & 0xFF;
            uint32_t out = d;
            if (bpp == 15 || bpp == 16) {
                bool six = bpp == 16;
                if (v < 0x10000000u)
                    continue;
                uint32_t r, g, b;
                if (v >= 0xF0000000u) {
                    r = sr, g = sg, b = sb;
                } else {
                    // Destination components are widened by shifting alone, with zero low bits, so
                    // a full 5-bit red of 31 counts as 248, not 255.
                    uint32_t dr = six ? ((d >> 11) & 31) << 3 : ((d >> 10) & 31) << 3;
                    uint32_t dg = six ? ((d >> 5) & 63) << 2 : ((d >> 5) & 31) << 3;
                    uint32_t db = (d & 31) << 3;
                    r = mix(sr, dr), g = mix(sg, dg), b = mix(sb, db);
                }
                out = six ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
            } else if (a == 0) {
                continue;
            } else if (bpp == 24) {
                out = mix(sr, (d >> 16) & 0xFF) << 16 | mix(sg, (d >> 8) & 0xFF) << 8 | mix(sb, d & 0xFF);
            } else if (bpp == 32) {
                uint32_t da = d >> 24;
                // Alphas combine through their complements: 128 over 128 gives 255 - 127 * 127 /
                // 256 = 192. Over a destination alpha of 0 the source is copied whole, without
                // mixing in the hidden colour.
                out = da == 0 ? v
                              : (255 - (255 - a) * (255 - da) / 256) << 24 | mix(sr, (d >> 16) & 0xFF) << 16 |
                        mix(sg, (d >> 8) & 0xFF) << 8 | mix(sb, d & 0xFF);
            } else {
                // An 8-bit destination is an index, so its palette colour is what gets mixed, and
                // getcolour turns the result back into an index.
                uint32_t c = currentpalette[d];
                out = getcolour(0xFF000000u | mix(sr, (c >> 16) & 0xFF) << 16 | mix(sg, (c >> 8) & 0xFF) << 8 |
                                mix(sb, c & 0xFF));
            }
            refset(want.data(), bpp, i, out);
        }
        movclutfxya(s, 0, 0);
        EXPECT_EQ(windowbytes(w), want);
        purgememadr(s);
        removewindow(w);
    }
}

TEST_F(Blit, ColourTranslationTables)
{
    uint8_t t[256], back[256];
    for (int i = 0; i < 256; i++)
        t[i] = uint8_t(255 - i);
    mcgatranslation(t);
    getmcgatranslation(back);
    EXPECT_EQ(std::memcmp(t, back, 256), 0);
    uint8_t part[3] = {1, 2, 3};
    // Entries 254 and 255 take 1 and 2, and the third value is dropped. Entry 253 keeps 255 - 253
    // = 2 from the table set before.
    setcolourtranslationrange(254, 3, part); // cut at the end of the table
    EXPECT_EQ(colourx[254], 1);
    EXPECT_EQ(colourx[255], 2);
    EXPECT_EQ(colourx[253], 2);
}

// The 8-bit transparent row mover works sixteen pixels at a time: every
// length and misalignment gives the pixel-by-pixel result.
TEST(BlitRows, TransparentEightBitRowsMatchPixelByPixel)
{
    // The largest run, offset 3 and length 70, reads up to byte 72 and writes up to byte 75, so
    // 100 bytes leave a margin behind each run.
    std::vector<uint8_t> src(100), dst(100);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = i % 3 == 0 ? 0xFF : uint8_t(i * 37 + 1);
        dst[i] = uint8_t(i * 11 + 5);
    }
    for (int32_t off = 0; off < 4; off++)
        for (int32_t n = 0; n <= 70; n++) {
            // The whole destination is compared, so a write before the run or past its end fails
            // as well as a wrong pixel inside it. The extra 3 keeps the two pointers at different
            // alignments.
            std::vector<uint8_t> want = dst, got = dst;
            for (int32_t i = 0; i < n; i++)
                if (src[size_t(off + i)] != 0xFF)
                    want[size_t(off + 3 + i)] = src[size_t(off + i)];
            tmaskmove8(src.data() + off, got.data() + off + 3, n);
            ASSERT_EQ(got, want) << "offset " << off << " length " << n;
        }
}

} // namespace

} // namespace kova
