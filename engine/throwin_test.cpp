// A human side's throw-in under a player who presses at random, as the
// acceptance's random player does: runs and diagonals held for a while,
// every button and the pairs of them tapped or held, and now and then a tap
// of one of the three buttons every controller has, most often his
// favourite. Over many seeds no throw-in waits longer than a player stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lib/sys/testabort.h"
#include "engine/restart.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

// Keys of the keyboard as the controls read them.
enum : uint32_t {
    KEY_A = 1u << 0,
    KEY_ENTER = 1u << 1,
    KEY_S = 1u << 2,
    KEY_D = 1u << 3,
    KEY_W = 1u << 4,
    KEY_E = 1u << 5,
    KEY_Q = 1u << 6,
    KEY_DIRSHIFT = 8, // direction bits above
};

// The controller word of a set of held keys: one button code (A with S or D
// are codes of their own; A or Enter before S, S before D), Q apart.
int32_t keyword(uint32_t keys)
{
    const bool a = keys & KEY_A, s = keys & KEY_S, d = keys & KEY_D;
    int32_t w = int32_t(keys >> KEY_DIRSHIFT) & 15;
    if (keys & KEY_Q)
        w |= 0x80;
    if (a && s)
        w |= 0x2000;
    else if (a && d)
        w |= 0x4000;
    else if (a || (keys & KEY_ENTER))
        w |= 0x10;
    else if (s)
        w |= 0x20;
    else if (d)
        w |= 0x40;
    else if (keys & KEY_W)
        w |= 0x100;
    else if (keys & KEY_E)
        w |= 0x200;
    return w;
}

// The random player's presses as a time line of key changes (milliseconds).
struct RANDOMPLAYER {
    struct CHANGE {
        int64_t at;
        uint32_t key;
        bool down;
    };
    std::mt19937 r;
    std::vector<CHANGE> changes;
    int64_t now = 0;
    uint32_t favourite; // 0: none

    int32_t range(int32_t lo, int32_t hi) { return lo + int32_t(r() % uint32_t(hi - lo)); }
    double chance() { return double(r() % 1000000u) / 1000000.0; }
    void down(uint32_t k) { changes.push_back({now, k, true}); }
    void up(uint32_t k) { changes.push_back({now, k, false}); }
    void wait(int32_t ms) { now += ms; }
    void tap(uint32_t k, int32_t hold)
    {
        down(k);
        wait(hold);
        up(k);
    }
    uint32_t pick(std::initializer_list<uint32_t> ks) { return ks.begin()[r() % ks.size()]; }
    uint32_t button() { return pick({KEY_A, KEY_S, KEY_D, KEY_W, KEY_E, KEY_Q, KEY_ENTER}); }

    explicit RANDOMPLAYER(uint32_t seed) : r(seed)
    {
        favourite = pick({KEY_A, KEY_ENTER, KEY_S, KEY_D, 0});
    }

    void run()
    {
        static constexpr uint32_t ARROWS[4] = {1, 2, 4, 8};
        static constexpr uint32_t DIAGONALS[4] = {9, 5, 6, 10};
        std::vector<uint32_t> ks;
        if (chance() < 0.8) {
            const int32_t n = range(0, 4) == 0 ? 2 : 1;
            const int32_t i = range(0, 4);
            ks.push_back(ARROWS[i] << KEY_DIRSHIFT);
            if (n == 2)
                ks.push_back(ARROWS[(i + range(1, 4)) % 4] << KEY_DIRSHIFT);
        } else {
            ks.push_back(DIAGONALS[range(0, 4)] << KEY_DIRSHIFT);
        }
        for (uint32_t k : ks)
            down(k);
        int32_t hold = range(150, 1800);
        if (chance() < 0.5) {
            const uint32_t b = button();
            const int32_t at = range(0, hold);
            wait(at);
            tap(b, range(40, 900));
            hold = std::max(hold - at, 50);
        }
        wait(hold);
        for (uint32_t k : ks)
            up(k);
    }
    void press()
    {
        std::vector<uint32_t> bs;
        if (chance() < 0.2)
            bs = {KEY_A, pick({KEY_S, KEY_D})};
        else
            bs = {button()};
        for (uint32_t b : bs)
            down(b);
        wait(chance() < 0.5 ? range(40, 250) : range(250, 1500));
        for (uint32_t b : bs)
            up(b);
    }
    void tapbutton()
    {
        if (chance() < 0.5)
            tap(favourite && chance() < 0.6 ? favourite : pick({KEY_A, KEY_ENTER, KEY_S, KEY_D}), range(60, 250));
    }
    // One action of the script and what follows it; the cameras, the menu
    // and the hot keys stop the match or press nothing it reads.
    void action()
    {
        int32_t x = range(0, 81);
        if ((x -= 34) < 0)
            run();
        else if ((x -= 24) < 0)
            press();
        else if ((x -= 15) < 0)
            wait(150);
        else
            wait(range(200, 3000));
        wait(range(0, 400));
        tapbutton();
        wait(range(0, 300));
    }
    // The keys held at time t.
    uint32_t keys(int64_t t)
    {
        while (now <= t + 5000)
            action();
        uint32_t held = 0;
        for (const CHANGE& c : changes) {
            if (c.at > t)
                break;
            held = c.down ? held | c.key : held & ~c.key;
        }
        return held;
    }
};

struct THROWTRIAL {
    int64_t ticks = 0; // from the whistle to play going on
    bool taken = false;
    int32_t throws = 0; // throw-ins the referee gave on the way
    std::string how;
};

