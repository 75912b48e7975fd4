/*
 * Starts the sound library, keeps an on/off switch and a volume for five channels, and drives the
 * crowd, speech and music parts through the audiohooks table. The AUDIO functions act at once on
 * audiochannels and pass new volumes to the parts; without a successful AUDIO_init they leave the
 * channels alone. The FEAUDIO mode functions set mute flags in fechannel, and FEAUDIO_update then
 * compares those flags and the sound options with the state it last applied and switches the
 * channels that differ. A mute flag set by itself therefore has no effect until the next
 * FEAUDIO_update.
 */
#include "audio/audio.h"

#include "alib/cmn/sndapi.h"
#include "alib/cmn/sndcard.h"
#include "audio/cache.h"
#include "audio/crowd.h"
#include "audio/music.h"
#include "audio/patch.h"
#include "audio/sfx.h"
#include "audio/speech.h"
#include "engine/match.h"
#include "lib/sys/timer.h"
#include "services/matchsetup.h"
#include "services/options.h"
#include "services/paths.h"
#include "services/svchooks.h"
#include "lib/sys/hooktable.h"

namespace kova {

AUDIOCHANNELS audiochannels;
// What FEAUDIO_update last applied to each channel, plus the mute flags that it reads.
std::array<FECHANNEL, AUDIO_CHANNELS> fechannel;

namespace {

// Percent per channel, applied in AUDIO_setvolume. Chants at 36 turn a request of 100 into 36 *
// 127 / 100 = 45.
constexpr std::array<int32_t, AUDIO_CHANNELS> audiodefaultscale = {100, 36, 100, 100, 100};
// The game type in which FEAUDIO_setmatchmode also mutes chants, crowd and commentary.
constexpr int32_t AUDIO_PRACTICE = 4;

// Set when FEAUDIO_musicon found the music option on, so that FEAUDIO_musicoff undoes just what
// was switched on.
uint8_t feaudiomusicwason;

int32_t audiozero() { return 0; }

// The volume callback of each channel; effects have none.
void audiocallback(int32_t channel, int32_t volume)
{
    switch (channel) {
    case 1: audiohooks.CROWD_setchantvolume(volume); break;
    case 2: audiohooks.CROWD_setvolume(volume); break;
    case 3: audiohooks.SPEECH_setvolume(volume); break;
    case 4: audiohooks.AUDIO_setmusicvolume(volume); break;
    default: break;
    }
}

// Guards the channel calls: it is false for every channel while the sound is off, and it keeps the
// index within the arrays.
bool audiochannelok(int32_t channel) { return audiochannels.audioon && channel >= 0 && channel < AUDIO_CHANNELS; }

// Holds the engine's crowd level to the 0-100 that the hook promises: -5 gives 0, 130 gives 100.
int32_t audioexcitement() { return matchstate.crowdlevel < 0 ? 0 : matchstate.crowdlevel > 100 ? 100 : matchstate.crowdlevel; }
int32_t audioplaystate() { return matchstate.phase; }
void audiographics(int32_t) {}

// Serves as both the starting value of audiohooks and the value AUDIO_resethooks puts back. A slot
// added to the struct but not here would be null, and callers do not test for that.
constexpr AUDIOHOOKS audiodefaulthooks{
    .AUDIO_initpatches = AUDIO_initpatches,
    .AUDIO_freepatches = AUDIO_freepatches,
    .AUDIO_initplaylist = AUDIO_initplaylist,
    .AUDIO_freeplaylist = AUDIO_freeplaylist,
    .AUDIO_shuffleplaylist = AUDIO_shuffleplaylist,
    .AUDIO_startmusic = AUDIO_startmusic,
    .AUDIO_musicopen = AUDIO_musicopen,
    .AUDIO_setmusicvolume = AUDIO_setmusicvolume,
    .CROWD_initchants = CROWD_initchants,
    .CROWD_freechants = CROWD_freechants,
    .CROWD_free = CROWD_free,
    .CROWD_load = CROWD_load,
    .CROWD_setchantvolume = CROWD_setchantvolume,
    .CROWD_setvolume = CROWD_setvolume,
    .CROWD_updatechants = CROWD_updatechants,
    .CROWD_rotatechants = CROWD_rotatechants,
    .CROWD_setlevel = CROWD_setlevel,
    .SPEECH_open = SPEECH_open,
    .SPEECH_close = SPEECH_close,
    .SPEECH_setvolume = SPEECH_setvolume,
    .SPEECH_trimbanks = SPEECH_trimbanks,
    .SPEECH_updatecache = SPEECH_updatecache,
    .SPEECH_initcache = SPEECH_initcache,
    .SPEECH_freecache = SPEECH_freecache,
    .MATCHLOOP_isactive = audiozero,
    .PAUSE_isopen = audiozero,
    .PAUSE_isstartmenu = audiozero,
    .MATCHSTATE_excitement = audioexcitement,
    .MATCHSTATE_playstate = audioplaystate,
    .INTRO_getcontext = audiozero,
    .INPUT_anyinput = audiozero,
    .SHELL_setgraphicsmode = audiographics,
};

} // namespace

AUDIOHOOKS audiohooks = audiodefaulthooks;
KOVA_HOOKTABLE(AUDIOHOOKS, audiohooks, AUDIO_initpatches, AUDIO_freepatches, AUDIO_initplaylist, AUDIO_freeplaylist,
    AUDIO_shuffleplaylist, AUDIO_startmusic, AUDIO_musicopen, AUDIO_setmusicvolume, CROWD_initchants, CROWD_freechants,
    CROWD_free, CROWD_load, CROWD_setchantvolume, CROWD_setvolume, CROWD_updatechants, CROWD_rotatechants,
    CROWD_setlevel, SPEECH_open, SPEECH_close, SPEECH_setvolume, SPEECH_trimbanks, SPEECH_updatecache,
    SPEECH_initcache, SPEECH_freecache, MATCHLOOP_isactive, PAUSE_isopen, PAUSE_isstartmenu, MATCHSTATE_excitement,
    MATCHSTATE_playstate, INTRO_getcontext, INPUT_anyinput, SHELL_setgraphicsmode)

void AUDIO_resethooks() { audiohooks = audiodefaulthooks; }

void AUDIO_installhooks()
{
    servicehooks.AUDIO_servicestream = AUDIO_servicestream;
    servicehooks.SNDdetectcard = SNDdetectcard;
}

// Calls the parts directly, so hooks replaced by a test are not run. Neither the hook table nor
// the sound library is restored here; AUDIO_resethooks and AUDIO_shutdown do that.
void AUDIO_reset()
{
    // The parts first, while the audio-on flag still lets them free.
    AUDIO_dropmusic();
    CROWD_freechants();
    CROWD_free();
    SPEECH_close();
    AUDIO_freeplaylist();
    AUDIO_freepatches();
    SPEECH_freecache();
    audiochannels = AUDIOCHANNELS{};
    fechannel = {};
    feaudiomusicwason = 0;
}

// Returns 1 when the sound is on, also if it was on already, and 0 without a card or when the
// library does not start. In those cases audioon stays 0 and later channel calls return 0.
int32_t AUDIO_init()
{
    if (audiochannels.audioon)
        return 1;
    audiochannels.cardid = PATHS_installbyte(1);
    if (audiochannels.cardid <= 0)
        return 0;
    if (SNDinit(0xFFFFFFFFu, audiochannels.cardid) < 0)
        return 0;
    // Must come before the loop that enables the channels, as AUDIO_enablechannel refuses while
    // this is 0.
    audiochannels.audioon = 1;
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++) {
        audiochannels.enabled[size_t(c)] = 1;
        audiochannels.volume[size_t(c)] = 0;
        audiochannels.saved[size_t(c)] = 0;
        audiochannels.scale[size_t(c)] = audiodefaultscale[size_t(c)];
    }
    // The saved volumes are 0 here, so channels 1 to 4 are told volume 0 before their parts are
    // set up.
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++)
        AUDIO_enablechannel(c);
    audiohooks.AUDIO_initpatches();
    audiohooks.AUDIO_initplaylist();
    audiohooks.CROWD_initchants();
    audiohooks.SPEECH_open();
    return 1;
}

