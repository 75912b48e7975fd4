// The window backend: an SDL2 window owned by a thread of its own. The thread
// makes every SDL video call, runs the event loop and presents the frames the
// main program hands over (video_refresh), so a busy main program never
// freezes the window.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/cpu.h"
#include "platform/shutdown.h"
#include "platform/video.h"
#include "platform/videoframe.h"

namespace kova {

namespace {

// The thread lives from the first window to the end of the process and keeps
// SDL's video subsystem up all that time (shutting it down would unload the
// display drivers under their own allocations); windows come and go on it.
struct WINDOWSTATE {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    bool running = false; // the thread exists
    bool sdlfailed = false; // the video subsystem could not start
    bool wantopen = false;
    bool open = false;
    bool answered = false; // the thread has acted on the last open or close
    VIDEOFRAMEREF pending;
    bool haspending = false;
    bool capturewanted = false;
    bool captured = false;
    std::vector<uint32_t> capture;
    int capturew = 0, captureh = 0;
    VIDEOPLACEMENT captureplace{};
    std::vector<VIDEOEVENTHOOK> hooks;
    std::atomic<int> quit{0};

    ~WINDOWSTATE() { end(); }
    // The thread closes the window and ends. The thread itself (the display's
    // library ending the program from inside it) is let go: it cannot join
    // itself, and the process is ending.
    void end()
    {
        {
            std::lock_guard<std::mutex> lk(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
};

WINDOWSTATE& state()
{
    static WINDOWSTATE s;
    return s;
}

// The picture's shape on a 4:3 monitor: 320 x 200 and 640 x 400 have tall
// pixels, every other mode square ones.
void displaysize(int w, int h, int& dw, int& dh)
{
    dw = w;
    dh = (w * 10 == h * 16) ? w * 3 / 4 : h;
}

SDL_Rect placement(int ow, int oh, int w, int h)
{
    int dw, dh;
    displaysize(w, h, dw, dh);
    SDL_Rect r{0, 0, ow, oh};
    if (dw <= 0 || dh <= 0)
        return r;
    int s = std::min(ow / dw, oh / dh);
    if (s >= 1) {
        r.w = dw * s;
        r.h = dh * s;
    } else if (int64_t(ow) * dh < int64_t(oh) * dw) {
        r.w = ow;
        r.h = int(int64_t(ow) * dh / dw);
    } else {
        r.h = oh;
        r.w = int(int64_t(oh) * dw / dh);
    }
    r.x = (ow - r.w) / 2;
    r.y = (oh - r.h) / 2;
    return r;
}

// Whether a renderer draws with the processor: SDL's own software renderer,
// or OpenGL on a software rasteriser (a display with no graphics card), which
// spends several times the frame's bytes in threads of this process on every
// presentation.
bool softwarerenderer(SDL_Renderer* r)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0)
        return false;
    if (info.flags & SDL_RENDERER_SOFTWARE)
        return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is current on this thread.
    using GLGETSTRING = const unsigned char* (*)(unsigned int);
    auto getstring = reinterpret_cast<GLGETSTRING>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getstring ? reinterpret_cast<const char*>(getstring(0x1F01)) : nullptr; // GL_RENDERER
    return name &&
        (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "swrast") ||
         std::strstr(name, "Software Rasterizer"));
}

// KOVA_WINDOWDRAW: "direct" draws into the window's own surface, "renderer"
// through an SDL renderer; unset, the surface where the renderer would draw
// with the processor anyway.
enum class WINDOWDRAW { choose, direct, renderer };
WINDOWDRAW windowdraw()
{
    const char* v = std::getenv("KOVA_WINDOWDRAW");
    if (v && std::strcmp(v, "direct") == 0)
        return WINDOWDRAW::direct;
    if (v && std::strcmp(v, "renderer") == 0)
        return WINDOWDRAW::renderer;
    return WINDOWDRAW::choose;
}

SDL_Window* newwindow()
{
    return SDL_CreateWindow("KOVA '97", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_RESIZABLE);
}

// A window surface the frames convert into as they are: 32-bit pixels with
// red, green and blue in the bytes 0x00RRGGBB names.
bool xrgbsurface(SDL_Surface* s)
{
    return s && s->pixels && s->format && s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000 &&
        s->format->Gmask == 0xFF00 && s->format->Bmask == 0xFF;
}

struct WINDOWRES {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texw = 0, texh = 0;
    bool fullscreen = false;
    bool haveframe = false;
    // Drawn into the window's surface: the frame on show is kept to draw
    // again, and a scaled picture goes through rows converted once.
    bool direct = false;
    VIDEOFRAMEREF last;
    std::vector<uint32_t> rows;
    std::vector<int> columns;

