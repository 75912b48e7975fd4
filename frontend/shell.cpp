/*
 * Brings the program up, runs the front end as a loop of numbered states and takes it down again.
 * SHELL_main sets up the machine and the libraries in a fixed order, then SHELL_run loads the
 * shared fonts, cursor and tables and passes each state's result on as the next state until the
 * leave state comes. Screens are reached through the shellhooks table, so they can be replaced.
 * Matches and movies run with the front end released: SHELL_freefrontend goes before them and
 * SHELL_loadfrontend after. Screens steer the loop from outside through SHELL_quitrequest and
 * SHELL_resumetype.
 */
#include "frontend/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/feart.h"
#include "frontend/fehooks.h"
#include "frontend/feinput.h"
#include "frontend/fesprite.h"
#include "frontend/hotspot.h"
#include "frontend/mainmenu.h"
#include "frontend/optscreen.h"
#include "frontend/overlay.h"
#include "frontend/prematch.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/movie.h"
#include "audio/music.h"
#include "audio/patch.h"
#include "audio/speech.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/linpoly.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/file.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/init.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/print.h"
#include "lib/sys/random.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "session/controls.h"
#include "session/matchloop.h"
#include "session/pause.h"
#include "session/pausebest.h"
#include "session/pausechat.h"
#include "view/art.h"
#include "view/model.h"
#include "view/pal.h"
#include "platform/dosfile.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/grip.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

// Set by SHELL_initsystem from the memory split and passed to MODEL_setart.
int32_t SHELL_lowmemory = 0;
// A 1024-byte block of conventional memory, reserved anew after each graphics mode set.
void* SHELL_initgrf = nullptr;
// Nonzero makes SHELL_nextstate answer the leave state whatever a screen returned, ends the
// friendly chain and the attract loop, and stops SHELL_playmatch from reloading the front end.
int32_t SHELL_quitrequest = 0;
// Values 1 to 3 send the loop to one of the three states that begin at SHELL_SEASON; with any
// other value, such as -1, nothing is resumed.
int32_t SHELL_resumetype = -1;
int32_t SHELL_fadepending = 0;
int32_t SHELL_attractcount = 0;
// The fonts belong to the front end and are freed and loaded again around each match, so code
// elsewhere must fetch the pointer afresh and not keep a copy.
const void* SHELL_font_begoth16 = nullptr;
const void* SHELL_font_begoth13 = nullptr;
const void* SHELL_font_begoth11 = nullptr;
const void* SHELL_font_begoth9 = nullptr;
const void* SHELL_font_helv12 = nullptr;
const void* SHELL_font_broadb13 = nullptr;
// The cursor file as loaded. It stays unchanged so that SHELL_localmouse can be restored from it.
void* SHELL_mousefile = nullptr;
int32_t SHELL_mouselength = 0;
// The working copy of the cursor file, whose pixels are remapped to the palette in use.
void* SHELL_localmouse = nullptr;
// Points into SHELL_mousefile or SHELL_localmouse and is never freed by itself.
SHAPE* SHELL_cursorshape = nullptr;

namespace {

// The shell runs its states: the trade sets' index has been read, and the
// way out writes it back.
bool shellrunning = false;

// Memory thresholds of the start-up checks.
constexpr int64_t SHELL_NEEDCONVENTIONAL = 307200;
// Added to the extended memory found before it is held against SHELL_NEEDEXTENDED, so the real
// lower limit is 6451200 - 1433600 = 5017600 bytes.
constexpr int64_t SHELL_EXTENDEDALLOWANCE = 1433600;
constexpr int64_t SHELL_NEEDEXTENDED = 6451200;
// Compared with extended memory plus SHELL_NEEDCONVENTIONAL, so the low-memory setting applies
// below 11264000 - 307200 = 10956800 bytes of extended memory.
constexpr int64_t SHELL_LOWLINE = 11264000;
constexpr int64_t SHELL_RESERVELOW = 5327872;
constexpr int64_t SHELL_RESERVE = 6160384;
// Equals SHELL_BANKS + SHELL_MINCACHE. At this size both branches of the split give the same
// result, so a change to one of the three constants must keep the sum.
constexpr int64_t SHELL_AUDIOSPLIT = 1719296;
constexpr int64_t SHELL_BANKS = 1268736;
constexpr int64_t SHELL_MINCACHE = 450560;
constexpr int64_t SHELL_MINBANKS = 153600;

// Demo match: two teams of one league of the database.
constexpr int32_t SHELL_DEMOLEAGUE = 4;
// TEAMDB_findteam takes this league id, while MATCHSETUP_setupteams takes the index
// SHELL_DEMOLEAGUE; the two numbers are not interchangeable.
constexpr int32_t SHELL_DEMOLEAGUEID = 45;
constexpr int32_t SHELL_DEMOHOME = 69;
constexpr int32_t SHELL_DEMOAWAY = 72;

constexpr uint32_t SHELL_BLACK = 0xFF000000u;
// The opening screen's frame holds the game's name, the trophy of its art
// and a line on what the two buttons do (display items from 60).
constexpr int32_t SHELL_OPENINGITEMS = 60, SHELL_OPENINGPICTURE = 4, SHELL_OPENINGTEXT = 1091;
constexpr int32_t SHELL_OPENINGTITLEY = 96, SHELL_OPENINGLINEY = 352;
constexpr char SHELL_GAMENAME[] = "KOVA '97";

// Reports a step by name just before it runs, so when a start-up stops, the last name traced is
// the step that was under way.
void shellstep(const char* name)
{
    if (shellhooks.trace)
        shellhooks.trace(name);
}

// Free a front-end block and clear its pointer, so freeing twice is safe.
template <typename T>
void shellfree(T*& pointer)
{
    // The casts let one template serve the const void font pointers as well as the plain ones.
    if (pointer)
        purgememadr(const_cast<void*>(static_cast<const void*>(pointer)));
    pointer = nullptr;
}

// Loads a font file by its bare name, adding the extension. The caller owns the block and releases
// it with shellfree.
const void* shellfont(const char* name)
{
    char file[32];
    std::snprintf(file, sizeof file, "%s.ffn", name);
    return FEDRAW_loaddata(FEDRAW_artpath(file), 0x20);
}

int32_t shellplayqueue() { return shellhooks.MOVIE_playqueued(); }

// The message of the Windows check, given before any language is loaded.
const char* shellwindowstext()
{
    return "\nThis program cannot be run from inside Windows. Please restart your computer in MS-DOS mode.\n";
}

} // namespace

