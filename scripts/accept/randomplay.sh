#!/usr/bin/env bash
# Friendlies played by a seeded random player, one process a seed, side by
# side. From the main menu each seed picks indoors or outdoors, the two
# teams, and where the keyboard and a plugged-in pad play (left, right or
# not at all); through the controller screen and the match options to the
# kick-off. Then, to the final whistle and on through the highlights, it
# presses at random: runs and diagonals, every button and the pairs of
# them, held for a moment or long, the pad's directions and buttons, the
# cameras (F1-F8), the match menu (Esc, or the pad's pause) at any moment
# (a set piece, half time; a goal's sequence and replay, which it mostly
# lets show), its hot keys (F9, F11, F12, 1-9) and moves and choices on
# every screen they open; only where a screen asks
# whether to leave the match or the game does it press no button (Esc goes
# back), as a player who means to play to the end. Every press is made only
# while a match runs (the script's "when" lines), so once the match is over
# the rest passes at once and the program is quit from the main menu.
#
# Each seed's match must start with the controllers on the sides where the
# player put them, reach its final whistle and the program its end
# within the bound, with no abort or sanitizer report, the text counters
# at 0, no clipped sample in its sound, a replay over the goal line for
# every goal (unless the player skipped it, or the goal's sequence, first,
# or the period ended with the goal, as a golden goal does),
# and no kick-off or restart left waiting longer than a player stands (20 s
# of play, 1200 engine ticks, with the taker ready while he keeps pressing;
# 40 s in all, the players' walk to their places included): the program's
# match log (KOVA_MATCHLOG) holds every dead ball with the ticks its
# restart waited and those its taker stood ready.
#
# The seeds: KOVACCEPT_RANDOMSEEDS (a list), else new ones every day, from
# the date: three for the plain build, two others for the sanitizer build
# (slower, so fewer; one of them on a small machine). Each seed's lines in the log start with it; to play
# one again: KOVACCEPT_RANDOMSEEDS=SEED scripts/kovaccept.sh BUILD randomplay
# (the same script and match generator; the keys follow the real clock, so
# a replay meets the same situations, not always at the same ticks).
source "$(dirname "$0")/lib.sh"
day=$(date -u +%Y%m%d)
if grep -q "^KOVA_SANITIZE:BOOL=ON" "$build/CMakeCache.txt" 2>/dev/null; then
  seeds=(${KOVACCEPT_RANDOMSEEDS:-${day}4 ${day}5})
  # A small machine (KOVACCEPT_SMALL=1) plays one of the two, by the day.
  [ "${KOVACCEPT_SMALL:-0}" = 0 ] || [ -n "${KOVACCEPT_RANDOMSEEDS:-}" ] || seeds=(${day}$((4 + 10#$day % 2)))
else
  seeds=(${KOVACCEPT_RANDOMSEEDS:-${day}1 ${day}2 ${day}3})
fi
limit=${KOVACCEPT_RANDOMLIMIT:-1500}

# script SEED: the input script of that seed's run.
script() {
  local seed=$1 dir="$out/seed$1"
  /usr/bin/python3 - "$seed" "$dir" <<'PY'
import random, sys
seed, dir = int(sys.argv[1]), sys.argv[2]
r = random.Random(seed)
out = []
def line(s): out.append(s)
# The front end, with the run's shared steps (scripts/accept/lib.sh) given as
# their lines here.
def click(code, nxt=None):
    line("+0 await %s" % code)
    line("+1200 point %s" % code)
    line("+150 button 0 down")
    line("+300 button 0 up")
    if nxt is not None:
        line("+0 await %s click" % nxt)
def key(k, after=300):
    line("+%d key %s down" % (after, k))
    line("+200 key %s up" % k)
def shot(name, after=1500):
    line("+%d capture %s/%s.png" % (after, dir, name))
pad = r.random() < 0.7
if pad:
    line("0 pad 1 10")
line("0 await 30 esc")
click(30, 14)
shot("menu")
click(6, 28)
click(r.choice((27, 28)), 13)
for _ in range(r.randrange(0, 9)):
    click(r.randrange(0, 8))
shot("teams")
click(13, -110)
# The controller screen: the keyboard and the pad each to a side or to none.
line("+0 await -110")
shot("controllers")
keyboard = r.choice(("left", "right", None))
if keyboard:
    key(keyboard, 500)
padside = r.choice((0, 1000, None)) if pad else None
if padside is not None:
    line("+500 padx 1 %d" % padside)
    line("+150 padx 1 500")
shot("controllers_chosen", 800)
line("+0 await !-110 a")
line("+0 await -104")
line("+0 await !-104 esc")
line("+0 await -101")
line("+0 await !-101 a")
line("+0 await -100")
shot("kickoff", 1000)
print("%s: keyboard %s, pad %s" % (seed, keyboard or "none",
      {None: "none" if pad else "not plugged", 0: "left", 1000: "right"}[padside]), end="", file=sys.stderr)

# The match: every press only while a match runs (-90), a button only where
# no screen asks whether to leave (-91); a release whenever a match runs.
held = set()
def down(k, button=False):
    # The menu key, which also skips a goal's sequence and replay, mostly
    # waits until they have shown (-89).
    code = -91 if button else -89 if k == "esc" and r.random() < 0.7 else -90
    line("+0 when %d key %s down" % (code, k))
    held.add(k)
def up(k):
    line("+0 when -90 key %s up" % k)
def wait(ms):
    # A pause: the release of a key no player uses here (F10), which the
    # rest of a finished match skips with its wait.
    line("+%d when -90 key f10 up" % ms)
def tap(k, hold=150, button=False):
    down(k, button)
    wait(hold)
    up(k)
arrows = ("up", "down", "left", "right")
diagonals = ("home", "pgup", "pgdn", "end")
buttons = ("a", "s", "d", "w", "e", "q", "enter")
def run():
    ks = r.sample(arrows, r.choice((1, 1, 1, 2))) if r.random() < 0.8 else [r.choice(diagonals)]
    for k in ks:
        down(k)
    hold = r.randrange(150, 1800)
    if r.random() < 0.5:
        b = r.choice(buttons)
        at = r.randrange(0, hold)
        wait(at)
        tap(b, r.randrange(40, 900), True)
        hold = max(hold - at, 50)
    wait(hold)
    for k in ks:
        up(k)
def press():
    pair = r.random() < 0.2
    bs = ["a", r.choice(("s", "d"))] if pair else [r.choice(buttons)]
    for b in bs:
        down(b, True)
    wait(r.choice((r.randrange(40, 250), r.randrange(250, 1500))))
    for b in bs:
        up(b)
def padplay():
    if r.random() < 0.6:
        line("+0 when -90 padx 1 %d" % r.choice((0, 0, 500, 1000, 1000, r.randrange(0, 1001))))
        line("+0 when -90 pady 1 %d" % r.choice((0, 0, 500, 1000, 1000, r.randrange(0, 1001))))
    if r.random() < 0.7:
        bits = 1 << r.randrange(0, 10)
        if r.random() < 0.25:
            bits |= 1 << r.randrange(0, 10)
        line("+0 when -91 padbuttons 1 %d" % bits)
        wait(r.randrange(40, 900))
        line("+0 when -90 padbuttons 1 0")
    wait(r.randrange(100, 1500))
    line("+0 when -90 padx 1 500")
    line("+0 when -90 pady 1 500")
def wander():
    # On whatever screen is up: moves and choices, then back out.
    for _ in range(r.randrange(1, 8)):
        wait(r.randrange(200, 1200))
        x = r.random()
        if x < 0.6:
            tap(r.choice(arrows), r.randrange(80, 400))
        elif x < 0.85:
            tap(r.choice(("a", "a", "enter", "s", "d")), r.randrange(60, 300), True)
        elif pad:
            line("+0 when -91 padbuttons 1 %d" % (1 << r.randrange(0, 4)))
            wait(r.randrange(60, 300))
            line("+0 when -90 padbuttons 1 0")
    for _ in range(r.randrange(1, 4)):
        wait(r.randrange(500, 1500))
        tap("esc", 150)
def menu():
    if pad and r.random() < 0.3:
        # The pad's pause: its top two buttons together (its first two
        # buttons, as the pad's driver maps them).
        line("+0 when %d padbuttons 1 3" % (-89 if r.random() < 0.7 else -90))
        wait(200)
        line("+0 when -90 padbuttons 1 0")
    else:
        tap("esc", 150)
    wander()
def hotkey():
    tap(r.choice(("f9", "f11", "f12", "1", "2", "3", "4", "5", "6", "7", "8", "9")), 150)
    wander()
def camera():
    tap("f%d" % r.randrange(1, 9), 150)
# A player keeps pressing his buttons on their own as well (as he does at a
# set piece): after half the actions a tap of one of the three buttons every
# controller has (A or Enter, S, D), most often this seed's favourite: a
# button that takes a set piece, or none. The pass button (S) also chooses:
# at a penalty it hands the kick to a team-mate, with a receiver chosen it
# passes that role on; a player who taps it by habit chooses again and again
# and does not wait. (engine/restartwait_test.cpp plays the same player at
# every kind of restart over thousands of seeds.)
favourite = r.choice(("a", "enter", "d", None))
def tapbutton():
    if r.random() < 0.5:
        tap(favourite if favourite and r.random() < 0.6 else r.choice(("a", "enter", "s", "d")),
            r.randrange(60, 250), True)
    # A player at the pad on a side the same with its three main buttons
    # (fire, pass, shoot: its buttons 2, 3 and 4, as the pad's driver maps
    # them), most often fire.
    if padside is not None and r.random() < 0.5:
        line("+0 when -91 padbuttons 1 %d" % r.choice((4, 4, 8, 16)))
        wait(r.randrange(60, 250))
        line("+0 when -90 padbuttons 1 0")
actions = [(run, 34), (press, 24), (camera, 5), (menu, 5), (hotkey, 5), (lambda: wait(r.randrange(200, 3000)), 8)]
if pad:
    actions.append((padplay, 17))
total = sum(w for _, w in actions)
print(", favourite button %s" % (favourite or "none"), file=sys.stderr)
for _ in range(6000):  # far more than a match: what is left after it passes at once
    x = r.randrange(total)
    for f, w in actions:
        if x < w:
            f()
            break
        x -= w
    wait(r.randrange(0, 400))
    tapbutton()
    wait(r.randrange(0, 300))
# After the match: every key and the pad let go, back at the main menu, quit.
for k in sorted(held | {"esc"}):
    line("+0 key %s up" % k)
if pad:
    line("+0 padbuttons 1 0")
    line("+0 padx 1 500")
    line("+0 pady 1 500")
line("+0 await 14")
shot("after", 1500)
line("+0 await 14")
key("f11", 1000)
shot("quit", 1000)
key("right", 300)
key("enter", 300)
for _ in (1, 2):
    key("f11", 3000)
    key("right", 1000)
    key("enter", 300)
print("\n".join(out))
PY
}

# check SEED: that seed's run and its checks; its findings on lines that
# start with the seed.
check() {
  local seed=$1 dir="$out/seed$1" rc=0
  rm -rf "$dir" && mkdir -p "$dir/game" "$dir/match"
  gamedir "$dir/game"
  # The pad library: without it the game finds no pad, and the script's
  # pad would be plugged into nothing.
  cp "$disc/GRIP.GLL" "$dir/game/"
  script "$seed" > "$dir/seed$seed.txt" 2> "$dir/choices.txt"
  echo "seed $seed:$(cut -d: -f2- "$dir/choices.txt"), match seed $((seed % 128))"
  (
    out=$dir
    KOVA_MATCHSEED=$((seed % 128)) KOVA_MATCHSHOTS="$dir/match" KOVA_MATCHLOG="$dir/match.log" \
      game "$dir/game" "$dir/seed$seed.txt" "$limit"
  ) 2>&1 | sed "s/^/seed $seed: /" || rc=1
  [ "${PIPESTATUS[0]}" = 0 ] || rc=1
  if [ "$rc" != 0 ] && [ -e "$dir/match.log" ]; then
    echo "seed $seed: the match log ends:"
    tail -n 8 "$dir/match.log" | sed "s/^/seed $seed:   /"
  fi
  /usr/bin/python3 - "$seed" "$dir" <<'PY' || rc=1
import glob, os, re, sys
seed, dir = sys.argv[1], sys.argv[2]
bad = []
log = open(dir + "/match.log").read().splitlines() if os.path.exists(dir + "/match.log") else []
matches = sorted({int(l.split()[1]) for l in log})
if not matches:
    bad.append("no match played")
# The controllers put on the sides before the kick-off play there from the
# match's first tick (the keyboard and the pad: left the home side, right
# the away side).
choice = open(dir + "/choices.txt").read()
sides = [0, 0]
for device in ("keyboard", "pad"):
    where = re.search(device + r" (\w+)", choice).group(1)
    if where in ("left", "right"):
        sides[where == "right"] += 1
start = [l.split()[6:8] for l in log if l.split()[1] == "1" and l.split()[4] == "start"]
got = [int(h) for h in start[0]] if start else None
if matches and got != sides:
    bad.append("match 1: controllers chosen for the sides %s, at its first tick %s" % (sides, got))
for m in matches:
    mine = [l.split()[2:] for l in log if int(l.split()[1]) == m]
    # The first half and the last period over (a level friendly's choice of
    # a shoot-out jumps the period count on before the second half's end).
    over = [int(w[1]) for w in mine if w[2] == "over"]
    if len(over) < 2 or over[0] != 1:
        bad.append("match %d: did not reach its final whistle (periods over: %s)" % (m, over))
    if any(w[2] == "left" for w in mine):
        bad.append("match %d: left before its end" % m)
    goal = None
    for w in mine:
        if w[2] == "goal":
            if goal:
                bad.append("match %d: goal %s had no replay before the next goal" % (m, goal))
            goal = w[3]
        elif w[2] == "replay" and goal:
            if w[3] == "ended":
                bad.append("match %d: the replay of goal %s never took the ball over the line" % (m, goal))
            goal = None
        elif w[2] == "sequence" and goal:
            goal = None  # the player skipped the goal's sequence and its replay
        elif w[2] == "over" and goal:
            goal = None  # the period ended at the goal: no restart, no replay
        elif w[2] == "dead" and int(w[15]) > 1200:
            bad.append("match %d: a taker stood ready for his player %d engine ticks (over 20 s): %s" %
                       (m, int(w[15]), " ".join(w)))
        elif w[2] == "dead" and int(w[8]) > 2400:
            bad.append("match %d: a restart waited %d engine ticks (over 40 s): %s" % (m, int(w[8]), " ".join(w)))
    if goal:
        bad.append("match %d: goal %s had no replay" % (m, goal))
    lines = sum(1 for w in mine if w[2] == "replay" and w[3] == "goalline")
    pictures = len(glob.glob("%s/match/m%d_*_replay_goalline.png" % (dir, m)))
    if pictures < lines:
        bad.append("match %d: %d replays over the line, %d pictures of them" % (m, lines, pictures))
    goals = sum(1 for w in mine if w[2] == "goal")
    deads = [int(w[8]) for w in mine if w[2] == "dead"]
    ready = [int(w[15]) for w in mine if w[2] == "dead"]
    print("seed %s: match %d: %d goals, %d restarts, the longest wait %d ticks, of a taker ready %d" %
          (seed, m, goals, len(deads), max(deads or [0]), max(ready or [0])))
for b in dict.fromkeys(bad):
    print("seed %s: %s" % (seed, b))
sys.exit(1 if bad else 0)
PY
  # Its sound: none clipped.
  if [ -s "$dir/seed$seed.wav" ]; then
    sox "$dir/seed$seed.wav" -n stat 2>&1 | awk -v s="$seed" '
      /Length/ {len = $3} /Maximum amplitude/ {hi = $3} /Minimum amplitude/ {lo = $3}
      END {printf "seed %s: %d s of sound, peaks %s %s\n", s, len, hi, lo; if (hi >= 0.999 || lo <= -0.999) {print "seed " s ": clipped"; exit 1}}' ||
      rc=1
  else
    echo "seed $seed: no sound written"
    rc=1
  fi
  pngs "$dir"/*.png "$dir"/match/*.png 2>&1 | sed "s/^/seed $seed: /" || rc=1
  if [ "$rc" = 0 ]; then
    # A passed seed's sound has been measured; only a failed one's is kept.
    rm -f "$dir/seed$seed.wav"
    echo "seed $seed: passed ($(ls "$dir/match" | wc -l) pictures of the match in $dir/match)"
  else
    echo "seed $seed: FAILED; again: KOVACCEPT_RANDOMSEEDS=$seed scripts/kovaccept.sh $build randomplay"
  fi
  return $rc
}

echo "randomplay: seeds ${seeds[*]}"
pids=()
for s in "${seeds[@]}"; do
  check "$s" > "$out/seed$s.result" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$out/seed${seeds[$i]}.result"
done
# The failures last, where the suite's summary shows them.
grep -h "FAILED" "$out"/seed*.result || true
exit $status
