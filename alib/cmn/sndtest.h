// Test support for the audio library's upper half: the library started on
// the emulated Sound Blaster 16, the card's DAC written to a WAV file, the
// timer raised by hand, and what came out read back or measured with sox.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndcard.h"
#include "lib/sys/bytes.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/soundcard.h"

namespace kova {

inline std::string sndtestrun(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline bool sndtesthavesox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// A value of sox's "stat" report.
inline double sndteststat(const std::string& stat, const std::string& key)
{
    size_t at = stat.find(key);
    if (at == std::string::npos)
        return NAN;
    at = stat.find(':', at);
    return std::atof(stat.c_str() + at + 1);
}

// The left channel of a 16-bit stereo WAV file.
inline std::vector<int16_t> sndtestwavleft(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = getle32(&b[at + 4]);
        if (std::string(b.begin() + long(at), b.begin() + long(at) + 4) == "data") {
            size_t end = std::min(b.size(), at + 8 + size);
            for (size_t i = at + 8; i + 4 <= end; i += 4)
                out.push_back(int16_t(getle16(&b[i])));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// Frequency by zero crossings and the RMS level of a stretch of samples.
inline double sndtestfrequency(const std::vector<int16_t>& s, size_t from, size_t n, int rate)
{
    int crossings = 0;
    for (size_t i = from + 1; i < from + n && i < s.size(); i++)
        if ((s[i - 1] < 0) != (s[i] < 0))
            crossings++;
    return crossings * rate / 2.0 / double(n);
}

inline double sndtestrms(const std::vector<int16_t>& s, size_t from, size_t n)
{
    double sum = 0;
    size_t k = 0;
    for (size_t i = from; i < from + n && i < s.size(); i++, k++)
        sum += double(s[i]) * s[i];
    return k ? std::sqrt(sum / double(k)) : 0;
}

struct SNDTESTCARD : ::testing::Test {
    std::filesystem::path dir;
    std::string wav;

    void SetUp() override
    {
        memtestinit();
        restoretimer();
        for (const char* v : {"BLASTER", "WSSDMA", "SNDSCAPE", "ULTRASND"})
            unsetenv(v);
        setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
        soundcard_attachkind(SOUNDCARD_SB16);
        inittimer(100);
        dir = std::filesystem::temp_directory_path() /
            ("kovasnd" + std::to_string(::getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        wav = (dir / "out.wav").string();
    }
    void TearDown() override
    {
        SNDrestore();
        soundcard_closewav();
        restoretimer();
        unsetenv("BLASTER");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start() { ASSERT_EQ(SNDinit(0xFFFFFFFFu, 5), 0); }
    void record() { ASSERT_EQ(soundcard_openwav(wav.c_str()), 0); }
    std::vector<int16_t> stoprecording()
    {
        EXPECT_EQ(soundcard_closewav(), 0);
        return sndtestwavleft(wav);
    }
    // Hundredths of a second: the card plays, then the timer ticks.
    void play(int hundredths)
    {
        for (int i = 0; i < hundredths; i++) {
            soundcard_play(soundcard_rate() / 100);
            platform_raise(0);
        }
    }
    std::string sox(const std::string& effects) { return sndtestrun("sox '" + wav + "' -n " + effects + " 2>&1"); }
};

} // namespace kova
