#!/usr/bin/env bash
# Build and run every test: the plain build, the address, leak and
# undefined-behaviour sanitizer build, the thread sanitizer over the
# interrupt machinery, and a short fuzz run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)
# A machine of fewer than four processors runs the sanitizer build's test
# programs on half of their cases (every other one, a different half each
# day) and its shipped-program runs on the friendly and the random player
# only (one seed of the two, by the day), so that the whole run keeps within
# the hour there too.
small=0
[ "$jobs" -ge 4 ] || small=1
# Each step prints the time taken so far, so a slow one shows in the log.
stamp() {
  # The processor time of every process the run has waited for, so that
  # what a step costs a machine with fewer processors shows as well.
  local cpu
  cpu=$(awk '{printf "%d", ($16 + $17) / 100}' "/proc/$$/stat")
  echo "== $(date -u +%H:%M:%S) ($((SECONDS / 60)) min $((SECONDS % 60)) s, processor $((cpu / 60)) min $((cpu % 60)) s) $*"
}
# Rebuilds of unchanged sources come from the compiler cache, wherever the
# checkout lies (paths inside it are hashed relative to it).
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_WERROR=ON
stamp "plain build and tests"
cmake --build build -j "$jobs"
# What runs in the background is stopped when the script ends.
background=()
trap 'for p in "${background[@]}"; do kill -- "$p" 2>/dev/null || true; kill -CONT -- "$p" 2>/dev/null || true; done' EXIT
# The checked builds (the address and undefined-behaviour sanitizers', the
# thread sanitizer's and the fuzz targets') compile in the background at the
# lowest priority, in a process group of their own, while the steps that need
# only the plain build run: those take the machine first, and most of them
# wait on the clock. Their tests run at the end.
checkedbuilds() {
  set -euo pipefail
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON -DKOVA_BENCH=OFF -DKOVA_WERROR=ON
  cmake --build build-asan -j "$jobs"
  touch build-asan/.checked
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_TSAN=ON -DKOVA_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-tsan -j "$jobs" --target platform_cpu_test lib_timer_test alib_cmn_sndcard_test matchhost
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVA_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs"
}
# checkedwait [FILE]: waits until the checked builds have made FILE, or with
# no FILE until they end; if they fail, shows their log and fails.
checkedwait() {
  if [ $# = 1 ]; then
    while [ ! -e "$1" ] && kill -0 "$checked" 2>/dev/null; do sleep 2; done
    if [ -e "$1" ]; then return 0; fi
  fi
  if ! wait "$checked"; then
    cat build/checkedbuilds.log
    echo "the checked builds failed" >&2
    return 1
  fi
}
export -f checkedbuilds
export jobs
rm -f build-asan/.checked
setsid nice -n 19 bash -c checkedbuilds > build/checkedbuilds.log 2>&1 &
checked=$!
background+=("-$checked")
# A match played in the real window (Xvfb) with its sound to a WAV file: a
# keyboard script against the computer, halves of 2 minutes on the real
# 100 Hz timer as a person plays it (about 8 minutes), from the controller
# screen to the final whistle. It runs beside the steps that follow (the
# window shows at most 70 pictures a second, so it takes little of the
# machine) and is checked after the benchmarks.
accept=build/matchaccept
rm -rf "$accept" && mkdir -p "$accept"
for i in $(seq 1 200); do
  printf '+600 key right down\n+500 key right up\n+50 key a down\n+80 key a up\n'
  printf '+400 key up down\n+400 key up up\n+50 key s down\n+80 key s up\n+300 key left down\n+300 key left up\n'
done > "$accept/keys.txt"
KOVA_VIDEO=window KOVA_AUDIO="wav:$accept/match.wav" KOVA_INPUT="$accept/keys.txt" KOVA_DISC="$PWD/build/disc" \
  timeout 900 xvfb-run -a -n 171 build/hosts/matchhost fps=0 keyboard=1 level=0 seed=7 out="$accept" \
  capture=300,1800 > "$accept/match.txt" 2>&1 &
windowmatch=$!
background+=("$windowmatch")
# A test that hangs fails after its time rather than holding the run. A test
# that fails is a fault to find, in the test or the code: none is tried again.
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
stamp "test programs whole and shuffled"
# Every test program again as one process, its tests in an order shuffled by
# a fixed seed the log shows (KOVA_TESTSEED gives another): each test must
# pass after whatever ran before it in the same process. The run of one
# program again: build/x_test --gtest_shuffle --gtest_random_seed=SEED.
testseed=${KOVA_TESTSEED:-1} testdisc="$PWD/build/disc" testsource="$PWD"
echo "test programs shuffled with --gtest_random_seed=$testseed"
wholeone() {
  local t=$1 out
  out=$(KOVA_DISC="$testdisc" KOVA_SOURCE="$testsource" timeout 600 "$t" --gtest_shuffle \
    --gtest_random_seed="$testseed" --gtest_brief=1 2>&1) && return 0
  printf '%s\n%s failed with --gtest_shuffle --gtest_random_seed=%s\n' "$out" "$t" "$testseed"
  return 1
}
export -f wholeone
export testseed testdisc testsource
find "$PWD/build" -maxdepth 1 -type f -name '*_test' -perm -u+x | sort |
  (cd build && xargs -P "$jobs" -I{} bash -c 'wholeone "$1"' _ {})
stamp "lobby and front-end link"
# The link's lobby: several real processes host, join and play in lockstep
# over the network stand-in, alone on the machine.
# The checked builds wait meanwhile.
kill -STOP -- "-$checked" 2>/dev/null || true
KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 300 build/link_lobby_test --gtest_filter='LobbyNet.*' --gtest_brief=1
KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 300 build/frontend_felink_test --gtest_filter='FeLinkNet.*' --gtest_brief=1
KOVA_LINKNET=1 KOVA_DISC="$PWD/build/disc" timeout 120 build/hosts_programexit_test --gtest_filter='*LostLink' --gtest_brief=1
kill -CONT -- "-$checked" 2>/dev/null || true
# A play-off in the window on the game's own clock (Esc now and then: it
# leaves the start screen and the menus between periods), to a shoot-out and
# the trophy. The run is the same every time; it goes flat out at the lowest
# priority beside the steps that follow, taking what they leave of the
# machine, and is checked after the sweeps below.
for i in $(seq 1 300); do printf '+4000 key esc down\n+300 key esc up\n'; done > "$accept/esc.txt"
KOVA_VIDEO=window KOVA_AUDIO=none KOVA_INPUT="$accept/esc.txt" KOVA_DISC="$PWD/build/disc" timeout 3600 \
  nice -n 19 xvfb-run -a -n 172 build/hosts/matchhost type=3 level=2 seed=1 out="$accept/playoff" \
  > "$accept/playoff.txt" 2>&1 &
playoff=$!
background+=("$playoff")
stamp "installer end to end"
# The installer end to end, scripted in real time: a German installation of
# every group and an English README and sound test.
(cd build && KOVA_INSTALLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 ./installer_install_test --gtest_filter='InstallProgram.*' --gtest_brief=1)
stamp "game end to end"
# The game end to end in the window (xvfb) with the card's sound in a WAV:
# legal screen, logo movies, opening, main menu, options in German with the
# music at 50, quit; again: the options kept, an idle demo match, Escape,
# quit. Every way out of each program (quit, fatal abort, SIGTERM, an open
# serial link) ends with its status.
(cd build && KOVA_SHELLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 xvfb-run -a ./frontend_shell_test --gtest_filter='ShellEndToEnd.*' --gtest_brief=1)
(cd build && KOVA_SHELLE2E=1 KOVA_DISC="$PWD/disc" timeout 300 ./hosts_programexit_test --gtest_filter='-*LostLink' --gtest_brief=1)
# Every screen the front end reaches by its buttons, in the six languages at
# once, headless (scripts/crawl.sh): none of the last crawl's
# screens missing, no offence of the text checker but the known ones; the
# contact sheets land in build/crawl. On a machine of fewer than four
# processors it comes last, beside the acceptance runs: there both wait on
# screens far more than they use the processors (the crawl took 1,082 s
# beside them against 1,045 s alone, and they 1,722 s against about
# 1,710 s). On a larger machine the acceptance runs go twelve at once with
# the sanitizer build's, and the crawl's six languages beside them loaded
# it until runs that wait on screens overran their bounds: there it comes
# here, before they start.
# The installer's every screen, the same checks, beside it: each waits on
# screens far more than it uses the processors.
screencrawl() {
  stamp "screen crawl"
  local installer failed=0
  scripts/crawlinstall.sh build build/crawlinstall > build/crawlinstall.log 2>&1 &
  installer=$!
  scripts/crawl.sh build build/crawl || failed=1
  wait "$installer" || failed=1
  cat build/crawlinstall.log
  return "$failed"
}
[ "$small" = 1 ] || screencrawl
stamp "hook tables"
# The game's hook tables: a demo match reports which slots stay at their
# defaults, each of which the test lists with its reason.
(cd build && KOVA_HOOKSE2E=1 KOVA_DISC="$PWD/disc" timeout 300 ./hosts_hooks_test --gtest_filter='HookReport.Game*' --gtest_brief=1)
stamp "team selection"
# A friendly's team selection in real time through the game's own start-up
# (hosts/teamselhost): keys, mouse and a pad, headless and in the window;
# then two machines on the serial link over TCP: the same match set-up on
# both, the master's quit, a killed master.
timeout 600 scripts/teamselaccept.sh build
stamp "season in the window"
# A season in the window (xvfb): set up from the menu (outdoor, the first
# league, one human team), the hub, a month played on by the computer, and
# the standings, the results grid with a cell picked and the statistics,
# read back by the stock PNG reader.
season=build/seasonaccept
rm -rf "$season" && mkdir -p "$season/root/fedata" "$season/shots"
printf '\0\0\0\1\4' > "$season/root/INSTALL.DAT"
shots="$PWD/$season/shots"
{
  printf '4500 key esc\n+1200 key esc\n+1200 key esc\n+1200 key esc\n'
  click() { printf '+300 point %s\n+100 button 0 down\n+60 button 0 up\n' "$1"; }
  printf '9200 point 30\n+100 button 0 down\n+60 button 0 up\n+1500 capture %s/menu.png\n' "$shots"
  click 7; printf '+1500 capture %s/inout.png\n' "$shots"
  click 28; printf '+1500 capture %s/picker.png\n' "$shots"
  click 0; printf '+1500 capture %s/teams.png\n' "$shots"
  click 2; printf '+500 capture %s/teams_marked.png\n' "$shots"
  click 9; printf '+2500 capture %s/hub.png\n' "$shots"
  for i in 1 2 3 4; do click 3; printf '+1500 capture %s/hub_%d.png\n' "$shots" "$i"; done
  click 9; printf '+1500 capture %s/standings.png\n+200 key esc\n' "$shots"
  click 11; printf '+1200 capture %s/results.png\n' "$shots"
  click 3; printf '+600 capture %s/results_cell.png\n+200 key esc\n' "$shots"
  click 10; printf '+1500 capture %s/stats.png\n+200 key esc\n' "$shots"
  printf '+1500 capture %s/back.png\n+200 key f11\n+800 capture %s/quit.png\n+200 key right\n+200 key enter\n' "$shots" "$shots"
} > "$season/keys.txt"
seasonrun() {
  rm -rf "$season/shots" "$season/root/fedata" && mkdir -p "$season/shots" "$season/root/fedata"
  (cd "$season/root" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=on KOVA_DRIVE_C="$PWD" \
    KOVA_CLOCK='1997-07-14 17:00' KOVA_INPUT="$PWD/../keys.txt" KOVA_DISC="$OLDPWD/build/disc" \
    timeout 120 xvfb-run -a "$OLDPWD/build/kovados")
}
seasonrun
/usr/bin/python3 - "$season/shots" <<'PY'
import sys, png
d = sys.argv[1]
def pixels(name):
    w, h, rows, info = png.Reader(filename=d + "/" + name).read()
    rows = [bytes(r) for r in rows]
    assert (w, h) == (640, 480) and len(rows) == 480, name
    assert len(set(b for r in rows[::16] for b in r)) > 8, name + " is blank"
    return rows
shots = {n: pixels(n + ".png") for n in ("picker", "teams", "teams_marked", "hub", "hub_4", "standings",
                                          "results", "results_cell", "stats")}
# The mark shows, the month changed the hub, the picked cell is boxed.
for a, b in (("teams", "teams_marked"), ("hub", "hub_4"), ("results", "results_cell"), ("standings", "results")):
    assert shots[a] != shots[b], a + " and " + b + " look the same"
print("season screens:", " ".join(sorted(shots)))
PY
stamp "benchmarks"
# One brief run of every benchmark, those on the synthetic disc included, so
# none breaks unseen (the figures of so short a run mean nothing).
KOVA_DISC="$PWD/build/disc" build/bench/kova_bench --benchmark_min_time=0.001 >/dev/null
# The window match: its frames read back by the stock PNG reader, sound in
# every minute of the WAV and none clipped. Then a computer play-off, still
# level after extra time, to the shoot-out in the window.
wait "$windowmatch"
cat "$accept/match.txt"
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
# Every minute has sound (the crowd's chants come and go: seconds of quiet
# between them are the game's own) and none clips.
minutes=$(sox "$accept/match.wav" -n stat 2>&1 | awk '/Length/ {print int($3 / 60)}')
[ "$minutes" -ge 4 ]
for m in $(seq 0 $((minutes - 1))); do
  sox "$accept/match.wav" -n trim $((m * 60)) 60 stat 2>&1 | awk -v m="$m" '
    /RMS     amplitude/ {rms = $3} /Maximum amplitude/ {hi = $3} /Minimum amplitude/ {lo = $3}
    END {if (rms < 0.001 || hi >= 0.999 || lo <= -0.999) {print "minute " m ": rms " rms " peak " hi " " lo; exit 1}}'
done
stamp "linked matches"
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
  KOVA_DISC="$PWD/../disc" timeout 300 ../hosts/matchhost serial=call keyboard=1 seed=5 steps=1500 events=0 \
  digests=master.log > master.txt) &
