#!/usr/bin/env bash
# Linked friendlies from the menus, two processes of hosts/linkscreens for
# each road into one: the serial link (the modem screen's call and answer
# with the direct cable) over TCP and over a socat pseudo-terminal pair;
# emulated modems, one answering, the other dialling the dial directory's
# first number, which its phone book maps to the first; the network, Ann
# hosting and Cy joining from the list, Ann's start. On each road both
# machines reach the linked team selection, the master's choice (indoors,
# the right league moved on by one) shows on the other, a friendly of
# 2-minute halves (the computer playing both sides, the machines' keys at
# its menus) is played by the game's match loop, and both machines write a
# digest of every engine tick (leaving out the ball's picture) that must
# agree; then both go back to the team selection, the master plays again,
# and the second match agrees until both leave it.
# The matches run on the program's own clock (hosts/linkscreens clock=),
# as fast as they are drawn and exchanged; the screens on the real one.
# On the network that is some 130 steps a second and the first match is
# played to its end (some 18,000 steps with its added time); the serial
# wire (and the modem on it) keeps the link's real 100 Hz, some 47 steps a
# second, and there both machines leave the first match together at engine
# tick 1,800 (900 steps; LINKFRIENDLY_FULL=1 plays it out: some seven
# minutes a road).
# Usage: hosts/linkscreens_friendly.sh BUILD_DIRECTORY [ROAD...]
# (roads: tcp pty modem net; all by default).
set -euo pipefail
# The logs hold the teams' names in the game's own 8-bit characters.
export LC_ALL=C
build=$(cd "$1" && pwd)
shift
roads=("$@")
[ ${#roads[@]} -gt 0 ] || roads=(tcp pty modem net)
out="$build/linkfriendly"
mkdir -p "$out"
program="$build/hosts/linkscreens"
# The engine tick both machines leave the second match at, and the first
# where it is not played out.
second=900
first=1800
[ "${LINKFRIENDLY_FULL:-0}" = 0 ] || first=0

# press CODE [DELAY]: the mouse onto the button that returns the code (DELAY
# ms on) and its button pressed, held long enough for a loaded machine: a
# screen reads the button as it is at each pass, and a press between two
# passes is lost. click: the same once the button shows (await), so that no
# click goes to a screen not yet up.
press() { printf '+%d point %d\n+150 button 0 down\n+400 button 0 up\n' "${2:-300}" "$1"; }
click() { printf '+0 await %d\n' "$1"; press "$@"; }
again() { for _ in $(seq 1 "$2"); do press "$1"; printf '+700 key f12\n'; done; }
# The master's team selection: indoors (up, Enter at the indoor or outdoor
# choice, once its indoor button, 27, shows), the right league on by one
# (its arrow), play. The second time indoors again and the teams as they
# are.
indoors() { printf '+0 await 27\n+1000 capture %s\n+1000 key up\n+400 key enter\n' "$1"; }
choose() {
  indoors "$1/inout.png"
  click 5 3000
  printf '+1000 capture %s\n' "$1/select.png"
}
again_indoors() { indoors "$1/inout2.png"; printf '+0 await 13\n+2000 capture %s\n' "$1/select2.png"; }
play() { click 13 1500; }
# The modem screen's call (2) or answer (3), pressed again every two seconds
# (a press while the screen still comes up is lost) until the indoor or
# outdoor choice shows: its indoor button (27) on the master, which
# chooses, its back button (26) on the other. While a machine calls or
# answers nothing reads the presses.
connect() { click "$1"; printf '+0 await %d click\n' "$2"; }

# run DIR NAME SCRIPT ARGS...: a machine with its own game directory,
# leaving the first match at tick $leave (0: played out), ended after ten
# minutes; its time-out's process id is left in pid_NAME.
run() {
  local dir=$1 name=$2 script=$3
  shift 3
  mkdir -p "$dir/$name"
  printf '\0\0\0\1\4' > "$dir/$name/INSTALL.DAT"
  (cd "$dir/$name" && exec env KOVA_DRIVE_C="$dir/$name" KOVA_SOUNDCARD=none KOVA_MOUSE=on KOVA_VIDEO=headless \
    KOVA_AUDIO=none KOVA_DISC="$build/disc" KOVA_IPX_PORT="$port" KOVA_INPUT="$script" \
    timeout 600 "$program" "$@" clock=5 matches=2 leave="$leave,$second" log="$dir/$name.log" digests="$dir/$name.dig" \
    > "$dir/$name.out" 2>&1) &
  eval "pid_$name=$!"
}

# The settings of the modem screen: the direct cable (0) or the list's
# first modem (1), on COM1 at the fastest of the four rates (a match's
# input frames outrun the slower ones).
settings() {
  mkdir -p "$1/modem"
  cp "$build/disc/modem/"* "$1/modem/"
  printf '%b\0\0\0\0\0\0\0\3\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0' "\\$2" > "$1/modem/custom.cfg"
}

# check DIR MASTER OTHER: what both machines must show.
check() {
  local dir=$1 m=$2 o=$3
  for f in "$m" "$o"; do
    grep -v "^game row\|^hand" "$dir/$f.log" | cut -c1-100
    [ "$(grep -c "^match [12] start$" "$dir/$f.log")" = 2 ] || return 1
    grep -q "^ended after match 2$" "$dir/$f.log" || return 1
    # The first match played to its end, with its second half, where it is
    # played out.
    [ "$leave" != 0 ] || grep -q "^match 1 step [0-9]* mode 0 period 2 " "$dir/$f.log" || return 1
  done
  grep -q "^teamsel mode 2 master 1 machines 2$" "$dir/$m.log" &&
    grep -q "^teamsel mode 2 master 0 machines 2$" "$dir/$o.log" || return 1
  # The master's choice on both, both times; the first time the right side
  # is not the one that shows before a choice.
  [ "$(grep "^shown" "$dir/$m.log")" = "$(grep "^shown" "$dir/$o.log")" ] || return 1
  [ "$(grep -c "^shown" "$dir/$m.log")" = 2 ] || return 1
  ! grep -m1 '^shown' "$dir/$m.log" | grep -q '"Valdoria"$' || return 1
  # The first match's end, score and all, on both.
  [ "$(grep "^match 1 end" "$dir/$m.log" | cut -d' ' -f1-4)" = "$(grep "^match 1 end" "$dir/$o.log" | cut -d' ' -f1-4)" ] ||
    return 1
  # Every engine tick of the first match agrees; the second agrees as far
  # as both went (the loop's last steps before it was left are each
  # machine's own).
  grep "^1 " "$dir/$m.dig" > "$dir/$m.1" && grep "^1 " "$dir/$o.dig" > "$dir/$o.1" && cmp "$dir/$m.1" "$dir/$o.1" ||
    return 1
  local n
  n=$(grep -c "^2 " "$dir/$m.dig")
  [ "$n" -gt 300 ] && [ "$(grep -c "^2 " "$dir/$o.dig")" -gt 300 ] || return 1
  n=$((n < $(grep -c "^2 " "$dir/$o.dig") ? n : $(grep -c "^2 " "$dir/$o.dig")))
  cmp <(grep "^2 " "$dir/$m.dig" | head -n "$n") <(grep "^2 " "$dir/$o.dig" | head -n "$n") || return 1
  echo "road $(basename "$dir"): the digests of $(grep -c "^1 " "$dir/$m.dig") engine steps of match 1" \
    "($(grep "^match 1 end" "$dir/$m.log" | cut -d' ' -f4)) and of $n of match 2 agree"
}

# failed DIR A B: a road whose machines did not both end well shows what
# each had reached, and fails.
failed() {
  local f
  for f in "$2" "$3"; do
    echo "road $(basename "$1"): $f's log and messages:"
    grep -av "^game row\|^hand" "$1/$f.log" | tail -n 12 | cut -c1-100
    tail -n 5 "$1/$f.out"
  done
  false
}

# ---- The serial link: the modem screen's call and answer, the cable on TCP or a pty pair ----
serial() {
  local kind=$1 dir="$out/$1" cable=""
  rm -rf "$dir" && mkdir -p "$dir"
  port=$((20000 + RANDOM % 20000))
  local wirea wireb
  if [ "$kind" = tcp ]; then
    wirea="listen:127.0.0.1:$port" wireb="connect:127.0.0.1:$port"
  else
    socat pty,raw,echo=0,link="$dir/com.a" pty,raw,echo=0,link="$dir/com.b" &
    cable=$!
    for _ in $(seq 1 50); do [ -e "$dir/com.a" ] && [ -e "$dir/com.b" ] && break; sleep 0.1; done
    wirea="tty:$dir/com.a" wireb="tty:$dir/com.b"
  fi
  settings "$dir/caller" 0
  settings "$dir/answerer" 0
  { printf '3000 key f12\n'; connect 2 27; choose "$dir"; play; } > "$dir/caller.txt"
  { again_indoors "$dir"; play; } > "$dir/after.txt"
  { printf '2000 key f12\n'; connect 3 26; } > "$dir/answerer.txt"
  KOVA_COM1=$wirea run "$dir" caller "$dir/caller.txt" modem afterinput="$dir/after.txt"
  sleep 1
  KOVA_COM1=$wireb run "$dir" answerer "$dir/answerer.txt" modem
  local r=0
  wait "$pid_caller" || r=1
  wait "$pid_answerer" || r=1
  [ -z "$cable" ] || kill "$cable" 2> /dev/null || true
  [ -z "$cable" ] || wait "$cable" 2> /dev/null || true
  [ $r = 0 ] || failed "$dir" caller answerer
  check "$dir" caller answerer
}

# ---- Emulated modems: Amy answers, Ben dials the directory's first number ----
modem() {
  local dir="$out/modem"
  rm -rf "$dir" && mkdir -p "$dir"
  port=$((20000 + RANDOM % 20000))
  settings "$dir/amy" 1
  settings "$dir/ben" 1
  local number
  number=$(/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], "rb").read()[:32].split(b"\0")[0].decode("latin-1"))' \
    "$build/disc/modem/direct.cfg")
  { printf '1500 key f12\n'; connect 3 26; } > "$dir/amy.txt"
  { printf '3000 key f12\n'; click 1; printf '+1000 key f12\n'; click 3; choose "$dir"; play; } > "$dir/ben.txt"
  { again_indoors "$dir"; play; } > "$dir/after.txt"
  KOVA_COM1=modem KOVA_MODEM_PORT=$((port + 1)) run "$dir" amy "$dir/amy.txt" modem
  KOVA_COM1=modem KOVA_MODEM_PORT=$((port + 2)) KOVA_MODEM_BOOK="$number=127.0.0.1:$((port + 1))" \
    run "$dir" ben "$dir/ben.txt" modem afterinput="$dir/after.txt"
  local r=0
  wait "$pid_amy" || r=1
  wait "$pid_ben" || r=1
  [ $r = 0 ] || failed "$dir" ben amy
  check "$dir" ben amy
}

# ---- The network: Ann hosts, Cy joins from the list, Ann starts ----
net() {
  local dir="$out/net"
  rm -rf "$dir" && mkdir -p "$dir"
  port=$((20000 + RANDOM % 20000))
  { printf '1500 key f12\n'; again 32 3; printf '+6000 key f12\n'; click 6; choose "$dir"; play; } > "$dir/ann.txt"
  { printf '2500 key f12\n'; again 36 6; } > "$dir/cy.txt"
  { again_indoors "$dir"; play; } > "$dir/after.txt"
  run "$dir" ann "$dir/ann.txt" net afterinput="$dir/after.txt"
  run "$dir" cy "$dir/cy.txt" net
  local r=0
  wait "$pid_ann" || r=1
  wait "$pid_cy" || r=1
  [ $r = 0 ] || failed "$dir" ann cy
  check "$dir" ann cy
}

for road in "${roads[@]}"; do
  case "$road" in
    tcp | pty) leave=$first; serial "$road" ;;
    modem) leave=$first; modem ;;
    net) leave=0; net ;;
    *) echo "linkscreens_friendly: no road $road" >&2; exit 2 ;;
  esac
done
echo "linked friendlies: all roads passed"
