// The 3-D object compiler on small models written by the data builder: the
// integer conversions, texel coordinates, the joint vertex numbering, clones
// and the detail switch, and models that lie about their sizes.
#include <gtest/gtest.h>

#include "lib/gfx/gfxtest.h"
#include "view/pal.h"
#include "view/pcob.h"
#include "tools/pcwriter.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

constexpr int32_t FIX = 65536;

class Pcob : public ::testing::Test {
protected:
    void SetUp() override { gfxtestinit(); }
    // A texture bank of one 64 x 32 shape "tex0" and one 8 x 8 shape "dark".
    SHAPEFILE* bank()
    {
        std::vector<uint8_t> a(64 * 32, 7), b(64, 9);
        for (int i = 0; i < 64; i++)
            a[size_t(16 * 64 + i)] = 3; // the middle row is mostly 3
        return reinterpret_cast<SHAPEFILE*>(
            toblock(shapefile_build({shape_indexed("tex0", 64, 32, a), shape_indexed("dark", 8, 8, b)})));
    }
};

PCMODELDESC rigidquad()
{
    PCMODELDESC m;
    m.materials = {{0, 0x12, 0x34, 0x56, ""}, {1, 0, 0, 0, "tex0"}, {2, 0, 0, 0, "none"}};
    PCNODEDESC mesh;
    mesh.name = "quad";
    mesh.vertices = {{FIX * 3 / 2, -FIX * 9 / 4, 3 * FIX}, {0, 0, 0}, {FIX, 0, 0}, {FIX, FIX, 0}};
    PCPOLYDESC p;
    p.material = 1;
    p.index = {0, 1, 2, 3};
    p.textured = true;
    p.uv = {{0x8000, 0x4000}, {0, 0}, {FIX, FIX}, {0, FIX}};
    mesh.polys.push_back(p);
    PCPOLYDESC f;
    f.material = 0;
    f.index = {1, 2, 3};
    mesh.polys.push_back(f);
    m.nodes.push_back(mesh);
    return m;
}

