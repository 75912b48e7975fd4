// Test host of the match engine (tests and benchmarks only): builds a match
// set-up, binds hooks that record what the engine asks of the host, steps the
// engine and hashes its records, so that two runs can be compared tick by
// tick. Pointers are hashed as record numbers, so the hash of one run is
// comparable across processes and machines.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/sys/bigfile.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"
#include "engine/ball.h"
#include "engine/comm.h"
#include "engine/condition.h"
#include "engine/decide.h"
#include "engine/discipline.h"
#include "engine/drill.h"
#include "engine/eventlog.h"
#include "engine/form.h"
#include "engine/hooks.h"
#include "engine/keeper.h"
#include "engine/kick.h"
#include "engine/launch.h"
#include "engine/lineup.h"
#include "engine/match.h"
#include "engine/motion.h"
#include "engine/pad.h"
#include "engine/player.h"
#include "engine/referee.h"
#include "engine/restart.h"
#include "engine/search.h"
#include "engine/setpiece.h"
#include "engine/shape.h"
#include "engine/stats.h"
#include "engine/tackle.h"
#include "engine/team.h"
#include "platform/linmem.h"
#include "services/matchsetup.h"
#include "tools/motionwriter.h"

namespace kova {

struct HOSTCALL {
    int32_t slot; // hook slot number
    int32_t a, b;
    SIMPOINT at; // effectpos when the call was made
};

// A call of a speech slot (17-23): cue or situation, the player it names and
// the numbers it carries.
struct SPEECHCALL {
    int32_t slot;
    uint32_t tick;
    int32_t cue; // -1 for slots 19 and 22
    int32_t team, player; // -1 without a player
    int32_t a, b;
};

// A whole match as the match loop plays it. The set-up of one match of
// a sweep: everything the host chooses before MATCH_init.
struct TESTMATCHCONFIG {
    int32_t seed = 1;
    int32_t gametype = GAME_FRIENDLY, levelrule = 3;
    int32_t skill = 1, weather = 0, venue = 0, clockstops = 0, bookings = 2;
    int32_t ruleflags = RULE_ALWAYS | RULE_OFFSIDE | RULE_INJURIES;
    int32_t halfminutes = 2;
    int32_t formation[2] = {0, 1};
    int32_t indoorformation[2] = {6, 6}; // an indoor match's, 4-8
    int32_t onpitch[2] = {11, 11};
    int32_t rating[2] = {12, 12}; // attribute level of each squad, 1-20
    // Added to attribute a of a player by his position byte (the data
    // builder's profile), or none.
    int32_t (*bias)(int32_t position, int32_t a) = nullptr;
    int32_t humans = 0; // 0 none, 1 a scripted human for team 0, 2 for both
};

struct TESTHOST {
    static inline std::vector<HOSTCALL> calls;
    static inline std::vector<SPEECHCALL> speech;
    // The answer of slots 17, 20 and 21 for a cue; null takes everything.
    static inline int32_t (*speechanswer)(int32_t slot, int32_t cue) = nullptr;
    static inline int32_t buttons[PADSLOTS];
    static inline int32_t heading = 0;
    static inline uint8_t teamrecords[2][DBTEAM_SIZE];
    static inline const uint8_t* tables[5];
    static inline std::vector<uint8_t> archive;
    // The stub director: each presentation event runs this many ticks (0:
    // hook slot 6 always answers "finished").
    static inline int32_t eventticks = 0;
    static inline uint32_t eventstart[32];
    // Presentation events started per number (an injury is event 23; the
    // player's injured flag is cleared again by his next fall).
    static inline int64_t eventcount[32];

    // Calls per hook slot (slots 0-127), kept also when 'keepcalls' is off
    // (a whole match makes too many calls to keep).
    static inline int64_t slotcount[128];
    static inline bool keepcalls = true;