    bool create()
    {
        WINDOWDRAW how = windowdraw();
        window = newwindow();
        if (window && how != WINDOWDRAW::direct) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
            if (renderer && how == WINDOWDRAW::choose && softwarerenderer(renderer)) {
                // A fresh window: one a renderer has drawn in may not take
                // its surface.
                SDL_DestroyRenderer(renderer);
                renderer = nullptr;
                SDL_DestroyWindow(window);
                window = newwindow();
                how = WINDOWDRAW::direct;
            }
        }
        if (window && how == WINDOWDRAW::direct) {
            direct = xrgbsurface(SDL_GetWindowSurface(window));
            if (!direct) {
                SDL_DestroyWindow(window);
                window = newwindow();
            }
        }
        if (window && !direct && !renderer) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
            if (!renderer)
                renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer && !direct) {
            std::fprintf(stderr, "video: no window (%s); running headless\n", SDL_GetError());
            destroy();
            return false;
        }
        return true;
    }
    void destroy()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        videoframe_release(last);
        *this = WINDOWRES{};
    }
};

// The frame into the window's surface in the placement's rectangle, black
// round it: converted straight in at its own size, otherwise each row once
// and then widened and repeated to the rectangle (nearest pixels).
bool drawdirect(WINDOWRES& w)
{
    SDL_Surface* s = SDL_GetWindowSurface(w.window);
    if (!xrgbsurface(s) || !w.last)
        return false;
    const VIDEOFRAME& f = *w.last;
    SDL_Rect r = placement(s->w, s->h, f.width, f.height);
    if (r.w <= 0 || r.h <= 0)
        return false;
    if (r.x > 0 || r.y > 0 || r.w < s->w || r.h < s->h)
        SDL_FillRect(s, nullptr, 0);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return false;
    auto* at = static_cast<uint8_t*>(s->pixels) + size_t(r.y) * size_t(s->pitch) + size_t(r.x) * 4;
    if (r.w == f.width && r.h == f.height) {
        videoframe_convert(f, reinterpret_cast<uint32_t*>(at), size_t(s->pitch));
    } else {
        w.rows.resize(size_t(f.width) * size_t(f.height));
        videoframe_convert(f, w.rows.data(), size_t(f.width) * 4);
        w.columns.resize(size_t(r.w));
        for (int x = 0; x < r.w; x++)
            w.columns[size_t(x)] = int(int64_t(x) * f.width / r.w);
        int shown = -1;
        for (int y = 0; y < r.h; y++) {
            auto* d = reinterpret_cast<uint32_t*>(at + size_t(y) * size_t(s->pitch));
            int from = int(int64_t(y) * f.height / r.h);
            if (from == shown) {
                std::memcpy(d, at + size_t(y - 1) * size_t(s->pitch), size_t(r.w) * 4);
                continue;
            }
            const uint32_t* row = w.rows.data() + size_t(from) * size_t(f.width);
            for (int x = 0; x < r.w; x++)
                d[x] = row[w.columns[size_t(x)]];
            shown = from;
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return true;
}

// The X display's library ends the program with exit() on this thread when
// its connection goes (the server stopped). When the main program is leaving
// at that moment (a supervisor stops the program and its display together),
// two exits would run the exit handlers at once and crash in them; the
// machine ends here instead, at once, with the status that exit would give.
int displaygone(void*)
{
    std::fputs("video: the display has gone; the program ends\n", stderr);
    platform_leavefromthread(1);
}

void hookdisplayloss()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    // The library SDL loaded (no new copy): its handler is process-wide.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return;
    using IOHANDLER = int (*)(void*);
    if (auto set = reinterpret_cast<IOHANDLER (*)(IOHANDLER)>(dlsym(lib, "XSetIOErrorHandler")))
        set(displaygone);
    dlclose(lib);
}

void run(WINDOWSTATE& st)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A window's own surface is the display's memory, not another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: no display (%s); running headless\n", SDL_GetError());
        std::lock_guard<std::mutex> lk(st.lock);
        st.sdlfailed = true;
        st.answered = true;
        st.wake.notify_all();
        return;
    }
    hookdisplayloss();
    WINDOWRES w;
    VIDEOFRAMEREF frame;
    for (;;) {
        bool newframe = false, capture = false;
        {
            std::unique_lock<std::mutex> lk(st.lock);
            st.wake.wait_for(lk, std::chrono::milliseconds(8), [&] {
                return st.stop || st.wantopen != st.open || st.haspending || (st.capturewanted && w.haveframe);
            });
            if (st.stop)
                break;
            if (st.wantopen != st.open) {
                if (st.wantopen) {
                    lk.unlock();
                    bool ok = w.create();
                    lk.lock();
                    st.open = ok;
                    if (!ok)
                        st.wantopen = false;
                } else {
                    lk.unlock();
                    w.destroy();
                    lk.lock();
                    st.open = false;
                    st.haspending = false;
                }
                st.answered = true;
                st.wake.notify_all();
            }
            if (!st.open)
                continue;
            if (st.haspending) {
                std::swap(frame, st.pending);
                st.haspending = false;
                newframe = true;
            }
            capture = st.capturewanted;
        }
        if (newframe && !videoframe_settle(frame)) {
            // Replaced before it could be shown: the next one is coming.
            videoframe_release(frame);
            newframe = false;
        }
        bool redraw = newframe;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                st.quit = 1;
            if (e.type == SDL_WINDOWEVENT)
                redraw = true;
            // Alt+Enter toggles fullscreen and is kept from the game (Enter
            // chooses in its menus); F11 is one of the match's menu keys.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                if (!e.key.repeat) {
                    w.fullscreen = !w.fullscreen;
                    SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    redraw = true;
                }
                continue;
            }
            std::vector<VIDEOEVENTHOOK> hooks;
            {
                std::lock_guard<std::mutex> lk(st.lock);
                hooks = st.hooks;
            }
            for (auto h : hooks)
                h(e);
        }
        if (newframe && frame && frame->width > 0 && frame->height > 0) {
            if (w.texw != frame->width || w.texh != frame->height || (!w.direct && !w.texture)) {
                if (w.texture)
                    SDL_DestroyTexture(w.texture);
                w.texture = nullptr;
                if (!w.direct)
                    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                  frame->width, frame->height);
                w.texw = frame->width;
                w.texh = frame->height;
                if (!w.fullscreen) {
                    int dw, dh;
                    displaysize(w.texw, w.texh, dw, dh);
                    int scale = std::max(1, 960 / dw);
                    SDL_SetWindowSize(w.window, dw * scale, dh * scale);
                    // The new size grows from the old corner: centre it again.
                    SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
                }
            }
            if (w.direct) {
                // Kept to draw again; the one before is let go.
                std::swap(w.last, frame);
                w.haveframe = true;
                redraw = true;
            } else {
                // Straight from the captured frame into the texture: one pass.
                void* pixels = nullptr;
                int pitch = 0;
                w.haveframe = w.texture && SDL_LockTexture(w.texture, nullptr, &pixels, &pitch) == 0;
                if (w.haveframe) {
                    videoframe_convert(*frame, static_cast<uint32_t*>(pixels), size_t(pitch));
                    SDL_UnlockTexture(w.texture);
                }
            }
        }
        if (newframe)
            videoframe_release(frame);
        if (!redraw && !(capture && w.haveframe))
            continue;
        int ow = 0, oh = 0;
        std::vector<uint32_t> px;
        bool drawn = false;
        if (w.direct) {
            drawn = w.haveframe && drawdirect(w);
            SDL_Surface* out = SDL_GetWindowSurface(w.window);
            if (drawn && capture && out) {
                ow = out->w;
                oh = out->h;
                px.resize(size_t(ow) * size_t(oh));
                for (int y = 0; y < oh; y++)
                    std::memcpy(px.data() + size_t(y) * size_t(ow),
                                static_cast<const uint8_t*>(out->pixels) + size_t(y) * size_t(out->pitch),
                                size_t(ow) * 4);
            }
        } else {
            SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
            SDL_RenderClear(w.renderer);
            SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
            if (w.haveframe) {
                SDL_Rect dst = placement(ow, oh, w.texw, w.texh);
                SDL_RenderCopy(w.renderer, w.texture, nullptr, &dst);
                drawn = true;
            }
            if (capture && drawn && ow > 0 && oh > 0) {
                px.resize(size_t(ow) * size_t(oh));
                if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), ow * 4) != 0)
                    px.clear();
            }
        }
        if (capture && drawn && !px.empty()) {
            for (auto& p : px)
                p &= 0xFFFFFF;
            std::lock_guard<std::mutex> lk(st.lock);
            st.capture = std::move(px);
            st.capturew = ow;
            st.captureh = oh;
            VIDEOPLACEMENT& at = st.captureplace;
            SDL_GetWindowPosition(w.window, &at.x, &at.y);
            SDL_GetWindowSize(w.window, &at.width, &at.height);
            SDL_Rect d{};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.window)), &d);
            at.displayx = d.x;
            at.displayy = d.y;
            at.displaywidth = d.w;
            at.displayheight = d.h;
            st.captured = true;
            st.capturewanted = false;
        }
        if (capture)
            st.wake.notify_all();
        if (w.direct) {
            if (drawn)
                SDL_UpdateWindowSurface(w.window);
        } else {
            SDL_RenderPresent(w.renderer);
        }
    }
    w.destroy();
}

} // namespace

