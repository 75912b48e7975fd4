// The 3-D pipeline: matrices and products against hand values, the marker
// of points behind the eye, the list's drops, its stable depth order and
// the table from material kinds to the library's fillers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/gfx/gfxtest.h"
#include "lib/gfx/project.h"
#include "view/r3d.h"
#include "view/view.h"

namespace kova {
namespace {

// One call to the filler hook, its corners copied as x, y and u, v pairs so that a test can
// compare them after R3D_drawlist returns.
struct DRAWN {
    int32_t filler;
    const PCMATERIAL* material;
    int32_t count;
    std::vector<int32_t> screen, texels;
};
std::vector<DRAWN> drawn;

// Takes the place of R3D_fill behind the R3D_filler pointer, so a test sees the chosen filler and
// no pixel is drawn. It only appends; clear drawn first to see one list alone.
void recordfill(int32_t filler, const PCMATERIAL* m, int32_t count, const int32_t* screen, const int32_t* texels)
{
    drawn.push_back({filler, m, count, std::vector<int32_t>(screen, screen + 2 * count),
                     std::vector<int32_t>(texels, texels + 2 * count)});
}

class R3d : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfxtestinit();
        VIEW_setwindow(640, 480);
        R3D_alloc(700, 200, 100);
        R3D_filler = recordfill;
        drawn.clear();
    }
    void TearDown() override
    {
        R3D_filler = R3D_fill;
        R3D_free();
    }
    // A mesh of polygons over given view points and screen points.
    PCMESH mesh(std::vector<PCPOLY>& polys)
    {
        // The mesh borrows the vector's storage: polys must outlive it and must not grow
        // afterwards, while a change to an element is seen through the mesh.
        PCMESH m = {};
        m.polycount = int32_t(polys.size());
        m.polys = polys.data();
        return m;
    }
    // Texels follow the corner's place in the polygon and not its vertex number: corner 2 gets
    // (12, 22) whatever index[2] is. A recorded texel pair therefore tells which corner it came
    // from.
    PCPOLY poly(PCMATERIAL* m, std::vector<int32_t> index, int32_t type = 0)
    {
        PCPOLY p = {};
        p.type = type;
        p.material = m;
        p.count = int32_t(index.size());
        for (size_t k = 0; k < index.size(); k++) {
            p.index[k] = index[k];
            p.u[k] = int32_t(10 + k);
            p.v[k] = int32_t(20 + k);
        }
        return p;
    }
};

TEST_F(R3d, AngleMatricesAgainstHandValues)
{
    // Angles count 1024 to the full circle, so 256 is a quarter turn. The nine words are 16.16
    // fixed point, with 65536 for 1.
    struct {
        int32_t a, b, c;
        int32_t w[9];
    } cases[] = {
        {0, 0, 0, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536}},
        // A quarter turn of a: y goes to z, z to -y.
        {256, 0, 0, {65536, 0, 0, 0, 0, 65536, 0, -65536, 0}},
        // Half a turn about the vertical (the far goal's placement).
        {0, 512, 0, {-65536, 0, 0, 0, 65536, 0, 0, 0, -65536}},
        // A quarter turn of c.
        {0, 0, 256, {0, 65536, 0, -65536, 0, 0, 0, 0, 65536}},
    };
    for (const auto& c : cases) {
        R3DMATRIX m;
        R3D_anglematrix(&m, c.a, c.b, c.c);
        for (int k = 0; k < 9; k++)
            EXPECT_EQ(m.rotation.m[k], c.w[k]) << c.a << " " << c.b << " " << c.c << " word " << k;
        EXPECT_EQ(m.translation[0] | m.translation[1] | m.translation[2], 0);
    }
    // 1.0 times 1.0 is 2^32 before the shift by 16, so this product has to be formed in more than
    // 32 bits, unlike those of R3D_transform below. The second is 0.5 times -1.0.
    EXPECT_EQ(R3D_mul(65536, 65536), 65536);
    EXPECT_EQ(R3D_mul(32768, -65536), -32768);
}

