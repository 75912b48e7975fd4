// Kit colour tables and number textures.
#include "view/kitlut.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/memman.h"
#include "view/art.h"
#include "view/kit.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/stadium.h"

namespace kova {

namespace {

// A shape's palette: its entries (writable), kind and count, or null.
uint8_t* lutpalette(SHAPE* shape, int32_t* kind, int32_t* entries)
{
    // The pointer leads into the shape's own palette, so writes through it stay in the texture. An
    // entry takes three bytes. When null is returned, entries is left unset and kind may already
    // be written, so callers start both at 0.
    SHAPE* clut = shape ? getshapeclut(shape) : nullptr;
    if (!clut)
        return nullptr;
    *kind = shapetypebyte(clut);
    if (*kind != CLUT_VGA && *kind != CLUT_RGB)
        return nullptr;
    int32_t n = shapewidth(clut);
    *entries = n < 0 ? 0 : (n > 256 ? 256 : n);
    return shapepixels(clut);
}

// Writes 11 ramps into a palette: entries 16i to 16i + 15 take ramp i.
void lutfill(SHAPE* shape, const int32_t* list)
{
    int32_t kind = 0, entries = 0;
    uint8_t* p = lutpalette(shape, &kind, &entries);
    if (!p)
        return;
    // Only whole ramps are written: a palette of 100 entries takes six, up to entry 95, since the
    // seventh would need 112. A ramp is 16 entries of three bytes, hence 48.
    for (int i = 0; i < 11 && 16 * i + 16 <= entries; i++)
        std::memcpy(p + 48 * i, KIT_ramp(list[i], kind), 48);
}

bool lutkeeper(int32_t record)
{
    if (record < 0 || record >= 22)
        return false;
    int t = record / 11;
    return record % 11 == MODEL_teams[t].keeper;
}

// Line-up position of a side's representative outfield player.
int32_t lutoutfield(int t) { return MODEL_teams[t].keeper == 0 ? 1 : 0; }

bool lutvalid(int t, int32_t position) { return position >= 0 && position < MODEL_state.teamcount[t]; }

// The match-palette colour of shade 12 of a class of the record's kit list.
uint32_t lutclasscolour(int32_t record, int cls)
{
    const int32_t* list = KIT_playerlist(record, 0);
    return PAL_nearest(KIT_ramp(list[cls], 36) + 3 * 12, 36);
}

} // namespace

// Returns one of the shared lists in KIT_state, not a copy, after writing this player's skin and,
// for a kit list, his hair into it. Teammates share the list, so it must be used before the next
// call for another of them. Apart from MODEL_REFEREE, record has to be 0-21, as record / 11 picks
// the team.
int32_t* KIT_playerlist(int32_t record, int32_t limb)
{
    int32_t* list;
    bool outfield = false;
    if (record == MODEL_REFEREE) {
        list = limb ? KIT_state.referee.limb : KIT_state.referee.kit;
    } else {
        TEAMKIT& tk = KIT_state.teams[record / 11];
        if (lutkeeper(record)) {
            list = limb ? tk.keeperlimb : tk.keeperkit;
        } else {
            list = limb ? tk.limb : tk.kit;
            outfield = !limb;
        }
    }
    const PLAYERRENDER& r = MODEL_render[record];
    list[0] = r.skin;
    if (!limb) {
        list[1] = r.hair;
        if (outfield)
            list[9] = list[10] = r.skin;
    }
    return list;
}

void MODEL_alloclut()
{
    if (MODEL_state.lclut)
        purgememadr(MODEL_state.lclut);
    // Tables are packed by player count, not by record: with 5 players on side 0, record 11 gets
    // the sixth block, at byte 2560. Each block is 512 bytes, the limb table first and the kit
    // table 256 bytes on, and the extra block is the referee's.
    int32_t n0 = MODEL_state.teamcount[0], n1 = MODEL_state.teamcount[1];
    auto* block = static_cast<uint8_t*>(reservememadr("LCLUT", (n0 + n1 + 1) * 512, 0));
    std::memset(block, 0, size_t(n0 + n1 + 1) * 512);
    MODEL_state.lclut = block;
    int32_t k = 0;
    auto give = [&](PLAYERRENDER& r) {
        r.limbtable = block + 512 * k;
        r.kittable = block + 512 * k + 256;
        k++;
    };
    for (int i = 0; i < n0; i++)
        give(MODEL_render[i]);
    for (int i = 0; i < n1; i++)
        give(MODEL_render[11 + i]);
    give(MODEL_render[MODEL_REFEREE]);
}

void MODEL_freekits()
{
    if (MODEL_state.lclut) {
        purgememadr(MODEL_state.lclut);
        MODEL_state.lclut = nullptr;
    }
    // These pointers lead into the block just purged, so they go with it; the table builders
    // return early on null.
    for (auto& r : MODEL_render)
        r.limbtable = r.kittable = nullptr;
    for (TUBESPRITE*& s : MODEL_state.tubesets)
        if (s) {
            purgememadr(s);
            s = nullptr;
        }
}

void KIT_fillpalette(SHAPE* texture, int32_t record) { lutfill(texture, KIT_playerlist(record, 0)); }

// Makes the table that turns kit texture indexes into match-palette indexes for one player. The
// texture found serves only as a carrier: its palette is filled with this player's ramps and read
// into his own table, so the next player can refill it.
void KIT_buildkittable(int32_t record, int32_t flat)
{
    static const uint8_t grey[3] = {30, 30, 30};
    SHAPE* texture = nullptr;
    for (int level = 0; level < MODEL_LEVELS; level++) {
        MODELLOD& l = MODEL_state.lods[level];
        if (!l.header || !l.materials)
            continue;
        for (int32_t i = 0; i < l.count; i++) {
            PCMATERIAL& m = l.materials[i];
            if (m.kind == 3 || m.kind == 4)
                texture = m.texture;
            if (flat && m.kind == 0)
                m.colour = int32_t(PAL_nearest(grey, 36));
        }
    }
    uint8_t* table = MODEL_render[record].kittable;
    if (!texture || !table)
        return;
    KIT_fillpalette(texture, record);
    PAL_buildlookup(table, texture);
}

void KIT_buildlimbtable(int32_t record)
{
    uint8_t* table = MODEL_render[record].limbtable;
    if (!table)
        return;
    SHAPE* leg = nullptr;
    ART_getshapes(65, &leg, 1);
    lutfill(leg, KIT_playerlist(record, 1));
    int32_t kind = 0, entries = 0;
    // Entries 226-228 lie above the 11 ramps, which end at 175, so lutfill does not touch them.
    // They are set to black here, and a palette too short to hold them is left alone.
    if (uint8_t* p = lutpalette(leg, &kind, &entries); p && entries > 228)
        std::memset(p + 3 * 226, 0, 9);
    PAL_buildlookup(table, leg);
    // Index 255 must pass through unchanged, not become the nearest palette colour.
    table[255] = 255;
}

void MODEL_buildpalettes()
{
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < MODEL_state.teamcount[t]; i++)
            KIT_buildlimbtable(11 * t + i);
    KIT_buildlimbtable(MODEL_REFEREE);
}

