/*
 * Gathers the colours of the match art in a histogram, thins them out to a palette, loads it and
 * remaps eight-bit shapes to it. The order matters: HIST_init allocates the histogram, the adding
 * functions fill it, and PAL_build reduces it into PAL_matchpalette, frees it and loads the
 * result. Remapping belongs after that, because PAL_nearest answers for the loaded palette.
 * Channels are held in eight bits; kind 34 colours are multiplied by 4 on the way in, and the
 * shadow and fade calls get values shifted down to six bits.
 */
#include "view/pal.h"

#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"
#include "services/fepal.h"
#include "services/svchooks.h"

namespace kova {

uint8_t PAL_matchpalette[768];

namespace {

// The module's state; the reset puts it back as a whole.
struct PALSTATE {
    // Owned here from HIST_init until HIST_reduce frees it; null otherwise, and the adding
    // functions then do nothing.
    HISTOGRAM* palhist = nullptr;
};
PALSTATE st;

// The palette attachment of a shape: its kind and its entries, or null.
const uint8_t* palentries(SHAPE* shape, int32_t* kind, int32_t* entries)
{
    SHAPE* clut = getshapeclut(shape);
    if (!clut)
        return nullptr;
    *kind = shapetypebyte(clut);
    if (*kind != CLUT_VGA && *kind != CLUT_RGB)
        return nullptr;
    // The width of the attachment is its number of entries. Clamping it to 0 to 256 keeps callers
    // inside their 256-byte tables.
    int32_t n = shapewidth(clut);
    *entries = n < 0 ? 0 : (n > 256 ? 256 : n);
    return shapepixels(clut);
}

void palvga(uint8_t* vga)
{
    for (int i = 0; i < 768; i++)
        vga[i] = uint8_t(PAL_matchpalette[i] >> 2);
}

} // namespace

void HIST_init()
{
    // A second start without a build in between would otherwise leave the earlier block allocated.
    if (st.palhist)
        purgememadr(st.palhist);
    st.palhist = static_cast<HISTOGRAM*>(reservememadr("MEGAHIST", int32_t(sizeof(HISTOGRAM)), 0x20));
    std::memset(st.palhist, 0, sizeof(HISTOGRAM));
}

HISTOGRAM* HIST_current() { return st.palhist; }

void HIST_addcolour(const uint8_t* rgb, int32_t kind, int32_t priority)
{
    if (!st.palhist)
        return;
    // Six-bit channels are scaled up, so 63 becomes 252. Any other kind is taken as eight-bit
    // already.
    int scale = kind == 34 ? 4 : 1;
    uint8_t r = uint8_t(rgb[0] * scale), g = uint8_t(rgb[1] * scale), b = uint8_t(rgb[2] * scale);
    HISTOGRAM* h = st.palhist;
    for (int32_t i = 0; i < h->count; i++) {
        if (h->colours[i][0] == b && h->colours[i][1] == g && h->colours[i][2] == r) {
            if (priority > h->priorities[i])
                h->priorities[i] = priority;
            return;
        }
    }
    // A match's art stays below the bound; further colours are dropped
    // rather than written past the tables.
    if (h->count >= HIST_MAXCOLOURS)
        return;
    int32_t i = h->count++;
    h->colours[i][0] = b;
    h->colours[i][1] = g;
    h->colours[i][2] = r;
    h->colours[i][3] = 0;
    h->priorities[i] = priority;
    // Placeholders until HIST_computeall runs; removal by distance means nothing before that.
    h->distances[i] = 0;
    h->nearest[i] = 0;
}

void HIST_addrange(SHAPE* shape, int32_t first, int32_t count, int32_t priority)
{
    int32_t kind = 0, entries = 0;
    const uint8_t* p = shape ? palentries(shape, &kind, &entries) : nullptr;
    if (!p)
        return;
    for (int32_t i = first; i < first + count; i++)
        if (i >= 0 && i < entries)
            HIST_addcolour(p + 3 * i, kind, priority);
}

void HIST_addbank(SHAPEFILE* bank, int32_t first, int32_t count, int32_t priority)
{
    if (!bank)
        return;
    for (int32_t n = 0; n < shapecount(bank); n++)
        HIST_addrange(shapepointer(bank, n), first, count, priority);
}

void HIST_addsecondshape(SHAPEFILE* bank, int32_t first, int32_t count, int32_t priority)
{
    if (bank && shapecount(bank) > 1)
        HIST_addrange(shapepointer(bank, 1), first, count, priority);
}

void HIST_findnearest(HISTOGRAM* h, int32_t i)
{
    int32_t best = HIST_FAR, bestindex = 0;
    const uint8_t* c = h->colours[i];
    // Starts at 1, so colour 0 is not offered as a neighbour, though it gets one itself. Equal
    // distances keep the lower index.
    for (int32_t j = 1; j < h->count; j++) {
        if (j == i)
            continue;
        const uint8_t* d = h->colours[j];
        int32_t dr = int32_t(c[2]) - d[2], dg = int32_t(c[1]) - d[1];
        // Green counts twice and blue not at all, as the palette always did.
        int32_t distance = dr * dr;
        // Each term can only add, so a candidate is dropped as soon as it reaches the best so far.
        // Differences of 10 in red and 10 in green give 100, then 200, then 300.
        if (distance >= best)
            continue;
        distance += dg * dg;
        if (distance >= best)
            continue;
        distance += dg * dg;
        if (distance >= best)
            continue;
        best = distance;
        bestindex = j;
    }
    h->nearest[i] = bestindex;
    // The largest real distance is 3 * 255 * 255 = 195075, well below HIST_FAR, so a colour with a
    // priority goes only when no colour without one has a nearer neighbour left.
    h->distances[i] = h->priorities[i] > 0 ? HIST_FAR : best;
}

void HIST_computeall()
{
    if (!st.palhist)
        return;
    for (int32_t i = 0; i < st.palhist->count; i++)
        HIST_findnearest(st.palhist, i);
}

void HIST_remove(HISTOGRAM* h, int32_t k)
{
    if (k < 0 || k >= h->count)
        return;
    int32_t later = h->count - k - 1;
    std::memmove(h->colours[k], h->colours[k + 1], size_t(later) * 4);
    std::memmove(&h->priorities[k], &h->priorities[k + 1], size_t(later) * 4);
    std::memmove(&h->distances[k], &h->distances[k + 1], size_t(later) * 4);
    std::memmove(&h->nearest[k], &h->nearest[k + 1], size_t(later) * 4);
    h->count--;
    // Renumber first, so that the recomputed neighbours are already in the
    // new numbering and are not shifted a second time.
    bool stale[HIST_MAXCOLOURS];
    for (int32_t i = 0; i < h->count; i++) {
        // Must be tested against the old numbering. With k = 5, a neighbour of 5 is stale, 8
        // becomes 7 and 3 stays.
        stale[i] = h->nearest[i] == k;
        if (h->nearest[i] > k)
            h->nearest[i]--;
    }
    for (int32_t i = 0; i < h->count; i++)
        if (stale[i])
            HIST_findnearest(h, i);
}

void HIST_removeclosest()
{
    HISTOGRAM* h = st.palhist;
    if (!h || h->count == 0)
        return;
    int32_t k = 0;
    // The strict comparison lets the lowest index go first when distances tie.
    for (int32_t i = 1; i < h->count; i++)
        if (h->distances[i] < h->distances[k])
            k = i;
    HIST_remove(h, k);
}

void HIST_reduceto(HISTOGRAM* h, int32_t n)
{
    // HIST_removeclosest works on the module's histogram, so h takes its place for the loop and
    // the former one is put back.
    HISTOGRAM* saved = st.palhist;
    st.palhist = h;
    while (h->count > n)
        HIST_removeclosest();
    st.palhist = saved;
}

void HIST_reduce(uint8_t* palette, int32_t n)
{
    HISTOGRAM* h = st.palhist;
    if (!h)
        return;
    HIST_computeall();
    HIST_reduceto(h, n);
    int32_t held = h->count < n ? h->count : n;
    // Turns the stored blue, green, red into red, green, blue. With fewer than n colours, the
    // remaining entries keep their old contents.
    for (int32_t i = 0; i < held; i++) {
        palette[3 * i] = h->colours[i][2];
        palette[3 * i + 1] = h->colours[i][1];
        palette[3 * i + 2] = h->colours[i][0];
    }
    if (held > 0) {
        int32_t darkest = 0, least = 1 << 30;
        for (int32_t i = 0; i < held; i++) {
            int32_t sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
            if (sum < least) {
                least = sum;
                darkest = i;
            }
        }
        // Entry 0 must be black. Its colour moves into the darkest entry's place, and the darkest
        // colour itself is given up.
        std::memcpy(palette + 3 * darkest, palette, 3);
        std::memset(palette, 0, 3);
    }
    purgememadr(st.palhist);
    st.palhist = nullptr;
    uint8_t swap[3];
    // Exchanges entries 3 and 254; byte 9 is where entry 3 starts.
    std::memcpy(swap, palette + 9, 3);
    std::memcpy(palette + 9, palette + 3 * 254, 3);
    std::memcpy(palette + 3 * 254, swap, 3);
}

void PAL_build()
{
    // 255 colours fill entries 0 to 254, so entry 255 is left as it was.
    HIST_reduce(PAL_matchpalette, 255);
    // The play window is the whole screen until the view sets a smaller one.
    drawrect(0, 0, currentwindow.wwidth, currentwindow.wheight, 0);
    PAL_apply();
}

void PAL_apply()
{
    setpalette(0, 256, PAL_matchpalette);
    initinversetable();
    if (inversetbl) {
        const uint8_t* c = PAL_matchpalette + 3 * 254;
        // The table is indexed by five bits per channel: (250, 40, 30) gives 31, 5 and 3, index
        // 31907. Written after the table is built, so that entry 254 wins its cell.
        inversetbl[(c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3)] = 254;
    }
}

// Changes the copy in memory; the display follows at the next PAL_apply. Entries outside 0 to 255
// are skipped.
void PAL_setentries(int32_t first, int32_t count, const uint8_t* source, int32_t kind)
{
    if (kind != 34 && kind != 36)
        return;
    int scale = kind == 34 ? 4 : 1;
    for (int32_t i = 0; i < count; i++) {
        int32_t e = first + i;
        if (e < 0 || e > 255)
            continue;
        for (int c = 0; c < 3; c++)
            PAL_matchpalette[3 * e + c] = uint8_t(source[3 * i + c] * scale);
    }
}

void PAL_setentriesapply(int32_t first, int32_t count, const uint8_t* source, int32_t kind)
{
    PAL_setentries(first, count, source, kind);
    PAL_apply();
}

uint32_t PAL_nearest(const uint8_t* rgb, int32_t kind)
{
    uint32_t scale = kind == 34 ? 4 : 1;
    uint32_t r = (rgb[0] * scale) & 0xFF, g = (rgb[1] * scale) & 0xFF, b = (rgb[2] * scale) & 0xFF;
    return getcolour(r << 16 | g << 8 | b);
}

void PAL_buildlookup(uint8_t* table, SHAPE* shape)
{
    if (!table || !shape)
        return;
    int32_t kind = 0, entries = 0;
    const uint8_t* p = palentries(shape, &kind, &entries);
    if (!p)
        return;
    for (int32_t i = 0; i < entries; i++)
        table[i] = uint8_t(PAL_nearest(p + 3 * i, kind));
}

void PAL_remapshapewith(SHAPE* shape, SHAPE* paletteshape, int32_t keep255)
{
    if (!shape || shapedepth(shape) != 8)
        return;
    uint8_t table[256];
    // Starts as the identity, because the look-up fills no more entries than the palette has and
    // none when there is no usable one.
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(i);
    PAL_buildlookup(table, paletteshape);
    if (keep255)
        table[255] = 255;
    remapbuffer(shapepixels(shape), table, shaperowbytes(shape) * shapeheight(shape));
}

// Changes the pixels but not the attached palette, so a second call on the same shape would
// translate indices that are already translated.
void PAL_remapshape(SHAPE* shape, int32_t keep255, int32_t keep254)
{
    if (!shape || shapedepth(shape) != 8)
        return;
    uint8_t table[256];
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(i);
    PAL_buildlookup(table, shape);
    if (keep255)
        table[255] = 255;
    if (keep254)
        table[254] = 254;
    remapbuffer(shapepixels(shape), table, shaperowbytes(shape) * shapeheight(shape));
}

void PAL_remapbank(SHAPEFILE* bank, int32_t keep255, int32_t keep254)
{
    if (!bank)
        return;
    for (int32_t n = 0; n < shapecount(bank); n++)
        PAL_remapshape(shapepointer(bank, n), keep255, keep254);
}

void PAL_setblack()
{
    uint8_t black[768] = {};
    // PAL_matchpalette is untouched, so PAL_apply or a fade in can bring the colours back.
    setpalette(0, 256, black);
}

void PAL_buildshadow(int32_t darkness, uint8_t* table)
{
    uint8_t vga[768];
    palvga(vga);
    calcshadow(darkness, vga, table);
}

void PAL_fadeout(uint32_t)
{
    // The play window fills the screen until the view narrows it, so there
    // are no borders to clear yet.
    FEDRAW_fadetoblack(0, 256);
}

void PAL_fadein(uint32_t)
{
    uint8_t vga[768];
    palvga(vga);
    FEDRAW_fadefromblack(0, 256, vga);
}

void PAL_reset() { st = {}; }

void PAL_installhooks() { servicehooks.PAL_nearest = PAL_nearest; }

} // namespace kova
