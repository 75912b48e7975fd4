/*
 * Checks the language texts against small language files built in memory. The fixture writes two
 * of them to a scratch drive, and its tests load them through LANG_init, LANG_load and LANG_select
 * before reading texts back. The module's state outlives a single test, so the fixture frees the
 * text block after each one. The upper-case and key tests need no file and run without the
 * fixture.
 */
#include "services/lang.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/bytes.h"
#include "lib/sys/testfiles.h"
#include "services/svctest.h"

namespace kova {
namespace {

// Builds a valid file: a 16-byte header, one offset for each text, then the terminated texts. For
// {"a", "b"} the text area starts at 24, the offsets are 0 and 2, the text size is 4 and the file
// is 28 bytes long.
std::vector<uint8_t> langfile(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> f(16 + 4 * texts.size());
    std::memcpy(f.data(), "LANG", 4);
    putle32(&f[4], uint32_t(texts.size()));
    putle32(&f[8], uint32_t(f.size()));
    size_t area = f.size();
    for (size_t i = 0; i < texts.size(); i++) {
        putle32(&f[16 + 4 * i], uint32_t(f.size() - area));
        f.insert(f.end(), texts[i].begin(), texts[i].end());
        f.push_back(0);
    }
    putle32(&f[12], uint32_t(f.size() - area));
    return f;
}

class Lang : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    std::vector<std::string> texts;
    void SetUp() override
    {
        svctestinit();
        // 600 texts reach past id 596, the highest that LANG_positionname asks for, and make 600
        // the first id outside the file.
        texts.assign(600, "");
        for (size_t i = 0; i < texts.size(); i++)
            texts[i] = "T" + std::to_string(i);
        texts[1] = "Score: XXX";
        texts[2] = "XXX and XXX";
        texts[3] = "no marker";
        texts[423] = "Keeper";
        texts[268] = "Defender";
        texts[596] = "Midfielder";
        texts[380] = "Forward";
        drive.put("fedata/LANG000.pog", langfile(texts));
        texts[423] = "Torwart";
        drive.put("fedata/LANG001.pog", langfile(texts));
        PATHS_init();
    }
    // Without this the next test would start with a block and a current language, and the first
    // load below could not fail.
    void TearDown() override { LANG_free(); }
};

TEST_F(Lang, LoadsSelectsAndAnswersTexts)
{
    EXPECT_EQ(LANG_load(0), -1); // no text block yet
    // -1 is no language, so this reserves the block and loads nothing; the texts stay null.
    LANG_init(-1);
    EXPECT_EQ(LANG_text(423), nullptr);
    EXPECT_EQ(LANG_positionname(0), nullptr);
    EXPECT_EQ(LANG_load(0), 600);
    EXPECT_STREQ(LANG_text(423), "Keeper");
    EXPECT_STREQ(LANG_text(600), ""); // beyond the file
    EXPECT_STREQ(LANG_text(-1), "");
    // The current language again: 0, and the file is not read.
    std::filesystem::remove(drive.root / "fedata/LANG000.pog");
    EXPECT_EQ(LANG_load(0), 0);
    LANG_select(1);
    EXPECT_STREQ(LANG_text(423), "Torwart");
    // 6 equals LANG_COUNT, the first number refused, so language 1 stays current.
    LANG_select(6);
    EXPECT_EQ(LANG_current(), 1);
    // Language 0 is no longer current, so this load does go to the removed file.
    EXPECT_LIBABORT(LANG_load(0), "LANG000.pog");
}

TEST_F(Lang, RefusesBadFilesAndKeepsTheLanguage)
{
    LANG_init(0);
    std::vector<uint8_t> good = langfile({"a", "b"});
    auto tweak = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        putle32(&f[at], v);
        return f;
    };
    std::vector<uint8_t> unterminated = good;
    unterminated.back() = 'x';
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    std::vector<uint8_t> big(16 + 4 + 25001, 'a');
    std::memcpy(big.data(), "LANG", 4);
    putle32(&big[4], 1);
    putle32(&big[8], 20);
    putle32(&big[12], 25001);
    big.back() = 0;
    // In turn: wrong magic, two counts above LANG_MAXTEXTS, a text area starting past the end, a
    // size larger than the file, a first offset outside the 4-byte text area, no final zero, a
    // file shorter than the header, and a text area one byte over LANG_BLOCKSIZE.
    const std::vector<std::vector<uint8_t>> bad = {
        magic,          tweak(4, 1172),       tweak(4, 5000),
        tweak(8, 1000), tweak(12, 1000),      tweak(16, 100),
        unterminated,   {'L', 'A', 'N', 'G'}, big,
    };
    for (size_t i = 0; i < bad.size(); i++) {
        drive.put("fedata/LANG001.pog", bad[i]);
        EXPECT_EQ(LANG_load(1), -1) << "case " << i;
        EXPECT_EQ(LANG_current(), 0);
        // The bad files hold at most two valid texts, so "Keeper" shows that the old block and
        // table are still in use.
        EXPECT_STREQ(LANG_text(423), "Keeper");
    }
}

