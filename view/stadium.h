// Everything around the pitch: four stands, goals with see-through nets,
// floodlights, the scenery outside, the indoor arena's walls, the
// scoreboard with both team names and the score, the sky behind it all,
// and the trophy one player carries at a final.
#pragma once
#include <cstdint>

#include "lib/gfx/window.h"
#include "view/r3d.h"

namespace kova {

struct VENUE {
    const char* art; // the venue archive, "%s.viv"
    uint8_t goals, outside, floodlights, walls;
    int32_t width, length; // the grass the turf draws, ground units
    const char* scoreboard;
};
extern const VENUE STADIUM_venues[16];

struct STADIUMOBJECT {
    PCOBHEADER* object;
    PCMATERIAL* materials;
    int32_t count;
};

struct STADIUMSTATE {
    int32_t venue = -1; // -1 when none
    int32_t indoorvenue;
    STADIUMOBJECT stands[4];
    SHAPEFILE* stadiumbank; // private "FSH" copies
    SHAPEFILE* netbank;
    SHAPEFILE* lightsbank;
    SHAPEFILE* outsidebank;
    STADIUMOBJECT goals[2]; // goal 1 at +z, goal 2 at -z
    int32_t goallimit[2];
    int32_t goaldrawn[2];
    STADIUMOBJECT floodlights, outside;
    STADIUMOBJECT walls[4], wallcopies[4];
    int32_t walllimit[4];
    int32_t walldrawn[4];
    int32_t nethide[2];
    int32_t standorder[3]; // the stands this frame added, in order
    WINDOW* scoreboard;
    SHAPE* unpainted;
    uint8_t background[3];
    uint32_t skycolour, floorcolour;
    int32_t namewidth; // the widest name the scoreboard last allowed
    uint8_t* nettables; // "AANET"
    uint8_t* netlist[256];
    int32_t trophyenabled;
    STADIUMOBJECT trophy;
    SHAPEFILE* trophybank;
};
extern STADIUMSTATE STADIUM_state;

// The match scores the scoreboard shows (side 0, side 1); 0 until the
// session fills it.
extern int32_t (*STADIUM_scorehook)(int32_t side);

void STADIUM_open(int32_t venue);
int32_t STADIUM_venue();
void STADIUM_pitchsize(int32_t* width, int32_t* length);
void STADIUM_load(int32_t weather, int32_t floodlit);
void STADIUM_loadnets();
void STADIUM_drawscoreboard();
void STADIUM_drawbackground(R3DMATRIX* matrix);
void STADIUM_draw(R3DMATRIX* matrix);
void STADIUM_drawnets(R3DMATRIX* matrix);
void STADIUM_setnetflags(int32_t n);
void STADIUM_free();
void STADIUM_opentrophy();
void STADIUM_loadtrophy();
void STADIUM_remaptrophy();
void STADIUM_freetrophy();
void STADIUM_drawtrophy(R3DMATRIX* bone);
void STADIUM_blendtable(uint8_t* table, int32_t a, int32_t colour, const uint8_t* rgb, const uint8_t* palette);
void STADIUM_buildnettables();
void STADIUM_freenettables();
// The background colour for a venue kind, weather and lighting.
void STADIUM_backgroundcolour(int32_t indoor, int32_t weather, int32_t floodlit, uint8_t* rgb);
// A fresh program's state (tests).
void STADIUM_reset();

} // namespace kova
