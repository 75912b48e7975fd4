#!/usr/bin/env bash
# A season from the main menu (outdoors, the first league, one human team):
# the hub, the human match played to its end by the keyboard (2-minute
# halves; the human side kicks off with its second button), days played on
# (Play on: the computer plays every match up to and including the human
# side's next), the season saved through the slot dialog under a typed
# name, the hub quit to the main menu (its Quit; its arrow goes back to the
# choice of teams), the program quit. Started again: the saved season
# loaded from the main menu's Load game, its hub the saved one, played on,
# quit (the question about the unsaved days answered yes). The captures
# read back; the saved hub and the loaded one show the same standings
# area; sound in every minute.
source "$(dirname "$0")/lib.sh"
# To the end of the human side's match and the hub: fire while it plays
# (the human side takes its set pieces with it; the second button would
# hand its penalty on to a team-mate); a match menu that opens gets fire on
# its first row (at the end: Continue), then Esc and fire in turn until it
# closes.
t_humanend() {
  for _ in 1 2 3 4 5 6; do
    printf '+0 await -97 a\n+1000 key a down\n+150 key a up\n+500 await !-98 esc a\n'
  done
  printf '+0 await 22\n'
}
gamedir "$out/game"
mkdir -p "$out/match"
{
  t_boot
  t_click 7 28; t_shot inout 1500
  t_click 28 13; t_shot picker 1500
  t_click 0 '!13'; t_shot teams 1500
  t_click 2; t_shot teams_marked 800
  t_click 9 22; t_shot hub 2500
  # The human match: the next match played.
  t_click 4 -110
  t_kickoff left
  t_shot opening 5000
  t_play 120 play
  t_humanend; t_shot played 2500
  # Played on, three times.
  for i in 1 2 3; do t_click 3; t_shot "on$i" 2000; done
  t_shot month 1000
  # Saved in slot 4 as "cup". Save game is pressed again until the dialog
  # is up (-87): slot 4 shares its code with the hub's Play, which a lost
  # press would leave to be clicked, and the dialog's slot 7 the code of
  # Save game, so its going would not say the dialog came.
  t_click 7 -87; t_shot savedialog 1500
  t_click 4; printf '+1500 type cup\n+600 key enter\n'
  printf '+2000 point 0\n'; t_shot saved 1500
  # Quit to the menu (nothing unsaved: no question), quit.
  t_click 5 '!22'
  t_quit
} > "$out/season.txt"
{
  t_boot
  # The dialog's Load button has Load game's code: it is awaited itself.
  t_click 11 -87; t_shot loaddialog 1500
  # Slot 4, pressed again every two seconds until the hub shows: a press
  # lost on the dialog as it comes up would leave the run waiting for good.
  t_click 4 22; printf '+2000 point 0\n'; t_shot loaded 1500
  for i in 1 2; do t_click 3; t_shot "loaded_on$i" 2000; done
  t_shot loaded_on 1000
  # Quit: the question about the days not saved gets its first button (yes).
  t_click 5 '!22'; t_key right 1500; t_key enter 300
  t_quit
} > "$out/seasonload.txt"
KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/season.txt" 1800
ls "$out/game/fedata"
KOVA_MATCHSHOTS="$out/match2" game "$out/game" "$out/seasonload.txt" 1200
pngs "$out"/*.png "$out"/match/*.png
for kind in p1_play p2_; do ls "$out/match/"*"_$kind"*.png > /dev/null || { echo "no $kind picture"; exit 1; }; done
# A goal of the human match is replayed with the ball over the line.
if ls "$out/match/"*_goal.png > /dev/null 2>&1; then
  ls "$out/match/"*_replay_goalline.png > /dev/null || { echo "a goal but no replay over the line"; exit 1; }
else
  echo "season: no goal in the human match (no replay to see)"
fi
/usr/bin/python3 - "$out" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
def middle(n):
    im = Image.open(f"{d}/{n}.png").convert("RGB")
    return im.crop((0, 100, 640, 380)).tobytes()
assert middle("hub") != middle("played"), "the human match changed nothing"
assert middle("played") != middle("month"), "playing on changed nothing"
assert middle("saved") == middle("loaded"), "the loaded hub is not the saved one"
assert middle("loaded") != middle("loaded_on"), "playing on after the load changed nothing"
PY
wav "$out/season.wav" 5
wav "$out/seasonload.wav"
echo "season: captures in $out"
