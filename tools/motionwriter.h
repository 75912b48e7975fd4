// The motion file "anim.mo": an 18-bone skeleton (the bone order of the
// player models) and one recorded motion for every name the animation sets
// ask for, made from poses: stands, walks, jogs, runs and sprints, side and
// back steps, turns, kicks, volleys, headers, tackles, dives, falls and
// getting up, throws, goalkeeping and celebrations. Skeleton units are a
// sixteenth of a pitch unit (the hips stand at 950); contact points are in
// pitch units; a frame lasts 200 clock units (two engine ticks).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc.h"

namespace kova {

constexpr int MOTIONWRITER_BONES = 18;

// One frame of a motion as the file stores it.
struct MOFRAME {
    std::array<std::array<int16_t, 4>, MOTIONWRITER_BONES> rotations; // 2.14 quaternions x, y, z, w
    int16_t facing; // of the root, relative to its travel
    int16_t direction; // of the travel, relative to the motion's angle
    uint16_t distance; // 8.8 pitch units
    int16_t height; // root height, skeleton units
    bool contact;
    int16_t contactx, contacty, contactz; // pitch units, in the figure's own frame
};

struct MOSPEC {
    std::string name; // at most 8 characters
    uint8_t bones = MOTIONWRITER_BONES;
    uint8_t flags = 0; // 0x10 loops, 0x20 holds its last frame
    uint16_t duration = 200;
    int16_t firstcontact = -1;
    int16_t kickframe = -1;
    int16_t firstfacing = 0;
    int32_t speed = 0; // whole part: recorded speed, 8.8 units a tick
    bool pooled = true; // rotations as indices into the shared pool
    std::vector<MOFRAME> frames;
};

struct MOBONE {
    const char* name;
    int32_t parent;
    int32_t x, y, z; // rest offset from the parent
};

extern const std::array<MOBONE, MOTIONWRITER_BONES> MOTIONWRITER_skeleton;

// A file of the given motions (in order) over the disc's skeleton.
BYTES MOTIONWRITER_build(const std::vector<MOSPEC>& motions);
// The disc's motions.
std::vector<MOSPEC> MOTIONWRITER_motions();
BYTES MOTIONWRITER_file();
void writemotions(const DISCWRITE& write);

} // namespace kova