    static void record(int32_t slot, int32_t a = 0, int32_t b = 0)
    {
        slotcount[slot & 127] += 1;
        if (keepcalls)
            calls.push_back({slot, a, b, matchstate.effectpos});
    }
    static int32_t count(int32_t slot)
    {
        int32_t n = 0;
        for (const HOSTCALL& c : calls)
            n += c.slot == slot;
        return n;
    }

    // Hooks that record every call; the pad words come from 'buttons'.
    static void bind()
    {
        MATCH_resethooks();
        MATCH_seteventhooks(
            [](PRESEVENT e) {
                record(5, e);
                if (e >= 0 && e < 32) {
                    eventstart[e] = matchclock.ticks;
                    eventcount[e] += 1;
                }
            },
            [](PRESEVENT e) {
                record(6, e);
                if (eventticks == 0 || e < 0 || e >= 32)
                    return 0;
                return int32_t(matchclock.ticks - eventstart[e] < uint32_t(eventticks));
            });
        MATCH_setsoundhooks([](SFX e) { record(7, e); }, [](SFX e, int32_t v) { record(8, e, v); },
                            [](int32_t c) { record(9, c); });
        MATCH_setballhook([](int32_t h) {
            record(16, h);
            return heading;
        });
        MATCH_setpadbuttonshook([](int32_t slot, int32_t) { return slot >= 0 && slot < PADSLOTS ? buttons[slot] : 0; });
        MATCH_setpadclaimhook([](int32_t slot) { record(100, slot); });
        bindspeech();
    }

    static int32_t answer(int32_t slot, int32_t cue) { return speechanswer ? speechanswer(slot, cue) : 1; }
    static void say(int32_t slot, int32_t cue, int32_t team, int32_t player, int32_t a, int32_t b)
    {
        slotcount[slot & 127] += 1;
        if (keepcalls)
            speech.push_back({slot, matchclock.ticks, cue, team, player, a, b});
    }
    // Speech slots that record every call and answer as scripted.
    static void bindspeech()
    {
        MATCH_setspeechhooks(
            [](int32_t team, int32_t player, int32_t cue, int32_t flag) {
                say(17, cue, team, player, flag, 0);
                return answer(17, cue);
            },
            [](int32_t n) { say(18, n, -1, -1, 0, 0); }, []() { say(19, -1, -1, -1, 0, 0); },
            [](int32_t cue, int32_t a, int32_t b) {
                say(20, cue, -1, -1, a, b);
                return answer(20, cue);
            },
            [](int32_t cue, int32_t n) {
                say(21, cue, -1, -1, n, 0);
                return answer(21, cue);
            },
            [](int32_t team, int32_t player, int32_t flag) { say(22, -1, team, player, flag, 0); },
            [](int32_t code, int32_t team, int32_t player) { say(23, code, team, player, 0, 0); });
    }

    // A set-up of two outdoor sides (or indoor for venue 3) with plain squads.
    static void setup(int32_t venue = 0, int32_t weather = 0)
    {
        // The motion file lives in a memory block, as the host's art catalogue would hold it.
        memmanreset();
        platform_setmemory(8u << 20, 600u << 10);
        initmemman(200);
        motion = nullptr;
        std::memset(&matchsetup, 0, sizeof matchsetup);
        std::memset(matchsquad, 0, sizeof matchsquad);
        matchsetup.gametype = GAME_FRIENDLY;
        matchsetup.skill = 1;
        matchsetup.weather = weather;
        matchsetup.outdoor = venue == VENUE_INDOOR ? 0 : 1;
        matchsetup.halflength = 4;
        matchsetup.venue = venue;
        matchsetup.ruleflags = RULE_ALWAYS;
        for (int s = 0; s < 2; ++s) {
            MATCHSIDE& side = matchsetup.side[s];
            side.team = teamrecords[s];
            for (int i = 0; i < 16; ++i) {
                uint8_t* p = matchsquad[s].players[i];
                std::memset(p, 0, SQUADPLAYER_SIZE);
                p[DBPLAYER_POSITION] = uint8_t(i == 0 ? 0 : 1 + (i % 10));
                p[DBPLAYER_SHIRT] = uint8_t(i + 1);
                for (int a = 0; a < 16; ++a)
                    p[DBPLAYER_ATTRIBUTES + a] = uint8_t(8 + (i + a + s) % 8);
                side.squad[i] = p;
            }
            side.onpitch = venue == VENUE_INDOOR ? 6 : 11;
            side.formation = venue == VENUE_INDOOR ? 6 : s;
            side.mood = 2;
            side.nostanding = -1;
        }
    }

