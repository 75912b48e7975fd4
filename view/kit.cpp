// Kit choice and kit records.
#include "view/kit.h"

#include <cstdio>
#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/init.h"
#include "lib/sys/random.h"
#include "view/art.h"
#include "view/model.h"
#include "view/pal.h"
#include "services/matchsetup.h"

namespace kova {

// Kit list words 2-10 and limb list words 12-21; words 0, 1, 9, 10 and 11
// take the referee's skin and hair when the kit is chosen.
const REFKIT REFKITS[6] = {
    {{0, 0, 22, 19, 19, 0, 22, 22, 22, 0, 0}, {0, 22, 19, 22, 22, 22, 19, 0, 0, 0, 22}},
    {{0, 0, 15, 19, 19, 0, 22, 22, 15, 0, 0}, {0, 15, 15, 22, 22, 22, 19, 0, 0, 0, 22}},
    {{0, 0, 17, 19, 19, 0, 22, 22, 17, 0, 0}, {0, 17, 17, 22, 22, 22, 19, 0, 0, 0, 22}},
    {{0, 0, 21, 19, 19, 0, 22, 22, 21, 0, 0}, {0, 21, 21, 22, 22, 22, 19, 0, 0, 0, 22}},
    {{0, 0, 7, 19, 19, 0, 22, 22, 7, 0, 0}, {0, 7, 7, 22, 22, 22, 19, 0, 0, 0, 22}},
    {{0, 0, 11, 19, 19, 0, 22, 22, 11, 0, 0}, {0, 11, 11, 22, 22, 22, 19, 0, 0, 0, 22}},
};

// Each pair is hair ramp, then skin ramp: KIT_choosereferee puts the first in kit word 1 and the
// second in kit words 0, 9 and 10 and limb word 0.
const int32_t REFSKIN[4][2] = {{27, 23}, {30, 26}, {28, 24}, {28, 25}};

// Column 0 becomes the team's sleeves value. Columns 1 and 2 are indices into the kit's own
// colours, not ramps: row {0, 1, 1} takes the second kit colour for limb words 1 and 2.
const int32_t JERSEYSTYLE[20][3] = {
    {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 0, 1},
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2, 2}, {0, 0, 0}, {0, 1, 1}, {0, 0, 0}, {0, 1, 1},
};

// Kind 2 marks a style whose second colour counts in the clash tests as well as its first. The
// index is the zero-based style.
const int32_t JERSEYKIND[20] = {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 2};

// Rows go in pairs, one for each side, chosen by the keeper cycle. The first 9 columns fill keeper
// kit words 2-10, the other 10 fill keeper limb words 1-10.
const int32_t KEEPERKIT[12][19] = {
    {1, 22, 17, 0, 22, 19, 1, 1, 19, 1, 0, 22, 22, 19, 22, 1, 22, 19, 22},
    {14, 9, 22, 0, 22, 19, 9, 9, 19, 9, 0, 22, 9, 19, 9, 9, 22, 19, 9},
    {22, 19, 1, 0, 22, 19, 19, 19, 19, 19, 0, 22, 1, 19, 1, 19, 1, 19, 1},
    {13, 6, 22, 0, 22, 19, 13, 13, 19, 13, 0, 22, 6, 19, 22, 13, 22, 19, 22},
    {7, 22, 1, 0, 22, 19, 7, 7, 19, 7, 0, 22, 1, 19, 22, 7, 22, 19, 22},
    {17, 22, 19, 0, 22, 19, 22, 22, 19, 22, 0, 22, 22, 19, 17, 22, 19, 19, 17},
    {21, 14, 22, 0, 22, 14, 21, 21, 19, 21, 0, 22, 22, 14, 22, 21, 22, 19, 22},
    {16, 22, 7, 0, 22, 19, 22, 22, 19, 22, 0, 22, 22, 19, 22, 22, 22, 19, 22},
    {15, 22, 11, 0, 22, 19, 15, 15, 19, 15, 0, 22, 11, 19, 22, 15, 22, 19, 22},
    {7, 22, 11, 0, 22, 19, 7, 7, 19, 7, 0, 22, 22, 19, 19, 7, 22, 19, 19},
    {6, 22, 19, 0, 22, 19, 22, 22, 19, 22, 0, 22, 6, 19, 6, 22, 19, 19, 6},
    {14, 13, 22, 0, 22, 19, 22, 22, 19, 22, 0, 22, 13, 19, 22, 22, 22, 19, 22},
};

