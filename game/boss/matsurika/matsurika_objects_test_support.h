// Shared pieces of the tests of Matsurika's attack objects: the boss effect scene (video device,
// bolt, glow and water animations, seeded generators) with the animations her objects draw — a
// glow that is black where clear (shared 8, as the screen blend needs), a hanging zig-zag flash
// (shared 20) and a mushroom burst (shared 32) whose first page is skipped and whose playable
// pages last 3, 2 and 2 ticks — a sound manager that records the effects asked for, and a
// headless world over a floor at y 400.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/core/sound.h"
#include "game/stage/world_test_support.h"

namespace matsurika_objects_test {

inline constexpr float kFloorY = 400.0f;

// The colour scaled by a_level (0..1) with that alpha: the pictures drawn with the screen blend,
// which ignores alpha, are black where they are clear, as the game's are.
inline uint32_t dimmed(uint32_t a_rgb, float a_level)
{
    uint32_t out = static_cast<uint32_t>(255.0f * a_level) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(static_cast<float>((a_rgb >> shift) & 0xFF) * a_level) << shift;
    return out;
}

// A 24 x 128 bolt hanging from its top centre, zig-zagging, bright at the core.
inline datakit::Img1Image flash_picture(uint32_t a_rgb)
{
    datakit::Img1Image img = boss_fx_test::picture(24, 128, [a_rgb](uint32_t x, uint32_t y) {
        const float centre = 12.0f + 6.0f * std::sin(static_cast<float>(y) / 9.0f);
        const float off = std::fabs(static_cast<float>(x) + 0.5f - centre);
        return dimmed(a_rgb, off >= 5.0f ? 0.0f : 1.0f - off / 5.0f);
    });
    img.origin_x = 12;
    img.origin_y = 0;
    return img;
}

// A 64 x 48 burst standing on its bottom-left corner: a cap over a stem around x 48, so that
// drawn at twice its size it covers the attack box (80, -64, 110, 0).
inline datakit::Img1Image mushroom_picture(uint32_t a_rgb, float a_cap)
{
    datakit::Img1Image img = boss_fx_test::picture(64, 48, [a_rgb, a_cap](uint32_t x, uint32_t y) {
        const float fx = static_cast<float>(x) + 0.5f - 48.0f;
        const float fy = static_cast<float>(y) + 0.5f;
        const float cap = (fx * fx) / (a_cap * a_cap) + ((fy - 16.0f) * (fy - 16.0f)) / 100.0f;
        if (cap < 1.0f && fy <= 18.0f)
            return 0xFF000000u | a_rgb;
        if (std::fabs(fx) < 4.0f && fy > 16.0f)
            return 0xC0000000u | a_rgb;
        return 0u;
    });
    img.origin_x = 0;
    img.origin_y = 48;
    return img;
}

// Shared animation 8 with a round glow of 48 pixels on each of its four pages, black where clear;
// page 3 (the lightning glow) pale violet.
inline std::vector<uint8_t> glow_anim()
{
    std::vector<datakit::Img1Image> pages;
    for (uint32_t rgb : {0xFF8040u, 0x80FF40u, 0x4080FFu, 0xD0C0FFu}) {
        datakit::Img1Image img = boss_fx_test::picture(48, 48, [rgb](uint32_t x, uint32_t y) {
            const float dx = (static_cast<float>(x) + 0.5f - 24.0f) / 24.0f;
            const float dy = (static_cast<float>(y) + 0.5f - 24.0f) / 24.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            return dimmed(rgb, d >= 1.0f ? 0.0f : 1.0f - d);
        });
        img.origin_x = 24;
        img.origin_y = 24;
        pages.push_back(img);
    }
    return boss_fx_test::pages_file(pages);
}

inline std::vector<uint8_t> flash_anim()
{
    return boss_fx_test::pages_file({flash_picture(0xC0A0FF), flash_picture(0xFFFFFF)});
}

inline std::vector<uint8_t> mushroom_anim()
{
    datakit::QedgDoc doc;
    const struct {
        uint32_t rgb;
        float cap;
        uint32_t delay;
        uint32_t label;
    } kPages[] = {{0xFF0000, 8.0f, 1, QEDGE_LABEL_SKIP},
                  {0xFFC060, 10.0f, 3, 0xFFFFFFFF},
                  {0xFF8040, 13.0f, 2, 0xFFFFFFFF},
                  {0x804020, 15.0f, 2, 0xFFFFFFFF}};
    for (const auto& p : kPages) {
        datakit::QedgPage page;
        page.width = 64;
        page.height = 48;
        page.delay = p.delay;
        page.label = p.label;
        datakit::QedgLayer layer;
        layer.name = "art";
        layer.delay = p.delay;
        layer.label = p.label;
        layer.image = mushroom_picture(p.rgb, p.cap);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

class ObjectScene : public boss_fx_test::BossFxScene {
protected:
    void SetUp() override
    {
        BossFxScene::SetUp();
        write({{effects_test::shared_file(8), glow_anim(), false},
               {effects_test::shared_file(20), flash_anim(), false},
               {effects_test::shared_file(32), mushroom_anim(), false}});
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-2000, 400, 3000, 400}});
    }
    void TearDown() override
    {
        m_world.reset();
        g_sound = nullptr;
        BossFxScene::TearDown();
    }

    // Draws a character the way the stage does: its Draw with the origin moved to its position
    // (the camera views (0, 0)-(640, 480)).
    static void DrawAt(tslCChara* a_chara)
    {
        g_world_stack->push();
        qvideo_translate(a_chara->m_pos.x, a_chara->m_pos.y, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
    }
    // The characters of type T waiting to join the world.
    template <class T>
    std::vector<T*> Queued() const
    {
        return m_world->Queued<T>();
    }

    tslSoundManager m_sound;
    std::unique_ptr<TestWorld> m_world;
};

} // namespace matsurika_objects_test
