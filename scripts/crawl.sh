#!/usr/bin/env bash
# The screen crawl: kovados's crawler (KOVA_CRAWL) walks every button of
# every screen it reaches from the opening screen, headless, in
# each language at once (the runs of a language one after the other: the
# program starts again after a button that leaves the menus, until the
# crawler has nothing left to try), the match's menus too. Each language's
# journal, screen pictures and logs land in OUT/LANG/, its contact sheet in
# OUT/sheet-LANG.png, the screens it reached in OUT/screens-LANG.txt and its
# offences in OUT/offences-LANG.txt. It fails when a language misses a
# screen of scripts/crawl/screens (the screens the last crawl reached), when
# a crawl does not finish, or on any offence (a text past its box or off the window,
# a placeholder, texts over each other, a text hidden by later paint or drawn
# over itself, a blank label, a button drawn nowhere).
# Usage: scripts/crawl.sh BUILD_DIR OUT_DIR [LANGUAGE...] (0-5: English,
# German, French, Spanish, Swedish, Italian; all by default).
# KOVA_CRAWL_UPDATE=1 writes the screens reached in English (and in each
# other language crawled) to scripts/crawl/screens before comparing.
set -euo pipefail
export LC_ALL=C # lists sorted and compared byte by byte (the texts are Latin-1)
build=$(cd "$1" && pwd)
mkdir -p "$2"
top=$(cd "$2" && pwd)
shift 2
languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(0 1 2 3 4 5)
here=$(cd "$(dirname "$0")" && pwd)
names=(english german french spanish swedish italian)
# shellcheck source=crawllib.sh
source "$here/crawllib.sh"
disc=$build/disc
# A crawl that needs more runs than this goes round in circles.
maxruns=60
# Each language's network and modem on ports of their own, away from those
# of another crawl on the machine (the link tests draw theirs from 20000 up);
# the run for the link's notices on a second network of each language's.
ipxbase=$((41000 + RANDOM % 2000 * 12)) modembase=$((12000 + RANDOM % 1000 * 6))
command -v xvfb-run > /dev/null || { echo "crawl: xvfb-run is missing: scripts/deps.sh" >&2; exit 1; }
command -v montage > /dev/null || { echo "crawl: montage (imagemagick) is missing: scripts/deps.sh" >&2; exit 1; }

# trailed FILE: the bytes of standard input into FILE with the game's file
# trailer after them ("FCRC" and their CRC-16 as 32 bits), as it writes its
# own files.
trailed() {
  /usr/bin/python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
crc = 0xFBC7
for b in data:
    crc ^= b
    for _ in range(8):
        crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
open(sys.argv[1], "wb").write(data + b"FCRC" + struct.pack("<I", crc))' "$1"
}

# The two menus a match opens only at its end, each in a run of its own
# beside the crawl (KOVA_CRAWL_MENU: the crawler waits for that menu while
# an input script plays, crawls it, and the run ends as it goes; its
# journal and picture in OUT/menus, added to the crawl's at the end), the
# match's play on a clock 64 times as fast (KOVA_TIMERSPEED): a friendly,
# computer against computer from a seed that ends level, to the end choice
# (27); and a penalty drill, the keyboard with the takers and every shot
# held to full power and aimed left (about four in five score; the same
# held straight, about one run in three has the keeper reach ten first), to
# its end and the record's name entry (26), with a table of best results
# (written here) that any record beats. In the window (xvfb), which shows 70
# pictures a second, the runs mostly wait and leave the processor to the
# crawls.
endmenus() {
  local out=$1 lang=$2 game=$1/endgame click
  mkdir -p "$out/menus"
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"
    [ -z "${2:-}" ] || printf '+0 await %s click\n' "$2"; }
  { printf '0 await 30 esc\n'; click 30 14; click 6 28; click 28 13; click 13 -110
    printf '+0 await -110\n+1500 await !-110 a\n+0 await -104\n+500 await !-104 esc\n+0 await -101\n+500 await !-101 a\n'
  } > "$out/menu27.txt"
  { printf '0 await 30 esc\n'; click 30 14; click 10 13; click 13 -107
    printf '+0 await -107\n+500 await !-107 a\n+0 await -108\n+400 key down down\n+3000 key down up\n+500 await !-108 a\n'
    printf '+0 await -110\n+300 key right down\n+0 await !-110 a\n+0 key right up\n+0 await -100 a\n'
    printf '+0 key left down\n+0 key d down\n+0 await -124\n+0 key d up\n+0 key left up\n+0 await !-124 a\n'
  } > "$out/menu26.txt"
  local menu seed rc
  for menu in 27 26; do
    seed=1
    [ "$menu" = 26 ] && seed=7
    rm -rf "$game" && mkdir -p "$game/fedata"
    cp "$out/game/INSTALL.DAT" "$game/" && cp "$out/options.dat" "$game/fedata/options.dat"
    [ "$menu" = 26 ] && /usr/bin/python3 - <<'PY' | trailed "$game/BESTTIME.DAT"
