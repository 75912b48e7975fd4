// Every card the library drives, end to end: the driver programs the
// emulated card, the server mixes from the timer, the card's DAC plays the
// ring into a WAV file, and sox measures what came out.
#include "alib/cmn/sndcard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alib/cmn/sndapi.h"
#include "alib/mix/mixer.h"
#include "lib/sys/testabort.h"
#include "lib/sys/timer.h"
#include "platform/cpu.h"
#include "platform/dosfile.h"
#include "platform/soundcard.h"
#include "tools/patchwriter.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

struct CARDCASE {
    const char* name;
    SNDCARD card;
};

const CARDCASE cards[] = {{"SoundBlaster", 3},       {"SoundBlasterPro", 4}, {"SoundBlaster16", 5},
                          {"WindowsSoundSystem", 2}, {"Soundscape", 6},      {"UltraSound", 1}};

std::string run(const std::string& cmd)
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

bool haveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

double statvalue(const std::string& stat, const std::string& key)
{
    size_t at = stat.find(key);
    if (at == std::string::npos)
        return NAN;
    at = stat.find(':', at);
    return std::atof(stat.c_str() + at + 1);
}

// A sine of whole periods: 16-bit mono frames.
std::vector<int16_t> sine(double hz, int rate, int frames, double amplitude)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++)
        s[size_t(i)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// IMA ADPCM from the data builder's own encoder.
std::vector<uint8_t> dviencode(const std::vector<int16_t>& pcm)
{
    int32_t predictor = 0, index = 0;
    return SYNTH_dvi(pcm, &predictor, &index);
}

// XA mono with filter 0: each block takes the shift that holds its peak.
std::vector<uint8_t> xaencode(const std::vector<int16_t>& pcm)
{
    size_t blocks = (pcm.size() + 27) / 28;
    std::vector<uint8_t> out(blocks * 15);
    for (size_t b = 0; b < blocks; b++) {
        int peak = 0;
        for (size_t i = 0; i < 28 && b * 28 + i < pcm.size(); i++)
            peak = std::max(peak, std::abs(int(pcm[b * 28 + i])));
        int shift = 12;
        while (shift > 0 && peak > 7 * (1 << (12 - shift)))
            shift--;
        out[b * 15] = uint8_t(shift);
        for (size_t i = 0; i < 28; i++) {
            int s = b * 28 + i < pcm.size() ? pcm[b * 28 + i] : 0;
            int n = std::clamp(int(std::lround(double(s) / (1 << (12 - shift)))), -8, 7);
            out[b * 15 + 1 + i / 2] |= uint8_t((i & 1) ? (n & 15) : (n & 15) << 4);
        }
    }
    return out;
}

struct SoundCards : ::testing::TestWithParam<CARDCASE> {
    fs::path dir;
    std::string wav;

    void SetUp() override
    {
        memtestinit();
        restoretimer();
        dir = fs::temp_directory_path() / ("kovasnd" + std::to_string(::getpid()) + GetParam().name);
        fs::create_directories(dir / "SNDSCAPE");
        wav = (dir / "out.wav").string();
        for (const char* v : {"BLASTER", "WSSDMA", "SNDSCAPE", "ULTRASND"})
            unsetenv(v);
        configure(GetParam().card);
        inittimer(100);
    }

    void configure(SNDCARD card)
    {
        switch (card) {
        case 3:
        case 4:
        case 5:
            setenv("BLASTER", "A220 I5 D1 H5 T6", 1);
            break;
        case 2:
            setenv("WSSDMA", "1", 1);
            break;
        case 6: {
            std::ofstream ini(dir / "SNDSCAPE" / "SNDSCAPE.INI");
            ini << "[Ensoniq]\nProduct=Soundscape\nPort=330\nDMA=1\nIRQ=9\nSBIRQ=7\nSBEnable=false\n";
            ini.close();
            dos_reset();
            dos_mapdrive(2, dir.string().c_str());
            setenv("SNDSCAPE", "C:\\SNDSCAPE", 1);
            break;
        }
        case 1:
            setenv("ULTRASND", "240,1,1,11,7", 1);
            break;
        default:
            break;
        }
        soundcard_attachkind(card);
    }

    void TearDown() override
    {
        SNDrestore();
        soundcard_closewav();
        restoretimer();
        for (const char* v : {"BLASTER", "WSSDMA", "SNDSCAPE", "ULTRASND"})
            unsetenv(v);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Hundredths of a second: the card plays, then the timer ticks.
    void play(int hundredths)
    {
        for (int i = 0; i < hundredths; i++) {
            soundcard_play(soundcard_rate() / 100);
            platform_raise(0);
        }
    }

    // A looping 16-bit mono sound on a fresh channel; its handle.
    int32_t start(const void* data, int32_t frames, int32_t rate, int32_t compression, int32_t pan, bool loop = true)
    {
        int32_t handle = -1;
        int32_t c = iSNDallocchan(0xFFFF, 1, 50, &handle);
        EXPECT_GE(c, 0);
        if (c < 0)
            return -1;
        iSNDenteraudio();
        sndchannels[size_t(c)].samplerate = rate;
        sndchannels[size_t(c)].sampleframes = frames;
        sndchannels[size_t(c)].pan = uint8_t(pan);
        EXPECT_EQ(iSNDmixstart(c, 4, compression, 1, data, frames, 0, loop ? frames : 0, 0, 0,
                               iSNDcalcincrement(rate, outputrate, 0), 50),
                  0);
        iSNDleaveaudio();
        EXPECT_EQ(SNDvol(handle, 127), 0);
        return handle;
    }
};

TEST_P(SoundCards, DetectionFindsTheConfiguredCard) { EXPECT_EQ(SNDdetectcard(), GetParam().card); }

// A tone and the two ADPCM codings of another, each measured by sox.
TEST_P(SoundCards, TonesAndAdpcmPlayIntoTheWav)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(SNDinit(0xFFFFFFFFu, GetParam().card), 0);
    EXPECT_EQ(outputrate, 22050);
    struct TONE {
        int32_t compression;
        double hz;
    };
    const TONE tones[] = {{0, 441}, {2, 630}, {7, 882}};
    for (const TONE& t : tones) {
        SCOPED_TRACE(t.compression);
        std::vector<int16_t> pcm = sine(t.hz, 11025, 11025, 12000);
        std::vector<uint8_t> coded = t.compression == 2 ? dviencode(pcm) : xaencode(pcm);
        const void* data = t.compression == 0 ? static_cast<const void*>(pcm.data()) : coded.data();
        ASSERT_EQ(soundcard_openwav(wav.c_str()), 0);
        int32_t h = start(data, 11025, 11025, t.compression, 64);
        play(60);
        EXPECT_EQ(SNDstop(h), 0);
        play(5);
        ASSERT_EQ(soundcard_closewav(), 0);
        std::string stat = run("sox '" + wav + "' -n remix 1 trim 0.1 0.4 stat 2>&1");
        double hz = statvalue(stat, "Rough   frequency");
        double peak = statvalue(stat, "Maximum amplitude");
        EXPECT_NEAR(hz, t.hz, t.hz * 0.03) << stat;
        // 12,000 of 32,768, give or take the coding and an 8-bit card.
        EXPECT_NEAR(peak, 12000.0 / 32768, 0.03) << stat;
        // No seams: a half played twice or late would jump.
        double smooth = 2 * M_PI * t.hz * peak / 22050;
        EXPECT_LT(statvalue(stat, "Maximum delta"), smooth * 1.3 + 0.01) << stat;
    }
}

// Sixteen voices at once, each its own tone across the stereo field: every
// tone stands out of the spectrum sox computes.
TEST_P(SoundCards, SixteenVoicesMix)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(SNDinit(0xFFFFFFFFu, GetParam().card), 0);
    std::vector<std::vector<int16_t>> tones;
    ASSERT_EQ(soundcard_openwav(wav.c_str()), 0);
    for (int v = 0; v < 16; v++) {
        tones.push_back(sine(310 + 97 * v, 22050, 22050, 1900));
        ASSERT_GE(start(tones.back().data(), 22050, 22050, 0, v * 8), 0);
    }
    int32_t extra = -1;
    EXPECT_EQ(iSNDallocchan(0xFFFF, 1, 10, &extra), -9); // all sixteen busy above priority 10
    play(50);
    SNDstopall(); // before the samples go
    ASSERT_EQ(soundcard_closewav(), 0);
    std::string spectrum = run("sox '" + wav + "' -n remix 1,2 trim 0.1 0.37 stat -freq 2>&1");
    std::map<int, double> power;
    std::istringstream in(spectrum);
    std::string line;
    while (std::getline(in, line)) {
        double f, p;
        if (std::sscanf(line.c_str(), "%lf %lf", &f, &p) == 2 && f > 0)
            power[int(std::lround(f))] += p;
    }
    ASSERT_FALSE(power.empty()) << spectrum.substr(0, 500);
    auto peakaround = [&](int hz, int width) {
        double best = 0;
        for (auto it = power.lower_bound(hz - width); it != power.end() && it->first <= hz + width; ++it)
            best = std::max(best, it->second);
        return best;
    };
    // The Sound Blasters' time constant plays a little off the mixing rate.
    double scale = double(soundcard_rate()) / outputrate;
    for (int v = 0; v < 16; v++) {
        int hz = int(std::lround((310 + 97 * v) * scale));
        // The tone's own bins against the quiet between two tones.
        EXPECT_GT(peakaround(hz, 8), 100 * peakaround(hz + 48, 10))
            << hz << " Hz " << peakaround(hz, 8) << " " << peakaround(hz + 48, 10);
    }
}

