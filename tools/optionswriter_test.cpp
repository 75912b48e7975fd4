// The builder's settings file against the game's reader and writer.
#include "tools/optionswriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/sys/testfiles.h"
#include "services/options.h"
#include "services/svctest.h"

namespace kova {
namespace {

TEST(OptionsWriter, RoundTripsThroughTheGame)
{
    svctestinit();
    if (svcdiscdir().empty())
        GTEST_SKIP() << "KOVA_DISC not set";
    SCRATCHDRIVE game;
    dos_mapdrive(3, svcdiscdir().c_str());
    game.put("INSTALL.DAT", std::vector<uint8_t>{3, 0, 0, 15, 4});
    loadfilecallback = PATHS_loadcallback;
    PATHS_init();
    LANG_init(-1);
    OPTIONS_clear();
    OPTIONS_resethooks();

    OPTIONSWRITER_RECORD r = OPTIONSWRITER_defaults(3);
    // Both values differ from the defaults, 51 and 0, so options left at their defaults would fail
    // the loop below. The second is negative and sits in the last slot, which also covers the sign
    // and the end of the array.
    r.value[18] = 70;
    r.value[26] = -123456;
    r.playername = "Jesús";
    BYTES file = OPTIONSWRITER_file(r);
    ASSERT_EQ(file.size(), 136u);
    game.put("fedata/options.dat", file);
    OPTIONS_load();
    for (int n = 0; n < 27; n++)
        EXPECT_EQ(OPTIONS_get(n), r.value[size_t(n)]) << "option " << n;
    // The two UTF-8 bytes of the accented letter have become the single Latin-1 byte FA. The hex
    // escape ends there because "s" is not a hex digit.
    EXPECT_STREQ(OPTIONS_playername(), "Jes\xFAs");
    EXPECT_EQ(LANG_current(), 3);
    // The game writes the same bytes back.
    ASSERT_EQ(OPTIONS_save(), 1);
    EXPECT_EQ(game.get("fedata/options.dat"), file);

    // A fresh installation's defaults are what the game's reset gives.
    std::filesystem::remove(game.root / "fedata" / "options.dat");
    OPTIONS_load();
    OPTIONSWRITER_RECORD d = OPTIONSWRITER_defaults(3);
    for (int n = 0; n < 27; n++)
        EXPECT_EQ(OPTIONS_get(n), d.value[size_t(n)]) << "option " << n;

    OPTIONSWRITER_RECORD longname = d;
    // Exactly 20 bytes, the longest name that fits; the "!" added below makes it 21 and must
    // throw.
    longname.playername = "A name of twenty-one";
    EXPECT_NO_THROW(OPTIONSWRITER_file(longname));
    longname.playername += "!";
    EXPECT_THROW(OPTIONSWRITER_file(longname), std::runtime_error);
}

} // namespace
} // namespace kova
