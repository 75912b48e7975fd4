// The stadium on the synthetic disc, and whole frames read back by a stock
// PNG reader: stands by the camera's yaw, the goal behind the players, sky
// colours, net tables, the scoreboard's names, a list that never fills,
// and the frames' sky rows and markings against a plain projection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/gfx/font/text.h"
#include "lib/gfx/project.h"
#include "engine/match.h"
#include "view/lines.h"
#include "view/pal.h"
#include "view/stadium.h"
#include "view/turf.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// At namespace scope because the filler is a plain function pointer: the lambda that fills this
// list cannot capture a local.
std::vector<const PCMATERIAL*> seen;
// Counts calls of the replaced drawing stages, and is global for the same reason as the list
// above.
int stages = 0;

// Brings up the text and view services on the synthetic disc for each test and takes the view host
// down afterwards. Tests start their own venue with VIEWHOST_start.
class Stadium : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        disc = svcdiscdir();
        // A skip in SetUp keeps the test body from running, so a machine without the disc reports
        // skipped tests and not failures.
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
    }
    void TearDown() override
    {
        // One test swaps the filler for a recorder. Restoring it here works even when an assertion
        // ends that test early.
        R3D_filler = R3D_fill;
        VIEWHOST_stop();
    }
    // The frame's view matrix for the current frame camera.
    R3DMATRIX framematrix(const CAMERAREC& c)
    {
        VIEW_framecamera = c;
        // The camera counts in units four times as large as the world's, so an eye height of 300
        // becomes 1200.
        VIEW_eyeworld = {4 * c.eyex, 4 * c.eyey, 4 * c.eyez};
        R3DMATRIX m;
        R3D_viewmatrix(&m, c.yaw, c.pitch);
        R3D_setmatrix(&m);
        // The negated eye is rotated into view space and becomes the translation. The matrix then
        // takes a world point p to R(p - eye), with the rotation applied once to both parts.
        OTPOINT eye = {-VIEW_eyeworld.x, -VIEW_eyeworld.y, -VIEW_eyeworld.z}, t;
        R3D_transform(1, &eye, &t);
        VECTOR v = {t.x, t.y, t.z};
        R3D_settranslation(&m, &v);
        // Set again, since the matrix made current above still lacked the translation.
        R3D_setmatrix(&m);
        return m;
    }
    // Tells whose material a recorded pointer is by its address. The range is half open, so an
    // object with a count of 0 owns nothing.
    static bool owns(const STADIUMOBJECT& o, const PCMATERIAL* m) { return m >= o.materials && m < o.materials + o.count; }
    std::string disc;
};

// Checks the order in standorder on and beside the limits: 7523 and 56165 fall just outside two
// ranges and take the last branch, while 24426 and 40292 lie on shared ends and show which branch
// wins.
TEST_F(Stadium, ThreeStandsByTheYaw)
{
    VIEWSETUP s;
    VIEWHOST_start(s);
    struct {
        int32_t yaw, a, b, c;
    } cases[] = {{24426, 0, 2, 3}, {40292, 0, 1, 2}, {7524, 0, 2, 3}, {7523, 0, 1, 3},
                 {30000, 1, 2, 3}, {56164, 0, 1, 2}, {56165, 0, 1, 3}, {0, 0, 1, 3}};
    for (const auto& c : cases) {
        // The position is the same for all cases because the choice of stands depends on the yaw
        // alone.
        R3DMATRIX m = framematrix({c.yaw, 64000, 0, 300, 0, 0, 0, 0, 0, 0});
        STADIUM_draw(&m);
        EXPECT_EQ(STADIUM_state.standorder[0], c.a) << c.yaw;
        EXPECT_EQ(STADIUM_state.standorder[1], c.b) << c.yaw;
        EXPECT_EQ(STADIUM_state.standorder[2], c.c) << c.yaw;
    }
}