    static inline void* motion = nullptr;
    static const std::vector<uint8_t>& motionbytes()
    {
        static const std::vector<uint8_t> bytes = MOTIONWRITER_file();
        return bytes;
    }
    // The disc's motion file, copied once a set-up into a memory block.
    static const void* motiondata()
    {
        if (!motion) {
            const std::vector<uint8_t>& b = motionbytes();
            motion = reservememadr("mopc.moi", int32_t(b.size()), 0);
            std::memcpy(motion, b.data(), b.size());
        }
        return motion;
    }

    // A friendly of two teams of the team database (opened by the caller):
    // the match set-up loads both squads; false when a team is missing.
    static bool setupteams(int32_t league0, int32_t n0, int32_t league1, int32_t n1)
    {
        std::memset(&matchsetup, 0, sizeof matchsetup);
        matchsetup.gametype = GAME_FRIENDLY;
        matchsetup.skill = 1;
        matchsetup.outdoor = 1;
        matchsetup.halflength = 4;
        matchsetup.ruleflags = RULE_ALWAYS;
        MATCHSETUP_resetnamepool();
        if (MATCHSETUP_loadteam(0, league0, n0, 0) < 0 || MATCHSETUP_loadteam(1, league1, n1, 0) < 0)
            return false;
        for (MATCHSIDE& side : matchsetup.side) {
            side.onpitch = 11;
            side.nostanding = -1;
        }
        return true;
    }

    // Finds the five tables in an archive held by the host.
    static void loadformations(std::vector<uint8_t> bytes)
    {
        archive = std::move(bytes);
        FORM_locatetables(archive.data(), int32_t(archive.size()), tables);
    }

    // The game's rules in hook slots 10-15, in the match session's order.
    static void bindrules()
    {
        MATCH_setdisciplinehooks(RULES_bookplayer, RULES_isselectable, RULES_nohook);
        MATCH_setsubstitutionhooks(RULES_substitutedoff, RULES_iseligible, RULES_pickbench);
    }

    // The restart machine at rest with both teams on their kick-off spots and
    // no decision routine: the world of tests that set up a moment of play
    // themselves. The kick-off the period start began is undone, the match
    // generator's draws included.
    static void atrest(const std::array<uint32_t, 6>& random, int32_t lastrandom)
    {
        REF_initperiod(matchclock.periodkind);
        restarttable.decide = nullptr;
        SIMRANDOM = random;
        matchstate.lastrandom = lastrandom;
        MATCH_resetplay();
        matchstate.prevphase = 0;
        matchstate.flags &= ~(MS::keepaway | MS::restartsetup | MS::walkin);
        TEAM_reset(0, matchteams[0].end, 0);
        TEAM_reset(1, matchteams[1].end, 0);
        BALL_reset();
        calls.clear();
        speech.clear();
    }