TEST_F(R3d, ProductsWrapAs32BitArithmeticWithoutOverflow)
{
    R3DMATRIX m;
    R3D_anglematrix(&m, 0, 0, 0);
    // The translation is in whole units and is added after the products are shifted down: 5 moves
    // x by 5.
    VECTOR t = {5, -7, 100};
    R3D_settranslation(&m, &t);
    R3D_setmatrix(&m);
    // 40,000 x 65,536 passes 2^31: the low 32 bits are -1,673,527,296,
    // which shifts to -25,536; the sum of the three products wraps alike.
    OTPOINT in[3] = {{40000, 3, -2}, {-40000, 0, 1}, {1, 2, 3}}, out[3];
    R3D_transform(3, in, out);
    EXPECT_EQ(out[0].x, -25536 + 5);
    EXPECT_EQ(out[0].y, 3 - 7);
    EXPECT_EQ(out[0].z, -2 + 100);
    EXPECT_EQ(out[1].x, 25536 + 5);
    EXPECT_EQ(out[2].x, 6);
    EXPECT_EQ(out[2].z, 103);
    R3D_settranslation(&m, nullptr);
    EXPECT_EQ(m.translation[2], 0);
}

TEST_F(R3d, PointsAtOrBehindTheEyeGetTheMarker)
{
    R3DMATRIX m;
    R3D_anglematrix(&m, 0, 0, 0);
    // With no turn and no translation the view points equal the input, so the depths 0, -5 and 200
    // alone decide which points get the marker.
    R3D_setmatrix(&m);
    OTPOINT in[3] = {{10, 10, 0}, {10, 10, -5}, {100, 0, 200}}, view[3];
    OCOORD s[3], f[3];
    R3D_project(3, in, s, view);
    EXPECT_EQ(s[0].x, R3D_BEHIND);
    EXPECT_EQ(s[0].y, R3D_BEHIND);
    EXPECT_EQ(s[1].x, R3D_BEHIND);
    EXPECT_EQ(uint32_t(R3D_BEHIND), 0x80000000u);
    EXPECT_EQ(s[2].x, 100 * xscale / 200 + centerx);
    EXPECT_EQ(s[2].y, centery);
    R3D_projectfixed(3, in, f, view);
    EXPECT_EQ(f[0].x, R3D_BEHIND);
    EXPECT_EQ(f[2].x >> 16, s[2].x);
    OTPOINT near = {0, 0, 0};
    R3D_projectlist(1, &near, f);
    EXPECT_EQ(f[0].y, R3D_BEHIND);
}

TEST_F(R3d, ListDropsWhatCannotBeDrawn)
{
    PCMATERIAL flat = {};
    OTPOINT view[8] = {{0, 0, 500}, {0, 0, 500}, {0, 0, 500}, {0, 0, 0}, {0, 0, -3}, {0, 0, 500}, {0, 0, 500},
                       {0, 0, 500}};
    // Vertex 4 is behind the eye but has an ordinary screen point, so only its view depth can drop
    // it. Vertices 5 to 7 all lie past x 639 and miss the 640-wide window together.
    OCOORD screen[8] = {{100, 100}, {100, 200}, {200, 200}, {R3D_BEHIND, R3D_BEHIND}, {150, 150},
                        {700, 10},  {800, 10},  {750, 90}};
    // Facing shows as the sign of the turn on the screen. The cross product of the first two edges
    // is 10,000 for {2, 1, 0}, -10,000 for {0, 1, 2} and 0 for {0, 0, 2}; with culling on, only
    // the positive one stays.
    struct {
        const char* what;
        std::vector<int32_t> index;
        int32_t cull;
        bool kept;
    } cases[] = {
        {"front face", {2, 1, 0}, 1, true},
        {"back face", {0, 1, 2}, 1, false},
        {"back face without culling", {0, 1, 2}, 0, true},
        {"degenerate triangle", {0, 0, 2}, 1, false},
        // The mend: a vertex exactly at the eye's depth has no screen point.
        {"vertex at view z 0", {0, 1, 3}, 0, false},
        {"vertex behind the eye", {0, 4, 2}, 0, false},
        {"right of the window", {5, 6, 7}, 0, false},
    };
    for (const auto& c : cases) {
        R3D_beginlist();
        std::vector<PCPOLY> polys = {poly(&flat, c.index)};
        PCMESH m = mesh(polys);
        R3D_addpolygon(&m, view, screen, c.cull);
        EXPECT_EQ(r3dlist.entries, c.kept ? 1 : 0) << c.what;
    }
}

