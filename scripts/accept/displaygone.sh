#!/usr/bin/env bash
# The display going away under kovados: the program on its opening screen in
# a display server of its own. First the server alone stops: the program
# ends with status 1 and says why. Then the server and the program are
# stopped together, as a supervisor stopping a process group does, the
# server a few milliseconds after the program's signal, while the program
# takes its own way out: it ends by the signal (143) or by the display's
# loss (1), never by a crash (two exits at once had run the exit handlers
# together and faulted in them).
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
printf '0 await 30\n+500 capture %s/up.png\n' "$out" > "$out/up.txt"
# round GAP: the server stopped GAP seconds after the program's SIGTERM
# (none: the server alone); prints the program's status.
round() {
  local gap=$1 x k rc=0 display
  rm -f "$out/up.png" "$out/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$out/display" 2> /dev/null &
  x=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  display=$(head -n 1 "$out/display")
  (cd "$out/game" && DISPLAY=":$display" KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 \
    KOVA_DRIVE_C="$out/game" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none KOVA_INPUT="$out/up.txt" \
    exec "$build/kovados" >> "$out/kovados.log" 2>&1) &
  k=$!
  for _ in $(seq 600); do [ -e "$out/up.png" ] && break; sleep 0.1; done
  [ -e "$out/up.png" ] || { echo "displaygone: no opening screen" >&2; kill "$k" "$x"; return 1; }
  if [ "$gap" = none ]; then
    kill -TERM "$x"
  else
    kill -TERM "$k"
    sleep "$gap"
    kill -TERM "$x"
  fi
  for _ in $(seq 300); do kill -0 "$k" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$k" 2> /dev/null && { echo "displaygone: still running 30 s on (gap $gap)" >&2; kill -KILL "$k"; }
  wait "$k" || rc=$?
  wait "$x" || true
  echo "$rc"
}
: > "$out/kovados.log"
rc=$(round none)
[ "$rc" = 1 ] || { echo "displaygone: status $rc after the display stopped" >&2; exit 1; }
grep -q "the display has gone" "$out/kovados.log" || { echo "displaygone: no word of the display's loss" >&2; exit 1; }
for gap in 0.002 0.004 0.005 0.006 0.007 0.008 0.010 0.015; do
  rc=$(round "$gap")
  echo "gap $gap: status $rc"
  case $rc in 1 | 143) ;; *) echo "displaygone: status $rc (gap $gap)" >&2; tail -n 5 "$out/kovados.log" >&2; exit 1 ;; esac
done
echo "displaygone: the program ended whole every time"
