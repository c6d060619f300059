// Fill rate of the software video device against a plain copy of a 640 x 480 frame, and the
// drawing kinds a busy frame is made of. Prints each result as a ratio to the copy and the busy
// frame as a share of a 60 Hz frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"
#include "platform/gpu/mesh.h"
#include "platform/gpu/pixel_pipeline.h"
#include "platform/gpu/presenter.h"
#include "tests/bench/ratio_reporter.h"

using namespace plat;

namespace {

// Times draws on one shared Scene, which owns the device, its textures and a cube mesh, and builds
// its quads from four of the vertices declared here. The drawing benchmarks fetch that Scene
// before their timed loops and draw over what the last pass left; the memcpy and the window
// benchmark do without it. Device state carries over from one benchmark to the next, so code that
// changes the filter, the projection or the lighting puts it back. FrameRatioReporter then divides
// the collected times by that of BM_Memcpy.
struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
};

struct Scene {
    GpuRef<Gpu> gpu;
    GpuRef<Device> dev;
    GpuRef<Texture> full, sprite, big;
    GpuRef<Mesh> cube;
    Matrix screen;

    // Creates the device first, since the textures and the mesh are made from it. The states set
    // here are the resting state quad() counts on: no lighting, no depth test, blending on and an
    // orthographic projection. cubes() leaves that state and returns to it.
    Scene()
    {
        *gpu.put() = Gpu::create(32);
        PresentParameters pp;
        gpu->create_device(0, device_type::hal, nullptr, create_flag::hardware_vertex_processing, &pp, dev.put());
        dev->set_render_state(rs::lighting, 0);
        dev->set_render_state(rs::cull_mode, cull::none);
        dev->set_render_state(rs::z_enable, 0);
        dev->set_render_state(rs::alpha_blend_enable, 1);
        dev->set_texture_stage_state(0, tss::color_arg2, ta::diffuse);
        // The quads' vertices are opaque white, so modulating with the diffuse colour keeps a
        // texel's alpha as it is.
        dev->set_texture_stage_state(0, tss::alpha_op, top::modulate);
        dev->set_texture_stage_state(0, tss::alpha_arg2, ta::diffuse);
        // Clamping keeps linear filtering at a quad's border from mixing in texels of the opposite
        // edge.
        dev->set_sampler_state(0, samp::address_u, tex_address::clamp);
        dev->set_sampler_state(0, samp::address_v, tex_address::clamp);
        // Turns pixel coordinates with y down into centred ones with y up; the left matrix applies
        // first. The half pixel lines texels up with pixel centres as Direct3D 9 places them.
        // Pixel (320, 240) becomes (-0.5, 0.5).
        screen = matrix_multiply(matrix_translation(-0.5f, -0.5f, 0),
                                 matrix_multiply(matrix_translation(-320, -240, 0), matrix_scaling(1, -1, 1)));
        // The depth range is symmetric, so the quads' z of 0 lands at depth 0.5, far from both
        // clip planes.
        Matrix proj = matrix_ortho_lh(640, 480, -268435456.0f, 268435456.0f);
        dev->set_transform(ts::projection, &proj);
        full = texture(640, 480);
        sprite = texture(32, 32);
        big = texture(256, 256);
        GpuRef<Mesh> box;
        create_box(dev.get(), 12, 12, 12, box.put());
        // The clone adds a texture coordinate set to the vertex format, because the cubes are
        // drawn with a texture bound.
        box->clone_mesh_fvf(box->get_options(), fvf::xyz | fvf::normal | fvf::tex1, dev.get(), cube.put());
        compute_normals(cube.get());
    }

