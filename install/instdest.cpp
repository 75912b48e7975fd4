/*
 * Holds the lists of files to copy with their sizes, and edits and checks the destination path.
 * INSTDEST_type inserts a key, in upper case, only if INSTDEST_pathchar accepts it. INSTDEST_check
 * then tests the finished path's form, drive and names, and last the disk itself by making and
 * removing the directory. It changes the current directory on the way and may trim the path it is
 * given. The lists end at a null PathToCopy, which the size sum relies on.
 */
#include "install/instdest.h"

#include <cstring>

#include "install/install.h"
#include "install/instlib.h"
#include "install/insttext.h"
#include "platform/dosfile.h"

namespace kova {

const GROUPITEM grpNeeded[] = {
    {"dos4gw.exe", 0, 265},
    {"kovados.exe", 0, 1260},
    {"modem\\*.*", 1, 5},
    {"fedata\\zqxdummy.zzz", 0, 4},
    {"feart\\zqxdummy.zzz", 0, 4},
    {nullptr, 0, 0},
};
const GROUPITEM grpInterface[] = {
    {"feart\\*.*", 1, 10035},
    {"fedata\\*.*", 1, 1072},
    {nullptr, 0, 0},
};
const GROUPITEM grpArt[] = {
    {"gameart\\*.*", 1, 2709},
    {nullptr, 0, 0},
};
const GROUPITEM grpSpeech[] = {
    {"audio\\*.*", 0, 0},
    {"audio\\phrs\\*.*", 1, 19427},
    {"audio\\ptch\\*.*", 1, 12700},
    {"audio\\chnt\\*.*", 1, 1167},
    {nullptr, 0, 0},
};
// The chnt row is in grpSpeech as well; a new size has to go into both.
const GROUPITEM grpSndEfx[] = {
    {"audio\\*.*", 0, 0},
    {"audio\\sfxs\\*.*", 1, 153},
    {"audio\\crwd\\*.*", 1, 426},
    {"audio\\chnt\\*.*", 1, 1167},
    {nullptr, 0, 0},
};

int32_t fInstInterface;
int32_t fInstArt;
int32_t fInstSpeech;
int32_t fInstSndEfx;
uint32_t spaceleft;

int CalcGroupSize(const GROUPITEM* list)
{
    int sum = 0;
    for (; list->PathToCopy; list++)
        sum += list->SizeKB;
    return sum;
}

int INSTDEST_groupmb(const GROUPITEM* list)
{
    // Rounds to the nearest megabyte: 2709 KB gives 3221 / 1024 = 3. A size under 512 KB would
    // give 0 and counts as 1.
    int mb = (CalcGroupSize(list) + 512) / 1024;
    return mb ? mb : 1;
}

// 0xDF becomes two letters, so dest may need twice the source plus one byte, and must not be the
// source itself.
void ToUpper(const char* source, char* dest)
{
    if (!dest)
        return;
    for (; *source; source++) {
        unsigned char c = static_cast<unsigned char>(*source);
        if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF9 && c <= 0xFC))
            c = uint8_t(c - 0x20);
        else if (c == 0x98)
            c = 0x8A;
        else if (c == 0x94)
            c = 0x99;
        else if (c == 0xDF) {
            *dest++ = 'S';
            c = 'S';
        } else if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 0x20);
        *dest++ = char(c);
    }
    *dest = 0;
}

int Tupper(int c)
{
    const char one[2] = {char(c), 0};
    char up[3];
    ToUpper(one, up);
    return static_cast<unsigned char>(up[0]);
}

int direxists(const char* path)
{
    // A success leaves path as the current directory.
    return dos_chdir(path) == 0 ? 1 : 0;
}

int exists(const char* name)
{
    DOSFIND find{};
    return dos_findfirst(name, DOSATTR_HIDDEN | DOSATTR_DIRECTORY, &find) == 0 ? 1 : 0;
}

