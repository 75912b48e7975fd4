/*
 * Places a marker square for each used formation slot that has a player, projects the squares to
 * screen corners and paints them. MODEL_previewformation writes pitch positions and sets pending;
 * the next MODEL_drawslots projects them through the transform current at that moment, so the
 * camera matrix must be set first. Later draws reuse those corners until the squares are rebuilt
 * or MODEL_projectslots is called.
 */
#include "view/preview.h"

#include "lib/gfx/blit.h"
#include "lib/gfx/texquad.h"
#include "engine/form.h"
#include "engine/match.h"

namespace kova {

int32_t previewon = 0;
PREVIEWSTATE MODEL_preview = {-1, 0, {}, {}, 0, {}};

namespace {

// The module's state; the reset puts it back as a whole.
struct PREVIEWMODSTATE {
    SHAPE* previewmarker = nullptr;
    uint8_t* previewtables[2] = {};
};
PREVIEWMODSTATE st;

} // namespace

void MODEL_setpreviewart(SHAPE* marker, uint8_t* table0, uint8_t* table1)
{
    st.previewmarker = marker;
    st.previewtables[0] = table0;
    st.previewtables[1] = table1;
}

// Drops the marker art too, so MODEL_setpreviewart must run again before squares show. Zeroing
// alone would highlight square 0, hence the -1.
void MODEL_resetpreview()
{
    previewon = 0;
    st = {};
    MODEL_preview = {};
    MODEL_preview.highlighted = -1;
}

OCOORD (*MODEL_previewformation(int32_t side, int32_t strategy, int32_t* count))[4]
{
    PREVIEWSTATE& p = MODEL_preview;
    if (strategy < 0) {
        previewon = 0;
        p.highlighted = -1;
        return nullptr;
    }
    side &= 1;
    int32_t c = (pitch.length / 2) / 12;
    static const int32_t push[5] = {-2, -1, 0, 1, 2};
    // With a pitch length of 2,400, c is 100: strategy 0 shifts by -200, 4 by 200, and anything
    // above 4 by 100.
    int32_t o = (strategy <= 4 ? push[strategy] : 1) * c;
    int8_t offsets[17][2];
    FORM_getuseroffsets(side, offsets);
    const MATCHTEAM& team = matchteams[side];
    for (MATCHPLAYER*& m : p.byposition)
        m = nullptr;
    // The slot check guards the array index; of two players sharing a slot, the later one wins.
    for (int32_t k = 0; k < team.count && k < 11; k++) {
        MATCHPLAYER* m = team.players[k];
        if (m && m->slot >= 0 && m->slot < PREVIEW_SLOTS)
            p.byposition[m->slot] = m;
    }
    p.count = 0;
    for (int32_t j = 0; j < PREVIEW_SLOTS; j++) {
        // A used position without a player on the pitch has no place.
        if (!FORM_tacticbyte(side, j) || !p.byposition[j])
            continue;
        SIMPOINT at = {};
        FORM_getposition(p.byposition[j], &at);
        int32_t x = at.x, z = at.z;
        // Turned before the push and the offsets, so these act in the same direction for both
        // sides.
        if (team.end == 0)
            x = -x, z = -z;
        if (j != 0)
            z += o;
        x -= 16 * offsets[j][0];
        z -= 16 * offsets[j][1];
        // Entries are packed: a skipped slot moves later ones down, so highlighted counts squares,
        // not formation slots.
        p.position[p.count][0] = x;
        p.position[p.count][1] = 0;
        p.position[p.count][2] = z;
        p.count++;
    }
    p.pending = 1;
    previewon = 1;
    *count = p.count;
    return p.corners;
}

void MODEL_markslot(int32_t i) { MODEL_preview.highlighted = i; }

void MODEL_projectslots()
{
    PREVIEWSTATE& p = MODEL_preview;
    for (int32_t i = 0; i < p.count; i++) {
        int32_t x = p.position[i][0], z = p.position[i][2];
        // For x = 100 the edges lie at 160 and 640.
        OTPOINT g[4] = {{(x - 60) * 4, 0, (z - 60) * 4}, {(x - 60) * 4, 0, (z + 60) * 4},
                        {(x + 60) * 4, 0, (z + 60) * 4}, {(x + 60) * 4, 0, (z - 60) * 4}};
        OTPOINT v[4];
        R3D_project(4, g, p.corners[i], v);
    }
    p.pending = 0;
}

void MODEL_drawslots()
{
    PREVIEWSTATE& p = MODEL_preview;
    if (p.pending)
        MODEL_projectslots();
    for (int32_t i = 0; i < p.count; i++) {
        if (uint8_t* t = st.previewtables[i == p.highlighted ? 1 : 0])
            setcolourtranslation(t);
        int32_t screen[8];
        bool behind = false;
        for (int k = 0; k < 4; k++) {
            screen[2 * k] = p.corners[i][k].x, screen[2 * k + 1] = p.corners[i][k].y;
            // One corner behind the eye drops the whole square.
            behind = behind || p.corners[i][k].x == R3D_BEHIND;
        }
        if (st.previewmarker && !behind)
            textureshape(st.previewmarker, screen);
    }
}

} // namespace kova
