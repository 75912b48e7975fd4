#!/usr/bin/env bash
# A practice from the main menu to its end: the team as it comes, play; in
# the practice menu set pieces (the challenge) and penalties, the keyboard
# to the right, the penalty takers' side (team 1, "Shooting" on the
# scoreboard; the keepers' side would have the takers play to 20), the
# briefing passed; the keyboard's side takes penalty after penalty until a
# side reaches its target of 10. Every penalty scores for one side (a shot
# not taken in time is the keeper's), so the drill ends within 19 attempts
# whatever the shots do. The verdict and the
# records passed (a name typed where one is asked), the practice quit from
# the match menu, back to the main menu, quit.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
{
  t_boot
  t_click 10 13; t_shot team 1500
  t_click 13 -107
  printf '+0 await -107\n'; t_shot practice 1500; printf '+0 await !-107 a\n'
  # Penalties, the last of the drills: down held (the menu repeats a held
  # direction every fourth step) well past the list's end, where it stops,
  # so a step or a press missed on a slow machine changes nothing.
  printf '+0 await -108\n'; t_shot drills 1500
  printf '+400 key down down\n+3000 key down up\n'
  t_shot drills_penalties 800; printf '+0 await !-108 a\n'
  # The keyboard to the right: right held until fire has passed the screen
  # (fire with nobody on a side goes back to the drills).
  printf '+0 await -110\n'; t_shot controllers 1500
  printf '+300 key right down\n+0 await !-110 a\n+0 key right up\n'
  printf '+0 await -100 a\n'; t_shot drill 3000
  # Shots until the verdict (the briefing's screen, 24) opens; passed.
  printf '+0 await -124 s\n'; t_shot verdict 1500
  printf '+0 await !-124 a\n'
  # A record's name entry (26), where one is asked, takes "kim" and Enter
  # (typed keys wait in the keyboard's buffer); the records (25) are left by
  # the keyboard's cancel button ('d'), whatever their focus: a held
  # direction moves it again every fourth step, so how far a press moves it
  # depends on how long the press is seen. Cancel acts as it is let go, so
  # unlike Esc, a command while held, it cannot reach the match menu's list
  # (1) and close it. Enter on the records only shows another drill's. The
  # list's first row quits the finished practice.
  printf '+1500 key k\n+300 key i\n+300 key m\n'
  printf '+0 await -101 enter d\n'; t_shot over 1500
  printf '+0 await !-101 a\n'
  printf '+0 await 14\n'; t_shot after 1500
  t_quit
} > "$out/practice.txt"
KOVA_MATCHSEED=7 KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/practice.txt" 1200
pngs "$out"/*.png "$out"/match/*.png
differ "$out/practice.png" "$out/drills.png"
differ "$out/drills.png" "$out/drills_penalties.png"
wav "$out/practice.wav" 1 silent
echo "practice: captures in $out"
