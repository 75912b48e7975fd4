#!/usr/bin/env bash
# Two friendlies, 11 v 11 with 2-minute halves, one after the other in one
# process, from the main menu: outdoors, club sides, play. In each a player
# at the keyboard takes the left side and plays to score (t_score) until a
# goal is on the score bar, then plays on, taking his side's set pieces.
# Each runs from its controller screen and its opening to the final whistle
# (on to extra time and penalties, or a draw, where level), with half time,
# the highlights and back to the menu; the program then quits. The match
# generator starts from a fixed seed (KOVA_MATCHSEED): in both matches the
# left side kicks off and attacks the +z end in the first half. The
# pictures of each match's course (KOVA_MATCHSHOTS) must hold both halves
# and the highlights, and for each goal a replay showing the ball over the
# goal line; the sound has no silent minute and no clip.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
match() { # NAME ARROW...: the team selection's arrows clicked
  local name=$1
  shift
  t_click 6 28; t_shot "${name}_inout" 1500
  t_click 28 13
  for a in "$@"; do t_click "$a"; done
  t_shot "${name}_teams" 1500
  t_click 13 -110
  t_kickoff left "${name}_"
  t_shot "${name}_opening" 5000
  t_score right left 40
  # The match as it plays on (past a goal's sequence and replay, whose cuts
  # go through black) or its menu.
  printf '+0 await -88\n'
  t_shot "${name}_played" 1000
  t_toend 14
  t_shot "${name}_menu" 1500
}
# Club sides (their matches have more goals), the keyboard's the strongest
# and the computer's among the weakest on the disc: the left league on by
# eight from the national sides to the legends (their first, strength 12),
# the right league on by six to a league whose first two teams are of
# strength 6; the second match the right side's next team.
# KOVACCEPT_ONEMATCH=first or second: that match alone (scripts/goalrate.sh
# measures the keyboard player's goals over many of them).
strong=(1 1 1 1 1 1 1 1) weak=(5 5 5 5 5 5)
case ${KOVACCEPT_ONEMATCH:-} in
first) matches=(m1) minutes=4; { t_boot; match first "${strong[@]}" "${weak[@]}"; t_quit; } > "$out/friendly.txt" ;;
second) matches=(m1) minutes=4; { t_boot; match second "${strong[@]}" "${weak[@]}" 7; t_quit; } > "$out/friendly.txt" ;;
*) matches=(m1 m2) minutes=8; { t_boot; match first "${strong[@]}" "${weak[@]}"; match second 7; t_quit; } > "$out/friendly.txt" ;;
esac
KOVA_MATCHSEED=${KOVACCEPT_SEED:-11} KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/friendly.txt" 2400
shots=("$out"/*.png "$out"/match/*.png)
pngs "${shots[@]}"
ls "$out/match"
# Both matches' course: the halves and the highlights.
for m in "${matches[@]}"; do
  for kind in p1_play p2_ highlights; do
    ls "$out/match/${m}_"*"_$kind"*.png > /dev/null || { echo "no $kind picture of match ${m#m}"; exit 1; }
  done
done
# Each goal's replay with the ball over the line: at least as many such
# pictures as goals in the match (a shoot-out's kicks are not goals of
# play and get no replay). The player at the keyboard steers in and shoots
# until a goal is on the score bar, but his keys follow the real clock and
# the keeper saves most shots: about one match in two has a goal
# (scripts/goalrate.sh), so a run without one is reported, not failed; the
# replay's view of a goal is held by the match tests as well.
ls "$out/match/"*_goal.png > /dev/null 2>&1 || echo "friendly: no goal in any match; no replay to check"
for m in "${matches[@]}"; do
  goals=$(find "$out/match" -name "${m}_*_goal.png" | wc -l)
  replays=$(find "$out/match" -name "${m}_*_replay_goalline.png" | wc -l)
  [ "$replays" -ge "$goals" ] || { echo "match ${m#m}: $goals goals, $replays replays over the line"; exit 1; }
  echo "friendly: match ${m#m}: $goals goals, $replays replay pictures over the line"
done
first=$(ls "$out"/*_inout.png | head -n 1)
differ "$first" "${first%_inout.png}_teams.png"
wav "$out/friendly.wav" "$minutes"
echo "friendly: $(ls "$out"/match | wc -l) pictures of the matches in $out/match, the screens in $out"
