#include "install/instlib.h"

#include "platform/dosfile.h"

namespace kova {

int validdrive(int drive)
{
    // DOS way: select the drive and see whether it became current.
    int current = dos_getdrive();
    dos_setdrive(drive);
    int ok = dos_getdrive() == drive;
    dos_setdrive(current);
    return ok ? 1 : 0;
}

} // namespace kova
