#include "install/instreadme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"

namespace kova {
namespace {

std::string convert(const std::string& file)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
    std::vector<char> out(INSTREADME_convertsize(p, file.size()));
    size_t n = INSTREADME_convert(p, file.size(), out.data());
    EXPECT_LE(n + 1, out.size());
    return std::string(out.data(), n);
}

TEST(InstallReadme, Conversion)
{
    EXPECT_EQ(convert("\tTab\r\nB  \r\n"), "     Tab\nB\n");
    EXPECT_EQ(convert("a  \nb\n"), convert("a\r\nb\r\n"));
    // Nothing but tabs: five times the file, not twice.
    std::string tabs(1000, '\t');
    EXPECT_EQ(convert(tabs), std::string(5000, ' '));
    EXPECT_EQ(INSTREADME_convertsize(reinterpret_cast<const uint8_t*>(tabs.data()), tabs.size()), 5001u);
    EXPECT_EQ(convert(""), "");
    EXPECT_EQ(convert("\xE4\x25"), "\xE4%");
}

TEST(InstallReadme, ScrollRange)
{
    struct CASE {
        int lines, max, slider;
    };
    // 25 lines: the last window starts at 5 and shows line 24.
    const CASE cases[] = {{25, 5, 1}, {21, 1, 1}, {20, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    for (const CASE& c : cases) {
        EXPECT_EQ(INSTREADME_rangemax(c.lines), c.max) << c.lines;
        EXPECT_EQ(INSTREADME_slider(c.lines), c.slider) << c.lines;
    }
}

class InstallReadmeWrap : public ::testing::Test {
protected:
    TEXTTESTWINDOW window{8, 640, 480};
    void SetUp() override
    {
        // The built-in font: 8 pixels a character; 10 to a line.
        txtwidth = 80;
        txtleft = 0;
        wid = 0;
        startline = 0;
        maxlines = 20;
    }
};

TEST_F(InstallReadmeWrap, Counting)
{
    EXPECT_EQ(textnpixels("a", 1), 8);
    struct CASE {
        const char* text;
        int lines;
    };
    const CASE cases[] = {
        {"", 0},
        {"one\ntwo\n", 2},
        {"one\ntwo", 2},
        {"aaaa bbbb cccc", 2}, // breaks after "aaaa bbbb "
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", 3}, // no break: cut at the width
        {"a.b\\c-dddddddddddd", 3}, // after the '-', then cut
    };
    for (const CASE& c : cases)
        EXPECT_EQ(autowrap(c.text, 1), c.lines) << c.text;
    wid = 7;
    autowrap("x\ny", 1);
    EXPECT_EQ(wid, 7) << "restored";
}

TEST_F(InstallReadmeWrap, DrawingAWindow)
{
    std::string text;
    for (int i = 0; i < 25; i++)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(autowrap(text.c_str(), 1), 25);
    startline = int16_t(INSTREADME_rangemax(25));
    txtypos = 84;
    EXPECT_EQ(autowrap(text.c_str(), 0), 0);
    EXPECT_EQ(txtypos, 84 + 20 * 17);
    EXPECT_EQ(wid, 0);
    // Fewer lines than the window: the rest goes on the last line.
    startline = 0;
    txtypos = 84;
    autowrap("a\nbb", 0);
    EXPECT_EQ(txtypos, 84 + 17);
    EXPECT_EQ(wid, 16);
}

} // namespace
} // namespace kova
