// The repulsion field: its scale and fade by height above its ground, its easing toward the
// ground in the world, its end, and its picture (compared exactly with tests/golden).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/repulsion_field.h"
#include "game/hud/effects_art_support.h"
#include "tools/datakit/anim_writer.h"

namespace {

// The test stage's floor is at y 400, so a field's ground is y 430.
constexpr float kGround = 430.0f;

class Repulsion : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        // The ring's picture: a bright band at two thirds of the radius, so the flattening shows.
        datakit::QedgPage page;
        page.width = page.height = 64;
        datakit::QedgLayer layer;
        layer.name = "ring";
        layer.image = datakit::img1_blank(64, 64, 0);
        layer.image.origin_x = layer.image.origin_y = 32;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f) / 32.0f;
                uint8_t* p = &layer.image.rows[(y * 64 + x) * 4];
                p[0] = 0xFF;
                p[1] = 0xC0;
                p[2] = 0x60;
                p[3] = static_cast<uint8_t>(std::max(0.0f, 255.0f * (1.0f - std::fabs(d - 0.66f) * 5.0f)));
            }
        page.layers.push_back(layer);
        datakit::QedgDoc doc;
        doc.pages.push_back(page);
        write({{effects_test::shared_file(5), datakit::qedg_file(doc), false}});
    }
};

TEST_F(Repulsion, ScaleAndFadeByHeightAboveItsGround)
{
    struct Case {
        float height;
        bool fading;
        float scale;
    };
    // 30 / d while sinking; within 40 pixels the fade starts in the very first frame. Standing
    // exactly on its ground a field keeps its scale (0 when new) and fades as well.
    for (const Case c : {Case{330.0f, false, 30.0f / 330.0f}, Case{41.0f, false, 30.0f / 41.0f},
                         Case{40.0f, true, 0.75f}, Case{10.0f, true, 3.0f}, Case{0.0f, true, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "height " << c.height);
        CRepulsionField field(200.0f, 100.0f);
        ASSERT_FLOAT_EQ(field.m_ground, kGround);
        field.m_pos.y = kGround - c.height;
        field.Step();
        EXPECT_EQ(field.m_state, c.fading ? TSL_REPULSION_FADING : TSL_REPULSION_SINKING);
        EXPECT_TRUE(std::isfinite(field.m_scale));
        EXPECT_FLOAT_EQ(field.m_scale, c.scale);
        EXPECT_FLOAT_EQ(field.m_vel.y, c.height * 0.008f);
        EXPECT_EQ(field.m_alpha.m_current, 160);
    }
}

TEST_F(Repulsion, SinksInTheWorldUntilItFades)
{
    auto* field = m_world->Join(new CRepulsionField(200.0f, 100.0f));
    field->addref();
    float last = field->m_pos.y;
    int32_t frames = 0;
    while (field->m_state == TSL_REPULSION_SINKING && frames < 1000) {
        m_world->Step();
        ++frames;
        EXPECT_GE(field->m_pos.y, last);
        last = field->m_pos.y;
    }
    // 330 pixels shrink by 0.8 % a frame to 40 in a little over 260 frames.
    EXPECT_GT(frames, 250);
    EXPECT_LT(frames, 275);
    EXPECT_LE(kGround - field->m_pos.y, 40.0f);
    field->release();
}

TEST_F(Repulsion, FadesOver240FramesAndEndsTheStepAfter)
{
    CRepulsionField field(200.0f, 390.0f);
    field.Step();
    ASSERT_EQ(field.m_state, TSL_REPULSION_FADING);
    // A cubic ease-in: half-way only an eighth of the alpha has gone. The tween reports 241
    // steps; the field is done on the last and killed on the next.
    for (int32_t i = 0; i < 120; ++i)
        field.Step();
    EXPECT_EQ(field.m_alpha.m_current, 140);
    for (int32_t i = 0; i < 120; ++i)
        field.Step();
    EXPECT_EQ(field.m_state, TSL_REPULSION_FADING);
    EXPECT_EQ(field.m_alpha.m_current, 0);
    EXPECT_GT(field.m_scale, 0.75f);
    EXPECT_LT(field.m_scale, 8.0f);
    field.Step();
    EXPECT_EQ(field.m_state, TSL_REPULSION_DONE);
    EXPECT_EQ(field.m_flags & TSL_CHARA_KILLED, 0u);
    field.Step();
    EXPECT_NE(field.m_flags & TSL_CHARA_KILLED, 0u);
}

TEST_F(Repulsion, Picture)
{
    fill(0xFF101820);
    // Just fading, a third of the way through and near the end of the fade.
    const float xs[3] = {120.0f, 300.0f, 500.0f};
    const int32_t frames[3] = {1, 80, 220};
    for (int32_t i = 0; i < 3; ++i) {
        CRepulsionField field(xs[i], 390.0f);
        for (int32_t f = 0; f < frames[i]; ++f)
            field.Step();
        qvideo_set_screen(640, 480);
        qvideo_translate(field.m_pos.x, 100.0f + 80.0f * static_cast<float>(i), 0.0f);
        field.Draw();
    }
    gfx_test::expect_golden(target(), "izuminus_repulsion_field.png");
}

} // namespace
