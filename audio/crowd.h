// The crowd: the ambience of crowd loops driven by the match's excitement
// and events, and the chants, one at a time, from chant sets held in audio
// archives, both scaled by the match context chosen at the intro.
#pragma once
#include <cstdint>

#include "audio/patch.h"
#include "lib/sys/queue.h"

namespace kova {

constexpr int32_t CROWD_CHANTSETS = 35;

struct CHANTSET {
    QELEM link;
    int16_t index; // into the name table
    int16_t generic;
    uint32_t due; // tick
    int32_t plays; // the queue priority
    PATCHREC* chant; // being played
    VIVBANK* bank; // its loaded archive
};

// Ambience.
int32_t CROWD_load(const char* name);
void CROWD_start();
void CROWD_setlevel(int32_t excitement);
void CROWD_event(int32_t event);
void CROWD_setvolume(int32_t volume);
void CROWD_stop();
void CROWD_free();
int32_t CROWD_contextvolume(int32_t volume);
// Chants.
void CROWD_initchants();
int32_t CROWD_loadchants(int32_t index);
int32_t CROWD_loadrandomchants();
void CROWD_startchant(int32_t excitement);
void CROWD_chantnow();
void CROWD_fadechants(int32_t excitement);
void CROWD_updatechants(int32_t excitement);
void CROWD_rotatechants();
void CROWD_setchantvolume(int32_t volume);
void CROWD_stopchants();
void CROWD_freechants();
// The table's names and the queues' state (tests).
const char* CROWD_chantname(int32_t index);
CHANTSET* CROWD_chantset(int32_t index);
int32_t CROWD_activecount();
int32_t CROWD_duecount();
int32_t CROWD_loaded();
int32_t CROWD_running();

// Puts the module's state back as the program finds it at start-up.
void CROWD_reset();

} // namespace kova
