/*
 * Tests the screen art loader on archives generated for the purpose. The fixture puts the art and
 * language files on a scratch drive, the tests load screens by id and check the shared shape
 * tables and slots, and the teardown releases what is still loaded. Tests that load a screen
 * select a language with LANG_init first, since most second archives depend on it.
 */
#include "frontend/feart.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/fetest.h"
#include "services/lang.h"
#include "lib/sys/memman.h"
#include "lib/sys/testfiles.h"
#include "services/paths.h"
#include "tools/feartwriter.h"
#include "services/fedraw.h"
#include "tools/langwriter.h"

namespace kova {
namespace {

class FeArt : public ::testing::Test {
protected:
    // As a member, the drive exists before SetUp and is destroyed only after TearDown has freed
    // the art.
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        fetestinit();
        // The writers name files with backslashes; the scratch drive is given forward slashes.
        auto put = [&](const std::string& path, const BYTES& bytes) {
            std::string host = path;
            std::replace(host.begin(), host.end(), '\\', '/');
            drive.put(host, bytes);
        };
        // Static, so the files are generated once per process, then written again to the new drive
        // of each test.
        static std::vector<std::pair<std::string, BYTES>> files = [] {
            std::vector<std::pair<std::string, BYTES>> v;
            auto keep = [&](const std::string& p, const BYTES& b) { v.emplace_back(p, b); };
            writescreenart(keep);
            writelanguages(keep);
            return v;
        }();
        for (auto& [p, b] : files)
            put(p, b);
        PATHS_init();
    }
    void TearDown() override
    {
        // The slots are global: a screen left loaded here would look loaded to the next test,
        // which would then skip reading its files.
        FEART_freeall();
        LANG_free();
        fetestdone();
    }
};

// What each screen asks for: entries of its archive and of its second one.
struct SCREENCOUNT {
    int32_t id, count, second;
};
// Ids 0 and 8 are left out because they name no archive. A count of 112 fills the whole first
// table, and screen 27 has no second archive.
constexpr SCREENCOUNT screencounts[] = {
    {1, 90, 1},   {2, 100, 1},  {3, 90, 3},   {4, 100, 4},  {5, 100, 4},  {6, 100, 4},  {7, 112, 4},
    {9, 109, 4},  {10, 100, 4}, {11, 100, 1}, {12, 100, 1}, {13, 100, 1}, {14, 112, 4}, {15, 100, 4},
    {16, 100, 4}, {17, 100, 4}, {18, 90, 4},  {19, 90, 4},  {20, 90, 4},  {21, 112, 4}, {22, 112, 4},
    {23, 112, 4}, {24, 112, 4}, {25, 90, 2},  {26, 112, 4}, {27, 20, 0},
};

TEST_F(FeArt, EveryScreenFindsEveryEntryItAsksForInSixLanguages)
{
    LANG_init(0);
    for (const SCREENCOUNT& s : screencounts) {
        // Cleared so that a pointer left by the screen before cannot pass for an entry of this
        // one.
        std::fill(std::begin(FEART_shapes), std::end(FEART_shapes), nullptr);
        FEART_load(s.id, s.count, s.second);
        for (int32_t n = 0; n < s.count; n++)
            ASSERT_NE(FEART_shapes[n], nullptr) << "screen " << s.id << " entry " << n;
        for (int32_t n = 0; n < s.second; n++)
            ASSERT_NE(FEART_lxshapes[n], nullptr) << "screen " << s.id << " second entry " << n;
        // Entry 0 is the full-width background, the shape that the FEART_background hook hands
        // out.
        EXPECT_EQ(shapewidth(FEART_shapes[0]), 640);
        FEART_free(s.id);
    }
    // Language 0 was covered by the loop above. The other five are loaded straight into a local
    // table, without going through the slots.
    for (int32_t language = 1; language < 6; language++) {
        LANG_select(language);
        for (const SCREENCOUNT& s : screencounts) {
            const FEARTNAMES& names = FEART_names(s.id);
            // Leaves out the brackets of screens 11 to 13 and screen 27, which do not change with
            // the language.
            if (!names.second || !names.language)
                continue;
            // Starts as null, so an entry that the load does not fill is caught below.
            SHAPE* entries[FEART_LXSHAPECOUNT] = {};
            void* file = FEDRAW_loadlangart(names.second, entries, s.second, 0);
            for (int32_t n = 0; n < s.second; n++)
                EXPECT_NE(entries[n], nullptr) << "screen " << s.id << " language " << language << " entry " << n;
            FEDRAW_freeblock(file);
        }
    }
}

TEST_F(FeArt, ASecondLoadOnlyLooksTheEntriesUpAgain)
{
    LANG_init(0);
    FEART_load(1, 90, 1);
    void* screen = FEART_slots[1].screen;
    SHAPE* knob = FEART_shapes[34];
    ASSERT_NE(screen, nullptr);
    // Overwrites the first entries of the shared table while screen 1 keeps its archive in its own
    // slot.
    FEART_load(27, 20, 0);
    EXPECT_NE(FEART_shapes[0], nullptr);
    FEART_load(1, 90, 1);
    // The same block address shows that the archive was kept, not read a second time.
    EXPECT_EQ(FEART_slots[1].screen, screen);
    EXPECT_EQ(FEART_shapes[34], knob);
    // The option screen's volume bar is wider than its knob.
    EXPECT_GT(shapewidth(FEART_shapes[33]), shapewidth(FEART_shapes[34]));
    // Ids 0 and 8 load nothing and leave the tables alone; ids outside do nothing.
    FEART_load(0, 90, 1);
    FEART_load(8, 90, 1);
    FEART_load(99, 90, 1);
    EXPECT_EQ(FEART_shapes[34], knob);
    // Counts beyond the tables are cut to them.
    FEART_load(7, 500, 500);
    // The last index is 111: the 500 asked for was cut to 112.
    EXPECT_NE(FEART_shapes[FEART_SHAPECOUNT - 1], nullptr);
    FEART_freeall();
    EXPECT_EQ(FEART_slots[1].screen, nullptr);
    EXPECT_EQ(FEART_slots[7].screen, nullptr);
}

TEST_F(FeArt, TheFlagSheetHoldsSixtyFourCellsAndTheBadgesThirteenPairs)
{
    LANG_init(0);
    FEART_load(7, 112, 4);
    SHAPE* sheet = FEART_shapes[52];
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(shapewidth(sheet), 54);
    // 32 rows of 21 pixels make 672; sixty-four cells are then two to a row, each 27 of the 54
    // pixels wide.
    EXPECT_EQ(shapeheight(sheet), 32 * 21);
    // Every cell is filled: no transparent pixel inside the sheet.
    const uint8_t* p = shapepixels(sheet);
    // One byte per pixel, so 54 * 672 = 36288 bytes are searched for 255, the transparent colour.
    EXPECT_EQ(std::count(p, p + 54 * 672, uint8_t(255)), 0);
    for (int b = 0; b <= 12; b++) {
        // Normal and lit badges alternate: pair 0 is entries 26 and 27, pair 12 is 50 and 51, just
        // before the flag sheet at 52.
        SHAPE* normal = FEART_shapes[26 + 2 * b];
        SHAPE* light = FEART_shapes[27 + 2 * b];
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(shapewidth(normal), shapewidth(light));
        // The two pictures must differ in at least one byte, or a highlight would not show.
        EXPECT_NE(std::memcmp(shapepixels(normal), shapepixels(light), size_t(shapewidth(normal) * shapeheight(normal))),
                  0);
    }
}

TEST_F(FeArt, TheCursorArtHoldsTheCursorAsShapeOne)
{
    void* file = FEDRAW_loaddata(FEDRAW_artpath("mouse.fsh"), 0x20);
    ASSERT_NE(file, nullptr);
    SHAPE* cursor = locateshapez(static_cast<SHAPEFILE*>(file), "0001");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(shapepixels(cursor)[0], FEART_GREY + 60) << "the tip is drawn";
    // The last pixel of the top row, not of the whole shape.
    EXPECT_EQ(shapepixels(cursor)[shapewidth(cursor) - 1], 255) << "the rest is clear";
    FEDRAW_freeblock(file);
}

} // namespace
} // namespace kova
