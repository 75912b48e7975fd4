/*
 * Exercises the save buffer, the slot files and the whole-file check from the outside, by writing
 * games, altering bytes or fields and loading them again. Tests on the Saves fixture go through
 * real slot files: begin, put, write, then load, get, close. SaveCheck tests hand byte blocks
 * straight to SAVE_check and SAVE_readframe, so they need neither the buffer nor a database. The
 * buffer is shared state: while one is held, SAVE_load returns it whatever slot is asked for, so a
 * test has to write or close before it loads another file. Messages the code would show are
 * collected in one list and compared by number.
 */
#include "competition/savegame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "competition/season.h"
#include "competition/tourn.h"
#include "frontend/shell.h"
#include "lib/sys/bytes.h"
#include "lib/sys/crc.h"
#include "lib/sys/memman.h"
#include "platform/dosfile.h"
#include "services/teamdb.h"
#include "services/teamtest.h"
#include "services/trade.h"
#include "tools/savewriter.h"

namespace kova {
namespace {

// Texts shown since SetUp, in order. It outlives a single test, so SetUp clears it; an empty list
// at the end of a test means that no message came up.
std::vector<int32_t> shown;
void recordtext(int32_t text) { shown.push_back(text); }

// Fixed limits for the checks that run without a database: team indexes 0 to 199 and players 0 to
// 3999. The formats come from the tournament code itself, so the expected sizes follow its tables.
SAVELIMITS testlimits()
{
    SAVELIMITS l{};
    l.teams = 200;
    l.players = 4000;
    for (int32_t k = 0; k < 12; k++) {
        l.tournteams[k] = TOURN_formatteams(k);
        l.tournmatches[k] = TOURN_formatmatches(k);
    }
    return l;
}

// Runs the whole-file check under the fixed limits. The result is the file's kind, or 0 for a
// refusal.
int32_t check(const BYTES& b) { return SAVE_check(b.data(), int32_t(b.size()), testlimits()); }

// Gives each test an allocated league, an empty message list and a recorder in place of the
// pop-up, which would otherwise wait for an answer.
class Saves : public TEAMTEST {
protected:
    void SetUp() override
    {
        TEAMTEST::SetUp();
        LEAGUE_alloc();
        shown.clear();
        SAVE_showtext = recordtext;
        // No resume type is pending at the start, so a kind found there later was set by the test
        // or by a load.
        SHELL_resumetype = -1;
    }
    void TearDown() override
    {
        // Frees whatever a test still holds, as the damaged-slot test does at its end; otherwise
        // the next test's SAVE_load would get this buffer instead of its own file.
        SAVE_close();
        LEAGUE_free();
        TEAMTEST::TearDown();
    }
    // Copies the held buffer without moving its position. Slot 0 is arbitrary while a buffer is
    // held; without one, this would load slot 0's file. The length is that of the memory block,
    // which during assembly can exceed the bytes put so far, so use SAVE_position for the written
    // length.
    static BYTES held()
    {
        void* b = SAVE_load(0);
        return BYTES(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + memsizeadr(b));
    }
};

TEST_F(Saves, TheBufferGrowsIsWrittenWithItsTrailerAndReadBack)
{
    ASSERT_NE(SAVE_begin("SVC2"), nullptr);
    // Larger than the first reservation of 71,680 bytes, so the put below must grow the buffer and
    // keep the tag already in it.
    BYTES big(80000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8_t(i * 7);
    SAVE_put(big.data(), int32_t(big.size()));
    SAVE_put32(-2);
    // 4 bytes of tag, 80,000 of data and 4 for the number. The trailer is not counted, as it is
    // added on writing.
    EXPECT_EQ(SAVE_position(), 80008);
    ASSERT_NE(SAVE_write(4), 0);
    EXPECT_EQ(SAVE_position(), 0) << "the buffer is freed";
    BYTES file = get("fedata/SGAME04.DAT");
    // The 80,008 bytes put plus an eight-byte trailer: "FCRC" and a four-byte checksum.
    ASSERT_EQ(file.size(), 80016u);
    EXPECT_EQ(std::memcmp(file.data(), "SVC2", 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + 80008, "FCRC", 4), 0);
    // The checksum covers everything before the trailer, tag included. It is a 16-bit value stored
    // in 32 bits.
    EXPECT_EQ(getle32(file.data() + 80012), crc16(file.data(), 80008));
    // Read back field by field; a held buffer answers any slot.
    ASSERT_NE(SAVE_load(4), nullptr);
    EXPECT_EQ(SAVE_load(7), SAVE_load(4));
    // Reading starts at the file's first byte, so the tag has to be skipped before the data.
    SAVE_get(nullptr, 4);
    BYTES back(80000);
    SAVE_get(back.data(), 80000);
    EXPECT_EQ(back, big);
    // A negative number shows that all four bytes and the sign survive the round trip.
    EXPECT_EQ(SAVE_get32(), -2);
    // Without this close, the next load would return the held buffer and slot 5 would not look
    // empty.
    SAVE_close();
    EXPECT_EQ(SAVE_load(5), nullptr) << "an empty slot";
    // Saving again replaces the file.
    SAVE_begin("SVSE");
    SAVE_put8(1);
    ASSERT_NE(SAVE_write(4), 0);
    // 4 bytes of tag, 1 of data and 8 of trailer: nothing of the longer old file is left behind.
    EXPECT_EQ(get("fedata/SGAME04.DAT").size(), 13u);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Saves, EveryModesHeaderIsItsTagANineteenLetterNameTheLeagueAndTheWholeHumanList)
{
    const struct {
        int32_t kind, count;
    } modes[] = {
        {SAVE_SEASON, SAVE_SEASONHUMANS}, {SAVE_TOURNAMENT, SAVE_TOURNHUMANS}, {SAVE_PLAYOFF, SAVE_PLAYOFFHUMANS}};
    // The three modes differ in the length of the human list, which is written whole even though
    // only 3 humans are counted here.
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.kind);
        std::vector<int32_t> humans(size_t(mode.count));
        for (int32_t i = 0; i < mode.count; i++)
            humans[size_t(i)] = 100 + i;
        // The name has 21 characters, two more than the 19 that fit before the closing zero.
        ASSERT_NE(SAVE_beginmode(mode.kind, "A name of twenty-four", 7, 3, humans.data(), mode.count), 0);
        const BYTES b = held();
        // 24 bytes of tag and name, 4 of league, 4 of human count, then 4 for each list entry: a
        // season gives 32 + 88 = 120. It also shows that SAVE_load on a held buffer leaves the
        // position where the writer was.
        ASSERT_EQ(SAVE_position(), 32 + 4 * mode.count);
        EXPECT_EQ(std::memcmp(b.data(), SAVE_tag(mode.kind), 4), 0);
        // The name is cut so that a zero always ends it, and zero-padded.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 4)), "A name of twenty-fo");
        // Offset 23 is the last byte of the 20-byte name field, which starts at offset 4.
        EXPECT_EQ(b[23], 0);
        EXPECT_EQ(getle32(b.data() + 24), 7u);
        EXPECT_EQ(getle32(b.data() + 28), 3u);
        // The last entry holds 100 + count - 1, so a list cut short at the number of humans would
        // show up here.
        EXPECT_EQ(getle32(b.data() + 32 + 4 * (mode.count - 1)), uint32_t(99 + mode.count));
        ASSERT_NE(SAVE_write(1), 0);
        // Read back past the tag and name.
        ASSERT_NE(SAVE_load(1), nullptr);
        int32_t league = 0, numhumans = 0;
        std::vector<int32_t> back(size_t(mode.count));
        // SAVE_getmode skips the tag and name itself, so it must come first after the load; its
        // end position matches the one the writer reached.
        SAVE_getmode(&league, &numhumans, back.data(), mode.count);
        EXPECT_EQ(league, 7);
        EXPECT_EQ(numhumans, 3);
        EXPECT_EQ(back, humans);
        EXPECT_EQ(SAVE_position(), 32 + 4 * mode.count);
        SAVE_close();
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(Saves, ADamagedSlotIsRefusedAndTheOthersStayUsable)
{
    // A tag and a number do not make a complete play-off, but SAVE_load verifies the trailer and
    // not the fields, so they are enough here.
    for (int32_t slot : {2, 3}) {
        ASSERT_NE(SAVE_begin("SVC2"), nullptr);
        SAVE_put32(slot);
        ASSERT_NE(SAVE_write(slot), 0);
    }
    BYTES torn = get("fedata/SGAME03.DAT");
    // Byte 5 lies in the number, not in the tag or trailer: 3 becomes 0x1003. Only the checksum
    // can reveal the change.
    torn[5] ^= 0x10;
    put("fedata/SGAME03.DAT", torn);
    // The damaged slot: refused, marked, and the load reports the bad file.
    EXPECT_EQ(SAVE_load(3), nullptr);
    EXPECT_EQ(SAVE_damaged(3), 1);
    // The single message comes from SAVE_loadslot; the plain SAVE_load above refuses the same file
    // without showing a text.
    EXPECT_EQ(SAVE_loadslot(3, 0), -1);
    EXPECT_EQ(shown, std::vector<int32_t>{SAVE_TEXTBADFILE});
    // The others: a good slot loads, an empty one is not damaged.
    ASSERT_NE(SAVE_load(2), nullptr);
    EXPECT_EQ(SAVE_damaged(2), 0);
    SAVE_get(nullptr, 4);
    EXPECT_EQ(SAVE_get32(), 2);
    SAVE_close();
    EXPECT_EQ(SAVE_load(4), nullptr);
    // A missing file and a damaged one both load as null; this mark is what tells them apart.
    EXPECT_EQ(SAVE_damaged(4), 0);
    // Saving over the damaged slot replaces it cleanly.
    ASSERT_NE(SAVE_begin("SVC2"), nullptr);
    SAVE_put32(33);
    ASSERT_NE(SAVE_write(3), 0);
    ASSERT_NE(SAVE_load(3), nullptr);
    // The mark follows the latest load of the slot, so a good file clears it.
    EXPECT_EQ(SAVE_damaged(3), 0);
    SAVE_get(nullptr, 4);
    EXPECT_EQ(SAVE_get32(), 33);
}

// A save cut short or padded at its end has lost its trailer there: the
// listing shows it as damaged, as it shows a bit-flipped one, not as a save
// that fails only when it is loaded.
TEST_F(Saves, ASaveCutShortOrPaddedIsListedAsDamaged)
{
    // The file comes to 192 bytes: 4 of tag, 20 of name, 160 of numbers and 8 of trailer. The
    // cases below then leave between 0 and 704 bytes.
    ASSERT_NE(SAVE_begin("SVC2"), nullptr);
    SAVE_put(std::string(SAVE_NAMESIZE, 'N').c_str(), SAVE_NAMESIZE);
    for (int32_t i = 0; i < 40; i++)
        SAVE_put32(i);
    ASSERT_NE(SAVE_write(5), 0);
    const BYTES whole = get("fedata/SGAME05.DAT");
    const struct {
        const char* what;
        size_t keep; // bytes kept from the start
        size_t extra; // bytes added after them
        uint8_t fill;
    } cases[] = {
        {"empty", 0, 0, 0},
        {"three bytes", 3, 0, 0},
        {"cut in half", whole.size() / 2, 0, 0},
        {"one byte short", whole.size() - 1, 0, 0},
        {"without its trailer", whole.size() - CRCHEADERSIZE, 0, 0},
        {"one zero byte more", whole.size(), 1, 0},
        {"padded with a sector of zeros", whole.size(), 512, 0},
        {"padded with spaces", whole.size(), 7, ' '},
    };
    for (const auto& c : cases) {
        // Keeps the first part of the good file and adds the filler behind it. Every case starts
        // from the same good copy, so no damage carries over from one to the next.
        BYTES bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.keep));
        bytes.insert(bytes.end(), c.extra, c.fill);
        put("fedata/SGAME05.DAT", bytes);
        EXPECT_EQ(SAVE_load(5), nullptr) << c.what;
        // Even the file of no bytes counts as damaged, unlike a slot that has no file.
        EXPECT_EQ(SAVE_damaged(5), 1) << c.what;
        SAVE_close();
    }
    put("fedata/SGAME05.DAT", whole);
    // Putting the good bytes back makes the slot usable again, so the refusals came from the
    // contents and not from a state that sticks to the slot.
    EXPECT_NE(SAVE_load(5), nullptr);
    EXPECT_EQ(SAVE_damaged(5), 0);
    SAVE_close();
}

TEST_F(Saves, AFailedWriteKeepsTheOldFileAndTheUnsavedFlag)
{
    SAVE_begin("SVSE");
    SAVE_put32(1);
    // The unsaved flag is optional: null just leaves nothing to clear.
    ASSERT_EQ(SAVE_finish(2, nullptr), 0);
    BYTES before = get("fedata/SGAME02.DAT");
    int32_t unsaved = 1;
    // Another tag and number than in the old file, so that a partly or wrongly replaced file could
    // not pass for the old one.
    SAVE_begin("SVC1");
    SAVE_put32(2);
    // Simulates a full disk for the write that follows; the later save succeeds, so the fault is
    // used up by then.
    dos_injectfault(ENOSPC, 1);
    EXPECT_EQ(SAVE_finish(2, &unsaved), -1);
    EXPECT_EQ(unsaved, 1);
    EXPECT_EQ(get("fedata/SGAME02.DAT"), before);
    EXPECT_EQ(shown, std::vector<int32_t>{SAVE_TEXTWRITEFAIL});
    // The save is assembled again from the start because a write frees the buffer even when it
    // fails.
    SAVE_begin("SVC1");
    SAVE_put32(2);
    EXPECT_EQ(SAVE_finish(2, &unsaved), 0);
    EXPECT_EQ(unsaved, 0);
}

TEST_F(Saves, TheLeagueRecordIsWrittenFieldByFieldWithoutItsAddresses)
{
    // Eight teams in a knock-out give 7 matches, the value expected at offset 21.
    LEAGUE* l = LEAGUE_create(LEAGUE_WORLD_PO, 8, 0);
    l->current = 3;
    l->state = 2;
    l->numbookings = 2;
    l->bookings[1] = {BOOKING_INJURY, 2, 77, 1234};
    // The last of the 132 booking places, though only two are counted: the record is written
    // whole. Team -1 and a player above 65,535 show that both are kept in 32 bits.
    l->bookings[131] = {BOOKING_YELLOW, 1, -1, 70000};
    // Begun without a tag, so that offsets in the file equal offsets in the record.
    SAVE_begin(nullptr);
    SAVE_putleague(l);
    ASSERT_EQ(SAVE_position(), LEAGUE_FILESIZE);
    SAVE_write(0);
    BYTES f = get("fedata/SGAME00.DAT");
    ASSERT_EQ(f.size(), size_t(LEAGUE_FILESIZE + 8));
    struct FIELD {
        int offset, size;
        uint32_t value;
    };
    // Bookings start at offset 30 and take 10 bytes each, so entry 1 is at 40 and entry 131 at 30
    // + 1310 = 1340, ending exactly at 1350. The zeros at 17 and 25 are the two list addresses.
    // The fields are packed, so some four-byte values sit at odd offsets.
    for (FIELD x : {FIELD{0, 1, 9}, FIELD{2, 1, 1}, FIELD{4, 1, 2}, FIELD{5, 1, 3}, FIELD{12, 1, 2}, FIELD{15, 1, 4},
                    FIELD{16, 1, 8}, FIELD{17, 4, 0}, FIELD{21, 2, 7}, FIELD{23, 2, 3}, FIELD{25, 4, 0},
                    FIELD{29, 1, 2}, FIELD{40, 1, 4}, FIELD{41, 1, 2}, FIELD{42, 4, 77}, FIELD{46, 4, 1234},
                    FIELD{1340, 1, 1}, FIELD{1342, 4, 0xFFFFFFFF}, FIELD{1346, 4, 70000}}) {
        uint32_t v = x.size == 1 ? f[size_t(x.offset)]
            : x.size == 2        ? getle16(&f[size_t(x.offset)])
                                 : getle32(&f[size_t(x.offset)]);
        EXPECT_EQ(v, x.value) << "offset " << x.offset;
    }
    // Read back over a record that keeps its own lists.
    LEAGUE copy{};
    uint32_t teams[24];
    // Room for 4 matches is enough although nummatches becomes 7: SAVE_getleague reads the record
    // alone, and the lists are filled by SAVE_getlists.
    LEAGUEMATCH matches[4];
    copy.teams = teams;
    copy.matches = matches;
    ASSERT_NE(SAVE_load(0), nullptr);
    SAVE_getleague(&copy);
    SAVE_close();
    EXPECT_EQ(copy.teams, teams);
    EXPECT_EQ(copy.matches, matches);
    EXPECT_EQ(copy.kind, LEAGUE_WORLD_PO);
    EXPECT_EQ(copy.nummatches, 7);
    EXPECT_EQ(copy.current, 3);
    EXPECT_EQ(copy.bookings[131].player, 70000);
    EXPECT_EQ(copy.bookings[131].team, -1);
}

// Plausible files of every mode pass the check; their sizes follow the
// tables, and the writer reads back what it wrote.
TEST(SaveCheck, WrittenGamesOfEveryModePass)
{
    struct CASE {
        SAVEFIELDS f;
        int32_t kind;
    };
    // Covers leagues of 20, 10 and 2 teams, two play-offs and, in the loop below, all twelve
    // tournament formats. Two is the smallest league the check accepts.
    std::vector<CASE> cases = {
        {SAVEWRITER_season(0, 20, 100, 200), 1}, {SAVEWRITER_season(8, 10, 0, 200), 1},
        {SAVEWRITER_season(3, 2, 2, 200), 1},    {SAVEWRITER_playoff(4, 9, 200), 3},
        {SAVEWRITER_playoff(0, 7, 200), 3},
    };
    for (int32_t k = 0; k < 12; k++)
        cases.push_back({SAVEWRITER_tournament(k, k * 2, 200), 2});
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " competition " << c.f.competition);
        BYTES b = SAVEWRITER_file(c.f);
        EXPECT_EQ(check(b), c.kind);
        SAVEFIELDS back;
        ASSERT_TRUE(SAVEWRITER_read(b, &back));
        // Comparing the bytes rather than the fields also catches a field that the reader drops or
        // the writer puts elsewhere.
        EXPECT_EQ(SAVEWRITER_file(back), b);
    }
    // 20 teams, 380 matches: 11,241 bytes and the transfers.
    SAVEFIELDS s = SAVEWRITER_season(0, 20, 0, 200);
    EXPECT_EQ(SAVEWRITER_file(s).size(), 11241u + s.trades.size() * 16);
    // Ten teams make 45 pairs, so 180 matches is four meetings a pair, whereas 20 teams with 380
    // matches meet twice. The match count thus depends on the league and not on the team count
    // alone.
    EXPECT_EQ(SAVEWRITER_season(8, 10, 0, 200).nummatches, 180);
}