bool videosdl_open()
{
    WINDOWSTATE& st = state();
    std::unique_lock<std::mutex> lk(st.lock);
    if (st.sdlfailed)
        return false;
    if (st.open && st.wantopen)
        return true;
    st.wantopen = true;
    st.answered = false;
    st.quit = 0;
    if (!st.running) {
        st.running = true;
        st.thread = std::thread(run, std::ref(st));
    }
    st.wake.notify_all();
    st.wake.wait(lk, [&] { return st.answered; });
    return st.open;
}

void videosdl_close()
{
    WINDOWSTATE& st = state();
    std::unique_lock<std::mutex> lk(st.lock);
    if (!st.running || st.sdlfailed || (!st.open && !st.wantopen))
        return;
    st.wantopen = false;
    st.answered = false;
    st.wake.notify_all();
    st.wake.wait(lk, [&] { return st.answered; });
}

bool videosdl_isopen()
{
    WINDOWSTATE& st = state();
    std::lock_guard<std::mutex> lk(st.lock);
    return st.open && st.wantopen;
}

void videosdl_show(VIDEOFRAMEREF f)
{
    WINDOWSTATE& st = state();
    {
        std::lock_guard<std::mutex> lk(st.lock);
        std::swap(st.pending, f);
        st.haspending = true;
    }
    st.wake.notify_all();
    // f, the frame replaced unseen, is let go here on the card's thread.
}

