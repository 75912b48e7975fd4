// Builds the synthetic disc: mkdisc <directory>.
#include <cstdio>
#include <exception>

#include "tools/disc.h"

int main(int argc, char** argv)
{
    using namespace kova;
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdisc <directory>\n");
        return 2;
    }
    try {
        size_t n = DISC_build(argv[1]);
        std::printf("mkdisc: %zu files from %zu writers in %s\n", n, DISC_generators().size(), argv[1]);
    } catch (const std::exception& e) {
        // An exception thrown while building ends here as one line on stderr and exit status 1,
        // which a calling script can tell from wrong usage, status 2.
        std::fprintf(stderr, "mkdisc: %s\n", e.what());
        return 1;
    }
    return 0;
}
