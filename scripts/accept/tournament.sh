#!/usr/bin/env bash
# A tournament from the main menu (outdoors, the first competition, the
# computer's teams only): its hub, the groups played on to the end of their
# stage, then on to its play-off, where the computer plays
# the rounds to the final: the bracket with the champion and the trophy.
# Then a play-off from the main menu the same way to its final and trophy.
# Back to the menu, quit. The captures read back, each step changes the
# screen; sound in every minute.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
{
  t_boot
  t_click 8 28; t_shot t_inout 1500
  t_click 28 13; t_shot t_picker 1500
  t_click 0 '!13'; t_shot t_teams 1500
  t_click 9 13; t_shot t_hub 2500
  # Play on: the computer plays the group stage to its end.
  t_click 13; printf '+500 point 0\n'; t_shot t_groupsdone 2000
  t_click 19; t_shot t_playoff 3000
  # Back to the menu (a question on the way is answered yes).
  t_click 1; printf '+1500 key right\n+300 key enter\n'
  printf '+0 await 14\n'
  t_click 9 28; t_shot p_inout 1500
  t_click 28 13; t_shot p_picker 1500
  t_click 0 '!13'; t_shot p_teams 1500
  t_click 9; t_shot p_bracket 3000
  t_click 1; printf '+1500 key right\n+300 key enter\n'
  t_quit
} > "$out/tournament.txt"
game "$out/game" "$out/tournament.txt" 300
pngs "$out"/*.png
differ "$out/t_hub.png" "$out/t_groupsdone.png"
differ "$out/t_groupsdone.png" "$out/t_playoff.png"
wav "$out/tournament.wav"
echo "tournament and play-off: captures in $out"
