// The motion engine: the pool, blends, frame steps, root motion, contact
// prediction, sampling and the replay form, on small files made by the data
// builder's writer.
#include "engine/motion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/trig.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "lib/sys/testabort.h"
#include "tools/motionwriter.h"

namespace kova {
namespace {

// Builds a frame whose rotations are all the identity. The file stores 1.0 as 16384, a quarter of
// the 65536 of a sampled pose. Everything else but the height stays zero, so the root neither
// travels nor turns and no contact point exists until a test sets one.
MOFRAME plainframe(int16_t height)
{
    MOFRAME f{};
    for (auto& q : f.rotations)
        q = {0, 0, 0, 16384};
    f.height = height;
    return f;
}

// The default duration of 200 clock units makes a frame last two ticks of 100, which the tick
// counts in the tests rely on. Heights rise by one from 900, so a sampled height tells which frame
// it came from.
MOSPEC plain(const char* name, int frames, uint8_t flags = 0, uint16_t duration = 200)
{
    MOSPEC m;
    m.name = name;
    m.flags = flags;
    m.duration = duration;
    for (int k = 0; k < frames; ++k)
        m.frames.push_back(plainframe(int16_t(900 + k)));
    return m;
}

// Gives each test its own heap and a way to build, load and play small motions. MOTIONCALLBACK is
// a plain function pointer and can't carry the fixture, so the callback reaches the running test
// through the static 'self'.
class Motion : public ::testing::Test {
protected:
    std::vector<MOSTATE*> steps; // the states the callback saw
    static inline Motion* self = nullptr;

    void SetUp() override
    {
        memtestinit(8u << 20);
        // Each test runs on a new fixture object, so the pointer must be set again before a motion
        // starts and calls back.
        self = this;
    }

    // Copies the built file into a heap block and makes it current. The block must outlive the
    // call, since motions and frames are reached through pointers into those bytes, while 'b' is
    // gone on return.
    void load(const std::vector<MOSPEC>& motions)
    {
        BYTES b = MOTIONWRITER_build(motions);
        // MOTION_relocate takes the file's size from its memory block, so the block is reserved at
        // the built size.
        void* at = reservememadr("mopc.moi", int32_t(b.size()), 0);
        std::memcpy(at, b.data(), b.size());
        MOTION_initpool(MOTION_POOLSIZE, 0);
        MOTION_relocate(at);
    }

    // Prepares a request at rate 1.0, from frame 0 and with angle 0. It needs a current file, so
    // load comes first, and the name must be one of the loaded motions.
    MOTIONREQ request(const char* name, int32_t flags = 0)
    {
        MOTIONREQ r{};
        r.motion = MOTION_find(MOTION_current(), name);
        r.flags = flags;
        r.rate = MOTION_ONE;
        r.callback = [](MOSTATE* s) { self->steps.push_back(s); };
        return r;
    }

    // Runs the clock one engine tick at a time.
    void ticks(MOSTATE** list, int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves first because a state advances only while it is due; the other order
            // would leave the list a tick behind.
            MOTION_addclock(100);
            MOTION_advancelist(list);
        }
    }
};

TEST_F(Motion, BlendRampsOverItsFramesThenFreesThePartner)
{
    load({plain("aaaa", 20, MOTION_LOOPS), plain("bbbb", 20, MOTION_LOOPS)});
    MOSTATE* list = nullptr;
    MOTIONREQ a = request("aaaa", REQ_LOOPS);
    MOTION_start(&list, &a);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(steps.size(), 1u) << "the callback runs once at the start";
    EXPECT_EQ(list->weight, MOTION_ONE);
    // Counted with one state playing, so the blend should take one more from the pool and give one
    // back when the partner is freed.
    int32_t freebefore = motionpool.freecount;
    MOTIONREQ b = request("bbbb", REQ_LOOPS);
    MOTION_blend(&list, &b, 4);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->motion->name[0], 'b');
    EXPECT_TRUE(list->next->blendflags & BLEND_FADING);
    // The new state enters with its first quarter already applied, so a blend of four frames needs
    // only three more steps: 32768, 49152, 65536.
    EXPECT_EQ(list->weight, MOTION_ONE / 4);
    EXPECT_EQ(motionpool.freecount, freebefore - 1);
    // Each frame step adds a quarter; the fourth ends the blend.
    std::vector<int32_t> weights;
    for (int i = 0; i < 10 && list->next; ++i) {
        // Jumps straight to the moment the head is due, so each pass is one frame step whatever
        // the duration. The limit of ten keeps a blend that never ends from hanging the test.
        MOTION_addclock(list->nexttime - motionpool.clock);
        MOTION_advancelist(&list);
        weights.push_back(list->weight);
    }
    EXPECT_EQ(weights, (std::vector<int32_t>{32768, 49152, MOTION_ONE}));
    EXPECT_EQ(list->next, nullptr);
    EXPECT_FALSE(list->blendflags & (BLEND_HASPARTNER | BLEND_RAMPS));
    EXPECT_EQ(motionpool.freecount, freebefore);
    // Blending into the motion already at the head changes nothing.
    MOTION_blend(&list, &b, 4);
    EXPECT_EQ(list->next, nullptr);
}

