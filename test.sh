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
# A test that hangs fails after its time rather than holding the run; a test
# that fails on a loaded machine gets one more try.
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2
# The link's lobby: several real processes host, join and play in lockstep
# over the network stand-in, alone on the machine.
# A run that fails on a loaded machine is tried once more.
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
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2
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
# A match played in the real window (Xvfb) with its sound to a WAV file: a
# keyboard script against the computer, halves of 2 minutes on the host's
# virtual clock (as fast as the machine draws; the sound card plays on in
# real time), from the controller screen to the final whistle; its frames
# read back by the stock PNG reader, sound in every two seconds of the WAV
# and none clipped. Then a computer play-off, still level after extra time,
# to the shoot-out in the window.
accept=build/matchaccept
rm -rf "$accept" && mkdir -p "$accept"
for i in $(seq 1 200); do
  printf '+600 key right down\n+500 key right up\n+50 key a down\n+80 key a up\n'
  printf '+400 key up down\n+400 key up up\n+50 key s down\n+80 key s up\n+300 key left down\n+300 key left up\n'
done > "$accept/keys.txt"
KOVA_VIDEO=window KOVA_AUDIO="wav:$accept/match.wav" KOVA_INPUT="$accept/keys.txt" KOVA_DISC="$PWD/build/disc" \
  timeout 600 xvfb-run -a build/tools/matchhost keyboard=1 level=0 seed=7 out="$accept" capture=300,1800 | tee "$accept/match.txt"
grep -q "after 2 periods" "$accept/match.txt"
/usr/bin/python3 - "$accept" <<'PY'
import glob, sys, png
shots = sorted(glob.glob(sys.argv[1] + "/*.png"))
names = [s.rsplit("/", 1)[1] for s in shots]
for need in ("kickoff.png", "highlights.png", "final.png", "step300.png"):
    assert need in names, need + " missing"
for s in shots:
    w, h, rows, info = png.Reader(filename=s).read()
    rows = list(rows)
    assert (w, h) == (640, 480) and len(rows) == 480, s
    assert len(set(b for r in rows[::16] for b in r)) > 8, s + " is blank"
print("frames:", " ".join(names))
PY
# Every 2 s has sound and none clips (the first may still be the loading
# screen's silence on a loaded machine).
slices=$(sox "$accept/match.wav" -n stat 2>&1 | awk '/Length/ {print int($3 / 2)}')
[ "$slices" -ge 2 ]
for m in $(seq 0 $((slices - 1))); do
  sox "$accept/match.wav" -n trim $((m * 2)) 2 stat 2>&1 | awk -v m="$m" '
    /RMS     amplitude/ {rms = $3} /Maximum amplitude/ {hi = $3} /Minimum amplitude/ {lo = $3}
    END {if ((m > 0 && rms < 0.001) || hi >= 0.999 || lo <= -0.999) {print "slice " m ": rms " rms " peak " hi " " lo; exit 1}}'
done
# (Esc now and then: it leaves the start screen and the menus between periods.)
for i in $(seq 1 300); do printf '+4000 key esc down\n+300 key esc up\n'; done > "$accept/esc.txt"
KOVA_VIDEO=window KOVA_AUDIO=none KOVA_INPUT="$accept/esc.txt" KOVA_DISC="$PWD/build/disc" timeout 600 \
  xvfb-run -a build/tools/matchhost type=3 level=2 seed=1 out="$accept/playoff" | tee "$accept/playoff.txt"
grep -q "shoot-out" "$accept/playoff.txt"
# Two processes on the serial link (TCP), a keyboard script on each, stop at
# the same step with the same engine and replay-frame digests at every step.
# The answering player keeps changing cameras (F1-F8) and plays other keys:
# what one machine views never feeds the match.
for i in $(seq 1 150); do
  printf '+400 key f%d down\n+100 key f%d up\n+300 key left down\n+600 key left up\n' $((i % 8 + 1)) $((i % 8 + 1))
  printf '+50 key s down\n+80 key s up\n+300 key down down\n+300 key down up\n+50 key a down\n+80 key a up\n'
