#!/usr/bin/env bash
# Two friendlies, 11 v 11 with 2-minute halves, one after the other in one
# process, from the main menu: outdoors, the teams as they come, play, the
# computer on both sides (the keyboard left in the middle of the controller
# screen). Each runs from its controller screen and its opening to the
# final whistle, with half time, the highlights and back to the menu; the
# program then quits. The match generator starts from a fixed seed
# (KOVA_MATCHSEED) with which the match has a winner and goals, so the
# replay of a goal is seen (the same match twice): the pictures of each
# match's course (KOVA_MATCHSHOTS) hold the goal, the replay with the ball
# over the goal line, both halves, the highlights and the menus; the sound
# has no silent minute and no clip.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
match() { # NAME SIDE
  t_click 6 28; t_shot "$1_inout" 1500
  t_click 28 13; t_shot "$1_teams" 1500
  t_click 13 -110
  t_kickoff "$2" "$1_"
  t_shot "$1_opening" 5000
  for i in 1 2 3 4; do t_shot "$1_play$i" 60000; done
  t_toend 14
  t_shot "$1_menu" 1500
}
{ t_boot; match first none; match second none; t_quit; } > "$out/friendly.txt"
KOVA_MATCHSEED=${KOVACCEPT_SEED:-11} KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/friendly.txt" 2400
shots=("$out"/*.png "$out"/match/*.png)
pngs "${shots[@]}"
ls "$out/match"
# Both matches' course: the halves, the highlights, a goal and its replay
# with the ball over the line.
for m in m1 m2; do
  for kind in p1_play p2_ highlights; do
    ls "$out/match/${m}_"*"_$kind"*.png > /dev/null || { echo "no $kind picture of match ${m#m}"; exit 1; }
  done
done
for m in m1 m2; do
  ls "$out/match/${m}_"*_goal.png "$out/match/${m}_"*_replay_goalline.png > /dev/null ||
    { echo "no goal with its replay in match ${m#m}"; exit 1; }
done
differ "$out/first_inout.png" "$out/first_teams.png"
wav "$out/friendly.wav" 8
echo "friendly: $(ls "$out"/match | wc -l) pictures of the matches in $out/match, the screens in $out"
