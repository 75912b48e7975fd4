#include "frontend/compsetup.h"

namespace kova {

COMPSETUPLIST COMPSETUP_list;

int32_t COMPSETUP_run(int32_t, int32_t*, int32_t*, int32_t*, int32_t) { return 0; }
int32_t COMPSETUP_pickcompetition(int32_t, int32_t* league)
{
    *league = -1;
    return 0;
}
int32_t COMPSETUP_pickteams(int32_t, int32_t, int32_t*, int32_t*) { return 0; }
int32_t COMPSETUP_leaguepicture(int32_t) { return 25; }
int32_t COMPSETUP_positionleague(int32_t) { return 0; }
int32_t COMPSETUP_positionslot(int32_t) { return 7; }
int32_t COMPSETUP_maxhumans(int32_t leagueid) { return leagueid == 45 ? 16 : 8; }
int32_t COMPSETUP_togglerow(int32_t) { return -1; }
void COMPSETUP_scrollto(int32_t) {}
void COMPSETUP_listedge(int32_t) {}

} // namespace kova