    // Makes a one-level ARGB texture filled with a gradient. Alpha changes from texel to texel, so
    // a blended draw meets many different alpha values. Texel (10, 5) gets alpha 70 + 15 = 85, red
    // 10, green 5 and blue 64, that is 0x550A0540.
    GpuRef<Texture> texture(uint32_t w, uint32_t h)
    {
        GpuRef<Texture> t;
        dev->create_texture(w, h, 1, 0, fmt::a8r8g8b8, pool::managed, t.put());
        LockedRect lr;
        t->lock_rect(0, &lr, nullptr, 0);
        // Rows are stepped by the lock's pitch in bytes, which need not equal w * 4.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x]
                    = ((x * 7 + y * 3) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
        t->unlock_rect(0);
        return t;
    }

    void blend(uint32_t src, uint32_t dst)
    {
        dev->set_render_state(rs::src_blend, src);
        dev->set_render_state(rs::dest_blend, dst);
    }

    // Draws one textured rectangle through the given world matrix, with the whole texture
    // stretched over it. Blending, filter and projection are taken as they stand, so the caller
    // sets the blend mode first.
    void quad(Texture* t, float l, float top, float r, float b, const Matrix& world)
    {
        dev->set_transform(ts::world, &world);
        dev->set_texture(0, t);
        dev->set_fvf(fvf::engine_vertex);
        // The corners run top left, top right, bottom left, bottom right, the order in which a
        // strip of two triangles covers the rectangle. The member order has to match
        // fvf::engine_vertex, as the device reads these bytes directly.
        Vertex v[4] = {{l, top, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0, 0},
                       {r, top, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1, 0},
                       {l, b, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0, 1},
                       {r, b, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1, 1}};
        dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(Vertex));
    }

    void sprites(int n)
    {
        blend(blend::src_alpha, blend::inv_src_alpha);
        for (int i = 0; i < n; ++i) {
            // The steps scatter the sprites while keeping them whole on the screen: x is at most
            // 599 and y at most 439, so the far edges reach 631 and 471. Sprite 20 lands at (140,
            // 180).
            float x = float((i * 37) % 600), y = float((i * 53) % 440);
            quad(sprite.get(), x, y, x + 32, y + 32, screen);
        }
    }

    void rotated()
    {
        blend(blend::src_alpha, blend::inv_src_alpha);
        // Moves the sprite's centre to the origin, turns it by 0.6 radians, scales it and places
        // it mid-screen. Half its diagonal is about 235 pixels, less than the 240 to the nearest
        // screen edge, so nothing is clipped and the reporter may count its full area.
        Matrix local = matrix_multiply(matrix_multiply(matrix_translation(-128, -128, 0), matrix_rotation_z(0.6f)),
                                       matrix_multiply(matrix_scaling(1.3f, 1.3f, 1), matrix_translation(320, 240, 0)));
        quad(big.get(), 0, 0, 256, 256, matrix_multiply(local, screen));
    }

    // Draws n opaque, lit, depth-tested cubes under a perspective projection, then restores the
    // flat state for quad(). The block is centred for n = 200: x runs from -152 to 152 and y from
    // -63 to 63. Cube 45 is in column 5 of row 2, at (-72, -35).
    void cubes(int n)
    {
        dev->set_render_state(rs::lighting, 1);
        dev->set_render_state(rs::z_enable, 1);
        dev->set_render_state(rs::cull_mode, cull::ccw);
        dev->set_render_state(rs::alpha_blend_enable, 0);
        Light light;
        light.type = light_type::directional;
        light.diffuse = {1, 1, 1, 0};
        light.ambient = {0.5f, 0.5f, 0.5f, 0};
        light.direction = {1, 2, 1};
        dev->set_light(0, &light);
        dev->light_enable(0, true);
        Material m;
        m.diffuse = m.ambient = {1, 0.5f, 0.5f, 1};
        dev->set_material(&m);
        dev->set_texture(0, sprite.get());
        Matrix proj = matrix_perspective_fov_lh(0.6981311f, 4.0f / 3.0f, 1.0f, 2000.0f);
        dev->set_transform(ts::projection, &proj);
        // Only depth is cleared, so the cubes appear over the picture already drawn, and depths
        // from an earlier call can't hide them.
        dev->clear(0, nullptr, clear_flag::zbuffer, 0, 1.0f, 0);
        for (int i = 0; i < n; ++i) {
            // As the boss cells are drawn: 1000 units in front of a 40 degree camera (about 8 pixels
            // per cube), in a 20 x 10 block.
            Matrix w = matrix_multiply(matrix_rotation_y(0.1f * i),
                                       matrix_translation(float((i % 20) * 16 - 152), float((i / 20) * 14 - 63), 1000));
            dev->set_transform(ts::world, &w);
            cube->draw_subset(0);
        }
        // Without this the next quad would go through the perspective projection. The light, the
        // material and the texture may stay: lighting is switched off and quad() binds its own
        // texture.
        Matrix ortho = matrix_ortho_lh(640, 480, -268435456.0f, 268435456.0f);
        dev->set_transform(ts::projection, &ortho);
        dev->set_render_state(rs::lighting, 0);
        dev->set_render_state(rs::z_enable, 0);
        dev->set_render_state(rs::cull_mode, cull::none);
        dev->set_render_state(rs::alpha_blend_enable, 1);
    }
};

