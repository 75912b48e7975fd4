// The player state machine: 60 states, each a handler run once a step for
// the player plus two flag bits; state changes, possession, the per-step
// player update, the default-state choice and the target clamps.
#pragma once
#include <cstdint>

#include "match/engine/simmath.h"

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
