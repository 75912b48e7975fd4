// Lines: clipped into a line record, then drawn from it.
#include "lib/gfx/draw.h"
#include "lib/gfx/lineclip.h"

namespace kova {

void drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    LINEEDGE edge;
    if (clipline(x1, y1, x2, y2, &edge) != 0 || edge.count <= 0)
        return;
    edge.colour = colour;
    drawcline(&edge);
}

} // namespace kova
