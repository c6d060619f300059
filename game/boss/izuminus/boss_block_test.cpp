#include "game/boss/izuminus/boss_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/izuminus/izuminus_objects_test_support.h"

namespace {

constexpr int32_t kRainFlag = 25;

class BossBlock : public izuminus_objects_test::ObjectScene {
protected:
    // A block held by the test as well as by the world, so that it can be read after it ends.
    CBossBlock* Join(tslCChara* a_block)
    {
        auto* block = static_cast<CBossBlock*>(a_block);
        block->addref();
        m_held.push_back(block);
        return m_world->Join(block);
    }
    void TearDown() override
    {
        for (CBossBlock* b : m_held)
            b->release();
        m_held.clear();
        ObjectScene::TearDown();
    }
    bool Killed(const CBossBlock* a_block) const { return (a_block->m_flags & TSL_CHARA_KILLED) != 0; }

    std::vector<CBossBlock*> m_held;
};

TEST_F(BossBlock, CreatorsSetSpeedScaleAndLayer)
{
    struct Case {
        tslCChara* (*create)(int32_t, int32_t);
        float speed, scale;
        int32_t layer;
    };
    for (const Case c :
         {Case{CBossBlock_CreateBackground, 6.0f, 0.8f, 5}, Case{CBossBlock_CreateForeground, -9.0f, 1.0f, 25}}) {
        auto* block = static_cast<CBossBlock*>(c.create(100, 200));
        EXPECT_EQ(block->m_vel.x, c.speed);
        EXPECT_EQ(block->m_scale, c.scale);
        EXPECT_EQ(block->m_drawLayer, c.layer);
        EXPECT_EQ(block->m_collGroup, 7);
        EXPECT_EQ(block->m_pos.x, 100.0f);
        EXPECT_EQ(block->m_pos.y, 200.0f);
        EXPECT_EQ(block->GetBox(nullptr, TSL_BOX_BODY, 0), 0);
        block->release();
    }
}

TEST_F(BossBlock, FadesInOverThirtyFramesWhileTheRainLasts)
{
    tslGameFlags[kRainFlag] = 1;
    CBossBlock* block = Join(CBossBlock_CreateBackground(100, 100));
    EXPECT_EQ(block->m_fade.m_current, 0);
    for (int32_t i = 0; i < 15; ++i)
        m_world->Step();
    EXPECT_EQ(block->m_fade.m_current, 127);
    for (int32_t i = 0; i < 15; ++i)
        m_world->Step();
    EXPECT_EQ(block->m_fade.m_current, 255);
    EXPECT_EQ(block->m_state, CBossBlock::kFlying);
    EXPECT_GT(block->m_pos.x, 100.0f);
}

// Counting the step in which a block decides to leave as the first, it waits out its wait r
// (0 once it is past the view), fades over the next 30 and kills itself in step 33 + r.
TEST_F(BossBlock, LeavesPastTheViewOrWhenTheRainStops)
{
    struct Case {
        const char* name;
        tslCChara* (*create)(int32_t, int32_t);
        int32_t x;
        bool rainOff;
        int32_t stageDraws;
    };
    const Case cases[] = {
        {"foreground past the left edge", CBossBlock_CreateForeground, -30, false, 0},
        {"background past the right edge", CBossBlock_CreateBackground, 680, false, 0},
        {"rain off, foreground", CBossBlock_CreateForeground, 300, true, 1},
        {"rain off, background", CBossBlock_CreateBackground, 300, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(seed);
            qrand_init(&m_stageRand, static_cast<uint32_t>(seed * 7919 + 3));
            tslGameFlags[kRainFlag] = 1;
            CBossBlock* block = Join(c.create(c.x, 240));
            m_world->Step();
            EXPECT_EQ(block->m_state, CBossBlock::kFlying);
            if (c.rainOff)
                tslGameFlags[kRainFlag] = 0;
            // Flies until it decides to leave: at once when the rain is off, else in the first
            // step that finds it more than 80 pixels past the view.
            const QRect view = tslCamera_GetViewRect();
            const auto past = [&](float a_x) { return a_x < view.left - 80.0f || a_x > view.right + 80.0f; };
            float before = block->m_pos.x;
            int32_t draws = m_stageRand.m_draws;
            for (int32_t i = 0; i < 40 && block->m_state == CBossBlock::kFlying; ++i) {
                before = block->m_pos.x;
                draws = m_stageRand.m_draws;
                m_world->Step();
            }
            ASSERT_EQ(block->m_state, CBossBlock::kWaiting);
            EXPECT_EQ(m_stageRand.m_draws - draws, c.stageDraws);
            const int32_t wait = block->m_counter;
            EXPECT_TRUE(c.rainOff ? wait >= 0 && wait <= 60 : wait == 0) << wait;
            if (!c.rainOff) {
                EXPECT_TRUE(past(block->m_pos.x)) << block->m_pos.x;
                EXPECT_FALSE(past(before - block->m_vel.x)) << before;
            }
            int32_t step = 1;
            int32_t fadeStart = 0;
            while (!Killed(block) && step < 200) {
                m_world->Step();
                ++step;
                if (!fadeStart && block->m_state == CBossBlock::kLeaving)
                    fadeStart = step;
            }
            EXPECT_EQ(fadeStart, 2 + wait);
            EXPECT_EQ(step, 33 + wait);
            EXPECT_EQ(block->m_fade.m_current, 0);
            EXPECT_FALSE(m_world->IsActive(block));
        }
    }
}

// When the rain stops, the wait is one draw of 0..60: a block that draws 60 is still there in step
// 92 and gone in step 93, the latest of all; one that draws 0 goes in step 33.
TEST_F(BossBlock, TheRainsEndWaitsUpToSixtyFrames)
{
    struct Case {
        int32_t drawn;
        int32_t lastStep; // the step in which it kills itself
    };
    const Case cases[] = {{0, 33}, {1, 34}, {59, 92}, {60, 93}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        tslGameFlags[kRainFlag] = 1;
        CBossBlock* block = Join(CBossBlock_CreateForeground(300, 240));
        m_world->Step();
        tslGameFlags[kRainFlag] = 0;
        boss_draws_test::ScriptDraws(&m_stageRand, {{c.drawn, 61}});
        int32_t step = 0;
        while (!Killed(block) && step < 200) {
            m_world->Step();
            ++step;
        }
        EXPECT_EQ(step, c.lastStep);
        EXPECT_EQ(m_stageRand.m_draws, 1);
    }
}

TEST_F(BossBlock, TheSharedTargetLivesExactlyWhileBlocksDo)
{
    EXPECT_EQ(g_bossBlockShared.m_target, nullptr);
    tslCChara* a = CBossBlock_CreateBackground(0, 0);
    QTexRenderTarget* target = g_bossBlockShared.m_target;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getwidth(), 64);
    EXPECT_EQ(target->getheight(), 64);
    tslCChara* b = CBossBlock_CreateForeground(0, 0);
    EXPECT_EQ(g_bossBlockShared.m_target, target);
    a->release();
    EXPECT_EQ(g_bossBlockShared.m_target, target);
    b->release();
    EXPECT_EQ(g_bossBlockShared.m_target, nullptr);
    EXPECT_EQ(g_bossBlockShared.m_users, 0);
    tslCChara* c = CBossBlock_CreateForeground(0, 0);
    EXPECT_NE(g_bossBlockShared.m_target, nullptr);
    c->release();
    EXPECT_EQ(g_bossBlockShared.m_target, nullptr);
}

