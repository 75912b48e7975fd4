/*
 * Holds the installer's texts in six languages and turns them from UTF-8 into Latin-1 while the
 * program is built. Each list is flat, one language after another; it is measured, copied into one
 * pool of NUL-ended texts, and then addressed through a table indexed by language and row. Static
 * assertions check the rows that must keep certain words and the printf conversions of the
 * translations. The converters are consteval, so a bad text stops the build and no conversion is
 * left for run time. Callers use bare row numbers, such as locs[ls][51], so the order of rows is
 * part of the interface.
 */
#include "install/insttext.h"

#include <cstddef>
#include <string_view>

namespace kova {

namespace {

// N is languages times rows: row r of language l is element l * rows + r, with the languages in
// the order English, German, French, Spanish, Swedish, Italian.
template <size_t N>
using UTF8LIST = std::array<const char*, N>;

// Latin-1 length of a UTF-8 text. Only U+0000 to U+00FF have a Latin-1 code;
// anything else (or broken UTF-8) throws, which stops the build.
consteval size_t insttextlength(const char* s)
{
    // i counts bytes and n counts characters: "für" is four bytes in UTF-8 and has length 3.
    size_t n = 0;
    for (size_t i = 0; s[i];) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // ASCII is the same single byte in both encodings.
            i += 1;
        } else if (c == 0xC2 || c == 0xC3) {
            // The lead bytes C2 and C3 cover exactly U+0080 to U+00FF. The next byte must have the
            // form 10xxxxxx; the NUL at the end of a cut-off text fails that test too, so the loop
            // can't step past the end.
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((d & 0xC0) != 0x80)
                throw "broken UTF-8";
            i += 2;
        } else {
            // Other lead bytes and stray continuation bytes end here. A translator meets this with
            // a curly apostrophe or the French "œ", neither of which Latin-1 has; the straight
            // apostrophe is fine.
            throw "a character with no Latin-1 code";
        }
        ++n;
    }
    return n;
}

template <size_t N>
consteval size_t insttextbytes(const UTF8LIST<N>& list)
{
    size_t n = 0;
    // The extra 1 is the NUL. The sum is the exact size of the pool that insttextpool fills.
    for (const char* s : list)
        n += insttextlength(s) + 1;
    return n;
}

// Every text of the list as Latin-1, one after another, each with its NUL.
template <size_t B, size_t N>
consteval std::array<char, B> insttextpool(const UTF8LIST<N>& list)
{
    // B must come from insttextbytes for the same list. If it were smaller, the write past the end
    // would stop the build; if larger, unused zeros would stay at the end.
    std::array<char, B> pool{};
    size_t at = 0;
    for (const char* s : list) {
        // The bytes aren't checked again: working out B has already run insttextlength over the
        // same texts.
        for (size_t i = 0; s[i];) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                pool[at++] = char(c);
                i += 1;
            } else {
                // The low two bits of the lead byte become the top bits of the code. "ü" is C3 BC:
                // 3 << 6 is C0, BC & 3F is 3C, together FC, its Latin-1 code.
                unsigned code = ((c & 0x03u) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
                // Where char is signed, codes from 0x80 up are stored as negative values, so code
                // that uses a character as an index must go through unsigned char.
                pool[at++] = char(code);
                i += 2;
            }
        }
        // The NUL ends the text, so a pointer into the pool works as a plain C string.
        pool[at++] = 0;
    }
    return pool;
}

// The texts' addresses in the pool, as a table of languages by rows.
template <int ROWS, size_t B, size_t N>
consteval INSTTEXTTABLE<ROWS> insttextpoint(const UTF8LIST<N>& list, const std::array<char, B>& pool)
{
    // Ties the row count to the length of the list. With a wrong row count the texts would be cut
    // into languages at the wrong places.
    static_assert(N == size_t(ROWS) * INSTTEXT_LANGUAGES);
    INSTTEXTTABLE<ROWS> table{};
    size_t at = 0;
    for (size_t i = 0; i < N; ++i) {
        // With 57 rows, element 108 goes to language 1, row 51: the German request to select the
        // sound card. The table holds addresses inside the pool, so the pool must have static
        // storage and live as long as the table.
        table[i / ROWS][i % ROWS] = pool.data() + at;
        // Must advance just as insttextpool wrote: the Latin-1 length plus the NUL. Using the
        // UTF-8 length instead would drift by one for each accented letter.
        at += insttextlength(list[i]) + 1;
    }
    return table;
}