// ---- Start-up ----

SHELLMEMORY SHELL_memorysplit(int64_t conventional, int64_t extended)
{
    // Works out from the two free sizes what is missing and how the rest is shared between sound
    // banks and speech cache. With 20000000 bytes extended, 20307200 - 6160384 leaves 14146816 for
    // audio: 1268736 for banks and 12878080 for the cache. It touches no globals; SHELL_initsystem
    // acts on the result.
    SHELLMEMORY m{};
    if (conventional < SHELL_NEEDCONVENTIONAL)
        m.conventionalmissing = int32_t(SHELL_NEEDCONVENTIONAL - conventional);
    if (extended + SHELL_EXTENDEDALLOWANCE < SHELL_NEEDEXTENDED)
        m.extendedmissing = int32_t(SHELL_NEEDEXTENDED - (extended + SHELL_EXTENDEDALLOWANCE));
    int64_t reserve = SHELL_RESERVE;
    // Low memory takes the smaller reserve, which leaves more for audio. With 6000000 bytes
    // extended, 6307200 - 5327872 = 979328 remains.
    if (extended + SHELL_NEEDCONVENTIONAL < SHELL_LOWLINE) {
        reserve = SHELL_RESERVELOW;
        m.lowmemory = 1;
    }
    int64_t audio = extended + SHELL_NEEDCONVENTIONAL - reserve;
    int64_t banks, cache;
    if (audio >= SHELL_AUDIOSPLIT) {
        banks = SHELL_BANKS;
        cache = audio - SHELL_BANKS;
    } else {
        // Below the split the cache keeps its minimum and the banks take what is left: 979328 -
        // 450560 = 528768.
        banks = audio - SHELL_MINCACHE;
        cache = SHELL_MINCACHE;
        // When the banks would fall under their minimum, the cache is given up altogether. With
        // 5200000 bytes extended, audio is 179328 and banks would be negative, so they get 153600
        // and the cache 0.
        if (banks < SHELL_MINBANKS) {
            banks = SHELL_MINBANKS;
            cache = 0;
        }
    }
    // The memory manager never reports more than 64 MB of extended memory.
    m.bankbudget = int32_t(banks);
    m.cachesize = int32_t(cache > INT32_MAX ? INT32_MAX : cache);
    return m;
}

const char* SHELL_installproblem()
{
    // Without the file the disc is the current drive, always there.
    if (!fileexists("INSTALL.DAT"))
        return nullptr;
    // The result points into this buffer, so a message stays valid until the next call writes
    // another. A null result means that nothing is wrong.
    static char text[256];
    // The drive counts from 1 for A, so 3 is shown as C. The size is judged before this number is
    // used, because a file of the wrong length cannot be believed about its drive.
    int32_t drive = PATHS_installbyte(4);
    int32_t size = PATHS_installsize();
    char cwd[64];
    // Empty or longer than the installer's five bytes, the file is not one
    // the installer wrote: whatever its bytes say, it names no drive.
    if (size == 0)
        std::snprintf(text, sizeof text,
                      "\nCannot run RIRURADE - INSTALL.DAT is damaged: it is empty, where the installer writes %d "
                      "bytes.\nRun INSTALL again.\n\n",
                      int(INSTALLFILESIZE));
    else if (size > INSTALLFILESIZE)
        std::snprintf(text, sizeof text,
                      "\nCannot run RIRURADE - INSTALL.DAT is damaged: it holds %d bytes, where the installer writes "
                      "%d.\nRun INSTALL again.\n\n",
                      int(size), int(INSTALLFILESIZE));
    else if (drive < 1 || drive > 26)
        std::snprintf(text, sizeof text,
                      "\nCannot run RIRURADE - INSTALL.DAT is damaged: it names no CD-ROM drive (%d)."
                      "\nRun INSTALL again.\n\n",
                      int(drive));
    else if (dos_getcwd(drive, cwd) < 0)
        std::snprintf(text, sizeof text,
                      "\nCannot run RIRURADE - INSTALL.DAT names drive %c: for the CD-ROM, which does not exist."
                      "\nRun INSTALL again.\n\n",
                      char('A' + drive - 1));
    else {
        // The first file the start-up reads from the disc: without it the
        // drive holds no game disc.
        MOVIECLIP first{};
        const char* path = MOVIE_path(&first);
        if (fileexists(path))
            return nullptr;
        // The path is cut to 60 characters so that the whole message fits the buffer.
        std::snprintf(text, sizeof text,
                      "\nCannot run RIRURADE - INSTALL.DAT names drive %c: for the CD-ROM, which holds no game disc"
                      "\n(%.60s not found). Run INSTALL again.\n\n",
                      char('A' + drive - 1), path);
    }
    return text;
}