// The frame names the kind by its tag alone; a short frame or another tag
// is no saved game, and the slot's name comes back as typed.
TEST(SaveCheck, TheFrameGivesTheKindAndTheName)
{
    struct CASE {
        const char* bytes;
        int32_t size, kind;
    };
    // The refused rows are near misses: an unknown digit, the right letters in lower case, and a
    // frame one byte short of 24.
    const CASE cases[] = {
        {"SVSEMy season\0\0\0\0\0\0\0\0\0\0\0", 24, SAVE_SEASON},
        {"SVC1Cup run\0\0\0\0\0\0\0\0\0\0\0\0\0", 24, SAVE_TOURNAMENT},
        {"SVC2Knock-outs\0\0\0\0\0\0\0\0\0\0", 24, SAVE_PLAYOFF},
        {"SVC3Knock-outs\0\0\0\0\0\0\0\0\0\0", 24, 0},
        {"svseMy season\0\0\0\0\0\0\0\0\0\0\0", 24, 0},
        {"SVSEMy season\0\0\0\0\0\0\0\0\0\0", 23, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.bytes);
        SAVEDGAME frame{};
        EXPECT_EQ(SAVE_readframe(reinterpret_cast<const uint8_t*>(c.bytes), c.size, &frame), c.kind);
        // SAVE_tag gives null for kind 0, which must not be compared with a string.
        if (c.kind) {
            EXPECT_EQ(std::string(frame.tag, 4), SAVE_tag(c.kind));
            EXPECT_STREQ(frame.name, c.bytes + 4);
        }
    }
    // The values just below and just above the three kinds.
    EXPECT_EQ(SAVE_tag(0), nullptr);
    EXPECT_EQ(SAVE_tag(4), nullptr);
}

