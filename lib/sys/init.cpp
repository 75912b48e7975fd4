#include "lib/sys/init.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/gfx/colour.h"
#include "lib/gfx/debug.h"
#include "lib/gfx/display.h"
#include "lib/gfx/font/font.h"
#include "lib/gfx/project.h"
#include "lib/gfx/window.h"
#include "lib/sys/crc.h"
#include "lib/sys/file.h"
#include "lib/sys/key.h"
#include "lib/sys/memman.h"
#include "lib/sys/mouse.h"
#include "lib/sys/timer.h"
#include "platform/shutdown.h"

namespace kova {

const char* abortfile = nullptr;
int abortline = 0;
void (*qzkexit)() = dsiexit;
int debugextender = 1;
void* libsavetext = nullptr;

namespace {

// The module's state; the reset puts it back as a whole.
struct ABORTSTATE {
    const char* overridetext = nullptr;
    bool aborting = false;
    // Set while an abort puts the screen back: an abort from in there (a table
    // of a machine already gone) must not try again, or it never ends.
    bool restoring = false;
    std::string lasttext;
};
ABORTSTATE st;

// The program's exit functions: kept for the whole process, as they run at its end.
std::array<void (*)(), 32> exitlist{};
int exitcount = 0;
bool exitregistered = false;

int (*critfunction)() = nullptr;
FARPTR oldcrit{nullptr, 0};

void crithandler() { platform_al = uint8_t(critfunction ? critfunction() : 0); }

} // namespace

void dsiexit()
{
    platform_markexiting();
    // A fatal abort must not look like success to whoever started us.
    std::exit(st.aborting ? 1 : 0);
}

void vabortmessage(const char* format, va_list args)
{
    if (st.aborting && st.lasttext.size() > 0 && qzkexit == dsiexit) {
        // Aborting again while the exit list runs: stop here.
        std::fflush(stdout);
        std::_Exit(1);
    }
    st.aborting = true;
    if (st.overridetext)
        format = st.overridetext;
    if (!st.restoring) {
        st.restoring = true;
        restoregraphics();
        st.restoring = false;
    }
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    st.lasttext = text;
    std::fputs(text, stdout);
    if (abortfile)
        std::printf("FILE %s LINE %d\r", abortfile, abortline);
    std::fflush(stdout);
    qzkexit();
    // A hook that returns breaks the contract; end here all the same.
    std::exit(1);
}

void abortmessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vabortmessage(format, args);
}

void assertmessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vabortmessage(format, args);
}

void abortoverride(const char* text) { st.overridetext = text; }

const char* abortlasttext() { return st.lasttext.c_str(); }

// Called by a test's replacement exit hook to make the next abort a first one.
void abortreset() { st = {}; }

void initreset()
{
    abortreset();
    abortfile = nullptr;
    abortline = 0;
    qzkexit = dsiexit;
    debugextender = 1;
    libsavetext = nullptr;
    critfunction = nullptr;
    oldcrit = {nullptr, 0};
}

void restoregraphics()
{
    restorevideo();
    if (libsavetext) {
        restoretextscreen(libsavetext);
        libsavetext = nullptr;
    }
    restorerow();
    grmode = 0;
}

void runexitlist()
{
    while (exitcount > 0) {
        void (*f)() = exitlist[--exitcount];
        exitlist[exitcount] = nullptr;
        if (f)
            f();
    }
}

namespace {

void runexitlistat(int status, void*)
{
    // Ended from one of the machine's threads (an abort in an interrupt
    // handler, the display gone): the main program still runs, and what the
    // list takes down must not go under it; the machine stops here.
    if (!platform_onmainthread())
        platform_leavefromthread(status);
    platform_markexiting(); // a signal's way out must not start another exit
    runexitlist();
}

} // namespace

int addexit(void (*function)())
{
    if (exitcount >= int(exitlist.size()))
        return -1;
    if (!exitregistered) {
        on_exit(runexitlistat, nullptr);
        exitregistered = true;
    }
    exitlist[exitcount++] = function;
    return 0;
}

int nullfunction() { return 0; }