    // The host's order for one match up to its first period, with the
    // game's rules bound as the match session binds them.
    static void begin(int32_t seed, int32_t venue = 0, int32_t periodlength = 240)
    {
        calls.clear();
        speech.clear();
        std::memset(eventstart, 0, sizeof eventstart);
        // The library generator (some remarks and contests draw it) starts
        // each match from one state too, so two runs compare tick by tick.
        seedrandom(0);
        std::memset(buttons, 0, sizeof buttons);
        bind();
        MATCH_setobjects(tables[0], tables[1], tables[2], tables[3], tables[4], motiondata());
        MATCH_setpitch(venue);
        MATCH_sethalflength(periodlength);
        TEAMSEL_indoor = venue == VENUE_INDOOR;
        bindrules();
        MATCH_init(seed);
        MATCH_setdisciplinehooks(nullptr, RULES_isavailable, nullptr);
        TEAM_selecttuning();
        MATCH_sethostword6(7);
        // The commentary draws the library generator: seeded, so what is
        // said (and the event log it mutes) repeats from run to run.
        seedrandom(uint32_t(seed));
        COMM_reset();
        FORM_clearuseroffsets(0);
        FORM_clearuseroffsets(1);
    }

    // The host's order for one match. Without restarts the first period's
    // kick-off is set aside (atrest).
    static void start(int32_t seed, int32_t venue = 0, int32_t periodlength = 240, bool restarts = false)
    {
        begin(seed, venue, periodlength);
        MATCHPERIOD first = {PERIOD_FIRSTHALF, periodlength, 0, 0};
        const std::array<uint32_t, 6> random = SIMRANDOM;
        const int32_t lastrandom = matchstate.lastrandom;
        MATCH_startperiod(0, &first);
        if (!restarts)
            atrest(random, lastrandom);
    }

    // The match session's periods: the table from two draws of the match
    // generator right after MATCH_init (m the half length in clock seconds
    // here), each period stepped at 2.0 until it is over, extra time and the
    // shoot-out only while the match is undecided. Returns the periods
    // played; 'limit' steps a period at most.
    static int32_t playperiods(int32_t m, int32_t limit, uint64_t* hashes = nullptr)
    {
        const int32_t a = SIMMATH_random() & 1;
        const int32_t b = 1 - (SIMMATH_random() & 1);
        const MATCHPERIOD table[5] = {
            {PERIOD_FIRSTHALF, m, a, b},
            {PERIOD_SECONDHALF, m, 1 - a, 1 - b},
            {PERIOD_EXTRATIME, m / 3, a, b},
            {PERIOD_EXTRATIME, m / 3, 1 - a, 1 - b},
            {PERIOD_SHOOTOUT, 0, 0, 1},
        };
        int32_t period = 0;
        while (period < 5) {
            MATCH_startperiod(period, &table[period]);
            ++period;
            for (int32_t i = 0; i < limit && !(matchclock.clockflags & CLOCK_PERIODOVER); ++i)
                tick();
            if (hashes)
                hashes[period - 1] = hash();
            if (!(matchclock.clockflags & CLOCK_PERIODOVER) || (matchclock.clockflags & CLOCK_DECIDED))
                break;
        }
        return period;
    }

    // The squads and the match set-up of a configuration (after setup's plain squads).
    static void configure(const TESTMATCHCONFIG& c)
    {
        setup(c.venue, c.weather);
        MATCHSETUP& m = matchsetup;
        m.gametype = c.gametype;
        m.levelrule = c.levelrule;
        m.skill = c.skill;
        m.clockstops = c.clockstops;
        m.bookings = c.bookings;
        m.ruleflags = c.ruleflags;
        m.halflength = c.halfminutes;
        m.sublimit = c.skill == 2 ? 3 : 20000;
        m.changelimit = c.skill == 2 ? 1 : 20000;
        for (int t = 0; t < 2; ++t) {
            MATCHSIDE& side = m.side[t];
            side.formation = c.venue == VENUE_INDOOR ? c.indoorformation[t] : c.formation[t];
            side.onpitch = c.onpitch[t];
            for (int i = 0; i < 16; ++i)
                for (int a = 0; a < 16; ++a) {
                    int32_t v = c.rating[t] - 2 + (i + a + t) % 5;
                    if (c.bias)
                        v += c.bias(side.squad[i][DBPLAYER_POSITION], a);
                    side.squad[i][DBPLAYER_ATTRIBUTES + a] = uint8_t(v < 1 ? 1 : v > 20 ? 20 : v);
                }
        }
    }

