/*
 * Checks the modem settings against files on a scratch drive: loading the list and the choices,
 * stepping and clipping fields, saving both files, and copying the result into the link's
 * settings. The fixture starts the services and the paths before each test. A test then puts its
 * files, loads them and reads the outcome back through the getters, linksettings or the raw file
 * bytes. The module keeps its state between calls, so a test drops the list and resets the
 * settings where a value must be shown to come from disk.
 */
#include "link/modemcfg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/testfiles.h"
#include "link/link.h"
#include "platform/dosfile.h"
#include "services/paths.h"
#include "services/svctest.h"
#include "tools/modemwriter.h"
#include "tools/trailer.h"

namespace kova {
namespace {

struct ModemCfg : testing::Test {
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        svctestinit();
        loadfilecallback = PATHS_loadcallback;
        ASSERT_EQ(PATHS_init(), 1);
    }
    std::string text(int32_t setting)
    {
        // A text can be 40 characters long, as in the truncation check below; the 41st byte leaves
        // room for the ending zero.
        char buffer[41] = {};
        MODEMCFG_fieldtext(setting, buffer);
        return buffer;
    }
};

TEST_F(ModemCfg, TheDiscsListAndTheGamesSavedListLoadAlike)
{
    auto entries = MODEMWRITER_entries();
    for (bool trailer : {false, true}) {
        drive.put("modem/modems.cfg", MODEMWRITER_list(entries, trailer));
        MODEMCFG_freelist();
        MODEMCFG_loadlist();
        // Ten entries of 124 bytes make 1,240; the trailer's 8 bytes must not be taken for the
        // start of an eleventh entry.
        ASSERT_EQ(MODEMCFG_entrycount(), int32_t(entries.size())) << trailer; // 1,248 bytes with the trailer: 10
        for (size_t i = 0; i < entries.size(); i++) {
            MODEMENTRY* e = MODEMCFG_entry(int32_t(i));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(std::string(e->name, strnlen(e->name, 40)), entries[i].name);
            EXPECT_EQ(std::string(e->initstring, strnlen(e->initstring, 40)), entries[i].initstring);
            EXPECT_EQ(int32_t(getle32(e->baud)), entries[i].baud);
        }
    }
    EXPECT_EQ(MODEMCFG_entry(10), nullptr);
    // Without "modem/custom.cfg" the defaults stand: the direct cable.
    EXPECT_EQ(MODEMCFG_getcustom(0), 0);
    EXPECT_EQ(MODEMCFG_getcustom(5), 1);
    EXPECT_EQ(LINK_getkind(), LINK_SERIAL);
    EXPECT_EQ(text(5), ""); // no tone or pulse on a cable
}

TEST_F(ModemCfg, FieldsStepWrapAndCarryIntoTheEntry)
{
    drive.put("modem/modems.cfg", MODEMWRITER_list(MODEMWRITER_entries()));
    MODEMCFG_loadlist();
    MODEMCFG_setfield(1, 3);
    EXPECT_EQ(text(1), "COM 4");
    MODEMCFG_nextfield(1);
    EXPECT_EQ(text(1), "COM 1");
    MODEMCFG_setfield(0, 4);
    MODEMCFG_setfield(2, 0);
    // Stepping back from 0 wraps to the last speed, value 3. The step also writes the entry:
    // choice 3 on the base of 10 gives the stored baud index 13.
    MODEMCFG_prevfield(2);
    EXPECT_EQ(text(2), "57600");
    EXPECT_EQ(getle32(MODEMCFG_entry(4)->baud), 13u);
    MODEMCFG_setfield(5, 3); // above the count: 0
    EXPECT_EQ(MODEMCFG_getcustom(5), 0);
    EXPECT_EQ(text(5), std::string(LANG_text(801) ? LANG_text(801) : ""));
    // Below the range goes to the last value, here 1, while above it goes to 0, so both ends
    // behave like a step that wraps.
    MODEMCFG_setfield(5, -1);
    EXPECT_EQ(MODEMCFG_getcustom(5), 1);
    // The field holds 40 characters; the rest, from "TO FIT" on, is cut off, and the kept text
    // ends in the space before it.
    MODEMCFG_setfieldtext(3, "AT&F&C1&D2S7=60 AND A TEXT FAR TOO LONG TO FIT");
    EXPECT_EQ(text(3), "AT&F&C1&D2S7=60 AND A TEXT FAR TOO LONG ");
    EXPECT_EQ(MODEMCFG_getcustom(7), 0);
    EXPECT_EQ(MODEMCFG_getcount(7), 0);
    MODEMCFG_setnumber("host.example:5000");
    // Entry 4 is selected, so this becomes a modem link. The port is setting 1, wrapped above to
    // 0, and the baud arrives as the entry's index 13, not as the choice 3.
    MODEMCFG_apply();
    EXPECT_EQ(LINK_getkind(), LINK_MODEM);
    EXPECT_EQ(linksettings.baud, 13);
    EXPECT_EQ(linksettings.port, 0);
    EXPECT_STREQ(linksettings.initstring, "AT&F&C1&D2S7=60 AND A TEXT FAR TOO LONG ");
    EXPECT_STREQ(linksettings.prefix, "ATDT");
    EXPECT_STREQ(linksettings.number, "host.example:5000");
    // Seven texts of 40 bytes lie one after the other, so setting n starts at n * 40; setting 0 is
    // the selected entry's name.
    char seven[7 * 40];
    MODEMCFG_copysettingtexts(seven);
    EXPECT_EQ(std::string(seven, strnlen(seven, 40)), "Kestrel Data 2814");
}

TEST_F(ModemCfg, SavedChoicesAndEntriesComeBack)
{
    drive.put("modem/modems.cfg", MODEMWRITER_list(MODEMWRITER_entries()));
    MODEMCFG_loadlist();
    MODEMCFG_setfield(0, 2);
    MODEMCFG_setfield(1, 2);
    MODEMCFG_setfield(2, 1);
    MODEMCFG_setfieldtext(4, "ATDP");
    ASSERT_EQ(MODEMCFG_savelist(), 1);
    // Saving the list writes the choices as well. Settings 3 and 4 stay 0 there, because their
    // texts are kept in the entry: "ATDP" comes back from modems.cfg.
    EXPECT_EQ(drive.get("modem/custom.cfg"), MODEMWRITER_choices({2, 2, 1, 0, 0, 1, 1}));
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    EXPECT_EQ(MODEMCFG_getcustom(0), 2);
    EXPECT_EQ(MODEMCFG_getcustom(1), 2);
    EXPECT_EQ(text(4), "ATDP");
    EXPECT_EQ(getle32(MODEMCFG_entry(2)->baud), 11u);
    // Choices that do not fit the list fall back to the first value.
    drive.put("modem/custom.cfg", MODEMWRITER_choices({55, 9, -3, 0, 0, 1, 1}));
    // The list stays loaded here, so 55 is measured against its ten entries; 9 is past the last
    // port and -3 is below the range.
    MODEMCFG_loadchoices();
    EXPECT_EQ(MODEMCFG_getcustom(0), 0);
    EXPECT_EQ(MODEMCFG_getcustom(1), 0);
    EXPECT_EQ(MODEMCFG_getcustom(2), 0);
    // A short file: the defaults.
    drive.put("modem/custom.cfg", std::vector<uint8_t>{1, 0, 0, 0});
    MODEMCFG_loadchoices();
    EXPECT_EQ(MODEMCFG_getcustom(0), 0);
    EXPECT_EQ(MODEMCFG_getcustom(5), 1);
    // Damaged trailers: the choices' defaults and no list, never an abort;
    // the next save writes whole files again.
    MODEMCFG_setfield(0, 2);
    ASSERT_EQ(MODEMCFG_savelist(), 1);
    for (const char* name : {"modem/custom.cfg", "modem/modems.cfg"}) {
        std::vector<uint8_t> torn = drive.get(name);
        torn[2] ^= 0x20;
        drive.put(name, torn);
    }
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    EXPECT_EQ(MODEMCFG_entrycount(), 0);
    EXPECT_EQ(MODEMCFG_getcustom(0), 0);
    drive.put("modem/modems.cfg", MODEMWRITER_list(MODEMWRITER_entries()));
    MODEMCFG_freelist();
    MODEMCFG_loadlist();
    MODEMCFG_setfield(0, 2);
    ASSERT_EQ(MODEMCFG_savechoices(), 1);
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    EXPECT_EQ(MODEMCFG_getcustom(0), 2);
}

// Installed on the hard disk with the disc in D:: the disc's list stands in
// for a player's list that is missing, empty, short or refused as damaged,
// and the next save writes the player's list whole again.
TEST_F(ModemCfg, ADamagedListOnTheHardDiskGivesWayToTheDiscs)
{
    drive.put("INSTALL.DAT", std::vector<uint8_t>{0, 0, 0, 15, 4});
    dos_mapdrive(3, (drive.root / "cd").c_str());
    auto entries = MODEMWRITER_entries();
    drive.put("cd/modem/modems.cfg", MODEMWRITER_list(entries));
    auto mine = entries;
    mine.resize(3);
    mine[0].name = "My own modem";
    const std::vector<uint8_t> saved = MODEMWRITER_list(mine, true);
    std::vector<uint8_t> torn = saved;
    torn[2] ^= 0x20;
    // Three entries and the trailer make 372 + 8 = 380 bytes; without the last 9 there are 371,
    // one byte short of the third entry's end.
    std::vector<uint8_t> oneshort(saved.begin(), saved.end() - 9);
    std::vector<uint8_t> padded = MODEMWRITER_list(mine);
    padded.resize(padded.size() + 5);
    const std::vector<uint8_t> trailer(saved.end() - CRCHEADERSIZE, saved.end());
    // A case without a file writes nothing, so "missing" has to come first: later in the row it
    // would find the file left by the case before.
    const struct {
        const char* what;
        std::optional<std::vector<uint8_t>> file;
    } cases[] = {
        {"missing", std::nullopt},
        {"bit flipped", torn},
        {"empty", std::vector<uint8_t>{}},
        {"one byte", std::vector<uint8_t>{1}},
        {"shorter than an entry", std::vector<uint8_t>(saved.begin(), saved.begin() + 100)},
        {"a trailer alone", trailer},
        {"cut inside its last entry", oneshort},
        {"padded past its last entry", padded},
    };
    for (const auto& c : cases) {
        if (c.file)
            drive.put("modem/modems.cfg", *c.file);
        // SetUp ran PATHS_init before INSTALL.DAT and D: were in place, so the paths are worked
        // out again.
        PATHS_reset();
        ASSERT_EQ(PATHS_init(), 1);
        MODEMCFG_freelist();
        MODEMCFG_reset();
        MODEMCFG_loadlist();
        ASSERT_EQ(MODEMCFG_entrycount(), int32_t(entries.size())) << c.what;
        const char* name = MODEMCFG_entry(0)->name;
        EXPECT_EQ(std::string(name, strnlen(name, 40)), entries[0].name) << c.what;
    }
    // The player's own whole list is the one that loads.
    drive.put("modem/modems.cfg", saved);
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    ASSERT_EQ(MODEMCFG_entrycount(), int32_t(mine.size()));
    EXPECT_EQ(std::string(MODEMCFG_entry(0)->name), "My own modem");
    drive.put("modem/modems.cfg", torn);
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    ASSERT_EQ(MODEMCFG_entrycount(), int32_t(entries.size()));
    // The damaged file is left alone until a save replaces it.
    MODEMCFG_setfield(0, 2);
    ASSERT_EQ(MODEMCFG_savelist(), 1);
    MODEMCFG_freelist();
    MODEMCFG_reset();
    MODEMCFG_loadlist();
    EXPECT_EQ(MODEMCFG_entrycount(), int32_t(entries.size()));
    EXPECT_EQ(MODEMCFG_getcustom(0), 2);
    // The save went to the hard disk; the disc's own file is unchanged.
    EXPECT_EQ(drive.get("cd/modem/modems.cfg"), MODEMWRITER_list(entries));
}

// With no entry to write to, a text is dropped, the name reads as empty, saving reports 0 and the
// link stays on the cable.
TEST_F(ModemCfg, WithoutAListThereIsNoEntryToSelect)
{
    MODEMCFG_loadlist();
    EXPECT_EQ(MODEMCFG_entrycount(), 0);
    MODEMCFG_setfieldtext(3, "ATZ");
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(MODEMCFG_savelist(), 0);
    MODEMCFG_apply();
    EXPECT_EQ(LINK_getkind(), LINK_SERIAL);
}

} // namespace
} // namespace kova
