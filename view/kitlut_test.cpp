// Kit colour tables and back numbers: the edge softening on a hand-made
// texture, and on the synthetic disc the whole start-up of two teams' kits:
// parts by kit bank, back numbers painted in five passes, a substitution
// that rebuilds one player's tables only, and the small art set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/font/text.h"
#include "lib/gfx/gfxtest.h"
#include "lib/sys/bytes.h"
#include "engine/match.h"
#include "view/art.h"
#include "view/kit.h"
#include "view/kitlut.h"
#include "view/model.h"
#include "view/pal.h"
#include "view/stadium.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

class KitLut : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        inittextman();
        // A grey match palette: index i is (i, i, i).
        for (int i = 0; i < 256; i++)
            PAL_matchpalette[3 * i] = PAL_matchpalette[3 * i + 1] = PAL_matchpalette[3 * i + 2] = uint8_t(i);
        PAL_apply();
    }
};

TEST_F(KitLut, SmoothingBlendsOnlyAcrossClassEdges)
{
    // 5 x 5 of class 1 (value 16) with a class-2 pixel in the middle and a
    // class-3 pixel beside the bottom-right corner. 6-bit palette entries:
    // 16 = 10, 32 = 40, 48 = 60 (grey).
    std::vector<uint8_t> px(25, 16), pal(768, 0);
    px[12] = 32;
    px[4 * 5 + 3] = 48;
    for (int k = 0; k < 3; k++)
        pal[3 * 16 + k] = 10, pal[3 * 32 + k] = 40, pal[3 * 48 + k] = 60;
    auto* file = reinterpret_cast<SHAPEFILE*>(toblock(shapefile_build({shape_indexed("tex0", 5, 5, px, pal)})));
    SHAPE* s = shapepointer(file, 0);
    KIT_smoothtexture(s);
    const uint8_t* out = shapepixels(s);
    struct {
        int x, y, six;
    } cases[] = {
        {0, 0, 10}, // own class all round (outside cells count as its own)
        {2, 2, 31}, // isolated: 40 x 0.7 + 10 x 0.3
        {1, 1, 19}, // next to the middle: 7 + 12
        {4, 4, 25}, // corner beside class 3: 7 + 18
        {3, 4, 45}, // the class-3 pixel: 42 + 3 (its three outside cells do not count)
    };
    for (auto c : cases) {
        uint8_t rgb[3] = {uint8_t(c.six), uint8_t(c.six), uint8_t(c.six)};
        EXPECT_EQ(out[c.y * 5 + c.x], PAL_nearest(rgb, 34)) << c.x << "," << c.y;
    }
}

