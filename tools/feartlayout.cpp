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
//   picture <n> <x> <y> <w> <h> <kind>    kind: joystick, pad, trophy, pitch, ball
const char* FEART_layoutsource()
{
    return R"LAYOUT(
archive options\mod17.fsh 90 blue
rowbuttons 1 8 70 120 230 30 34
rows 25 8 304 120 200 30 34
bar 33 308 124 140 12
knob 34 14 22
track 35 540 140 16 200
arrows 36 540 120
button 39 60 400 140 32
button 42 210 400 140 32
button 45 360 400 120 32
button 48 490 400 120 32
picture 60 220 110 200 200 joystick
arrow 61 up 300 90
arrow 62 down 300 320
arrow 63 up 190 200
arrow 64 down 430 200
panel 65 300 200 40 40
panel 70 60 439 160 30
panel 71 55 434 170 40
panel 72 60 439 160 30
panel 73 200 80 240 34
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
rowbuttons 1 10 70 100 300 24 28
track 40 400 120 16 230
arrows 41 400 100
button 44 450 120 150 32
button 47 450 160 150 32
button 50 450 200 150 32
button 53 450 240 150 32
button 56 450 400 150 32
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
panel 1 100 64 440 30
panel 2 30 110 280 290
panel 3 330 110 280 290
rows 4 2 45 130 250 26 330
rows 6 2 45 170 250 26 330
button 8 50 360 30 30
button 11 260 360 30 30
button 14 40 420 130 32
button 17 190 420 130 32
button 20 340 420 130 32
button 23 490 420 110 32
badges 26
flags 52
button 69 40 420 130 32
dialog 80
panel 110 0 60 640 6
second friendly\mod9LX.fsh 4 | FRIENDLY MATCH | FREUNDSCHAFTSSPIEL | MATCH AMICAL | PARTIDO AMISTOSO | VÄNSKAPSMATCH | AMICHEVOLE

archive league\mod18.fsh 112 green
rows 1 20 60 90 520 15 16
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
rows 1 16 60 90 520 18 20
button 30 40 420 130 32
button 33 190 420 130 32
button 36 340 420 130 32
button 39 490 420 110 32
badges 50
dialog 80
second tourschd\mod19LX.fsh 4 | TOURNAMENT | TURNIER | TOURNOI | TORNEO | TURNERING | TORNEO

archive playoff\mod20.fsh 100 grey
button 30 40 420 130 32
button 33 190 420 130 32
button 36 340 420 130 32
button 39 490 420 110 32
flags 52
dialog 80
bracket playoff\16team.fsh 16
bracket playoff\8team.fsh 8

archive practice\mod10.fsh 112 green
panel 1 100 64 440 30
panel 2 30 110 280 290
panel 3 330 110 280 290
rows 4 2 45 130 250 26 330
rows 6 2 45 170 250 26 330
button 8 50 360 30 30
button 11 260 360 30 30
button 14 40 420 130 32
button 17 190 420 130 32
button 20 340 420 130 32
button 23 490 420 110 32
badges 26
flags 52
button 69 40 420 130 32
dialog 80
panel 110 0 60 640 6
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

archive netmain\netcon.fsh 90 blue
button 1 240 140 160 34
button 4 240 190 160 34
button 7 240 240 160 34
button 10 240 400 160 34
dialog 80
second netmain\netconLX.fsh 4 | NETWORK | NETZWERK | RÉSEAU | RED | NÄTVERK | RETE

archive netjoin\join.fsh 90 blue
rowbuttons 1 8 80 110 360 24 28
track 40 450 130 16 200
arrows 41 450 110
button 44 480 400 130 32
button 47 40 400 130 32
dialog 80
second netjoin\joinLX.fsh 4 | JOIN A GAME | SPIEL BEITRETEN | REJOINDRE UNE PARTIE | UNIRSE A UNA PARTIDA | GÅ MED I ETT SPEL | UNISCITI A UNA PARTITA

archive netinit\initm.fsh 90 blue
rowbuttons 1 8 80 110 360 24 28
button 44 480 400 130 32
button 47 40 400 130 32
dialog 80
second netinit\initmLX.fsh 4 | START A GAME | SPIEL STARTEN | LANCER UNE PARTIE | INICIAR UNA PARTIDA | STARTA ETT SPEL | AVVIA UNA PARTITA

archive iod\friendly\inout.fsh 90 blue
button 1 90 150 210 200
button 4 340 150 210 200
button 7 40 420 130 32
picture 10 120 170 150 120 pitch
picture 11 370 170 150 120 ball
dialog 80
second iod\friendly\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\league\inout.fsh 90 green
button 1 90 150 210 200
button 4 340 150 210 200
button 7 40 420 130 32
picture 10 120 170 150 120 pitch
picture 11 370 170 150 120 ball
dialog 80
second iod\league\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\tourname\inout.fsh 90 gold
button 1 90 150 210 200
button 4 340 150 210 200
button 7 40 420 130 32
picture 10 120 170 150 120 pitch
picture 11 370 170 150 120 ball
dialog 80
second iod\tourname\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive iod\playoff\inout.fsh 90 grey
button 1 90 150 210 200
button 4 340 150 210 200
button 7 40 420 130 32
picture 10 120 170 150 120 pitch
picture 11 370 170 150 120 ball
dialog 80
second iod\playoff\inoutLX.fsh 4 | INDOOR OR OUTDOOR | HALLE ODER FREIEN | EN SALLE OU EN PLEIN AIR | SALA O AIRE LIBRE | INOMHUS ELLER UTOMHUS | AL CHIUSO O ALL'APERTO

archive hangup\hangup.fsh 90 grey
button 1 240 300 160 34
dialog 80
second hangup\hangupLX.fsh 2 | LINK CLOSED | VERBINDUNG GETRENNT | LIAISON FERMÉE | CONEXIÓN CERRADA | LÄNKEN STÄNGD | COLLEGAMENTO CHIUSO

archive trade\transf.fsh 100 gold
rows 1 12 40 100 270 20 22
rows 13 12 330 100 270 20 22
track 30 312 100 14 250
arrows 31 312 80
button 40 40 420 130 32
button 43 190 420 130 32
button 46 340 420 130 32
button 49 490 420 110 32
dialog 80
second trade\transfLX.fsh 4 | TRANSFERS | TRANSFERS | TRANSFERTS | TRASPASOS | ÖVERGÅNGAR | TRASFERIMENTI

archive misc\opening.fsh 20 blue
# The two buttons share one set of looks.
button 1 260 439 120 32
picture 4 220 150 200 180 trophy

archive misc\b4game.fsh 50 green
panel 1 40 80 560 120
panel 2 40 220 560 120
badges 10
picture 40 270 340 100 100 trophy
)LAYOUT";
}

} // namespace kova
