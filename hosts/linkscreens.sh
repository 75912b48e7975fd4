#!/usr/bin/env bash
# Linked screens in several processes (hosts/linkscreens), driven by input
# scripts in real time: three machines on the network (IPX in UDP on this
# host), hosting, joining from the list, chat, a removal and the start into
# the linked team selection; a host that vanishes; hostile peers on raw
# sockets, a host listing more players than a session takes and a hostile
# joiner; two machines with emulated modems, one dialling the other through
# its phone book. Usage: hosts/linkscreens.sh BUILD_DIRECTORY
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$build/linkscreens"
rm -rf "$out" && mkdir -p "$out"
program="$build/hosts/linkscreens"

# A game directory of its own for each machine (the installer's options:
# English, no sound).
machine() {
  mkdir -p "$out/$1"
  printf '\0\0\0\1\4' > "$out/$1/INSTALL.DAT"
}
# Starts machine $1 with script $2 and the rest as arguments in the
# background, headless (window=1: in a window of its own X server); its
# time-out's process id is left in pid_$1.
run() {
  local name=$1 script=$2 video=headless
  shift 2
  [ -z "${window:-}" ] || video=window
  # shellcheck disable=SC2086
  (cd "$out/$name" && exec env KOVA_DRIVE_C="$out/$name" KOVA_SOUNDCARD=none KOVA_MOUSE=on KOVA_VIDEO=$video \
    KOVA_AUDIO=none KOVA_DISC="$build/disc" KOVA_IPX_PORT="$port" KOVA_INPUT="$script" \
    timeout 60 ${window:+xvfb-run -a} "$program" "$@" log="$out/$name.log" > "$out/$name.out" 2>&1) &
  eval "pid_$name=$!"
}
# Script lines: click the button of a code; set the player's name.
click() { printf '+300 point %d\n+150 button 0 down\n+400 button 0 up\n' "$1"; }
# A text field takes keys only once its screen has read the click (a frame
# later, several hundred milliseconds on a loaded machine): keys pressed
# before go to the screen's own keyboard handler and are lost, as on the
# machine. What the fields show is no button, so they get a second.
name() {
  click 29
  printf '+1000 key backspace\n'
  for _ in $(seq 1 19); do printf '+60 key backspace\n'; done
  printf '+100 type %s\n+100 key enter\n' "$1"
}
chat() { click 30; printf '+1000 type %s\n+200 key enter\n' "$1"; }
# Clicks the button of code $1 every two seconds until the next screen's
# button of code $2 shows (a click the screen misses while it lists the
# network is taken at the next try).
until_shows() { printf '+300 point %d\n+0 await %d click\n' "$1" "$2"; }
wait_for() { # file, text, seconds
  for _ in $(seq 1 $((10 * $3))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "linkscreens: no '$2' in $1" >&2
  cat "$1" >&2 || true
  return 1
}
port=$((20000 + RANDOM % 20000))

# Six arrow-downs from game row 4, each a press of its own, also when one
# is read right after the list's refresh. (The key ring holds one key: two
# pressed during one refresh are both lost, as on the machine.)
downs() {
  printf '+300 point 40\n'
  for _ in 1 2 3 4 5 6; do printf '+300 key down\n'; done
}
shot() { printf '+%d capture %s\n' "$1" "$out/$2.png"; }
# Clicks are repeated: a click the screen misses while it lists the network
# is taken at the next try, and one on a screen without the button does nothing.
again() { for _ in $(seq 1 "$2"); do click "$1"; printf '+700 key f12\n'; done; }

# Two machines: Ann hosts, Bo joins from the list (in the window, under
# xvfb); each says a line, which the other shows, and each captures the
# lobby and the chat; then Ann's process is killed: Bo's lobby ends with the
# link lost (227), or with no players (673) or too few (715) when the
# listing loses the host first; never with the host's goodbye (608), which a
# killed host cannot send.
for m in ann bo; do machine $m; done
# Ann's create (32) leads to her lobby (34: remove), Bo's click on the
# first game row (36) to his (33: leave).
{ printf '1500 key f12\n'; name Ann; downs
  until_shows 32 34; shot 3000 lobby; printf '+2000 key f12\n'; chat 'Hi Bo'; shot 3000 chat; } > "$out/ann.txt"
{ printf '2500 key f12\n'; name Bo; until_shows 36 33; shot 1500 lobby-window; chat 'Bo here'; shot 3000 chat-window
  printf '+1000 key f12\n'; } > "$out/bo.txt"
run ann "$out/ann.txt" net
window=1 run bo "$out/bo.txt" net quiton=227,673,715,608
wait_for "$out/ann.log" "^chat Bo: Bo here$" 40
wait_for "$out/bo.log" "^chat Ann: Hi Bo$" 20
# Ann's arrow-downs: three to the last visible row, then the list scrolls on
# (it used to leave for the create button there).
grep -q "^game row 7 top [1-3]$" "$out/ann.log"
# Ann's capture of the chat comes a moment after her line.
for _ in $(seq 1 100); do [ -s "$out/chat.png" ] && [ -s "$out/chat-window.png" ] && break; sleep 0.1; done
sleep 1
# The host's process dies at once: no goodbye leaves it.
pkill -KILL -P "$pid_ann"
wait "$pid_ann" || true
wait "$pid_bo"
cat "$out/ann.log" "$out/bo.log"
grep -Eq "^message (227|673|715)$" "$out/bo.log"
! grep -q "^message 608$" "$out/bo.log"
grep -q "^ended by message" "$out/bo.log"
# Three machines: Ann hosts, Bo and then Cy join from the list; Ann removes
# row 1 (Bo), whose lobby alone ends (told by the host, or finding itself
# gone from the session's players); then Ann starts, and Ann and Cy reach
# the linked team selection with two machines.
rm -f "$out"/*.log
port=$((20000 + RANDOM % 20000))
for m in ann bo cy; do rm -rf "${out:?}/$m"; machine $m; done
{ printf '1500 key f12\n'; again 32 3; printf '+9000 key f12\n'; click 45; click 34; shot 3000 removed
  printf '+2000 key f12\n'; click 6; } > "$out/ann.txt"
{ printf '2500 key f12\n'; again 36 6; } > "$out/bo.txt"
{ printf '6000 key f12\n'; again 36 6; } > "$out/cy.txt"
run ann "$out/ann.txt" net
run bo "$out/bo.txt" net quiton=543,673,715
run cy "$out/cy.txt" net
wait_for "$out/bo.log" "^ended by message" 40
wait_for "$out/ann.log" "^teamsel mode 2 master 1 machines 2$" 30
wait_for "$out/cy.log" "^teamsel mode 2 master 0 machines 2$" 10
for m in ann cy; do pkill -KILL -P "$(eval echo "\$pid_$m")" || true; done
wait "$pid_ann" "$pid_bo" "$pid_cy" || true
cat "$out/ann.log" "$out/bo.log" "$out/cy.log"
grep -q "^remove row 1 machine [1-7]$" "$out/ann.log"
! grep -q "^message" "$out/cy.log"

# Two runs side by side. A hostile LAN on raw sockets: 40 games answer every
# listing, names filling their 32 bytes unterminated, none of them a real
# host; Dee's list holds 32 of them, and joining one ends with the failed
# join's text (370). Two machines with emulated modems: Amy answers, Ben
# dials the first number of the disc's dial directory, which his phone book
# maps to Amy's modem; both reach the linked team selection, Ben the caller
# as the master, until Amy's machine dies.
rm -f "$out"/*.log
port=$((20000 + RANDOM % 20000))
machine dee
/usr/bin/python3 "$here/linkscreens_hostile.py" 239.255.75.97 "$port" 40 15 > "$out/hostile.out" &
hostile=$!
{ printf '2500 key f12\n+3000 key f12\n'; click 36; } > "$out/dee.txt"
run dee "$out/dee.txt" net quiton=370
modemport=$((port + 1))
for m in amy ben; do
  rm -rf "${out:?}/$m"; machine $m
  mkdir -p "$out/$m/modem" && cp "$build/disc/modem/"* "$out/$m/modem/"
  # The link settings: the list's first modem on COM1.
  printf '\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0' > "$out/$m/modem/custom.cfg"
done
number=$(/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], "rb").read()[:32].split(b"\0")[0].decode("latin-1"))' \
  "$build/disc/modem/direct.cfg")
{ printf '1500 key f12\n'; click 3; } > "$out/amy.txt"
{ printf '3000 key f12\n'; click 1; printf '+1000 key f12\n'; click 3; } > "$out/ben.txt"
KOVA_COM1=modem KOVA_MODEM_PORT=$modemport run amy "$out/amy.txt" modem
KOVA_COM1=modem KOVA_MODEM_PORT=$((modemport + 1)) KOVA_MODEM_BOOK="$number=127.0.0.1:$modemport" \
  run ben "$out/ben.txt" modem
# Beside them a lobby with a hostile joiner: Hal hosts, Ike and then Fay
# join; Fay sends a chat block of 1,024 bytes without terminator, then the
# host's own commands: -256, -512 + every other id, -768. The host neither
# obeys nor relays them, Ike does nothing, both show the chat cut at 1,023
# bytes; Hal's own start later takes all three into the team selection.
for m in hal ike fay; do rm -rf "${out:?}/$m"; machine $m; done
{ printf '1500 key f12\n'; again 32 3; printf '+18000 key f12\n'; click 6; } > "$out/hal.txt"
{ printf '2500 key f12\n'; again 36 6; } > "$out/ike.txt"
{ printf '6000 key f12\n'; again 36 6; } > "$out/fay.txt"
lobbyport=$((port + 3))
port=$lobbyport run hal "$out/hal.txt" net
port=$lobbyport run ike "$out/ike.txt" net quiton=227,543,608,673,715
port=$lobbyport run fay "$out/fay.txt" net forge=2 quiton=227,543,608,673,715
# And a host of the real link code whose session lists 12 players (itself,
# ten made up and the joiner; the game's sessions take eight): Gil joins it
# from the list, his table shows the first 8 rows and his lobby goes on
# until the host's process ends, then ends as a vanished host's does.
for m in fox gil; do rm -rf "${out:?}/$m"; machine $m; done
printf '# nothing\n' > "$out/fox.txt"
{ printf '2500 key f12\n'; again 36 6; printf '+8000 key f12\n'; } > "$out/gil.txt"
port=$((lobbyport + 2)) run fox "$out/fox.txt" net fakehost=12
port=$((lobbyport + 2)) run gil "$out/gil.txt" net quiton=227,543,608,673,715
wait_for "$out/amy.log" "^teamsel mode 2 master 0 machines 2$" 20
wait_for "$out/ben.log" "^teamsel mode 2 master 1 machines 2$" 10
# Amy's machine goes dead: her modem drops the carrier and Ben's team
# selection ends with the link closed, back in his modem menu.
pkill -KILL -P "$pid_amy" || true
wait_for "$out/ben.log" "^teamsel result 0 link 0$" 15
pkill -KILL -P "$pid_ben" || true
wait_for "$out/fox.log" "^fakehost listing 12 machines 8 connected " 30
wait_for "$out/gil.log" "^players 8$" 10
sleep 3
pkill -KILL -P "$pid_fox" || true
wait_for "$out/gil.log" "^ended by message" 20
wait "$pid_fox" "$pid_gil" || true
grep -v "^game row" "$out/fox.log" "$out/gil.log"
# Never more rows than the table's eight, and no message but the host's loss.
! grep -Eq "^players (9|[1-9][0-9])$" "$out/gil.log"
grep -Eq "^message (227|673|715)$" "$out/gil.log"
[ "$(grep -c "^message" "$out/gil.log")" = 1 ]
wait_for "$out/dee.log" "^ended by message 370$" 20
wait "$pid_dee"
kill "$hostile" 2> /dev/null || true
wait "$hostile" "$pid_amy" "$pid_ben" || true
grep -v "^game row" "$out/dee.log"
grep -q "^games 32$" "$out/dee.log"
! grep -Eq "^games (3[3-9]|[4-9][0-9])$" "$out/dee.log"
wait_for "$out/fay.log" "^forge fffffd00 1$" 30
wait_for "$out/hal.log" "^teamsel mode 2 master 1 machines 3$" 30
wait_for "$out/ike.log" "^teamsel mode 2 master 0 machines 3$" 10
for m in hal ike fay; do pkill -KILL -P "$(eval echo "\$pid_$m")" || true; done
wait "$pid_hal" "$pid_ike" "$pid_fay" || true
for m in hal ike fay; do grep -v "^game row" "$out/$m.log" | cut -c1-80; done
for m in hal ike; do
  grep -Eq "^chat Forger: Z{1015}$" "$out/$m.log"
  ! grep -q "^message" "$out/$m.log"
  # The chat came before the start, the forged start did nothing.
  [ "$(grep -n "^chat Forger" "$out/$m.log" | cut -d: -f1)" -lt "$(grep -n "^teamsel" "$out/$m.log" | cut -d: -f1)" ]
done
! grep -q "^remove" "$out/hal.log"

# The lobby and its chat as a player sees them, read back by the stock PNG reader.
/usr/bin/python3 - "$out" <<'PY'
import sys, png
for name in ("lobby.png", "chat.png", "lobby-window.png", "chat-window.png"):
    w, h, rows, info = png.Reader(filename=sys.argv[1] + "/" + name).read()
    rows = list(rows)
    assert (w, h) == (640, 480) and len(rows) == 480, name
    assert len(set(b for r in rows[::8] for b in r)) > 8, name + " is blank"
PY