    // The host's period table: two halves, two halves of extra time, the
    // shoot-out; the sides from two draws of the match generator.
    static inline MATCHPERIOD periods[5];
    static inline TESTMATCHCONFIG config;

    // The scripted human: a direction that turns every 37 ticks, a pass now
    // and then and a shot more rarely, from the clock alone. Like a player
    // he kicks only forward or square, never back at his own goal: the
    // directions are those of a side attacking +z, turned round for a side
    // attacking -z. (The turn is not a divisor of the press rhythm, so his
    // kicks meet every direction he allows himself.)
    static int32_t scriptedpad(int32_t slot, int32_t)
    {
        static constexpr int32_t DIRECTIONS[9] = {0,
                                                  PAD_PLUSZ,
                                                  PAD_PLUSZ | PAD_PLUSX,
                                                  PAD_PLUSX,
                                                  PAD_MINUSZ | PAD_PLUSX,
                                                  PAD_MINUSZ,
                                                  PAD_MINUSZ | PAD_MINUSX,
                                                  PAD_MINUSX,
                                                  PAD_PLUSZ | PAD_MINUSX};
        const uint32_t t = matchclock.ticks + uint32_t(slot) * 97u;
        // At his own throw-in he takes the long throw, the shot button held
        // past 40 ticks, as a player does: a tap is decided at the press and
        // throws the shortest throw, which from a spot well beyond the line
        // never reaches the pitch and is retaken again and again.
        if (slot >= 0 && slot < PADSLOTS && padslots[slot].player && padslots[slot].player->state == 15)
            return t % 120u < 60u ? 0x40 : 0;
        int32_t word = DIRECTIONS[(t / 37u) % 9u];
        if (!(word & PAD_MINUSZ)) {
            if (t % 90u < 4u)
                word |= 0x20;
            if (t % 250u < 6u)
                word |= 0x40;
            if (t % 400u < 3u)
                word |= 0x10;
        }
        // Pad slot s is bound to team s (startmatch).
        if (slot >= 0 && slot < 2 && matchteams[slot].end == 1) {
            const int32_t x = word & (PAD_PLUSX | PAD_MINUSX), z = word & (PAD_PLUSZ | PAD_MINUSZ);
            word &= ~(PAD_PLUSX | PAD_MINUSX | PAD_PLUSZ | PAD_MINUSZ);
            word |= (x == PAD_PLUSX ? PAD_MINUSX : x == PAD_MINUSX ? PAD_PLUSX : 0) |
                (z == PAD_PLUSZ ? PAD_MINUSZ : z == PAD_MINUSZ ? PAD_PLUSZ : 0);
        }
        return word;
    }


    // Every hook of the trace records its call; the rule hooks still answer
    // as the rules bound before them do.
    static inline HOOKBOOK rulebook = nullptr;
    static inline HOOKSUBOFF rulesuboff = nullptr;
    static void tracerules()
    {
        rulebook = matchhooks.book;
        rulesuboff = matchhooks.substitutedoff;
        matchhooks.book = [](int32_t team, int32_t player, int32_t card) {
            record(10, team, card);
            rulebook(team, player, card);
        };
        matchhooks.substitutedoff = [](int32_t team, int32_t player) {
            record(13, team, player);
            rulesuboff(team, player);
        };
    }

