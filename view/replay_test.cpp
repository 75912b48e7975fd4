// The recorder over the synthetic disc's art: records, the ring's end and
// wrap, dropping the oldest, and saved copies.
#include "view/replay.h"
#include "view/playback.h"
#include "view/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/ball.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/referee.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// A host with two full teams of 11 and the recorder ready. Neither the players nor the referee
// have motions, so what differs between frames is what move() changes.
class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        std::string disc = svcdiscdir();
        // Skipping here still runs TearDown, where REPLAY_free has to cope with a ring that was
        // never reserved.
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        VIEWHOST_start(VIEWSETUP{});
        MATCH_setpitch(1);
        for (int t = 0; t < 2; ++t) {
            matchteams[t].count = 11;
            for (int i = 0; i < 11; ++i) {
                matchteams[t].players[size_t(i)] = &matchplayers[11 * t + i];
                matchplayers[11 * t + i].anim.motions = nullptr;
            }
        }
        referee.anim.motions = nullptr;
        REPLAY_init();
    }
    void TearDown() override
    {
        REPLAY_free();
        VIEWHOST_stop();
    }
    // Moves everybody by step (a busy play when step is large).
    void move(int32_t step)
    {
        // For a captured player x, z and heading change, for the ball x and y. With step 3 each
        // delta is one byte: 55 + 22 * 3 + 2 = 123 bytes a record. With step 1000 the x and z
        // deltas take two: 55 + 22 * 5 + 3 = 168.
        for (auto& p : matchplayers) {
            p.mover.pos.x += step;
            p.mover.pos.z -= step;
            p.mover.heading += 1;
        }
        ballstate.pos.x += step;
        // Adds 7 or, when the mask wraps it, takes off 121; either way the delta is one byte.
        ballstate.pos.y = (ballstate.pos.y + 7) & 127;
    }
    std::vector<REPFRAME> recordframes(int n, int32_t step)
    {
        std::vector<REPFRAME> frames;
        for (int i = 0; i < n; ++i) {
            move(step);
            REPLAY_record();
            frames.push_back(*replaystate.currentframe);
        }
        return frames;
    }
};

TEST_F(Replay, InitFetchesItsArtAndOnlyOnce)
{
    EXPECT_NE(replaystate.icons[0], nullptr);
    EXPECT_NE(replaystate.icons[1], nullptr);
    EXPECT_NE(replaystate.caption, nullptr);
    uint8_t* ring = replaystate.ring;
    REPLAY_init();
    EXPECT_EQ(replaystate.ring, ring);
    EXPECT_EQ(replaystate.recordcount, -1);
}

TEST_F(Replay, TheFirstCaptureWritesNoRecordAndAStillStepCostsTheHeader)
{
    REPLAY_record();
    EXPECT_EQ(replaystate.recordcount, 0);
    EXPECT_EQ(replaystate.writepos, replaystate.ring);
    REPLAY_record();
    EXPECT_EQ(replaystate.recordcount, 1);
    EXPECT_EQ(replaystate.writepos - replaystate.ring, REPLAY_HEADER);
    EXPECT_EQ(REPLAY_recordlength(replaystate.ring), REPLAY_HEADER);
}

TEST_F(Replay, DeltasTakeOneByteWithinAByteAndTwoBeyond)
{
    struct Case {
        int16_t from, to;
        int32_t length;
        uint8_t code;
    };
    // A signed byte reaches from -128 to 127, so 128 and -129 are the first to need two. 32767 to
    // -32768 is a step of 1 once wrapped to 16 bits. Value 0 sits in the top two bits of the first
    // code byte, hence 0x40 for 01 and 0x80 for 10.
    for (Case c : {Case{0, 127, 56, 0x40}, Case{0, -128, 56, 0x40}, Case{0, 128, 57, 0x80}, Case{0, -129, 57, 0x80},
                   Case{32767, -32768, 56, 0x40}, Case{-32768, 32767, 56, 0x40}, Case{5, 5, 55, 0x00}}) {
        REPFRAME a{}, b{};
        a.v[0] = c.from;
        b.v[0] = c.to;
        uint8_t out[REPLAY_MAXRECORD];
        EXPECT_EQ(REPLAY_encode(&a, &b, out), c.length) << c.from << " -> " << c.to;
        EXPECT_EQ(out[2], c.code);
        // A last argument of 1 adds the deltas, old frame to new; 0 takes them away, new to old.
        REPLAY_applydelta(&a, out, 1);
        EXPECT_EQ(a.v[0], c.to);
    }
    // Every value changed by more than a byte: the largest record.
    REPFRAME a{}, b{};
    b.v.fill(1000);
    uint8_t out[REPLAY_MAXRECORD];
    EXPECT_EQ(REPLAY_encode(&a, &b, out), REPLAY_MAXRECORD);
}

