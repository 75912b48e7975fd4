#include "install/instdraw.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/gfx/font/fonttest.h"
#include "lib/gfx/font/text.h"

namespace kova {
namespace {

TEST(InstallDraw, JustifiedAndFormattedText)
{
    TEXTTESTWINDOW window{8, 640, 480};
    const char* text = "abcdefghij"; // 80 pixels in the built-in font
    ASSERT_EQ(textpixels(text), 80);
    EXPECT_EQ(VyxPr(320, 10, 0, text), 400);
    EXPECT_EQ(VyxPr(320, 10, 1, text), 360); // starts at 280
    EXPECT_EQ(VyxPr(320, 10, 2, text), 320);
    EXPECT_EQ(VyxPrintj(320, 10, 1, "%d%%", 50), 320 + 12);
    // A result longer than the buffer is cut, never written past it.
    std::string path(1000, 'a');
    int32_t end = VyxPrint(0, 30, "<< %s", path.c_str());
    EXPECT_LE(end, 255 * 8);
}

} // namespace
} // namespace kova
