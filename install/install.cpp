#include "install/install.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "install/instdata.h"
#include "lib/sys/file.h"

namespace kova {

char cdpath[1024];
char destpath[256];
int16_t ls;
uint16_t critical;
int16_t soundcard;
int32_t DDrvType;
int32_t ORGDDrvType;
uint32_t VyxController;
INSTALLOPTIONS InstallOptions = {0, 0, 0, 0, 4};
uint16_t todrive;
uint8_t insttype;

void INSTALL_reset()
{
    std::memset(cdpath, 0, sizeof cdpath);
    std::memset(destpath, 0, sizeof destpath);
    ls = 0;
    critical = 0;
    soundcard = 0;
    DDrvType = ORGDDrvType = 0;
    VyxController = 0;
    InstallOptions = {0, 0, 0, 0, 4};
    todrive = 0;
    insttype = 0;
}

int INSTALL_setsource(const char* argv0)
{
    if (!argv0 || !std::isalpha(static_cast<unsigned char>(argv0[0])) || argv0[1] != ':' || argv0[2] != '\\')
        return 0;
    size_t length = std::strlen(argv0);
    if (length >= sizeof cdpath)
        return 0;
    std::memcpy(cdpath, argv0, length + 1);
    *std::strrchr(cdpath, '\\') = 0;
    return 1;
}

void getdefdest()
{
    std::snprintf(destpath, sizeof destpath, "C:\\KOVA97");
    char name[1040];
    std::snprintf(name, sizeof name, "%.1023s\\install.dat", cdpath);
    if (fileexists(name) && ReadSetup(name)) {
        // Started from an installed directory: that is the destination, and
        // the source is the root of the disc drive the file names (the
        // installed directory's path does not exist on the disc).
        std::snprintf(destpath, sizeof destpath, "%.255s", cdpath);
        std::snprintf(cdpath, sizeof cdpath, "%c:", char(InstallOptions.CDDrive + 64));
    } else {
        soundcard = int16_t(INSTDATA_driverrow(DDrvType));
    }
    InstallOptions.CDDrive = int8_t(std::toupper(static_cast<unsigned char>(cdpath[0])) - 64);
    todrive = uint16_t(destpath[0] - 'A');
}

int criterrhandler(unsigned deverror, unsigned errcode, void*)
{
    critical = uint16_t(errcode & 0xFF);
    if (deverror & 0x0800)
        return 3;
    if (deverror & 0x2000)
        return 0;
    return 2;
}

} // namespace kova
