// The match art in "gameart": the shared archives (main, pause, player and
// the two player-art sets), the team flags, the turfs and indoor floors,
// the venue archives with their stands, goals, floodlights, scenery and
// arena walls, the trophy archive, and the jersey and keeper kit banks.
// Every file is stored packed under the extension "POG".
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tools/bigwriter.h"
#include "tools/disc.h"
#include "tools/pcwriter.h"
#include "tools/shapewriter.h"

namespace kova {

// The 6-bit palette of the match art (entry 255 is the transparent colour).
std::vector<uint8_t> GAMEART_palette();
// A kit ramp's colour at its full shade (6-bit red, green, blue); the
// textures shade it from a quarter of that to all of it.
std::array<int, 3> GAMEART_kitramp(int ramp);
// The share of a shirt's front that a jersey style (or a keeper kit) draws
// in the kit's second colour; the rest is the first, bar the trim.
double GAMEART_shirtshare(int style, bool keeper);
// First entries of its ramps (16 shades each, dark to light).
constexpr int GA_GREY = 32, GA_RED = 48, GA_BLUE = 64, GA_GOLD = 80, GA_GREEN = 96, GA_SKIN = 112, GA_WOOD = 128,
              GA_CREAM = 144, GA_ORANGE = 160, GA_PURPLE = 176, GA_SKY = 192, GA_STONE = 208, GA_NAVY = 224;
constexpr int GA_WHITE = 254, GA_CLEAR = 255;

// Shape banks and models, by their entry names ("stadium.fsh", "net.pc").
std::vector<SHAPEDESC> GAMEART_turf(int season, int pattern); // season 0-3, pattern 0-2
std::vector<SHAPEDESC> GAMEART_floor(bool light);
std::vector<SHAPEDESC> GAMEART_stadiumtextures(int venue, int context);
PCMODELDESC GAMEART_stand(int venue, int side);
PCMODELDESC GAMEART_goal();
PCMODELDESC GAMEART_lights(int venue);
PCMODELDESC GAMEART_outside(int venue);
PCMODELDESC GAMEART_wall(int side);
PCMODELDESC GAMEART_trophy();
PCMODELDESC GAMEART_player(int level); // 0 low, 1 medium, 2 high
std::vector<SHAPEDESC> GAMEART_jerseys(int style); // style 0-19
std::vector<SHAPEDESC> GAMEART_keeperkit(int kit); // kit 0-11
std::vector<SHAPEDESC> GAMEART_bank(const std::string& name, bool small = false);

// Whole archives and files as they lie in "gameart" before packing.
std::vector<BIGENTRY> GAMEART_archive(const std::string& name); // "main.big", "stad0c0.viv", ...
// Every file of the folder: DOS path and packed bytes.
std::vector<std::pair<std::string, BYTES>> GAMEART_files();
void writegameart(const DISCWRITE& write);

} // namespace kova