TEST_F(BossBlock, ALostTargetIsReportedAndKeepsTheTargetStack)
{
    auto* block = static_cast<CBossBlock*>(CBossBlock_CreateForeground(320, 240));
    block->m_fade.m_current = 255;
    g_bossBlockShared.m_target->release_device();
    const size_t depth = g_rendertarget_stack.size();
    {
        izuminus_objects_test::ReportLog reports;
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 240.0f, 0.0f);
        block->Draw();
        EXPECT_TRUE(reports.Has("サーフェスを取得できません"));
    }
    EXPECT_EQ(g_rendertarget_stack.size(), depth);
    g_bossBlockShared.m_target->restore_device();
    block->release();
}

TEST_F(BossBlock, ABlockAtTheScreensEdgeShowsWhatItWouldShowInside)
{
    // The block drawn at the centre, then moved by whole pixels until its picture keeps one row or
    // column on the screen, and until it keeps none: each time the screen holds the centred
    // picture moved and cut at the edge.
    constexpr uint32_t kBackground = 0xFF182028;
    auto* block = static_cast<CBossBlock*>(CBossBlock_CreateForeground(0, 0));
    block->m_fade.m_current = 255;
    auto draw_at = [&](int32_t a_x, int32_t a_y) {
        fill(kBackground);
        qvideo_set_screen(640, 480);
        qvideo_translate(static_cast<float>(a_x), static_cast<float>(a_y), 0.0f);
        block->Draw();
    };
    draw_at(320, 240);
    std::vector<uint32_t> centred(640 * 480);
    int32_t left = 640, top = 480, right = 0, bottom = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            centred[static_cast<size_t>(y * 640 + x)] = pixel(x, y);
            if (pixel(x, y) != kBackground) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    ASSERT_LT(left, right);
    const struct {
        const char* edge;
        int32_t dx, dy;
    } cases[] = {
        {"left, one column", 1 - right, 0}, {"left, none", -right, 0},       {"right, one column", 639 - left, 0},
        {"right, none", 640 - left, 0},     {"top, one row", 0, 1 - bottom}, {"top, none", 0, -bottom},
        {"bottom, one row", 0, 479 - top},  {"bottom, none", 0, 480 - top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        draw_at(320 + c.dx, 240 + c.dy);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const int32_t sx = x - c.dx, sy = y - c.dy;
                const bool inside = sx >= 0 && sx < 640 && sy >= 0 && sy < 480;
                wrong += pixel(x, y) != (inside ? centred[static_cast<size_t>(sy * 640 + sx)] : kBackground);
            }
        EXPECT_EQ(wrong, 0);
    }
    block->release();
}

