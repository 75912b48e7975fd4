/*
 * Loads one language's numbered texts into a single reserved block and answers lookups by id from
 * it. LANG_init reserves the block, LANG_load checks a file and copies its text area there, and
 * LANG_text returns pointers straight into the block, so a later load or LANG_free ends the life
 * of texts already handed out. The inserts, LANG_textupper and LANG_positionname go through
 * LANG_text and meet its null or empty answers. LANG_upcase and the key conversions use no state.
 */
#include "services/lang.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/font/text.h"
#include "lib/sys/bytes.h"
#include "lib/sys/memman.h"
#include "services/fedraw.h"

namespace kova {

namespace {

// The module's state; the reset puts it back as a whole.
struct LANGSTATE {
    char* langblock;
    // Entries point into langblock, and only the first langcount belong to the current language.
    // LANG_free leaves them stale; LANG_text tests the block before it follows one.
    const char* langtable[LANG_MAXTEXTS];
    int32_t langcount;
    int32_t langcurrent = -1;
};
LANGSTATE st;

// Code page 437 characters 128-255 as Latin-1 codes (0: none), with the
// game's own choices for a few of them.
constexpr uint16_t langcp437[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xF6, 0xDC, 0xA2, 0xA3, 0xA5, 0,    0, // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0,    0xBD, 0xBC, 0xA1, 0xAB, 0xBB, // A0
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, // B0
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, // C0
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, // D0
    0,    0xDF, 0,    0,    0,    0,    0x75, 0,    0,    0,    0,    0,    0,    0xF8, 0,    0, // E0
    0,    0xB1, 0,    0,    0,    0,    0xF7, 0,    0xB0, 0,    0,    0,    0xB3, 0xB2, 0,    0, // F0
};

uint8_t langupper(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 32);
    // Latin-1 keeps these capitals 0x20 below the small letters, so 0xE9 becomes 0xC9. The gap
    // leaves 0xF7, the division sign, and 0xF8 as they are.
    if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF9 && c <= 0xFC))
        return uint8_t(c - 0x20);
    if (c == 0x94)
        return 0x99;
    if (c == 0x98)
        return 0x8A;
    return c;
}

// Cuts a copy of the text at its first "XXX" and prints head, insert and tail. Returns the length
// written, or 0 with output untouched if there is no text or no marker. The copy holds at most 119
// characters, so output needs room for 116 plus the insert and a terminator.
int32_t langinsert(int32_t id, const char* insert, char* output)
{
    const char* text = LANG_text(id);
    if (!text)
        return 0;
    char work[120];
    std::snprintf(work, sizeof work, "%s", text);
    char* marker = std::strstr(work, "XXX");
    if (!marker)
        return 0;
    *marker = 0;
    return int32_t(std::sprintf(output, "%s%s%s", work, insert, marker + 3));
}

} // namespace

void LANG_init(int32_t language)
{
    if (!st.langblock)
        st.langblock = static_cast<char*>(reservememadr("lang", LANG_BLOCKSIZE, MB_HIGH));
    if (language >= 0 && language < LANG_COUNT)
        LANG_load(language);
}

void LANG_select(int32_t language)
{
    if (language >= 0 && language < LANG_COUNT)
        LANG_load(language);
}

