#include "tools/iartwriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tools/fontwriter.h"
#include "tools/langwriter.h"
#include "tools/shapewriter.h"

namespace kova {

namespace {

// Palette: a grey ramp (0-63), a blue ramp (64-127), a green ramp
// (128-191) and a gold ramp (192-255), as 6-bit VGA components.
std::vector<uint8_t> iartpalette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 64; i++) {
        const uint8_t rgb[4][3] = {{uint8_t(i), uint8_t(i), uint8_t(i)},
                                   {uint8_t(i / 4), uint8_t(i / 3), uint8_t(i)},
                                   {uint8_t(i / 4), uint8_t(i), uint8_t(i / 3)},
                                   {uint8_t(i), uint8_t(i * 3 / 4), uint8_t(i / 5)}};
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 3; c++)
                p[size_t((r * 64 + i) * 3 + c)] = rgb[r][c];
    }
    return p;
}

// What a button face carries at its left: nothing, or a choice's box,
// empty while the choice is off and ticked while it is on.
enum class IARTBOX { none, off, on };

// 1 on the tick of a box of size n at (i, j): a short stroke down to the
// lower third, a long one up to the top right, three pixels thick.
bool iarttick(int i, int j, int n)
{
    const int turnx = n * 2 / 5, turny = n * 3 / 4;
    int y;
    if (i >= n / 5 && i <= turnx)
        y = turny - (turnx - i);
    else if (i > turnx && i <= n * 4 / 5)
        y = turny - (i - turnx) * (turny - n / 5) / (n * 4 / 5 - turnx);
    else
        return false;
    return j >= y - 1 && j <= y + 1;
}

// A framed button face: 'base' the ramp start, 'shade' how bright.
SHAPEDESC iartbutton(const std::string& name, int x, int y, int w, int h, int base, int shade,
                     IARTBOX box = IARTBOX::none)
{
    std::vector<uint8_t> px(size_t(w * h));
    // The box stands left of the label (the installer prints a choice's
    // label 28 pixels in).
    const int n = std::min(h - 12, 18), bx = 6, by = (h - n) / 2;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            bool edge = i == 0 || j == 0 || i == w - 1 || j == h - 1;
            int v = edge ? 63 : shade - j * 16 / h;
            const int bi = i - bx, bj = j - by;
            if (box != IARTBOX::none && bi >= 0 && bi < n && bj >= 0 && bj < n) {
                const bool rim = bi < 2 || bj < 2 || bi >= n - 2 || bj >= n - 2;
                if (rim)
                    v = 63;
                else if (box == IARTBOX::on)
                    v = iarttick(bi, bj, n) ? 2 : 60;
                else
                    v = 6;
            }
            px[size_t(j * w + i)] = uint8_t(base + (v < 0 ? 0 : v > 63 ? 63 : v));
        }
    SHAPEDESC s = shape_indexed(name, w, h, px);
    // The installer's shapes hold their top-left corner in the centre fields.
    s.cx = x;
    s.cy = y;
    return s;
}

// A word in dark bold letters centred on a button.
void iartword(SHAPEDESC& s, const std::string& word)
{
    static const FONTDESC font =
        font_render(font_dejavupath("DejaVuSans-Bold"), 18, 4, font_latin1codes(), FONTCHARSET::latin1);
    int width = 0;
    for (unsigned char ch : word)
        for (const FONTGLYPH& g : font.glyphs)
            if (g.code == ch) {
                width += g.advance;
                break;
            }
    const int x0 = (s.width - width) / 2, capheight = font.ascent * 3 / 4;
    const int y0 = (s.height - capheight) / 2 - (font.ascent - capheight);
    int pen = x0;
    for (unsigned char ch : word)
        for (const FONTGLYPH& g : font.glyphs) {
            if (g.code != ch)
                continue;
            for (int j = 0; j < g.height; j++)
                for (int i = 0; i < g.width; i++) {
                    const int level = g.levels[size_t(j * g.width + i)];
                    const int x = pen + g.xoffset + i, y = y0 + g.yoffset + j;
                    if (level >= 8 && x >= 0 && y >= 0 && x < s.width && y < s.height)
                        s.pixels[size_t(y * s.width + x)] = uint8_t(2 + (15 - level)); // near black
                }
            pen += g.advance;
            break;
        }
}

