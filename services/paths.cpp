/*
 * Finds the game's files under two roots, the hard-disk copy and the disc, loads them, and saves
 * files with a checksum trailer. PATHS_init reads the install options and fills one static state
 * that the path builders depend on, so it has to run before them. A loader builds a path, then
 * hands it to the library's file code. A trailer that fails PATHS_checkcrc stops the program,
 * while PATHS_loadplayer refuses such a file and returns null.
 */
#include "services/paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lib/sys/cdrom.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/init.h"
#include "lib/sys/systask.h"
#include "lib/sys/unpack.h"
#include "platform/dosfile.h"
#include "services/lang.h"
#include "services/svchooks.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct PATHSSTATE {
    INSTALLOPTIONS pathsoptions;
    uint8_t pathsdiscdrive;
    // Neither root ends in a separator, since pathsjoin puts its own after it.
    char pathsdiscroot[256];
    char pathslocalroot[256];
    int32_t pathsondisc;
    int32_t pathsinstallsize = -1;
};
PATHSSTATE st;

// root + "\" + name in the 256-byte buffers the callers hand in; a path
// that does not fit would name another file, so it stops the program.
char* pathsjoin(char* buffer, const char* root, const char* name, const char* more = nullptr)
{
    int n = more ? std::snprintf(buffer, 256, "%s\\%s\\%s", root, name, more)
                 : std::snprintf(buffer, 256, "%s\\%s", root, name);
    // snprintf returns the length the whole path needs without its terminator, so 255 characters
    // fit and 256 are already cut short.
    if (n < 0 || n >= 256)
        abortmessage("PATHS - PATH TOO LONG %.60s", name);
    return buffer;
}

} // namespace

// The install size goes back to its default of -1, everything else to zero.
void PATHS_reset() { st = {}; }

const char* PATHS_discroot() { return st.pathsdiscroot; }
const char* PATHS_localroot() { return st.pathslocalroot; }

// Returns the length from before a trailing separator is cut: at the top of drive C the buffer
// ends as "C:" but the result is 3. The buffer must hold 256 bytes, and a failed directory query
// counts as the drive's top.
int32_t PATHS_getcwd(char* buffer)
{
    char path[64] = {};
    int drive = dos_getdrive();
    if (dos_getcwd(0, path) < 0)
        path[0] = 0;
    std::snprintf(buffer, 256, "%c:\\%s", 'A' + drive, path);
    int32_t length = int32_t(std::strlen(buffer));
    if (length > 1 && (buffer[length - 1] == '\\' || buffer[length - 1] == '/'))
        buffer[length - 1] = 0;
    return length;
}

// Must run with the game's directory current: "INSTALL.DAT" is looked up there, and that directory
// becomes the local root. Both branches set every option and root, so a second call keeps nothing
// of the first.
int PATHS_init()
{
    // dos_getdrive counts from 0 for A and the options from 1, so drive C is 3 here and goes back
    // to 2 for iscdromdrive.
    int drive = dos_getdrive() + 1;
    // The program runs from the disc when its current drive is the CD-ROM.
    st.pathsondisc = iscdromdrive(drive - 1) ? 1 : 0;
    uint8_t* file = static_cast<uint8_t*>(loadfileadrz("INSTALL.DAT", 0));
    // An empty file loads as nothing: the start-up check still finds it there.
    st.pathsinstallsize = file ? loadfilesize : (fileexists("INSTALL.DAT") ? 0 : -1);
    if (file) {
        // A short file leaves the missing bytes 0.
        uint8_t bytes[5] = {};
        std::memcpy(bytes, file, size_t(loadfilesize < 5 ? (loadfilesize > 0 ? loadfilesize : 0) : 5));
        purgememadr(file);
        st.pathsoptions = {int8_t(bytes[0]), int8_t(bytes[1]), int8_t(bytes[2]), int8_t(bytes[3]), int8_t(bytes[4])};
        st.pathsdiscdrive = uint8_t(st.pathsoptions.CDDrive);
        // Drive 4 gives 68, the letter D, and so the root "D:".
        std::snprintf(st.pathsdiscroot, sizeof st.pathsdiscroot, "%c:", char(st.pathsdiscdrive + 64));
        PATHS_getcwd(st.pathslocalroot);
    } else {
        // Without an install file the current directory serves as both roots, and PATHS_make gives
        // the same path whether or not its local probe succeeds.
        st.pathsdiscdrive = uint8_t(drive);
        PATHS_getcwd(st.pathsdiscroot);
        std::memcpy(st.pathslocalroot, st.pathsdiscroot, sizeof st.pathslocalroot);
        st.pathsoptions.SoundCard = int8_t(servicehooks.SNDdetectcard());
        st.pathsoptions.Language = 0;
        st.pathsoptions.GravisPad = 0;
        st.pathsoptions.InstalledParts = 15;
        st.pathsoptions.CDDrive = int8_t(drive);
    }
    return initcdrom(st.pathsdiscdrive, 0);
}

