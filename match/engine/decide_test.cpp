// Computer decisions in scenes, and open play of two computer teams.
#include "match/engine/decide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "lib/sys/testabort.h"
#include "match/engine/playsweep.h"

namespace kova {
namespace {

// Thirty-two seeded runs that print their play counts for a person to read. The test makes no
// assertion of its own, so the figures decide nothing about pass or fail.
TEST(OpenPlay, Explore)
{
    libtestinit();
    PLAYCOUNTS t;
    for (int seed = 0; seed < 32; ++seed) {
        PLAYSWEEP::begin(seed);
        auto t0 = std::chrono::steady_clock::now();
        PLAYCOUNTS c = PLAYSWEEP::run(5000);
        // The time covers only the run, since t0 is taken after begin has set up the seed.
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The score is read from the global matchstats, so this must print before the next seed
        // begins. Slides appear only in the total line, recentred only here.
        printf("seed %d: passes %d crosses %d shots %d headers %d tackles %d fouls %d offsides %d int %d recentred %d  %.0f ms score %d-%d\n",
               seed, c.passes, c.crosses, c.shots, c.headers, c.tackles, c.fouls, c.offsides, c.interceptions,
               c.recentred, ms, matchstats.score[0], matchstats.score[1]);
        t.passes += c.passes, t.crosses += c.crosses, t.shots += c.shots, t.headers += c.headers, t.tackles += c.tackles, t.fouls += c.fouls, t.offsides += c.offsides, t.interceptions += c.interceptions, t.slides += c.slides;
    }
    printf("total: passes %d crosses %d shots %d headers %d tackles %d slides %d fouls %d offsides %d int %d\n", t.passes, t.crosses, t.shots, t.headers, t.tackles, t.slides, t.fouls, t.offsides, t.interceptions);
}

} // namespace
} // namespace kova
