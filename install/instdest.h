// The destination: the file groups, the path rules and the probes of the
// destination screen.
#pragma once
#include <cstdint>

namespace kova {

// One entry of a copy list; a null path ends the list.
struct GROUPITEM {
    const char* PathToCopy; // file or wildcard, relative to source and destination
    int fRecursion; // 1: every subdirectory below it too
    int SizeKB; // what the entry copies, as the list states it
};

extern const GROUPITEM grpNeeded[];
extern const GROUPITEM grpInterface[];
extern const GROUPITEM grpArt[];
extern const GROUPITEM grpSpeech[];
extern const GROUPITEM grpSndEfx[];

extern int32_t fInstInterface;
extern int32_t fInstArt;
extern int32_t fInstSpeech;
extern int32_t fInstSndEfx;

// Free KB on the destination drive.
extern uint32_t spaceleft;

int CalcGroupSize(const GROUPITEM* list);
// A list's size in MB as shown: rounded, and at least 1.
int INSTDEST_groupmb(const GROUPITEM* list);

// Upper case of a Latin-1 text; "ß" becomes "SS", so dest needs room for
// twice the source's length and the NUL. Nothing happens when dest is null.
void ToUpper(const char* source, char* dest);
int Tupper(int c);

// 1 when a change of directory to path succeeds (it stays current).
int direxists(const char* path);
// 1 when a search for hidden files and directories finds the name.
int exists(const char* name);

// The language's yes-key (first character of text 2), either case.
int INSTDEST_isyes(int key);
// Type a key into the path at the cursor: 1 when it was taken (an allowed
// character while the path has fewer than 48).
int INSTDEST_type(char* path, int* cursor, int key);
// Whether a key may be typed into the path.
int INSTDEST_pathchar(int c);

// Result codes of the checks after Install.
enum : int {
    INSTDEST_OK = 0,
    INSTDEST_INVALID = 1, // text 20
    INSTDEST_BADDRIVE = 2, // text 22
    INSTDEST_READONLY = 4, // text 24
    INSTDEST_TOOLONG = 5, // texts 25, 26
    INSTDEST_EXTENSION = 6, // texts 27, 28
    INSTDEST_FLOPPY = 7, // text 21
    INSTDEST_DECLINED = 8, // overwrite question not answered yes
};
// The checks after Install, in order; the first failure gives its code.
// A trailing backslash is removed from path (at most 255 characters and
// NUL); *failpos gets the failing character's position for codes 5 and 6.
// ask is called for an existing directory: nonzero to overwrite.
int INSTDEST_check(char* path, int* failpos, int (*ask)());

// No group chosen and no space measured, as the program starts.
void INSTDEST_reset();

} // namespace kova
