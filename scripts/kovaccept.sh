#!/usr/bin/env bash
# Acceptance of the shipped programs: each run of scripts/accept/ drives
# build/kovados (or the installer) in the window under xvfb by a KOVA_INPUT
# script, from its start to its natural end, keeping PNG captures of its
# screens and a WAV of its sound, and checks them with the stock readers.
# An abort, a sanitizer report or a hang fails a run. The runs mostly wait
# on the game's real clock, so they go side by side.
# Usage: scripts/kovaccept.sh BUILD_DIR [SANITIZER_BUILD_DIR] [RUN...]
# With a sanitizer build (its .checked written by test.sh's checked builds,
# waited for here) the runs named in KOVACCEPT_SANITIZED (by default the
# friendly and the season) go again with its kovados.
# The captures land in BUILD_DIR/kovaccept/RUN/ (and the sanitizer build's
# in SANITIZER_BUILD_DIR/kovaccept/RUN/).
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
  for f in "$here"/accept/*.sh; do
    n=$(basename "$f" .sh)
    [ "$n" = lib ] || runs+=("$n")
  done
fi
SECONDS=0
# batch BUILD RUN...: the runs side by side; each one's status, wall time
# and captures listed, its log shown when it failed.
batch() {
  local b=$1 failed=0
  shift
  local pids=() names=()
  for r in "$@"; do
    local o="$b/kovaccept/$r"
    rm -rf "$o" && mkdir -p "$o"
    ( start=$SECONDS; rc=0
      KOVACCEPT_DISC="$build/disc" timeout 1500 bash "$here/accept/$r.sh" "$b" "$o" > "$o/run.log" 2>&1 || rc=$?
      echo "$rc $((SECONDS - start))" > "$o/status" ) &
    pids+=($!)
    names+=("$r")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || true
    local r=${names[$i]} o="$b/kovaccept/${names[$i]}"
    local rc=1 t=0
    [ -e "$o/status" ] && read -r rc t < "$o/status"
    if [ "$rc" = 0 ]; then
      echo "kovaccept: $r passed in $t s ($(basename "$b")); captures: $o"
    else
      echo "kovaccept: $r FAILED (status $rc) after $t s ($(basename "$b")); captures: $o"
      tail -n 40 "$o/run.log"
      failed=1
    fi
  done
  return $failed
}
status=0
batch "$build" "${runs[@]}" || status=1
if [ -n "$sanitized" ]; then
  # The sanitizer build comes from test.sh's checked builds in the background.
  for _ in $(seq 1 900); do [ -e "$sanitized/.checked" ] && break; sleep 2; done
  if [ ! -e "$sanitized/.checked" ] || [ ! -x "$sanitized/kovados" ]; then
    echo "kovaccept: no sanitizer build in $sanitized" >&2
    status=1
  else
    subset=()
    for r in ${KOVACCEPT_SANITIZED:-friendly season}; do
      for x in "${runs[@]}"; do [ "$x" = "$r" ] && subset+=("$r"); done
    done
    [ ${#subset[@]} = 0 ] || batch "$sanitized" "${subset[@]}" || status=1
  fi
fi
echo "kovaccept: $((SECONDS / 60)) min $((SECONDS % 60)) s in all"
exit $status
