// Zones: dirty rectangles (all four bounds inclusive). Each frame marks what
// it drew into the hidden page; zoneflip copies the union of this frame's and
// the last frame's zones to the screen and lets the clear callback erase this
// frame's zones in the hidden page.
#pragma once
#include <cstdint>

namespace kova {

struct ZONE {
    int32_t minx, miny, maxx, maxy;
};

void zoneinit(void (*clear)(), int32_t max);
void zonesetclear(void (*clear)());
void zonereset();
void zonenew();
void zoneadd(int32_t x, int32_t y);
void zonerect(int32_t x, int32_t y, int32_t width, int32_t height);
void zoneflip();
void zonedefaultclear();
// A clear callback that leaves the page as it is (the page is redrawn whole
// or its items put their backgrounds back): the flip then skips the zones.
void zonenoclear();
void zonerelease();

// Inspection (tests): the lists as they stand.
int32_t zonecount(int which, const ZONE** zones); // 0 current, 1 previous, 2 merged
void zonemerge();

// Puts the module's state back as the program finds it at start-up.
void zoneresetstate();

} // namespace kova