TEST_F(Motion, LoopingCyclesOfOneLengthStayInPhase)
{
    load({plain("run1", 10, MOTION_LOOPS), plain("run2", 10, MOTION_LOOPS), plain("walk", 16, MOTION_LOOPS)});
    MOSTATE* list = nullptr;
    MOTIONREQ a = request("run1", REQ_LOOPS);
    MOTION_start(&list, &a);
    ticks(&list, 13); // frames of two ticks: frame 6
    int32_t frame = list->frame;
    EXPECT_EQ(frame, 6);
    MOTIONREQ b = request("run2", REQ_LOOPS);
    MOTION_blend(&list, &b, 3);
    // Both cycles have ten frames, so the new one takes over at frame 6 instead of restarting.
    EXPECT_EQ(list->frame, frame);
    // A cycle of another length starts from its first frame.
    MOTIONREQ c = request("walk", REQ_LOOPS);
    MOTION_blend(&list, &c, 3);
    EXPECT_EQ(list->frame, 0);
}

TEST_F(Motion, BlendIsCutToTheFramesLeftAndBecomesACutAtTheEnd)
{
    load({plain("kick", 10), plain("stnd", 12, MOTION_LOOPS)});
    MOSTATE* list = nullptr;
    MOTIONREQ k = request("kick");
    MOTION_start(&list, &k);
    ticks(&list, 16); // frame 8: two frames left
    ASSERT_EQ(list->frame, 8);
    MOTIONREQ s = request("stnd", REQ_LOOPS);
    MOTION_blend(&list, &s, 6);
    // Six frames were asked for, but frame 8 of 10 leaves two, so the step is 65536 / 2 = 32768
    // and the fade finishes with the old motion.
    EXPECT_EQ(list->weightstep, MOTION_ONE / 2);
    // Played out with no blend asked for: the old state plays the new motion (a cut).
    MOSTATE* other = nullptr;
    MOTIONREQ k2 = request("kick");
    MOTION_start(&other, &k2);
    MOSTATE* head = other;
    // Run by the clock, this motion would leave the list as it ends, so the played-out state is
    // set by hand: frame 10 is one past the last frame, 9.
    head->frame = 10;
    head->playflags |= PLAY_DONE;
    MOTION_blend(&other, &s, 6);
    // The same pointer shows that the state was reused in place, without a partner.
    EXPECT_EQ(other, head);
    EXPECT_EQ(other->next, nullptr);
    EXPECT_EQ(other->motion->name[0], 's');
    EXPECT_FALSE(other->playflags & PLAY_DONE);
}

TEST_F(Motion, PlayedOutStateIsFreedAndLoopsCount)
{
    load({plain("once", 3), plain("loop", 3, MOTION_LOOPS)});
    MOSTATE* list = nullptr;
    MOTIONREQ o = request("once");
    MOTION_start(&list, &o);
    int32_t freebefore = motionpool.freecount;
    // Three frames of two ticks end exactly on the sixth tick.
    ticks(&list, 6);
    EXPECT_EQ(list, nullptr) << "a motion that neither loops nor holds leaves the list";
    EXPECT_EQ(motionpool.freecount, freebefore + 1);
    MOTIONREQ l = request("loop", REQ_LOOPS);
    MOTION_start(&list, &l);
    // Twelve ticks are six frame steps, two full rounds of three frames, which ends on frame 0
    // again.
    ticks(&list, 12);
    EXPECT_EQ(list->loops, 2);
    EXPECT_EQ(list->frame, 0);
    MOTION_setangle(list, 100);
    // Setting the angle also starts the loop count afresh.
    EXPECT_EQ(list->loops, 0);
    EXPECT_EQ(list->angle, 100);
}

