// Celebrations and ceremonies: the goal celebration and its path planner, the
// end-of-match gatherings and the lap of honour, with the lists of
// celebration animation sets chosen for the match.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct CEREMONYLIST {
    int32_t sets[10];
    int32_t count;
};

enum : int32_t {
    GATHER_NONE = 0,
    GATHER_CIRCLE = 1,
    GATHER_LINE = 2,
};

struct CEREMONY {
    SIMPOINT waypoints[6]; // point 0 where the runner starts
    int32_t leganims[6]; // leg k runs toward point k + 1
    int32_t leg;
    int32_t gatherfn;
    CEREMONYLIST runsets;
    CEREMONYLIST cornersets;
    CEREMONYLIST standsets;
    CEREMONYLIST gloomsets;
    CEREMONYLIST fifthsets;
};

extern CEREMONY ceremony;

void CEREMONY_reset();
void CEREMONY_pickcelebration();
// Where team-mate i stands around the centre q by the chosen gathering rule.
void CEREMONY_gatherpoint(int32_t i, const SIMPOINT* q, SIMPOINT* out);

} // namespace kova
