// Test support for the panel and the menu screens: a seeded match frame on
// the synthetic disc, frames written as PNGs under the build folder, and a
// stock PNG reader that counts where they differ from the bare frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/gfx/font/font.h"
#include "lib/gfx/zone.h"
#include "lib/sys/timer.h"
#include "session/hud.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {

// For each "png:x0,y0,x1,y1" after the bare frame: its size, the pixels
// that differ from the bare frame inside the box, and in all.
inline const char* hudpngdiffpy =
    "import png,sys\n"
    "def rd(n):\n r=png.Reader(filename=n).asRGB8()\n return r[0],r[1],[bytes(x) for x in r[2]]\n"
    "w,h,a=rd(sys.argv[1])\n"
    "for arg in sys.argv[2:]:\n"
    " n,box=arg.split(':')\n x0,y0,x1,y1=map(int,box.split(','))\n w2,h2,b=rd(n)\n i=t=0\n"
    " for y in range(h):\n"
    "  if a[y]==b[y]:continue\n"
    "  for x in range(w):\n"
    "   if a[y][3*x:3*x+3]!=b[y][3*x:3*x+3]:\n"
    "    t+=1\n"
    "    if x0<=x<=x1 and y0<=y<=y1:i+=1\n"
    " print(w2,h2,i,t)";

inline std::vector<std::string> hudpython(const std::string& code, const std::vector<std::string>& args)
{
    std::string cmd = "/usr/bin/python3 -c \"" + code + "\"";
    for (const std::string& a : args)
        cmd += " " + a;
    std::vector<std::string> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p))
        out.push_back(line);
    if (pclose(p) != 0)
        out.clear();
    return out;
}

class HudFrame : public ::testing::Test {
protected:
    bool started = false;
    std::filesystem::path dir;
    void SetUp() override
    {
        svctestinit();
        inittextman();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-png is missing";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        LANG_init(0);
        OPTIONS_reset();
        OPTIONS_setraw(6, 1);
        VIEWSETUP v;
        v.players = 1, v.seed = 3;
        VIEWHOST_start(v);
        started = true;
        zoneinit([] {}, 64); // the menus mark what they draw
        dir = std::filesystem::current_path() / "hudframes";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (started) {
            HUD_free();
            zonerelease();
            VIEWHOST_stop();
        }
        LANG_free();
    }
    std::string write(const VIEWFRAME& f, const std::string& name)
    {
        std::string png = (dir / (name + ".png")).string();
        EXPECT_EQ(VIEWHOST_writepng(f, png), 1);
        return png;
    }
};

// The differences of each PNG from the bare frame: inside its box, in all.
struct HUDDIFF {
    int w, h, inside, all;
};
inline std::vector<HUDDIFF> huddiffs(const std::string& bare, const std::vector<std::pair<std::string, std::string>>& pngs)
{
    std::vector<std::string> args = {bare};
    for (const auto& p : pngs)
        args.push_back(p.first + ":" + p.second);
    std::vector<HUDDIFF> out;
    for (const std::string& l : hudpython(hudpngdiffpy, args)) {
        HUDDIFF d{};
        if (std::sscanf(l.c_str(), "%d %d %d %d", &d.w, &d.h, &d.inside, &d.all) == 4)
            out.push_back(d);
    }
    return out;
}

} // namespace kova
