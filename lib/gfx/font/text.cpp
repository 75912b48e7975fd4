#include "lib/gfx/font/text.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/gfx/blit.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/init.h"
#include "platform/video.h"

namespace kova {

#define TEXTFAIL(module, line, ...) (abortfile = (module), abortline = (line), assertmessage(__VA_ARGS__))

namespace {

// Strings measured by textpixels and textrect stop after this many
// characters.
constexpr int32_t measurelimit = 256;

struct BOUNDS {
    int64_t l, t, r, b;
    void widen(int64_t x, int64_t y, int64_t w, int64_t h)
    {
        if (w <= 0 || h <= 0)
            return;
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x + w);
        b = std::max(b, y + h);
    }
};

struct TEXTBOX {
    bool set = false;
    int64_t l = 0, t = 0, r = 0, b = 0;
};
// The module's state; the reset puts it back as a whole.
struct TEXTSTATE {
    TEXTBOX textboxnow;
    bool textsliding = false;
    // The first offending texts, for the report.
    std::vector<std::string> textchecknotes;
    TEXTCHECKNOTEHOOK notehook = nullptr;
};
TEXTSTATE st;

void textchecknote(const char* kind, const char* string, const char* where = "")
{
    if (st.notehook)
        st.notehook(kind, string);
    if (st.textchecknotes.size() >= 40)
        return;
    char line[260];
    std::snprintf(line, sizeof line, "%s \"%.120s\"%s", kind, string, where);
    for (const std::string& n : st.textchecknotes)
        if (n == line)
            return;
    st.textchecknotes.push_back(line);
}

// The texts drawn since the last picture went to the screen, for the
// overlap check: where (the window's pixels: what is left of it, and where
// it was drawn) and what; painted: paint met it and left some of it.
struct DRAWNTEXT {
    const uint8_t* page;
    int64_t l, t, r, b;
    std::string text;
    int64_t x = 0, y = 0;
    bool painted = false;
    uint64_t order = 0; // when it was drawn, against the backgrounds read
};
// A shadow stands this many pixels off its text at most; a drop shadow
// (as far down as to the side, the loading screen's titles) one more.
constexpr int64_t shadowreach = 2, dropreach = 3;
std::vector<DRAWNTEXT> drawntexts;
uint32_t drawnframe = 0;
// A rectangle holding every listed text of one page (never smaller than
// they are): paint on that page outside it passes the list by, as paint on
// pages that hold no text does.
struct PAGEBOX {
    const uint8_t* page = nullptr;
    bool known = false;
    BOUNDS box{};
    void widen(const DRAWNTEXT& d) { box.widen(d.l, d.t, d.r - d.l, d.b - d.t); }
};
PAGEBOX pagebox;
// The backgrounds read from a page in this picture (a sprite's, before it
// is drawn): where and when. Put back, one holds the texts drawn before it
// was read, as they were.
struct GRAB {
    const SHAPE* shape;
    const uint8_t* page;
    int64_t l, t, r, b;
    uint64_t order;
};
std::vector<GRAB> grabs;
uint64_t paintorder = 0;

void textgrabbed(const SHAPE* into, int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (drawntexts.empty())
        return;
    textcheckpicturedone();
    std::erase_if(grabs, [into](const GRAB& g) { return g.shape == into; });
    if (grabs.size() < 256)
        grabs.push_back({into, currentwindow.wshape, l, t, r, b, ++paintorder});
}

// A window given up takes its texts with it: a scratch page made again at
// the same place for the next label holds none of the last one's.
void textforgetpage(const WINDOW* w)
{
    std::erase_if(drawntexts, [w](const DRAWNTEXT& d) { return d.page == w->wshape; });
}

// Paint that hides whatever was under it (a window cleared, a filled
// rectangle, a background put back) takes the texts it covers with it. A
// text wholly under it is forgotten; one it covers from an edge across the
// text's whole height or width keeps only the rest of its rectangle, so
// strips cleared one after the other still clear it. Anything else leaves
// the text as it was: some of it may still show, and a text drawn there
// later is over it.
// A background put back where it was read in this picture brings back the
// texts drawn before the read, as they were: only those drawn after are
// painted over.
void textforgetcovered(const SHAPE* source, int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (drawntexts.empty())
        return;
    // The box holds every listed text, those of a picture already shown
    // too: paint outside it leaves the list as it is, and the shown
    // picture's texts are settled by the next call that needs the list.
    const uint8_t* page = currentwindow.wshape;
    if (!pagebox.known || pagebox.page != page) {
        pagebox = {page, true, {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN}};
        for (const DRAWNTEXT& d : drawntexts)
            if (d.page == page)
                pagebox.widen(d);
    }
    const BOUNDS& box = pagebox.box;
    if (l >= box.r || box.l >= r || t >= box.b || box.t >= b)
        return;
    textcheckpicturedone();
    uint64_t restores = 0; // texts drawn before this are put back as they were
    for (const GRAB& g : grabs)
        if (g.shape == source && g.page == page && l >= g.l && t >= g.t && r <= g.r && b <= g.b)
            restores = g.order;
    bool gone = false;
    for (DRAWNTEXT& d : drawntexts) {
        if (d.page != page || l >= d.r || d.l >= r || t >= d.b || d.t >= b || d.order < restores)
            continue;
        if (t <= d.t && b >= d.b) {
            if (l <= d.l)
                d.l = std::min<int64_t>(r, d.r);
            else if (r >= d.r)
                d.r = l;
        } else if (l <= d.l && r >= d.r) {
            if (t <= d.t)
                d.t = std::min<int64_t>(b, d.b);
            else if (b >= d.b)
                d.b = t;
        }
        d.painted = true;
        gone = gone || d.l >= d.r || d.t >= d.b;
    }
    if (gone)
        std::erase_if(drawntexts, [](const DRAWNTEXT& d) { return d.l >= d.r || d.t >= d.b; });
}

// A masked blit hides only where its pixels are opaque: a text wholly
// under opaque pixels of it is forgotten (a panel drawn again over the
// value written on it, before the new value); any other text is left as it
// was, as its pixels may show through or around the shape. The 8-bit
// shapes alone are read, whose transparent index is the last one (the
// shadow index before it darkens what is under it: not counted as
// opaque).
void textforgetmasked(const SHAPE* source, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b)
{
    if (drawntexts.empty() || shapetypebyte(source) != SHAPE_8)
        return;
    const uint8_t* page = currentwindow.wshape;
    bool any = false;
    for (const DRAWNTEXT& d : drawntexts)
        any = any || (d.page == page && d.l >= l && d.t >= t && d.r <= r && d.b <= b);
    if (!any)
        return;
    textcheckpicturedone();
    const int64_t rowbytes = std::max(shapewidth(source), 0);
    const uint8_t* pixels = shapepixels(source);
    auto opaque = [&](const DRAWNTEXT& d) {
        for (int64_t py = d.t; py < d.b; py++) {
            const uint8_t* row = pixels + (py - y) * rowbytes;
            for (int64_t px = d.l; px < d.r; px++)
                if (row[px - x] >= 0xFE)
                    return false;
        }
        return true;
    };
    std::erase_if(drawntexts, [&](const DRAWNTEXT& d) {
        return d.page == page && d.l >= l && d.t >= t && d.r <= r && d.b <= b && opaque(d);
    });
    pagebox.known = false;
}

// Two different texts whose glyphs' rectangles meet on one page in one
// picture: one is drawn over the other. The same text again (a shadow, a
// redraw) is not counted. Only what the clip lets through counts: glyphs
// cut off are on no page.
void textcheckoverlap(const char* string, BOUNDS g)
{
    windowremovehook = textforgetpage;
    blitcoverhook = textforgetcovered;
    blitgrabhook = textgrabbed;
    blitmaskhook = textforgetmasked;
    g.l = std::max<int64_t>(g.l, currentwindow.minx);
    g.t = std::max<int64_t>(g.t, currentwindow.miny);
    g.r = std::min<int64_t>(g.r, currentwindow.maxx);
    g.b = std::min<int64_t>(g.b, currentwindow.maxy);
    if (g.r <= g.l || g.b <= g.t)
        return;
    textcheckpicturedone();
    drawnframe = video_framecount();
    const uint8_t* page = currentwindow.wshape;
    // The same text drawn again at its own place paints it whole again.
    std::erase_if(drawntexts,
                  [&](const DRAWNTEXT& d) { return d.page == page && d.text == string && d.x == g.l && d.y == g.t; });
    bool counted = false, doubled = false;
    for (const DRAWNTEXT& d : drawntexts) {
        if (d.page != page || g.l >= d.r || d.l >= g.r || g.t >= d.b || d.t >= g.b)
            continue;
        if (d.text == string) {
            // Itself again a few pixels off is its shadow; further off, the
            // two copies smear into each other.
            const int64_t dx = std::abs(d.x - g.l), dy = std::abs(d.y - g.t);
            const bool shadow = (dx <= shadowreach && dy <= shadowreach) || (dx == dy && dx <= dropreach);
            if (!doubled && !shadow) {
                doubled = true;
                textcheck.doubled++;
                char where[96];
                std::snprintf(where, sizeof where, " (%lld,%lld and %lld,%lld)", static_cast<long long>(g.l),
                              static_cast<long long>(g.t), static_cast<long long>(d.x), static_cast<long long>(d.y));
                textchecknote("drawn over itself:", string, where);
            }
            continue;
        }
        if (counted)
            continue;
        textcheck.overlap++;
        counted = true;
        char where[96];
        std::snprintf(where, sizeof where, " (%lld,%lld-%lld,%lld)", static_cast<long long>(g.l),
                      static_cast<long long>(g.t), static_cast<long long>(g.r), static_cast<long long>(g.b));
        textchecknote("overlaps:", string, (where + (" \"" + d.text.substr(0, 60) + "\"")).c_str());
    }
    if (drawntexts.size() < 1024) {
        drawntexts.push_back({page, g.l, g.t, g.r, g.b, string, g.l, g.t, false, ++paintorder});
        if (pagebox.page == page)
            pagebox.widen(drawntexts.back());
    }
}

// "Text 12" and its forms in the other languages, in any case: what a
// language file holds for a number that has no words.
bool placeholder(const char* string)
{
    static const char* const words[] = {"TEXT ", "TEXTE ", "TEXTO ", "TESTO "};
    for (const char* w : words) {
        size_t n = std::strlen(w), i = 0;
        while (i < n && string[i] && (string[i] & ~0x20) == (w[i] & ~0x20))
            i++;
        if (i < n)
            continue;
        const char* p = string + n;
        if (*p < '0' || *p > '9')
            continue;
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == 0)
            return true;
    }
    return false;
}

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The walk along a string that drawing and measuring share: at most 'limit'
// characters; with 'bounds' nothing is drawn and the glyphs' rectangles
// widen it instead. Leaves the final drawing position in x and y.
void walk(const char* string, int32_t limit, BOUNDS* bounds, int64_t& x, int64_t& y)
{
    FONT& f = currentfont;
    const CHARENTRY* space = getcharacter(32); // also the check that a font is set
    int32_t spaceadvance = space ? charadvance(space) : 0;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(string);
    const uint8_t* p = start;
    x = int64_t(f.textx) + f.centerx;
    y = int64_t(f.texty) + f.centery;
    int64_t linestart = f.textx;
    if (!bounds && f.blitbegin)
        f.blitbegin();
    uint32_t previous = 0;
    bool pastbox = false, offwindow = false;
    char where[96] = "";
    BOUNDS drawn{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int32_t index = 0; index < limit; index++) {
        uint32_t code = f.decoder(&p);
        if (code == 0)
            break;
        if (code == 10) {
            x = linestart;
            y += f.ascent + f.descent;
        } else if (code <= 32) {
            x += spaceadvance;
        } else if (const CHARENTRY* e = getcharacter(code)) {
            if (f.numkerns)
                x += kern(code, previous);
            int64_t dx = x + charxoffset(e), dy = y + charyoffset(e);
            if (f.adjuster) {
                int32_t ax = 0, ay = 0;
                f.adjuster(start, index, &ax, &ay);
                dx += ax;
                dy += ay;
            }
            if (!bounds && charwidth(e) > 0 && charheight(e) > 0) {
                const int64_t r = dx + charwidth(e), b = dy + charheight(e);
                const WINDOW& w = currentwindow;
                const TEXTBOX& box = st.textboxnow;
                const bool off = dx < w.minx || dy < w.miny || r > w.maxx || b > w.maxy;
                const bool past = box.set && (dx < box.l || dy < box.t || r > box.r || b > box.b);
                if ((off && !offwindow) || (past && !pastbox))
                    std::snprintf(where, sizeof where, " (glyph %lld,%lld-%lld,%lld; window %d,%d-%d,%d)",
                                  static_cast<long long>(dx), static_cast<long long>(dy), static_cast<long long>(r),
                                  static_cast<long long>(b), int(w.minx), int(w.miny), int(w.maxx), int(w.maxy));
                offwindow = offwindow || off;
                pastbox = pastbox || past;
                drawn.widen(dx, dy, charwidth(e), charheight(e));
            }
            if (bounds)
                bounds->widen(dx, dy, charwidth(e), charheight(e));
            else if (f.blitter && fits32(dx) && fits32(dy))
                f.blitter(int32_t(dx), int32_t(dy), f.shape, charx(e), chary(e), charwidth(e), charheight(e),
                          f.rowbytes);
            x += charadvance(e);
        } else if (showmissingcharacters) {
            int32_t w = f.maxheight / 4 - 2, h = f.maxheight / 2;
            if (bounds)
                bounds->widen(x, y, w, h);
            else if (fits32(x) && fits32(y))
                drawrect(int32_t(x), int32_t(y), w, h, getcolour(0xFFAA0000));
            x += f.maxheight / 4;
        }
        previous = code;
    }
    if (!bounds && f.blitend)
        f.blitend();
    if (bounds)
        return;
    if (pastbox) {
        textcheck.pastbox++;
        textchecknote("past its box:", string, where);
    }
    if (offwindow && !st.textsliding) {
        textcheck.offwindow++;
        textchecknote("off the window:", string, where);
    }
    if (placeholder(string))
        textcheckplaceholder(string);
    textcheckoverlap(string, drawn);
}

