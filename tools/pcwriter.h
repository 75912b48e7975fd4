// Raw 3-D models (".pc"): materials, then nodes (joints and meshes) with
// their vertices and polygons, 16.16 values, little-endian. A rigid model
// holds one mesh with its own vertices; a jointed model carries its
// vertices on the joints, each bound to a mesh vertex with a weight.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct PCMATDESC {
    int32_t kind = 0; // 0 flat, 1 textured, 2 textured with transparent colour
    uint8_t r = 0, g = 0, b = 0;
    std::string texture; // four characters (kinds 1, 2, 5)
};

struct PCPOLYDESC {
    int32_t material = 0;
    std::vector<int32_t> index; // 3 or 4 mesh vertex indices
    bool textured = false;
    std::vector<std::array<int32_t, 2>> uv; // 16.16 fractions, v from the bottom edge
};

struct PCJOINTVERTEX {
    std::array<int32_t, 3> position; // 16.16, relative to the joint
    int32_t mesh = 0; // node index of the mesh
    int32_t vertex = 0; // index in that mesh
    int32_t weight = 100 << 16; // 16.16 percentage
};

struct PCNODEDESC {
    int32_t type = 1; // 0 joint, 1 mesh, 2 joint with vertices
    std::string name;
    int32_t parent = -1; // row
    std::array<int32_t, 3> offset = {}; // 16.16 from the parent
    std::vector<std::array<int32_t, 3>> vertices; // meshes, 16.16
    std::vector<PCPOLYDESC> polys; // meshes
    std::vector<PCJOINTVERTEX> jointvertices; // type 2
};

struct PCMODELDESC {
    int32_t structure = 0; // 1 jointed
    std::vector<PCMATDESC> materials;
    std::vector<PCNODEDESC> nodes;
};

BYTES PCWRITER_build(const PCMODELDESC& model);

// A rigid mesh built from whole units: vertices are deduplicated, faces take
// texture coordinates as fractions.
struct PCMESHBUILDER {
    PCMODELDESC model;
    double scale = 1; // every coordinate is multiplied by it
    PCMESHBUILDER(const std::string& name);
    int32_t material(const PCMATDESC& m); // index of an equal material, added when new
    int32_t flat(uint8_t r, uint8_t g, uint8_t b);
    int32_t textured(const std::string& name, int32_t kind = 1);
    int32_t vertex(double x, double y, double z);
    // Corners in order; uv per corner in 0..1 (v from the bottom), empty for flat.
    void face(int32_t material, const std::vector<std::array<double, 3>>& corners,
              const std::vector<std::array<double, 2>>& uv = {});
    // An axis-aligned box with all six faces.
    void box(int32_t material, double x0, double y0, double z0, double x1, double y1, double z1);
    BYTES build() const { return PCWRITER_build(model); }
};

} // namespace kova
