#include "testkit/view/viewhost.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include <zlib.h>

#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/window.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "lib/sys/testdrivec.h"
#include "lib/sys/timer.h"
#include "engine/anim.h"
#include "engine/match.h"
#include "engine/testhost.h"
#include "view/art.h"
#include "view/camera.h"
#include "view/campath.h"
#include "view/director.h"
#include "view/kit.h"
#include "view/kitlut.h"
#include "view/lines.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/pcob.h"
#include "view/playback.h"
#include "view/playerdraw.h"
#include "view/preview.h"
#include "view/replay.h"
#include "view/stadium.h"
#include "view/tube.h"
#include "view/turf.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/linmem.h"
#include "platform/shutdown.h"
#include "platform/video.h"
#include "services/fefont.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/teamdb.h"
#include "tools/disc.h"
#include "tools/formwriter.h"

namespace kova {

namespace {

VIEWSETUP hostsetup;
CAMERAREC hostcamera;
VIEWFRAME hostframe;
bool hoststarted = false;

// The session loop's words: a replay asked for, and how it ended.
int32_t hostreplayrequest = 0, hostreplayend = 0, hostreplayhotkeys = 0;
bool hostreplaying = false;
const CAMERAREC* hostpathrecord() { return &campath.current; }

// The copy of the disc that is drive C:, in the temporary directory the
// process started with (a test's own goes with the test): directories of its
// own, the files hard links to the disc's (copies on another file system; the
// DOS layer refuses symbolic links). The DOS layer writes a file under
// another name and renames it into place, so a written file replaces its
// link and changes its directory's time: a copy whose directories all keep
// their times is as made and is used again; another is made afresh. Removed
// when the process that made it ends, a signal that ends it included; the
// copies of processes that died without removing theirs (SIGKILL, a crash)
// are swept away by the next one that makes a copy.
constexpr const char* HOSTDRIVEPREFIX = "kova_drivec_";
struct HOSTDRIVE {
    std::filesystem::path root;
    std::string disc;
    std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>> dirs;
    pid_t owner = 0;
};
const std::filesystem::path hosttemp = [] {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}();
HOSTDRIVE hostdrive;

// One removal at a time: the way out and a signal's forced end may meet.
std::mutex hostdrivelock;

void hostdropdrive()
{
    std::lock_guard<std::mutex> lk(hostdrivelock);
    std::error_code ec;
    if (!hostdrive.root.empty() && getpid() == hostdrive.owner)
        std::filesystem::remove_all(hostdrive.root, ec);
    hostdrive = HOSTDRIVE{};
}

// A signal's end that cannot wait for the way out: the copy goes all the same
// (the main program may still run; only the files go, not the record).
void hostdropdriveforced()
{
    std::lock_guard<std::mutex> lk(hostdrivelock);
    std::error_code ec;
    if (!hostdrive.root.empty() && getpid() == hostdrive.owner)
        std::filesystem::remove_all(hostdrive.root, ec);
}

// A process that has ended but is not yet reaped (its parent gone, say) is
// no longer there either.
bool hostprocessgone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The copies of processes that are no longer there. A process id in use (by
// anyone: a refused probe is a process too) keeps its copy.
void hostsweepdrives()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string prefix = HOSTDRIVEPREFIX;
    for (auto it = fs::directory_iterator(hosttemp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
            name.size() > prefix.size() + 9)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        if (pid <= 0 || pid == getpid() || !hostprocessgone(pid))
            continue;
        std::error_code gone;
        fs::remove_all(it->path(), gone);
    }
}

bool hostdriveasmade(const std::string& disc)
{
    if (hostdrive.root.empty() || hostdrive.disc != disc || hostdrive.owner != getpid())
        return false;
    std::error_code ec;
    for (const auto& [dir, time] : hostdrive.dirs)
        if (std::filesystem::last_write_time(dir, ec) != time || ec)
            return false;
    return true;
}

std::string hostdrivec(const std::string& disc)
{
    namespace fs = std::filesystem;
    static const bool removedatexit = [] {
        platform_atforcedend(hostdropdriveforced);
        return std::atexit(hostdropdrive) == 0;
    }();
    (void)removedatexit;
    if (hostdriveasmade(disc))
        return hostdrive.root.string();
    hostdropdrive();
    hostsweepdrives();
    std::error_code ec;
    {
        std::lock_guard<std::mutex> lk(hostdrivelock);
        hostdrive.owner = getpid();
        hostdrive.disc = disc;
        hostdrive.root = hosttemp / (HOSTDRIVEPREFIX + std::to_string(hostdrive.owner));
    }
    const fs::path& root = hostdrive.root;
    fs::remove_all(root, ec);
    std::vector<fs::path> dirs;
    if (!TESTDRIVE_linktree(disc, root, &dirs))
        return {};
    for (const fs::path& d : dirs)
        hostdrive.dirs.emplace_back(d, fs::last_write_time(d, ec));
    return root.string();
}

int32_t hostscore(int32_t side) { return hostsetup.score[side & 1]; }
const CAMERAREC* hostcamerarecord() { return &hostcamera; }

// The frame's pixels are kept just before the flip shows them.
void hostflip()
{
    hostframe.pixels.assign(640 * 480, 0);
    for (int y = 0; y < 480; y++)
        std::memcpy(hostframe.pixels.data() + 640 * y, currentwindow.wshape + currentwindow.wrowtbl[y], 640);
    hostframe.palette.assign(PAL_matchpalette, PAL_matchpalette + 768);
    VIEW_flip();
}

// With no player to carry it, the trophy stands on the centre spot: the
// bone matrix undoes the placement in the carrier's arm.
void hosttrophy(R3DMATRIX* m)
{
    if (!STADIUM_state.trophyenabled)
        return;
    R3DMATRIX place;
    R3D_anglematrix(&place, 400, 0, 150);
    double a[3][3], r[3][3], b[3][3];
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            a[row][col] = m->rotation.m[3 * col + row] / 65536.0;
            r[row][col] = place.rotation.m[3 * col + row] / 65536.0;
        }
    // b = a x transpose(r); translation = a x (-transpose(r) x T) + t.
    const double t[3] = {90, -25, 20};
    double back[3];
    for (int i = 0; i < 3; i++) {
        back[i] = 0;
        for (int k = 0; k < 3; k++)
            back[i] -= r[k][i] * t[k];
    }
    R3DMATRIX bone;
    for (int row = 0; row < 3; row++) {
        double s = 0;
        for (int col = 0; col < 3; col++) {
            b[row][col] = 0;
            for (int k = 0; k < 3; k++)
                b[row][col] += a[row][k] * r[col][k];
            bone.rotation.m[3 * col + row] = int32_t(std::lround(b[row][col] * 65536));
            s += a[row][col] * back[col];
        }
        bone.translation[row] = int32_t(std::lround(s)) + m->translation[row];
    }
    R3D_beginlist();
    STADIUM_drawtrophy(&bone);
    R3D_drawlist();
}

// The replay's frame stands in: the engine's live positions, headings and
// ball as the replay would unpack them (world = 4 engine units, players
// raised by 24).
void hostunpack()
{
    MODELSTATE& m = MODEL_state;
    for (int32_t t = 0; t < 2; t++)
        for (int32_t i = 0; i < m.teamcount[t] && i < 11; i++) {
            const MATCHPLAYER* p = matchteams[t].players[i];
            if (!p)
                continue;
            const SIMPOINT& at = p->mover.pos;
            m.world[11 * t + i] = {at.x * 4, at.y * 4 + 24, at.z * 4};
            MODEL_render[11 * t + i].heading = p->mover.heading;
        }
    const SIMPOINT& r = referee.mover.pos;
    m.world[MODEL_REFEREE] = {r.x * 4, r.y * 4 + 24, r.z * 4};
    MODEL_render[MODEL_REFEREE].heading = referee.mover.heading;
    MODEL_frame.ball[0] = ballstate.pos.x * 4;
    MODEL_frame.ball[1] = ballstate.pos.y * 4;
    MODEL_frame.ball[2] = ballstate.pos.z * 4;
    MODEL_frame.ballframe = ballstate.ballframe;
}

int32_t hostoption(int32_t n) { return n == 20 ? 1 : OPTIONS_get(n); }
MATCHPLAYER* hostnopad(int32_t) { return nullptr; }

// The line-ups the models follow: the engine's when a match has set them
// up, else each side's first eleven standing in squad order.
void hostplayers()
{
    for (int t = 0; t < 2; t++) {
        if (matchteams[t].count > 0 && matchteams[t].players[0])
            continue;
        matchteams[t].count = 11;
        for (int i = 0; i < 11; i++) {
            MATCHPLAYER& p = matchplayers[11 * t + i];
            p = {};
            p.index = i;
            p.slot = i;
            p.team = &matchteams[t];
            p.dbplayer = matchsetup.side[t].squad[i];
            matchteams[t].players[i] = &p;
        }
    }
    MODEL_init(matchteams[0].count, matchteams[1].count);
}

} // namespace

