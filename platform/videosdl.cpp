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

#include "platform/videoframe.h"

namespace {

struct WINDOWSTATE {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    bool started = false; // the thread has finished opening (successfully or not)
    bool open = false;
    VIDEOFRAME pending;
    bool haspending = false;
    bool capturewanted = false;
    bool captured = false;
    std::vector<uint32_t> capture;
    int capturew = 0, captureh = 0;
    std::vector<VIDEOEVENTHOOK> hooks;
    std::atomic<int> quit{0};

    ~WINDOWSTATE() { shutdown(); }

    void shutdown()
    {
        {
            std::lock_guard<std::mutex> lk(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        std::lock_guard<std::mutex> lk(lock);
        open = false;
        started = false;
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

void run(WINDOWSTATE& st)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        window = SDL_CreateWindow("KOVA '97", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                  SDL_WINDOW_RESIZABLE);
        if (window) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
            if (!renderer)
                renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    {
        std::lock_guard<std::mutex> lk(st.lock);
        st.started = true;
        st.open = renderer != nullptr;
    }
    st.wake.notify_all();
    if (!renderer) {
        std::fprintf(stderr, "video: no window (%s); running headless\n", SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }

    SDL_Texture* texture = nullptr;
    int texw = 0, texh = 0;
    bool fullscreen = false;
    std::vector<uint32_t> xrgb;
    VIDEOFRAME frame;
    bool haveframe = false;
    for (;;) {
        bool newframe = false, capture = false;
        {
            std::unique_lock<std::mutex> lk(st.lock);
            st.wake.wait_for(lk, std::chrono::milliseconds(8),
                             [&] { return st.stop || st.haspending || (st.capturewanted && haveframe); });
            if (st.stop)
                break;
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
                (e.key.keysym.sym == SDLK_F11 ||
                 (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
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
        if (newframe && frame.width > 0 && frame.height > 0) {
            if (!texture || texw != frame.width || texh != frame.height) {
                if (texture)
                    SDL_DestroyTexture(texture);
                texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            frame.width, frame.height);
                texw = frame.width;
                texh = frame.height;
                if (!fullscreen) {
                    int dw, dh;
                    displaysize(texw, texh, dw, dh);
                    int s = std::max(1, 960 / dw);
                    SDL_SetWindowSize(window, dw * s, dh * s);
                }
            }
            videoframe_toxrgb(frame, xrgb);
            if (texture)
                SDL_UpdateTexture(texture, nullptr, xrgb.data(), texw * 4);
            haveframe = texture != nullptr;
        }
        if (!redraw && !(capture && haveframe))
            continue;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        if (haveframe) {
            SDL_Rect dst = placement(ow, oh, texw, texh);
            SDL_RenderCopy(renderer, texture, nullptr, &dst);
        }
        if (capture && haveframe && ow > 0 && oh > 0) {
            std::vector<uint32_t> px(size_t(ow) * oh);
            if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), ow * 4) == 0) {
                for (auto& p : px)
                    p &= 0xFFFFFF;
                std::lock_guard<std::mutex> lk(st.lock);
                st.capture = std::move(px);
                st.capturew = ow;
                st.captureh = oh;
                st.captured = true;
                st.capturewanted = false;
            }
            st.wake.notify_all();
        }
        SDL_RenderPresent(renderer);
    }
    if (texture)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

bool videosdl_open()
{
    WINDOWSTATE& st = state();
    if (videosdl_isopen())
        return true;
    st.shutdown();
    {
        std::lock_guard<std::mutex> lk(st.lock);
        st.stop = false;
        st.started = false;
        st.open = false;
        st.haspending = false;
        st.quit = 0;
    }
    st.thread = std::thread(run, std::ref(st));
    std::unique_lock<std::mutex> lk(st.lock);
    st.wake.wait(lk, [&] { return st.started; });
    bool ok = st.open;
    lk.unlock();
    if (!ok)
        st.shutdown();
    return ok;
}

void videosdl_close() { state().shutdown(); }

bool videosdl_isopen()
{
    WINDOWSTATE& st = state();
    std::lock_guard<std::mutex> lk(st.lock);
    return st.open && !st.stop;
}

void videosdl_show(const VIDEOFRAME& f)
{
    WINDOWSTATE& st = state();
    {
        std::lock_guard<std::mutex> lk(st.lock);
        st.pending = f;
        st.haspending = true;
    }
    st.wake.notify_all();
}

int videosdl_capture(std::vector<uint32_t>& xrgb, int& width, int& height, int timeoutms)
{
    WINDOWSTATE& st = state();
    std::unique_lock<std::mutex> lk(st.lock);
    st.captured = false;
    st.capturewanted = true;
    st.wake.notify_all();
    bool ok = st.wake.wait_for(lk, std::chrono::milliseconds(timeoutms), [&] { return st.captured || st.stop; });
    st.capturewanted = false;
    if (!ok || !st.captured)
        return 0;
    xrgb = std::move(st.capture);
    width = st.capturew;
    height = st.captureh;
    return 1;
}

int videosdl_quitrequested() { return state().quit.load(); }

void videosdl_addeventhook(VIDEOEVENTHOOK hook)
{
    WINDOWSTATE& st = state();
    std::lock_guard<std::mutex> lk(st.lock);
    st.hooks.push_back(hook);
}
