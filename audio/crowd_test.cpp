// The crowd: its loops started under the match context, and the chants on
// a clock set by hand: when a chant starts, falls due and fades, and how the
// sets rotate.
#include "audio/crowd.h"

#include <gtest/gtest.h>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndseq.h"
#include "audio/audiotest.h"
#include "lib/sys/random.h"
#include "tools/crowdwriter.h"

namespace kova {
namespace {

// Kept at namespace scope so that the captureless lambda in bootcrowd can read it and a test can
// change it at run time.
int32_t context;

// Writes one archive per name in the chant table, each with a single chant patch, plus the crowd
// files. A test calls bootcrowd before using the module.
struct Crowd : AUDIOPARTS {
    void SetUp() override
    {
        AUDIOPARTS::SetUp();
        context = 0;
        for (int32_t i = 0; i < CROWD_CHANTSETS; i++) {
            std::string set = CROWD_chantname(i);
            file("AUDIO\\CHNT\\" + set + ".VIV", archive(3, {tone(set + "A", PTCH_CHANT, 10, 22050 * 4)}));
        }
        writecrowd([&](const std::string& path, const BYTES& bytes) { file(path, bytes); });
    }
    void bootcrowd()
    {
        boot();
        audiohooks.INTRO_getcontext = [] { return context; };
    }
    // The set on the due list and its chant's handle.
    CHANTSET* playing()
    {
        // Searches by sound rather than by queue, so a chant still fading after leaving the due
        // queue is found too.
        for (int32_t i = 0; i < CROWD_CHANTSETS; i++)
            if (CHANTSET* s = CROWD_chantset(i); s->chant && s->chant->handle >= 0 && SNDover(s->chant->handle) == 0)
                return s;
        return nullptr;
    }
};

TEST_F(Crowd, LoopsStartUnderTheContextAndTakeEvents)
{
    bootcrowd();
    ASSERT_EQ(CROWD_load("CRWD"), 1);
    context = 3;
    CROWD_start();
    EXPECT_EQ(CROWD_running(), 0) << "context 3 keeps the crowd silent";
    EXPECT_EQ(CROWD_contextvolume(100), 0);
    context = 2;
    // 99 * 60 / 100 is 59.4, truncated to 59.
    EXPECT_EQ(CROWD_contextvolume(99), 59);
    context = 1;
    EXPECT_EQ(CROWD_contextvolume(100), 80);
    CROWD_start();
    EXPECT_EQ(CROWD_running(), 1);
    EXPECT_EQ(SNDambientstate(), 2);
    CROWD_event(3);
    CROWD_setlevel(100);
    play(20);
    CROWD_stop();
    EXPECT_EQ(CROWD_running(), 0);
    CROWD_free();
    EXPECT_EQ(CROWD_loaded(), 0);
    EXPECT_EQ(SNDambientstate(), 0);
    // A missing part leaves the crowd unloaded.
    std::filesystem::remove(disc / "AUDIO/CRWD/CRWD");
    // The samples and header still load, but without the description CROWD_load releases them and
    // returns 0.
    EXPECT_EQ(CROWD_load("CRWD"), 0);
}

TEST_F(Crowd, AChantAtExcitement50FallsDueWithinItsWindowAndFadesOver300Ticks)
{
    bootcrowd();
    ASSERT_EQ(CROWD_loadchants(1), 1) << "ENGL00, a team set";
    EXPECT_EQ(CROWD_loadchants(5), 0) << "GENR00 is generic";
    EXPECT_EQ(CROWD_loadchants(-1), 0);
    // Different seeds vary the random part of the due tick; the bounds hold for each: 1000 + 1200
    // + (0 to 499) - 4 * 50.
    for (uint32_t seed : {3u, 40u, 999u}) {
        seedrand15(seed);
        ticks = 1000;
        CROWD_startchant(50);
        CHANTSET* s = playing();
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->due, 2000u);
        EXPECT_LE(s->due, 2499u);
        EXPECT_EQ(CROWD_duecount(), 1);
        CROWD_startchant(50);
        EXPECT_EQ(CROWD_duecount(), 1) << "one chant at a time";
        ticks = s->due;
        CROWD_fadechants(50);
        EXPECT_EQ(CROWD_duecount(), 1) << "due means past the tick";
        ticks = s->due + 1;
        CROWD_fadechants(50);
        EXPECT_EQ(CROWD_duecount(), 0);
        int32_t h = s->chant->handle;
        // The fade lasts 400 - 2 * 50 = 300 ticks, so it is still sounding after 290 and over
        // after 310. It must end before the next seed, or beginchant would refuse the patch.
        play(290);
        EXPECT_EQ(SNDover(h), 0) << "still fading";
        play(20);
        EXPECT_NE(SNDover(h), 0) << "faded out over 300 ticks";
    }
}

TEST_F(Crowd, Excitement100FadesAtOnceOver200AndAbove60NoneStarts)
{
    bootcrowd();
    ASSERT_EQ(CROWD_loadrandomchants(), 1);
    ticks = 500;
    CROWD_chantnow();
    CHANTSET* s = playing();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->due, 80500u);
    int32_t h = s->chant->handle;
    // The chant is due only at 80500, so it is excitement 100 that ends it here, with a fade of
    // 400 - 2 * 100 = 200.
    CROWD_fadechants(100);
    EXPECT_EQ(CROWD_duecount(), 0);
    play(190);
    EXPECT_EQ(SNDover(h), 0);
    play(20);
    EXPECT_NE(SNDover(h), 0);
    // 60 fails the "below 60" test, so no number of calls can start a chant.
    for (int i = 0; i < 200; i++)
        CROWD_updatechants(60);
    EXPECT_EQ(CROWD_duecount(), 0);
    int started = 0;
    // Each call starts one with a chance of one in ten, so 200 calls are ample. A new chant is due
    // 964 ticks ahead at the earliest and survives the fade check in the same call.
    for (int i = 0; i < 200 && !started; i++) {
        CROWD_updatechants(59);
        started = CROWD_duecount();
    }
    EXPECT_EQ(started, 1);
}