TEST_F(Motion, RateSetsTheFrameDurationWithAFloor)
{
    load({plain("aaaa", 4, 0, 60)});
    MOSTATE* list = nullptr;
    MOTIONREQ a = request("aaaa");
    MOTION_start(&list, &a);
    // The rate multiplies the frame duration, so a higher rate plays slower: 60 * 2.0 = 120.
    MOTION_setrate(list, MOTION_ONE * 2);
    EXPECT_EQ(list->duration, 120);
    MOTION_setrate(list, MOTION_ONE / 2);
    EXPECT_EQ(list->duration, 30);
    MOTION_setrate(list, MOTION_ONE / 4);
    // 60 / 4 would be 15, which is raised to the floor of 20; the reciprocal follows the raised
    // value.
    EXPECT_EQ(list->duration, 20);
    EXPECT_EQ(list->invduration, MOTION_ONE / 20);
}

TEST_F(Motion, PoolRunsOutWithoutHarm)
{
    load({plain("aaaa", 4, MOTION_LOOPS), plain("bbbb", 4, MOTION_LOOPS)});
    // Two lists more than the pool has states, so the last two starts find it empty and leave
    // their lists null.
    std::vector<MOSTATE*> lists(MOTION_POOLSIZE + 2, nullptr);
    MOTIONREQ a = request("aaaa", REQ_LOOPS);
    for (MOSTATE*& l : lists)
        MOTION_start(&l, &a);
    EXPECT_EQ(lists[MOTION_POOLSIZE], nullptr);
    EXPECT_EQ(motionpool.freecount, 0);
    // A blend with no state left cuts to the new motion instead.
    MOTIONREQ b = request("bbbb", REQ_LOOPS);
    MOTION_blend(&lists[0], &b, 4);
    EXPECT_EQ(lists[0]->next, nullptr);
    EXPECT_EQ(lists[0]->motion->name[0], 'b');
    MOTION_freelist(&lists[1]);
    // Exactly one state comes back, so the blend on the empty pool neither took nor lost any.
    EXPECT_EQ(motionpool.freecount, 1);
}

TEST_F(Motion, RootMotionMixesDirectionsAndHeights)
{
    MOSPEC fwd = plain("fwd", 4, MOTION_LOOPS), side = plain("side", 4, MOTION_LOOPS);
    for (MOFRAME& f : fwd.frames)
        f.distance = 10 << 8, f.height = 1000;
    for (MOFRAME& f : side.frames)
        f.distance = 10 << 8, f.direction = 256, f.facing = -256, f.height = 800;
    load({fwd, side});
    MOSTATE* list = nullptr;
    MOTIONREQ a = request("fwd", REQ_LOOPS);
    a.angle = 100;
    MOTION_start(&list, &a);
    int32_t face, dir, dist, height;
    MOTION_root(list, &face, &dir, &dist, &height);
    EXPECT_EQ(face, 100);
    EXPECT_EQ(dir, 100);
    EXPECT_EQ(dist, 10 << 8);
    EXPECT_EQ(height, 1000);
    MOTIONREQ b = request("side", REQ_LOOPS);
    b.angle = 100;
    MOTION_blend(&list, &b, 2);
    MOTION_root(list, &face, &dir, &dist, &height);
    // Halfway: the travel between the two directions, shorter; the same facing.
    EXPECT_NEAR(dir, 100 + 128, 2);
    // A blend over two frames starts at weight one half. Two travels of 2560 at right angles
    // average to 2560 * cos 45 = 1810, not 2560.
    EXPECT_NEAR(dist, 1810, 20);
    EXPECT_EQ(face, 100);
    EXPECT_EQ(height, 900);
}