int32_t VIEWHOST_venuerow(const VIEWSETUP& s)
{
    static const int32_t base[4] = {4, 0, 8, 12};
    return base[s.venuetype & 3] + (s.context & 3);
}

int VIEWHOST_machine(const std::string& disc)
{
    memmanreset();
    // The motion file's block and the row table went with the old machine's
    // memory: a row table kept would be written over the new record pool.
    TESTHOST::motion = nullptr;
    windowreset();
    platform_setmemory(48u << 20, 600u << 10);
    initmemman(400);
    initgraphics(640, 480, 8);
    inittextman();
    initdivtable(); // the linear mappers of the high-detail limbs
    return VIEWHOST_disc(disc);
}

int VIEWHOST_disc(const std::string& disc)
{
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    dos_reset();
    if (disc.empty())
        return 0;
    const std::string drive = hostdrivec(disc);
    if (drive.empty())
        return 0;
    dos_mapdrive(2, drive.c_str());
    loadfilecallback = PATHS_loadcallback;
    return PATHS_init() == 1 ? 1 : 0;
}

void VIEWHOST_start(const VIEWSETUP& s)
{
    hostsetup = s;
    int32_t indoor = s.venuetype == 3 ? 1 : 0;
    ART_reset();
    PCOB_clearregistrations();
    STADIUM_reset();
    VIEW_reset();
    R3D_free();
    MODEL_reset();
    KIT_reset();
    MODEL_resetdraw();
    MODEL_resetpreview();
    MATCH_setpitch(s.venuetype);
    int32_t turf = s.turf >= 0 ? s.turf : (indoor ? 12 + (s.context & 1) : 3 * (s.weather & 3) + s.context % 3);
    TURF_select(turf);
    STADIUM_open(VIEWHOST_venuerow(s));
    if (s.trophy)
        STADIUM_opentrophy();
    MATCHSETUP_allocstrings();
    // Each match begins its set-up as the game's team selection does: the
    // last match's record cleared and this one's type named before the
    // options are applied (a practice takes its own rules from them).
    OPTIONS_beginmatch(s.gametype);
    MATCHSETUP_setupteams(s.league[0], s.team[0], s.league[1], s.team[1], indoor);
    if (s.players) {
        // The engine plays the match headless, as the match loop would.
        TESTHOST::loadformations(FORMWRITER_archive());
        TESTMATCHCONFIG c;
        c.seed = s.seed;
        c.venue = s.venuetype;
        c.weather = s.weather;
        c.onpitch[0] = c.onpitch[1] = indoor ? 6 : 11;
        c.gametype = s.gametype, c.levelrule = s.levelrule, c.halfminutes = s.halfminutes;
        c.humans = s.humans;
        matchsetup.gametype = s.gametype, matchsetup.levelrule = s.levelrule;
        matchsetup.halflength = s.halfminutes;
        // Eleven-a-side shapes outdoors (the engine cuts a side to six for
        // a six-a-side formation).
        for (int t = 0; t < 2; t++) {
            MATCHSIDE& side = matchsetup.side[t];
            side.onpitch = c.onpitch[t], side.nostanding = -1;
            side.formation = indoor ? 6 : c.formation[t];
        }
        TEAMSEL_indoor = indoor;
        TESTHOST::startmatch(c);
        if (!s.deferkickoff)
            MATCH_startperiod(0, &TESTHOST::periods[0]);
        MODEL_setart(0);
        KIT_setteams();
    }
    ART_loadall();
    STADIUM_scorehook = hostscore;
    // Entries the reduction does not fill keep what an earlier match left;
    // each set-up starts as the program's first match does.
    std::memset(PAL_matchpalette, 0, sizeof PAL_matchpalette);
    R3D_alloc(700, 200, 100);
    HIST_init();
    if (s.players)
        MODEL_loadjerseypalettes();
    LINES_init();
    TURF_setcorners();
    LINES_addcolours();
    STADIUM_load(s.weather, s.floodlit);
    if (s.players) {
        MODEL_installdraw();
        hostplayers();
    }
    STADIUM_loadtrophy();
    if (VIEWHOST_histogramhook && HIST_current())
        VIEWHOST_histogramhook(*HIST_current());
    PAL_build();
    PAL_installhooks();
    FEFONT_init_ctables();
    LINES_buildblend();
    if (s.players) {
        MODEL_buildnumbers();
        MODEL_syncteams(1);
    }
    TURF_remap();
    STADIUM_loadnets();
    STADIUM_remaptrophy();
    VIEW_hooks.camera = hostcamerarecord;
    VIEW_hooks.flip = hostflip;
    VIEW_hooks.MODEL_drawall = hosttrophy;
    if (s.players) {
        MODEL_installdraw();
        MODEL_drawhooks.REPLAY_unpackframe = hostunpack;
        MODEL_drawhooks.option = hostoption;
        MODEL_drawhooks.padplayer = hostnopad;
    }
    if (s.players && s.bound) {
        OPTIONS_setraw(8, 1); // replays on
        MATCH_seteventhooks(DIRECTOR_raise, DIRECTOR_tick);
        MATCH_setballhook([](int32_t) { return CAMERA_getheading(); });
        DIRECTOR_resethooks();
        hostreplayrequest = hostreplayend = hostreplayhotkeys = 0;
        hostreplaying = false;
        DIRECTOR_hooks.replayrequest = &hostreplayrequest;
        DIRECTOR_hooks.replayend = &hostreplayend;
        DIRECTOR_hooks.hotkeyslocked = &hostreplayhotkeys;
        REPLAY_init();
        REPLAY_reset();
        DIRECTOR_resethighlight();
        CAMERA_init(0, s.venuetype);
        CAMERA_request(15, 0, 0);
        CAMERA_releaseintro();
        VIEW_hooks.camera = hostpathrecord;
        MODEL_drawhooks.REPLAY_unpackframe = REPLAY_unpackframe;
        REPLAY_record(); // the first frame, for the drawing to unpack
        // The director's syncs wait on the clock (even without a link), as
        // in the session: the timer runs.
        inittimer(1000);
        platform_startinterrupts();
    }
    VIEW_setwindow(640, 480);
    hoststarted = true;
}

