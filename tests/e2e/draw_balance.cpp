#include "tests/e2e/draw_balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <typeinfo>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/chara_test_support.h"
#include "game/core/scene.h"
#include "platform/gpu/device.h"

namespace e2e {
namespace {

constexpr const char* kBalanceFile = "draw_balance.txt";

struct StackState {
    size_t depth = 0;
    plat::Matrix top;
};

struct DrawState {
    StackState world, view, projection;
    size_t viewports = 0;
    size_t targets = 0;
    std::array<uint32_t, plat::rs::count> rs{};
    std::array<uint32_t, plat::tss::count> tss{};
    std::array<uint32_t, plat::samp::count> samp{};
    plat::Matrix deviceView;
    plat::Viewport viewport;
};

StackState stack_state(const plat::MatrixStack* a_stack)
{
    if (!a_stack)
        return {};
    return {a_stack->depth(), *a_stack->get_top()};
}

DrawState snapshot()
{
    DrawState s;
    s.world = stack_state(g_world_stack);
    s.view = stack_state(g_view_stack);
    s.projection = stack_state(g_projection_stack);
    s.viewports = g_viewport_stack.size();
    s.targets = g_rendertarget_stack.size();
    plat::Device* dev = g_qvideo ? g_qvideo->m_device : nullptr;
    if (!dev)
        return s;
    for (uint32_t i = 0; i < plat::rs::count; ++i)
        dev->get_render_state(i, &s.rs[i]);
    for (uint32_t i = 0; i < plat::tss::count; ++i)
        dev->get_texture_stage_state(0, i, &s.tss[i]);
    for (uint32_t i = 0; i < plat::samp::count; ++i)
        dev->get_sampler_state(0, i, &s.samp[i]);
    dev->get_transform(plat::ts::view, &s.deviceView);
    dev->get_viewport(&s.viewport);
    return s;
}

// The states every draw sets for itself before it draws, as the game's drawing does throughout:
// the blending (its factors and operation), the depth and stencil comparisons, and the texture
// addressing. A draw may leave them as it last used them.
constexpr uint32_t kSetPerDraw[] = {plat::rs::src_blend, plat::rs::dest_blend,   plat::rs::blend_op,
                                    plat::rs::z_func,    plat::rs::stencil_func, plat::rs::stencil_ref};
constexpr uint32_t kSamplerSetPerDraw[] = {plat::samp::address_u, plat::samp::address_v};

template <size_t N, size_t M>
void describe_states(std::set<std::string>* a_out, const char* a_name, const std::array<uint32_t, N>& a_before,
                     const std::array<uint32_t, N>& a_after, const uint32_t (&a_free)[M])
{
    for (size_t i = 0; i < N; ++i) {
        if (a_before[i] == a_after[i] || std::find(std::begin(a_free), std::end(a_free), i) != std::end(a_free))
            continue;
        a_out->insert(std::string(a_name) + " " + std::to_string(i) + " " + std::to_string(a_before[i]) + " -> "
                      + std::to_string(a_after[i]));
    }
}

void describe_depth(std::set<std::string>* a_out, const char* a_name, size_t a_before, size_t a_after)
{
    if (a_before != a_after)
        a_out->insert(std::string(a_name) + " " + std::to_string(a_before) + " -> " + std::to_string(a_after));
}

// The depths of the five stacks.
void describe_depths(std::set<std::string>* a_out, const DrawState& a_before, const DrawState& a_after)
{
    describe_depth(a_out, "world stack depth", a_before.world.depth, a_after.world.depth);
    describe_depth(a_out, "view stack depth", a_before.view.depth, a_after.view.depth);
    describe_depth(a_out, "projection stack depth", a_before.projection.depth, a_after.projection.depth);
    describe_depth(a_out, "viewport stack size", a_before.viewports, a_after.viewports);
    describe_depth(a_out, "render-target stack size", a_before.targets, a_after.targets);
}

// What a draw changed and should have put back. The tops of the world and projection stacks are
// free: the stage's pass pushes the world around each character, and a draw in screen pixels
// sets its own projection; a push without its pop, or a pop without its push, shows in a depth.
std::set<std::string> changes(const DrawState& a_before, const DrawState& a_after)
{
    std::set<std::string> out;
    describe_depths(&out, a_before, a_after);
    if (!(a_before.view.top == a_after.view.top) || !(a_before.deviceView == a_after.deviceView))
        out.insert("view transform changed");
    if (!(a_before.viewport == a_after.viewport))
        out.insert("device viewport changed");
    constexpr uint32_t kNone[] = {~0u};
    describe_states(&out, "render state", a_before.rs, a_after.rs, kSetPerDraw);
    describe_states(&out, "texture stage 0 state", a_before.tss, a_after.tss, kNone);
    describe_states(&out, "sampler 0 state", a_before.samp, a_after.samp, kSamplerSetPerDraw);
    return out;
}

struct Watch {
    // Draws may nest (a character drawing another through the stage's pass), so the states
    // before are kept as a stack.
    std::vector<DrawState> before;
    std::set<std::string> written;
};

Watch& watch()
{
    static Watch w;
    return w;
}

void note(const std::string& a_line)
{
    Watch& w = watch();
    if (!w.written.insert(a_line).second)
        return;
    const char* home = std::getenv("HOME");
    if (FILE* out = std::fopen((std::string(home ? home : ".") + "/" + kBalanceFile).c_str(), "a")) {
        std::fprintf(out, "%s\n", a_line.c_str());
        std::fclose(out);
    }
}

void on_chara_draw(const tslCChara* a_chara, bool a_drawn)
{
    Watch& w = watch();
    if (!a_drawn) {
        w.before.push_back(snapshot());
        return;
    }
    if (w.before.empty())
        return;
    const DrawState before = std::move(w.before.back());
    w.before.pop_back();
    for (const std::string& change : changes(before, snapshot()))
        note(tslTest_ClassName(typeid(*a_chara)) + ": " + change);
}

} // namespace

void check_frame_balance(const tslCScene* a_scene)
{
    // Between frames nothing is pushed: a frame's draws together hand back the depths the first
    // frame watched ended with.
    static bool have = false;
    static bool told = false; // a stack left deeper grows every frame: say it once
    static DrawState first;
    DrawState now = snapshot();
    if (!have) {
        first = now;
        have = true;
        return;
    }
    std::set<std::string> out;
    describe_depths(&out, first, now);
    if (out.empty() || told)
        return;
    told = true;
    const std::string scene = a_scene ? tslTest_ClassName(typeid(*a_scene)) : std::string("no scene");
    for (const std::string& change : out)
        note("the frame's draws (" + scene + "): " + change);
}

void watch_draw_balance()
{
    tslChara_DrawHook = on_chara_draw;
}

void expect_draws_balanced(const std::filesystem::path& a_home)
{
    const std::filesystem::path path = a_home / kBalanceFile;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        ADD_FAILURE() << "a draw did not hand back what it found: " << line;
    in.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace e2e