    // MATCH_init and what the loop does around it, then the period table.
    static void startmatch(const TESTMATCHCONFIG& c)
    {
        config = c;
        calls.clear();
        speech.clear();
        std::memset(slotcount, 0, sizeof slotcount);
        std::memset(eventcount, 0, sizeof eventcount);
        std::memset(buttons, 0, sizeof buttons);
        bind();
        if (c.humans)
            MATCH_setpadbuttonshook(scriptedpad);
        MATCH_setobjects(tables[0], tables[1], tables[2], tables[3], tables[4], motiondata());
        // Venue 4 keeps a pitch the host laid out; this host lays out none,
        // so the last match's pitch must not carry over: it plays as venue 1.
        if (c.venue == VENUE_CUSTOM)
            pitch.width = pitch.length = 0;
        MATCH_setpitch(c.venue);
        TEAMSEL_indoor = c.venue == VENUE_INDOOR;
        MATCH_sethalflength(c.halfminutes * 60);
        MATCH_setskill(c.skill);
        bindrules();
        MATCH_init(c.seed);
        // What the commentary draws from the library generator repeats too;
        // seeded from the bits of the match seed that count, so seeds s and
        // s + 128 play and speak alike.
        seedrandom(uint32_t(c.seed) & 127u);
        MATCH_sethostword6(7);
        COMM_reset();
        FORM_clearuseroffsets(0);
        FORM_clearuseroffsets(1);
        TEAM_selecttuning();
        tracerules();
        const int32_t a = SIMMATH_random() & 1;
        const int32_t b = 1 - (SIMMATH_random() & 1);
        const int32_t m = c.halfminutes;
        periods[0] = {PERIOD_FIRSTHALF, m * 60, a, b};
        periods[1] = {PERIOD_SECONDHALF, m * 60, 1 - a, 1 - b};
        periods[2] = {PERIOD_EXTRATIME, m * 20, a, b};
        periods[3] = {PERIOD_EXTRATIME, m * 20, 1 - a, 1 - b};
        periods[4] = {PERIOD_SHOOTOUT, 0, 0, 1};
        for (int32_t slot = 0; slot < c.humans && slot < 2; ++slot)
            MATCH_bindpad(slot, slot, 1, 0, 0);
    }

    // One period from its start until the engine says it is over, or until
    // the clock has passed its bound (length + added time + 300 seconds), or
    // the ball has been dead for 300 seconds at a stretch (a restart that
    // never comes: the added time grows with it, so the first bound would
    // not): 1 when it ended. The bound counts the clock's seconds, not
    // ticks: with the clock that stops while the ball is dead a period holds
    // many more ticks than seconds. A clock that never runs on is caught by
    // a bound of three times as many ticks. 'each' runs after every step.
    template <typename EACH>
    static bool playperiod(int32_t index, EACH each)
    {
        MATCH_startperiod(index, &periods[index]);
        // The engine never clears periodticks (nothing in it reads the word):
        // count from where this period began.
        const int32_t start = matchclock.periodticks;
        int64_t dead = 0;
        while (!(matchclock.clockflags & CLOCK_PERIODOVER)) {
            const int64_t bound = int64_t(matchclock.periodlength) + matchclock.addedseconds + 300;
            if (matchclock.periodseconds > bound || dead > 300 * 60 ||
                int64_t(matchclock.periodticks) - start > 3 * bound * 60)
                return false;
            MATCH_tick(2 << 16);
            dead = (matchclock.clockflags & CLOCK_DEAD) ? dead + matchclock.steps : 0;
            each();
        }
        return true;
    }

    static void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            MATCH_tick(2 << 16);
    }

    // Practice as the match session runs it: the drill with team 1 human when
    // it has a controller, its first attempt, then steps until the drill
    // reports finished or the bound; true when it finished.
    static bool practice(int32_t type, int32_t variant, int32_t challenge, int32_t maxticks)
    {
        drillstate.challenge = challenge;
        DRILL_start(type, variant, matchteams[1].humans > 0 ? 1 : 0, 1);
        DRILL_startattempt();
        for (int32_t i = 0; i < maxticks && !drillstate.finished; ++i)
            tick();
        return drillstate.finished != 0;
    }