TEST_F(R3d, EqualAndClampedDepthsKeepTheirOrder)
{
    PCMATERIAL m[5] = {};
    OCOORD quad[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    // 70000 and 80000 are both clamped to 65535 and so tie with sprite 3. Sorted by true depth,
    // sprite 2 would come before sprite 0; the tie keeps 0, 2, 3, followed by the two at 300 as 1,
    // 4.
    const int32_t depths[5] = {70000, 300, 80000, 65535, 300};
    R3D_beginlist();
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(R3D_addsprite(&m[i], quad, depths[i], 0), 1);
    R3D_drawlist();
    ASSERT_EQ(drawn.size(), 5u);
    // Far first; the three at 65,535 (two of them clamped) as added.
    const PCMATERIAL* order[5] = {&m[0], &m[2], &m[3], &m[1], &m[4]};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(drawn[size_t(i)].material, order[i]) << i;
}

TEST_F(R3d, SpritesMirrorTheirCornersAndAFullListRefuses)
{
    PCMATERIAL m = {};
    OCOORD c[4] = {{10, 20}, {30, 20}, {30, 60}, {10, 60}};
    R3D_beginlist();
    // The last argument mirrors the sprite: corners come out in the order 1, 0, 3, 2, which swaps
    // left and right and leaves top and bottom.
    R3D_addsprite(&m, c, 100, 1);
    R3D_drawlist();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].screen, (std::vector<int32_t>{30, 20, 10, 20, 10, 60, 30, 60}));
    OCOORD off[4] = {{-50, 20}, {-10, 20}, {-10, 60}, {-50, 60}};
    EXPECT_EQ(R3D_addsprite(&m, off, 100, 0), 0);
    R3D_beginlist();
    for (int i = 0; i < 200; i++)
        R3D_addsprite(&m, c, 100, 0);
    // The flag is up as soon as the 200th entry is in, before anything has been turned away; the
    // refused one then leaves the count alone.
    EXPECT_EQ(r3dlist.full, 1);
    EXPECT_EQ(R3D_addsprite(&m, c, 100, 0), 0);
    EXPECT_EQ(r3dlist.entries, 200);
}

TEST_F(R3d, KindsGoToTheirFillers)
{
    SHAPE* texture = newshape(SHAPE_8, 8, 8);
    OTPOINT view[4] = {{0, 0, 500}, {0, 0, 500}, {0, 0, 500}, {0, 0, 500}};
    OCOORD screen[4] = {{100, 100}, {100, 200}, {200, 200}, {200, 100}};
    // For kinds 1 to 4, a four-cornered polygon with mapping 0 is split into two triangles when
    // its type is 1 and goes whole to one filler when it is 0. Kinds 0 and 5 take a four-cornered
    // polygon in one piece with type 1 too.
    struct {
        int32_t kind, count, mapping, type;
        std::vector<int32_t> fillers;
    } cases[] = {
        {0, 4, 0, 1, {R3DF_FILLQUAD}},
        {0, 3, 0, 0, {R3DF_FILLPOLYRECT}},
        {1, 4, 0, 1, {R3DF_MAPTRIMOVF, R3DF_MAPTRIMOVF}},
        {1, 4, 0, 0, {R3DF_MAPQUADMOVF}},
        {1, 4, 1, 0, {R3DF_LINMAP0}},
        {1, 4, 2, 0, {R3DF_TEXTURESHAPE3}},
        {1, 3, 0, 1, {R3DF_MAPTRIMOVF}},
        {2, 4, 0, 1, {R3DF_MAPTRITMASKF, R3DF_MAPTRITMASKF}},
        {2, 4, 0, 0, {R3DF_MAPQUADTMASKF}},
        {2, 4, 1, 0, {R3DF_LINMAP1}},
        {2, 4, 3, 0, {R3DF_TEXTURESHAPE4}},
        {2, 3, 0, 0, {R3DF_MAPTRITMASKF}},
        {3, 4, 0, 1, {R3DF_MAPTRIMOVXF, R3DF_MAPTRIMOVXF}},
        {3, 4, 0, 0, {R3DF_MAPQUADTMASKXF}},
        {3, 4, 1, 0, {R3DF_LINMAP4}},
        {3, 4, 2, 0, {R3DF_TEXTURESHAPE2}},
        {3, 3, 0, 1, {R3DF_MAPTRIMOVXF}},
        {4, 4, 0, 1, {R3DF_MAPTRITMASKXF, R3DF_MAPTRITMASKXF}},
        {4, 4, 0, 0, {R3DF_MAPQUADTMASKXF}},
        {4, 4, 1, 0, {R3DF_LINMAP5}},
        {4, 4, 2, 0, {R3DF_TEXTURESHAPE}},
        {4, 3, 0, 1, {R3DF_MAPTRITMASKXF}},
        {5, 4, 0, 1, {R3DF_MAPQUADLUTF}},
        {5, 4, 1, 0, {R3DF_MAPQUADLUTF}},
        {5, 3, 0, 0, {}}, // a see-through triangle is not drawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.count) + " " + std::to_string(c.mapping) + " " +
                     std::to_string(c.type));
        PCMATERIAL m = {};
        m.kind = c.kind;
        m.mapping = c.mapping;
        m.texture = texture;
        std::vector<int32_t> index = c.count == 4 ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{0, 1, 2};
        std::vector<PCPOLY> polys = {poly(&m, index, c.type)};
        // The new variable hides the fixture's method of the same name even inside its own
        // initializer, hence this->.
        PCMESH mesh = this->mesh(polys);
        drawn.clear();
        R3D_beginlist();
        R3D_addpolygon(&mesh, view, screen, 0);
        R3D_drawlist();
        std::vector<int32_t> got;
        for (const DRAWN& d : drawn)
            got.push_back(d.filler);
        EXPECT_EQ(got, c.fillers);
        if (c.fillers.size() == 2) {
            // Triangles (0, 1, 2) and (2, 3, 0), each from its own texels.
            EXPECT_EQ(drawn[1].screen, (std::vector<int32_t>{200, 200, 200, 100, 100, 100}));
            EXPECT_EQ(drawn[1].texels, (std::vector<int32_t>{12, 22, 13, 23, 10, 20}));
        }
    }
}

