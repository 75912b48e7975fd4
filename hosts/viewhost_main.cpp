// viewhost: writes the match view's ground and stadium as PNG frames.
//   viewhost OUTDIR [all] [venue=0-3] [context=0-3] [weather=0-3] [lit=0|1]
//            [trophy=0|1] [score=A,B] [eye=YAW,PITCH,X,Y,Z] [disc=PATH] [hold=MS]
//            [match=SEED] [broadcast=SEED] [half=MINUTES]
// Without "all" it draws one set-up; "all" draws every venue kind, context,
// weather and lighting. Each set-up is drawn from presets 1-3 and its list
// of eyes (plus any given eye). The disc is KOVA_DISC unless given; the
// window shows the frames when KOVA_VIDEO asks for it, each for MS
// milliseconds with hold=MS. With match=SEED a seeded headless match is
// played and drawn with its players at kick-off, in play, at the first
// corner and the first goal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys/init.h"
#include "engine/match.h"
#include "view/camera.h"
#include "view/playback.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

int viewhostusage()
{
    std::fprintf(stderr, "usage: viewhost OUTDIR [all] [venue=N] [context=N] [weather=N] [lit=0|1] [trophy=0|1]\n"
                         "                [score=A,B] [eye=YAW,PITCH,X,Y,Z] [disc=PATH] [hold=MS] [match=SEED] [broadcast=SEED] [half=MINUTES]\n");
    return 2;
}

std::string viewhostname(const VIEWSETUP& s)
{
    char b[64];
    std::snprintf(b, sizeof b, "v%dc%dw%d%s%s", int(s.venuetype), int(s.context), int(s.weather),
                  s.floodlit ? "lit" : "", s.trophy ? "t" : "");
    return b;
}

