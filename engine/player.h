// The player state machine: 60 states, each a handler run once a step for
// the player plus two flag bits; state changes, possession, the per-step
// player update, the default-state choice and the target clamps.
#pragma once
#include <cstdint>

#include "engine/simmath.h"

namespace kova {

struct MATCHPLAYER;
using PLAYERHANDLER = void (*)(MATCHPLAYER* player);

constexpr int PLAYER_STATES = 60;

// State flags: the human's input is read (copied to player flag bit 9), team
// commands may be given (flag bit 10).
namespace SF {
enum : uint8_t {
    controllable = 0x01,
    commandable = 0x02,
};
} // namespace SF

// Player states: the index into STATETABLE.
namespace PS {
enum : int32_t {
    hold = 0, // then take up position
    kickoff = 1,
    kickoffpartner = 2,
    position = 3,
    dribble = 4,
    mark = 5,
    kick = 6,
    tackle = 7,
    slide = 8,
    charge = 9,
    push = 10,
    fallen = 11,
    stumble = 12,
    divingheader = 13,
    idle = 14, // not entered by the game
    throwin = 15,
    corner = 16, // corner taker
    freekick = 17, // free-kick taker
    penalty = 18,
    celebrator = 19, // the scorer after a goal
    celebrationmate = 20, // team-mates after a goal
    card = 21,
    subbedoff = 22,
    sentoff = 23,
    keeperposition = 24, // goalkeeper default
    keepercatch = 25,
    keeperdive = 26,
    keeperpunch = 27,
    goalkick = 28,
    keeperhands = 29, // goalkeeper holding the ball
    keeperpenalty = 30, // goalkeeper facing a penalty
    shootoutkick = 31, // shoot-out taker, as penalty
    flick = 32,
    letpass = 33,
    jump = 34,
    walkout = 35,
    winners = 36, // winners at the end
    losers = 37, // losers at the end
    trophyteam = 38, // trophy ceremony, team-mates
    trophyleader = 39, // trophy ceremony, leader
    onball = 40,
    goforball = 41,
    closedown = 42,
    attack = 43,
    defend = 44,
    knockon = 45,
    keepershot = 46, // goalkeeper lining up with a shot
    indoorrestart = 47, // indoor restart taker, as corner
    concede = 48, // the other side after a goal
    keepercross = 49, // goalkeeper coming for a cross
    keeperacross = 50, // goalkeeper moving across
    keepersetpiece = 51, // goalkeeper facing a free kick
    chargeshot = 52,
    keeperclaim = 53, // goalkeeper claiming a loose ball
    keeperlowblock = 54, // goalkeeper low block
    chargepass = 55,
    keepernone = 56, // returns to hold at once
    substitute = 57, // beside the pitch
    wall = 58, // in a defensive wall
    celebrate = 59, // goal celebration run
};
} // namespace PS

struct STATEENTRY {
    PLAYERHANDLER handler;
    uint8_t flags;
};

extern const STATEENTRY STATETABLE[PLAYER_STATES];

// At the point, or (point null) at his formation spot of the given kind.
void PLAYER_place(MATCHPLAYER* player, const SIMPOINT* point, int32_t spotkind);
void PLAYER_clamptopitch(SIMPOINT* point);
void PLAYER_clamptoarena(SIMPOINT* point);
void PLAYER_setstate(MATCHPLAYER* player, int32_t state, int32_t argument, int32_t runnow);
void PLAYER_resetstate(MATCHPLAYER* player);
void PLAYER_takepossession(MATCHPLAYER* player);
void PLAYER_losepossession(MATCHPLAYER* player);
void PLAYER_update(MATCHPLAYER* player);
void PLAYER_choosedefaultstate(MATCHPLAYER* player);
int32_t PLAYER_deflects(const MATCHPLAYER* player);
int32_t PLAYER_isstriking(const MATCHPLAYER* player);
void PLAYER_keepdistance(MATCHPLAYER* player);
// Bit 0 of the discipline flags of his match statistics record.
int32_t PLAYER_isinjured(const MATCHPLAYER* player);

// The state handlers. Each belongs to the module of its behaviour; those not
// built yet do nothing.
void PLAYER_statehold(MATCHPLAYER* player);
void PLAYER_statekickoff(MATCHPLAYER* player);
void PLAYER_statekickoffpartner(MATCHPLAYER* player);
void PLAYER_stateposition(MATCHPLAYER* player);
void PLAYER_statedribble(MATCHPLAYER* player);
void PLAYER_statemark(MATCHPLAYER* player);
void PLAYER_statekick(MATCHPLAYER* player);
void PLAYER_statetackle(MATCHPLAYER* player);
void PLAYER_stateslide(MATCHPLAYER* player);
void PLAYER_statecharge(MATCHPLAYER* player);
void PLAYER_statepush(MATCHPLAYER* player);
void PLAYER_statefallen(MATCHPLAYER* player);
void PLAYER_statestumble(MATCHPLAYER* player);
void PLAYER_statedivingheader(MATCHPLAYER* player);
void PLAYER_stateidle(MATCHPLAYER* player);
void PLAYER_statethrowin(MATCHPLAYER* player);
void PLAYER_statesetpiece(MATCHPLAYER* player);
void PLAYER_statepenalty(MATCHPLAYER* player);
void PLAYER_stateceremony19(MATCHPLAYER* player);
void PLAYER_stateceremony20(MATCHPLAYER* player);
void PLAYER_statecard(MATCHPLAYER* player);
void PLAYER_statesubbedoff(MATCHPLAYER* player);
void PLAYER_statesentoff(MATCHPLAYER* player);
void KEEPER_statedefault(MATCHPLAYER* player);
void KEEPER_state25(MATCHPLAYER* player);
void KEEPER_state26(MATCHPLAYER* player);
void KEEPER_state27(MATCHPLAYER* player);
void KEEPER_state28(MATCHPLAYER* player);
void KEEPER_state29(MATCHPLAYER* player);
void KEEPER_state30(MATCHPLAYER* player);
void PLAYER_stateflick(MATCHPLAYER* player);
void PLAYER_stateletpass(MATCHPLAYER* player);
void PLAYER_statejump(MATCHPLAYER* player);
void PLAYER_statewalkout(MATCHPLAYER* player);
void PLAYER_stateceremony36(MATCHPLAYER* player);
void PLAYER_stateceremony37(MATCHPLAYER* player);
void PLAYER_stateceremony38(MATCHPLAYER* player);
void PLAYER_stateceremony39(MATCHPLAYER* player);
void PLAYER_stateonball(MATCHPLAYER* player);
void PLAYER_stategoforball(MATCHPLAYER* player);
void PLAYER_stateclosedown(MATCHPLAYER* player);
void PLAYER_stateattack(MATCHPLAYER* player);
void PLAYER_statedefend(MATCHPLAYER* player);
void PLAYER_stateknockon(MATCHPLAYER* player);
void KEEPER_state46(MATCHPLAYER* player);
void PLAYER_stateceremony48(MATCHPLAYER* player);
void KEEPER_state49(MATCHPLAYER* player);
void KEEPER_state50(MATCHPLAYER* player);
void KEEPER_state51(MATCHPLAYER* player);
void PLAYER_statechargeshot(MATCHPLAYER* player);
void KEEPER_state53(MATCHPLAYER* player);
void KEEPER_state54(MATCHPLAYER* player);
void PLAYER_statechargepass(MATCHPLAYER* player);
void KEEPER_state56(MATCHPLAYER* player);
void PLAYER_statesubstitute(MATCHPLAYER* player);
void PLAYER_statewall(MATCHPLAYER* player);
void PLAYER_statecelebrate(MATCHPLAYER* player);

} // namespace kova
