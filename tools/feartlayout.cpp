#include "tools/feartlayout.h"

namespace kova {

// One statement a line, '#' starts a comment. Positions are screen
// positions (the shapes' stored origins); every entry that a screen asks for
// and that no line names becomes a small shaded panel.
//   archive <path> <entries> <ramp>      a screen archive; ramp blue, green, gold or grey
//   second <path> <entries> | <six titles separated by '|'>
//                                         the language archive "xxxLX": its title picture
//   bracket <path> <teams>                a play-off bracket picture (one archive, no language)
//   panel <n> <x> <y> <w> <h>             a flat shaded panel
//   button <n> <x> <y> <w> <h>            normal, focused and pressed looks at n, n+1, n+2
//                                         [ok|tick|cross|back|play] a sign on every look, for a button
//                                         the screen gives no text (the same in every language)
//   title <n> <x> <y> <w> <h>             a light title bar the screen prints its title on
//   pair <n> <x> <y> <w> <h>              focused and pressed looks at n, n+1 (no normal look)
//   rowbuttons <n> <count> <x> <y> <w> <h> <step>
//                                         'count' buttons down the screen: all normals,
//                                         then all focused, then all pressed looks
//   rows <n> <count> <x> <y> <w> <h> <step>  'count' row slots (panels) down the screen
//   bar <n> <x> <y> <w> <h>               a volume bar; knob <n> <w> <h> its knob
//   track <n> <x> <y> <w> <h>             a scroll track (its box is the thumb's range)
//   arrows <n> <x> <y>                    scroll up arrow, down arrow and thumb at n, n+1, n+2
//   arrow <n> up|down <x> <y>             one scroll arrow
//   dialog <n>                            the nine dialog button shapes n .. n+8
//   flags <n>                             the flag sheet (64 cells of 27 x 21)
//   badges <n>                            badges 0-12, normal and highlighted at n + 2b, n + 2b + 1
//   badge <n> <b> <x> <y>                 badge b alone
//   pair <n> <x> <y> <w> <h> base ok|tick|cross|back|play  (optional words) the idle look
//                                         painted into the background; a sign on every look
//   arrowbutton <n> left|right <w> <h>    an arrow's icon, focused and pressed looks (placed by the screen)
//   frames <n> <count> <x> <y> <w> <h> <step>  focus frames (gold rim, clear inside) across
//   bed <n> <x> <y> <w> <h>               a sunk bed painted into entry n (screen coordinates)
//   underpanel <x> <y> <w> <h>            a raised panel painted into the background
//   outline <n> <count> <x> <y> <w> <h> <step>  rims (clear inside) over such panels
//   base <x> <y> <w> <h>                  a sunk panel painted into the background
//   selector <n> <x> <y> <w> <h> [m]      a name between two arrows (idle in the background,
//                                         and at m when given; n, n+2 lit left or right, n+1, n+3 pressed)
//   choice <n> <x> <y> <w> <h> <kind>     a framed picture, idle in the background, lit at n
//   picture <n> <x> <y> <w> <h> <kind>    kind: joystick, pad, trophy, pitch, ball, hall, open
const char* FEART_layoutsource()
{
    return R"LAYOUT(
archive options\mod17.fsh 90 blue
# Everything clears the animated strip's corner at (0, 420).
rowbuttons 1 8 70 104 230 30 34
rows 25 8 304 104 200 30 34
bar 33 308 108 140 12
knob 34 14 22
track 35 540 124 16 216
arrows 36 540 104
button 39 60 384 140 32
button 42 210 384 140 32
# Cancel and OK carry signs (the joystick page's back shares OK's looks).
button 45 360 384 120 32 cross
button 48 490 384 120 32 ok
picture 60 220 110 200 200 joystick
# The stick's directions over its picture: up, up-left, left, down-left,
# down, down-right, right, up-right, centre.
panel 61 310 130 20 20
panel 62 250 150 20 20
panel 63 230 200 20 20
panel 64 250 250 20 20
panel 65 310 270 20 20
panel 66 370 250 20 20
panel 67 390 200 20 20
panel 68 370 150 20 20
panel 69 310 200 20 20
# The calibration buttons share their looks; the second is placed by the
# screen.
button 70 100 439 160 30
title 73 200 76 240 26
dialog 80
second options\mod17LX.fsh 1 | OPTIONS | OPTIONEN | OPTIONS | OPCIONES | INSTÄLLNINGAR | OPZIONI

archive mainscr\mod1.fsh 100 blue
# The twelve buttons have no normal look: highlight and pressed pairs.
pair 11 330 100 250 40
pair 13 330 148 250 40
pair 15 330 196 250 40
pair 17 330 244 250 40
pair 19 330 292 250 40
pair 21 330 340 250 40
pair 1 60 100 220 36
pair 3 60 148 220 36
pair 5 60 196 220 36
pair 7 60 244 220 36
pair 9 60 292 220 36
pair 23 60 340 220 36
dialog 80
second mainscr\mod1LX.fsh 1 | MAIN MENU | HAUPTMENÜ | MENU PRINCIPAL | MENÚ PRINCIPAL | HUVUDMENY | MENU PRINCIPALE

archive modemcon\modem.fsh 90 green
# The title bar sits on the panel's top edge, under the banner; the back
# button clears the animated strip's corner.
# connect menu: one normal look (10), a focused look where each of the four
# buttons sits (11-14), one pressed look (15)
title 1 170 62 300 26
panel 2 300 110 290 190
button 10 200 140 240 36
pair 11 200 140 240 36
pair 12 200 190 240 36
pair 13 200 240 240 36
pair 14 200 290 240 36
button 19 100 424 140 32 back
button 22 460 424 140 32 ok
# dial directory: edit, delete and dial above the list
button 25 175 96 110 30
button 28 300 96 110 30
button 31 425 96 110 30
# settings: six rows beside the panel (2), one normal look (50)
pair 40 50 114 230 28
pair 41 50 144 230 28
pair 42 50 174 230 28
pair 43 50 204 230 28
pair 44 50 234 230 28
pair 45 50 264 230 28
button 50 50 114 230 28
dialog 80
second modemcon\modemLX.fsh 3 | MODEM | MODEM | MODEM | MÓDEM | MODEM | MODEM

archive pickleag\league\lgsell.fsh 100 green
rowbuttons 1 14 160 100 320 20 22
button 50 60 420 140 32
button 53 440 420 140 32
dialog 80
second pickleag\league\lgsellLX.fsh 4 | CHOOSE A LEAGUE | LIGA WÄHLEN | CHOISIR UN CHAMPIONNAT | ELIGE UNA LIGA | VÄLJ EN LIGA | SCEGLI UN CAMPIONATO

archive pickleag\tourname\lgselt.fsh 100 gold
rowbuttons 1 14 160 100 320 20 22
button 50 60 420 140 32
button 53 440 420 140 32
dialog 80
second pickleag\tourname\lgseltLX.fsh 4 | CHOOSE A TOURNAMENT | TURNIER WÄHLEN | CHOISIR UN TOURNOI | ELIGE UN TORNEO | VÄLJ EN TURNERING | SCEGLI UN TORNEO

archive pickleag\playoff\lgselp.fsh 100 grey
rowbuttons 1 14 160 100 320 20 22
button 50 60 420 140 32
button 53 440 420 140 32
dialog 80
second pickleag\playoff\lgselpLX.fsh 4 | CHOOSE A PLAY-OFF | PLAY-OFF WÄHLEN | CHOISIR UN BARRAGE | ELIGE UNA ELIMINATORIA | VÄLJ ETT SLUTSPEL | SCEGLI UNO SPAREGGIO

archive friendly\mod9.fsh 112 blue
# Two panels 250 apart, the badge in each panel's corner and the caption
# under it; arrows outside the row boxes; the buttons clear of the strip.
title 1 100 74 440 26
underpanel 84 104 234 290
underpanel 334 104 234 290
base 86 180 222 24
base 86 220 222 24
base 344 180 222 24
base 344 220 222 24
outline 2 2 84 104 234 290 250
frames 4 2 86 180 222 24 258
# The rows reach nearer the panels' edges: the flag sits between the team
# row's end and the name, 40 pixels in from the panel's edge.
frames 6 2 86 220 222 24 258
arrowbutton 8 left 16 24
arrowbutton 11 right 16 24
button 14 100 432 120 32 back
button 17 230 432 130 32
button 20 370 432 130 32
button 23 510 432 110 32
badges 26
flags 52
# The custom team builder shares this art: list kinds, add and remove, the
# player list with its track and thumb, the squad and done.
button 54 10 112 90 22
button 57 105 112 105 22
button 60 215 112 80 22
button 92 300 112 65 22
button 63 470 100 78 24
button 66 552 100 78 24
track 75 452 152 14 252
knob 76 14 24
knob 77 14 24
knob 78 14 24
rows 90 1 10 152 438 256 0
rows 91 1 470 152 160 228 0
button 95 510 432 110 32
button 69 100 432 120 32 back
dialog 80
panel 110 0 60 640 4
second friendly\mod9LX.fsh 4 | FRIENDLY MATCH | FREUNDSCHAFTSSPIEL | MATCH AMICAL | PARTIDO AMISTOSO | VÄNSKAPSMATCH | AMICHEVOLE

archive league\mod18.fsh 112 green
# The standings' row bands reach the points column.
rows 1 20 26 90 556 15 16
button 30 40 420 130 32
button 33 190 420 130 32
button 36 340 420 130 32
button 39 490 420 110 32
track 42 590 90 16 310
arrows 43 590 70
badges 50
dialog 80
second league\mod18LX.fsh 4 | LEAGUE | LIGA | CHAMPIONNAT | LIGA | LIGA | CAMPIONATO

archive tourschd\mod19.fsh 100 gold
rows 1 16 26 90 556 18 20
button 30 40 420 130 32
button 33 190 420 130 32
button 36 340 420 130 32
button 39 490 420 110 32
badges 50
dialog 80
# The hub's back button.
arrowbutton 95 left 52 24
second tourschd\mod19LX.fsh 4 | TOURNAMENT | TURNIER | TOURNOI | TORNEO | TURNERING | TORNEO

archive playoff\mod20.fsh 100 grey
button 30 40 420 130 32
button 33 190 420 130 32
button 36 340 420 130 32
button 39 490 420 110 32
flags 52
dialog 80
# The hub's back button.
arrowbutton 95 left 52 24
bracket playoff\16team.fsh 16
bracket playoff\8team.fsh 8

archive practice\mod10.fsh 112 green
# One panel in the middle (practice has a single side): the badge in its
# corner, clear of the caption centred under the title; the rows across it
# near its edges (the flag between the row's start and the name) with their
# arrows outside; the buttons clear of the strip.
title 1 100 74 440 26
underpanel 170 104 300 290
base 172 180 296 24
base 172 220 296 24
outline 2 1 170 104 300 290 0
frames 4 1 172 180 296 24 0
frames 6 1 172 220 296 24 0
arrowbutton 8 left 16 24
arrowbutton 11 right 16 24
button 14 100 432 120 32 back
button 17 230 432 130 32
button 20 370 432 130 32
button 23 510 432 110 32
badges 26
flags 52
button 69 100 432 120 32 back
dialog 80
panel 110 0 60 640 4
second practice\mod10LX.fsh 4 | PRACTICE | TRAINING | ENTRAÎNEMENT | ENTRENAMIENTO | TRÄNING | ALLENAMENTO

archive leagteam\mod14.fsh 100 green
rowbuttons 1 8 60 100 300 26 30
button 40 420 420 180 32
button 43 40 420 180 32
flags 52
dialog 80
second leagteam\mod14LX.fsh 4 | LEAGUE TEAMS | LIGAMANNSCHAFTEN | ÉQUIPES DU CHAMPIONNAT | EQUIPOS DE LA LIGA | LIGALAG | SQUADRE DEL CAMPIONATO

archive tourteam\mod15.fsh 100 gold
rowbuttons 1 8 60 100 300 26 30
button 40 420 420 180 32
button 43 40 420 180 32
flags 52
dialog 80
second tourteam\mod15LX.fsh 4 | TOURNAMENT TEAMS | TURNIERMANNSCHAFTEN | ÉQUIPES DU TOURNOI | EQUIPOS DEL TORNEO | TURNERINGSLAG | SQUADRE DEL TORNEO

archive playteam\mod16.fsh 100 grey
rowbuttons 1 8 60 100 300 26 30
button 40 420 420 180 32
button 43 40 420 180 32
flags 52
dialog 80
second playteam\mod16LX.fsh 4 | PLAY-OFF TEAMS | PLAY-OFF-MANNSCHAFTEN | ÉQUIPES DES BARRAGES | EQUIPOS DE LA ELIMINATORIA | SLUTSPELSLAG | SQUADRE DEGLI SPAREGGI

archive netmain\netcon.fsh 112 blue
# the game list: a normal row (7), the focused look of each row (8-15), a pressed look (16)
title 1 170 62 300 26
panel 7 60 130 300 22
pair 8 60 130 300 22
pair 9 60 154 300 22
pair 10 60 178 300 22
pair 11 60 202 300 22
pair 12 60 226 300 22
pair 13 60 250 300 22
pair 14 60 274 300 22
pair 15 60 298 300 22
# the game list's slider: track, up and down arrows, thumb
track 17 364 130 16 220
arrows 18 364 110
button 63 400 150 200 26
button 67 100 424 140 32 back
button 70 400 350 180 32
panel 110 500 20 120 36
dialog 80
second netmain\netconLX.fsh 4 | NETWORK | NETZWERK | RÉSEAU | RED | NÄTVERK | RETE

archive netjoin\join.fsh 90 blue
# The buttons' idle looks are painted into the background (the screen
# gives them only focused and pressed looks); the line under them says
# what happens next.
title 1 170 62 300 26
pair 10 87 352 264 26 base
pair 20 100 424 130 32 base back
dialog 80
second netjoin\joinLX.fsh 4 | JOIN A GAME | SPIEL BEITRETEN | REJOINDRE UNE PARTIE | UNIRSE A UNA PARTIDA | GÅ MED I ETT SPEL | UNISCITI A UNA PARTITA

archive netinit\initm.fsh 90 blue
title 1 170 62 300 26
pair 10 87 352 264 26 base
pair 18 400 352 200 28 base
pair 20 100 424 130 32 base back
pair 22 470 424 130 32 base play
dialog 80
second netinit\initmLX.fsh 4 | START A GAME | SPIEL STARTEN | LANCER UNE PARTIE | INICIAR UNA PARTIDA | STARTA ETT SPEL | AVVIA UNA PARTITA

archive iod\friendly\inout.fsh 112 blue
title 1 100 74 440 26
pair 30 110 432 130 32 base back
choice 40 90 130 210 240 hall
choice 41 340 130 210 240 open
dialog 80
panel 110 0 60 640 4
second iod\friendly\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\league\inout.fsh 112 green
title 1 100 74 440 26
pair 30 110 432 130 32 base back
choice 40 90 130 210 240 hall
choice 41 340 130 210 240 open
dialog 80
panel 110 0 60 640 4
second iod\league\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\tourname\inout.fsh 112 gold
title 1 100 74 440 26
pair 30 110 432 130 32 base back
choice 40 90 130 210 240 hall
choice 41 340 130 210 240 open
dialog 80
panel 110 0 60 640 4
second iod\tourname\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\playoff\inout.fsh 112 grey
title 1 100 74 440 26
pair 30 110 432 130 32 base back
choice 40 90 130 210 240 hall
choice 41 340 130 210 240 open
dialog 80
panel 110 0 60 640 4
second iod\playoff\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive hangup\hangup.fsh 112 grey
pair 30 40 430 130 32 back
pair 40 400 370 200 28
pair 42 400 410 200 28
panel 111 93 10 200 40
dialog 80
second hangup\hangupLX.fsh 2 | LINK CLOSED | VERBINDUNG GETRENNT | LIAISON FERMÉE | CONEXIÓN CERRADA | LÄNKEN STÄNGD | COLLEGAMENTO CHIUSO

archive trade\transf.fsh 112 gold
# The set's name strip, the two lists' beds, then the controls, whose idle
# looks are part of the background.
base 208 92 389 24
base 205 136 392 134
base 205 288 392 134
pair 20 100 440 120 28 base
pair 22 230 440 150 28 base
pair 24 20 226 180 30 base
pair 28 470 440 70 28 base cross
pair 30 550 440 70 28 base tick
pair 32 510 114 84 20 base
pair 34 510 266 84 20 base
selector 40 20 140 180 24 48
selector 44 20 170 180 24 49
selector 50 20 292 180 24 58
selector 54 20 322 180 24 59
panel 61 0 0 150 8
dialog 80
panel 110 0 60 640 6
second trade\transfLX.fsh 4 | TRANSFERS | TRANSFERS | TRANSFERTS | TRASPASOS | ÖVERGÅNGAR | TRASFERIMENTI

archive misc\opening.fsh 20 blue
# The two buttons share one set of looks.
button 1 260 439 120 32
picture 4 220 150 200 180 trophy

archive misc\b4game.fsh 50 green
# The pre-match screen: league badges 1-12 and the practice picture 19 are
# placed by their centres; the rating bars (13 longest to 17 shortest, side 1
# at 33-37) by their left edges, their rows by the screen.
badge 1 0 480 350
badge 2 1 480 350
badge 3 2 480 350
badge 4 3 480 350
badge 5 4 480 350
badge 6 5 480 350
badge 7 6 480 350
badge 8 7 480 350
badge 9 8 480 350
badge 10 9 480 350
badge 11 10 480 350
badge 12 11 480 350
bar 13 80 0 180 14
bar 14 116 0 144 14
bar 15 152 0 108 14
bar 16 188 0 72 14
bar 17 224 0 36 14
bar 33 380 0 180 14
bar 34 380 0 144 14
bar 35 380 0 108 14
bar 36 380 0 72 14
bar 37 380 0 36 14
picture 19 480 350 120 120 ball
)LAYOUT";
}

} // namespace kova