void nojis(const char* module, int line)
{
    if (currentfont.decoder == decodeshiftjis)
        TEXTFAIL(module, line, "text function - THIS FUNCTION DOES NOT SUPPORT JIS STRINGS.\n");
}

} // namespace

void textreset()
{
    textcheckreset();
    st = {};
    drawnframe = 0;
    // The overlap check's record of what is on the pages, and the hooks
    // through which the pages tell it what went.
    std::vector<DRAWNTEXT>().swap(drawntexts);
    windowremovehook = nullptr;
    blitcoverhook = nullptr;
    blitgrabhook = nullptr;
    blitmaskhook = nullptr;
    paintorder = 0;
    std::vector<GRAB>().swap(grabs);
    pagebox = {};
}

TEXTCHECK textcheck;

void textbox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    st.textboxnow = {true, left, top, right, bottom};
}

void textendbox() { st.textboxnow = {}; }

void textslide(bool sliding) { st.textsliding = sliding; }

void textcheckreset()
{
    textcheck = {};
    st.textchecknotes.clear();
    drawntexts.clear();
    grabs.clear();
}

void textcheckpicturedone()
{
    if (drawntexts.empty() || video_framecount() == drawnframe)
        return;
    for (const DRAWNTEXT& d : drawntexts) {
        if (!d.painted)
            continue;
        textcheck.hidden++;
        char where[96];
        std::snprintf(where, sizeof where, " (%lld,%lld-%lld,%lld showing)", static_cast<long long>(d.l),
                      static_cast<long long>(d.t), static_cast<long long>(d.r), static_cast<long long>(d.b));
        textchecknote("hidden by later paint:", d.text.c_str(), where);
    }
    drawntexts.clear();
    grabs.clear();
}