// The printf conversions of a text in order ("%c%s"), so that every
// language of a row takes the same arguments.
consteval bool insttextsameconversions(const char* a, const char* b)
{
    std::string_view x(a), y(b);
    size_t i = 0, j = 0;
    for (;;) {
        // Both searches move on together, so the first conversion is compared with the first, the
        // second with the second. The words between them don't matter.
        i = x.find('%', i);
        j = y.find('%', j);
        // If either text has run out, the two agree just when both have: then i and j are both
        // npos.
        if (i == std::string_view::npos || j == std::string_view::npos)
            return i == j;
        // A conversion runs from its % to the first of c, d, s, x or %. So "%ld" is compared whole
        // and differs from "%d", and "%%" counts as one. A text that needs another ending, such as
        // %u, needs its letter added here.
        size_t ie = x.find_first_of("cdsx%", i + 1), je = y.find_first_of("cdsx%", j + 1);
        if (x.substr(i, ie - i + 1) != y.substr(j, je - j + 1))
            return false;
        // Goes on behind the conversion, so the second sign of "%%" isn't taken for the start of a
        // new one.
        i = ie + 1;
        j = je + 1;
    }
}

template <size_t N>
consteval bool insttextconversionsagree(const UTF8LIST<N>& list, size_t rows)
{
    // Starts at the second language and compares with the English text of the same row: with 57
    // rows, element 70 is checked against element 13, "%ld Mb".
    for (size_t i = rows; i < N; ++i)
        if (!insttextsameconversions(list[i], list[i % rows]))
            return false;
    return true;
}