// Sets up memory, text, timer, keyboard, random numbers and file paths, in that order. The memory
// manager must come first because the sizes it reports decide the cache, bank and art settings,
// and too little memory ends the program here. PATHS_init must precede the install check, which
// reads the drive through it.
void SHELL_initsystem()
{
    shellstep("debug off");
    debugprint = 0;
    debugexit = 0;
    shellstep("checkextender");
    checkextender();
    shellstep("initmemmanmax");
    SHELL_lowmemory = 0;
    initmemmanmax(500, 67108864, 1048576);
    // These are the largest single free blocks, not the totals, so the limits are held against
    // memory in one piece.
    int32_t conventional = largestunusedinclass(MB_DOS);
    int32_t extended = largestunusedinclass(MB_RAM);
    SHELLMEMORY m = SHELL_memorysplit(conventional, extended);
    if (m.conventionalmissing > 0)
        abortmessage("\nCannot run RIRURADE - need another %d bytes of memory [Conventional]\n\n",
                     m.conventionalmissing);
    if (m.extendedmissing > 0)
        abortmessage("\nCannot run RIRURADE - need another %d bytes of memory [Extended]\n\n", m.extendedmissing);
    SHELL_lowmemory = m.lowmemory;
    shellstep("SPEECH_setcachesize");
    SPEECH_setcachesize(m.cachesize);
    shellstep("AUDIO_setbankbudget");
    AUDIO_setbankbudget(m.bankbudget);
    shellstep("MODEL_setart");
    MODEL_setart(SHELL_lowmemory);
    shellstep("inittextman");
    inittextman();
    // Before the first mode set there is no screen window to make current.
    if (grmode != 0)
        displaywindow();
    shellstep("inittimer");
    inittimer(100);
    shellstep("initkey");
    numlockclear();
    FE_flushkeys();
    initkey();
    shellstep("criterr");
    criterr(nullfunction);
    shellstep("keysub");
    keysub(normkey);
    shellstep("seedrandom");
    DOSTIME now;
    dos_gettime(&now);
    // Mixes the wall clock with the timer, which is why inittimer runs earlier. The shift keeps
    // the low 16 bits of the sum and puts them in the upper half: second 30, tick 5 and hundredth
    // 42 give 192, and 192 << 16 is 12582912.
    seedrandom(((uint32_t(now.second) * uint32_t(ticks.load())) + now.hundredths) << 16);
    shellstep("loadfilecallback");
    loadfilecallback = PATHS_loadcallback;
    shellstep("PATHS_init");
    PATHS_init();
    shellstep("SHELL_installproblem");
    if (const char* problem = SHELL_installproblem())
        abortmessage("%s", problem);
    shellstep("initdivtable");
    initdivtable();
}

// Sets a video mode and replaces the block that goes with it. The old block is freed first, so
// repeated mode changes do not pile up blocks.
void SHELL_initgraphics(int32_t width, int32_t height, int32_t bpp)
{
    shellfree(SHELL_initgrf);
    initgraphics(width, height, bpp);
    clearwindow(0);
    SHELL_initgrf = reservememadr("INITGRF", 1024, MB_DOS);
}

// Changes the colour depth and keeps the width and height held in screenwidth and screenheight,
// which the caller must have set. Both the shown and the hidden page are cleared, so the next flip
// brings up no old picture, and the hidden page is left current for drawing.
void SHELL_setgraphicsmode(int32_t bpp)
{
    screenbpp = bpp;
    SHELL_initgraphics(screenwidth, screenheight, bpp);
    displaywindow();
    clearwindow(getcolour(SHELL_BLACK));
    hiddenwindow();
    clearwindow(getcolour(SHELL_BLACK));
}

// Does not return. SHELL_main calls it after SHELL_initsystem, so the memory and install checks
// have already passed.
void SHELL_showversion()
{
    // The banner is a normal end: text mode back, the banner, and the exit
    // hook, whose exit list restores the machine, with status 0.
    restoregraphics();
    std::printf("\nKOVA '97 PC-CD - V%s\n", "1.0");
    std::fflush(stdout);
    qzkexit();
    std::exit(0);
}

