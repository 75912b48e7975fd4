// The motion engine: the motion file, a fixed pool of motion states and the
// per-figure lists of states that play, cross-fade and loop in step with one
// motion clock (100 clock units a tick). It answers how a skeleton stands
// now, how far its root travels in the current frame and where a contact
// point will be at a given frame. Weights are 16.16 fractions, so every
// machine of a linked match samples the same figures.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/simmath.h"

namespace kova {

struct ANIMCTRL;
struct MOSTATE;

// The bones of a pose, in the order of the player models.
constexpr int MOTION_BONES = 18;
constexpr int MOTION_POOLSIZE = 132;
constexpr int32_t MOTION_ONE = 65536; // weight 1.0

// Motion record flags (byte 14).
enum : uint8_t {
    MOTION_LOOPS = 0x10,
    MOTION_HOLDS = 0x20,
};

// Frame record flags (byte 0).
enum : uint8_t {
    FRAME_POOLED = 0x01, // the rotations are rotation-pool indices
    FRAME_CONTACT = 0x02, // a contact point follows the rotations
};

// MOSTATE playflags and blendflags.
enum : uint8_t {
    PLAY_LOOPS = 0x20,
    PLAY_DONE = 0x80,
    BLEND_HASPARTNER = 0x01,
    BLEND_FADING = 0x02,
    BLEND_RAMPS = 0x04,
    BLEND_FROMFACING = 0x20,
};

// MOTIONREQ flags: the low byte goes to playflags, the high to blendflags.
enum : int32_t {
    REQ_LOOPS = 0x20,
    REQ_FROMFACING = 0x2000,
};

// The fixed head of a frame record, decoded; the rotations and the contact
// point follow it in the file.
struct MOTIONFRAME {
    uint8_t flags;
    uint8_t size;
    int16_t facing; // of the root, relative to its travel
    int16_t direction; // of the travel, relative to the motion's angle
    uint16_t distance; // 8.8
    int16_t height;
};

// A motion record of the file, read field by field; the frames are reached
// through 'frameptr' (one entry a frame, checked against the file at load).
struct MOTIONREC {
    char name[8];
    const uint8_t* firstframe;
    uint8_t bones;
    uint8_t frames;
    uint8_t flags;
    uint8_t spare15;
    uint16_t frameduration; // clock units
    uint16_t index;
    int16_t firstcontact;
    int16_t kickframe;
    int16_t firstfacing;
    int16_t spare26;
    int32_t speed; // the whole part is the recorded speed in 8.8 units a tick
    const uint8_t* const* frameptr;
};

// The loaded file: its bytes, the bone table, the rotation pool and the motions.
struct MOTIONFILE {
    const uint8_t* base;
    int32_t size;
    const uint8_t* bonetable;
    int32_t bonecount; // bone records that lie inside the file
    const uint8_t* rotations;
    int32_t rotationcount;
    std::vector<MOTIONREC> motions;
    std::vector<const uint8_t*> frames;
};

using MOTIONCALLBACK = void (*)(MOSTATE* state);

struct MOSTATE {
    const MOTIONREC* motion;
    MOSTATE* next;
    MOSTATE* prev;
    uint8_t playflags;
    uint8_t blendflags;
    int32_t frame;
    int32_t duration; // clock units a frame
    int32_t invduration; // 16.16 reciprocal of duration
    int32_t nexttime;
    int32_t frametime;
    int32_t weight; // 16.16, 0 to 1.0
    int32_t weightstep;
    const uint8_t* framedata;
    int32_t setid;
    ANIMCTRL* owner;
    MOTIONCALLBACK callback;
    int32_t angle;
    int32_t loops;
};

// One bone of a sampled pose: a unit quaternion in 16.16, the offset from
// the parent, one spare word.
struct BONEPOSE {
    int32_t qx, qy, qz, qw;
    int32_t x, y, z;
    int32_t spare;
};

struct MOTIONREQ {
    int32_t setid;
    ANIMCTRL* owner;
    const MOTIONREC* motion;
    int32_t flags;
    int32_t startframe;
    int32_t rate; // 16.16
    MOTIONCALLBACK callback;
    int32_t angle;
};

struct MOTIONPOOL {
    const MOTIONFILE* file;
    int32_t clock;
    int32_t count;
    int32_t freecount;
    MOSTATE* freelist;
    MOSTATE* states;
    const uint8_t* bonetable;
    const uint8_t* rotations;
};

extern MOTIONPOOL motionpool;
extern MOTIONREQ motionrequest;

// Reads a motion file held in memory into 'out'; every offset, count, frame
// size and rotation index is checked against the bytes. False with a reason
// for a file that does not hold together.
bool MOTION_parse(const uint8_t* bytes, int32_t size, MOTIONFILE* out, const char** error);

// Forgets the pool and the current file as the program starts (frees nothing).
void MOTION_reset();
void MOTION_initpool(int32_t count, int32_t flags);
void MOTION_freepool();
// Loads the named file whole and makes it current; aborts when it is missing
// or malformed. Returns the file's memory block address.
void* MOTION_load(const char* name);
// Makes a file already in memory current; its size comes from the memory
// block that holds it.
void MOTION_relocate(const void* address);
const MOTIONFILE* MOTION_current();
const MOTIONREC* MOTION_find(const MOTIONFILE* file, const char* name);
void MOTION_setclock(int32_t value);
void MOTION_addclock(int32_t amount);

void MOTION_start(MOSTATE** list, const MOTIONREQ* request);
void MOTION_blend(MOSTATE** list, const MOTIONREQ* request, int32_t frames);
// Advances one state of a list while it is due.
void MOTION_advance(MOSTATE** list, MOSTATE* state);
void MOTION_advancelist(MOSTATE** list);
void MOTION_setangle(MOSTATE* head, int32_t angle);
void MOTION_setrate(MOSTATE* state, int32_t rate);
// Frees every state of a list (a figure that leaves the match).
void MOTION_freelist(MOSTATE** list);
void MOTION_root(const MOSTATE* head, int32_t* facing, int32_t* direction, int32_t* distance, int32_t* height);
int32_t MOTION_predict(const MOSTATE* state, const MOTIONREC* motion, int32_t frame, int32_t heading,
                       const SIMPOINT* from, SIMPOINT* result, int32_t* time);
void MOTION_samplepose(const MOSTATE* head, BONEPOSE* bones);
void MOTION_pack(const MOSTATE* head, int16_t words[5]);
void MOTION_unpack(const MOTIONFILE* file, const int16_t words[5], BONEPOSE* bones);

// Frame record fields.
MOTIONFRAME MOTION_frame(const uint8_t* frame);
int32_t MOTION_framefacing(const uint8_t* frame);
int32_t MOTION_framedirection(const uint8_t* frame);
int32_t MOTION_framedistance(const uint8_t* frame);
int32_t MOTION_frameheight(const uint8_t* frame);
// True when the frame carries a contact point; x, y, z into 'out'.
bool MOTION_framecontact(const MOTIONREC* motion, const uint8_t* frame, SIMPOINT* out);

// The quaternion mix of sampling: from a toward b by t (16.16), the shorter way.
void MOTION_mixquat(const int32_t a[4], const int32_t b[4], int32_t t, int32_t out[4]);
void MOTION_normalise(int32_t q[4]);

} // namespace kova
