// The front end's art and fonts read back through the game's loaders.
#include "tools/feartwriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/gfx/display.h"
#include "lib/gfx/font/text.h"
#include "lib/sys/testfiles.h"
#include "services/fedraw.h"
#include "services/fefont.h"
#include "services/fepal.h"
#include "services/feui.h"
#include "services/svctest.h"
#include "tools/fontwriter.h"
#include "tools/packer.h"

namespace kova {
namespace {

class FeArtWriter : public ::testing::Test {
protected:
    SCRATCHDRIVE drive;
    void SetUp() override
    {
        svctestinit();
        auto put = [&](const std::string& path, const BYTES& bytes) {
            std::string host = path;
            std::replace(host.begin(), host.end(), '\\', '/');
            drive.put(host, bytes);
        };
        writefrontendart(put);
        writefrontendfonts(put);
        PATHS_init();
    }
};

TEST_F(FeArtWriter, PictureAndAnimationsLoad)
{
    ASSERT_NE(FEDRAW_loadbackground("LEGAL.FSH"), nullptr);
    SHAPE* picture = locateshapez(FEDRAW_background, "0000");
    ASSERT_NE(picture, nullptr);
    SHAPEDESC want = FEART_legalpicture();
    EXPECT_EQ(shapewidth(picture), 640);
    EXPECT_EQ(shapeheight(picture), 480);
    EXPECT_EQ(std::memcmp(shapepixels(picture), want.pixels.data(), want.pixels.size()), 0);
    const uint8_t* palette = FEDRAW_setshapepalette(picture);
    std::vector<uint8_t> fe = FEART_palette();
    EXPECT_EQ(std::memcmp(palette, fe.data(), 768), 0);

    FEUI_initzones();
    hiddenwindow();
    clearwindow(0);
    uint8_t* page = shapepixels(windowshape(hiddenpage));
    for (const std::string& path : FEART_animationpaths()) {
        ANIMDESC a = FEART_animation(path);
        FEUI_resetanims();
        FEUI_placeanim(0, 0, 0);
        FEUI_loadanim(path.c_str(), 0);
        FEUI_drawanims(); // builds the last frame
        const std::vector<uint8_t>& last = a.frames.back();
        for (int y = 0; y < a.height; y++)
            ASSERT_EQ(std::memcmp(page + y * 640, last.data() + y * a.width, size_t(a.width)), 0) << path;
        FEUI_freeanims();
    }
    FEUI_freezones();
}

TEST_F(FeArtWriter, FontsAreLatin1)
{
    FEFONT_init_font_tables();
    for (const std::string& name : FEART_fontnames()) {
        void* font = FEDRAW_loaddata(FEDRAW_artpath(name.c_str()), MB_HIGH);
        ASSERT_EQ(checkfont(font, memsizeadr(font)), 1) << name;
        FEFONT_set_font(font);
        // Latin-1 letters of the six languages have glyphs at their codes.
        for (uint32_t code : {uint32_t('A'), 0xC4u, 0xDFu, 0xE5u, 0xE9u, 0xF1u, 0xFCu})
            EXPECT_NE(getcharacter(code), nullptr) << name << " " << code;
        EXPECT_GT(textpixels("\xC4\xD6\xDC"), textpixels("."));
    }
    // The same glyph as the face's own for U+00E9, not code page 437's.
    std::vector<uint8_t> helv = font_gamefile("helv12.ffn");
    setfont(toblock(helv, "helv"));
    EXPECT_NE(getcharacter(0xE9), nullptr);
    EXPECT_EQ(getcharacter(0x80), nullptr); // no C1 controls
}

TEST_F(FeArtWriter, PackedPicturesUnpackIntoTheBackBuffer)
{
    // A picture whose pixel data is packed behind its header.
    SHAPEDESC p = FEART_legalpicture();
    BYTES packed = PACK_refpack(p.pixels);
    BYTES bytes(16);
    SHAPE* h = reinterpret_cast<SHAPE*>(bytes.data());
    setshapeheader(h, SHAPE_8, 640, 480);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    FEUI_setbackground(reinterpret_cast<SHAPE*>(toblock(bytes, "packed")), nullptr);
    ASSERT_NE(FEUI_backbuffer, nullptr);
    EXPECT_EQ(std::memcmp(shapepixels(windowshape(FEUI_backbuffer)), p.pixels.data(), p.pixels.size()), 0);
    FEUI_freebackbuffer();
}

} // namespace
} // namespace kova