TEST_F(Crowd, ASetPlayedThreeTimesIsSwappedOnceFinished)
{
    bootcrowd();
    ASSERT_EQ(CROWD_loadchants(1), 1);
    CHANTSET* s = CROWD_chantset(1);
    ticks = 100;
    CROWD_chantnow();
    ASSERT_EQ(playing(), s);
    CROWD_fadechants(100);
    // Lets the 200 tick fade finish, because rotation leaves a set whose chant still sounds.
    play(210);
    // The counts are set by hand to test both sides of the "more than 2" limit without playing the
    // chant again.
    s->plays = 2;
    CROWD_rotatechants();
    EXPECT_NE(s->bank, nullptr) << "played twice: stays";
    s->plays = 3;
    CROWD_rotatechants();
    EXPECT_EQ(s->bank, nullptr) << "played three times: back to its pool";
    EXPECT_EQ(CROWD_activecount(), 1) << "another set took its place";
    EXPECT_EQ(AUDIO_findpatch(PTCH_CHANT, "ENGL00"), nullptr);
    CROWD_stopchants();
    EXPECT_EQ(CROWD_activecount(), 0);
    EXPECT_EQ(AUDIO_typecount(PTCH_CHANT), 0);
    // CROWD_loadchants searches only the team pool, so success shows that stopping put the set
    // back there.
    EXPECT_EQ(CROWD_loadchants(1), 1) << "back in the team pool";
}

TEST_F(Crowd, ContextThreeStartsNoChant)
{
    bootcrowd();
    ASSERT_EQ(CROWD_loadrandomchants(), 1);
    context = 3;
    // The scaled volume is 0, so beginchant returns before it takes the set off the active queue.
    CROWD_chantnow();
    EXPECT_EQ(CROWD_duecount(), 0);
}

} // namespace
} // namespace kova
