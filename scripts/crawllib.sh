# shellcheck shell=bash
# What the screen crawls (scripts/crawl.sh, scripts/crawlinstall.sh) share:
# a language's journal summed up, and the verdict on it (sourced).

# crawlsummary OUT TOP NAME TILE: from OUT/crawl/journal, the screens reached
# (a screen: its buttons' labels the first time) in TOP/screens-NAME.txt,
# the offences found on them in TOP/offences-NAME.txt, and the screens'
# pictures (not those of the actions that left the menus) as a contact
# sheet TILE pictures wide in TOP/sheet-NAME.png.
crawlsummary() {
  local out=$1 top=$2 name=$3 tile=$4
  awk '$1 == "S" && !seen[$3]++ { $1 = $2 = $4 = ""; sub(/^ +/, ""); print }' "$out/crawl/journal" \
    | sort > "$top/screens-$name.txt"
  awk -v lang="$name" '$1 == "O" { $1 = lang; print }' "$out/crawl/journal" | sort -u > "$top/offences-$name.txt"
  local shots=() f
  for f in "$out/crawl/"*.png; do
    [ -e "$f" ] && [[ $f != */out-* ]] && shots+=("$f")
  done
  if [ ${#shots[@]} -gt 0 ]; then
    montage -label '%t' -pointsize 10 -geometry 320x240+4+4 -tile "${tile}x" "${shots[@]}" "$top/sheet-$name.png"
  fi
}

# crawlverdict WHO TOP NAME LIST: the count of screens reached; fails (status
# 1) when the crawl did not finish, when a screen of LIST (the last crawl's)
# is no longer reached, or on any offence.
crawlverdict() {
  local who=$1 top=$2 name=$3 list=$4 failed=0
  echo "$who $name: $(wc -l < "$top/screens-$name.txt") screens"
  if [ -s "$top/$name/unfinished" ]; then
    cat "$top/$name/unfinished" >&2
    failed=1
  fi
  local missing
  missing=$(comm -23 <(cut -d' ' -f1 "$list" | sort -u) <(cut -d' ' -f1 "$top/screens-$name.txt" | sort -u))
  if [ -n "$missing" ]; then
    echo "$who $name: screens no longer reached:" >&2
    grep -F "$missing" "$list" >&2 || true
    failed=1
  fi
  if [ -s "$top/offences-$name.txt" ]; then
    echo "$who $name: offences (language, screen, check, text):" >&2
    cat "$top/offences-$name.txt" >&2
    failed=1
  fi
  return "$failed"
}
