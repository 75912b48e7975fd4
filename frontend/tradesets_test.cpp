// Trade sets: the start-up index (good, missing, damaged, out of range),
// loading and saving slots, the slot table and the dialog's refusals.
#include "frontend/tradesets.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "services/teamtest.h"

namespace kova {
namespace {

// The checksum covers just the payload, so it is taken before the eight trailer bytes go on: the
// tag FCRC, then the sum as a little-endian 32-bit value. A payload of 4 bytes comes out as 12.
std::vector<uint8_t> withtrailer(std::vector<uint8_t> bytes)
{
    uint32_t crc = crc16(bytes.data(), int32_t(bytes.size()));
    bytes.insert(bytes.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
    putle32(bytes.data() + bytes.size() - 4, crc);
    return bytes;
}

// Builds a well-formed index file around a number, even one out of range, so that a refusal of 12
// or -1 can only come from the value and not from the trailer.
std::vector<uint8_t> index(int32_t value)
{
    std::vector<uint8_t> b(4);
    putle32(b.data(), uint32_t(value));
    return withtrailer(b);
}

class TradeSets : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        TRADE_init();
    }
    // The trade list is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        TRADE_free();
        TEAMTEST::TearDown();
    }
    // A set of one swap saved into a slot under a title.
    void makeset(int32_t slot, const char* title, int32_t a)
    {
        // Starting from a fresh list keeps an earlier swap out of the saved set. The swap makes
        // player a of team 1 and player a + 1 of team 2 change places, so with a = 10 a loaded set
        // shows as player 11 in place of 10.
        TRADE_init();
        ASSERT_EQ(TRADE_add(a, 1, a + 1, 2), 0);
        char name[16];
        TRADESET_filename(slot, name, sizeof name);
        ASSERT_EQ(TRADE_save(name, title), 0);
        // The list is reset again so that a later check can see the swap only if the slot was
        // really loaded.
        TRADE_init();
    }
    // A missing text becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    std::string notext() { return LANG_text(388) ? LANG_text(388) : ""; }
};

// Only slot 3 has a set behind it, so each of the other index files has to fall back to set 0 with
// the no-set name and an empty list.
TEST_F(TradeSets, StartupIndexCases)
{
    makeset(3, "Three", 10);
    std::vector<uint8_t> damaged = index(3);
    // One bit of the payload is flipped after the trailer was made, so the stored number no longer
    // agrees with its checksum.
    damaged[0] ^= 1;
    struct CASE {
        const char* what;
        bool present;
        std::vector<uint8_t> bytes;
        int32_t expect;
    };
    const CASE cases[] = {
        {"set 3", true, index(3), 3},
        {"missing", false, {}, 0},
        {"damaged", true, damaged, 0},
        {"truncated", true, {3, 0}, 0},
        {"set 12", true, index(12), 0},
        {"set -1", true, index(-1), 0},
        {"set 5 with no file", true, index(5), 0},
    };
    for (const CASE& c : cases) {
        // The index of the previous case is removed first, otherwise the missing case would still
        // find the file of set 3.
        std::filesystem::remove(dir / "fedata" / "defdbidx");
        if (c.present)
            put("fedata/defdbidx", c.bytes);
        TRADE_init();
        TRADE_add(40, 3, 41, 4); // whatever was in the list goes
        EXPECT_EQ(TRADESCREEN_loadsets(), c.expect) << c.what;
        EXPECT_EQ(TRADESET_current, c.expect) << c.what;
        if (c.expect == 3) {
            EXPECT_STREQ(TRADESET_name, "Three");
            EXPECT_EQ(TRADE_currentplayer(10, 1), 11);
        } else {
            EXPECT_EQ(TRADESET_name, notext()) << c.what;
            EXPECT_EQ(TRADE_currentplayer(10, 1), 10) << c.what;
        }
        // This holds for the good set too: loading replaces the list rather than adding to it, so
        // the 40 and 41 swap is gone either way.
        EXPECT_EQ(TRADE_currentplayer(40, 3), 40) << c.what;
    }
}

