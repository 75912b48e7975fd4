/*
 * Loads synthesized and on-disc sound banks through the bank calls and checks the slot numbers,
 * the return codes and, where sox is installed, the recorded sound. The fixture's add() clones a
 * bank before handing it over, and the clones stay alive in the fixture while the library points
 * into them. Tests call start() before the adds they expect to succeed, since an add ahead of it
 * must return -10. Those that measure sound put record() and stoprecording() around play() and
 * give sox a slice of the recording.
 */
#include "alib/cmn/sndbank.h"

#include "alib/cmn/sndtest.h"
#include "tools/bankwriter.h"
#include "tools/soundlevels.h"

namespace kova {
namespace {

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check for
// that before using the bytes.
BYTES discfile(const std::string& path)
{
    const char* disc = std::getenv("KOVA_DISC");
    std::ifstream f(std::string(disc ? disc : "disc") + "/" + path, std::ios::binary);
    return BYTES((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Banks : SNDTESTCARD {
    // Two looping tones, 441 and 882 Hz.
    BANKFILES files = BANK_make({BANK_sound(SYNTH_tone(441, 22050, 22050, 8000), 22050, true),
                                 BANK_sound(SYNTH_tone(882, 22050, 22050, 8000), 22050, true)});
    // Owns the header and sample bytes of the banks a test has loaded; an entry has to outlive its
    // bank.
    std::vector<BANKFILES> copies;

    // A fresh copy of the bank each time: a loaded header is used in place.
    int32_t add(const BANKFILES& f)
    {
        copies.push_back(f);
        BANKFILES& c = copies.back();
        // Folds two results into one number: the bank's slot when SNDbankadd returns 8, else its
        // negative code, so a test can compare either with one value.
        int32_t id = -1;
        int32_t r = SNDbankadd(&id, c.header.data(), int32_t(c.header.size()), c.samples.data(),
                               int32_t(c.samples.size()));
        return r == 8 ? id : r;
    }
    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        // Keeps the entries where they are as more are added. The busiest test makes 16 copies,
        // well below 64.
        copies.reserve(64);
    }
};

TEST_F(Banks, SlotsAndSizes)
{
    EXPECT_EQ(add(files), -10) << "before SNDinit";
    start();
    for (int32_t i = 0; i < 10; i++)
        EXPECT_EQ(add(files), i);
    EXPECT_EQ(add(files), -9) << "an eleventh bank";
    EXPECT_EQ(SNDbankremove(3), 0);
    EXPECT_EQ(SNDbankremove(3), -8);
    EXPECT_EQ(add(files), 3) << "the freed slot";
    // -1 is no slot number, yet the call succeeds, and bank 0, which was not removed by number, is
    // invalid afterwards.
    EXPECT_EQ(SNDbankremove(-1), 0);
    EXPECT_EQ(iSNDvalidbank(0), -8);

    // Eight bytes plus four for each number: 8 + 2000 * 4 = 8008. Counts of 0 and 65536 are out of
    // range.
    EXPECT_EQ(SNDbanksize(2000), 8008);
    EXPECT_EQ(SNDbanksize(0), -8);
    EXPECT_EQ(SNDbanksize(65536), -8);

    // The short count form holds 128 numbers.
    std::vector<BYTES> patches(128);
    // Only the last number gets a patch. The others stay empty, so 126 is a valid number without a
    // sound and 128 is past the end; playing either gives -8.
    patches[127] = PATCH_tagged({BANK_sound(SYNTH_tone(441, 22050, 100, 8000), 22050).split});
    BANKFILES wide = BANK_files(patches, BYTES(400), false);
    int32_t b = add(wide);
    ASSERT_GE(b, 0);
    EXPECT_NE(SNDbankpatch(b, 127), nullptr);
    EXPECT_EQ(SNDbankpatch(b, 126), nullptr);
    EXPECT_EQ(SNDplaybankpatch(b, 128, 100), -8);
    EXPECT_EQ(SNDplaybankpatch(b, 126, 100), -8);
}

TEST_F(Banks, BuiltBankFillsAndReusesNumbers)
{
    start();
    // The caller provides the memory for the bank's header, so this block must live as long as the
    // bank does.
    std::vector<uint8_t> block(size_t(SNDbanksize(3)));
    int32_t bank = SNDbankcreate(3, block.data());
    ASSERT_GE(bank, 0);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "BNKl");
    BANKSOUND s = BANK_sound(SYNTH_tone(441, 22050, 2205, 8000), 22050);
    // Each add needs its own copy, because resolving sets a mark in the patch's bytes and a marked
    // patch is refused the second time.
    std::vector<BYTES> patches(5, PATCH_tagged({s.split}));
    // Neither a patch number nor the -1 of a failed add, so the checks below show that the call
    // wrote it.
    int32_t index = -2;
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(SNDbankaddpat(bank, &index, patches[size_t(i)].data(), int32_t(patches[size_t(i)].size()),
                                s.data.data(), int32_t(s.data.size())),
                  8);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(SNDbankaddpat(bank, &index, patches[3].data(), int32_t(patches[3].size()), s.data.data(),
                            int32_t(s.data.size())),
              -9);
    EXPECT_EQ(SNDbankremovepat(bank, 1), 0);
    EXPECT_EQ(patches[1][3] & 1, 0) << "the tagged patch is no longer resolved";
    EXPECT_EQ(SNDbankremovepat(bank, 1), -8);
    EXPECT_EQ(SNDbankaddpat(bank, &index, patches[4].data(), int32_t(patches[4].size()), s.data.data(),
                            int32_t(s.data.size())),
              8);
    EXPECT_EQ(index, 1) << "the freed number";
    // A patch whose data is not there: the resolve's code, index -1.
    EXPECT_EQ(SNDbankremovepat(bank, 1), 0);
    // Removing number 1 cleared the mark in patches[4], so it can be resolved again. This time
    // only ten sample bytes are offered, too few for the tone.
    EXPECT_EQ(SNDbankaddpat(bank, &index, patches[4].data(), int32_t(patches[4].size()), s.data.data(), 10), -7);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(SNDbankaddpat(bank, &index, nullptr, 10, s.data.data(), 10), -8);
    EXPECT_GE(SNDplaybankpatch(bank, 0, 100), 0);
    SNDstopall(); // before the samples go
}

TEST_F(Banks, RemovingABankStopsOnlyItsSounds)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    start();
    int32_t a = add(files), b = add(files);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    record();
    // Patch 0 is the 441 Hz tone and patch 1 the 882 Hz one, so the pitch tells which bank is
    // still heard.
    int32_t ha = SNDplaybankpatch(a, 0, 127);
    int32_t hb = SNDplaybankpatch(b, 1, 127);
    ASSERT_GE(ha, 0);
    ASSERT_GE(hb, 0);
    play(30);
    EXPECT_EQ(SNDbankremove(a), 0);
    EXPECT_EQ(SNDover(ha), 1);
    EXPECT_EQ(SNDover(hb), 0);
    play(30);
    stoprecording();
    // First both tones, then the 882 Hz one alone.
    std::string second = sox("remix 1 trim 0.35 0.2 stat");
    // The slice from 0.35 s to 0.55 s lies after the removal at 0.3 s. Three percent of 882 is
    // about 26 Hz, so a leftover 441 Hz tone could not pass.
    EXPECT_NEAR(sndteststat(second, "Rough   frequency"), 882, 882 * 0.03) << second;
    // SNDrestore removes what is left.
    EXPECT_EQ(SNDrestore(), 0);
    EXPECT_EQ(iSNDvalidbank(b), -8);
}

// Banks cut short or pointing outside themselves are refused and leave no
// slot taken.
TEST_F(Banks, HostileBanksAreRefused)
{
    start();
    // Tries each length from 0 to one byte short of the whole header, in a vector that holds just
    // those bytes.
    for (size_t n = 0; n < files.header.size(); n++) {
        BYTES cut(files.header.begin(), files.header.begin() + long(n));
        int32_t id = -1;
        int32_t r = SNDbankadd(&id, cut.data(), int32_t(cut.size()), files.samples.data(),
                               int32_t(files.samples.size()));
        EXPECT_TRUE(r == -7 || r == -1) << n << " bytes: " << r;
    }
    BANKFILES shortsamples = files;
    // The header is intact, but its sounds now reach past the end of the halved sample block.
    shortsamples.samples.resize(files.samples.size() / 2);
    EXPECT_EQ(add(shortsamples), -1);
    struct CASE {
        size_t at;
        uint32_t value;
    } cases[] = {{8, 0x7FFFFFFF}, {8, uint32_t(-8)}, {12, 1000000}, {6, 60000}};
    for (const CASE& c : cases) {
        BANKFILES bad = files;
        putle32(&bad.header[c.at], c.value);
        if (c.at == 6)
            putle16(&bad.header[c.at], c.value);
        EXPECT_LT(add(bad), 0) << c.at;
    }
    BANKFILES wrong = files;
    wrong.header[0] = 'X';
    EXPECT_EQ(add(wrong), -7);
    for (int32_t i = 0; i < 10; i++)
        EXPECT_EQ(add(files), i) << "every slot is still free";
}

// The disc's effects bank plays its whistle.
TEST_F(Banks, DiscEffectsBankPlays)
{
    if (!sndtesthavesox())
        GTEST_SKIP() << "sox is not installed";
    BANKFILES game{discfile("AUDIO/SFXS/GAME.BKH"), discfile("AUDIO/SFXS/GAME.BKD")};
    ASSERT_FALSE(game.header.empty()) << "build the disc first";
    start();
    int32_t bank = add(game);
    ASSERT_GE(bank, 0);
    for (int32_t n = 0; n < 10; n++)
        EXPECT_NE(SNDbankpatch(bank, n), nullptr) << n;
    record();
    int32_t h = SNDplaybankpatch(bank, 5, 127);
    ASSERT_GE(h, 0);
    play(40);
    stoprecording();
    std::string stat = sox("remix 1 trim 0.1 0.2 stat");
    EXPECT_NEAR(sndteststat(stat, "Rough   frequency"), 2800, 200) << stat;
    // A sine's RMS is 0.71 of its peak: the whistle at its own level.
    const double peak = LEVEL_peak(SFX_discsounds()[5]) / 32768.0;
    // The bound of 0.6 sits about 15 percent under 0.71, which leaves room for what playback does
    // to the level.
    EXPECT_GT(sndteststat(stat, "RMS     amplitude"), 0.6 * peak) << stat;
}

} // namespace
} // namespace kova
