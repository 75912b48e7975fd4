// A human side's restarts (kick-off, throw-in, free kick, corner, goal kick,
// penalty) under a player who presses at random, as the acceptance's random
// player does: runs and diagonals held for a while, every button and the
// pairs of them tapped or held, and now and then a tap of one of the three
// buttons every controller has, most often his favourite. Over many seeds no
// restart waits longer than a player stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lib/sys/testabort.h"
#include "engine/restartscene.h"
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

    // His favourite is a button that takes a set piece, or none. The pass
    // button (S) also chooses: at a penalty it hands the kick to a team-mate,
    // with a receiver chosen it passes that role on; a player who taps it by
    // habit chooses again and again and does not wait.
    explicit RANDOMPLAYER(uint32_t seed) : r(seed) { favourite = pick({KEY_A, KEY_ENTER, KEY_D, 0}); }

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

struct TRIAL {
    int64_t ready = -1; // ticks from the whistle until the taker waits for his player
    int64_t ticks = 0; // from the whistle to the restart taken
    int64_t handed = 0; // a penalty: from its last hand-over to play going on
    bool taken = false;
    std::string how;
};

// The player of team 0 who takes its penalty, or null.
const MATCHPLAYER* penaltytaker()
{
    for (int32_t i = 0; i < matchteams[0].count; ++i)
        if (const MATCHPLAYER* p = matchteams[0].players[i]; p && p->state == PS::penalty)
            return p;
    return nullptr;
}

// A restart of the kind for team 0 with its controller bound (extrabuttons
// as given), at a place drawn from the seed, the player pressing from a
// seeded script, until it is taken or the bound.
TRIAL restart(uint32_t seed, int32_t kind, int32_t extrabuttons, int64_t bound)
{
    TRIAL t;
    std::mt19937 where(seed * 7919u + uint32_t(kind));
    const int32_t across = int32_t(where() % 1000u), along = int32_t(where() % 1000u);
    RESTARTSCENE_start(int32_t(seed % 128), kind, extrabuttons, {across, along});
    RANDOMPLAYER player(seed);
    const uint32_t start = matchclock.ticks;
    const MATCHPLAYER* taker = nullptr;
    int64_t handedat = 0;
    while (int64_t(matchclock.ticks - start) < bound) {
        const int64_t ms = int64_t(matchclock.ticks - start) * 1000 / 60;
        TESTHOST::buttons[0] = keyword(player.keys(ms));
        TESTHOST::tick();
        const int64_t now = int64_t(matchclock.ticks - start);
        if (t.ready < 0 && SETPIECE_takerwaits(padslots[0].player))
            t.ready = now;
        if (kind == RK_PENALTY) {
            const MATCHPLAYER* p = penaltytaker();
            if (p && taker && p != taker)
                handedat = now;
            if (p)
                taker = p;
        }
        // Taken: play goes on, or his kick went out and the other side has
        // the ball (its restart is not his to take).
        if (matchstate.phase == PHASE_INPLAY || matchstate.restartteam != 0) {
            t.taken = true;
            break;
        }
    }
    t.ticks = int64_t(matchclock.ticks - start);
    t.handed = t.ticks - handedat;
    const MATCHPLAYER* p = padslots[0].player;
    t.how = std::string(RESTARTSCENE_name(kind)) + " seed " + std::to_string(seed) + " pad " +
        std::to_string(extrabuttons) + ": phase " + std::to_string(matchstate.phase) + " spstage " +
        std::to_string(matchstate.spstage) + " sparmed " + std::to_string(matchstate.sparmed) + " pad player state " +
        std::to_string(p ? p->state : -1) + " step " + std::to_string(p ? p->statearg : -1) + " favourite " +
        std::to_string(player.favourite) + " taker ready at " + std::to_string(t.ready) + " ticks " +
        std::to_string(t.ticks) + " since the last hand-over " + std::to_string(t.handed);
    return t;
}

class RestartWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
    }
};

int64_t centile(std::vector<int64_t> v, int32_t c)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * size_t(c) / 100)];
}

