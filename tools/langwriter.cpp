#include "tools/langwriter.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "lib/sys/bytes.h"
#include "tools/packer.h"

namespace kova {

namespace {

using LANGROW = std::array<const char*, 6>;

// The texts with words of their own; every other number holds a placeholder
// in the language's words.
const std::map<int, LANGROW>& langwords()
{
    static const std::map<int, LANGROW> words = {
        {225, {"Calling over the cable...", "Verbindung über Kabel...", "Appel par câble...", "Llamando por cable...", "Ringer via kabel...", "Chiamata via cavo..."}},
        {226, {"Connected", "Verbunden", "Connecté", "Conectado", "Ansluten", "Connesso"}},
        {303, {"Dialling...", "Wähle...", "Numérotation...", "Marcando...", "Ringer upp...", "Composizione..."}},
        {370, {"Connection failed", "Verbindung fehlgeschlagen", "Échec de la connexion", "Fallo de conexión", "Anslutningen misslyckades", "Connessione fallita"}},
        {801, {"Pulse", "Puls", "Impulsions", "Pulsos", "Puls", "Impulsi"}},
        {1083, {"Tone", "Ton", "Fréquences vocales", "Tonos", "Ton", "Toni"}},
        {1119, {"Waiting for a call...", "Warte auf Anruf...", "Attente d'un appel...", "Esperando llamada...", "Väntar på samtal...", "In attesa di chiamata..."}},
        {1124, {"Waiting on the cable...", "Warte am Kabel...", "Attente sur le câble...", "Esperando en el cable...", "Väntar på kabeln...", "In attesa sul cavo..."}},
        {268, {"Defender", "Verteidiger", "Défenseur", "Defensa", "Försvarare", "Difensore"}},
        {380, {"Forward", "Stürmer", "Attaquant", "Delantero", "Anfallare", "Attaccante"}},
        {391,
         {"A game file is damaged and cannot be used. Please install the game again.",
          "Eine Spieldatei ist beschädigt und kann nicht verwendet werden. Bitte installieren Sie das Spiel neu.",
          "Un fichier du jeu est endommagé et ne peut pas être utilisé. Veuillez réinstaller le jeu.",
          "Un archivo del juego está dañado y no se puede usar. Vuelva a instalar el juego.",
          "En spelfil är skadad och kan inte användas. Installera spelet på nytt.",
          "Un file del gioco è danneggiato e non può essere usato. Reinstallare il gioco."}},
        {423, {"Goalkeeper", "Torwart", "Gardien de but", "Portero", "Målvakt", "Portiere"}},
        {448, {"Day XXX", "Spieltag XXX", "Journée XXX", "Jornada XXX", "Omgång XXX", "Giornata XXX"}},
        {471, {"Group", "Gruppe", "Groupe", "Grupo", "Grupp", "Girone"}},
        {491, {"Home", "Heim", "Domicile", "Local", "Hemma", "Casa"}},
        {596,
         {"Midfielder", "Mittelfeldspieler", "Milieu de terrain", "Centrocampista", "Mittfältare", "Centrocampista"}},
        {746, {"Play", "Spielen", "Jouer", "Jugar", "Spela", "Gioca"}},
        {1110, {"Away", "Auswärts", "Extérieur", "Visitante", "Borta", "Trasferta"}},
        {1112, {"v", "gegen", "contre", "contra", "mot", "contro"}},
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
        {579, {"Load game", "Spiel laden", "Charger", "Cargar", "Ladda spel", "Carica"}},
        {253, {"Intro", "Intro", "Intro", "Intro", "Intro", "Intro"}},
        {810, {"Quit", "Beenden", "Quitter", "Salir", "Avsluta", "Esci"}},
        {811, {"Do you really want to quit?", "Wirklich beenden?", "Voulez-vous vraiment quitter ?", "¿Seguro que quieres salir?", "Vill du verkligen avsluta?", "Vuoi davvero uscire?"}},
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
        {535, {"Joysticks", "Joysticks", "Manettes", "Joysticks", "Joystickar", "Joystick"}},
        {277, {"Defaults", "Standard", "Par défaut", "Por defecto", "Standard", "Predefiniti"}},
        {166, {"Calibrate stick 1", "Knüppel 1 justieren", "Calibrer manette 1", "Calibrar mando 1", "Kalibrera spak 1", "Calibra joystick 1"}},
        {167, {"Calibrate stick 2", "Knüppel 2 justieren", "Calibrer manette 2", "Calibrar mando 2", "Kalibrera spak 2", "Calibra joystick 2"}},
        {239, {"JOYSTICKS", "JOYSTICKS", "MANETTES", "JOYSTICKS", "JOYSTICKAR", "JOYSTICK"}},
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
        {664, {"Lenient", "Nachsichtig", "Indulgent", "Permisivo", "Mild", "Indulgente"}},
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
        {479, {"Match length", "Spieldauer", "Durée du match", "Duración", "Matchlängd", "Durata"}},
        {965, {"Controls", "Steuerung", "Commandes", "Controles", "Kontroller", "Comandi"}},
        {708, {"Offside", "Abseits", "Hors-jeu", "Fuera de juego", "Offside", "Fuorigioco"}},
        {837, {"Player draw", "Spielerauswahl", "Tirage des joueurs", "Sorteo de jugadores", "Spelarlottning", "Sorteggio giocatori"}},
        {62, {"Four-button pads", "Pads mit vier Knöpfen", "Manettes à quatre boutons", "Mandos de cuatro botones", "Fyrknappsplattor", "Pad a quattro tasti"}},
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
        {645, {"Name", "Name", "Nom", "Nombre", "Namn", "Nome"}},
        {783, {"Position", "Position", "Poste", "Puesto", "Position", "Ruolo"}},
        {1041, {"Team", "Team", "Équipe", "Equipo", "Lag", "Squadra"}},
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
        {591, {"Leave without saving the team?", "Ohne Speichern verlassen?", "Quitter sans enregistrer l'équipe ?", "¿Salir sin guardar el equipo?", "Lämna utan att spara laget?", "Uscire senza salvare la squadra?"}},
        {576, {"Load set", "Satz laden", "Charger", "Cargar", "Ladda", "Carica"}},
        {941, {"Use at start", "Beim Start", "Au démarrage", "Al empezar", "Vid start", "All'avvio"}},
        {1089, {"Swap players", "Spieler tauschen", "Échanger", "Intercambiar", "Byt spelare", "Scambia"}},
        {465, {"A goalkeeper can only be swapped for a goalkeeper.", "Ein Torwart kann nur gegen einen Torwart getauscht werden.", "Un gardien ne s'échange que contre un gardien.", "Un portero solo se cambia por otro portero.", "En målvakt kan bara bytas mot en målvakt.", "Un portiere si scambia solo con un portiere."}},
        {308, {"Forget the changes?", "Änderungen verwerfen?", "Oublier les changements ?", "¿Olvidar los cambios?", "Glöm ändringarna?", "Dimenticare le modifiche?"}},
        {586, {"The trade set could not be loaded.", "Der Satz konnte nicht geladen werden.", "Impossible de charger ces transferts.", "No se pudo cargar el grupo.", "Övergångarna kunde inte laddas.", "Impossibile caricare i trasferimenti."}},
        {388, {"No transfers", "Keine Transfers", "Aucun transfert", "Sin traspasos", "Inga övergångar", "Nessun trasferimento"}},
        {882, {"Save the transfers", "Transfers speichern", "Enregistrer les transferts", "Guardar los traspasos", "Spara övergångarna", "Salva i trasferimenti"}},
        {577, {"Load transfers", "Transfers laden", "Charger des transferts", "Cargar traspasos", "Ladda övergångar", "Carica trasferimenti"}},
        {348, {"Empty", "Leer", "Vide", "Vacío", "Tom", "Vuoto"}},
    };
    return words;
}

constexpr LANGROW langplaceholder = {"Text %d", "Text %d", "Texte %d", "Texto %d", "Text %d", "Testo %d"};

} // namespace

std::string LANGWRITER_latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            i++;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            uint32_t code = (uint32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            if (code < 0xA0)
                throw std::runtime_error("language text: no Latin-1 code for U+" + std::to_string(code));
            out += char(code);
            i += 2;
        } else {
            throw std::runtime_error("language text: a character Latin-1 does not have in \"" + utf8 + "\"");
        }
    }
    return out;
}

