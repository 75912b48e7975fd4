#!/usr/bin/env bash
# Contact sheets of every screen, one PNG a language: kovados and install
# run in the window under xvfb on the synthetic disc, driven by KOVA_INPUT
# scripts through the front end (options and joystick page, friendly team
# selection, indoor or outdoor, custom team builder, trade screen, network
# screens with the host's lobby and its chat, the modem menu and its
# settings), the
# competitions (set-up, season hub and its save dialog, tournament hub,
# play-off bracket, the season's standings, statistics and results), the
# practice team selection and the load dialog, a friendly's in-match menus
# (tactics and line-up too) and panel, and the
# installer (language, main, README, sound card, destination). Each capture
# is kept as OUT/LANG/NAME.png and the sheet as OUT/sheet-LANG.png.
# Usage: scripts/contactsheet.sh BUILD_DIR OUT_DIR [LANGUAGE...]
# (languages 0-5: English, German, French, Spanish, Swedish, Italian; all by
# default). Needs xvfb-run and montage (imagemagick).
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
top=$(cd "$2" && pwd)
shift 2
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(0 1 2 3 4 5)
here=$(cd "$(dirname "$0")" && pwd)
names=(english german french spanish swedish italian)
command -v montage > /dev/null || { echo "contactsheet: montage (imagemagick) is missing: scripts/deps.sh" >&2; exit 1; }