// Runs the whole program and ends in exit, so it never returns to its caller. The steps depend on
// their order: system set-up precedes the graphics mode, and the trade sets are loaded before
// shellrunning is raised.
void SHELL_main(int argc, char** argv)
{
    (void)argv;
    shellstep("detectwindows");
    if (detectwindows())
        abortmessage("%s", shellwindowstext());
    shellstep("GRIP_load");
    GRIP_load();
    shellstep("SHELL_initsystem");
    SHELL_initsystem();
    // The presence of an argument is enough; its text is not read.
    if (argc > 1)
        SHELL_showversion();
    if (grmode == 0) {
        shellstep("graphics");
        // The text screen has to be saved before the mode changes. restoregraphics is put on the
        // exit list at once, so an exit from here on has it to run.
        libsavetext = savetextscreen();
        addexit(restoregraphics);
        screenwidth = 640;
        screenheight = 480;
        SHELL_setgraphicsmode(8);
        shellstep("initsysmouse");
        initsysmouse();
    }
    shellstep("LINK_init");
    LINK_init();
    shellstep("MOVIE_init");
    MOVIE_init();
    shellstep("TRADE_init");
    TRADE_init();
    shellstep("FEAUDIO_init");
    FEAUDIO_init();
    FEAUDIO_mute(4);
    shellstep("LANG_init");
    LANG_init(-1);
    shellstep("OPTIONS_load");
    OPTIONS_load();
    shellstep("LEAGUE_alloc");
    shellhooks.LEAGUE_alloc();
    shellstep("MATCHSETUP_allocstrings");
    MATCHSETUP_allocstrings();
    shellstep("FE_initinput");
    // The controllers start unassigned (every slot free, no local
    // controller) before they are detected.
    CONTROLS_reset();
    FE_initinput();
    shellstep("FEDRAW_freeandclear");
    FEDRAW_freeandclear(nullptr, reinterpret_cast<void**>(FEART_shapes), 110);
    shellstep("FEDRAW_initinversetable");
    FEDRAW_initinversetable();
    shellstep("TRADESCREEN_loadsets");
    TRADESCREEN_loadsets();
    shellstep("SHELL_run");
    HOOKS_report("startup");
    // Raised just for the time of the run. SHELL_run writes the trade index itself on its way out,
    // and with the flag down again SHELL_signalleave will not write it a second time.
    shellrunning = true;
    shellhooks.SHELL_run();
    shellrunning = false;
    shellstep("exit");
    shellfree(SHELL_initgrf);
    clearscreen(0);
    qzkexit();
    std::exit(0);
}

// ---- The shell ----

int32_t SHELL_nextstate(int32_t state)
{
    // A resume type overrides the state a screen returned: 2 gives SHELL_SEASON + 1. It is not
    // cleared here, so it goes on redirecting until it is set to something outside 1 to 3.
    if (SHELL_resumetype >= 1 && SHELL_resumetype <= 3)
        state = SHELL_SEASON + SHELL_resumetype - 1;
    // Tested last, so a request to quit wins over a pending resume.
    if (SHELL_quitrequest)
        state = SHELL_LEAVE;
    return state;
}

// Runs team selection, the two builder calls and the match as a small state machine of its own, in
// which each screen returns the next sub-state. A sub-state of 0 goes back to the main menu.
void SHELL_friendlychain()
{
    int32_t sub = 1;
    while (sub != 0) {
        // Checked before each screen, so a quit made in one screen opens no further one.
        if (SHELL_quitrequest)
            break;
        switch (sub) {
        case 1:
            sub = shellhooks.TEAMSEL_friendly(1);
            break;
        case 2:
            sub = shellhooks.CUSTOM_builder(1);
            break;
        case 3:
            sub = shellhooks.CUSTOM_builder(0);
            break;
        case 4:
            shellhooks.SHELL_playmatch();
            sub = 0;
            break;
        default:
            // No screen gives another sub-state: back to the menu.
            sub = 0;
            break;
        }
    }
}

int32_t SHELL_dispatch(int32_t state)
{
    // Runs one state to its end and returns the state to go to next. Apart from the main menu,
    // which picks the next state itself, the screens lead back to the menu.
    switch (state) {
    case SHELL_MAINMENU:
        return shellhooks.MAINMENU_run();
    case SHELL_OPTIONS:
        shellhooks.OPTIONS_screen();
        return SHELL_MAINMENU;
    case SHELL_NETWORK:
        shellhooks.NET_mainscreen();
        // The link is dropped here only when the user quits from the network screen; on a return
        // to the menu it stays as it is.
        if (SHELL_quitrequest == 1)
            LINK_disconnect();
        return SHELL_MAINMENU;
    case SHELL_MODEM:
        shellhooks.MODEM_connectmenu();
        return SHELL_MAINMENU;
    case SHELL_LEAVE:
        return SHELL_LEAVE;
    case SHELL_FRIENDLY:
        SHELL_friendlychain();
        return SHELL_MAINMENU;
    case SHELL_SEASON:
        shellhooks.SEASON_run();
        return SHELL_MAINMENU;
    case SHELL_TOURNAMENT:
        shellhooks.TOURN_run();
        return SHELL_MAINMENU;
    case SHELL_PLAYOFF:
        shellhooks.PLAYOFF_run();
        return SHELL_MAINMENU;
    case SHELL_PRACTICE:
        shellhooks.TEAMSEL_runpractice();
        return SHELL_MAINMENU;
    case SHELL_LOADED:
        // The loader's resume type turns this into 7, 8 or 9 at the next
        // dispatch; without one there is nothing to resume.
        return (SHELL_resumetype >= 1 && SHELL_resumetype <= 3) ? SHELL_LOADED : SHELL_MAINMENU;
    case SHELL_ATTRACT:
        shellhooks.SHELL_attractloop();
        return SHELL_MAINMENU;
    case SHELL_TRANSFERS:
        TRADESCREEN_competition = -1;
        shellhooks.TRADESCREEN_run(0);
        return SHELL_MAINMENU;
    case SHELL_INTROMOVIE:
        // The front end is taken down for the movie and rebuilt after it. The reload passes 0 as
        // its first argument, so the legal screen and the opening clips are not shown again.
        SHELL_freefrontend();
        FEAUDIO_musicon();
        MOVIE_queueclip(5);
        shellplayqueue();
        FEAUDIO_musicoff();
        SHELL_loadfrontend(0, 1);
        return SHELL_MAINMENU;
    default:
        // State 2 and unknown states are never produced: the main menu.
        return SHELL_MAINMENU;
    }
}