// The 57 rows are addressed by number from the screens, so a row can't be moved, and a new one has
// to go into all six languages at the same place. One text too many doesn't compile; one too few
// leaves a null pointer at the end, which can't be read during the build. Sentences that run over
// several rows, such as 31 to 33, may be split differently by language, but the row count stays
// the same.
constexpr UTF8LIST<6 * 57> locsutf8 = {
    // English
    "KOVA '97 INSTALL",
    "KOVA '97 SETUP",
    "y",
    "Press F1 for Help",
    "Sound Card:",
    "4-Button Joypad",
    "No",
    "Yes",
    "Press a Key",
    "Playing Music",
    "Press a Key to Stop",
    "Type of installation:",
    "Available hard drive space",
    "%ld Mb",
    "Recommended",
    "Maximum",
    "Enter the full path for the installation:",
    "Drive %c: Has no disk in it",
    "Unable to read drive %c:",
    "Error accessing drive %c:",
    "Invalid path",
    "You cannot install to a floppy drive",
    "%c: is not a valid drive",
    "You cannot install to your CD",
    "Drive %c: Cannot be written to",
    "Each directory name in the path",
    "Must be 8 characters or shorter",
    "No more than 3 characters",
    "May follow a period in a directory name",
    "Will abort after finished copying file",
    "Installing %s",
    "WARNING:  There is not",
    "enough free space",
    "on your hard drive for this install",
    "If you are copying over a previous install or",
    "you are using disk-compression software, you may have enough room.",
    "Press 'y' to continue with the install or",
    "any other key to go back.",
    "CD-ONLY install",
    "RECOMMENDED install",
    "MAXIMUM install",
    "Install size:",
    "Free space:",
    "Press and Hold ESC to Abort",
    "Required Files",
    "Install Aborted",
    "Your hard drive is full",
    "WARNING:  An error occurred during install",
    "Some files may not have been copied",
    "Install complete",
    "Type 'KOVADOS' at the DOS Prompt to Play",
    "Please select your sound card",
    "Incorrect file size: '%s'  %d  %d",
    "Error reading file '%s'",
    "The directory already exists.",
    "Press 'y' to continue install and overwrite existing files.",
    "ERROR: Windows 95 Desktop directory not found.",
    // Deutsch
    "KOVA '97 INSTALLATION",
    "KOVA '97 EINSTELLUNGEN",
    "j",
    "F1 drücken für Hilfe",
    "Soundkarte:",
    "4-Tasten-Gamepad",
    "Nein",
    "Ja",
    "Taste drücken",
    "Musik wird gespielt",
    "Zum Beenden Taste drücken",
    "Art der Installation:",
    "Freier Festplattenspeicher",
    "%ld Mb",
    "Empfohlen",
    "Maximal",
    "Vollständigen Pfad für die Installation eingeben:",
    "Laufwerk %c: Kein Datenträger eingelegt",
    "Laufwerk %c: kann nicht gelesen werden",
    "Fehler beim Zugriff auf Laufwerk %c:",
    "Ungültiger Pfad",
    "Installation auf Diskette nicht möglich",
    "%c: ist kein gültiges Laufwerk",
    "Installation auf die CD nicht möglich",
    "Laufwerk %c: ist nicht beschreibbar",
    "Jeder Verzeichnisname im Pfad",
    "darf höchstens 8 Zeichen lang sein",
    "Höchstens 3 Zeichen",
    "dürfen einem Punkt im Verzeichnisnamen folgen",
    "Abbruch nach dem Kopieren der Datei",
    "Installiere %s",
    "WARNUNG:  Es ist nicht",
    "genug freier Speicher",
    "auf Ihrer Festplatte für diese Installation",
    "Wenn Sie eine frühere Installation überschreiben oder",
    "Datenkomprimierung verwenden, kann der Platz trotzdem reichen.",
    "Drücken Sie 'j', um mit der Installation fortzufahren, oder",
    "eine andere Taste, um zurückzugehen.",
    "Nur-CD-Installation",
    "EMPFOHLENE Installation",
    "MAXIMALE Installation",
    "Installationsgröße:",
    "Freier Speicher:",
    "ESC gedrückt halten zum Abbrechen",
    "Benötigte Dateien",
    "Installation abgebrochen",
    "Ihre Festplatte ist voll",
    "WARNUNG:  Bei der Installation trat ein Fehler auf",
    "Einige Dateien wurden eventuell nicht kopiert",
    "Installation abgeschlossen",
    "Zum Spielen 'KOVADOS' an der DOS-Eingabeaufforderung eingeben",
    "Bitte wählen Sie Ihre Soundkarte",
    "Falsche Dateigröße: '%s'  %d  %d",
    "Fehler beim Lesen der Datei '%s'",
    "Das Verzeichnis existiert bereits.  Drücken Sie 'j' zum",
    "fortsetzen und überschreiben der existierenden Dateien.",
    "ERROR: Windows 95 Desktop directory not found.",
    // Français
    "INSTALLATION DE KOVA '97",
    "CONFIGURATION DE KOVA '97",
    "y",
    "Appuyez sur F1 pour l'aide",
    "Carte son :",
    "Manette 4 boutons",
    "Non",
    "Oui",
    "Appuyez sur une touche",
    "Musique en cours",
    "Appuyez sur une touche pour arrêter",
    "Type d'installation :",
    "Espace libre sur le disque dur",
    "%ld Mb",
    "Recommandée",
    "Maximale",
    "Entrez le chemin complet de l'installation :",
    "Lecteur %c: aucun disque",
    "Impossible de lire le lecteur %c:",
    "Erreur d'accès au lecteur %c:",
    "Chemin incorrect",
    "Installation impossible sur une disquette",
    "%c: n'est pas un lecteur valide",
    "Installation impossible sur le CD",
    "Écriture impossible sur le lecteur %c:",
    "Chaque nom de répertoire du chemin",
    "doit compter 8 caractères au plus",
    "3 caractères au plus",
    "peuvent suivre un point dans un nom de répertoire",
    "Arrêt après la copie du fichier en cours",
    "Installation de %s",
    "ATTENTION :  Il n'y a pas",
    "assez d'espace libre",
    "sur votre disque dur pour cette installation",
    "Si vous remplacez une installation précédente ou",
    "utilisez un logiciel de compression, l'espace peut suffire.",
    "Appuyez sur 'y' pour poursuivre l'installation ou",
    "sur une autre touche pour revenir.",
    "Installation CD SEULEMENT",
    "Installation RECOMMANDÉE",
    "Installation MAXIMALE",
    "Taille de l'installation :",
    "Espace libre :",
    "Maintenez ESC enfoncée pour annuler",
    "Fichiers nécessaires",
    "Installation annulée",
    "Votre disque dur est plein",
    "ATTENTION :  Erreur pendant l'installation",
    "Certains fichiers n'ont peut-être pas été copiés",
    "Installation terminée",
    "Tapez 'KOVADOS' à l'invite du DOS pour jouer",
    "Choisissez votre carte son",
    "Taille de fichier incorrecte : '%s'  %d  %d",
    "Erreur de lecture du fichier '%s'",
    "Le répertoire existe déjà.",
    "Appuyez sur 'y' pour poursuivre et remplacer les fichiers existants.",
    "ERROR: Windows 95 Desktop directory not found.",
    // Español
    "INSTALACIÓN DE KOVA '97",
    "CONFIGURACIÓN DE KOVA '97",
    "s",
    "Pulsa F1 para ver la ayuda",
    "Tarjeta de sonido:",
    "Mando de 4 botones",
    "No",
    "Sí",
    "Pulsa una tecla",
    "Reproduciendo música",
    "Pulsa una tecla para parar",
    "Tipo de instalación:",
    "Espacio libre en el disco duro",
    "%ld Mb",
    "Recomendada",
    "Máxima",
    "Escribe la ruta completa de la instalación:",
    "La unidad %c: no tiene disco",
    "No se puede leer la unidad %c:",
    "Error al acceder a la unidad %c:",
    "Ruta no válida",
    "No se puede instalar en un disquete",
    "%c: no es una unidad válida",
    "No se puede instalar en el CD",
    "No se puede escribir en la unidad %c:",
    "Cada nombre de directorio de la ruta",
    "debe tener 8 caracteres como máximo",
    "No más de 3 caracteres",
    "pueden seguir a un punto en un nombre de directorio",
    "Se cancelará al terminar de copiar el archivo",
    "Instalando %s",
    "AVISO:  No hay",
    "suficiente espacio libre",
    "en el disco duro para esta instalación",
    "Si copias sobre una instalación anterior o",
    "usas un programa de compresión de disco, puede que haya espacio suficiente.",
    "Pulsa 's' para seguir con la instalación o",
    "cualquier otra tecla para volver.",
    "Instalación SOLO CD",
    "Instalación RECOMENDADA",
    "Instalación MÁXIMA",
    "Tamaño de la instalación:",
    "Espacio libre:",
    "Mantén pulsada ESC para cancelar",
    "Archivos necesarios",
    "Instalación cancelada",
    "El disco duro está lleno",
    "AVISO:  Se produjo un error durante la instalación",
    "Puede que algunos archivos no se hayan copiado",
    "Instalación completada",
    "Escribe 'KOVADOS' en el indicador de DOS para jugar",
    "Elige tu tarjeta de sonido",
    "Tamaño de archivo incorrecto: '%s'  %d  %d",
    "Error al leer el archivo '%s'",
    "El directorio ya existe.",
    "Pulsa 's' para seguir y sobrescribir los archivos existentes.",
    "ERROR: Windows 95 Desktop directory not found.",
    // Svenska
    "KOVA '97 INSTALLATION",
    "KOVA '97 INSTÄLLNINGAR",
    "j",
    "Tryck F1 för hjälp",
    "Ljudkort:",
    "Handkontroll med 4 knappar",
    "Nej",
    "Ja",
    "Tryck på en tangent",
    "Spelar musik",
    "Tryck på en tangent för att sluta",
    "Typ av installation:",
    "Ledigt utrymme på hårddisken",
    "%ld Mb",
    "Rekommenderad",
    "Maximal",
    "Skriv hela sökvägen för installationen:",
    "Enhet %c: har ingen skiva",
    "Kan inte läsa enhet %c:",
    "Fel vid åtkomst av enhet %c:",
    "Ogiltig sökväg",
    "Du kan inte installera på en diskettenhet",
    "%c: är ingen giltig enhet",
    "Du kan inte installera på din CD",
    "Enhet %c: går inte att skriva till",
    "Varje katalognamn i sökvägen",
    "får ha högst 8 tecken",
    "Högst 3 tecken",
    "får följa en punkt i ett katalognamn",
    "Avbryter när filen har kopierats klart",
    "Installerar %s",
    "VARNING:  Det finns inte",
    "tillräckligt med ledigt utrymme",
    "på hårddisken för den här installationen",
    "Om du kopierar över en tidigare installation eller",
    "använder diskkomprimering kan utrymmet ändå räcka.",
    "Tryck 'j' för att fortsätta installationen eller",
    "någon annan tangent för att gå tillbaka.",
    "Installation ENDAST CD",
    "REKOMMENDERAD installation",
    "MAXIMAL installation",
    "Installationens storlek:",
    "Ledigt utrymme:",
    "Håll ned ESC för att avbryta",
    "Nödvändiga filer",
    "Installationen avbröts",
    "Hårddisken är full",
    "VARNING:  Ett fel inträffade under installationen",
    "Vissa filer kanske inte har kopierats",
    "Installationen är klar",
    "Skriv 'KOVADOS' vid DOS-prompten för att spela",
    "Välj ditt ljudkort",
    "Fel filstorlek: '%s'  %d  %d",
    "Fel vid läsning av filen '%s'",
    "Katalogen finns redan.",
    "Tryck 'j' för att fortsätta och skriva över befintliga filer.",
    "ERROR: Windows 95 Desktop directory not found.",
    // Italiano
    "INSTALLAZIONE DI KOVA '97",
    "CONFIGURAZIONE DI KOVA '97",
    "s",
    "Premi F1 per l'aiuto",
    "Scheda sonora:",
    "Joypad a 4 pulsanti",
    "No",
    "Sì",
    "Premi un tasto",
    "Musica in riproduzione",
    "Premi un tasto per fermare",
    "Tipo di installazione:",
    "Spazio disponibile sul disco rigido",
    "%ld Mb",
    "Consigliata",
    "Massima",
    "Inserisci il percorso completo dell'installazione:",
    "L'unità %c: non contiene un disco",
    "Impossibile leggere l'unità %c:",
    "Errore di accesso all'unità %c:",
    "Percorso non valido",
    "Impossibile installare su un'unità floppy",
    "%c: non è un'unità valida",
    "Impossibile installare sul CD",
    "Impossibile scrivere sull'unità %c:",
    "Ogni nome di directory del percorso",
    "deve avere al massimo 8 caratteri",
    "Non più di 3 caratteri",
    "possono seguire un punto in un nome di directory",
    "Interruzione al termine della copia del file",
    "Installazione di %s",
    "ATTENZIONE:  Non c'è",
    "abbastanza spazio libero",
    "sul disco rigido per questa installazione",
    "Se stai copiando su un'installazione precedente o",
    "usi un programma di compressione del disco, lo spazio potrebbe bastare.",
    "Premi 's' per continuare l'installazione o",
    "un altro tasto per tornare indietro.",
    "Installazione SOLO CD",
    "Installazione CONSIGLIATA",
    "Installazione MASSIMA",
    "Dimensione installazione:",
    "Spazio libero:",
    "Tieni premuto ESC per interrompere",
    "File necessari",
    "Installazione interrotta",
    "Il disco rigido è pieno",
    "ATTENZIONE:  Errore durante l'installazione",
    "Alcuni file potrebbero non essere stati copiati",
    "Installazione completata",
    "Digita 'KOVADOS' al prompt del DOS per giocare",
    "Seleziona la scheda sonora",
    "Dimensione file errata: '%s'  %d  %d",
    "Errore di lettura del file '%s'",
    "La directory esiste già.",
    "Premi 's' per continuare e sovrascrivere i file esistenti.",
    "ERROR: Windows 95 Desktop directory not found.",
};