struct IARTBUTTON {
    const char* up;
    const char* down;
    int x, y, w, h;
};

// Positions of the screens' controls: the row of buttons under the README's
// box (which reaches y 441) and under the help hint (y 410 on the
// destination screen). Each holds its label in every language
// ("Détection automatique" the longest of the sound screen's).
constexpr IARTBUTTON iartbuttons[] = {
    {"dos2", "ddo2", 470, 443, 120, 34}, {"dos ", "ddos", 420, 443, 170, 34},
    {"ok  ", "dok ", 91, 443, 120, 34},  {"can ", "dcan", 470, 443, 120, 34},
    {"tes ", "dtes", 217, 443, 64, 34},  {"ad  ", "dad ", 287, 443, 177, 34},
    {"ins ", "dins", 91, 443, 150, 34},
};

struct IARTTOGGLE {
    const char* names[4];
    int x, y, w, h;
};

constexpr IARTTOGGLE iarttoggles[] = {
    {{"rec ", "drec", "xrec", "dxre"}, 395, 108, 150, 30},
    {{"max ", "dmax", "xmax", "dxma"}, 395, 148, 150, 30},
    {{"spee", "dspe", "xspe", "dxsp"}, 395, 188, 150, 30},
    {{"se  ", "dse ", "xse ", "dxse"}, 395, 228, 150, 30},
    {{"4but", "d4bu", "x4bu", "dx4b"}, 91, 342, 260, 34},
};

