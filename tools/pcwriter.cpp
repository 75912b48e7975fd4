/*
 * Turns a model description into the bytes of a raw 3-D model, and offers a builder that fills
 * such a description for a rigid mesh. The bytes go out in one forward pass, with counts ahead of
 * their items. The builder's faces send their corners through vertex, which shares equal ones, and
 * the result lands in the last node of its model. Polygons are checked only when the model is
 * written, not when a face is added.
 */
#include "tools/pcwriter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kova {

namespace {

// Shifting an unsigned copy gives the same byte order on any host: 65536 goes out as 0, 0, 1, 0.
void pcput(BYTES& b, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(u >> (8 * i)));
}

// Rounds to the nearest 1/65536, so 1.5 becomes 98304; values must stay below 32768 in size to fit
// the result.
int32_t pcfixed(double v) { return int32_t(std::lround(v * 65536.0)); }

} // namespace

BYTES PCWRITER_build(const PCMODELDESC& model)
{
    BYTES b;
    pcput(b, 0);
    pcput(b, model.structure);
    pcput(b, int32_t(model.materials.size()));
    for (const PCMATDESC& m : model.materials) {
        pcput(b, m.kind);
        b.push_back(m.r);
        b.push_back(m.g);
        b.push_back(m.b);
        b.push_back(0);
        // A flat material skips this check and gets four zero bytes for its name, so each material
        // takes 13 bytes.
        if (m.kind != 0 && m.texture.size() != 4)
            throw std::invalid_argument("3-D model: texture name '" + m.texture + "' is not four characters");
        for (int i = 0; i < 4; i++)
            b.push_back(m.kind != 0 ? uint8_t(m.texture[size_t(i)]) : 0);
        b.push_back(0);
    }
    pcput(b, int32_t(model.nodes.size()));
    for (const PCNODEDESC& n : model.nodes) {
        // With 19 characters at most, the zero-filled 20-byte field keeps a terminating zero.
        if (n.name.size() > 19)
            throw std::invalid_argument("3-D model: node name too long: " + n.name);
        pcput(b, n.type);
        size_t at = b.size();
        b.resize(at + 20, 0);
        std::memcpy(b.data() + at, n.name.data(), n.name.size());
        pcput(b, n.parent);
        b.resize(b.size() + 36, 0);
        for (int32_t v : n.offset)
            pcput(b, v);
        // A plain joint (type 0) ends here, after the 76 bytes common to the node types.
        if (n.type == 1) {
            pcput(b, int32_t(n.vertices.size()));
            for (const auto& v : n.vertices)
                for (int32_t c : v)
                    pcput(b, c);
            pcput(b, int32_t(n.polys.size()));
            for (const PCPOLYDESC& p : n.polys) {
                // Each textured corner needs its own uv pair, because no separate uv count is
                // written.
                if (p.index.size() < 3 || p.index.size() > 4 || (p.textured && p.uv.size() != p.index.size()))
                    throw std::invalid_argument("3-D model: bad polygon in " + n.name);
                pcput(b, p.textured ? 1 : 0);
                pcput(b, p.material);
                pcput(b, int32_t(p.index.size()));
                for (int32_t i : p.index)
                    pcput(b, i);
                if (p.textured) {
                    pcput(b, 0);
                    for (const auto& uv : p.uv) {
                        pcput(b, uv[0]);
                        pcput(b, uv[1]);
                    }
                }
            }
        } else if (n.type == 2) {
            pcput(b, int32_t(n.jointvertices.size()));
            for (const PCJOINTVERTEX& v : n.jointvertices) {
                for (int32_t c : v.position)
                    pcput(b, c);
                pcput(b, v.mesh);
                pcput(b, v.vertex);
                pcput(b, v.weight);
            }
        }
    }
    return b;
}

// vertex and face work on the last node, so this mesh must stay last if nodes are added to model.
PCMESHBUILDER::PCMESHBUILDER(const std::string& name)
{
    PCNODEDESC mesh;
    mesh.type = 1;
    mesh.name = name;
    model.nodes.push_back(mesh);
}

int32_t PCMESHBUILDER::material(const PCMATDESC& m)
{
    for (size_t i = 0; i < model.materials.size(); i++) {
        const PCMATDESC& o = model.materials[i];
        if (o.kind == m.kind && o.r == m.r && o.g == m.g && o.b == m.b && o.texture == m.texture)
            return int32_t(i);
    }
    model.materials.push_back(m);
    return int32_t(model.materials.size() - 1);
}

int32_t PCMESHBUILDER::flat(uint8_t r, uint8_t g, uint8_t b) { return material({0, r, g, b, ""}); }

int32_t PCMESHBUILDER::textured(const std::string& name, int32_t kind) { return material({kind, 0, 0, 0, name}); }

// Corners are compared after scaling and rounding, so two that differ by less than a 16.16 step
// can merge.
int32_t PCMESHBUILDER::vertex(double x, double y, double z)
{
    std::array<int32_t, 3> v = {pcfixed(x * scale), pcfixed(y * scale), pcfixed(z * scale)};
    auto& list = model.nodes.back().vertices;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == v)
            return int32_t(i);
    list.push_back(v);
    return int32_t(list.size() - 1);
}

void PCMESHBUILDER::face(int32_t material, const std::vector<std::array<double, 3>>& corners,
                         const std::vector<std::array<double, 2>>& uv)
{
    PCPOLYDESC p;
    p.material = material;
    for (const auto& c : corners)
        p.index.push_back(vertex(c[0], c[1], c[2]));
    if (!uv.empty()) {
        p.textured = true;
        for (const auto& t : uv)
            p.uv.push_back({pcfixed(t[0]), pcfixed(t[1])});
    }
    model.nodes.back().polys.push_back(p);
}

// Shared corners leave 8 vertices for the 6 faces. With each first bound below its second, the
// cross product of a face's first two edges points into the box, the same way for all six;
// swapping one pair of bounds turns them all round.
void PCMESHBUILDER::box(int32_t m, double x0, double y0, double z0, double x1, double y1, double z1)
{
    face(m, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}); // top
    face(m, {{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}); // bottom
    face(m, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}});
    face(m, {{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}});
    face(m, {{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}});
    face(m, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}});
}

} // namespace kova