    // Hash of the engine's records; the commentary's event log can be left
    // out (play never reads it).
    struct HASHER {
        uint64_t h = 1469598103934665603ull;
        // A word at a time: a whole match hashes every step.
        void add(int64_t v)
        {
            h = (h ^ uint64_t(v)) * 1099511628211ull;
            h ^= h >> 29;
        }
        void add(const SIMPOINT& p) { add(p.x), add(p.y), add(p.z); }
        void add(const FIXPOINT& p) { add(p.x), add(p.y), add(p.z); }
        void words(const int32_t* w, size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                add(w[i]);
        }
        void bytes(const uint8_t* b, size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                add(b[i]);
        }
        void player(const MATCHPLAYER* p) { add(p ? p - matchplayers : -1); }
        void pad(const PADSLOT* s) { add(s ? s - padslots : -1); }
        void mover(const MOVER& m)
        {
            add(m.pos), add(m.posfrac), add(m.target), add(m.lasttarget);
            words(&m.velocity.length, 4), words(&m.totarget.length, 4), words(&m.toball.length, 4);
            // The push's length in its old place: nothing reads it in play,
            // and it is the push's octagonal length whenever the push is set.
            words(&m.basespeed, 13), add(SIMMATH_octdistance(m.push[0], m.push[1])), words(m.push, 2);
            add(m.animpos), add(m.animposfrac), add(m.rootheight), add(m.moveflags), add(m.animrate);
            add(m.rootfacing), add(m.rootdirection), add(m.rootdistance);
        }
        // A figure's animation: the set, its events and every motion state.
        void anim(const ANIMCTRL& c)
        {
            add(c.set ? c.set->id : -1), add(c.event), add(c.ctrlflags), add(c.cues), add(c.eventtime),
                add(c.eventwait);
            for (const MOSTATE* s = c.motions; s; s = s->next) {
                add(s->motion ? s->motion->index : -1), add(s->playflags), add(s->blendflags), add(s->frame);
                add(s->duration), add(s->nexttime), add(s->frametime), add(s->weight), add(s->weightstep);
                add(s->setid), add(s->angle), add(s->loops);
            }
        }
    };

