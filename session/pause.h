// The in-match menus: the table of 27 screens, which one is open and which
// machine owns it, how menus open (the open-menu key, hot keys, the start of
// a match, the end of play), the menu art, and the tick and frame calls of
// the session loop while the match is paused in a menu. Every machine of a
// linked game runs the same screens from the same exchanged input.
#pragma once
#include <array>
#include <cstdint>

#include "lib/gfx/shape.h"
#include "session/menu.h"
#include "view/view.h"

namespace kova {

// The in-match screens, by their place in the screen table (pausetable.cpp).
enum PAUSESCREEN : int32_t {
    PAUSESCREEN_UNSET = -1, // the previous screen before the first switch
    PAUSESCREEN_NONE = 0, // no menu: the match plays
    PAUSESCREEN_MAINLIST = 1,
    PAUSESCREEN_LEAVEMATCH = 2, // leave the match (confirm)
    PAUSESCREEN_LEAVEGAME = 3, // leave the game (confirm)
    PAUSESCREEN_MATCHSETTINGS = 4, // settings, first set
    PAUSESCREEN_SETTINGS = 5, // settings, second set
    PAUSESCREEN_PRACTICESETTINGS = 6, // settings, third set
    PAUSESCREEN_SETPIECE = 7, // practice set-up, step 1
    PAUSESCREEN_DRILL = 8, // practice set-up, step 2
    PAUSESCREEN_VARIANT = 9, // practice set-up, step 3
    PAUSESCREEN_CONTROLLERS = 10, // controller assignment
    PAUSESCREEN_REPLAY = 11, // replay and free camera
    PAUSESCREEN_CHART = 12, // statistics chart
    PAUSESCREEN_GOALS = 13, // team sheet, first
    PAUSESCREEN_PRACTICELOG = 14, // practice statistics
    PAUSESCREEN_BOOKINGS = 15, // team sheet, second
    PAUSESCREEN_MACHINES = 16, // network statistics
    PAUSESCREEN_CHAT = 17,
    PAUSESCREEN_TACTICS = 18,
    PAUSESCREEN_LINEUP = 19, // line-up and substitutions
    PAUSESCREEN_CAMERA = 20,
    PAUSESCREEN_CHANGEDRILL = 21,
    PAUSESCREEN_RESTARTDRILL = 22,
    PAUSESCREEN_RESTARTPRACTICE = 23,
    PAUSESCREEN_BRIEFING = 24, // practice briefing and result
    PAUSESCREEN_RECORDS = 25, // practice records
    PAUSESCREEN_NAMEENTRY = 26, // record name entry
    PAUSESCREEN_ENDCHOICE = 27, // end-of-match choice
};
constexpr int32_t PAUSE_SCREENS = 28; // entry 0: no menu
constexpr int32_t PAUSE_ITEMS = 25; // rows of the main list table
constexpr int32_t PAUSE_TITLESIZE = 80;
constexpr int32_t PAUSE_TITLEX = 94; // the title text from the banner's left
// A screen's tick ignores input until the menu tick counter reaches this.
constexpr int32_t PAUSE_SETTLETICKS = 10;
// Engine ticks after a close during which the menu will not open again.
constexpr int32_t PAUSE_REOPENGUARD = 20;

// Situation classes (one bit each), as the main list's masks test them.
constexpr int32_t PAUSE_BEFOREPLAY = 1, PAUSE_INPLAY = 2, PAUSE_HALFTIME = 4, PAUSE_FINISHED = 8,
                  PAUSE_PRACTICE = 16, PAUSE_PRACTICEOVER = 32, PAUSE_SHOOTOUT = 64;

// A screen: init builds it through the kit, tick reads input and acts, draw
// paints. Any of them may be empty.
struct MENUSCREEN {
    void (*init)();
    void (*tick)();
    void (*draw)();
};

// A row of the main list: its text id and the situations it shows in.
struct PAUSEITEM {
    int32_t text;
    int32_t mask;
};

struct PAUSESTATE {
    int32_t artloaded;
    PAUSESCREEN screen, previous; // current and previous screens
    const MENUSCREEN* current;
    int32_t owner; // the machine that opened the menu
    int32_t altkeys; // key set 2: demo matches
    int32_t forcefinished; // the next main list uses the finished situation
    int32_t startmenu; // opened by the start of the match
    int32_t startphase; // the start of the match is being set up
    int32_t hotkey; // opened by a hot key: the next switch closes
    int32_t leftcount, rightcount; // this machine's controllers on each side
    int32_t menuticks; // reset by every switch, counted after every tick
    int32_t closetime; // engine clock at the last close
    // The per-match words, cleared together: substitutions made by each
    // side, goalkeeper changes by each side; the records insert result.
    std::array<int32_t, 2> substitutions;
    std::array<int32_t, 2> keeperchanges;
    int32_t insertresult; // -1 none
    int32_t replaycamerarow; // the replay screen's camera row
    // The practice choices of the set-up screens: the set-piece practice
    // flag, the drill and its variant (read by the main list and the drill
    // restart).
    int32_t practicesetpiece, practicedrill, practicevariant;
    int32_t darkening; // 16.16
    std::array<uint8_t, 256> shadowtable;
    char title[PAUSE_TITLESIZE];
    int32_t ballframe, balltick; // the spinning-ball indicator
    CAMERAREC camera; // as it was at the last draw
};

// The menu art, loaded once a match and remapped into the match palette.
struct PAUSEART {
    const void* listfont; // art row 2
    const void* secondfont; // art row 3
    const void* titlefont; // art row 5
    std::array<SHAPE*, 2> banners; // row 10: title banner, second banner
    // Row 8: up arrow, down arrow, pressed up, pressed down, pointer.
    std::array<SHAPE*, 5> arrows;
    std::array<SHAPE*, 9> icons; // row 11: controller icons (8 = empty)
    SHAPE* indicatorshadow; // row 17
    std::array<SHAPE*, 4> balls; // row 1: the spinning ball
    std::array<SHAPE*, 25> replay; // row 13, A001 ... I003
    std::array<SHAPE*, 23> tactics; // row 14, A001 ... G004
    std::array<SHAPE*, 12> lineup; // row 15, A001 ... D003
    std::array<SHAPE*, 9> records; // row 15, E001 ... A003
    // The controller icons through four colour variants (device rows 0-3).
    std::array<std::array<uint8_t, 256>, 4> iconvariants;
};

// Calls into the session loop, the front end and the records file, filled
// at start-up by their owners. The defaults are stand-ins that count their
// calls in pausestandins and otherwise do nothing (load and save report
// failure; the time of day is daytime, the context 0; no record enters the
// table). The panel's and the controllers' calls default to the real ones,
// counted on the way.
struct PAUSEHOOKS {
    void (*MATCHLOOP_quit)();
    void (*MATCHLOOP_restart)();
    void (*MATCHLOOP_openmenu)();
    int32_t (*PAUSE_loadbesttimes)();
    int32_t (*PAUSE_savebesttimes)();
    int32_t (*PAUSE_insertbesttime)();
    int32_t (*INTRO_timeofday)();
    int32_t (*INTRO_getcontext)();
    void (*SHELL_quitrequest)();
    void (*HUD_reset)();
    void (*HUD_post)(int32_t kind);
    void (*PAUSE_resetcontrollers)();
    // The menu handover of the controllers.
    void (*INPUT_givemenucontrol)(int32_t machine);
    void (*INPUT_releasemenucontrol)();
    void (*INPUT_setmenukeys)(int32_t n);
    int32_t (*INPUT_testmenukey)(int32_t command, int32_t* device);
};

struct PAUSESTANDINS {
    int32_t quit, restart, openmenu;
    int32_t loadbesttimes, savebesttimes, insertbesttime;
    int32_t timeofday, getcontext, quitrequest;
    int32_t hudreset, hudpost, lasthudpost;
    int32_t resetcontrollers;
    int32_t givemenucontrol, releasemenucontrol, setmenukeys, lastmenukeys;
};

extern PAUSESTATE pausestate;
extern PAUSEART pauseart;
extern PAUSEHOOKS pausehooks;
extern PAUSESTANDINS pausestandins;
// The screens (one line a screen in pausetable.cpp).
extern const std::array<MENUSCREEN, PAUSE_SCREENS> pausescreens;
// The main list table; three masks are patched before each use.
extern std::array<PAUSEITEM, PAUSE_ITEMS> pauseitems;
// The pointer template (its shape is set when a menu opens), the cursor
// bar's spinning-ball animation and the title template.
extern MENUREC pausepointer;
extern MENUANIM pausebaranim;
// The pieces every scrolling list of the menus is built with: an arrow
// button (the arrow art doubled) and the spinning ball that shows the place.
MENUREC PAUSE_listarrow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dy, SHAPE* shape, SHAPE* pressed);
MENUREC PAUSE_listbar(int32_t x);
extern MENUREC pausetitle;

