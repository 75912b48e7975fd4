// The motion file read back through the motion engine's reader and loader,
// and its motions looked at as a viewer would: do they move as their names say?
#include "tools/motionwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/testabort.h"
#include "lib/sys/testfiles.h"
#include "engine/anim.h"
#include "engine/motion.h"

namespace kova {
namespace {

const MOTIONREC& named(const MOTIONFILE& f, const char* name)
{
    const MOTIONREC* m = MOTION_find(&f, name);
    if (!m)
        throw std::runtime_error(name);
    return *m;
}

TEST(MotionWriter, RoundTripThroughTheReader)
{
    std::vector<MOSPEC> specs = MOTIONWRITER_motions();
    // One motion with its rotations inline, the file's other form.
    specs[3].pooled = false;
    BYTES bytes = MOTIONWRITER_build(specs);
    MOTIONFILE f;
    const char* why = nullptr;
    ASSERT_TRUE(MOTION_parse(bytes.data(), int32_t(bytes.size()), &f, &why)) << why;
    ASSERT_EQ(f.motions.size(), specs.size());
    EXPECT_EQ(f.bonecount >= MOTIONWRITER_BONES, true);
    for (int b = 0; b < MOTIONWRITER_BONES; ++b) {
        const uint8_t* r = f.bonetable + 32 * b;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 16)),
                  MOTIONWRITER_skeleton[size_t(b)].name);
        EXPECT_EQ(int32_t(getle32(r + 28)), MOTIONWRITER_skeleton[size_t(b)].parent);
        EXPECT_EQ(int32_t(getle32(r + 20)), MOTIONWRITER_skeleton[size_t(b)].y);
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const MOSPEC& s = specs[i];
        const MOTIONREC& m = f.motions[i];
        ASSERT_EQ(std::string(m.name, strnlen(m.name, 8)), s.name);
        EXPECT_EQ(m.index, i);
        EXPECT_EQ(m.bones, s.bones);
        ASSERT_EQ(m.frames, s.frames.size());
        EXPECT_EQ(m.flags, s.flags);
        EXPECT_EQ(m.frameduration, s.duration);
        EXPECT_EQ(m.firstcontact, s.firstcontact);
        EXPECT_EQ(m.kickframe, s.kickframe);
        EXPECT_EQ(m.speed, s.speed);
        for (size_t k = 0; k < s.frames.size(); ++k) {
            const MOFRAME& w = s.frames[k];
            const uint8_t* r = m.frameptr[k];
            EXPECT_EQ(bool(r[0] & FRAME_POOLED), s.pooled);
            EXPECT_EQ(MOTION_framefacing(r), w.facing);
            EXPECT_EQ(MOTION_framedirection(r), w.direction);
            EXPECT_EQ(MOTION_framedistance(r), w.distance);
            EXPECT_EQ(MOTION_frameheight(r), w.height);
            SIMPOINT c;
            ASSERT_EQ(MOTION_framecontact(&m, r, &c), w.contact) << s.name << " " << k;
            if (w.contact) {
                EXPECT_EQ(c.x, w.contactx);
                EXPECT_EQ(c.y, w.contacty);
                EXPECT_EQ(c.z, w.contactz);
            }
            for (int b = 0; b < m.bones; ++b) {
                const uint8_t* q = (r[0] & FRAME_POOLED) ? f.rotations + 8 * getle16(r + 10 + 2 * b) : r + 10 + 8 * b;
                for (int j = 0; j < 4; ++j)
                    ASSERT_EQ(int16_t(getle16(q + 2 * j)), w.rotations[size_t(b)][size_t(j)]) << s.name << " " << k;
            }
        }
    }
    // The relocation list names the offset words and ends in 0.
    uint32_t at = getle32(bytes.data());
    EXPECT_EQ(getle32(bytes.data() + at), 16u);
    EXPECT_EQ(getle32(bytes.data() + at + 4 * (3 + specs.size())), 0u);
    // Names longer than the record holds are refused when writing.
    MOSPEC bad = specs[0];
    bad.name = "ninechars";
    EXPECT_THROW(MOTIONWRITER_build({bad}), std::runtime_error);
}

TEST(MotionWriter, TheDiscFileLoadsAndBindsEverySet)
{
    memtestinit(8u << 20);
    SCRATCHDRIVE drive;
    std::map<std::string, BYTES> files;
    writemotions([&](const std::string& path, const BYTES& b) { files[path] = b; });
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(files.count("anim.mo"));
    EXPECT_LIBABORT(ANIM_init(nullptr), "CAN NOT OPEN anim.mo");
    drive.put("anim.mo", files["anim.mo"]);
    ANIM_init(nullptr);
    for (int n = 0; n < ANIM_SETS; ++n)
        EXPECT_TRUE(ANIM_isbound(n)) << n;
    // A set that hands over to another set (and does not re-choose its
    // running motion every frame) must play out: bound to a looping motion it
    // would hold its figure for ever (a keeper pausing before a goal kick
    // stood still and the match never went on).
    for (const ANIMSET& s : animsets) {
        if (s.then != s.id && !(s.flags & 1) && s.bound) {
            EXPECT_FALSE(s.bound->flags & MOTION_LOOPS) << s.id << " " << s.motion;
        }
    }
    ANIM_free();
    EXPECT_EQ(MOTION_current(), nullptr);
}