// Every card in real time, as a match plays it: the interrupt thread mixes
// into the card's ring (or its memory), the card's own thread reads it into
// the WAV, and meanwhile the program starts, turns down and stops sounds.
// The thread sanitizer's build runs this one to find a race among the three.
// The program's steps follow what the card has played (a hundredth of a
// second each), not the clock: a loaded machine slows the run down but
// plays the same.
TEST_P(SoundCards, RealTimeWhileTheProgramStartsAndStopsSounds)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(SNDinit(0xFFFFFFFFu, GetParam().card), 0);
    setenv("KOVA_AUDIO", ("wav:" + wav).c_str(), 1);
    std::vector<std::vector<int16_t>> tones;
    for (int v = 0; v < 4; v++)
        tones.push_back(sine(330 + 110 * v, 11025, 2205, 6000));
    platform_startinterrupts();
    soundcard_start();
    std::vector<std::pair<int32_t, bool>> handles; // and whether it loops
    // Waits for the card to play another hundredth of a second (a loaded
    // machine may take long over it, but not a minute).
    auto hundredth = [] {
        const int64_t until = soundcard_played() + soundcard_rate() / 100;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (soundcard_played() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return soundcard_played() >= until;
    };
    for (int k = 0; k < 30; k++) {
        const std::vector<int16_t>& t = tones[size_t(k % 4)];
        const bool loops = k % 3 != 0;
        int32_t h = start(t.data(), int32_t(t.size()), 11025, 0, (k * 37) & 127, loops);
        if (h >= 0)
            handles.emplace_back(h, loops);
        if (handles.size() > 3) {
            // A sound played once may have ended by itself (the card can
            // play a fifth of a second at once on a loaded machine): gone.
            const auto [front, looping] = handles.front();
            const int32_t turneddown = SNDvol(front, 40);
            if (looping)
                EXPECT_EQ(turneddown, 0);
            else
                EXPECT_TRUE(turneddown == 0 || turneddown == -8) << turneddown;
            SNDstop(front);
            handles.erase(handles.begin());
        }
        if (!hundredth()) {
            ADD_FAILURE() << "the card stopped playing at step " << k;
            break;
        }
    }
    SNDstopall();
    soundcard_stop();
    platform_stopinterrupts();
    unsetenv("KOVA_AUDIO");
    std::string stat = run("sox '" + wav + "' -n remix 1,2 stat 2>&1");
    // The 30 steps' hundredths were played: sound, and none of it clipped.
    EXPECT_GE(statvalue(stat, "Length (seconds)"), 0.29) << stat;
    EXPECT_GT(statvalue(stat, "RMS     amplitude"), 0.01) << stat;
    EXPECT_LT(statvalue(stat, "Maximum amplitude"), 0.999) << stat;
}