// The bytes are signed, so a stored 0xFF comes back as -1. An index outside 0-4 gives 0, which
// looks the same as a stored zero.
int32_t PATHS_installbyte(int32_t n)
{
    const int8_t bytes[5] = {st.pathsoptions.Language, st.pathsoptions.SoundCard, st.pathsoptions.GravisPad,
                             st.pathsoptions.InstalledParts, st.pathsoptions.CDDrive};
    return n >= 0 && n < 5 ? bytes[n] : 0;
}

int32_t PATHS_installsize() { return st.pathsinstallsize; }

int32_t PATHS_ondisc() { return st.pathsondisc; }

// The disc path is returned without a check that the file is there, so a name found nowhere still
// yields a path and the failure shows up only at the load.
char* PATHS_make(char* buffer, const char* name)
{
    systemtask(0);
    if (!st.pathsondisc) {
        pathsjoin(buffer, st.pathslocalroot, name);
        if (fileexists(buffer))
            return buffer;
    }
    return pathsjoin(buffer, st.pathsdiscroot, name);
}

char* PATHS_makelocal(char* buffer, const char* name)
{
    systemtask(0);
    return pathsjoin(buffer, st.pathslocalroot, name);
}

char* PATHS_makedisc(char* buffer, const char* subdirectory, const char* name)
{
    systemtask(0);
    return pathsjoin(buffer, st.pathsdiscroot, subdirectory, name);
}

int PATHS_existslocal(const char* name)
{
    char path[256];
    return fileexists(PATHS_makelocal(path, name));
}

// Probes one root only: off the disc it can return 0 for a file that PATHS_make would still lead
// to on the disc.
int PATHS_exists(const char* name)
{
    char path[256];
    systemtask(0);
    return fileexists(pathsjoin(path, st.pathsondisc ? st.pathsdiscroot : st.pathslocalroot, name));
}

// In a 20-byte file the mark is read at offset 12 and the value at 16, and the CRC covers bytes
// 0-11. Files of 8 bytes or fewer pass unread.
int PATHS_crcmatches(const void* address, uint32_t length)
{
    if (!address || length <= uint32_t(CRCHEADERSIZE))
        return 1;
    const uint8_t* p = static_cast<const uint8_t*>(address);
    const uint8_t* trailer = p + length - CRCHEADERSIZE;
    CRCHEADER header;
    std::memcpy(header.crcid, trailer, 4);
    header.value = getle32(trailer + 4);
    if (std::memcmp(header.crcid, "FCRC", 4) != 0)
        return 1;
    // The stored word has 32 bits and the CRC 16, so a bit set in the upper half makes the file
    // fail.
    return crc16(p, int32_t(length - CRCHEADERSIZE)) == header.value ? 1 : 0;
}

int PATHS_checkcrc(const void* address, uint32_t length, int32_t)
{
    if (!PATHS_crcmatches(address, length)) {
        // The text can be null, hence the fallback. Printing it through "%s" keeps a percent sign
        // in a translation from acting as a format.
        const char* text = LANG_text(391);
        abortmessage("%s", text ? text : "FILE CRC ERROR");
    }
    return 1;
}

MEMBLOCK* PATHS_loadcallback(MEMBLOCK* record, const char*, uint32_t, int)
{
    if (record)
        PATHS_checkcrc(getblockadr(record), uint32_t(getblocklen(record)), 0);
    return record;
}

void* PATHS_loadfile(const char* name, uint32_t flags)
{
    char path[256];
    servicehooks.AUDIO_servicestream();
    void* address = loadpackadr(PATHS_make(path, name), flags);
    servicehooks.AUDIO_servicestream();
    return address;
}

// Makes no trailer check itself: that relies on PATHS_loadcallback being installed as
// loadfilecallback.
void* PATHS_loadfilea(const char* name, uint32_t flags, int abortflag)
{
    char path[256];
    servicehooks.AUDIO_servicestream();
    void* address = loadfileadra(PATHS_make(path, name), flags, abortflag);
    servicehooks.AUDIO_servicestream();
    return address;
}

