// Limb sprite banks ("ulegh.fsh", "uarmv.fsh", ... inside "plyr.big"): one
// 8-bit sprite per tilt (the limb's angle to the line of sight) and roll
// (its turn about its own axis), named by four hex digits (roll / 2, tilt),
// the limb upright with its two ends as anchors and the axis at centre x.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/shapewriter.h"

namespace kova {

// bank: the file name without ".fsh"; pixels are colour classes of the
// limb list (16 x class + shade) of the given palette.
std::vector<SHAPEDESC> LIMBWRITER_bank(const std::string& bank, bool small, const std::vector<uint8_t>& palette);

} // namespace kova
