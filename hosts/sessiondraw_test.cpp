// The player drawing through the session's answers, on a live match drawn
// from the disc: the referee holds up the booked card only while his motion
// shows one, and the ball is drawn at the aim cursor (in the ball's own
// units: a cursor on the ball draws the frame as without one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/gfx/font/text.h"
#include "lib/gfx/linpoly.h"
#include "engine/anim.h"
#include "engine/ball.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/setpiece.h"
#include "engine/testhost.h"
#include "session/sessionhooks.h"
#include "view/playerdraw.h"
#include "view/preview.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

class SessionDraw : public ::testing::Test {
protected:
    bool started = false;
    void SetUp() override
    {
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable();
        TESTHOST::motion = nullptr; // its block went with the last machine
        OPTIONS_reset();
        VIEWSETUP v;
        v.players = 1, v.seed = 6;
        VIEWHOST_start(v);
        started = true;
        SESSIONHOOKS_install();
        VIEWHOST_step(40);
    }
    void TearDown() override
    {
        foulrecord.card = 0;
        setpieceaim.cursor = nullptr;
        if (started)
            VIEWHOST_stop();
    }
    // Kept for a look when KOVA_DRAWSHOTS names a directory.
    static void keep(const VIEWFRAME& f, const char* name)
    {
        if (const char* dir = std::getenv("KOVA_DRAWSHOTS"))
            VIEWHOST_writepng(f, std::string(dir) + "/" + name + ".png");
    }
};

TEST_F(SessionDraw, TheRefereeHoldsUpTheBookedCardWhileHisMotionShowsOne)
{
    const SIMPOINT& r = referee.mover.pos;
    const CAMERAREC eye{49152, 63300, r.x - 700, 300, r.z, 0, 0, 0, 0, 0};
    auto frame = [&](int32_t card) {
        foulrecord.card = card;
        return VIEWHOST_frame(0, &eye);
    };
    // Standing: no card whatever the booking.
    const uint64_t standing = VIEWHOST_hash(frame(0));
    EXPECT_EQ(VIEWHOST_hash(frame(2)), standing);
    // Holding the card up (the motion that follows the raise).
    ANIM_play(&referee.anim, 168, 0);
    VIEWHOST_step(12);
    ASSERT_NE(referee.anim.motions, nullptr);
    ASSERT_TRUE(referee.anim.motions->motion->flags & MOTION_LOOPS);
    const VIEWFRAME none = frame(0), yellow = frame(1), red = frame(2);
    keep(none, "card_none");
    keep(yellow, "card_yellow");
    keep(red, "card_red");
    EXPECT_NE(VIEWHOST_hash(yellow), VIEWHOST_hash(none));
    EXPECT_NE(VIEWHOST_hash(red), VIEWHOST_hash(none));
    EXPECT_NE(VIEWHOST_hash(red), VIEWHOST_hash(yellow));
}

TEST_F(SessionDraw, TheBallIsDrawnAtTheAimCursor)
{
    const CAMERAREC eye = VIEWHOST_followball();
    const VIEWFRAME plain = VIEWHOST_frame(0, &eye);
    setpieceaim.cursorpos = ballstate.pos;
    setpieceaim.cursor = &setpieceaim.cursorpos;
    EXPECT_EQ(VIEWHOST_hash(VIEWHOST_frame(0, &eye)), VIEWHOST_hash(plain));
    setpieceaim.cursorpos.z += 120;
    setpieceaim.cursorpos.y += 40;
    const VIEWFRAME aimed = VIEWHOST_frame(0, &eye);
    keep(plain, "aim_none");
    keep(aimed, "aim_cursor");
    EXPECT_NE(VIEWHOST_hash(aimed), VIEWHOST_hash(plain));
}

// The tactics screen's preview: one marker square a position of the side's
// formation, the selected one in the lit colours.
TEST_F(SessionDraw, TheFormationPreviewDrawsAMarkerForEachPosition)
{
    int32_t count = 0;
    ASSERT_NE(MODEL_previewformation(0, 2, &count), nullptr);
    ASSERT_GT(count, 1);
    const VIEWFRAME plain = VIEWHOST_frame(2);
    MODEL_markslot(1);
    const VIEWFRAME lit = VIEWHOST_frame(2);
    MODEL_markslot(-1);
    // Another strategy moves the outfield squares.
    MODEL_previewformation(0, 4, &count);
    const VIEWFRAME pushed = VIEWHOST_frame(2);
    MODEL_previewformation(0, -1, &count);
    keep(plain, "preview_plain");
    keep(lit, "preview_lit");
    keep(pushed, "preview_pushed");
    EXPECT_NE(VIEWHOST_hash(lit), VIEWHOST_hash(plain));
    EXPECT_NE(VIEWHOST_hash(pushed), VIEWHOST_hash(plain));
}

} // namespace
} // namespace kova
