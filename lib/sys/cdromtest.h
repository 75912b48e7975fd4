// Test support: a scratch disc in the CD-ROM drive (D:) beside a scratch C:,
// and a clock that moves on whenever the program waits.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/sys/blockio.h"
#include "lib/sys/cdrom.h"
#include "lib/sys/systask.h"
#include "lib/sys/testfiles.h"
#include "lib/sys/timer.h"
#include "platform/cdrom.h"

namespace kova {

struct SCRATCHDISC {
    SCRATCHDRIVE c; // C:, the current drive
    std::filesystem::path root;

    SCRATCHDISC()
    {
        root = c.root.string() + "_disc";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        cdrom_reset();
        cdrom_setdisc(3, root.c_str());
        cdromdisable = 0;
    }
    ~SCRATCHDISC()
    {
        for (int32_t h = 1; h < BLOCKHANDLES; ++h)
            closeblockhandle(h);
        closecdrom();
        cdromdisable = 0;
        cdrom_reset();
        std::filesystem::remove_all(root);
    }
    SCRATCHDISC(const SCRATCHDISC&) = delete;
    SCRATCHDISC& operator=(const SCRATCHDISC&) = delete;

    // A file of the disc, by a path relative to its root ("/" separators).
    void put(const std::string& path, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::path p = root / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Each wait loop's system task call moves the clock one tick on, so waits
// end without an interrupt thread.
inline int32_t testclocktask(int32_t, int32_t)
{
    ++ticks;
    ++libticks;
    return 0;
}
struct TESTCLOCK {
    TESTCLOCK()
    {
        addsystemtask(testclocktask, 0, 0);
        ++libticks;
    }
    ~TESTCLOCK() { delsystemtask(testclocktask); }
};

inline std::vector<uint8_t> testpattern(size_t n, int seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + size_t(seed) * 13 + i / 251);
    return b;
}

} // namespace kova
