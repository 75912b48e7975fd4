/*
 * Runs the pause menu over a match: which screen is open, which machine owns it, which list rows
 * apply, and how it opens and closes. The opening functions set the owner and then call
 * PAUSE_setscreen, which takes or returns menu control and the window and starts the new screen
 * from the pausescreens table. PAUSE_tick and PAUSE_draw then call the current screen's own
 * functions. All of them share pausestate and the art in pauseart, and reach other subsystems
 * largely through pausehooks. PAUSE_init has to come before PAUSE_remapart, which needs its art
 * and darkening factor.
 */
#include "session/pause.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio/audio.h"
#include "audio/music.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/trig.h"
#include "lib/gfx/zone.h"
#include "lib/sys/hooktable.h"
#include "lib/sys/timer.h"
#include "link/link.h"
#include "engine/comm.h"
#include "engine/drill.h"
#include "engine/match.h"
#include "engine/stats.h"
#include "session/controls.h"
#include "session/hud.h"
#include "session/matchloop.h"
#include "session/pausebest.h"
#include "session/pausechat.h"
#include "session/pausectl.h"
#include "view/art.h"
#include "view/camera.h"
#include "view/pal.h"
#include "view/preview.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/options.h"

namespace kova {

PAUSESTATE pausestate;
PAUSEART pauseart;
PAUSESTANDINS pausestandins;

namespace {

PAUSESTANDINS& calls() { return pausestandins; }

void standinquit() { calls().quit++; }
void standinrestart() { calls().restart++; }
void standinopenmenu() { calls().openmenu++; }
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
// With this default PAUSE_openrecordentry gets a negative row and goes to the main list instead of
// name entry.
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
// The calls into the panel and the controllers go straight through; they
// are counted too, so tests can see the order of things.
void standinhudreset()
{
    calls().hudreset++;
    HUD_reset();
}
void standinhudpost(int32_t kind)
{
    calls().hudpost++;
    calls().lasthudpost = kind;
    HUD_post(kind);
}
void standinresetcontrollers()
{
    calls().resetcontrollers++;
    PAUSE_resetcontrollers();
}
void standingive(int32_t machine)
{
    calls().givemenucontrol++;
    INPUT_givemenucontrol(machine);
}
void standinrelease()
{
    calls().releasemenucontrol++;
    INPUT_releasemenucontrol();
}
void standinsetkeys(int32_t n)
{
    calls().setmenukeys++;
    calls().lastmenukeys = n;
    INPUT_setmenukeys(n);
}

// Filled by position, so the order must match the fields of PAUSEHOOKS. The last entry goes
// straight to the input code and is not counted.
constexpr PAUSEHOOKS pausedefaulthooks = {
    standinquit,      standinrestart,  standinopenmenu,    standinload,           standinsave,
    standininsert,    standintimeofday, standincontext,    standinquitrequest,    standinhudreset,
    standinhudpost,   standinresetcontrollers, standingive, standinrelease,       standinsetkeys,
    INPUT_testmenukey,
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
KOVA_HOOKTABLE(PAUSEHOOKS, pausehooks, MATCHLOOP_quit, MATCHLOOP_restart, MATCHLOOP_openmenu, PAUSE_loadbesttimes,
    PAUSE_savebesttimes, PAUSE_insertbesttime, INTRO_timeofday, INTRO_getcontext, SHELL_quitrequest, HUD_reset,
    HUD_post, PAUSE_resetcontrollers, INPUT_givemenucontrol, INPUT_releasemenucontrol, INPUT_setmenukeys,
    INPUT_testmenukey)
std::array<PAUSEITEM, PAUSE_ITEMS> pauseitems = pauseinitialitems;
MENUREC pausepointer;
MENUANIM pausebaranim;
MENUREC pausetitle;

// Also zeroes the call counters, so a test that replaces hooks starts from a known state.
void PAUSE_resethooks()
{
    pausehooks = pausedefaulthooks;
    pausestandins = PAUSESTANDINS{};
}

// The view and the audio reach the menu through these pointers; until this has run they cannot
// tell that it is open, nor can the view draw it.
void PAUSE_installhooks()
{
    VIEW_hooks.PAUSE_isopen = PAUSE_isopen;
    VIEW_hooks.PAUSE_draw = PAUSE_draw;
    audiohooks.PAUSE_isopen = PAUSE_isopen;
    audiohooks.PAUSE_isstartmenu = PAUSE_isstartmenu;
}

void PAUSE_clear()
{
    pausestate = PAUSESTATE{};
    pausestate.current = &pausescreens[0];
    pausestate.previous = PAUSESCREEN_UNSET;
    pausestate.owner = -1;
    pausestate.insertresult = -1;
    // -1 means the menu has not closed yet. A 0 would read as a close at tick 0 and make guarded()
    // refuse an early opening.
    pausestate.closetime = -1;
    pauseart = PAUSEART{};
    // Undoes what PAUSE_patchmasks has written into the rows' masks.
    pauseitems = pauseinitialitems;
    pausepointer = MENUREC{};
    pausebaranim = MENUANIM{};
    pausetitle = MENUREC{};
}

namespace {

PAUSESTATE& ps() { return pausestate; }
int32_t clockticks() { return int32_t(matchclock.ticks); }
int32_t libnow() { return int32_t(MATCHLOOP_now()); }
bool practice() { return matchsetup.gametype == 4; }
int32_t machines() { return LINK_getmachinecount(); }

// The menu stays shut for a while after it closed, so one key press cannot
// close and reopen it. A clock that started again (a new play of the
// match) is past the guard.
bool guarded()
{
    if (ps().closetime < 0)
        return false;
    // If the menu closed at tick 500 and the new play's clock stands at 20, this is -480. The test
    // for a negative value lets the menu open then, where a plain comparison would keep it shut.
    const int32_t since = clockticks() - ps().closetime;
    return since >= 0 && since < PAUSE_REOPENGUARD;
}

// The darkening factor by venue and weather.
int32_t darkeningfactor()
{
    if (pitch.venue == VENUE_INDOOR)
        return 0x7333;
    switch (matchsetup.weather) {
    case 0: return 0x8CCC;
    case 1: return 0x6666;
    default: return 0x7333;
    }
}

// The shades of the first turf colour down to its darkened form, so that
// the menu's darkened pitch has colours of its own in the match palette.
void addshades()
{
    if (pitch.venue == VENUE_INDOOR)
        return;
    SHAPE* turf = nullptr;
    ART_getshapes(0, &turf, 1);
    SHAPE* clut = turf ? getshapeclut(turf) : nullptr;
    if (!clut || shapewidth(clut) < 1)
        return;
    // VGA colour tables hold six bits per component, up to 63, so they are scaled by four to the 0
    // to 255 range of the others.
    const int32_t scale = shapetypebyte(clut) == CLUT_VGA ? 4 : 1;
    const uint8_t* c = shapepixels(clut);
    int32_t from[3], to[3];
    for (int i = 0; i < 3; i++) {
        from[i] = c[i] * scale;
        // The added 0x8000 rounds to nearest: 200 at 0x7333 comes to just under 90 and would be
        // cut to 89 without it.
        to[i] = int32_t((int64_t(from[i]) * ps().darkening + 0x8000) >> 16);
    }
    // Six even steps, with the fraction at 0x8000 for k = 3 and exactly 0x10000 for k = 6, so the
    // last shade is the fully darkened colour. The undarkened colour, k = 0, is not added.
    for (int32_t k = 1; k <= 6; k++) {
        uint8_t rgb[3];
        for (int i = 0; i < 3; i++)
            rgb[i] = uint8_t(fixlerp(from[i], to[i], k * 0x10000 / 6));
        HIST_addcolour(rgb, CLUT_RGB, 36);
    }
}

// The names are run together, four characters each, and dest needs a slot for every one of them.
void locate(int row, const char* names, SHAPE** dest)
{
    locateshapes(reinterpret_cast<SHAPEFILE*>(ART_get(row)), names, dest);
}

void loadart()
{
    PAUSEART& a = pauseart;
    a.listfont = ART_get(2);
    a.secondfont = ART_get(3);
    a.titlefont = ART_get(5);
    ART_getshapes(10, a.banners.data(), 2);
    ART_getshapes(8, a.arrows.data(), 5);
    ART_getshapes(11, a.icons.data(), 9);
    ART_getshapes(17, &a.indicatorshadow, 1);
    locate(1, "bal4bal5bal6bal7", a.balls.data());
    locate(13, "A001A002A003B001B002B003C001C002C003D001D002D003E001E002E003F001F002F003G001H001H002H003I001I002I003",
           a.replay.data());
    locate(14, "A001A002A003B001B002B003C001C002C003D001D002D003E001E002E003F001F002F003G001G002G003F004G004",
           a.tactics.data());
    locate(15, "A001A002A003B001B002B003C001C002C003D001D002D003", a.lineup.data());
    // The last three names here are also the first three of the lineup, from the same bank, so
    // both arrays point at the same shapes. PAUSE_remapart depends on this.
    locate(15, "E001E002E003F001F002F003A001A002A003", a.records.data());
    // Starts the animation's clock at the present time, so the first frame gets its full period
    // however late the art is loaded.
    pausebaranim = MENUANIM{0, libnow(), 25, a.balls.data(), 4};
    pausepointer = MENUREC{};
    pausepointer.x = 320;
    pausepointer.y = 135;
    pausepointer.w = 20;
    pausepointer.h = 20;
    pausepointer.drawtype = MENU_TRANSPARENT;
    pausepointer.scale = 0x10000;
    menustate.pointer.x = pausepointer.x;
    menustate.pointer.y = pausepointer.y;
}

// Art that was not found is a null pointer and is passed over.
void remap(SHAPE* shape, int32_t keep254)
{
    if (shape)
        PAL_remapshape(shape, 1, keep254);
}

// The controller icons through four colour variants: each variant puts
// three entries of the match art's ramps over the sheet's first three.
void buildiconvariants()
{
    SHAPE* sheet = pauseart.icons[0];
    SHAPE* clut = sheet ? getshapeclut(sheet) : nullptr;
    static constexpr int32_t starts[4] = {80, 64, 32, 48};
    for (size_t v = 0; v < 4; v++) {
        auto& table = pauseart.iconvariants[v];
        // Starts as the identity, so a sheet with no usable colour table leaves a variant that
        // changes nothing.
        for (int i = 0; i < 256; i++)
            table[size_t(i)] = uint8_t(i);
        if (!clut || shapewidth(clut) < 3)
            continue;
        uint8_t* entries = shapepixels(clut);
        const int32_t first = starts[v];
        // An entry is three bytes, so nine bytes are three entries, and a start of 80 reads from
        // byte 240. The sheet's own table is overwritten on each pass. The source ranges begin at
        // entry 32 or later, so the copies onto entries 0 to 2 do not disturb them.
        if (first + 3 <= shapewidth(clut))
            std::memmove(entries, entries + 3 * first, 9);
        PAL_buildlookup(table.data(), sheet);
    }
}

// The owner's player name from the link's machine records.
struct PAUSENAME {
    int32_t id;
    char name[53];
};
// LINK_eachconnected calls this for each machine. The copy takes the field's full width, so the
// terminator is written separately in case the name fills it.
void pausefindname(MACHINE* m, void* data)
{
    auto* n = static_cast<PAUSENAME*>(data);
    if (m->id == n->id) {
        std::memcpy(n->name, m->player.name, sizeof m->player.name);
        n->name[sizeof m->player.name] = 0;
    }
}

// A phase of play by the engine's phase and score.
int32_t phaseclass()
{
    switch (matchstate.phase) {
    case 12: return PAUSE_BEFOREPLAY;
    case 0:
    case 7:
        return matchstats.score[0] == 0 && matchstats.score[1] == 0 && matchclock.periodindex == 0 ? PAUSE_BEFOREPLAY
                                                                                                   : PAUSE_INPLAY;
    case 14: return PAUSE_HALFTIME;
    case 15:
    case 16:
    case 17: return PAUSE_FINISHED;
    default: return PAUSE_INPLAY;
    }
}

// "%s (%s)" or "%s" into the title buffer, cut to fit: the name comes from
// a peer.
void pausetitlefrom(const char* text, const char* name)
{
    char* out = ps().title;
    size_t n = 0;
    auto append = [&](const char* s) {
        // The + 1 keeps a byte free for the terminator. A null string adds nothing.
        for (; s && *s && n + 1 < PAUSE_TITLESIZE; s++)
            out[n++] = *s;
    };
    append(text);
    if (name) {
        append(" (");
        append(name);
        append(")");
    }
    out[n] = 0;
    // The owner's name is cut short ("..") so the title stays on its banner.
    if (!name || !pauseart.titlefont || !pauseart.banners[0])
        return;
    const int32_t room = shapewidth(pauseart.banners[0]) - PAUSE_TITLEX - 8;
    // Measured in the title font; the font current before is made current
    // again through the text state, so its cache stays true.
    const void* before = currentfont.fontfile;
    FEFONT_set_font(pauseart.titlefont);
    const size_t size = size_t(PAUSE_TITLESIZE), base = std::strlen(text) + 2;
    // Drops one more character of the name each turn until the title fits: "PLAYER" becomes
    // "PLAYE..)", then "PLAY..)". The 4 is room for the two dots, the bracket and the terminator.
    // The name is the part that shrinks; the screen's text stays whole.
    for (size_t keep = std::strlen(name); keep > 0 && base + 4 < size && textpixels(out) > room; keep--)
        std::snprintf(out + base, size - base, "%.*s..)", int(std::min(keep - 1, size - base - 4)), name);
    // Too wide even with no letters of the name left: the title is cut back to the bare text. The
    // minimum keeps the index inside the buffer when the text alone is longer than that.
    if (textpixels(out) > room)
        out[std::min(std::strlen(text), size - 1)] = 0;
    if (before)
        FEFONT_set_font(before);
}

// The whole screen dirty (a host that keeps no zones redraws all anyway).
void pausewholescreen()
{
    const ZONE* zones = nullptr;
    zonecount(0, &zones);
    if (zones)
        zonerect(0, 0, VIEW_viewport.screenwidth, VIEW_viewport.screenheight);
}

// A row shows when its mask shares a bit with the situation. Rows 9, 13 and 24 start with no bits
// and match nothing until PAUSE_patchmasks has run.
bool has(int32_t row, int32_t situation) { return (pauseitems[size_t(row)].mask & situation) != 0; }

} // namespace

// Runs for every play. The art and the carried-over results are set up once, until PAUSE_shutdown
// clears artloaded; everything after that block is set afresh each time.
void PAUSE_init()
{
    PAUSESTATE& p = ps();
    if (!p.artloaded) {
        loadart();
        p.artloaded = 1;
        p.previous = PAUSESCREEN_UNSET;
        p.leftcount = p.rightcount = 0;
        p.substitutions.fill(0);
        p.keeperchanges.fill(0);
        p.altkeys = 0;
        p.insertresult = -1;
    }
    // A new play starts with no menu: closed quietly, the match has not
    // begun to run yet.
    p.screen = PAUSESCREEN_NONE;
    p.current = &pausescreens[0];
    p.startphase = p.forcefinished = p.startmenu = p.hotkey = 0;
    p.replaycamerarow = 0;
    pausehooks.INPUT_setmenukeys(3);
    pausehooks.PAUSE_loadbesttimes();
    for (CONTROLSLOT& s : controlslots)
        s = CONTROLSLOT{-1, 0, 2, OPTIONS_get(15), 0, 0, 0, -1};
    // Has to come before addshades, which mixes its shades towards this factor. PAUSE_remapart
    // uses the same value for the shadow table.
    p.darkening = darkeningfactor();
    addshades();
}

// Moves the menu's art into the match palette. It needs the shapes and the darkening factor that
// PAUSE_init sets up.
void PAUSE_remapart()
{
    PAUSEART& a = pauseart;
    FEDRAW_initframecolours();
    for (SHAPE* s : a.arrows)
        remap(s, 0);
    for (SHAPE* s : a.replay)
        remap(s, 0);
    for (SHAPE* s : a.tactics)
        remap(s, 0);
    for (SHAPE* s : a.lineup)
        remap(s, 0);
    // Just the first six: the other three are lineup shapes that the loop above has already done,
    // and a second pass would map colours that are already mapped.
    for (size_t i = 0; i < 6; i++)
        remap(a.records[i], 0);
    buildiconvariants();
    remap(a.icons[8], 1);
    // The bank the banners come from. Every shape in it is remapped, not just the two that loadart
    // keeps pointers to.
    if (const uint8_t* art = ART_get(10)) {
        auto* bank = reinterpret_cast<SHAPEFILE*>(const_cast<uint8_t*>(art));
        for (int32_t n = 0; n < shapecount(bank); n++)
            remap(shapepointer(bank, n), 1);
    }
    PAL_buildshadow(ps().darkening, ps().shadowtable.data());
}

// The flag makes a second call do nothing, so the times are saved once for each load. Clearing it
// also makes the next PAUSE_init load the art again.
void PAUSE_shutdown()
{
    if (!ps().artloaded)
        return;
    ps().artloaded = 0;
    pausehooks.PAUSE_savebesttimes();
}

void PAUSE_clearresults()
{
    PAUSESTATE& p = ps();
    p.substitutions.fill(0);
    p.keeperchanges.fill(0);
    p.insertresult = -1;
    p.altkeys = 0;
    p.startphase = 0;
}

// With no screen open the second call returns at once, so this can be used whether or not the menu
// is up.
void PAUSE_reset()
{
    PAUSE_clearresults();
    PAUSE_setscreen(PAUSESCREEN_NONE);
}

// An optional extra step, run ahead of the screen's own tick whether or not a screen is open.
void (*PAUSE_tickhook)() = nullptr;

void PAUSE_tick()
{
    if (PAUSE_tickhook)
        PAUSE_tickhook();
    if (ps().current && ps().current->tick)
        ps().current->tick();
    // Counted after the screen's tick. The extra tick that PAUSE_setscreen gives a new screen is
    // not counted.
    ps().menuticks++;
}

// The aim-mode indicator comes first and does not depend on the menu: it is drawn with every
// screen closed too.
void PAUSE_draw()
{
    PAUSESTATE& p = ps();
    const PAUSEART& a = pauseart;
    if (matchstate.aimmode && a.indicatorshadow && a.balls[0]) {
        const VIEWPORT& v = VIEW_viewport;
        int32_t sx = 582, sy = 10, bx = 594, by = 27, shadowscale = 0x10000, ballscale = 0xC000;
        if (v.windowx != 0) {
            // The indicator is laid out for a height of 480 and shrinks with the window: at a
            // height of 240 the scale is 0x8000, so x 582 becomes 291 plus the window's left edge
            // and the ball's 0xC000 becomes 0x6000.
            const int32_t s = int32_t((int64_t(v.windowheight) << 16) / 480);
            auto at = [&](int32_t n, int32_t origin) { return origin + int32_t((int64_t(n) * s) >> 16); };
            sx = at(sx, v.windowx);
            sy = at(sy, v.windowy);
            bx = at(bx, v.windowx);
            by = at(by, v.windowy);
            shadowscale = s;
            ballscale = int32_t((int64_t(ballscale) * s) >> 16);
        }
        // The ball moves on one frame after at least 15 ticks. The time is taken afresh, so a long
        // gap gives one step and not a burst of them.
        if (libnow() - p.balltick >= 15) {
            p.ballframe = (p.ballframe + 1) % 4;
            p.balltick = libnow();
        }
        scalesmaskffactor2(shadowscale, a.indicatorshadow, sx, sy);
        scalesmaskffactor2(ballscale, a.balls[size_t(p.ballframe & 3)], bx, by);
    }
    if (!p.current || !p.current->draw)
        return;
    AUDIO_servicestream();
    setshadowtable(p.shadowtable.data());
    if (VIEW_hooks.camera) {
        // Compares the whole camera record byte for byte. Any difference means the picture behind
        // the menu has moved, so the parts the menu did not touch must be redrawn as well.
        if (const CAMERAREC* c = VIEW_hooks.camera(); c && std::memcmp(c, &p.camera, sizeof p.camera) != 0) {
            pausewholescreen();
            p.camera = *c;
        }
    }
    p.current->draw();
}

void PAUSE_grabscreen()
{
    // PAUSE_setscreen calls this before it changes the screen, so the test passes on a real
    // opening; with a screen already up, control is not taken twice. The owner must be set
    // beforehand, as control goes to that machine.
    if (ps().screen != PAUSESCREEN_NONE)
        return;
    pausepointer.shape = pauseart.arrows[4];
    pausehooks.INPUT_givemenucontrol(ps().owner);
    VIEW_fullwindow();
}

// The one way from screen to screen during play. A number out of range or the screen already
// showing is ignored, with no init and no reset of menuticks.
void PAUSE_setscreen(PAUSESCREEN n)
{
    PAUSESTATE& p = ps();
    if (n < 0 || n >= PAUSE_SCREENS || n == p.screen)
        return;
    p.menuticks = 0;
    // A screen opened by a hot key has no list behind it, so going from it to any other screen
    // closes the menu instead. The flag is used up here.
    if (p.hotkey) {
        p.hotkey = 0;
        n = PAUSESCREEN_NONE;
    }
    // A screen that took the keyboard for typing gives it back however it
    // closes: a lost link, an owner gone or a hot key close it with no key
    // of its own, and a keyboard left out leaves this machine's keys dead
    // in play and on every later controller screen, its fire among them.
    if (p.screen == PAUSESCREEN_CHAT)
        chathooks.FE_installkeyboard();
    else if (p.screen == PAUSESCREEN_NAMEENTRY)
        besthooks.FE_installkeyboard();
    if (p.screen == PAUSESCREEN_NONE && n != PAUSESCREEN_NONE) {
        PAUSE_grabscreen();
    } else if (n == PAUSESCREEN_NONE && p.screen != PAUSESCREEN_NONE) {
        // Closing the start menu is what lets the intro go on: the camera is released and the
        // commentary begins. Clearing the flag keeps later pauses from repeating it.
        if (p.startmenu) {
            CAMERA_releaseintro();
            const int32_t timeofday = pausehooks.INTRO_timeofday();
            COMM_sayintro(timeofday, pausehooks.INTRO_getcontext() == 0 ? 1 : 0);
            p.startmenu = 0;
        }
        pausehooks.INPUT_releasemenucontrol();
        // Starts the reopening guard that guarded() measures from.
        p.closetime = clockticks();
        VIEW_restorewindow();
    }
    // Set before init runs, so an init may itself call PAUSE_setscreen and find the state
    // consistent.
    p.current = &pausescreens[size_t(n)];
    p.previous = p.screen;
    p.screen = n;
    FEAUDIO_setmatchmode();
    // A lone machine has nobody to wait for.
    if (LINK_isconnected())
        LINK_sync();
    const MENUSCREEN* screen = p.current;
    if (screen->init) {
        screen->init();
        // An init that switched on has ticked its successor already.
        if (p.current == screen && screen->tick)
            screen->tick();
        pausewholescreen();
    }
}

// Fits the rows to the link: row 9 needs more than one machine, row 24 a lone one, and row 13 a
// network link with company. It must run before has() is asked about these rows. The bit added to
// row 5 stays until PAUSE_clear restores the table.
void PAUSE_patchmasks()
{
    const bool single = machines() <= 1;
    pauseitems[9].mask = single ? 0 : 0x4F;
    pauseitems[24].mask = single ? 0x77 : 0;
    pauseitems[13].mask = LINK_getkind() == LINK_NETWORK && !single ? 0x47 : 0;
    if (practice() && ps().practicesetpiece)
        pauseitems[5].mask |= PAUSE_PRACTICEOVER;
}

int32_t PAUSE_situation(int32_t forlist)
{
    bool forced = false;
    // Used up by the first call made for the list. A call with 0, as PAUSE_hotkey makes, leaves it
    // waiting.
    if (forlist && ps().forcefinished) {
        forced = true;
        ps().forcefinished = 0;
    }
    // Tested first, so a practice session keeps its own two situations even when the clock is
    // decided or the finish was forced.
    if (practice())
        return drillstate.finished ? PAUSE_PRACTICEOVER : PAUSE_PRACTICE;
    if ((matchclock.clockflags & CLOCK_DECIDED) || forced)
        return PAUSE_FINISHED;
    if (matchclock.periodkind == PERIOD_SHOOTOUT)
        return PAUSE_SHOOTOUT;
    return phaseclass();
}

int32_t PAUSE_ownerismaster() { return ps().owner == LINK_getmasterid() ? 1 : 0; }

int32_t PAUSE_openmain(int32_t machine)
{
    PAUSESTATE& p = ps();
    // With the alternative keys on, opening the menu means quitting the match. This stands ahead
    // of the reopening guard, so the guard cannot swallow the quit.
    if (p.altkeys) {
        pausehooks.INPUT_setmenukeys(3);
        p.altkeys = 0;
        pausehooks.MATCHLOOP_quit();
        return 1;
    }
    if (guarded())
        return 0;
    p.owner = machine;
    PAUSE_setscreen(PAUSESCREEN_MAINLIST);
    return 1;
}

// Returns 1 when a screen was asked for, and 0 within the reopening guard, for an unknown kind, or
// when no row for the kind applies now.
int32_t PAUSE_hotkey(int32_t kind, int32_t machine)
{
    PAUSESTATE& p = ps();
    if (guarded())
        return 0;
    p.owner = machine;
    PAUSE_patchmasks();
    const int32_t s = PAUSE_situation(0);
    // Each kind's screen opens when the main list's row for it shows in the
    // situation (no row: always), else its second screen by its own row.
    struct HOTKEY {
        int32_t row;
        PAUSESCREEN screen;
        int32_t otherrow;
        PAUSESCREEN other;
    };
    constexpr PAUSESCREEN none = PAUSESCREEN_NONE;
    // Indexed by kind, so the order matters. Kind 4, for example, opens the lineup when either row
    // 7 or row 8 shows, while kind 5 opens the chart by row 14 or else the practice log by row 17.
    constexpr HOTKEY hotkeys[] = {
        {-1, PAUSESCREEN_LEAVEMATCH, -1, none},
        {24, PAUSESCREEN_LEAVEGAME, -1, none},
        {12, PAUSESCREEN_CONTROLLERS, -1, none},
        {6, PAUSESCREEN_TACTICS, -1, none},
        {7, PAUSESCREEN_LINEUP, 8, PAUSESCREEN_LINEUP},
        {14, PAUSESCREEN_CHART, 17, PAUSESCREEN_PRACTICELOG},
        {10, PAUSESCREEN_SETTINGS, 11, PAUSESCREEN_PRACTICESETTINGS},
        {16, PAUSESCREEN_GOALS, 15, PAUSESCREEN_RECORDS},
        {18, PAUSESCREEN_BOOKINGS, -1, none},
        {5, PAUSESCREEN_REPLAY, -1, none},
        {9, PAUSESCREEN_CHAT, -1, none},
        {13, PAUSESCREEN_MACHINES, -1, none},
    };
    PAUSESCREEN screen = none;
    if (kind >= 0 && kind < int32_t(std::size(hotkeys))) {
        const HOTKEY& h = hotkeys[kind];
        if (h.row < 0 || has(h.row, s))
            screen = h.screen;
        else if (h.otherrow >= 0 && has(h.otherrow, s))
            screen = h.other;
    }
    if (screen == none)
        return 0;
    PAUSE_setscreen(screen);
    // (A screen that closed as it opened leaves no flag behind.)
    if (PAUSE_isopen())
        p.hotkey = 1;
    return 1;
}

// The menu at the end of play. Unlike PAUSE_openmain it does not ask guarded(), so it opens even
// just after an earlier close.
void PAUSE_openend(int32_t machine)
{
    PAUSESTATE& p = ps();
    if (p.altkeys) {
        pausehooks.INPUT_setmenukeys(3);
        p.altkeys = 0;
        pausehooks.MATCHLOOP_quit();
        return;
    }
    p.owner = machine;
    // Outside practice, the choice screen needs a game of type 0 under level rule 3 that is level
    // after the second half: 1-1 gives the choice, 2-1 the main list.
    if (practice())
        PAUSE_setscreen(PAUSESCREEN_BRIEFING);
    else if (matchsetup.gametype == 0 && matchsetup.levelrule == 3 && matchclock.periodkind == PERIOD_SECONDHALF &&
             matchstats.score[0] == matchstats.score[1])
        PAUSE_setscreen(PAUSESCREEN_ENDCHOICE);
    else
        PAUSE_setscreen(PAUSESCREEN_MAINLIST);
}

namespace {

// The flags go in before the screen opens, so a screen that closes again in its own init still
// runs the start menu's closing steps.
void openstart(int32_t machine, PAUSESCREEN screen)
{
    PAUSESTATE& p = ps();
    p.owner = machine;
    p.startmenu = 1;
    p.startphase = 1;
    p.altkeys = 0;
    PAUSE_setscreen(screen);
}

} // namespace

void PAUSE_opencontrollers(int32_t machine) { openstart(machine, PAUSESCREEN_CONTROLLERS); }
void PAUSE_openpractice(int32_t machine) { openstart(machine, PAUSESCREEN_SETPIECE); }

// From here on PAUSE_openmain and PAUSE_openend quit the match instead of opening, until one of
// them has done so or PAUSE_clearresults drops the flag.
void PAUSE_usealtkeys()
{
    pausehooks.INPUT_setmenukeys(2);
    ps().altkeys = 1;
}

int32_t PAUSE_checkowner()
{
    if (!PAUSE_isopen())
        return 0;
    const int32_t owner = ps().owner;
    // The range is tested before the shift, since shifting by -1 is undefined. With active
    // machines 0 and 2 the mask is 5: owner 2 stays, while owner 1 has gone and the menu closes.
    if (owner >= 0 && owner < LINK_MACHINES && (LINK_getactivemask() >> owner) & 1)
        return 1;
    // The departed owner's screen may have changed the camera or be showing a formation, so both
    // are put back before closing.
    VIEW_setcamerapreset(0);
    int32_t count = 0;
    MODEL_previewformation(0, -1, &count);
    PAUSE_setscreen(PAUSESCREEN_NONE);
    return 0;
}

int32_t PAUSE_isopen() { return ps().screen != PAUSESCREEN_NONE ? 1 : 0; }
int32_t PAUSE_isstartmenu() { return ps().startmenu; }

void PAUSE_titlefrom(const char* text, const char* name) { pausetitlefrom(text, name); }

void PAUSE_retitle(const char* text)
{
    // Twice the source length, so a character may grow to two bytes in upper case. The source
    // itself is cut to 256 bytes.
    char upper[2 * 256 + 1];
    char source[257];
    std::snprintf(source, sizeof source, "%s", text ? text : "");
    LANG_upcase(source, upper);
    PAUSESTATE& p = ps();
    if (LINK_getkind() == LINK_NETWORK && machines() > 1) {
        PAUSENAME n{p.owner, {}};
        LINK_eachconnected(pausefindname, &n);
        // This machine's own record is not among its peers: its own title
        // goes without a name.
        pausetitlefrom(upper, n.name[0] ? n.name : nullptr);
    } else {
        pausetitlefrom(upper, nullptr);
    }
}

void PAUSE_addtitle(const char* text)
{
    PAUSE_retitle(text);
    MENUREC t{};
    t.drawtype = MENU_SCALEDSHADOW;
    t.scale = 0x10000;
    t.shadow = 1;
    t.textdx = PAUSE_TITLEX;
    t.textdy = 18;
    t.font = pauseart.titlefont;
    t.shape = pauseart.banners[0];
    // Points at the shared title buffer and does not copy it, so a later PAUSE_retitle rewrites
    // the text this record refers to.
    t.text = ps().title;
    t.w = t.shape ? shapewidth(t.shape) : 0;
    t.h = t.shape ? shapeheight(t.shape) : 0;
    pausetitle = t;
    MENU_additem(&pausetitle);
}

// The results are flags, not counts: two of the owner's slots on side 0 give 1 and 0. An owner
// with no slot on either side gets both.
void PAUSE_countsides(int32_t* left, int32_t* right)
{
    *left = *right = 0;
    for (const CONTROLSLOT& s : controlslots) {
        if (s.machine != ps().owner)
            continue;
        if (s.side == 0)
            *left = 1;
        else if (s.side == 1)
            *right = 1;
    }
    if (!*left && !*right)
        *left = *right = 1;
}

void PAUSE_openrecordentry()
{
    const int32_t row = pausehooks.PAUSE_insertbesttime();
    // Stored before the screen opens, so the name entry screen can already find its row while
    // starting. A negative row means no entry was made, and the main list opens instead.
    ps().insertresult = row;
    PAUSE_setscreen(row >= 0 ? PAUSESCREEN_NAMEENTRY : PAUSESCREEN_MAINLIST);
}

void PAUSE_opennameentry() { PAUSE_setscreen(PAUSESCREEN_NAMEENTRY); }

// Draws its shape at twice its size, 0x20000 in 16.16. A null pressed shape is passed on as it is.
MENUREC PAUSE_listarrow(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dy, SHAPE* shape, SHAPE* pressed)
{
    MENUREC r{};
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.shapedx = 10;
    r.shapedy = dy;
    r.drawtype = MENU_SCALEDTRANSPARENT;
    r.scale = 0x20000;
    r.shape = shape;
    r.pressedshape = pressed;
    return r;
}

// The y position is left at 0. The bar is drawn at about 0.7 of its size, and all bars share one
// animation, so they turn in step.
MENUREC PAUSE_listbar(int32_t x)
{
    MENUREC bar{};
    bar.x = x;
    bar.w = 20;
    bar.h = 20;
    bar.drawtype = MENU_SCALEDTRANSPARENT;
    bar.scale = 0xB333;
    bar.anim = &pausebaranim;
    bar.shape = pauseart.balls[0];
    return bar;
}

} // namespace kova
