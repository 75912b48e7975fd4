// libFuzzer target for DOS path resolution: any path given to the DOS calls
// on a drive holding links out of it and a FIFO must be answered or refused
// without reaching outside the drive (the directory beside it stays as it
// was) and without hanging. Built only with -DKOVA_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"

namespace kova {

namespace {

namespace fs = std::filesystem;

fs::path base;

void maketree()
{
    base = fs::temp_directory_path() / ("kova_dospathfuzz_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "c" / "FEDATA");
    fs::create_directories(base / "out");
    std::ofstream(base / "c" / "FEDATA" / "OPTIONS.DAT") << "opts";
    std::ofstream(base / "out" / "SECRET.TXT") << "secret";
    fs::create_directory_symlink(base / "out", base / "c" / "LINKDIR");
    fs::create_symlink(base / "out" / "SECRET.TXT", base / "c" / "LINK.TXT");
    fs::create_directory_symlink(".", base / "c" / "DOT");
    ::mkfifo((base / "c" / "PIPE").c_str(), 0666);
    std::atexit([] { fs::remove_all(base); });
}

bool outsideintact()
{
    size_t n = 0;
    for (auto& e : fs::directory_iterator(base / "out")) {
        (void)e;
        ++n;
    }
    std::ifstream f(base / "out" / "SECRET.TXT");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    return n == 1 && s == "secret";
}

} // namespace

} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        maketree();
        ready = true;
    }
    dos_reset();
    dos_mapdrive(2, (base / "c").c_str());
    // Up to two NUL-free paths: the first byte picks the calls.
    if (size < 1)
        return 0;
    uint8_t how = data[0];
    std::string a, b;
    size_t i = 1;
    for (; i < size && data[i] != '\n'; ++i)
        a += char(data[i] ? data[i] : '_');
    for (++i; i < size; ++i)
        b += char(data[i] ? data[i] : '_');
    int32_t h = dos_open(a.c_str(), how & 3);
    if (h >= 0) {
        char buffer[64];
        dos_read(h, buffer, sizeof buffer);
        dos_close(h);
    }
    if (how & 0x04) {
        h = dos_create(a.c_str(), 0);
        if (h >= 0) {
            dos_write(h, "x", 1);
            dos_discard(h); // the tree stays as it was
        }
    }
    DOSFIND f{};
    for (int32_t r = dos_findfirst(a.c_str(), DOSATTR_DIRECTORY, &f), k = 0; r == 0 && k < 64;
         r = dos_findnext(&f), ++k) { }
    dos_getattributes(a.c_str());
    std::string host;
    // Other drive letters lead to the host's own mapped drives (the disc):
    // only paths on C: must stay inside the tree made here.
    bool onc = !(a.size() >= 2 && a[1] == ':' && (a[0] & ~0x20) != 'C');
    if (onc && dos_hostpath(a.c_str(), &host) == 0 && host.rfind((base / "c").string(), 0) != 0)
        __builtin_trap(); // a host path outside the drive
    if ((how & 0x08) && dos_chdir(a.c_str()) == 0) {
        char cwd[64];
        dos_getcwd(0, cwd);
    }
    if (how & 0x10) {
        // A rename there and back again.
        if (dos_rename(a.c_str(), b.c_str()) == 0 && dos_rename(b.c_str(), a.c_str()) != 0)
            __builtin_trap();
    }
    if (how & 0x20) {
        if (dos_mkdir(a.c_str()) == 0)
            dos_rmdir(a.c_str());
    }
    if (!outsideintact())
        __builtin_trap();
    return 0;
}