void SHELL_runstates(int32_t state)
{
    for (;;) {
        // Applied before each dispatch, so a quit or resume set inside a screen takes effect
        // before another screen can run.
        state = SHELL_nextstate(state);
        if (state == SHELL_LEAVE)
            return;
        state = SHELL_dispatch(state);
    }
}

// Loads the front end, runs the states from the attract loop on and then releases what SHELL_main
// and the loader set up. The trade index is saved before anything is taken down.
void SHELL_run()
{
    SHELL_loadfrontend(1, 1);
    SHELL_runstates(SHELL_ATTRACT);
    shellstep("TRADESCREEN_saveindex");
    TRADESCREEN_saveindex();
    shellstep("SHELL_freefrontend");
    // Must come before AUDIO_shutdown, because it still services the stream and updates the sound.
    // After a quit during a match the front end is already down and this is its second release, so
    // the calls in it have to bear being repeated.
    SHELL_freefrontend();
    shellstep("AUDIO_shutdown");
    AUDIO_shutdown();
    shellstep("MOVIE_free");
    MOVIE_free();
    shellstep("MATCHSETUP_freestrings");
    MATCHSETUP_freestrings();
    shellstep("LANG_free");
    LANG_free();
    shellstep("LEAGUE_free");
    shellhooks.LEAGUE_free();
    shellstep("TRADE_free");
    TRADE_free();
    shellstep("LINK_shutdown");
    LINK_shutdown();
}

// Builds what the screens share: sprites, team database, zones, fonts, cursor and music buffer.
// first adds the legal screen and opening clips; menumode puts the sound into its menu setting and
// is 0 when a demo match follows at once.
void SHELL_loadfrontend(int32_t first, int32_t menumode)
{
    // Plays before the fonts and tables are loaded, so nothing in this block may use them.
    if (first) {
        hiddenwindow();
        clearwindow(getcolour(SHELL_BLACK));
        FEDRAW_loadbackground("LEGAL.FSH");
        FEDRAW_showpicture("0000", 3, 1);
        FEAUDIO_musicon();
        MOVIE_queueclip(1);
        shellplayqueue();
        MOVIE_queueclip(0);
        MOVIE_queueclip(6);
        shellplayqueue();
        FEAUDIO_musicoff();
        FEDRAW_freebackground();
        SHELL_fadepending = 1;
    }
    FE_clearsprites();
    TEAMDB_open();
    hiddenwindow();
    FEDRAW_initinversetable();
    FEUI_initzones();
    FEFONT_init_font_tables();
    FEFONT_setup_ctables();
    SHELL_font_begoth16 = shellfont("begoth16");
    SHELL_font_begoth13 = shellfont("begoth13");
    SHELL_font_begoth11 = shellfont("begoth11");
    SHELL_font_begoth9 = shellfont("begoth9");
    SHELL_font_helv12 = shellfont("helv12");
    SHELL_font_broadb13 = shellfont("broadb13");
    SHELL_mousefile = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
    // The length is kept because SHELL_resetmouse needs it to copy the file again.
    SHELL_mouselength = ART_blocklength(SHELL_mousefile);
    SHELL_localmouse = reservememadr("LocalMouse", SHELL_mouselength, 0);
    std::memcpy(SHELL_localmouse, SHELL_mousefile, size_t(SHELL_mouselength));
    // The cursor first points into the loaded file. SHELL_resetmouse later moves it to the working
    // copy, once a screen has set its palette.
    SHELL_cursorshape = locateshapez(static_cast<SHAPEFILE*>(SHELL_mousefile), "0001");
    AUDIO_allocmusicbuffer();
    if (menumode)
        FEAUDIO_setmenumode();
    // On a return from a match or movie the screen may be in another mode; it is faded out and set
    // to 640 by 480 in 8 bits only where it differs. On the first load SHELL_main has already
    // chosen the mode.
    if (!first) {
        FEDRAW_fadeout();
        hiddenwindow();
        if (screenwidth != 640 || screenheight != 480 || screenbpp != 8)
            SHELL_initgraphics(640, 480, 8);
        clearwindow(getcolour(SHELL_BLACK));
    }
    MATCHSETUP_resetnamepool();
}