void VIEWHOST_step(int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        MATCH_tick(2 << 16);
}

int32_t VIEWHOST_stepuntil(int32_t phase, int32_t restart, int32_t limit)
{
    for (int32_t i = 0; i < limit; i++) {
        if ((phase < 0 || matchstate.phase == phase) && (restart < 0 || matchstate.restart == restart))
            return 1;
        MATCH_tick(2 << 16);
    }
    return 0;
}

void VIEWHOST_boundstep()
{
    if (hostreplayrequest && !hostreplaying) {
        REPLAY_startplay(DIRECTOR_replayblock(), -1); // the goal's saved copy, as the session plays it
        REPLAY_stepback(250);
        hostreplaying = true;
        hostreplayend = 0;
    }
    if (hostreplaying) {
        hostreplayend = REPLAY_stepforward(1);
        DIRECTOR_runreplay();
        if (!hostreplayrequest) {
            REPLAY_stopplay(-1);
            hostreplaying = false;
        }
        return;
    }
    MATCH_tick(2 << 16);
    REPLAY_record();
    DIRECTOR_tickhighlight();
}

VIEWFRAME VIEWHOST_boundframe(int32_t elapsed)
{
    REPLAY_updatefocus();
    CAMERA_update(elapsed);
    VIEW_setcamerapreset(0);
    VIEW_drawframe();
    return hostframe;
}

