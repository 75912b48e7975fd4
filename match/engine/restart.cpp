#include "match/engine/restart.h"

// No restart state and no decision routine yet: play is never stopped.
RESTARTTABLE restarttable;
FOULRECORD foulrecord;
