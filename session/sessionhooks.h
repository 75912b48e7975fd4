// The session's answers to the lower layers' hooks that no one session
// module owns: what the player drawing asks (each controller slot's machine
// and colour, this machine's id, the other machines' names, the set-piece
// aim point and the card the referee holds up) and the link's music and
// effect calls.
#pragma once
#include <cstdint>

namespace kova {

// The slot's machine and its colour number: its row on that machine's
// controller screen (0-3).
void SESSIONHOOKS_controlslot(int32_t slot, int32_t* machine, int32_t* colour);
// A machine's name as the players know it (the chat's name for it).
const char* SESSIONHOOKS_machinename(int32_t machine);
// The aim cursor's point (engine units) while the taker's cursor is drawn,
// else null.
const int32_t* SESSIONHOOKS_aimpoint();
// The card of the last booking (1 yellow, 2 red) while the referee's
// current motion holds one up (one of his card sets, flag 0x10), else 0.
int32_t SESSIONHOOKS_refereecard();
// Fill the drawing's hooks with the above and the link's own id, and the
// link's hooks with the audio layer's music fades and effects.
void SESSIONHOOKS_install();
// Forgets the name and aim buffers, as the program starts.
void SESSIONHOOKS_reset();

} // namespace kova
