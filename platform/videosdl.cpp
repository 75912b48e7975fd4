// The window backend: an SDL2 window owned by a thread of its own. The thread
// makes every SDL video call, runs the event loop and presents the frames the
// main program hands over (video_refresh), so a busy main program never
// freezes the window.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/cpu.h"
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

    ~WINDOWSTATE()
    {
        {
            std::lock_guard<std::mutex> lk(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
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

struct WINDOWRES {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texw = 0, texh = 0;
    bool fullscreen = false;
    bool haveframe = false;

    bool create()
    {
        window = SDL_CreateWindow("KOVA '97", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                  SDL_WINDOW_RESIZABLE);
        if (window) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
            if (!renderer)
                renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer) {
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
        *this = WINDOWRES{};
    }
};

void run(WINDOWSTATE& st)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: no display (%s); running headless\n", SDL_GetError());
        std::lock_guard<std::mutex> lk(st.lock);
        st.sdlfailed = true;
        st.answered = true;
        st.wake.notify_all();
        return;
    }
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
        bool redraw = newframe;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                st.quit = 1;
            if (e.type == SDL_WINDOWEVENT)
                redraw = true;
            if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                w.fullscreen = !w.fullscreen;
                SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                redraw = true;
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
            if (!w.texture || w.texw != frame->width || w.texh != frame->height) {
                if (w.texture)
                    SDL_DestroyTexture(w.texture);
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
            // Straight from the captured frame into the texture: one pass.
            void* pixels = nullptr;
            int pitch = 0;
            w.haveframe = w.texture && SDL_LockTexture(w.texture, nullptr, &pixels, &pitch) == 0;
            if (w.haveframe) {
                videoframe_convert(*frame, static_cast<uint32_t*>(pixels), size_t(pitch));
                SDL_UnlockTexture(w.texture);
            }
        }
        if (newframe)
            videoframe_release(frame);
        if (!redraw && !(capture && w.haveframe))
            continue;
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
        if (w.haveframe) {
            SDL_Rect dst = placement(ow, oh, w.texw, w.texh);
            SDL_RenderCopy(w.renderer, w.texture, nullptr, &dst);
        }
        if (capture && w.haveframe && ow > 0 && oh > 0) {
            std::vector<uint32_t> px(size_t(ow) * oh);
            if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), ow * 4) == 0) {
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
            st.wake.notify_all();
        }
        SDL_RenderPresent(w.renderer);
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

namespace {

// Paced, a flip that comes sooner than 1/70 s after the last waits for the
// next refresh rather than drawing pictures nobody sees at full speed on a
// core. (Never while the caller holds the interrupt flag: the timer must not
// wait on it.)
std::atomic<int> pacing{0};

void pacepresent()
{
    if (!pacing.load())
        return;
    using clock = std::chrono::steady_clock;
    static clock::time_point next;
    constexpr auto period = std::chrono::microseconds(1000000 / 70);
    const clock::time_point now = clock::now();
    if (!interruptsenabled() || now >= next) {
        next = now + period;
        return;
    }
    std::this_thread::sleep_until(next);
    next += period;
}

} // namespace

void video_setpacing(int on) { pacing = on ? 1 : 0; }

void videosdl_show(VIDEOFRAMEREF f)
{
    pacepresent();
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

int videosdl_quitrequested() { return state().quit.load(); }

void videosdl_addeventhook(VIDEOEVENTHOOK hook)
{
    WINDOWSTATE& st = state();
    std::lock_guard<std::mutex> lk(st.lock);
    st.hooks.push_back(hook);
}

} // namespace kova