int32_t AUDIO_cardid() { return audiochannels.cardid; }

// Takes a volume on the option scale, where 100 is full, and returns the scaled 0-127 value that
// was stored, or 0 for a refused channel.
int32_t AUDIO_setvolume(int32_t channel, int32_t v)
{
    if (!audiochannelok(channel))
        return 0;
    size_t c = size_t(channel);
    v = v < 0 ? 0 : v > 127 ? 127 : v;
    // Each division truncates, so the order matters: 50 on the chant channel gives 50 * 36 / 100 =
    // 18, then 18 * 127 / 100 = 22.
    int32_t out = v * audiochannels.scale[c] / 100 * 127 / 100;
    // Above 100 percent the sum passes the channel's 0-127 range.
    if (out > 127)
        out = 127;
    if (audiochannels.enabled[c]) {
        audiochannels.volume[c] = out;
        audiocallback(channel, out);
    } else {
        // A disabled channel stays silent; the new volume waits here until AUDIO_enablechannel
        // brings it in.
        audiochannels.saved[c] = out;
    }
    return out;
}

int32_t AUDIO_enablechannel(int32_t channel)
{
    if (!audiochannelok(channel))
        return 0;
    size_t c = size_t(channel);
    audiochannels.enabled[c] = 1;
    // The saved volume replaces the current one, so a caller that wants a certain level sets it
    // afterwards, as FEAUDIO_musicon does.
    audiochannels.volume[c] = audiochannels.saved[c];
    audiocallback(channel, audiochannels.volume[c]);
    return 1;
}

