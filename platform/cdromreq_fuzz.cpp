// libFuzzer target for the CD-ROM driver stand-in's request handlers: any
// registers and any request header, control block or path in conventional
// memory must be answered or refused without touching host memory outside
// the machine. Built only with -DKOVA_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/cdrom.h"
#include "platform/linmem.h"

namespace kova {

namespace {

std::string disc()
{
    namespace fs = std::filesystem;
    static std::string root;
    if (root.empty()) {
        root = (fs::temp_directory_path() / ("kova_cdfuzz_" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/video");
        std::ofstream(root + "/README.TXT") << "a disc";
        std::ofstream(root + "/video/LOGO.TGV") << std::string(5000, 'x');
        std::atexit([] { std::filesystem::remove_all(root); });
    }
    return root;
}

uint16_t word(const uint8_t*& p, const uint8_t* end)
{
    uint16_t v = 0;
    for (int i = 0; i < 2; i++)
        v = uint16_t(v << 8 | (p < end ? *p++ : 0));
    return v;
}

} // namespace

} // namespace kova

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kova;
    static bool ready = false;
    if (!ready) {
        platform_setmemory(size_t(4) << 20, size_t(600) << 10);
        cdrom_reset();
        cdrom_setdisc(3, disc().c_str());
        ready = true;
    }
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // Registers first, then the bytes the call finds at ES:BX (and DS:DX).
    RMREGS r{};
    uint16_t function = word(p, end);
    r.eax = (function & 0x0100) ? 0x1500u | (function & 0x1F) : function;
    r.ecx = word(p, end) & 0x1F;
    r.es = r.ds = uint16_t(0x1000 + (word(p, end) & 0x0FFF));
    r.ebx = r.edx = word(p, end) & 0x00FF;
    r.esi = 0x9000 + (word(p, end) & 0x0FFF);
    r.edi = word(p, end);
    uint8_t* at = static_cast<uint8_t*>(realptr(r.es, uint16_t(r.ebx)));
    size_t n = size_t(end - p);
    if (n > 4096)
        n = 4096;
    std::memcpy(at, p, n);
    if (function & 0x8000)
        cdrom_int21(r);
    else
        cdrom_int2f(r);
    return 0;
}