TEST_F(KitLut, ReadRowLeavesCellsOutsideAlone)
{
    const uint8_t px[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    uint8_t d[5];
    std::memset(d, 9, 5);
    KIT_readrow(1, -1, d, 5, px, 3, 2);
    const uint8_t want[5] = {9, 4, 5, 6, 9};
    EXPECT_EQ(0, std::memcmp(d, want, 5));
    std::memset(d, 9, 5);
    KIT_readrow(2, 0, d, 3, px, 3, 2);
    EXPECT_EQ(d[0], 9);
}

// The kits of two disc teams, as the match start builds them.
class KitDisc : public KitLut {
protected:
    void SetUp() override
    {
        KitLut::SetUp();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
    }
    void TearDown() override
    {
        if (started) {
            MODEL_free();
            ART_freeall();
            MATCHSETUP_freestrings();
        }
        MODEL_setart(0);
    }
    void start(int32_t small)
    {
        MODEL_setart(small);
        MATCHSETUP_allocstrings();
        ASSERT_GE(MATCHSETUP_setupteams(1, 0, 1, 1, 0), 0);
        KIT_setteams();
        ART_loadall();
        std::memset(matchplayers, 0, sizeof matchplayers);
        for (int t = 0; t < 2; t++) {
            matchteams[t].count = 11;
            for (int i = 0; i < 11; i++) {
                MATCHPLAYER& p = matchplayers[11 * t + i];
                matchteams[t].players[i] = &p;
                p.slot = i;
                p.dbplayer = matchsetup.side[t].squad[i];
            }
        }
        HIST_init();
        MODEL_loadjerseypalettes();
        MODEL_init(11, 11);
        PAL_build();
        PAL_installhooks();
        MODEL_buildnumbers();
        started = true;
    }
    bool started = false;
};

TEST_F(KitDisc, PartsComeFromEachPlayersKitBank)
{
    start(0);
    for (int level = 0; level < 3; level++)
        ASSERT_NE(MODEL_state.lods[level].header, nullptr) << level;
    for (int level = 1; level < 3; level++)
        for (int l = 0; l < MODEL_LIMBS; l++)
            EXPECT_NE(MODEL_state.limbmeshes[level][l], nullptr) << level << " " << l;
    for (int b = 0; b < MODEL_BONES; b++)
        EXPECT_NE(MODEL_state.bones[0][b], nullptr) << b;
    // Keeper (position 0) and outfield shirt fronts come from different
    // banks; all outfield players of a side share one.
    SHAPE* keeper = MODEL_getpart(2, MODEL_render[0].parts[2], "frhi");
    SHAPE* field = MODEL_getpart(2, MODEL_render[1].parts[2], "frhi");
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(keeper, field);
    EXPECT_EQ(MODEL_getpart(2, MODEL_render[6].parts[2], "frhi"), field);
    EXPECT_NE(MODEL_getpart(2, MODEL_render[12].parts[2], "frhi"), field);
    // Faces by skin ramp.
    EXPECT_NE(MODEL_getpart(1, MODEL_render[3].parts[1], "face"), nullptr);
    // Every textured material is drawn through a colour table but the
    // recoloured fronts and backs.
    for (int32_t i = 0; i < MODEL_state.lods[1].count; i++) {
        const PCMATERIAL& m = MODEL_state.lods[1].materials[i];
        if (!std::strncmp(m.name, "frmd", 4) || !std::strncmp(m.name, "bkmd", 4)) {
            EXPECT_EQ(m.kind, 1) << m.name;
        } else if (m.name[0]) {
            EXPECT_EQ(m.kind, 3) << m.name;
        }
    }
    // Render positions off the pitch; sides.
    EXPECT_EQ(MODEL_state.world[7].x, MODEL_OFFPITCH);
    EXPECT_EQ(MODEL_render[22].side, 1);
    EXPECT_EQ(MODEL_render[10].side, 0);
    EXPECT_EQ(MODEL_render[22].player, nullptr);
    EXPECT_NE(KIT_indicator(), nullptr);
}

TEST_F(KitDisc, BackNumberIsPaintedInFivePassesAndMirrored)
{
    start(0);
    // Number 7 on a level-1 back: "jnummed.ffn", top row 16, outline 2.
    const int r = 4;
    MODEL_render[r].shirt = 7;
    MODEL_state.changed[r] = 1;
    for (int32_t& c : MODEL_state.changed)
        c = 0;
    WINDOW* w = MODEL_render[r].numbers[0];
    ASSERT_NE(w, nullptr);
    KIT_drawnumber(w, MODEL_teams[0].outfieldback[1], 0, r, 1);
    SHAPE* s = windowshape(w);
    int32_t width = shapewidth(s), height = shapeheight(s), pitch = shaperowbytes(s);
    const int32_t* list = KIT_playerlist(r, 0);
    int flag = KIT_state.teams[0].outfieldshade;
    uint32_t number = PAL_nearest(KIT_ramp(list[flag ? 4 : 6], 36) + 36, 36);
    uint32_t outline = PAL_nearest(KIT_ramp(list[flag ? 6 : 4], 36) + 36, 36);
    ASSERT_NE(number, outline);
    // Reference: the glyph drawn once into a plain window.
    WINDOW* ref = createwindowadr(width, height, 8, 0);
    window(ref);
    clearwindow(0);
    setfont(ART_get(32));
    textcolour(1, 0);
    int32_t x = (width - textpixels("7")) / 2;
    fortextxy("7", x, 16);
    hiddenwindow();
    const uint8_t* rp = shapepixels(windowshape(ref));
    int32_t rpitch = shaperowbytes(windowshape(ref));
    // Pixels of the number's colour lie on the glyph, mirrored; the outline
    // reaches two pixels beyond the glyph on both sides: its colour, and at
    // its outer edge the glyph's soft edge blended into the shirt (whatever
    // palette entries the blend meets), where the back was painted over.
    const uint8_t* p = shapepixels(s);
    const SHAPE* plain = MODEL_teams[0].outfieldback[1];
    const uint8_t* bp = shapepixels(plain);
    const int32_t bpitch = shaperowbytes(plain);
    ASSERT_EQ(shapewidth(plain), width);
    int numbers = 0, outlines = 0, strays = 0;
    int32_t glyphmin = width, glyphmax = -1, outmin = width, outmax = -1;
    for (int32_t y = 0; y < height; y++)
        for (int32_t xx = 0; xx < width; xx++) {
            uint8_t got = p[y * pitch + (width - 1 - xx)];
            bool on = rp[y * rpitch + xx] != 0;
            if (on)
                glyphmin = std::min(glyphmin, xx), glyphmax = std::max(glyphmax, xx);
            if (got == number) {
                numbers++;
                strays += on ? 0 : 1;
            } else if (got != bp[y * bpitch + xx]) {
                outlines += got == outline;
                outmin = std::min(outmin, xx), outmax = std::max(outmax, xx);
            }
        }
    EXPECT_GT(numbers, 10);
    EXPECT_GT(outlines, 10);
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(outmin, glyphmin - 2);
    EXPECT_EQ(outmax, glyphmax + 2);
    removewindow(ref);
}

// A back number leaves the text state's draw table alone: the menus and the
// panel draw through it (a text ramp's), and it must not take the number's
// colours nor a rebuild from the palette of the moment.
TEST_F(KitDisc, BackNumberLeavesTheCurrentDrawTableAlone)
{
    start(0);
    const int r = 4;
    MODEL_render[r].shirt = 9;
    WINDOW* w = MODEL_render[r].numbers[0];
    ASSERT_NE(w, nullptr);
    std::vector<uint8_t> ramp(DRAWTBLSIZE, 0xA5);
    uint8_t* own = currentfont.drawtbl;
    currentfont.drawtbl = ramp.data();
    const uint32_t fore = currentfont.forecolour;
    KIT_drawnumber(w, MODEL_teams[0].outfieldback[1], 0, r, 1);
    EXPECT_EQ(currentfont.drawtbl, ramp.data());
    EXPECT_EQ(currentfont.forecolour, fore);
    currentfont.drawtbl = own;
    EXPECT_EQ(std::count(ramp.begin(), ramp.end(), uint8_t(0xA5)), DRAWTBLSIZE);
}

TEST_F(KitDisc, SubstitutionRebuildsOnlyThatPlayersTables)
{
    start(0);
    MODEL_syncteams(0);
    auto snapshot = [] {
        std::vector<std::vector<uint8_t>> t;
        for (int r = 0; r < MODEL_RECORDS; r++) {
            t.emplace_back(MODEL_render[r].kittable, MODEL_render[r].kittable + 256);
            t.emplace_back(MODEL_render[r].limbtable, MODEL_render[r].limbtable + 256);
        }
        return t;
    };
    auto backs = [] {
        SHAPE* b = MODEL_teams[0].outfieldback[2];
        return std::vector<uint8_t>(shapepixels(b), shapepixels(b) + shaperowbytes(b) * shapeheight(b));
    };
    auto before = snapshot();
    auto backbefore = backs();
    std::vector<uint8_t> numbersbefore;
    for (int r = 0; r < 22; r++) {
        SHAPE* n = windowshape(MODEL_render[r].numbers[1]);
        numbersbefore.insert(numbersbefore.end(), shapepixels(n), shapepixels(n) + shaperowbytes(n) * shapeheight(n));
    }
    // A substitute with another skin and number comes on at position 5.
    static uint8_t sub[64];
    std::memcpy(sub, matchsetup.side[0].squad[5], sizeof sub);
    putle32(sub, 99999);
    sub[DBPLAYER_SHIRT] = 88;
    sub[DBPLAYER_SKIN] = uint8_t(MODEL_render[5].skin == 23 ? 26 : 23);
    matchplayers[5].dbplayer = sub;
    MODEL_syncteams(0);
    auto after = snapshot();
    for (int r = 0; r < MODEL_RECORDS; r++) {
        if (r == 5)
            continue;
        EXPECT_EQ(before[size_t(2 * r)], after[size_t(2 * r)]) << r;
        EXPECT_EQ(before[size_t(2 * r + 1)], after[size_t(2 * r + 1)]) << r;
    }
    EXPECT_NE(before[10], after[10]); // his kit table (skin class)
    EXPECT_NE(before[11], after[11]); // his limb table
    EXPECT_EQ(backbefore, backs());
    size_t at = 0;
    for (int r = 0; r < 22; r++) {
        SHAPE* n = windowshape(MODEL_render[r].numbers[1]);
        size_t bytes = size_t(shaperowbytes(n) * shapeheight(n));
        bool same = std::equal(numbersbefore.begin() + long(at), numbersbefore.begin() + long(at + bytes),
                               shapepixels(n));
        EXPECT_EQ(same, r != 5) << r;
        at += bytes;
    }
}

TEST_F(KitDisc, SmallArtNeverBuildsTheHighLevel)
{
    start(1);
    EXPECT_EQ(MODEL_state.lods[2].header, nullptr);
    EXPECT_EQ(MODEL_state.lods[2].count, MODEL_state.lods[1].count);
    EXPECT_STREQ(ART_entry(57).name, "ulegh.fsh");
    EXPECT_STREQ(ART_file(7).name, "plyrsm.big");
    for (int r = 0; r < 22; r++) {
        EXPECT_NE(MODEL_render[r].numbers[0], nullptr);
        EXPECT_EQ(MODEL_render[r].numbers[1], nullptr);
    }
    for (int l = 0; l < MODEL_LIMBS; l++)
        EXPECT_EQ(MODEL_state.limbmeshes[2][l], nullptr);
}

TEST_F(KitDisc, MarkerTablesTakeTheColourGroups)
{
    start(0);
    int32_t kind = 0;
    SHAPE* clut = getshapeclut(MODEL_state.markers[0]);
    ASSERT_NE(clut, nullptr);
    kind = shapetypebyte(clut);
    const uint8_t* s = shapepixels(clut);
    for (int n = 0; n < 5; n++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(MODEL_state.markertables[n][112 + k], PAL_nearest(s + 3 * (16 * (n + 1) + k), kind)) << n;
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(MODEL_state.arrowtables[n][113], PAL_nearest(s + 3 * (16 * (n + 1) + 1), kind)) << n;
    EXPECT_EQ(MODEL_state.markertables[2][255], 255);
}

TEST_F(KitDisc, ViewHostBuildsThePlayersInTheMatchStartOrder)
{
    VIEWSETUP s;
    s.players = 1;
    VIEWHOST_start(s);
    EXPECT_EQ(MODEL_state.teamcount[0], 11);
    EXPECT_NE(MODEL_render[22].kittable, nullptr);
    EXPECT_NE(MODEL_render[8].numbers[1], nullptr);
    // Kit shades made it into the match palette: the first outfield
    // player's shirt class maps to a colour near its ramp's brightest shade.
    const uint8_t* shade = KIT_ramp(KIT_state.teams[0].kit[2], 36) + 45;
    uint8_t entry = MODEL_render[1].kittable[16 * 2 + 15];
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(PAL_matchpalette[3 * entry + k], shade[k], 24) << k;
    VIEWFRAME f = VIEWHOST_frame(1);
    EXPECT_EQ(f.pixels.size(), 640u * 480u);
    VIEWHOST_stop();
    EXPECT_EQ(MODEL_state.lods[1].header, nullptr);
}

} // namespace
} // namespace kova
