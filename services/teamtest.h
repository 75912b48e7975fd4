// Test support for the team database, the transfer list, custom teams and
// the match set-up: an installed game in a fresh host directory (drive C:,
// with "fedata") whose disc is the build's synthetic disc (drive D:), the
// services' state forgotten.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/gfx/font/font.h"
#include "lib/sys/file.h"
#include "platform/dosfile.h"
#include "services/customteam.h"
#include "services/lang.h"
#include "services/matchsetup.h"
#include "services/paths.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "services/trade.h"

namespace kova {

class TEAMTEST : public ::testing::Test {
protected:
    std::filesystem::path dir;
    bool disc = false;

    // The game directory is 'existing' when given (a second run), else new.
    void install(const std::string& existing = "")
    {
        svctestinit();
        inittextman();
        TEAMDB_reset();
        TRADE_reset();
        CTEAM_reset();
        MATCHSETUP_reset();
        if (existing.empty()) {
            std::random_device seed;
            dir = std::filesystem::temp_directory_path() / ("kovateam" + std::to_string(seed()));
            std::filesystem::create_directories(dir / "fedata");
        } else {
            dir = existing;
        }
        dos_reset();
        dos_mapdrive(2, dir.string().c_str());
        std::string d = svcdiscdir();
        disc = !d.empty() && std::filesystem::exists(std::filesystem::path(d) / "fedata");
        if (disc) {
            // The installer's options: English, no sound, the disc in D:.
            put("INSTALL.DAT", {0, 0, 0, 1, 4});
            dos_mapdrive(3, d.c_str());
        }
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        if (disc)
            LANG_init(0);
    }
    void SetUp() override { install(); }
    void TearDown() override
    {
        dos_reset();
        if (!keep)
            std::filesystem::remove_all(dir);
    }
    bool keep = false;

    void put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> get(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

#define TEAMTEST_NEEDDISC()                                                                                            \
    if (!disc)                                                                                                         \
    GTEST_SKIP() << "no synthetic disc (KOVA_DISC)"

} // namespace kova
