# The linked friendly of scripts/accept/linknet.sh and linkpty.sh (sourced
# after lib.sh).
#
# linked ROAD: a linked friendly between two kovados processes, each with a
# game directory, a window and a sound card of its own: over the network
# (net: one hosts a game, the other joins it from the list, the host
# starts) or the serial link (pty: a null-modem cable of two pseudo-terminals
# joined by socat; one calls, the other answers on the modem screen's direct
# cable). The call, the answer and the host's start are pressed again
# until the choice of the venue shows (a press while a screen comes up, on
# a loaded machine, can be lost, and the other machine would wait for
# good). The master chooses outdoors and the teams as they come; the
# computer plays both sides (no keyboard takes one). Every machine confirms
# the controllers at the start; the other menus of the match are the
# master's (it owns them): it leaves the match options and resumes, and at
# full time a level friendly's choice (extra time, penalties or a draw)
# gets a draw and the end-of-match menu is left by Esc. The other machine
# presses nothing after the controllers: it follows. Both write the
# engine's digest at every tick (KOVA_DIGESTS), which must agree from the
# first tick to the last. After the match both are back at the choice of
# the venue; the master leaves it (its button 26), which ends the link, and
# both quit from the main menu.
linked() {
  local road=$1 a b cable="" port=$((20000 + RANDOM % 20000))
  if [ "$road" = net ]; then
    a=host b=join
  else
    a=caller b=answerer
  fi
  for m in $a $b; do
    gamedir "$out/$m"
    mkdir -p "$out/$m/modem" "$out/$m.match"
    cp "$disc/modem/"* "$out/$m/modem/"
    # The link settings: the direct cable on COM1 at the fastest rate.
    printf '\0\0\0\0\0\0\0\0\3\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0' > "$out/$m/modem/custom.cfg"
  done
  # The other machine in the match: it confirms the controllers (every
  # machine does at the start), waits for the play (-100), then for the
  # full-time menu or the match's end (-97), then for the choice of the
  # venue (an await that only looks misses no state it waits past).
  { t_boot "${a}_menu"
    if [ "$road" = net ]; then
      t_click 3 32; printf '+1500 key f12\n'; t_click 32; t_shot "${a}_lobby" 1500; printf '+10000 key f12\n'; t_click 6 28
    else
      t_click 4 '!14'; printf '+1500 key f12\n'; t_click 2 28
    fi
    t_click 28 13; t_shot "${a}_teams" 2000; t_click 13 -110
    printf '+0 await -110\n'; t_shot "${a}_controllers" 2500
    printf '+0 await !-110 a\n+0 await -104\n'; t_shot "${a}_matchoptions" 1000
    printf '+0 await !-104 esc\n+0 await -101\n'; t_shot "${a}_matchmenu" 1000
    printf '+0 await !-101 a\n+0 await -100\n'; t_shot "${a}_play" 3000
    printf '+0 await -98\n'; t_shot "${a}_fulltime" 2500
    printf '+0 await -101 down down a\n'; t_shot "${a}_endmenu" 1500
    printf '+0 await !-98 esc\n+0 await 26\n'; t_shot "${a}_after" 1500
    t_click 26; t_shot "${a}_left" 3000
    printf '+0 await 14 esc\n'; t_quit
  } > "$out/$a.txt"
  { t_boot "${b}_menu"
    if [ "$road" = net ]; then
      # The host's game in the list's first row, clicked (and the list
      # asked again, F12) until the list is left for the joined game.
      t_click 3 36; printf '+4000 key f12\n'; t_click 36; printf '+0 await !36 click f12\n'
    else
      t_click 4 '!14'; printf '+1000 key f12\n'; t_click 3 26
    fi
    printf '+0 await -110\n'; t_shot "${b}_controllers" 2500
    printf '+0 await !-110 a\n+0 await -100\n'; t_shot "${b}_play" 3000
    printf '+0 await -97\n'; t_shot "${b}_fulltime" 2500
    printf '+0 await 26\n'; t_shot "${b}_after" 1500
    printf '+0 await 14 esc\n'; t_quit
  } > "$out/$b.txt"
  # Each machine's picture of the quit question under its own name.
  for m in $a $b; do sed -i "s#capture $out/quit.png#capture $out/${m}_quit.png#" "$out/$m.txt"; done
  local wa="" wb=""
  if [ "$road" = pty ]; then
    socat pty,raw,echo=0,link="$out/com.a" pty,raw,echo=0,link="$out/com.b" &
    cable=$!
    for _ in $(seq 1 50); do [ -e "$out/com.a" ] && [ -e "$out/com.b" ] && break; sleep 0.1; done
    wa="tty:$out/com.a" wb="tty:$out/com.b"
  fi
  local ra=0 rb=0
  export KOVA_MATCHSEED=${KOVACCEPT_SEED:-1}
  KOVA_COM1=$wa KOVA_IPX_PORT=$port KOVA_DIGESTS="$out/$a.dig" KOVA_MATCHSHOTS="$out/$a.match" \
    game "$out/$a" "$out/$a.txt" 1200 &
  local pa=$!
  sleep 2
  KOVA_COM1=$wb KOVA_IPX_PORT=$port KOVA_DIGESTS="$out/$b.dig" KOVA_MATCHSHOTS="$out/$b.match" \
    game "$out/$b" "$out/$b.txt" 1200 || rb=1
  wait "$pa" || ra=1
  [ -z "$cable" ] || { kill "$cable" 2> /dev/null || true; wait "$cable" 2> /dev/null || true; }
  [ $ra = 0 ] && [ $rb = 0 ] || return 1
  # Every engine tick of the match on both, played to full time (the second
  # half's last period line), the same on both machines.
  local n
  n=$(wc -l < "$out/$a.dig")
  [ "$n" -gt 5000 ] || { echo "$road: only $n engine ticks"; return 1; }
  cmp "$out/$a.dig" "$out/$b.dig" || { echo "$road: the machines' digests differ"; return 1; }
  grep -q "^1 2 " "$out/$a.dig" || { echo "$road: no second half"; return 1; }
  echo "$road: the digests of $n engine ticks agree"
  pngs "$out"/*.png "$out/$a.match"/*.png "$out/$b.match"/*.png
  wav "$out/$a.wav" 5
  wav "$out/$b.wav" 5
}