void* PATHS_loadlocal(const char* name, uint32_t flags, int abortflag)
{
    char path[256];
    servicehooks.AUDIO_servicestream();
    void* address = loadfileadra(PATHS_makelocal(path, name), flags, abortflag);
    servicehooks.AUDIO_servicestream();
    return address;
}

void* PATHS_loadplayer(const char* name, uint32_t flags, int* damaged, int disc, PATHSFITS fits)
{
    char path[256];
    if (damaged)
        *damaged = 0;
    servicehooks.AUDIO_servicestream();
    // The load callback would end the game on a bad trailer: this file is
    // checked here and refused instead.
    LOADFILECALLBACK callback = loadfilecallback;
    // Nothing may return before the callback is put back below, or later loads would go unchecked.
    loadfilecallback = nullptr;
    bool refused = false;
    // Loads and judges one path. refused outlives the call, so the code below can tell a damaged
    // file from a missing one; fits is asked only once the trailer has passed.
    const auto load = [&](const char* from) {
        void* loaded = loadfileadra(from, flags, 0);
        // An empty file loads as nothing, yet it is there: damaged, not missing.
        bool bad = loaded
            ? !PATHS_crcmatches(loaded, uint32_t(memsizeadr(loaded))) || (fits && !fits(loaded, memsizeadr(loaded)))
            : fileexists(from) != 0;
        if (bad) {
            std::fprintf(stderr, "PATHS_loadplayer - DAMAGED FILE %s\n", from);
            if (loaded)
                purgememadr(loaded);
            loaded = nullptr;
            refused = true;
            if (damaged)
                *damaged = 1;
        }
        return loaded;
    };
    void* address = load(disc ? PATHS_make(path, name) : PATHS_makelocal(path, name));
    // A refused hard-disk copy of a file the disc also holds gives way to
    // the disc's, as a missing one does.
    if (!address && refused && disc && !st.pathsondisc) {
        char discpath[256];
        // PATHS_make may already have picked the disc path, and then the refused file is not read
        // a second time.
        if (std::strcmp(path, pathsjoin(discpath, st.pathsdiscroot, name)) != 0)
            address = load(discpath);
    }
    loadfilecallback = callback;
    servicehooks.AUDIO_servicestream();
    return address;
}

void* PATHS_loadinto(const char* name, void* address, int32_t limit)
{
    char path[256];
    servicehooks.AUDIO_servicestream();
    void* loaded = loadfileinto(PATHS_make(path, name), address, limit, 0);
    // loadfilesize describes the latest load, so it is used before another can change it.
    if (loaded)
        PATHS_checkcrc(loaded, uint32_t(loadfilesize), 0);
    servicehooks.AUDIO_servicestream();
    return loaded;
}

// The name gets no root put before it, so a relative one follows the current directory.
int PATHS_savefile(const char* name, const void* data, int32_t length, int abortflag)
{
    servicehooks.AUDIO_servicestream();
    if (length < 0)
        return 0;
    // Data and trailer go out in one write, which takes a copy 8 bytes longer than the data.
    uint8_t* staging = static_cast<uint8_t*>(reservememadrz("CRCB", length + CRCHEADERSIZE, 0x20));
    if (!staging)
        return 0;
    std::memcpy(staging, data, size_t(length));
    CRCHEADER header = {{'F', 'C', 'R', 'C'}, crc16(staging, length)};
    std::memcpy(staging + length, header.crcid, 4);
    putle32(staging + length + 4, header.value);
    // The library's save writes a temporary file and renames it, so a
    // failed save leaves the old file whole.
    int result = savefileadra(name, staging, length + CRCHEADERSIZE, abortflag);
    purgememadr(staging);
    servicehooks.AUDIO_servicestream();
    return result;
}

char* PATHS_upcase(char* text)
{
    // The cast is needed for accented letters: toupper is undefined for negative values other than
    // EOF.
    for (char* c = text; *c; ++c)
        *c = char(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

// The buffer needs room for one more character. Empty text stays empty, since a lone slash would
// name the root directory.
char* PATHS_addslash(char* text)
{
    size_t n = std::strlen(text);
    if (n && text[n - 1] != '/' && text[n - 1] != '\\') {
        text[n] = '/';
        text[n + 1] = 0;
    }
    return text;
}

} // namespace kova
