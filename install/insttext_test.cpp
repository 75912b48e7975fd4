/*
 * Pins the installer's text tables in two ways: chosen entries are compared byte for byte with
 * Latin-1 literals, and loops over the six languages check what the rows must share whatever their
 * wording, such as the yes-key. The tests address rows by number, so a row moved in one language
 * has to move in the others too.
 */
#include "install/insttext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kova {
namespace {

// The tables hold single Latin-1 bytes, not UTF-8 pairs.
TEST(InstallTexts, AreLatin1)
{
    EXPECT_STREQ(InstallGroups[1][4], "Ben\xF6tigt");
    // The literal is split because a hex escape takes in the hex digits after it: \xE7 followed
    // directly by "a" would be read as one escape.
    EXPECT_STREQ(langs[2], "Fran\xE7" "ais");
    EXPECT_STREQ(locb[1][2], "Zur\xFC" "ck zu DOS");
    EXPECT_STREQ(locs[0][0], "KOVA '97 INSTALL");
    EXPECT_STREQ(locs[0][55], "Press 'y' to continue install and overwrite existing files.");
    EXPECT_STREQ(langsx[5], "ITALIANO");
    EXPECT_STREQ(aszSndErr[1], "Sound-Fehler");
    // No text of any table carries a UTF-8 lead byte followed by a
    // continuation byte (what a missed conversion would leave).
    auto clean = [](const char* s) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
            if ((p[0] == 0xC2 || p[0] == 0xC3) && (p[1] & 0xC0) == 0x80)
                return false;
        return true;
    };
    for (int l = 0; l < INSTTEXT_LANGUAGES; l++) {
        for (const char* s : locs[size_t(l)])
            EXPECT_TRUE(clean(s)) << s;
        for (const char* s : locm[size_t(l)])
            EXPECT_TRUE(clean(s)) << s;
        // English is compared with the empty string, so it just has to be non-empty; the others
        // must differ from English.
        EXPECT_STRNE(locs[size_t(l)][20], l ? locs[0][20] : "") << "row 20 translated in language " << l;
    }
}

TEST(InstallTexts, YesKeysAndFixedRows)
{
    const char yes[] = "yjysjs";
    for (int l = 0; l < INSTTEXT_LANGUAGES; l++) {
        const auto& t = locs[size_t(l)];
        EXPECT_EQ(t[2][0], yes[l]);
        EXPECT_STREQ(t[13], "%ld Mb");
        EXPECT_STREQ(t[56], locs[0][56]);
        std::string quoted = std::string("'") + yes[l] + "'";
        EXPECT_NE(std::string(t[36]).find(quoted), std::string::npos) << l;
        // The German sentence names its key in row 54 and runs on into row 55, checked below.
        EXPECT_NE(std::string(t[l == 1 ? 54 : 55]).find(quoted), std::string::npos) << l;
        EXPECT_NE(std::string(t[50]).find("KOVADOS"), std::string::npos) << l;
    }
    EXPECT_STREQ(locs[1][55], "fortsetzen und \xFC" "berschreiben der existierenden Dateien.");
}

} // namespace
} // namespace kova
