// The formation preview on a started match: the strategy's push along the
// pitch for outfield squares only, the side's adjustments, the sides'
// mirror and switching the preview off.
#include <gtest/gtest.h>

#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "view/preview.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(3);
        MODEL_resetpreview();
    }
    std::vector<std::array<int32_t, 3>> slots(int32_t side, int32_t strategy)
    {
        int32_t n = -1;
        EXPECT_NE(MODEL_previewformation(side, strategy, &n), nullptr);
        std::vector<std::array<int32_t, 3>> out;
        for (int32_t i = 0; i < n; i++)
            out.push_back({MODEL_preview.position[i][0], MODEL_preview.position[i][1], MODEL_preview.position[i][2]});
        return out;
    }
};

TEST_F(Preview, StrategyPushesOutfieldSquaresTheKeeperStays)
{
    int32_t c = (pitch.length / 2) / 12;
    for (int32_t side : {0, 1}) {
        auto mid = slots(side, 2), back = slots(side, 0), forward = slots(side, 4), high = slots(side, 9);
        ASSERT_EQ(mid.size(), 11u);
        EXPECT_EQ(MODEL_preview.pending, 1);
        EXPECT_EQ(previewon, 1);
        for (size_t i = 0; i < mid.size(); i++) {
            int32_t push = i == 0 ? 0 : 2 * c;
            EXPECT_EQ(back[i][2], mid[i][2] - push) << i;
            EXPECT_EQ(forward[i][2], mid[i][2] + push) << i;
            EXPECT_EQ(high[i][2], mid[i][2] + push / 2) << i;
            EXPECT_EQ(forward[i][0], mid[i][0]);
        }
    }
}

// The preview always faces one way under the menus' fixed camera: the side
// whose attack word is 0 is turned through the centre spot, so both sides'
// keepers stand at the +z end.
TEST_F(Preview, BothSidesFaceTheSameWay)
{
    ASSERT_EQ(matchteams[0].end, 0);
    auto a = slots(0, 2), b = slots(1, 2);
    EXPECT_EQ(a[0][2], b[0][2]);
    EXPECT_GT(a[0][2], 0);
}

TEST_F(Preview, AdjustmentsMoveSquaresSixteenUnitsAStep)
{
    auto plain = slots(1, 2);
    int8_t offsets[17][2] = {};
    offsets[0][0] = 1;
    FORM_setuseroffsets(1, offsets);
    auto moved = slots(1, 2);
    EXPECT_EQ(moved[0][0], plain[0][0] - 16);
    EXPECT_EQ(moved[1][0], plain[1][0]);
}

TEST_F(Preview, NegativeStrategySwitchesOffAndLeavesTheCount)
{
    slots(0, 2);
    MODEL_markslot(3);
    int32_t n = 77;
    EXPECT_EQ(MODEL_previewformation(0, -1, &n), nullptr);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(previewon, 0);
    EXPECT_EQ(MODEL_preview.highlighted, -1);
}

} // namespace
} // namespace kova
