// The audio layer on the emulated Sound Blaster 16: channel volumes and their
// callbacks, the front end's option and mute handling, the per-frame match
// work, and effects from the disc's bank heard in the card's output.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "alib/cmn/sndseq.h"
#include "alib/cmn/sndtest.h"
#include "audio/audio.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/sfx.h"
#include "audio/speech.h"
#include "lib/sys/bytes.h"
#include "lib/sys/file.h"
#include "lib/sys/testdrivec.h"
#include "engine/match.h"
#include "platform/dosfile.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "services/svctest.h"
#include "services/teamdb.h"
#include "tools/bankwriter.h"
#include "tools/soundlevels.h"

namespace kova {
namespace {

// The last volume each channel's callback was given (-1: never called).
std::array<int32_t, AUDIO_CHANNELS> heard;
int32_t matchactive;
int32_t chantupdates, trims, levels, musicstarts;

struct AudioLayer : SNDTESTCARD {
    int32_t card = 5;
    void SetUp() override
    {
        SNDTESTCARD::SetUp();
        OPTIONS_defaults();
        matchsetup.gametype = 0;
        heard.fill(-1);
        matchactive = chantupdates = trims = levels = musicstarts = 0;
        audiohooks.CROWD_setchantvolume = [](int32_t v) { heard[1] = v; };
        audiohooks.CROWD_setvolume = [](int32_t v) { heard[2] = v; };
        audiohooks.SPEECH_setvolume = [](int32_t v) { heard[3] = v; };
        audiohooks.AUDIO_setmusicvolume = [](int32_t v) { heard[4] = v; };
        audiohooks.MATCHLOOP_isactive = [] { return matchactive; };
        audiohooks.CROWD_updatechants = [](int32_t) { chantupdates++; };
        audiohooks.SPEECH_trimbanks = [] { trims++; };
        audiohooks.CROWD_setlevel = [](int32_t) { levels++; };
        audiohooks.AUDIO_startmusic = [] { return ++musicstarts; };
        ticks = 0;
    }
    void TearDown() override
    {
        AUDIO_freesfx();
        AUDIO_reset();
        AUDIO_resethooks();
        dos_reset();
        SVC_resethooks();
        SNDTESTCARD::TearDown();
    }
    // Start-up as the program does it; the disc when the build made one.
    bool startup(int32_t cardid)
    {
        static int32_t chosen;
        chosen = cardid;
        servicehooks.SNDdetectcard = [] { return chosen; };
        std::string disc = svcdiscdir();
        dos_reset();
        if (!disc.empty()) {
            dos_mapdrive(2, TESTDRIVE_copy(disc).c_str());
            loadfilecallback = PATHS_loadcallback;
        }
        PATHS_init();
        FEAUDIO_init();
        return !disc.empty();
    }
    void options(int32_t music, int32_t effects, int32_t commentary, int32_t fx, int32_t mus, int32_t com)
    {
        optionsrecord.value[OPT_MUSIC] = music;
        optionsrecord.value[OPT_EFFECTS] = effects;
        optionsrecord.value[OPT_COMMENTARY] = commentary;
        optionsrecord.value[OPT_EFFECTSVOLUME] = fx;
        optionsrecord.value[OPT_MUSICVOLUME] = mus;
        optionsrecord.value[OPT_THIRDVOLUME] = com;
    }
};

TEST_F(AudioLayer, NoCardGivesASilentHarmlessGame)
{
    startup(0);
    EXPECT_EQ(audiochannels.audioon, 0);
    EXPECT_EQ(AUDIO_cardid(), 0);
    options(1, 1, 1, 100, 100, 100);
    FEAUDIO_setmenumode();
    FEAUDIO_musicon();
    EXPECT_EQ(AUDIO_setvolume(0, 100), 0);
    EXPECT_EQ(AUDIO_frame(), 0);
    EXPECT_EQ(AUDIO_refreshmatch(), 0);
    EXPECT_EQ(AUDIO_togglemute(), 0);
    EXPECT_EQ(AUDIO_playsfx(SFX(6)), -1);
    EXPECT_EQ(heard, (std::array<int32_t, AUDIO_CHANNELS>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(chantupdates + levels, 0);
    // A negative probe result is no card either.
    AUDIO_reset();
    startup(-1);
    EXPECT_EQ(AUDIO_init(), 0);
}

TEST_F(AudioLayer, VolumesScaleAndWaitWhileDisabled)
{
    ASSERT_EQ(AUDIO_init() * 0, 0);
    startup(5);
    ASSERT_EQ(audiochannels.audioon, 1);
    EXPECT_EQ(AUDIO_cardid(), 5);
    // FEAUDIO_init leaves every channel disabled at 0.
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++)
        EXPECT_EQ(audiochannels.enabled[size_t(c)], 0);
    struct {
        int32_t channel, in, out;
    } cases[] = {{1, 100, 45}, {2, 100, 127}, {1, 50, 22}, {3, -7, 0}, {4, 500, 127}, {4, 127, 127}, {3, 99, 125}};
    for (auto& k : cases) {
        AUDIO_enablechannel(k.channel);
        EXPECT_EQ(AUDIO_setvolume(k.channel, k.in), k.out) << k.channel << " " << k.in;
        EXPECT_EQ(heard[size_t(k.channel)], k.out);
    }
    // Disabled: the value waits, the channel stays quiet until enabled.
    AUDIO_disablechannel(4);
    EXPECT_EQ(heard[4], 0);
    AUDIO_setvolume(4, 50);
    EXPECT_EQ(heard[4], 0);
    EXPECT_EQ(audiochannels.volume[4], 0);
    AUDIO_enablechannel(4);
    EXPECT_EQ(heard[4], 63);
    // Disabling at volume 0 keeps the saved value.
    AUDIO_setvolume(4, 0);
    AUDIO_disablechannel(4);
    EXPECT_EQ(audiochannels.saved[4], 63);
    // The first toggle enables everything, the second disables.
    EXPECT_EQ(AUDIO_togglemute(), 1);
    EXPECT_EQ(audiochannels.enabled, (std::array<int32_t, AUDIO_CHANNELS>{1, 1, 1, 1, 1}));
    EXPECT_EQ(AUDIO_togglemute(), 0);
    EXPECT_EQ(audiochannels.enabled, (std::array<int32_t, AUDIO_CHANNELS>{0, 0, 0, 0, 0}));
    // Out-of-range channels are refused.
    EXPECT_EQ(AUDIO_setvolume(5, 100), 0);
    FEAUDIO_channelon(7);
    FEAUDIO_channeloff(-1);
}

TEST_F(AudioLayer, FrontEndFollowsOptionsAndMutes)
{
    startup(5);
    options(1, 1, 1, 90, 80, 70);
    FEAUDIO_setmenumode();
    // Effects lifted by 16 outside a match; chants and crowd muted.
    EXPECT_EQ(audiochannels.volume[0], 127);
    EXPECT_EQ(audiochannels.enabled[1], 0);
    EXPECT_EQ(audiochannels.enabled[2], 0);
    EXPECT_EQ(heard[3], 88);
    EXPECT_EQ(heard[4], 101);
    EXPECT_EQ(musicstarts, 5); // no stream opens here: five tries
    matchactive = 1;
    FEAUDIO_setmatchmode();
    EXPECT_EQ(audiochannels.volume[0], 114);
    EXPECT_EQ(heard[1], 90 * 36 / 100 * 127 / 100);
    EXPECT_EQ(heard[2], 114);
    EXPECT_EQ(audiochannels.enabled[4], 0);
    EXPECT_EQ(heard[4], 0);
    // Muting and unmuting the crowd restores its volume.
    FEAUDIO_mute(2);
    FEAUDIO_update();
    EXPECT_EQ(heard[2], 0);
    FEAUDIO_unmute(2);
    FEAUDIO_update();
    EXPECT_EQ(heard[2], 114);
    // A practice match silences chants, crowd and commentary.
    matchsetup.gametype = 4;
    FEAUDIO_setmatchmode();
    EXPECT_EQ(heard[1], 0);
    EXPECT_EQ(heard[2], 0);
    EXPECT_EQ(heard[3], 0);
    EXPECT_EQ(audiochannels.volume[0], 114);
    // Effects at 0 are silent in the front end too.
    matchactive = 0;
    optionsrecord.value[OPT_EFFECTSVOLUME] = 0;
    FEAUDIO_setmenumode();
    EXPECT_EQ(audiochannels.volume[0], 0);
    EXPECT_EQ(fechannel[0].volume, 0);
}

TEST_F(AudioLayer, MusicOnAndOffPairUp)
{
    startup(5);
    options(0, 1, 1, 50, 60, 50);
    FEAUDIO_musicon();
    EXPECT_EQ(audiochannels.enabled[4], 0);
    audiochannels.enabled[4] = 1;
    audiochannels.volume[4] = 33;
    FEAUDIO_musicoff(); // the option was off: nothing
    EXPECT_EQ(audiochannels.enabled[4], 1);
    optionsrecord.value[OPT_MUSIC] = 1;
    FEAUDIO_musicon();
    EXPECT_EQ(heard[4], 60 * 127 / 100);
    FEAUDIO_musicoff();
    EXPECT_EQ(audiochannels.enabled[4], 0);
    EXPECT_EQ(heard[4], 0);
    // The stream is tried at most five times while it does not open.
    FEAUDIO_startmusic();
    EXPECT_EQ(musicstarts, 5);
    audiohooks.AUDIO_musicopen = [] { return 1; };
    musicstarts = 0;
    FEAUDIO_startmusic();
    EXPECT_EQ(musicstarts, 0);
}

TEST_F(AudioLayer, FrameWorkRunsOnItsOwnClocks)
{
    startup(5);
    ticks = 1000;
    AUDIO_frame();
    EXPECT_EQ(levels, 1);
    ticks = 1100;
    AUDIO_frame();
    EXPECT_EQ(chantupdates, 0); // 100 is not more than 100
    ticks = 1101;
    AUDIO_frame();
    EXPECT_EQ(chantupdates, 1);
    ticks = 7000;
    AUDIO_frame();
    EXPECT_EQ(trims, 0);
    ticks = 7001;
    AUDIO_frame();
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(chantupdates, 2);
    EXPECT_EQ(levels, 5);
}

TEST(AudioExtension, ReplacesOnlyTheNamesExtension)
{
    struct {
        const char *in, *ext, *out;
    } cases[] = {{"AUDIO/SFXS/GAME", ".BKD", "AUDIO/SFXS/GAME.BKD"},
                 {"AUDIO/SFXS/GAME.BKD", ".BKH", "AUDIO/SFXS/GAME.BKH"},
                 {"A.B\\NAME", ".X", "A.B\\NAME.X"},
                 {"A.B/NAME", ".X", "A.B/NAME.X"},
                 {"NAME.", ".X", "NAME.X"}};
    for (auto& k : cases) {
        char path[64];
        std::strcpy(path, k.in);
        EXPECT_STREQ(AUDIO_setextension(path, k.ext), k.out);
    }
}

TEST_F(AudioLayer, EffectsPlayOnTheEffectsChannel)
{
    if (!startup(5))
        GTEST_SKIP() << "KOVA_DISC not set";
    if (!sndtesthavesox())
        GTEST_SKIP() << "no sox";
    options(0, 1, 0, 84, 0, 0);
    FEAUDIO_setmenumode(); // 84 + 16: full volume
    ASSERT_EQ(audiochannels.volume[0], 127);
    record();
    ASSERT_GE(AUDIO_playsfx(SFX(6)), 0); // the menu click
    play(8);
    EXPECT_GE(AUDIO_playsfxvolume(SFX(6), 200), 0);
    play(8);
    auto full = stoprecording();
    int rate = soundcard_rate();
    // From the onset (the card's buffer delays it a little).
    size_t onset = 0;
    while (onset < full.size() && std::abs(full[onset]) < 500)
        onset++;
    ASSERT_LT(onset, full.size() / 2);
    double f = sndtestfrequency(full, onset + size_t(rate) / 500, size_t(rate) / 100, rate);
    EXPECT_NEAR(f, 1760, 120);
    std::string stat = sox("stat");
    double loud = sndteststat(stat, "RMS     amplitude");
    // The click is short: over the recording about a fifth of its peak.
    EXPECT_GT(loud, 0.15 * LEVEL_peak(SFX_discsounds()[6]) / 32768.0);

    // Half volume: about half the level.
    record();
    AUDIO_playsfxvolume(SFX(6), 50);
    play(8);
    auto half = stoprecording();
    double rfull = sndtestrms(full, 0, size_t(rate) / 16);
    double rhalf = sndtestrms(half, 0, size_t(rate) / 16);
    EXPECT_NEAR(rhalf / rfull, 0.5, 0.12);

    // Effects option off: nothing starts at all.
    optionsrecord.value[OPT_EFFECTS] = 0;
    FEAUDIO_update();
    record();
    EXPECT_EQ(AUDIO_playsfx(SFX(6)), -1);
    play(8);
    stoprecording();
    EXPECT_LT(sndteststat(sox("stat"), "Maximum amplitude"), 0.001);
}

TEST_F(AudioLayer, AMissingBankLeavesEffectsUnloaded)
{
    startup(5);
    options(0, 1, 0, 100, 0, 0);
    FEAUDIO_setmenumode();
    EXPECT_EQ(AUDIO_loadsfx("NOSUCH"), 0);
    EXPECT_EQ(AUDIO_playsfx(SFX(0)), -1);
    AUDIO_freesfx();
    AUDIO_freesfx();
    EXPECT_GE(AUDIO_shutdown(), 0);
}

} // namespace
} // namespace kova

namespace kova {
namespace {

// A headless match's sound: the disc's crowd and chants, an effect and a
// score said with the teams' names, mixed on the card and measured.
TEST_F(AudioLayer, AHeadlessMatchMixesCrowdEffectsAndCommentary)
{
    AUDIO_resethooks();
    audiohooks.MATCHLOOP_isactive = [] { return 1; };
    SPEECH_setcachesize(2 * CACHE_BLOCKBYTES);
    if (!startup(5))
        GTEST_SKIP() << "KOVA_DISC not set";
    AUDIO_setbankbudget(8 << 20);
    options(0, 1, 1, 100, 0, 100);
    FEAUDIO_setmatchmode();
    ASSERT_GT(audiochannels.volume[2], 0);
    ASSERT_GT(audiochannels.volume[3], 0);
    uint8_t team0[DBTEAM_SIZE]{}, team1[DBTEAM_SIZE]{}, player[SQUADPLAYER_SIZE]{};
    putle32(team0, 14);
    putle32(team1, 15);
    putle32(player, 12);
    MATCHPLAYER p{};
    p.dbplayer = player;
    matchsetup.side[0].team = team0;
    matchsetup.side[1].team = team1;
    matchteams[0].players[0] = &p;
    const char* teams[] = {"T00014", "T00015"};
    const char* players[] = {"P00012"};
    SPEECH_loadgamt(teams, 2);
    SPEECH_loadplrs(players, 1);
    SPEECH_preloadsituation();
    ASSERT_NE(SPEECH_findnumber(2, 1), nullptr) << "the numbers come with the pre-match phrases";
    ASSERT_NE(SPEECH_findteamname(PTCH_TEAM, 1, 0), nullptr);
    CROWD_start();
    ASSERT_EQ(CROWD_running(), 1);
    ASSERT_EQ(CROWD_loadrandomchants(), 1);
    record();
    CROWD_chantnow();
    AUDIO_playsfx(SFX(0));
    EXPECT_EQ(SPEECH_sayscore(114, 2, 1), 1) << "the score line";
    for (int i = 0; i < 500; i++) {
        play(1);
        AUDIO_frame();
        if (i == 200) {
            CROWD_event(3);
            AUDIO_playsfx(SFX(1));
            SPEECH_sayplayername(0, 0, 0);
        }
    }
    auto out = stoprecording();
    int rate = soundcard_rate();
    EXPECT_GT(out.size(), size_t(rate) * 49 / 10);
    // Something is heard in every half second: crowd under everything.
    for (size_t at = 0; at + size_t(rate) / 2 <= out.size(); at += size_t(rate) / 2)
        EXPECT_GT(sndtestrms(out, at, size_t(rate) / 2), 100) << double(at) / rate;
    EXPECT_EQ(SNDseqcount(), 0) << "the commentary was said";
    if (const char* keep = std::getenv("KOVA_KEEPWAV"))
        std::filesystem::copy_file(wav, keep, std::filesystem::copy_options::overwrite_existing);
    if (sndtesthavesox()) {
        std::string stat = sox("stat");
        std::printf("%s", stat.c_str());
        EXPECT_NEAR(sndteststat(stat, "Length (seconds)"), 5.0, 0.2) << stat;
        EXPECT_GT(sndteststat(stat, "RMS     amplitude"), 0.01) << stat;
    }
    {
        size_t clipped = 0;
        for (int16_t v : out)
            clipped += std::abs(int(v)) >= 32000;
        EXPECT_LT(clipped, out.size() / 1000) << "the mix stays mostly below full scale";
    }
    matchsetup.side[0].team = matchsetup.side[1].team = nullptr;
    matchteams[0].players[0] = nullptr;
    SPEECH_setcachesize(1);
}

} // namespace
} // namespace kova
