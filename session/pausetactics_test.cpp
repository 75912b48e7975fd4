// The tactics screen over a headless match: offsets and markers, the
// selector, formation and strategy changes, switching sides.
#include "session/pausetactics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <filesystem>

#include "lib/gfx/font/text.h"
#include "lib/gfx/linpoly.h"
#include "engine/form.h"
#include "engine/team.h"
#include "engine/testhost.h"
#include "engine/match.h"
#include "view/preview.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "testkit/view/viewhost.h"

namespace kova {
namespace {

// Checks both directions of the diagram mapping without a match: first fixed marker positions
// against expected offsets, then offset pairs turned into a marker and back.
TEST(TacticsDiagram, OffsetsComeFromTheMarkerTowardsZero)
{
    struct Case {
        int32_t x, y, scale, vertical, horizontal;
    };
    // Screen y gives the vertical offset and x the horizontal one, each as distance from the
    // centre divided by the scale. At (625, 80) with scale 13 that is 125 / 13 = 9 across and -125
    // / 13 = -9 down. The rows around 12 and 13 pixels pin the rounding: 12 / 13 is 0 on both
    // sides of the centre, so a floor division would fail at (488, 193).
    const Case cases[] = {
        {500, 205, 13, 0, 0},       {512, 217, 13, 0, 0},   {513, 218, 13, 1, 1},
        {487, 192, 13, -1, -1},     {488, 193, 13, 0, 0},   {625, 80, 13, -9, 9},
        {375, 330, 13, 9, -9},      {375, 330, 125, 1, -1}, {499, 206, 1, 1, -1},
        {600, 100, 0, -105, 100}, // a scale of 0 counts as 1
    };
    for (const Case& c : cases) {
        int8_t o[2];
        PAUSE_tacticsoffsets(c.x, c.y, c.scale, o);
        EXPECT_EQ(o[0], c.vertical) << c.x << "," << c.y << " /" << c.scale;
        EXPECT_EQ(o[1], c.horizontal) << c.x << "," << c.y << " /" << c.scale;
    }
    // The marker of an offset pair gives that pair back.
    for (int8_t v = -9; v <= 9; v += 3)
        for (int8_t h = -9; h <= 9; h += 2) {
            // The round trip is exact because the marker lands on a whole multiple of the scale: v
            // = -9 gives y = 205 - 117 = 88, and -117 / 13 is -9 again.
            int8_t in[2] = {v, h}, out[2];
            int32_t x, y;
            PAUSE_tacticsmarker(in, 13, &x, &y);
            EXPECT_EQ(x, 500 + 13 * h);
            EXPECT_EQ(y, 205 + 13 * v);
            PAUSE_tacticsoffsets(x, y, 13, out);
            EXPECT_EQ(out[0], v);
            EXPECT_EQ(out[1], h);
        }
}

// Runs a seeded match under the tactics code, so a test can compare the screen's state with what
// the engine holds. PAUSE_tactics is a global that outlives a test, so start() sets the sides,
// limit and scale afresh, and the test then calls PAUSE_tacticsload itself.
class TacticsMatch : public ::testing::Test {
protected:
    void start(int32_t venuetype)
    {
        svctestinit();
        inittextman();
        TEAMDB_reset();
        MATCHSETUP_reset();
        std::string disc = svcdiscdir();
        if (disc.empty() || !std::filesystem::exists(std::filesystem::path(disc) / "gameart"))
            GTEST_SKIP() << "no synthetic disc";
        ASSERT_EQ(VIEWHOST_disc(disc), 1);
        initdivtable();
        TESTHOST::motion = nullptr; // its block went with the last machine
        VIEWSETUP s;
        s.players = 1;
        s.venuetype = venuetype;
        VIEWHOST_start(s);
        // Set only once the view host is up, so TearDown leaves it alone when the disc was absent.
        started = true;
        // Both sides belong to the owner and to this machine by default; tests about switching
        // sides narrow these afterwards.
        PAUSE_tactics.ownersides = {1, 1};
        PAUSE_tactics.localsides = {1, 1};
        int32_t lx, lz;
        FORM_offsetlimit(&lx, &lz);
        PAUSE_tactics.limit = lx;
        // Whole pixels per offset unit, so the largest offset still fits in the 125 pixels to the
        // edge. A limit of 9 would give 125 / 9 = 13, and 9 * 13 = 117.
        PAUSE_tactics.scale = 125 / lx;
    }
    void TearDown() override
    {
        if (!started)
            return;
        MODEL_previewformation(0, -1, nullptr);
        VIEWHOST_stop();
    }
    bool started = false;
};

TEST_F(TacticsMatch, TheSelectorSkipsTheKeeperAndClearsAfterTheLastOutfieldPlayer)
{
    start(1);
    PAUSE_tacticsload(0);
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    ASSERT_EQ(s.codecount, 11);
    EXPECT_EQ(s.codes[0], 0); // the goalkeeper first
    std::vector<int32_t> seen;
    // Twelve presses for eleven codes: ten reach indexes 1 to 10, the eleventh gives 0 for none,
    // and the twelfth shows that the cycle starts over at 1.
    for (int i = 0; i < 12; ++i) {
        PAUSE_tacticsselectnext();
        seen.push_back(s.selected);
        if (s.selected) {
            EXPECT_NE(s.playername[0], 0) << i;
        }
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
}

TEST_F(TacticsMatch, MovingTheMarkerAppliesOffsetsAndStaysOnTheDiagram)
{
    start(1);
    PAUSE_tacticsload(0);
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    PAUSE_tacticsmovemarker(600, 100); // nothing selected: nothing moves
    int8_t engine[17][2];
    FORM_getuseroffsets(0, engine);
    for (auto& p : engine)
        EXPECT_TRUE(p[0] == 0 && p[1] == 0);
    // Two presses select index 2, so codes[2] names the row of the engine's table that the moves
    // below must change.
    PAUSE_tacticsselectnext();
    PAUSE_tacticsselectnext();
    int32_t code = s.codes[2];
    // The extra 3 and 1 pixels must be lost in the division. With a scale of 13 the marker is at
    // (529, 191), so 29 / 13 = 2 and -14 / 13 = -1.
    PAUSE_tacticsmovemarker(500 + 2 * s.scale + 3, 205 - s.scale - 1);
    FORM_getuseroffsets(0, engine);
    EXPECT_EQ(engine[code][0], -1);
    EXPECT_EQ(engine[code][1], 2);
    // Far outside the diagram on both axes: the marker stops at 500 + 125 and 205 - 125. Dividing
    // 125 by the rounded-down scale can exceed the limit, as with a limit of 50, where the scale
    // is 2 and the quotient 62.
    PAUSE_tacticsmovemarker(2000, -400);
    EXPECT_EQ(s.markerx, 625);
    EXPECT_EQ(s.markery, 80);
    FORM_getuseroffsets(0, engine);
    EXPECT_EQ(engine[code][0], -s.limit); // the engine holds its limit
    EXPECT_EQ(engine[code][1], s.limit);
    // Index 1 was selected in passing, but the marker was never moved while it was, so its offsets
    // remain zero.
    EXPECT_EQ(engine[s.codes[1]][0], 0); // the others stay
}

TEST_F(TacticsMatch, AFormationChangeClearsTheSelectionAndReadsTheNewPositions)
{
    start(1);
    PAUSE_tacticsload(1);
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    int32_t before = s.formation;
    PAUSE_tacticsselectnext();
    PAUSE_tacticsformation(1);
    EXPECT_EQ(s.formation, (before + 1) % 5);
    EXPECT_EQ(matchteams[1].formation, s.formation);
    EXPECT_EQ(s.selected, 0);
    // Counts the positions the engine marks as used in the new formation, which shows that
    // codecount was read again after the change.
    int32_t used = 0;
    for (int32_t j = 0; j < 17; ++j)
        used += FORM_tacticbyte(1, j) != 0;
    EXPECT_EQ(s.codecount, used);
    PAUSE_tacticsformation(-1);
    PAUSE_tacticsformation(-1);
    // One step forward and two back is one before the start, written as + 4 to keep the remainder
    // positive: from 0 the steps go 1, 0, 4.
    EXPECT_EQ(s.formation, (before + 4) % 5);
    PAUSE_tacticsstrategy(-1);
    PAUSE_tacticsstrategy(-1);
    EXPECT_EQ(matchteams[1].mood, s.strategy);
}

TEST_F(TacticsMatch, IndoorsTheFormationWordsFollowTheOutdoorOnes)
{
    start(3);
    PAUSE_tacticsload(0);
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    // The engine's word runs from 6 to 10 indoors while the screen's formation stays 0 to 4, so
    // the offset comes off on loading and goes back on when a change is applied.
    EXPECT_EQ(s.formation, matchteams[0].formation - PAUSETACTICS_INDOOROFFSET);
    PAUSE_tacticsformation(1);
    EXPECT_EQ(matchteams[0].formation, s.formation + PAUSETACTICS_INDOOROFFSET);
    EXPECT_EQ(s.codecount, 6);
}

TEST_F(TacticsMatch, TheOtherSideOnlyWhenTheOwnerPlaysForIt)
{
    start(1);
    PAUSETACTICSSTATE& s = PAUSE_tactics;
    s.ownersides = {1, 0};
    s.localsides = {1, 0};
    PAUSE_tacticsload(0);
    EXPECT_EQ(PAUSE_tacticsotherside(), 0);
    EXPECT_EQ(s.side, 0);
    // Only ownersides changes here. localsides stays {1, 0}, so the switch is now allowed but
    // leads to a side this machine can't edit.
    s.ownersides = {1, 1};
    PAUSE_tacticsselectnext();
    // The preview has to be on before the switch, or finding it off afterwards would prove
    // nothing.
    PAUSE_tacticspreview();
    EXPECT_EQ(previewon, 1);
    EXPECT_EQ(PAUSE_tacticsotherside(), 1);
    EXPECT_EQ(s.side, 1);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(previewon, 0); // this machine has no controller there
    EXPECT_EQ(PAUSE_tacticseditable(), 0);
}

// Two machines run the screen from the same input: the owner's sides choose
// what is edited, so the engine changes alike on both; only this machine's
// own controllers decide whether it shows the editor or the waiting box.
TEST_F(TacticsMatch, TwoMachinesEditAlikeAndOnlyOneShowsTheEditor)
{
    start(1);
    // One machine's view of the same session: its own controllers, whether it should show the
    // editor, and the engine's results kept for comparison.
    struct MACHINE {
        std::array<int32_t, 2> local;
        int32_t editor;
        int8_t offsets[17][2];
        int32_t formation, mood;
    };
    MACHINE machines[2] = {{{1, 0}, 1, {}, 0, 0}, {{0, 1}, 0, {}, 0, 0}};
    for (MACHINE& m : machines) {
        // Both machines are played in turn on one engine, so offsets, formation and mood go back
        // to the same start; otherwise the second pass would build on the first one's changes.
        FORM_clearuseroffsets(0);
        TEAM_setformation(0, 0);
        TEAM_setmood(0, 2);
        PAUSETACTICSSTATE& s = PAUSE_tactics;
        s.ownersides = {1, 0}; // the owner plays on the left
        s.localsides = m.local;
        PAUSE_tacticsload(s.ownersides[0] ? 0 : 1);
        EXPECT_EQ(PAUSE_tacticseditable(), m.editor);
        PAUSE_tacticsselectnext();
        PAUSE_tacticsselectnext();
        // The same input runs on both passes, even where the editor isn't shown, because the
        // engine must change there too.
        PAUSE_tacticsmovemarker(560, 150);
        PAUSE_tacticsstrategy(1);
        PAUSE_tacticsformation(1);
        EXPECT_EQ(PAUSE_tacticsotherside(), 0);
        FORM_getuseroffsets(0, m.offsets);
        m.formation = matchteams[0].formation;
        m.mood = matchteams[0].mood;
    }
    EXPECT_EQ(std::memcmp(machines[0].offsets, machines[1].offsets, sizeof machines[0].offsets), 0);
    EXPECT_EQ(machines[0].formation, machines[1].formation);
    EXPECT_EQ(machines[0].mood, machines[1].mood);
}

// Every formation the screen offers keeps the whole side on the pitch, each
// player in a position the formation uses; the names are words.
TEST_F(TacticsMatch, EveryFormationOnOfferKeepsTheWholeSide)
{
    start(1);
    PAUSE_tacticsload(0);
    const PAUSETACTICSSTATE& s = PAUSE_tactics;
    const int32_t players = matchteams[0].count;
    ASSERT_EQ(players, 11);
    std::set<int32_t> seen;
    // Six steps through five formations reach each one, including the starting one on the fifth
    // step, and then go past the wrap once more.
    for (int32_t step = 0; step < 6; ++step) {
        PAUSE_tacticsformation(1);
        seen.insert(s.formation);
        ASSERT_EQ(matchteams[0].count, players) << "formation " << s.formation << " venue " << pitch.venue << " word " << matchteams[0].formation;
        std::set<int32_t> slots;
        for (int32_t i = 0; i < players; ++i) {
            const int32_t slot = matchteams[0].players[size_t(i)]->slot;
            EXPECT_NE(FORM_tacticbyte(0, slot), 0) << "formation " << s.formation << " player " << i;
            slots.insert(slot);
        }
        // The set drops duplicates, so a full count means that no two players share a slot.
        EXPECT_EQ(int32_t(slots.size()), players) << "formation " << s.formation;
        EXPECT_EQ(s.codecount, players);
    }
    EXPECT_EQ(int32_t(seen.size()), PAUSETACTICS_FORMATIONS);
    // Strategy and formation names in two languages: words, all different.
    for (int32_t language : {0, 1}) {
        LANG_init(language);
        ASSERT_EQ(LANG_current(), language);
        for (const auto* table : {&PAUSE_strategytexts, &PAUSE_formationtexts, &PAUSE_indoorformationtexts}) {
            std::set<std::string> names;
            for (int32_t id : *table) {
                // A missing text becomes an empty string, which the next check rejects along with
                // the "---" and "Text " forms.
                const std::string t = LANG_text(id) ? LANG_text(id) : "";
                EXPECT_TRUE(!t.empty() && t != "---" && t.rfind("Text ", 0) != 0) << id << " '" << t << "'";
                names.insert(t);
            }
            // Two entries with the same word would shrink the set below the table's size.
            EXPECT_EQ(names.size(), table->size()) << language;
        }
    }
    LANG_free();
}

} // namespace
} // namespace kova
