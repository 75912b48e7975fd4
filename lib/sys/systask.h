// Cooperative system tasks: functions run from the main program's wait loops,
// at most once per timer tick.
#pragma once
#include <cstdint>

namespace kova {

using SYSTASKFUNC = int32_t (*)(int32_t argument, int32_t late);

struct SYSTASK {
    SYSTASKFUNC function;
    int32_t period;
    uint32_t due;
    int32_t busy;
};

extern SYSTASK systemtasksubs[16];
extern int32_t systemtaskdefault;

void addsystemtask(SYSTASKFUNC function, int32_t period, int32_t delay);
void delsystemtask(SYSTASKFUNC function);
int32_t systemtask(int32_t argument);
int32_t setsystemtaskdefault(int32_t value);

// Forgets every system task, as the program starts.
void systaskreset();

} // namespace kova
