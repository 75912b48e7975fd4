# Shared steps of the acceptance runs of the shipped programs (sourced by
# scripts/accept/*.sh; see scripts/kovaccept.sh). Each run gets its build
# directory and its own output directory; the game runs in the window under
# xvfb from a game directory of its own, driven by a KOVA_INPUT script with
# times counted from the program's start.
set -euo pipefail
export LC_ALL=C
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
disc=${KOVACCEPT_DISC:-$build/disc}
[ -d "$disc" ] || disc=$(cd "$build/.." && pwd)/build/disc

# gamedir DIR: a game directory as the installer leaves it (English, a
# Sound Blaster 16, the disc in D:) with the options' match length at
# 2-minute halves (the other options at their defaults).
gamedir() {
  mkdir -p "$1/fedata"
  printf '\0\5\0\1\4' > "$1/INSTALL.DAT"
  /usr/bin/python3 - "$1/fedata/options.dat" <<'PY'
import struct, sys
v = [0] * 27
for o, x in ((0, 1), (1, 1), (2, 1), (6, 1), (8, 1), (9, 1), (10, 2), (11, 1), (12, 4), (14, 0), (16, 1),
             (17, 22), (18, 51), (19, 83), (23, 3)):
    v[o] = x
open(sys.argv[1], "wb").write(struct.pack("<27i", *v) + bytes(20))
PY
}

# Script lines (times relative to the line before). t_click CODE [NEXT]
# waits for its button to show (await) and its screen to settle, moves the
# mouse onto it and presses; with NEXT, the code of a button only the
# screen it leads to has, it presses again every two seconds until that
# shows, while its own button is still there (a press on a screen still
# fading in can be lost; once the screen goes, a press would land on the
# next); !CODE, one that screen lacks (a dialog reuses the codes of the
# screen behind it: -87, a dialog up, is awaited instead, since a code gone
# only while the dialog opens can be missed). A key is held for a moment, as fingers do; a capture goes into
# the output.
t_click() {
  printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"
  [ -z "${2:-}" ] || printf '+0 await %s click\n' "$2"
}
t_key() { printf '+%s key %s down\n+200 key %s up\n' "${2:-300}" "$1" "$1"; }
t_shot() { printf '+%s capture %s/%s.png\n' "${2:-1500}" "$out" "$1"; }
# The start: the legal screen and the movies skipped by Esc, Play at the
# attract screen, the main menu (its Intro button, 14, is its own).
t_boot() {
  printf '0 await 30 esc\n'
  t_click 30 14
  t_shot "${1:-menu}" 1500
}
# The main menu's quit: F11, the answer moved to yes, Enter (again a few
# seconds later should a key be lost: the program has ended otherwise).
t_quit() {
  printf '+0 await 14\n'
  t_key f11 1000; t_shot quit 1000; t_key right 300; t_key enter 300
  for _ in 1 2; do t_key f11 3000; t_key right 1000; t_key enter 300; done
}
# In a match (awaits of -100 - N: the match menu's screen N up, -100 none;
# a key pressed every two seconds until its screen is gone): at the
# controller screen the keyboard goes to SIDE (left, right or none), the
# choice confirmed by fire ('a'); the match options passed by Esc, then
# Resume match on the match menu.
t_kickoff() {
  printf '+0 await -110\n'
  t_shot "${2:-}controllers" 1500
  # The side's key again in turn with fire until the screen goes: a loaded
  # machine may miss the first, and fire alone does nothing in the middle.
  if [ "$1" = none ]; then
    printf '+0 await !-110 a\n+0 await -104\n'
  else
    t_key "$1" 500
    printf '+0 await !-110 %s a\n+0 await -104\n' "$1"
  fi
  t_shot "${2:-}matchoptions" 1000
  printf '+0 await !-104 esc\n+0 await -101\n'
  t_shot "${2:-}matchmenu" 1000
  printf '+0 await !-101 a\n+0 await -100\n'
}
# To the end of a match and the screen with button CODE after it: fire
# every two seconds while it plays (KEYS in turn, fire by default, which
# takes a human side's set pieces);
# each menu that opens (-98: a match menu up; -97: one up or the match
# over) gets down, down and fire (a level friendly's choice: a draw), then
# Esc, up and fire in turn until it closes (a screen opened from it goes
# back on Esc; a decided match's menu, whose fire picked its statistics,
# gets up to its first row, Continue; where the choice missed its keys, a
# row is taken).
t_toend() {
  for _ in 1 2 3 4 5 6 7 8; do
    printf '+0 await -97 %s\n' "${2:-a}"
    printf '+1000 key down down\n+150 key down up\n+300 key down down\n+150 key down up\n+300 key a down\n+150 key a up\n'
    printf '+500 await !-98 esc up a\n'
  done
  printf '+0 await %s\n' "$1"
}
# A player at the keyboard scores: off the ball he runs at the goal his side
# attacks (the arrow FIRST in the first half, SECOND in the second; right
# runs to the +z end under the kick-off's camera, left to the -z end),
# pressing s (another player to the ball) and q (a sprint) every two
# seconds in turn, until he is on the ball (await -95 in the first half,
# -94 in the second). Then, as long as he keeps the ball in play, he goes
# the way the game gives for the arrows as the camera has turned them
# (awaits of -61 to -70: at the goal, and across to its mouth where he is
# wide of it), a few turns over, until he is near enough to shoot; there he
# shoots (d, held until the shot goes of itself at full power) with the
# arrows that aim low at the far side of the goal (-71 to -80). Where the
# ball is dead he takes his side's set piece with fire (a) until play goes
# on (await !-93): every button takes a set piece, but the pass button (s)
# at his side's penalty hands the kick to a team-mate, so pressed alone it
# would hand it on for ever. So until a goal is on the score bar (-95 and
# -94 end on it, on the half's end, and when a menu opens or the match
# stops), at most SHOTS times a half; then he lets go (the times left go at
# once, in the celebration or the break, where a shot does nothing; the
# steering's awaits pass at once where he is not on the ball).
t_score() {
  local i c k half arrow
  for half in 1 2; do
    arrow=$1
    [ "$half" = 1 ] || arrow=$2
    for i in $(seq 1 "$3"); do
      printf '+0 key %s down\n+0 await %s s q\n+0 key %s up\n' "$arrow" $((half - 96)) "$arrow"
      for c in $(seq 1 12); do
        for k in 1 2 4 8 5 9 6 10; do t_arrows "$k" "+0 await !$((-60 - k))"; done
      done
      printf '+0 key d down\n+300 key d down\n'
      for c in 1 2 3; do
        for k in 5 9 6 10; do t_arrows "$k" "+0 await !$((-70 - k))"; done
      done
      printf '+0 key d up\n+0 await !-93 a\n'
    done
  done
}
# t_arrows K LINE: the arrows K (up 1, down 2, right 4, left 8, added) held
# over the script's LINE.
t_arrows() {
  local a n=0
  for a in up down right left; do
    [ $(($1 >> n & 1)) = 0 ] || printf '+0 key %s down\n' "$a"
    n=$((n + 1))
  done
  printf '%s\n' "$2"
  n=0
  for a in up down right left; do
    [ $(($1 >> n & 1)) = 0 ] || printf '+0 key %s up\n' "$a"
    n=$((n + 1))
  done
}

