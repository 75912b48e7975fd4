// Shape files (".fsh"): a directory of four-character names and the shapes,
// each a 16-byte header, its pixel rows and a chain of attachments (colour
// table, hot spots, comment).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

struct SHAPEDESC {
    std::string name; // four characters
    int type = 0x7B; // pixel type code
    int width = 0, height = 0;
    int cx = 0, cy = 0; // hot spot
    int px = 0, py = 0; // position
    std::vector<uint8_t> pixels; // rows, each of shaperowsize(type, width) bytes
    int cluttype = 0; // 22h, 23h, 24h, 29h, 2Ah or 0 for none
    std::vector<uint8_t> clut; // 256 entries in that format
    bool hashotspots = false;
    int32_t hotspots[4] = {}; // x0, y0, x1, y1
    bool hascomment = false;
    std::string comment;
};

// Bytes of one pixel row of a type (rows of the 40h group padded to 16 bits).
int shaperowsize(int type, int width);
// Bytes a colour table of that type holds.
int shapeclutsize(int cluttype);

// One shape with its attachments, as it lies in a file.
std::vector<uint8_t> shape_build(const SHAPEDESC& shape);
// A whole shape file.
std::vector<uint8_t> shapefile_build(const std::vector<SHAPEDESC>& shapes, const char* signature = "SHPI");
// Write it (whole, to a temporary name, then renamed). Returns 1 on success.
int shapefile_write(const char* path, const std::vector<SHAPEDESC>& shapes, const char* signature = "SHPI");

// Helpers for building descriptions.
// An 8-bit shape from palette indices, optionally with a 6-bit VGA colour
// table (768 bytes) attached.
SHAPEDESC shape_indexed(const std::string& name, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<uint8_t>& vgapalette = {});
// A true-colour shape of depth 15, 16, 24 or 32 from 0xAARRGGBB pixels
// (alpha used at 32 bits only; 15/16 bits: black becomes 1, alpha below 40h
// becomes 0, as the library's own packing does).
SHAPEDESC shape_truecolour(const std::string& name, int bpp, int width, int height, const std::vector<uint32_t>& argb);

} // namespace kova