void MODEL_buildmarkertables()
{
    int32_t skind = 0, sn = 0, akind = 0, an = 0;
    uint8_t* s = lutpalette(MODEL_state.markers[0], &skind, &sn);
    uint8_t* a = lutpalette(MODEL_state.arrows[0], &akind, &an);
    if (!s || sn < 116)
        return;
    // One shape yields five tables: entries 112-115 take the first four colours of ramp n + 1, so
    // n = 0 copies entries 16-19 and n = 4 copies entries 80-83. The sources lie below 112 and are
    // not overwritten, and each table is built before the next round changes the palette.
    for (int n = 0; n < 5; n++) {
        std::memmove(s + 3 * 112, s + 3 * 16 * (n + 1), 12);
        PAL_buildlookup(MODEL_state.markertables[n], MODEL_state.markers[0]);
        MODEL_state.markertables[n][255] = 255;
    }
    if (!a || an < 116)
        return;
    for (int n = 0; n < 4; n++) {
        // The arrows take their colours from the marker's palette, ramps 1-4, so arrow table n
        // matches marker table n.
        std::memcpy(a + 3 * 112, s + 3 * 16 * (n + 1), 12);
        PAL_buildlookup(MODEL_state.arrowtables[n], MODEL_state.arrows[0]);
        MODEL_state.arrowtables[n][255] = 255;
    }
}