TEST_F(TradeSets, IndexRoundTripAndBoundedName)
{
    TRADESET_startup = 7;
    TRADESCREEN_saveindex();
    // The saved file is compared whole, so the number, the tag and the checksum all have to match
    // what the helper builds.
    EXPECT_EQ(get("fedata/defdbidx"), index(7));
    char name[16];
    TRADESET_filename(-1, name, sizeof name);
    EXPECT_STREQ(name, "tradplyr.000");
    // Numbers outside the slots turn into 000, which keeps the name at 12 characters and a zero;
    // printing 123456 in full would need exactly the 16 bytes of the buffer.
    TRADESET_filename(123456, name, sizeof name);
    EXPECT_STREQ(name, "tradplyr.000");
    TRADESET_filename(9, name, sizeof name);
    EXPECT_STREQ(name, "tradplyr.009");
}

TEST_F(TradeSets, ScanAndTable)
{
    makeset(2, "Second", 10);
    std::vector<uint8_t> broken = get("fedata/tradplyr.002");
    broken[30] ^= 0xff;
    put("fedata/tradplyr.004", broken); // a wrong trailer: an empty slot
    TRADESLOT* table = TRADESET_scan();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].used, 1);
    EXPECT_EQ(table[0].filename[0], 0);
    // The length is bounded at 20 because a full description has no zero at its end, and the
    // expected text is cut to the same length.
    EXPECT_EQ(std::string(table[0].description, strnlen(table[0].description, 20)), notext().substr(0, 20));
    EXPECT_EQ(table[2].used, 1);
    EXPECT_STREQ(table[2].filename, "tradplyr.002");
    EXPECT_EQ(std::string(table[2].description, 6), "Second");
    EXPECT_EQ(table[4].used, 0);
    EXPECT_EQ(table[4].description[0], 0);
    EXPECT_EQ(table[1].used, 0);
    EXPECT_STREQ(table[1].filename, "tradplyr.001");
    uint8_t packed[1040];
    TRADESET_packtable(table, packed);
    // Row 2 starts at 2 * 104 = 208, its file name 4 bytes on at 212 and its description 84 bytes
    // on at 292.
    EXPECT_EQ(getle32(packed + 2 * 104), 1u);
    // Comparing 13 bytes takes in the zero after the 12 characters of the name.
    EXPECT_EQ(std::memcmp(packed + 2 * 104 + 4, "tradplyr.002", 13), 0);
    EXPECT_EQ(std::memcmp(packed + 2 * 104 + 84, "Second", 6), 0);
    TRADESET_freescan(table);
}

TEST_F(TradeSets, SaveAndLoadSlots)
{
    TRADESET_name[0] = 0;
    ASSERT_EQ(TRADE_add(20, 1, 21, 2), 0);
    struct REFUSED {
        int32_t slot;
        const char* description;
    };
    // Each refusal has its own cause: slot 0, a number past 9, an empty description, and one of
    // only blanks and a tab. None of them may leave a file behind.
    for (const REFUSED& r : {REFUSED{0, "Zero"}, REFUSED{10, "Ten"}, REFUSED{1, ""}, REFUSED{1, " \t "}})
        EXPECT_EQ(TRADESET_saveslot(r.slot, r.description, nullptr), -2) << r.slot << r.description;
    EXPECT_FALSE(std::filesystem::exists(dir / "fedata" / "tradplyr.001"));

    TRADESLOT* table = TRADESET_scan();
    ASSERT_EQ(TRADESET_saveslot(5, "  Lead blanks kept", table), 0);
    TRADESET_freescan(table);
    EXPECT_EQ(TRADESET_current, 5);
    EXPECT_STREQ(TRADESET_name, "  Lead blanks kept");
    std::vector<uint8_t> tablefile = get("fedata/testfile.dos");
    // Ten rows of 104 bytes make 1,040, and the trailer adds 8.
    ASSERT_EQ(tablefile.size(), 1048u);
    EXPECT_EQ(std::memcmp(tablefile.data() + 5 * 104 + 84, "  Lead blanks kept", 18), 0);

    // Loading slot 0 undoes the swap in the list while the file of slot 5 stays, which the later
    // load of slot 5 proves.
    ASSERT_EQ(TRADESET_loadslot(0), 0);
    EXPECT_EQ(TRADESET_current, 0);
    EXPECT_EQ(TRADE_currentplayer(20, 1), 20);
    EXPECT_EQ(TRADESET_loadslot(3), -1); // nothing there: empty list, no set
    EXPECT_EQ(TRADESET_name, notext());
    ASSERT_EQ(TRADESET_loadslot(5), 0);
    EXPECT_EQ(TRADE_currentplayer(20, 1), 21);
    EXPECT_STREQ(TRADESET_name, "  Lead blanks kept");

    // A damaged set: the list empties under the no-set name.
    std::vector<uint8_t> bytes = get("fedata/tradplyr.005");
    bytes[40] ^= 0x55;
    put("fedata/tradplyr.005", bytes);
    EXPECT_EQ(TRADESET_loadslot(5), -1);
    EXPECT_EQ(TRADESET_current, 0);
    EXPECT_EQ(TRADE_currentplayer(20, 1), 20);
    EXPECT_EQ(TRADESET_name, notext());
}

