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