// Colours that clash with the row's colour, ended by -1. The lists are not symmetric: 18 names 17,
// but 17 does not name 18, so a lookup has to try both directions.
const int8_t KITCLASH[KIT_COLOURS][5] = {
    {1, 5, -1},      {0, 2, 5, -1},  {1, 5, -1},       {4, 7, -1},      {3, 5, 7, -1},  {4, 0, 1, 2, -1},
    {7, -1},         {6, 8, 3, 4, -1}, {7, -1},        {10, -1},        {9, 11, -1},    {10, -1},
    {13, -1},        {12, 14, -1},   {13, 15, -1},     {14, 22, 18, -1}, {17, -1},      {16, 17, -1},
    {17, 15, 22, -1}, {20, -1},      {19, 21, -1},     {20, 22, -1},    {15, 18, 21, -1}, {-1},
    {-1},            {-1},           {-1},             {-1},            {-1},           {-1},
    {-1},
};

// Replacement for the second team's jersey and shorts colours when no kit combination is accepted.
const int32_t KITSUBSTITUTE[KIT_COLOURS] = {11, 11, 11, 14, 14, 14, 10, 10, 10, 17, 17, 17, 1, 1, 1, 1,
                                            7,  7,  7,  14, 7,  7,  1,  0,  0,  0,  0,  0,  0, 0, 0};

