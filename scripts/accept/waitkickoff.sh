#!/usr/bin/env bash
# A kick-off that waits for its player: a friendly, 11 v 11 with 2-minute
# halves, the keyboard on the left side, which kicks off (KOVA_MATCHSEED 11).
# After Resume match he leaves the ball for six minutes, opening and closing
# the match menu every few seconds and turning the taker (each opening and
# closing is a picture of the match's course, and those are limited in
# number): the match stands at its kick-off, the screen says which keys take
# it, and the pictures of steps still come every hundred seconds, to the end
# of the match. Then he presses the main button (a) once and the ball is
# played (the run waits for the ball in play, no other key pressed till
# then); he plays the match to its end with that button and quits. The run
# fails when the kick-off is never taken or the program stops stepping.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
{
  t_boot
  t_click 6 28
  t_click 28 13
  t_click 13 -110
  t_kickoff left
  t_shot waiting 8000
  for _ in $(seq 1 100); do printf '+0 await -101 esc\n+1000 await -100 esc\n+1000 key left down\n+200 key left up\n'; done
  printf '+0 await -100 esc\n'
  t_shot stillwaiting 1000
  t_key a 500
  printf '+0 await !-93\n'
  t_shot kickedoff 3000
  t_toend 14 a
  t_quit
} > "$out/waitkickoff.txt"
KOVA_MATCHSEED=11 KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/waitkickoff.txt" 1800
pngs "$out"/*.png "$out"/match/*.png
ls "$out/match"
# The pictures of steps over the wait and the match after it (more than ten
# minutes of steps), past the limit of the others.
for s in 3000 6000 9000 12000 15000 18000; do
  ls "$out/match/m1_"*"_steps$s.png" > /dev/null || { echo "waitkickoff: no picture at step $s"; exit 1; }
done
events=$(find "$out/match" -name 'm1_*.png' ! -name '*_steps*' | wc -l)
echo "waitkickoff: $events pictures of events, $(find "$out/match" -name 'm1_*_steps*.png' | wc -l) of steps"
differ "$out/stillwaiting.png" "$out/kickedoff.png"
wav "$out/waitkickoff.wav" 10