master=$!
sleep 1
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_COM1="connect:127.0.0.1:$port" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 300 ../hosts/matchhost serial=answer keyboard=2 seed=5 steps=1500 events=0 \
  digests=answer.log > answer.txt)
wait "$master"
cmp "$accept/master.log" "$accept/answer.log"
[ "$(wc -l < "$accept/master.log")" = 1500 ]
# The same over the network (IPX in UDP on this host): one machine hosts the
# game, the other finds it and joins; the same digests to the last step.
port=$((20000 + RANDOM % 20000))
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 \
  ../hosts/matchhost net=host port="$port" keyboard=1 seed=5 steps=1500 events=0 digests=nethost.log > nethost.txt) &
nethost=$!
sleep 1
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 \
  ../hosts/matchhost net=join port="$port" keyboard=2 seed=5 steps=1500 events=0 digests=netjoin.log > netjoin.txt)
wait "$nethost"
cmp "$accept/nethost.log" "$accept/netjoin.log"
[ "$(wc -l < "$accept/nethost.log")" = 1500 ]
# The serial link over a pair of pseudo-terminals joined by socat, as a
# null-modem cable between two machines: the same digests at every step.
timeout 120 socat pty,raw,echo=0,link="$PWD/$accept/com.a" pty,raw,echo=0,link="$PWD/$accept/com.b" &
cable=$!
for _ in $(seq 1 50); do [ -e "$accept/com.a" ] && [ -e "$accept/com.b" ] && break; sleep 0.1; done
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_COM1="tty:$PWD/com.a" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 120 ../hosts/matchhost serial=call keyboard=1 seed=5 steps=1500 events=0 \
  digests=ptycall.log > ptycall.txt) &