# A player at the keyboard: runs, passes and shots for SECONDS, a capture
# named NAME_N every minute.
t_play() {
  local n=$(($1 / 4)) i
  for i in $(seq 1 "$n"); do
    printf '+600 key right down\n+500 key right up\n+50 key a down\n+80 key a up\n'
    printf '+400 key up down\n+400 key up up\n+50 key s down\n+80 key s up\n+300 key left down\n+300 key left up\n'
    printf '+1240 key down down\n+100 key down up\n'
    [ $((i % 15)) != 0 ] || t_shot "$2_$((i / 15))" 0
  done
}

# game DIR SCRIPT LIMIT [PROGRAM]: kovados (or PROGRAM) in the window from
# game directory DIR, its sound card's output in $out/NAME.wav; stdout and
# stderr in $out/NAME.log. Fails on a non-zero status, a time-out, any
# sanitizer report, or a text drawn past its box or the screen, over
# another text, or a placeholder text (the text drawers' counters in
# $out/NAME.text).
game() {
  local dir=$1 script=$2 limit=$3 program=${4:-$build/kovados} name
  name=$(basename "$script" .txt)
  local rc=0 dog
  # Shortly before the bound, the stacks of the program's threads (found by
  # its directory): a run that hangs shows where.
  (sleep $((limit > 60 ? limit - 20 : limit)) && stacks "$dir" "$program" "$out/$name.stacks") > /dev/null 2>&1 &
  dog=$!
  (cd "$dir" && KOVA_VIDEO=window KOVA_AUDIO="wav:$out/$name.wav" KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$dir" \
    KOVA_CLOCK="${clock:-1997-07-14 17:00}" KOVA_INPUT="$script" KOVA_DISC="$disc" KOVA_CDROM="$disc" \
    KOVA_TEXTREPORT="$out/$name.text" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
    LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    timeout "$limit" xvfb-run -a -n $((100 + RANDOM % 800)) -f "$out/.xauth.$name" "$program" > "$out/$name.log" 2>&1) || rc=$?
  pkill -P "$dog" 2> /dev/null || true # its sleep, then itself
  kill "$dog" 2> /dev/null || true
  if grep -Eq "runtime error:|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer" "$out/$name.log"; then
    echo "$name: sanitizer report" >&2
    grep -E -A12 "runtime error:|ERROR: .*Sanitizer" "$out/$name.log" | head -40 >&2
    return 1
  fi
  if [ "$rc" = 124 ]; then
    echo "$name: still running after $limit s" >&2
    # Where its script stood (an await that never came, or played through).
    grep -a "^input script:" "$out/$name.log" | tail -n 2 >&2 || true
    # The main thread's innermost frames, the rest in the file.
    [ ! -s "$out/$name.stacks" ] || grep -A8 "^Thread 1 " "$out/$name.stacks" | head -n 9 >&2 || true
    return 1
  fi
  if [ "$rc" != 0 ]; then
    echo "$name: status $rc" >&2
    tail -n 20 "$out/$name.log" >&2
    return 1
  fi
  textcounters "$out/$name.text"
}