// Every hook back at its default, the stand-in counts cleared.
void PAUSE_resethooks();
// Fill the view's and the audio layer's hooks with the manager's queries
// and its frame drawing.
void PAUSE_installhooks();
// The manager's state of a fresh program (art unloaded, no screen).
void PAUSE_clear();

// Called by the session loop and the frame drawing.
void PAUSE_init();
void PAUSE_remapart();
void PAUSE_shutdown();
void PAUSE_reset();
void PAUSE_tick();
// Called at the start of every menu tick when set: a watcher of the menus
// (the screen crawler) looks and acts there.
extern void (*PAUSE_tickhook)();
void PAUSE_draw();
int32_t PAUSE_openmain(int32_t machine);
int32_t PAUSE_hotkey(int32_t kind, int32_t machine);
void PAUSE_openend(int32_t machine);
void PAUSE_opencontrollers(int32_t machine);
void PAUSE_openpractice(int32_t machine);
void PAUSE_usealtkeys();
int32_t PAUSE_checkowner();
int32_t PAUSE_isopen();
int32_t PAUSE_isstartmenu();

// Used by the screens.
void PAUSE_setscreen(PAUSESCREEN n);
void PAUSE_addtitle(const char* text);
void PAUSE_retitle(const char* text);
// The title buffer from an upper-cased title and the owner's name (null for
// none): "%s (%s)", the name cut short ("..") to keep it on the banner.
void PAUSE_titlefrom(const char* text, const char* name);
void PAUSE_countsides(int32_t* left, int32_t* right);
// The three masks patched for the kind of game; the situation class now
// (forlist: the main list's reading, which takes and clears the
// force-finished flag).
void PAUSE_patchmasks();
int32_t PAUSE_situation(int32_t forlist);
// 1 when the owner of the menu is the link's master machine.
int32_t PAUSE_ownerismaster();
// The four per-match words, the insert result, the alternative-keys and
// start-phase flags cleared (after leaving or restarting).
void PAUSE_clearresults();

// Not called by any screen.
void PAUSE_grabscreen();
void PAUSE_openrecordentry();
void PAUSE_opennameentry();

} // namespace kova