void textcheckbutton(const char* what, const char* label, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t width, int32_t height)
{
    if (label && label[std::strspn(label, " ")] == 0) {
        textcheck.blank++;
        textchecknote("blank label:", what);
    }
    if (right <= std::max(left, 0) || bottom <= std::max(top, 0) || left >= width || top >= height) {
        textcheck.nowhere++;
        char where[64];
        std::snprintf(where, sizeof where, " (%d,%d-%d,%d)", int(left), int(top), int(right), int(bottom));
        textchecknote("drawn nowhere:", what, where);
    }
}

void textchecksetnotehook(TEXTCHECKNOTEHOOK hook) { st.notehook = hook; }

void textcheckplaceholder(const char* what)
{
    textcheck.placeholder++;
    textchecknote("placeholder:", what);
}

std::string textcheckreport()
{
    textcheckpicturedone();
    std::string text = "pastbox " + std::to_string(textcheck.pastbox) + "\noffwindow " +
        std::to_string(textcheck.offwindow) + "\nplaceholder " + std::to_string(textcheck.placeholder) + "\noverlap " +
        std::to_string(textcheck.overlap) + "\nhidden " + std::to_string(textcheck.hidden) + "\ndoubled " +
        std::to_string(textcheck.doubled) + "\nblank " + std::to_string(textcheck.blank) + "\nnowhere " +
        std::to_string(textcheck.nowhere) + "\n";
    for (const std::string& n : st.textchecknotes)
        text += n + "\n";
    return text;
}

