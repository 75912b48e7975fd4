// libFuzzer target for "install.dat": any bytes read as a file give options
// inside their ranges.
// Built only with -DKOVA_FUZZ=ON (clang): target installer_instdata_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "install/install.h"
#include "install/instdata.h"
#include "platform/dosfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    // Static, so the directory and the drive mapping are made once for the whole run.
    static std::string dir;
    if (dir.empty()) {
        dir = (std::filesystem::temp_directory_path() / ("kova_instdata_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&dir)))).string();
        std::filesystem::create_directories(dir);
        dos_reset();
        // Drive 2 is C, counting from A as 0.
        dos_mapdrive(2, dir.c_str());
    }
    std::FILE* f = std::fopen((dir + "/INSTALL.DAT").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // A short file keeps the fields it lacks; without the reset they would come from the previous
    // input and a failure would not repeat on its own.
    INSTALL_reset();
    // Even an empty file opens and so has to give 1.
    if (ReadSetup("C:\\INSTALL.DAT") != 1)
        __builtin_trap();
    const INSTALLOPTIONS& o = InstallOptions;
    if (o.Language < 0 || o.Language > 5 || o.SoundCard < 0 || o.SoundCard > 6 || o.GravisPad < 0 ||
        o.GravisPad > 1 || (o.InstalledParts & 0xF0) || o.CDDrive < 1 || o.CDDrive > 26 || soundcard < 0 ||
        soundcard > 6 || ls != o.Language)
        __builtin_trap();
    return 0;
}
