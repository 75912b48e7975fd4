#!/usr/bin/env bash
# The screen crawl: kovados's crawler (KOVA_CRAWL) walks every button of
# every screen it reaches from the opening screen, headless and flat out, in
# each language at once (the runs of a language one after the other: the
# program starts again after a button that leaves the menus, until the
# crawler has nothing left to try), the match's menus too. Each language's
# journal, screen pictures and logs land in OUT/LANG/, its contact sheet in
# OUT/sheet-LANG.png, the screens it reached in OUT/screens-LANG.txt and its
# offences in OUT/offences-LANG.txt. It fails when a language misses a
# screen of scripts/crawl/screens (the screens the last crawl reached), when
# a crawl does not finish, or on any offence (a text past its box or off the window,
# a placeholder, texts over each other, a text hidden by later paint or drawn
# over itself, a blank label, a button drawn nowhere).
# Usage: scripts/crawl.sh BUILD_DIR OUT_DIR [LANGUAGE...] (0-5: English,
# German, French, Spanish, Swedish, Italian; all by default).
# KOVA_CRAWL_UPDATE=1 writes the screens reached in English to
# scripts/crawl/screens instead of comparing.
set -euo pipefail
export LC_ALL=C # lists sorted and compared byte by byte (the texts are Latin-1)
build=$(cd "$1" && pwd)
mkdir -p "$2"
top=$(cd "$2" && pwd)
shift 2
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(0 1 2 3 4 5)
here=$(cd "$(dirname "$0")" && pwd)
names=(english german french spanish swedish italian)
# shellcheck source=crawllib.sh
source "$here/crawllib.sh"
disc=$build/disc
# A crawl that needs more runs than this goes round in circles.
maxruns=60
# Each language's network and modem on ports of their own, away from those
# of another crawl on the machine (the link tests draw theirs from 20000 up).
ipxbase=$((41000 + RANDOM % 4000 * 6)) modembase=$((12000 + RANDOM % 1000 * 6))
command -v xvfb-run > /dev/null || { echo "crawl: xvfb-run is missing: scripts/deps.sh" >&2; exit 1; }
command -v montage > /dev/null || { echo "crawl: montage (imagemagick) is missing: scripts/deps.sh" >&2; exit 1; }

