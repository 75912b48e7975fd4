// The main list and the leave-match confirmation drawn over a match frame on
// the synthetic disc's art, in two languages, kept as PNGs under the build
// folder and read back with a stock PNG reader.
#include "match/session/pausemain.h"

#include <gtest/gtest.h>

#include "match/engine/match.h"
#include "match/session/hudtest.h"
#include "match/session/pause.h"
#include "match/view/art.h"

namespace kova {
namespace {

class MainListFrame : public HudFrame {};

TEST_F(MainListFrame, TheListAndTheConfirmationOverAMatchFrame)
{
    const std::string bare = write(VIEWHOST_frame(1), "mainlist_bare");
    PAUSE_clear();
    PAUSE_resethooks();
    matchstate.phase = 12;
    PAUSE_init();
    PAUSE_remapart();
    ASSERT_NE(pauseart.arrows[4], nullptr);
    ASSERT_NE(pauseart.balls[3], nullptr);
    ASSERT_NE(pauseart.records[8], nullptr);
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
    pausestate.owner = 0;
    pausepointer.shape = pauseart.arrows[4];
    std::vector<std::pair<std::string, std::string>> pngs;
    for (int32_t language : {0, 1}) {
        ASSERT_GE(LANG_load(language), 0);
        // The list as the open-menu key opens it, before kick-off.
        pausestate.screen = 1;
        pausestate.current = &pausescreens[1];
        PAUSE_mainlistinit();
        ASSERT_EQ(pausemain.count, 7);
        const int32_t x = 249 - pausemain.halfwidest, w = pausemain.widest + 141;
        pngs.push_back({write(VIEWHOST_frame(1), "mainlist_lang" + std::to_string(language)),
                        std::to_string(x) + ",116," + std::to_string(x + w - 1) + ",362"});
        pausestate.screen = 2;
        pausestate.current = &pausescreens[2];
        PAUSE_leaveinit();
        pngs.push_back({write(VIEWHOST_frame(1), "leave_lang" + std::to_string(language)), "180,130,459,349"});
    }
    std::vector<HUDDIFF> d = huddiffs(bare, pngs);
    ASSERT_EQ(d.size(), pngs.size());
    for (size_t k = 0; k < d.size(); k++) {
        SCOPED_TRACE(pngs[k].first);
        EXPECT_EQ(d[k].w, 640);
        EXPECT_EQ(d[k].h, 480);
        EXPECT_GT(d[k].inside, 20000); // the darkened box, its frame and texts
        // Outside the box only the title banner and the decoration.
        EXPECT_GT(d[k].all, d[k].inside);
        EXPECT_LT(d[k].all - d[k].inside, 20000);
    }
    pausestate.screen = 0;
    pausestate.current = &pausescreens[0];
    PAUSE_shutdown();
    EXPECT_EQ(pausestandins.savebesttimes, 1);
    PAUSE_clear();
}

} // namespace
} // namespace kova
