#include "tools/tournartwriter.h"

#include <gtest/gtest.h>

#include "competition/playoff.h"

namespace kova {
namespace {

uint8_t at(const std::vector<uint8_t>& sheet, int x, int y) { return sheet[size_t(y - PLAYOFFART_SHEETY) * 640 + size_t(x)]; }

// The sheets carry a line under every place of their rounds and on to where
// the next round's place stands, and nothing where the bracket has no place.
TEST(PlayOffArt, TheSheetsLineEveryPlaceOfTheirRoundsWhereTheHubDraws)
{
    const uint8_t line = uint8_t(FEART_GREY + 44);
    for (int teams : {16, 8}) {
        SCOPED_TRACE(teams);
        const std::vector<uint8_t> sheet = PLAYOFFART_sheet(teams);
        ASSERT_EQ(sheet.size(), size_t(640) * PLAYOFFART_SHEETH);
        const int first = PLAYOFF_placeof(teams, 0, 0);
        for (int position = 0; position < PLAYOFF_PLACES; position++) {
            const PLAYOFFPLACE p = PLAYOFF_place(position);
            const int base = p.y + PLAYOFF_LINEDROP;
            if (position < first) {
                EXPECT_EQ(at(sheet, p.x + 40, p.y + 8), 255) << "no bed at " << position;
                continue;
            }
            EXPECT_EQ(at(sheet, p.x + p.width / 2, base), line) << position;
            EXPECT_EQ(at(sheet, p.joinx, p.joiny), line) << position;
            EXPECT_EQ(at(sheet, p.x + 40, p.y + 8), uint8_t(FEART_BLUE + 6)) << position;
        }
    }
    EXPECT_THROW(PLAYOFFART_sheet(12), std::runtime_error);
}

// On the disc's art: the sheets replace the plain pictures, and the trophy
// stands where the hub shows it.
TEST(PlayOffArt, TheScreenArtHoldsTheSheetsAndTheTrophy)
{
    int found = 0;
    for (const FEARTARCHIVE& a : FEART_screenarchives()) {
        if (a.path == "playoff\\16team.fsh" || a.path == "playoff\\8team.fsh") {
            found++;
            ASSERT_FALSE(a.shapes.empty());
            EXPECT_EQ(a.shapes[0].width, 640);
            EXPECT_EQ(a.shapes[0].py, PLAYOFFART_SHEETY);
            EXPECT_EQ(a.shapes[0].pixels, PLAYOFFART_sheet(a.path == "playoff\\16team.fsh" ? 16 : 8));
        } else if (a.path == "playoff\\mod20.fsh") {
            found++;
            ASSERT_GT(a.shapes.size(), 20u);
            const SHAPEDESC& t = a.shapes[20];
            EXPECT_EQ(t.name, "0020");
            EXPECT_EQ(t.px, PLAYOFF_TROPHYX);
            EXPECT_EQ(t.py, PLAYOFF_TROPHYY);
            int gold = 0;
            for (uint8_t v : t.pixels)
                gold += v >= FEART_GOLD && v < FEART_TEAM;
            EXPECT_GT(gold, 300) << "a cup, not a plain panel";
        }
        if (a.path == "tourschd\\mod19.fsh") {
            found++;
            ASSERT_GT(a.shapes.size(), size_t(TOURNART_MARKPLAYED));
            // Two different marks, each mostly clear around its figure.
            const SHAPEDESC& come = a.shapes[TOURNART_MARKTOCOME];
            const SHAPEDESC& played = a.shapes[TOURNART_MARKPLAYED];
            EXPECT_EQ(come.width, TOURNART_MARKSIZE);
            EXPECT_NE(come.pixels, played.pixels);
            for (const SHAPEDESC* s : {&come, &played}) {
                int clear = 0;
                for (uint8_t v : s->pixels)
                    clear += v == 255;
                EXPECT_GT(clear, 100);
                EXPECT_LT(clear, 300);
            }
        }
    }
    EXPECT_EQ(found, 4);
}

} // namespace
} // namespace kova