void textcheckatexit()
{
    if (const char* path = std::getenv("KOVA_TEXTREPORT"); !path || !*path)
        return;
    std::atexit([] {
        const char* path = std::getenv("KOVA_TEXTREPORT");
        FILE* f = path ? std::fopen(path, "w") : nullptr;
        if (!f) {
            std::fprintf(stderr, "KOVA_TEXTREPORT: cannot write %s\n", path ? path : "");
            return;
        }
        const std::string text = textcheckreport();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    });
}

int32_t fortext(const char* string)
{
    int64_t x, y;
    walk(string, INT32_MAX, nullptr, x, y);
    currentfont.textx = clamp32(x - currentfont.centerx);
    currentfont.texty = clamp32(y - currentfont.centery);
    return currentfont.textx;
}

int32_t fortextxy(const char* string, int32_t x, int32_t y)
{
    textposition(x, y);
    return fortext(string);
}

int32_t forftextxy(int32_t x, int32_t y, const char* format, ...)
{
    nojis("font\\textforf", 64);
    // Bounded (not vsprintf): the values may be names from files or other
    // machines.
    char text[TEXTBUFFERSIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return fortextxy(text, x, y);
}

void centertext(const char* string, int32_t y)
{
    int32_t oldx = currentfont.textx, oldy = currentfont.texty;
    textposition((screenwidth - textpixels(string)) / 2, y);
    fortext(string);
    textposition(oldx, oldy);
}

void centerfortext(const char* string, int32_t y) { centertext(string, y); }

void centerftext(int32_t y, const char* format, ...)
{
    nojis("font\\textcen", 58);
    char text[TEXTBUFFERSIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    centertext(text, y);
}

void movt(const char* string)
{
    FONT saved;
    savefont(&saved);
    settextmode(0);
    textcolour(currentfont.forecolour, currentfont.backcolour);
    int32_t x, y, w, h;
    textrect(string, &x, &y, &w, &h);
    drawrect(currentfont.textx + x, currentfont.texty + y, w, h, currentfont.backcolour);
    fortext(string);
    restorefont(&saved);
}

void movtxy(const char* string, int32_t x, int32_t y)
{
    textposition(x, y);
    movt(string);
}

void movftxy(int32_t x, int32_t y, const char* format, ...)
{
    nojis("font\\textmovf", 61);
    char text[TEXTBUFFERSIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    movtxy(text, x, y);
}

int32_t textnpixels(const char* string, int32_t n)
{
    FONT& f = currentfont;
    getcharacter(32); // the check that a font is set
    const uint8_t* p = reinterpret_cast<const uint8_t*>(string);
    int64_t width = 0;
    uint32_t previous = 0;
    for (int32_t i = 0; i < n; i++) {
        uint32_t code = f.decoder(&p);
        if (code == 0)
            break;
        if (const CHARENTRY* e = getcharacter(code)) {
            if (f.numkerns)
                width += kern(code, previous);
            width += charadvance(e);
        }
        previous = code;
    }
    return clamp32(width);
}

int32_t textpixels(const char* string) { return textnpixels(string, measurelimit); }

void textnrect(const char* string, int32_t n, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    const FONT& f = currentfont;
    BOUNDS b{f.textx, f.texty, f.textx, f.texty};
    int64_t ex, ey;
    walk(string, std::min(n, measurelimit), &b, ex, ey);
    *x = clamp32(b.l - f.textx);
    *y = clamp32(b.t - f.texty);
    *width = clamp32(b.r - b.l);
    *height = clamp32(b.b - b.t);
}

void textrect(const char* string, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    textnrect(string, measurelimit, x, y, width, height);
}

} // namespace kova
