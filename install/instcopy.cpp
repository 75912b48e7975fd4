#include "install/instcopy.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "install/install.h"
#include "install/instdata.h"
#include "lib/sys/key.h"
#include "platform/dosfile.h"

namespace kova {

int32_t TotalKB;
int32_t copied;
char pbarSrcFile[1024];
char pbarDstFile[1024];

namespace {

int instcopyesc() { return keystate(1) ? 1 : 0; }

// Files go across in pieces of this size, so any file size fits in memory.
constexpr uint32_t INSTCOPY_PIECE = 64 * 1024;

// The directory part of a file pattern, up to and including its last '\'.
void instcopydir(char* out, const char* pattern)
{
    const char* slash = std::strrchr(pattern, '\\');
    size_t n = slash ? size_t(slash - pattern + 1) : 0;
    std::memcpy(out, pattern, n);
    out[n] = 0;
}

int instcopyfailure(int32_t error) { return error == -DOSERR_DISKFULL ? INSTCOPY_DISKFULL : INSTCOPY_FAILED; }

// One file: written to a temporary name and renamed over the target when
// whole, so a failure leaves no torn file.
int instcopyfile(const char* source, const char* dest, uint8_t* buffer)
{
    int32_t in = dos_open(source, DOS_READ);
    if (in < 0)
        return INSTCOPY_FAILED;
    int32_t out = dos_create(dest, 0);
    if (out < 0) {
        dos_close(in);
        return instcopyfailure(out);
    }
    for (;;) {
        int32_t got = dos_read(in, buffer, INSTCOPY_PIECE);
        if (got < 0) {
            dos_close(in);
            dos_discard(out);
            return INSTCOPY_FAILED;
        }
        if (got == 0)
            break;
        int32_t put = dos_write(out, buffer, uint32_t(got));
        if (put != got) {
            dos_close(in);
            dos_discard(out);
            return put < 0 ? instcopyfailure(put) : INSTCOPY_DISKFULL;
        }
        if (got < int32_t(INSTCOPY_PIECE))
            break; // a read short of the piece ends at the end of the file
    }
    dos_close(in);
    int32_t closed = dos_close(out);
    return closed < 0 ? instcopyfailure(closed) : INSTCOPY_DONE;
}

bool instcopyjoin(char* out, const char* a, const char* b, const char* c = "")
{
    int n = std::snprintf(out, 1024, "%s%s%s", a, b, c);
    return n >= 0 && n < 1024;
}

} // namespace

void (*INSTCOPY_drawhook)(int32_t percent, int32_t length);
int (*INSTCOPY_eschook)() = instcopyesc;

int32_t INSTCOPY_percent()
{
    if (TotalKB <= 0)
        return 0;
    int64_t p = (int64_t(copied) * 200 + TotalKB) / (2 * int64_t(TotalKB));
    return int32_t(p < 0 ? 0 : p > 100 ? 100 : p);
}

int32_t INSTCOPY_barlength()
{
    if (TotalKB <= 0)
        return 0;
    int64_t l = int64_t(copied) * 500 / TotalKB;
    return int32_t(l < 0 ? 0 : l > 500 ? 500 : l);
}

void INSTCOPY_nameline(char* out, size_t room, const char* prefix, const char* path)
{
    if (room == 0)
        return;
    size_t p = std::strlen(prefix), n = std::strlen(path);
    if (p + n < room) {
        std::snprintf(out, room, "%s%s", prefix, path);
        return;
    }
    // Prefix, the drive and first directory, "...", and as much of the end
    // (the file name) as fits.
    size_t space = room - 1 > p + 3 ? room - 1 - p - 3 : 0;
    size_t head = space / 4, tail = space - head;
    std::snprintf(out, room, "%s%.*s...%s", prefix, int(head), path, path + n - tail);
}

int progressbar()
{
    if (INSTCOPY_drawhook)
        INSTCOPY_drawhook(INSTCOPY_percent(), INSTCOPY_barlength());
    return INSTCOPY_eschook && INSTCOPY_eschook() ? 1 : 0;
}

const char* findfirstdir(const char* wildcard, DOSFIND* fileinfo)
{
    if (dos_findfirst(wildcard, DOSATTR_DIRECTORY, fileinfo) != 0)
        return nullptr;
    if ((fileinfo->attributes & DOSATTR_DIRECTORY) && fileinfo->name[0] != '.')
        return fileinfo->name;
    return findnextdir(fileinfo);
}

const char* findnextdir(DOSFIND* fileinfo)
{
    while (dos_findnext(fileinfo) == 0)
        if ((fileinfo->attributes & DOSATTR_DIRECTORY) && fileinfo->name[0] != '.')
            return fileinfo->name;
    return nullptr;
}

int CopyWildcardFileSpecs(const char* src1, const char* dst1, int fCopySubdir)
{
    auto srcdir = std::make_unique<char[]>(1024);
    auto dstdir = std::make_unique<char[]>(1024);
    auto buffer = std::make_unique<uint8_t[]>(INSTCOPY_PIECE);
    instcopydir(srcdir.get(), src1);
    instcopydir(dstdir.get(), dst1);
    DOSFIND find{};
    for (int32_t e = dos_findfirst(src1, 0, &find); e == 0; e = dos_findnext(&find)) {
        if (!instcopyjoin(pbarSrcFile, srcdir.get(), find.name) || !instcopyjoin(pbarDstFile, dstdir.get(), find.name))
            return INSTCOPY_FAILED;
        if (progressbar())
            return INSTCOPY_ABORTED;
        copied += int32_t((int64_t(find.size) + 512) / 1024);
        if (int r = instcopyfile(pbarSrcFile, pbarDstFile, buffer.get()))
            return r;
    }
    if (fCopySubdir != 1)
        return INSTCOPY_DONE;
    // Every subdirectory, empty ones included; names are collected first so
    // that no search is open while the copies below run their own.
    char wildcard[1024];
    if (!instcopyjoin(wildcard, srcdir.get(), "*.*"))
        return INSTCOPY_FAILED;
    std::unique_ptr<char[][13]> names;
    size_t count = 0, room = 0;
    for (const char* name = findfirstdir(wildcard, &find); name; name = findnextdir(&find)) {
        if (count == room) {
            room = room ? room * 2 : 16;
            auto grown = std::make_unique<char[][13]>(room);
            if (count)
                std::memcpy(grown.get(), names.get(), count * 13);
            names = std::move(grown);
        }
        std::memcpy(names[count++], name, 13);
    }
    for (size_t i = 0; i < count; i++) {
        char src[1024], dst[1024];
        if (!instcopyjoin(dst, dstdir.get(), names[i]) || !instcopyjoin(src, srcdir.get(), names[i], "\\*.*"))
            return INSTCOPY_FAILED;
        dos_mkdir(dst);
        if (!instcopyjoin(dst, dstdir.get(), names[i], "\\*.*"))
            return INSTCOPY_FAILED;
        if (int r = CopyWildcardFileSpecs(src, dst, 1))
            return r;
    }
    return INSTCOPY_DONE;
}

int CopyGroup(const GROUPITEM* list)
{
    char src[1024], dst[1024];
    for (; list->PathToCopy; list++) {
        const char* path = list->PathToCopy;
        if (const char* slash = std::strrchr(path, '\\')) {
            int n = std::snprintf(dst, sizeof dst, "%s\\%.*s", destpath, int(slash - path), path);
            if (n > 0 && n < int(sizeof dst))
                dos_mkdir(dst);
        }
        int a = std::snprintf(src, sizeof src, "%s\\%s", cdpath, path);
        int b = std::snprintf(dst, sizeof dst, "%s\\%s", destpath, path);
        if (a < 0 || a >= int(sizeof src) || b < 0 || b >= int(sizeof dst))
            return INSTCOPY_FAILED;
        if (int r = CopyWildcardFileSpecs(src, dst, list->fRecursion))
            return r;
    }
    return INSTCOPY_DONE;
}

int32_t INSTCOPY_total()
{
    int32_t total = CalcGroupSize(grpNeeded);
    if (fInstInterface)
        total += CalcGroupSize(grpInterface);
    if (fInstArt)
        total += CalcGroupSize(grpArt);
    if (fInstSpeech)
        total += CalcGroupSize(grpSpeech);
    if (fInstSndEfx)
        total += CalcGroupSize(grpSndEfx);
    return total;
}

namespace {

int instcopygroups()
{
    int r = CopyGroup(grpNeeded);
    if (!r && fInstInterface)
        r = CopyGroup(grpInterface);
    if (!r && fInstArt)
        r = CopyGroup(grpArt);
    if (!r && fInstSpeech)
        r = CopyGroup(grpSpeech);
    if (!r && fInstSndEfx) {
        // The chants came with the speech: the list ends before their entry.
        std::vector<GROUPITEM> list;
        for (const GROUPITEM* g = grpSndEfx; g->PathToCopy; g++)
            list.push_back(*g);
        if (fInstSpeech)
            for (size_t i = list.size(); i-- > 0;)
                if (std::strcmp(list[i].PathToCopy, "audio\\chnt\\*.*") == 0) {
                    list.resize(i);
                    break;
                }
        list.push_back(GROUPITEM{nullptr, 0, 0});
        r = CopyGroup(list.data());
    }
    return r;
}

} // namespace

int INSTCOPY_groups()
{
    copied = 0;
    // The files are flushed together at the end, not one by one (a flush
    // each made the copy tens of times slower on a real disk); the files
    // copied whole before a failure or Esc are kept, as each was before.
    dos_batchbegin();
    int r = instcopygroups();
    int32_t committed = dos_batchcommit();
    if (!r && committed < 0)
        r = instcopyfailure(committed);
    return r;
}

} // namespace kova