TEST_F(Replay, RecordsUndoneFromTheNewestGiveEveryFrameBack)
{
    // 119 records of about 123 bytes stay far below the ring's size, so none is dropped and
    // undoing them all ends at frames[0].
    auto frames = recordframes(120, 100);
    // Walk the ring oldest first, keep the record starts, then undo.
    std::vector<const uint8_t*> recs;
    uint8_t* p = replaystate.oldestpos;
    for (int i = 0; i < replaystate.recordcount; ++i) {
        recs.push_back(p);
        p += REPLAY_recordlength(p);
        if (p > replaystate.endmark)
            p = replaystate.ring;
    }
    EXPECT_EQ(p, replaystate.writepos);
    REPFRAME f = frames.back();
    for (size_t k = 0; k < recs.size(); ++k) {
        // The newest record is undone first, as a delta only fits the frame it led to: k = 0 turns
        // frames[119] into frames[118].
        REPLAY_applydelta(&f, recs[recs.size() - 1 - k], 0);
        ASSERT_EQ(std::memcmp(&f, &frames[frames.size() - 2 - k], sizeof f), 0) << k;
    }
    // The captured values are the engine's low 16 bits.
    EXPECT_EQ(frames.back().v[207], int16_t(ballstate.pos.x));
    EXPECT_EQ(frames.back().v[115], int16_t(matchplayers[0].mover.pos.x));
    EXPECT_EQ(frames.back().v[159], int16_t(matchplayers[11].mover.pos.x));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&frames.back().v[211])[0], 11);
}

TEST_F(Replay, ARecordAtTheEndMarkIsWholeAndTheNextStartsAtZero)
{
    REPLAY_record(); // the first frame
    // With the count still 0 the ring holds no record, so both positions may be moved together to
    // the last legal start.
    replaystate.writepos = replaystate.oldestpos = replaystate.ring + REPLAY_ENDMARK;
    move(1000);
    REPLAY_record();
    int32_t length = REPLAY_recordlength(replaystate.ring + REPLAY_ENDMARK);
    EXPECT_GT(length, 150);
    EXPECT_LE(REPLAY_ENDMARK + length, REPLAY_RINGSIZE);
    EXPECT_EQ(replaystate.writepos, replaystate.ring);
    move(1000);
    REPLAY_record();
    EXPECT_EQ(REPLAY_recordlength(replaystate.ring), replaystate.writepos - replaystate.ring);
    EXPECT_EQ(replaystate.recordcount, 2);
    EXPECT_EQ(replaystate.oldestpos, replaystate.ring + REPLAY_ENDMARK);
}

TEST_F(Replay, AFullRingDropsTheOldestAndKeepsRoomForTheLargest)
{
    int32_t most = 0;
    for (int i = 0; i < 1200; ++i) {
        // Two busy steps to one quiet one give about 183,000 bytes over the run, so the ring wraps
        // more than once and records of different lengths meet its end.
        move(i % 3 ? 1000 : 3);
        REPLAY_record();
        most = std::max(most, replaystate.recordcount);
        // Room for the largest record in front of the write position.
        ptrdiff_t room = replaystate.oldestpos - replaystate.writepos;
        // A negative difference means the oldest record lies behind the write position, so the
        // free room runs around the ring's end. Zero comes up while nothing is recorded yet.
        if (room <= 0)
            room += REPLAY_RINGSIZE;
        ASSERT_GE(room, REPLAY_MAXRECORD) << i;
    }
    EXPECT_LT(replaystate.recordcount, 1199);
    EXPECT_GT(replaystate.recordcount, 100);
    // The records from the oldest reach the write position exactly.
    uint8_t* p = replaystate.oldestpos;
    for (int i = 0; i < replaystate.recordcount; ++i) {
        p += REPLAY_recordlength(p);
        if (p > replaystate.endmark)
            p = replaystate.ring;
    }
    EXPECT_EQ(p, replaystate.writepos);
}

