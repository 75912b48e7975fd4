// The language files read back through the game's own loader.
#include "tools/langwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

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
    const std::set<int> listed(LANGWRITER_reachable().begin(), LANGWRITER_reachable().end());
    for (int language = 0; language < 6; language++) {
        std::vector<std::string> texts = LANGWRITER_texts(language);
        ASSERT_EQ(LANG_load(language), LANGWRITER_TEXTS) << language;
        for (int id = 0; id < LANGWRITER_TEXTS; id++) {
            ASSERT_EQ(texts[size_t(id)], LANG_text(id)) << language << " " << id;
            // Words for every text that can be shown; nothing for the rest.
            EXPECT_EQ(texts[size_t(id)].empty(), !listed.count(id)) << language << " " << id;
        }
        EXPECT_STREQ(LANG_positionname(11), forward[language]);
        EXPECT_STREQ(LANG_text(1025), ""); // an option row no screen lists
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
// statistics pages' texts are words.
TEST(LangWriter, InMatchTextsAreWordsWithOneNameMarkWhereANameGoes)
{
    const int withname[] = {401, 709, 1157, 835, 1149, 1154, 727, 455, 356, 1150};
    const int words[] = {44, 53, 46, 55, 950, 1017, 1013, 1012, 355, 604, 508, 853, 351, 357, 854, 171, 514,
                         1048, 1000, 1011, 202, 241, 652, 444, 154, 901, 793, 402, 845, 846, 844, 812, 816,
                         663, 1159, 808, 813, 817, 1041, 645, 1068, 671, 710, 181, 1155, 833, 678, 850, 911,
                         912, 706, 699, 282, 283, 701, 704, 286, 285, 722, 281};
    for (int language = 0; language < 6; language++) {
        const std::vector<std::string> texts = LANGWRITER_texts(language);
        for (int id : withname) {
            const std::string& t = texts[size_t(id)];
            const size_t at = t.find("XXX");
            ASSERT_NE(at, std::string::npos) << language << " " << id;
            EXPECT_EQ(t.find("XXX", at + 3), std::string::npos) << language << " " << id;
            EXPECT_GT(t.size(), 3u) << language << " " << id;
        }
        for (int id : words) {
            const std::string& t = texts[size_t(id)];
            EXPECT_FALSE(t.empty()) << language << " " << id;
            EXPECT_EQ(t.find("XXX"), std::string::npos) << language << " " << id;
        }
    }
}

// Words as a reader of each language expects them: French, Spanish,
// Swedish and Italian write weekdays and months in lower case within a line
// (English and German with a capital); each language names a joystick and a
// pad one way wherever they appear; option labels say what they set.
TEST(LangWriter, WordsReadAsTheirLanguageWritesThem)
{
    const int months[] = {531, 384, 607, 112, 613, 539, 537, 123, 939, 694, 690, 275};
    const int weekdays[] = {634, 1093, 1131, 1067, 412, 874, 1020};
    // Latin-1: lower case letters are a-z and 0xDF-0xFF but 0xF7.
    auto lower = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7); };
    auto folded = [](std::string t) {
        for (char& c : t) {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
                c = char(u + 32);
        }
        return t;
    };
    struct NAMES {
        const char* referee; // the word the referee option's label holds
    };
    const NAMES names[6] = {{"referee"}, {"schiedsrichter"}, {"arbitre"}, {"árbitro"}, {"domaren"}, {"arbitro"}};
    for (int language = 0; language < 6; language++) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        const std::vector<std::string> texts = LANGWRITER_texts(language);
        const bool capitals = language <= 1;
        for (int id : months)
            EXPECT_EQ(lower(static_cast<unsigned char>(texts[size_t(id)][0])), !capitals) << id;
        for (int id : weekdays)
            EXPECT_EQ(lower(static_cast<unsigned char>(texts[size_t(id)][0])), !capitals) << id;
        // The joystick (1160) in the joystick page's title and calibration
        // buttons; the pad (1161) in the four-button option.
        const std::string stick = folded(texts[1160]), pad = folded(texts[1161]);
        for (int id : {535, 239, 166, 167})
            EXPECT_NE(folded(texts[size_t(id)]).find(stick), std::string::npos) << id << ": " << texts[size_t(id)];
        EXPECT_NE(folded(texts[62]).find(pad), std::string::npos) << texts[62];
        EXPECT_NE(folded(texts[837]).find(LANGWRITER_latin1(names[language].referee)), std::string::npos) << texts[837];
    }
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// The game's sources, or an empty path when they cannot be found.
std::filesystem::path langsources()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> tries;
    if (const char* v = std::getenv("KOVA_SOURCE"); v && *v)
        tries.push_back(v);
    tries.push_back(fs::current_path());
    tries.push_back(fs::current_path().parent_path());
    for (const fs::path& p : tries)
        if (fs::exists(p / "tools/langwriter.cpp") && fs::exists(p / "services/lang.cpp"))
            return p;
    return {};
}

