// The front end's art and fonts on the disc: the start-up picture file
// ("feart\LEGAL.pog", a packed shape file), the looping animations of the
// screens' corners, banners and bottom strips, and the six fonts the front
// end loads, all packed ("pog") in the art directory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/animwriter.h"
#include "tools/disc.h"
#include "tools/shapewriter.h"

namespace kova {

// The front end's shared 6-bit palette: greys, blue, green and gold ramps,
// the 23 team colours at 232-254, white at 255.
std::vector<uint8_t> FEART_palette();
// Palette index ranges of that palette.
constexpr int FEART_GREY = 0, FEART_BLUE = 64, FEART_GREEN = 128, FEART_GOLD = 192, FEART_TEAM = 232, FEART_WHITE = 255;

// The start-up picture "0000": 640 x 480, 8 bits, with the palette attached.
SHAPEDESC FEART_legalpicture();
// An animation of the disc by its path ("feart\dazude\dazude2.pog").
ANIMDESC FEART_animation(const std::string& path);
// Paths of the animations written.
const std::vector<std::string>& FEART_animationpaths();
// The fonts the front end loads from the art directory.
const std::vector<std::string>& FEART_fontnames();

// The screen art of the layout source: every archive (path relative to the
// art directory, ".fsh"; a language archive once a language, "xxxL<digit>")
// with its shapes.
struct FEARTARCHIVE {
    std::string path;
    int language; // -1: not language-dependent
    std::vector<SHAPEDESC> shapes;
};
std::vector<FEARTARCHIVE> FEART_screenarchives();
// A screen whose art is more than the layout's statements draws it in a
// function of its own, listed in the writer's table: it gets every archive
// the layout built and replaces or adds entries.
using FEARTEXTRA = void (*)(std::vector<FEARTARCHIVE>& archives);
// The cursor art: "0001" is the cursor.
std::vector<SHAPEDESC> FEART_cursor();
// A contact sheet of an archive's shapes in the front-end palette: width,
// height and 0x00RRGGBB pixels.
std::vector<uint32_t> FEART_contactsheet(const FEARTARCHIVE& archive, int* width, int* height);

void writefrontendart(const DISCWRITE& write);
void writescreenart(const DISCWRITE& write);
void writefrontendfonts(const DISCWRITE& write);

} // namespace kova
