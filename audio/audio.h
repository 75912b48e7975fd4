// The game's audio layer: the sound library started on the install options'
// card, the five game audio channels with their volumes, the per-frame match
// audio and the front end's channel states taken from the sound options.
#pragma once
#include <array>
#include <cstdint>

namespace kova {

constexpr int32_t AUDIO_CHANNELS = 5;

// Channels: 0 effects, 1 chants, 2 crowd, 3 commentary, 4 music.
struct AUDIOCHANNELS {
    int32_t audioon;
    int32_t cardid;
    std::array<int32_t, AUDIO_CHANNELS> enabled;
    std::array<int32_t, AUDIO_CHANNELS> volume; // current, 0-127
    std::array<int32_t, AUDIO_CHANNELS> saved; // restored on enable
    std::array<int32_t, AUDIO_CHANNELS> scale; // percent
    int32_t mutetoggle;
    uint32_t chantstamp;
    uint32_t trimstamp;
};

struct FECHANNEL {
    uint8_t on;
    int32_t volume; // 0-100 option volume
    int32_t muted;
};

// The calls into the crowd, speech, music and patch parts of the layer (by
// default the parts themselves; tests may listen in) and into the layers
// above (each a stated default until the program fills it).
struct AUDIOHOOKS {
    // Layer parts, called at start-up, per frame and at shutdown.
    void (*AUDIO_initpatches)();
    void (*AUDIO_freepatches)();
    void (*AUDIO_initplaylist)();
    void (*AUDIO_freeplaylist)();
    void (*AUDIO_shuffleplaylist)();
    int32_t (*AUDIO_startmusic)();
    int32_t (*AUDIO_musicopen)(); // 1 while the music stream is open
    void (*AUDIO_setmusicvolume)(int32_t volume);
    void (*CROWD_initchants)();
    void (*CROWD_freechants)();
    void (*CROWD_free)();
    int32_t (*CROWD_load)(const char* name);
    void (*CROWD_setchantvolume)(int32_t volume);
    void (*CROWD_setvolume)(int32_t volume);
    void (*CROWD_updatechants)(int32_t excitement);
    void (*CROWD_rotatechants)();
    void (*CROWD_setlevel)(int32_t excitement);
    void (*SPEECH_open)();
    void (*SPEECH_close)();
    void (*SPEECH_setvolume)(int32_t volume);
    void (*SPEECH_trimbanks)();
    void (*SPEECH_updatecache)();
    void (*SPEECH_initcache)();
    void (*SPEECH_freecache)();
    // Higher layers: match loop, in-match menu, the engine's match state.
    int32_t (*MATCHLOOP_isactive)(); // default 0
    int32_t (*PAUSE_isopen)(); // default 0
    int32_t (*PAUSE_isstartmenu)(); // default 0
    int32_t (*MATCHSTATE_excitement)(); // 0-100, default: the engine's crowd level
    int32_t (*MATCHSTATE_playstate)(); // default: the engine's play phase
    int32_t (*INTRO_getcontext)(); // match context 0-3, default 0
    int32_t (*INPUT_anyinput)(); // any key, mouse or joystick button, default 0
    void (*SHELL_setgraphicsmode)(int32_t bits); // default nothing
};

extern AUDIOCHANNELS audiochannels;
extern std::array<FECHANNEL, AUDIO_CHANNELS> fechannel;
extern AUDIOHOOKS audiohooks;

int32_t AUDIO_init();
int32_t AUDIO_cardid();
int32_t AUDIO_setvolume(int32_t channel, int32_t volume);
int32_t AUDIO_enablechannel(int32_t channel);
int32_t AUDIO_disablechannel(int32_t channel);
int32_t AUDIO_enableall();
int32_t AUDIO_togglemute();
int32_t AUDIO_frame();
int32_t AUDIO_refreshmatch();
int32_t AUDIO_shutdown();

void FEAUDIO_init();
void FEAUDIO_update();
void FEAUDIO_mute(int32_t channel);
void FEAUDIO_unmute(int32_t channel);
void FEAUDIO_setmatchmode();
void FEAUDIO_setmenumode();
// After a match: the crowd and speech stopped, the match's speech banks freed.
void FEAUDIO_endmatch();
void FEAUDIO_mutemusic();
void FEAUDIO_musicon();
void FEAUDIO_musicoff();
void FEAUDIO_startmusic();
void FEAUDIO_channelon(int32_t channel);
void FEAUDIO_channeloff(int32_t channel);

// Every hook slot back to its default; the layer's state cleared (tests).
void AUDIO_resethooks();
// Fill the services' hooks with the layer's music-stream servicing and the
// sound library's card detection (before the install options are read).
void AUDIO_installhooks();
void AUDIO_reset();

} // namespace kova
