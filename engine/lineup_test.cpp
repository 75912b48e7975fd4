// Line-ups: the automatic choice of the eleven, swaps and substitutions with
// their limits, sendings-off and partners.
#include "engine/lineup.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"
#include "engine/testhost.h"
#include "tools/formwriter.h"

namespace kova {
namespace {

// The recorded substitutions and the host's answer are static because the hooks are lambdas that
// capture nothing, so they can only reach data that does not belong to a fixture object.
class Lineup : public ::testing::Test {
protected:
    static inline std::vector<std::pair<int32_t, int32_t>> subbed;
    static inline int32_t mayenter = 1;

    // The static members carry over from one test to the next, so they are put back here: no
    // substitution recorded, and the host lets a substitute on.
    void SetUp() override
    {
        libtestinit();
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        subbed.clear();
        mayenter = 1;
    }
    // A test that edits matchsetup or a squad does so before calling this, since the eleven is
    // chosen from what stands there at the start. The hooks record each departure as a pair of
    // team and squad index, and answer mayenter for whoever would come on.
    void start()
    {
        TESTHOST::start(3);
        MATCH_setsubstitutionhooks([](int32_t t, int32_t b) { subbed.push_back({t, b}); },
                                   [](int32_t, int32_t) { return mayenter; }, nullptr);
    }
    static uint8_t* squad(int t, int i) { return matchsetup.side[t].squad[i]; }
};

TEST_F(Lineup, AutomaticElevenFromTheSquad)
{
    start();
    for (int t = 0; t < 2; ++t) {
        // A set drops duplicates, so a size of 11 after eleven insertions proves that no member
        // plays twice and no slot is filled twice.
        std::set<int32_t> members, slots;
        for (int i = 0; i < 11; ++i) {
            const MATCHPLAYER* p = matchteams[t].players[i];
            members.insert(lineups[t].current[i]);
            slots.insert(p->slot);
            EXPECT_TRUE(FORM_tacticbyte(t, p->slot)) << "a slot of the tactic";
            EXPECT_EQ(p->line, FORM_line(p->slot));
            EXPECT_EQ(p->dbplayer, squad(t, lineups[t].current[i]));
            EXPECT_EQ(p->attrs, matchstats.teamstats[t].players[lineups[t].current[i]]);
        }
        EXPECT_EQ(members.size(), 11u);
        EXPECT_EQ(slots.size(), 11u);
        // The one goalkeeper of the squad keeps goal, at 9.0.
        EXPECT_EQ(matchteams[t].players[0]->slot, 0);
        EXPECT_EQ(lineups[t].current[0], 0);
        // Base speeds are 16.16 fixed point, so 9.0 is 9 << 16, or 589824.
        EXPECT_EQ(matchteams[t].players[0]->mover.basespeed, 9 << 16);
    }
}

TEST_F(Lineup, KeeperByStarterMarkThenRating)
{
    // Squad members 0 and 12 are both goalkeepers.
    squad(0, 12)[DBPLAYER_POSITION] = 0;
    squad(0, 0)[DBPLAYER_ATTRIBUTES] = 10;
    squad(0, 12)[DBPLAYER_ATTRIBUTES] = 14;
    start();
    EXPECT_EQ(lineups[0].current[0], 12) << "the higher rating";
    // The set-up runs afresh, so the second goalkeeper and both ratings are written again before
    // the starter mark is tried. Member 0 then wins with 10 against 14, which shows that the mark
    // comes before the rating.
    TESTHOST::setup();
    squad(0, 12)[DBPLAYER_POSITION] = 0;
    squad(0, 0)[DBPLAYER_ATTRIBUTES] = 10;
    squad(0, 12)[DBPLAYER_ATTRIBUTES] = 14;
    TESTHOST::teamrecords[0][63 + 0] = 1;
    start();
    EXPECT_EQ(lineups[0].current[0], 0) << "the database's starter";
    // The mark is taken off again so that it cannot decide the keeper in a later test.
    TESTHOST::teamrecords[0][63] = 0;
}

TEST_F(Lineup, SwapsAndSubstitutions)
{
    // Outfield and keeper have separate allowances: sublimit becomes fieldleft, here 3, and
    // changelimit becomes keeperleft, here 1.
    matchsetup.sublimit = 3;
    matchsetup.changelimit = 1;
    start();
    LINEUP& l = lineups[0];
    // A member already on the pitch swaps at once, limits or not.
    int32_t a = l.current[3], b = l.current[5];
    EXPECT_EQ(LINEUP_request(0, 3, b), 1);
    EXPECT_EQ(l.current[3], b);
    EXPECT_EQ(l.current[5], a);
    EXPECT_EQ(l.fieldpending, 0);
    EXPECT_EQ(LINEUP_request(0, 3, b), 0) << "already there";
    // The bench: three outfield changes wait, the fourth is refused.
    std::set<int32_t> on(l.current, l.current + 11);
    // Eleven of the sixteen squad indices are on the pitch, which leaves five: three for the
    // outfield requests, one for the refused request and one for the keeper.
    std::vector<int32_t> bench;
    for (int32_t s = 0; s < 16; ++s)
        if (!on.count(s))
            bench.push_back(s);
    ASSERT_GE(bench.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LINEUP_request(0, 1 + i, bench[i]), 1);
    EXPECT_EQ(l.fieldpending, 3);
    // Waiting changes count against the allowance before they are carried out: fieldleft is still
    // 3 here, but all three are spoken for.
    EXPECT_EQ(LINEUP_request(0, 6, bench[3]), 0);
    // The keeper's record takes a keeper's change.
    EXPECT_EQ(LINEUP_request(0, 0, bench[4]), 1);
    EXPECT_EQ(l.keeperpending, 1);
    EXPECT_EQ(LINEUP_haspending(0, 1), 1);
    int32_t team = -1;
    EXPECT_EQ(LINEUP_pendingslot(0, &team), 0);
    EXPECT_EQ(team, 0);
    // Four changes wait, so n runs from 0 to 3 and 4 finds nothing.
    EXPECT_EQ(LINEUP_pendingslot(4, &team), LINEUP_NONE);
    // Carried out one at a time; the host hears who went off.
    int32_t out = l.current[0];
    // The keeper's change goes first although it was requested last.
    EXPECT_EQ(LINEUP_dosubstitution(0), 1);
    EXPECT_EQ(l.current[0], bench[4]);
    EXPECT_EQ(l.keeperleft, 0);
    EXPECT_EQ(l.keeperpending, 0);
    ASSERT_EQ(subbed.size(), 1u);
    EXPECT_EQ(subbed[0], std::make_pair(0, out));
    // Three more calls take fieldleft from 3 to 0; the next one returns 0 and ends the loop.
    while (LINEUP_dosubstitution(0))
        ;
    EXPECT_EQ(l.fieldleft, 0);
    EXPECT_EQ(l.fieldpending, 0);
    EXPECT_EQ(LINEUP_choosesubstitute(0, 4), LINEUP_NONE) << "no changes left";
    // A member the host keeps off never comes on.
    mayenter = 0;
    // Team 1 is used because team 0 has spent its allowance and would be refused whatever the hook
    // said.
    LINEUP_init(1);
    std::set<int32_t> on1(lineups[1].current, lineups[1].current + 11);
    int32_t off = 0;
    while (on1.count(off))
        ++off;
    EXPECT_EQ(LINEUP_request(1, 4, off), 0);
    EXPECT_EQ(lineups[1].fieldpending, 0);
}

TEST_F(Lineup, TheHostChoosesTheSubstituteBySquadSlot)
{
    matchsetup.sublimit = 3;
    matchsetup.changelimit = 1;
    start();
    // Static so that the lambda can use it without a capture, and cleared because it keeps its
    // entries if the test is repeated in one process.
    static std::vector<int32_t> asked;
    asked.clear();
    MATCH_setsubstitutionhooks([](int32_t, int32_t) {}, [](int32_t, int32_t) { return 1; },
                               [](int32_t, int32_t b) {
                                   asked.push_back(b);
                                   return 15;
                               });
    LINEUP& l = lineups[0];
    // Record 4 takes a bench member, so record and squad slot part.
    std::set<int32_t> on(l.current, l.current + 11);
    int32_t b = 0;
    while (on.count(b))
        ++b;
    ASSERT_EQ(LINEUP_request(0, 4, b), 1);
    ASSERT_EQ(LINEUP_dosubstitution(0), 1);
    ASSERT_EQ(l.current[4], b);
    // If b were 4, the test could not tell whether the hook was given the record number or the
    // squad index.
    ASSERT_NE(b, 4);
    EXPECT_EQ(LINEUP_choosesubstitute(0, 4), 15);
    EXPECT_EQ(LINEUP_choosesubstitute(0, 7), 15);
    EXPECT_EQ(asked, (std::vector<int32_t>{b, l.current[7]}));
}

TEST_F(Lineup, StaminaTravelsWithThePlayer)
{
    start();
    MATCHPLAYER* p = matchteams[0].players[4];
    const int32_t b = lineups[0].current[4];
    EXPECT_EQ(p->mover.sprintreserve, int32_t(getle16(p->attrs + PS_STAMINA)) * 3600);
    // The reserve counts 3600 to a stamina point. 7 * 3600 + 100 is 25300, and the write-back
    // drops the remainder of 100, which leaves 7.
    p->mover.sprintreserve = 7 * 3600 + 100;
    std::set<int32_t> on(lineups[0].current, lineups[0].current + 11);
    int32_t bench = 0;
    while (on.count(bench))
        ++bench;
    LINEUP_setslot(0, 4, bench);
    EXPECT_EQ(getle16(matchstats.teamstats[0].players[b] + PS_STAMINA), 7u);
}

TEST_F(Lineup, SendingsOffDownToThree)
{
    start();
    MATCHTEAM& t = matchteams[0];
    MATCHPLAYER* gone = t.players[4];
    const int32_t member = lineups[0].current[4], next = lineups[0].current[5];
    // The record sent off moves behind the ten who remain and the later ones close up, so the
    // member of record 5 is now in record 4. Pointers and squad indices must move together, and
    // each index is renumbered to its new place.
    LINEUP_sendoff(0, 4);
    EXPECT_EQ(t.count, 10);
    EXPECT_EQ(t.players[10], gone);
    EXPECT_EQ(lineups[0].current[10], member);
    EXPECT_EQ(lineups[0].current[4], next);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(t.players[i]->index, i);
    while (t.count > 3)
        LINEUP_sendoff(0, 1);
    LINEUP_sendoff(0, 1);
    EXPECT_EQ(t.count, 3) << "a team keeps its third player";
    LINEUP_reform(0, 1);
    EXPECT_EQ(t.players[0]->slot, 0);
}

// The records beyond the team's count are off the pitch (a sent-off player;
// six-a-side, the five a team leaves empty): asking for the squad member one
// of them holds is a substitution, told to the host and counted, not a swap.
TEST_F(Lineup, MembersBeyondTheCountComeOnAsSubstitutes)
{
    struct CASE {
        const char* what;
        bool outdoor;
    } cases[] = {{"sent off", true}, {"six a side", false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, so each case prepares its own match, with a full allowance and
        // no departures recorded.
        TESTHOST::setup();
        TESTHOST::loadformations(FORMWRITER_archive());
        subbed.clear();
        matchsetup.sublimit = 3;
        matchsetup.changelimit = 1;
        start();
        matchsetup.outdoor = c.outdoor;
        LINEUP& l = lineups[0];
        MATCHTEAM& t = matchteams[0];
        if (c.outdoor)
            LINEUP_sendoff(0, 4);
        else
            t.count = 6;
        // The first record past the count is record 10 after the sending-off and record 6 with six
        // a side.
        const int32_t beyond = l.current[t.count], out = l.current[2];
        EXPECT_EQ(LINEUP_request(0, 2, beyond), 1);
        EXPECT_EQ(l.current[t.count], beyond) << "no swap";
        if (c.outdoor) {
            EXPECT_EQ(l.fieldpending, 1);
            EXPECT_EQ(l.current[2], out);
            EXPECT_EQ(LINEUP_dosubstitution(0), 1);
        }
        // Indoors the change is carried out at once.
        EXPECT_EQ(l.current[2], beyond);
        EXPECT_EQ(l.fieldleft, 2);
        ASSERT_EQ(subbed.size(), 1u);
        EXPECT_EQ(subbed[0], std::make_pair(0, out));
    }
}

TEST_F(Lineup, Partners)
{
    start();
    for (int t = 0; t < 2; ++t) {
        const MATCHTEAM& team = matchteams[t];
        for (int i = 0; i < team.count; ++i) {
            // The partners table is indexed by formation slot, but its entries are record numbers,
            // so they are compared with i and count. Unused entries hold LINEUP_NONE.
            const int32_t slot = team.players[i]->slot;
            std::set<int32_t> seen;
            for (int32_t k : team.partners[slot]) {
                if (k == LINEUP_NONE)
                    continue;
                ASSERT_LT(k, team.count);
                EXPECT_NE(k, i) << "never his own partner";
                EXPECT_TRUE(seen.insert(k).second) << "each partner once";
            }
            if (slot != 0) {
                EXPECT_GE(seen.size(), 2u) << "slot " << slot;
            }
        }
        EXPECT_EQ(team.partners[0][0], LINEUP_NONE);
    }
}

} // namespace
} // namespace kova
