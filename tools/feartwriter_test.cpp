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

// Buttons the screens give no text carry a sign in every look (cancel a red
// cross, OK a green tick, back a light arrow), so that a player tells them
// apart; buttons the screens label stay plain. Title bars, on which the
// screens print dark letters, are light.
TEST(FeArtLayout, WordlessButtonsCarrySignsAndTitleBarsAreLight)
{
    std::vector<FEARTARCHIVE> archives = FEART_screenarchives();
    auto archive = [&](const std::string& path) -> const FEARTARCHIVE& {
        for (const FEARTARCHIVE& a : archives)
            if (a.path == path)
                return a;
        ADD_FAILURE() << "no archive " << path;
        return archives.front();
    };
    auto has = [](const SHAPEDESC& s, int first, int last) {
        for (uint8_t v : s.pixels)
            if (v >= first && v <= last)
                return true;
        return false;
    };
    struct SIGN {
        const char* path;
        int entry, looks, first, last;
    } signs[] = {
        {"options\\mod17.fsh", 45, 3, FEART_TEAM + 1, FEART_TEAM + 1}, // cancel
        {"options\\mod17.fsh", 48, 3, FEART_GREEN + 44, FEART_GREEN + 54}, // OK
        {"friendly\\mod9.fsh", 14, 3, FEART_GREY + 50, FEART_GREY + 62}, // back
        {"friendly\\mod9.fsh", 69, 3, FEART_GREY + 50, FEART_GREY + 62}, // the builder's back
        {"practice\\mod10.fsh", 14, 3, FEART_GREY + 50, FEART_GREY + 62},
        {"iod\\friendly\\inout.fsh", 30, 2, FEART_GREY + 50, FEART_GREY + 62},
        {"iod\\playoff\\inout.fsh", 30, 2, FEART_GREY + 50, FEART_GREY + 62},
    };
    for (const SIGN& k : signs)
        for (int look = 0; look < k.looks; look++)
            EXPECT_TRUE(has(archive(k.path).shapes.at(size_t(k.entry + look)), k.first, k.last))
                << k.path << " entry " << k.entry + look;
    // The joystick and defaults buttons are labelled by the screen.
    for (int entry : {39, 42})
        EXPECT_FALSE(has(archive("options\\mod17.fsh").shapes.at(size_t(entry)), FEART_TEAM, FEART_TEAM + 22)) << entry;
    for (auto [path, entry] : {std::pair<const char*, int>{"options\\mod17.fsh", 73},
                               {"friendly\\mod9.fsh", 1},
                               {"iod\\league\\inout.fsh", 1},
                               {"netmain\\netcon.fsh", 1}}) {
        const SHAPEDESC& bar = archive(path).shapes.at(size_t(entry));
        uint8_t middle = bar.pixels.at(size_t(bar.height / 2 * bar.width + bar.width / 2));
        EXPECT_GE(middle, FEART_GOLD + 30) << path << " entry " << entry << ": a dark bar";
    }
}

// The link screens' buttons and title bars stand clear of the animations
// drawn over them every frame (the corner, the banner and the bottom
// strip's corner), and the lobbies' buttons that the screens give only a
// focused and a pressed look have their idle look, with its sign, in the
// background: a mouse player sees back and start.
TEST(FeArtLayout, LinkScreensButtonsShowClearOfTheAnimations)
{
    std::vector<FEARTARCHIVE> archives = FEART_screenarchives();
    auto archive = [&](const std::string& path) -> const FEARTARCHIVE& {
        for (const FEARTARCHIVE& a : archives)
            if (a.path == path)
                return a;
        ADD_FAILURE() << "no archive " << path;
        return archives.front();
    };
    struct BOX {
        int x, y, w, h;
    };
    const int strip = FEART_animation("feart\\dazude\\dazude2.pog").width;
    EXPECT_EQ(FEART_animation("feart\\dazude\\dazude3.pog").width, strip);
    const BOX animations[] = {{0, 0, 87, 60}, {87, 0, 553, 60}, {0, 420, strip, 60}};
    struct SCREEN {
        const char* path;
        std::vector<int> entries;
    } screens[] = {
        {"modemcon\\modem.fsh", {1, 11, 12, 13, 14, 19, 22, 25, 28, 31, 40, 45, 50}},
        {"netmain\\netcon.fsh", {1, 8, 15, 63, 67, 70}},
        {"netjoin\\join.fsh", {1, 10, 20}},
        {"netinit\\initm.fsh", {1, 10, 18, 20, 22}},
    };
    for (const SCREEN& k : screens)
        for (int entry : k.entries) {
            const SHAPEDESC& d = archive(k.path).shapes.at(size_t(entry));
            for (const BOX& a : animations)
                EXPECT_FALSE(d.px < a.x + a.w && a.x < d.px + d.width && d.py < a.y + a.h && a.y < d.py + d.height)
                    << k.path << " entry " << entry << " under the animation at " << a.x << "," << a.y;
        }
    // The idle looks in the background, each with its sign: back a light
    // arrow, start a green triangle.
    struct IDLE {
        const char* path;
        int entry, first, last;
    } idles[] = {
        {"netinit\\initm.fsh", 20, FEART_GREY + 50, FEART_GREY + 62},
        {"netinit\\initm.fsh", 22, FEART_GREEN + 44, FEART_GREEN + 54},
        {"netjoin\\join.fsh", 20, FEART_GREY + 50, FEART_GREY + 62},
    };
    for (const IDLE& k : idles) {
        const FEARTARCHIVE& a = archive(k.path);
        const SHAPEDESC& button = a.shapes.at(size_t(k.entry));
        const SHAPEDESC& bg = a.shapes.at(0);
        int sign = 0;
        for (int y = button.py; y < button.py + button.height; y++)
            for (int x = button.px; x < button.px + button.width; x++) {
                const uint8_t v = bg.pixels.at(size_t(y * bg.width + x));
                sign += v >= k.first && v <= k.last;
            }
        EXPECT_GT(sign, 30) << k.path << " entry " << k.entry << ": no idle look in the background";
    }
}

} // namespace
} // namespace kova