// One table of hostile files: each is refused.
TEST(SaveCheck, HostileFilesAreRefused)
{
    using EDIT = std::function<void(SAVEFIELDS&)>;
    struct CASE {
        const char* what;
        int32_t kind; // 1 season, 2 tournament, 3 play-off
        // Changes one thing in an otherwise valid game, so that the refusal can be traced to it.
        EDIT edit;
    };
    // Builds an edit that sets the league's team count. The count is captured by value because the
    // edit runs long after this call has returned. With 2 accepted above, the rows around it mark
    // the range as 2 to 22.
    auto seasonn = [](int32_t n) { return [n](SAVEFIELDS& f) { f.n = n; }; };
    // Many rows sit just past a limit, such as 23 humans where 22 fit. In a match slot, 0x4000
    // marks the winner and 0x8000 the loser of the match in the low bits: 0x4004 in match 4 refers
    // to itself and 0x8005 to a later match. Both are refused, since a slot can only be filled
    // from a match already played.
    const CASE cases[] = {
        {"season n 0", 1, seasonn(0)},
        {"season n 1", 1, seasonn(1)},
        {"season n 23", 1, seasonn(23)},
        {"season n 255", 1, seasonn(255)},
        {"numteams not n", 1, [](SAVEFIELDS& f) { f.head[16] = 19; }},
        {"season kind", 1, [](SAVEFIELDS& f) { f.head[0] = 5; }},
        {"season type", 1, [](SAVEFIELDS& f) { f.head[15] = 4; }},
        {"tournament kind", 2, [](SAVEFIELDS& f) { f.head[0] = 1; }},
        {"play-off type", 3, [](SAVEFIELDS& f) { f.head[15] = 3; }},
        {"current -2", 1, [](SAVEFIELDS& f) { f.current = -2; }},
        {"current past the list", 3, [](SAVEFIELDS& f) { f.current = 7; }},
        {"nummatches 463", 1, [](SAVEFIELDS& f) { f.nummatches = 463; }},
        {"season nummatches", 1, [](SAVEFIELDS& f) { f.nummatches = 379; }},
        {"tournament nummatches", 2, [](SAVEFIELDS& f) { f.nummatches = 29; }},
        {"play-off nummatches", 3, [](SAVEFIELDS& f) { f.nummatches = 8; }},
        {"L above 32,032", 1, [](SAVEFIELDS& f) { f.tradelength = 32048; }},
        {"L not a multiple of 16", 1, [](SAVEFIELDS& f) { f.tradelength = 40; }},
        {"link off the packed form", 2, [](SAVEFIELDS& f) { f.trades[2].next = 9; }},
        {"link loops", 3, [](SAVEFIELDS& f) { f.trades[3].next = 2; }},
        {"one record", 1, [](SAVEFIELDS& f) { f.trades.resize(1); }},
        {"133 bookings", 1, [](SAVEFIELDS& f) { f.numbookings = 133; }},
        {"booking team", 2,
         [](SAVEFIELDS& f) {
             // Team 200 is the first index outside the limits; the kind and the player are in
             // range.
             f.bookings[5] = {1, 1, 200, 3};
         }},
        {"booking player", 3,
         [](SAVEFIELDS& f) {
             // Player -1 is just below the range, while the team is valid.
             f.bookings[5] = {3, 1, 3, -1};
         }},
        {"booking kind", 1,
         [](SAVEFIELDS& f) {
             // Team and player are both in range, which leaves kind 6 as the only reason for a
             // refusal.
             f.bookings[5] = {6, 1, 3, 3};
         }},
        {"season humans 23", 1, [](SAVEFIELDS& f) { f.numhumans = 23; }},
        {"tournament humans 25", 2, [](SAVEFIELDS& f) { f.numhumans = 25; }},
        {"play-off humans 17", 3, [](SAVEFIELDS& f) { f.numhumans = 17; }},
        {"humans -1", 3, [](SAVEFIELDS& f) { f.numhumans = -1; }},
        {"human outside", 1, [](SAVEFIELDS& f) { f.humans[0] = 200; }},
        {"dbleague 12", 1, [](SAVEFIELDS& f) { f.competition = 12; }},
        {"tournament -1", 2, [](SAVEFIELDS& f) { f.competition = -1; }},
        {"play-off 12", 3, [](SAVEFIELDS& f) { f.competition = 12; }},
        {"team index outside", 2, [](SAVEFIELDS& f) { f.teams[3] = 200; }},
        {"team entry high bits", 1, [](SAVEFIELDS& f) { f.teams[3] |= 0x10000; }},
        {"match slot past n", 1, [](SAVEFIELDS& f) { f.matches[7].away = 20; }},
        {"both high bits", 3, [](SAVEFIELDS& f) { f.matches[6].away = 0xC000; }},
        {"winner of itself", 3, [](SAVEFIELDS& f) { f.matches[4].home = 0x4004; }},
        {"loser of a later match", 3, [](SAVEFIELDS& f) { f.matches[4].away = 0x8005; }},
        {"calendar cell past", 1, [](SAVEFIELDS& f) { f.calfirst[0] = 378; }},
        {"calendar first -2", 1, [](SAVEFIELDS& f) { f.calfirst[1] = -2; }},
        // A fuzz find: first + count wrapped past the largest integer.
        {"calendar first + count overflows", 1,
         [](SAVEFIELDS& f) {
             // The sum is 2,147,483,775, which is 128 past the largest 32-bit integer. Wrapped, it
             // turns negative and would pass a plain "first + count <= matches" test, so the bound
             // has to be checked without that addition.
             f.calfirst[2] = 0x7fffff80;
             f.calcount[2] = 255;
         }},
        {"months 13", 1, [](SAVEFIELDS& f) { f.months = 13; }},
        {"months 0", 1, [](SAVEFIELDS& f) { f.months = 0; }},
        {"start month 12", 1, [](SAVEFIELDS& f) { f.startmonth = 12; }},
        {"next month outside", 1, [](SAVEFIELDS& f) { f.nextmonth = f.months; }},
        {"next day 32", 1, [](SAVEFIELDS& f) { f.nextday = 32; }},
        {"next day 0", 1, [](SAVEFIELDS& f) { f.nextday = 0; }},
        {"selected day -32", 1, [](SAVEFIELDS& f) { f.selday = -32; }},
        {"selected month -1", 1, [](SAVEFIELDS& f) { f.selmonth = -1; }},
        {"day count past", 2, [](SAVEFIELDS& f) { f.daycount[4] = 40; }},
        {"day first past", 2, [](SAVEFIELDS& f) { f.dayfirst[2] = 31; }},
        {"day count negative", 2, [](SAVEFIELDS& f) { f.daycount[0] = -1; }},
        {"selected day 5", 2, [](SAVEFIELDS& f) { f.tselday = 5; }},
        {"selected day -2", 2, [](SAVEFIELDS& f) { f.tselday = -2; }},
        {"scroll past its day", 2, [](SAVEFIELDS& f) { f.scroll[0] = f.daycount[0]; }},
        {"scroll negative", 2, [](SAVEFIELDS& f) { f.scroll[1] = -1; }},
        {"one byte short", 3, [](SAVEFIELDS& f) { f.tradelength = int32_t(f.trades.size() * 16) + 16; }},
        {"one record long", 1, [](SAVEFIELDS& f) { f.tradelength = int32_t(f.trades.size() * 16) - 16; }},
    };
    for (const CASE& c : cases) {
        SAVEFIELDS f = c.kind == 1 ? SAVEWRITER_season(0, 20, 50, 200)
            : c.kind == 2          ? SAVEWRITER_tournament(11, 10, 200)
                                   : SAVEWRITER_playoff(0, 3, 200);
        // The unedited game has to pass first; otherwise the refusal below would prove nothing
        // about the edit.
        ASSERT_EQ(check(SAVEWRITER_file(f)), c.kind) << c.what;
        c.edit(f);
        // The file is built anew from the edited fields with a matching trailer, so the checksum
        // does not hide the field check under test.
        EXPECT_EQ(check(SAVEWRITER_file(f)), 0) << c.what;
    }
    // The length: a byte more or less, behind a valid trailer.
    BYTES good = SAVEWRITER_file(SAVEWRITER_playoff(9, 0, 200));
    for (int32_t delta : {-1, 1}) {
        // Takes off the trailer, changes the length of the body and then puts a new trailer behind
        // it.
        BYTES b(good.begin(), good.end() - 8);
        if (delta < 0)
            b.pop_back();
        else
            b.push_back(0);
        // Calculated after the length change, so the checksum is right and only the exact-length
        // rule can refuse the file.
        uint32_t crc = crc16(b.data(), int32_t(b.size()));
        b.insert(b.end(), {'F', 'C', 'R', 'C', 0, 0, 0, 0});
        // Fills the four zeros just added behind the "FCRC" tag.
        putle32(&b[b.size() - 4], crc);
        EXPECT_EQ(check(b), 0) << delta;
    }
    // No trailer, a wrong tag, a short file.
    BYTES b = good;
    // Spoils the first letter of the trailer's tag and leaves the checksum correct: the tag counts
    // by itself.
    b[b.size() - 8] = 'X';
    EXPECT_EQ(check(b), 0);
    // A frame of 24 bytes and a trailer of 8 need 32, so 31 cannot hold even an empty game.
    EXPECT_EQ(check(BYTES(good.begin(), good.begin() + 31)), 0);
}

