#include "tools/iartwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "lib/gfx/font/font.h"
#include "lib/gfx/shape.h"
#include "tools/fontwriter.h"
#include "tools/shapewriter.h"

namespace kova {
namespace {

std::map<std::string, BYTES> iartfiles()
{
    std::map<std::string, BYTES> files;
    writeinstallart([&](const std::string& path, const BYTES& bytes) {
        EXPECT_TRUE(DISC_validpath(path)) << path;
        files[path] = bytes;
    });
    return files;
}

TEST(InstallArt, EveryShapeOfTheScreensWithThePalette)
{
    auto files = iartfiles();
    BYTES fsh = files.at("iart\\dosinst.fsh");
    SHAPEFILE* file = reinterpret_cast<SHAPEFILE*>(fsh.data());
    const char* names[] = {"back", "mous", "rec ", "drec", "xrec", "dxre", "max ", "dmax", "xmax", "dxma",
                           "spee", "dspe", "xspe", "dxsp", "se  ", "dse ", "xse ", "dxse", "dos2", "ddo2",
                           "dos ", "ddos", "ok  ", "dok ", "4but", "d4bu", "x4bu", "dx4b", "can ", "dcan",
                           "tes ", "dtes", "ad  ", "dad ", "ins ", "dins", "thum", "dup ", "ddow", "up  ",
                           "bar ", "shad"};
    for (const char* n : names) {
        SHAPE* s = locateshape(file, n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(shapetypebyte(s) & 0x7F, SHAPE_8) << n;
        // Every control lies on the screen where its corner says.
        EXPECT_LE(shapecentrex(s) + shapewidth(s), 640) << n;
        EXPECT_LE(shapecentrey(s) + shapeheight(s), 480) << n;
    }
    // The group toggles stand where the destination screen creates them.
    EXPECT_EQ(shapecentrex(locateshape(file, "rec ")), 395);
    EXPECT_EQ(shapecentrey(locateshape(file, "dxse")), 228);
    // "back" is the whole screen and carries a colour table.
    SHAPE* back = locateshape(file, "back");
    EXPECT_EQ(shapewidth(back), 640);
    EXPECT_EQ(shapeheight(back), 480);
    EXPECT_GT(shapeattach(back), 0);
    // The cursor is drawn with its 255s left out (its type's flag); the
    // slider thumb runs in the scroll bar's column.
    EXPECT_EQ(shapetypebyte(locateshape(file, "mous")) & 0x80, 0x80);
    EXPECT_EQ(shapecentrex(locateshape(file, "thum")), shapecentrex(locateshape(file, "up  ")));
}

// The install groups and the pad choice show whether they are chosen: each
// look holds a box left of where the installer prints the label (28 pixels
// in), empty while off and ticked while on; right of it the looks agree.
TEST(InstallArt, ChoicesShowAnEmptyOrATickedBox)
{
    auto files = iartfiles();
    BYTES fsh = files.at("iart\\dosinst.fsh");
    SHAPEFILE* file = reinterpret_cast<SHAPEFILE*>(fsh.data());
    constexpr int LABELX = 28;
    const char* choices[][4] = {{"rec ", "drec", "xrec", "dxre"},
                                {"max ", "dmax", "xmax", "dxma"},
                                {"spee", "dspe", "xspe", "dxsp"},
                                {"se  ", "dse ", "xse ", "dxse"},
                                {"4but", "d4bu", "x4bu", "dx4b"}};
    for (const auto& names : choices)
        for (int pressed = 0; pressed < 2; pressed++) {
            const SHAPE* off = locateshape(file, names[pressed]);
            const SHAPE* on = locateshape(file, names[2 + pressed]);
            ASSERT_TRUE(off && on) << names[pressed];
            const int w = shapewidth(off), h = shapeheight(off);
            auto at = [w](const SHAPE* s, int x, int y) { return shapepixels(s)[y * w + x]; };
            // The box's rim stands out of the face beside it, in both looks.
            for (const SHAPE* look : {off, on})
                EXPECT_NE(at(look, 7, h / 2), at(look, 4, h / 2)) << names[pressed] << ": no box";
            int differ = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    if (at(off, x, y) != at(on, x, y)) {
                        differ++;
                        EXPECT_LT(x, LABELX) << names[pressed] << ": the looks differ under the label";
                    }
            EXPECT_GT(differ, 100) << names[pressed] << ": the box's inside alike";
        }
}

TEST(InstallArt, FontsHoldEveryLatin1Glyph)
{
    auto files = iartfiles();
    for (const std::string& name : IART_fontnames()) {
        const BYTES& f = files.at("iart\\" + name);
        ASSERT_EQ(checkfont(f.data(), int32_t(f.size())), 1) << name;
        const FONTFILEHEADER* h = reinterpret_cast<const FONTFILEHEADER*>(f.data());
        for (uint32_t code : font_latin1codes()) {
            if (code == ' ' || code == 0xA0)
                continue; // blanks need no pixels
            EXPECT_NE(textbsearch(code, f.data() + fontchartbl(h), fontnum(h), CHARENTRYSIZE), nullptr)
                << name << " " << code;
        }
    }
}

TEST(InstallArt, ReadmesAreLatin1WithTabsAndLongLines)
{
    auto files = iartfiles();
    const char* names[6] = {"ENGLISH", "DEUTSCH", "FRANCAIS", "ESPANOL", "SVENSKA", "ITALIANO"};
    for (const char* n : names) {
        const BYTES& r = files.at(std::string("readme\\") + n);
        std::string text(r.begin(), r.end());
        EXPECT_NE(text.find("\r\n\t"), std::string::npos) << n;
        size_t longest = 0, at = 0;
        for (size_t e; (e = text.find("\r\n", at)) != std::string::npos; at = e + 2)
            longest = std::max(longest, e - at);
        EXPECT_GT(longest, 120u) << n;
        // No UTF-8 left: a lead byte followed by a continuation byte.
        for (size_t i = 0; i + 1 < r.size(); i++)
            EXPECT_FALSE((r[i] == 0xC3 || r[i] == 0xC2) && (r[i + 1] & 0xC0) == 0x80) << n << " at " << i;
    }
    const BYTES& de = files.at("readme\\DEUTSCH");
    EXPECT_NE(std::string(de.begin(), de.end()).find("w\xE4hlen"), std::string::npos);
}

} // namespace
} // namespace kova
