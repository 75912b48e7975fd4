// The game's mutable memory as the test program holds it: every variable of
// namespace kova in the program's writable data (.data and .bss), found by
// the program's own symbol table. A snapshot taken after the resets and one
// taken after play and the resets again must agree; each variable that does
// not is named. The symbol table is read rather than a list of the modules'
// records because it holds every variable the build links, the ones nobody
// remembered to list included (a module's private state, a function's
// static); its sizes come from the compiler, so a record that grows is
// covered as it grows. Memory on the heap is not seen: a pointer to it is.
#pragma once
#include <cxxabi.h>
#include <elf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kova {

struct SNAPVAR {
    std::string name; // demangled
    const uint8_t* at;
    size_t size;
};

struct SNAPSHOT {
    std::vector<SNAPVAR> vars;
    std::vector<std::vector<uint8_t>> bytes;
};

// The variables of namespace kova in the writable sections of the running
// program, less those whose name starts with one of 'skip'. 'anchor' is a
// variable of the program (its name demangled) that places the table's
// addresses where the program was loaded.
inline std::vector<SNAPVAR> SNAPSHOT_vars(const char* anchorname, const void* anchor,
                                          const std::vector<std::string>& skip)
{
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SNAPVAR> vars;
    if (file.size() < sizeof(Elf64_Ehdr))
        return vars;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (eh.e_shoff + size_t(eh.e_shnum) * sizeof(Elf64_Shdr) > file.size())
        return vars;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), file.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    struct RAW {
        std::string name;
        uint64_t value, size;
    };
    std::vector<RAW> raw;
    int64_t bias = 0;
    bool anchored = false;
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[sh.sh_link];
        const size_t count = sh.sh_size / sizeof(Elf64_Sym);
        std::string source; // the file of the local symbols that follow
        for (size_t i = 0; i < count; i++) {
            Elf64_Sym s;
            std::memcpy(&s, file.data() + sh.sh_offset + i * sizeof s, sizeof s);
            if (ELF64_ST_TYPE(s.st_info) == STT_FILE)
                source = file.data() + strings.sh_offset + s.st_name;
            if (ELF64_ST_TYPE(s.st_info) != STT_OBJECT || s.st_size == 0 || s.st_shndx >= sections.size())
                continue;
            const Elf64_Shdr& home = sections[s.st_shndx];
            if (!(home.sh_flags & SHF_WRITE) || (home.sh_flags & SHF_TLS))
                continue;
            const char* mangled = file.data() + strings.sh_offset + s.st_name;
            int status = 0;
            char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
            std::string name = status == 0 && plain ? plain : mangled;
            std::free(plain);
            if (name == anchorname) {
                bias = int64_t(reinterpret_cast<uintptr_t>(anchor)) - int64_t(s.st_value);
                anchored = true;
            }
            if (name.rfind("kova::", 0) != 0)
                continue;
            // A module's private variable is named with its file: many
            // modules call their state record 'st'.
            if (ELF64_ST_BIND(s.st_info) == STB_LOCAL && !source.empty())
                name = source.substr(source.rfind('/') + 1) + ": " + name;
            bool skipped = false;
            for (const std::string& k : skip)
                skipped = skipped || name.rfind(k, 0) == 0 || name.find(": " + k) != std::string::npos;
            if (!skipped)
                raw.push_back({name, s.st_value, s.st_size});
        }
    }
    if (!anchored)
        return vars;
    for (const RAW& r : raw)
        vars.push_back({r.name, reinterpret_cast<const uint8_t*>(uintptr_t(int64_t(r.value) + bias)), size_t(r.size)});
    return vars;
}

inline SNAPSHOT SNAPSHOT_take(const std::vector<SNAPVAR>& vars)
{
    SNAPSHOT s;
    s.vars = vars;
    for (const SNAPVAR& v : vars)
        s.bytes.emplace_back(v.at, v.at + v.size);
    return s;
}

// The names of the variables whose bytes differ now from the snapshot's.
inline std::vector<std::string> SNAPSHOT_changed(const SNAPSHOT& s)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < s.vars.size(); i++)
        if (std::memcmp(s.vars[i].at, s.bytes[i].data(), s.vars[i].size) != 0)
            names.push_back(s.vars[i].name);
    return names;
}

} // namespace kova