// Releases what SHELL_loadfrontend built. The sound is muted and updated first, while the stream
// and its music buffer still exist, and the buffer itself goes last.
void SHELL_freefrontend()
{
    AUDIO_servicestream();
    FEAUDIO_mute(4);
    FEAUDIO_update();
    shellfree(SHELL_font_begoth9);
    shellfree(SHELL_font_begoth11);
    shellfree(SHELL_font_begoth13);
    shellfree(SHELL_font_begoth16);
    shellfree(SHELL_font_broadb13);
    shellfree(SHELL_localmouse);
    shellfree(SHELL_mousefile);
    SHELL_mouselength = 0;
    // The shape lies inside one of the two mouse blocks just freed, so its pointer must go with
    // them.
    SHELL_cursorshape = nullptr;
    shellfree(SHELL_font_helv12);
    FEFONT_purge_ctables();
    FEFONT_purge_font_tables();
    FEUI_freezones();
    TEAMDB_freeindex();
    TEAMDB_close();
    FE_freesprites();
    FE_freescreensave();
    FEDRAW_freeinversetable();
    AUDIO_freemusicbuffer();
}

// Gives the cursor its colours for the current palette, so a screen calls this after setting its
// palette. It does nothing while the front end is down.
void SHELL_resetmouse()
{
    if (!SHELL_mousefile || !SHELL_localmouse)
        return;
    // Copied afresh each time so that the remap starts from the file's own pixels, not from pixels
    // already remapped for the last screen.
    std::memcpy(SHELL_localmouse, SHELL_mousefile, size_t(SHELL_mouselength));
    SHELL_cursorshape = locateshapez(static_cast<SHAPEFILE*>(SHELL_localmouse), "0001");
    if (SHELL_cursorshape)
        PAL_remapshape(SHELL_cursorshape, 1, 0);
}

// Plays the match that has been set up and brings the front end back. The loading screen is drawn
// while the front end's fonts are still there; then they are released, and name bank 0, which puts
// the sound into match mode and starts the crowd, goes before bank 1.
void SHELL_playmatch()
{
    AUDIO_fadeoutmusic(100);
    hiddenwindow();
    clearwindow(0);
    FEAUDIO_mute(4);
    FEAUDIO_update();
    shellhooks.PREMATCH_loadingscreen(0);
    SHELL_freefrontend();
    FEDRAW_setdefaultcolours();
    shellhooks.INTRO_loadnamebank(0);
    shellhooks.INTRO_loadnamebank(1);
    shellhooks.MATCHLOOP_play();
    FEAUDIO_endmatch();
    // After a quit the front end stays down, since the state loop is about to end and SHELL_run
    // only has to clean up.
    if (!SHELL_quitrequest)
        SHELL_loadfrontend(0, 1);
}

// Shows the title with two buttons and waits. It returns 1 to go on with the clips and the demo
// and 0 to go to the main menu. A stretch without input counts as 1.
int32_t SHELL_openingscreen()
{
    hiddenwindow();
    clearwindow(getcolour(SHELL_BLACK));
    FEART_load(27, 20, 0);
    pageflip();
    hiddenwindow();
    const uint8_t* palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    // The table of this palette: the one held may be of the last screen's.
    initinversetable();
    FEFONT_init_ctables();
    FE_freesprites();
    FE_showwindow(FEART_shapes[0]);
    palette = FEDRAW_setshapepalette(FEART_shapes[0]);
    FEDRAW_setshadetables(0x9C00, FEDRAW_POPUPSHADE2, palette);

    // Text item 60 is the title; the picture and the help line take 61 and 62 and are left out
    // when the art or the text is absent.
    FE_addtext(SHELL_OPENINGITEMS, 320, SHELL_OPENINGTITLEY, -1, -1, SHELL_font_begoth16, 0x81, SHELL_GAMENAME, 1);
    if (SHAPE* picture = FEART_shapes[SHELL_OPENINGPICTURE])
        FE_addshape(SHELL_OPENINGITEMS + 1, shapeposx(picture), shapeposy(picture), picture, 1);
    if (const char* line = LANG_text(SHELL_OPENINGTEXT))
        FE_addtext(SHELL_OPENINGITEMS + 2, 320, SHELL_OPENINGLINEY, -1, -1, SHELL_font_begoth11, 0x80, line, 1);

    FE_resethotspots(0x80, 0x81, 6);
    FE_addhotspot(-2, 0, -2, 0, -1, 0, -2, 0, FEART_shapes[1], FEART_shapes[2], FEART_shapes[3], -2, -2, -2, -2, 29, 29,
                  29, LANG_text(296), SHELL_font_begoth9, -5, -1, -1, 0);
    FE_addhotspot(-2, 0, -2, 0, 501, 439, -2, 0, FEART_shapes[1], FEART_shapes[2], FEART_shapes[3], -2, -2, -2, -2, 30,
                  30, -1, LANG_text(746), SHELL_font_begoth9, -5, -1, -1, 0);
    SHELL_resetmouse();
    // The cursor is sprite item 0, placed at the mouse position. SHELL_resetmouse has to run
    // first, because it decides which shape the cursor is.
    FE_addshape(0, mx, my, SHELL_cursorshape, 1);
    FE_sethotspotfocus(0, 0);
    FEDRAW_fadein();

    // Stays -1 while waiting; the buttons' codes 29 and 30 turn it into 1 and 0.
    int32_t result = -1;
    uint32_t start = uint32_t(ticks.load());
    while (result < 0) {
        AUDIO_servicestream();
        FE_movesprites();
        int32_t code = FE_runhotspots();
        if (code == 29)
            result = 1;
        else if (code == 30)
            result = 0;
        // Input restarts the idle time, so the demo does not begin while someone is using the
        // screen.
        if (FE_takeinputflag())
            start = uint32_t(ticks.load());
        // The timer was started at 100 ticks a second. The division drops the remainder, so the
        // test first holds at 1100 ticks, or 11 seconds. Unsigned subtraction keeps the difference
        // right when the tick count wraps.
        if (result < 0 && (uint32_t(ticks.load()) - start) / 100 > 10)
            result = 1;
        FE_drawsprites();
        zoneflip();
        hiddenwindow();
    }
    FEDRAW_fadeout();
    FEART_free(27);
    FE_freesprites();
    return result;
}