ptycall=$!
(cd "$accept" && KOVA_INPUT=keys2.txt KOVA_COM1="tty:$PWD/com.b" KOVA_VIDEO=headless KOVA_AUDIO=none \
  KOVA_DISC="$PWD/../disc" timeout 120 ../hosts/matchhost serial=answer keyboard=2 seed=5 steps=1500 events=0 \
  digests=ptyanswer.log > ptyanswer.txt)
wait "$ptycall"
kill "$cable" 2>/dev/null || true
# A pair that ends early shows both machines' own accounts.
if ! cmp "$accept/ptycall.log" "$accept/ptyanswer.log" || [ "$(wc -l < "$accept/ptycall.log")" != 1500 ]; then
  tail -n 30 "$accept/ptycall.txt" "$accept/ptyanswer.txt"
  exit 1
fi
stamp "network screens"
# The network screens in separate processes driven by input scripts: a host
# and a player joining from the list chat, then the host's process is killed
# and the other's lobby ends with the link lost.
hosts/linkscreens.sh build
# Linked friendlies from the menus, two processes on each road (the serial
# link on TCP and on a socat pty pair, emulated modems dialling through the
# phone book, the network host's start): the master's choice on both, a
# match played by the match loop with the same digest of every engine tick
# on both machines (played out on the network), and a second match. The
# roads go side by side (each has its own directories and ports), the
# network's, which plays its first match out, first; their logs are shown
# in turn.
roadpids=()
for road in net tcp pty modem; do
  timeout 1800 hosts/linkscreens_friendly.sh build "$road" > "build/linkfriendly-$road.log" 2>&1 &
  roadpids+=("$!")
  background+=("$!")