TEST_F(BossBlock, GoldenBothBlocks)
{
    fill(0xFF182028);
    auto* back = static_cast<CBossBlock*>(CBossBlock_CreateBackground(0, 0));
    auto* front = static_cast<CBossBlock*>(CBossBlock_CreateForeground(0, 0));
    back->m_fade.m_current = 255;
    front->m_fade.m_current = 160;
    const struct {
        CBossBlock* block;
        float x;
    } draws[] = {{back, 220.0f}, {front, 420.0f}};
    for (const auto& d : draws) {
        qvideo_set_screen(640, 480);
        qvideo_translate(d.x, 240.0f, 0.0f);
        d.block->Draw();
    }
    gfx_test::expect_golden(target(), "izuminus_rain_blocks.png");
    back->release();
    front->release();
}

// The stage draws its characters one after another, each inside its own push of the world matrix:
// a block drawn into its own target and laid over the screen must hand the transforms, the
// viewport and the target back as it found them, or everything drawn after it in the frame lands
// elsewhere. So too for a block whose lay-over misses the screen and leaves its cube undrawn.
TEST_F(BossBlock, DrawingHandsTheTransformsBackAsItFoundThem)
{
    const struct {
        const char* what;
        tslCChara* (*create)(int32_t, int32_t);
        float x;
    } cases[] = {{"background", CBossBlock_CreateBackground, 300.0f},
                 {"foreground", CBossBlock_CreateForeground, 300.0f},
                 {"off the screen", CBossBlock_CreateForeground, 2000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* block = static_cast<CBossBlock*>(c.create(0, 0));
        block->m_fade.m_current = 255;
        qvideo_set_screen(640, 480);
        g_world_stack->push();
        qvideo_translate(c.x, 200.0f, 0.0f);
        const plat::MatrixStack* stacks[3] = {g_world_stack, g_view_stack, g_projection_stack};
        size_t depths[3];
        plat::Matrix tops[3];
        for (int i = 0; i < 3; ++i) {
            depths[i] = stacks[i]->depth();
            tops[i] = *stacks[i]->get_top();
        }
        const size_t viewports = g_viewport_stack.size();
        const size_t targets = g_rendertarget_stack.size();
        block->Draw();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(stacks[i]->depth(), depths[i]) << i;
            EXPECT_EQ(std::memcmp(stacks[i]->get_top(), &tops[i], sizeof tops[i]), 0) << i;
        }
        EXPECT_EQ(g_viewport_stack.size(), viewports);
        EXPECT_EQ(g_rendertarget_stack.size(), targets);
        qvideo_pop_world();
        block->release();
    }
}