// Builds the Scene on the first call and hands out the same one afterwards. The benchmarks call it
// ahead of their loops, so device and texture creation isn't timed.
Scene& scene()
{
    static Scene s;
    return s;
}

void BM_Memcpy(benchmark::State& st)
{
    std::vector<uint32_t> a(640 * 480, 1), b(640 * 480);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // Together with the memory clobber this makes the compiler treat the copied bytes as read,
        // so it can't drop the copy.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_FullScreenAlpha(benchmark::State& st)
{
    Scene& s = scene();
    s.blend(blend::src_alpha, blend::inv_src_alpha);
    for (auto _ : st)
        s.quad(s.full.get(), 0, 0, 640, 480, s.screen);
}
BENCHMARK(BM_FullScreenAlpha);

// The same with the plain kernels, to show what the vector ones gain.
void BM_FullScreenAlphaPlain(benchmark::State& st)
{
    Scene& s = scene();
    s.blend(blend::src_alpha, blend::inv_src_alpha);
    set_simd_enabled(false);
    for (auto _ : st)
        s.quad(s.full.get(), 0, 0, 640, 480, s.screen);
    // The later benchmarks are meant to run with the vector kernels, so the switch must go back on
    // after the loop.
    set_simd_enabled(true);
}
BENCHMARK(BM_FullScreenAlphaPlain);

void BM_FullScreenAdditive(benchmark::State& st)
{
    Scene& s = scene();
    // The target isn't cleared between passes, so colours add up and soon saturate.
    s.blend(blend::src_alpha, blend::one);
    for (auto _ : st)
        s.quad(s.full.get(), 0, 0, 640, 480, s.screen);
}
BENCHMARK(BM_FullScreenAdditive);

void BM_FullScreenCopy(benchmark::State& st)
{
    Scene& s = scene();
    // One and zero make the source replace the target, so the texture's alpha has no effect on the
    // colours.
    s.blend(blend::one, blend::zero);
    for (auto _ : st)
        s.quad(s.full.get(), 0, 0, 640, 480, s.screen);
}
BENCHMARK(BM_FullScreenCopy);

void BM_Sprites500(benchmark::State& st)
{
    Scene& s = scene();
    // The reporter divides this time by 500 to get the cost of one sprite; both numbers have to
    // change together.
    for (auto _ : st)
        s.sprites(500);
}
BENCHMARK(BM_Sprites500);

void BM_RotatedSprite256(benchmark::State& st)
{
    Scene& s = scene();
    for (auto _ : st)
        s.rotated();
}
BENCHMARK(BM_RotatedSprite256);

// The same sprite filtered linearly.
void BM_RotatedSprite256Linear(benchmark::State& st)
{
    Scene& s = scene();
    // Set on the shared device, so point filtering is put back after the loop; otherwise the
    // benchmarks that follow would sample linearly too.
    s.dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    s.dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
    for (auto _ : st)
        s.rotated();
    s.dev->set_sampler_state(0, samp::mag_filter, tex_filter::point);
    s.dev->set_sampler_state(0, samp::min_filter, tex_filter::point);
}
BENCHMARK(BM_RotatedSprite256Linear);

void BM_Cubes200(benchmark::State& st)
{
    Scene& s = scene();
    for (auto _ : st)
        s.cubes(200);
}
BENCHMARK(BM_Cubes200);

// A busy frame: the background copied in, 500 sprites, one rotated sprite, 200 lit cubes.
void BM_BusyFrame(benchmark::State& st)
{
    Scene& s = scene();
    for (auto _ : st) {
        // Needed in each pass, because sprites() and rotated() leave alpha blending set.
        s.blend(blend::one, blend::zero);
        s.quad(s.full.get(), 0, 0, 640, 480, s.screen);
        s.sprites(500);
        s.rotated();
        s.cubes(200);
    }
}
BENCHMARK(BM_BusyFrame);

// Showing one 640 x 480 frame in a hidden window of its size, as a headless run of the game
// does every frame (SDL's offscreen driver and its software renderer).
void BM_Present(benchmark::State& st)
{
    // SDL picks its video driver while the subsystem starts, so the hint has to come before that
    // call.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    if (!window) {
        st.SkipWithError(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    {
        // The inner block ends the presenter's life before the window it was built on is
        // destroyed.
        Presenter presenter(window);
        std::vector<uint32_t> frame(640 * 480, 0xFF336699u);
        for (auto _ : st)
            presenter.present(frame.data(), 640, 480, 640 * 4, false);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Present);

class FrameRatioReporter : public tsl_bench::RatioReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The base of the ratios below. If the memcpy has no positive time, nothing more is
        // printed, which also avoids a division by zero.
        double base = time("BM_Memcpy");
        if (base <= 0)
            return;
        std::printf("\nRatios to a memcpy of one 640x480x4 frame:\n");
        for (const auto& [name, t] : times())
            std::printf("  %-24s %8.2f x\n", name.c_str(), t / base);
        // Times arrive in nanoseconds, so dividing by 1e6 gives milliseconds: 1,670,000 ns is 1.67
        // ms, or 0.100 of the frame.
        if (has("BM_BusyFrame"))
            std::printf("Busy frame: %.3f ms = %.3f of a 16.7 ms frame (goal: at most 0.10)\n",
                        time("BM_BusyFrame") / 1e6, time("BM_BusyFrame") / 1e6 / 16.7);
        const double alpha = time("BM_FullScreenAlpha");
        if (alpha <= 0)
            return;
        std::printf("Full-screen alpha quad: %.2f memcpys of the frame (goal: at most 4)\n", alpha / base);
        // Per pixel against the full-screen quad's 640 x 480; the rotated sprite covers its area,
        // (256 x 1.3)^2 pixels.
        const double alpha_pixel = alpha / (640.0 * 480.0), rotated_pixels = 256.0 * 1.3 * 256.0 * 1.3;
        if (has("BM_RotatedSprite256"))
            std::printf("Rotated 256x256 sprite: %.2f x the full-screen quad's cost a pixel (goal: at most 2.5)\n",
                        time("BM_RotatedSprite256") / rotated_pixels / alpha_pixel);
        if (has("BM_RotatedSprite256Linear"))
            std::printf("Rotated 256x256 sprite, linear: %.2f x the full-screen quad's cost a pixel\n",
                        time("BM_RotatedSprite256Linear") / rotated_pixels / alpha_pixel);
        // Compares one sprite with 1,024 pixels at the full-screen rate, which exposes the set-up
        // cost of a draw. If the full-screen quad takes 307,200 ns, a pixel costs 1 ns; 500
        // sprites in 1,024,000 ns are 2,048 ns each, giving 2.00.
        if (has("BM_Sprites500"))
            std::printf("32x32 sprite draw: %.2f x filling its 1,024 pixels at the full-screen quad's rate "
                        "(goal: at most 2)\n",
                        time("BM_Sprites500") / 500 / (1024 * alpha_pixel));
    }
};

} // namespace

// The run needs its own main to pass in the reporter, whose Finalize prints the ratios once the
// benchmarks are done.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    FrameRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