// Eight button labels, one language a line. The sound-card screen takes 1 for Cancel, 5 for
// Autodetect and 6 for Test.
constexpr UTF8LIST<6 * 8> locbutf8 = {
    "OK", "Cancel", "Exit to DOS", "Exit", "Play Game", "Autodetect", "Test", "Install",
    "OK", "Abbruch", "Zurück zu DOS", "Ende", "Spiel starten", "Automatische Suche", "Test", "Installieren",
    "OK", "Annuler", "Retour au DOS", "Arrêt", "Jouez", "Détection automatique", "Essai", "Installer",
    "OK", "Cancelar", "Salir al DOS", "Salir", "Jugar al Juego", "Autodetección", "Test", "Instalar",
    "OK", "Avbryt", "Avsluta till DOS", "Avsluta", "Spela", "Finn automatiskt", "Test", "Installera",
    "OK", "Cancella", "Esci al DOS", "Uscire", "Gioca Partita", "Autorilevamento", "Test", "Installazione",
};

// Eleven rows a language: four menu texts, then the seven card names from row 4 on. drawcards
// passes the address of row 4, so the names must stay together, and their order is the meaning of
// the value in soundcard: 0 is None, 3 is Sound Blaster 16.
constexpr UTF8LIST<6 * 11> locmutf8 = {
    "View the README file", "Sound Card Setup", "Install to Hard Drive", "Run Game on CD",
    "None", "Sound Blaster", "Sound Blaster Pro", "Sound Blaster 16", "Gravis UltraSound",
    "Windows Sound System", "Soundscape",
    "README-Datei lesen", "Soundkarten-Einstellungen", "Festplatteninstallation", "Komplett von der CD spielen",
    "Keine", "Sound Blaster", "Sound Blaster Pro", "Sound Blaster 16", "Gravis UltraSound",
    "Windows-Soundsystem", "Soundscape",
    "Afficher le fichier LISEZ-MOI", "Configuration carte son", "Installation sur disque dur",
    "Démarrer KOVA'97 sur le CD-ROM",
    "Aucune", "Sound Blaster", "Sound Blaster Pro", "Sound Blaster 16", "Gravis UltraSound",
    "Windows Sound System", "Soundscape",
    "Ver el archivo README", "Configurar Tarjeta Sonido", "Instalación en el disco duro", "Jugar el juego desde el CD",
    "Nada", "SoundBlaster", "SoundBlaster Pro", "SoundBlaster 16", "Gravis UltraSound",
    "Windows Sound System", "Soundscape",
    "Läs README-fil", "Ljudkorts installation", "Installation till hårddisk", "Spela direkt från CD-skivan",
    "Inget", "Sound Blaster", "Sound Blaster Pro", "Sound Blaster 16", "Gravis UltraSound",
    "Windows Sound System", "Soundscape",
    "Visualizza file README", "Configurazione Scheda Sonora", "Installazione su disco rigido", "Esegui gioco dal CD",
    "Nessuno", "Sound Blaster", "Sound Blaster Pro", "Sound Blaster 16", "Gravis UltraSound",
    "Windows Sound System", "Soundscape",
};