// A hostile slot loaded over a running competition: text 314, the
// competition, the statistics, the play flags and the transfers as they were.
TEST_F(Saves, AHostileSlotLeavesTheRunningCompetitionAlone)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    TRADE_init();
    LEAGUE* l = LEAGUE_create(LEAGUE_SEASON, 10, 0);
    for (int32_t i = 0; i < 10; i++)
        l->teams[i] = uint32_t(i);
    LEAGUE_start(l);
    // A play flag and a statistic other than zero, set after the start, so that a reader clearing
    // either block would be noticed.
    LEAGUE_playlist[5] = 1;
    LEAGUE_statsblock[7] = 3;
    // Copies the raw memory of everything a mode's reader may replace. It takes the full arrays,
    // 462 matches (22 x 21, the largest season) and 1,920 counters, not just the part this
    // ten-team league uses, so stray writes behind it show too. The record's own list addresses
    // are included, so moved lists would also count as a change.
    auto snapshot = [&] {
        BYTES s(reinterpret_cast<uint8_t*>(l), reinterpret_cast<uint8_t*>(l) + sizeof(LEAGUE));
        s.insert(s.end(), reinterpret_cast<uint8_t*>(l->matches), reinterpret_cast<uint8_t*>(l->matches + 462));
        s.insert(s.end(), LEAGUE_playlist, LEAGUE_playlist + 462);
        s.insert(s.end(), reinterpret_cast<uint8_t*>(LEAGUE_statsblock),
                 reinterpret_cast<uint8_t*>(LEAGUE_statsblock + 24 * 16 * 5));
        s.insert(s.end(), reinterpret_cast<uint8_t*>(TRADE_getlist()),
                 reinterpret_cast<uint8_t*>(TRADE_getlist() + TRADE_RECORDS));
        return s;
    };
    BYTES before = snapshot();
    // SAVE_loadslot checks against the loaded database, so these games are built for its team
    // count and not for the fixed 200.
    int32_t teams = TEAMDB_teamcount();
    SAVEFIELDS good = SAVEWRITER_playoff(0, 3, teams);
    SAVEFIELDS bad = good;
    // Match 6 waits for its own winner. The trailer is valid, so the load itself succeeds and only
    // the field check can refuse the file.
    bad.matches[6].home = 0x4006;
    put("fedata/SGAME01.DAT", SAVEWRITER_file(good));
    put("fedata/SGAME02.DAT", SAVEWRITER_file(bad));
    struct CASE {
        int32_t slot, filter, result;
    };
    // In order: the hostile file, a play-off where a season is asked for, a slot without a file,
    // then the good play-off with its own filter and with none.
    for (CASE c : {CASE{2, 0, -1}, CASE{1, 1, -1}, CASE{3, 0, -1}, CASE{1, 3, 1}, CASE{1, 0, 1}}) {
        shown.clear();
        // Starts from a value other than -1, so that the reset on a refusal can be seen.
        SHELL_resumetype = c.filter ? c.filter : 3;
        EXPECT_EQ(SAVE_loadslot(c.slot, c.filter), c.result) << c.slot;
        if (c.result < 0) {
            EXPECT_EQ(shown, std::vector<int32_t>{SAVE_TEXTBADFILE});
            EXPECT_EQ(SHELL_resumetype, -1);
            // A refused file must not stay in the buffer, or the next load would return it for any
            // slot.
            EXPECT_EQ(SAVE_position(), 0);
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(SHELL_resumetype, 3);
            EXPECT_EQ(held(), SAVEWRITER_file(good)) << "the file stays in the buffer";
            // The next round would otherwise be given this buffer instead of the slot it names.
            SAVE_close();
        }
    }
}