done
roadsfailed=0
for p in "${roadpids[@]}"; do wait "$p" || roadsfailed=1; done
for road in net tcp pty modem; do cat "build/linkfriendly-$road.log"; done
[ "$roadsfailed" = 0 ]
stamp "competition hubs"
# The competition hubs in the window (Xvfb), played by input scripts through
# the competition host (human matches headless): a tournament's hub before
# and after playing on, a play-off bracket of 16 before and after a human
# match, a season saved and loaded in two processes; the captures read back
# by the stock PNG reader.
hubs=build/hubaccept
rm -rf "$hubs" && mkdir -p "$hubs/drive/fedata"
printf '\0\0\0\1\4' > "$hubs/drive/INSTALL.DAT"
cat > "$hubs/tourn.txt" <<KEYS
0 await 13
+1000 capture $PWD/$hubs/tourn_hub.png
+200 point 13
+300 button 0 down
+100 button 0 up
+3000 capture $PWD/$hubs/tourn_playedon.png
+200 key f11 down
+300 key f11 up
KEYS
cat > "$hubs/playoff.txt" <<KEYS
0 await 4
+1000 capture $PWD/$hubs/bracket_start.png
+200 point 4
+300 button 0 down
+100 button 0 up
+4000 capture $PWD/$hubs/bracket_played.png
+200 key f11 down
+300 key f11 up
KEYS
(cd "$hubs" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_DRIVE_C="$PWD/drive" KOVA_DISC="$PWD/../disc" \
  KOVA_INPUT=tourn.txt timeout 60 xvfb-run -a ../hosts/comphost mode=tourn kind=9 humans=0,5 seed=4 hub=script)
