#!/usr/bin/env bash
# The installer to a finished installation, then the game from the installed
# directory: install in the window (English, the card detected and its
# sound test heard, every group, install to hard drive), which ends with status 1
# and C:\KOVA97 holding the game and INSTALL.DAT; then kovados started in
# C:\KOVA97: the start, the main menu, the
# options screen, quit.
source "$(dirname "$0")/lib.sh"
drive=$out/c
rm -rf "$drive" && mkdir -p "$drive"
key() { printf '+%s key %s down\n+250 key %s up\n' "${2:-300}" "$1" "$1"; }
# Awaits on the installer's buttons (150: the main screen's pad button,
# 140: the sound screen's detect, 20: the destination's first group).
{
  printf '0 await 13\n+1000 capture %s/lang.png\n+0 await 150 enter\n+1500 capture %s/main.png\n' "$out" "$out"
  key down; key enter; printf '+0 await 140\n+1000 capture %s/sound.png\n' "$out"
  # Autodetect, then the sound test, heard for five seconds once it plays
  # (Test greyed: the drive seeks to the music first, for long on a loaded
  # machine, and a key pressed before it plays is not the one that stops
  # it) and stopped by a key, again every two seconds until Test is back.
  key a 500; printf '+1000 point 107\n+150 button 0 down\n+600 button 0 up\n+0 await !107\n'
  printf '+5000 capture %s/soundtest.png\n' "$out"
  key space 0; printf '+0 await 107 space\n+1500 capture %s/soundafter.png\n' "$out"
  # OK by Enter to the main screen, and there its OK (Install to Hard
  # Drive is chosen after the sound screen) pressed until the screen goes.
  key enter 1500; printf '+0 await 150\n+1000 point 12\n+150 button 0 down\n+600 button 0 up\n+0 await !150 click\n'
  printf '+0 await 20\n+1500 capture %s/dest.png\n' "$out"
  # The installer reads the mouse's buttons once a pass, and a sanitizer
  # build's pass on a loaded machine can outlast a short press: each press is
  # held 600 ms. A group's press cannot be tried again (a second one takes
  # the group off); Install's is, until the destination screen has gone.
  for value in 20 21 22 23; do printf '+600 point %d\n+150 button 0 down\n+600 button 0 up\n' "$value"; done
  printf '+1000 capture %s/groups.png\n' "$out"
  printf '+500 point 12\n+150 button 0 down\n+600 button 0 up\n+0 await !20 click\n'
  printf '+2500 capture %s/confirm.png\n' "$out"
  key y 500; printf '+15000 capture %s/done.png\n' "$out"
  # The copy's length follows the machine's load (its flush at the end waits
  # for whatever else the machine has written), and the last screen forgets
  # keys pressed while the copy runs: Space every two seconds until the
  # program has gone, for as long as the run may last.
  key space
  for _ in $(seq 320); do key space 2000; done
} > "$out/install.txt"
rc=0
# The display libraries' own start-up allocations are let through by the
# leak checker of a sanitizer build (as in lib.sh's game).
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0"
(cd "$drive" && KOVA_VIDEO=window KOVA_INPUT="$out/install.txt" KOVA_DRIVE_C="$drive" KOVA_CDROM="$disc" \
  KOVA_SOUNDCARD=sb16 KOVA_AUDIO="wav:$out/install.wav" KOVA_TEXTREPORT="$out/install.text" KOVA_MOUSE=on timeout 720 xvfb-run -a -n $((100 + RANDOM % 800)) -f "$out/.xauth.install" "$build/install" \
  > "$out/install.log" 2>&1) || rc=$?
if grep -Eq "runtime error:|AddressSanitizer|LeakSanitizer" "$out/install.log"; then cat "$out/install.log"; exit 1; fi
# A run that fails says how far its script got: the captures it made.
shown() { echo "captures made: $(cd "$out" && ls -tr -- *.png 2>/dev/null | tr '\n' ' ')"; }
[ "$rc" = 1 ] || { echo "install ended with status $rc, not 1 (installed)"; shown; cat "$out/install.log"; exit 1; }
textcounters "$out/install.text"
dest=$(find "$drive" -maxdepth 1 -iname kova97 -type d)
[ -n "$dest" ] || { echo "no C:\\KOVA97"; exit 1; }
find "$dest" -maxdepth 1 -iname install.dat | grep -q . || { echo "no INSTALL.DAT"; exit 1; }
# Every group installed (a dropped click would leave one out).
[ "$(od -An -tu1 -j3 -N1 "$(find "$dest" -maxdepth 1 -iname install.dat)" | tr -d ' ')" = 15 ] ||
  { echo "not every group installed"; exit 1; }
echo "installed: $(find "$dest" -type f | wc -l) files in $dest; INSTALL.DAT $(od -An -tu1 "$(find "$dest" -maxdepth 1 -iname install.dat)")"
pngs "$out"/lang.png "$out"/main.png "$out"/sound.png "$out"/dest.png "$out"/groups.png "$out"/done.png
differ "$out/dest.png" "$out/groups.png"

# The game started in the installed directory (drive C: stands for the
# directory the program starts in).
{
  t_boot
  t_click 1; t_shot options 2500
  t_key esc 300; t_shot back 2500
  t_quit
} > "$out/game.txt"
rc=0
(cd "$dest" && KOVA_VIDEO=window KOVA_AUDIO="wav:$out/game.wav" KOVA_MOUSE=on KOVA_PADS=0 \
  KOVA_CDROM="$disc" KOVA_DISC="$disc" KOVA_INPUT="$out/game.txt" KOVA_TEXTREPORT="$out/game.text" timeout 300 xvfb-run -a -n $((100 + RANDOM % 800)) -f "$out/.xauth.game" "$build/kovados" \
  > "$out/game.log" 2>&1) || rc=$?
if grep -Eq "runtime error:|AddressSanitizer|LeakSanitizer" "$out/game.log"; then cat "$out/game.log"; exit 1; fi
[ "$rc" = 0 ] || { echo "kovados from the installed directory: status $rc"; cat "$out/game.log"; exit 1; }
textcounters "$out/game.text"
pngs "$out"/menu.png "$out"/options.png "$out"/back.png "$out"/quit.png
differ "$out/menu.png" "$out/options.png"
wav "$out/install.wav"
# The sound test was heard, Test greyed while it played and drawn again
# (gold) once it ended: the mean red of the button's left part.
sox "$out/install.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {exit !($3 > 0.01)}' ||
  { echo "install.wav: the sound test was not heard"; exit 1; }
/usr/bin/python3 - "$out" <<'PY'
import sys, png
def red(name):
    w, h, rows, info = png.Reader(filename=f"{sys.argv[1]}/{name}.png").asRGB8()
    rows = list(rows)[446:474]
    px = [row[3 * x] for row in rows for x in range(220, 246)]
    return sum(px) / len(px)
assert red("soundtest") < 140 < red("soundafter"), ("Test button", red("soundtest"), red("soundafter"))
PY
wav "$out/game.wav"
echo "install: captures in $out"
