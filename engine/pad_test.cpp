// Controller slots: edges, released combinations and hold times.
#include "engine/pad.h"

#include <gtest/gtest.h>

#include "engine/hooks.h"
#include "engine/match.h"

namespace kova {

namespace {

// What the fake host hook returns for any slot; read() sets it just before PAD_read asks.
int32_t word;
int32_t buttonsnow(int32_t, int32_t) { return word; }

// Each test starts from cleared slots with the extra buttons allowed. read() calls PAD_read
// directly, so the slot needs no player, and one call stands for one step of the given number of
// ticks.
class Pad : public ::testing::Test {
protected:
    PADSLOT* s = &padslots[3];
    void SetUp() override
    {
        MATCH_setpadbuttonshook(buttonsnow);
        PAD_init();
        s->extrabuttons = 1;
    }
    void read(int32_t w, int32_t steps = 2)
    {
        word = w;
        PAD_read(s, steps);
    }
};

TEST_F(Pad, InitNumbersTheSlots)
{
    padslots[7].hold = 9;
    PAD_init();
    for (int i = 0; i < PADSLOTS; ++i) {
        EXPECT_EQ(padslots[i].id, i);
        EXPECT_EQ(padslots[i].analog, 0);
        EXPECT_EQ(padslots[i].player, nullptr);
    }
    EXPECT_EQ(padslots[7].hold, 0);
}

TEST_F(Pad, Directions)
{
    struct Case {
        int32_t bits, index, x, z;
    } cases[] = {
        {0, 0, 0, 0}, {1, 1, 1, 0}, {5, 2, 1, -1}, {4, 3, 0, -1}, {6, 4, -1, -1}, {2, 5, -1, 0},       {10, 6, -1, 1},
        {8, 7, 0, 1}, {9, 8, 1, 1}, {3, 0, 0, 0},  {15, 0, 0, 0}, {12, 0, 0, 0},  {0x10 | 9, 8, 1, 1},
    };
    for (const Case& c : cases) {
        // Starts at 9, a value no direction gives, so a step left unwritten would show.
        int32_t x = 9, z = 9;
        EXPECT_EQ(PAD_direction(c.bits, &x, &z), c.index) << c.bits;
        EXPECT_EQ(x, c.x) << c.bits;
        EXPECT_EQ(z, c.z) << c.bits;
    }
}

TEST_F(Pad, ComboReleasedWhenTheLastButtonGoesUp)
{
    const int32_t A = 0x10, B = 0x20;
    read(A);
    EXPECT_EQ(s->pressed, A);
    read(A | B);
    EXPECT_EQ(s->pressed, B);
    // A goes up while B stays down: nothing is released yet, and B alone is left to wait for.
    read(B);
    EXPECT_EQ(s->pressed, 0);
    EXPECT_EQ(s->released, 0);
    EXPECT_EQ(s->combo, B);
    read(0);
    EXPECT_EQ(s->released, A | B);
    EXPECT_EQ(s->hold, 6); // held three reads of two ticks
    read(0);
    EXPECT_EQ(s->released, 0);
    EXPECT_EQ(s->hold, 0);
}

TEST_F(Pad, SingleTapAndLongHold)
{
    read(0x40, 1);
    read(0, 1);
    EXPECT_EQ(s->released, 0x40);
    EXPECT_EQ(s->hold, 1);
    read(0, 1);
    // 83 reads make 249, still under the limit, so the 84th adds 3 more; the other 116 add
    // nothing.
    for (int i = 0; i < 200; ++i)
        read(0x40, 3);
    EXPECT_EQ(s->hold, 252); // stops at the first value of 250 or more
}

TEST_F(Pad, ExtraButtonsDroppedUnlessAllowed)
{
    // 0x80 is one of the extra buttons. It is masked before the edges are worked out, so letting
    // it go gives no release either.
    s->extrabuttons = 0;
    read(0x80);
    EXPECT_EQ(s->pressed, 0);
    EXPECT_EQ(s->buttons, 0);
    read(0);
    EXPECT_EQ(s->released, 0);
    s->extrabuttons = 1;
    read(0x80);
    EXPECT_EQ(s->pressed, 0x80);
}

TEST_F(Pad, SaveRestoreAndNullSlots)
{
    read(0x10 | PAD_PLUSZ);
    PAD_savestate(s);
    read(0);
    // By now hold is 4: the release read kept 2 and this press added 2. Getting 2 back below
    // therefore proves the restore.
    read(0x20);
    PAD_restorestate(s);
    EXPECT_EQ(s->buttons, 0x10 | PAD_PLUSZ);
    EXPECT_EQ(s->dir, 7);
    EXPECT_EQ(s->stepz, 1);
    EXPECT_EQ(s->hold, 2);
    PAD_clearsaved(s);
    EXPECT_EQ(s->savedbuttons, 0);
    PAD_clearevents(s);
    EXPECT_EQ(s->pressed, 0);
    EXPECT_EQ(s->combo, 0);
    // A null slot must be ignored, so these calls only have to return.
    PAD_savestate(nullptr);
    PAD_restorestate(nullptr);
    PAD_clearevents(nullptr);
    PAD_clearsaved(nullptr);
    PAD_enableanalog(nullptr);
}

TEST_F(Pad, AnalogAxesMakeDirectionBits)
{
    MATCH_setpadaxishook([](int32_t, int32_t* x, int32_t* z) {
        *x = -300;
        *z = 5;
        return 0;
    });
    PAD_enableanalog(s);
    // The word is empty, so the direction can come only from the axes.
    read(0);
    EXPECT_EQ(s->axisx, -300);
    EXPECT_EQ(s->dir, 6); // -x +z
    PAD_disableanalog(s);
    // With analog off the hook is not asked; axisx keeps its old value, but the direction is built
    // from the word alone.
    read(0);
    EXPECT_EQ(s->dir, 0);
}

} // namespace

} // namespace kova
