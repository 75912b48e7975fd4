// Screen 18: a side's formation and strategy, and single positions of the
// formation pushed around on a square diagram of the pitch (the engine's
// per-position user offsets).
#pragma once

#include <array>
#include <cstdint>

namespace kova {

// The diagram: a square around its centre, 125 pixels to each edge.
constexpr int32_t PAUSETACTICS_CENTREX = 500;
constexpr int32_t PAUSETACTICS_CENTREY = 205;
constexpr int32_t PAUSETACTICS_HALF = 125;
constexpr int32_t PAUSETACTICS_INDOOROFFSET = 6; // indoor formation words follow the outdoor ones
constexpr int32_t PAUSETACTICS_FORMATIONS = 5; // on offer at either venue

extern const std::array<int32_t, 5> PAUSE_formationtexts; // outdoors
extern const std::array<int32_t, 5> PAUSE_indoorformationtexts;
extern const std::array<int32_t, 5> PAUSE_strategytexts;
extern const std::array<int32_t, 17> PAUSE_positiontexts; // by position code

struct PAUSETACTICSSTATE {
    int32_t side;
    std::array<int32_t, 2> ownersides; // the sides the owner plays for
    std::array<int32_t, 2> localsides; // the sides this machine has controllers on
    int32_t formation; // 0-4, without the indoor offset
    int32_t strategy; // the team's mood 0-4
    std::array<int32_t, 17> codes; // the position codes the formation uses, in order
    int32_t codecount;
    int8_t offsets[17][2]; // the working copy: vertical, horizontal
    int8_t spare[17][2];
    int32_t limit; // the engine's largest offset
    int32_t scale; // whole pixels per offset unit
    int32_t selected; // index into codes; 0 none (the goalkeeper is never chosen)
    int32_t markerx, markery;
    int32_t moving;
    int32_t focus; // index into the focus order
    int32_t lit; // 0 none, 1 strategy lit, 2 formation lit
    int32_t markercolour, crosscolour;
    char playername[80];
    std::array<int32_t, 10> records; // kit record of each role
};

extern PAUSETACTICSSTATE PAUSE_tactics;

// Where a working offset pair puts the marker, and the offsets a marker
// position gives (integer division towards zero).
void PAUSE_tacticsmarker(const int8_t offset[2], int32_t scale, int32_t* x, int32_t* y);
void PAUSE_tacticsoffsets(int32_t x, int32_t y, int32_t scale, int8_t offset[2]);

// Reads the side's formation, strategy, used positions and offsets.
void PAUSE_tacticsload(int32_t side);
// The selector: 1 up to the players on the pitch, then none.
void PAUSE_tacticsselectnext();
// The marker moved to (x, y), held inside the diagram; the selected
// position's offsets follow and are applied.
void PAUSE_tacticsmovemarker(int32_t x, int32_t y);
void PAUSE_tacticsstrategy(int32_t step);
void PAUSE_tacticsformation(int32_t step);
// Switches to the other side when the owner plays for it; 1 when it did.
int32_t PAUSE_tacticsotherside();
// Whether this machine shows the editor (else a waiting box).
int32_t PAUSE_tacticseditable();
// The preview of the edited side, marking the selection (when editable).
void PAUSE_tacticspreview();
// Unused by the screen: the spare copy of the offsets, and the lit names
// put back to plain.
void PAUSE_tacticssaveoffsets();
void PAUSE_tacticsrestoreoffsets();
void PAUSE_tacticsunlight();

void PAUSE_tacticsinit();
void PAUSE_tacticstick();
void PAUSE_tacticsdraw();

// Puts the tactics screen back as the program starts.
void PAUSE_resettactics();

} // namespace kova