int32_t VIEWHOST_replaying() { return hostreplaying ? 1 : 0; }

CAMERAREC VIEWHOST_followball()
{
    const SIMPOINT& b = ballstate.pos;
    return CAMERAREC{49152, 63300, b.x - 1500, 560, b.z, 0, 0, 0, 0, 0};
}

CAMERAREC VIEWHOST_behind(int32_t record, int32_t distance)
{
    const MATCHPLAYER* p = MODEL_render[record].player;
    SIMPOINT at = p ? p->mover.pos : SIMPOINT{0, 0, 0};
    int32_t h = p ? p->mover.heading : 0;
    // Heading 0 faces +z, 256 +x (1,024 steps): stand behind him, look along it.
    double a = h * 3.14159265358979 / 512;
    int32_t x = at.x - int32_t(std::lround(std::sin(a) * distance));
    int32_t z = at.z - int32_t(std::lround(std::cos(a) * distance));
    int32_t yaw = int32_t(std::lround(-h * 64.0)) & 0xFFFF;
    return CAMERAREC{yaw, 64600, x, 60, z, 0, 0, 0, 0, 0};
}

void VIEWHOST_stop()
{
    if (!hoststarted)
        return;
    if (hostsetup.players && hostsetup.bound) {
        platform_stopinterrupts();
        restoretimer();
        REPLAY_stopplay(-1);
        REPLAY_free();
        MATCH_resethooks();
        DIRECTOR_resethooks();
    }
    if (hostsetup.players) {
        MODEL_free();
        // The match's motion file goes with it: the engine lets go of it
        // first, and the next match copies it into a block of its own (the
        // memory it lies in may not outlive this test).
        ANIM_free();
        if (TESTHOST::motion) {
            purgememadr(TESTHOST::motion);
            TESTHOST::motion = nullptr;
        }
    }
    STADIUM_free();
    STADIUM_freetrophy();
    LINES_free();
    R3D_free();
    ART_freeall();
    MATCHSETUP_freestrings();
    PCOB_clearregistrations();
    hoststarted = false;
}