FARPTR getvect(int vector) { return platform_getvect(vector); }

void setvect(int vector, INTHANDLER offset, uint16_t selector) { platform_setvect(vector, {offset, selector}); }

void criterr(int (*function)())
{
    critfunction = function;
    if (oldcrit.selector == 0) {
        oldcrit = getvect(0x24);
        if (oldcrit.selector == 0)
            oldcrit.selector = 0xFFFF; // an empty vector still counts as saved
        setvect(0x24, crithandler, CODESELECTOR);
        addexit(restorecriterr);
    }
}

void restorecriterr()
{
    if (oldcrit.selector == 0)
        return;
    setvect(0x24, oldcrit.offset, oldcrit.selector == 0xFFFF ? 0 : oldcrit.selector);
    oldcrit = {nullptr, 0};
}

int checkextendera(int abortflag)
{
    static const char extender[] = "DOS4GW.EXE";
    char path[300] = "";
    // DOS searches the directories of PATH, separated by semicolons.
    if (const char* env = std::getenv("PATH")) {
        std::string dirs = env;
        size_t at = 0;
        while (at <= dirs.size() && !path[0]) {
            size_t end = dirs.find(';', at);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(at, end - at);
            at = end + 1;
            if (dir.empty() || dir.size() > 250)
                continue;
            if (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':')
                dir += '\\';
            std::string candidate = dir + extender;
            if (fileexists(candidate.c_str()))
                std::snprintf(path, sizeof path, "%s", candidate.c_str());
        }
    }
    if (!path[0])
        std::snprintf(path, sizeof path, "c:\\%s", extender);
    int32_t size = filesizez(path);
    if (size == 265396 || size == 265420 || size == 254556)
        return 1;
    if (abortflag)
        LIBFAIL("cmn\\init",
                "checkextender - INCORRECT EXTENDER VERSION INSTALLED\nCheck '%s'. Currently %d bytes in size.\nShould "
                "be %d "
                "bytes.\n",
                path, size, 265396);
    return 0;
}

int checkextender() { return checkextendera(1); }
int checkextenderz() { return checkextendera(0); }

namespace {

// The palette the default start-up loads: the sixteen text colours, a grey
// ramp and a 6 x 6 x 6 colour cube, 8 bits a channel.
std::array<uint8_t, 768> makedefaultpalette()
{
    static const uint8_t text[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                        {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                        {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            p[3 * i + c] = text[i][c];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            p[3 * (16 + i) + c] = uint8_t(i * 17);
    for (int i = 0; i < 216; i++) {
        p[3 * (32 + i) + 0] = uint8_t(i / 36 * 51);
        p[3 * (32 + i) + 1] = uint8_t(i / 6 % 6 * 51);
        p[3 * (32 + i) + 2] = uint8_t(i % 6 * 51);
    }
    for (int i = 248; i < 256; i++)
        for (int c = 0; c < 3; c++)
            p[3 * i + c] = uint8_t((i - 248) * 36);
    return p;
}

const std::array<uint8_t, 768> defaultpalettedata = makedefaultpalette();

} // namespace

const uint8_t* const defaultpalette = defaultpalettedata.data();

void qzkinit()
{
    if (debugextender)
        checkextendera(1);
    if (lowmemadr == nullptr)
        initmemman(200);
    inittimer(timerhz);
    if (grmode == 0) {
        libsavetext = savetextscreen();
        addexit(restoregraphics);
        initgraphics(screenwidth, screenheight, screenbpp);
    }
    inittextman();
    setpalette(0, 256, defaultpalette);
    setfont(standfont);
    textcolour(getcolour(0xFFFFFFFFu), getcolour(0xFF000000u));
    displaywindow();
    clearwindow(0);
    if (mouseflag == 0)
        initsysmouse();
    numlockclear();
    initkey();
    criterr(nullfunction);
    keysub(normkeyi);
    debugkeys();
    initloadfilecallback();
    setprojectp(30, 20, screenwidth, screenheight);
    projectorgp(0, 0);
    initfastproject();
}

} // namespace kova
