#!/usr/bin/env bash
# Acceptance of the shipped programs: each run of scripts/accept/ drives
# kovados (or the installer) in the window under xvfb by a KOVA_INPUT
# script, from its start to its natural end, keeping PNG captures of its
# screens and a WAV of its sound, and checks them with the stock readers
# (scripts/accept/lib.sh). An abort, a sanitizer report or a hang fails a
# run. The runs mostly wait on the game's real clock, so they go side by
# side (KOVACCEPT_JOBS at once for each build, 6 by default), the longest
# first.
# Usage: scripts/kovaccept.sh BUILD_DIR [SANITIZER_BUILD_DIR] [RUN...]
# (by default all runs).
# With a sanitizer build, the same runs (or those named in
# KOVACCEPT_SANITIZED) go again with its programs. While that build is
# still being made beside the runs (test.sh sets KOVACCEPT_WAIT, the
# seconds to wait for its .checked), they queue apart, so the plain runs
# never wait for it; by hand, a sanitizer build already made goes at once.
# Each run's captures, sound and logs land in BUILD_DIR/kovaccept/RUN/ (the
# sanitizer build's in SANITIZER_BUILD_DIR/kovaccept/RUN/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
sanitized=""
# (a run's name is never taken for the directory: the source tree has one
# called install).
if [ $# -gt 0 ] && [ -d "$1" ] && [ ! -e "$here/accept/$1.sh" ]; then
  sanitized=$(cd "$1" && pwd)
  shift
fi
runs=("$@")
if [ ${#runs[@]} = 0 ]; then
  for r in friendly randomplay season linknet linkpty tournament waitkickoff practice custom install linkmodem displaygone; do
    [ ! -e "$here/accept/$r.sh" ] || runs+=("$r")
  done
fi
SECONDS=0
# The queues: BUILD:RUN entries.
queue=()
for r in "${runs[@]}"; do queue+=("$build:$r"); done
squeue=()
if [ -n "$sanitized" ]; then
  for r in ${KOVACCEPT_SANITIZED:-${runs[*]}}; do
    for x in "${runs[@]}"; do [ "$x" = "$r" ] && squeue+=("$sanitized:$r"); done
  done
fi
# one BUILD RUN: the run with that build's programs, its status and wall
# time left in its output directory.
one() {
  local b=$1 r=$2 o="$1/kovaccept/$2" start=$SECONDS rc=0
  rm -rf "$o" && mkdir -p "$o"
  KOVACCEPT_DISC="$build/disc" timeout 3000 bash "$here/accept/$r.sh" "$b" "$o" > "$o/run.log" 2>&1 || rc=$?
  echo "$rc $((SECONDS - start))" > "$o/status"
}
# dispatch ENTRY...: the entries, KOVACCEPT_JOBS at once.
dispatch() {
  local q pids=()
  for q in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "${KOVACCEPT_JOBS:-6}" ]; do sleep 1; done
    one "${q%%:*}" "${q#*:}" &
    pids+=($!)
  done
  wait "${pids[@]}" || true
}
dispatch "${queue[@]}" &
plain=$!
# checked: the sanitizer runs once the sanitizer build is made beside the
# plain runs (its .checked, KOVACCEPT_WAIT seconds at most), or at once.
checked() {
  local waited=0 q o
  if [ -n "${KOVACCEPT_WAIT:-}" ]; then
    while [ ! -e "$sanitized/.checked" ] && [ "$waited" -lt "$KOVACCEPT_WAIT" ]; do
      sleep 2
      waited=$((waited + 2))
    done
  fi
  if [ -x "$sanitized/kovados" ] && { [ -z "${KOVACCEPT_WAIT:-}" ] || [ -e "$sanitized/.checked" ]; }; then
    dispatch "${squeue[@]}"
    return
  fi
  for q in "${squeue[@]}"; do
    o="$sanitized/kovaccept/${q#*:}"
    rm -rf "$o" && mkdir -p "$o"
    echo "no sanitizer build in $sanitized (waited $waited s for its .checked)" > "$o/run.log"
    echo "1 0" > "$o/status"
  done
}
if [ ${#squeue[@]} -gt 0 ]; then
  checked &
  wait $! || true
fi
wait "$plain" || true
queue+=("${squeue[@]}")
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