(cd "$hubs" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_DRIVE_C="$PWD/drive" KOVA_DISC="$PWD/../disc" \
  KOVA_INPUT=playoff.txt timeout 60 xvfb-run -a ../hosts/comphost mode=playoff kind=4 humans=0,3 seed=3 hub=script)
# A season in the window through the same host: the hub, its human match
# played by the real match (headless clock, shown in the window; the script
# waits for it), a month played on, saved through the game's own slot
# dialog with a typed name; then a fresh process loads it through the hub's
# load button and dialog: the same hub on screen and the same state.
click() { printf '+300 point %s\n+100 button 0 down\n+60 button 0 up\n' "$1"; }
{
  printf '0 await 4\n+1000 capture %s/season_hub.png\n' "$PWD/$hubs"
  click 4; printf '+1500 capture %s/season_played.png\n' "$PWD/$hubs"
  for i in 1 2 3; do click 3; done
  printf '+800 capture %s/season_month.png\n' "$PWD/$hubs"
  click 7; click 4; printf '+300 key c\n+150 key u\n+150 key p\n+300 key enter\n'
  printf '+1500 point 7\n+500 capture %s/season_saved.png\n+200 key f11\n' "$PWD/$hubs"
} > "$hubs/season.txt"
{
  printf '0 await 8\n+1000 point 8\n+100 button 0 down\n+60 button 0 up\n'
  click 4; printf '+1500 point 7\n+500 capture %s/season_loaded.png\n+200 key f11\n' "$PWD/$hubs"
} > "$hubs/seasonload.txt"
seasonhost() {
  (cd "$hubs" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_DRIVE_C="$PWD/drive" \
    KOVA_DISC="$PWD/../disc" KOVA_INPUT="$1" timeout 90 xvfb-run -a ../hosts/comphost mode=season kind=7 humans=0 \
    seed="$2" hub=script match=real fps=1 dump="$3" > "$3.out")
}
seasonwindow() {
  rm -f "$hubs"/season*.dump* "$hubs"/drive/fedata/SGAME*
  seasonhost season.txt 3 season.dump && seasonhost seasonload.txt 11 seasonload.dump
}
seasonwindow
grep -q "^match 1: .* frames" "$hubs/season.dump.out" && ! grep -q "(left)" "$hubs/season.dump.out"
cmp "$hubs/season.dump" "$hubs/seasonload.dump"
grep -Eq "^next [0-9]+/[1-9]" "$hubs/season.dump"
/usr/bin/python3 - "$hubs" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
shots = {}
for n in ("tourn_hub", "tourn_playedon", "bracket_start", "bracket_played"):
    im = Image.open(f"{d}/{n}.png")
    im.load()
    assert im.size == (640, 480), n
    rgb = im.convert("RGB")
    assert len(set(rgb.getdata())) > 16, n + " looks empty"
    shots[n] = rgb