// Goal one has to be held back by STADIUM_draw and then appear with its net in STADIUM_drawnets,
// so that it covers players standing behind the line.
TEST_F(Stadium, AnEyeOnTheGoalLineSeesGoalOneAfterThePlayers)
{
    VIEWSETUP s;
    VIEWHOST_start(s);
    // On the goal line, beside the goal, looking across it towards -x.
    CAMERAREC c = {16384, 64500, 700, 60, pitch.length / 2, 0, 0, 0, 0, 0};
    R3DMATRIX m = framematrix(c);
    ASSERT_EQ(VIEW_eyeworld.z, STADIUM_state.goallimit[0]);
    seen.clear();
    // Records the material of each polygon and fills no pixels, so the test sees what was drawn
    // and from which object.
    R3D_filler = [](int32_t, const PCMATERIAL* m, int32_t, const int32_t*, const int32_t*) { seen.push_back(m); };
    STADIUM_draw(&m);
    EXPECT_EQ(STADIUM_state.goaldrawn[0], 0);
    EXPECT_EQ(STADIUM_state.goaldrawn[1], 1);
    for (const PCMATERIAL* p : seen)
        EXPECT_FALSE(owns(STADIUM_state.goals[0], p));
    seen.clear();
    STADIUM_drawnets(&m);
    int goal1 = 0, net = 0;
    for (const PCMATERIAL* p : seen) {
        goal1 += owns(STADIUM_state.goals[0], p);
        net += p->kind == 5;
    }
    // Two separate questions: something of goal one was drawn, and something see-through was among
    // it.
    EXPECT_GT(goal1, 0);
    EXPECT_GT(net, 0);
    // The camera hides it for a set piece.
    STADIUM_setnetflags(1);
    seen.clear();
    STADIUM_drawnets(&m);
    // Hiding goals[0] leaves nothing at all to draw here, because goals[1] already went out with
    // STADIUM_draw.
    EXPECT_TRUE(seen.empty());
    STADIUM_setnetflags(-1);
    EXPECT_EQ(STADIUM_state.nethide[0], 0);
}

// The first part checks the rule by itself, including that the roof wins over the lights and that
// weather 9 falls back to the clear sky. The second checks the colour after a real load.
TEST_F(Stadium, SkyColoursByWeatherLightAndRoof)
{
    struct {
        int32_t indoor, weather, lit;
        uint8_t rgb[3];
    } cases[] = {
        {0, 0, 0, {108, 159, 233}}, {0, 1, 0, {108, 159, 233}}, {0, 2, 0, {156, 182, 224}}, {0, 3, 0, {94, 125, 172}},
        {0, 2, 1, {0, 10, 50}},     {1, 0, 0, {0, 0, 0}},       {1, 1, 1, {0, 0, 0}},       {0, 9, 0, {108, 159, 233}},
    };
    for (const auto& c : cases) {
        uint8_t rgb[3];
        STADIUM_backgroundcolour(c.indoor, c.weather, c.lit, rgb);
        EXPECT_EQ(rgb[0], c.rgb[0]);
        EXPECT_EQ(rgb[1], c.rgb[1]);
        EXPECT_EQ(rgb[2], c.rgb[2]);
    }
    VIEWSETUP s;
    s.weather = 2;
    VIEWHOST_start(s);
    // skycolour is an index, so the palette entry is read back. An exact match means that the
    // background colour kept an entry of its own when the palette was built.
    const uint8_t* sky = PAL_matchpalette + 3 * STADIUM_state.skycolour;
    EXPECT_EQ(sky[0], 156);
    EXPECT_EQ(sky[1], 182);
    EXPECT_EQ(sky[2], 224);
}

// Checks which texel leads to which table, then that the tables grow stronger from 187 to 193.
TEST_F(Stadium, NetTablesBlendOnlyTheNetTexels)
{
    VIEWSETUP s;
    VIEWHOST_start(s);
    const STADIUMSTATE& st = STADIUM_state;
    for (int i = 0; i < 256; i++) {
        // Table 0 must return its input, since the texels outside 187-193 all use it.
        EXPECT_EQ(st.nettables[i], i);
        if (i < 187 || i > 193)
            EXPECT_EQ(st.netlist[i], st.nettables) << i;
        else
            EXPECT_EQ(st.netlist[i], st.nettables + 256 * (i - 186)) << i;
    }
    // 193 is the strongest: each colour lies nearer the net colour.
    const uint8_t net[3] = {144, 168, 101};
    // Squared distance over the three components; no root is needed to compare two of them.
    auto distance = [&](int c) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d += (PAL_matchpalette[3 * c + k] - net[k]) * (PAL_matchpalette[3 * c + k] - net[k]);
        return d;
    };
    // Blends are rounded to the nearest palette entry, so the stronger table can land slightly
    // farther from the net colour than the weaker one. The 64 allows for that.
    for (int c = 0; c < 255; c++)
        EXPECT_LE(distance(st.netlist[193][c]), distance(st.netlist[187][c]) + 64) << c;
}