TEST_F(Pcob, RigidModelConvertsValuesAndTexels)
{
    BYTES raw = PCWRITER_build(rigidquad());
    PCOBHEADER* h = nullptr;
    PCMATERIAL* mat = nullptr;
    int32_t count = 0;
    EXPECT_EQ(PCOB_compile(toblock(raw), int32_t(raw.size()), bank(), nullptr, &h, &mat, &count, 1), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(mat[0].kind, 0);
    EXPECT_EQ(mat[0].colour, 0x123456);
    EXPECT_EQ(mat[1].kind, 3); // translated: it got a colour table
    EXPECT_NE(mat[1].colourtable, nullptr);
    EXPECT_STREQ(mat[1].name, "tex0");
    EXPECT_EQ(mat[2].kind, 2); // no texture: the file's kind stays
    EXPECT_EQ(mat[2].texture, nullptr);
    ASSERT_EQ(h->meshcount, 1);
    EXPECT_EQ(h->jointcount, 0);
    EXPECT_EQ(h->polytotal, 2);
    const PCMESH* mesh = h->firstmesh;
    ASSERT_EQ(mesh->vertexcount, 4);
    EXPECT_EQ(mesh->vertices[0], 4);
    EXPECT_EQ(mesh->vertices[1], -12);
    EXPECT_EQ(mesh->vertices[2], 12);
    const PCPOLY& p = mesh->polys[0];
    EXPECT_EQ(p.material, mat + 1);
    EXPECT_EQ(p.u[0], 32);
    EXPECT_EQ(p.v[0], 24); // (0xC000 x 32) >> 16
    EXPECT_EQ(p.v[1], 32);
    EXPECT_EQ(p.u[2], 64);
    EXPECT_EQ(mesh->polys[1].count, 3);
    EXPECT_EQ(mesh->polys[1].material, mat);
    PCOB_free(h);
}

// Two joints; a mesh of four vertices, vertex 1 shared half and half.
PCMODELDESC jointed()
{
    PCMODELDESC m;
    m.structure = 1;
    m.materials = {{0, 200, 0, 0, ""}};
    PCNODEDESC root;
    root.type = 2;
    root.name = "root";
    root.offset = {FIX * 3 / 2, -FIX * 9 / 4, 0};
    PCNODEDESC arm;
    arm.type = 2;
    arm.name = "arm";
    arm.parent = 0;
    PCNODEDESC mesh;
    mesh.type = 1;
    mesh.name = "skin";
    mesh.vertices.resize(4);
    PCPOLYDESC p;
    p.index = {0, 1, 2, 3};
    mesh.polys.push_back(p);
    // Mesh node index 2. Root: vertex 1 shared (50%), vertex 0 whole; the
    // shared one listed first so that the partition has to move it.
    root.jointvertices = {{{FIX * 3 / 2, -FIX * 9 / 4, 3 * FIX}, 2, 1, 50 << 16}, {{0, 0, 0}, 2, 0, 100 << 16}};
    arm.jointvertices = {{{0, 0, 0}, 2, 2, 100 << 16}, {{0, 0, 0}, 2, 1, 50 << 16}, {{0, 0, 0}, 2, 3, 100 << 16}};
    m.nodes = {root, arm, mesh};
    return m;
}

TEST_F(Pcob, JointedModelNumbersSharedVerticesOnce)
{
    BYTES raw = PCWRITER_build(jointed());
    PCOBHEADER* h = nullptr;
    PCMATERIAL* mat = nullptr;
    int32_t count = 0;
    EXPECT_EQ(PCOB_compile(toblock(raw), int32_t(raw.size()), nullptr, nullptr, &h, &mat, &count, 0), 1);
    ASSERT_EQ(h->jointcount, 2);
    EXPECT_EQ(h->meshcount, 1);
    EXPECT_EQ(h->jointvertextotal, 5);
    EXPECT_EQ(h->fulltotal, 3);
    EXPECT_EQ(h->sharedcount, 1);
    const PCNODE* root = h->firstjoint;
    const PCNODE* arm = root->next;
    EXPECT_STREQ(root->name, "root");
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(arm->parent, root);
    EXPECT_EQ(root->offset[0], 1);
    EXPECT_EQ(root->offset[1], -3);
    // Root: the whole vertex first, then the shared one (moved with its position).
    EXPECT_EQ(root->fullcount, 1);
    EXPECT_EQ(root->bindings[2], 0x10000);
    EXPECT_EQ(root->bindings[3 + 2], 0x8000);
    EXPECT_EQ(root->positions[3], 1);
    EXPECT_EQ(root->positions[4], -3);
    EXPECT_EQ(root->positions[5], 3);
    EXPECT_EQ(arm->firstindex, 2);
    EXPECT_EQ(arm->fullcount, 2);
    // Both joints' bindings of the shared vertex hold its one number, 5.
    EXPECT_EQ(root->bindings[3 + 1], 5);
    EXPECT_EQ(arm->bindings[2 * 3 + 1], 5);
    // The polygon: mesh vertex 0 -> root's first (0), 1 -> shared (5),
    // 2 -> arm's first (2), 3 -> arm's second (3).
    const PCPOLY& p = h->firstmesh->polys[0];
    EXPECT_EQ(p.index[0], 0);
    EXPECT_EQ(p.index[1], 5);
    EXPECT_EQ(p.index[2], 2);
    EXPECT_EQ(p.index[3], 3);
    PCOB_free(h);
}

TEST_F(Pcob, HostileModelsAbortWithTheirReason)
{
    BYTES good = PCWRITER_build(rigidquad());
    struct CASE {
        const char* what;
        size_t offset; // of a 32-bit word to overwrite, or the cut length
        int32_t value;
        bool cut;
        const char* message;
    };
    // Material count at 8; node count at 12 + 13 x 3 = 51; vertex count at
    // 55 + 76 = 131; the first polygon's material at 131 + 4 + 48 + 4 + 4.
    const CASE cases[] = {
        {"material count", 8, 0x7FFFFFF, false, "material count"},
        {"negative nodes", 51, -1, false, "node count"},
        {"vertex count", 131, 1000000, false, "mesh vertex count"},
        {"polygon material", 191, 9, false, "polygon material"},
        {"polygon size", 195, 7, false, "polygon of 7"},
        {"vertex index", 199, 40, false, "polygon vertex 40"},
        {"truncated", 230, 0, true, "truncated at texture"},
        {"structure", 4, 3, false, "structure"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        BYTES b = good;
        if (c.cut)
            b.resize(c.offset);
        else
            for (int i = 0; i < 4; i++)
                b[c.offset + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        PCOBHEADER* h = nullptr;
        PCMATERIAL* mat = nullptr;
        int32_t count = 0;
        EXPECT_LIBABORT(PCOB_compile(toblock(b), int32_t(b.size()), nullptr, nullptr, &h, &mat, &count, 0),
                        c.message);
    }
    // A jointed mesh using a vertex no joint carries, and a parent out of range.
    PCMODELDESC m = jointed();
    m.nodes[2].polys[0].index[3] = 9;
    BYTES b = PCWRITER_build(m);
    PCOBHEADER* h = nullptr;
    PCMATERIAL* mat = nullptr;
    int32_t count = 0;
    EXPECT_LIBABORT(PCOB_compile(toblock(b), int32_t(b.size()), nullptr, nullptr, &h, &mat, &count, 0), "no joint");
    m = jointed();
    m.nodes[1].parent = 7;
    b = PCWRITER_build(m);
    EXPECT_LIBABORT(PCOB_compile(toblock(b), int32_t(b.size()), nullptr, nullptr, &h, &mat, &count, 0), "parent row");
}

TEST_F(Pcob, CloneSharesVerticesAndRebindsTexturedMaterials)
{
    BYTES raw = PCWRITER_build(rigidquad());
    PCOBHEADER* h = nullptr;
    PCMATERIAL* mat = nullptr;
    int32_t count = 0;
    PCOB_compile(toblock(raw), int32_t(raw.size()), bank(), nullptr, &h, &mat, &count, 0);
    PCOBHEADER* c = nullptr;
    PCMATERIAL* cm = nullptr;
    int32_t cc = 0;
    PCOB_clone(h, mat, count, &c, &cm, &cc);
    ASSERT_EQ(cc, 3);
    EXPECT_NE(c, h);
    EXPECT_EQ(c->firstmesh->vertices, h->firstmesh->vertices);
    EXPECT_NE(c->firstmesh->polys, h->firstmesh->polys);
    EXPECT_EQ(c->firstmesh->polys[0].material, cm + 1); // textured: the copy's own
    EXPECT_EQ(c->firstmesh->polys[1].material, mat); // flat: still the source's
    EXPECT_EQ(PCOB_findmaterial(cm, cc, "tex0"), cm + 1);
    EXPECT_EQ(PCOB_findmaterial(cm, cc, "xxxx"), nullptr);
    PCOB_free(c);
    PCOB_free(h);
}

TEST_F(Pcob, DetailSwitchFlattensAndRestores)
{
    PCMODELDESC m = rigidquad();
    m.materials.push_back({1, 0, 0, 0, "dark"});
    BYTES raw = PCWRITER_build(m);
    PCOBHEADER* h = nullptr;
    PCMATERIAL* mat = nullptr;
    int32_t count = 0;
    PCOB_compile(toblock(raw), int32_t(raw.size()), bank(), nullptr, &h, &mat, &count, 0);
    mat[1].mapping = 2;
    mat[0].kind = 3; // an owner's kind (not flattened)
    // Colour 3 is very dark in the match palette: its count is divided by 5.
    std::memset(PAL_matchpalette, 40, sizeof PAL_matchpalette);
    PAL_matchpalette[9] = PAL_matchpalette[10] = PAL_matchpalette[11] = 5;
    PCOB_registermaterials(mat, count, 1, 1);
    EXPECT_EQ(mat[1].colour, 7); // 64 of colour 3 / 5 < 64 of colour 7
    EXPECT_EQ(mat[3].colour, 9);
    PCOB_applydetail(1, 1);
    EXPECT_EQ(mat[1].kind, 0);
    EXPECT_EQ(mat[1].mapping, 0);
    EXPECT_EQ(mat[2].kind, 0);
    EXPECT_EQ(mat[0].kind, 3);
    mat[3].kind = 4; // changed by its owner after registration
    PCOB_applydetail(0, 0);
    EXPECT_EQ(mat[1].kind, 1);
    EXPECT_EQ(mat[1].mapping, 2);
    EXPECT_EQ(mat[3].kind, 1);
    int32_t before = PCOB_detailtoggle();
    PCOB_toggledetail(1);
    EXPECT_NE(PCOB_detailtoggle(), before);
    PCOB_toggledetail(1);
    PCOB_clearregistrations();
    PCOB_free(h);
}

TEST_F(Pcob, GrowBlockGrowsInWholeSteps)
{
    GROWBLOCK g;
    PCOB_initgrow(64, 32, &g, "GROW", 0);
    uint8_t* first = static_cast<uint8_t*>(PCOB_growalloc(&g, 60));
    uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t* second = static_cast<uint8_t*>(PCOB_append(&g, bytes, 10));
    EXPECT_EQ(second, first + 60);
    EXPECT_EQ(g.capacity, 96);
    EXPECT_EQ(second[9], 10);
    PCOB_shrink(&g);
    EXPECT_EQ(g.capacity, 70);
    uint8_t out[4];
    EXPECT_EQ(PCOB_copyadvance(bytes, out, 4), bytes + 4);
    EXPECT_EQ(out[3], 4);
    purgememadr(g.base);
}

} // namespace
} // namespace kova
