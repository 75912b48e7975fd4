// Language texts: the numbered texts of the current language (English,
// German, French, Spanish, Swedish, Italian), loaded from "LANG%.3d.DAT" in
// "fedata", with the text operations the screens need. Texts are Latin-1.
#pragma once
#include <cstdint>

namespace kova {

constexpr int32_t LANG_COUNT = 6;
constexpr int32_t LANG_MAXTEXTS = 1171;
constexpr int32_t LANG_BLOCKSIZE = 25000;
constexpr int32_t LANG_HEADERSIZE = 16;

// The header of a language file (little-endian on disk), followed by one
// 32-bit offset a text into the text area.
struct LANGFILE {
    char magic[4]; // "LANG"
    uint32_t count;
    uint32_t textoffset; // from the start of the file
    uint32_t textsize;
};

void LANG_init(int32_t language);
void LANG_select(int32_t language);
int32_t LANG_load(int32_t language);
void LANG_free();
// The current language, -1 before the first load.
int32_t LANG_current();
const char* LANG_text(int32_t id);
char* LANG_textupper(int32_t id, char* output);
int32_t LANG_textwithnumber(int32_t id, int32_t number, char* output);
int32_t LANG_textwithstring(int32_t id, const char* string, char* output);
void LANG_upcase(const char* source, char* output);
const char* LANG_positionname(int8_t kind);
int32_t LANG_keytochar(int32_t key);
int32_t LANG_asciikey(int32_t key);

// Forget the text block and the language without freeing (tests).
void LANG_reset();

} // namespace kova
