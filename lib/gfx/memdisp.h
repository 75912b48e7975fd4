// The memory display: an interactive screen over the memory manager's
// blocks, with a hex dump and editor, the shapes of a shape file held in a
// block, the palette, a block shown as a window, the meaning of the block
// flags, and numbered text dumps ("MEMMAPnn.TXT", "MEMSHPnn.TXT"). Drawn on
// the graphics screen with the built-in font or on the monochrome monitor
// through the debug console. Modal: returns on Esc.
#pragma once
#include <cstdint>

namespace kova {

extern int32_t memdisptarget; // 0 the graphics screen, 1 the monochrome monitor
extern int32_t hexmemdsp; // 1 hexadecimal figures, 0 decimal

void memsizedisplay();
void monomemsizedisplay();
// The block list of the selected class into an open file (a DOS handle).
void memsizedump(int32_t handle, const char* name);

// The first free name of a numbered pattern such as "xxMMAP??.TXT" (its first
// two characters become "ME"; "??" the first number 00-99 without a file,
// or "xx" when all exist). out holds at least 13 bytes.
void memdumpname(const char* pattern, char* out);
// The selected class and the highlighted line, and the text of list line i
// in the screen form (tests).
extern int32_t memdispclass;
extern int32_t memdisphighlight;
int memdisplines();
void memdisplinetext(int i, char* out, int size);
// Forget the display's state (tests).
void memdispreset();

} // namespace kova