int32_t LANG_load(int32_t language)
{
    if (language == st.langcurrent && st.langblock)
        return 0;
    if (!st.langblock)
        return -1;
    char name[16];
    std::snprintf(name, sizeof name, "LANG%.3d.DAT", int(language));
    const uint8_t* file = static_cast<const uint8_t*>(FEDRAW_loaddata(FEDRAW_datapath(name), 0));
    int32_t length = memsizeadr(file);
    // Every count, offset and size is checked against the file and the
    // text block before anything is copied; a bad file changes nothing.
    LANGFILE header = {};
    if (length >= LANG_HEADERSIZE) {
        std::memcpy(header.magic, file, 4);
        header.count = getle32(file + 4);
        header.textoffset = getle32(file + 8);
        header.textsize = getle32(file + 12);
    }
    bool good = length >= LANG_HEADERSIZE && std::memcmp(header.magic, "LANG", 4) == 0;
    uint32_t count = header.count, area = header.textoffset, size = header.textsize;
    // The order matters: area is held to length before the subtraction, which could otherwise
    // wrap, and size is known to be above zero before the last byte is read. That final zero ends
    // every text whose offset lies below size.
    good = good && count <= uint32_t(LANG_MAXTEXTS) && size > 0 && size <= uint32_t(LANG_BLOCKSIZE) &&
        uint64_t(LANG_HEADERSIZE) + 4ull * count <= uint64_t(length) && area <= uint32_t(length) &&
        size <= uint32_t(length) - area && file[area + size - 1] == 0;
    for (uint32_t id = 0; good && id < count; id++)
        good = getle32(file + LANG_HEADERSIZE + 4 * id) < size;
    if (!good) {
        purgememadr(const_cast<uint8_t*>(file));
        return -1;
    }
    std::memcpy(st.langblock, file + area, size);
    // Offsets are read from the file again here, so the purge has to wait until after this loop.
    for (uint32_t id = 0; id < count; id++)
        st.langtable[id] = st.langblock + getle32(file + LANG_HEADERSIZE + 4 * id);
    st.langcount = int32_t(count);
    st.langcurrent = language;
    purgememadr(const_cast<uint8_t*>(file));
    return int32_t(count);
}

void LANG_free()
{
    if (st.langblock)
        purgememadr(st.langblock);
    st.langblock = nullptr;
    st.langcount = 0;
    st.langcurrent = -1;
}

int32_t LANG_current() { return st.langcurrent; }

const char* LANG_text(int32_t id)
{
    if (st.langcurrent < 0 || !st.langblock)
        return nullptr;
    // An id the file does not hold reads as an empty text.
    if (id < 0 || id >= st.langcount)
        return "";
    // A number the file holds no words for is one nothing should show.
    if (!*st.langtable[id]) {
        char what[40];
        std::snprintf(what, sizeof what, "language text %d, empty", int(id));
        textcheckplaceholder(what);
    }
    return st.langtable[id];
}

char* LANG_textupper(int32_t id, char* output)
{
    const char* text = LANG_text(id);
    // LANG_upcase reads its source at once, so the null of an unloaded language is turned into an
    // empty text.
    LANG_upcase(text ? text : "", output);
    return output;
}

int32_t LANG_textwithnumber(int32_t id, int32_t number, char* output)
{
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", int(number));
    return langinsert(id, digits, output);
}

int32_t LANG_textwithstring(int32_t id, const char* string, char* output) { return langinsert(id, string, output); }

void LANG_upcase(const char* source, char* output)
{
    if (!output)
        return;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    for (;; ++s) {
        // One character becomes two, so output can need twice the source length plus one:
        // "stra\xDFe" has 6 characters and "STRASSE" has 7.
        if (*s == 0xDF) {
            *output++ = 'S';
            *output++ = 'S';
            continue;
        }
        *output++ = char(langupper(*s));
        // The zero is copied before this test, which leaves output terminated.
        if (!*s)
            break;
    }
}

const char* LANG_positionname(int8_t kind)
{
    if (kind == 0)
        return LANG_text(423);
    if (kind >= 1 && kind <= 4)
        return LANG_text(268);
    if (kind >= 5 && kind <= 7)
        return LANG_text(596);
    return LANG_text(380);
}

int32_t LANG_keytochar(int32_t key)
{
    if (key == 21)
        return 167;
    if (key == 1280)
        return 164;
    // Key 0x81 reads entry 1 and gives 0xFC; a code without a match gives 0. Keys outside this
    // range, such as 13 or 0x4700, pass through unchanged.
    if (key >= 128 && key <= 255)
        return langcp437[key - 128];
    return key;
}

int32_t LANG_asciikey(int32_t key) { return key <= 255 ? key : 0; }

void LANG_reset() { st = {}; }

} // namespace kova
