#!/usr/bin/env bash
# The friendly's team selection end to end, scripted in real time through
# hosts/teamselhost (the game's start-up and screens; the match set-up is
# reported in place of the match):
#  - a local friendly headless and in the window (xvfb): indoor, leagues and
#    teams chosen by keys, mouse and pad, play; the set-up holds both teams,
#    the indoor flag and cleared standings and stakes; captures of the
#    indoor or outdoor choice and of the selection read by the stock reader;
#  - linked over the serial link on TCP loopback: the answering machine
#    shows the calling machine's choice and its own presses change nothing,
#    both end with the same set-up digest; the master's quit at the indoor
#    or outdoor choice gives 5 there and 16 on the other; killing the master
#    ends the other's selection with 0.
# Usage: scripts/teamselaccept.sh BUILD_DIR (after the build).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
host="$build/hosts/teamselhost"
disc="$build/disc"
out="$build/teamselaccept"
rm -rf "$out" && mkdir -p "$out"

# A game directory as the installer leaves it (English, no sound card, the
# disc in D:) with the pad library beside the program.
gamedir() {
  mkdir -p "$1/fedata"
  printf '\000\000\000\001\004' > "$1/INSTALL.DAT"
  cp "$disc/GRIP.GLL" "$1/"
}

# run DIR SCRIPT VIDEO ARGS...: the host in DIR's game directory, ended
# after a minute (or as $limit says: timeout's own arguments).
run() {
  local dir=$1 script=$2 video=$3
  shift 3
  # shellcheck disable=SC2086
  (cd "$dir" && KOVA_VIDEO=$video KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=on KOVA_PADS=0 \
    KOVA_DRIVE_C="$dir" KOVA_DISC="$disc" KOVA_INPUT="$script" timeout ${limit:-60} "$host" "$@")
}

# The set-up line's field after a name.
field() { tr ' ' '\n' < "$1" | grep -A1 -x "$2" | tail -n 1; }

checkpng() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, png
shots = sys.argv[1:]
for s in shots:
    w, h, rows, info = png.Reader(filename=s).read()
    rows = list(rows)
    assert (w, h) == (640, 480) and len(rows) == 480, s
    assert len(set(b for r in rows[::8] for b in r)) > 8, s + " is blank"
assert open(shots[0], "rb").read() != open(shots[1], "rb").read(), "the two screens look alike"
print("frames:", " ".join(s.rsplit("/", 1)[1] for s in shots))
PY
}

# ---- A local friendly: keys, mouse and pad ----
# The pad's moves and presses are held for less than the front end's repeat
# delay (0.2 s); presses are half a second apart, and each screen's are
# made once its buttons show and it has settled, however long it took to
# open.
local_script() {
  cat <<EOF
0 pad 1 10
+0 await 28
+2000 capture $1/inout.png
# Pad up onto indoor, chosen with Enter.
+200 pady 1 1000
+150 pady 1 500
+400 key enter
+0 await 13
+2000 capture $1/select0.png
# Keys: the left league's next half, the next league; down to its team
# row's next half, the next team.
+200 key right
+500 key enter
+500 key down
+500 key enter
# Mouse: the right league's next half, twice (the screen reads the button
# once a frame: a click is held longer than a loaded machine's frame).
+500 point 5
+200 button 0 down
+300 button 0 up
+500 button 0 down
+300 button 0 up
# Pad: down onto the right team's next half, A.
+500 pady 1 0
+150 pady 1 500
+500 padbuttons 1 4
+150 padbuttons 1 0
+1000 capture $1/select.png
# Play, again every two seconds if missed.
+300 point 13
+200 button 0 down
+300 button 0 up
+0 await !13 click
EOF
}

local_run() {
  local video=$1 dir="$out/local-$1"
  gamedir "$dir"
  local_script "$dir" > "$dir/script.txt"
  if [ "$video" = window ]; then
    (cd "$dir" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=on KOVA_PADS=0 \
      KOVA_DRIVE_C="$dir" KOVA_DISC="$disc" KOVA_INPUT="$dir/script.txt" timeout 90 xvfb-run -a "$host" mode=1) \
      > "$dir/out.txt"
  else
    run "$dir" "$dir/script.txt" headless mode=1 > "$dir/out.txt"
  fi
  cat "$dir/out.txt"
  grep -q "^friendly 4 quit 0$" "$dir/out.txt"
  # National side 1 against team 1 of the league two after the national
  # sides, indoors; no standings, no stakes.
  [ "$(field "$dir/out.txt" ids)" = 144 ]
  grep -q " ids 144 508 indoor 1 outdoor 0 gametype 0 standings 0 stakes 0$" "$dir/out.txt"
  checkpng "$dir/inout.png" "$dir/select.png"
}
local_run headless
local_run window

