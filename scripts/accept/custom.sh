#!/usr/bin/env bash
# A trade and a friendly with a custom team, from the main menu in one
# process: on the transfer screen a player of the first team swapped with
# one of the second, Done, the set saved under a typed name; then a
# friendly where a custom team is built on its screens (New team: players
# of the first league added to a squad of 16, Done), the left side takes
# it and the right side the first team of the next league, and the match,
# with the transfers in force, is played by the computer from its controller screen to the end,
# back to the menu, quit. The captures read back, the screens changed by
# each step; sound in every minute.
source "$(dirname "$0")/lib.sh"
gamedir "$out/game"
mkdir -p "$out/match"
{
  t_boot
  # The trade.
  t_click 13 46; t_shot trade 1500
  t_click 46; t_click 54; t_shot trade_marked 800
  t_click 31; t_shot trade_swapped 1000
  t_click 32; t_shot trade_save 1500
  printf '+300 key down\n+400 key enter\n+500 type Swap\n'; t_shot trade_name 800; printf '+300 key enter\n'
  t_shot trade_done 2000
  # The friendly: a new custom team.
  t_click 6 28; t_click 28 13; t_shot teams 1500
  t_click 11 8; t_shot builder 1500
  for _ in $(seq 1 26); do t_click 8; t_key down 300; done
  t_shot squad 1000
  # Done opens the slot dialog (its buttons replace the builder's, whose
  # back button, 11, it lacks). A click on the first slot opens its name
  # entry ("Quayside" typed in two pieces, as the keyboard's buffer holds
  # 16 bytes; Enter), which saves the team there; the left side takes it.
  # (Enter on the dialog's own button opens the same entry for the
  # current slot.)
  t_click 10 '!11'; t_shot builder_done 1500
  t_click 0; printf '+1500 type Quay\n+500 type side\n'; t_shot custom_name 800; printf '+300 key enter\n'
  printf '+0 await 13\n'; t_shot teams_custom 1500
  # The right side's league on by one.
  t_click 5; t_shot teams_chosen 1500
  t_click 13 -110
  t_kickoff none
  t_shot opening 5000
  t_toend 14
  t_shot after 1500
  t_quit
} > "$out/custom.txt"
KOVA_MATCHSEED=3 KOVA_MATCHSHOTS="$out/match" game "$out/game" "$out/custom.txt" 1800
pngs "$out"/*.png "$out"/match/*.png
differ "$out/trade_marked.png" "$out/trade_swapped.png"
differ "$out/builder.png" "$out/squad.png"
differ "$out/teams.png" "$out/teams_chosen.png"
ls "$out/game/fedata"
# The custom team kept under its whole name.
grep -q Quayside "$out/game/fedata/CTEAM00.DAT" || { echo "the custom team was not saved as Quayside"; exit 1; }
wav "$out/custom.wav" 4
echo "custom team and trade: captures in $out"
