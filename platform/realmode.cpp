/*
 * Keeps host routines in a map keyed by linear address and looks them up for far calls. A
 * simulated interrupt reads its four-byte vector from the table in low memory and then takes the
 * same far-call path, so a changed vector counts from the next interrupt on. The mutex guards the
 * map, not the vector table.
 */
#include "platform/realmode.h"

#include <map>
#include <mutex>

#include "platform/linmem.h"

namespace kova {

namespace {

std::mutex reallock;
// Never destroyed: a network session still open at exit is closed from the
// exit chain, after the statics, and unregisters its routines here.
std::map<uint32_t, REALPROC>& routines()
{
    static auto* r = new std::map<uint32_t, REALPROC>;
    return *r;
}

// Different pairs can name one address: 1234h:0010h and 1235h:0000h both give 12350h.
uint32_t linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

} // namespace

void realmode_register(uint16_t segment, uint16_t offset, REALPROC routine)
{
    std::lock_guard<std::mutex> lk(reallock);
    routines()[linear(segment, offset)] = routine;
}

void realmode_unregister(uint16_t segment, uint16_t offset)
{
    std::lock_guard<std::mutex> lk(reallock);
    routines().erase(linear(segment, offset));
}

bool realmode_farcall(uint16_t segment, uint16_t offset, RMREGS& regs)
{
    REALPROC r = nullptr;
    {
        std::lock_guard<std::mutex> lk(reallock);
        auto it = routines().find(linear(segment, offset));
        if (it != routines().end())
            r = it->second;
    }
    if (!r)
        return false;
    // Called with the mutex released, so a routine may itself register, unregister or far-call;
    // one thread cannot lock a std::mutex twice.
    r(regs);
    return true;
}

void realmode_getvect(int vector, uint16_t* segment, uint16_t* offset)
{
    // Offset word first, then segment: vector 21h sits at 84h.
    const uint8_t* v = static_cast<const uint8_t*>(lin2ptr(uint32_t(vector & 255) * 4));
    *offset = uint16_t(v[0] | v[1] << 8);
    *segment = uint16_t(v[2] | v[3] << 8);
}

void realmode_setvect(int vector, uint16_t segment, uint16_t offset)
{
    uint8_t* v = static_cast<uint8_t*>(lin2ptr(uint32_t(vector & 255) * 4));
    v[0] = uint8_t(offset);
    v[1] = uint8_t(offset >> 8);
    v[2] = uint8_t(segment);
    v[3] = uint8_t(segment >> 8);
}

bool realmode_int(int vector, RMREGS& regs)
{
    uint16_t segment, offset;
    realmode_getvect(vector, &segment, &offset);
    return realmode_farcall(segment, offset, regs);
}

void realmode_reset()
{
    std::lock_guard<std::mutex> lk(reallock);
    routines().clear();
}

} // namespace kova
