// The camera's glide: every new camera position keys a short segment and the
// current camera follows it along five Hermite cubics (eye x, y, z, yaw and
// pitch), so a change of shot never jumps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "view/view.h"

namespace kova {

// A + B t + C t^2 + D t^3 with t 0-65,535 standing for 0 to 1.0.
struct CAMCUBIC {
    int32_t a, b, c, d;
};

struct CAMPATH {
    CAMERAREC key;                    // where the running segment ends
    CAMERAREC current;                // what the frame draws
    std::array<int32_t, 5> startslope; // x, y, z, yaw, pitch
    std::array<CAMCUBIC, 5> cubic;     // x, y, z, yaw, pitch
    int32_t segmentlength;
    int32_t t; // -1 when no segment runs
};

extern CAMPATH campath;

void CAMPATH_setkey(const CAMERAREC* record);
int32_t CAMPATH_startsegment(const CAMERAREC* record, int32_t force);
void CAMPATH_advance(int32_t step);
int32_t CAMPATH_param();
void CAMPATH_makecubic(int32_t p0, int32_t p1, int32_t s0, int32_t s1, CAMCUBIC* cubic);
int32_t CAMPATH_evalcubic(const CAMCUBIC* cubic, int32_t t);
int32_t CAMPATH_evalslope(const CAMCUBIC* cubic, int32_t t);
void CAMPATH_evaluate();

} // namespace kova