// Five rows a language. The conversion assertions below don't take in this list, whose texts are
// plain words without printf arguments.
constexpr UTF8LIST<6 * 5> groupsutf8 = {
    "Interface", "Art", "Speech", "Sound Effects", "Required",
    "Interface", "Grafik", "Sprache", "Soundeffekte", "Benötigt",
    "Interface", "Graphismes", "Voix", "Effets sonores", "Nécessaire",
    "Interface", "Arte", "Voces", "Efectos sonoros", "Requerido",
    "Gränssnitt", "Konst", "Tal", "Ljudeffekter", "Krävs",
    "Interfaccia", "Immagine", "Parlato", "Effetti sonori", "Richiesto",
};

// Three columns a language: the name, the name in capitals without accents, and the heading of a
// sound error. They are split into langs, langsx and aszSndErr at the end.
constexpr UTF8LIST<6 * 3> languageutf8 = {
    "English", "ENGLISH", "Sound Error",
    "Deutsch", "DEUTSCH", "Sound-Fehler",
    "Français", "FRANCAIS", "Erreur son",
    "Español", "ESPANOL", "Error de Sonido",
    "Svenska", "SVENSKA", "Ljudfel",
    "Italiano", "ITALIANO", "Errore Audio",
};

// The rows every language must keep as they are.
consteval bool insttextfixedrows()
{
    // The key that means yes, one letter a language in the order of the lists: y, j, y, s, j, s.
    constexpr char yes[] = "yjysjs";
    for (size_t l = 0; l < 6; ++l) {
        // Points at the language's first row, so the checks below can use the same row numbers as
        // the screens: Spanish, l = 3, starts at element 171.
        const UTF8LIST<57>::const_pointer row = &locsutf8[l * 57];
        // Row 2 holds the key itself and must be one character. It has to agree with the letter
        // quoted in the prompts, or the screen would ask for one key while the table holds
        // another.
        std::string_view key(row[2]);
        if (key.size() != 1 || key[0] != yes[l])
            return false;
        // Builds the letter as the prompts show it, 'j' with its quotes. Searching for the bare
        // letter would prove nothing, as it also occurs inside words.
        const char quoted[] = {'\'', yes[l], '\'', 0};
        if (std::string_view(row[36]).find(quoted) == std::string_view::npos)
            return false;
        // German splits the overwrite question over rows 54 and 55.
        if (std::string_view(row[l == 1 ? 54 : 55]).find(quoted) == std::string_view::npos)
            return false;
        // The title may be worded freely around the product name, as in French, where the name
        // comes last.
        if (std::string_view(row[0]).find("KOVA '97") == std::string_view::npos)
            return false;
        // Row 13 is the same format in each language, and row 56 stays in English throughout: it
        // is compared with element 56, the English one.
        if (std::string_view(row[13]) != "%ld Mb" || std::string_view(row[56]) != locsutf8[56])
            return false;
        // This is the command to type, quotes included, so a translation must not alter it.
        if (std::string_view(row[50]).find("'KOVADOS'") == std::string_view::npos)
            return false;
    }
    return true;
}
// A changed row fails here, during the build, and not on a screen in a language nobody tried.
static_assert(insttextfixedrows(), "a fixed row of the screen texts was changed");
// The screens pass one set of arguments whatever the language, so a translation with "%d" where
// English has "%s" would make printf read the wrong type.
static_assert(insttextconversionsagree(locsutf8, 57), "a translation takes other arguments than its English row");
// The second argument is the number of rows in one language; with another number, texts of
// different rows would be compared.
static_assert(insttextconversionsagree(locbutf8, 8) && insttextconversionsagree(locmutf8, 11));

