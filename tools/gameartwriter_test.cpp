// The match art through the game's own readers: every archive's entries
// found by the big-file reader, every shape file sound, every model compiled,
// the packed files unpacked whole; and a few scenes drawn from the compiled
// objects and textures (written as PNGs beside the tests) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/gfx/gfxtest.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/unpack.h"
#include "view/pcob.h"
#include "tools/gameartwriter.h"

namespace kova {
namespace {

class GameArt : public ::testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each TEST_F and calls this first, so every test starts
    // from its own gfxtestinit and none may count on state left by another.
    void SetUp() override { gfxtestinit(); }
};

// The readers take signed 32-bit lengths, so a buffer passed through here has to stay below 2 GB.
int32_t size32(const BYTES& b) { return int32_t(b.size()); }

TEST_F(GameArt, ArchivesReadBackThroughTheGamesReaders)
{
    std::vector<std::string> names = {"main.big", "pause.big", "player.big", "plyr.big", "plyrsm.big", "trophy.big"};
    // Pairs each venue with the context of the same number: stad0c0, stad1c1, stad2c2 and stad3c3.
    for (int v = 0; v < 4; v++)
        names.push_back("stad" + std::to_string(v) + "c" + std::to_string(v) + ".viv");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<BIGENTRY> entries = GAMEART_archive(name);
        BYTES big = BIG_write(entries, 2);
        uint8_t* block = toblock(big);
        for (const BIGENTRY& e : entries) {
            SCOPED_TRACE(e.name);
            // The lookup also leaves the entry's length in biglen, so biglen has to be read before
            // another lookup is made.
            uint8_t* p = locatebig(block, size32(big), e.name.c_str());
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(biglen, size32(e.data));
            EXPECT_EQ(std::memcmp(p, e.data.data(), e.data.size()), 0);
            if (e.name.ends_with(".fsh")) {
                EXPECT_EQ(checkshapefile(reinterpret_cast<SHAPEFILE*>(p), biglen), 1);
            }
            if (e.name.ends_with(".pc")) {
                PCOBHEADER* h = nullptr;
                PCMATERIAL* m = nullptr;
                int32_t count = 0;
                // The null banks mean that no textures are supplied, so this checks only that the
                // model compiles to at least one polygon. The compile helper further down passes
                // real banks.
                PCOB_compile(p, biglen, nullptr, nullptr, &h, &m, &count, 0);
                EXPECT_GT(h->polytotal, 0);
                PCOB_free(h);
            }
        }
        // Purged only after the last entry, since p points into this block for every check in the
        // loop.
        purgememadr(block);
    }
    // Stadium banks keep a palette on their second shape; every limb sprite
    // carries its two anchor points.
    BYTES stadium = shapefile_build(GAMEART_stadiumtextures(0, 0));
    auto* bank = reinterpret_cast<SHAPEFILE*>(toblock(stadium));
    EXPECT_NE(getshapeclut(shapepointer(bank, 1)), nullptr);
    for (const char* name : {"scr1", "scr2", "ruf2", "ruf3", "entr", "net0", "crwd"})
        EXPECT_NE(locateshapez(bank, name), nullptr) << name;
    // The score box (79 by 80): the team rows' shape on top, the period and
    // clock shape at y 52 filling the box to its bottom.
    BYTES clock = shapefile_build(GAMEART_bank("clock.fsh"));
    auto* cbank = reinterpret_cast<SHAPEFILE*>(toblock(clock));
    // Heights are in rows: the lower shape has 80 - 52 = 28, and the upper one's 50 rows end two
    // short of y 52.
    const struct {
        const char* name;
        int32_t width, height;
    } boxes[] = {{"0000", 79, 50}, {"0001", 79, 80 - 52}};
    for (const auto& b : boxes) {
        SHAPE* shape = locateshapez(cbank, b.name);
        ASSERT_NE(shape, nullptr) << b.name;
        EXPECT_EQ(shapewidth(shape), b.width) << b.name;
        EXPECT_EQ(shapeheight(shape), b.height) << b.name;
    }
    BYTES limbs = shapefile_build(GAMEART_bank("lleg.fsh"));
    auto* lbank = reinterpret_cast<SHAPEFILE*>(toblock(limbs));
    EXPECT_EQ(shapecount(lbank), 40);
    EXPECT_NE(getshapehotspots(shapepointer(lbank, 0)), nullptr);
}