TEST_F(R3d, AnObjectNumberingPastThePointBuffersIsRefused)
{
    R3D_free();
    R3D_alloc(3, 10, 0);
    int32_t vertices[12] = {0, 0, 500, 100, 0, 500, 100, 100, 500, 0, 100, 500};
    PCMATERIAL m = {};
    std::vector<PCPOLY> polys = {poly(&m, {0, 1, 2})};
    PCMESH mesh = this->mesh(polys);
    mesh.vertices = vertices;
    mesh.vertexcount = 3;
    PCOBHEADER h = {};
    h.meshcount = 1;
    h.firstmesh = &mesh;
    R3DMATRIX base;
    R3D_anglematrix(&base, 0, 0, 0);
    R3D_setmatrix(&base);
    R3D_beginlist();
    EXPECT_EQ(R3D_addobject(&h, &base, 0), 1);
    EXPECT_EQ(r3dlist.entries, 1);
    mesh.vertexcount = 4; // four vertices, three points
    EXPECT_EQ(R3D_addobject(&h, &base, 0), 0);
    mesh.vertexcount = 3;
    // Vertices run 0 to 2. Let through, number 3 would read a point that was never worked out for
    // this mesh.
    polys[0].index[2] = 3; // a vertex number past the mesh
    EXPECT_EQ(R3D_addobject(&h, &base, 0), 0);
    EXPECT_EQ(r3dlist.entries, 1);
}

