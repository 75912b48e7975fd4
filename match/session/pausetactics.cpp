// Screen 18: formation, strategy and the position diagram.
#include "match/session/pausetactics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "match/engine/form.h"
#include "match/engine/lineup.h"
#include "match/engine/match.h"
#include "match/engine/team.h"
#include "match/view/preview.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {

const std::array<int32_t, 5> PAUSE_formationtexts = {57, 60, 1035, 58, 59};
const std::array<int32_t, 5> PAUSE_indoorformationtexts = {47, 56, 48, 41, 49};
const std::array<int32_t, 5> PAUSE_strategytexts = {103, 119, 681, 290, 101};
const std::array<int32_t, 17> PAUSE_positiontexts = {101, 1036, 859, 860, 190, 560, 559, 864, 862,
                                                     192, 562, 564, 863, 861, 191, 561, 563};

PAUSETACTICSSTATE PAUSE_tactics;

namespace {

int32_t indoor() { return pitch.venue == VENUE_INDOOR; }

int32_t sidecount(int32_t side)
{
    int32_t n = matchteams[side].count;
    // The count is held to 0 to 11, whatever the team record says, because it bounds the loop over
    // the players.
    return n < 0 ? 0 : n > 11 ? 11 : n;
}

void applyoffsets() { FORM_setuseroffsets(PAUSE_tactics.side, PAUSE_tactics.offsets); }

// Gathers the slots in use in rising order. If the tactic bytes of slots 0, 2 and 5 are set, codes
// holds 0, 2, 5 and selection 2 means slot 5, so offsets must be indexed by the code and not by
// the selection.
void readpositions(PAUSETACTICSSTATE& s)
{
    s.codecount = 0;
    for (int32_t j = 0; j < FORM_SLOTS; ++j)
        if (FORM_tacticbyte(s.side, j))
            s.codes[size_t(s.codecount++)] = j;
    FORM_getuseroffsets(s.side, s.offsets);
}

// "%s, %c." of the player the side has in formation position 'code'.
void nameofposition(PAUSETACTICSSTATE& s, int32_t code)
{
    // Cleared first, so a position nobody holds shows no name.
    s.playername[0] = 0;
    const MATCHTEAM& team = matchteams[s.side];
    for (int32_t i = 0; i < sidecount(s.side); ++i) {
        const MATCHPLAYER* p = team.players[size_t(i)];
        if (!p || p->slot != code)
            continue;
        int32_t squad = LINEUP_currentof(s.side, i);
        const char* name = MATCHSETUP_playername(s.side, squad);
        // A squad number outside 0 to 15 has no record, and the initial is then a space.
        const uint8_t* record = squad >= 0 && squad < 16 ? matchsetup.side[s.side].squad[squad] : nullptr;
        char initial = record ? char(record[DBPLAYER_INITIAL]) : ' ';
        std::snprintf(s.playername, sizeof s.playername, "%s, %c.", name ? name : "", initial);
        return;
    }
}

} // namespace

// The first offset runs down the diagram and the second across it. Offset {3, -2} at scale 4 lands
// 12 below and 8 left of the centre.
void PAUSE_tacticsmarker(const int8_t offset[2], int32_t scale, int32_t* x, int32_t* y)
{
    *x = offset[1] * scale + PAUSETACTICS_CENTREX;
    *y = offset[0] * scale + PAUSETACTICS_CENTREY;
}

// Inverse of PAUSE_tacticsmarker, except that the division drops the remainder: at scale 4, 11
// pixels from the centre give offset 2, which maps back to 8. The clamp keeps the result within an
// int8_t.
void PAUSE_tacticsoffsets(int32_t x, int32_t y, int32_t scale, int8_t offset[2])
{
    if (scale <= 0)
        scale = 1;
    offset[0] = int8_t(std::clamp((y - PAUSETACTICS_CENTREY) / scale, -128, 127));
    offset[1] = int8_t(std::clamp((x - PAUSETACTICS_CENTREX) / scale, -128, 127));
}

void PAUSE_tacticsload(int32_t side)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.side = side & 1;
    // Indoor formations are numbered from PAUSETACTICS_INDOOROFFSET in the team record but held
    // here as 0 to 4. PAUSE_tacticsformation adds the offset back.
    s.formation = std::clamp(matchteams[s.side].formation - (indoor() ? PAUSETACTICS_INDOOROFFSET : 0), 0, 4);
    s.strategy = std::clamp(matchteams[s.side].mood, 0, 4);
    readpositions(s);
    s.selected = 0;
    s.moving = 0;
    s.playername[0] = 0;
}