# ---- A trade set saved under a typed name with blanks ----
# A swap on the trade screen, Done, the second row of the save dialog and a
# name typed key by key, blanks and all: the set, its file and the name in
# use keep every character.
trade_run() {
  local dir="$out/trade"
  rm -rf "$dir"
  gamedir "$dir"
  {
    printf '%s\n' "0 await 46" "+1000 point 46" "+200 button 0 down" "+80 button 0 up" "+400 point 54" "+200 button 0 down" \
      "+80 button 0 up" "+400 point 31" "+200 button 0 down" "+80 button 0 up" "+800 point 32" "+200 button 0 down" \
      "+80 button 0 up" "+1200 key down" "+400 key enter"
    local name="Two Words  end" i c
    for ((i = 0; i < ${#name}; i++)); do
      c=${name:i:1}
      case "$c" in
        " ") echo "+150 key space" ;;
        [A-Z]) printf '%s\n' "+150 key lshift down" "+50 key $(echo "$c" | tr A-Z a-z)" "+50 key lshift up" ;;
        *) echo "+150 key $c" ;;
      esac
    done
    printf '%s\n' "+1000 capture $dir/dialog.png" "+200 key enter"
  } > "$dir/script.txt"
  run "$dir" "$dir/script.txt" headless screen=tradesave > "$dir/out.txt"
  cat "$dir/out.txt"
  grep -qx 'tradeset 0 slot 1 name "Two Words  end"' "$dir/out.txt" &&
    [ "$(dd if="$dir/fedata/tradplyr.001" bs=1 skip=4 count=14 2> /dev/null)" = "Two Words  end" ]
}
trade_run

# ---- Linked: two machines on the serial link over TCP ----
# linked NAME ARGS...: the master (listening, script NAME-master.in) and the
# other machine (NAME-slave.in) started; their reports go to NAME-master.out
# and NAME-slave.out.
linked() {
  local name=$1
  shift
  local port=$((20000 + RANDOM % 20000))
  gamedir "$out/$name-m"
  gamedir "$out/$name-s"
  # shellcheck disable=SC2086
  KOVA_COM1="listen:127.0.0.1:$port" limit=${masterlimit:-60} run "$out/$name-m" "$out/$name-master.in" headless "$@" ${masterargs:-} serial=call \
    > "$out/$name-master.out" 2> "$out/$name-master.err" &
  master=$!
  sleep 1
  KOVA_COM1="connect:127.0.0.1:$port" run "$out/$name-s" "$out/$name-slave.in" headless "$@" serial=answer \
    > "$out/$name-slave.out" 2> "$out/$name-slave.err" &
  slave=$!
}

# Play: the master (with a custom team of its own; the other machine has
# none) chooses indoor, then the teams, presses 0.5 s apart, more than the 35
# ticks the master waits between two choices: the left league back five
# times from the national sides to the custom entry, the right league on
# once by the mouse (a second click 0.15 s later is too soon and moves
# nothing). The other machine presses keys and clicks where the arrows are,
# and must still end with the master's teams: the same set-up, digest and
# all, its left panel showing the master's custom team. Each machine's
# presses wait for its own screens, and the master's Play comes well after
# the other's capture of its selection.
printf '%s\n' "0 await 28" "+1000 capture $out/play-master-inout.png" "+200 key up" "+400 key enter" "+0 await 13" \
  "+2000 key enter" "+500 key enter" "+500 key enter" "+500 key enter" "+500 key enter" \
  "+500 point 5" "+200 button 0 down" "+80 button 0 up" "+70 button 0 down" "+80 button 0 up" \
  "+1500 capture $out/play-master-select.png" \
  "+4000 point 13" "+200 button 0 down" "+400 button 0 up" "+0 await !13 click" > "$out/play-master.in"
printf '%s\n' "0 await 9" "+0 key up" "+300 key right" "+3500 key left" "+300 key up" "+300 mouse -30 -50" "+200 button 0 down" \
  "+80 button 0 up" "+200 key right" "+3500 capture $out/play-slave-select.png" > "$out/play-slave.in"
linked_play() {
  masterargs=custom=Quayside linked play mode=2
  wait "$master" && wait "$slave" || return 1
  cat "$out/play-master.out" "$out/play-slave.out"
  grep -q "^setup .* indoor 1 outdoor 0 gametype 0 standings 0 stakes 0$" "$out/play-master.out" &&
    cmp "$out/play-master.out" "$out/play-slave.out" &&
    # The custom team on the left (no database id) and, on the right, the
    # first team (id 143) of the league after the national sides: one move.
    grep -q " ids -1 143 indoor" "$out/play-master.out" &&
    grep -q '^shown "Quayside" "' "$out/play-master.out"
}
linked_play
checkpng "$out/play-master-select.png" "$out/play-slave-select.png" "$out/play-master-inout.png"

# Quit: the master asks to quit at the indoor or outdoor choice and answers
# yes; the other machine is told (its one-answer message taken with Enter).
printf '%s\n' "0 await 28" "+500 key f11" "+800 key right" "+300 key enter" > "$out/quit-master.in"
printf '%s\n' "7000 key enter" "+1000 key enter" > "$out/quit-slave.in"
linked_quit() {
  linked quit screen=inout
  wait "$master" && wait "$slave" || return 1
  cat "$out/quit-master.out" "$out/quit-slave.out"
  grep -qx "inout 5" "$out/quit-master.out" && grep -qx "inout 16" "$out/quit-slave.out"
}
linked_quit

# Killed: once both machines are at the team selection (about 5.5 s; the
# master's keys wait for its indoor or outdoor choice), the master is killed
# (its time limit, 20 s, ends it with SIGKILL: slack for a loaded machine's
# start); the other's selection ends with 0 (no quit) when the link finds
# it gone (10 s).
printf '%s\n' "0 await 28" "+500 key up" "+400 key enter" > "$out/kill-master.in"
printf '%s\n' "# nothing" > "$out/kill-slave.in"
linked_kill() {
  masterlimit="-s KILL 20" linked kill mode=2
  wait "$master" || true
  wait "$slave" || return 1
  cat "$out/kill-slave.out"
  grep -qx "friendly 0 quit 0" "$out/kill-slave.out"
}
linked_kill
echo "team selection: all runs passed"

