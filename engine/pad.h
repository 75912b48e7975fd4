// Controller slots: the engine never reads a device. Each of 20 slots may be
// bound to one player; once a step the host gives each bound slot's word,
// which becomes a direction, pressed edges, a released combination and a hold
// time.
#pragma once
#include <cstdint>

namespace kova {

struct MATCHPLAYER;

constexpr int PADSLOTS = 20;

// Controller word bits.
enum : int32_t {
    PAD_PLUSX = 1,
    PAD_MINUSX = 2,
    PAD_MINUSZ = 4,
    PAD_PLUSZ = 8,
    PAD_BUTTONS = 0x7FF0,
    PAD_EXTRABUTTONS = 0x6380, // the large pad's buttons
};

struct PADSLOT {
    int32_t id;
    int32_t dir; // 0-8
    int32_t padclass;
    int32_t extrabuttons;
    int32_t stepx, stepz;
    int32_t axisx, axisz;
    int32_t analog;
    int32_t hold;
    int32_t savedhold;
    int32_t buttons; // this read's word; the previous one during a read
    int32_t word;
    int32_t spare;
    int32_t savedbuttons;
    int32_t pressed;
    int32_t released;
    int32_t spare2;
    int32_t savedreleased;
    int32_t combo;
    int32_t combostart;
    MATCHPLAYER* player;
};

extern PADSLOT padslots[PADSLOTS];

void PAD_init();
void PAD_update();
void PAD_read(PADSLOT* slot, int32_t steps);
int32_t PAD_direction(int32_t word, int32_t* stepx, int32_t* stepz);
void PAD_clearevents(PADSLOT* slot);
void PAD_savestate(PADSLOT* slot);
void PAD_restorestate(PADSLOT* slot);
void PAD_clearsaved(PADSLOT* slot);
void PAD_claim(int32_t slot);
void PAD_enableanalog(PADSLOT* slot);
void PAD_disableanalog(PADSLOT* slot);

} // namespace kova
