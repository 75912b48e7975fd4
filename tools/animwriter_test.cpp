// Animation files read back through the front end's animation slots.
#include "tools/animwriter.h"

#include <gtest/gtest.h>

#include "lib/gfx/display.h"
#include "lib/gfx/zone.h"
#include "lib/sys/testfiles.h"
#include "services/feui.h"
#include "services/svctest.h"
#include "tools/packer.h"

namespace kova {
namespace {

TEST(AnimWriter, FramesComeBackThroughTheSlots)
{
    SCRATCHDRIVE drive;
    svctestinit();
    PATHS_init();
    FEUI_initzones();
    ANIMDESC a;
    a.width = 37;
    a.height = 5;
    for (int f = 0; f < 3; f++) {
        std::vector<uint8_t> px(37 * 5);
        // The first nine pixels of a row are one long run. After them every fifth pixel is 200,
        // which mostly leaves runs of exactly four between, the shortest that the writer turns
        // into a fill.
        for (size_t i = 0; i < px.size(); i++)
            px[i] = uint8_t(i % 37 < 9 ? 40 + f : (i * 7 + f) % 5 == 0 ? 200 : i / 37 * 10 + f); // runs and literals
        a.frames.push_back(px);
    }
    // This file goes through the packer and the one with transparent pixels does not, so the
    // loader is tried on both kinds.
    drive.put("feart/anim.pog", PACK_refpack(ANIM_build(a)));
    FEUI_resetanims();
    // At 600, 470 the 37 x 5 picture ends at column 637 and row 475, inside the 640 x 480 page.
    FEUI_placeanim(3, 600, 470);
    FEUI_loadanim("feart\\anim.pog", 3);
    hiddenwindow();
    clearwindow(0);
    uint8_t* page = shapepixels(windowshape(hiddenpage));
    // The last frame is expected before any step, then the wrap to frame 0, then frame 1.
    for (int f : {2, 0, 1}) {
        if (f != 2) {
            ticks = ticks + 13;
            FEUI_stepanims();
        }
        FEUI_drawanims();
        ASSERT_EQ(FEUI_anims[3].drawn, f);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 37; x++)
                ASSERT_EQ(page[(470 + y) * 640 + 600 + x], a.frames[size_t(f)][size_t(y * 37 + x)]) << f;
    }
    // Transparent pixels leave the page as it was.
    ANIMDESC t;
    t.width = 8;
    t.height = 1;
    t.transparent = 0;
    // This row is coded as a skip of 2, a fill of 5 and a skip of 1, so no literal is involved.
    t.frames = {{0, 0, 5, 5, 5, 5, 5, 0}};
    drive.put("feart/over.pog", ANIM_build(t));
    FEUI_placeanim(0, 0, 0);
    FEUI_loadanim("feart\\over.pog", 0);
    FEUI_redrawanims();
    FEUI_drawanims();
    const uint8_t want[8] = {0, 0, 5, 5, 5, 5, 5, 0};
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(page[x], want[x]);
    FEUI_freeanims();
    FEUI_freezones();
    // A default description has no size and no frames, so it fails the builder's first check.
    EXPECT_THROW(ANIM_build(ANIMDESC{}), std::runtime_error);
}

} // namespace
} // namespace kova
