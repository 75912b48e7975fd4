#!/usr/bin/env bash
# Acceptance of the shipped programs: each run of scripts/accept/ drives
# kovados (or the installer) in the window under xvfb by a KOVA_INPUT
# script, from its start to its natural end, keeping PNG captures of its
# screens and a WAV of its sound, and checks them with the stock readers
# (scripts/accept/lib.sh). An abort, a sanitizer report or a hang fails a
# run. The runs mostly wait on the game's real clock, so they go side by
# side (KOVACCEPT_JOBS at once, 6 by default), the longest first.
# Usage: scripts/kovaccept.sh BUILD_DIR [SANITIZER_BUILD_DIR] [RUN...]
# (by default all runs).
# With a sanitizer build, the runs named in KOVACCEPT_SANITIZED (by default
# the friendly and the season) go again with its kovados, once its build
# has finished (its .checked, written by test.sh's checked builds).
# Each run's captures, sound and logs land in BUILD_DIR/kovaccept/RUN/ (the
# sanitizer build's in SANITIZER_BUILD_DIR/kovaccept/RUN/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
sanitized=""
if [ $# -gt 0 ] && [ -d "$1" ]; then
  sanitized=$(cd "$1" && pwd)
  shift
fi
runs=("$@")
if [ ${#runs[@]} = 0 ]; then
  for r in friendly season linknet linkpty tournament practice custom install linkmodem; do
    [ ! -e "$here/accept/$r.sh" ] || runs+=("$r")
  done
fi
SECONDS=0
# The queue: BUILD:RUN entries.
queue=()
for r in "${runs[@]}"; do queue+=("$build:$r"); done
if [ -n "$sanitized" ]; then
  for r in ${KOVACCEPT_SANITIZED:-friendly season}; do
    for x in "${runs[@]}"; do [ "$x" = "$r" ] && queue+=("$sanitized:$r"); done
  done
fi
# one BUILD RUN: the run with that build's programs, its status and wall
# time left in its output directory.
one() {
  local b=$1 r=$2 o="$1/kovaccept/$2" start=$SECONDS rc=0
  rm -rf "$o" && mkdir -p "$o"
  if [ "$b" = "$sanitized" ]; then
    for _ in $(seq 1 900); do [ -e "$b/.checked" ] && break; sleep 2; done
    [ -x "$b/kovados" ] || { echo "no sanitizer build in $b" > "$o/run.log"; echo "1 0" > "$o/status"; return; }
    start=$SECONDS
  fi
  KOVACCEPT_DISC="$build/disc" timeout 3000 bash "$here/accept/$r.sh" "$b" "$o" > "$o/run.log" 2>&1 || rc=$?
  echo "$rc $((SECONDS - start))" > "$o/status"
}
jobs=${KOVACCEPT_JOBS:-6}
pids=()
for q in "${queue[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  one "${q%%:*}" "${q#*:}" &
  pids+=($!)
done
wait "${pids[@]}" || true
status=0
for q in "${queue[@]}"; do
  b=${q%%:*} r=${q#*:}
  o="$b/kovaccept/$r" rc=1 t=0
  [ -e "$o/status" ] && read -r rc t < "$o/status"
  if [ "$rc" = 0 ]; then
    echo "kovaccept: $r ($(basename "$b")) passed in $((t / 60)) min $((t % 60)) s; captures in $o"
  else
    echo "kovaccept: $r ($(basename "$b")) FAILED (status $rc) after $((t / 60)) min $((t % 60)) s; captures in $o"
    tail -n 40 "$o/run.log" | sed "s/^/  $r: /"
    status=1
  fi
done
echo "kovaccept: $((SECONDS / 60)) min $((SECONDS % 60)) s in all"
exit $status