// The six README texts: invented help, with tabs, long lines and a few
// characters beyond ASCII.
const char* const iartreadme[6] = {
    "KOVA '97 - README\n\n"
    "Installing\n"
    "\tRun INSTALL from the disc, choose your language, then \"Install to Hard Drive\". "
    "The required files always go to the hard disk; Interface, Art, Speech and Sound Effects are optional "
    "and make the game start and load faster, at the price of disk space.\n\n"
    "Sound cards\n"
    "\tThe installer detects your card. Use \"Test\" to hear the music before you leave the sound-card screen.\n"
    "\tNone, Sound Blaster, Sound Blaster Pro, Sound Blaster 16, Gravis UltraSound, Windows Sound System and "
    "Soundscape are supported.\n\n"
    "Starting the game\n"
    "\tType KOVADOS in the directory you installed to. Keep the disc in its drive: music and commentary "
    "are read from it.\n\n"
    "Controls\n"
    "\tKeyboard, joystick and the 4-button joypad (switch it on in the installer's main screen).\n"
    "\tF11 leaves the game; F8 switches the sound on and off.\n\n"
    "Have a good season - and mind the offside trap.\n",
    "KOVA '97 - LIESMICH\n\n"
    "Installation\n"
    "\tStarten Sie INSTALL von der CD, wählen Sie Ihre Sprache und dann \"Festplatteninstallation\". "
    "Die benötigten Dateien werden immer kopiert; Interface, Grafik, Sprache und Soundeffekte sind "
    "freiwillig und beschleunigen Start und Ladezeiten, kosten aber Speicherplatz.\n\n"
    "Soundkarten\n"
    "\tDas Programm erkennt Ihre Karte selbst. Mit \"Test\" hören Sie die Musik.\n\n"
    "Spielstart\n"
    "\tGeben Sie im Installationsverzeichnis KOVADOS ein. Lassen Sie die CD im Laufwerk: Musik und "
    "Kommentar werden von ihr gelesen.\n\n"
    "Steuerung\n"
    "\tTastatur, Joystick und das 4-Tasten-Gamepad (im Hauptmenü des Installationsprogramms einschalten).\n"
    "\tF11 beendet das Spiel; F8 schaltet den Ton ein und aus.\n\n"
    "Viel Spaß und eine erfolgreiche Saison!\n",
    "KOVA '97 - LISEZ-MOI\n\n"
    "Installation\n"
    "\tLancez INSTALL depuis le CD, choisissez votre langue puis \"Installation sur disque dur\". "
    "Les fichiers nécessaires sont toujours copiés ; Interface, Graphismes, Voix et Effets sonores sont "
    "facultatifs et accélèrent le démarrage et les chargements.\n\n"
    "Cartes son\n"
    "\tLe programme détecte votre carte. \"Essai\" vous fait entendre la musique.\n\n"
    "Lancer le jeu\n"
    "\tTapez KOVADOS dans le répertoire d'installation. Laissez le CD dans son lecteur : la musique et "
    "les commentaires y sont lus.\n\n"
    "Commandes\n"
    "\tClavier, joystick et manette 4 boutons (à activer dans l'écran principal de l'installation).\n"
    "\tF11 quitte le jeu ; F8 coupe ou rétablit le son.\n\n"
    "Bonne saison à tous !\n",
    "KOVA '97 - LÉAME\n\n"
    "Instalación\n"
    "\tEjecuta INSTALL desde el CD, elige tu idioma y después \"Instalación en el disco duro\". "
    "Los archivos necesarios se copian siempre; Interface, Arte, Voces y Efectos sonoros son opcionales "
    "y aceleran el inicio y las cargas del juego.\n\n"
    "Tarjetas de sonido\n"
    "\tEl programa detecta tu tarjeta. Con \"Test\" oirás la música.\n\n"
    "Empezar a jugar\n"
    "\tEscribe KOVADOS en el directorio de instalación. Deja el CD en la unidad: la música y los "
    "comentarios se leen de él.\n\n"
    "Controles\n"
    "\tTeclado, joystick y el mando de 4 botones (actívalo en la pantalla principal del instalador).\n"
    "\tF11 sale del juego; F8 activa y desactiva el sonido.\n\n"
    "¡Buena temporada y cuidado con el fuera de juego!\n",
    "KOVA '97 - LÄSMIG\n\n"
    "Installation\n"
    "\tStarta INSTALL från CD-skivan, välj språk och sedan \"Installation till hårddisk\". "
    "De nödvändiga filerna kopieras alltid; Gränssnitt, Konst, Tal och Ljudeffekter är valfria och "
    "gör att spelet startar och laddar snabbare.\n\n"
    "Ljudkort\n"
    "\tProgrammet hittar ditt kort självt. Med \"Test\" hör du musiken.\n\n"
    "Starta spelet\n"
    "\tSkriv KOVADOS i installationskatalogen. Låt skivan ligga kvar i enheten: musik och kommentarer "
    "läses från den.\n\n"
    "Kontroller\n"
    "\tTangentbord, joystick och handkontroll med 4 knappar (slås på i installationsprogrammets huvudmeny).\n"
    "\tF11 avslutar spelet; F8 slår på och av ljudet.\n\n"
    "Lycka till med säsongen!\n",
    "KOVA '97 - LEGGIMI\n\n"
    "Installazione\n"
    "\tAvvia INSTALL dal CD, scegli la lingua e poi \"Installazione su disco rigido\". "
    "I file necessari vengono sempre copiati; Interfaccia, Immagine, Parlato ed Effetti sonori sono "
    "facoltativi e rendono più veloci l'avvio e i caricamenti.\n\n"
    "Schede sonore\n"
    "\tIl programma rileva la tua scheda. Con \"Test\" ascolti la musica.\n\n"
    "Avvio del gioco\n"
    "\tDigita KOVADOS nella directory di installazione. Lascia il CD nell'unità: musica e telecronaca "
    "vengono lette da lì.\n\n"
    "Comandi\n"
    "\tTastiera, joystick e joypad a 4 pulsanti (da attivare nella schermata principale dell'installazione).\n"
    "\tF11 esce dal gioco; F8 attiva e disattiva il suono.\n\n"
    "Buona stagione e attenti al fuorigioco!\n",
};