int32_t AUDIO_disablechannel(int32_t channel)
{
    if (!audiochannelok(channel))
        return 0;
    size_t c = size_t(channel);
    audiochannels.enabled[c] = 0;
    // A second disable finds volume 0 and must not save it. With volume 80, the first call saves
    // 80 and the second leaves it there for the next enable.
    if (audiochannels.volume[c] > 0)
        audiochannels.saved[c] = audiochannels.volume[c];
    audiochannels.volume[c] = 0;
    audiocallback(channel, 0);
    return 1;
}

int32_t AUDIO_enableall()
{
    if (!audiochannels.audioon)
        return 0;
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++)
        AUDIO_enablechannel(c);
    return 1;
}

int32_t AUDIO_togglemute()
{
    if (!audiochannels.audioon)
        return 0;
    audiochannels.mutetoggle ^= 1;
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++) {
        if (audiochannels.mutetoggle)
            AUDIO_enablechannel(c);
        else
            AUDIO_disablechannel(c);
    }
    // The flag reads 1 after the channels were enabled and 0 after they were disabled.
    return audiochannels.mutetoggle;
}

int32_t AUDIO_frame()
{
    if (!audiochannels.audioon)
        return 0;
    uint32_t now = ticks.load();
    int32_t excitement = audiohooks.MATCHSTATE_excitement();
    // A stamp of 0 means the interval has not begun, so the first frame starts it and does not
    // trigger an update.
    if (audiochannels.chantstamp == 0)
        audiochannels.chantstamp = now;
    // Unsigned subtraction keeps the interval right when the tick counter wraps: now 5 against a
    // stamp of 0xFFFFFFFB is 10 ticks.
    if (now - audiochannels.chantstamp > 100) {
        audiohooks.CROWD_updatechants(excitement);
        audiochannels.chantstamp = now;
    }
    if (audiochannels.trimstamp == 0)
        audiochannels.trimstamp = now;
    if (now - audiochannels.trimstamp > 6000) {
        audiohooks.SPEECH_trimbanks();
        audiochannels.trimstamp = now;
    }
    audiohooks.CROWD_setlevel(excitement);
    return 1;
}

int32_t AUDIO_refreshmatch()
{
    if (!audiochannels.audioon)
        return 0;
    audiohooks.SPEECH_updatecache();
    audiohooks.CROWD_rotatechants();
    return 1;
}

// Frees the parts through the hooks and closes the library last, once the sounds that use it are
// gone. The result is the library's own.
int32_t AUDIO_shutdown()
{
    AUDIO_freesfx();
    audiohooks.CROWD_freechants();
    audiohooks.CROWD_free();
    audiohooks.SPEECH_close();
    audiohooks.AUDIO_freeplaylist();
    audiohooks.AUDIO_freepatches();
    audiohooks.SPEECH_freecache();
    return SNDrestore();
}

void FEAUDIO_init()
{
    // Every wait loop and file load of the services keeps the music fed.
    servicehooks.AUDIO_servicestream = AUDIO_servicestream;
    AUDIO_init();
    audiohooks.SPEECH_initcache();
    AUDIO_setvolume(0, 100);
    audiohooks.CROWD_load("CRWD");
    AUDIO_loadsfx("GAME");
    // Leaves every channel off, matching the cleared fechannel entries below, so the first
    // FEAUDIO_update sees a change for each option that is on.
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++)
        AUDIO_disablechannel(c);
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++) {
        fechannel[size_t(c)] = FECHANNEL{};
        // The channels are disabled, so this clears the saved volumes. Effects would otherwise
        // keep the 127 that the request of 100 above gave them.
        AUDIO_setvolume(c, 0);
    }
}

