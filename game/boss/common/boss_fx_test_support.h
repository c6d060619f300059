// Shared pieces of the tests of the lightning, particle and water blocks: a video device on the
// stage's screen transform with a data tree of the animations they draw (the bolt pictures, the
// puff, the flash and impact cloud, the ground glows and "folmyne_water.edg"), the stage's
// generator seeded, and the frame read back for golden images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/stage.h"
#include "tools/datakit/anim_writer.h"

namespace boss_fx_test {

// A picture of w x h whose every pixel is f(x, y) as 0xAARRGGBB.
template <class F>
datakit::Img1Image picture(uint32_t a_width, uint32_t a_height, F a_f)
{
    datakit::Img1Image img = datakit::img1_blank(a_width, a_height, 0);
    for (uint32_t y = 0; y < a_height; ++y)
        for (uint32_t x = 0; x < a_width; ++x) {
            const uint32_t argb = a_f(x, y);
            uint8_t* p = &img.rows[(y * a_width + x) * 4];
            p[0] = argb & 0xFF;
            p[1] = (argb >> 8) & 0xFF;
            p[2] = (argb >> 16) & 0xFF;
            p[3] = argb >> 24;
        }
    return img;
}

// A cache-form animation, one single-layer page per picture.
inline std::vector<uint8_t> pages_file(const std::vector<datakit::Img1Image>& a_pictures)
{
    datakit::QedgDoc doc;
    for (const datakit::Img1Image& img : a_pictures) {
        datakit::QedgPage page;
        page.width = img.width;
        page.height = img.height;
        datakit::QedgLayer layer;
        layer.name = "art";
        layer.image = img;
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The bolt animation: three 16 x 256 pages, a core line in the page's colour that is bright at
// the top and dims towards the foot, with a soft edge.
inline std::vector<uint8_t> bolt_anim()
{
    std::vector<datakit::Img1Image> pages;
    for (uint32_t rgb : {0xA0C0FFu, 0xFFFFFFu, 0xC080FFu})
        pages.push_back(picture(16, 256, [rgb](uint32_t x, uint32_t y) {
            const uint32_t off = x < 8 ? 7 - x : x - 8;
            const uint32_t edge = off >= 6 ? 0 : 255 - off * 42;
            const uint32_t alpha = edge * (320 - y) / 320;
            return (alpha << 24) | rgb;
        }));
    return pages_file(pages);
}

// The water band: two 32 x 32 pages of waves, opaque white crests over a translucent blue body.
inline std::vector<uint8_t> water_anim()
{
    std::vector<datakit::Img1Image> pages;
    for (uint32_t shift : {0u, 8u})
        pages.push_back(picture(32, 32, [shift](uint32_t x, uint32_t y) {
            const uint32_t crest = ((x + shift) / 4 + y / 4) % 4 == 0;
            return crest ? 0xFFFFFFFFu : 0xA02060FFu + (y * 4 << 8);
        }));
    return pages_file(pages);
}

class BossFxScene : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        EffectScene::SetUp();
        write({{effects_test::shared_file(8), effects_test::glow_anim({0xFF8040, 0x80FF40, 0x4080FF, 0xFFFFC0}, 32),
                false},
               {effects_test::shared_file(21), bolt_anim(), false},
               {effects_test::shared_file(25), effects_test::glow_anim({0xC0C0C0, 0x808080}, 16), false},
               {effects_test::shared_file(5), effects_test::glow_anim({0x4080FF, 0x40FF80, 0xFF4080, 0x80C0FF}, 64),
                false},
               {"folmyne_water.edgex", water_anim(), false}});
        qrand_init(&m_stageRand, 56);
        qrand_init(&g_qrand, 56);
        g_stageRand = &m_stageRand;
        fill(0xFF000000);
    }
    void TearDown() override
    {
        g_stageRand = nullptr;
        EffectScene::TearDown();
    }

    // Draws issued by the calls of f.
    template <class F>
    static uint64_t draws_of(F a_f)
    {
        const uint64_t before = qvideo_draw_calls();
        a_f();
        return qvideo_draw_calls() - before;
    }
    int32_t stage_draws() const { return m_stageRand.m_draws; }

    QRandom m_stageRand;
};

} // namespace boss_fx_test