const int32_t KITNUMBERSHADE[KIT_COLOURS] = {0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1,
                                             0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

KITSTATE KIT_state;

namespace {

// Kit bytes of a team record.
constexpr int KB_COLOURS = 36, KB_STYLE = 39, KB_THIGH = 41, KB_SOCK = 43, KB_KIT = 45;

// A kit byte from a team record, held inside its table as a backstop: the
// readers of custom and linked teams refuse bad bytes before they get here.
int32_t kitcolour(const uint8_t* team, int32_t kit, int i)
{
    // The byte is read as signed, so 200 becomes -56 and ends as colour 0, while 40 ends as the
    // last colour. Each kit has nine bytes: colour 3 of kit 1 is at 45 + 9 + 3 = 57.
    int32_t c = int8_t(team[KB_KIT + 9 * kit + i]);
    return c < 0 ? 0 : (c >= KIT_COLOURS ? KIT_COLOURS - 1 : c);
}

int32_t kitstyle(const uint8_t* team, int32_t kit)
{
    // Records count styles from 1 and the tables from 0, so a stored 1 gives row 0. A stored 0
    // also lands on row 0.
    int32_t s = int8_t(team[KB_STYLE + kit]) - 1;
    return s < 0 ? 0 : (s > 19 ? 19 : s);
}

bool kitlists(int32_t a, int32_t b)
{
    // Looks in one direction only and does not check a; KIT_clash does the range check first.
    for (int k = 0; k < 5 && KITCLASH[a][k] >= 0; k++)
        if (KITCLASH[a][k] == b)
            return true;
    return false;
}

// The palette of a shape: kind and entries, or null.
const uint8_t* kitpalette(SHAPE* shape, int32_t* kind, int32_t* entries)
{
    SHAPE* clut = shape ? getshapeclut(shape) : nullptr;
    if (!clut)
        return nullptr;
    *kind = shapetypebyte(clut);
    // The kind may already be written when null is returned, so callers must go by the pointer and
    // not by the outputs.
    if (*kind != CLUT_VGA && *kind != CLUT_RGB)
        return nullptr;
    int32_t n = shapewidth(clut);
    *entries = n < 0 ? 0 : (n > 256 ? 256 : n);
    return shapepixels(clut);
}

// The card: one mesh "refcard" with one flat quad.
struct KITCARD {
    // The parts point at one another once KIT_initindicator has linked them, so a copy of this
    // struct would still refer to the original's mesh and vertices.
    PCOBHEADER header;
    PCMESH mesh;
    PCPOLY poly;
    PCMATERIAL material;
    int32_t vertices[12];
};
// The module's state; the reset puts it back as a whole.
struct KITMODSTATE {
    KITCARD kitcard;
};
KITMODSTATE st;

} // namespace

void KIT_reset()
{
    KIT_state = {};
    // This also clears the card's mesh link, so KIT_indicator gives null and KIT_drawindicator
    // does nothing until KIT_initindicator runs again.
    st = {};
}

int32_t KIT_clash(int32_t a, int32_t b)
{
    // Equality is tested before the range, so two equal numbers clash even when they lie outside
    // the table.
    if (a == b)
        return 1;
    if (a < 0 || b < 0 || a >= KIT_COLOURS || b >= KIT_COLOURS)
        return 0;
    return kitlists(a, b) || kitlists(b, a) ? 1 : 0;
}

// Tries the four kit combinations in order and takes the first acceptable one, with the first
// team's kit changing fastest: c = 1 is its kit 1 against the other's kit 0. The second team's
// record may be modified.
void KIT_choosepair(uint8_t* ta, uint8_t* tb, int32_t* kit, int32_t* style)
{
    int32_t scores[4] = {}, taken = -1;
    for (int32_t c = 0; c < 4 && taken < 0; c++) {
        int32_t ka = c % 2, kb = c / 2;
        int32_t a[4], b[4];
        for (int i = 0; i < 4; i++)
            a[i] = kitcolour(ta, ka, i), b[i] = kitcolour(tb, kb, i);
        int32_t kindA = JERSEYKIND[kitstyle(ta, ka)], kindB = JERSEYKIND[kitstyle(tb, kb)];
        int32_t score = 0;
        bool ok = !KIT_clash(a[0], b[0]);
        // Each step scores the jersey test just passed and runs the next one, so a failure stops
        // the chain and the score tells how far the pair got. Second colours are compared only for
        // kind 2 styles.
        if (ok)
            score++, ok = kindA != 2 || !KIT_clash(a[1], b[0]);
        if (ok)
            score++, ok = kindB != 2 || !KIT_clash(a[0], b[1]);
        if (ok)
            score++, ok = !(kindA == 2 && kindB == 2) || !KIT_clash(a[1], b[1]);
        if (ok) {
            score++;
            int32_t shortsA = KIT_clash(a[3], b[0]) || (kindB == 2 && KIT_clash(a[3], b[1]));
            int32_t shortsB = KIT_clash(b[3], a[0]);
            score += !shortsA;
            score += !shortsB;
            if (kindA == 2 && KIT_clash(b[3], a[1]))
                shortsB = 1;
            // Shorts that clash with the opponent's jersey are tolerated on one side; the pair is
            // refused only when both sides have them.
            if (!shortsA || !shortsB)
                taken = c;
        }
        scores[c] = score;
    }
    // No pair was accepted: the best score wins, and a tie keeps the lower combination. The second
    // team's jersey and shorts colours are then replaced in its record itself, so later readers
    // see them too; colour 4, for example, becomes 14.
    if (taken < 0) {
        taken = 0;
        for (int32_t c = 1; c < 4; c++)
            if (scores[c] > scores[taken])
                taken = c;
        int32_t kb = taken / 2;
        for (int i : {0, 3})
            tb[KB_KIT + 9 * kb + i] = uint8_t(KITSUBSTITUTE[kitcolour(tb, kb, i)]);
    }
    kit[0] = taken % 2, kit[1] = taken / 2;
    style[0] = kitstyle(ta, kit[0]);
    style[1] = kitstyle(tb, kit[1]);
}

void KIT_setteams()
{
    uint8_t* team[2] = {matchsetup.side[0].team, matchsetup.side[1].team};
    if (!team[0] || !team[1])
        abortmessage("Kits: the match set-up has no teams");
    int32_t id[2] = {int32_t(getle32(team[0])), int32_t(getle32(team[1]))};
    KITSTATE& k = KIT_state;
    // A negative cycle marks the first use and starts at 0. After that it advances when either
    // side's team id changes, wrapping from 5 to 0, so a rematch with the same sides keeps its
    // keeper kits. Swapped sides count as a change.
    if (k.keepercycle < 0)
        k.keepercycle = 0;
    else if (id[0] != k.previous[0] || id[1] != k.previous[1])
        k.keepercycle = (k.keepercycle + 1) % 6;
    k.previous[0] = id[0], k.previous[1] = id[1];
    int32_t style[2];
    // Must come before the colours are read below, as it can rewrite bytes in the second team's
    // record.
    KIT_choosepair(team[0], team[1], k.choice, style);
    for (int t = 0; t < 2; t++) {
        int32_t worn = k.choice[t];
        int32_t c[9];
        for (int i = 0; i < 9; i++)
            c[i] = kitcolour(team[t], worn, i);
        int32_t thigh = int8_t(team[t][KB_THIGH + worn]), sock = int8_t(team[t][KB_SOCK + worn]);
        const int32_t* row = JERSEYSTYLE[style[t]];
        int32_t sa = c[row[1]], sb = c[row[2]];
        // Cycle 2 gives rows 4 and 5, so the two keepers never share a row.
        int32_t keeper = 2 * k.keepercycle + t;
        TEAMKIT& tk = k.teams[t];
        tk = {};
        const int32_t kit[11] = {0, 0, c[0], c[1], c[2], 0, c[3], c[5], sa, 0, 0};
        // Thigh value 1 repeats the shorts colour in word 4 in place of the kit's own fifth
        // colour, and sock value 2 switches the last word from colour 5 to colour 6.
        const int32_t limb[11] = {0, sa, sb, c[3], thigh == 1 ? c[3] : c[4], c[5], c[6], 0, 0, 0, sock == 2 ? c[6] : c[5]};
        std::memcpy(tk.kit, kit, sizeof kit);
        std::memcpy(tk.limb, limb, sizeof limb);
        for (int i = 0; i < 9; i++)
            tk.keeperkit[2 + i] = KEEPERKIT[keeper][i];
        for (int i = 0; i < 10; i++)
            tk.keeperlimb[1 + i] = KEEPERKIT[keeper][9 + i];
        tk.style = style[t];
        tk.keeper = keeper;
        tk.sleeves = row[0];
        // Value 1 has already been handled through the limb colour, so it becomes 0 here; 2 and
        // above become 1.
        tk.thighs = thigh == 1 ? 0 : (thigh >= 2 ? 1 : thigh);
        tk.keepershade = KITNUMBERSHADE[tk.keeperkit[2]];
        tk.outfieldshade = KITNUMBERSHADE[c[0]];
    }
    // The file names depend on both teams' style and keeper row, so this waits until the loop is
    // done.
    MODEL_loadkits();
}

// Compares with the outfield jerseys chosen by KIT_setteams, which therefore has to run first. The
// keepers' colours are not considered.
int32_t KIT_refclash(int32_t colour)
{
    for (int t = 0; t < 2; t++) {
        const TEAMKIT& tk = KIT_state.teams[t];
        if (KIT_clash(colour, tk.kit[2]))
            return 1;
        if (JERSEYKIND[tk.style < 0 || tk.style > 19 ? 0 : tk.style] == 2 && KIT_clash(colour, tk.kit[3]))
            return 1;
    }
    return 0;
}

void KIT_choosereferee()
{
    int32_t start = int32_t(random() % 6);
    // Walks on from the random start, for example 4, 5, 0, 1, 2, 3. If all six clash, the sixth
    // step returns to the start and the first draw stands.
    for (int steps = 0; steps < 6 && KIT_refclash(REFKITS[start].kit[2]); steps++)
        start = (start + 1) % 6;
    KIT_state.refkit = start;
    const int32_t* pair = REFSKIN[random() % 4];
    REFKIT& r = KIT_state.referee;
    // The whole row is copied first, because the skin and hair words written next would otherwise
    // be overwritten.
    r = REFKITS[start];
    r.kit[1] = pair[0];
    r.kit[0] = r.kit[9] = r.kit[10] = r.limb[0] = pair[1];
    // The referee's record carries the same skin and hair, so that filling a
    // palette for him keeps them.
    MODEL_render[MODEL_REFEREE].skin = pair[1];
    MODEL_render[MODEL_REFEREE].hair = pair[0];
    MODEL_render[MODEL_REFEREE].flags = 0x20;
}

void KIT_getreferee(const int32_t** kit, const int32_t** limb)
{
    if (kit)
        *kit = KIT_state.referee.kit;
    if (limb)
        *limb = KIT_state.referee.limb;
}

// Returns 16 colours of three bytes in a static buffer that the next call overwrites, so use or
// copy them before asking again. An unknown ramp or missing palette gives all zeros.
const uint8_t* KIT_ramp(int32_t ramp, int32_t kind)
{
    static uint8_t shades[48];
    std::memset(shades, 0, sizeof shades);
    int32_t pkind = 0, entries = 0;
    const uint8_t* p = ramp >= 0 && ramp < 32 ? kitpalette(KIT_state.jerseys[ramp / 16], &pkind, &entries) : nullptr;
    // Each palette holds up to 16 ramps: ramp 18 is ramp 2 of the second palette, entries 32-47. A
    // ramp that does not fit whole is refused.
    int32_t first = 16 * (ramp & 15);
    if (!p || first + 16 > entries)
        return shades;
    for (int i = 0; i < 48; i++) {
        uint8_t v = p[3 * first + i];
        // Converts between 8-bit and 6-bit components when the palette differs from the kind asked
        // for: 255 goes down to 63, and 63 comes up to 252.
        if (kind == 34 && pkind == CLUT_RGB)
            v = uint8_t(v >> 2);
        else if (kind == 36 && pkind == CLUT_VGA)
            v = uint8_t(v << 2);
        shades[i] = v;
    }
    return shades;
}

void MODEL_loadjerseypalettes()
{
    ART_getshapes(30, KIT_state.jerseys, 2);
}

void MODEL_loadkits()
{
    char name[32];
    for (int t = 0; t < 2; t++) {
        // Jersey files count from 1 and keeper files from 0: style 0 loads jers01.fsh, keeper row
        // 0 loads gkkit00.fsh. The remainder keeps the number to two digits.
        std::snprintf(name, sizeof name, "jers%.2d.fsh", (KIT_state.teams[t].style + 1) % 100);
        ART_setfile(8 + t, name);
        std::snprintf(name, sizeof name, "gkkit%.2d.fsh", KIT_state.teams[t].keeper % 100);
        ART_setfile(10 + t, name);
    }
}

void KIT_addcolours()
{
    auto add = [](int32_t ramp) {
        const uint8_t* s = KIT_ramp(ramp, 36);
        for (int i = 0; i < 16; i++)
            HIST_addcolour(s + 3 * i, 36, 0);
    };
    for (const TEAMKIT& tk : KIT_state.teams) {
        for (int32_t r : tk.kit)
            add(r);
        for (int32_t r : tk.keeperkit)
            add(r);
    }
    // The second team's players start at record 11, so a first-team count above 11 would read into
    // them.
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < MODEL_state.teamcount[t]; i++) {
            add(MODEL_render[11 * t + i].hair);
            add(MODEL_render[11 * t + i].skin);
        }
    for (int32_t r : KIT_state.referee.kit)
        add(r);
}

