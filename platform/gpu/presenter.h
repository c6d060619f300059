// Shows the back buffer in the window: each present uploads it into one streaming texture and
// draws it scaled to the window with nearest-pixel sampling, keeping the aspect ratio (bars fill
// the rest). Without a window, or when the video driver offers no renderer (headless runs), every
// present still succeeds and shows nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/gpu_types.h"

namespace plat {

class Presenter {
public:
    // window: an SDL_Window*, or null.
    explicit Presenter(void* window);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Window mode for a back buffer of width x height: a window of that size, or full screen.
    void configure(uint32_t width, uint32_t height, bool windowed);
    // Shows one frame of 32-bit pixels; has_alpha false means the top byte is not alpha.
    bool present(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_bytes, bool has_alpha);
    // True when frames reach a renderer.
    bool active() const;

    // The largest rectangle of the source's aspect ratio centred in an output of out_w x out_h.
    static Rect fit_rect(int out_w, int out_h, int src_w, int src_h);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