int videosdl_capture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms, VIDEOPLACEMENT* place)
{
    WINDOWSTATE& st = state();
    std::unique_lock<std::mutex> lk(st.lock);
    st.captured = false;
    st.capturewanted = true;
    st.wake.notify_all();
    bool ok = st.wake.wait_for(lk, std::chrono::milliseconds(timeoutms), [&] { return st.captured || !st.open; });
    st.capturewanted = false;
    if (!ok || !st.captured)
        return 0;
    xrgb = std::move(st.capture);
    width = st.capturew;
    height = st.captureh;
    if (place)
        *place = st.captureplace;
    return 1;
}

void videosdl_stop()
{
    WINDOWSTATE& st = state();
    st.end();
    std::lock_guard<std::mutex> lk(st.lock);
    st.running = false;
    st.open = st.wantopen = false;
    st.stop = false;
}

int videosdl_quitrequested() { return state().quit.load(); }

void videosdl_addeventhook(VIDEOEVENTHOOK hook)
{
    WINDOWSTATE& st = state();
    std::lock_guard<std::mutex> lk(st.lock);
    st.hooks.push_back(hook);
}

void videosdl_reset()
{
    // The window's thread and SDL's video subsystem last as long as the
    // process (see WINDOWSTATE); the window itself closes with the card's
    // reset. What the program set or the window saw goes.
    WINDOWSTATE& st = state();
    {
        std::lock_guard<std::mutex> lk(st.lock);
        // Emptied with their storage, as a fresh program has none.
        std::vector<VIDEOEVENTHOOK>().swap(st.hooks);
        st.capturewanted = st.captured = false;
        std::vector<uint32_t>().swap(st.capture);
        st.quit = 0;
    }
    videopacing_reset();
}

} // namespace kova
