// The limb sprite banks through the game's own set builder: every bank of
// both art sizes serves as a set, upright with its anchors on the axis.
#include <gtest/gtest.h>

#include "lib/gfx/gfxtest.h"
#include "view/tube.h"
#include "tools/limbwriter.h"

namespace kova {
namespace {

TEST(LimbWriter, EveryBankBuildsASetOfUprightSprites)
{
    gfxtestinit();
    std::vector<uint8_t> palette(768, 0);
    for (bool small : {false, true})
        for (const char* name : {"ulegh", "ulegv", "gkuarm", "uarmh", "uarmv", "pllarmc", "gklarmo", "lleg"}) {
            SCOPED_TRACE(name);
            std::vector<uint8_t> file = shapefile_build(LIMBWRITER_bank(name, small, palette));
            TUBESET set = {};
            std::string why;
            ASSERT_EQ(TUBE_buildset(reinterpret_cast<SHAPEFILE*>(toblock(file)), &set, &why), 1) << why;
            EXPECT_EQ(set.groups, 5);
            EXPECT_EQ(set.keys[0], 180);
            EXPECT_EQ(set.keys[4], 0);
            for (int32_t i = 0; i < set.count; i++) {
                const TUBESPRITE& t = set.sprites[i];
                EXPECT_EQ(t.x0, t.x1);
                EXPECT_EQ(t.centre, int32_t((int64_t(t.x0) << 16) / shapewidth(t.shape)));
                EXPECT_GT(t.belowy1, 0);
            }
            // Across the view the anchors lie a limb's length apart; end-on on one point.
            EXPECT_GT(set.sprites[2 * 8].anchor, (small ? 10 : 20) * 65536);
            EXPECT_EQ(set.sprites[0].anchor, 0);
            TUBE_freeset(&set);
        }
}

} // namespace
} // namespace kova