void KIT_mirrorshape(SHAPE* shape)
{
    if (!shape || shapetypebyte(shape) != SHAPE_8)
        return;
    int w = shapewidth(shape), h = shapeheight(shape);
    int32_t pitch = shaperowbytes(shape);
    uint8_t* p = shapepixels(shape);
    for (int y = 0; y < h; y++)
        for (int x0 = 0, x1 = w - 1; x0 < x1; x0++, x1--)
            std::swap(p[y * pitch + x0], p[y * pitch + x1]);
}

// Cells outside the image are left as the caller set them, so the caller chooses what lies beyond
// the edge. Column -1 with count 3 leaves destination[0] alone and reads x 0 and 1 into the other
// two.
void KIT_readrow(int32_t row, int32_t column, uint8_t* destination, int32_t count, const uint8_t* pixels,
                 int32_t width, int32_t height)
{
    if (row < 0 || row >= height)
        return;
    for (int32_t k = 0; k < count; k++) {
        int32_t x = column + k;
        if (x >= 0 && x < width)
            destination[k] = pixels[row * width + x];
    }
}

// Softens the borders between colour classes and turns the pixels into match-palette indexes. The
// palette must be filled first, and a texture must not go through twice, because the second pass
// would look up match-palette indexes in the texture's own palette.
void KIT_smoothtexture(SHAPE* texture)
{
    if (!texture || shapetypebyte(texture) != SHAPE_8)
        return;
    int32_t kind = 0, entries = 0;
    const uint8_t* pal = lutpalette(texture, &kind, &entries);
    if (!pal)
        return;
    int32_t w = shapewidth(texture), h = shapeheight(texture), pitch = shaperowbytes(texture);
    if (w <= 0 || h <= 0)
        return;
    uint8_t* pixels = shapepixels(texture);
    std::vector<uint8_t> src(size_t(w) * size_t(h)), out(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; y++)
        std::memcpy(&src[size_t(y * w)], pixels + y * pitch, size_t(w));
    auto colour = [&](uint8_t c, int k) -> int32_t { return c < entries ? pal[3 * c + k] : 0; };
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint8_t c = src[size_t(y * w + x)];
            uint8_t cells[3][3];
            for (int r = 0; r < 3; r++) {
                // Filled with the centre pixel first, so that cells off the edge count as its own
                // class and add nothing.
                std::memset(cells[r], c, 3);
                KIT_readrow(y - 1 + r, x - 1, cells[r], 3, src.data(), w, h);
            }
            int32_t sum[3] = {}, n = 0;
            for (auto& row : cells)
                for (uint8_t v : row)
                    if (v / 16 != c / 16) {
                        for (int k = 0; k < 3; k++)
                            sum[k] += colour(v, k);
                        n++;
                    }
            uint8_t rgb[3];
            // With a centre value of 40 and two neighbours of other classes at 50 and 70, the mean
            // is 60 and the result 28 + 18 = 46. Without such neighbours n is 0, which the test
            // keeps out of the division, and the colour stays as it is.
            for (int k = 0; k < 3; k++)
                rgb[k] = uint8_t(n > 0 ? colour(c, k) * 70 / 100 + (sum[k] / n) * 30 / 100 : colour(c, k));
            out[size_t(y * w + x)] = uint8_t(PAL_nearest(rgb, kind));
        }
    for (int32_t y = 0; y < h; y++)
        std::memcpy(pixels + y * pitch, &out[size_t(y * w)], size_t(w));
}

