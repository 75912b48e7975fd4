/*
 * Turns the installer's choices into five option bytes and back. makedata gathers the globals into
 * InstallOptions and saves them; ReadSetup loads the bytes, forces them into range and then sets
 * the language, card and controller globals from the result. The sound card passes through the
 * driver table both ways, because list order and driver ids differ.
 */
#include "install/instdata.h"

#include <cctype>
#include <cstdio>

#include "install/install.h"
#include "install/instdest.h"
#include "lib/sys/file.h"

namespace kova {

namespace {

// List rows 0-6 and their driver ids.
constexpr int8_t instdatadrivers[7] = {0, 3, 4, 5, 1, 2, 6};

} // namespace

int32_t INSTDATA_rowdriver(int32_t row)
{
    return row >= 0 && row < 7 ? instdatadrivers[row] : 0;
}

int32_t INSTDATA_driverrow(int32_t driver)
{
    for (int32_t row = 0; row < 7; row++)
        if (instdatadrivers[row] == driver)
            return row;
    return 0;
}

int32_t INSTDATA_parts()
{
    return (fInstInterface ? 1 : 0) | (fInstArt ? 2 : 0) | (fInstSpeech ? 4 : 0) | (fInstSndEfx ? 8 : 0);
}

int makedata(const char* path)
{
    char name[1040];
    int n = std::snprintf(name, sizeof name, "%s\\install.dat", path);
    InstallOptions.Language = int8_t(ls);
    InstallOptions.SoundCard = int8_t(INSTDATA_rowdriver(soundcard));
    InstallOptions.GravisPad = int8_t(VyxController);
    // Counts letters from A as 1: "d:" gives 68 - 64 = 4.
    InstallOptions.CDDrive = int8_t(std::toupper(static_cast<unsigned char>(cdpath[0])) - 64);
    InstallOptions.InstalledParts = int8_t(INSTDATA_parts());
    // A path too long for name is refused here, since snprintf has cut it; InstallOptions is
    // filled by then all the same.
    if (n < 0 || n >= int(sizeof name))
        return 0;
    // ReadSetup's fields must keep this order, with the parts before the drive.
    const uint8_t bytes[5] = {uint8_t(InstallOptions.Language), uint8_t(InstallOptions.SoundCard),
                              uint8_t(InstallOptions.GravisPad), uint8_t(InstallOptions.InstalledParts),
                              uint8_t(InstallOptions.CDDrive)};
    // Written whole under a temporary name, so a failure leaves no torn file.
    return savefileadrz(name, bytes, 5);
}

int ReadSetup(const char* filename)
{
    int32_t handle = 0, offset = 0, length = 0;
    openhandlez(filename, &handle, &offset, &length);
    if (!handle)
        return 0;
    uint8_t bytes[5];
    int32_t got = readhandle(handle, bytes, length < 5 ? length : 5);
    closehandle(handle);
    // A shorter file leaves the bytes it lacks as they were.
    int8_t* fields[5] = {&InstallOptions.Language, &InstallOptions.SoundCard, &InstallOptions.GravisPad,
                         &InstallOptions.InstalledParts, &InstallOptions.CDDrive};
    for (int32_t i = 0; i < got && i < 5; i++)
        *fields[i] = int8_t(bytes[i]);
    InstallOptions.InstalledParts = int8_t(InstallOptions.InstalledParts & 0x0F);
    // A byte from 128 up is negative here: 200 reads as -56 and needs the lower test.
    if (InstallOptions.Language < 0 || InstallOptions.Language > 5)
        InstallOptions.Language = 0;
    if (InstallOptions.SoundCard < 0 || InstallOptions.SoundCard > 6)
        InstallOptions.SoundCard = 0;
    if (InstallOptions.GravisPad < 0 || InstallOptions.GravisPad > 1)
        InstallOptions.GravisPad = 0;
    if (InstallOptions.CDDrive < 1 || InstallOptions.CDDrive > 26)
        InstallOptions.CDDrive = 4;
    ls = InstallOptions.Language;
    // The file holds a driver id, the list a row: id 5 gives row 3.
    soundcard = int16_t(INSTDATA_driverrow(InstallOptions.SoundCard));
    VyxController = uint32_t(int32_t(InstallOptions.GravisPad));
    return 1;
}

} // namespace kova
