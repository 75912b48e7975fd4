/*
 * Loads one sound effect bank at a time, a header file and a samples file, and plays effects from
 * it by number. Loading replaces the previous bank, and playing does nothing while no bank is
 * loaded or the effects volume is zero.
 */
#include "game/audio/sfx.h"

#include <cstdio>
#include <cstring>

#include "alib/cmn/sndbank.h"
#include "game/audio/audio.h"
#include "lib/sys/memman.h"
#include "services/paths.h"

namespace kova {

namespace {

int32_t sfxloaded;
void* sfxsamples; // .BKD
void* sfxheader; // .BKH
int32_t sfxbank = -1;
int32_t sfxhandle = -1;
char sfxpath[256];

// Returns -1 when nothing is attempted; sfxhandle then keeps the handle of the previous effect.
int32_t sfxplay(int32_t effect, int32_t volume)
{
    if (!audiochannels.audioon || !sfxloaded || audiochannels.volume[0] <= 0)
        return -1;
    sfxhandle = SNDplaybankpatch(sfxbank, effect, volume);
    return sfxhandle;
}

} // namespace

char* AUDIO_setextension(char* path, const char* extension)
{
    char* dot = std::strrchr(path, '.');
    // A dot followed by a slash belongs to a folder name and is left alone. The path is edited in
    // place and needs room for the extension.
    if (dot && !std::strchr(dot, '\\') && !std::strchr(dot, '/'))
        *dot = 0;
    std::strcat(path, extension);
    return path;
}

int32_t AUDIO_loadsfx(const char* name)
{
    AUDIO_freesfx();
    // At most 250 characters fit, so the four of the extension and the final zero stay within 256.
    std::snprintf(sfxpath, sizeof sfxpath - 5, "AUDIO/SFXS/%s", name);
    sfxsamples = PATHS_loadfilea(AUDIO_setextension(sfxpath, ".BKD"), 0, 0);
    sfxheader = PATHS_loadfilea(AUDIO_setextension(sfxpath, ".BKH"), 0, 0);
    // Both halves or nothing: a bank without its samples cannot play.
    if (!sfxsamples || !sfxheader) {
        AUDIO_freesfx();
        return 0;
    }
    if (SNDbankadd(&sfxbank, sfxheader, memsizeadr(sfxheader), sfxsamples, memsizeadr(sfxsamples)) < 0) {
        AUDIO_freesfx();
        return 0;
    }
    sfxloaded = 1;
    return 1;
}

int32_t AUDIO_playsfx(int32_t effect) { return sfxplay(effect, audiochannels.volume[0]); }

int32_t AUDIO_playsfxvolume(int32_t effect, int32_t percent)
{
    // At volume 100, 50 percent gives 50 and 150 percent is clamped to 127.
    int32_t v = int32_t(int64_t(percent) * audiochannels.volume[0] / 100);
    return sfxplay(effect, v < 0 ? 0 : v > 127 ? 127 : v);
}

void AUDIO_freesfx()
{
    // The bank is removed before its memory is purged. Half-loaded banks come here too, with
    // sfxloaded still 0.
    if (sfxloaded)
        SNDbankremove(sfxbank);
    sfxloaded = 0;
    sfxbank = -1;
    if (sfxsamples)
        purgememadr(sfxsamples);
    if (sfxheader)
        purgememadr(sfxheader);
    sfxsamples = sfxheader = nullptr;
}

int32_t AUDIO_lastsfx() { return sfxhandle; }

} // namespace kova