void FEAUDIO_update()
{
    for (int32_t c = 0; c < AUDIO_CHANNELS; c++) {
        FECHANNEL& fe = fechannel[size_t(c)];
        int32_t on, volume;
        if (c <= 2) {
            on = OPTIONS_get(1);
            volume = OPTIONS_get(17);
            // Outside a match, effects, chants and crowd play 16 louder, up to 100: 50 becomes 66
            // and 90 becomes 100. A volume of 0 stays 0, so sound turned fully down remains
            // silent.
            if (!audiohooks.MATCHLOOP_isactive() && volume != 0)
                volume = volume + 16 > 100 ? 100 : volume + 16;
        } else if (c == 3) {
            on = OPTIONS_get(2);
            volume = OPTIONS_get(19);
        } else {
            on = OPTIONS_get(0);
            volume = OPTIONS_get(18);
        }
        uint8_t state = fe.on;
        // Mute wins over the option. The stored state becomes off, so once unmuted the channel
        // counts as newly switched on and is enabled again.
        if (fe.muted) {
            if (fe.on) {
                AUDIO_disablechannel(c);
                if (c == 4)
                    AUDIO_setvolume(4, 0);
            }
            state = 0;
        } else if (fe.on && !on) {
            AUDIO_disablechannel(c);
            if (c == 4)
                AUDIO_setvolume(4, 0);
            state = 0;
        } else if (!fe.on && on) {
            AUDIO_enablechannel(c);
            if (c == 4) {
                FEAUDIO_startmusic();
                // Switching the music off cleared its saved volume, and the option volume may be
                // the same as last time, in which case the check below would leave the music at 0.
                AUDIO_setvolume(4, volume);
            }
            state = 1;
        }
        // Compares option volumes, not the scaled ones, so an unchanged option causes no call. For
        // a disabled channel the new volume goes to the saved one.
        if (volume != fe.volume)
            AUDIO_setvolume(c, volume);
        fe.volume = volume;
        fe.on = state;
    }
}

void FEAUDIO_mute(int32_t channel)
{
    if (channel >= 0 && channel < AUDIO_CHANNELS)
        fechannel[size_t(channel)].muted = 1;
}

void FEAUDIO_unmute(int32_t channel)
{
    if (channel >= 0 && channel < AUDIO_CHANNELS)
        fechannel[size_t(channel)].muted = 0;
}

// In play, everything but the music is heard. In a menu, effects and commentary stay and chants
// are muted; the start menu keeps the crowd, while other menus swap it for music.
void FEAUDIO_setmatchmode()
{
    if (audiohooks.PAUSE_isopen()) {
        FEAUDIO_unmute(0);
        FEAUDIO_unmute(3);
        FEAUDIO_mute(1);
        if (audiohooks.PAUSE_isstartmenu()) {
            FEAUDIO_mute(4);
            FEAUDIO_unmute(2);
        } else {
            FEAUDIO_unmute(4);
            FEAUDIO_mute(2);
        }
    } else {
        for (int32_t c = 0; c < 4; c++)
            FEAUDIO_unmute(c);
        FEAUDIO_mute(4);
    }
    // Comes after the choices above because it overrides their unmutes. Nothing is heard in
    // between, since the flags take effect in the one update at the end.
    if (matchsetup.gametype == AUDIO_PRACTICE) {
        FEAUDIO_mute(1);
        FEAUDIO_mute(2);
        FEAUDIO_mute(3);
    }
    FEAUDIO_update();
}

void FEAUDIO_setmenumode()
{
    FEAUDIO_unmute(0);
    FEAUDIO_unmute(3);
    FEAUDIO_unmute(4);
    FEAUDIO_mute(1);
    FEAUDIO_mute(2);
    FEAUDIO_update();
}

void FEAUDIO_endmatch()
{
    // Crowd and speech stop before the speech queues are freed. These calls go straight to the
    // parts, not through audiohooks.
    CROWD_stop();
    CROWD_stopchants();
    SPEECH_stop();
    SPEECH_freequeue2();
    SPEECH_freequeue0();
    SPEECH_freequeues14();
}

void FEAUDIO_mutemusic()
{
    // The flag stays set until a mode function unmutes the music again.
    FEAUDIO_mute(4);
    FEAUDIO_update();
}

void FEAUDIO_musicon()
{
    if (OPTIONS_get(0) == 1) {
        feaudiomusicwason = 1;
        AUDIO_enablechannel(4);
        AUDIO_setvolume(4, OPTIONS_get(18));
    } else {
        feaudiomusicwason = 0;
    }
}

void FEAUDIO_musicoff()
{
    if (!feaudiomusicwason)
        return;
    // Setting 0 while the channel is still enabled leaves the saved volume alone, and the disable
    // that follows does not save a 0. FEAUDIO_update does it the other way round and so clears the
    // saved volume.
    AUDIO_setvolume(4, 0);
    AUDIO_disablechannel(4);
}

void FEAUDIO_startmusic()
{
    if (OPTIONS_get(0) == 0)
        return;
    audiohooks.AUDIO_shuffleplaylist();
    // Up to five tries, ending as soon as the music stream is reported open.
    for (int i = 0; i < 5 && (!audiochannels.audioon || !audiohooks.AUDIO_musicopen()); i++)
        audiohooks.AUDIO_startmusic();
}

void FEAUDIO_channelon(int32_t channel)
{
    // Leaves fechannel as it was, so FEAUDIO_update goes on judging by the state it applied
    // itself.
    if (channel >= 0 && channel < AUDIO_CHANNELS)
        AUDIO_enablechannel(channel);
}

void FEAUDIO_channeloff(int32_t channel)
{
    if (channel >= 0 && channel < AUDIO_CHANNELS)
        AUDIO_disablechannel(channel);
}

} // namespace kova