# stacks DIR PROGRAM FILE: the threads' stacks of PROGRAM running in DIR, by
# the debugger, into FILE (nothing when neither is there).
stacks() {
  local p
  command -v gdb > /dev/null || return 0
  for p in $(pgrep -f "$2" || true); do
    if [ "$(readlink "/proc/$p/cwd" 2> /dev/null)" = "$1" ] && [ "$(readlink "/proc/$p/exe" 2> /dev/null)" = "$2" ]; then
      timeout 30 gdb -p "$p" -batch -ex "thread apply all bt 12" > "$3" 2>&1 || true
    fi
  done
}

# textcounters FILE: the text drawers' counters a program wrote at its exit
# (KOVA_TEXTREPORT) are all 0: texts past their box or the screen,
# placeholder texts and texts drawn over each other.
textcounters() {
  [ -e "$1" ] || { echo "$1: no text counters written" >&2; return 1; }
  if ! grep -q "^pastbox 0$" "$1" || ! grep -q "^offwindow 0$" "$1" || ! grep -q "^placeholder 0$" "$1" ||
    ! grep -q "^overlap 0$" "$1"; then
    echo "$1: text counters not 0:" >&2
    head -n 20 "$1" >&2
    return 1
  fi
}

# pngs FILE...: each a 640x480 picture with something on it.
pngs() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, png
for s in sys.argv[1:]:
    w, h, rows, info = png.Reader(filename=s).read()
    rows = [bytes(r) for r in rows]
    assert (w, h) == (640, 480) and len(rows) == 480, s + ": not 640x480"
    assert len(set(b for r in rows[::8] for b in r)) > 8, s + " is blank"
PY
}
# differ A B: the two pictures differ.
differ() { ! cmp -s "$1" "$2" || { echo "$1 and $2 look the same" >&2; return 1; }; }

# wav FILE [MINUTES [SILENT]]: sound in every whole minute (and at least
# MINUTES of them), none clipped. With SILENT a minute may be silent (a
# practice's own menus mute music, crowd and commentary, so a minute spent
# in them has only the clicks), as long as one has sound.
wav() {
  local minutes heard=0
  minutes=$(sox "$1" -n stat 2>&1 | awk '/Length/ {print int($3 / 60)}')
  [ "$minutes" -ge "${2:-0}" ] || { echo "$1: $minutes minutes of sound" >&2; return 1; }
  sox "$1" -n stat 2>&1 | awk -v f="$1" '
    /Maximum amplitude/ {hi = $3} /Minimum amplitude/ {lo = $3}
    END {if (hi >= 0.999 || lo <= -0.999) {print f ": clipped " hi " " lo; exit 1}}' >&2
  for m in $(seq 0 $((minutes - 1))); do
    if sox "$1" -n trim $((m * 60)) 60 stat 2>&1 | awk -v m="$m" -v f="$1" '
      /RMS     amplitude/ {rms = $3}
      END {if (rms < 0.001) {print f ": minute " m " silent (rms " rms ")"; exit 1}}' >&2; then
      heard=1
    elif [ -z "${3:-}" ]; then
      return 1
    fi
  done
  [ "$heard" = 1 ] || [ "$minutes" = 0 ] || { echo "$1: no minute with sound" >&2; return 1; }
}