# One language: lib.sh's steps with this language's output directory.
sheet() {
  local lang=$1 out=$top/${names[$1]}
  rm -rf "$out" && mkdir -p "$out"
  # shellcheck source=accept/lib.sh
  source "$here/accept/lib.sh" "$build" "$out"
  # A game directory of the language: INSTALL.DAT's language byte and the
  # options' language (commentary only in English, as the installer sets it).
  local game=$out/game
  gamedir "$game"
  printf "\\$(printf '%03o' "$lang")\5\0\1\4" > "$game/INSTALL.DAT"
  /usr/bin/python3 - "$game/fedata/options.dat" "$lang" <<'PY'
import struct, sys
path, lang = sys.argv[1], int(sys.argv[2])
b = bytearray(open(path, "rb").read())
struct.pack_into("<i", b, 3 * 4, lang)
struct.pack_into("<i", b, 2 * 4, 1 if lang == 0 else 0)
open(path, "wb").write(bytes(b))
PY
  # Each run ends with the quit question (F11, yes), from whatever screen it
  # reached.
  local quit
  quit() { for _ in 1 2 3; do t_key f11 1500; t_key right 500; t_key enter 300; done; }
  # Front end: options and joysticks, friendly, builder, trade.
  { t_boot 01_menu
    t_click 1 11; t_shot 02_options 2500
    t_click 8 5; t_shot 03_joysticks 2500
    t_click 5 11; t_click 10 14
    t_click 6 28; t_shot 04_inout 1500
    t_click 28 13; t_shot 05_teams 1500
    t_click 11 8; t_shot 06_builder 2000
    t_click 8; t_click 8; t_shot 07_builder_squad 1000
    quit
  } > "$out/frontend.txt"
  { t_boot 08_menu
    t_click 13 46; t_shot 09_trade 1500
    quit
  } > "$out/trade.txt"
  # Competitions: season set-up, hub and its save dialog; tournament hub;
  # play-off bracket.
  { t_boot 10_menu
    t_click 7 28; t_shot 11_season_inout 1500
    t_click 28 13; t_shot 12_season_picker 1500
    t_click 0 '!13'; t_shot 13_season_teams 1500
    t_click 9 22; t_shot 14_season_hub 2500
    t_click 7; t_shot 15_season_save 1500
    # Out of the dialog: a select key in it names the current slot first.
    t_key esc 500
    quit
  } > "$out/season.txt"
  { t_boot 16_menu
    t_click 8 28; t_click 28 13; t_shot 17_tourn_picker 1500
    t_click 0 '!13'; t_shot 18_tourn_teams 1500
    t_click 9 13; t_shot 19_tourn_hub 2500
    quit
  } > "$out/tournament.txt"
  { t_boot 20_menu
    t_click 9 28; t_click 28 13; t_click 0 '!13'; t_shot 21_playoff_teams 1500
    t_click 9; t_shot 22_playoff_bracket 3000
    quit
  } > "$out/playoff.txt"
  # The season's standings, statistics and results screens.
  local view
  for view in 9:45_season_table 10:46_season_stats 11:47_season_results; do
    { t_boot 10_menu
      t_click 7 28; t_click 28 13; t_click 0 '!13'; t_click 9 22
      t_click "${view%%:*}"; t_shot "${view#*:}" 3000
      quit
    } > "$out/season${view%%:*}.txt"
  done
  # Practice team selection and the load dialog of the main menu.
  { t_boot 27_menu
    t_click 10 13; t_shot 28_practice 1500
    quit
  } > "$out/practice.txt"
  { t_boot 10_menu
    t_click 11; t_shot 29_load 2000
    t_key esc 500
    quit
  } > "$out/load.txt"
  # The linked games' screens: the network's game list and the modem menu.
  { t_boot 23_menu
    t_click 3 32; printf '+1500 key f12\n'; t_shot 24_network 2500
    # The host's lobby, and a chat line being typed.
    t_click 32 34; t_shot 24_network_lobby 2500
    t_click 30; printf '+800 type Hello\n'; t_shot 24_network_chat 1200
    t_key esc 300
    quit
  } > "$out/network.txt"
  { t_boot 25_menu
    t_click 4 '!14'; t_shot 26_modem 2500
    t_click 4 9; t_shot 26_modem_settings 2500
    quit
  } > "$out/modem.txt"
  # A friendly: the in-match menus and the panel.
  { t_boot 30_menu
    t_click 6 28; t_click 28 13; t_click 13 -110
    t_kickoff none 31_
    t_shot 32_panel 6000
    printf '+0 await -101 esc\n'; t_shot 33_matchmenu_again 1500
    # Tactics and line-up from the match menu, Esc back to it.
    # (Short taps: a key held longer repeats in the menu.)
    tap() { printf '+%s key %s down\n+80 key %s up\n' "$2" "$1" "$1"; }
    # The list takes keys once it has settled; back on it the cursor is on
    # its first row again.
    tap down 1500; printf '+0 await !-101 a\n'; t_shot 35_tactics 2000
    tap right 300; t_shot 35_tactics_strategy 1000
    printf '+0 await -101 esc\n'
    tap down 1500; tap down 300; printf '+0 await !-101 a\n'; t_shot 36_lineup 2000
    printf '+0 await -101 esc\n'
    printf '+0 await !-101 a\n+0 await -100\n'
    t_shot 34_panel_later 20000
    # Out of the game by the menu's last row (quit, yes), so the program
    # ends and writes its text counters. Down is held: it repeats to the
    # list's last row, which a tap lost on a loaded machine would not.
    printf '+0 await -101 esc\n+1500 key down down\n+4000 key down up\n'
    printf '+0 await !-101 a\n+0 await -103\n'
    printf '+1500 key down down\n+1500 key down up\n'
    printf '+0 await !-103 a\n'
    quit
  } > "$out/match.txt"
  local r
  for r in frontend trade season season9 season10 season11 practice load tournament playoff network modem; do
    # A screen that fails to come up leaves its captures missing; the sheet
    # shows what was reached.
    game "$game" "$out/$r.txt" 300 || echo "contactsheet ${names[$lang]}: $r did not finish" >&2
  done
  KOVA_MATCHSEED=11 game "$game" "$out/match.txt" 300 || echo "contactsheet ${names[$lang]}: match did not finish" >&2
  # The installer in this language (the language list's row).
  local drive=$out/c
  mkdir -p "$drive"
  { printf '0 await 13\n+1000 capture %s/40_install_lang.png\n' "$out"
    for _ in $(seq 1 "$lang"); do printf '+300 key down down\n+150 key down up\n'; done
    printf '+0 await 150 enter\n+1500 capture %s/41_install_main.png\n' "$out"
    printf '+300 key enter down\n+150 key enter up\n+2000 capture %s/42_install_readme.png\n' "$out"
    printf '+300 key esc down\n+150 key esc up\n+0 await 150\n'
    printf '+300 key down down\n+150 key down up\n+300 key enter down\n+150 key enter up\n'
    printf '+0 await 140\n+1000 capture %s/43_install_sound.png\n' "$out"
    printf '+300 key esc down\n+150 key esc up\n+0 await 150\n+1000 key enter down\n+150 key enter up\n'
    printf '+0 await 20\n+1500 capture %s/44_install_dest.png\n' "$out"
    for _ in 1 2 3 4 5; do printf '+1000 key esc down\n+150 key esc up\n'; done
  } > "$out/install.txt"
  (cd "$drive" && KOVA_VIDEO=window KOVA_INPUT="$out/install.txt" KOVA_DRIVE_C="$drive" KOVA_CDROM="$disc" \
    KOVA_SOUNDCARD=sb16 KOVA_AUDIO=none KOVA_MOUSE=on KOVA_TEXTREPORT="$out/install.text" timeout 120 \
    xvfb-run -a -n $((100 + RANDOM % 800)) -f "$out/.xauth.install" "$build/install" > "$out/install.log" 2>&1) || true
  textcounters "$out/install.text" || echo "contactsheet ${names[$lang]}: install's text counters" >&2
  # The sheet: every capture, named.
  local shots=() f
  for f in "$out"/*.png; do [ -e "$f" ] && shots+=("$f"); done
  [ ${#shots[@]} -gt 0 ] || { echo "contactsheet ${names[$lang]}: no captures" >&2; return 1; }
  montage -font DejaVu-Sans -pointsize 14 -label '%t' "${shots[@]}" -tile 5x -geometry 320x240+6+6 \
    -background '#202020' -fill white -title "${names[$lang]}" "$top/sheet-${names[$lang]}.png"
  echo "contactsheet: $top/sheet-${names[$lang]}.png (${#shots[@]} screens)"
}

# The languages side by side, each in a subshell of its own.
pids=()
for l in "${languages[@]}"; do
  (sheet "$l") &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
