/*
 * Owns the pause menu's shared state and the table of hooks through which it calls out to the rest
 * of the game. The default hooks only count their calls in pausestandins and give fixed answers,
 * so a caller can see what was asked for. PAUSE_resethooks restores those defaults, PAUSE_clear
 * restores the menu state, and neither touches what the other resets. PAUSE_installhooks works the
 * other way round and lets the view and the audio ask whether the pause menu is open.
 */
#include "match/session/pause.h"

#include <cstdio>
#include <cstring>

#include "game/audio/audio.h"
#include "game/audio/music.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/trig.h"
#include "lib/gfx/zone.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "match/engine/comm.h"
#include "match/engine/drill.h"
#include "match/engine/match.h"
#include "match/engine/stats.h"
#include "match/view/art.h"
#include "match/view/camera.h"
#include "match/view/pal.h"
#include "match/view/preview.h"
#include "services/fepal.h"
#include "services/lang.h"
#include "services/matchsetup.h"

namespace kova {

PAUSESTATE pausestate;
PAUSEART pauseart;
PAUSESTANDINS pausestandins;

namespace {

PAUSESTANDINS& calls() { return pausestandins; }

void standinquit() { calls().quit++; }
void standinrestart() { calls().restart++; }
void standinopenmenu() { calls().openmenu++; }
// The answer is -1, which PAUSE_loadbesttimes also returns when no usable file was found.
int32_t standinload()
{
    calls().loadbesttimes++;
    return -1;
}
int32_t standinsave()
{
    calls().savebesttimes++;
    return -1;
}
// The answer is -1, which PAUSE_insertbesttime also returns when the result earns no row.
int32_t standininsert()
{
    calls().insertbesttime++;
    return -1;
}
int32_t standintimeofday()
{
    calls().timeofday++;
    return 0;
}
int32_t standincontext()
{
    calls().getcontext++;
    return 0;
}
void standinquitrequest() { calls().quitrequest++; }
void standinhudreset() { calls().hudreset++; }
// Keeps the kind of the latest call as well as the count; an earlier kind is overwritten.
void standinhudpost(int32_t kind)
{
    calls().hudpost++;
    calls().lasthudpost = kind;
}
void standinresetcontrollers() { calls().resetcontrollers++; }
void standingive(int32_t) { calls().givemenucontrol++; }
void standinrelease() { calls().releasemenucontrol++; }
void standinsetkeys(int32_t n)
{
    calls().setmenukeys++;
    calls().lastmenukeys = n;
}
// Sets the device to -1 along with the answer 0, so the caller's variable never stays unset.
int32_t standintestkey(int32_t, int32_t* device)
{
    *device = -1;
    return 0;
}

// The entries are matched to the fields of PAUSEHOOKS by position, so a field added or moved there
// needs the same change here.
constexpr PAUSEHOOKS pausedefaulthooks = {
    standinquit,      standinrestart,  standinopenmenu,    standinload,           standinsave,
    standininsert,    standintimeofday, standincontext,    standinquitrequest,    standinhudreset,
    standinhudpost,   standinresetcontrollers, standingive, standinrelease,       standinsetkeys,
    standintestkey,
};

// The main list table as a fresh program has it.
constexpr std::array<PAUSEITEM, PAUSE_ITEMS> pauseinitialitems = {{
    {853, 0x47}, {351, 0x08}, {357, 0x20}, {854, 0x10}, {171, 0x52},  {514, 0x5A}, {1048, 0x07},
    {1000, 0x01}, {1011, 0x06}, {202, 0},  {717, 0x47}, {717, 0x10},  {241, 0x47}, {652, 0},
    {444, 0x4E}, {154, 0x30}, {901, 0x0E}, {793, 0x30}, {402, 0x0E}, {845, 0x30}, {846, 0x30},
    {844, 0x4E}, {812, 0x47}, {816, 0x30}, {810, 0},
}};

} // namespace

PAUSEHOOKS pausehooks = pausedefaulthooks;
// A working copy that may be altered while the program runs; PAUSE_clear copies the constant table
// back over it.
std::array<PAUSEITEM, PAUSE_ITEMS> pauseitems = pauseinitialitems;
MENUREC pausepointer;
MENUANIM pausebaranim;
MENUREC pausetitle;

// The call counts go back to zero together with the hooks, so counting starts afresh.
void PAUSE_resethooks()
{
    pausehooks = pausedefaulthooks;
    pausestandins = PAUSESTANDINS{};
}

void PAUSE_installhooks()
{
    VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    audiohooks.PAUSE_isopen = PAUSE_isopen;
    audiohooks.PAUSE_isstartmenu = PAUSE_isstartmenu;
}

// Each record is emptied first and the fields whose idle value is not zero are set afterwards; in
// the other order the emptying would wipe them. The hooks and their call counts are left alone.
void PAUSE_clear()
{
    pausestate = PAUSESTATE{};
    pausestate.current = &pausescreens[0];
    pausestate.previous = -1;
    pausestate.owner = -1;
    pausestate.insertresult = -1;
    pausestate.closetime = -1;
    pauseart = PAUSEART{};
    pauseitems = pauseinitialitems;
    pausepointer = MENUREC{};
    pausebaranim = MENUANIM{};
    pausetitle = MENUREC{};
}

void PAUSE_init() {}
void PAUSE_remapart() {}
void PAUSE_shutdown() {}
void PAUSE_reset() {}
void PAUSE_tick() {}
void PAUSE_draw() {}
int32_t PAUSE_openmain(int32_t) { return 0; }
int32_t PAUSE_hotkey(int32_t, int32_t) { return 0; }
void PAUSE_openend(int32_t) {}
void PAUSE_opencontrollers(int32_t) {}
void PAUSE_openpractice(int32_t) {}
void PAUSE_usealtkeys() {}
int32_t PAUSE_checkowner() { return 0; }
// Screen 0 stands for a closed menu, so any other screen number gives 1.
int32_t PAUSE_isopen() { return pausestate.screen != 0 ? 1 : 0; }
int32_t PAUSE_isstartmenu() { return pausestate.startmenu; }
void PAUSE_setscreen(int32_t) {}
void PAUSE_addtitle(const char*) {}
void PAUSE_retitle(const char*) {}
void PAUSE_countsides(int32_t* left, int32_t* right)
{
    *left = 1;
    *right = 1;
}
void PAUSE_patchmasks() {}
int32_t PAUSE_situation(int32_t) { return PAUSE_BEFOREPLAY; }
int32_t PAUSE_ownerismaster() { return 1; }
void PAUSE_clearresults() {}
void PAUSE_grabscreen() {}
void PAUSE_openrecordentry() {}
void PAUSE_opennameentry() {}

} // namespace kova
