// The session's answers to the player drawing: the controller slot's machine
// and colour, the machines' names, the set-piece aim point and the
// referee's card; and their binding.
#include <gtest/gtest.h>

#include <string>

#include "audio/music.h"
#include "audio/sfx.h"
#include "link/link.h"
#include "engine/anim.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/setpiece.h"
#include "session/controls.h"
#include "session/pausechat.h"
#include "session/sessionhooks.h"
#include "view/playerdraw.h"

namespace kova {
namespace {

TEST(SessionHooks, AControllerSlotGivesItsMachineAndItsRowAsColour)
{
    const struct {
        CONTROLSLOT slot;
        int32_t machine, colour;
    } cases[] = {
        {{0, 1, 0, 0, 0, 0, 0, 0}, 0, 0},
        {{0, 3, 1, 0, 0, 0, 0, 2}, 0, 2}, // this machine's third row
        {{3, 1, 1, 0, 0, 0, 0, 1}, 3, 1}, // another machine
        {{-1, 0, 2, 0, 0, 0, 0, -1}, -1, 0}, // free: no row, colour 0
    };
    const CONTROLSLOT kept = controlslots[7];
    for (const auto& c : cases) {
        controlslots[7] = c.slot;
        int32_t machine = 99, colour = 99;
        SESSIONHOOKS_controlslot(7, &machine, &colour);
        EXPECT_EQ(machine, c.machine);
        EXPECT_EQ(colour, c.colour);
    }
    controlslots[7] = kept;
    int32_t machine = 99, colour = 99;
    SESSIONHOOKS_controlslot(CONTROLS_SLOTS, &machine, &colour);
    EXPECT_EQ(machine, 0);
    EXPECT_EQ(colour, 0);
}

const char* keptname(int32_t machine) { return machine == 2 ? "Cara" : nullptr; }

TEST(SessionHooks, AMachineIsNamedAsTheChatNamesIt)
{
    PAUSE_matchname = keptname;
    const std::string named = SESSIONHOOKS_machinename(2);
    // Without a name in the table or on the link: its number.
    const std::string numbered = SESSIONHOOKS_machinename(5);
    PAUSE_matchname = nullptr;
    EXPECT_EQ(named, "Cara");
    EXPECT_EQ(numbered, "6");
    EXPECT_STREQ(SESSIONHOOKS_machinename(8), "");
    EXPECT_STREQ(SESSIONHOOKS_machinename(-1), "");
}

TEST(SessionHooks, TheAimPointIsTheCursorWhileOneIsDrawn)
{
    const SETPIECEAIM kept = setpieceaim;
    setpieceaim.cursor = nullptr;
    EXPECT_EQ(SESSIONHOOKS_aimpoint(), nullptr);
    setpieceaim.cursorpos = {-320, 48, 1200};
    setpieceaim.cursor = &setpieceaim.cursorpos;
    const int32_t* p = SESSIONHOOKS_aimpoint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], -320);
    EXPECT_EQ(p[1], 48);
    EXPECT_EQ(p[2], 1200);
    setpieceaim = kept;
}

TEST(SessionHooks, TheRefereeShowsTheBookedCardOnlyWhileHisMotionHoldsItUp)
{
    MOTIONREC hold{}, raise{};
    hold.flags = MOTION_LOOPS;
    raise.flags = MOTION_HOLDS;
    MOSTATE state{};
    ANIMSET set{};
    const struct {
        int32_t set; // the referee's animation set
        const MOTIONREC* motion; // null: no motion record
        int32_t card, shown;
    } cases[] = {
        {168, &hold, 1, 1},
        {168, &hold, 2, 2},
        {168, &hold, 0, 0},
        {168, &hold, 3, 0},
        {167, &raise, 2, 0}, // raising it: the motion does not hold it up yet
        {168, nullptr, 1, 0},
        // Running or standing in a looping motion after a booking: no card.
        {0, &hold, 2, 0},
        {172, &hold, 1, 0},
    };
    const ANIMSET* keptset = referee.anim.set;
    MOSTATE* keptmotions = referee.anim.motions;
    const int32_t keptcard = foulrecord.card;
    for (const auto& c : cases) {
        set.id = int16_t(c.set);
        referee.anim.set = &set;
        state.motion = c.motion;
        referee.anim.motions = c.motion ? &state : nullptr;
        foulrecord.card = c.card;
        EXPECT_EQ(SESSIONHOOKS_refereecard(), c.shown) << "set " << c.set << " card " << c.card;
    }
    referee.anim.set = keptset;
    referee.anim.motions = keptmotions;
    foulrecord.card = keptcard;
}

TEST(SessionHooks, InstallFillsTheDrawingsAndTheLinksHooks)
{
    const MODELDRAWHOOKS keptdraw = MODEL_drawhooks;
    SESSIONHOOKS_install();
    EXPECT_EQ(MODEL_drawhooks.controlslot, &SESSIONHOOKS_controlslot);
    EXPECT_EQ(MODEL_drawhooks.LINK_getownid, &LINK_getownid);
    EXPECT_EQ(MODEL_drawhooks.machinename, &SESSIONHOOKS_machinename);
    EXPECT_EQ(MODEL_drawhooks.aimpoint, &SESSIONHOOKS_aimpoint);
    EXPECT_EQ(MODEL_drawhooks.refereecard, &SESSIONHOOKS_refereecard);
    EXPECT_EQ(linkhooks.AUDIO_fadeoutmusic, &AUDIO_fadeoutmusic);
    EXPECT_EQ(linkhooks.AUDIO_fadeinmusic, &AUDIO_fadeinmusic);
    EXPECT_EQ(linkhooks.AUDIO_playsfx, &AUDIO_playsfx);
    MODEL_drawhooks = keptdraw;
    LINK_resethooks();
}

} // namespace
} // namespace kova
