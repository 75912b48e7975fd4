#!/usr/bin/env bash
# The installer's screen crawl: install's crawler (KOVA_CRAWL) walks every
# button, list row, key and typed destination of every screen it reaches
# from the language list, headless, in each language at once
# (the runs of a language one after the other: the program starts again
# after an action that ends it, until the crawler has nothing left to try).
# Drive C: is the language's own, kept between its runs (a second
# installation finds the first). Then each failing drive a player may meet
# gets a run of its own (OUT/LANG-FAILURE/, a fresh drive C:) that goes
# straight to its failure, its crawler only watching: C: full (too little
# room for the install, and the copy stopped by it), C: write-protected,
# C: without its disk, C: unreadable, C: no disk at all (a plain file),
# the disc failing to read during the copy, and an
# options file that cannot be written; their screens and offences count as
# the language's. Each language's journal, screen
# pictures and logs land in OUT/LANG/, its contact sheet in
# OUT/sheet-LANG.png, the screens it reached in OUT/screens-LANG.txt and its
# offences in OUT/offences-LANG.txt. It fails when a language misses a
# screen of scripts/crawlinstall/screens-LANG (the screens the last crawl
# reached in that language), when a crawl does not finish, or on any offence of the text
# checker (a text past its box or off the window, a placeholder, texts over
# each other, a text hidden by later paint or drawn over itself, a blank
# label, a button drawn nowhere).
# Usage: scripts/crawlinstall.sh BUILD_DIR OUT_DIR [LANGUAGE...] (0-5:
# English, German, French, Spanish, Swedish, Italian; all by default).
# KOVA_CRAWL_UPDATE=1 writes the screens reached to
# scripts/crawlinstall/screens-LANG before comparing.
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
maxruns=80
command -v montage > /dev/null || { echo "crawlinstall: montage (imagemagick) is missing: scripts/deps.sh" >&2; exit 1; }

# The failing drives: a name, the settings of its runs (platform/dosfile.h
# KOVA_DRIVEFAULT_<letter>; the disc is D:) and the ways its runs take,
# as the crawler's actions (KOVA_CRAWL_ROUTE; L: the language's row, Y its
# yes) with
# its crawler only watching: the language list, the destination, Install
# and on to the failure. "nodata": a directory stands where the options file
# goes; "notadisk": C: is a plain file (relative to the run's C: folder). The disc's reads fail past what the installer itself reads before a
# copy (its pictures, texts and README, some 730 KB), so that a copy with a
# group turned on fails midway.
failures=(
  "full|KOVA_DRIVEFAULT_C=full|dL d2 b12 kY kenter"
  "protect|KOVA_DRIVEFAULT_C=protect|dL d2 b12 kenter"
  "nodisk|KOVA_DRIVE_C=/nonexistent/kova-crawl-no-disk|dL d2 b12 kenter"
  "unreadable|KOVA_DRIVEFAULT_C=unreadable|dL d2 b12 kenter"
  "notadisk|KOVA_DRIVE_C=NOTADISK|dL d2 b12 kenter"
  "discread|KOVA_DRIVEFAULT_D=read:1024|dL d2 b20 b12 kY w kenter"
  "nodata||dL d2 b12 kY kY w kenter"
  "stopped||dL d2 b12 kY kesc kenter"
)
# The keys of yes, a language's each.
yeses=(y j y s j s)

# installrun LANG OUT RUN [SETTING...]: one run of the installer.
installrun() {
  local lang=$1 out=$2 run=$3 name=${names[$1]} rc=0
  shift 3
  (cd "$out/c" && env KOVA_VIDEO=headless KOVA_AUDIO=none KOVA_MOUSE=on KOVA_DRIVE_C="$out/c" \
    KOVA_CDROM="$disc" KOVA_SOUNDCARD=sb16 KOVA_CLOCK="1997-07-14 17:00" KOVA_CRAWL="$out/crawl" \
    KOVA_CRAWL_LANGUAGE="$lang" KOVA_TEXTREPORT="$out/run$run.text" "$@" \
    timeout 300 "$build/install" > "$out/run$run.log" 2>&1) || rc=$?
  # 0 and 1: the installer left or installed; 3: the crawler ended it to
  # go on from the start.
  if [ "$rc" != 0 ] && [ "$rc" != 1 ] && [ "$rc" != 3 ]; then
    echo "crawlinstall $name: run $run ended with status $rc" >&2
    tail -n 5 "$out/run$run.log" >&2
  fi
  return 0
}

# crawlrun LANG OUT [SETTING...]: one crawl, its runs one after the other.
crawlrun() {
  local lang=$1 out=$2 name=${names[$1]}
  shift 2
  local run
  for run in $(seq 1 "$maxruns"); do
    grep -aq '^D' "$out/crawl/journal" 2> /dev/null && break
    installrun "$lang" "$out" "$run" "$@"
  done
  grep -aq '^D' "$out/crawl/journal" || echo "crawlinstall $(basename "$out"): not done after $maxruns runs" > "$out/unfinished"
}

crawl() {
  local lang=$1 name=${names[$1]} out=$top/${names[$1]}
  rm -rf "$out" && mkdir -p "$out/c" "$out/crawl"
  crawlrun "$lang" "$out"
  crawlsummary "$out" "$top" "$name" 5
  local failure kind settings route fout
  for failure in "${failures[@]}"; do
    IFS='|' read -r kind settings route <<< "$failure"
    fout=$top/$name-$kind
    rm -rf "$fout" && mkdir -p "$fout/c" "$fout/crawl"
    [ "$kind" = nodata ] && mkdir -p "$fout/c/KOVA97/INSTALL.DAT"
    [ "$kind" = notadisk ] && echo x > "$fout/c/NOTADISK"
    # shellcheck disable=SC2086 # the settings are words
    installrun "$lang" "$fout" 1 KOVA_CRAWL_ROUTE="$(echo "$route" | sed "s/L/$lang/g; s/Y/${yeses[$lang]}/g")" $settings
    # The way's last action taken and its screen settled on (a double click
    # missed is taken again): else the run lost its way.
    [ "$(awk '$1 == "E" { last = $3 " " ($4 != "EXIT" && $4 != "OUT") } END { print last }' "$fout/crawl/journal")" \
      = "${route##* } 1" ] \
      || echo "crawlinstall $name-$kind: the way ($route) not gone to its end" > "$fout/unfinished"
    crawlsummary "$fout" "$top" "$name-$kind" 5
    [ -s "$fout/unfinished" ] && cat "$fout/unfinished" >> "$out/unfinished"
    # A screen counts once, as the language's own crawl met it first.
    sort -m -u -k1,1 "$top/screens-$name.txt" "$top/screens-$name-$kind.txt" > "$top/screens-$name.merged"
    mv "$top/screens-$name.merged" "$top/screens-$name.txt"
    sort -u -o "$top/offences-$name.txt" "$top/offences-$name.txt" "$top/offences-$name-$kind.txt"
  done
}

started=$(date +%s)
pids=()
for lang in "${languages[@]}"; do
  crawl "$lang" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
echo "crawlinstall: $(($(date +%s) - started)) s for ${#languages[@]} languages"

failed=0
for lang in "${languages[@]}"; do
  name=${names[$lang]}
  list=$here/crawlinstall/screens-$name
  [ "${KOVA_CRAWL_UPDATE:-0}" = 1 ] && cp "$top/screens-$name.txt" "$list"
  # A language's own list: a README short enough has no scroll bar.
  crawlverdict crawlinstall "$top" "$name" "$list" || failed=1
done
exit "$failed"
