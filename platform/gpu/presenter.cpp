#include "platform/gpu/presenter.h"

#include <SDL.h>

#include <algorithm>

namespace plat {

struct Presenter::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int tex_w = 0, tex_h = 0;
    bool renderer_failed = false;

    ~Impl()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
    }

    bool ensure_renderer()
    {
        if (renderer)
            return true;
        if (!window || renderer_failed)
            return false;
        // A renderer named in SDL_RENDER_DRIVER is taken as it is. Otherwise headless drivers get
        // the software renderer: nothing is shown, so no GL stack is loaded to show it. The window
        // surface the software renderer draws into must not be backed by a GL renderer of its own
        // either (SDL does that where it can, unless SDL_FRAMEBUFFER_ACCELERATION says otherwise).
        const char* driver = SDL_GetCurrentVideoDriver();
        bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
        const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (chosen && *chosen) {
            renderer = SDL_CreateRenderer(window, -1, 0);
        } else if (headless) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        } else {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        }
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            renderer_failed = true;
        return renderer != nullptr;
    }

    // The back buffer's layout (8 bits each of red, green and blue from bit 16 down). The software
    // renderer copies the texture into the window surface: in the surface's own format when it
    // has that layout (RGB888 ignores the top byte, as an opaque copy does), so that the copy is a
    // plain row copy instead of a conversion of every pixel.
    uint32_t texture_format() const
    {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0
            && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888)
            return SDL_PIXELFORMAT_RGB888;
        return SDL_PIXELFORMAT_ARGB8888;
    }

    bool ensure_texture(int w, int h)
    {
        if (texture && tex_w == w && tex_h == h)
            return true;
        if (texture)
            SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, texture_format(), SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture)
            return false;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        tex_w = w;
        tex_h = h;
        return true;
    }
};

Presenter::Presenter(void* window)
    : impl_(std::make_unique<Impl>())
{
    impl_->window = static_cast<SDL_Window*>(window);
}

Presenter::~Presenter() = default;

bool Presenter::active() const
{
    return impl_->renderer != nullptr;
}

void Presenter::configure(uint32_t width, uint32_t height, bool windowed)
{
    SDL_Window* w = impl_->window;
    if (!w)
        return;
    if (windowed) {
        SDL_SetWindowFullscreen(w, 0);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w, &cw, &ch);
        if (cw != int(width) || ch != int(height))
            SDL_SetWindowSize(w, int(width), int(height));
    } else {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

Rect Presenter::fit_rect(int out_w, int out_h, int src_w, int src_h)
{
    if (out_w <= 0 || out_h <= 0 || src_w <= 0 || src_h <= 0)
        return {0, 0, 0, 0};
    int w = out_w, h = int(int64_t(out_w) * src_h / src_w);
    if (h > out_h) {
        h = out_h;
        w = int(int64_t(out_h) * src_w / src_h);
    }
    int x = (out_w - w) / 2, y = (out_h - h) / 2;
    return {x, y, x + w, y + h};
}

bool Presenter::present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_bytes, bool)
{
    if (!impl_->ensure_renderer())
        return true;
    if (!impl_->ensure_texture(int(width), int(height)))
        return true;
    SDL_UpdateTexture(impl_->texture, nullptr, pixels, int(pitch_bytes));
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh) != 0)
        return true;
    Rect r = fit_rect(ow, oh, int(width), int(height));
    SDL_Rect dst{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // Bars only where the picture leaves some of the output uncovered; an opaque copy over all
    // of it needs no clear first.
    if (dst.x != 0 || dst.y != 0 || dst.w != ow || dst.h != oh) {
        SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
        SDL_RenderClear(impl_->renderer);
    }
    SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, &dst);
    SDL_RenderPresent(impl_->renderer);
    return true;
}

} // namespace plat
