// Random states and vertices, including values no caller should pass, never make the device
// read or write outside its buffers (run under the address and undefined-behaviour checkers).
#include <sys/resource.h>

#include <fstream>
#include <new>
#include <random>
#include <string>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

class Robustness : public DeviceFixture {};

TEST_F(Robustness, RandomStatesAndVerticesDrawSafely)
{
    std::mt19937 rng(12345);
    auto pick = [&](std::initializer_list<uint32_t> v) {
        return *(v.begin() + std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng));
    };
    std::uniform_real_distribution<float> coord(-80.0f, 140.0f);
    const float specials[] = {0.0f, -0.0f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, 1e-30f, 3.5f};
    auto value = [&]() {
        return std::uniform_int_distribution<int>(0, 9)(rng) == 0
                   ? specials[std::uniform_int_distribution<size_t>(0, 8)(rng)]
                   : coord(rng);
    };
    auto tex = make_texture(8, 4, [](uint32_t x, uint32_t y) { return 0x80000000u | x << 16 | y; });
    GpuRef<Texture> dxt;
    ASSERT_EQ(dev->create_texture(5, 7, 1, 0, fmt::dxt5, pool::managed, dxt.put()), gpu_ok);
    for (int round = 0; round < 400; ++round) {
        dev->set_render_state(rs::cull_mode, pick({cull::none, cull::cw, cull::ccw, 0, 99}));
        dev->set_render_state(rs::fill_mode, pick({fill::point, fill::wireframe, fill::solid, 7}));
        dev->set_render_state(rs::shade_mode, pick({shade::flat, shade::gouraud}));
        dev->set_render_state(rs::z_enable, pick({0, 1}));
        dev->set_render_state(rs::z_func, pick({1, 2, 3, 4, 5, 6, 7, 8, 0, 200}));
        dev->set_render_state(rs::stencil_enable, pick({0, 1}));
        dev->set_render_state(rs::stencil_pass, pick({1, 2, 3, 4, 5, 6, 7, 8, 77}));
        dev->set_render_state(rs::alpha_blend_enable, pick({0, 1}));
        dev->set_render_state(rs::blend_op, pick({1, 2, 3, 4, 5, 0, 42}));
        dev->set_render_state(rs::src_blend, pick({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 99}));
        dev->set_render_state(rs::dest_blend, pick({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 99}));
        dev->set_render_state(rs::alpha_test_enable, pick({0, 1}));
        dev->set_render_state(rs::color_write_enable, pick({0, 1, 8, 7, 15, 0xFFFF}));
        dev->set_render_state(rs::lighting, pick({0, 1}));
        dev->set_render_state(rs::specular_enable, pick({0, 1}));
        dev->set_texture_stage_state(0, tss::color_op,
                                     pick({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 0, 50}));
        dev->set_texture_stage_state(0, tss::color_arg1, pick({0, 1, 2, 3, 4, 5, 0x12, 0x22, 0x3F}));
        dev->set_texture_stage_state(0, tss::alpha_op, pick({1, 2, 3, 4, 7, 13}));
        dev->set_sampler_state(0, samp::address_u, pick({1, 2, 3, 4, 5, 0, 9}));
        dev->set_sampler_state(0, samp::address_v, pick({1, 2, 3, 4, 5}));
        dev->set_sampler_state(0, samp::mag_filter, pick({0, 1, 2, 3}));
        dev->set_sampler_state(0, samp::min_filter, pick({0, 1, 2, 3}));
        dev->set_texture(0, pick({0, 1, 2}) == 0 ? nullptr : (round % 2 ? tex.get() : dxt.get()));
        Light light;
        light.type = pick({light_type::point, light_type::spot, light_type::directional});
        light.diffuse = {1, 1, 1, 1};
        light.range = value();
        light.attenuation0 = value();
        light.position = {value(), value(), value()};
        light.direction = {value(), value(), value()};
        dev->set_light(0, &light);
        dev->light_enable(0, true);
        Matrix world = matrix_identity();
        if (round % 5 == 0)
            world = matrix_perspective_fov_lh(1.0f, 1.0f, 1.0f, 100.0f);
        if (round % 5 == 1) {
            world = matrix_identity();
            world(3, 3) = value();
        }
        if (round % 5 >= 2)
            set_screen(64, 64);
        else
            dev->set_transform(ts::world, &world);
        EngineVertex v[8];
        for (auto& p : v) {
            p = {value(), value(),         value(),         value(), value(),
                 value(), uint32_t(rng()), uint32_t(rng()), value(), value()};
        }
        const uint32_t type = pick({1, 2, 3, 4, 5, 6});
        const uint32_t counts[] = {0, 8, 4, 7, 2, 6, 6};
        EXPECT_EQ(dev->draw_primitive_up(type, counts[type], v, sizeof(EngineVertex)), gpu_ok);
        const uint16_t idx[6] = {0, 1, 2, uint16_t(rng() % 10), 3, 7};
        EXPECT_EQ(
            dev->draw_indexed_primitive_up(prim::triangle_list, 0, 8, 2, idx, fmt::index16, v, sizeof(EngineVertex)),
            gpu_ok);
    }
}

// The address space the process has mapped, in bytes (0 when it cannot be read).
size_t mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// A draw under a colour write mask copies the pixels whose kept channels it puts back; a copy
// that finds no memory leaves the target as it was and hands the failure to the caller.
// The sanitizers reserve address space of their own (gcc says so by its macros, clang by its
// features), which an address-space limit would cut.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TSL_ROBUSTNESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TSL_ROBUSTNESS_SANITIZED 1
#endif
#endif

TEST_F(Robustness, AMaskedDrawWithoutMemoryForItsCopyLeavesTheTargetAsItWas)
{
#if defined(TSL_ROBUSTNESS_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve the address space this limit would cut";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto drawn = [this] {
        // The copy of a 2048 x 2048 rectangle is 16 MiB: more than the 4 MiB left.
        make_device(2048, 2048);
        fill(0x11223344u);
        set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
        dev->set_render_state(rs::color_write_enable, color_write::red);
        const rlimit limit{mapped_bytes() + (size_t(4) << 20), RLIM_INFINITY};
        if (limit.rlim_cur == (size_t(4) << 20) || setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(4);
        try {
            quad(0, 0, 2048, 2048, 0x80FF00FFu);
        } catch (const std::bad_alloc&) {
            for (int y = 0; y < 2048; y += 7)
                for (int x = 0; x < 2048; x += 5)
                    if (pixel(x, y) != 0x11223344u)
                        std::_Exit(3);
            std::_Exit(0);
        }
        std::_Exit(2); // the draw found memory: the limit did not bite
    };
    EXPECT_EXIT(drawn(), ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace plat::test