// The wait a player stands: from the whistle, or at a penalty from the
// moment he last handed the kick to a team-mate (he chose that, and the
// team-mate walks up to the spot), until it is taken. KOVA_RESTARTSEEDS=N
// runs the sweep over N seeds a kind and controller (two thousand take
// about half a minute a kind); the tests run its short form. Each line gives
// the median, 90% and longest wait, how many waited over 1200 ticks, and
// the ticks until the taker was ready (most of the wait is the players
// walking to their places). KOVA_RESTARTKIND=K runs kind K alone,
// KOVA_RESTARTFIRST=F the seeds from F on.
TEST_F(RestartWait, EveryRestartTakenInTimeUnderRandomPresses)
{
    const char* n = std::getenv("KOVA_RESTARTSEEDS");
    const char* only = std::getenv("KOVA_RESTARTKIND");
    const char* first = std::getenv("KOVA_RESTARTFIRST");
    const uint32_t from = first ? uint32_t(std::atoi(first)) : 1u;
    const uint32_t seeds = n ? uint32_t(std::atoi(n)) : 30u;
    for (int32_t kind = 0; kind < RK_KINDS; ++kind)
        for (int32_t extra : {0, 1}) {
            if (only && std::atoi(only) != kind)
                continue;
            std::vector<int64_t> waits, walks;
            int64_t over = 0;
            for (uint32_t s = from; s < from + seeds; ++s) {
                const TRIAL t = restart(s, kind, extra, 6000);
                const int64_t wait = kind == RK_PENALTY ? t.handed : t.ticks;
                waits.push_back(wait);
                walks.push_back(t.ready < 0 ? t.ticks : t.ready);
                if (wait > 1200 || !t.taken) {
                    ++over;
                    std::printf("%s taken %d\n", t.how.c_str(), int(t.taken));
                }
            }
            std::printf("%-9s pad %d: %u seeds, waits median %lld, 90%% %lld, max %lld, over 1200: %lld; "
                        "the taker ready after median %lld, 90%% %lld, max %lld\n",
                        RESTARTSCENE_name(kind), extra, seeds, (long long)centile(waits, 50),
                        (long long)centile(waits, 90), (long long)centile(waits, 100), (long long)over,
                        (long long)centile(walks, 50), (long long)centile(walks, 90), (long long)centile(walks, 100));
            EXPECT_EQ(over, 0) << RESTARTSCENE_name(kind) << " pad " << extra;
        }
}

// A taker turned to face out of the pitch, and a quick throw tapped short
// along the line: each tap takes the throw-in, once.
TEST_F(RestartWait, ATapThrowsOntoThePitchWhereverHeFaces)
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

// Shoot-outs with one side's controller under the random player, who now and
// then puts his controller back on his side while a kick waits (as the
// match menu's controller screen does, binding it to the player nearest the
// ball): his player runs about among the others, and may stray offside or
// bring one down. Every kick is still taken, and each shoot-out ends.
// KOVA_SHOOTOUTSEEDS=N runs N seeds (the test runs 100).
TEST_F(RestartWait, EveryShootOutKickTakenUnderRandomPresses)
{
    const char* n = std::getenv("KOVA_SHOOTOUTSEEDS");
    const uint32_t seeds = n ? uint32_t(std::atoi(n)) : 100u;
    int32_t stalled = 0;
    for (uint32_t s = 1; s <= seeds; ++s) {
        TESTMATCHCONFIG c;
        c.seed = int32_t(s % 128);
        TESTHOST::configure(c);
        TESTHOST::keepcalls = false;
        TESTHOST::startmatch(c);
        const int32_t side = int32_t(s & 1);
        MATCH_bindpad(0, side, 1, 0, int32_t((s >> 1) & 1));
        RANDOMPLAYER player(s * 31u);
        const int32_t rebindat = 2 * (1 + int32_t(s % 150));
        int64_t ticks = 0, waiting = 0, longest = 0;
        const bool ended = TESTHOST::playperiod(4, [&] {
            ticks += matchclock.steps;
            TESTHOST::buttons[0] = keyword(player.keys(ticks * 1000 / 60));
            waiting = matchstate.phase == PHASE_SHOOTOUT ? waiting + matchclock.steps : 0;
            longest = std::max(longest, waiting);
            if (waiting == rebindat)
                MATCH_bindpad(0, side, 1, 0, 0);
        });
        if (!ended || longest > 2400) {
            ++stalled;
            std::printf("seed %u, controller on side %d: ended %d, the longest wait for a kick %lld ticks, referee "
                        "state %d, phase %d\n",
                        s, side, int(ended), (long long)longest, int(referee.state), int(matchstate.phase));
        }
    }
    EXPECT_EQ(stalled, 0);
}

} // namespace
} // namespace kova
