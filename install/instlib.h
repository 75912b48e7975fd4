// Library modules the installer carries beside the common library: the
// double-buffered cursor manager behind the library's cursor hooks, the
// shape-file loader, key codes to scan codes, drives and the waits on the
// VGA vertical retrace.
#pragma once
#include <cstdint>

#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/memman.h"

namespace kova {

// 1 when the drive (A = 0) exists; the current drive is left as it was.
int validdrive(int drive);
// Drive number of a path (A = 0): the letter before its colon, -1 when that
// is no drive letter; the current drive when the path has no colon.
int drive(const char* path);

// Scan code of a key code (0 when no key gives it).
int scancode(int16_t key);

// Shape files: ".fsh" is added to a name without a dot. A file that is no
// shape file ends the program (abort 1) or gives null (abort 0).
extern const char* const shapeext;
MEMBLOCK* loadshapeblocka(const char* name, uint32_t flags, int abortflag);
MEMBLOCK* loadshapeblock(const char* name, uint32_t flags);
MEMBLOCK* loadshapeblockz(const char* name, uint32_t flags);
SHAPEFILE* loadshapeadra(const char* name, uint32_t flags, int abortflag);
SHAPEFILE* loadshapeadr(const char* name, uint32_t flags);
SHAPEFILE* loadshapeadrz(const char* name, uint32_t flags);

// Vertical retrace. Each call may read the status register this many times;
// a card that never shows a retrace lowers the budget to 10,000.
extern int vertsynctimeout;
int readvertsync();
void vertsyncstart();
void vertsync();
void vertsyncend();
int vsyncstate();
void killvert();

// The cursor manager (serves the library's own message boxes).
extern const char* mousefile;
extern SHAPEFILE* iconfile;
extern SHAPE* mouseptr[3];
extern WINDOW* undermouse;
extern WINDOW* mousepage;
extern int32_t mwidth, mheight;
extern int32_t backx, backy;
extern int32_t lshpnum;
extern int libmouseflag;
int initmouse();
void setmousefile(const char* name);
void mousewindow(WINDOW* w);
void getmouseshapes(SHAPE** shapes);
void setmouseshapes(SHAPE* const* shapes);
void setmousesize(int32_t width, int32_t height, int32_t centerx, int32_t centery);
void restoremouse();
void checkmousewindow();
int drwclobbermouse();
int drwhidemouse();
int drwshowmouse();
int drwreadmouse();
// Forget the manager, as before start-up (tests).
void INSTLIB_reset();

} // namespace kova
