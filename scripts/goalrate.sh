#!/usr/bin/env bash
# The keyboard player's scoring in the friendly's acceptance run, measured:
# N single matches (scripts/accept/friendly.sh with KOVACCEPT_ONEMATCH, the
# first and the second match in turn), JOBS side by side, each with its own
# match seed from SEED on (the acceptance's own seed, 11, first). Prints per
# match its goals (a picture on each goal), whether one replay took the ball
# over the line, and the run's status; then how many matches had a goal.
# Usage: scripts/goalrate.sh BUILD_DIR OUT_DIR [N [JOBS [SEED]]]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
n=${3:-20} jobs=${4:-6} seed=${5:-11}
one() {
  local i=$1 o="$out/$1" which=first rc=0
  [ $((i % 2)) = 0 ] || which=second
  rm -rf "$o" && mkdir -p "$o"
  KOVACCEPT_ONEMATCH=$which KOVACCEPT_SEED=$((seed + i / 2)) timeout 1500 bash "$here/accept/friendly.sh" "$build" "$o" \
    > "$o/run.log" 2>&1 || rc=$?
  local goals replays
  goals=$(ls "$o"/match/*_goal.png 2> /dev/null | wc -l)
  replays=$(ls "$o"/match/*_replay_goalline.png 2> /dev/null | wc -l)
  echo "$i $which seed $((seed + i / 2)): goals $goals, replays over the line $replays, status $rc" > "$o/rate"
}
for i in $(seq 0 $((n - 1))); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  one "$i" &
done
wait
cat "$out"/*/rate | sort -n
echo "goalrate: $(grep -c "goals [1-9]" "$out"/*/rate | awk -F: '{s += $2} END {print s}') of $n matches with a goal"