void KIT_drawnumber(WINDOW* win, SHAPE* back, int32_t side, int32_t position, int32_t level)
{
    if (!win || !back)
        return;
    int32_t record = 11 * side + position;
    const void* font = ART_get(level == 2 ? 31 : 32);
    int32_t top = level == 2 ? 32 : 16, o = level == 2 ? 3 : 2;
    window(win);
    movfxya(back, 0, 0);
    const TEAMKIT& tk = KIT_state.teams[side];
    int32_t flag = position == MODEL_teams[side].keeper ? tk.keepershade : tk.outfieldshade;
    char text[16];
    std::snprintf(text, sizeof text, "%d", MODEL_render[record].shirt);
    // The number is drawn in colours of its own table, and the text state is
    // put back as it was without rebuilding its table: that may be a text
    // ramp's, which the menus and the panel draw through, and a rebuild from
    // the palette of the moment (black while the screen fades) spoils it.
    FONT saved;
    savefont(&saved);
    static uint8_t numbertable[DRAWTBLSIZE];
    currentfont.drawtbl = numbertable;
    setfont(font);
    // Measured after setfont, as the width depends on the font. A 20-pixel number on a 64-pixel
    // back starts at x 22.
    int32_t x = (shapewidth(back) - textpixels(text)) / 2;
    // Four copies shifted diagonally by o make the outline, and the fill goes on last to cover
    // their middle. The shade flag swaps the two: class 6 round class 4 when it is set, class 4
    // round class 6 when it is 0.
    textcolour(lutclasscolour(record, flag ? 6 : 4), 0);
    fortextxy(text, x + o, top + o);
    fortextxy(text, x + o, top - o);
    fortextxy(text, x - o, top + o);
    fortextxy(text, x - o, top - o);
    textcolour(lutclasscolour(record, flag ? 4 : 6), 0);
    fortextxy(text, x, top);
    currentfont = saved;
    // Mirrored only now, so that shirt and digits turn together; the sides' backs therefore come
    // into this method unmirrored.
    KIT_mirrorshape(windowshape(win));
    hiddenwindow();
}

