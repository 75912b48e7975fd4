// The art catalogue on the build's synthetic disc: every slot of a match
// loaded, every row found, models compiled and banks read, and the slot
// bookkeeping around loads and frees.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "lib/sys/file.h"
#include "lib/sys/testdrivec.h"
#include "view/art.h"
#include "view/pcob.h"
#include "platform/dosfile.h"
#include "services/svctest.h"

namespace kova {
namespace {

class ArtOnDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        svctestinit();
        disc = svcdiscdir();
        if (disc.empty())
            GTEST_SKIP() << "KOVA_DISC not set";
        dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
        loadfilecallback = PATHS_loadcallback;
        ASSERT_EQ(PATHS_init(), 1);
    }
    void nameslots()
    {
        ART_setfile(1, "turfs1p2.fsh");
        ART_setfile(5, "stad3c1.viv");
        ART_setfile(6, "trophy.big");
        ART_setfile(8, "jers04.fsh");
        ART_setfile(9, "jers17.fsh");
        ART_setfile(10, "gkkit00.fsh");
        ART_setfile(11, "gkkit11.fsh");
    }
    std::string disc;
};

TEST_F(ArtOnDisc, EveryRowOfAMatchIsFound)
{
    nameslots();
    ART_loadall();
    for (int slot = 0; slot < ART_SLOTS; slot++) {
        EXPECT_EQ(ART_file(slot).loaded, 1) << slot;
        EXPECT_NE(ART_file(slot).block, nullptr) << slot;
    }
    for (int row = 0; row < ART_ROWS; row++) {
        SCOPED_TRACE(row);
        int32_t length = 0;
        uint8_t* art = ART_locate(row, &length);
        ASSERT_NE(art, nullptr);
        ASSERT_GT(length, 16);
        const char* name = ART_entry(row).name;
        size_t n = std::strlen(name);
        if (n == 0 || (n > 4 && std::strcmp(name + n - 4, ".fsh") == 0)) {
            EXPECT_EQ(checkshapefile(reinterpret_cast<SHAPEFILE*>(art), length), 1);
        }
        if (n > 3 && std::strcmp(name + n - 3, ".pc") == 0) {
            PCOBHEADER* h = nullptr;
            PCMATERIAL* m = nullptr;
            int32_t count = 0;
            int bankrow = row == 39 || row == 41 || row == 43 ? row - 1 : (row >= 34 ? 33 : (row == 27 ? 26 : 52));
            auto* bank = reinterpret_cast<SHAPEFILE*>(ART_get(bankrow));
            // Players fall back on team 0's jersey bank, as the models are built.
            auto* kits = row <= 22 ? reinterpret_cast<SHAPEFILE*>(ART_get(48)) : nullptr;
            int32_t structure = PCOB_compile(art, length, bank, kits, &h, &m, &count, 0);
            EXPECT_EQ(structure, row >= 20 && row <= 22 ? 1 : 0);
            EXPECT_GT(h->polytotal, 0);
            for (int32_t i = 0; i < count; i++) {
                if (m[i].kind == 1 || m[i].kind == 2) {
                    EXPECT_NE(m[i].texture, nullptr) << m[i].name; // every texture is in its bank
                }
            }
            PCOB_free(h);
        }
    }
    // The whole-file row answers the block's length, at least the file's.
    int32_t length = 0;
    ART_locate(9, &length);
    EXPECT_EQ(length, ART_blocklength(ART_file(0).block));
    // The engine's motion file is the catalogue's motion data.
    std::ifstream f(disc + "/anim.mo", std::ios::binary);
    std::vector<uint8_t> motion((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(motion.empty());
    ASSERT_EQ(ART_locate(28, &length), ART_get(28));
    ASSERT_EQ(size_t(length), motion.size());
    EXPECT_EQ(std::memcmp(ART_get(28), motion.data(), motion.size()), 0);
    // Shapes by number: the 8 arrows; asking for more than a bank holds aborts.
    SHAPE* arrows[8] = {};
    EXPECT_EQ(ART_getshapes(18, arrows, 8), ART_get(18));
    EXPECT_EQ(shapewidth(arrows[7]), 16);
    SHAPE* many[20];
    EXPECT_LIBABORT(ART_getshapes(18, many, 20), "fewer than 20 shapes");
    ART_freeall();
}

TEST_F(ArtOnDisc, SlotsLoadAndFree)
{
    // Without a venue or trophy, slots 5 and 6 stay empty.
    ART_setfile(1, "flrlite.fsh");
    ART_setfile(8, "jers01.fsh");
    ART_setfile(9, "jers02.fsh");
    ART_setfile(10, "gkkit01.fsh");
    ART_setfile(11, "gkkit02.fsh");
    ART_loadall();
    EXPECT_EQ(ART_file(5).loaded, 0);
    EXPECT_EQ(ART_file(6).loaded, 0);
    EXPECT_LIBABORT(ART_get(33), "not loaded");
    ART_freeslot(4);
    EXPECT_EQ(ART_file(4).loaded, 0);
    EXPECT_EQ(ART_file(4).block, nullptr);
    ART_freeslot(4); // not loaded: nothing happens
    ART_freeslot(5);
    ART_freeall();
    for (int slot = 0; slot < ART_SLOTS; slot++) {
        EXPECT_EQ(ART_file(slot).loaded, 0);
        EXPECT_EQ(ART_file(slot).block, nullptr);
    }
    // A missing file is fatal; a name too long for its field is refused.
    ART_setfile(6, "nothere.big");
    EXPECT_ANY_THROW(ART_loadall());
    ART_freeall();
    EXPECT_LIBABORT(ART_setfile(3, "thirteenchars"), "too long");
    EXPECT_LIBABORT(ART_setentry(3, "fourteenchars!"), "too long");
    ART_setentry(57, "ulegh.fsh");
    EXPECT_STREQ(ART_entry(57).name, "ulegh.fsh");
}

TEST(Art, SetExtension)
{
    char a[20] = "trophy.big";
    EXPECT_EQ(ART_setextension(a, "POG"), 10);
    EXPECT_STREQ(a, "trophy.POG");
    char b[32] = "gameart\\a.b.big";
    ART_setextension(b, "POG");
    EXPECT_STREQ(b, "gameart\\a.b.POG");
    ART_reset();
    EXPECT_STREQ(ART_file(2).name, "main.big");
    EXPECT_EQ(ART_file(4).memflags, 0x20u);
    EXPECT_EQ(ART_file(7).packed, 1);
    EXPECT_EQ(ART_entry(61).slot, 7);
    EXPECT_STREQ(ART_entry(64).name, "gklarmo.fsh");
}

} // namespace
} // namespace kova
