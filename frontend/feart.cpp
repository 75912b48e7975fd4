/*
 * Keeps the picture archives of the front-end screens in one slot per screen id and publishes
 * their entries through shape tables that the screens share. FEART_load reads files only while a
 * screen's slot is empty; later calls just look the entries up again, which puts that screen's
 * shapes back into the tables. So it has to run each time a screen becomes current, before its
 * shapes are read. The blocks stay loaded until FEART_free or FEART_freeall, and a change of
 * language replaces only the second one.
 */
#include "frontend/feart.h"

#include <algorithm>
#include <iterator>

#include "frontend/fehooks.h"
#include "services/customteam.h"
#include "services/fedraw.h"
#include "services/svchooks.h"

namespace kova {

FEARTSLOT FEART_slots[FEART_SCREENS];
SHAPE* FEART_shapes[FEART_SHAPECOUNT];
SHAPE* FEART_lxshapes[FEART_LXSHAPECOUNT];
SHAPE* FEART_buttonshapes[2][4];

namespace {

constexpr FEARTNAMES feartnone = {nullptr, nullptr, 0};

// The row's position is the screen id, so the order must not change. Screens 11 to 13 name the
// same first archive but have separate slots, so each loads it for itself; their second archives
// are play-off brackets, hence language 0.
constexpr FEARTNAMES feartnames[FEART_SCREENS] = {
    {nullptr, nullptr, 0},
    {"options\\mod17.fsh", "options\\mod17LX.fsh", 1},
    {"mainscr\\mod1.fsh", "mainscr\\mod1LX.fsh", 1},
    {"modemcon\\modem.fsh", "modemcon\\modemLX.fsh", 1},
    {"pickleag\\league\\lgsell.fsh", "pickleag\\league\\lgsellLX.fsh", 1},
    {"pickleag\\tourname\\lgselt.fsh", "pickleag\\tourname\\lgseltLX.fsh", 1},
    {"pickleag\\playoff\\lgselp.fsh", "pickleag\\playoff\\lgselpLX.fsh", 1},
    {"friendly\\mod9.fsh", "friendly\\mod9LX.fsh", 1},
    {nullptr, nullptr, 0},
    {"league\\mod18.fsh", "league\\mod18LX.fsh", 1},
    {"tourschd\\mod19.fsh", "tourschd\\mod19LX.fsh", 1},
    {"playoff\\mod20.fsh", "playoff\\16team.fsh", 0},
    {"playoff\\mod20.fsh", "playoff\\8team.fsh", 0},
    {"playoff\\mod20.fsh", "playoff\\8team.fsh", 0},
    {"practice\\mod10.fsh", "practice\\mod10LX.fsh", 1},
    {"leagteam\\mod14.fsh", "leagteam\\mod14LX.fsh", 1},
    {"tourteam\\mod15.fsh", "tourteam\\mod15LX.fsh", 1},
    {"playteam\\mod16.fsh", "playteam\\mod16LX.fsh", 1},
    {"netmain\\netcon.fsh", "netmain\\netconLX.fsh", 1},
    {"netjoin\\join.fsh", "netjoin\\joinLX.fsh", 1},
    {"netinit\\initm.fsh", "netinit\\initmLX.fsh", 1},
    {"iod\\friendly\\inout.fsh", "iod\\friendly\\inoutLX.fsh", 1},
    {"iod\\league\\inout.fsh", "iod\\league\\inoutLX.fsh", 1},
    {"iod\\tourname\\inout.fsh", "iod\\tourname\\inoutLX.fsh", 1},
    {"iod\\playoff\\inout.fsh", "iod\\playoff\\inoutLX.fsh", 1},
    {"hangup\\hangup.fsh", "hangup\\hangupLX.fsh", 1},
    {"trade\\transf.fsh", "trade\\transfLX.fsh", 1},
    {"misc\\opening.fsh", nullptr, 0},
};

bool feartvalid(int32_t screen) { return screen >= 0 && screen < FEART_SCREENS; }

} // namespace

// An id such as -1 or 28 gives the empty row, so callers test the names inside, not the result.
const FEARTNAMES& FEART_names(int32_t screen) { return feartvalid(screen) ? feartnames[screen] : feartnone; }

void FEART_load(int32_t screen, int32_t count, int32_t secondcount)
{
    // The tables hold what the largest screen asks for; more is not looked up.
    count = std::clamp(count, 0, FEART_SHAPECOUNT);
    // A count of 500 becomes 112 above and 19 here; a negative one becomes 0.
    secondcount = std::clamp(secondcount, 0, FEART_LXSHAPECOUNT);
    if (feartvalid(screen)) {
        FEARTSLOT& slot = FEART_slots[screen];
        const FEARTNAMES& names = feartnames[screen];
        if (slot.screen || slot.second) {
            FEDRAW_archiveentries(slot.screen, FEART_shapes, count);
            FEDRAW_archiveentries(slot.second, FEART_lxshapes, secondcount);
        } else if (names.screen) {
            // The scan runs only when the archive is about to be read, not on later lookups.
            if (screen == 7 || screen == 14)
                TEAMDB_scancustomteams();
            slot.screen = FEDRAW_loadart(names.screen, FEART_shapes, count, 0);
            if (names.second)
                slot.second = names.language ? FEDRAW_loadlangart(names.second, FEART_lxshapes, secondcount, 0)
                                             : FEDRAW_loadart(names.second, FEART_lxshapes, secondcount, 0);
        }
    }
    // Both calls run even for an id out of range or a screen without art.
    servicehooks.AUDIO_servicestream();
    fehooks.SPEECH_preloadsituation();
}

// The shape tables are not cleared, so entries looked up from this screen must not be used again
// until another FEART_load has replaced them.
void FEART_free(int32_t screen)
{
    if (!feartvalid(screen))
        return;
    FEARTSLOT& slot = FEART_slots[screen];
    FEDRAW_freeblock(slot.screen);
    FEDRAW_freeblock(slot.second);
    slot = FEARTSLOT{};
}

void FEART_reloadlanguage(int32_t screen, int32_t secondcount)
{
    if (!feartvalid(screen))
        return;
    FEARTSLOT& slot = FEART_slots[screen];
    const FEARTNAMES& names = feartnames[screen];
    // Screens 11 to 13 stop here, as does a screen whose second archive is not loaded.
    if (!slot.second || !names.second || !names.language)
        return;
    secondcount = std::clamp(secondcount, 0, FEART_LXSHAPECOUNT);
    // Freed before the new one is loaded, so the archives of two languages are not held at once.
    slot.second = FEDRAW_freeblock(slot.second);
    slot.second = FEDRAW_loadlangart(names.second, FEART_lxshapes, secondcount, 0);
}

void FEART_freeall()
{
    for (int32_t i = 0; i < FEART_SCREENS; i++)
        FEART_free(i);
}

// Only the pointers are copied. n1 lands in [0][0], a1 in [0][3], n2 in [1][0] and a2 in [1][3].
void FEART_setbuttonshapes(SHAPE* n1, SHAPE* h1, SHAPE* p1, SHAPE* a1, SHAPE* n2, SHAPE* h2, SHAPE* p2, SHAPE* a2)
{
    SHAPE* shapes[2][4] = {{n1, h1, p1, a1}, {n2, h2, p2, a2}};
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < 4; k++)
            FEART_buttonshapes[s][k] = shapes[s][k];
}

void FEART_reset()
{
    // A block still loaded can no longer be released through its slot after this.
    for (FEARTSLOT& s : FEART_slots)
        s = FEARTSLOT{};
    std::fill(std::begin(FEART_shapes), std::end(FEART_shapes), nullptr);
    std::fill(std::begin(FEART_lxshapes), std::end(FEART_lxshapes), nullptr);
    for (auto& set : FEART_buttonshapes)
        for (SHAPE*& s : set)
            s = nullptr;
}

} // namespace kova
