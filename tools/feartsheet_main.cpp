// Contact sheets of the front-end screen art: one PNG an archive, written
// into the directory given, to look at the art as a player would see it.
#include <cstdio>
#include <string>

#include "platform/video.h"
#include "tools/feartwriter.h"

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc != 2) {
        std::fprintf(stderr, "usage: feartsheet <directory>\n");
        return 2;
    }
    int written = 0;
    for (const FEARTARCHIVE& a : FEART_screenarchives()) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = FEART_contactsheet(a, &w, &h);
        std::string name = a.path;
        for (char& c : name)
            if (c == '\\' || c == '.')
                c = '_';
        std::string path = std::string(argv[1]) + "/" + name + ".png";
        if (!video_writepng(path.c_str(), pixels.data(), w, h)) {
            std::fprintf(stderr, "feartsheet: cannot write %s\n", path.c_str());
            return 1;
        }
        written++;
    }
    std::printf("%d contact sheets\n", written);
    return 0;
}