// A throw-in for team 0 with its controller bound (extrabuttons as given),
// the player pressing from a seeded script, until play goes on.
THROWTRIAL throwin(uint32_t seed, int32_t extrabuttons, int64_t bound)
{
    THROWTRIAL t;
    TESTHOST::start(int32_t(seed % 128), 0, 240, true);
    matchclock.steps = 2;
    matchclock.matchseconds = 1;
    REF_decide(EV_INPLAY, 0);
    matchstate.owner = matchstate.lastowner = nullptr;
    MATCH_bindpad(0, 0, 1, 0, extrabuttons);
    TESTHOST::buttons[0] = 0;
    std::mt19937 where(seed * 7919u + 1u);
    const int32_t hw = pitch.halfwidth, hl = pitch.halflength;
    const int32_t side = where() & 1 ? 1 : -1;
    const int32_t z = int32_t(where() % uint32_t(2 * hl - 400)) - hl + 200;
    BALL_setpos(&pitch.centre, 0);
    ballstate.lasttoucher = matchteams[1].players[5];
    ballstate.outpos = {side * (hw + 50), 0, z};
    REF_decide(EV_THROWIN, 0);
    RANDOMPLAYER player(seed);
    const uint32_t start = matchclock.ticks;
    int32_t lastphase = matchstate.phase;
    while (int64_t(matchclock.ticks - start) < bound) {
        const int64_t ms = int64_t(matchclock.ticks - start) * 1000 / 60;
        TESTHOST::buttons[0] = keyword(player.keys(ms));
        TESTHOST::tick();
        if (matchstate.phase != lastphase && matchstate.phase == 1)
            t.throws += 1;
        lastphase = matchstate.phase;
        if (matchstate.phase == PHASE_INPLAY) {
            t.taken = true;
            break;
        }
    }
    t.ticks = int64_t(matchclock.ticks - start);
    const MATCHPLAYER* p = padslots[0].player;
    t.how = "seed " + std::to_string(seed) + " pad " + std::to_string(extrabuttons) + ": phase " +
        std::to_string(matchstate.phase) + " restart team " + std::to_string(matchstate.restartteam) + " spstage " +
        std::to_string(matchstate.spstage) + " sparmed " + std::to_string(matchstate.sparmed) + " pad player state " +
        std::to_string(p ? p->state : -1) + " step " + std::to_string(p ? p->statearg : -1) + " favourite " +
        std::to_string(player.favourite);
    return t;
}

class ThrowIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
    }
};

TEST_F(ThrowIn, TakenInTimeUnderRandomPresses)
{
    // KOVA_THROWSEEDS=N runs the sweep over N seeds (a thousand take a few
    // seconds); the tests run its short form.
    const char* n = std::getenv("KOVA_THROWSEEDS");
    const uint32_t seeds = n ? uint32_t(std::atoi(n)) : 60u;
    for (int32_t extra : {0, 1}) {
        std::vector<int64_t> waits;
        int64_t longest = 0;
        for (uint32_t s = 1; s <= seeds; ++s) {
            const THROWTRIAL t = throwin(s, extra, 6000);
            waits.push_back(t.ticks);
            longest = std::max(longest, t.ticks);
            if (t.ticks > 1200)
                std::printf("%s ticks %lld throws %d taken %d\n", t.how.c_str(), (long long)t.ticks, t.throws,
                            int(t.taken));
        }
        std::sort(waits.begin(), waits.end());
        std::printf("pad %d: %u seeds, median %lld, 90%% %lld, max %lld\n", extra, seeds,
                    (long long)waits[waits.size() / 2], (long long)waits[waits.size() * 9 / 10], (long long)longest);
        EXPECT_LE(longest, 1200);
    }
}

// A taker turned to face out of the pitch, and a quick throw tapped short
// along the line: each tap takes the throw-in, once.
TEST_F(ThrowIn, ATapThrowsOntoThePitchWhereverHeFaces)
{
    for (const int32_t word : {0x10, 0x20, 0x40})
        for (const int32_t side : {1, -1}) {
            const std::string what = "button " + std::to_string(word) + " side " + std::to_string(side);
            TESTHOST::start(5, 0, 240, true);
            matchclock.steps = 2;
            matchclock.matchseconds = 1;
            REF_decide(EV_INPLAY, 0);
            MATCH_bindpad(0, 0, 1, 0, 0);
            TESTHOST::buttons[0] = 0;
            BALL_setpos(&pitch.centre, 0);
            ballstate.lasttoucher = matchteams[1].players[5];
            // In the side's own half, where the quick throw runs along the line.
            ballstate.outpos = {side * (pitch.halfwidth + 50), 0, matchteams[0].end == 0 ? -600 : 600};
            REF_decide(EV_THROWIN, 0);
            PADSLOT& pad = padslots[0];
            for (int32_t i = 0; i < 1500 && !(pad.player && pad.player->state == PS::throwin && pad.player->statearg == 5);
                 ++i)
                TESTHOST::tick();
            ASSERT_TRUE(pad.player && pad.player->state == PS::throwin) << what;
            pad.player->mover.heading = side > 0 ? 256 : 768; // facing out
            TESTHOST::buttons[0] = word;
            TESTHOST::tick(3);
            TESTHOST::buttons[0] = 0;
            int32_t steps = 0;
            while (steps < 200 && matchstate.phase != PHASE_INPLAY) {
                TESTHOST::tick();
                ++steps;
            }
            EXPECT_EQ(matchstate.phase, PHASE_INPLAY) << what << ": retaken, taker state " << pad.player->state;
        }
}

} // namespace
} // namespace kova