// A rigid object wholly beyond an edge of the window, or behind the eye,
// is passed over without its points worked out: what it adds is what its
// points, each worked out and put to the list, add. Seeded meshes about the
// window's edges and the eye, under turned and moved matrices.
TEST_F(R3d, ARigidObjectAddsWhatItsPointsAddWhereverItLies)
{
    std::mt19937 gen(29);
    auto pick = [&gen](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(gen); };
    PCMATERIAL m = {};
    int32_t passed = 0, added = 0;
    for (int n = 0; n < 4000; n++) {
        R3DMATRIX base;
        std::vector<int32_t> vertices;
        if (n % 2) {
            R3D_anglematrix(&base, pick(0, 1023), pick(0, 1023), pick(0, 1023));
            const VECTOR at = {pick(-3000, 3000), pick(-3000, 3000), pick(-3000, 6000)};
            R3D_settranslation(&base, &at);
            // Points about a centre, from one spot to spread wide.
            const int32_t spread = 1 << pick(0, 13), cx = pick(-6000, 6000), cy = pick(-6000, 6000),
                          cz = pick(-6000, 6000);
            // Each point is three words drawn about cx, cy and cz. The spread is a power of two
            // from 1 to 8192, which gives both tiny objects that can lie wholly on one side and
            // wide ones that can cross several edges.
            for (int k = 0; k < 10; k++)
                for (int32_t c : {cx, cy, cz})
                    vertices.push_back(c + pick(-spread, spread));
        } else {
            // Square to the eye, every point a unit or so either side of one
            // edge, some close to the eye where a unit is many pixels.
            R3D_anglematrix(&base, 0, 0, 0);
            const VIEWPORT& v = VIEW_viewport;
            // Edges 0 and 1 are left and right, 2 and 3 top and bottom. The nested pick favours
            // small depths while still reaching 4097.
            const int edge = pick(0, 3), depth = 1 + pick(0, 1 << pick(0, 12));
            for (int k = 0; k < 10; k++) {
                const int32_t z = depth + pick(0, 2);
                const int32_t x = pick(-20000, 20000), y = pick(-20000, 20000);
                // The projection solved for x: screen = x * xscale / z + centerx gives x = (screen
                // - centerx) * z / xscale. Both nearx and neary are worked out, but only the one
                // for the chosen edge is used.
                const int32_t nearx = int32_t(int64_t((edge ? v.clipright : v.clipleft) - centerx) * z / xscale);
                const int32_t neary = int32_t(int64_t((edge == 2 ? v.cliptop : v.clipbottom) - centery) * z / yscale);
                // The offset runs -3 to 1 for edges 0 and 3 and -1 to 3 for 1 and 2. Leaning to
                // one side makes it likelier that all ten points fall on the same side of the
                // edge.
                const int32_t j = pick(-3, 1) * (edge == 0 || edge == 3 ? 1 : -1);
                vertices.insert(vertices.end(), {edge < 2 ? nearx + j : x, edge < 2 ? y : neary + j, z});
            }
        }
        std::vector<PCPOLY> polys;
        for (int k = 0; k < 8; k++)
            polys.push_back(k % 2 ? poly(&m, {pick(0, 9), pick(0, 9), pick(0, 9)})
                                  : poly(&m, {pick(0, 9), pick(0, 9), pick(0, 9), pick(0, 9)}));
        PCMESH mesh = this->mesh(polys);
        mesh.vertices = vertices.data();
        mesh.vertexcount = 10;
        PCOBHEADER h = {};
        h.meshcount = 1;
        h.firstmesh = &mesh;

        R3D_setmatrix(&base);
        R3D_beginlist();
        // The reference result, with every point worked out. R3D_addobject works in the same
        // shared buffers, so the list is copied below before the second pass overwrites it.
        R3D_project(10, reinterpret_cast<const OTPOINT*>(vertices.data()), r3dscreenpoints, r3dviewpoints);
        R3D_addpolygon(&mesh, r3dviewpoints, r3dscreenpoints, 0);
        const int32_t want = r3dlist.entries;
        std::vector<POLYINFO> wantpolys(r3dpolys, r3dpolys + want);
        std::vector<PSORTV> wantkeys(r3dkeys, r3dkeys + want);

        R3D_beginlist();
        // R3D_BEHIND + 1 differs from the marker itself, so an object behind the eye that was
        // worked out after all still shows as written to.
        for (int k = 0; k < 10; k++)
            r3dscreenpoints[k] = {R3D_BEHIND + 1, 7};
        // Passing an object over counts as success: the call returns 1 even if nothing is added.
        ASSERT_EQ(R3D_addobject(&h, &base, 0), 1);
        ASSERT_EQ(r3dlist.entries, want) << n;
        for (int32_t i = 0; i < want; i++) {
            ASSERT_EQ(std::vector<int32_t>(r3dpolys[i].points, r3dpolys[i].points + 8),
                      std::vector<int32_t>(wantpolys[size_t(i)].points, wantpolys[size_t(i)].points + 8))
                << n;
            ASSERT_EQ(r3dkeys[i], wantkeys[size_t(i)]) << n;
        }
        // Point 0 is projected whenever the object's points are, so its untouched preset value
        // tells that the object was skipped.
        const bool untouched = r3dscreenpoints[0].x == R3D_BEHIND + 1 && r3dscreenpoints[0].y == 7;
        passed += untouched;
        added += want > 0;
    }
    // Both kinds came up often enough to tell.
    EXPECT_GT(passed, 400);
    EXPECT_GT(added, 400);
}

} // namespace
} // namespace kova