TEST_F(Motion, PredictTurnsTheContactPointAndAddsTheTravel)
{
    MOSPEC k = plain("kick", 6);
    // Frame 3 is named as the first contact but carries no point; only frame 4, the kick frame,
    // does. That is why the requests -3 and -2 below differ.
    k.firstcontact = 3;
    k.kickframe = 4;
    for (MOFRAME& f : k.frames)
        f.distance = 4 << 8;
    k.frames[4].contact = true;
    k.frames[4].contactx = 0;
    k.frames[4].contacty = 5;
    k.frames[4].contactz = 20;
    load({k});
    const MOTIONREC* m = MOTION_find(MOTION_current(), "kick");
    SIMPOINT from = {100, 0, 200}, at;
    int32_t time = -1;
    // Facing +x (256): the foot lies 20 along x, after four frames of travel of 4.
    EXPECT_EQ(MOTION_predict(nullptr, m, -3, 256, &from, &at, &time), 4);
    // The quarter turn carries the point's z of 20 onto x, and frames 0 to 3 add 4 each; frame 4's
    // own travel is not counted.
    EXPECT_EQ(at.x, 100 + 20 + 16);
    EXPECT_EQ(at.z, 200);
    EXPECT_EQ(at.y, 5);
    EXPECT_EQ(time, 4 * 200);
    EXPECT_EQ(MOTION_predict(nullptr, m, -2, 0, &from, &at, &time), -1) << "no point on that frame";
    EXPECT_EQ(MOTION_predict(nullptr, m, -4, 0, &from, &at, &time), -1);
    EXPECT_EQ(MOTION_predict(nullptr, m, 9, 0, &from, &at, &time), -1);
    // At the top of the range the point comes round at the bottom.
    from = {INT32_MAX - 30, INT32_MAX, 0};
    EXPECT_EQ(MOTION_predict(nullptr, m, -3, 256, &from, &at, &time), 4);
    // 30 below the maximum plus 36 passes it by 6, which wraps to INT32_MIN + 5.
    EXPECT_EQ(at.x, INT32_MIN + 36 - 31);
    EXPECT_EQ(at.y, INT32_MIN + 4);
    from = {100, 0, 200};
    // From a playing state at the contact frame: no travel, no time.
    MOSTATE* list = nullptr;
    MOTIONREQ r = request("kick");
    MOTION_start(&list, &r);
    // Eight ticks of 100 are 800 clock units, the exact start of frame 4, so no time is left to
    // wait.
    ticks(&list, 8);
    ASSERT_EQ(list->frame, 4);
    EXPECT_EQ(MOTION_predict(list, nullptr, -1, 0, &from, &at, &time), 4);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.z, 220);
    EXPECT_EQ(time, 0);
}

TEST_F(Motion, QuaternionMixTakesTheShorterWayAndNormalises)
{
    // 46341 is 65536 / sqrt 2, so this has unit length. Its negative stands for the same rotation,
    // and a plain average of the two would cancel to zero.
    const int32_t q[4] = {0, 0, 46341, 46341};
    const int32_t minus[4] = {0, 0, -46341, -46341};
    int32_t r[4];
    MOTION_mixquat(q, minus, MOTION_ONE / 2, r);
    MOTION_normalise(r);
    int64_t len = 0;
    for (int32_t c : r)
        len += int64_t(c) * c;
    // The squares sum to about 2^32, too large for 32 bits; shifted down by 16 they give 65536,
    // whose root is 256.
    EXPECT_NEAR(double(isqrt(uint32_t(len >> 16))), 256.0, 1.0);
    // The result has the second input's sign, so it is the first that gets flipped.
    EXPECT_NEAR(r[2], -46341, 64);
    EXPECT_NEAR(r[3], -46341, 64);
    // A zero quaternion becomes the identity.
    int32_t z[4] = {0, 0, 0, 0};
    MOTION_normalise(z);
    EXPECT_EQ(z[3], MOTION_ONE);
}

TEST_F(Motion, SamplingAndTheReplayFormAgree)
{
    MOSPEC a = plain("aaaa", 4, MOTION_LOOPS), b = plain("bbbb", 4, MOTION_LOOPS);
    // Makes this motion store its rotations in the frames rather than as pool indices, so the
    // blend reads that form too.
    b.pooled = false;
    for (MOFRAME& f : b.frames) {
        f.rotations[11] = {11585, 0, 0, 11585}; // 90 degrees about x
        f.height = 700;
    }
    load({a, b});
    BONEPOSE pose[MOTION_BONES] = {}, replay[MOTION_BONES] = {};
    int16_t words[5];
    // No motion: five zeros, which unpack to frame 0 of motion 0.
    MOTION_pack(nullptr, words);
    for (int16_t w : words)
        EXPECT_EQ(w, 0);
    MOTION_unpack(MOTION_current(), words, replay);
    EXPECT_EQ(replay[0].y, 900);
    EXPECT_EQ(replay[0].x, 0);
    EXPECT_EQ(replay[1].y, 230);
    EXPECT_EQ(replay[11].qw, 65536);
    MOSTATE* list = nullptr;
    MOTIONREQ ra = request("aaaa", REQ_LOOPS);
    MOTION_start(&list, &ra);
    MOTION_pack(list, words);
    // The first word holds the head's weight at a quarter of the 16.16 scale, since 65536 does not
    // fit in an int16_t: full weight is 16384, half is 8192.
    EXPECT_EQ(words[0], 16384);
    MOTIONREQ rb = request("bbbb", REQ_LOOPS);
    MOTION_blend(&list, &rb, 2);
    MOTION_samplepose(list, pose);
    MOTION_pack(list, words);
    EXPECT_EQ(words[0], 8192);
    // The second motion of the file has index 1.
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[3], 0);
    MOTION_unpack(MOTION_current(), words, replay);
    // Halfway between rest and 90 degrees: 45 degrees, unit length.
    EXPECT_NEAR(pose[11].qx, 25080, 40);
    // Half of 90 degrees is 45, and a quaternion holds half the angle: sin 22.5 * 65536 = 25080
    // for qx and cos 22.5 * 65536 = 60547 for qw.
    EXPECT_NEAR(pose[11].qw, 60547, 40);
    EXPECT_EQ(pose[0].y, (900 + 700) / 2);
    for (int k = 0; k < MOTION_BONES; ++k) {
        EXPECT_NEAR(replay[k].qx, pose[k].qx, 2) << k;
        EXPECT_NEAR(replay[k].qw, pose[k].qw, 2) << k;
        EXPECT_EQ(replay[k].y, pose[k].y) << k;
    }
    EXPECT_EQ(pose[0].x, 0);
    EXPECT_EQ(pose[0].z, 0);
}

