// The synthetic disc: a registry of generators, each writing some of the
// disc's files, and the build of the whole disc into a host directory.
//
// A writer's header declares its generator, for example
//     void writelanguages(const DISCWRITE& write);
// which calls write("fedata\\lang000.pog", bytes) once per file, and the table
// in disclist.cpp lists it with a name. Paths are DOS paths relative to the disc's root, each part
// an 8.3 name (the game sees nothing else).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kova {

using BYTES = std::vector<uint8_t>;

using DISCWRITE = std::function<void(const std::string& path, const BYTES& bytes)>;
using DISCGENERATOR = void (*)(const DISCWRITE& write);

struct DISCENTRY {
    const char* name;
    DISCGENERATOR generate;
};

// Every generator of the disc, in the order they run (disclist.cpp).
const std::vector<DISCENTRY>& DISC_generators();

// True when every part of the path is a name DOS can have (8.3).
bool DISC_validpath(const std::string& path);

// Run the given generators (all of them by default) into a fresh
// directory: it is built beside 'directory' and then takes its place, so the
// disc holds exactly what the generators wrote. A directory that is neither
// empty nor an earlier disc is left alone (error). Returns the number of
// files; throws std::runtime_error on any failure.
size_t DISC_build(const std::string& directory);
size_t DISC_build(const std::string& directory, const std::vector<DISCENTRY>& generators);

// Write a host file whole: a temporary name in the same directory, flushed,
// then renamed over the target. Throws std::runtime_error on failure.
void DISC_writefile(const std::string& hostpath, const BYTES& bytes);
// The same without the flush (sync false), for files of a directory that is
// itself put in place whole.
void DISC_writefile(const std::string& hostpath, const BYTES& bytes, bool sync);

} // namespace kova