VIEWFRAME VIEWHOST_frame(int32_t preset, const CAMERAREC* camera)
{
    if (camera)
        hostcamera = *camera;
    VIEW_setcamerapreset(preset);
    VIEW_drawframe();
    return hostframe;
}

int VIEWHOST_writepng(const VIEWFRAME& f, const std::string& path)
{
    // An indexed PNG: the frame's own pixels and palette, rows unfiltered.
    if (f.pixels.size() != 640 * 480 || f.palette.size() != 768) {
        std::fprintf(stderr, "%s: no whole frame to write\n", path.c_str());
        return 0;
    }
    BYTES out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&out](const char* type, const BYTES& data) {
        BYTES body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        uint32_t n = uint32_t(data.size()), crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        for (int k = 3; k >= 0; k--)
            out.push_back(uint8_t(n >> (8 * k)));
        out.insert(out.end(), body.begin(), body.end());
        for (int k = 3; k >= 0; k--)
            out.push_back(uint8_t(crc >> (8 * k)));
    };
    chunk("IHDR", {0, 0, 2, 128, 0, 0, 1, 224, 8, 3, 0, 0, 0}); // 640 x 480, 8-bit indexed
    chunk("PLTE", BYTES(f.palette.begin(), f.palette.end()));
    BYTES raw;
    raw.reserve(641 * 480);
    for (int y = 0; y < 480; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), f.pixels.begin() + 640 * y, f.pixels.begin() + 640 * (y + 1));
    }
    uLongf size = compressBound(uLong(raw.size()));
    BYTES packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return 0;
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    try {
        DISC_writefile(path, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what()); // the test's failure says why
        return 0;
    }
    return 1;
}

uint64_t VIEWHOST_hash(const VIEWFRAME& f)
{
    uint64_t h = 14695981039346656037ull;
    for (const auto* v : {&f.pixels, &f.palette})
        for (uint8_t b : *v)
            h = (h ^ b) * 1099511628211ull;
    return h;
}

std::vector<std::pair<std::string, CAMERAREC>> VIEWHOST_eyes(const VIEWSETUP& s)
{
    int32_t indoor = s.venuetype == 3;
    int32_t l = STADIUM_venues[VIEWHOST_venuerow(s)].length / 2;
    // yaw, pitch (65,536 to the turn; 0 looks along +z, 49,152 along +x,
    // a pitch below 65,536 looks down), eye x, y, z in pitch units.
    auto eye = [](int32_t yaw, int32_t pitch, int32_t x, int32_t y, int32_t z) {
        return CAMERAREC{yaw, pitch, x, y, z, 0, 0, 0, 0, 0};
    };
    if (indoor)
        return {
            {"low", eye(49152, 64400, -1000, 160, 0)},       {"goal", eye(0, 64000, 0, 200, -1300)},
            {"corner", eye(57344, 63200, -800, 420, -1300)}, {"trophy", eye(0, 64900, 0, 60, -260)},
            {"board", eye(0, 1200, 0, 420, l - 1600)},
        };
    return {
        {"broadcast", eye(49152, 63000, -2600, 900, 0)}, {"low", eye(49152, 64700, -2200, 180, 600)},
        {"goal", eye(0, 63800, 0, 420, -3200)},          {"corner", eye(57344, 62900, -2200, 900, -3000)},
        {"trophy", eye(0, 64900, 0, 60, -260)},          {"board", eye(0, 1200, 0, 420, l - 2400)},
    };
}

} // namespace kova
