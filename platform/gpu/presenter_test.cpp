// The presenter's scaling and headless presentation.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/presenter.h"

namespace plat::test {
namespace {

TEST(Presenter, FitKeepsTheAspectRatioWithBars)
{
    struct Case {
        int ow, oh;
        Rect want;
    };
    const Case cases[] = {{640, 480, {0, 0, 640, 480}},
                          {1280, 960, {0, 0, 1280, 960}},
                          {1920, 1080, {240, 0, 1680, 1080}},
                          {1000, 1000, {0, 125, 1000, 875}},
                          {0, 480, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        Rect r = Presenter::fit_rect(c.ow, c.oh, 640, 480);
        EXPECT_EQ(r.left, c.want.left) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

// Headless runs present through SDL's software renderer into a plain window surface: no GL
// library is loaded for frames nobody sees (it costs a processor core's worth of idle work).
TEST(Presenter, HeadlessPresentsLoadNoGlStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_RENDER_DRIVER");
            unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                std::exit(0); // no such driver: nothing to check
            SDL_Window* win = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
            if (!win)
                std::exit(0);
            {
                GpuRef<Gpu> gpu(Gpu::create(32));
                PresentParameters pp;
                GpuRef<Device> dev;
                if (gpu->create_device(0, device_type::hal, win, create_flag::hardware_vertex_processing, &pp,
                                       dev.put())
                    != gpu_ok)
                    std::exit(2);
                dev->present();
                dev->present();
            }
            std::ifstream maps("/proc/self/maps");
            std::string line;
            while (std::getline(maps, line)) {
                if (line.find("libEGL") != std::string::npos || line.find("libGL") != std::string::npos) {
                    std::fprintf(stderr, "loaded: %s\n", line.c_str());
                    std::exit(1);
                }
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// What a headless window shows: the back buffer's colours whatever its top byte holds, and black
// bars where a picture of another shape leaves the window uncovered, also after a frame that
// covered the whole window.
TEST(Presenter, HeadlessWindowShowsTheFrameAndBlackBars)
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << SDL_GetError();
    SDL_Window* win = SDL_CreateWindow("t", 0, 0, 8, 4, SDL_WINDOW_HIDDEN);
    if (!win) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    {
        Presenter presenter(win);
        // Each pixel's colour from its place, with a different top byte on every pixel.
        uint32_t full[4][8];
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                full[y][x] = ((x * 37u + y * 91u) << 24) | (x * 30u + 5u) << 16 | (y * 60u + 7u) << 8 | (x * y + 9u);
        ASSERT_TRUE(presenter.present(&full[0][0], 8, 4, 8 * 4, false));
        ASSERT_TRUE(presenter.active());
        const auto shown = [&](int a_x, int a_y) {
            SDL_Surface* surface = SDL_GetWindowSurface(win);
            uint8_t r = 0, g = 0, b = 0;
            if (!surface)
                return uint32_t{0xDEADBEEFu};
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + a_y * surface->pitch;
            uint32_t pixel = 0;
            std::memcpy(&pixel, row + a_x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(shown(x, y), full[y][x] & 0xFFFFFFu) << x << "," << y;

        // A square picture in the 8 x 4 window: 4 x 4 in the middle, bars of 2 on each side.
        uint32_t square[4][4];
        for (auto& row : square)
            for (uint32_t& pixel : row)
                pixel = 0x80FFFFFFu;
        ASSERT_TRUE(presenter.present(&square[0][0], 4, 4, 4 * 4, false));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(shown(x, y), x >= 2 && x < 6 ? 0xFFFFFFu : 0u) << x << "," << y;
    }
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Presenter, PresentSucceedsWithoutADisplay)
{
    Presenter none(nullptr);
    uint32_t px[4] = {};
    EXPECT_TRUE(none.present(px, 2, 2, 8, true));
    EXPECT_FALSE(none.active());

    // The dummy driver stands for a machine without a display and loads no GL stack.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << SDL_GetError();
    SDL_Window* win = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    if (!win) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    {
        GpuRef<Gpu> gpu(Gpu::create(32));
        PresentParameters pp;
        GpuRef<Device> dev;
        ASSERT_EQ(gpu->create_device(0, device_type::hal, win, create_flag::hardware_vertex_processing, &pp, dev.put()),
                  gpu_ok);
        dev->clear(0, nullptr, clear_flag::target, 0xFF336699u, 1.0f, 0);
        EXPECT_EQ(dev->present(), gpu_ok);
        pp.back_buffer_width = 1280;
        pp.back_buffer_height = 960;
        ASSERT_EQ(dev->reset(&pp), gpu_ok);
        int w = 0, h = 0;
        SDL_GetWindowSize(win, &w, &h);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 960);
        EXPECT_EQ(dev->present(), gpu_ok);
        pp.windowed = 0;
        ASSERT_EQ(dev->reset(&pp), gpu_ok);
        EXPECT_EQ(dev->present(), gpu_ok);
        EXPECT_EQ(dev->present_count(), 3u);
    }
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace plat::test
