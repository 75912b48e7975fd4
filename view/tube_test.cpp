// Limb sprites: names, the group search, the limb parameters, the corners a
// limb's sprite gets on the screen and the limbs that are not drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/gfx/gfxtest.h"
#include "lib/gfx/project.h"
#include "view/tube.h"
#include "view/view.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

struct SPRITE {
    std::vector<int32_t> points;
    SHAPE* texture;
};
std::vector<SPRITE> sprites;

void recordfill(int32_t, const PCMATERIAL* m, int32_t count, const int32_t* screen, const int32_t*)
{
    sprites.push_back({std::vector<int32_t>(screen, screen + 2 * count), m->texture});
}

// A bank of upright sprites (w x h, anchors at the centre column, rows 2
// and h - 3) for the given tilts, rolls 0, 90, 180, 270 each, listed out of
// order on purpose.
std::vector<SHAPEDESC> bank(const std::vector<int>& tilts, int w = 8, int h = 40)
{
    std::vector<SHAPEDESC> out;
    for (int roll : {270, 0, 180, 90})
        for (int t : tilts) {
            char name[5];
            std::snprintf(name, sizeof name, "%02x%02x", roll / 2, t);
            SHAPEDESC d = shape_indexed(name, w + t / 45, h, std::vector<uint8_t>(size_t((w + t / 45) * h), 7));
            d.cx = (w + t / 45) / 2;
            d.hashotspots = true;
            d.hotspots[0] = d.hotspots[2] = d.cx;
            d.hotspots[1] = 2;
            d.hotspots[3] = h - 3;
            out.push_back(d);
        }
    return out;
}

class Tube : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        VIEW_setwindow(640, 480);
        R3D_alloc(700, 200, 100);
        R3D_filler = recordfill;
        sprites.clear();
    }
    void TearDown() override
    {
        TUBE_freeset(&set);
        R3D_filler = R3D_fill;
        R3D_free();
    }
    void build(const std::vector<SHAPEDESC>& shapes)
    {
        file = shapefile_build(shapes);
        block = toblock(file);
        std::string why;
        ASSERT_EQ(TUBE_buildset(reinterpret_cast<SHAPEFILE*>(block), &set, &why), 1) << why;
    }
    // A limb with view points a, b (and its screen points), D straight down.
    int32_t draw(TUBELIMB& limb, OTPOINT pa, OTPOINT pb)
    {
        a = pa, b = pb;
        VECTOR va = {a.x, a.y, a.z}, vb = {b.x, b.y, b.z};
        VECTOR2D s;
        projectp(&va, &s);
        sa = {s.x, s.y};
        projectp(&vb, &s);
        sb = {s.x, s.y};
        d = {0, -100, 0};
        limb.screena = &sa, limb.screenb = &sb, limb.viewa = &a, limb.viewb = &b, limb.direction = &d;
        R3D_beginlist();
        int32_t r = TUBE_draw(&limb);
        R3D_drawlist();
        return r;
    }
    OCOORD sa = {}, sb = {};
    OTPOINT a = {}, b = {};
    VECTOR d = {};
    // The tilt group a drawn texture belongs to, or -1.
    int32_t groupof(const TUBELIMB& limb, SHAPE* texture)
    {
        for (int32_t g = 0; g < limb.groups; g++)
            for (int32_t k = 0; k < limb.sizes[g]; k++)
                if (limb.first[g][k].shape == texture)
                    return g;
        return -1;
    }
    std::vector<uint8_t> file;
    uint8_t* block = nullptr;
    TUBESET set = {};
};

TEST_F(Tube, NamesAreFourHexDigitsInEitherCase)
{
    int32_t roll = 0, tilt = 0;
    EXPECT_EQ(TUBE_parsename("5aB4", &roll, &tilt), 1);
    EXPECT_EQ(roll, 0x5A * 2);
    EXPECT_EQ(tilt, 0xB4);
    EXPECT_EQ(TUBE_parsename("5aG4", &roll, &tilt), 0);
    EXPECT_EQ(TUBE_hexdigit('f'), 15);
    EXPECT_EQ(TUBE_hexdigit('/'), -1);
}

