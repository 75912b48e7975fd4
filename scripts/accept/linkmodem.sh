#!/usr/bin/env bash
# Two kovados processes on emulated modems (KOVA_COM1=modem): Amy answers
# on the modem screen; Ben dials the first number of his call list, which
# his phone book leads to Amy's modem. Linked, both reach the indoor or
# outdoor choice; Ben quits there (F11, yes), Amy is told ("the host has
# ended the game"), is back at her modem screen and quits from the main
# menu. Both end with status 0 (a quit
# after a modem dial once ended in SIGABRT: the serial pump was never
# joined).
source "$(dirname "$0")/lib.sh"
for m in amy ben; do
  gamedir "$out/$m"
  mkdir -p "$out/$m/modem"
  cp "$disc/modem/"* "$out/$m/modem/"
  # The link settings: the list's first modem on COM1 at the fastest rate.
  printf '\1\0\0\0\0\0\0\0\3\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0' > "$out/$m/modem/custom.cfg"
done
number=$(/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], "rb").read()[:32].split(b"\0")[0].decode("latin-1"))' \
  "$disc/modem/direct.cfg")
{ t_boot amy_menu
  t_click 4 '!14'; printf '+1500 key f12\n'; t_click 3; t_shot amy_answering 2000
  printf '+0 await !1\n'; t_shot amy_linked 1500
  printf '+0 await 1\n'; t_shot amy_told 1500
  t_key enter 500; t_shot amy_left 2500
  printf '+0 await 14 esc\n'; t_quit
} > "$out/amy.txt"
{ t_boot ben_menu
  printf '+4000 key f12\n'
  t_click 4 '!14'; printf '+1500 key f12\n'
  t_click 1; printf '+1500 key f12\n'
  t_click 3; t_shot ben_dialling 2000
  printf '+0 await 28\n'; t_shot ben_linked 1500
  t_key f11 1000; t_shot ben_quit 1000; t_key right 300; t_key enter 300
  for _ in 1 2; do t_key f11 3000; t_key right 1000; t_key enter 300; done
} > "$out/ben.txt"
port=$((20000 + RANDOM % 20000))
ra=0 rb=0
KOVA_COM1=modem KOVA_MODEM_PORT=$((port + 1)) game "$out/amy" "$out/amy.txt" 300 &
pa=$!
sleep 1
KOVA_COM1=modem KOVA_MODEM_PORT=$((port + 2)) KOVA_MODEM_BOOK="$number=127.0.0.1:$((port + 1))" \
  game "$out/ben" "$out/ben.txt" 300 || rb=1
wait "$pa" || ra=1
[ $ra = 0 ] && [ $rb = 0 ] || exit 1
pngs "$out"/*.png
differ "$out/amy_answering.png" "$out/amy_linked.png"
echo "linkmodem: both machines quit with status 0 after the dial"
