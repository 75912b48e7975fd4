// Animation sets and animation control. Game code asks for one of 207
// animation sets by number; a set binds a motion of the motion file to its
// playing rules (what follows it, whether the figure may turn, whether it
// moves along its velocity or is carried by the motion, blend lengths and
// timed sound cues). Each figure's controller plays its set on the motion
// engine, picks the running animation for its speed and turn, matches the
// playback rate to the running speed, turns root travel into displacement
// and reports contact frames to the ball and the kick.
#pragma once
#include <cstdint>

#include "engine/motion.h"
#include "engine/simmath.h"

namespace kova {

struct MOVER;

constexpr int ANIM_SETS = 207;

// Animation sets the engine names. A kick that comes in two mirrored sets
// names the first; the side of the kick is added to it.
namespace ANI {
enum : int32_t {
    stand = 0,
    wall = 12,
    wallhold = 13,
    wallbreak = 14,
    keeperholdball = 16,
    keeperready = 17,
    keeperbounceball = 18,
    walk = 23,
    jog = 34,
    run = 41,
    sprint = 50,
    airheaderside = 58,
    header = 59,
    standingheader = 60,
    divingheader = 61,
    throwin = 62,
    passside = 63,
    pass = 64,
    clearance = 65,
    longkick = 66,
    shotside = 67,
    shot = 68,
    longkickside = 69,
    backheel = 71,
    overheadkick = 72,
    chip = 73,
    volleyside = 74,
    volley = 75,
    keeperthrow = 76,
    keeperthrow2 = 77,
    keeperkick = 78,
    keeperkick2 = 79,
    keeperlongkick = 80,
    jogpass = 81,
    flickright = 83,
    flickleft = 84,
    jump = 85,
    standingtackle = 88,
    push = 90,
    slidetackle = 91,
    knockon = 92,
    chargeright = 93,
    chargeleft = 94,
    stumble = 95,
    fall = 100,
    fall2 = 101,
    fallinjured = 102,
    lying = 103,
    injuredgetup = 104,
    getup = 105,
    cardreaction = 123,
    cardreaction2 = 131,
    refcard = 167,
    refcardheld = 168,
    refcardend = 169,
    refpoint = 170,
    refpointheld = 171,
    refpointend = 172,
    runningshot = 176,
    runningpass = 178,
    throwin2 = 181,
    cross = 182,
    cross2 = 183,
    airheader = 186,
    keeperwait = 193,
    walljump = 196,
    overheadkick2 = 198,
    knockon2 = 199,
    divingheader2 = 200,
    volleyalt = 201,
    volleyalt2 = 202,
    keeperpause = 204,
    letpass = 205,
};
} // namespace ANI

// ANIMSET flags.
enum : uint8_t {
    SET_RECHOOSE = 0x01, // the running animation is chosen again on every frame
    SET_MAYTURN = 0x02,
    SET_VELOCITY = 0x04, // the figure moves along its steering velocity
    SET_UNBOUND = 0x08, // the file has no motion of this name
    SET_KEEPFACING = 0x10,
    SET_SPARE = 0x20,
};

// ANIMCTRL ctrlflags. AC_RECHOOSE doubles as the controller's end flag: the
// set that was asked for has given way to a running animation.
enum : int32_t {
    AC_RUNNING = 0x01,
    AC_MAYTURN = 0x02,
    AC_RECHOOSE = 0x04,
    AC_ENDED = AC_RECHOOSE,
    AC_VELOCITY = 0x08,
};

// One timed event of a set: a wait in event-time units (16 a tick), then a
// cue word whose bytes of value 1 play a sound.
struct ANIMEVENT {
    uint16_t wait;
    uint16_t cue;
};

struct ANIMSET {
    int16_t id;
    int16_t then; // the set that follows when this one ends
    char motion[10];
    const ANIMEVENT* events;
    uint8_t lastevent;
    uint8_t flags;
    const MOTIONREC* bound;
    uint8_t startblend;
    uint8_t followblend;
};

struct ANIMCTRL {
    MOVER* mover;
    const ANIMSET* set;
    int32_t event;
    int32_t ctrlflags;
    int32_t cues;
    MOSTATE* motions; // head of the figure's motion-state list
    const ANIMEVENT* eventptr;
    int32_t eventtime;
    int32_t eventwait;
};

extern ANIMSET animsets[ANIM_SETS];
// The running-animation table: 5 styles x 9 gaits.
extern const int16_t LOCOSET[5][9];

// Forgets the module's state (the loaded file is not freed: its memory may
// be gone with the rest).
void ANIM_reset();
// The motion file the host hands over (or null: the layer loads "anim.mo").
void ANIM_init(const void* motiondata);
void ANIM_free();
void ANIM_bindsets();
// The match step passes (elapsed x 100) >> 16.
void ANIM_advanceclock(int32_t amount);
void ANIM_play(ANIMCTRL* ctrl, int32_t set, int32_t startevent);
void ANIM_start(ANIMCTRL* ctrl, int32_t set, int32_t startevent, int32_t followup);
void ANIM_tick(ANIMCTRL* ctrl, MOVER* mover);
void ANIM_onframe(MOSTATE* state);
int32_t ANIM_chooselocomotion(MOVER* mover);
void ANIM_setrate(MOVER* mover);
int32_t ANIM_isbound(int32_t set);
int32_t ANIM_predict(int32_t set, int32_t frame, int32_t heading, const SIMPOINT* from, SIMPOINT* result,
                     int32_t* ticks);
// The number of the set a controller plays; -1 before the first.
int32_t ANIM_current(const ANIMCTRL* ctrl);

} // namespace kova