# One language: a game directory of its own, then runs until the journal
# says done.
crawl() {
  local lang=$1 name=${names[$1]} out=$top/${names[$1]}
  rm -rf "$out" && mkdir -p "$out/game/fedata" "$out/crawl"
  local game=$out/game
  printf "\\$(printf '%03o' "$lang")\5\0\1\4" > "$game/INSTALL.DAT"
  /usr/bin/python3 - "$game/fedata/options.dat" "$lang" <<'PY'
import struct, sys
v = [0] * 27
for o, x in ((0, 1), (1, 1), (2, 1), (6, 1), (8, 1), (9, 1), (10, 2), (11, 1), (12, 4), (14, 0), (16, 1),
             (17, 22), (18, 51), (19, 83), (23, 3)):
    v[o] = x
v[3] = int(sys.argv[2])
v[2] = 1 if v[3] == 0 else 0
open(sys.argv[1], "wb").write(struct.pack("<27i", *v) + bytes(20))
PY
  # Each run begins with these options: a run that changed the language
  # (the options' language button) leaves the next in its own.
  cp "$game/fedata/options.dat" "$out/options.dat"
  local run rc ipxport=$((ipxbase + lang))
  # The peers: two more kovados on the same network (this language's own
  # port), each driven by an input script. One hosts a game from the start
  # to the end of the crawl, so that the crawler finds a game to join (the
  # opening screen's play, the main menu's network, its name "Apeer", listed
  # before any name the crawler's game can have, create a game). The other,
  # the guest, joins the game the crawler hosts, the second in its list, so
  # that the crawler's Start plays a linked friendly; it goes on doing so for
  # the whole crawl, each few seconds whatever the screen: from the main menu
  # to the network, onto the second game, fire on the match's controllers
  # (each machine confirms them before the kick-off), and Esc on a message.
  local click
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"; }
  { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'; click 3; printf '+0 await 32 click\n'
    click 29; for _ in $(seq 1 20); do printf '+50 key backspace down\n+50 key backspace up\n'; done
    printf '+300 type Apeer\n+300 key enter down\n+200 key enter up\n'; click 32; } > "$out/peer.txt"
  { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'
    for _ in $(seq 1 600); do
      # The unconditional moves keep the pace: a conditional event that
      # does not play takes no time, nor does the wait before the event
      # after it, so each group of them ends on one. Every release plays
      # whatever shows: a press that closes what it was meant for (Esc on a
      # message) would otherwise leave its key held for good, and a held
      # Esc stops each later join as it begins.
      printf '+800 mouse 0 0\n+0 when 3 point 3\n+300 when 3 button 0 down\n+150 button 0 up\n+0 mouse 0 0\n'
      printf '+800 mouse 0 0\n+0 when 37 point 37\n+300 when 37 button 0 down\n+150 button 0 up\n+0 mouse 0 0\n'
      printf '+300 when -110 key a down\n+100 key a up\n+0 mouse 0 0\n'
      printf '+300 when 1 key esc down\n+100 key esc up\n+0 mouse 0 0\n'
    done; } > "$out/guest.txt"
  local peers=() role
  for role in peer guest; do
    mkdir -p "$out/$role/fedata"
    cp "$game/INSTALL.DAT" "$out/$role/" && cp "$game/fedata/options.dat" "$out/$role/fedata/"
    # In the window (xvfb), which shows 70 pictures a second: an idle peer
    # leaves the processor to the crawls.
    (cd "$out/$role" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$out/$role" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none \
      KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT=$ipxport KOVA_INPUT="$out/$role.txt" \
      exec timeout 1200 xvfb-run -a -n $((180 + lang * 7 + ${#peers[@]} * 3)) -f "$out/.xauth-$role" \
      "$build/kovados" > "$out/$role.log" 2>&1) &
    peers+=($!)
  done
  for run in $(seq 1 "$maxruns"); do
    grep -aq '^D' "$out/crawl/journal" 2> /dev/null && break
    cp "$out/options.dat" "$game/fedata/options.dat"
    rc=0
    (cd "$game" && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$game" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=modem KOVA_MODEM_PORT=$((modembase + lang)) \
      KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT=$ipxport KOVA_CRAWL="$out/crawl" \
      KOVA_TEXTREPORT="$out/run$run.text" timeout 600 "$build/kovados" > "$out/run$run.log" 2>&1) || rc=$?
    # 3: the crawler ended the program to go on from the start; 4: it ended
    # a run stuck with no screen (the crawl goes on, and fails).
    if [ "$rc" = 4 ]; then
      echo "crawl $name: run $run: $(grep -a 'KOVA_CRAWL: no screen' "$out/run$run.log")" >> "$out/stuck"
    fi
    if [ "$rc" != 0 ] && [ "$rc" != 3 ]; then
      echo "crawl $name: run $run ended with status $rc" >&2
      tail -n 5 "$out/run$run.log" >&2
    fi
  done
  local p
  for p in "${peers[@]}"; do
    kill "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  grep -aq '^D' "$out/crawl/journal" || echo "crawl $name: not done after $maxruns runs" > "$out/unfinished"
  if [ -f "$out/stuck" ]; then cat "$out/stuck" >> "$out/unfinished"; fi
  crawlsummary "$out" "$top" "$name" 6
}

started=$(date +%s)
pids=()
for lang in "${languages[@]}"; do
  crawl "$lang" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
echo "crawl: $(($(date +%s) - started)) s for ${#languages[@]} languages"

failed=0
list=$here/crawl/screens
if [ "${KOVA_CRAWL_UPDATE:-0}" = 1 ]; then
  # Two menus of the match are no screen the crawl must reach: the name
  # entry (26) follows a practice record alone, which only a set-piece drill
  # played to its end makes (a side to ten points, the practising side with
  # half of them or more: minutes of the game's clock), and the end choice
  # (27) a friendly played to its end level.
  grep -av '^m[0-9a-f]* *(match menu 2[67])' "$top/screens-english.txt" \
    | cut -d' ' -f1 > "$list.new"
  awk 'NR == FNR { l[$1] = $0; next } { print l[$1] }' "$top/screens-english.txt" "$list.new" > "$list"
  rm -f "$list.new"
fi
for lang in "${languages[@]}"; do
  crawlverdict crawl "$top" "${names[$lang]}" "$list" || failed=1
done
exit "$failed"