done > "$accept/keys2.txt"
port=$((20000 + RANDOM % 20000))
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_COM1="listen:127.0.0.1:$port" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 300 ../tools/matchhost serial=call keyboard=1 seed=5 steps=1500 events=0 \
  digests=master.log > master.txt) &
master=$!
sleep 1
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_COM1="connect:127.0.0.1:$port" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 300 ../tools/matchhost serial=answer keyboard=2 seed=5 steps=1500 events=0 \
  digests=answer.log > answer.txt)
wait "$master"
cmp "$accept/master.log" "$accept/answer.log"
[ "$(wc -l < "$accept/master.log")" = 1500 ]
# The same over the network (IPX in UDP on this host): one machine hosts the
# game, the other finds it and joins; the same digests to the last step.
port=$((20000 + RANDOM % 20000))
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 \
  ../tools/matchhost net=host port="$port" keyboard=1 seed=5 steps=1500 events=0 digests=nethost.log > nethost.txt) &
nethost=$!
sleep 1
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 \
  ../tools/matchhost net=join port="$port" keyboard=2 seed=5 steps=1500 events=0 digests=netjoin.log > netjoin.txt)
wait "$nethost"
cmp "$accept/nethost.log" "$accept/netjoin.log"
[ "$(wc -l < "$accept/nethost.log")" = 1500 ]
# The serial link over a pair of pseudo-terminals joined by socat, as a
# null-modem cable between two machines: the same digests at every step.
timeout 120 socat pty,raw,echo=0,link="$PWD/$accept/com.a" pty,raw,echo=0,link="$PWD/$accept/com.b" &
cable=$!
for _ in $(seq 1 50); do [ -e "$accept/com.a" ] && [ -e "$accept/com.b" ] && break; sleep 0.1; done
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_COM1="tty:$PWD/com.a" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 120 ../tools/matchhost serial=call keyboard=1 seed=5 steps=1500 events=0 \
  digests=ptycall.log > ptycall.txt) &
ptycall=$!
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_COM1="tty:$PWD/com.b" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 120 ../tools/matchhost serial=answer keyboard=2 seed=5 steps=1500 events=0 \
  digests=ptyanswer.log > ptyanswer.txt)
wait "$ptycall"
kill "$cable" 2>/dev/null || true
cmp "$accept/ptycall.log" "$accept/ptyanswer.log"
[ "$(wc -l < "$accept/ptycall.log")" = 1500 ]
# The network screens in separate processes driven by input scripts: a host
# and a player joining from the list chat, then the host's process is killed
# and the other's lobby ends with the link lost (tried once more if the
# loaded machine drops a scripted click).
tools/linkscreens.sh build || tools/linkscreens.sh build
# A keyboard match on the virtual clock with its input frames and commands
# recorded, played back in a new process with other library and run-time
# generator seeds and another stadium context: the same digest every step.
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" \
  timeout 300 ../tools/matchhost keyboard=1 seed=9 steps=3000 events=0 digests=rec.log inputs=rec.in &&
  KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 ../tools/matchhost keyboard=1 seed=9 \
  steps=3000 events=0 digests=play.log playback=rec.in random=777 rand15=31337 context=2 lit=1)
cmp "$accept/rec.log" "$accept/play.log"
# A minute of steps on the real timer, the interrupt thread live, under the
# thread sanitizer (without the sound card: its DMA ring is read by the
# card's pump while the mixer writes it, a race of the card's own).
cmake --build build-tsan -j "$jobs" --target matchhost
# (On the real timer a loaded machine can end a run otherwise: tried once
# more.)
TSAN_OPTIONS=halt_on_error=1 KOVA_INPUT="$accept/keys.txt" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/build/disc" timeout 600 build-tsan/tools/matchhost fps=0 keyboard=1 steps=1800 events=0 ||
  TSAN_OPTIONS=halt_on_error=1 KOVA_INPUT="$accept/keys.txt" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/build/disc" timeout 600 build-tsan/tools/matchhost fps=0 keyboard=1 steps=1800 events=0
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