// The wider of the two scores sets the room for the names, so going from 1-1 to 10-1 must take
// exactly the extra width of "10" from them.
TEST_F(Stadium, ATwoFigureScoreNarrowsTheNames)
{
    VIEWSETUP s;
    s.score[0] = 1, s.score[1] = 1;
    VIEWHOST_start(s);
    int32_t wide = STADIUM_state.namewidth;
    EXPECT_EQ(wide, STADIUM_state.scoreboard->wwidth - textpixels("1") - 40);
    // The board is painted while the venue loads, so the new score needs a fresh start to show up
    // in namewidth.
    VIEWHOST_stop();
    s.score[0] = 10;
    VIEWHOST_start(s);
    EXPECT_EQ(STADIUM_state.namewidth, wide - (textpixels("10") - textpixels("1")));
    EXPECT_LT(STADIUM_state.namewidth, wide);
}

// Sixteen venues, with the trophy on, are viewed from presets 1 to 3 and from the host's list of
// eyes. An overflow in any of them would mean polygons had no room in the list.
TEST_F(Stadium, NoDrawingGroupFillsTheListOnAnyVenue)
{
    for (int kind = 0; kind < 4; kind++)
        for (int context = 0; context < 4; context++) {
            VIEWSETUP s;
            s.venuetype = kind, s.context = context, s.trophy = 1;
            VIEWHOST_start(s);
            for (int p = 1; p <= 3; p++)
                VIEWHOST_frame(p);
            for (const auto& [name, cam] : VIEWHOST_eyes(s))
                VIEWHOST_frame(0, &cam);
            EXPECT_EQ(r3dlist.overflows, 0) << kind << " " << context;
            VIEWHOST_stop();
        }
}

// ---------------------------------------------------------------------------
// Frames read back by python3-png, checked against a plain projection.

const char* framecheck = R"PY(
import json, math, sys
import png

def rgb(path):
    w, h, rows, info = png.Reader(filename=path).read()
    pal = info["palette"]
    return w, h, [r for r in rows], pal

def project(f, x, y, z):
    # World point to screen, as the view does it, in floating point.
    ex, ey, ez = (4 * v for v in f["eye"])
    x, y, z = x - ex, y - ey, z - ez
    a = f["yaw"] / 65536 * 2 * math.pi
    b = f["pitch"] / 65536 * 2 * math.pi
    vx = x * math.cos(a) + z * math.sin(a)
    vz = -x * math.sin(a) + z * math.cos(a)
    vy = y * math.cos(b) - vz * math.sin(b)
    vz = y * math.sin(b) + vz * math.cos(b)
    return f["centerx"] + vx * f["xscale"] / vz, f["centery"] + vy * f["yscale"] / vz, vz

def colour(rows, x, y):
    return tuple(palette[rows[y][x]][:3])