// The list is named twice: first to work out the size as a template argument, then to fill the
// pool. Both must be the same list. The pools stand at namespace scope because the tables below
// keep pointers into them.
constexpr auto locspool = insttextpool<insttextbytes(locsutf8)>(locsutf8);
constexpr auto locbpool = insttextpool<insttextbytes(locbutf8)>(locbutf8);
constexpr auto locmpool = insttextpool<insttextbytes(locmutf8)>(locmutf8);
constexpr auto groupspool = insttextpool<insttextbytes(groupsutf8)>(groupsutf8);
constexpr auto languagepool = insttextpool<insttextbytes(languageutf8)>(languageutf8);
// A step in between: the table is read by insttextcolumn below.
constexpr INSTTEXTTABLE<3> languagetable = insttextpoint<3>(languageutf8, languagepool);

consteval std::array<const char*, INSTTEXT_LANGUAGES> insttextcolumn(int column)
{
    // Turns a column into a list by language: column 2 gives "Sound Error", "Sound-Fehler",
    // "Erreur son" and so on, so a caller needs just the language number.
    std::array<const char*, INSTTEXT_LANGUAGES> list{};
    for (int l = 0; l < INSTTEXT_LANGUAGES; ++l)
        list[size_t(l)] = languagetable[size_t(l)][size_t(column)];
    return list;
}

} // namespace

// Each table must be given the list its pool was made from. The offsets are computed from the
// list, so another list's pool would give addresses in the middle of texts.
constexpr INSTTEXTTABLE<57> locs = insttextpoint<57>(locsutf8, locspool);
constexpr INSTTEXTTABLE<8> locb = insttextpoint<8>(locbutf8, locbpool);
constexpr INSTTEXTTABLE<11> locm = insttextpoint<11>(locmutf8, locmpool);
constexpr INSTTEXTTABLE<5> InstallGroups = insttextpoint<5>(groupsutf8, groupspool);
// These three share the text pool of languagetable and use the same language order as the tables
// above, so one index, ls, serves them too.
constexpr std::array<const char*, INSTTEXT_LANGUAGES> langs = insttextcolumn(0);
constexpr std::array<const char*, INSTTEXT_LANGUAGES> langsx = insttextcolumn(1);
// Put before the code when a test fails, as in "Sound Error (-1). Press a Key."
constexpr std::array<const char*, INSTTEXT_LANGUAGES> aszSndErr = insttextcolumn(2);

} // namespace kova
