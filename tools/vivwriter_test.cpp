// Audio archives written by the data builder, read back by the game's
// archive loader: records, types, names, shared sample data; and the disc's
// archives and music as the game needs them.
#include "tools/vivwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "audio/audiotest.h"
#include "lib/sys/bigfile.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "tools/speechwriter.h"

namespace kova {
namespace {

using VivWriter = AUDIOPARTS;

// Reads a whole file as raw bytes. A path that cannot be opened gives an empty vector rather than
// an error, so the tests check for emptiness before they use the data.
BYTES readhost(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return BYTES((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST_F(VivWriter, RoundTripThroughTheArchiveLoader)
{
    boot();
    VIVPATCH a = tone("P00001A", 464, 7);
    a.kind = 1;
    a.order = 5;
    a.variant = 2;
    a.quiet = 1;
    // A copy that differs from a in its name alone, so both patches carry equal sample data and
    // VIV_big can store it once.
    VIVPATCH b = a;
    b.name = "P00001B"; // the same samples: stored once
    BYTES file = archive(2, {a, b, tone("CHANT", 467, 127)}, VIV_OWNED | VIV_EVICTABLE);
    // The bound works out as the sample count plus 2,000 bytes. At the 4 bits a sample of DVI
    // ADPCM that pays for two stored copies and the headers.
    EXPECT_LT(file.size(), 2 * a.pcm.size() / 2 + 2000) << "shared sample data";
    void* block = reservememadr("VIVTEST", int32_t(file.size()), 0);
    std::memcpy(block, file.data(), file.size());
    VIVBANK* bank = nullptr;
    ASSERT_EQ(AUDIO_addarchive(block, int32_t(file.size()), &bank), 6);
    EXPECT_EQ(bank->queue, 2);
    EXPECT_EQ(bank->flags, VIV_OWNED | VIV_EVICTABLE);
    EXPECT_EQ(bank->filed, 3);
    // P00001A and P00001B are both of type 464, so this finds the right record only if the name is
    // compared as well.
    PATCHREC* r = AUDIO_findpatch(464, "P00001B");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(PATCH_kind(r->type), 1);
    EXPECT_EQ(PATCH_order(r->type), 5);
    EXPECT_EQ(PATCH_variant(r->type), 2);
    EXPECT_EQ(PATCH_quiet(r->type), 1);
    EXPECT_EQ(PATCH_weight(r->type), 7);
    EXPECT_EQ(r->handle, -1);
    EXPECT_EQ(AUDIO_typeweight(467), 127u);
    // The type field is 9 bits wide (0-511), so 512 is the first value refused. The name below is
    // one character over the limit of 8.
    EXPECT_THROW(VIV_typeword(tone("X", 512)), std::invalid_argument);
    EXPECT_THROW(archive(0, {tone("NINECHARS", 1)}), std::invalid_argument);
    AUDIO_unloadviv(bank);
}

TEST(VivDisc, TheDiscHoldsEveryCueSetAndName)
{
    const char* d = std::getenv("KOVA_DISC");
    if (!d)
        GTEST_SKIP() << "KOVA_DISC not set";
    std::filesystem::path disc(d);
    // Every cue said somewhere in the phrase cache, each archive within its block.
    std::vector<int> said(464);
    for (int32_t slot = 0; slot < 45; slot++) {
        int32_t c, p;
        SPEECH_cacheslotname(slot, &c, &p);
        char name[32];
        std::snprintf(name, sizeof name, "AUDIO/PHRS/%03d_%03d.VIV", c, p);
        BYTES f = readhost(disc / name);
        ASSERT_FALSE(f.empty()) << name;
        EXPECT_LE(f.size(), 467196u) << name;
        // Entry 0 is the bank header and each patch takes two entries, so 7 entries make 3
        // patches.
        int32_t n = (bigentrycount(f.data(), int32_t(f.size())) - 1) / 2;
        const uint8_t* h = locatebigindex(f.data(), int32_t(f.size()), 0);
        ASSERT_NE(h, nullptr);
        // The pre-match archive in queue 5, the others in queue 6: none in a
        // queue that a match trims or the front end empties after it.
        EXPECT_EQ(h[8], slot == 0 ? 5 : 6) << name;
        for (int32_t i = 0; i < n; i++) {
            // Records start at byte 44 and are 28 bytes long, with the type word at offset 8:
            // record 2 is read at 44 + 56 + 8 = 108. The low 9 bits are the type.
            uint32_t t = getle32(h + 44 + 28 * i + 8) & 0x1FF;
            if (t < 464)
                said[t] = 1;
        }
    }
    for (int c = 0; c < 464; c++)
        EXPECT_EQ(said[size_t(c)], 1) << c;
    for (const std::string& s : VIV_chantsets())
        EXPECT_TRUE(std::filesystem::exists(disc / ("AUDIO/CHNT/" + s + ".VIV"))) << s;
    EXPECT_TRUE(std::filesystem::exists(disc / "AUDIO/PLRS/P00000.VIV"));
    EXPECT_TRUE(std::filesystem::exists(disc / "AUDIO/GAMT/T00600.VIV") &&
                std::filesystem::exists(disc / "AUDIO/INTT/T00600.VIV"));
    EXPECT_TRUE(std::filesystem::exists(disc / "AUDIO/PTCH/216_009.VIV"));
}

TEST(VivDisc, MusicRunsAMinuteInSmallChunks)
{
    const char* d = std::getenv("KOVA_DISC");
    if (!d)
        GTEST_SKIP() << "KOVA_DISC not set";
    BYTES f = readhost(std::filesystem::path(d) / "AUDIO/STRM/GAME1.ASF");
    ASSERT_FALSE(f.empty());
    int64_t frames = 0;
    uint32_t largest = 0;
    // Walks chunks that each begin with a 4-byte tag and a little-endian size. The size counts the
    // 8-byte header too, so it must be at least 8, or the walk could stand still.
    for (size_t at = 0; at + 8 <= f.size();) {
        uint32_t size = getle32(&f[at + 4]);
        ASSERT_GE(size, 8u);
        largest = std::max(largest, size);
        if (std::memcmp(&f[at], "SCDl", 4) == 0)
            frames += getle32(&f[at + 8]);
        at += size;
    }
    // 22050 * 60 is 1,323,000 frames, one minute at 22,050 Hz.
    EXPECT_GE(frames, 22050 * 60);
    EXPECT_LT(largest, 30000u);
}

TEST(SpeechWriter, ResamplesAndSplitsNothingItShouldNot)
{
    std::vector<int16_t> pcm(1000);
    // A ramp, so each output value tells which source position it came from. At double rate output
    // 1000 is source 500, and 1001 falls at 500.5.
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = int16_t(i);
    std::vector<int16_t> up = SPEECH_resample(pcm, 11025, 22050);
    ASSERT_EQ(up.size(), 2000u);
    EXPECT_EQ(up[1000], 500);
    EXPECT_EQ(up[1001], 501) << "halfway rounds to nearest";
    EXPECT_EQ(SPEECH_resample(pcm, 22050, 22050), pcm);
    int32_t kind, order;
    EXPECT_EQ(SPEECH_cueline(415, &kind, &order), "passes it on.");
    EXPECT_EQ(kind, 1) << "a remark about the passer names him";
    // Each cue has words, and its kind and order go together: both 0 or both 1.
    for (int32_t c = 0; c < 464; c++) {
        EXPECT_FALSE(SPEECH_cueline(c, &kind, &order).empty());
        EXPECT_TRUE((kind == 0 && order == 0) || (kind == 1 && order == 1));
    }
}

} // namespace
} // namespace kova