TEST_F(Lang, InsertsNumbersAndStrings)
{
    LANG_init(0);
    char out[120] = "untouched";
    EXPECT_EQ(LANG_textwithnumber(1, 12, out), 9);
    EXPECT_STREQ(out, "Score: 12");
    // Only the first marker is replaced: "-5 and XXX" is 10 characters.
    EXPECT_EQ(LANG_textwithnumber(2, -5, out), 10);
    EXPECT_STREQ(out, "-5 and XXX");
    EXPECT_EQ(LANG_textwithstring(1, "Rovers", out), 13);
    EXPECT_STREQ(out, "Score: Rovers");
    std::strcpy(out, "untouched");
    EXPECT_EQ(LANG_textwithnumber(3, 1, out), 0);
    EXPECT_STREQ(out, "untouched");
}

TEST(LangText, UpperCaseOfTheGamesCharacters)
{
    char out[32];
    // The literal is split because a hex escape takes every hex digit that follows, and the "e" is
    // one.
    LANG_upcase("stra\xDF"
                "e",
                out);
    EXPECT_STREQ(out, "STRASSE");
    // The values sit on both sides of each range's ends, such as 0xF6 and 0xF7, or 0xFC and 0xFD.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {0xE0, 0xC0}, {0xEF, 0xCF}, {0xF0, 0xD0},
        {0xF6, 0xD6}, {0xF7, 0xF7}, {0xF8, 0xF8}, {0xF9, 0xD9}, {0xFC, 0xDC}, {0xFD, 0xFD},
        {0xFF, 0xFF}, {0x94, 0x99}, {0x98, 0x8A}, {0xC0, 0xC0}, {'1', '1'},
    };
    for (auto [from, to] : cases) {
        char in[2] = {char(from), 0};
        LANG_upcase(in, out);
        EXPECT_EQ(uint8_t(out[0]), to) << std::hex << int(from);
        EXPECT_EQ(out[1], 0);
    }
    LANG_upcase("abc", nullptr); // nothing happens
}

TEST_F(Lang, PositionNames)
{
    LANG_init(0);
    // Both ends of each range are tried; negative kinds fall to the last name.
    const std::pair<int, const char*> cases[] = {{0, "Keeper"},     {1, "Defender"},   {4, "Defender"},
                                                 {5, "Midfielder"}, {7, "Midfielder"}, {8, "Forward"},
                                                 {11, "Forward"},   {-1, "Forward"},   {-128, "Forward"}};
    for (auto [kind, name] : cases)
        EXPECT_STREQ(LANG_positionname(int8_t(kind)), name) << kind;
    char out[32];
    EXPECT_STREQ(LANG_textupper(423, out), "KEEPER");
}

TEST(LangText, TypedKeysAsCharacters)
{
    // The cases cover the two single keys, keys that pass through, and table entries with and
    // without a character.
    const std::pair<int32_t, int32_t> cases[] = {
        {21, 167},    {1280, 164},  {'a', 'a'},   {13, 13},     {0x4700, 0x4700}, {0x80, 0xC7}, {0x81, 0xFC},
        {0x94, 0xF6}, {0x99, 0xF6}, {0x9A, 0xDC}, {0xA4, 0xF1}, {0xA5, 0xD1},     {0xA9, 0xAC}, {0xAA, 0},
        {0xB3, 0},    {0xDB, 0},    {0xE0, 0},    {0xE1, 0xDF}, {0xE6, 0x75},     {0xED, 0xF8}, {0xF8, 0xB0},
        {0xFA, 0},    {0xFC, 0xB3}, {0xFD, 0xB2}, {0xFF, 0},
    };
    for (auto [key, want] : cases)
        EXPECT_EQ(LANG_keytochar(key), want) << std::hex << key;
    EXPECT_EQ(LANG_asciikey(255), 255);
    EXPECT_EQ(LANG_asciikey(256), 0);
    EXPECT_EQ(LANG_asciikey(0x4B00), 0);
}

} // namespace
} // namespace kova