TEST(MotionWriter, MotionsMoveAsTheirNamesSay)
{
    BYTES bytes = MOTIONWRITER_file();
    MOTIONFILE f;
    ASSERT_TRUE(MOTION_parse(bytes.data(), int32_t(bytes.size()), &f, nullptr));
    auto travel = [](const MOTIONREC& m) {
        int64_t sum = 0;
        for (int k = 0; k < m.frames; ++k)
            sum += MOTION_framedistance(m.frameptr[k]);
        return double(sum) / 256.0 / m.frames / (m.frameduration / 100.0); // units a tick
    };
    auto lowest = [](const MOTIONREC& m) {
        int32_t h = 1 << 30;
        for (int k = 0; k < m.frames; ++k)
            h = std::min(h, MOTION_frameheight(m.frameptr[k]));
        return h;
    };
    auto highest = [](const MOTIONREC& m) {
        int32_t h = -(1 << 30);
        for (int k = 0; k < m.frames; ++k)
            h = std::max(h, MOTION_frameheight(m.frameptr[k]));
        return h;
    };
    // Cycles loop and cover the ground at their recorded speed, faster gait by gait.
    double last = 0;
    for (const char* name : {"bmwa01", "bmjg01", "bmru1e", "bmsp01"}) {
        const MOTIONREC& m = named(f, name);
        EXPECT_TRUE(m.flags & MOTION_LOOPS) << name;
        double recorded = (m.speed >> 16) / 256.0;
        EXPECT_NEAR(travel(m), recorded, 0.05) << name;
        EXPECT_GT(recorded, last) << name;
        last = recorded;
    }
    // Standing still travels nowhere; the standing motion is the file's first.
    EXPECT_EQ(f.motions[0].name, std::string("rvsd1a", 6));
    EXPECT_EQ(travel(named(f, "rvsd1a")), 0);
    EXPECT_TRUE(named(f, "rvsd1a").flags & MOTION_LOOPS);
    // Side steps and the back-pedal travel across and back while facing ahead.
    EXPECT_EQ(MOTION_framedirection(named(f, "rmsd02").frameptr[0]), 256);
    EXPECT_EQ(MOTION_framedirection(named(f, "rmsd03").frameptr[0]), -256);
    EXPECT_EQ(MOTION_framedirection(named(f, "bmbp01").frameptr[0]) +
                  MOTION_framefacing(named(f, "bmbp01").frameptr[0]),
              1024);
    // Strikes: the contact point in front of the foot, low; a header's high.
    for (const char* name : {"rvki01", "rvpa01", "kmki08", "dmst1c", "rvtt1a"}) {
        const MOTIONREC& m = named(f, name);
        ASSERT_GE(m.firstcontact, 0) << name;
        ASSERT_LT(m.kickframe, m.frames) << name;
        SIMPOINT c;
        ASSERT_TRUE(MOTION_framecontact(&m, m.frameptr[m.kickframe], &c)) << name;
        EXPECT_GT(c.z, 15) << name;
        EXPECT_LT(c.y, 16) << name;
    }
    SIMPOINT c;
    // A throw-in lets go of the ball overhead, but low enough for the kick to
    // launch it (at most 144 high): above that the throw was refused and the
    // ball dropped out of the taker's hands beyond the touchline.
    for (const char* name : {"rvti01", "bmti1a"}) {
        const MOTIONREC& m = named(f, name);
        ASSERT_TRUE(MOTION_framecontact(&m, m.frameptr[m.kickframe], &c)) << name;
        EXPECT_GT(c.y, 112) << name;
        EXPECT_LE(c.y, 136) << name;
    }
    const MOTIONREC& head = named(f, "bmhe05");
    ASSERT_TRUE(MOTION_framecontact(&head, head.frameptr[head.kickframe], &c));
    EXPECT_GT(c.y, 112);
    EXPECT_GT(highest(head), 950 + 20 * 16) << "a jumping header leaves the ground";
    // Dives, slides and falls end low; the keeper dives sideways.
    for (const char* name : {"dmdh02", "dmst1c", "dmfa04", "gmdi01", "rvia01"})
        EXPECT_LT(lowest(named(f, name)), 450) << name;
    EXPECT_EQ(MOTION_framedirection(named(f, "gmdi01").frameptr[2]), 256);
    EXPECT_EQ(MOTION_framedirection(named(f, "gmdi05").frameptr[2]), -256);
    EXPECT_GT(travel(named(f, "dmst1c")), 3.0);
    // Getting up starts low and ends standing.
    const MOTIONREC& up = named(f, "rvia03");
    EXPECT_LT(MOTION_frameheight(up.frameptr[0]), 300);
    EXPECT_GT(MOTION_frameheight(up.frameptr[up.frames - 1]), 900);
    // Every rotation is a unit quaternion.
    // (The pool runs up to the relocation list in this writer's layout.)
    int32_t poolcount = int32_t((getle32(bytes.data()) - getle32(bytes.data() + 32)) / 8);
    EXPECT_LE(poolcount, f.rotationcount);
    for (int i = 0; i < poolcount; ++i) {
        const uint8_t* q = f.rotations + 8 * i;
        double len = 0;
        for (int j = 0; j < 4; ++j)
            len += std::pow(int16_t(getle16(q + 2 * j)) / 16384.0, 2);
        ASSERT_NEAR(len, 1.0, 0.002) << i;
    }
}

} // namespace
} // namespace kova