import struct, sys
table = bytearray()
for drill in range(6):
    for side in range(2):
        for row in range(5):
            name = ("Crawl %d" % (row + 1)).encode().ljust(30, b"\0")
            worst = 0 if drill == 5 else 99999  # penalties: a rate; the rest: seconds
            table += name + struct.pack("<i", worst) + b"Crawl".ljust(10, b"\0") + b"\0"
sys.stdout.buffer.write(b"BEST" + bytes(table))
PY
    rc=0
    (cd "$game" && KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$game" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none KOVA_IPX=none \
      KOVA_MATCHSEED=$seed KOVA_TIMERSPEED=64 KOVA_INPUT="$out/menu$menu.txt" KOVA_CRAWL="$out/menus" \
      KOVA_CRAWL_MENU=$menu KOVA_TEXTREPORT="$out/menu$menu.text" \
      timeout 600 xvfb-run -a -n $((230 + lang * 7)) -f "$out/.xauth" "$build/kovados" > "$out/menu$menu.log" 2>&1) || rc=$?
    [ "$rc" = 0 ] || echo "crawl ${names[$lang]}: the run for match menu $menu ended with status $rc" >&2
  done
}

# The dialogs no button opens, each in a run of its own beside the crawl
# (KOVA_CRAWL_WATCH: an input script takes the way there while the crawler
# records and checks each screen that settles; its journal and pictures in
# OUT/dialogs/NAME, added to the crawl's at the end): the play modes (the
# friendly's team selection with the first two national sides, K+O+V held,
# then F1 once they are unlocked), the trade screen's refusal of a
# goalkeeper swapped for a player of the field (the first of the top list's
# squad, the sixth of the bottom's), the ninth team marked on a league's
# team list (eight at most), a saved game that cannot be loaded (a slot
# file whole but for what it holds), the main menu's network with no
# network, a custom team made and saved into a slot (the team selection
# after it shows it, a friendly played with it), the calibration of a
# joystick (the game port's
# first, plugged in by the script), and a season of one human team played
# on by the computer to its end (each human team out of the race told so,
# then the champions). Two runs play matches, the
# crawler recording the match's menus too: a tournament with eight human
# teams (the first eight of its list, so that some go through and some are
# out for certain), its first human match played to its end (the keyboard
# left in the middle, the clock 64 times as fast while the match plays),
# the hub after it, then played on to the group stage's end, each human
# team's message (through, out) let go by Esc, and the play-off of its
# qualifiers (a bracket of eight); and the level friendly of
# the end menus (its seed) on a clock 4 times as fast, slow enough for Esc
# in the referee's two seconds of whistle at half time, extra time chosen
# at its end, which ends level too, the shoot-out after it, Esc as it
# plays, and the menu at full time. A run
# counts once its script has played through (an await that never comes
# holds it to its bound) and its journal shows what it is for, which none
# of the screens on its way has (but the joystick's page, the calibration
# having no screen of its own): a screen of that many buttons, a menu of
# the match (mN:ROWS, its number and rows) or a screen by its name (a
# competition's message, named by its text and buttons).
dialogs() {
  local out=$1 lang=$2 click tap
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"
    [ -z "${2:-}" ] || printf '+0 await %s click\n' "$2"; }
  # (A row is pointed at once it shows: on a loaded machine a list can show
  # its button of the screen's before its rows. The league's row is clicked
  # once: a click again while its team list opens would land on a team.)
  tap() { printf '+0 await %s\n+300 point %s\n+300 button 0 down\n+150 button 0 up\n' "$1" "$1"; }
  # Each dialog: its script, then Esc on it until it goes (an await on its
  # button's code, 1 on a notice with a tick, 2 on one with a cross, that
  # the screen under it does not have).
  { printf '0 await 30 esc\n'; click 30 14; click 6 28; click 28 13
    # The first two national sides (the list opens on the 19th and the 22nd).
    # (Each press held past a frame of a busy machine: the menus read the
    # mouse's buttons as they are.)
    printf '+300 point 2\n'; for _ in $(seq 18); do printf '+200 button 0 down\n+200 button 0 up\n'; done
    printf '+300 point 6\n'; for _ in $(seq 20); do printf '+200 button 0 down\n+200 button 0 up\n'; done
    # The dialog's tenth row (code 9) is no button of the screen's: the
    # chord held until it shows, Esc on it until it goes, F1 until it
    # shows again.
    printf '+300 key k down\n+50 key o down\n+50 key v down\n+0 await 9\n+0 key v up\n+0 key o up\n+0 key k up\n'
    printf '+1500 await !9 esc\n+1000 await 9 f1\n+1500 await !9 esc\n+1000 await 13\n'
  } > "$out/dialog-modes.txt"
  { printf '0 await 30 esc\n'; click 30 14; click 13 31; tap 45; tap 58; tap 31
    printf '+0 await !31\n+0 await 1\n+1000 await 31 esc\n'; } > "$out/dialog-trade.txt"
  { printf '0 await 30 esc\n'; click 30 14; click 7 28; click 28; printf '+0 await !28\n'; click 0; printf '+0 await 9\n'
    for r in 0 1 2 3 4 5 6 7; do tap $r; done
    # The eighth row scrolls on by the key to the ninth team; while no
    # notice is up, on to the next and mark it (a press a loaded machine
    # lost left a mark short), until one is refused.
    printf '+300 key down\n'; tap 7
    for _ in 1 2 3 4 5 6; do
      printf '+2500 when 9 key down\n+300 when 9 point 7\n+300 when 9 button 0 down\n+150 button 0 up\n'
    done
    printf '+0 await !9\n+0 await 1\n+1000 await 9 esc\n'; } > "$out/dialog-teams.txt"
  { printf '0 await 30 esc\n'; click 30 14; click 11; printf '+0 await !14\n+500 await 0\n'; tap 0
    printf '+0 await !0\n+0 await 2\n+1000 await 14 esc\n'; } > "$out/dialog-load.txt"
  # The network's screen with no network (KOVA_IPX=none here).
  { printf '0 await 30 esc\n'; click 30 14; click 3; printf '+0 await !14\n+0 await 1\n+1000 await 14 esc\n'
  } > "$out/dialog-network.txt"
  # The tournament: the teams marked, its hub, Play; after the match the
  # hub, then Play on, and Esc on each message, until the button goes with
  # the stage (a press that brings a message up is followed by Esc).
  { printf '0 await 30 esc\n'; click 30 14; click 8 28; click 28; printf '+0 await !28\n'; click 0; printf '+0 await 9\n'
    for r in 0 1 2 3 4 5 6 7; do tap $r; done
    click 9 19; click 19 -110
    printf '+0 await -110\n+1500 await !-110 a\n+0 await -104\n+500 await !-104 esc\n'
    printf '+0 await -101\n+500 key a down\n+50 key a up\n+0 await !-101\n'
    # Full time: Continue (the menus read a key held past a tick twice).
    printf '+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-90\n+0 await 13\n'
    for _ in $(seq 45); do
      printf '+0 when -87 key esc down\n+100 key esc up\n+1200 when 13 point 13\n+300 when 13 button 0 down\n'
      printf '+150 button 0 up\n'
    done
    # The stage over, its Play-off: the bracket of the qualifiers.
    printf '+0 await !-87 esc\n+1000 await 19\n'; click 19; printf '+0 await !19\n+0 await 4\n+1000 await 4\n'
  } > "$out/dialog-cup.txt"
  # The custom team: New team, the list by teams, Add on each row down it
  # (a place taken or a keeper too many adds nothing) until the squad is
  # full, Done, the first slot named; back on the team selection with it.
  { printf '0 await 30 esc\n'; click 30 14; click 6 28; click 28 13; click 11; printf '+0 await !13\n'
    click 2; printf '+300 point 8\n'
    for _ in $(seq 40); do printf '+150 button 0 down\n+100 button 0 up\n+150 key down\n'; done
    # The slot picker's buttons share their codes with the editor's, but
    # for Back's.
    click 10; printf '+0 await !11\n'; tap 0; printf '+500 type Crawl\n+300 key enter\n+0 await 13\n+3000 await 13\n'
    # A friendly played with it: its menu before the kick-off, Resume; at
    # its end, should it be level, the choice's last row, a draw (down until
    # there; the seed mostly ends level, but not on every machine), at full
    # time Continue, back on the team selection.
    click 13 -110
    printf '+0 await -110\n+1500 await !-110 a\n+0 await -104\n+500 await !-104 esc\n'
    printf '+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-101\n'
    printf '+0 await -98\n+700 when -127 key down down\n+50 key down up\n+300 when -127 key down down\n+50 key down up\n'
    printf '+300 when -127 key down down\n+50 key down up\n+300 when -127 key a down\n+50 key a up\n+0 await !-127\n'
    printf '+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-90\n+0 await 13\n+1000 await 13\n'
  } > "$out/dialog-custom.txt"
  # The joystick page with a stick in the game port, its first calibrated
  # (what the calibration shows is checked with the page), then Esc.
  { printf '0 stick 0 down\n0 await 30 esc\n'; click 30 14; click 1 8; click 8; printf '+0 await !8\n'; click 0
    printf '+1500 key esc\n+2000 await 5\n'; } > "$out/dialog-joystick.txt"
  # The season: the first team of the first league, Play on (its matches
  # played by the computer) until the season ends, Esc on each message.
  { printf '0 await 30 esc\n'; click 30 14; click 7 28; click 28; printf '+0 await !28\n'; click 0; printf '+0 await 9\n'; tap 0; click 9 3
    for _ in $(seq 50); do
      printf '+0 when -87 key esc down\n+100 key esc up\n+1200 when 3 point 3\n+300 when 3 button 0 down\n'
      printf '+150 button 0 up\n'
    done
    printf '+0 await !-87 esc\n+1000 await 3\n'; } > "$out/dialog-season.txt"
  # The friendly: Esc as the half-time whistle goes, Resume match; at its
  # end extra time, the choice's first row (up until there: a key held past
  # a few ticks repeats, and the pointer's row may be the cursor's), then
  # level again, the shoot-out; Esc as it plays, Resume; at full time
  # Continue.
  { printf '0 await 30 esc\n'; click 30 14; click 6 28; click 28 13; click 13 -110
    printf '+0 await -110\n+1500 await !-110 a\n+0 await -104\n+500 await !-104 esc\n+0 await -101\n+500 await !-101 a\n'
    printf '+0 await -86\n+0 key esc down\n+50 key esc up\n+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-101\n'
    printf '+0 await -127\n+700 key up down\n+50 key up up\n+300 key up down\n+50 key up up\n+300 key up down\n+50 key up up\n'
    printf '+300 key a down\n+50 key a up\n+0 await !-127\n'
    printf '+0 await -85\n+0 key esc down\n+50 key esc up\n+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-101\n'
    printf '+0 await -101\n+1500 key a down\n+50 key a up\n+0 await !-90\n'; } > "$out/dialog-breaks.txt"
  # (A match's run on a loaded machine, six languages' crawls beside it,
  # has taken ten minutes.)
  local dialog want game=$out/dialoggame rc speed bound
  # The tournament's messages, "goes through" and "is out", then the
  # play-off's hub; the custom team's slot picker; the joystick page; the
  # season's hub once the season is over (its human team's "is out" on
  # the way is checked when it shows, but not asked for: on a loaded
  # machine the computer's season has ended with that team still in the
  # race).
  for dialog in modes:14 trade:1 teams:1 load:1 network:1 cup:m1:6,ceda862f1b7fae28,4ca859a78a830988,c5370164254e2454 \
    breaks:m1:11,m1:9,m1:6 custom:fce177dc30967bb4,m1:7,m1:6 joystick:4707d13f7d677a3a \
    season:8ed1dd3cfe7413f9; do
    want=${dialog#*:} dialog=${dialog%%:*} speed=1 bound=300
    [ "$dialog" = custom ] && speed=64 bound=1200
    [ "$dialog" = cup ] && speed=64 bound=1200
    [ "$dialog" = breaks ] && speed=4 bound=1200
    rm -rf "$game" && mkdir -p "$game/fedata" "$out/dialogs/$dialog"
    cp "$out/game/INSTALL.DAT" "$game/" && cp "$out/options.dat" "$game/fedata/options.dat"
    # A saved season in the first slot, its frame and trailer whole, its
    # record empty.
    [ "$dialog" = load ] && { printf 'SVSECrawl'; head -c 31 /dev/zero; } | trailed "$game/fedata/SGAME00.DAT"
    rc=0
    (cd "$game" && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$game" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none KOVA_IPX=none \
      KOVA_INPUT="$out/dialog-$dialog.txt" KOVA_CRAWL="$out/dialogs/$dialog" KOVA_CRAWL_WATCH=1 \
      KOVA_MATCHSEED=1 KOVA_TIMERSPEED=$speed \
      KOVA_TEXTREPORT="$out/dialog-$dialog.text" timeout "$bound" "$build/kovados" > "$out/dialog-$dialog.log" 2>&1) || rc=$?
    if [ "$rc" != 0 ] || ! awk -v want="$want" '
      BEGIN { n = split(want, w, ",") }
      $1 == "S" {
        for (i = 1; i <= n; i++) {
          if (w[i] ~ /^m[0-9]+:[0-9]+$/) {
            split(substr(w[i], 2), m, ":")
            if ($5 == "(match" && $7 == m[1] ")" && $4 == m[2]) shown[i] = 1
          } else if ($4 == w[i] || $3 == w[i]) {
            shown[i] = 1
          }
        }
      }
      END { for (i = 1; i <= n; i++) if (!shown[i]) exit 1 }' "$out/dialogs/$dialog/journal"; then
      echo "crawl ${names[$lang]}: the run for the $dialog dialog ended with status $rc, not all of $want reached" \
        > "$out/dialogs/failed-$dialog"
    fi
  done
}

# The link's notices a joiner sees, in a run of its own beside the crawl on
# a network of its own (PORT): a watching joiner (KOVA_CRAWL_WATCH, its
# journal and pictures in OUT/link) and three hosts in turn, in the window
# (xvfb), each creating a game. The joiner, in rounds, presses the first
# game listed on the network's screen, the tick of each notice once it has
# shown a second, and in a lobby asks to quit and answers no. The first
# host ("Ahost") marks and removes its second player every few seconds: the
# joiner is told it was removed (543). The third ("Chost"), beside it from
# the start, has another password: a join of its game fails (370) whenever
# it is the first listed. Once the joiner is told 543 the first host's
# program is killed and the second ("Bhost", listed before the third)
# creates a game; as soon as the joiner asks to quit in its lobby (the
# question's picture, which the script watches for) that host is killed
# too. The question holds the lobby's loop, so the host never goes with a
# listing of its players half done (its own entry listed, the joiner's not:
# 715); the next listing, unanswered, leaves the lobby with no players
# while the link has not yet timed out (227): the game is gone (673). A
# killed host is gone at once, as a machine switched off.
linknotices() {
  local out=$1 lang=$2 port=$3 click tap
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"
    [ -z "${2:-}" ] || printf '+0 await %s click\n' "$2"; }
  tap() { printf '+300 point %s\n+300 button 0 down\n+150 button 0 up\n' "$1"; }
  local host asked=$out/linkasked.png hostnames=(Ahost Bhost Chost)
  for host in 1 2 3; do
    { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'; click 3; printf '+0 await 32 click\n'
      click 29; for _ in $(seq 1 20); do printf '+50 key backspace down\n+50 key backspace up\n'; done
      printf '+300 type %s\n+300 key enter down\n+200 key enter up\n' "${hostnames[host - 1]}"; click 32
      if [ "$host" = 1 ]; then
        printf '+0 await 34\n'
        for _ in $(seq 1 100); do tap 45; tap 34; printf '+1500 mouse 0 0\n'; done
      fi; } > "$out/linkhost$host.txt"
  done
  # Each round: the first game's row on the network's screen; on a question
  # its cross (never its tick: yes would quit), on a notice its tick; in a
  # lobby F11, the question's picture, and its cross two seconds later. A
  # press that is not played takes no time: the rounds keep their pace by
  # the moves that open them. Their count is the run's length, a little
  # over two minutes: on a loaded machine all three notices came within one.
  { printf '0 await 30 esc\n'; click 30 14; click 3; printf '+0 await !14\n'
    for _ in $(seq 1 60); do
      printf '+400 mouse 0 0\n+0 when 36 point 36\n+300 when 36 button 0 down\n+200 button 0 up\n+0 mouse 0 0\n'
      printf '+200 mouse 0 0\n+0 when 2 point 2\n+300 when 2 button 0 down\n+200 button 0 up\n+0 mouse 0 0\n'
      printf '+200 mouse 0 0\n+0 when 1 point 1\n+1000 when 1 button 0 down\n+200 button 0 up\n+0 mouse 0 0\n'
      printf '+200 mouse 0 0\n+0 when 33 key f11 down\n+200 key f11 up\n+500 when 2 capture %s\n' "$asked"
      printf '+1500 when 2 point 2\n+300 when 2 button 0 down\n+400 button 0 up\n+0 mouse 0 0\n'
      # Once more should a loaded machine have missed that press: the
      # round's tick that follows would answer yes.
      printf '+600 when 2 point 2\n+300 when 2 button 0 down\n+400 button 0 up\n+0 mouse 0 0\n'
    done
    printf '+1000 await !1\n'; } > "$out/linkjoin.txt"
  rm -rf "$out/linkjoin" "$asked" && mkdir -p "$out/link" "$out/linkjoin/fedata"
  cp "$out/game/INSTALL.DAT" "$out/linkjoin/" && cp "$out/options.dat" "$out/linkjoin/fedata/"
  local hostpids=() joiner rc=0 n
  # linkhost N [VAR=VALUE...]: host N started, with those settings.
  linkhost() {
    local host=$1
    shift
    rm -rf "$out/linkhost$host" "$out/linkhost$host.pid" && mkdir -p "$out/linkhost$host/fedata"
    cp "$out/game/INSTALL.DAT" "$out/linkhost$host/" && cp "$out/options.dat" "$out/linkhost$host/fedata/"
    (cd "$out/linkhost$host" && exec env KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 \
      KOVA_DRIVE_C="$out/linkhost$host" KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" \
      KOVA_COM1=none KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT="$port" KOVA_INPUT="$out/linkhost$host.txt" "$@" \
      timeout 600 xvfb-run -a -n $((186 + lang * 7 + (host - 1) * 50)) -f "$out/.xauth-link$host" \
      sh -c 'echo $$ > "$0" && exec "$@"' "$out/linkhost$host.pid" "$build/kovados" > "$out/linkhost$host.log" 2>&1) &
    hostpids[host]=$!
  }
  # The host's program itself killed, then its runner awaited.
  hostend() {
    local n
    for n in $(seq 1 100); do [ -s "$out/linkhost$1.pid" ] && break; sleep 0.1; done
    kill -KILL "$(cat "$out/linkhost$1.pid" 2> /dev/null)" 2> /dev/null || true
    wait "${hostpids[$1]}" 2> /dev/null || true
  }
  # told TEXT...: waits until the joiner's journal holds each text, or the
  # joiner has ended.
  told() {
    local n t missing
    for n in $(seq 1 4800); do
      missing=0
      for t in "$@"; do grep -aq "(text $t)" "$out/link/journal" 2> /dev/null || missing=1; done
      [ "$missing" = 0 ] && return 0
      kill -0 "$joiner" 2> /dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  linkhost 1
  linkhost 3 KOVA_NETPASSWORD=ELSEWHERE
  (cd "$out/linkjoin" && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$out/linkjoin" \
    KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none \
    KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT="$port" KOVA_INPUT="$out/linkjoin.txt" KOVA_CRAWL="$out/link" \
    KOVA_CRAWL_WATCH=1 KOVA_TEXTREPORT="$out/linkjoin.text" timeout 600 "$build/kovados" > "$out/linkjoin.log" 2>&1) &
  joiner=$!
  told 543 || true
  hostend 1
  # A question asked in the first host's lobby is not the one waited for.
  rm -f "$asked"
  linkhost 2
  for n in $(seq 1 4800); do
    [ -e "$asked" ] && break
    kill -0 "$joiner" 2> /dev/null || break
    sleep 0.1
  done
  hostend 2
  told 673 370 || true
  hostend 3
  wait "$joiner" || rc=$?
  local missed="" t
  for t in 543 673 370; do grep -aq "(text $t)" "$out/link/journal" || missed="$missed $t"; done
  if [ "$rc" != 0 ] || [ -n "$missed" ]; then
    echo "crawl ${names[$lang]}: the run for the link's notices ended with status $rc, the joiner not told$missed" \
      > "$out/link/failed"
  fi
}

# One language: a game directory of its own, then runs until the journal
# says done.
crawl() {
  local lang=$1 name=${names[$1]} out=$top/${names[$1]}
  rm -rf "$out" && mkdir -p "$out/game/fedata" "$out/crawl"
  local game=$out/game
  printf "\\$(printf '%03o' "$lang")\5\0\1\4" > "$game/INSTALL.DAT"
  /usr/bin/python3 - "$game/fedata/options.dat" "$lang" <<'PY'
import struct, sys
v = [0] * 27
for o, x in ((0, 1), (1, 1), (2, 1), (6, 1), (8, 1), (9, 1), (10, 2), (11, 1), (12, 4), (14, 0), (16, 1),
             (17, 22), (18, 51), (19, 83), (23, 3)):
    v[o] = x
v[3] = int(sys.argv[2])
v[2] = 1 if v[3] == 0 else 0
open(sys.argv[1], "wb").write(struct.pack("<27i", *v) + bytes(20))
PY
  # Each run begins with these options: a run that changed the language
  # (the options' language button) leaves the next in its own.
  cp "$game/fedata/options.dat" "$out/options.dat"
  local run rc ipxport=$((ipxbase + lang))
  # The peers: two more kovados on the same network (this language's own
  # port), each driven by an input script. One hosts a game from the start
  # to the end of the crawl, so that the crawler finds a game to join (the
  # opening screen's play, the main menu's network, its name "Apeer", listed
  # before any name the crawler's game can have, create a game). The other,
  # the guest, joins the game the crawler hosts, the second in its list, so
  # that the crawler's Start plays a linked friendly; it goes on doing so for
  # the whole crawl, each few seconds whatever the screen: from the main menu
  # to the network, onto the second game, fire on the match's controllers
  # (each machine confirms them before the kick-off), and Esc on a message.
  local click
  click() { printf '+0 await %s\n+1200 point %s\n+150 button 0 down\n+300 button 0 up\n' "$1" "$1"; }
  { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'; click 3; printf '+0 await 32 click\n'
    click 29; for _ in $(seq 1 20); do printf '+50 key backspace down\n+50 key backspace up\n'; done
    printf '+300 type Apeer\n+300 key enter down\n+200 key enter up\n'; click 32; } > "$out/peer.txt"
  { printf '0 await 30 esc\n'; click 30; printf '+0 await 14 click\n'
    for _ in $(seq 1 600); do
      # The unconditional moves keep the pace: a conditional event that
      # does not play takes no time, nor does the wait before the event
      # after it, so each group of them ends on one. Every release plays
      # whatever shows: a press that closes what it was meant for (Esc on a
      # message) would otherwise leave its key held for good, and a held
      # Esc stops each later join as it begins.
      printf '+800 mouse 0 0\n+0 when 3 point 3\n+300 when 3 button 0 down\n+150 button 0 up\n+0 mouse 0 0\n'
      printf '+800 mouse 0 0\n+0 when 37 point 37\n+300 when 37 button 0 down\n+150 button 0 up\n+0 mouse 0 0\n'
      printf '+300 when -110 key a down\n+100 key a up\n+0 mouse 0 0\n'
      printf '+300 when 1 key esc down\n+100 key esc up\n+0 mouse 0 0\n'
    done; } > "$out/guest.txt"
  # The guest's screens are those of a machine that is not the master (its
  # lobby, controllers, the menus the crawler opens, the link's notices):
  # its crawler only watches (KOVA_CRAWL_WATCH), its journal and pictures
  # in OUT/guestwatch, added to the crawl's at the end.
  local peers=() role watch
  mkdir -p "$out/guestwatch"
  for role in peer guest; do
    mkdir -p "$out/$role/fedata"
    cp "$game/INSTALL.DAT" "$out/$role/" && cp "$game/fedata/options.dat" "$out/$role/fedata/"
    watch=()
    [ "$role" = guest ] && watch=(KOVA_CRAWL="$out/guestwatch" KOVA_CRAWL_WATCH=1 KOVA_TEXTREPORT="$out/guest.text")
    # In the window (xvfb), which shows 70 pictures a second: an idle peer
    # leaves the processor to the crawls.
    (cd "$out/$role" && exec env KOVA_VIDEO=window KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$out/$role" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=none \
      KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT=$ipxport KOVA_INPUT="$out/$role.txt" "${watch[@]}" \
      timeout 3600 xvfb-run -a -n $((180 + lang * 7 + ${#peers[@]} * 3)) -f "$out/.xauth-$role" \
      "$build/kovados" > "$out/$role.log" 2>&1) &
    peers+=($!)
  done
  endmenus "$out" "$lang" &
  local menus=$!
  dialogs "$out" "$lang" &
  local dialogruns=$!
  linknotices "$out" "$lang" $((ipxbase + 6 + lang)) &
  local linkrun=$!
  for run in $(seq 1 "$maxruns"); do
    grep -aq '^D' "$out/crawl/journal" 2> /dev/null && break
    cp "$out/options.dat" "$game/fedata/options.dat"
    rc=0
    (cd "$game" && KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_PADS=0 KOVA_DRIVE_C="$game" \
      KOVA_CLOCK="1997-07-14 17:00" KOVA_DISC="$disc" KOVA_CDROM="$disc" KOVA_COM1=modem KOVA_MODEM_PORT=$((modembase + lang)) \
      KOVA_IPX_ADDRESS=127.0.0.1 KOVA_IPX_PORT=$ipxport KOVA_CRAWL="$out/crawl" \
      KOVA_TEXTREPORT="$out/run$run.text" timeout 600 "$build/kovados" > "$out/run$run.log" 2>&1) || rc=$?
    # 3: the crawler ended the program to go on from the start; 4: it ended
    # a run stuck with no screen (the crawl goes on, and fails).
    if [ "$rc" = 4 ]; then
      echo "crawl $name: run $run: $(grep -a 'KOVA_CRAWL: no screen' "$out/run$run.log")" >> "$out/stuck"
    fi
    if [ "$rc" != 0 ] && [ "$rc" != 3 ]; then
      echo "crawl $name: run $run ended with status $rc" >&2
      tail -n 5 "$out/run$run.log" >&2
    fi
  done
  local p
  for p in "${peers[@]}"; do
    kill "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  wait "$menus" || true
  wait "$dialogruns" || true
  wait "$linkrun" || true
  local side
  for side in "$out/menus" "$out/dialogs/"*/ "$out/guestwatch" "$out/link"; do
    [ -f "$side/journal" ] || continue
    cat "$side/journal" >> "$out/crawl/journal"
    cp "$side/"*.png "$out/crawl/" 2> /dev/null || true
  done
  grep -aq '^D' "$out/crawl/journal" || echo "crawl $name: not done after $maxruns runs" > "$out/unfinished"
  if [ -f "$out/stuck" ]; then cat "$out/stuck" >> "$out/unfinished"; fi
  # (Only a run that failed leaves a file: an empty one would fail the verdict.)
  local failedrun
  for failedrun in "$out/dialogs/failed-"* "$out/link/failed"; do
    [ ! -f "$failedrun" ] || cat "$failedrun" >> "$out/unfinished"
  done
  crawlsummary "$out" "$top" "$name" 6
}

started=$(date +%s)
pids=()
for lang in "${languages[@]}"; do
  crawl "$lang" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
echo "crawl: $(($(date +%s) - started)) s for ${#languages[@]} languages"

failed=0
list=$here/crawl/screens
if [ "${KOVA_CRAWL_UPDATE:-0}" = 1 ]; then
  # The screens every language crawled reached: a dialog whose text takes
  # two lines in one language and one in another has a name for each (the
  # saved game that cannot be loaded), which its run's own check covers.
  cp "$top/screens-english.txt" "$list"
  for lang in "${languages[@]}"; do
    awk 'NR == FNR { have[$1] = 1; next } have[$1]' "$top/screens-${names[$lang]}.txt" "$list" > "$list.new"
    mv "$list.new" "$list"
  done
fi
for lang in "${languages[@]}"; do
  crawlverdict crawl "$top" "${names[$lang]}" "$list" || failed=1
done
exit "$failed"