constexpr const char* iartreadmenames[6] = {"ENGLISH", "DEUTSCH", "FRANCAIS", "ESPANOL", "SVENSKA", "ITALIANO"};

std::vector<SHAPEDESC> iartshapes()
{
    std::vector<SHAPEDESC> shapes;
    // The background: a blue gradient with a lighter title strip.
    std::vector<uint8_t> back(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            back[size_t(y * 640 + x)] = uint8_t(y < 60 ? 64 + 40 + (x / 64) % 2 : 64 + 8 + y * 20 / 480);
    SHAPEDESC b = shape_indexed("back", 640, 480, back, iartpalette());
    shapes.push_back(b);
    // The cursor: an arrow, hot spot at its tip; 255 is transparent.
    std::vector<uint8_t> arrow(12 * 18, 255);
    for (int y = 0; y < 18; y++)
        for (int x = 0; x <= y && x < 12; x++)
            arrow[size_t(y * 12 + x)] = uint8_t(x == 0 || x == y || y == 17 ? 0 : 63);
    SHAPEDESC cursor = shape_indexed("mous", 12, 18, arrow);
    cursor.type |= 0x80; // drawn with its 255s left out
    shapes.push_back(cursor);
    for (const IARTBUTTON& k : iartbuttons) {
        shapes.push_back(iartbutton(k.up, k.x, k.y, k.w, k.h, 192, 50));
        shapes.push_back(iartbutton(k.down, k.x, k.y, k.w, k.h, 192, 30));
        // The screens give OK no text: its art carries the word, the same
        // in every language.
        if (std::string(k.up) == "ok  ")
            for (size_t n = shapes.size() - 2; n < shapes.size(); n++)
                iartword(shapes[n], "OK");
    }
    // A choice's four looks: off and off pressed with an empty box, on and
    // on pressed with a ticked one.
    for (const IARTTOGGLE& t : iarttoggles)
        for (int i = 0; i < 4; i++)
            shapes.push_back(
                iartbutton(t.names[i], t.x, t.y, t.w, t.h, 128, i & 1 ? 30 : 50, i >= 2 ? IARTBOX::on : IARTBOX::off));
    // Slider parts and the README's scroll-bar track.
    shapes.push_back(iartbutton("thum", 572, 85, 16, 30, 0, 50));
    shapes.push_back(iartbutton("dup ", 572, 69, 16, 16, 0, 45));
    shapes.push_back(iartbutton("ddow", 572, 425, 16, 16, 0, 45));
    shapes.push_back(iartbutton("up  ", 572, 85, 16, 340, 0, 20));
    // Decorations of the destination screen.
    shapes.push_back(iartbutton("bar ", 82, 96, 476, 4, 192, 60));
    shapes.push_back(iartbutton("shad", 82, 360, 558, 4, 0, 10));
    return shapes;
}

} // namespace

const std::vector<std::string>& IART_fontnames()
{
    static const std::vector<std::string> names = {"slick44.ffn", "slick22.ffn", "slick18.ffn",
                                                   "begoth11.ffn", "slick14.ffn", "broadb22.ffn"};
    return names;
}

const std::vector<std::string>& IART_shapenames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const SHAPEDESC& s : iartshapes())
            n.push_back(s.name);
        return n;
    }();
    return names;
}

BYTES IART_readme(int language)
{
    std::string text = LANGWRITER_latin1(iartreadme[language]);
    BYTES out;
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(uint8_t(c));
    }
    return out;
}

void writeinstallart(const DISCWRITE& write)
{
    write("iart\\dosinst.fsh", shapefile_build(iartshapes()));
    for (const std::string& name : IART_fontnames())
        write("iart\\" + name, font_gamefile(name));
    for (int l = 0; l < 6; l++)
        write(std::string("readme\\") + iartreadmenames[l], IART_readme(l));
}

} // namespace kova