TEST_F(GameArt, PackedFilesUnpackWhole)
{
    std::vector<std::pair<std::string, BYTES>> files = GAMEART_files();
    // The terms add up to 69. The last four follow the header's ranges: 12 turfs (4 seasons by 3
    // patterns), 2 floors, 20 jersey styles and 12 keeper kits. Adding a style, kit or pattern
    // means changing its term here.
    EXPECT_EQ(files.size(), 6u + 16u + 1u + 12u + 2u + 20u + 12u);
    for (const auto& [path, packed] : files) {
        SCOPED_TRACE(path);
        int32_t size = unpacksize(packed.data(), size32(packed));
        // This has to be an ASSERT: the size is cast to size_t for the buffer below, where a
        // negative value would become an enormous allocation.
        ASSERT_GT(size, 0);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        EXPECT_EQ(unpack(packed.data(), size32(packed), out.data(), size), size);
        if (path.find("turfs") != std::string::npos) {
            auto* turf = reinterpret_cast<SHAPEFILE*>(toblock(out));
            ASSERT_EQ(shapecount(turf), 2);
            // Outdoor turf only uses colours 1-28.
            SHAPE* s = shapepointer(turf, 0);
            // The scan below reads 64 * 64 bytes as one run, so a different width has to stop the
            // test first.
            ASSERT_EQ(shapewidth(s), 64);
            const uint8_t* px = shapepixels(s);
            EXPECT_TRUE(std::all_of(px, px + 64 * 64, [](uint8_t c) { return c >= 1 && c <= 28; }));
            purgememadr(turf);
        }
    }
}

TEST_F(GameArt, VenueModelsStayInTheTransformsRange)
{
    // The match multiplies world units (four to the model unit) by 16.16
    // rotations in 32 bits: every vertex within 7,800 units of the spot.
    for (int venue = 0; venue < 4; venue++) {
        // Only the lights, scenery and stands take a venue. The goal, trophy and walls are the
        // same calls on each pass and come along so that one loop covers all the models.
        std::vector<PCMODELDESC> models = {GAMEART_lights(venue), GAMEART_outside(venue), GAMEART_goal(),
                                           GAMEART_trophy()};
        for (int side = 0; side < 4; side++) {
            models.push_back(GAMEART_stand(venue, side));
            models.push_back(GAMEART_wall(side));
        }
        for (const PCMODELDESC& m : models)
            for (const PCNODEDESC& n : m.nodes)
                for (const auto& v : n.vertices) {
                    // Vertices are 16.16 fixed point in model units. At the limit, 7,800 * 4 =
                    // 31,200 world units, and 31,200 * 65,536 = 2,044,723,200, just under the
                    // 32-bit maximum of 2,147,483,647. The straight-line distance is tested, not
                    // each axis, because a rotation can turn the whole length onto one axis. The
                    // extra 0.5 allows for rounding.
                    double x = v[0] / 65536.0, y = v[1] / 65536.0, z = v[2] / 65536.0;
                    ASSERT_LE(std::sqrt(x * x + y * y + z * z), 7800.5) << venue << " " << n.name;
                }
    }
}

