// The player models: three shared jointed models (low, medium, high
// detail) and the 23 render records (team 0's eleven, team 1's eleven, the
// referee last) that make one player differ from another: identity, number,
// skin and hair, the textures of his kit and face, his colour tables and
// his eight limb tables. Records follow the line-ups; the models' joints
// take the 18 bones of a pose.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/vecmat.h"
#include "lib/gfx/window.h"
#include "view/pcob.h"
#include "view/r3d.h"

namespace kova {

struct MATCHPLAYER;
struct BONEPOSE;
struct TUBESPRITE; // one sprite of a limb sprite set (the limb sprites)

constexpr int MODEL_RECORDS = 23;
constexpr int MODEL_REFEREE = 22;
constexpr int MODEL_BONES = 18;
constexpr int MODEL_LIMBS = 8;
constexpr int MODEL_LEVELS = 3; // 0 low, 1 medium, 2 high
constexpr int MODEL_PARTS = 10; // materials a level may have
constexpr int32_t MODEL_OFFPITCH = 65536; // a world x this large: not on the pitch

// A limb table: where the pipeline leaves the limb's points for this draw,
// the limb's thickness, mirror and roll, its tilt groups and its material.
struct TUBELIMB {
    const OCOORD* screena; // 0: end A on screen
    const OCOORD* screenb; // 1: end B
    const OTPOINT* viewa; // 2: end A in view space
    const OTPOINT* viewb; // 3
    const VECTOR* direction; // 4: the third point minus A, view space
    int32_t thickness; // 5: half thickness, world units
    int32_t mirror; // 6: 1 for the left-side limbs
    int32_t rolloffset; // 7: 65,536 steps to the turn
    int32_t groups; // 8
    int32_t keys[15]; // 9-23: tilt keys, descending
    int32_t sizes[15]; // 24-38
    TUBESPRITE* first[15]; // 39-53: each group's first sprite
    PCMATERIAL material; // 54-59: kind 4, mapping, 0, sprite, limb colour table
};

struct PLAYERRENDER {
    int32_t playerid; // database id; 0 without a player
    int32_t shirt;
    int32_t skin; // ramp 23-26; also picks the face texture
    int32_t hair;
    int32_t flags; // per frame: 0x20 no controller, 0x40 remote, 0x80 ball, bits 0-3 colour
    int32_t drawn;
    MATCHPLAYER* player; // null for the referee
    int32_t heading; // 1,024 steps to the turn
    int32_t side; // 0 team 0; 1 team 1 and the referee
    TUBELIMB limbs[MODEL_LIMBS]; // limb order
    WINDOW* numbers[2]; // painted back number, medium and high level
    uint8_t* limbtable; // 256 bytes in "LCLUT"
    uint8_t* kittable; // the next 256
    SHAPE* parts[MODEL_LEVELS][MODEL_PARTS]; // texture per material, by level
    int32_t trophy; // 1 while he carries the trophy
};

struct MODELTEAM {
    SHAPE* outfieldback[MODEL_LEVELS]; // back-number textures, level 0 none
    SHAPE* keeperback[MODEL_LEVELS];
    int32_t keeper; // line-up position of the keeper (see MODEL_init / MODEL_syncteams)
};

struct MODELLOD {
    PCOBHEADER* header;
    PCMATERIAL* materials;
    int32_t count;
};

struct MODELSTATE {
    int32_t teamcount[2]; // 0 hides a team
    OTPOINT world[MODEL_RECORDS]; // render positions, world units
    OTPOINT view[MODEL_RECORDS]; // camera space (the frame's drawing)
    OCOORD screen[MODEL_RECORDS];
    MODELLOD lods[MODEL_LEVELS];
    PCNODE* bones[MODEL_LEVELS][MODEL_BONES];
    PCMESH* limbmeshes[MODEL_LEVELS][MODEL_LIMBS]; // level 0 none
    int32_t meddistance, lowdistance; // camera depths
    int32_t hiddenteam; // -1, or the side shown alone
    int32_t changed[22];
    OTPOINT shadowquad[4]; // corner offsets from a player's position
    SHAPE* shadow;
    int32_t smallart;
    // Shapes and fonts of the drawing.
    SHAPE* ballshadow;
    SHAPE* markers[2];
    SHAPE* arrows[8];
    SHAPE* target;
    SHAPE* balls[12]; // the bank's first 12
    SHAPEFILE* mirroredbank; // "BFSH", every shape mirrored
    SHAPE* mirroredballs[12];
    const void* numberfont; // "begoth12.ffn"
    const void* labelfont; // "begoth8.ffn"
    // Colour tables of the drawing (the kit colour tables' start-up).
    uint8_t* lclut; // "LCLUT"
    uint8_t markertables[5][256];
    uint8_t arrowtables[4][256];
    uint8_t shadowtable[256];
    TUBESPRITE* tubesets[10]; // limb sprite sets, freed with the colour tables
};

extern PLAYERRENDER MODEL_render[MODEL_RECORDS];
extern MODELTEAM MODEL_teams[2];
extern MODELSTATE MODEL_state;

extern const char* const MODEL_bonenames[MODEL_BONES];
extern const char* const MODEL_limbnames[MODEL_LIMBS];

// Calls into what this layer does not own yet. Defaults: the limb sets are
// not built; the pose comes from the engine's live motions; every line-up
// position may have a database player.
extern void (*MODEL_limbbuilder)(int32_t* counts); // MODEL_buildlimbtables
// Fills 18 bones of a record's current pose; 0 when there is none.
extern int32_t (*MODEL_posehook)(int32_t record, BONEPOSE* bones);

void MODEL_setart(int32_t small);
void MODEL_init(int32_t count0, int32_t count1);
void MODEL_free();
void MODEL_resetview();
void MODEL_syncteams(int32_t changed);
void MODEL_restoreteams(const uint8_t* lineup);
void MODEL_rebuildchanged();
void MODEL_hideotherteam(int32_t team);
void MODEL_setlodranges(int32_t projection);
void MODEL_setpose(int32_t record, int32_t level);
void MODEL_bindparts(int32_t record, int32_t level);
SHAPE* MODEL_getpart(int32_t level, SHAPE* const* parts, const char* name);
void MODEL_setpart(int32_t level, SHAPE** parts, SHAPE* texture, const char* name);
void MODEL_setface(int32_t level, int32_t record, SHAPEFILE* bank);
void MODEL_resolveparts(PCMATERIAL* materials, int32_t count, SHAPEFILE* first, SHAPEFILE* second, SHAPE** parts);
void MODEL_linkplayers();
void MODEL_setshadow(int32_t angle);
void MODEL_compilelods();
void MODEL_translatekinds();
void MODEL_bindbones();
void MODEL_bindtubes(int32_t level);

// The whole state back to a fresh program's (tests).
void MODEL_reset();

} // namespace kova