TEST_F(Motion, MalformedFilesAreRefused)
{
    BYTES good = MOTIONWRITER_build({plain("aaaa", 3), plain("bbbb", 2)});
    MOTIONFILE f;
    const char* why = nullptr;
    // The untouched file must parse first, or the refusals below would prove nothing.
    ASSERT_TRUE(MOTION_parse(good.data(), int32_t(good.size()), &f, &why)) << why;
    EXPECT_EQ(f.motions.size(), 2u);
    // Each change works on a fresh copy, so faults don't add up, and returns the size to parse
    // with, which lets a case shorten the file as well.
    auto broken = [&](auto change) {
        BYTES b = good;
        int32_t size = change(b);
        return !MOTION_parse(b.data(), size, &f, &why);
    };
    // Too short to hold even the motion count at byte 20 and the table offset at byte 24.
    EXPECT_TRUE(broken([](BYTES&) { return 20; }));
    EXPECT_TRUE(broken([](BYTES& b) { return int32_t(b.size()) - 20; })); // cuts the relocations
    EXPECT_TRUE(broken([](BYTES& b) {
        b[20] = 200;
        return int32_t(b.size());
    })); // too many motions
    EXPECT_TRUE(broken([](BYTES& b) {
        b[16] = 0xFF, b[17] = 0xFF;
        return int32_t(b.size());
    }));
    uint32_t table = getle32(good.data() + 24);
    // A record starts with its eight-byte name, followed by the offset of its first frame.
    uint32_t frame = getle32(good.data() + table + 8);
    EXPECT_TRUE(broken([&](BYTES& b) {
        // One more than the 18 bones a pose has room for.
        b[table + 12] = 19;
        return int32_t(b.size());
    })); // bones
    EXPECT_TRUE(broken([&](BYTES& b) {
        b[table + 13] = 0;
        return int32_t(b.size());
    })); // frames
    EXPECT_TRUE(broken([&](BYTES& b) {
        b[table + 13] = 250;
        return int32_t(b.size());
    })); // beyond the file
    EXPECT_TRUE(broken([&](BYTES& b) {
        b[frame + 1] = 9;
        return int32_t(b.size());
    })); // frame size
    EXPECT_TRUE(broken([&](BYTES& b) {
        // The rotations start after the ten-byte frame head; here the first becomes pool index
        // 65535, beyond the pool.
        b[frame + 10] = 0xFF, b[frame + 11] = 0xFF;
        return int32_t(b.size());
    }));
    EXPECT_TRUE(broken([&](BYTES& b) {
        // A frame duration of zero has no reciprocal and would never let the clock get past the
        // frame.
        b[table + 16] = 0, b[table + 17] = 0;
        return int32_t(b.size());
    }));
    // Loading one aborts with its reason.
    void* at = reservememadr("bad", 40, 0);
    // Only the first 40 bytes are copied, into a block of that size, so the motions the header
    // announces can't lie inside it.
    std::memcpy(at, good.data(), 40);
    EXPECT_LIBABORT(MOTION_relocate(at), "BAD MOTION FILE");
}

} // namespace
} // namespace kova
