#!/usr/bin/env bash
# A damaged art archive on the disc, one at a time: each archive of the
# match's art (gameart) in build/hosts/matchhost, and the front end's art of
# the start-up and the main menu in build/kovados, cut to half its length or
# with one bit flipped. Every run must end cleanly: the program's status for
# a match played or a quit (0), a fatal abort with its message (1), or, for
# the game still running when its time is up, the end a SIGTERM gives it;
# never an abort signal, a crash or a hang. Two copies of the disc (hard
# links) are damaged and mended in turn, one a worker.
#
#   hosts/damagedart.sh BUILD
set -euo pipefail
build=$(cd "${1:?usage: damagedart.sh BUILD}" && pwd)
disc="$build/disc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cases: PROGRAM FILE HOW, HOW "cut" or "flip".
{
  for f in "$disc"/gameart/*; do
    for how in cut flip; do echo "matchhost gameart/$(basename "$f") $how"; done
  done
  for f in "$disc"/feart/*.pog "$disc"/feart/mainscr/mod1.pog "$disc"/feart/mainscr/mod1L0.pog \
    "$disc"/feart/mainscr/mod1ban.pog "$disc"/feart/mainscr/mod1corn.pog "$disc"/feart/misc/opening.pog; do
    for how in cut flip; do echo "kovados ${f#"$disc"/} $how"; done
  done
} > "$work/cases.txt"

# The game's keys: past the opening screens to the main menu, then quit.
{
  for t in $(seq 300 300 2400); do echo "$t key esc"; done
  echo "2700 key f11"; echo "+400 key right"; echo "+200 key enter"
} > "$work/quit.txt"

# damage FILE HOW: in place (the caller has broken its link to the disc).
damage() {
  local file=$1 how=$2 size
  size=$(stat -c %s "$file")
  if [ "$how" = cut ]; then
    truncate -s $((size / 2)) "$file"
  else
    # One bit, at a place that depends on the name, so that the archives
    # are hit in their headers, tables and data alike.
    /usr/bin/python3 - "$file" <<'PY'
import sys, zlib
p = sys.argv[1]
b = bytearray(open(p, "rb").read())
if b:
    i = zlib.crc32(p.encode()) % len(b)
    b[i] ^= 1 << (i % 8)
open(p, "wb").write(bytes(b))
PY
  fi
}

# worker N: every other case from the Nth, on its own copy; prints one line
# a case: its status, its first line of output, and "bad" when it failed.
worker() {
  local n=$1 copy="$work/disc$1" game="$work/game$1" line=0 program file how status first
  cp -al "$disc" "$copy"
  mkdir -p "$game/fedata"
  printf '\0\0\0\1\4' > "$game/INSTALL.DAT"
  while read -r program file how; do
    line=$((line + 1))
    [ $((line % 2)) = "$n" ] || continue
    cp --remove-destination "$disc/$file" "$copy/$file"
    damage "$copy/$file" "$how"
    if [ "$program" = matchhost ]; then
      set +e
      KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_DISC="$copy" TMPDIR="$work" timeout 30 \
        "$build/hosts/matchhost" steps=30 > "$work/out$n.txt" 2>&1
      status=$?
      set -e
    else
      set +e
      (cd "$game" && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_SOUNDCARD=none KOVA_MOUSE=none \
        KOVA_DRIVE_C="$game" KOVA_CDROM="$copy" KOVA_INPUT="$work/quit.txt" \
        timeout --preserve-status 4 "$build/kovados" > "$work/out$n.txt" 2>&1)
      status=$?
      set -e
    fi
    rm -f "$copy/$file"
    ln "$disc/$file" "$copy/$file"
    first=$(tr '\r' '\n' < "$work/out$n.txt" | grep -m1 -v '^$' || true)
    verdict=ok
    case "$status" in
      0) ;;
      1) [ -n "$first" ] || verdict=bad ;; # a fatal abort says what it is
      143) [ "$program" = kovados ] || verdict=bad ;; # the game still running at its time
      *) verdict=bad ;;
    esac
    if grep -qE "terminate called|Assertion|AddressSanitizer|runtime error|Segmentation" "$work/out$n.txt"; then
      verdict=bad
    fi
    echo "$verdict $program $file $how: status $status: $first"
  done < "$work/cases.txt"
}

worker 0 > "$work/w0.txt" &
w0=$!
worker 1 > "$work/w1.txt"
wait "$w0"
cat "$work/w0.txt" "$work/w1.txt" | sort -k2,4 > "$work/all.txt"
[ -z "${DAMAGEDART_LIST:-}" ] || cat "$work/all.txt"
grep -v '^ok ' "$work/all.txt" || true
echo "damaged art: $(wc -l < "$work/all.txt") runs, $(grep -c ': status 1:' "$work/all.txt") refused with a message," \
  "$(grep -c '^bad ' "$work/all.txt" || true) bad"
# The runs must have read what they were given: each program refuses some.
grep -q '^ok matchhost .*: status 1: ' "$work/all.txt"
grep -q '^ok kovados .*: status 1: ' "$work/all.txt"
! grep -q '^bad ' "$work/all.txt"