TEST_F(TradeSets, SaveFailureKeepsState)
{
    TRADESET_current = 2;
    std::strcpy(TRADESET_name, "Kept");
    // With the folder gone the save has nowhere to write, so it fails after the arguments were
    // accepted, and the current number and name must be left alone.
    std::filesystem::remove_all(dir / "fedata");
    EXPECT_EQ(TRADESET_saveslot(4, "New", nullptr), -1);
    EXPECT_EQ(TRADESET_current, 2);
    EXPECT_STREQ(TRADESET_name, "Kept");
}

// The dialog driven by a scripted chooser: the answers it gives in turn.
struct SCRIPT {
    int32_t slot;
    const char* description;
    int32_t overwrite;
};
std::vector<SCRIPT> script;
size_t scriptpos = 0;
int32_t scripted(int32_t, const TRADESLOT*, char* description, int32_t* overwrite)
{
    // Running out of answers cancels, so a dialog that asks more often than the script expects
    // ends instead of looping.
    if (scriptpos >= script.size())
        return -1;
    const SCRIPT& s = script[scriptpos++];
    // The limit of 21 is 20 characters and the zero, the size of the caller's description buffer.
    std::snprintf(description, 21, "%s", s.description);
    *overwrite = s.overwrite;
    return s.slot;
}

TEST_F(TradeSets, DialogRefusalsAndOverwrite)
{
    TRADESET_chooser.choose = scripted;
    makeset(2, "Old", 10);
    ASSERT_EQ(TRADE_add(30, 1, 31, 2), 0);
    // Save: slot 0 refused, a blank name opens again, a no to overwriting
    // keeps the old set, then a yes replaces it.
    script = {{0, "x", 0}, {2, "   ", 1}, {2, "New", 0}, {2, "New", 1}};
    scriptpos = 0;
    EXPECT_EQ(TRADESET_dialog(0), 0);
    // All four answers must have been used, which shows that the first three each opened the
    // dialog again.
    EXPECT_EQ(scriptpos, 4u);
    EXPECT_STREQ(TRADESET_name, "New");
    char title[21] = {};
    ASSERT_EQ(TRADE_readname("tradplyr.002", title), 0);
    EXPECT_STREQ(title, "New");
    // Load: an empty slot is refused, then slot 2 loads; cancel gives 1.
    TRADE_init();
    script = {{7, "", 0}, {2, "", 0}};
    scriptpos = 0;
    EXPECT_EQ(TRADESET_dialog(1), 0);
    EXPECT_EQ(TRADESET_current, 2);
    EXPECT_EQ(TRADE_currentplayer(30, 1), 31);
    script = {};
    scriptpos = 0;
    // With no answers the first call cancels at once, hence the result 1.
    EXPECT_EQ(TRADESET_dialog(1), 1);
}

} // namespace
} // namespace kova
