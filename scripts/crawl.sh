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
  # The peer: a second kovados on the same network (this language's own
  # port) that hosts a game from the start to the end of the crawl, so that
  # the crawler finds a game to join; driven by an input script (the opening
  # screen's play, the main menu's network, create a game, a name).
  mkdir -p "$out/peer/fedata"
  cp "$game/INSTALL.DAT" "$out/peer/" && cp "$game/fedata/options.dat" "$out/peer/fedata/"
  local click
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"; }
  { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'; click 3; printf '+0 await 32 click\n'
    click 32; printf '+2000 type peer\n+300 key enter down\n+200 key enter up\n'; } > "$out/peer.txt"
  # In the window (xvfb), which shows 70 pictures a second: an idle peer
  # leaves the processor to the crawls.
  (cd "$out/peer" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$out/peer" \
    KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none \
    KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT=$ipxport KOVA_INPUT="$out/peer.txt" \
    exec timeout 1200 xvfb-run -a -n $((180 + lang * 7)) -f "$out/.xauth" "$build/kovados" > "$out/peer.log" 2>&1) &
  local peer=$!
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
  kill "$peer" 2> /dev/null || true
  wait "$peer" 2> /dev/null || true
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