failures = []
frames = json.load(open(sys.argv[1]))
for f in frames:
    w, h, rows, palette = rgb(f["png"])
    top, bottom = f["window"][1], f["window"][1] + f["window"][3]
    # The horizon: the ground point 21,000 camera units from the spot in
    # the direction of view.
    a = f["yaw"] / 65536 * 2 * math.pi
    hx, hz = -math.sin(a) * 21000 * 4, math.cos(a) * 21000 * 4
    sx, r, vz = project(f, hx, 0, hz)
    if f["check"] == "sky":
        if not (top < r <= bottom):
            failures.append("%s: horizon row %.1f not inside the window" % (f["png"], r))
            continue
        for y in range(top, int(math.floor(r)) - 1):
            for x in range(0, w, 3):
                if colour(rows, x, y) != tuple(f["sky"]):
                    failures.append("%s: (%d, %d) is %s, not the sky" % (f["png"], x, y, colour(rows, x, y)))
                    break
    if f["check"] == "pitch":
        if top < r <= bottom:
            failures.append("%s: preset 1 should not see the horizon" % f["png"])
        turf = set(map(tuple, f["turf"]))
        marks = set(map(tuple, f["marks"]))
        W, L, Bw, Bd = f["dims"]
        # The halfway line and the boxes' front lines where the projection
        # puts them, within a pixel.
        lines = [((-W, 0), (W, 0)), ((-Bw, L - Bd), (Bw, L - Bd)), ((-Bw, Bd - L), (Bw, Bd - L))]
        for (x0, z0), (x1, z1) in lines:
            for k in range(1, 10):
                t = k / 10
                px, py, _ = project(f, 4 * (x0 + (x1 - x0) * t), 0, 4 * (z0 + (z1 - z0) * t))
                near = [colour(rows, int(round(px)) + dx, int(round(py)) + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
                if not any(c in marks for c in near):
                    failures.append("%s: no marking near (%.1f, %.1f)" % (f["png"], px, py))
        # Away from goals and stands the pitch holds turf and marking colours.
        for i in range(-9, 10):
            for j in range(-9, 10):
                px, py, _ = project(f, 4 * (W - 64) * i / 9, 0, 4 * (L - 500) * j / 9)
                x, y = int(px), int(py)
                if 0 <= x < w and top <= y < bottom:
                    c = colour(rows, x, y)
                    if c not in turf and c not in marks:
                        failures.append("%s: (%d, %d) is %s" % (f["png"], x, y, c))
for m in failures[:20]:
    print(m)
print("%d frames, %d failures" % (len(frames), len(failures)))
sys.exit(1 if failures else 0)
)PY";

// Gives a palette index as a JSON colour such as [108,159,233], the form the script compares with
// pixels. The mask keeps the low byte, so a wider value cannot read past the palette.
std::string rgbjson(uint32_t index)
{
    const uint8_t* c = PAL_matchpalette + 3 * (index & 0xFF);
    return "[" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "]";
}

// One venue kind and lighting a test, every weather in it.
class Frames : public Stadium, public ::testing::WithParamInterface<std::pair<int, int>> { };

// Renders frames, writes them as PNG files with a JSON list of cameras and expected colours, and
// lets the script judge them. The projection is thus computed a second time, independently and in
// floating point.
TEST_P(Frames, ReadBackShowSkyMarkingsAndTurf)
{
    // The import is tried first, so a missing module skips the test instead of looking like a bad
    // frame.
    if (std::system("/usr/bin/python3 -c 'import png' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-png is missing";
    const int kind = GetParam().first, lit = GetParam().second;
    std::filesystem::path dir = std::filesystem::current_path() / "viewframes";
    std::filesystem::create_directories(dir);
    std::ostringstream json;
    json << "[";
    bool first = true;
    uint64_t guard = 0;
    {
        for (int weather = 0; weather < (kind == 3 ? 1 : 4); weather++) {
                VIEWSETUP s;
                s.venuetype = kind, s.weather = weather, s.floodlit = lit, s.context = weather;
                s.score[0] = weather, s.score[1] = lit;
                VIEWHOST_start(s);
                // Reset for each weather, so the count checked at the end belongs to the last one.
                stages = 0;
                std::set<uint32_t> turf, marks;
                // The turf colours are taken from the texture in use, so the check follows the art
                // without a fixed list.
                SHAPE* t = TURF_state.drawn;
                for (int i = 0; i < 64 * 64; i++)
                    turf.insert(shapepixels(t)[i]);
                // A marking pixel may be the plain line colour or a turf colour blended with it.
                // Sixteen tables of 256 follow four leading entries, so table k = 2 for turf
                // colour 10 is read at 4 + 256 + 10 = 270.
                marks.insert(LINES_state.aalias[0]);
                for (uint32_t c : turf)
                    for (int k = 1; k <= 16; k++)
                        marks.insert(LINES_state.aalias[4 + 256 * (k - 1) + c]);
                // Turns a set of indices into a JSON array. A length above 1 means that a colour
                // already follows the bracket, so a comma is due.
                auto list = [](const std::set<uint32_t>& v) {
                    std::string out = "[";
                    for (uint32_t c : v)
                        out += (out.size() > 1 ? "," : "") + rgbjson(c);
                    return out + "]";
                };
                // Kind 1 in weather 2 under lights gives "v1w2lit"; the parts keep the frames of
                // different cases in different files.
                char stem[32];
                std::snprintf(stem, sizeof stem, "v%dw%d%s", kind, weather, lit ? "lit" : "");
                std::vector<std::pair<std::string, CAMERAREC>> views;
                CAMERAREC none = {};
                // p1 comes first on purpose: the views after it replace the drawing stages, and
                // the pitch check needs a frame drawn with the real ones.
                views.push_back({"p1", none});
                // Kind 3 gets a fixed camera in place of preset 3; it is passed as preset 0.
                if (kind == 3)
                    views.push_back({"low", {0, 64900, 0, 100, -1300, 0, 0, 0, 0, 0}});
                else
                    views.push_back({"p3", none});
                for (const auto& [name, cam] : views) {
                    int32_t preset = name == "p1" ? 1 : (name == "p3" ? 3 : 0);
                    // The whole frame for the reviewer; the sky is checked
                    // with the stages after the ground recording only.
                    VIEWFRAME f = VIEWHOST_frame(preset, &cam);
                    ASSERT_EQ(VIEWHOST_writepng(f, (dir / (std::string(stem) + "_" + name + ".png")).string()), 1);
                    // The frame is drawn again with stadium, models and nets replaced by counters,
                    // so that nothing covers the sky rows the script compares.
                    if (name != "p1") {
                        VIEW_hooks.STADIUM_draw = [](R3DMATRIX*) { stages++; };
                        VIEW_hooks.MODEL_drawall = [](R3DMATRIX*) { stages++; };
                        VIEW_hooks.STADIUM_drawnets = [](R3DMATRIX*) { stages++; };
                        f = VIEWHOST_frame(preset, &cam);
                    }
                    std::string png = (dir / (std::string(stem) + "_" + name + "_check.png")).string();
                    ASSERT_EQ(VIEWHOST_writepng(f, png), 1);
                    // One fixed case supplies the hash. In the other parameter sets guard stays 0
                    // and is not compared.
                    if (kind == 1 && weather == 0 && !lit && name == "p1")
                        guard = VIEWHOST_hash(f);
                    // Read after the frame, because a preset works out its own camera and the
                    // script must project with the values that were used.
                    const CAMERAREC& c = VIEW_framecamera;
                    // The order of dims must match what the script unpacks: half width, half
                    // length, half box width, full box depth. They are in pitch units, which the
                    // script multiplies by four.
                    json << (first ? "" : ",") << "{\"png\":\"" << png << "\",\"check\":\""
                         << (name == "p1" ? "pitch" : "sky") << "\",\"yaw\":" << c.yaw << ",\"pitch\":" << c.pitch
                         << ",\"eye\":[" << c.eyex << "," << c.eyey << "," << c.eyez << "],\"xscale\":" << xscale
                         << ",\"yscale\":" << yscale << ",\"centerx\":" << centerx << ",\"centery\":" << centery
                         << ",\"window\":[0,0,640,480],\"sky\":" << rgbjson(STADIUM_state.skycolour)
                         << ",\"turf\":" << list(turf) << ",\"marks\":" << list(marks) << ",\"dims\":["
                         << pitch.width / 2 << "," << pitch.length / 2 << "," << pitch.boxwidth / 2 << ","
                         << pitch.boxdepth << "]}";
                    first = false;
                }
                VIEWHOST_stop();
            }
    }
    json << "]";
    // The tag separates the file names, so that the parameter sets do not overwrite each other's
    // list and script.
    std::string tag = std::to_string(kind) + (lit ? "lit" : "");
    std::filesystem::path list = dir / ("frames" + tag + ".json"), script = dir / ("framecheck" + tag + ".py");
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the script starts.
    std::ofstream(list) << json.str();
    std::ofstream(script) << framecheck;
    std::string command = "/usr/bin/python3 " + script.string() + " " + list.string();
    // The script exits with 0 when it found no failure, and the command is printed so that it can
    // be run by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The indexed pixels and palette of one frame guard against changes
    // nobody looked at: a change of art or drawing updates this value.
    EXPECT_EQ(stages, 3); // the recording stages ran
    if (kind == 1 && !lit) {
        EXPECT_EQ(guard, 67677742490316492ull) << guard;
    }
}

// Kind 3 is listed without lights only; the other three kinds run both ways, which makes seven
// tests.
INSTANTIATE_TEST_SUITE_P(Venues, Frames,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1},
                                           std::pair{2, 0}, std::pair{2, 1}, std::pair{3, 0}));

} // namespace
} // namespace kova