void SHELL_queuedemoclips()
{
    // The old count is compared and then raised: calls one to three see 0, 1 and 2 and queue
    // random clips, the fourth sees 3, queues the same clips as the first start and sets the count
    // back.
    if (SHELL_attractcount++ >= 3) {
        MOVIE_queueclip(1);
        MOVIE_queueclip(0);
        MOVIE_queueclip(6);
        SHELL_attractcount = 0;
    } else {
        MOVIE_queuerandom(1);
        MOVIE_queuerandom(2);
    }
}

// Repeats opening screen, movie clips and demo match. It ends when the opening screen returns 0,
// when the demo teams are not in the database, when the movies return 2 or when a quit is
// requested. The match is prepared again in each round because the last one may have changed the
// setup.
void SHELL_attractloop()
{
    for (;;) {
        TEAMDB_open();
        OPTIONS_beginmatch(5);
        shellhooks.SEASON_setmatchstandings(nullptr, -1, -1, 0);
        for (int32_t side = 0; side < 2; side++) {
            // Stakes left from an earlier match must not carry over into the demo.
            MATCHSETUP_setstake0(side, 0);
            MATCHSETUP_setstake1(side, 0);
            MATCHSETUP_setstake2(side, 0);
            MATCHSETUP_setstake3(side, 0);
        }
        // A database without either demo team has no demo: only the
        // opening screen runs.
        int32_t home = TEAMDB_findteam(SHELL_DEMOLEAGUEID, SHELL_DEMOHOME);
        int32_t away = TEAMDB_findteam(SHELL_DEMOLEAGUEID, SHELL_DEMOAWAY);
        bool demo = home >= 0 && away >= 0;
        if (demo) {
            MATCHSETUP_setupteams(SHELL_DEMOLEAGUE, home, SHELL_DEMOLEAGUE, away, 0);
            shellhooks.LEAGUE_markunavailable(nullptr, 0, 1);
        }
        matchsetup.halflength = 2;
        // The opening screen stands first in the condition, so it is shown even when there is no
        // demo; its answer then makes no difference.
        if (shellhooks.SHELL_openingscreen() == 0 || !demo)
            break;
        SHELL_freefrontend();
        FEAUDIO_musicon();
        SHELL_queuedemoclips();
        int32_t played = shellplayqueue();
        FEAUDIO_musicoff();
        // Menu sound is left off because a match normally follows. The call after the loop sets it
        // for the ways out that lead to the menu.
        SHELL_loadfrontend(0, 0);
        if (played == 2)
            break;
        shellhooks.SHELL_playmatch();
        if (SHELL_quitrequest)
            break;
    }
    FEAUDIO_setmenumode();
}

// ---- Hooks ----

namespace {

SHELLHOOKS shelldefaults()
{
    SHELLHOOKS h = SHELL_standinhooks;
    h.MAINMENU_run = MAINMENU_run;
    h.OPTIONS_screen = [] { OPTIONS_screen(); };
    h.PREMATCH_loadingscreen = PREMATCH_loadingscreen;
    h.INTRO_loadnamebank = INTRO_loadnamebank;
    h.MATCHLOOP_play = MATCHLOOP_play;
    h.NET_mainscreen = NET_mainscreen;
    h.MODEM_connectmenu = MODEM_connectmenu;
    h.TEAMSEL_friendly = TEAMSEL_friendly;
    h.CUSTOM_builder = CUSTOM_builder;
    h.TEAMSEL_runpractice = TEAMSEL_runpractice;
    h.TRADESCREEN_run = TRADESCREEN_run;
    h.SHELL_playmatch = SHELL_playmatch;
    h.SHELL_openingscreen = SHELL_openingscreen;
    h.SHELL_attractloop = SHELL_attractloop;
    h.MOVIE_playqueued = MOVIE_playqueued;
    h.SHELL_run = SHELL_run;
    h.trace = nullptr;
    return h;
}

} // namespace

SHELLHOOKS shellhooks = shelldefaults();
KOVA_HOOKTABLE(SHELLHOOKS, shellhooks, MAINMENU_run, OPTIONS_screen, NET_mainscreen, MODEM_connectmenu,
               TEAMSEL_friendly, CUSTOM_builder, TEAMSEL_runpractice, TRADESCREEN_run, SHELL_playmatch,
               SHELL_openingscreen, SHELL_attractloop, PREMATCH_loadingscreen, INTRO_loadnamebank, MATCHLOOP_play,
               MOVIE_playqueued, SHELL_run, SEASON_run, TOURN_run, PLAYOFF_run, LEAGUE_alloc, LEAGUE_free,
               LEAGUE_markunavailable, SEASON_setmatchstandings, SEASON_currentmonth, PLAYOFF_currentround,
               TOURN_loadsavedgame, trace)

void SHELL_resethooks() { shellhooks = shelldefaults(); }

