#include "engine/simmath.h"

namespace kova {

std::array<uint32_t, 6> SIMRANDOM = {0xAFE5, 0xF527, 0xD2F5, 0x56B7, 0x0ACD, 0x1638};
int32_t* SIMMATH_lastrandom = nullptr;

const std::array<SIMSINCOS, 1024> simsincos = [] {
    std::array<SIMSINCOS, 1024> t{};
    for (int32_t a = 0; a < 1024; ++a)
        t[size_t(a)] = {intsin(a), intcos(a)};
    return t;
}();

void SIMMATH_seedrandom(int32_t seed)
{
    static constexpr char text[] = "VuRuVo-ReZuRo";
    for (int k = 0; k < 6; ++k)
        SIMRANDOM[k] = (uint32_t(seed) << 25) + uint8_t(text[k]);
}

int32_t SIMMATH_random()
{
    auto& w = SIMRANDOM;
    uint32_t counter = w[5];
    // The chain: each word adds the one after it and the carry in its top half.
    uint32_t s = w[5] + w[4];
    w[4] = s & 0xFFFF;
    for (int k = 3; k >= 0; --k) {
        s = w[k + 1] + (s >> 16) + w[k];
        w[k] = s & 0xFFFF;
    }
    // The counter, carrying from W5 down to W0 only as each wraps.
    w[5] = (counter + 1) & 0xFFFF;
    for (int k = 5; k > 0 && w[k] == 0; --k)
        w[k - 1] = (w[k - 1] + 1) & 0xFFFF;
    int32_t r = int32_t(w[0]);
    if (SIMMATH_lastrandom)
        *SIMMATH_lastrandom = r;
    return r;
}

} // namespace kova