int32_t PAUSE_tacticseditable() { return PAUSE_tactics.localsides[size_t(PAUSE_tactics.side & 1)] != 0; }

void PAUSE_tacticspreview()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    if (!PAUSE_tacticseditable())
        return;
    int32_t count = 0;
    MODEL_previewformation(s.side, s.strategy, &count);
    // Selection 0 means that no position is chosen, so it is passed as -1.
    MODEL_markslot(s.selected > 0 ? s.selected : -1);
}

// Index 0 stands for no selection, so the cycle skips codes[0]. With 11 players and 11 positions
// it runs from 1 to 10 and then back to 0.
void PAUSE_tacticsselectnext()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.selected += 1;
    s.moving = 0;
    // A formation with fewer positions than players (or the reverse) ends
    // the cycle at the shorter of the two.
    if (s.selected >= std::min(sidecount(s.side), s.codecount)) {
        s.selected = 0;
        s.playername[0] = 0;
        return;
    }
    int32_t code = s.codes[size_t(s.selected)];
    PAUSE_tacticsmarker(s.offsets[code], s.scale, &s.markerx, &s.markery);
    nameofposition(s, code);
}

void PAUSE_tacticsmovemarker(int32_t x, int32_t y)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    if (s.selected <= 0)
        return;
    // The marker is held inside the diagram's square before its offset is worked out.
    s.markerx = std::clamp(x, PAUSETACTICS_CENTREX - PAUSETACTICS_HALF, PAUSETACTICS_CENTREX + PAUSETACTICS_HALF);
    s.markery = std::clamp(y, PAUSETACTICS_CENTREY - PAUSETACTICS_HALF, PAUSETACTICS_CENTREY + PAUSETACTICS_HALF);
    PAUSE_tacticsoffsets(s.markerx, s.markery, s.scale, s.offsets[s.codes[size_t(s.selected)]]);
    applyoffsets();
}

void PAUSE_tacticsstrategy(int32_t step)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    // The second remainder brings negative steps back into 0 to 4: from 0, a step of -1 gives -1,
    // then 4.
    s.strategy = ((s.strategy + step) % 5 + 5) % 5;
    TEAM_setmood(s.side, s.strategy);
}

void PAUSE_tacticsformation(int32_t step)
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.formation = ((s.formation + step) % 5 + 5) % 5;
    TEAM_setformation(s.side, s.formation + (indoor() ? PAUSETACTICS_INDOOROFFSET : 0));
    // The offsets held here are sent again after the formation is set, and then read back together
    // with the slots of the new formation. The selection is dropped because its index may now mean
    // another slot.
    applyoffsets();
    readpositions(s);
    s.selected = 0;
    s.moving = 0;
    s.playername[0] = 0;
}

int32_t PAUSE_tacticsotherside()
{
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    int32_t other = s.side ^ 1;
    // Returns 0 and leaves the current side loaded when the owner has no claim on the other one.
    if (!s.ownersides[size_t(other)])
        return 0;
    PAUSE_tacticsload(other);
    if (PAUSE_tacticseditable())
        PAUSE_tacticspreview();
    else {
        // PAUSE_tacticspreview returns early for a side that cannot be edited, so the preview is
        // called directly, with -1 as the strategy.
        int32_t count = 0;
        MODEL_previewformation(0, -1, &count);
    }
    return 1;
}

// There is one spare copy and it does not record its side. Restoring applies it to whichever side
// is current.
void PAUSE_tacticssaveoffsets() { std::memcpy(PAUSE_tactics.spare, PAUSE_tactics.offsets, sizeof PAUSE_tactics.spare); }

void PAUSE_tacticsrestoreoffsets()
{
    std::memcpy(PAUSE_tactics.offsets, PAUSE_tactics.spare, sizeof PAUSE_tactics.offsets);
    applyoffsets();
}

void PAUSE_tacticsunlight() { PAUSE_tactics.lit = 0; }

void PAUSE_tacticsinit() {}
void PAUSE_tacticstick() {}
void PAUSE_tacticsdraw() {}

} // namespace kova