// Saves the trade index for a caller that leaves without passing the end of SHELL_run. It does
// nothing before the sets have been read or after the shell has returned.
void SHELL_signalleave()
{
    if (shellrunning)
        TRADESCREEN_saveindex();
}

// Puts the shell's variables back to their starting values. Pointers are dropped without being
// freed, so the blocks must already be gone when this is called.
void SHELL_reset()
{
    shellrunning = false;
    SHELL_lowmemory = 0;
    SHELL_initgrf = nullptr;
    SHELL_quitrequest = 0;
    SHELL_resumetype = -1;
    SHELL_fadepending = 0;
    SHELL_attractcount = 0;
    SHELL_font_begoth16 = SHELL_font_begoth13 = SHELL_font_begoth11 = nullptr;
    SHELL_font_begoth9 = SHELL_font_helv12 = SHELL_font_broadb13 = nullptr;
    SHELL_mousefile = nullptr;
    SHELL_mouselength = 0;
    SHELL_localmouse = nullptr;
    SHELL_cursorshape = nullptr;
    MAINMENU_notice = 0;
    TRADESCREEN_competition = -1;
}

// Connects the modules through their hook tables. Each module's own installer runs before single
// entries of its table are assigned, so that the assignments here are the ones that last; keep
// that order when adding a hook.
void SHELL_installhooks()
{
    MATCHLOOP_installhooks();
    FE_installhooks();
    PAL_installhooks();
    // A function and not a stored pointer, because the shape changes with each front-end load and
    // each mouse reset.
    fehooks.SHELL_cursorshape = [] { return SHELL_cursorshape; };
    fehooks.SHELL_font = [](const char* name) -> const void* {
        static const struct {
            const char* name;
            const void** font;
        } fonts[] = {{"begoth16", &SHELL_font_begoth16}, {"begoth13", &SHELL_font_begoth13},
                     {"begoth11", &SHELL_font_begoth11}, {"begoth9", &SHELL_font_begoth9},
                     {"helv12", &SHELL_font_helv12},     {"broadb13", &SHELL_font_broadb13}};
        // The table holds the addresses of the font variables, so a lookup gives what is loaded
        // now. An unknown name gives null, and so does a known one while the front end is down.
        for (const auto& f : fonts)
            if (std::strcmp(f.name, name) == 0)
                return *f.font;
        return nullptr;
    };
    fehooks.SHELL_setresumetype = [](int32_t kind) { SHELL_resumetype = kind; };
    AUDIO_installhooks();
    audiohooks.SHELL_setgraphicsmode = SHELL_setgraphicsmode;
    audiohooks.INPUT_anyinput = INPUT_anyinput;
    fehooks.CONTROLS_setup = CONTROLS_setup;
    fehooks.CONTROLS_readmenu = CONTROLS_readmenu;
    // The front end's network chat is the in-match chat's, with the front
    // end's own keyboard switches.
    fehooks.PAUSE_resetchat = PAUSE_resetchat;
    fehooks.PAUSE_receivechat = PAUSE_receivechat;
    fehooks.PAUSE_typechat = PAUSE_typechat;
    fehooks.PAUSE_chatlastkey = PAUSE_chatlastkey;
    fehooks.PAUSE_chatline = PAUSE_chatline;
    fehooks.PAUSE_chatinputline = PAUSE_chatinputline;
    chathooks.FE_removekeyboard = FE_removekeyboard;
    chathooks.FE_installkeyboard = FE_installkeyboard;
    // The practice records' name entry switches the keyboard as the chat does.
    besthooks.FE_removekeyboard = FE_removekeyboard;
    besthooks.FE_installkeyboard = FE_installkeyboard;
    besthooks.FE_flushkeys = FE_flushkeys;
    optionshooks.CONTROLS_setfourbutton = CONTROLS_setfourbutton;
    // Passes the address, so the option screen and the state loop share one flag.
    optscreenhooks.SHELL_quitrequest = &SHELL_quitrequest;
    INTRO_installhooks();
    // The intro asks the competitions through the shell's table, which the
    // program fills.
    prematchhooks.SEASON_currentmonth = [] { return shellhooks.SEASON_currentmonth(); };
    // Looks the entry up at call time, so a competition hook filled in after this function ran is
    // still the one used.
    prematchhooks.PLAYOFF_currentround = [] { return shellhooks.PLAYOFF_currentround(); };
    prematchhooks.TEAMSEL_leaguebadge = TEAMSEL_leaguebadge;
    MATCHLOOP_calls.INTRO_getcontext = INTRO_getcontext;
    MATCHLOOP_calls.INTRO_floodlights = INTRO_floodlights;
    MATCHLOOP_calls.SHELL_setnotice = [](int32_t notice) { MAINMENU_notice = notice; };
    pausehooks.INTRO_getcontext = INTRO_getcontext;
    pausehooks.INTRO_timeofday = [] {
        // The caller wants the time class alone, but INTRO_timeofday writes a month too, so both
        // get a place and the month is dropped.
        int32_t timeclass = 0, month = 0;
        INTRO_timeofday(&timeclass, &month);
        return timeclass;
    };
    // Sets the flag and returns; the leaving itself happens when control is back in the state
    // loop.
    pausehooks.SHELL_quitrequest = [] { SHELL_quitrequest = 1; };
}

} // namespace kova