TEST_F(Replay, SavedCopiesKeepTheNewestFramesThatFit)
{
    std::vector<uint8_t> block(32000);
    recordframes(300, 3); // quiet play: small records
    // Quiet records take about 249 * 123 = 30,627 bytes, which fit with the 428-byte header into
    // 32000, so all 249 asked for are kept.
    ASSERT_NE(REPLAY_savecopy(250, block.data(), int32_t(block.size())), nullptr);
    int32_t n = 0;
    std::memcpy(&n, block.data(), 4);
    EXPECT_EQ(n, 249);
    // Undo them from the newest frame: each step gives the frame before.
    REPFRAME f;
    std::memcpy(&f, block.data() + 4, sizeof f);
    EXPECT_EQ(std::memcmp(&f, replaystate.currentframe, sizeof f), 0);
    // Busy play: fewer records fit.
    auto frames = recordframes(300, 1000);
    // At about 168 bytes a record, the 31,572 bytes after the header hold some 187. By now the
    // ring has wrapped, and this stretch runs across its end, so both copied parts are in use.
    ASSERT_NE(REPLAY_savecopy(250, block.data(), int32_t(block.size())), nullptr);
    std::memcpy(&n, block.data(), 4);
    EXPECT_LT(n, 249);
    EXPECT_GT(n, 30);
    std::vector<const uint8_t*> recs;
    const uint8_t* p = block.data() + REPLAY_SAVEDHEADER;
    for (int i = 0; i < n; ++i) {
        recs.push_back(p);
        p += REPLAY_recordlength(p);
    }
    EXPECT_LE(p, block.data() + block.size());
    std::memcpy(&f, block.data() + 4, sizeof f);
    for (int k = n - 1; k >= 0; --k) {
        REPLAY_applydelta(&f, recs[size_t(k)], 0);
        ASSERT_EQ(std::memcmp(&f, &frames[frames.size() - 1 - size_t(n - k)], sizeof f), 0) << k;
    }
    // One frame: no record, only the newest frame.
    ASSERT_NE(REPLAY_savecopy(1, block.data(), int32_t(block.size())), nullptr);
    std::memcpy(&n, block.data(), 4);
    EXPECT_EQ(n, 0);
}

TEST_F(Replay, SteppingBackAndForthWalksTheFramesExactly)
{
    EXPECT_EQ(REPLAY_stepback(1), -1); // nothing plays
    EXPECT_EQ(REPLAY_startplay(nullptr, -1), 0); // nothing recorded
    auto frames = recordframes(200, 700);
    // Playback points matchstate.focus at its own point; live stands for what was there before and
    // must be back after REPLAY_stopplay.
    SIMPOINT live = {1, 2, 3};
    matchstate.focus = &live;
    int32_t n = REPLAY_startplay(nullptr, -1);
    ASSERT_EQ(n, replaystate.recordcount + 1);
    EXPECT_EQ(REPLAY_startplay(nullptr, -1), 0); // one at a time
    EXPECT_EQ(REPLAY_stepback(0), -1);
    // Recording stands still while it plays.
    uint8_t* write = replaystate.writepos;
    REPLAY_record();
    EXPECT_EQ(replaystate.writepos, write);
    // REPLAY_stepback returns 0 while the oldest frame is not reached and 1 when it is;
    // REPLAY_stepforward returns 1 on reaching the newest.
    for (int32_t k : {1, 7, 40}) {
        EXPECT_EQ(REPLAY_stepback(k), 0);
        EXPECT_EQ(std::memcmp(replaystate.workframe, &frames[frames.size() - 1 - size_t(k)], sizeof(REPFRAME)), 0);
        EXPECT_EQ(REPLAY_stepforward(k), 1);
        EXPECT_EQ(std::memcmp(replaystate.workframe, &frames.back(), sizeof(REPFRAME)), 0);
    }
    // More steps than there are frames stop at the end instead of running past it.
    EXPECT_EQ(REPLAY_stepback(65536), 1); // to the oldest
    EXPECT_EQ(playbackstate.playposition, 0);
    EXPECT_EQ(std::memcmp(replaystate.workframe, &frames[frames.size() - size_t(n)], sizeof(REPFRAME)), 0);
    REPLAY_updatefocus();
    EXPECT_EQ(matchstate.focus, &playbackstate.focuspoint);
    EXPECT_EQ(playbackstate.focuspoint.x, replaystate.workframe->v[207]);
    EXPECT_EQ(REPLAY_stepforward(100000), 1);
    EXPECT_EQ(REPLAY_stopplay(-1), 1);
    EXPECT_EQ(matchstate.focus, &live);
    EXPECT_EQ(replaystate.workframe, replaystate.currentframe);
    // The point is a local, so the global must not keep its address after the test.
    matchstate.focus = nullptr;
}

TEST_F(Replay, OnlyItsOwnerOrTheSessionStopsAPlayback)
{
    recordframes(5, 10);
    struct Case {
        int32_t owner, request, stops;
    };
    // A stop goes through if the playback's owner is -1, if the request is -1, or if the two are
    // equal; only 2 against 3 is turned away.
    for (Case c : {Case{-1, 3, 1}, Case{2, -1, 1}, Case{2, 2, 1}, Case{2, 3, 0}}) {
        ASSERT_GT(REPLAY_startplay(nullptr, c.owner), 0);
        EXPECT_EQ(REPLAY_stopplay(c.request), c.stops) << c.owner << " " << c.request;
        // The last case leaves the playback running, and REPLAY_startplay takes only one at a
        // time.
        REPLAY_stopplay(-1);
        EXPECT_FALSE(REPLAY_isplaying());
    }
}

