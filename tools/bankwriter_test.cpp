/*
 * Feeds the writer's banks to the sound library's own reader. The first test builds five small
 * sounds, one absent and one in the old layout, and looks each up by number; the second catches
 * the disc's effects bank in a map instead of writing files. Both call start() before adding a
 * bank.
 */
#include "tools/bankwriter.h"

#include <map>

#include "alib/cmn/sndbank.h"
#include "alib/cmn/sndtest.h"
#include "lib/sys/bytes.h"

namespace kova {
namespace {

struct BankWriter : SNDTESTCARD { };

// The writer's banks through the library's reader: every written number
// holds its patch with its own sample data, empty numbers stay empty.
TEST_F(BankWriter, BanksLoadWithEveryPatch)
{
    start();
    std::vector<BANKSOUND> sounds;
    // Each sound has its own rate and length, so a patch under the wrong number shows up: sound 3
    // is 103 samples at 11,028 Hz.
    for (int i = 0; i < 5; i++)
        sounds.push_back(BANK_sound(SYNTH_tone(200 + 100 * i, 22050, 100 + i, 5000), 11025 + i));
    sounds[2].absent = true;
    sounds[3].old = true;
    BANKFILES f = BANK_make(sounds);
    EXPECT_EQ(std::string(f.header.begin(), f.header.begin() + 4), "BNKl");
    // The absent sound counts too, since it keeps its number.
    EXPECT_EQ(getle16(&f.header[6]), 5u);
    int32_t bank = -1;
    ASSERT_EQ(SNDbankadd(&bank, f.header.data(), int32_t(f.header.size()), f.samples.data(), int32_t(f.samples.size())),
              8);
    for (int i = 0; i < 5; i++) {
        const SNDPATCH* p = SNDbankpatch(bank, i);
        if (i == 2) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr) << i;
        SNDFORMAT fmt{};
        ASSERT_EQ(iSNDpatchformat(p, &fmt), 0);
        EXPECT_EQ(fmt.samplerate, 11025 + i);
        EXPECT_EQ(fmt.length, 100 + i);
        EXPECT_GE(SNDplaybankpatch(bank, i, 100), 0);
    }
    SNDstopall(); // before the samples go
    EXPECT_THROW(BANK_files({}, {}), std::invalid_argument);
    // One patch is a valid count in itself, but not for the short form.
    EXPECT_THROW(BANK_files({BYTES{}}, {}, false), std::invalid_argument);
}

TEST_F(BankWriter, DiscBanksLoad)
{
    start();
    std::map<std::string, BYTES> files;
    DISCWRITE write = [&](const std::string& path, const BYTES& bytes) { files[path] = bytes; };
    writesfxbank(write);
    BYTES& h = files["AUDIO\\SFXS\\GAME.BKH"];
    BYTES& d = files["AUDIO\\SFXS\\GAME.BKD"];
    int32_t bank = -1;
    ASSERT_EQ(SNDbankadd(&bank, h.data(), int32_t(h.size()), d.data(), int32_t(d.size())), 8);
    EXPECT_EQ(getle16(&h[6]), 10u);
}

} // namespace
} // namespace kova
