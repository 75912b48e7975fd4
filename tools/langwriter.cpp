/*
 * Turns a built-in table of numbered screen texts in six languages into six packed language files,
 * handed one by one to a caller's write function. For each language the table is checked once
 * against a list of the numbers that may be shown, one column is drawn out and recoded from UTF-8
 * to single bytes, and the strings are laid out behind a header and an offset table, then
 * compressed. Both tables are function-local constants, built at first use and shared by the check
 * and the writer. A text's number is its position in the output, so numbers without words still
 * take a place. Disagreements between the tables and characters that are refused come out as
 * exceptions, which leave the remaining files unwritten.
 */
#include "tools/langwriter.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/packer.h"

namespace kova {

namespace {

using LANGROW = std::array<const char*, 6>;

// The words of the texts; every number without words holds an empty text.
const std::map<int, LANGROW>& langwords()
{
    // The column is the language number used throughout: 0 English, 1 German, 2 French, 3 Spanish,
    // 4 Swedish, 5 Italian, so a row's order must not change. The strings have to reach the
    // program as UTF-8, because they are decoded as such later. Where a row carries XXX, keep it
    // in all six columns; the check looks for words, not for the placeholder. Rows may share words
    // under different numbers, as 491 and 492 both say "Home", and changing one leaves the other
    // as it was. Use each number as a key once, since a map keeps a single row per key without
    // complaint.
    static const std::map<int, LANGROW> words = {
        // The modem, serial-link and network screens.
        {304, {"Call list", "Rufliste", "Annuaire", "Agenda", "Samtalslista", "Rubrica"}},
        {372, {"Call", "Anrufen", "Appeler", "Llamar", "Ring", "Chiama"}},
        {1118, {"Answer", "Annehmen", "Répondre", "Responder", "Svara", "Rispondi"}},
        {221, {"Settings", "Einstellungen", "Réglages", "Ajustes", "Inställningar", "Impostazioni"}},
        {624, {"Modem and cable", "Modem und Kabel", "Modem et câble", "Módem y cable", "Modem och kabel", "Modem e cavo"}},
        {644, {"Name", "Name", "Nom", "Nombre", "Namn", "Nome"}},
        {691, {"Number", "Nummer", "Numéro", "Número", "Nummer", "Numero"}},
        {340, {"Edit", "Ändern", "Modifier", "Editar", "Ändra", "Modifica"}},
        {293, {"Delete", "Löschen", "Effacer", "Borrar", "Radera", "Cancella"}},
        {300, {"Dial", "Wählen", "Composer", "Marcar", "Slå", "Componi"}},
        {114, {"Are you sure?", "Sind Sie sicher?", "Êtes-vous sûr ?", "¿Está seguro?", "Är du säker?", "Sei sicuro?"}},
        {631, {"Modem", "Modem", "Modem", "Módem", "Modem", "Modem"}},
        {220, {"Port", "Anschluss", "Port", "Puerto", "Port", "Porta"}},
        {150, {"Speed", "Geschwindigkeit", "Vitesse", "Velocidad", "Hastighet", "Velocità"}},
        {505, {"Start-up string", "Init-Befehl", "Chaîne d'init", "Cadena de inicio", "Startsträng", "Stringa iniziale"}},
        {302, {"Dial prefix", "Wählbefehl", "Préfixe d'appel", "Prefijo", "Slåprefix", "Prefisso"}},
        {301, {"Dialling", "Wahlverfahren", "Numérotation", "Marcación", "Uppringning", "Selezione"}},
        {306, {"Direct cable", "Direktkabel", "Câble direct", "Cable directo", "Direktkabel", "Cavo diretto"}},
        {597, {"Player", "Spieler", "Joueur", "Jugador", "Spelare", "Giocatore"}},
        {681, {"---", "---", "---", "---", "---", "---"}},
        {672, {"No network was found.", "Kein Netzwerk gefunden.", "Aucun réseau trouvé.", "No se encontró ninguna red.", "Inget nätverk hittades.", "Nessuna rete trovata."}},
        {653, {"Network", "Netzwerk", "Réseau", "Red", "Nätverk", "Rete"}},
        {570, {"Games on the network", "Spiele im Netzwerk", "Parties sur le réseau", "Partidas en la red", "Spel i nätverket", "Partite in rete"}},
        {655, {"Choose a game to join,", "Spiel zum Beitreten wählen,", "Choisissez une partie,", "Elija una partida,", "Välj ett spel att gå med i,", "Scegli una partita,"}},
        {325, {"or create your own.", "oder selbst eins starten.", "ou créez la vôtre.", "o cree la suya.", "eller skapa ett eget.", "o creane una."}},
        {506, {"Create a game", "Spiel erstellen", "Créer une partie", "Crear partida", "Skapa ett spel", "Crea partita"}},
        {507, {"Your game", "Ihr Spiel", "Votre partie", "Su partida", "Ditt spel", "La tua partita"}},
        {617, {"Chat", "Chat", "Discussion", "Charla", "Chatt", "Chat"}},
        {571, {"Players", "Spieler", "Joueurs", "Jugadores", "Spelare", "Giocatori"}},
        {937, {"Say something", "Nachricht", "Parler", "Hablar", "Säg något", "Scrivi"}},
        {345, {"Remove marked players", "Markierte entfernen", "Retirer les joueurs marqués", "Quitar marcados", "Ta bort markerade", "Rimuovi selezionati"}},
        {715, {"At least two players are needed.", "Mindestens zwei Spieler nötig.", "Il faut au moins deux joueurs.", "Se necesitan dos jugadores.", "Minst två spelare behövs.", "Servono almeno due giocatori."}},
        {1132, {"When everyone has joined, press the green arrow to start.", "Sind alle da, startet der grüne Pfeil das Spiel.", "Quand tout le monde est là, lancez avec la flèche verte.", "Cuando estén todos, pulse la flecha verde para empezar.", "När alla har anslutit, starta med den gröna pilen.", "Quando ci sono tutti, premi la freccia verde per iniziare."}},
        {1133, {"Wait here: the host starts the game when everyone has joined.", "Bitte warten: Der Gastgeber startet, wenn alle da sind.", "Patientez : l'hôte lance la partie quand tout le monde est là.", "Espere: el anfitrión empezará cuando estén todos.", "Vänta här: värden startar spelet när alla har anslutit.", "Attendi: l'host avvia la partita quando ci sono tutti."}},
        {533, {"Joined game", "Beigetretenes Spiel", "Partie rejointe", "Partida unida", "Anslutet spel", "Partita unita"}},
        {608, {"The host has ended the game.", "Der Gastgeber hat das Spiel beendet.", "L'hôte a mis fin à la partie.", "El anfitrión terminó la partida.", "Värden avslutade spelet.", "L'host ha chiuso la partita."}},
        {543, {"The host has removed you from the game.", "Der Gastgeber hat Sie entfernt.", "L'hôte vous a retiré.", "El anfitrión le ha quitado.", "Värden tog bort dig.", "L'host ti ha rimosso."}},
        {673, {"The game has gone.", "Das Spiel ist weg.", "La partie a disparu.", "La partida ya no existe.", "Spelet finns inte längre.", "La partita non c'è più."}},
        {482, {"Link closed", "Verbindung getrennt", "Liaison fermée", "Conexión cerrada", "Länken stängd", "Collegamento chiuso"}},
        {225, {"Calling over the cable...", "Verbindung über Kabel...", "Appel par câble...", "Llamando por cable...", "Ringer via kabel...", "Chiamata via cavo..."}},
        {226, {"Connected", "Verbunden", "Connecté", "Conectado", "Ansluten", "Connesso"}},
        {303, {"Dialling...", "Wähle...", "Numérotation...", "Marcando...", "Ringer upp...", "Composizione..."}},
        {370, {"Connection failed", "Verbindung fehlgeschlagen", "Échec de la connexion", "Fallo de conexión", "Anslutningen misslyckades", "Connessione fallita"}},
        {801, {"Pulse", "Puls", "Impulsions", "Pulsos", "Puls", "Impulsi"}},
        {1083, {"Tone", "Ton", "Fréquences vocales", "Tonos", "Ton", "Toni"}},
        {1119, {"Waiting for a call...", "Warte auf Anruf...", "Attente d'un appel...", "Esperando llamada...", "Väntar på samtal...", "In attesa di chiamata..."}},
        {1124, {"Waiting on the cable...", "Warte am Kabel...", "Attente sur le câble...", "Esperando en el cable...", "Väntar på kabeln...", "In attesa sul cavo..."}},
        // Position names are short: they sit in narrow list columns.
        {268, {"DEF", "ABW", "DÉF", "DEF", "FÖR", "DIF"}},
        {380, {"FWD", "ST", "ATT", "DEL", "ANF", "ATT"}},
        {391,
         {"A game file is damaged and cannot be used. Please install the game again.",
          "Eine Spieldatei ist beschädigt und kann nicht verwendet werden. Bitte installieren Sie das Spiel neu.",
          "Un fichier du jeu est endommagé et ne peut pas être utilisé. Veuillez réinstaller le jeu.",
          "Un archivo del juego está dañado y no se puede usar. Vuelva a instalar el juego.",
          "En spelfil är skadad och kan inte användas. Installera spelet på nytt.",
          "Un file del gioco è danneggiato e non può essere usato. Reinstallare il gioco."}},
        {423, {"GK", "TW", "GB", "POR", "MV", "POR"}},
        {448, {"Day XXX", "Spieltag XXX", "Journée XXX", "Jornada XXX", "Omgång XXX", "Giornata XXX"}},
        {471, {"Group", "Gruppe", "Groupe", "Grupo", "Grupp", "Girone"}},
        {491, {"Home", "Heim", "Domicile", "Local", "Hemma", "Casa"}},
        {596, {"MID", "MF", "MIL", "MED", "MIT", "CEN"}},
        {746, {"Play", "Spielen", "Jouer", "Jugar", "Spela", "Gioca"}},
        {1110, {"Away", "Auswärts", "Extérieur", "Visitante", "Borta", "Trasferta"}},
        {1112, {"v", "gegen", "contre", "contra", "mot", "contro"}},
        // The competition set-up and the season: months, weekdays, the hub,
        // the standings' views and columns, statistics and results.
        {531, {"January", "Januar", "janvier", "enero", "januari", "gennaio"}},
        {384, {"February", "Februar", "février", "febrero", "februari", "febbraio"}},
        {607, {"March", "März", "mars", "marzo", "mars", "marzo"}},
        {112, {"April", "April", "avril", "abril", "april", "aprile"}},
        {613, {"May", "Mai", "mai", "mayo", "maj", "maggio"}},
        {539, {"June", "Juni", "juin", "junio", "juni", "giugno"}},
        {537, {"July", "Juli", "juillet", "julio", "juli", "luglio"}},
        {123, {"August", "August", "août", "agosto", "augusti", "agosto"}},
        {939, {"September", "September", "septembre", "septiembre", "september", "settembre"}},
        {694, {"October", "Oktober", "octobre", "octubre", "oktober", "ottobre"}},
        {690, {"November", "November", "novembre", "noviembre", "november", "novembre"}},
        {275, {"December", "Dezember", "décembre", "diciembre", "december", "dicembre"}},
        {634, {"Monday", "Montag", "lundi", "lunes", "måndag", "lunedì"}},
        {1093, {"Tuesday", "Dienstag", "mardi", "martes", "tisdag", "martedì"}},
        {1131, {"Wednesday", "Mittwoch", "mercredi", "miércoles", "onsdag", "mercoledì"}},
        {1067, {"Thursday", "Donnerstag", "jeudi", "jueves", "torsdag", "giovedì"}},
        {412, {"Friday", "Freitag", "vendredi", "viernes", "fredag", "venerdì"}},
        {874, {"Saturday", "Samstag", "samedi", "sábado", "lördag", "sabato"}},
        {1020, {"Sunday", "Sonntag", "dimanche", "domingo", "söndag", "domenica"}},
        {556, {"Choose a competition", "Wettbewerb wählen", "Choisissez une compétition", "Elija una competición", "Välj en turnering", "Scegli una competizione"}},
        {179, {"You can choose at most XXX teams.", "Höchstens XXX Mannschaften.", "XXX équipes au plus.", "Como máximo XXX equipos.", "Högst XXX lag.", "Al massimo XXX squadre."}},
        {1077, {"Next match day", "Nächster Spieltag", "Prochaine journée", "Próxima jornada", "Nästa matchdag", "Prossima giornata"}},
        {1078, {"Next match", "Nächstes Spiel", "Prochain match", "Próximo partido", "Nästa match", "Prossima partita"}},
        {910, {"The season is over", "Die Saison ist vorbei", "La saison est terminée", "La temporada ha terminado", "Säsongen är slut", "La stagione è finita"}},
        {555, {"are the champions!", "ist Meister!", "est champion !", "se proclama campeón.", "är mästare!", "è campione!"}},
        {1165, {"Next page", "Nächste Seite", "Suivante", "Siguiente", "Nästa sida", "Pag. successiva"}},
        {1166, {"Previous page", "Vorige Seite", "Précédente", "Anterior", "Förra sidan", "Pag. precedente"}},
        {1001, {"Statistics", "Statistik", "Statistiques", "Estadísticas", "Statistik", "Statistiche"}},
        {851, {"Results", "Ergebnisse", "Résultats", "Resultados", "Resultat", "Risultati"}},
        {99, {"Overall", "Gesamt", "Général", "General", "Totalt", "Totale"}},
        {492, {"Home", "Heim", "Domicile", "Local", "Hemma", "Casa"}},
        {132, {"Away", "Auswärts", "Extérieur", "Visitante", "Borta", "Trasferta"}},
        {228, {"Runs", "Serien", "Séries", "Rachas", "Sviter", "Serie"}},
        {728, {"P", "Sp", "J", "PJ", "S", "G"}},
        {1117, {"W", "S", "G", "G", "V", "V"}},
        {269, {"D", "U", "N", "E", "O", "N"}},
        {544, {"L", "N", "P", "P", "F", "P"}},
        {381, {"F", "T+", "BP", "GF", "GM", "GF"}},
        {67, {"A", "T-", "BC", "GC", "IM", "GS"}},
        {800, {"Pts", "Pkt", "Pts", "Pts", "P", "Pt"}},
        {553, {"Top scorers", "Torschützen", "Buteurs", "Goleadores", "Skytteliga", "Marcatori"}},
        {1026, {"Suspensions", "Sperren", "Suspensions", "Sanciones", "Avstängningar", "Squalifiche"}},
        {466, {"Goals", "Tore", "Buts", "Goles", "Mål", "Gol"}},
        {15, {"Games", "Spiele", "Matchs", "Partidos", "Matcher", "Turni"}},
        // The tournament and play-off hubs: match-day tabs, buttons, the
        // next-match box, qualifiers and the banner; saved-game failures.
        {430, {"Day 1", "Spieltag 1", "Journée 1", "Jornada 1", "Omgång 1", "Giornata 1"}},
        {431, {"Day 2", "Spieltag 2", "Journée 2", "Jornada 2", "Omgång 2", "Giornata 2"}},
        {432, {"Day 3", "Spieltag 3", "Journée 3", "Jornada 3", "Omgång 3", "Giornata 3"}},
        {433, {"Day 4", "Spieltag 4", "Journée 4", "Jornada 4", "Omgång 4", "Giornata 4"}},
        {434, {"Day 5", "Spieltag 5", "Journée 5", "Jornada 5", "Omgång 5", "Giornata 5"}},
        {660, {"Next match", "Nächstes Spiel", "Prochain match", "Próximo partido", "Nästa match", "Prossima partita"}},
        {668, {"No more matches to play", "Keine Spiele mehr", "Plus de match à jouer", "No quedan partidos", "Inga fler matcher", "Nessuna partita da giocare"}},
        {870, {"The group stage is over", "Die Gruppenphase ist vorbei", "La phase de groupes est terminée", "La fase de grupos ha terminado", "Gruppspelet är över", "La fase a gironi è finita"}},
        {961, {"Play on", "Weiterspielen", "Continuer", "Seguir", "Spela vidare", "Continua"}},
        {997, {"Table", "Tabelle", "Classement", "Clasificación", "Tabell", "Classifica"}},
        {194, {"Champions", "Sieger", "Vainqueurs", "Campeones", "Mästare", "Campioni"}},
        {523, {"is out", "ist ausgeschieden", "est éliminé", "queda eliminado", "är utslagen", "è eliminata"}},
        {802, {"goes through to the play-off", "erreicht das Play-off", "passe en phase finale", "pasa a la eliminatoria", "går vidare till slutspelet", "passa ai play-off"}},
        {314, {"This saved game cannot be loaded.", "Dieser Spielstand kann nicht geladen werden.", "Cette partie ne peut pas être chargée.", "Esta partida no se puede cargar.", "Det sparade spelet kan inte laddas.", "Questa partita non può essere caricata."}},
        // A saved game or custom team whose file is damaged, in the slot lists.
        {317, {"Damaged", "Beschädigt", "Endommagé", "Dañado", "Skadad", "Danneggiato"}},
        {368, {"The game could not be saved.", "Das Spiel konnte nicht gespeichert werden.", "La partie n'a pas pu être sauvegardée.", "No se pudo guardar la partida.", "Spelet kunde inte sparas.", "Impossibile salvare la partita."}},
        // The opening screen and the main menu.
        {296, {"Demo", "Demo", "Démo", "Demo", "Demo", "Demo"}},
        {413, {"Friendly", "Freundschaftsspiel", "Match amical", "Amistoso", "Vänskapsmatch", "Amichevole"}},
        {554, {"League", "Liga", "Championnat", "Liga", "Liga", "Campionato"}},
        {1086, {"Tournament", "Turnier", "Tournoi", "Torneo", "Turnering", "Torneo"}},
        {772, {"Play-off", "Play-off", "Play-off", "Eliminatoria", "Slutspel", "Play-off"}},
        {629, {"Modem / Serial", "Modem / Seriell", "Modem / Série", "Módem / Serie", "Modem / Seriell", "Modem / Seriale"}},
        {651, {"Network", "Netzwerk", "Réseau", "Red", "Nätverk", "Rete"}},
        {791, {"Practice", "Training", "Entraînement", "Entrenamiento", "Träning", "Allenamento"}},
        {1090, {"Transfers", "Transfers", "Transferts", "Traspasos", "Övergångar", "Trasferimenti"}},
        {717, {"Options", "Optionen", "Options", "Opciones", "Inställningar", "Opzioni"}},
        {883, {"Save game", "Speichern", "Sauvegarder", "Guardar", "Spara spel", "Salva"}},
        {579, {"Load game", "Laden", "Charger", "Cargar", "Ladda spel", "Carica"}},
        {253, {"Intro", "Intro", "Intro", "Intro", "Intro", "Intro"}},
        {810, {"Quit", "Beenden", "Quitter", "Salir", "Avsluta", "Esci"}},
        {811, {"Do you really want to quit?", "Wirklich beenden?", "Quitter le jeu ?", "¿Seguro que quieres salir?", "Vill du verkligen avsluta?", "Vuoi davvero uscire?"}},
        {227, {"The other machine has left the game.", "Der andere Rechner hat das Spiel verlassen.", "L'autre machine a quitté la partie.", "La otra máquina ha abandonado la partida.", "Den andra datorn har lämnat spelet.", "L'altra macchina ha lasciato la partita."}},
        // The settings rows: labels, on and off, the languages by their own names.
        {545, {"Language", "Sprache", "Langue", "Idioma", "Språk", "Lingua"}},
        {637, {"Music", "Musik", "Musique", "Música", "Musik", "Musica"}},
        {641, {"Music volume", "Musiklautstärke", "Volume musique", "Volumen música", "Musikvolym", "Volume musica"}},
        {695, {"Off", "Aus", "Non", "No", "Av", "No"}},
        {712, {"On", "An", "Oui", "Sí", "På", "Sì"}},
        {749, {"Commentary", "Kommentar", "Commentaires", "Comentarios", "Kommentar", "Telecronaca"}},
        {946,
         {"Effects volume", "Effektlautstärke", "Volume effets", "Volumen efectos", "Effektvolym", "Volume effetti"}},
        {981,
         {"Sound effects", "Soundeffekte", "Effets sonores", "Efectos de sonido", "Ljudeffekter", "Effetti sonori"}},
        {989,
         {"Commentary volume", "Kommentarlautstärke", "Volume commentaires", "Volumen comentarios", "Kommentarvolym",
          "Volume telecronaca"}},
        {360, {"English", "English", "English", "English", "English", "English"}},
        {449, {"Deutsch", "Deutsch", "Deutsch", "Deutsch", "Deutsch", "Deutsch"}},
        {409, {"Français", "Français", "Français", "Français", "Français", "Français"}},
        {986, {"Español", "Español", "Español", "Español", "Español", "Español"}},
        {1033, {"Svenska", "Svenska", "Svenska", "Svenska", "Svenska", "Svenska"}},
        {525, {"Italiano", "Italiano", "Italiano", "Italiano", "Italiano", "Italiano"}},
        // The options screen's buttons and joystick page, and the pre-match
        // screen's rating rows.
        {535, {"Joysticks", "Joysticks", "Joysticks", "Joysticks", "Joystickar", "Joystick"}},
        {277, {"Defaults", "Standard", "Par défaut", "Por defecto", "Standard", "Predefiniti"}},
        {166, {"Calibrate joystick 1", "Joystick 1 kalibrieren", "Calibrer joystick 1", "Calibrar joystick 1", "Kalibrera joystick 1", "Calibra joystick 1"}},
        {167, {"Calibrate joystick 2", "Joystick 2 kalibrieren", "Calibrer joystick 2", "Calibrar joystick 2", "Kalibrera joystick 2", "Calibra joystick 2"}},
        {239, {"JOYSTICKS", "JOYSTICKS", "JOYSTICKS", "JOYSTICKS", "JOYSTICKAR", "JOYSTICK"}},
        {949, {"Attack", "Angriff", "Attaque", "Ataque", "Anfall", "Attacco"}},
        {871, {"Midfield", "Mittelfeld", "Milieu", "Medio campo", "Mittfält", "Centrocampo"}},
        {729, {"Defence", "Abwehr", "Défense", "Defensa", "Försvar", "Difesa"}},
        {280, {"Goalkeeping", "Torhüter", "Gardien", "Portería", "Målvakt", "Porta"}},
        {723, {"Overall", "Gesamt", "Global", "General", "Totalt", "Totale"}},
        // The remaining settings rows and their choices.
        {1071, {"Score display", "Spielstand", "Affichage du score", "Marcador", "Resultatvisning", "Punteggio"}},
        {213, {"Small", "Klein", "Petit", "Pequeño", "Liten", "Piccolo"}},
        {900, {"Large", "Groß", "Grand", "Grande", "Stor", "Grande"}},
        {764, {"Player names", "Spielernamen", "Noms des joueurs", "Nombres", "Spelarnamn", "Nomi giocatori"}},
        {126, {"Auto replay", "Auto-Wiederholung", "Ralenti auto", "Repetición auto", "Autorepris", "Replay auto"}},
        {447, {"Skill", "Spielstärke", "Niveau", "Nivel", "Nivå", "Livello"}},
        {113, {"Amateur", "Amateur", "Amateur", "Aficionado", "Amatör", "Dilettante"}},
        {87, {"Professional", "Profi", "Professionnel", "Profesional", "Proffs", "Professionista"}},
        {962, {"World class", "Weltklasse", "Classe mondiale", "Clase mundial", "Världsklass", "Campione"}},
        {403, {"Bookings", "Verwarnungen", "Cartons", "Tarjetas", "Varningar", "Ammonizioni"}},
        // The middle bookings setting, and the line of an empty bookings page.
        {664, {"Fair play", "Fair Play", "Fair-play", "Juego limpio", "Fair play", "Fair play"}},
        {509, {"Injuries", "Verletzungen", "Blessures", "Lesiones", "Skador", "Infortuni"}},
        {739, {"Weather", "Wetter", "Météo", "Tiempo", "Väder", "Tempo"}},
        {496, {"Fine", "Schön", "Beau", "Despejado", "Fint", "Sereno"}},
        {330, {"Cloudy", "Bewölkt", "Nuageux", "Nublado", "Mulet", "Nuvoloso"}},
        {270, {"Rain", "Regen", "Pluie", "Lluvia", "Regn", "Pioggia"}},
        {328, {"Snow", "Schnee", "Neige", "Nieve", "Snö", "Neve"}},
        {824, {"By the month", "Nach Monat", "Selon le mois", "Según el mes", "Efter månad", "Secondo il mese"}},
        {211, {"Clock", "Uhr", "Chronomètre", "Reloj", "Klocka", "Cronometro"}},
        {235, {"Runs on", "Läuft weiter", "Continu", "Continuo", "Går vidare", "Continuo"}},
        {721, {"Stops", "Hält an", "S'arrête", "Se detiene", "Stannar", "Si ferma"}},
        // The match lengths: two halves of so many minutes.
        {1, {"2 x 2 minutes", "2 x 2 Minuten", "2 x 2 minutes", "2 x 2 minutos", "2 x 2 minuter", "2 x 2 minuti"}},
        {3, {"2 x 4 minutes", "2 x 4 Minuten", "2 x 4 minutes", "2 x 4 minutos", "2 x 4 minuter", "2 x 4 minuti"}},
        {5, {"2 x 6 minutes", "2 x 6 Minuten", "2 x 6 minutes", "2 x 6 minutos", "2 x 6 minuter", "2 x 6 minuti"}},
        {7, {"2 x 8 minutes", "2 x 8 Minuten", "2 x 8 minutes", "2 x 8 minutos", "2 x 8 minuter", "2 x 8 minuti"}},
        {8, {"2 x 10 minutes", "2 x 10 Minuten", "2 x 10 minutes", "2 x 10 minutos", "2 x 10 minuter", "2 x 10 minuti"}},
        {9, {"2 x 20 minutes", "2 x 20 Minuten", "2 x 20 minutes", "2 x 20 minutos", "2 x 20 minuter", "2 x 20 minuti"}},
        {10, {"2 x 45 minutes", "2 x 45 Minuten", "2 x 45 minutes", "2 x 45 minutos", "2 x 45 minuter", "2 x 45 minuti"}},
        {479, {"Match length", "Spieldauer", "Durée du match", "Duración", "Matchlängd", "Durata"}},
        {965, {"Controls", "Steuerung", "Commandes", "Controles", "Styrning", "Comandi"}},
        {708, {"Offside", "Abseits", "Hors-jeu", "Fuera de juego", "Offside", "Fuorigioco"}},
        {837, {"Show referee", "Schiedsrichter zeigen", "Afficher l'arbitre", "Mostrar árbitro", "Visa domaren", "Mostra l'arbitro"}},
        {62, {"Four-button joypads", "4-Tasten-Gamepads", "Manettes 4 boutons", "Mandos de 4 botones", "4-knappars handkontroll", "Joypad a 4 pulsanti"}},
        {743, {"Venue", "Stadion", "Stade", "Estadio", "Arena", "Stadio"}},
        {546, {"Large stadium", "Großes Stadion", "Grand stade", "Estadio grande", "Stor arena", "Stadio grande"}},
        {614, {"Medium stadium", "Mittleres Stadion", "Stade moyen", "Estadio mediano", "Mellanstor arena", "Stadio medio"}},
        {977, {"Small stadium", "Kleines Stadion", "Petit stade", "Estadio pequeño", "Liten arena", "Stadio piccolo"}},
        {129, {"Home ground", "Heimstadion", "Stade du club", "Campo propio", "Hemmaplan", "Stadio di casa"}},
        // Team selection, indoor or outdoor, the custom team builder, the
        // trade screen and the trade sets.
        {503, {"Indoor or outdoor?", "Halle oder Freien?", "En salle ou en plein air ?", "¿Sala o aire libre?", "Inomhus eller utomhus?", "Al chiuso o all'aperto?"}},
        {1049, {"Choose the teams", "Mannschaften wählen", "Choisir les équipes", "Elige los equipos", "Välj lag", "Scegli le squadre"}},
        {794, {"Choose your team", "Wähle deine Mannschaft", "Choisis ton équipe", "Elige tu equipo", "Välj ditt lag", "Scegli la tua squadra"}},
        {1120, {"Waiting for the host...", "Warte auf den Gastgeber...", "Attente de l'hôte...", "Esperando al anfitrión...", "Väntar på värden...", "In attesa dell'host..."}},
        {251, {"New team", "Neues Team", "Nouvelle équipe", "Nuevo equipo", "Nytt lag", "Nuova squadra"}},
        {342, {"Edit team", "Team ändern", "Modifier l'équipe", "Editar equipo", "Ändra lag", "Modifica squadra"}},
        {309, {"Leave", "Verlassen", "Quitter", "Salir", "Lämna", "Esci"}},
        {263, {"My Team", "Mein Team", "Mon équipe", "Mi equipo", "Mitt lag", "La mia squadra"}},
        {265, {"Custom teams", "Eigene Teams", "Équipes perso", "Equipos propios", "Egna lag", "Squadre personali"}},
        {783, {"Position", "Position", "Poste", "Puesto", "Position", "Ruolo"}},
        {964, {"Rating", "Wertung", "Note", "Valor", "Betyg", "Voto"}},
        {991, {"Pace", "Tempo", "Vitesse", "Velocidad", "Fart", "Velocità"}},
        {95, {"Acceleration", "Antritt", "Accélération", "Aceleración", "Acceleration", "Accelerazione"}},
        {147, {"Control", "Ballkontrolle", "Contrôle", "Control", "Bollkontroll", "Controllo"}},
        {789, {"Passing", "Passspiel", "Passes", "Pase", "Passningar", "Passaggi"}},
        {86, {"Accuracy", "Genauigkeit", "Précision", "Precisión", "Precision", "Precisione"}},
        {96, {"Shooting", "Schuss", "Tir", "Disparo", "Skott", "Tiro"}},
        {830, {"Power", "Schusskraft", "Puissance", "Potencia", "Kraft", "Potenza"}},
        {155, {"Tackling", "Zweikampf", "Tacle", "Entrada", "Tackling", "Contrasto"}},
        {485, {"Heading", "Kopfball", "Jeu de tête", "Cabeceo", "Nickar", "Colpo di testa"}},
        {971, {"Stamina", "Ausdauer", "Endurance", "Resistencia", "Uthållighet", "Resistenza"}},
        {996, {"Strength", "Kraft", "Force", "Fuerza", "Styrka", "Forza"}},
        {83, {"Agility", "Wendigkeit", "Agilité", "Agilidad", "Smidighet", "Agilità"}},
        {396, {"Keeping", "Torwartspiel", "Gardien", "Portería", "Målvakt", "Parate"}},
        {130, {"Aggression", "Härte", "Agressivité", "Agresividad", "Aggressivitet", "Aggressività"}},
        {825, {"Form", "Form", "Forme", "Forma", "Form", "Forma"}},
        {89, {"Add", "Dazu", "Ajouter", "Añadir", "Lägg till", "Aggiungi"}},
        {294, {"Remove", "Weg", "Retirer", "Quitar", "Ta bort", "Togli"}},
        {885, {"Done", "Fertig", "Terminé", "Hecho", "Klar", "Fatto"}},
        {591, {"Leave without saving the changes?", "Ohne Speichern verlassen?", "Quitter sans enregistrer ?", "¿Salir sin guardar los cambios?", "Lämna utan att spara ändringarna?", "Uscire senza salvare le modifiche?"}},
        {576, {"Load set", "Satz laden", "Charger", "Cargar", "Ladda", "Carica"}},
        {941, {"Start with this set", "Beim Start laden", "Charger au démarrage", "Cargar al iniciar", "Ladda vid start", "Carica all'avvio"}},
        {1089, {"Swap players", "Spieler tauschen", "Échanger", "Intercambiar", "Byt spelare", "Scambia"}},
        {465, {"A goalkeeper can only be swapped for a goalkeeper.", "Ein Torwart kann nur gegen einen Torwart getauscht werden.", "Un gardien ne s'échange que contre un gardien.", "Un portero solo se cambia por otro portero.", "En målvakt kan bara bytas mot en målvakt.", "Un portiere si scambia solo con un portiere."}},
        {308, {"Forget the changes?", "Änderungen verwerfen?", "Oublier les changements ?", "¿Olvidar los cambios?", "Glöm ändringarna?", "Dimenticare le modifiche?"}},
        {586, {"The trade set could not be loaded.", "Der Satz konnte nicht geladen werden.", "Impossible de charger ces transferts.", "No se pudo cargar el grupo.", "Övergångarna kunde inte laddas.", "Impossibile caricare i trasferimenti."}},
        {388, {"Original squads", "Ursprüngliche Kader", "Effectifs d'origine", "Plantillas originales", "Ursprungliga trupper", "Rose originali"}},
        {882, {"Save the transfers", "Transfers speichern", "Enregistrer les transferts", "Guardar los traspasos", "Spara övergångarna", "Salva i trasferimenti"}},
        {577, {"Load transfers", "Transfers laden", "Charger des transferts", "Cargar traspasos", "Ladda övergångar", "Carica trasferimenti"}},
        {348, {"Empty", "Leer", "Vide", "Vacío", "Tom", "Vuoto"}},
        // The match panel's messages ("XXX" takes a player's or a side's name,
        // or the period's text), the in-match menu and its statistics pages.
        {44, {"First half", "Erste Halbzeit", "Première mi-temps", "Primera parte", "Första halvlek", "Primo tempo"}},
        {53, {"Second half", "Zweite Halbzeit", "Seconde mi-temps", "Segunda parte", "Andra halvlek", "Secondo tempo"}},
        {46, {"Extra time, first half", "Verlängerung, erste Hälfte", "Prolongation, première période", "Prórroga, primera parte", "Förlängning, första halvlek", "Supplementari, primo tempo"}},
        {55, {"Extra time, second half", "Verlängerung, zweite Hälfte", "Prolongation, seconde période", "Prórroga, segunda parte", "Förlängning, andra halvlek", "Supplementari, secondo tempo"}},
        {950, {"Penalty shoot-out", "Elfmeterschießen", "Tirs au but", "Tanda de penaltis", "Straffläggning", "Calci di rigore"}},
        {1017, {"Sudden death", "Sudden Death", "Mort subite", "Muerte súbita", "Sudden death", "Morte improvvisa"}},
        {401, {"Foul by XXX", "Foul von XXX", "Faute de XXX", "Falta de XXX", "Frispark mot XXX", "Fallo di XXX"}},
        {709, {"Offside: XXX", "Abseits: XXX", "Hors-jeu : XXX", "Fuera de juego: XXX", "Offside: XXX", "Fuorigioco: XXX"}},
        {1013, {"Substitution", "Auswechslung", "Remplacement", "Cambio", "Byte", "Sostituzione"}},
        {1012, {"Play resumes", "Weiter geht's", "Reprise du jeu", "Se reanuda el juego", "Spelet fortsätter", "Si riprende"}},
        {1157, {"Yellow card: XXX", "Gelbe Karte: XXX", "Carton jaune : XXX", "Tarjeta amarilla: XXX", "Gult kort: XXX", "Cartellino giallo: XXX"}},
        {835, {"Red card: XXX", "Rote Karte: XXX", "Carton rouge : XXX", "Tarjeta roja: XXX", "Rött kort: XXX", "Cartellino rosso: XXX"}},
        {1149, {"XXX is sent off", "XXX muss vom Platz", "XXX est expulsé", "XXX es expulsado", "XXX blir utvisad", "XXX è espulso"}},
        {1154, {"XXX in possession", "XXX in Ballbesitz", "XXX a le ballon", "XXX tiene el balón", "XXX har bollen", "XXX in possesso"}},
        {727, {"XXX takes the kick", "XXX führt aus", "XXX tire", "XXX lanza", "XXX slår", "XXX batte"}},
        {455, {"XXX in goal", "XXX im Tor", "XXX dans les buts", "XXX en la portería", "XXX i mål", "XXX in porta"}},
        {355, {"Full time", "Abpfiff", "Fin du match", "Final del partido", "Slutsignal", "Fine partita"}},
        {356, {"XXX over", "XXX vorbei", "Fin : XXX", "Fin: XXX", "XXX slut", "Fine: XXX"}},
        {604, {"Man of the match", "Spieler des Spiels", "Homme du match", "Mejor jugador", "Matchens lirare", "Migliore in campo"}},
        {1150, {"XXX on the ball", "XXX am Ball", "XXX au ballon", "XXX con el balón", "XXX med bollen", "XXX col pallone"}},
        {508, {"Injury", "Verletzung", "Blessure", "Lesión", "Skada", "Infortunio"}},
        {853, {"Resume match", "Weiterspielen", "Reprendre le match", "Reanudar partido", "Fortsätt matchen", "Riprendi la partita"}},
        {351, {"Continue", "Weiter", "Continuer", "Continuar", "Fortsätt", "Continua"}},
        {357, {"End practice", "Training beenden", "Terminer l'entraînement", "Terminar entrenamiento", "Avsluta träningen", "Termina allenamento"}},
        {854, {"Resume practice", "Training fortsetzen", "Reprendre l'entraînement", "Reanudar entrenamiento", "Fortsätt träna", "Riprendi allenamento"}},
        {171, {"Camera", "Kamera", "Caméra", "Cámara", "Kamera", "Telecamera"}},
        {514, {"Action replay", "Wiederholung", "Ralenti", "Repetición", "Repris", "Replay"}},
        {1048, {"Tactics", "Taktik", "Tactique", "Táctica", "Taktik", "Tattica"}},
        {1000, {"Line-up", "Aufstellung", "Composition", "Alineación", "Laguppställning", "Formazione"}},
        {1011, {"Substitutions", "Auswechslungen", "Remplacements", "Cambios", "Byten", "Sostituzioni"}},
        {202, {"Chat", "Chat", "Discussion", "Charla", "Chatt", "Chat"}},
        {241, {"Controllers", "Steuergeräte", "Manettes", "Mandos", "Kontroller", "Controller"}},
        {652, {"Players", "Spieler", "Joueurs", "Jugadores", "Spelare", "Giocatori"}},
        {444, {"Match statistics", "Spielstatistik", "Statistiques", "Estadísticas", "Matchstatistik", "Statistiche"}},
        {154, {"Practice records", "Trainingsrekorde", "Records d'entraînement", "Récords de entrenamiento", "Träningsrekord", "Record allenamento"}},
        {901, {"Goals", "Tore", "Buts", "Goles", "Mål", "Gol"}},
        {793, {"Practice attempts", "Trainingsversuche", "Essais", "Intentos", "Träningsförsök", "Tentativi"}},
        {402, {"Cards", "Karten", "Cartons", "Tarjetas", "Kort", "Cartellini"}},
        {845, {"Change drill", "Übung wechseln", "Changer d'exercice", "Cambiar ejercicio", "Byt övning", "Cambia esercizio"}},
        {846, {"Restart drill", "Übung neu starten", "Recommencer l'exercice", "Reiniciar ejercicio", "Börja om övningen", "Ricomincia esercizio"}},
        {844, {"Play again", "Nochmal spielen", "Rejouer", "Jugar otra vez", "Spela igen", "Gioca ancora"}},
        {812, {"Leave match", "Spiel verlassen", "Quitter le match", "Abandonar partido", "Lämna matchen", "Abbandona partita"}},
        {816, {"Leave practice", "Training verlassen", "Quitter l'entraînement", "Abandonar entrenamiento", "Lämna träningen", "Abbandona allenamento"}},
        {663, {"No", "Nein", "Non", "No", "Nej", "No"}},
        {1159, {"Yes", "Ja", "Oui", "Sí", "Ja", "Sì"}},
        {808, {"Leave", "Verlassen", "Quitter", "Salir", "Lämna", "Esci"}},
        {813, {"Leave this match?", "Dieses Spiel verlassen?", "Quitter ce match ?", "¿Abandonar este partido?", "Lämna den här matchen?", "Abbandonare la partita?"}},
        {817, {"Leave this practice?", "Dieses Training verlassen?", "Quitter cet entraînement ?", "¿Dejar el entreno?", "Lämna den här träningen?", "Finire l'allenamento?"}},
        {1041, {"Team", "Mannschaft", "Équipe", "Equipo", "Lag", "Squadra"}},
        {645, {"Player", "Spieler", "Joueur", "Jugador", "Spelare", "Giocatore"}},
        {1068, {"Time", "Zeit", "Temps", "Tiempo", "Tid", "Tempo"}},
        {671, {"None yet", "Noch keine", "Aucun pour l'instant", "Ninguno todavía", "Inga än", "Ancora nessuno"}},
        {710, {"own goal", "Eigentor", "contre son camp", "en propia puerta", "självmål", "autogol"}},
        {181, {"Card", "Karte", "Carton", "Tarjeta", "Kort", "Cartellino"}},
        {1155, {"Yellow", "Gelb", "Jaune", "Amarilla", "Gult", "Giallo"}},
        {833, {"Red", "Rot", "Rouge", "Roja", "Rött", "Rosso"}},
        {678, {"No.", "Nr.", "N°", "N.º", "Nr", "N."}},
        {850, {"Result", "Ergebnis", "Résultat", "Resultado", "Resultat", "Risultato"}},
        {911, {"point", "Punkt", "point", "punto", "poäng", "punto"}},
        {912, {"points", "Punkte", "points", "puntos", "poäng", "punti"}},
        {706, {"Goal", "Tor", "But", "Gol", "Mål", "Gol"}},
        {699, {"Saved", "Gehalten", "Arrêté", "Parada", "Räddad", "Parato"}},
        {282, {"Wide", "Daneben", "À côté", "Fuera", "Utanför", "Fuori"}},
        {283, {"Over the bar", "Drüber", "Au-dessus", "Por encima", "Över ribban", "Alto"}},
        {701, {"Hit the post", "Pfosten", "Poteau", "Al poste", "I stolpen", "Palo"}},
        {704, {"Hit the bar", "Latte", "Transversale", "Al larguero", "I ribban", "Traversa"}},
        {286, {"Blocked", "Geblockt", "Contré", "Bloqueado", "Blockerad", "Respinto"}},
        {285, {"Cleared", "Geklärt", "Dégagé", "Despejado", "Rensad", "Spazzato"}},
        {722, {"Caught", "Gefangen", "Capté", "Atrapado", "Fångad", "Bloccato"}},
        {281, {"No result", "Kein Ergebnis", "Sans résultat", "Sin resultado", "Inget resultat", "Nessun esito"}},
        // The in-match menu's own titles, the controller, tactics, line-up,
        // records and end-of-match screens, and the practice sides' names.
        // The cameras of the replay and camera screens.
        {1057, {"Side view", "Seitenansicht", "Vue de côté", "Lateral", "Från sidan", "Laterale"}},
        {960, {"High side view", "Hohe Seite", "Côté en hauteur", "Lateral alta", "Högt från sidan", "Laterale alta"}},
        {165, {"End view", "Torseite", "Vue du but", "Fondo", "Bakom målet", "Da dietro la porta"}},
        {358, {"Far end view", "Ferne Torseite", "But opposé", "Fondo lejano", "Bortre målet", "Porta lontana"}},
        {992, {"Behind, high", "Von hinten, hoch", "Derrière, haut", "Detrás, alta", "Bakifrån, högt", "Da dietro, alta"}},
        {958, {"Behind, low", "Von hinten, tief", "Derrière, bas", "Detrás, baja", "Bakifrån, lågt", "Da dietro, bassa"}},
        {146, {"Over the shoulder", "Über die Schulter", "Par-dessus l'épaule", "Sobre el hombro", "Över axeln", "Sopra la spalla"}},
        {1088, {"Tactical", "Taktik", "Tactique", "Táctica", "Taktisk", "Tattica"}},
        {406, {"Free camera", "Freie Kamera", "Caméra libre", "Cámara libre", "Fri kamera", "Camera libera"}},
        {648, {"Goal camera", "Torkamera", "Caméra du but", "Cámara de gol", "Målkamera", "Camera porta"}},
        // The highlights' caption, the wait for linked machines, the save
        // dialog's custom-team title, a missing film file.
        {490, {"Highlights", "Höhepunkte", "Temps forts", "Resumen", "Höjdpunkter", "Sintesi"}},
        {1168, {"Waiting for the other machines...", "Warte auf die anderen Rechner...", "Attente des autres machines...", "Esperando a las otras máquinas...", "Väntar på de andra datorerna...", "In attesa delle altre macchine..."}},
        {881, {"Save team", "Team speichern", "Sauver l'équipe", "Guardar equipo", "Spara lag", "Salva squadra"}},
        {188, {"A film file is missing", "Eine Filmdatei fehlt", "Un fichier film manque", "Falta un archivo de vídeo", "En filmfil saknas", "Manca un file filmato"}},
        {598, {"Match menu", "Spielmenü", "Menu du match", "Menú del partido", "Matchmeny", "Menu partita"}},
        {238, {"Choose your side", "Seite wählen", "Choix du camp", "Elija su lado", "Välj sida", "Scegli la squadra"}},
        {131, {"Away", "Gast", "Extérieur", "Visitante", "Borta", "Ospiti"}},
        {1126, {"Waiting for the other players", "Warte auf die anderen Spieler", "En attente des autres joueurs", "Esperando a los demás jugadores", "Väntar på de andra spelarna", "In attesa degli altri giocatori"}},
        // Formation names: the shape of the engine's record for a full side.
        {57, {"4-4-2", "4-4-2", "4-4-2", "4-4-2", "4-4-2", "4-4-2"}},
        {60, {"4-2-4", "4-2-4", "4-2-4", "4-2-4", "4-2-4", "4-2-4"}},
        {1035, {"4-3-3", "4-3-3", "4-3-3", "4-3-3", "4-3-3", "4-3-3"}},
        {58, {"4-5-1", "4-5-1", "4-5-1", "4-5-1", "4-5-1", "4-5-1"}},
        {59, {"3-5-2", "3-5-2", "3-5-2", "3-5-2", "3-5-2", "3-5-2"}},
        {47, {"2-3", "2-3", "2-3", "2-3", "2-3", "2-3"}},
        {56, {"3-2", "3-2", "3-2", "3-2", "3-2", "3-2"}},
        {48, {"2-1-2", "2-1-2", "2-1-2", "2-1-2", "2-1-2", "2-1-2"}},
        {41, {"1-2-2", "1-2-2", "1-2-2", "1-2-2", "1-2-2", "1-2-2"}},
        {49, {"2-2-1", "2-2-1", "2-2-1", "2-2-1", "2-2-1", "2-2-1"}},
        {632, {"Positions", "Positionen", "Positions", "Posiciones", "Positioner", "Posizioni"}},
        {1051, {"Strategy", "Strategie", "Stratégie", "Estrategia", "Strategi", "Strategia"}},
        {1047, {"Formation", "Formation", "Dispositif", "Formación", "Formation", "Modulo"}},
        {755, {"Attribute shown", "Angezeigte Eigenschaft", "Qualité affichée", "Atributo mostrado", "Visad egenskap", "Qualità mostrata"}},
        {1029, {"Swap", "Tauschen", "Échanger", "Cambiar", "Byt", "Scambia"}},
        {922, {"Choose the first player", "Ersten Spieler wählen", "Choisissez le premier joueur", "Elija el primer jugador", "Välj den första spelaren", "Scegli il primo giocatore"}},
        {920, {"Choose the second player", "Zweiten Spieler wählen", "Choisissez le second joueur", "Elija el segundo jugador", "Välj den andra spelaren", "Scegli il secondo giocatore"}},
        {771, {"Players swapped", "Spieler getauscht", "Joueurs échangés", "Jugadores cambiados", "Spelarna bytta", "Giocatori scambiati"}},
        {1031, {"Nothing to swap", "Nichts zu tauschen", "Rien à échanger", "Nada que cambiar", "Inget att byta", "Niente da scambiare"}},
        {174, {"That player cannot take part", "Dieser Spieler darf nicht mitspielen", "Ce joueur ne peut pas jouer", "Ese jugador no puede participar", "Den spelaren får inte delta", "Quel giocatore non può giocare"}},
        {677, {"No substitutions left", "Keine Auswechslungen mehr", "Plus de remplacements", "No quedan cambios", "Inga byten kvar", "Sostituzioni esaurite"}},
        {670, {"No goalkeeper changes left", "Kein Torwartwechsel mehr", "Plus de changement de gardien", "No quedan cambios de portero", "Inga målvaktsbyten kvar", "Cambi del portiere esauriti"}},
        {957, {"Shots", "Schüsse", "Tirs", "Disparos", "Skott", "Tiri"}},
        {888, {"Saves", "Paraden", "Arrêts", "Paradas", "Räddningar", "Parate"}},
        {643, {"Name", "Name", "Nom", "Nombre", "Namn", "Nome"}},
        {43, {"Beat the best results to enter the records", "Schlagen Sie die Bestwerte für einen Rekord", "Battez les meilleurs résultats pour un record", "Supere los mejores resultados para un récord", "Slå de bästa resultaten för ett rekord", "Batti i migliori risultati per un record"}},
        {698, {"Shooting", "Torschuss", "Tir", "Tiro", "Skytte", "Tiro"}},
        {276, {"DEF", "ABW", "DÉF", "DEF", "FÖR", "DIF"}},
        {696, {"ATT", "ANG", "ATT", "ATA", "ANF", "ATT"}},
        {354, {"The match is level", "Das Spiel steht unentschieden", "Le match est à égalité", "El partido está empatado", "Matchen är oavgjord", "La partita è in parità"}},
        {753, {"Extra time", "Verlängerung", "Prolongation", "Prórroga", "Förlängning", "Tempi supplementari"}},
        {352, {"Draw", "Unentschieden", "Match nul", "Empate", "Oavgjort", "Pareggio"}},
        // Strategies, formation positions (sweeper, defence, midfield and
        // attack from the left), the line-up's roles and the chart's counters.
        {103, {"Defensive", "Defensiv", "Défensif", "Defensivo", "Defensiv", "Difensivo"}},
        {119, {"Counter-attack", "Konter", "Contre-attaque", "Contraataque", "Kontring", "Contropiede"}},
        {290, {"Attacking", "Offensiv", "Offensif", "Ofensivo", "Offensiv", "Offensivo"}},
        {101, {"Possession", "Ballbesitz", "Possession", "Posesión", "Bollinnehav", "Possesso"}},
        {1036, {"Sweeper", "Libero", "Libéro", "Líbero", "Libero", "Libero"}},
        {859, {"Left back", "Linker Verteidiger", "Arrière gauche", "Lateral izquierdo", "Vänsterback", "Terzino sinistro"}},
        {860, {"Left centre back", "Linker Innenverteidiger", "Défenseur central gauche", "Central izquierdo", "Vänster mittback", "Centrale sinistro"}},
        {190, {"Centre back", "Innenverteidiger", "Défenseur central", "Defensa central", "Mittback", "Difensore centrale"}},
        {560, {"Right centre back", "Rechter Innenverteidiger", "Défenseur central droit", "Central derecho", "Höger mittback", "Centrale destro"}},
        {559, {"Right back", "Rechter Verteidiger", "Arrière droit", "Lateral derecho", "Högerback", "Terzino destro"}},
        {864, {"Left midfield", "Linkes Mittelfeld", "Milieu gauche", "Interior izquierdo", "Vänster mittfält", "Esterno sinistro"}},
        {862, {"Left centre midfield", "Linkes zentrales Mittelfeld", "Milieu axial gauche", "Medio centro izquierdo", "Vänster centralt mittfält", "Mezzala sinistra"}},
        {192, {"Centre midfield", "Zentrales Mittelfeld", "Milieu axial", "Medio centro", "Centralt mittfält", "Centrocampista"}},
        {562, {"Right centre midfield", "Rechtes zentrales Mittelfeld", "Milieu axial droit", "Medio centro derecho", "Höger centralt mittfält", "Mezzala destra"}},
        {564, {"Right midfield", "Rechtes Mittelfeld", "Milieu droit", "Interior derecho", "Höger mittfält", "Esterno destro"}},
        {863, {"Left wing", "Linksaußen", "Ailier gauche", "Extremo izquierdo", "Vänsterytter", "Ala sinistra"}},
        {861, {"Inside left", "Halblinks", "Inter gauche", "Interior zurdo", "Vänsterinner", "Mezzapunta sinistra"}},
        {191, {"Centre forward", "Mittelstürmer", "Avant-centre", "Delantero centro", "Center", "Centravanti"}},
        {561, {"Inside right", "Halbrechts", "Inter droit", "Interior diestro", "Högerinner", "Mezzapunta destra"}},
        {563, {"Right wing", "Rechtsaußen", "Ailier droit", "Extremo derecho", "Högerytter", "Ala destra"}},
        {386, {"Playing", "Spielt", "Titulaire", "Titular", "Spelar", "Titolare"}},
        {153, {"Substitute", "Ersatz", "Remplaçant", "Suplente", "Reserv", "Riserva"}},
        {894, {"Goals", "Tore", "Buts", "Goles", "Mål", "Gol"}},
        {120, {"Time in attack", "Zeit im Angriff", "Temps en attaque", "Tiempo en ataque", "Tid i anfall", "Tempo in attacco"}},
        {621, {"Time in midfield", "Zeit im Mittelfeld", "Temps au milieu", "Tiempo en el centro", "Tid på mittfältet", "Tempo a centrocampo"}},
        {289, {"Time in defence", "Zeit in der Abwehr", "Temps en défense", "Tiempo en defensa", "Tid i försvar", "Tempo in difesa"}},
        // The practice set-up, its drills, levels and briefings.
        {925, {"Practise what?", "Was trainieren?", "Quel exercice ?", "¿Qué entrenar?", "Träna vad?", "Cosa allenare?"}},
        {222, {"Set pieces", "Standards", "Coups de pied arrêtés", "Jugadas a balón parado", "Fasta situationer", "Calci piazzati"}},
        {680, {"Open play", "Freies Spiel", "Jeu ouvert", "Juego abierto", "Öppet spel", "Gioco aperto"}},
        {926, {"Choose a drill", "Übung wählen", "Choisissez un exercice", "Elija un ejercicio", "Välj en övning", "Scegli un esercizio"}},
        {246, {"Corners", "Ecken", "Corners", "Córners", "Hörnor", "Calci d'angolo"}},
        {408, {"Free kicks", "Freistöße", "Coups francs", "Tiros libres", "Frisparkar", "Punizioni"}},
        {459, {"Goal kicks", "Abstöße", "Six mètres", "Saques de puerta", "Inspark", "Rinvii dal fondo"}},
        {1065, {"Throw-ins", "Einwürfe", "Touches", "Saques de banda", "Inkast", "Rimesse laterali"}},
        {908, {"Kick-offs", "Anstöße", "Coups d'envoi", "Saques de centro", "Avspark", "Calci d'inizio"}},
        {735, {"Penalties", "Elfmeter", "Penaltys", "Penaltis", "Straffar", "Rigori"}},
        {918, {"Choose the level", "Stufe wählen", "Choisissez le niveau", "Elija el nivel", "Välj nivå", "Scegli il livello"}},
        {108, {"Easy", "Leicht", "Facile", "Fácil", "Lätt", "Facile"}},
        {151, {"Simple", "Einfach", "Simple", "Sencillo", "Enkel", "Semplice"}},
        {936, {"Normal", "Normal", "Normal", "Normal", "Normal", "Normale"}},
        {797, {"Expert", "Experte", "Expert", "Experto", "Expert", "Esperto"}},
        {424, {"Defend the set piece and clear the ball", "Verteidigen Sie den Standard und klären Sie", "Défendez le coup de pied arrêté et dégagez", "Defienda la jugada y despeje", "Försvara den fasta situationen och rensa", "Difendi il calcio piazzato e libera"}},
        {895, {"Take the set piece and score", "Führen Sie den Standard aus und treffen Sie", "Tirez le coup de pied arrêté et marquez", "Lance la jugada y marque", "Slå den fasta situationen och gör mål", "Batti il calcio piazzato e segna"}},
        {426, {"Win the ball back from the goal kick", "Erobern Sie den Ball nach dem Abstoß", "Récupérez le ballon sur le six mètres", "Recupere el balón tras el saque", "Vinn tillbaka bollen efter insparken", "Recupera palla dopo il rinvio"}},
        {599, {"Play the ball out from the goal kick", "Spielen Sie den Abstoß heraus", "Relancez depuis le six mètres", "Saque jugando desde atrás", "Spela ut bollen från insparken", "Imposta dal rinvio"}},
        {162, {"Keep the ball from the kick-off", "Behalten Sie den Ball nach dem Anstoß", "Gardez le ballon après le coup d'envoi", "Conserve el balón tras el saque", "Behåll bollen efter avsparken", "Tieni palla dal calcio d'inizio"}},
        {1005, {"Save the penalties", "Halten Sie die Elfmeter", "Arrêtez les penaltys", "Pare los penaltis", "Rädda straffarna", "Para i rigori"}},
        {899, {"Score from the spot", "Verwandeln Sie die Elfmeter", "Marquez les penaltys", "Marque los penaltis", "Gör mål på straff", "Segna dal dischetto"}},
        {1167, {"Well done!", "Gut gemacht!", "Bravo !", "¡Bien hecho!", "Bra gjort!", "Ben fatto!"}},
        {1164, {"Better luck next time", "Vielleicht klappt es beim nächsten Mal", "Ce sera pour la prochaine fois", "Suerte la próxima vez", "Bättre lycka nästa gång", "Andrà meglio la prossima volta"}},

        // In-match tactics and controller screens: the middle strategy's name
        // (text 681 is the empty row's dashes elsewhere), the devices, what to
        // press, and what the start menu waits for.
        {1151, {"Balanced", "Ausgewogen", "Équilibré", "Equilibrado", "Balanserad", "Equilibrato"}},
        {1153, {"Keyboard", "Tastatur", "Clavier", "Teclado", "Tangentbord", "Tastiera"}},
        {1158, {"Mouse", "Maus", "Souris", "Ratón", "Mus", "Mouse"}},
        {1160, {"Joystick", "Joystick", "Joystick", "Joystick", "Joystick", "Joystick"}},
        {1161, {"Joypad", "Gamepad", "Manette", "Mando", "Handkontroll", "Joypad"}},
        {1162, {"Left or right: choose a side    Fire: ready", "Links oder rechts: Seite wählen    Feuer: fertig", "Gauche ou droite : camp    Tir : prêt", "Izquierda o derecha: lado    Disparo: listo", "Vänster eller höger: välj sida    Eld: klar", "Sinistra o destra: squadra    Fuoco: pronto"}},
        {1163, {"The match kicks off when you choose Resume match", "Anstoß, sobald Sie Weiterspielen wählen", "Choisissez Reprendre le match pour le coup d'envoi", "Elija Reanudar partido para el saque inicial", "Avspark när du väljer Fortsätt matchen", "Scegli Riprendi la partita per il calcio d'inizio"}},
        {1169, {"Choose Resume match, then press fire to kick off", "Weiterspielen wählen, dann Feuer zum Anstoß", "Reprendre le match, puis Tir pour l'engagement", "Elija Reanudar partido y luego pulse Disparo para sacar", "Välj Fortsätt matchen och tryck på Eld för avspark", "Scegli Riprendi la partita, poi premi Fuoco per il calcio d'inizio"}},
        {1156, {"Choose Resume match, then press A or Enter to kick off", "Weiterspielen wählen, dann A oder Eingabe zum Anstoß", "Reprendre le match, puis A ou Entrée pour l'engagement", "Elija Reanudar partido y luego pulse A o Intro para sacar", "Välj Fortsätt matchen och tryck på A eller Enter för avspark", "Scegli Riprendi la partita, poi premi A o Invio per il calcio d'inizio"}},
        {1170, {"Press fire to kick off", "Drücken Sie Feuer zum Anstoß", "Appuyez sur Tir pour l'engagement", "Pulse Disparo para sacar", "Tryck på Eld för avspark", "Premi Fuoco per il calcio d'inizio"}},
        {1152, {"Press A or Enter to kick off", "Drücken Sie A oder Eingabe zum Anstoß", "Appuyez sur A ou Entrée pour l'engagement", "Pulse A o Intro para sacar", "Tryck på A eller Enter för avspark", "Premi A o Invio per il calcio d'inizio"}},

        // The competitions' own words: the button that leaves a table or
        // results page for its hub, the team list's note on ticking teams,
        // and the next-match box of a competition without a human team.
        {1079, {"Back", "Zurück", "Retour", "Volver", "Tillbaka", "Indietro"}},
        {1080, {"The teams you tick are yours to play.", "Angekreuzte Mannschaften spielen Sie selbst.", "Vous dirigez les équipes que vous cochez.", "Juegas tú con los equipos que marques.", "Lagen du kryssar i spelar du själv.", "Le squadre che spunti le guidi tu."}},
        {1081, {"Tick none and the computer plays every match.", "Ohne Kreuz spielt der Computer alle Spiele.", "Sans équipe cochée, l'ordinateur joue tous les matchs.", "Si no marcas ninguno, el ordenador juega todos los partidos.", "Kryssar du inget lag spelar datorn alla matcher.", "Se non ne spunti nessuna, il computer gioca tutte le partite."}},
        {1082, {"The computer plays every match", "Der Computer spielt alle Spiele", "L'ordinateur joue tous les matchs", "El ordenador juega todos los partidos", "Datorn spelar alla matcher", "Il computer gioca tutte le partite"}},
        // The in-match line-up bar's three icons, named on its message line.
        {1084, {"Show the other team", "Andere Mannschaft zeigen", "Voir l'autre équipe", "Ver el otro equipo", "Visa det andra laget", "Mostra l'altra squadra"}},
        {1085, {"Leave without the changes", "Zurück ohne die Änderungen", "Quitter sans les changements", "Salir sin los cambios", "Lämna utan ändringarna", "Esci senza le modifiche"}},
        {1087, {"Leave and keep the changes", "Zurück und Änderungen behalten", "Quitter en gardant les changements", "Salir y guardar los cambios", "Lämna och behåll ändringarna", "Esci e conferma le modifiche"}},
        // The opening screen's line on its two buttons.
        {1091, {"Choose Play to begin, or wait and watch a demo match.", "Wählen Sie Spielen, um zu beginnen, oder warten Sie auf ein Demospiel.", "Choisissez Jouer pour commencer, ou attendez un match de démonstration.", "Elija Jugar para empezar, o espere y vea un partido de demostración.", "Välj Spela för att börja, eller vänta och se en demomatch.", "Scegli Gioca per iniziare, oppure attendi una partita dimostrativa."}},

    };
    // Callers get a reference to the one table, so looking up a text copies no rows and iterators
    // stay valid between calls. The map is constant after it has been built, which lets the check
    // run a single time and still hold for later lookups. Being ordered by number, it is walked
    // upwards, whatever the order of the rows in the source.
    return words;
}

// Every text the programs can show: the numbers the code and its screen
// tables fetch, by screen. A number added here without words, or words for
// a number not here, stops the writer (and the build).
const std::vector<int>& langreachable()
{
    // The order of the numbers and their grouping by screen are for the reader alone; the check
    // puts them into a set and the output is ordered by number. A text used by several screens
    // needs one entry, in whichever group it fits: 351, "Continue", stands with the network
    // screens. A repeated number does no harm, it is merely checked twice. What matters is that a
    // new row in the word table and its number here are added together, and removed together.
    static const std::vector<int> ids = {
        // The settings rows, their choices and the match lengths.
        637, 981, 749, 545, 1071, 764, 126, 447, 403, 509, 739, 211, 479, 965, 708, 946, 641, 989, 837, 62, 743, 695,
        712, 360, 449, 409, 986, 1033, 525, 213, 900, 113, 87, 962, 664, 496, 330, 270, 328, 824, 235, 721, 1, 3, 5,
        7, 8, 9, 10, 151, 936, 797, 546, 614, 977, 129,
        // The main menu and the opening screen.
        413, 554, 1086, 772, 629, 651, 791, 1090, 717, 579, 253, 810, 811, 227, 296, 746,
        // The save and load dialogs and the message pop-up.
        348, 317, 883, 881, 114, 202,
        // The network screens.
        681, 608, 543, 715, 673, 370, 672, 617, 571, 937, 345, 482, 351, 653, 570, 597, 655, 325, 506, 507, 533,
        1132, 1133,
        // The modem, serial-link and link screens.
        304, 372, 1118, 221, 631, 220, 150, 505, 302, 301, 644, 691, 306, 591, 1083, 801, 303, 1119, 225, 1124, 226,
        340, 293, 300, 624,
        // The competition set-up.
        556, 1049, 179,
        // Indoor or outdoor, team selection and the custom team builder (with the 17 attribute names).
        503, 1120, 265, 491, 1110, 251, 342, 309, 794, 423, 263, 645, 783, 1041, 964, 89, 294, 885, 991, 95, 147, 789,
        86, 96, 830, 155, 485, 971, 996, 729, 83, 396, 130, 825,
        // The trade screen and the trade sets.
        308, 465, 586, 576, 941, 1089, 388, 577, 882,
        // The pre-match screen.
        949, 871, 280, 723, 1112,
        // The options screen and its joystick page.
        535, 277, 166, 167, 239,
        // The league, tournament and play-off hubs, their screens and announcements.
        1165, 1166,
        531, 384, 607, 112, 613, 539, 537, 123, 939, 694, 690, 275, 634, 1093, 1131, 1067, 412, 874, 1020, 997, 99,
        492, 132, 228, 1001, 1077, 851, 471, 728, 1117, 269, 544, 381, 67, 800, 553, 1026, 466, 1155, 833, 15, 1078,
        910, 668, 961, 523, 555, 194, 660, 802, 448, 430, 431, 432, 433, 434, 870, 314, 368,
        // Position names and the damaged-file message.
        268, 596, 380, 391,
        // A missing film file, the highlights caption, the wait for linked machines.
        188, 490, 1168,
        // The in-match menus: main list, confirmations, practice, controllers, replay cameras, statistics, records, end of match, tactics and line-up.
        598, 808, 813, 817, 845, 846, 844, 663, 1159, 853, 357, 854, 171, 514, 1048, 1000, 1011, 241, 652, 444, 154,
        901, 793, 402, 812, 816, 925, 222, 680, 926, 246, 408, 459, 1065, 908, 735, 918, 108, 238, 131, 1126, 1057,
        960, 165, 358, 992, 958, 146, 1088, 406, 648, 894, 888, 957, 120, 621, 289, 1068, 181, 671, 710, 678, 850,
        706, 699, 282, 283, 701, 704, 286, 285, 722, 281, 911, 912, 643, 1167, 1164, 424, 895, 426, 599, 162, 1005,
        899, 43, 698, 753, 950, 352, 354, 57, 60, 1035, 58, 59, 47, 56, 48, 41, 49, 103, 119, 290, 101, 1036, 859,
        860, 190, 560, 559, 864, 862, 192, 562, 564, 863, 861, 191, 561, 563, 632, 1051, 1047, 755, 1029, 922, 920,
        771, 1031, 174, 670, 677, 386, 153,
        // The tactics screen's middle strategy; the controller screen's device names, help line and kick-off lines.
        1151, 1153, 1158, 1160, 1161, 1162, 1163, 1169, 1156,
        // The line that says which button takes a waiting kick-off.
        1170, 1152,
        // The competitions' back button, the team list's note, the hub's line without a human team.
        1079, 1080, 1081, 1082,
        // The line-up bar's icons.
        1084, 1085, 1087,
        // The opening screen's line.
        1091,
        // The match panel.
        44, 53, 46, 55, 1017, 401, 709, 1013, 1012, 1157, 835, 1149, 1154, 727, 455, 355, 356, 604, 1150, 508, 276,
        696,
    };
    // This is the same vector at each call, built the first time and unchanged after that. The
    // check walks it directly, and LANGWRITER_reachable passes it on, so both see one list and
    // cannot drift apart.
    return ids;
}

// The words and the list agree: every listed text has words in every
// language, and no words stand for a number nothing shows.
void langcheck()
{
    // The initialiser of a local static runs at the first call and not again, so six languages
    // cost one check. If it throws, the language rules leave the variable uninitialised, and the
    // next call runs the whole check anew. A failed check is therefore not remembered as passed: a
    // caller that catches the error and tries again meets it again.
    static const bool checked = [] {
        // Gathers the numbers seen in the first loop so the second can ask quickly whether a row
        // is listed. It has to be filled completely before the rows are walked, or rows whose
        // numbers come late in the list would be reported as shown by nothing.
        std::set<int> listed;
        // First direction of the comparison, from the list to the words. Each number passes three
        // tests in turn: its range, the presence of a row, and the six strings of that row. The
        // first failure throws, so one run reports one problem, and a batch of new numbers may
        // take several runs to get through.
        for (int id : langreachable()) {
            // The writer counts from 0 up to but not including LANGWRITER_TEXTS, so a number
            // outside that span would have no place in the file, even with words in the table.
            // Testing it here also covers the rows: the second loop admits listed numbers alone,
            // so after both loops each key in the word table lies in the span too. If texts are
            // added beyond the end, LANGWRITER_TEXTS has to grow first.
            if (id < 0 || id >= LANGWRITER_TEXTS)
                throw std::runtime_error("language text: listed number " + std::to_string(id) + " out of range");
            // Stored after the range test, so the set holds numbers that have a place in the file.
            // A duplicate leaves the set unchanged.
            listed.insert(id);
            // Looks the row up without creating one; the table is constant, and a number without a
            // row has to stay distinguishable from a row with empty strings. The iterator is kept
            // for the test of the six columns below.
            auto w = langwords().find(id);
            // A number on the list with no row at all would come out as an empty text on a screen
            // that does show it. The test must come before the columns are read, since the end
            // iterator points to no row.
            if (w == langwords().end())
                throw std::runtime_error("language text " + std::to_string(id) +
                                         " can be shown but has no words: add them to tools/langwriter.cpp");
            // A row written with fewer than six strings still compiles: the array fills the rest
            // with null pointers. That is why null is tested before the first character is read,
            // and both null and "" count as having no words. A row with five strings, for example,
            // passes for columns 0 to 4 and throws with "in language 5", the Italian one. Texts
            // that are alike in all languages, such as the formation "4-4-2", must therefore still
            // be written out six times.
            for (size_t language = 0; language < 6; language++)
                if (!w->second[language] || !*w->second[language])
                    throw std::runtime_error("language text " + std::to_string(id) + " has no words in language " +
                                             std::to_string(language));
        }
        // Second direction, from the words to the list. A row for 1092, say, added above without
        // its number in the list, is found here and stops the run, which keeps translations nobody
        // can see from piling up. The rows come in rising order, so the lowest unlisted number is
        // the one reported. It needs no range test of its own, because a listed number has already
        // passed it.
        for (const auto& [id, row] : langwords())
            if (!listed.count(id))
                throw std::runtime_error("language text " + std::to_string(id) +
                                         " has words but nothing shows it: list it or drop the words");
        // The value carries no information, since a failure leaves by exception and not by
        // returning false. It exists to give the static something to hold, and the cast to void
        // after it keeps compilers from warning that it goes unused.
        return true;
    }();
    (void)checked;
}

} // namespace

// Gives other code the list itself, not a copy; the reference holds for as long as the program's
// statics live. It does not run the check, so a caller that wants to know that each number has
// words must go through LANGWRITER_texts.
const std::vector<int>& LANGWRITER_reachable() { return langreachable(); }

// Recodes one text so that an accented letter takes one byte in the file instead of two. It walks
// the bytes by hand, since just two shapes of UTF-8 are accepted: a plain byte below 0x80, and a
// lead byte followed by one continuation byte. Other shapes throw, and no character is replaced or
// dropped silently. An empty input gives an empty result. The text "Sí" goes in as the three bytes
// 53 C3 AD and comes out as the two bytes 53 ED.
std::string LANGWRITER_latin1(const std::string& utf8)
{
    // Grows by one byte for each character read, so it ends up as long as the text has characters
    // and never longer than the input. The lengths and offsets in the language file are counted on
    // this result, not on the UTF-8 text.
    std::string out;
    // The header has no step because the distance depends on the character: each accepting branch
    // moves the index itself, by one or two, and the last branch throws. A new branch must move it
    // as well, or the loop would not end.
    for (size_t i = 0; i < utf8.size();) {
        // Plain char may be signed, and then the lead byte 0xC3 would read as -61 and pass the
        // test for values below 0x80. Converting first makes the comparisons and masks below work
        // on 0 to 255 on any compiler.
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Bytes below 0x80 stand for themselves in UTF-8 and have the same codes in Latin-1, so
        // English texts without accents pass through unchanged. Otherwise the byte must have the
        // form 110xxxxx, which announces a two-byte character, and the next must have the form
        // 10xxxxxx. The length is tested before the second byte is looked at, so a text that
        // breaks off after a lead byte lands in the final branch.
        if (c < 0x80) {
            // The code is already the Latin-1 one, so the byte is copied as it is. Digits, hyphens
            // and the XXX placeholders take this way, and so keep their exact bytes in each
            // language.
            out += char(c);
            // One byte was read, so the index moves one on; the next turn looks at a fresh
            // character, which may again be plain or the start of a pair.
            i++;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead byte gives the upper five bits of the code and the second byte the lower
            // six. For "é", the bytes C3 A9: C3 & 1F is 3, shifted left by six that is C0, and A9
            // & 3F is 29, together E9. For "¿", the bytes C2 BF: 2 shifted by six is 80, with 3F
            // that is BF. The widening to 32 bits comes before the shift so that no bits are lost
            // in a narrow type.
            uint32_t code = (uint32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            // The codes 80 to 9F are control codes with no visible character, and codes below 80
            // should have been written as one byte, so a pair that decodes to either is refused.
            // The lowest pair let through is C2 A0: 80 with 20 gives exactly A0, the no-break
            // space. The French texts above use an ordinary space before "?" and "!", but a
            // no-break space would also be accepted.
            if (code < 0xA0)
                throw std::runtime_error("language text: no Latin-1 code for U+" + std::to_string(code));
            // Writes the code as a single byte. For the letters of the table this is where the
            // saving arises: "Größe" would take seven bytes in UTF-8 and takes five here.
            out += char(code);
            // Skips the continuation byte along with its lead. Moving by one would put the index
            // on a byte of the form 10xxxxxx, which fits neither accepted shape, and the next turn
            // would throw on a correct text.
            i += 2;
        } else {
            // Reached by characters of three or more bytes, by a continuation byte without a lead
            // and by a pair that is cut short. In practice the likely cause is typography: a curly
            // apostrophe (E2 80 99) or a one-character ellipsis (E2 80 A6) pasted into the table.
            // Use the straight apostrophe and three full stops, as the existing rows do. The
            // message quotes the whole text, because this function does not know the number or the
            // language it belongs to.
            throw std::runtime_error("language text: a character Latin-1 does not have in \"" + utf8 + "\"");
        }
    }
    // Holds the bytes without any closing zero of its own counting; the file writer appends that
    // zero when it lays the texts out.
    return out;
}

// Builds the full set of texts for one column as a vector of LANGWRITER_TEXTS strings in which the
// index is the text number. This is the step where the sparse table becomes dense, so that the
// file can be read by position without storing numbers. It throws for an unknown language, for
// tables that disagree and for a character the recoding refuses; in those cases the caller gets no
// partial result.
std::vector<std::string> LANGWRITER_texts(int language)
{
    // Tested first, because the number is used further down as an array index after a cast to
    // size_t, where -1 would turn into an enormous value. The upper bound 5 belongs to the six
    // columns of LANGROW; a seventh language needs this bound, the row type, the column loop in
    // the check and the loop in writelanguages changed together.
    if (language < 0 || language > 5)
        throw std::runtime_error("language text: no language " + std::to_string(language));
    // Runs before any text is read, for two reasons: the construction of a string from a null
    // pointer is not allowed, and the check has ruled out null strings in each row; and a row with
    // a number outside the loop below would be left out without notice. After the first success
    // the call costs next to nothing.
    langcheck();
    // Starts empty and is filled strictly in order, one push for each number, so the position in
    // the vector equals the number without being stored anywhere. Skipping a push for a number
    // without words would shift all the texts behind it.
    std::vector<std::string> texts;
    // Covers each number from 0, not just those with rows. The result has the same size for each
    // language, so a number finds its text at the same index whichever of the six files is loaded.
    for (int id = 0; id < LANGWRITER_TEXTS; id++) {
        // A number without a row is normal at this point: the check has made sure that it is not
        // on the list of texts that can be shown. That is why the failed lookup is handled quietly
        // here, while the same outcome for a listed number throws in langcheck.
        auto w = langwords().find(id);
        // Takes the chosen column and recodes it, or puts in an empty string as a placeholder. For
        // English the vector begins with an empty text for 0, then "2 x 2 minutes" for 1, an empty
        // text for 2 and "2 x 4 minutes" for 3. An error from the recoding concerns this one
        // column, so an unsuitable character in the Italian words shows up when language 5 is
        // built, not before.
        texts.push_back(w != langwords().end() ? LANGWRITER_latin1(w->second[size_t(language)]) : std::string());
    }
    // At this point the vector holds LANGWRITER_TEXTS entries, in Latin-1 and without closing
    // zeros, which is the form LANGWRITER_file expects.
    return texts;
}

// Lays the strings out as one block: a 16-byte header, one 32-bit offset per text, then the texts
// themselves, each closed by a zero byte. Offsets count from the start of the text area, not from
// the start of the file. Three texts "Yes", "" and "No" give an area starting at 28, the offsets
// 0, 4 and 5, eight bytes of text and a file of 36 bytes. It takes any number of texts and does
// not look at their language or coding; an empty vector gives the bare header with a count of 0.
BYTES LANGWRITER_file(const std::vector<std::string>& texts)
{
    // The header stores the count in 32 bits, so it is narrowed once here and the same value
    // serves for the header, the size of the offset table and the loop. Readers need it to know
    // how many offsets follow.
    uint32_t count = uint32_t(texts.size());
    // The place where the first text will begin: 16 bytes for the tag and three numbers, then 4
    // bytes per offset. It is fixed before any text is added because the offsets are measured from
    // it. With 3 texts it is 16 + 12 = 28, with none it is 16.
    uint32_t area = 16 + 4 * count;
    // Reserves room for the header and the whole offset table at once, so that they can be filled
    // in by position while the texts are appended behind them. Each of these bytes is written
    // later: four fields of the header and one offset per text cover the area exactly, with no
    // gap.
    BYTES file(area);
    // The tag takes the first four bytes. The length is given as 4 so that the closing zero of the
    // literal is not copied; with 5 it would run into the field of the count, and anyone moving
    // the fields should keep these widths in mind.
    std::memcpy(file.data(), "LANG", 4);
    // Bytes 4 to 7. This is the number of entries in the offset table, including the empty ones,
    // and not the number of texts that have words.
    putle32(file.data() + 4, count);
    // Bytes 8 to 11. Storing the start of the text area lets a reader turn an offset into a file
    // position by adding the two, without knowing the sizes of the header and table used here.
    putle32(file.data() + 8, area);
    // Goes through the texts once and writes each offset just before its text is appended. The
    // order in the area is the order of the numbers, so the offsets rise by at least one from
    // entry to entry, and the length of a text is the next offset minus its own minus 1 for the
    // zero.
    for (uint32_t id = 0; id < count; id++) {
        // The current end of the file is where this text will start, so the offset has to be taken
        // before the text is inserted. In the English file, text 0 is empty and gets offset 0,
        // text 1 gets 1, and as "2 x 2 minutes" is 13 characters plus the zero, text 2 gets 15 and
        // text 3 gets 16. The data pointer is fetched anew each time because the appends below may
        // move the buffer.
        putle32(file.data() + 16 + 4 * id, uint32_t(file.size() - area));
        // Copies the bytes of the string without its terminator; for an empty text nothing is
        // inserted. This may enlarge the buffer, so pointers into it must not be kept across this
        // line.
        file.insert(file.end(), texts[id].begin(), texts[id].end());
        // Closes the text so that it can be read as a C string straight from the loaded block.
        // Empty texts get their zero too: they take one byte and have an offset of their own, so
        // looking one up yields an empty string and not the start of the following text.
        file.push_back(0);
    }
    // Bytes 12 to 15, written last because the size of the text area is known only after the final
    // append. It counts the closing zeros: 8 for the texts "Yes", "" and "No". The area start plus
    // this size equals the length of the whole file, which gives a reader a way to check that a
    // block is complete.
    putle32(file.data() + 12, uint32_t(file.size() - area));
    // The block is still uncompressed at this point; writelanguages packs it before it is handed
    // on.
    return file;
}

// Produces the six files in order of their language number and passes each to the caller's
// function as a path and packed data. It does no file access itself, so where the bytes end up is
// the caller's choice. Exceptions are not caught here: disagreement between the tables shows when
// language 0 is built, before the first write, but a character refused in a later column shows
// after the files of the earlier languages have been passed on.
void writelanguages(const DISCWRITE& write)
{
    // The bound matches the six columns of a row and the limit in LANGWRITER_texts. Going further
    // would throw there; stopping earlier would leave a language that the settings rows name
    // without its file.
    for (int language = 0; language < 6; language++) {
        // Holds the longest name with room to spare: "fedata\LANG005.pog" is 18 characters plus
        // the zero. The buffer belongs to one turn of the loop, so the path it holds is gone when
        // the next language begins.
        char path[32];
        // The precision pads the number with zeros to three digits, giving LANG000 to LANG005, and
        // the double backslash in the source is one separator in the path. The digits are the
        // column number of the word table, so exchanging two columns there would put one
        // language's words into the other's file.
        std::snprintf(path, sizeof path, "fedata\\LANG%.3d.pog", language);
        // The steps run from the inside out: the column is collected and recoded, laid out as a
        // block, packed, and then written. Since the arguments are finished before the call, write
        // is not reached for a language whose texts throw, and it gets whole files only.
        write(path, PACK_refpack(LANGWRITER_file(LANGWRITER_texts(language))));
    }
}

} // namespace kova