assert shots["tourn_hub"].tobytes() != shots["tourn_playedon"].tobytes(), "playing on changed nothing"
# The played matches' lines in the played colour (near 109, 56, 32) appear
# only once a round has been played. The trophy's animation in the middle
# (258, 199 to 346, 260) cycles through the same browns and is left out.
def played(im):
    return sum(1 for i, (r, g, b) in enumerate(im.getdata())
               if not (258 <= i % 640 < 346 and 199 <= i // 640 < 260)
               and abs(r - 109) < 30 and abs(g - 56) < 30 and abs(b - 32) < 30)
assert played(shots["bracket_played"]) > played(shots["bracket_start"]) + 200, "no played lines"
# The season: the match and the month change the hub; the loaded hub is the
# saved one (the animated strips at the top and bottom aside).
for n in ("season_hub", "season_played", "season_month", "season_saved", "season_loaded"):
    im = Image.open(f"{d}/{n}.png")
    im.load()
    assert im.size == (640, 480), n
    shots[n] = im.convert("RGB")
middle = lambda n: shots[n].crop((0, 60, 640, 420)).tobytes()
assert middle("season_hub") != middle("season_played"), "the human match changed nothing"
assert middle("season_played") != middle("season_month"), "playing on changed nothing"
assert middle("season_saved") == middle("season_loaded"), "the loaded hub is not the saved one"
print("competition hubs read back")
PY
# The shipped programs as a player meets them (scripts/kovaccept.sh): two
# friendlies in one process to the menu, a season saved and loaded again in
# a second process, a tournament and a play-off to the trophy, a practice
# to its end, a custom team and a trade, the installer to a finished
# installation and the game started there, and a linked friendly of two
# processes over the network and one over the serial link, a dial between
# two emulated modems quit on both sides, in the window with their sound;
# every one again in the sanitizer build once it is made (any sanitizer
# report fails); and friendlies played by a seeded random player, new seeds
# every day (scripts/accept/randomplay.sh: each seed printed, with how to
# play it again); and a kick-off left waiting for its player for minutes
# (in the plain build only: it mostly waits, and its sanitized run would
# show nothing the others do not), and the display taken away under the
# game, alone and as the game stops, which must end it whole (plain build
# only as well). The runs wait on the game's clock, side
# by side, the longest first, beside the steps that follow; checked at the
# end. They start after the steps whose scripts keep time by the clock
# alone, which a loaded machine can put out of step (the runs' own scripts
# wait for each screen).
sanitizedruns="friendly randomplay season custom linknet linkpty practice install tournament linkmodem"
[ "$small" = 0 ] || sanitizedruns="friendly randomplay"
KOVACCEPT_JOBS=$((small ? 3 : 6)) KOVACCEPT_SANITIZED="$sanitizedruns" KOVACCEPT_WAIT=3600 KOVACCEPT_SMALL=$small \
  timeout 3600 scripts/kovaccept.sh build build-asan waitkickoff friendly randomplay season custom linknet linkpty \
  practice install tournament linkmodem displaygone > build/kovaccept.log 2>&1 &
kovaccept=$!
background+=("$kovaccept")
stamp "practice from its screens"
# The practice screens by keys (the first drill, corners in challenge mode;
# the keyboard moved to a side; the briefing passed), then the keyboard's
# side takes attempt after attempt until a side reaches its target.
{
  printf '+2000 key a down\n+200 key a up\n+2000 key a down\n+200 key a up\n'
  printf '+2000 key left down\n+200 key left up\n+2000 key a down\n+200 key a up\n+3000 key a down\n+200 key a up\n'
  for i in $(seq 1 400); do printf '+3000 key s down\n+400 key s up\n'; done
} > "$accept/practice.txt"
KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_INPUT="$accept/practice.txt" KOVA_DISC="$PWD/build/disc" timeout 300 \
  build/hosts/matchhost type=4 keyboard=1 seed=3 steps=40000 | tee "$accept/practice.out"
grep -q "practice finished after" "$accept/practice.out"
# A demo match ends with its first period.
KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/build/disc" timeout 120 \
  build/hosts/matchhost type=5 seed=3 | tee "$accept/demo.out"
grep -q "after 1 periods" "$accept/demo.out"
if grep -q "left early" "$accept/demo.out"; then exit 1; fi
stamp "drill sweep"
# Every drill in challenge mode, computer against computer, for eight seeds:
# each must reach its target within its bound (the eleven-a-side kick-off
# drill, which scores only goals, takes the longest); and whole matches with
# every speech slot watched: no cue outside the table, its repeat gap or its
# phase, no time remark in added time, no match that hangs.
timeout 900 build/hosts/drillsweep > build/drillsweep.log 2>&1 || { cat build/drillsweep.log; exit 1; }
grep -E "variant|^commentary|^rule faults" build/drillsweep.log
stamp "recorded match played back"
# A keyboard match on the virtual clock with its seeds, input frames and
# commands recorded, played back in a new process with the same clock and
# sink: the same digest every step and the same indexed frames (pixels and
# palette) at every capture step. Played back again with other library and
# run-time generator seeds, another stadium context and the camera modes
# changed by F1-F8 all through: the same digests.
steps=$(seq -s, 100 97 2999)
for i in $(seq 1 60); do printf '+1500 key f%d down\n+100 key f%d up\n' $((i % 8 + 1)) $((i % 8 + 1)); done > "$accept/cams.txt"
(cd "$accept" && KOVA_INPUT=keys.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" \
  timeout 300 ../hosts/matchhost keyboard=1 seed=9 random=5 rand15=6 steps=3000 events=0 digests=rec.log inputs=rec.in \
  out=rec capture="$steps" &&
  KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 ../hosts/matchhost keyboard=1 \
  steps=3000 events=0 digests=same.log playback=rec.in out=same capture="$steps" &&
  KOVA_INPUT=cams.txt KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 300 ../hosts/matchhost \
  keyboard=1 steps=3000 events=0 digests=play.log playback=rec.in random=777 rand15=31337 context=2 lit=1)
cmp "$accept/rec.log" "$accept/same.log"
cmp "$accept/rec.log" "$accept/play.log"
/usr/bin/python3 - "$accept" <<'PY'
import glob, os, sys, png
rec = sorted(glob.glob(sys.argv[1] + "/rec/step*.png"))
assert len(rec) >= 30, "captures missing"
for a in rec:
    b = os.path.join(sys.argv[1], "same", os.path.basename(a))
    ra, rb = png.Reader(filename=a).read(), png.Reader(filename=b).read()
    assert ra[3]["palette"] == rb[3]["palette"], a + ": palettes differ"
    assert [bytes(r) for r in ra[2]] == [bytes(r) for r in rb[2]], a + ": pixels differ"
print(len(rec), "played-back frames identical")
PY
stamp "whole-match sweeps"
# Whole matches from kick-off to the final whistle, headless, over varied
# set-ups: 128 seeds, the first 8 with 45-minute halves (two processes at
# once, the same matches as one run of --seeds 128 --long 8). A match that
# hangs or breaks an invariant fails; what never happened is reported only.
# The per-step digests must agree between processes, between the plain and
# the sanitizer build, and with the camera heading, the speech answers and
# the library generator changed (nothing random outside the match generator
# feeds play).
sweep=0
timeout 300 build/hosts/matchsweep --quiet --gate --first 0 --seeds 8 --long 8 > build/matchsweep-long.log 2>&1 &
longsweep=$!
timeout 300 build/hosts/matchsweep --quiet --gate --first 8 --seeds 120 --long 0 || sweep=1
wait "$longsweep" || sweep=1
cat build/matchsweep-long.log
timeout 300 build/hosts/matchsweep --quiet --seeds 14 --long 0 --digestsonly --digests build/matchsweep.txt || sweep=1
timeout 300 build/hosts/matchsweep --quiet --seeds 14 --long 0 --playonly --digestsonly --digests build/matchsweep-play.txt || sweep=1
timeout 300 build/hosts/matchsweep --quiet --seeds 14 --long 0 --vary --digestsonly --digests build/matchsweep-vary.txt || sweep=1
cmp build/matchsweep-play.txt build/matchsweep-vary.txt || sweep=1
# The football report of eight seeds, printed beside real football's
# figures; no figure fails, only a hang or a broken invariant.
timeout 600 build/hosts/matchsweep --football 8 --jobs 3 || sweep=1
stamp "broadcast sweep"
# The same as broadcast: the camera, the director and the action replays
# bound, every step recorded. Replayed frames must equal the live ones, no
# presentation handler may run on after the final whistle, and the engine's
# digests must not change with the camera mode or the library generator.
# Human sides play the recorded input frames of a keyboard player who uses
# every button (W hands a set piece on); the finals end with the trophy.
# The human set-piece hand-overs (19, 24), the ceremony (26), fouls and
# cards (4-6) must be among the events raised; each offside, injury and
# substitution the engine gives must raise its events in its match (these
# seeds give some of each today).
for i in $(seq 1 200); do
  printf '+600 key right down\n+500 key right up\n+300 key w down\n+80 key w up\n+400 key up down\n+400 key up up\n'
  printf '+50 key s down\n+80 key s up\n+300 key w down\n+80 key w up\n+300 key left down\n+300 key left up\n'
done > build/sweepkeys.txt
KOVA_INPUT="$PWD/build/sweepkeys.txt" KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/build/disc" timeout 300 \
  build/hosts/matchhost keyboard=1 buttons=1 seed=3 steps=4000 events=0 inputs=build/sweepinputs.txt > /dev/null || sweep=1
KOVA_DISC="$PWD/build/disc" timeout 600 build/hosts/broadcastsweep --quiet --gate --vary --first 40 --seeds 48 \
  --inputs build/sweepinputs.txt | tee build/broadcastsweep.log || sweep=1
grep "^never raised:" build/broadcastsweep.log | grep -qwE "4|5|6|19|24|26" && sweep=1
# Frames of eight of them as a viewer sees them (first corner, first goal,
# its replay, the final whistle), read back by the stock PNG reader.
rm -rf build/broadcast-frames
KOVA_DISC="$PWD/build/disc" timeout 300 build/hosts/broadcastsweep --quiet --gate --seeds 8 --frames build/broadcast-frames || sweep=1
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
stamp "sanitizer build and tests"
checkedwait build-asan/.checked
# Leaks are checked (the window tests' child lets through only the display
# libraries' own start-up allocations: scripts/lsan.supp).
asanshare=()
[ "$small" = 0 ] || asanshare=(-I "$((10#$(date -u +%j) % 2 + 1)),,2")
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 "${asanshare[@]}"
# The whole-match sweep's digests under the sanitizers equal the plain
# build's.
sweep=0
timeout 900 build-asan/hosts/matchsweep --quiet --seeds 14 --long 0 --digestsonly --digests build-asan/matchsweep.txt || sweep=1
cmp build/matchsweep.txt build-asan/matchsweep.txt || sweep=1
[ "$sweep" = 0 ]
stamp "thread sanitizer"
checkedwait
grep -v '^\[[0-9]*/[0-9]*\] ' build/checkedbuilds.log || true
# The thread sanitizer (clang) over the interrupt machinery, the timer and
# the sound cards in real time (the mixer in the interrupt thread writes the
# ring the card's thread reads while the program starts and stops sounds).
for t in platform_cpu_test lib_timer_test alib_cmn_sndcard_test; do
  TSAN_OPTIONS=halt_on_error=1 KOVA_DISC="$PWD/build/disc" build-tsan/$t --gtest_brief=1
done
stamp "real timer under the thread sanitizer"
# A linked minute of steps on the real timer, the interrupt thread live in
# two processes on the serial link (TCP), under the thread sanitizer: the
# timer's callback reads the controllers and sends through the link while
# the main loop uses it too, and the master's sound card plays into a WAV
# file (its pump reads the DMA ring the mixer writes, both holding the
# interrupt flag). Both stop at the same step with the same digests.
cmake --build build-tsan -j "$jobs" --target matchhost
tsanlinked() {
  local port=$((20000 + RANDOM % 20000))
  (cd "$accept" && TSAN_OPTIONS=halt_on_error=1 KOVA_INPUT=keys.txt KOVA_COM1="listen:127.0.0.1:$port" \
    KOVA_VIDEO=headless KOVA_AUDIO="wav:tsan.wav" KOVA_DISC="$PWD/../disc" timeout 600 ../../build-tsan/hosts/matchhost \
    fps=0 serial=call keyboard=1 seed=5 steps=1800 events=0 digests=tsancall.log > tsancall.txt) &
  local call=$!
  sleep 1
  (cd "$accept" && TSAN_OPTIONS=halt_on_error=1 KOVA_INPUT=keys2.txt KOVA_COM1="connect:127.0.0.1:$port" \
    KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$PWD/../disc" timeout 600 ../../build-tsan/hosts/matchhost \
    fps=0 serial=answer keyboard=2 seed=5 steps=1800 events=0 digests=tsananswer.log > tsananswer.txt) || return 1
  wait "$call" && cmp "$accept/tsancall.log" "$accept/tsananswer.log" && [ "$(wc -l < "$accept/tsancall.log")" = 1800 ]
}
tsanlinked
stamp "damaged art"
# Each art archive of the disc damaged in turn (cut short, one bit flipped)
# under the match host and the game: a message and a clean end, never an
# abort signal or a crash (two runs at a time).
timeout 600 hosts/damagedart.sh build
stamp "replayed packets"
# A linked match over the network with its own packets, captured off the
# wire, sent into it again as the other machine: repeated, in reverse
# order, with sequence numbers moved into the window and with a forged
# machine id. The digests stay equal or the link ends, said so.
timeout 300 /usr/bin/python3 hosts/linkreplay.py build build/linkreplay
stamp "fuzz targets"
# Fuzz targets: a short run of each under the address sanitizer (clang),
# starting from the seed corpus the data builder's writers make.
rm -rf build-fuzz/seeds
build-fuzz/tools/fuzzseeds build-fuzz/seeds
# fuzzone TARGET: one target's short run from its seeds.
fuzzone() {
  local f=$1 name corpus seeds
  name=$(basename "$f")
  corpus=$(mktemp -d)
  for seeds in build-fuzz/seeds/*; do
    case "$name" in *_"$(basename "$seeds")") cp "$seeds"/* "$corpus"/ ;; esac
  done
  if [ -z "$(ls -A "$corpus")" ]; then
    echo "no seed corpus for $name" >&2
    return 1
  fi
  # A fixed seed and number of runs: the same inputs on every CI run, so a
  # submission fails for a fault it brought, not for one a longer search found.
  echo "fuzzing $name for ${KOVA_FUZZ_RUNS:-20000} runs from $(ls "$corpus" | wc -l) seeds"
  "$f" -seed=1 -runs="${KOVA_FUZZ_RUNS:-20000}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
}
# The targets run side by side, one a processor, each one's report shown
# whole in the order of their names.
export -f fuzzone
find build-fuzz -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort > build-fuzz/targets.txt
fuzzed=0
xargs -P "$jobs" -I{} bash -c 'set -euo pipefail; fuzzone "$1" > "$1.out" 2>&1' _ {} < build-fuzz/targets.txt || fuzzed=1
while read -r f; do cat "$f.out"; done < build-fuzz/targets.txt
[ "$fuzzed" = 0 ]
[ "$small" = 0 ] || screencrawl
stamp "acceptance of the shipped programs"
if ! wait "$kovaccept"; then
  cat build/kovaccept.log
  exit 1
fi
cat build/kovaccept.log
stamp "play-off in the window"
wait "$playoff"
cat "$accept/playoff.txt"
grep -q "shoot-out" "$accept/playoff.txt"
stamp "done"
