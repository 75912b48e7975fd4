// Test support for the game audio parts: the layer started on the emulated
// Sound Blaster 16 over a small disc of the test's own files, every channel
// at full volume.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "alib/cmn/sndtest.h"
#include "audio/audio.h"
#include "audio/patch.h"
#include "lib/sys/file.h"
#include "platform/dosfile.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "tools/disc.h"
#include "tools/vivwriter.h"

namespace kova {

struct AUDIOPARTS : SNDTESTCARD {
    std::filesystem::path disc;
    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        OPTIONS_defaults();
        ticks = 0;
        disc = dir / "disc";
        std::filesystem::create_directories(disc);
    }
    void TearDown() override
    {
        AUDIO_reset();
        AUDIO_resethooks();
        dos_reset();
        SVC_resethooks();
        SNDTESTCARD::TearDown();
    }
    // A file of the test's disc, by its DOS path.
    void file(std::string path, const BYTES& bytes)
    {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories((disc / path).parent_path());
        DISC_writefile((disc / path).string(), bytes);
    }
    // The layer on card 5, every channel enabled at full volume.
    void boot()
    {
        servicehooks.SNDdetectcard = [] { return 5; };
        dos_reset();
        // The disc is the test's own, in its temporary directory.
        dos_mapdrive(2, disc.string().c_str());
        loadfilecallback = PATHS_loadcallback;
        PATHS_init();
        ASSERT_EQ(AUDIO_init(), 1);
        for (int32_t c = 0; c < AUDIO_CHANNELS; c++)
            AUDIO_setvolume(c, 100);
        AUDIO_setbankbudget(1 << 24);
    }
    static VIVPATCH tone(const std::string& name, int32_t type, int32_t weight = 10, int32_t frames = 2205)
    {
        VIVPATCH p;
        p.name = name;
        p.type = type;
        p.weight = weight;
        p.pcm = std::vector<int16_t>(size_t(frames));
        for (size_t i = 0; i < p.pcm.size(); i++)
            p.pcm[i] = int16_t(i % 50 < 25 ? 8000 : -8000);
        return p;
    }
    static BYTES archive(int32_t queue, std::vector<VIVPATCH> patches, int32_t flags = 1)
    {
        VIVSPEC s;
        s.queue = queue;
        s.flags = flags;
        s.patches = std::move(patches);
        return VIV_archive(s);
    }
};

} // namespace kova