int viewhostrun(int argc, char** argv)
{
    if (argc < 2)
        return viewhostusage();
    std::filesystem::path out = argv[1];
    const char* env = std::getenv("KOVA_DISC");
    std::string disc = env ? env : "";
    VIEWSETUP one;
    bool all = false;
    int hold = 0;
    std::vector<CAMERAREC> extra;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char* key) { return a.rfind(key, 0) == 0 ? a.substr(std::strlen(key)) : std::string(); };
        if (a == "all")
            all = true;
        else if (!value("venue=").empty())
            one.venuetype = std::atoi(value("venue=").c_str()) & 3;
        else if (!value("context=").empty())
            one.context = std::atoi(value("context=").c_str()) & 3;
        else if (!value("weather=").empty())
            one.weather = std::atoi(value("weather=").c_str()) & 3;
        else if (!value("lit=").empty())
            one.floodlit = std::atoi(value("lit=").c_str()) != 0;
        else if (!value("trophy=").empty())
            one.trophy = std::atoi(value("trophy=").c_str()) != 0;
        else if (!value("score=").empty())
            std::sscanf(value("score=").c_str(), "%d,%d", &one.score[0], &one.score[1]);
        else if (!value("match=").empty())
            one.players = 1, one.seed = std::atoi(value("match=").c_str());
        else if (!value("broadcast=").empty())
            one.players = 1, one.bound = 1, one.seed = std::atoi(value("broadcast=").c_str());
        else if (!value("half=").empty())
            one.halfminutes = std::atoi(value("half=").c_str());
        else if (!value("hold=").empty())
            hold = std::atoi(value("hold=").c_str());
        else if (!value("disc=").empty())
            disc = value("disc=");
        else if (!value("eye=").empty()) {
            CAMERAREC c = {};
            if (std::sscanf(value("eye=").c_str(), "%d,%d,%d,%d,%d", &c.yaw, &c.pitch, &c.eyex, &c.eyey, &c.eyez) != 5)
                return viewhostusage();
            extra.push_back(c);
        } else
            return viewhostusage();
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!VIEWHOST_machine(disc)) {
        std::fprintf(stderr, "viewhost: no disc (set KOVA_DISC or disc=PATH)\n");
        return 1;
    }
    std::vector<VIEWSETUP> setups;
    if (!all) {
        setups.push_back(one);
    } else {
        for (int v = 0; v < 4; v++)
            for (int c = 0; c < 4; c++)
                for (int w = 0; w < (v == 3 ? 1 : 4); w++)
                    for (int lit = 0; lit < (v == 3 ? 1 : 2); lit++) {
                        VIEWSETUP s = one;
                        s.venuetype = v, s.context = c, s.weather = w, s.floodlit = lit;
                        s.trophy = (c == 3);
                        s.score[0] = c == 2 ? 10 : c, s.score[1] = w;
                        setups.push_back(s);
                    }
    }
    int written = 0;
    if (one.bound && !all) {
        // A seeded match as broadcast: the camera, the director and the
        // replays bound; chosen steps, the first goal's replay and a highlight.
        VIEWHOST_start(one);
        char stem[32];
        std::snprintf(stem, sizeof stem, "b%d_", int(one.seed));
        auto shot = [&](const std::string& name) {
            written += VIEWHOST_writepng(VIEWHOST_boundframe(), (out / (stem + name + ".png")).string());
        };
        int32_t step = 0, replayframes = 0, replayed = 0;
        const int32_t chosen[] = {1, 60, 300, 900, 1500};
        for (; step < 4000 && replayed < 1; ++step) {
            VIEWHOST_boundstep();
            for (int32_t c : chosen)
                if (step == c)
                    shot("step" + std::to_string(c));
            if (VIEWHOST_replaying()) {
                if (replayframes % 60 == 0)
                    shot("replay" + std::to_string(replayframes / 60));
                ++replayframes;
            } else if (replayframes > 0) {
                replayed = 1;
            } else if (step % 2 == 0) {
                REPLAY_updatefocus(), CAMERA_update(2); // the camera follows at the frame rate
            }
        }
        shot("afterreplay");
        for (int k = 0; k < 600; ++k)
            VIEWHOST_boundstep(), REPLAY_updatefocus(), CAMERA_update(2);
        REPLAY_playhighlight(0);
        for (int k = 0; k < 150; ++k) {
            if (k % 50 == 0)
                shot("highlight" + std::to_string(k / 50));
            REPLAY_stepforward(1);
        }
        REPLAY_playhighlight(-1);
        VIEWHOST_stop();
        std::printf("viewhost: %d frames in %s (goal replay after %d steps, %d replay steps)\n", written,
                    out.string().c_str(), int(step), int(replayframes));
        return 0;
    }
    if (one.players && !all) {
        // A seeded match: kick-off, play followed on the ball, the first
        // corner and the first goal, and a close look at a back's shirt.
        VIEWHOST_start(one);
        char stem[32];
        std::snprintf(stem, sizeof stem, "m%d_", int(one.seed));
        auto shot = [&](const std::string& name, const CAMERAREC& cam) {
            written += VIEWHOST_writepng(VIEWHOST_frame(0, &cam), (out / (stem + name + ".png")).string());
        };
        shot("kickoff", VIEWHOST_followball());
        written += VIEWHOST_writepng(VIEWHOST_frame(1), (out / (std::string(stem) + "kickoff_p1.png")).string());
        shot("back", VIEWHOST_behind(3, 260));
        CAMERAREC near = VIEWHOST_followball();
        near.eyex += 1000, near.eyey = 160, near.pitch = 64800;
        shot("near", near);
        for (int k = 1; k <= 3; k++) {
            VIEWHOST_step(150);
            shot("play" + std::to_string(k), VIEWHOST_followball());
        }
        if (VIEWHOST_stepuntil(-1, 2, 20000)) {
            std::printf("viewhost: the first corner at clock tick %u\n", unsigned(matchclock.ticks));
            shot("corner", VIEWHOST_followball());
        }
        if (VIEWHOST_stepuntil(-1, 6, 40000))
            shot("goal", VIEWHOST_followball());
        VIEWHOST_stop();
        std::printf("viewhost: %d frames in %s\n", written, out.string().c_str());
        return 0;
    }
    for (const VIEWSETUP& s : setups) {
        VIEWHOST_start(s);
        std::string stem = viewhostname(s);
        auto shown = [hold] { std::this_thread::sleep_for(std::chrono::milliseconds(hold)); };
        for (int p = 1; p <= 3; p++) {
            written += VIEWHOST_writepng(VIEWHOST_frame(p), (out / (stem + "_p" + std::to_string(p) + ".png")).string());
            shown();
        }
        auto eyes = VIEWHOST_eyes(s);
        for (size_t k = 0; k < extra.size(); k++)
            eyes.push_back({"eye" + std::to_string(k), extra[k]});
        for (const auto& [name, cam] : eyes) {
            written += VIEWHOST_writepng(VIEWHOST_frame(0, &cam), (out / (stem + "_" + name + ".png")).string());
            shown();
        }
        VIEWHOST_stop();
    }
    std::printf("viewhost: %d frames in %s\n", written, out.string().c_str());
    return 0;
}

} // namespace
} // namespace kova

int main(int argc, char** argv) { return kova::viewhostrun(argc, argv); }
