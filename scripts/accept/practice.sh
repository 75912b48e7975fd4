#!/usr/bin/env bash
# A practice from the main menu to its end: the team as it comes, play; in
# the practice menu set pieces (the challenge) and corners, the keyboard to
# a side, the briefing passed; the keyboard's side takes attempt after
# attempt until a side reaches its target; the verdict and the records
# passed (a name typed where one is asked), back to the main menu, quit.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
{
  t_boot
  t_click 10 13; t_shot team 1500
  t_click 13 -107
  printf '+0 await -107\n'; t_shot practice 1500; printf '+0 await !-107 a\n'
  printf '+0 await -108\n'; t_shot drills 1500; printf '+0 await !-108 a\n'
  printf '+0 await -110\n'; t_shot controllers 1500; t_key left 300; printf '+0 await !-110 a\n'
  printf '+0 await -100 a\n'; t_shot drill 3000
  # Shots until a menu opens (the verdict, the records, the match menu),
  # each answered until it closes, to the main menu.
  for _ in 1 2 3 4 5 6 7 8; do printf '+0 await -97 s\n+0 await !-98 esc down a enter\n'; done
  printf '+0 await 14\n'; t_shot after 1500
  t_quit
} > "$out/practice.txt"
KOVA_MATCHSEED=7 KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/practice.txt" 1800
pngs "$out"/*.png "$out"/match/*.png
differ "$out/practice.png" "$out/drills.png"
wav "$out/practice.wav" 1
echo "practice: captures in $out"