TEST_F(Tube, SetsGroupByDescendingTiltAndAscendingRoll)
{
    build(bank({45, 180, 90}));
    ASSERT_EQ(set.groups, 3);
    EXPECT_EQ(set.keys[0], 180);
    EXPECT_EQ(set.keys[1], 90);
    EXPECT_EQ(set.keys[2], 45);
    char name[5] = {};
    int32_t roll, tilt, last = -1;
    for (int i = 0; i < 4; i++) {
        SHAPE* s = set.sprites[4 + i].shape;
        for (int32_t n = 0; n < 12; n++)
            if (shapepointer(reinterpret_cast<SHAPEFILE*>(block), n) == s)
                shapename(reinterpret_cast<SHAPEFILE*>(block), n, name);
        TUBE_parsename(name, &roll, &tilt);
        EXPECT_EQ(tilt, 90);
        EXPECT_GT(roll, last);
        last = roll;
    }
    // The widest sprite (tilt 180: 12 px) gives 1.0; anchors 35 px apart.
    EXPECT_EQ(set.sprites[0].width, 65536);
    EXPECT_EQ(set.sprites[8].width, 9 * 65536 / 12);
    EXPECT_EQ(set.sprites[0].anchor, 35 * 65536);
    EXPECT_EQ(set.sprites[0].belowy1, 3);
    EXPECT_EQ(set.sprites[0].centre, 6 * 65536 / 12);
}

TEST_F(Tube, BanksThatCannotServeAreRefusedWithAReason)
{
    struct CASE {
        std::vector<SHAPEDESC> shapes;
        const char* reason;
    };
    std::vector<SHAPEDESC> unnamed = bank({90}), unanchored = bank({90}), wide, many = bank({90});
    unnamed[1].name = "limb";
    unanchored[2].hashotspots = false;
    for (int t = 0; t < 16; t++)
        wide.push_back(bank({t * 10})[0]);
    for (int k = 0; k < 101; k++) {
        char n[5];
        std::snprintf(n, sizeof n, "%02X5A", k);
        many.push_back(many[0]);
        many.back().name = n;
    }
    for (const CASE& c : std::vector<CASE>{{unnamed, "hex name"}, {unanchored, "anchors"}, {wide, "15 tilt"},
                                           {many, "100 sprites"}, {{}, "no 8-bit"}}) {
        std::vector<uint8_t> f = shapefile_build(c.shapes);
        std::string why;
        TUBESET s = {};
        EXPECT_EQ(TUBE_buildset(reinterpret_cast<SHAPEFILE*>(toblock(f)), &s, &why), 0) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(s.sprites, nullptr);
    }
    // A directory entry pointing past the file, as one flipped bit on the disc gives.
    std::vector<uint8_t> f = shapefile_build(bank({90}));
    uint32_t past = uint32_t(f.size() + 64);
    std::memcpy(f.data() + 16 + 8 * 1 + 4, &past, 4);
    std::string why;
    TUBESET s = {};
    EXPECT_EQ(TUBE_buildset(reinterpret_cast<SHAPEFILE*>(toblock(f)), &s, &why), 0);
    EXPECT_EQ(why, "shape 1 is damaged");
    EXPECT_EQ(s.sprites, nullptr);
}

TEST_F(Tube, GroupSearchTakesTheNearestAndOnATieTheLargerTilt)
{
    TUBELIMB limb = {};
    limb.groups = 4;
    int32_t keys[4] = {180, 120, 60, 0};
    std::copy(keys, keys + 4, limb.keys);
    struct CASE {
        int32_t degrees, group, lo, hi;
    } cases[] = {{180, 0, 0, 0}, {150, 0, 1, 0}, {149, 1, 1, 0}, {90, 1, 2, 1}, {60, 2, 2, 2}, {0, 3, 3, 3},
                 {29, 3, 3, 2}, {30, 2, 3, 2}};
    for (const CASE& c : cases) {
        int32_t lo = -9, hi = -9;
        int32_t f = int32_t((int64_t(c.degrees) << 16) / 180) + (c.degrees % 180 ? 1 : 0);
        EXPECT_EQ(TUBE_findgroup(f, &limb, &lo, &hi), c.group) << c.degrees;
        EXPECT_EQ(lo, c.lo) << c.degrees;
        EXPECT_EQ(hi, c.hi) << c.degrees;
    }
    limb.groups = 1;
    int32_t lo, hi;
    EXPECT_EQ(TUBE_findgroup(40000, &limb, &lo, &hi), 0);
}