std::vector<std::string> LANGWRITER_texts(int language)
{
    if (language < 0 || language > 5)
        throw std::runtime_error("language text: no language " + std::to_string(language));
    std::vector<std::string> texts;
    for (int id = 0; id < LANGWRITER_TEXTS; id++) {
        auto w = langwords().find(id);
        if (w != langwords().end()) {
            texts.push_back(LANGWRITER_latin1(w->second[size_t(language)]));
        } else {
            char text[32];
            std::snprintf(text, sizeof text, langplaceholder[size_t(language)], id);
            texts.push_back(text);
        }
    }
    return texts;
}

BYTES LANGWRITER_file(const std::vector<std::string>& texts)
{
    uint32_t count = uint32_t(texts.size());
    uint32_t area = 16 + 4 * count;
    BYTES file(area);
    std::memcpy(file.data(), "LANG", 4);
    putle32(file.data() + 4, count);
    putle32(file.data() + 8, area);
    for (uint32_t id = 0; id < count; id++) {
        putle32(file.data() + 16 + 4 * id, uint32_t(file.size() - area));
        file.insert(file.end(), texts[id].begin(), texts[id].end());
        file.push_back(0);
    }
    putle32(file.data() + 12, uint32_t(file.size() - area));
    return file;
}

void writelanguages(const DISCWRITE& write)
{
    for (int language = 0; language < 6; language++) {
        char path[32];
        std::snprintf(path, sizeof path, "fedata\\LANG%.3d.pog", language);
        write(path, PACK_refpack(LANGWRITER_file(LANGWRITER_texts(language))));
    }
}

} // namespace kova