// Writes 18 bytes: for each of the three team colours, entry 15 of its ramp and then entry 4. With
// no team record, all three use ramp 0.
void KIT_flagcolours(int32_t team, uint8_t* destination, int32_t kind)
{
    const uint8_t* record = team == 0 || team == 1 ? matchsetup.side[team].team : nullptr;
    for (int i = 0; i < 3; i++) {
        int32_t c = record ? int8_t(record[KB_COLOURS + i]) : 0;
        // A number out of range falls back to ramp 0 here, not to the nearest valid one as in
        // kitcolour.
        const uint8_t* s = KIT_ramp(c < 0 || c > 31 ? 0 : c, kind);
        std::memcpy(destination + 6 * i, s + 3 * 15, 3);
        std::memcpy(destination + 6 * i + 3, s + 3 * 4, 3);
    }
}

void KIT_initindicator()
{
    KITCARD& c = st.kitcard;
    c = {};
    static const int32_t corners[4][3] = {{0, 0, 0}, {0, 0, -30}, {15, 0, -30}, {15, 0, 0}};
    // The offsets put the 15 by 30 quad at x 73 to 88 and z -8 to -38, with y at 0.
    for (int k = 0; k < 4; k++) {
        c.vertices[3 * k] = corners[k][0] + 73;
        c.vertices[3 * k + 1] = corners[k][1];
        c.vertices[3 * k + 2] = corners[k][2] - 8;
    }
    std::memcpy(c.material.name, "card", 5);
    c.poly.type = 0;
    c.poly.material = &c.material;
    c.poly.count = 4;
    for (int k = 0; k < 4; k++)
        c.poly.index[k] = k;
    std::strcpy(c.mesh.name, "refcard");
    c.mesh.nodeindex = 99;
    c.mesh.vertexcount = 4;
    c.mesh.vertices = c.vertices;
    c.mesh.polycount = 1;
    c.mesh.polys = &c.poly;
    c.header.meshcount = 1;
    c.header.polytotal = 1;
    // This link also serves as the sign that the card is ready, which drawing and KIT_indicator
    // test.
    c.header.firstmesh = &c.mesh;
    static const uint8_t red[3] = {255, 0, 0}, yellow[3] = {255, 255, 0};
    // Both palette matches are made once here and kept, so they need redoing if the palette
    // changes.
    KIT_state.red = int32_t(PAL_nearest(red, 36));
    KIT_state.yellow = int32_t(PAL_nearest(yellow, 36));
}

void KIT_drawindicator(int32_t red, R3DMATRIX* bone)
{
    if (!st.kitcard.header.firstmesh)
        return;
    // Both cards share one material, so the colour is set before each draw. Any value other than 1
    // gives yellow.
    st.kitcard.material.colour = red == 1 ? KIT_state.red : KIT_state.yellow;
    // A rigid object is placed through the current matrix: the bone's, as
    // the trophy is (else the card sits on the last joint drawn, a foot).
    R3D_setmatrix(bone);
    R3D_addobject(&st.kitcard.header, bone, 0);
}

PCOBHEADER* KIT_indicator() { return st.kitcard.header.firstmesh ? &st.kitcard.header : nullptr; }

} // namespace kova