// The text numbers a source names: literal numbers given to the language
// text calls (a choice of two included), the numbers of constant tables and
// lists named "...texts", and of constants named "...TEXT" or "TEXT_...".
std::set<int> langnumbers(const std::string& source)
{
    std::set<int> found;
    const auto numbers = [&](const std::string& list) {
        static const std::regex number(R"((?:^|[^\w.])(\d{1,4})(?![\w.]))");
        for (std::sregex_iterator i(list.begin(), list.end(), number), end; i != end; ++i)
            found.insert(std::stoi((*i)[1]));
    };
    static const std::regex call(R"(LANG_text\w*\(\s*(?:[^();]*\?\s*(\d+)\s*:\s*)?(\d+)\s*[,)])");
    static const std::regex table(R"(\b\w*(?:texts|TEXTS)\s*(?:\[[^\]]*\])?\s*=\s*\{([^;]*?)\}\s*;)");
    static const std::regex constant(R"(\b(?:\w*[A-Z]TEXT|TEXT_[A-Z]+)\s*=\s*(\d+)\s*[,;])");
    for (std::sregex_iterator i(source.begin(), source.end(), call), end; i != end; ++i) {
        if ((*i)[1].matched)
            found.insert(std::stoi((*i)[1]));
        found.insert(std::stoi((*i)[2]));
    }
    for (std::sregex_iterator i(source.begin(), source.end(), table), end; i != end; ++i)
        numbers((*i)[1]);
    for (std::sregex_iterator i(source.begin(), source.end(), constant), end; i != end; ++i)
        found.insert(std::stoi((*i)[1]));
    return found;
}

// A text the code comes to name is one the language writer must give words:
// every number the game's sources name for a text is on the writer's list.
TEST(LangWriter, EveryTextTheCodeNamesIsListed)
{
    namespace fs = std::filesystem;
    const fs::path root = langsources();
    if (root.empty())
        GTEST_SKIP() << "the sources are not here (KOVA_SOURCE)";
    const std::set<int> listed(LANGWRITER_reachable().begin(), LANGWRITER_reachable().end());
    // Named numbers that are not texts: sizes and display ids.
    const std::set<std::string> others = {"STATS_TEXTS", "SCREENS_TEXTS", "MODEMCFG_TEXT", "CAPTURETEXT",
                                          "INOUT_WAITTEXT", "ID_TEXTS", "ID_LEFTTEXT", "ID_RIGHTTEXT"};
    size_t files = 0, named = 0;
    for (const char* folder : {"frontend", "competition", "engine", "audio", "view", "session", "services", "link", "install"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.find("_test") != std::string::npos ||
                name.find("_fuzz") != std::string::npos || name.find("test.h") != std::string::npos)
                continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const std::string& o : others)
                for (size_t at = text.find(o); at != std::string::npos; at = text.find(o, at))
                    text.replace(at, o.size(), "OTHERNUMBER");
            files++;
            for (int id : langnumbers(text)) {
                named++;
                EXPECT_TRUE(listed.count(id)) << entry.path().string() << " names text " << id
                                              << ", which the language writer does not list";
            }
        }
    }
    EXPECT_GT(files, 100u);
    EXPECT_GT(named, 200u);
}

// The scan finds the forms the code uses.
TEST(LangWriter, NumberScanFindsCallsTablesAndConstants)
{
    const std::string source = "LANG_text(811); LANG_textwithnumber(448, d, out); LANG_text(x ? 802 : 523);\n"
                               "constexpr int32_t seasonmonthtexts[3] = {531, 384, 607};\n"
                               "constexpr int32_t KEEPERTEXT = 465;\n"
                               "constexpr int32_t TEXT_SWAP = 1029, TEXT_LABEL = 755;\n"
                               "int32_t other[2] = {17, 18}; LANG_text(id); FE_addtext(5, 320, 40);\n";
    EXPECT_EQ(langnumbers(source), (std::set<int>{384, 448, 465, 523, 531, 607, 755, 802, 811, 1029}));
}

} // namespace
} // namespace kova
