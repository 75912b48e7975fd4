// Audio archives filed by patch type: the budget, weighted picks with the
// run-time generator, lookups by name, removal and relinking, the bank
// queues' trimming, and archives that do not hold together.
#include "audio/patch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "alib/cmn/sndseq.h"
#include "audio/audiotest.h"
#include "lib/sys/memman.h"
#include "lib/sys/random.h"

namespace kova {
namespace {

using Archives = AUDIOPARTS;

// Each load is checked through both the budget left and the count filed under type 5, so a refused
// load that still charged or filed something would show.
TEST_F(Archives, BudgetRefusesOneByteShortAndLoadsAtExactlyItsSize)
{
    BYTES a = archive(0, {tone("A1", 5)});
    file("AUDIO\\TEST\\A.VIV", a);
    boot();
    // One byte under the file's size: the load has to fail with the budget and the type's list as
    // they were.
    AUDIO_setbankbudget(int32_t(a.size()) - 1);
    EXPECT_EQ(AUDIO_loadviv("TEST", "A", 0), nullptr);
    EXPECT_EQ(AUDIO_budgetleft(), int32_t(a.size()) - 1);
    EXPECT_EQ(AUDIO_typecount(5), 0);
    AUDIO_setbankbudget(int32_t(a.size()));
    VIVBANK* b = AUDIO_loadviv("TEST", "A", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AUDIO_budgetleft(), 0);
    EXPECT_EQ(AUDIO_typecount(5), 1);
    // Unloading credits it back; an uncharged archive is never charged.
    AUDIO_unloadviv(b);
    EXPECT_EQ(AUDIO_budgetleft(), int32_t(a.size()));
    EXPECT_EQ(AUDIO_typecount(5), 0);
    file("AUDIO\\TEST\\U.VIV", archive(0, {tone("U1", 5)}, VIV_OWNED | VIV_UNCHARGED));
    // A budget of zero has no room for a charged archive, so this load succeeds only through the
    // flag in the archive's own bank header.
    AUDIO_setbankbudget(0);
    EXPECT_NE(AUDIO_loadviv("TEST", "U", 0), nullptr);
    EXPECT_EQ(AUDIO_budgetleft(), 0);
    EXPECT_EQ(AUDIO_loadviv("TEST", "MISSING", 0), nullptr);
}

TEST_F(Archives, WeightedPickFollowsTheGeneratorAndNeverDividesByZero)
{
    // Weights 0, 10 and 0 total 10. A draw of 0 is expected to take W0, draws 1 to 9 take W10, and
    // W0B behind them is never expected.
    file("AUDIO\\TEST\\W.VIV", archive(0, {tone("W0", 7, 0), tone("W10", 7, 10), tone("W0B", 7, 0)}));
    file("AUDIO\\TEST\\Z.VIV", archive(0, {tone("Z0", 8, 0), tone("Z00", 8, 0)}));
    boot();
    ASSERT_NE(AUDIO_loadviv("TEST", "W", 0), nullptr);
    ASSERT_NE(AUDIO_loadviv("TEST", "Z", 0), nullptr);
    EXPECT_EQ(AUDIO_typeweight(7), 10u);
    // The same draws as the run-time generator: r = rand15 % 10; only r 0
    // stops at the first record.
    for (uint32_t seed : {1u, 2u, 77u, 12345u}) {
        seedrand15(seed);
        // Repeats one generator step outside the library: seed 1 gives 1103527590, whose bits 16
        // to 30 are 16838, so r is 8 and W10 is due.
        uint32_t state = seed * 1103515245u + 12345u;
        int32_t r = int32_t(state >> 16 & 0x7FFF) % 10;
        PATCHREC* p = AUDIO_pickvariant(7);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->name, r == 0 ? "W0" : "W10") << seed;
    }
    // W0 is due about once in ten draws, some 20 times in 200. The fixed seed makes the run
    // repeatable, and the bounds 5 and 50 are only loose limits around that figure.
    int first = 0;
    seedrand15(5);
    for (int i = 0; i < 200; i++)
        first += std::string(AUDIO_pickvariant(7)->name) == "W0";
    EXPECT_GT(first, 5);
    EXPECT_LT(first, 50);
    // All weights 0: nothing to pick rather than a division by zero.
    EXPECT_EQ(AUDIO_pickvariant(8), nullptr);
    // Type 9 has nothing filed, while -1 and PTCH_TYPES lie just outside the table on either side;
    // all three give null like the zero total.
    EXPECT_EQ(AUDIO_pickvariant(9), nullptr);
    EXPECT_EQ(AUDIO_pickvariant(-1), nullptr);
    EXPECT_EQ(AUDIO_pickvariant(PTCH_TYPES), nullptr);
}

TEST_F(Archives, TotalsAboveOneDrawStillReachTheLastRecords)
{
    // 300 records at 127, the largest weight the 7-bit field holds, total 38,100, which is more
    // than a single 15-bit draw (at most 32,767) can cover.
    std::vector<VIVPATCH> many;
    for (int i = 0; i < 300; i++)
        many.push_back(tone("M" + std::to_string(i), 9, 127, 40));
    file("AUDIO\\TEST\\M.VIV", archive(0, many));
    boot();
    ASSERT_NE(AUDIO_loadviv("TEST", "M", 0), nullptr);
    ASSERT_EQ(AUDIO_typeweight(9), 300u * 127);
    seedrand15(9);
    // The records before M258 hold 258 x 127 = 32,766 of weight, so M258 is where a single draw
    // runs out. The 42 records from there on are 14% of the total, about 56 of 400 picks; more
    // than 20 is asked.
    int late = 0;
    for (int i = 0; i < 400; i++)
        late += std::atoi(AUDIO_pickvariant(9)->name + 1) >= 258;
    EXPECT_GT(late, 20) << "records past 32,767 of weight are picked too";
}

TEST_F(Archives, FindByPrefixUnlinkRelinkAndHighTypes)
{
    file("AUDIO\\TEST\\N.VIV", archive(0, {tone("P00012A", 464), tone("p00012b", 464), tone("T00003E", 466)}));
    // Types stored 48 higher: 50 files under 2; 10 would be 474 and is refused.
    file("AUDIO\\TEST\\H.VIV", archive(0, {tone("HIGH", 50), tone("OUT", 10)}, VIV_OWNED | VIV_TYPESHIGH));
    boot();
    VIVBANK* n = AUDIO_loadviv("TEST", "N", 0);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(AUDIO_findpatch(464, "P00012")->name, "P00012A") << "the first filed wins";
    EXPECT_STREQ(AUDIO_findpatch(464, "P00012B")->name, "p00012b") << "case does not count";
    EXPECT_EQ(AUDIO_findpatch(464, "P00013"), nullptr);
    // The prefix exists only under type 464, so a search under 466 must not find it: a lookup
    // stays within the type it is given.
    EXPECT_EQ(AUDIO_findpatch(466, "P00012"), nullptr);
    PATCHREC* a = AUDIO_findpatch(464, "P00012A");
    EXPECT_EQ(n->filed, 3);
    // The first unlink returns the type entry the record was filed under. The second returns null
    // and must not lower the filed count again.
    EXPECT_NE(AUDIO_unlinkpatch(a), nullptr);
    EXPECT_EQ(AUDIO_unlinkpatch(a), nullptr) << "not filed any more";
    EXPECT_EQ(n->filed, 2);
    EXPECT_STREQ(AUDIO_findpatch(464, "P00012")->name, "p00012b");
    // Relinking puts P00012A back, so type 464 lists two records again while the count stays at 2
    // for an archive of three. After a relink the count is therefore not the number of records
    // listed.
    AUDIO_relinkarchive(n);
    EXPECT_EQ(AUDIO_typecount(464), 2);
    EXPECT_EQ(n->filed, 2) << "relinking does not restore the count";
    VIVBANK* h = AUDIO_loadviv("TEST", "H", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(AUDIO_typepatch(2, 0)->name, "HIGH");
    // 474 - 468 is 6, the type where OUT would turn up if the raised number wrapped round the
    // table instead of being refused.
    EXPECT_EQ(AUDIO_findpatch(474 - PTCH_TYPES, "OUT"), nullptr);
    for (int32_t t = 0; t < PTCH_TYPES; t++)
        EXPECT_EQ(AUDIO_findpatch(t, "OUT"), nullptr);
    AUDIO_unloadviv(h);
    AUDIO_unloadviv(n);
    // Unloading must also take out the record that was unlinked and filed again, or the type list
    // would keep a pointer to a freed record.
    EXPECT_EQ(AUDIO_typecount(464) + AUDIO_typecount(466) + AUDIO_typecount(2), 0);
}

TEST_F(Archives, AnArchiveThatDoesNotHoldTogetherIsRefused)
{
    boot();
    BYTES good = archive(1, {tone("G1", 3), tone("G2", 3)});
    // Entry 0 one byte short of its records: rebuild with a cut header.
    std::vector<BIGENTRY> entries{{"BANK", BYTES(44 + 28 * 2 - 1, 0)}, {"H0", {1}}, {"D0", {1}}, {"H1", {1}},
            {"D1", {1}}};
    // Five entries mean two patches, whose records need 44 + 2 x 28 = 100 bytes in entry 0; this
    // one has 99.
    BYTES shortheader = VIV_big(entries);
    BYTES badqueue = good;
    struct {
        const char* what;
        BYTES bytes;
    } cases[] = {{"header too short", shortheader}, {"not a big file", BYTES(64, 0x55)},
            {"cut in half", BYTES(good.begin(), good.begin() + long(good.size() / 2))}};
    for (auto& k : cases) {
        // Each block is exactly as long as its file. A refused block stays with the caller, so the
        // test purges it itself.
        void* block = reservememadr("TESTVIV", int32_t(k.bytes.size()), 0);
        std::memcpy(block, k.bytes.data(), k.bytes.size());
        EXPECT_EQ(AUDIO_addarchive(block, int32_t(k.bytes.size())), -1) << k.what;
        purgememadr(block);
    }
    // A refusal is whole: no record of the damaged files may be left behind under type 3.
    EXPECT_EQ(AUDIO_typecount(3), 0);
    void* block = reservememadr("TESTVIV", int32_t(good.size()), 0);
    std::memcpy(block, good.data(), good.size());
    VIVBANK* b = nullptr;
    // The result is the entry count less one, not the patch count: two patches make five entries,
    // so 4 is returned and two records are filed.
    EXPECT_EQ(AUDIO_addarchive(block, int32_t(good.size()), &b), 4);
    EXPECT_EQ(AUDIO_typecount(3), 2);
    b->flags &= uint8_t(~VIV_OWNED); // the test's block
    AUDIO_unloadviv(b);
    purgememadr(block);
}

TEST_F(Archives, TrimStopsAtTheFirstBusyArchive)
{
    file("AUDIO\\TEST\\Q1.VIV", archive(4, {tone("Q1", 20)}));
    file("AUDIO\\TEST\\Q2.VIV", archive(4, {tone("Q2", 21)}));
    file("AUDIO\\TEST\\Q3.VIV", archive(4, {tone("Q3", 22)}));
    boot();
    // Load order is queue order here, and the trim works from the oldest archive, so Q3 is the one
    // it meets last.
    VIVBANK* q1 = AUDIO_loadviv("TEST", "Q1", 0);
    VIVBANK* q2 = AUDIO_loadviv("TEST", "Q2", 0);
    ASSERT_TRUE(q1 && q2 && AUDIO_loadviv("TEST", "Q3", 0));
    // Never queued: a phrase of queue 4 keeps its archive.
    EXPECT_EQ(AUDIO_archiveidle(q1), 0);
    // The sequencer has to be open before the loop below can queue anything on it.
    ASSERT_GE(SNDseqopen(127), 0);
    for (VIVBANK* b : {q1, q2}) {
        PATCHREC* r = &b->records[0];
        // Does by hand what saying a phrase does: queue the patch, keep its handle, then take the
        // record out of its type. Q3 is left alone, so its handle stays -1.
        r->handle = SNDseqadd(AUDIO_sndbank(), r->index, 0);
        ASSERT_GE(r->handle, 0);
        AUDIO_unlinkpatch(r);
    }
    // Said and finished (the sequencer stopped): idle.
    SNDseqstop();
    EXPECT_EQ(AUDIO_archiveidle(q1), 1);
    AUDIO_trimqueue(4);
    EXPECT_EQ(qcount(AUDIO_bankqueue(4)), 1u) << "Q1 and Q2 go, Q3 was never said";
    EXPECT_EQ(AUDIO_typecount(22), 1);
    // Freeing a queue, unlike trimming it, does not wait for an archive to be idle, so the unsaid
    // Q3 goes as well.
    AUDIO_freequeue(4);
    EXPECT_EQ(qcount(AUDIO_bankqueue(4)), 0u);
    SNDseqclose();
}

TEST_F(Archives, SilentWithoutAudio)
{
    // boot() is not called here, so the audio is off and no table is made. Every call below must
    // then give its empty result, and the trim and free must do nothing.
    AUDIO_initpatches();
    EXPECT_EQ(AUDIO_patchesready(), 0);
    EXPECT_EQ(AUDIO_loadviv("TEST", "A", 0), nullptr);
    EXPECT_EQ(AUDIO_typecount(3), 0);
    EXPECT_EQ(AUDIO_findpatch(3, "A"), nullptr);
    AUDIO_trimqueue(4);
    AUDIO_freepatches();
}

} // namespace
} // namespace kova
