// Speech phrases: the pieces of a phrase queued in its part order, names
// and numbers found by their recordings, what a new cue does while speech
// plays, and the tables expanded from their text.
#include "audio/speech.h"

#include <gtest/gtest.h>

#include "alib/cmn/sndseq.h"
#include "audio/audiotest.h"
#include "lib/sys/bytes.h"
#include "lib/sys/random.h"
#include "engine/match.h"
#include "services/matchsetup.h"
#include "services/teamdb.h"

namespace kova {
namespace {

// Sets up one player and two teams with known ids, plus archives holding just the recordings the
// tests need. SetUp writes the files, and load() boots the audio and files them, so a test can add
// its own files before calling it.
struct Speech : AUDIOPARTS {
    MATCHPLAYER player{};
    uint8_t dbplayer[SQUADPLAYER_SIZE]{};
    uint8_t team0[DBTEAM_SIZE]{}, team1[DBTEAM_SIZE]{};

    void SetUp() override
    {
        AUDIOPARTS::SetUp();
        // Ids 12, 3 and 4 are what the lookups turn into P00012, T00003 and T00004.
        putle32(dbplayer, 12);
        player.dbplayer = dbplayer;
        // The match tables are global and now point into this fixture, so TearDown clears them
        // before the fixture goes.
        matchteams[0].players[0] = &player;
        putle32(team0, 3);
        putle32(team1, 4);
        matchsetup.side[0].team = team0;
        matchsetup.side[1].team = team1;
        std::vector<VIVPATCH> names;
        // Four variants give A to D and an offset of 1 moves them up by two, so A to F covers
        // every player name that can be asked for.
        for (char l = 'A'; l <= 'F'; l++)
            names.push_back(tone(std::string("P00012") + l, PTCH_PLAYER));
        // These are the three letters the team table can give, for offsets 0, 1 and 4.
        for (char l : {'A', 'B', 'E'})
            names.push_back(tone(std::string("T00003") + l, PTCH_TEAM));
        names.push_back(tone("T00004A", PTCH_TEAM));
        for (char l : {'A', 'D'})
            names.push_back(tone(std::string("T00003") + l, PTCH_TEAMS2));
        names.push_back(tone("T00004A", PTCH_TEAMS2)); // no "D": kind 3 cannot be said
        for (int n : {1, 2})
            for (int form : {0, 1}) {
                char name[16];
                std::snprintf(name, sizeof name, "10A%1d%02d00", form, n);
                names.push_back(tone(name, PTCH_NUMBERS));
            }
        names.push_back(tone("OH", PTCH_INTERJECTION));
        // The names are in queue 5, apart from the cues in queue 1, whose phrases are removed once
        // said.
        file("AUDIO\\TEST\\NAMES.VIV", archive(5, names));
        // Cue 30: a player's phrase, part order 3, variant 1. Cue 31: both
        // teams. Cue 0 interrupts with an interjection, 79 stops, 1 is dropped.
        VIVPATCH p30 = tone("C30", 30), p31 = tone("C31", 31);
        p30.kind = 1;
        p30.order = 3;
        p30.variant = 1;
        p31.kind = 3;
        p31.order = 1;
        file("AUDIO\\TEST\\CUES.VIV", archive(1, {p30, p31, tone("C0", 0), tone("C1", 1), tone("C79", 79),
                tone("C79B", 79)}));
        file("AUDIO\\TEST\\KEEP.VIV", archive(5, {tone("K40", 40)}));
    }
    void TearDown() override
    {
        matchteams[0].players[0] = nullptr;
        matchsetup.side[0].team = matchsetup.side[1].team = nullptr;
        AUDIOPARTS::TearDown();
    }
    void load()
    {
        boot();
        // Booting is expected to open speech as well; without it each request would return 0 and
        // the later checks would mislead.
        ASSERT_EQ(SPEECH_isopen(), 1);
        for (const char* n : {"NAMES", "CUES", "KEEP"})
            ASSERT_NE(AUDIO_loadviv("TEST", n, 0), nullptr) << n;
    }
    static int32_t handle(int32_t type, const char* name) { return AUDIO_findpatch(type, name)->handle; }
};

TEST_F(Speech, TablesExpandedFromTheirText)
{
    // Cue 463 is the last in the tables, while 464 and -1 lie just outside and must give 0 for
    // both values.
    struct {
        int32_t cue, interrupt, variants;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {32, 1, 0}, {42, 1, 0}, {79, 2, 0}, {116, 0, 1}, {147, 0, 4},
            {150, 0, 1}, {172, 0, 7}, {216, 0, 10}, {251, 2, 7}, {290, 2, 0}, {313, 2, 0}, {336, 1, 7},
            {364, 0, 2}, {365, 0, 0}, {439, 2, 0}, {463, 1, 0}, {464, 0, 0}, {-1, 0, 0}};
    for (auto& k : cases) {
        EXPECT_EQ(SPEECH_interruption(k.cue), k.interrupt) << k.cue;
        EXPECT_EQ(SPEECH_variants(k.cue), k.variants) << k.cue;
    }
}

TEST_F(Speech, PartOrderThreeQueuesTheNameInItsLetterFirst)
{
    load();
    // One player's phrase makes two pieces, the name and then the phrase itself.
    EXPECT_EQ(SPEECH_saycue(0, 0, 30, 0), 1);
    EXPECT_EQ(SNDseqcount(), 2);
    int32_t name = handle(PTCH_PLAYER, "P00012D"); // 'A' + variant 1 + 2 x offset 1
    ASSERT_GE(name, 0);
    // The A recording was not queued, so its handle is still the starting -1.
    EXPECT_EQ(AUDIO_findpatch(PTCH_PLAYER, "P00012A")->handle, -1);
    EXPECT_EQ(AUDIO_typecount(30), 0) << "said once, removed from its type";
    EXPECT_EQ(SPEECH_saycue(0, 0, 30, 0), 0) << "nothing left of the cue";
    // A phrase of queue 5 stays.
    SNDseqstop();
    EXPECT_EQ(SPEECH_saycue(0, 0, 40, 0), 1);
    EXPECT_EQ(AUDIO_typecount(40), 1);
}

TEST_F(Speech, KindThreeWithoutTheSecondNameQueuesNothing)
{
    load();
    // Side 1 has only T00004A, but a phrase of both teams asks for T00004D. The missing name is
    // noticed before the queue is touched.
    EXPECT_EQ(SPEECH_sayphrase(0, 0, 31), 0);
    EXPECT_EQ(SNDseqcount(), 0);
    EXPECT_EQ(AUDIO_typecount(31), 1) << "not said, still filed";
}

TEST_F(Speech, ScoreQueuesPhraseTeamNumberTeamNumber)
{
    load();
    seedrand15(1);
    // Two phrases are filed under cue 79 and the draw may take either. The one not taken keeps -1,
    // so the larger handle belongs to the one queued.
    EXPECT_EQ(SPEECH_sayscore(79, 2, 1), 1);
    ASSERT_EQ(SNDseqcount(), 5);
    int32_t cue = std::max(handle(79, "C79"), handle(79, "C79B"));
    std::vector<int32_t> order = {cue, handle(PTCH_TEAM, "T00003A"), handle(PTCH_NUMBERS, "10A10200"),
            handle(PTCH_TEAM, "T00004A"), handle(PTCH_NUMBERS, "10A00100")};
    // Handles rise by one with each entry added, so comparing neighbours proves the order: phrase,
    // team 0, 2, team 1, 1.
    for (size_t i = 1; i < order.size(); i++)
        EXPECT_EQ(order[i], order[i - 1] + 1) << i;
    EXPECT_EQ(SPEECH_isspeaking(), 1);
    // A missing number drops the whole request.
    SNDseqstop();
    // No recording of 7 was filed.
    EXPECT_EQ(SPEECH_sayscore(79, 7, 1), 0);
    EXPECT_EQ(SPEECH_saynumber(79, 2), 1);
    // The number is queued before its phrase, so its handle is the lower one.
    EXPECT_LT(handle(PTCH_NUMBERS, "10A10200"), std::max(handle(79, "C79"), handle(79, "C79B")));
}

TEST_F(Speech, InterruptionDropsInterjectsOrStops)
{
    load();
    // Cue 40 supplies the speech that the following cues meet; its single piece is the count of 1
    // below.
    ASSERT_EQ(SPEECH_saycue(0, 0, 40, 0), 1);
    ASSERT_EQ(SPEECH_isspeaking(), 1);
    EXPECT_EQ(SPEECH_saycue(0, 0, 1, 0), 0) << "0: dropped";
    EXPECT_EQ(SNDseqcount(), 1);
    PATCHREC* c0 = AUDIO_findpatch(0, "C0");
    EXPECT_EQ(SPEECH_saycue(0, 0, 0, 0), 1) << "1: an interjection first";
    // The piece already playing, the interjection and the new phrase make three.
    EXPECT_EQ(SNDseqcount(), 3);
    EXPECT_EQ(c0->handle, handle(PTCH_INTERJECTION, "OH") + 1);
    EXPECT_EQ(SPEECH_saycue(0, 0, 79, 0), 1) << "2: stopped, then said";
    // The stop empties the queue, so only the new phrase is counted.
    EXPECT_EQ(SNDseqcount(), 1);
    EXPECT_EQ(SPEECH_saycue(0, 0, -1, 0), 0);
}

TEST_F(Speech, SituationWithoutVariantsLoadsNothing)
{
    VIVPATCH s = tone("S116", 116);
    // Cue 116 has a single variant, so any draw leads to 116_000 and the test needs no seed.
    file("AUDIO\\PTCH\\116_000.VIV", archive(4, {s}));
    load();
    // Cue 1 has no variants, so it is turned away before a file name is made.
    EXPECT_EQ(SPEECH_loadsituation(1), 0);
    EXPECT_EQ(AUDIO_typecount(116), 0);
    SPEECH_saysituation(116);
    EXPECT_EQ(SNDseqcount(), 1);
    EXPECT_EQ(SPEECH_isspeaking(), 0) << "slot 19 starts it";
    SPEECH_speak();
    EXPECT_EQ(SPEECH_isspeaking(), 1);
}

TEST_F(Speech, AFullQueueLeavesNoErrorCodeAsAHandle)
{
    load();
    SNDseqopen(100);
    // K40 is in queue 5 and stays filed, so the same record can be queued again and again until
    // there is no room.
    PATCHREC* k = AUDIO_findpatch(40, "K40");
    for (int i = 0; i < SNDSEQENTRIES; i++)
        SPEECH_saycue(0, 0, 40, 0);
    // The handle must still be from the last entry that fitted, not from a failed add.
    EXPECT_GE(k->handle, 0);
    // Shows that the queue really was full, and that its error is a negative code that could be
    // mistaken for a handle.
    EXPECT_EQ(SNDseqadd(AUDIO_sndbank(), k->index, 0), -13);
}

} // namespace
} // namespace kova
