#include "match/engine/restart.h"

namespace kova {

// No restart state and no decision routine yet: play is never stopped.
RESTARTTABLE restarttable;
FOULRECORD foulrecord;

} // namespace kova
