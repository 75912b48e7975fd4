/*
 * Loads one bank of sound effects from a header file and a sample file and plays its patches on
 * volume channel 0. Loading first frees the bank before it, and a failure at any step frees what
 * was already read, so the module holds either a whole bank or none. Both play calls go through
 * one helper that checks the audio, the bank and the channel volume.
 */
#include "audio/sfx.h"

#include <cstdio>
#include <cstring>

#include "alib/cmn/sndbank.h"
#include "audio/audio.h"
#include "lib/sys/memman.h"
#include "services/paths.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct SFXSTATE {
    int32_t sfxloaded;
    void* sfxsamples; // .BKD
    void* sfxheader; // .BKH
    int32_t sfxbank = -1;
    int32_t sfxhandle = -1;
    char sfxpath[256];
};
SFXSTATE st;

int32_t sfxplay(int32_t effect, int32_t volume)
{
    // A refused effect leaves sfxhandle alone, so AUDIO_lastsfx still gives the last one tried.
    if (!audiochannels.audioon || !st.sfxloaded || audiochannels.volume[0] <= 0)
        return -1;
    st.sfxhandle = SNDplaybankpatch(st.sfxbank, effect, volume);
    return st.sfxhandle;
}

} // namespace

// Only the fields are cleared; AUDIO_freesfx is what removes the bank and purges its memory.
void AUDIO_resetsfx() { st = {}; }

char* AUDIO_setextension(char* path, const char* extension)
{
    char* dot = std::strrchr(path, '.');
    // A dot before a later separator belongs to a directory and stays: "A.B/GAME" becomes
    // "A.B/GAME.BKD".
    if (dot && !std::strchr(dot, '\\') && !std::strchr(dot, '/'))
        *dot = 0;
    std::strcat(path, extension);
    return path;
}

int32_t AUDIO_loadsfx(const char* name)
{
    AUDIO_freesfx();
    // The 5 bytes held back leave room for a four-character extension.
    std::snprintf(st.sfxpath, sizeof st.sfxpath - 5, "AUDIO/SFXS/%s", name);
    st.sfxsamples = PATHS_loadfilea(AUDIO_setextension(st.sfxpath, ".BKD"), 0, 0);
    st.sfxheader = PATHS_loadfilea(AUDIO_setextension(st.sfxpath, ".BKH"), 0, 0);
    // Both halves or nothing: a bank without its samples cannot play.
    if (!st.sfxsamples || !st.sfxheader) {
        AUDIO_freesfx();
        return 0;
    }
    if (SNDbankadd(&st.sfxbank, st.sfxheader, memsizeadr(st.sfxheader), st.sfxsamples, memsizeadr(st.sfxsamples)) < 0) {
        AUDIO_freesfx();
        return 0;
    }
    st.sfxloaded = 1;
    return 1;
}

int32_t AUDIO_playsfx(SFX effect) { return sfxplay(effect, audiochannels.volume[0]); }

int32_t AUDIO_playsfxvolume(SFX effect, int32_t percent)
{
    // The product is taken in 64 bits so a large percentage cannot overflow; 150% of 100 gives
    // 150, played at 127.
    int32_t v = int32_t(int64_t(percent) * audiochannels.volume[0] / 100);
    return sfxplay(effect, v < 0 ? 0 : v > 127 ? 127 : v);
}

void AUDIO_freesfx()
{
    // The bank is removed before the blocks it was added from are purged.
    if (st.sfxloaded)
        SNDbankremove(st.sfxbank);
    st.sfxloaded = 0;
    st.sfxbank = -1;
    if (st.sfxsamples)
        purgememadr(st.sfxsamples);
    if (st.sfxheader)
        purgememadr(st.sfxheader);
    st.sfxsamples = st.sfxheader = nullptr;
}

int32_t AUDIO_lastsfx() { return st.sfxhandle; }

} // namespace kova