TEST_F(Replay, HighlightsReplaceTheLeastImportantAndPlayFromTheirFirstFrame)
{
    auto frames = recordframes(300, 5);
    struct Step {
        int32_t importance;
        int32_t slot; // -1: dropped
    };
    // There are three slots. After 3, 2, 5 the lowest is 2: a 1 is dropped, another 2 replaces it
    // in slot 1, and so does the 6. The lowest is then 3 in slot 0, which gives way to 4, leaving
    // 4, 6, 5.
    for (Step s : {Step{3, 0}, Step{2, 1}, Step{5, 2}, Step{1, -1}, Step{2, 1}, Step{6, 1}, Step{4, 0}}) {
        HILITESLOT* slot = REPLAY_storehighlight(s.importance, 250, 0);
        EXPECT_EQ(slot ? int32_t(slot - playbackstate.slots.data()) : -1, s.slot) << s.importance;
    }
    for (int i = 0; i < 3; ++i)
        REPLAY_storehighlight(6, 250, 0);
    // All three slots now hold 6, so a 5 finds nothing to replace, while an equal 6 takes the
    // first.
    EXPECT_EQ(REPLAY_storehighlight(5, 250, 0), nullptr);
    EXPECT_EQ(REPLAY_storehighlight(6, 250, 0), &playbackstate.slots[0]);
    // The definition names the line-ups of the moment.
    EXPECT_EQ(playbackstate.slots[0].definition->counts[0], 11);
    EXPECT_EQ(playbackstate.slots[0].definition->keeper[0][0], matchplayers[0].slot == 0 ? 1 : 0);
    // A saved copy plays back to its first frame, 249 steps ago.
    ASSERT_EQ(REPLAY_startplay(playbackstate.slots[0].block, -1), 250);
    EXPECT_EQ(REPLAY_stepback(65536), 1);
    EXPECT_EQ(std::memcmp(replaystate.workframe, &frames[frames.size() - 250], sizeof(REPFRAME)), 0);
    REPLAY_stopplay(-1);
    REPLAY_clearhighlights();
    EXPECT_EQ(playbackstate.slots[2].importance, 0);
}

TEST_F(Replay, AnEmptyHighlightPlaysTheRingsLastStepsAndLeavesTheLineUps)
{
    recordframes(300, 5);
    // No highlight was stored, so the ring itself is played from 150 steps before its end; -1
    // below stops it and clears the overlay and the instant flag.
    REPLAY_playhighlight(1);
    EXPECT_TRUE(REPLAY_isplaying());
    EXPECT_EQ(playbackstate.instant, 1);
    EXPECT_EQ(playbackstate.overlay, 2);
    EXPECT_EQ(replaystate.playcount - playbackstate.playposition, 150);
    REPLAY_playhighlight(-1);
    EXPECT_FALSE(REPLAY_isplaying());
    EXPECT_EQ(playbackstate.overlay, 0);
    EXPECT_EQ(playbackstate.instant, 0);
}

TEST_F(Replay, TheViewDrawsFromTheWorkFrameLiveOrReplayed)
{
    auto frames = recordframes(20, 40);
    REPLAY_unpackframe(); // live: the newest frame
    // World units are four to one captured unit, and the captured value is cut to 16 bits before
    // it is scaled. Heights get 24 added.
    EXPECT_EQ(MODEL_state.world[3].x, 4 * int16_t(matchplayers[3].mover.pos.x));
    EXPECT_EQ(MODEL_state.world[3].y, 4 * int16_t(matchplayers[3].mover.pos.y) + 24);
    EXPECT_EQ(MODEL_state.world[14].z, 4 * int16_t(matchplayers[14].mover.pos.z));
    EXPECT_EQ(MODEL_render[14].heading, int16_t(matchplayers[14].mover.heading));
    EXPECT_EQ(MODEL_state.world[MODEL_REFEREE].x, 4 * int16_t(referee.mover.pos.x));
    ASSERT_GT(REPLAY_startplay(nullptr, -1), 10);
    REPLAY_stepback(10);
    REPLAY_unpackframe();
    // Ten steps back from the newest is frames.size() - 11; 115 + 12 is the x of player 3, at four
    // values a player.
    EXPECT_EQ(MODEL_state.world[3].x, 4 * frames[frames.size() - 11].v[115 + 12]);
    // No live motion and none recorded: no pose either way but the replay's.
    BONEPOSE bones[18];
    EXPECT_EQ(REPLAY_getpose(23, nullptr, bones), 0);
    REPLAY_stopplay(-1);
    EXPECT_EQ(REPLAY_getpose(3, &matchplayers[3], bones), 0);
}

} // namespace
} // namespace kova
