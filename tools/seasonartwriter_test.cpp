// The competition set-up's and the season screens' art as the screens use it.
#include "tools/seasonartwriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "competition/season.h"
#include "competition/seasonscreens.h"
#include "frontend/compsetup.h"

namespace kova {
namespace {

// Matches the path exactly. A missing path records a failure, but the first archive is still
// returned so that the caller holds a valid reference and the test runs on. The list must
// therefore not be empty.
const FEARTARCHIVE& seasonfind(const std::vector<FEARTARCHIVE>& archives, const std::string& path)
{
    for (const FEARTARCHIVE& a : archives)
        if (a.path == path)
            return a;
    ADD_FAILURE() << path;
    return archives.front();
}

// Edges that only touch do not count as an overlap: with a at px 0 and 40 wide and b at px 40, the
// test 40 < 0 + 40 fails.
bool overlaps(const SHAPEDESC& a, const SHAPEDESC& b)
{
    return a.px < b.px + b.width && b.px < a.px + a.width && a.py < b.py + b.height && b.py < a.py + a.height;
}

// The far edges may lie on the screen's limit: a shape at px 600 that is 40 wide ends at 640 and
// passes.
bool inside(const SHAPEDESC& s) { return s.px >= 0 && s.py >= 0 && s.px + s.width <= 640 && s.py + s.height <= 480; }

// The distinct palette entries a shape uses. This holds for 8-bit shapes only, where each byte is
// one pixel.
std::set<uint8_t> colours(const SHAPEDESC& s) { return std::set<uint8_t>(s.pixels.begin(), s.pixels.end()); }

class SeasonArt : public ::testing::Test {
protected:
    // Shared by the tests of the suite and built once, so the tests must only read it.
    static inline std::vector<FEARTARCHIVE> archives;
    // The archives as the layout leaves them: plain entries, the flag sheet
    // at 52 on the team lists.
    static void SetUpTestSuite()
    {
        for (const char* path : {"pickleag\\league\\lgsell.fsh", "pickleag\\tourname\\lgselt.fsh",
                                 "pickleag\\playoff\\lgselp.fsh", "leagteam\\mod14.fsh", "tourteam\\mod15.fsh",
                                 "playteam\\mod16.fsh", "league\\mod18.fsh"}) {
            FEARTARCHIVE a{path, -1, {}};
            // Entries 0 to 99 exist beforehand. The tests that ask for more than 110 shapes thus
            // also show that new ones were appended.
            for (int n = 0; n < 100; n++) {
                SHAPEDESC d;
                // Entry 52 is 54 x 672, the rest are 40 x 16. Its fill of 7 instead of 30 lets a
                // copy of the sheet be told from a plain entry.
                d.width = n == 52 ? 27 * 2 : 40;
                d.height = n == 52 ? 21 * 32 : 16;
                d.pixels.assign(size_t(d.width * d.height), uint8_t(n == 52 ? 7 : 30));
                a.shapes.push_back(d);
            }
            archives.push_back(a);
        }
        // Runs after the loop because it changes the list in place and needs each archive to be
        // there already.
        FEART_seasonart(archives);
    }
    static void TearDownTestSuite() { archives.clear(); }
};

// Each of the twelve picker positions owns seven consecutive entries, starting at the slot
// COMPSETUP_positionslot gives. The frames must share one place so that stepping through them
// animates the picture without moving it.
TEST_F(SeasonArt, PickerPicturesAnimateInPlaceAndNeverCoverTheButtonsPiece)
{
    for (const char* path :
         {"pickleag\\league\\lgsell.fsh", "pickleag\\tourname\\lgselt.fsh", "pickleag\\playoff\\lgselp.fsh"}) {
        SCOPED_TRACE(path);
        const FEARTARCHIVE& a = seasonfind(archives, path);
        // A fatal check, since the slots below index the list directly.
        ASSERT_GT(a.shapes.size(), 110u);
        for (int32_t p = 0; p < 12; p++) {
            int32_t first = COMPSETUP_positionslot(p);
            const SHAPEDESC& s = a.shapes[size_t(first)];
            EXPECT_TRUE(inside(s)) << p;
            // The league buttons draw a 4 x 4 piece read at (0, 100).
            EXPECT_FALSE(s.px < 4 && s.py < 104 && s.py + s.height > 100) << p;
            // Equal pixel data collapses in the set, so a size of seven proves that no two frames
            // are alike.
            std::set<std::vector<uint8_t>> frames;
            for (int32_t f = 0; f < 7; f++) {
                const SHAPEDESC& frame = a.shapes[size_t(first + f)];
                EXPECT_EQ(frame.px, s.px);
                EXPECT_EQ(frame.py, s.py);
                EXPECT_EQ(frame.width, s.width);
                frames.insert(frame.pixels);
            }
            EXPECT_EQ(frames.size(), 7u) << "every frame moves";
            // Starting at p + 1 checks each pair once, 66 pairs for the twelve positions.
            for (int32_t q = p + 1; q < 12; q++)
                EXPECT_FALSE(overlaps(s, a.shapes[size_t(COMPSETUP_positionslot(q))])) << p << " " << q;
            EXPECT_FALSE(overlaps(s, a.shapes[3])) << "the back button";
        }
    }
}

// Each of the eight rows owns three palette entries, 231 to 233 for row 0 up to 252 to 254 for row
// 7. Rows and pictures must stay out of each other's entries, or changing one row's colours would
// recolour something else.
TEST_F(SeasonArt, TeamListRowsCarryTheirOwnColourEntriesAndPicturesAvoidThem)
{
    for (const char* path : {"leagteam\\mod14.fsh", "tourteam\\mod15.fsh", "playteam\\mod16.fsh"}) {
        SCOPED_TRACE(path);
        const FEARTARCHIVE& a = seasonfind(archives, path);
        ASSERT_GT(a.shapes.size(), 110u);
        for (int32_t row = 0; row < 8; row++) {
            // Boxes are entries 1 to 8 and their focus looks 9 to 16, in the same row order.
            const SHAPEDESC& box = a.shapes[size_t(1 + row)];
            const SHAPEDESC& focus = a.shapes[size_t(9 + row)];
            EXPECT_TRUE(inside(box));
            EXPECT_EQ(focus.px, box.px);
            EXPECT_EQ(focus.py, box.py);
            // The name at +72 fits 167 pixels inside the box less 74.
            EXPECT_GE(box.width - 74, 167);
            std::set<uint8_t> used = colours(box);
            for (int32_t c = 0; c < 3; c++)
                EXPECT_TRUE(used.count(uint8_t(231 + 3 * row + c))) << row << " " << c;
            for (uint8_t v : used) {
                // The division turns an entry back into its row: 240 gives 9 / 3 = 3, so only row
                // 3 may use it. Entries outside this range are free for any row.
                if (v >= 231 && v <= 254) {
                    EXPECT_EQ((v - 231) / 3, row) << "entry " << int(v);
                }
            }
            // Boxes start at entry 1, so index row is the box of the row above. Row 0 has none.
            if (row > 0) {
                EXPECT_FALSE(overlaps(box, a.shapes[size_t(row)]));
            }
        }
        // Entries 23 to 35 are the pictures, ending just before the flag sheet at 36. They may use
        // 255 but none of the rows' entries.
        for (int32_t k = 0; k <= 12; k++)
            for (uint8_t v : colours(a.shapes[size_t(23 + k)]))
                EXPECT_TRUE(v < 231 || v == 255) << "picture " << k << " entry " << int(v);
        // The slider's track beside the rows holds the thumb.
        const SHAPEDESC& track = a.shapes[19];
        // Twice the thumb's height leaves the thumb at least its own height to travel.
        EXPECT_GE(track.height, a.shapes[20].height * 2);
        EXPECT_GE(track.px, a.shapes[1].px + a.shapes[1].width);
        // Leave, back and confirm: each look of a button in one place.
        for (int32_t n = 37; n <= 39; n++) {
            // A button's looks lie three entries apart: 37, 40 and 43 belong to the same one.
            EXPECT_EQ(a.shapes[size_t(n + 3)].px, a.shapes[size_t(n)].px);
            EXPECT_EQ(a.shapes[size_t(n + 6)].py, a.shapes[size_t(n)].py);
            EXPECT_TRUE(inside(a.shapes[size_t(n)]));
        }
        EXPECT_EQ(a.shapes[36].width, a.shapes[52].width); // the flag sheet
        // With equal widths, equal pixel data also means equal heights for 8-bit shapes.
        EXPECT_EQ(a.shapes[36].pixels, a.shapes[52].pixels);
    }
}

TEST_F(SeasonArt, ResultsGridHasAHorizontalTrackWiderThanItsThumb)
{
    const FEARTARCHIVE& a = seasonfind(archives, "league\\mod18.fsh");
    ASSERT_GT(a.shapes.size(), 101u);
    // Leaves the thumb more than three of its own widths to travel.
    EXPECT_GT(a.shapes[100].width, 4 * a.shapes[101].width);
    EXPECT_TRUE(inside(a.shapes[100]));
}

// Holds the hub's panes against the places the screen draws at: the calendar's cells come from the
// season code itself, the day list's columns from fixed coordinates repeated here.
TEST_F(SeasonArt, HubPanesHoldTheCalendarTheDayListAndTheNextMatchBox)
{
    const FEARTARCHIVE& a = seasonfind(archives, "league\\mod18.fsh");
    ASSERT_GT(a.shapes.size(), 27u);
    const SHAPEDESC &calendar = a.shapes[21], &daylist = a.shapes[22], &row = a.shapes[23], &next = a.shapes[24];
    for (const SHAPEDESC* s : {&calendar, &daylist, &next})
        EXPECT_TRUE(inside(*s));
    // Every day cell of every month, and the weekdays' band above them.
    SEASON_reset();
    // The start month is a global that this loop changes, so a test added later should set its
    // own.
    for (int32_t start = 0; start < 12; start++) {
        SEASON_startmonth = start;
        for (int32_t month = 0; month < SEASON_MONTHS; month++) {
            SEASONCELL cells[SEASON_CELLS];
            const int32_t count = SEASON_calendarcells(month, cells);
            // Only the first count cells are read, as the array is not initialised.
            for (int32_t k = 0; k < count; k++) {
                EXPECT_GE(cells[k].x, calendar.px);
                EXPECT_LE(cells[k].x + 20, calendar.px + calendar.width);
                // The first row of cells must leave 16 pixels at the top of the pane for the
                // weekdays.
                EXPECT_GE(cells[k].y, calendar.py + 16);
                EXPECT_LE(cells[k].y + 13, calendar.py + calendar.height);
            }
        }
    }
    // Eight row bands 28 pixels apart and the name columns centred on 298
    // and 504, 142 wide, inside the day list; the box below it, above the
    // button row at 388, and the calendar beside it.
    EXPECT_GE(row.px, daylist.px);
    EXPECT_LE(row.px + row.width, daylist.px + daylist.width);
    EXPECT_GE(row.py, daylist.py);
    // The art holds one band. The eighth is drawn 7 * 28 = 196 pixels below it and must still fit.
    EXPECT_LE(row.py + 7 * 28 + row.height, daylist.py + daylist.height);
    // Half a column is 71, so the left names begin at 227 and the mark needs the band to reach
    // back to 209.
    EXPECT_LE(row.px, 298 - 71 - 18); // room for the play mark
    // The right names end at 575, so the band spans at least 209 to 575.
    EXPECT_GE(row.px + row.width, 504 + 71);
    EXPECT_FALSE(overlaps(calendar, daylist));
    EXPECT_FALSE(overlaps(next, daylist));
    EXPECT_FALSE(overlaps(next, calendar));
    EXPECT_LE(next.py + next.height, 388);
    // The marks: masked, fitting a row band, and told apart.
    for (int32_t n : {25, 26, 27}) {
        EXPECT_TRUE(colours(a.shapes[size_t(n)]).count(255)) << n;
    }
    EXPECT_LE(a.shapes[25].height, row.height);
    EXPECT_NE(a.shapes[25].pixels, a.shapes[26].pixels);
    // The size of one day cell, as in the calendar check above.
    EXPECT_EQ(a.shapes[27].width, 20);
    EXPECT_EQ(a.shapes[27].height, 13);
}

} // namespace
} // namespace kova
