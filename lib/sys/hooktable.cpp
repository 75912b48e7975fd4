/*
 * Keeps a list of hook tables with a copy of each table's bytes from the moment it registered, and
 * reports which slots still hold those bytes. Tables register during static initialisation; later
 * HOOKS_report compares live bytes with the copies, adds the phase's text to what earlier phases
 * gave, and rewrites the whole report file.
 */
#include "lib/sys/hooktable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kova {

namespace {

// Filled at static initialisation: a function's own static, so that it
// exists before the first table registers, whatever the files' order.
std::vector<std::unique_ptr<HOOKTABLE>>& registry()
{
    static std::vector<std::unique_ptr<HOOKTABLE>> tables;
    return tables;
}

// The moments reported so far this run, and their text; the reset forgets them.
struct HOOKREPORT {
    std::vector<std::string> reportedphases;
    std::string reporttext;
};
HOOKREPORT report;

} // namespace

// Keeps the name and table pointers as given, so both must outlive the registry; the slots and the
// table's bytes are copied. The result only gives KOVA_HOOKTABLE a value to initialise its
// constant with, which makes the call run at start-up.
int HOOKS_register(const char* name, const void* table, size_t size, const HOOKSLOT* slots, size_t count)
{
    auto t = std::make_unique<HOOKTABLE>();
    t->name = name;
    t->table = table;
    t->size = size;
    t->slots.assign(slots, slots + count);
    const auto* bytes = static_cast<const unsigned char*>(table);
    t->defaults.assign(bytes, bytes + size);
    registry().push_back(std::move(t));
    return 1;
}

std::vector<const HOOKTABLE*> HOOKS_tables()
{
    std::vector<const HOOKTABLE*> list;
    for (const auto& t : registry())
        list.push_back(t.get());
    // Registration order across source files is not fixed, so sorting keeps the report the same
    // from build to build.
    std::sort(list.begin(), list.end(),
              [](const HOOKTABLE* a, const HOOKTABLE* b) { return std::strcmp(a->name, b->name) < 0; });
    return list;
}

std::vector<std::string> HOOKS_atdefault(const HOOKTABLE& table)
{
    std::vector<std::string> names;
    const auto* now = static_cast<const unsigned char*>(table.table);
    // Compares bytes slot by slot, so padding is ignored and a slot set back to its first value
    // counts as default.
    for (const HOOKSLOT& s : table.slots)
        if (std::memcmp(now + s.offset, table.defaults.data() + s.offset, s.size) == 0)
            names.push_back(s.name);
    return names;
}

std::string HOOKS_describe(const char* phase)
{
    std::string text = std::string("phase ") + phase + "\n";
    for (const HOOKTABLE* t : HOOKS_tables()) {
        text += std::string("table ") + t->name + " " + std::to_string(t->slots.size()) + "\n";
        for (const std::string& slot : HOOKS_atdefault(*t))
            text += std::string("default ") + t->name + "." + slot + "\n";
    }
    return text;
}

void HOOKS_resetreport() { report = {}; }

void HOOKS_report(const char* phase)
{
    const char* path = std::getenv("KOVA_HOOKREPORT");
    if (!path || !*path)
        return;
    if (std::find(report.reportedphases.begin(), report.reportedphases.end(), phase) != report.reportedphases.end())
        return;
    // Recorded before the write: if that fails, the phase is not tried again, but its text goes
    // out with the next phase.
    report.reportedphases.push_back(phase);
    report.reporttext += HOOKS_describe(phase);
    // Written whole under another name and put in place, so that a reader
    // never sees half a report.
    const std::string temporary = std::string(path) + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "KOVA_HOOKREPORT: cannot write %s\n", temporary.c_str());
        return;
    }
    const bool written = std::fwrite(report.reporttext.data(), 1, report.reporttext.size(), f) ==
        report.reporttext.size();
    // fclose comes first so that the file is closed whatever happened, and because buffered data
    // may fail only there.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
        std::fprintf(stderr, "KOVA_HOOKREPORT: cannot write %s\n", path);
        std::remove(temporary.c_str());
    }
}

} // namespace kova
