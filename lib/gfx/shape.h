// Shape files and shapes: images named by four characters, used in place
// inside the loaded file. A shape is a 16-byte little-endian header followed
// by its pixel rows and optionally a chain of attachments.
#pragma once
#include <cstdint>

#include "lib/sys/bytes.h"

namespace kova {

// Header of a shape (pixels follow at +16). Read through the accessors.
struct SHAPE {
    uint8_t raw[16];
};
// Header of a shape file (the directory follows at +16).
struct SHAPEFILE {
    uint8_t raw[16];
};

// Type codes of the library's own pixel formats (and of windows).
constexpr int SHAPE_16 = 0x78, SHAPE_1 = 0x79, SHAPE_4 = 0x7A, SHAPE_8 = 0x7B, SHAPE_32 = 0x7D, SHAPE_15 = 0x7E,
              SHAPE_24 = 0x7F;
// Attachment types.
constexpr int SHAPE_HOTSPOTS = 0x7C, SHAPE_COMMENT = 0x6F;
constexpr int CLUT_VGA = 0x22, CLUT_555X = 0x23, CLUT_RGB = 0x24, CLUT_565 = 0x29, CLUT_ARGB = 0x2A;

inline int shapetypebyte(const SHAPE* s) { return s->raw[0]; }
inline int32_t shapeattach(const SHAPE* s) { return int32_t(getle24(s->raw + 1) << 8) >> 8; }
inline int shapewidth(const SHAPE* s) { return int16_t(getle16(s->raw + 4)); }
inline int shapeheight(const SHAPE* s) { return int16_t(getle16(s->raw + 6)); }
inline int shapecentrex(const SHAPE* s) { return int16_t(getle16(s->raw + 8)); }
inline int shapecentrey(const SHAPE* s) { return int16_t(getle16(s->raw + 10)); }
inline int shapeposx(const SHAPE* s) { return int16_t(getle16(s->raw + 12)); }
inline int shapeposy(const SHAPE* s) { return int16_t(getle16(s->raw + 14)); }
inline uint8_t* shapepixels(SHAPE* s) { return s->raw + 16; }
inline const uint8_t* shapepixels(const SHAPE* s) { return s->raw + 16; }

inline void setshapetype(SHAPE* s, int type) { s->raw[0] = uint8_t(type); }
inline void setshapeattach(SHAPE* s, int32_t offset) { putle24(s->raw + 1, uint32_t(offset)); }
inline void setshapesize(SHAPE* s, int width, int height)
{
    putle16(s->raw + 4, uint32_t(width));
    putle16(s->raw + 6, uint32_t(height));
}
inline void setshapecentre(SHAPE* s, int x, int y)
{
    putle16(s->raw + 8, uint32_t(x));
    putle16(s->raw + 10, uint32_t(y));
}
inline void setshapepos(SHAPE* s, int x, int y)
{
    putle16(s->raw + 12, uint32_t(x));
    putle16(s->raw + 14, uint32_t(y));
}
// A whole header: type, no attachment, size, centre and position.
void setshapeheader(SHAPE* s, int type, int width, int height, int cx = 0, int cy = 0, int px = 0, int py = 0);

// Depth of each type code (& 7Fh); 0 for codes that are no pixel format.
extern const uint8_t shapetypetobpp[128];

int32_t shapecount(const SHAPEFILE* file);
SHAPE* shapepointer(SHAPEFILE* file, int32_t n);
void shapename(const SHAPEFILE* file, int32_t n, char* dest);
SHAPE* locateshape(SHAPEFILE* file, const char* name);
SHAPE* locateshapez(SHAPEFILE* file, const char* name);
void locateshapes(SHAPEFILE* file, const char* names, SHAPE** dest);
void locateshapesz(SHAPEFILE* file, const char* names, SHAPE** dest);

int shapetype(int bpp);
inline int shapedepth(const SHAPE* s) { return shapetypetobpp[shapetypebyte(s) & 0x7F]; }
int32_t shaperowbytes(const SHAPE* s);

uint8_t* getshapehotspots(SHAPE* s);
char* getshapecomment(SHAPE* s);
SHAPE* getshapeclut(SHAPE* s);
// The first record of the chain (starting with the shape itself) of that type.
SHAPE* getshapeattachment(SHAPE* s, int type);

// Run-length rows into a 640-byte-pitch destination.
void unrle(const uint8_t* source, uint8_t* destination, int unused, int rows, int width);
// The same with the source and destination sizes known: 1 when the data
// decoded within both, 0 (and nothing written past either end) otherwise.
int unrlechecked(const uint8_t* source, int32_t sourcesize, uint8_t* destination, int32_t destsize, int rows,
                 int width);

// Check a whole shape file against its size: directory, every shape's pixel
// rows and attachment chain. 1 when sound.
int checkshapefile(const SHAPEFILE* file, int32_t size);

} // namespace kova