namespace kova {

int INSTCOPY_install(int* failure)
{
    *failure = INSTCOPY_DONE;
    DOSDISKFREE free{};
    spaceleft = dos_diskfree(todrive + 1, &free) == 0
        ? uint32_t(uint64_t(free.freeclusters) * free.sectorspercluster * free.bytespersector / 1024)
        : 0;
    TotalKB = INSTCOPY_total();
    dos_mkdir(destpath); // an existing one is no error
    pbarSrcFile[0] = pbarDstFile[0] = 0;
    progressbar();
    if (int r = INSTCOPY_groups()) {
        *failure = r;
        return 13;
    }
    // The options file comes last, once every file is whole on the disk: the
    // game starts only from a directory that holds it, so a copy stopped,
    // failed or cut off by a crash is never taken for an installation.
    // Without it the game would not start from the copy: reported.
    if (!makedata(destpath)) {
        *failure = INSTCOPY_NODATA;
        return 13;
    }
    pbarSrcFile[0] = pbarDstFile[0] = 0;
    copied = TotalKB;
    progressbar();
    dos_setdrive(std::toupper(static_cast<unsigned char>(destpath[0])) - 'A');
    dos_chdir(destpath);
    return 12;
}

void INSTCOPY_reset()
{
    TotalKB = 0;
    copied = 0;
    std::memset(pbarSrcFile, 0, sizeof pbarSrcFile);
    std::memset(pbarDstFile, 0, sizeof pbarDstFile);
    INSTCOPY_drawhook = nullptr;
    INSTCOPY_eschook = instcopyesc;
}

} // namespace kova
