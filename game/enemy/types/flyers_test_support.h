// Shared pieces of the flying enemies' tests: small pictures of the Karikinos (three poses of a
// dart facing left, with an opaque eye on a second layer) and of the Carry (two frames of four
// layers), the effect, shot and gem art a hit or a defeat draws, the Chalazi's document and art,
// and a fixture on the enemy tests' stage that lists the characters of a kind and makes hit
// records.
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "game/core/chara.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/chalazi_test_support.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/items/item_fixture_data.h"

namespace flyers_test {

// A w x h picture with its origin at the centre, the pixels where a_inside(x, y) holds (x and y
// measured from the centre) in the colour, the rest clear.
inline datakit::Img1Image shape(uint32_t a_w, uint32_t a_h, uint32_t a_rgb, uint8_t a_alpha,
                                const std::function<bool(float, float)>& a_inside)
{
    datakit::Img1Image img = datakit::img1_blank(a_w, a_h, 0);
    img.origin_x = static_cast<int32_t>(a_w / 2);
    img.origin_y = static_cast<int32_t>(a_h / 2);
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x) {
            if (!a_inside(static_cast<float>(x) + 0.5f - static_cast<float>(a_w) / 2.0f,
                          static_cast<float>(y) + 0.5f - static_cast<float>(a_h) / 2.0f))
                continue;
            uint8_t* p = &img.rows[(y * a_w + x) * 4];
            p[0] = a_rgb & 0xFF;
            p[1] = (a_rgb >> 8) & 0xFF;
            p[2] = (a_rgb >> 16) & 0xFF;
            p[3] = a_alpha;
        }
    return img;
}

// A dart whose tip points along the angle (degrees, 0 to +x, 90 down): a triangle 20 long and 12
// wide at its back.
inline bool in_dart(float a_x, float a_y, float a_angle)
{
    const float r = a_angle * 3.14159f / 180.0f;
    const float along = a_x * std::cos(r) + a_y * std::sin(r);   // towards the tip
    const float across = -a_x * std::sin(r) + a_y * std::cos(r); // sideways
    return along >= -10.0f && along <= 10.0f && std::fabs(across) <= (10.0f - along) * 0.3f;
}

// The Karikinos's three poses, each facing left: page 0 level, page 1 rising, page 2 sinking.
// Layer 0 is the body; layer 1 an opaque white eye near the tip.
inline std::vector<uint8_t> karikinos_anim(uint32_t a_rgb)
{
    datakit::QedgDoc doc;
    for (float angle : {180.0f, 225.0f, 135.0f}) {
        datakit::QedgPage page;
        page.width = 24;
        page.height = 24;
        datakit::QedgLayer body;
        body.name = "body";
        body.image = shape(24, 24, a_rgb, 0xFF, [&](float x, float y) { return in_dart(x, y, angle); });
        const float r = angle * 3.14159f / 180.0f;
        const float ex = 5.0f * std::cos(r);
        const float ey = 5.0f * std::sin(r);
        datakit::QedgLayer eye;
        eye.name = "eye";
        eye.image = shape(24, 24, 0xFFFFFF, 0xFF,
                          [&](float x, float y) { return std::fabs(x - ex) < 1.6f && std::fabs(y - ey) < 1.6f; });
        page.layers = {body, eye};
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// A glow for screen blending, which ignores alpha: the colour fades to black away from the centre.
inline datakit::Img1Image screen_glow(uint32_t a_size, uint32_t a_rgb)
{
    datakit::Img1Image img = effects_test::glow(a_size, a_rgb);
    for (size_t i = 0; i < img.rows.size(); i += 4) {
        const uint32_t alpha = img.rows[i + 3];
        for (size_t c = 0; c < 3; ++c)
            img.rows[i + c] = static_cast<uint8_t>(img.rows[i + c] * alpha / 255);
        img.rows[i + 3] = 0xFF;
    }
    return img;
}

// The Carry's two frames, facing left, four layers each: 0 a glow (drawn screen-blended over the
// rest), 1 an eye at the front, 2 the body, 3 a pale wing standing up behind (frame 0) or down
// (frame 1).
inline std::vector<uint8_t> carry_anim(uint32_t a_rgb)
{
    datakit::QedgDoc doc;
    for (int frame = 0; frame < 2; ++frame) {
        datakit::QedgPage page;
        page.width = 24;
        page.height = 24;
        page.delay = 8;
        const float wing = frame == 0 ? -1.0f : 1.0f;
        const auto layer = [](const char* a_name, datakit::Img1Image a_image) {
            datakit::QedgLayer l;
            l.name = a_name;
            l.delay = 8;
            l.image = std::move(a_image);
            return l;
        };
        const auto eye = [](float x, float y) { return std::fabs(x + 4.0f) < 1.1f && std::fabs(y + 1.0f) < 1.1f; };
        const auto body = [](float x, float y) { return (x * x) / 64.0f + (y * y) / 16.0f <= 1.0f; };
        const auto back
            = [wing](float x, float y) { return x > -1.0f && x < 5.0f && y * wing > 0.0f && std::fabs(y) < 10.0f; };
        page.layers
            = {layer("glow", screen_glow(24, 0x806030)), layer("eye", shape(24, 24, 0x000000, 0xFF, eye)),
               layer("body", shape(24, 24, a_rgb, 0xFF, body)), layer("wing", shape(24, 24, 0xE0E0FF, 0xC0, back))};
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

class FlyerTest : public enemy_test::EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        using effects_test::glow_anim;
        using effects_test::shared_file;
        write(item_test::item_animations());
        // The Chalazis it ejects and bursts into, their pictures and their particles.
        using chalazi_test::arrow_doc;
        using chalazi_test::Points;
        write({text("chalazi.xmlbin", "<?xml?><chara name=\"chalazi\"/>"),
               {shared_file(55), datakit::edge2_file(arrow_doc(4, 1, 16, 0xFF6060, Points::Left)), false},
               {shared_file(168), datakit::edge2_file(arrow_doc(6, 2, 16, 0xE0A0FF, Points::Up)), false}});
        write({{shared_file(0), glow_anim({0xFF4040}, 8), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF, 0x80FF80, 0xFF80FF, 0xFFFF80}, 8), false},
               {shared_file(4), glow_anim({0xFFFF80}, 8), false},
               {shared_file(23), glow_anim({0xC08040}, 8), false},
               {shared_file(53), karikinos_anim(0xC080FF), false},
               {shared_file(54), karikinos_anim(0x60FFE0), false},
               {shared_file(60), carry_anim(0xFF60C0), false},
               {shared_file(61), carry_anim(0x80C0FF), false}});
    }

    // The live characters of type T, active or waiting to join.
    template <class T>
    std::vector<T*> Live() const
    {
        std::vector<T*> found;
        for (const auto* list : {&m_world->m_manager.m_active, &m_world->m_manager.m_pending})
            for (tslCChara* c : *list)
                if (auto* t = dynamic_cast<T*>(c); t && !(c->m_flags & TSL_CHARA_KILLED))
                    found.push_back(t);
        return found;
    }

    static tslHitRecord Hit(int32_t a_damage, int32_t a_attributes)
    {
        tslHitRecord h;
        h.vector = {3.0f, 0.0f};
        h.direction = {1.0f, 0.0f};
        h.damage = a_damage;
        h.attributes = a_attributes;
        h.hitPoint = {300.0f, 200.0f};
        return h;
    }
};

} // namespace flyers_test
