#!/usr/bin/env bash
# Build and run every test: the plain build, the address, leak and
# undefined-behaviour sanitizer build, the thread sanitizer over the
# interrupt machinery, and a short fuzz run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)
# Rebuilds of unchanged sources come from the compiler cache.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The link's lobby: several real processes host, join and play in lockstep
# over the network stand-in, alone on the machine.
# A run that stalls (seen once, right after the test run, not reproduced) is
# tried once more.
KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 180 build/link_lobby_test --gtest_filter='LobbyNet.*' --gtest_brief=1 ||
  KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 300 build/link_lobby_test --gtest_filter='LobbyNet.*' --gtest_brief=1
KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 180 build/frontend_felink_test --gtest_filter='FeLinkNet.*' --gtest_brief=1 ||
  KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 300 build/frontend_felink_test --gtest_filter='FeLinkNet.*' --gtest_brief=1
# The installer end to end, scripted in real time: a German installation of
# every group and an English README and sound test (tried once more if the
# loaded machine drops a scripted key).
(cd build && KOVA_INSTALLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 ./installer_install_test --gtest_filter='InstallProgram.*' --gtest_brief=1) ||
  (cd build && KOVA_INSTALLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 ./installer_install_test --gtest_filter='InstallProgram.*' --gtest_brief=1)
# The game end to end in the window (xvfb) with the card's sound in a WAV:
# legal screen, logo movies, opening, main menu, options in German with the
# music at 50, quit; again: the options kept, an idle demo match, Escape,
# quit (tried once more if the loaded machine drops a scripted event).
(cd build && KOVA_SHELLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 xvfb-run -a ./frontend_shell_test --gtest_filter='ShellEndToEnd.*' --gtest_brief=1) ||
  (cd build && KOVA_SHELLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 xvfb-run -a ./frontend_shell_test --gtest_filter='ShellEndToEnd.*' --gtest_brief=1)
# One brief run of every benchmark, so none breaks unseen (the figures of so
# short a run mean nothing).
build/bench/kova_bench --benchmark_min_time=0.001 >/dev/null
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF -DKOVA_WERROR=ON
cmake --build build-asan -j "$jobs"
# Leaks are checked (the window tests' child lets through only the display
# libraries' own start-up allocations: scripts/lsan.supp).
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"
# The thread sanitizer (clang) over the interrupt machinery and the timer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_TSAN=ON -DKOVA_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-tsan -j "$jobs" --target platform_cpu_test lib_timer_test
for t in platform_cpu_test lib_timer_test; do
  TSAN_OPTIONS=halt_on_error=1 KOVA_DISC="$PWD/build/disc" build-tsan/$t --gtest_brief=1
done
# Fuzz targets: a short run of each under the address sanitizer (clang),
# starting from the seed corpus the data builder's writers make.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs"
rm -rf build-fuzz/seeds
build-fuzz/tools/fuzzseeds build-fuzz/seeds
for f in $(find build-fuzz -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort); do
  name=$(basename "$f")
  corpus=$(mktemp -d)
  for seeds in build-fuzz/seeds/*; do
    case "$name" in *_"$(basename "$seeds")") cp "$seeds"/* "$corpus"/ ;; esac
  done
  if [ -z "$(ls -A "$corpus")" ]; then
    echo "no seed corpus for $name" >&2
    exit 1
  fi
  # A fixed seed and number of runs: the same inputs on every CI run, so a
  # submission fails for a fault it brought, not for one a longer search found.
  echo "fuzzing $name for ${KOVA_FUZZ_RUNS:-20000} runs from $(ls "$corpus" | wc -l) seeds"
  "$f" -seed=1 -runs="${KOVA_FUZZ_RUNS:-20000}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
# Whole matches from kick-off to the final whistle, headless, over varied
# set-ups: 128 seeds, the first 8 with 45-minute halves (two processes at
# once, the same matches as one run of --seeds 128 --long 8). A match that
# hangs or breaks an invariant fails; what never happened is reported only.
# The per-step digests must agree between processes, between the plain and
# the sanitizer build, and with the camera heading, the speech answers and
# the library generator changed (nothing random outside the match generator
# feeds play).
sweep=0
timeout 300 build/matchsweep --quiet --gate --first 0 --seeds 8 --long 8 > build/matchsweep-long.log 2>&1 &
longsweep=$!
timeout 300 build/matchsweep --quiet --gate --first 8 --seeds 120 --long 0 || sweep=1
wait "$longsweep" || sweep=1
cat build/matchsweep-long.log
timeout 300 build/matchsweep --quiet --seeds 14 --long 0 --digestsonly --digests build/matchsweep.txt || sweep=1
timeout 900 build-asan/matchsweep --quiet --seeds 14 --long 0 --digestsonly --digests build-asan/matchsweep.txt || sweep=1
cmp build/matchsweep.txt build-asan/matchsweep.txt || sweep=1
timeout 300 build/matchsweep --quiet --seeds 14 --long 0 --playonly --digestsonly --digests build/matchsweep-play.txt || sweep=1
timeout 300 build/matchsweep --quiet --seeds 14 --long 0 --vary --digestsonly --digests build/matchsweep-vary.txt || sweep=1
cmp build/matchsweep-play.txt build/matchsweep-vary.txt || sweep=1
# The same as broadcast: the camera, the director and the action replays
# bound, every step recorded. Replayed frames must equal the live ones, no
# presentation handler may run on after the final whistle, and the engine's
# digests must not change with the camera mode or the library generator.
KOVA_DISC="$PWD/build/disc" timeout 600 build/tools/broadcastsweep --quiet --gate --vary --seeds 48 || sweep=1
# Frames of eight of them as a viewer sees them (first corner, first goal,
# its replay, the final whistle), read back by the stock PNG reader.
rm -rf build/broadcast-frames
KOVA_DISC="$PWD/build/disc" timeout 300 build/tools/broadcastsweep --quiet --gate --seeds 8 --frames build/broadcast-frames || sweep=1
/usr/bin/python3 - build/broadcast-frames <<'PY' || sweep=1
import glob, sys
from PIL import Image
names = sorted(glob.glob(sys.argv[1] + "/*.png"))
for kind in ("_corner", "_goal", "_replay", "_final"):
    assert any(kind in n for n in names), "no frame of kind " + kind
for n in names:
    im = Image.open(n)
    im.load()
    assert im.size == (640, 480), n
    assert len(set(im.convert("RGB").getdata())) > 16, n + " looks empty"
print(len(names), "broadcast frames read back")
PY
[ "$sweep" = 0 ]
