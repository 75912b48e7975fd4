#include "tools/seasonartwriter.h"

namespace kova {

void FEART_seasonart(std::vector<FEARTARCHIVE>& archives) { (void)archives; }

} // namespace kova
