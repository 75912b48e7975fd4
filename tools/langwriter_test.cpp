// The language files read back through the game's own loader.
#include "tools/langwriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/testfiles.h"
#include "services/lang.h"
#include "services/paths.h"
#include "services/svctest.h"
#include "tools/fontwriter.h"

namespace kova {
namespace {

TEST(LangWriter, EveryLanguageLoadsWithItsTexts)
{
    SCRATCHDRIVE drive;
    svctestinit();
    writelanguages([&](const std::string& path, const BYTES& bytes) {
        std::string host = path;
        std::replace(host.begin(), host.end(), '\\', '/');
        drive.put(host, bytes);
    });
    PATHS_init();
    LANG_init(-1);
    const char* forward[6] = {"FWD", "ST", "ATT", "DEL", "ANF", "ATT"};
    const char* placeholder[6] = {"Text 5", "Text 5", "Texte 5", "Texto 5", "Text 5", "Testo 5"};
    for (int language = 0; language < 6; language++) {
        std::vector<std::string> texts = LANGWRITER_texts(language);
        ASSERT_EQ(LANG_load(language), LANGWRITER_TEXTS) << language;
        for (int id = 0; id < LANGWRITER_TEXTS; id++)
            ASSERT_EQ(texts[size_t(id)], LANG_text(id)) << language << " " << id;
        EXPECT_STREQ(LANG_positionname(11), forward[language]);
        EXPECT_STREQ(LANG_text(5), placeholder[language]);
        size_t size = 0;
        for (const std::string& t : texts)
            size += t.size() + 1;
        EXPECT_LE(size, size_t(LANG_BLOCKSIZE));
    }
    LANG_free();
}

TEST(LangWriter, SourcesBecomeLatin1)
{
    EXPECT_EQ(LANGWRITER_latin1("Gr\xC3\xBC\xC3\x9F"
                                "e \xC2\xA9"),
              "Gr\xFC\xDF"
              "e \xA9");
    EXPECT_THROW(LANGWRITER_latin1("\xE2\x82\xAC"), std::runtime_error); // the euro sign
    EXPECT_THROW(LANGWRITER_latin1("\xC2\x80"), std::runtime_error); // a C1 control
    EXPECT_THROW(LANGWRITER_latin1("\xC3"), std::runtime_error); // cut short
    EXPECT_THROW(LANGWRITER_texts(6), std::runtime_error);
}

// The key table of the language texts against the code page 437 table the
// font writer renders from: every code page 437 character with a Latin-1
// counterpart gives it, except the game's own choices.
TEST(LangWriter, TypedKeysFollowCodePage437)
{
    const std::map<int, int> own = {{0x99, 0xF6}, {0xA9, 0xAC}, {0xAA, 0},    {0xE6, 0x75},
                                    {0xED, 0xF8}, {0xFA, 0},    {0xFC, 0xB3}, {0xFF, 0}};
    for (int code = 128; code < 256; code++) {
        int unicode = cp437unicode[code];
        int want = unicode < 256 ? unicode : 0;
        if (auto o = own.find(code); o != own.end())
            want = o->second;
        EXPECT_EQ(LANG_keytochar(code), want) << std::hex << code;
    }
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The match panel puts a name (or the period's text) at the one "XXX" of
// these texts, in every language; the panel's, the in-match menu's and the
// statistics pages' texts are words, not numbered stand-ins.
TEST(LangWriter, InMatchTextsAreWordsWithOneNameMarkWhereANameGoes)
{
    const int withname[] = {401, 709, 1157, 835, 1149, 1154, 727, 455, 356, 1150};
    const int words[] = {44, 53, 46, 55, 950, 1017, 1013, 1012, 355, 604, 508, 853, 351, 357, 854, 171, 514,
                         1048, 1000, 1011, 202, 241, 652, 444, 154, 901, 793, 402, 845, 846, 844, 812, 816,
                         663, 1159, 808, 813, 817, 1041, 645, 1068, 671, 710, 181, 1155, 833, 678, 850, 911,
                         912, 706, 699, 282, 283, 701, 704, 286, 285, 722, 281};
    for (int language = 0; language < 6; language++) {
        const std::vector<std::string> texts = LANGWRITER_texts(language);
        const std::string placeholder = texts[5].substr(0, texts[5].find(' ') + 1); // "Text ", "Texte ", ...
        for (int id : withname) {
            const std::string& t = texts[size_t(id)];
            const size_t at = t.find("XXX");
            ASSERT_NE(at, std::string::npos) << language << " " << id;
            EXPECT_EQ(t.find("XXX", at + 3), std::string::npos) << language << " " << id;
            EXPECT_NE(t.rfind(placeholder, 0), 0u) << language << " " << id;
        }
        for (int id : words) {
            const std::string& t = texts[size_t(id)];
            EXPECT_FALSE(t.empty()) << language << " " << id;
            EXPECT_EQ(t.find("XXX"), std::string::npos) << language << " " << id;
            EXPECT_NE(t.rfind(placeholder, 0), 0u) << language << " " << id << " " << t;
        }
    }
}

} // namespace
} // namespace kova
