// The installer's copy of the synthetic disc, every group, with the screen's
// progress bar and its files flushed before it ends, against "cp -r" of the
// same directories in the same run, the two taken in turn: into tmpfs
// (goal: at least cp's speed, the counter speed_vs_cp), and into a directory
// on the build's own file system against "cp -r" followed by "sync" (goal:
// within 1.5 times its time, speed_vs_cpsync at least 0.67). Five
// repetitions, their median and spread; run on one pinned core:
//   taskset -c 6 kova_bench --benchmark_filter=BM_installcopy
// (the flush of a shared disk waits for other programs' writes too: the
// spread on a busy machine is wide, the median the figure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/benchmachine.h"
#include "install/install.h"
#include "install/instcopy.h"
#include "install/instcopyscreen.h"
#include "install/instdest.h"
#include "install/instscreen.h"
#include "lib/gfx/display.h"
#include "lib/sys/file.h"
#include "platform/cdrom.h"
#include "platform/dosfile.h"
#include "services/fefont.h"

namespace kova {

namespace {

namespace fs = std::filesystem;

fs::path benchdosentry(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string a = e.path().filename().string();
        if (std::equal(a.begin(), a.end(), name.begin(), name.end(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return e.path();
    }
    return {};
}

int benchnoesc() { return 0; }

void installcopy(benchmark::State& state, const fs::path& base, bool sync)
{
    benchmachine();
    fs::path disc = cdrom_directory();
    fs::path tmp = base /
        ("kova_installbench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    if (disc.empty() || !fs::exists(disc / "iart")) {
        state.SkipWithError("no synthetic disc");
        return;
    }
    fs::create_directories(tmp / "c");
    dos_reset();
    dos_mapdrive(2, (tmp / "c").c_str());
    dos_setdrive(cdrom_drive());
    dos_chdir("\\");
    initgraphics(640, 480, 8);
    smallfnt = loadfileadr("iart\\slick14.ffn", 0x20);
    FEFONT_init_font_tables();
    instkit.initart();
    std::snprintf(cdpath, sizeof cdpath, "%c:", 'A' + cdrom_drive());
    std::snprintf(destpath, sizeof destpath, "C:\\KOVA97");
    todrive = 2;
    fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 1;
    TotalKB = INSTCOPY_total();
    INSTCOPY_drawhook = INSTCOPYSCREEN_bar;
    INSTCOPY_eschook = benchnoesc;
    // The same directories by the host's own copy.
    std::string cp = "cp -r";
    for (const char* d : {"feart", "fedata", "gameart", "modem"})
        cp += " '" + benchdosentry(disc, d).string() + "'";
    fs::path audio = benchdosentry(disc, "audio");
    for (const char* d : {"phrs", "ptch", "chnt", "sfxs", "crwd"})
        cp += " '" + benchdosentry(audio, d).string() + "'";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        fs::remove_all(tmp / "c" / "KOVA97");
        fs::remove_all(tmp / "cp");
        fs::create_directories(tmp / "cp");
        auto t0 = std::chrono::steady_clock::now();
        dos_mkdir(destpath);
        int r = INSTCOPY_groups();
        auto t1 = std::chrono::steady_clock::now();
        int c = std::system((cp + " '" + (tmp / "cp").string() + "'" + (sync ? " && sync" : "")).c_str());
        auto t2 = std::chrono::steady_clock::now();
        if (r || c) {
            state.SkipWithError("copy failed");
            break;
        }
        std::chrono::duration<double> a = t1 - t0, b = t2 - t1;
        ours += a.count();
        theirs += b.count();
        state.SetIterationTime(a.count());
    }
    INSTCOPY_drawhook = nullptr;
    if (ours > 0)
        state.counters[sync ? "speed_vs_cpsync" : "speed_vs_cp"] = theirs / ours;
    fs::remove_all(tmp);
    dos_reset();
}

void BM_installcopy(benchmark::State& state)
{
    installcopy(state, fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path(), false);
}
BENCHMARK(BM_installcopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Apply(benchspread);

// Beside the benchmark program: on the build's file system.
void BM_installcopy_disk(benchmark::State& state)
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    installcopy(state, ec ? fs::current_path() : self.parent_path(), true);
}
BENCHMARK(BM_installcopy_disk)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Apply(benchspread);

} // namespace

} // namespace kova