// In real time: the interrupt thread runs the server, the card's own thread
// plays the ring into the sink KOVA_AUDIO names.
struct RealTime : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kovart" + std::to_string(::getpid()));
    void SetUp() override
    {
        memtestinit();
        restoretimer();
        fs::create_directories(dir);
        setenv("BLASTER", "A220 I5 D1 H5", 1);
        soundcard_attachkind(SOUNDCARD_SB16);
        inittimer(100);
    }
    void TearDown() override
    {
        soundcard_stop();
        platform_stopinterrupts();
        SNDrestore();
        restoretimer();
        unsetenv("BLASTER");
        unsetenv("KOVA_AUDIO");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Plays for ms milliseconds, and on while 'more' holds, up to five seconds
    // (a loaded machine may not run the interrupt thread for a while).
    void playfor(int ms, bool (*more)() = nullptr)
    {
        ASSERT_EQ(SNDinit(0xFFFFFFFFu, 5), 0);
        static std::vector<int16_t> tone = sine(441, 22050, 22050, 10000);
        int32_t h = -1;
        int32_t c = iSNDallocchan(0xFFFF, 1, 50, &h);
        ASSERT_GE(c, 0);
        iSNDenteraudio();
        ASSERT_EQ(iSNDmixstart(c, 4, 0, 1, tone.data(), 22050, 0, 22050, 127, 127, 0x10000, 0), 0);
        iSNDleaveaudio();
        platform_startinterrupts();
        soundcard_start();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        for (int waited = 0; more && more() && waited < 5000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        soundcard_stop();
        platform_stopinterrupts();
    }
};

TEST_F(RealTime, WavSinkKeepsWhatTheCardPlayed)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    std::string wav = (dir / "rt.wav").string();
    setenv("KOVA_AUDIO", ("wav:" + wav).c_str(), 1);
    // On until the card has played 0.6 s: a loaded machine may start its
    // thread late.
    static int64_t from = 0;
    from = soundcard_played();
    playfor(600, [] { return soundcard_played() - from < int64_t(soundcard_rate()) * 6 / 10; });
    const double played = double(soundcard_played() - from) / soundcard_rate();
    std::string stat = run("sox '" + wav + "' -n remix 1 stat 2>&1");
    EXPECT_GE(played, 0.6);
    EXPECT_NEAR(statvalue(stat, "Length (seconds)"), played, 0.05) << stat;
    // Real time on a loaded machine may drop a slice or two, which the
    // zero-crossing count sees; the exact tone is the deterministic tests'.
    EXPECT_NEAR(statvalue(stat, "Rough   frequency"), 441, 441 * 0.25) << stat;
    EXPECT_NEAR(statvalue(stat, "Maximum amplitude"), 10000.0 / 32768, 0.02) << stat;
}

TEST_F(RealTime, OtherSinksRun)
{
    for (const char* sink : {"none", "sdl"}) {
        setenv("KOVA_AUDIO", sink, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The count is the interrupt's: read it with interrupts held off.
        static const auto ticks = [] {
            const int saved = irqsave();
            const uint32_t n = audiotick;
            irqrestore(saved);
            return n;
        };
        playfor(100, [] { return ticks() <= 3; });
        EXPECT_GT(audiotick, 3u) << sink;
        SNDrestore();
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, SoundCards, ::testing::ValuesIn(cards),
                         [](const ::testing::TestParamInfo<CARDCASE>& i) { return std::string(i.param.name); });

} // namespace
} // namespace kova
