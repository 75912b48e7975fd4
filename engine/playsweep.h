// Open play of two computer teams for tests and benchmarks: the host puts a
// ball that goes out back on the centre spot, so play never stops, and counts
// what the players did.
#pragma once
#include <cstdint>

#include "engine/decide.h"
#include "engine/restart.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {

struct PLAYCOUNTS {
    int32_t passes = 0, crosses = 0, shots = 0, headers = 0, tackles = 0, fouls = 0, offsides = 0,
            interceptions = 0, recentred = 0, slides = 0;
    uint64_t hash = 0;
};

struct PLAYSWEEP {
    // A match of two computer teams in open play from the given seed.
    static void begin(int32_t seed, int32_t venue = 0)
    {
        TESTHOST::setup(venue);
        matchsetup.ruleflags |= RULE_OFFSIDE;
        // Every mood and skill level meets every other over the seeds.
        matchsetup.side[0].mood = seed % 5;
        matchsetup.side[1].mood = (seed / 5) % 5;
        matchsetup.skill = (seed / 2) % 3;
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTHOST::start(seed, venue, 2400);
        MATCH_setphase(PHASE_INPLAY, 0);
        matchclock.countdown = 0;
        foulrecord = {};
    }

    static void recentre()
    {
        // Whatever restart the referee had begun, play goes on from the centre.
        referee.state = 0;
        referee.step = 0;
        referee.substep = 0;
        foulrecord.kind = 0;
        if (matchstate.owner)
            PLAYER_losepossession(matchstate.owner);
        for (MATCHPLAYER& p : matchplayers)
            if (p.team && (p.state == 6 || p.state == 40 || p.state == 4 || p.state == 41))
                PLAYER_resetstate(&p);
        PLAYER_cancelkick();
        BALL_setpos(&pitch.centre, 0);
        ballstate.outofplay = 0;
        ballstate.ingoal = 0;
        ballstate.lasttoucher = nullptr;
    }

    // Steps open play, counting events; the hash of the records at the end.
    static PLAYCOUNTS run(int32_t steps, bool hashed = true)
    {
        PLAYCOUNTS c;
        int32_t prevstate[22];
        for (int i = 0; i < 22; ++i)
            prevstate[i] = matchplayers[i].state;
        const MATCHTEAM* lastteam = matchstate.owner ? matchstate.owner->team : nullptr;
        for (int32_t s = 0; s < steps; ++s) {
            TESTHOST::tick();
            for (int i = 0; i < 22; ++i) {
                const MATCHPLAYER& p = matchplayers[i];
                if (!p.team)
                    continue;
                const int32_t was = prevstate[i];
                if (p.state != was) {
                    if (p.state == 7 || p.state == 8)
                        ++c.tackles;
                    if (p.state == 8)
                        ++c.slides;
                    if (p.state == 6 && kickrequest.kicker == &p) {
                        const int32_t k = kickrequest.kind;
                        const int32_t depth = p.team->end == 0 ? p.mover.pos.z : -p.mover.pos.z;
                        if (k == 3)
                            ++c.shots;
                        else if (k == 4 || k == 15)
                            ++c.headers;
                        else if ((k == 1 || k == 2) && depth > pitch.length / 6 &&
                                 (p.mover.pos.x > pitch.halfboxwidth || p.mover.pos.x < -pitch.halfboxwidth) &&
                                 kickrequest.lift >= 224)
                            ++c.crosses;
                        else if (k == 1 || k == 2)
                            ++c.passes;
                    }
                }
                prevstate[i] = p.state;
            }
            if (foulrecord.kind == 3)
                ++c.offsides;
            else if (foulrecord.kind >= 4 && foulrecord.kind <= 6)
                ++c.fouls;
            foulrecord.kind = 0;
            if (const MATCHPLAYER* o = matchstate.owner) {
                if (lastteam && o->team != lastteam && o->state != 7 && o->state != 8 && o->slot != 0)
                    ++c.interceptions;
                lastteam = o->team;
            }
            const SIMPOINT& b = ballstate.pos;
            if (ballstate.outofplay || matchstate.phase != PHASE_INPLAY || b.x > pitch.halfwidth ||
                b.x < -pitch.halfwidth || b.z > pitch.halflength || b.z < -pitch.halflength) {
                if (matchstate.phase != PHASE_INPLAY)
                    MATCH_setphase(PHASE_INPLAY, 0);
                recentre();
                ++c.recentred;
            }
        }
        c.hash = hashed ? TESTHOST::hash() : 0;
        return c;
    }
};

} // namespace kova
