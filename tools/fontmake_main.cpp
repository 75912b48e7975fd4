// fontmake: font files from the fonts Debian ships.
//   fontmake standfont OUT.cpp          the built-in font as C++ source
//   fontmake game NAME OUT.ffn          a font of the game by its file name
//   fontmake ttf FACE.ttf SIZE BPP OUT.ffn
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/disc.h"
#include "tools/fontwriter.h"

namespace kova {

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fontmake standfont OUT.cpp | game NAME OUT.ffn | ttf FACE.ttf SIZE BPP OUT.ffn\n");
    return 2;
}

} // namespace

} // namespace kova

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc < 3)
        return usage();
    std::string what = argv[1];
    try {
        if (what == "standfont" && argc == 3) {
            std::string note =
                "// The library's built-in font (\"FNTF\", 111 characters of 8 x 8 from the space), made by\n"
                "// tools/fontmake from DejaVu Sans Mono Bold (Debian's fonts-dejavu-core) through FreeType.\n"
                "// Do not edit; to remake it: fontmake standfont lib/gfx/font/standfont.cpp\n";
            std::string src = font_source(font_build(font_standard()), "standfont", note);
            DISC_writefile(argv[2], BYTES(src.begin(), src.end()));
            return 0;
        }
        if (what == "game" && argc == 4) {
            DISC_writefile(argv[3], font_gamefile(argv[2]));
            return 0;
        }
        if (what == "ttf" && argc == 6) {
            FONTDESC f = font_render(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), font_cp437codes());
            DISC_writefile(argv[5], font_build(f));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontmake: %s\n", e.what());
        return 1;
    }
    return usage();
}
