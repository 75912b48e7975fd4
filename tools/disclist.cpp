// The table of the disc's generators: one line a writer, in the order they
// run.
#include "tools/disc.h"
#include "tools/formwriter.h"
#include "tools/tgvwriter.h"

namespace kova {

const std::vector<DISCENTRY>& DISC_generators()
{
    static const std::vector<DISCENTRY> list = {
        {"logo movie", writemovies},
        {"formation tables", writeformations},
    };
    return list;
}

} // namespace kova