int INSTDEST_pathchar(int c)
{
    c = Tupper(c);
    if (c == 0x40 || (c >= 'A' && c <= 'Z') || c == '^' || c == '_' || c == 0x60 || (c >= 'a' && c <= '{'))
        return 1;
    if (c >= '0' && c <= '9')
        return 1;
    // strchr also finds the end of its string for c == 0, hence the second test.
    if (std::strchr("#$%&'()!-/:~\\.", c) && c)
        return 1;
    return c == 0xD1 || c == 0xC7 || c == 0xD6 || c == 0xDC || c == 0xC4 || c == 0xC5 || c == 0xC9;
}

int INSTDEST_isyes(int key)
{
    return key > 0 && key < 256 && Tupper(key) == Tupper(static_cast<unsigned char>(locs[size_t(ls)][2][0]));
}

int INSTDEST_type(char* path, int* cursor, int key)
{
    int length = int(std::strlen(path));
    if (key <= 0 || key > 255 || !INSTDEST_pathchar(key) || length >= 48 || *cursor < 0 || *cursor > length)
        return 0;
    // Moves the tail with its end byte: "C:\AB" with the cursor at 3 moves 3 bytes. The buffer
    // must hold 49 bytes, as a path grows to 48 characters.
    std::memmove(path + *cursor + 1, path + *cursor, size_t(length - *cursor + 1));
    path[(*cursor)++] = char(Tupper(key));
    return 1;
}

int INSTDEST_check(char* path, int* failpos, int (*ask)())
{
    int length = int(std::strlen(path));
    if (length < 3 || !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) ||
        path[1] != ':' || path[2] != '\\')
        return INSTDEST_INVALID;
    int drive = Tupper(path[0]) - 'A';
    if (drive < 2)
        return INSTDEST_FLOPPY;
    if (!validdrive(drive))
        return INSTDEST_BADDRIVE;
    // 8.3 names, element by element; the end counts as a backslash.
    int count = 0;
    bool extension = false;
    // Starts after "C:\". In "C:\GAMES.LONG" the dot at 8 ends 5 letters, and the end at 13 finds
    // 4 after it, so failpos is 13.
    for (int i = 3; i <= length; i++) {
        char c = i < length ? path[i] : '\\';
        if (c == '.') {
            if (count == 0) {
                *failpos = i;
                return INSTDEST_INVALID;
            }
            if (count > 8) {
                *failpos = i;
                return INSTDEST_TOOLONG;
            }
            count = 0;
            extension = true;
        } else if (c == '\\') {
            if (extension && count > 3) {
                *failpos = i;
                return INSTDEST_EXTENSION;
            }
            if (!extension && count > 8) {
                *failpos = i;
                return INSTDEST_TOOLONG;
            }
            count = 0;
            extension = false;
        } else {
            count++;
        }
    }
    if (length > 3 && path[length - 1] == '\\')
        path[--length] = 0;
    if (path[length - 1] == '\\')
        return INSTDEST_INVALID; // a bare drive root
    char parent[256];
    int cut = int(std::strrchr(path, '\\') - path);
    if (cut >= int(sizeof parent) - 1)
        return INSTDEST_INVALID;
    // A cut of 2 is a directory in the root; its parent keeps the backslash, as "C:" alone means
    // the drive's current directory.
    std::memcpy(parent, path, size_t(cut == 2 ? 3 : cut));
    parent[cut == 2 ? 3 : cut] = 0;
    if (dos_chdir(parent) != 0)
        return INSTDEST_INVALID;
    DOSFIND find{};
    if (dos_findfirst(path, 0, &find) == 0)
        return INSTDEST_INVALID; // a plain file of that name
    // Making the directory tests that the disk can be written, and removing it leaves no trace.
    // dos_mkdir also fails on a directory already there, which direxists tells apart.
    if (dos_mkdir(path) == 0) {
        dos_rmdir(path);
        return INSTDEST_OK;
    }
    if (!direxists(path))
        return INSTDEST_READONLY;
    // Without an ask function the answer is no.
    return ask && ask() ? INSTDEST_OK : INSTDEST_DECLINED;
}

void INSTDEST_reset()
{
    fInstInterface = fInstArt = fInstSpeech = fInstSndEfx = 0;
    spaceleft = 0;
}

} // namespace kova