TEST_F(GameArt, ModelsRoundTripThroughTheCompiler)
{
    PCMODELDESC goal = GAMEART_goal();
    BYTES raw = PCWRITER_build(goal);
    PCOBHEADER* h = nullptr;
    PCMATERIAL* m = nullptr;
    int32_t count = 0;
    // The compiler returns 0 for this rigid model and 1 for the jointed player below.
    EXPECT_EQ(PCOB_compile(toblock(raw), size32(raw), nullptr, nullptr, &h, &m, &count, 0), 0);
    ASSERT_EQ(size_t(count), goal.materials.size());
    const PCNODEDESC& mesh = goal.nodes[0];
    ASSERT_EQ(size_t(h->firstmesh->vertexcount), mesh.vertices.size());
    // The fraction is dropped before scaling, so 2.75 becomes 2 and then 8, not 11. The shift
    // rounds down, so -2.75 becomes -3 and then -12.
    for (size_t i = 0; i < mesh.vertices.size(); i++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(h->firstmesh->vertices[3 * i + size_t(c)], (mesh.vertices[i][size_t(c)] >> 16) * 4);
    ASSERT_EQ(size_t(h->polytotal), mesh.polys.size());
    // Materials compile to one array in the order of the description, so a polygon's pointer must
    // equal the base plus its index.
    for (size_t p = 0; p < mesh.polys.size(); p++)
        EXPECT_EQ(h->firstmesh->polys[p].material, m + mesh.polys[p].material);
    PCOB_free(h);
    // The player: 18 joints in bone order, every mesh vertex bound.
    PCMODELDESC player = GAMEART_player(2);
    // The buffer and the output variables are reused from here on, which is why the goal had to be
    // freed first.
    raw = PCWRITER_build(player);
    EXPECT_EQ(PCOB_compile(toblock(raw), size32(raw), nullptr, nullptr, &h, &m, &count, 0), 1);
    EXPECT_EQ(h->jointcount, 18);
    // Checks the order of the list by its fourth joint, which the count alone would not catch.
    EXPECT_STREQ(h->firstjoint->next->next->next->name, "Head11");
    EXPECT_GT(h->sharedcount, 0);
    PCOB_free(h);
}

// ---------------------------------------------------------------------------
// A small software renderer for looking at the art.

struct VIEW3 {
    double ex, ey, ez; // eye
    double fx, fy, fz, rx, ry, rz, ux, uy, uz; // forward, right, up
    // Focal length in pixels, used for both axes so that pixels stay square.
    double focal;
    int w, h;
    // One 0xRRGGBB value per pixel, row by row from the top.
    std::vector<uint32_t> rgb;
    // Distance along the forward axis in world units, not along the ray; smaller is nearer.
    std::vector<float> depth;
};

// Builds a camera at (ex, ey, ez) facing the target, with fov the horizontal angle in radians. The
// target must not lie straight above or below the eye, as the right vector would then have no
// length to divide by.
VIEW3 lookat(double ex, double ey, double ez, double tx, double ty, double tz, int w, int h, double fov)
{
    VIEW3 v{};
    v.ex = ex, v.ey = ey, v.ez = ez;
    double fx = tx - ex, fy = ty - ey, fz = tz - ez, l = std::sqrt(fx * fx + fy * fy + fz * fz);
    v.fx = fx / l, v.fy = fy / l, v.fz = fz / l;
    // The right vector is the world's up crossed with forward. It has no y part, which keeps the
    // horizon level.
    double rx = v.fz, rz = -v.fx, rl = std::sqrt(rx * rx + rz * rz);
    v.rx = rx / rl, v.ry = 0, v.rz = rz / rl;
    v.ux = v.fy * v.rz - v.fz * v.ry, v.uy = v.fz * v.rx - v.fx * v.rz, v.uz = v.fx * v.ry - v.fy * v.rx;
    if (v.uy < 0)
        v.ux = -v.ux, v.uy = -v.uy, v.uz = -v.uz, v.rx = -v.rx, v.rz = -v.rz;
    v.w = w, v.h = h;
    // For example, 480 pixels and an fov of 1.1 give 240 / tan(0.55), about 391.
    v.focal = (w / 2.0) / std::tan(fov / 2);
    // The stadium scene counts pixels of exactly this value as sky, so the two must change
    // together.
    v.rgb.assign(size_t(w * h), 0x6C9FE9); // the sky of a fine day
    v.depth.assign(size_t(w * h), 1e30f);
    return v;
}

struct CAM {
    double x, y, z; // camera space: x right, y up, z forward
};

// Projects the offset from the eye onto the three unit axes. Perspective is left to drawpoly,
// which divides by z.
CAM tocam(const VIEW3& v, double x, double y, double z)
{
    double dx = x - v.ex, dy = y - v.ey, dz = z - v.ez;
    return {dx * v.rx + dy * v.ry + dz * v.rz, dx * v.ux + dy * v.uy + dz * v.uz, dx * v.fx + dy * v.fy + dz * v.fz};
}

// Scales each 8-bit channel by k and caps it at 255, so 0x80 at 0.65 becomes 83. Bits above the
// low 24 are dropped.
uint32_t shade(uint32_t c, double k)
{
    auto ch = [&](int s) { return uint32_t(std::min(255.0, ((c >> s) & 0xFF) * k)) << s; };
    return ch(16) | ch(8) | ch(0);
}

uint32_t texel(SHAPE* t, int u, int v, bool* clear)
{
    int w = shapewidth(t), h = shapeheight(t);
    // The remainder of a negative number is negative in C++, hence the second step: with a width
    // of 64, u = -1 gives -1, then 63, so textures tile in both directions.
    u = ((u % w) + w) % w, v = ((v % h) + h) % h;
    uint8_t i = shapepixels(t)[v * w + u];
    *clear = i == 255;
    const uint8_t* pal = shapepixels(getshapeclut(t));
    // Palette channels are 6-bit, so 63 becomes 252 and no texel reaches 255.
    return uint32_t(pal[3 * i] * 4) << 16 | uint32_t(pal[3 * i + 1] * 4) << 8 | uint32_t(pal[3 * i + 2] * 4);
}

// One polygon with texel coordinates, perspective-correct, z-buffered.
void drawpoly(VIEW3& v, const std::array<double, 3>* p, const int32_t* tu, const int32_t* tv, int n,
              const PCMATERIAL* m)
{
    // Room for a triangle or a quad; n must be 3 or 4.
    CAM c[4];
    for (int i = 0; i < n; i++) {
        c[i] = tocam(v, p[i][0], p[i][1], p[i][2]);
        // There is no clipping: a polygon with any corner nearer than 8 units, or behind the eye,
        // is dropped whole. This also keeps 1 / z finite below.
        if (c[i].z < 8)
            return;
    }
    // Light from the sun, high on one side.
    double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
    // The last corner, not the third, gives the second edge, so triangles and quads share the same
    // code. The cross product of the two edges is the face normal.
    double bx = p[n - 1][0] - p[0][0], by = p[n - 1][1] - p[0][1], bz = p[n - 1][2] - p[0][2];
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx, nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The absolute value lights both sides alike, so winding does not matter. A level surface gets
    // 0.65 + 0.35 * 0.85, about 0.95, and a face edge-on to the sun 0.65. A polygon with no area
    // has no normal and stays at full light.
    double light = nl > 0 ? 0.65 + 0.35 * std::fabs((0.3 * nx + 0.85 * ny + 0.4 * nz) / nl) : 1;
    // Splits the polygon as a fan from corner 0: a quad becomes triangles 0, 1, 2 and 0, 2, 3.
    for (int t = 1; t + 1 < n; t++) {
        int idx[3] = {0, t, t + 1};
        double sx[3], sy[3], iz[3];
        for (int k = 0; k < 3; k++) {
            const CAM& q = c[idx[k]];
            // Kept as a reciprocal because 1 / z, unlike z, varies linearly across the screen.
            iz[k] = 1 / q.z;
            sx[k] = v.w / 2.0 + q.x * v.focal * iz[k];
            sy[k] = v.h / 2.0 - q.y * v.focal * iz[k];
        }
        // Twice the signed area. Its sign follows the winding and cancels in the weights below, so
        // both faces are drawn; a triangle seen edge-on is skipped before it is divided by.
        double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-9)
            continue;
        // Clamping the bounding box to the picture keeps the writes in range, and a triangle
        // wholly outside yields an empty loop.
        int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        int x1 = std::min(v.w - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        int y1 = std::min(v.h - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                double px = x + 0.5, py = y + 0.5;
                // Each weight is the area of the triangle opposite a corner over the whole: 1 at
                // that corner and 0 along the far edge.
                double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                // Despite its name, this is the interpolated 1 / z. Midway between depths 100 and
                // 300 it is about 0.00667, so d is 150, not 200.
                double z = w0 * iz[0] + w1 * iz[1] + w2 * iz[2];
                float d = float(1 / z);
                size_t at = size_t(y * v.w + x);
                if (d >= v.depth[at])
                    continue;
                uint32_t colour;
                if (m->texture && m->kind != 0) {
                    // Texel coordinates are blended as u / z and then divided by 1 / z. In the
                    // same case, u running from 0 to 64 gives 16 at the midpoint, not 32.
                    double u = (w0 * tu[idx[0]] * iz[0] + w1 * tu[idx[1]] * iz[1] + w2 * tu[idx[2]] * iz[2]) / z;
                    double tvv = (w0 * tv[idx[0]] * iz[0] + w1 * tv[idx[1]] * iz[1] + w2 * tv[idx[2]] * iz[2]) / z;
                    bool clear = false;
                    colour = texel(m->texture, int(std::floor(u)), int(std::floor(tvv)), &clear);
                    // Only kind 2 lets clear texels through. Leaving before the depth is written
                    // matters: whatever is drawn later behind the hole must still pass the depth
                    // test.
                    if (clear && m->kind == 2)
                        continue;
                } else {
                    colour = uint32_t(m->colour);
                }
                v.depth[at] = d;
                v.rgb[at] = shade(colour, light);
            }
    }
}

// A rigid object, moved by (dx, dz) and turned half round when asked.
void drawobject(VIEW3& v, const PCOBHEADER* h, double dx, double dz, bool turn)
{
    for (const PCMESH* mesh = h->firstmesh; mesh; mesh = mesh->next)
        for (int32_t i = 0; i < mesh->polycount; i++) {
            const PCPOLY& q = mesh->polys[i];
            std::array<double, 3> p[4];
            for (int k = 0; k < q.count; k++) {
                const int32_t* w = mesh->vertices + 3 * q.index[k];
                // Negating both x and z is a half turn about the vertical axis, not a mirror
                // image. It comes before the move, so the object turns about its own origin.
                p[k] = {(turn ? -w[0] : w[0]) + dx, double(w[1]), (turn ? -w[2] : w[2]) + dz};
            }
            drawpoly(v, p, q.u, q.v, q.count, q.material);
        }
}

// A jointed object at rest: joints placed by their offsets, shared vertices
// between their joints.
void drawjointed(VIEW3& v, const PCOBHEADER* h, double ox, double oz)
{
    int32_t total = h->jointvertextotal + h->sharedcount;
    // Starts at zero because each binding adds its weighted share to the vertex.
    std::vector<std::array<double, 3>> pos(size_t(total), {0, 0, 0});
    std::vector<std::array<double, 3>> joint;
    std::vector<const PCNODE*> order;
    for (const PCNODE* j = h->firstjoint; j; j = j->next) {
        std::array<double, 3> at = {double(j->offset[0]), double(j->offset[1]), double(j->offset[2])};
        // A parent is found only among joints already placed, so the list must hold parents before
        // their children. A joint with no match keeps its own offset as its position.
        for (size_t k = 0; k < order.size(); k++)
            if (order[k] == j->parent)
                at = {at[0] + joint[k][0], at[1] + joint[k][1], at[2] + joint[k][2]};
        order.push_back(j);
        joint.push_back(at);
        for (int32_t k = 0; k < j->vertexcount; k++) {
            // The first fullcount vertices of a joint are numbered in a run from firstindex; the
            // others name their vertex in the second of their three binding values, so several
            // joints can add to one vertex.
            int32_t number = k < j->fullcount ? j->firstindex + k : j->bindings[3 * k + 1];
            // The weight is 16.16. A vertex bound at 49,152 and 16,384 takes 0.75 of one joint's
            // position and 0.25 of the other's, and lands right only if its weights add up to
            // 65,536.
            double w = j->bindings[3 * k + 2] / 65536.0;
            for (int c = 0; c < 3; c++)
                pos[size_t(number)][size_t(c)] += w * (at[size_t(c)] + j->positions[3 * k + c]);
        }
    }
    for (const PCMESH* mesh = h->firstmesh; mesh; mesh = mesh->next)
        for (int32_t i = 0; i < mesh->polycount; i++) {
            const PCPOLY& q = mesh->polys[i];
            std::array<double, 3> p[4];
            for (int k = 0; k < q.count; k++) {
                // Polygons index the one vertex table built above, whichever mesh they belong to.
                const auto& w = pos[size_t(q.index[k])];
                p[k] = {w[0] + ox, w[1], w[2] + oz};
            }
            drawpoly(v, p, q.u, q.v, q.count, q.material);
        }
}

// The turf as the floor renderer shows it: the 64 x 64 texture tiled every
// 512 units, with the white lines of the pitch over it.
void drawground(VIEW3& v, SHAPE* turf, double hw, double hl)
{
    // Casts a ray through every pixel and writes colour and depth without a depth test, so the
    // ground has to be drawn before any object.
    for (int y = 0; y < v.h; y++)
        for (int x = 0; x < v.w; x++) {
            double cx = (x + 0.5 - v.w / 2.0) / v.focal, cy = -(y + 0.5 - v.h / 2.0) / v.focal;
            double dx = v.fx + cx * v.rx + cy * v.ux, dy = v.fy + cx * v.ry + cy * v.uy, dz = v.fz + cx * v.rz + cy * v.uz;
            // Rays level with or above the horizon never meet the ground and keep the sky colour.
            if (dy >= -1e-6)
                continue;
            // Solves ey + t * dy = 0 for the ground at y 0: an eye at 700 with dy = -0.5 gives t =
            // 1,400.
            double t = -v.ey / dy;
            double gx = v.ex + t * dx, gz = v.ez + t * dz;
            // Measured along the forward axis, the same measure drawpoly stores, so objects and
            // ground compare correctly.
            double depth = t * (dx * v.fx + dy * v.fy + dz * v.fz);
            bool clear;
            // Eight world units per texel makes 64 texels span 512 units. Rounding down, not
            // towards zero, keeps the tiles even across the centre lines.
            uint32_t c = texel(turf, int(std::floor(gx / 8)), int(std::floor(gz / 8)), &clear);
            double ax = std::fabs(gx), az = std::fabs(gz), r = std::sqrt(gx * gx + gz * gz);
            // Absolute values fold the pitch into one quarter, so each test draws its line on both
            // sides or at both ends. The outer lines are 16 units wide and the others 8. With hl
            // at 9,600, the fronts of the two boxes fall at 8,200 and 9,130.
            bool line = (std::fabs(ax - hw) < 8 && az <= hl) || (std::fabs(az - hl) < 8 && ax <= hw) ||
                        (std::fabs(gz) < 4 && ax <= hw) || std::fabs(r - 780) < 4 ||
                        (std::fabs(ax - 1720) < 4 && az > hl - 1400 && az <= hl) ||
                        (std::fabs(az - (hl - 1400)) < 4 && ax <= 1720) ||
                        (std::fabs(ax - 780) < 4 && az > hl - 470 && az <= hl) ||
                        (std::fabs(az - (hl - 470)) < 4 && ax <= 780);
            size_t at = size_t(y * v.w + x);
            v.rgb[at] = line ? 0xF0F0F0 : c;
            v.depth[at] = float(depth);
        }
}

struct COMPILED {
    PCOBHEADER* h = nullptr;
    PCMATERIAL* m = nullptr;
    int32_t n = 0;
};

// The banks supply the textures that drawpoly samples; second is for models that draw on two, as
// the player does with its skin bank and kit.
COMPILED compile(const BYTES& raw, SHAPEFILE* bank, SHAPEFILE* second = nullptr)
{
    COMPILED c;
    PCOB_compile(toblock(raw), int32_t(raw.size()), bank, second, &c.h, &c.m, &c.n, 0);
    return c;
}

// KOVA_ARTPNG names the folder for the pictures; without it they go to GoogleTest's temporary
// folder.
std::string pngpath(const char* name)
{
    const char* dir = std::getenv("KOVA_ARTPNG");
    return std::string(dir ? dir : testing::TempDir().c_str()) + "/" + name;
}

TEST_F(GameArt, ScenesLookLikeFootball)
{
    std::vector<BIGENTRY> venue = GAMEART_archive("stad3c0.viv");
    // Finds an entry of the venue archive by exact name and returns a copy, or empty bytes when
    // there is none.
    auto entry = [&](const std::string& name) -> BYTES {
        for (const BIGENTRY& e : venue)
            if (e.name == name)
                return e.data;
        return {};
    };
    auto* stadium = reinterpret_cast<SHAPEFILE*>(toblock(entry("stadium.fsh")));
    auto* outside = reinterpret_cast<SHAPEFILE*>(toblock(entry("outside.fsh")));
    auto* lights = reinterpret_cast<SHAPEFILE*>(toblock(entry("lights.fsh")));
    auto* turf = reinterpret_cast<SHAPEFILE*>(toblock(shapefile_build(GAMEART_turf(0, 0))));
    std::vector<COMPILED> stands;
    for (int s = 0; s < 4; s++)
        stands.push_back(compile(entry("stadium" + std::to_string(s) + ".pc"), stadium));
    COMPILED goal = compile(entry("net.pc"), stadium);
    COMPILED mast = compile(entry("lights.pc"), lights);
    COMPILED scenery = compile(entry("outside.pc"), outside);
    // World units (four to the pitch unit): this venue's pitch is 3,120 x
    // 4,800 inside its 5,952 x 7,872 grass.
    const double hw = 4 * 1560, hl = 4 * 2400;

    VIEW3 wide = lookat(-20800, 9200, -22400, 0, 0, 800, 480, 300, 1.1);
    // The ground goes first because it overwrites depth; the objects after it can come in any
    // order.
    drawground(wide, shapepointer(turf, 0), hw, hl);
    drawobject(wide, scenery.h, 0, 0, false);
    for (const COMPILED& s : stands)
        drawobject(wide, s.h, 0, 0, false);
    drawobject(wide, mast.h, 0, 0, false);
    // The model is turned for the goal line at +hl and used as it stands at -hl.
    drawobject(wide, goal.h, 0, hl, true); // the net behind each goal line
    drawobject(wide, goal.h, 0, -hl, false);
    ASSERT_EQ(video_writepng(pngpath("art_stadium.png").c_str(), wide.rgb.data(), wide.w, wide.h), 1);
    // Green grass fills the middle of the picture; the stands are not sky.
    uint32_t centre = wide.rgb[size_t(200 * wide.w + 240)];
    EXPECT_GT((centre >> 8) & 0xFF, (centre >> 16) & 0xFF);
    int sky = 0;
    for (uint32_t c : wide.rgb)
        sky += c == 0x6C9FE9;
    // Of the 144,000 pixels, fewer than 48,000 may still hold the background colour, so missing
    // stands or ground would show up here.
    EXPECT_LT(sky, wide.w * wide.h / 3);

    // Behind the goal, with a keeper-sized player and the trophy beside it.
    std::vector<BIGENTRY> trophyart = GAMEART_archive("trophy.big");
    // Entries are taken by position: the trophy's bank is at 1 and its model at 2, and the
    // player's bank is first in its archive. Reordering those archives breaks this scene.
    auto* gold = reinterpret_cast<SHAPEFILE*>(toblock(trophyart[1].data));
    COMPILED cup = compile(trophyart[2].data, gold);
    std::vector<BIGENTRY> plyr = GAMEART_archive("plyr.big");
    auto* tex = reinterpret_cast<SHAPEFILE*>(toblock(plyr[0].data));
    auto* kit = reinterpret_cast<SHAPEFILE*>(toblock(shapefile_build(GAMEART_jerseys(1))));
    COMPILED player = compile(PCWRITER_build(GAMEART_player(2)), tex, kit);
    VIEW3 close = lookat(-1700, 700, hl - 3000, 0, 250, hl, 480, 300, 0.9);
    drawground(close, shapepointer(turf, 0), hw, hl);
    drawobject(close, stands[0].h, 0, 0, false);
    drawobject(close, goal.h, 0, hl, true);
    // The player stands 700 units in front of the goal line, and the cup 800 in front and to one
    // side.
    drawjointed(close, player.h, -500, hl - 700);
    drawobject(close, cup.h, 200, hl - 800, false);
    ASSERT_EQ(video_writepng(pngpath("art_goal.png").c_str(), close.rgb.data(), close.w, close.h), 1);
}

} // namespace
} // namespace kova