    // The camera heading, the speech answers and the library generator may
    // change what play never reads: the ball's frame and the commentary's
    // event log; a comparison of play alone leaves both out.
    static uint64_t hash(bool witheventlog = true, bool withballframe = true)
    {
        HASHER h;
        const MATCHSTATE& s = matchstate;
        h.words(&s.phase, 14);
        for (MATCHPLAYER* p : {s.owner, s.lastowner, s.prevowner, s.looseowner, s.owngoal, s.scorer, s.kicker,
                               s.featured, s.current, s.nextkicker, s.sptaker, s.spreceiver})
            h.player(p);
        h.add(s.focus == &ballstate.pos ? -2
                  : s.focus
                  ? (reinterpret_cast<const uint8_t*>(s.focus) - reinterpret_cast<const uint8_t*>(matchplayers)) /
                      int64_t(sizeof(MATCHPLAYER))
                  : -1);
        h.words(&s.spstage, 3), h.add(s.aim), h.pad(s.aimpad), h.add(s.effectpos);
        h.words(&s.crowdlevel, 9);
        const MATCHCLOCK& c = matchclock;
        h.words(&c.periodlength, 5), h.add(c.ticks), h.words(&c.steps, 13);
        const BALLSTATE& b = ballstate;
        for (const SIMPOINT* p : {&b.pos, &b.prevpos, &b.launchpos, &b.landing, &b.outpos, &b.highpoint, &b.lowpoint,
                                  &b.restartspot, &b.firstbounce, &b.contactpos})
            h.add(*p);
        h.words(&b.kick.length, 4), h.words(&b.speed, 11);
        h.player(b.lasttoucher), h.player(b.teamtoucher[0]), h.player(b.teamtoucher[1]);
        h.words(b.zone, 2), h.words(b.restartzone, 2), h.words(&b.radius, 8);
        if (withballframe)
            h.add(b.ballframe);
        h.words(&b.bounces, 10);
        h.add(b.spinaxis), h.add(b.pos16), h.add(b.vel16);
        h.words(&b.curve, 5), h.add(b.contactset), h.add(b.followcontacts), h.add(b.saved);
        for (const CROSSING& w : b.windows)
            h.add(w.pos), h.add(w.vel), h.add(w.tick);
        for (MATCHPLAYER& p : matchplayers) {
            h.words(&p.index, 5), h.add(p.team ? p.team - matchteams : -1), h.pad(p.pad);
            h.words(&p.state, 5), h.mover(p.mover), h.anim(p.anim), h.words(p.words1, 2), h.add(AI_supportpos(&p));
            h.words(p.statewords, 2), h.add(p.flags), h.add(p.scatter), h.words(&p.fatigue, 3);
            h.player(p.nearest), h.player(p.marking), h.player(p.markedby), h.add(p.marktimer), h.words(p.words3, 3);
        }
        for (MATCHTEAM& t : matchteams) {
            h.add(t.index), h.add(t.end);
            for (const MATCHPLAYER* p : t.players)
                h.player(p);
            for (const MATCHPLAYER* p :
                 {t.active, t.key12, t.breakaway, t.caller, t.lastdefender, t.foremost, t.nearestlanding,
                  t.nearestlandingany, t.receiver, t.chaser, t.firsttimer, t.leader, t.key23, t.passreceiver})
                h.player(p);
            h.add(t.routinestep), h.add(t.command), h.words(t.words1, 20), h.words(&t.mood, 3);
            h.words(&t.mates[0][0], 2 * 121);
            for (int32_t i = 0; i < 11; ++i)
                for (int32_t j = 0; j < 11; ++j)
                    h.add(TEAM_crossangle(&t, i, j));
            h.words(&t.partners[0][0], 68);
            for (const SIMPOINT& p : t.supportpoints)
                h.add(p);
            h.words(&t.slottimer, 14);
        }
        for (const PADSLOT& p : padslots)
            h.words(&p.id, 21), h.player(p.player);
        h.words(matchstats.score, 4);
        h.bytes(&matchstats.goallog[0][0], sizeof matchstats.goallog);
        h.bytes(&matchstats.cardlog[0][0], sizeof matchstats.cardlog);
        for (const TEAMSTATS& t : matchstats.teamstats)
            h.words(t.header, 10), h.bytes(&t.players[0][0], sizeof t.players);
        h.words(&matchstats.shootout.marks[0][0], 19);
        for (const TEAMLOG& t : eventlog.team) {
            if (!witheventlog)
                break;
            for (const auto& ring : t.rings)
                for (const LOGENTRY& e : ring)
                    h.add(e.kind), h.add(e.tick), h.player(e.other);
            h.add(t.cursor);
        }
        for (uint32_t w : SIMRANDOM)
            h.add(w);
        h.player(dribble.dribbler), h.words(&dribble.push, 10);
        h.player(kickrequest.kicker), h.player(kickrequest.receiver), h.words(kickrequest.vector, 12);
        h.words(&keeper.alert, 13), h.add(keeper.walkfrom[0]), h.add(keeper.walkfrom[1]);
        h.words(&referee.state, 5), h.mover(referee.mover), h.anim(referee.anim);
        h.add(motionpool.clock);
        h.words(&setpieceaim.arcvariant, 9), h.add(setpieceaim.cursor ? 1 : 0), h.add(setpieceaim.cursorpos);
        for (const SIMPOINT& p : setpieceaim.arcpoints)
            h.add(p);
        for (const LINEUP& l : lineups)
            h.words(l.current, 11), h.words(l.pending, 11), h.words(&l.keeperpending, 4);
        h.words(&foulrecord.kind, 3), h.add(foulrecord.spot), h.add(foulrecord.penalty);
        h.player(foulrecord.culprit), h.player(foulrecord.victim), h.player(foulrecord.other);
        return h.h;
    }
};

} // namespace kova