void MODEL_buildnumbers()
{
    const int top = MODEL_state.smallart ? 1 : 2;
    // Smoothed textures already hold match-palette indexes, so their materials lose the colour
    // table. A level with no material of that name returns false and is skipped.
    auto kind1 = [](int level, const char* name) -> bool {
        MODELLOD& l = MODEL_state.lods[level];
        bool found = false;
        for (int32_t i = 0; i < l.count && l.materials; i++)
            if (std::strncmp(l.materials[i].name, name, 4) == 0) {
                l.materials[i].kind = 1;
                l.materials[i].colourtable = nullptr;
                l.materials[i].mapping = level == 2 ? 1 : 0;
                found = true;
            }
        return found;
    };
    auto part = [](int level, int32_t record, const char* name) {
        return MODEL_getpart(level, MODEL_render[record].parts[level], name);
    };
    // 1. Shirt fronts: one pass recolours the side.
    for (int level = 1; level <= top; level++) {
        const char* name = level == 1 ? "frmd" : "frhi";
        if (!MODEL_state.lods[level].header || !kind1(level, name))
            continue;
        auto front = [&](int32_t record) {
            if (SHAPE* s = part(level, record, name)) {
                KIT_fillpalette(s, record);
                KIT_smoothtexture(s);
                KIT_mirrorshape(s);
            }
        };
        for (int t = 0; t < 2; t++) {
            if (lutvalid(t, lutoutfield(t)))
                front(11 * t + lutoutfield(t));
            if (lutvalid(t, MODEL_teams[t].keeper))
                front(11 * t + MODEL_teams[t].keeper);
        }
        front(MODEL_REFEREE);
    }
    // 2. Shirt backs: the sides' back textures.
    for (int level = 1; level <= top; level++) {
        const char* name = level == 1 ? "bkmd" : "bkhi";
        if (!MODEL_state.lods[level].header || !kind1(level, name))
            continue;
        for (int t = 0; t < 2; t++) {
            MODELTEAM& mt = MODEL_teams[t];
            // Cleared first, so that step 3 finds null, and draws no number, where a side has no
            // such player or part.
            mt.outfieldback[level] = mt.keeperback[level] = nullptr;
            if (lutvalid(t, lutoutfield(t))) {
                int32_t r = 11 * t + lutoutfield(t);
                if ((mt.outfieldback[level] = part(level, r, name)))
                    KIT_fillpalette(mt.outfieldback[level], r);
            }
            if (lutvalid(t, mt.keeper)) {
                int32_t r = 11 * t + mt.keeper;
                if ((mt.keeperback[level] = part(level, r, name)))
                    KIT_fillpalette(mt.keeperback[level], r);
            }
            KIT_smoothtexture(mt.outfieldback[level]);
            if (mt.keeperback[level] != mt.outfieldback[level])
                KIT_smoothtexture(mt.keeperback[level]);
        }
        if (SHAPE* s = part(level, MODEL_REFEREE, name)) {
            KIT_fillpalette(s, MODEL_REFEREE);
            KIT_smoothtexture(s);
            // The referee's back gets no number and so does not pass through KIT_drawnumber; it is
            // mirrored here instead.
            KIT_mirrorshape(s);
        }
    }
    // 3. Every player's own back with his number.
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < MODEL_state.teamcount[t]; i++) {
            PLAYERRENDER& r = MODEL_render[11 * t + i];
            for (int level = 1; level <= top; level++) {
                SHAPE* back = i == MODEL_teams[t].keeper ? MODEL_teams[t].keeperback[level]
                                                          : MODEL_teams[t].outfieldback[level];
                WINDOW*& w = r.numbers[level - 1];
                if (w) {
                    removewindow(w);
                    w = nullptr;
                }
                if (!back)
                    continue;
                w = createwindowadr(shapewidth(back), shapeheight(back), 8, 0);
                KIT_drawnumber(w, back, t, i, level);
                // The model now draws from the window's pixels, so the window in r.numbers has to
                // stay until this part is set again.
                MODEL_setpart(level, r.parts[level], windowshape(w), level == 1 ? "bkmd" : "bkhi");
            }
        }
    // 4.
    hiddenwindow();
    // 5. Colour tables.
    for (int t = 0; t < 2; t++)
        for (int i = 0; i < MODEL_state.teamcount[t]; i++)
            KIT_buildkittable(11 * t + i, 1);
    KIT_buildkittable(MODEL_REFEREE, 1);
    MODEL_buildpalettes();
    // 6-7.
    PAL_buildshadow(STADIUM_state.indoorvenue ? 55705 : 45875, MODEL_state.shadowtable);
    MODEL_buildmarkertables();
    // 8. The ball, in the match palette.
    if (SHAPE* first = MODEL_state.balls[0]) {
        int32_t kind = 0, entries = 0;
        uint8_t* p = lutpalette(first, &kind, &entries);
        // Indoors, entries 208-223 replace 224-239, which needs a palette of 240 entries. It has
        // to happen before the loop, which remaps the ball shapes by this one palette.
        if (p && STADIUM_state.indoorvenue && entries >= 240)
            std::memmove(p + 3 * 224, p + 3 * 208, 48);
        for (int k = 0; k < 12; k++) {
            PAL_remapshapewith(MODEL_state.balls[k], first, 1);
            PAL_remapshapewith(MODEL_state.mirroredballs[k], first, 1);
        }
    }
    // 9.
    KIT_initindicator();
}

} // namespace kova
