// The crowd: its bank of loops and cheers ("AUDIO\CRWD\CRWD.BKH", ".BKD") and
// the ambience description "AUDIO\CRWD\CRWD" ("CRDl", version 2): lull and
// swell levels and times, up to eight loops, sixteen events, and each loop's
// volume and pitch tables over the mixed level 0-511.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/disc.h"

namespace kova {

struct CRDLEVENT {
    bool enabled = false;
    int32_t oneshot = -1; // patch number, -1 none
    int32_t step = 0, peak = 0; // level units
    int32_t attack = 0; // level x 65,536 a hundredth
    int32_t decay = 0; // seconds, 16.16
};

struct CRDLDATA {
    int32_t version = 2;
    int32_t initialevent = 0, share = 50;
    int32_t lull = 120, lullrange = 30;
    uint32_t falltime = 400, fallrange = 150;
    int32_t swell = 260, swellrange = 60;
    uint32_t risetime = 500, riserange = 200;
    std::array<int32_t, 8> loops{-1, -1, -1, -1, -1, -1, -1, -1}; // patch numbers, -1 unused
    std::array<CRDLEVENT, 16> events{};
    std::array<std::array<int8_t, 512>, 8> volume{};
    std::array<std::array<int8_t, 512>, 8> pitch{};
};

BYTES CRDL_description(const CRDLDATA& d);
// The disc's crowd: four loops of shaped noise, a cheer, a groan and
// applause, and the events that use them.
CRDLDATA CRDL_disccrowd();
// Its sounds as the bank numbers them: the four loops, then the cheer, the
// groan and the applause (16-bit mono, 22,050 Hz).
std::vector<std::vector<int16_t>> CRDL_discsounds();
void writecrowd(const DISCWRITE& write);

} // namespace kova