TEST_F(Tube, LimbParametersScaleTheThickness)
{
    build(bank({90, 0}));
    TUBELIMB limb = {};
    uint8_t table[256];
    for (auto [thick, t] : {std::pair{36, 21}, {28, 16}, {52, 31}}) {
        TUBE_initlimb(&limb, &set, -9830, thick, 1, table);
        EXPECT_EQ(limb.thickness, t);
    }
    EXPECT_EQ(limb.rolloffset, -9830);
    EXPECT_EQ(limb.first[1], set.sprites + 4);
    EXPECT_EQ(limb.material.kind, 4);
    EXPECT_EQ(limb.material.colourtable, table);
}

TEST_F(Tube, AnUprightLimbAcrossTheViewSpansItsJoints)
{
    build(bank({180, 90, 0}));
    TUBELIMB limb = {};
    TUBE_initlimb(&limb, &set, 0, 52, 0, nullptr);
    tubehighdetail = 1;
    ASSERT_EQ(draw(limb, {0, 200, 2000}, {0, -200, 2000}), 1);
    ASSERT_EQ(sprites.size(), 1u);
    const std::vector<int32_t>& p = sprites[0].points;
    // Across the view: the tilt-90 group; top corners above A by y0 scaled,
    // bottom corners below B, both sides of the axis.
    EXPECT_EQ(groupof(limb, sprites[0].texture), 1);
    EXPECT_EQ(limb.material.mapping, 1);
    EXPECT_EQ(p[1], p[3]);
    EXPECT_EQ(p[5], p[7]);
    EXPECT_LT(p[1], sa.y);
    EXPECT_GT(p[5], sb.y);
    EXPECT_NE(p[0], p[2]);
    EXPECT_LT(std::min(p[0], p[2]), sa.x);
    EXPECT_GT(std::max(p[0], p[2]), sa.x);
    // The mirrored limb gets the same quadrilateral, sides swapped.
    std::vector<int32_t> plain = p;
    limb.mirror = 1;
    sprites.clear();
    ASSERT_EQ(draw(limb, {0, 200, 2000}, {0, -200, 2000}), 1);
    EXPECT_EQ(sprites[0].points[0], plain[2]);
    EXPECT_EQ(sprites[0].points[2], plain[0]);
    EXPECT_EQ(sprites[0].points[1], plain[1]);
}

TEST_F(Tube, EndOnShortCoincidentAndNearLimbs)
{
    build(bank({180, 90, 0}));
    TUBELIMB limb = {};
    TUBE_initlimb(&limb, &set, 0, 52, 0, nullptr);
    // End-on: B nearer (theta 180) takes the smallest tilt, B farther
    // (theta 0) the tilt 180; the screen length is 0, so the sprite is
    // extended by its own width at both ends.
    ASSERT_EQ(draw(limb, {0, 0, 2000}, {0, 0, 2400}), 1);
    EXPECT_EQ(groupof(limb, sprites.back().texture), 0);
    ASSERT_EQ(draw(limb, {0, 0, 2400}, {0, 0, 2000}), 1);
    EXPECT_EQ(groupof(limb, sprites.back().texture), 2);
    const std::vector<int32_t>& p = sprites.back().points;
    EXPECT_LT(p[1], sa.y);
    EXPECT_GT(p[5], sb.y);
    // Both ends on one point, or one end at the near clip: nothing drawn.
    EXPECT_EQ(draw(limb, {10, 10, 2000}, {10, 10, 2000}), 0);
    EXPECT_EQ(draw(limb, {0, 0, zclipvalue}, {0, 100, 2000}), 0);
    EXPECT_EQ(sprites.size(), 2u);
}

} // namespace
} // namespace kova