// Each step turns a block by 0.08 about x, 0.06 about y and 0.04 about z, in flight and while it
// fades out alike.
TEST_F(BossBlock, EachStepTurnsTheBlockOnItsThreeAxes)
{
    const struct {
        const char* name;
        tslCChara* (*create)(int32_t, int32_t);
        bool rainOff;
    } cases[] = {
        {"background, flying", CBossBlock_CreateBackground, false},
        {"foreground, flying", CBossBlock_CreateForeground, false},
        {"foreground, leaving after the rain", CBossBlock_CreateForeground, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslGameFlags[kRainFlag] = 1;
        CBossBlock* block = Join(c.create(300, 240));
        m_world->Step();
        if (c.rainOff)
            tslGameFlags[kRainFlag] = 0;
        // Flying for 30 steps, or to the end of its fade.
        for (int32_t i = 0; i < (c.rainOff ? 200 : 30) && !Killed(block); ++i) {
            const float x = block->m_angleX, y = block->m_angleY, z = block->m_angleZ;
            m_world->Step();
            EXPECT_EQ(block->m_angleX, x + 0.08f) << i;
            EXPECT_EQ(block->m_angleY, y + 0.06f) << i;
            EXPECT_EQ(block->m_angleZ, z + 0.04f) << i;
        }
        EXPECT_EQ(Killed(block), c.rainOff);
        block->m_flags |= TSL_CHARA_KILLED;
        m_world->Step();
    }
}

// A block flying through the view, faded in, shows its cube, turned anew from one step to the
// next.
TEST_F(BossBlock, AFlyingBlockInViewShowsItsCubeTurningFromStepToStep)
{
    constexpr uint32_t kBackground = 0xFF182028;
    tslGameFlags[kRainFlag] = 1;
    CBossBlock* block = Join(CBossBlock_CreateBackground(100, 240));
    const auto drawn = [&] {
        fill(kBackground);
        qvideo_set_screen(640, 480);
        qvideo_translate(320.0f, 240.0f, 0.0f);
        block->Draw();
        std::vector<uint32_t> screen(640 * 480);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                screen[static_cast<size_t>(y * 640 + x)] = pixel(x, y);
        return screen;
    };
    for (int32_t i = 0; i < 30; ++i)
        m_world->Step();
    ASSERT_EQ(block->m_fade.m_current, 255);
    ASSERT_EQ(block->m_state, CBossBlock::kFlying);
    const std::vector<uint32_t> first = drawn();
    m_world->Step();
    const std::vector<uint32_t> second = drawn();
    for (const std::vector<uint32_t>* screen : {&first, &second})
        EXPECT_GT(std::count_if(screen->begin(), screen->end(), [](uint32_t a_p) { return a_p != kBackground; }), 100);
    EXPECT_NE(first, second);
}

} // namespace