// Answers the season mode's save dialog without a screen: it fills in the slot's name and picks
// slot 5, so the save lands in SGAME05.DAT. The caller's name buffer must hold 11 bytes, the
// closing zero included.
int32_t pickslot5(char* name, int32_t, int32_t)
{
    std::strcpy(name, "Wet winter");
    return 5;
}

// Seasons the season mode saves pass the slot check, every league that
// schedules, fresh and part-played.
TEST_F(Saves, SavedSeasonsOfEveryLeaguePassTheSlotCheck)
{
    TEAMTEST_NEEDDISC();
    ASSERT_EQ(TEAMDB_open(), 0);
    TRADE_init();
    // SEASON_save asks this hook for the slot and name, so it has to be set before the first save.
    seasonhooks.OVERLAY_savedgamepicker = pickslot5;
    SAVELIMITS limits = SAVE_limits();
    for (int32_t league = 0; league < 12; league++) {
        SCOPED_TRACE(league);
        SEASON_numhumans = 0;
        // Not 0 means that no schedule was made for this league, so there is no season to save.
        if (SEASON_makeschedule(league) != 0)
            continue;
        // The first pass saves the fresh schedule; the second saves the same season after the
        // thirty calls below have moved it on. Both files go to slot 5, the later replacing the
        // earlier.
        for (int32_t played = 0; played < 2; played++) {
            ASSERT_EQ(SEASON_save(), 0);
            BYTES file = get("fedata/SGAME05.DAT");
            EXPECT_EQ(SAVE_check(file.data(), int32_t(file.size()), limits), SAVE_SEASON);
            for (int32_t m = 0; m < 30; m++)
                SEASON_assignscorers(SEASON_league, SEASON_stats);
        }
    }
}

} // namespace
} // namespace kova
