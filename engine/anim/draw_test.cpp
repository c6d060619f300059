// Drawing: a layered animation's frame with its layers' blend tags, a mirrored page of a page
// animation with its variant, and a background layer's strips; compared pixel by pixel and with
// the golden images in tests/golden/.
#include <gtest/gtest.h>

#include "engine/anim/ani.h"
#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/anim/layout_objects.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/layout.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"

namespace {

class AnimDrawTest : public gfx_test::VideoFixture {
protected:
    QTex* solid(uint32_t a_size, uint32_t a_color)
    {
        return make_tex(a_size, a_size, [&](uint32_t, uint32_t) { return a_color; });
    }
    void begin(int32_t a_width, int32_t a_height, uint32_t a_ground)
    {
        make_video(static_cast<uint32_t>(a_width), static_cast<uint32_t>(a_height));
        dev()->begin_scene();
        qvideo_set_screen(a_width, a_height);
        fill(a_ground);
    }
};

QEdgeLayer* layer_of(QImg* a_img, const char* a_name, uint32_t a_label, bool a_hidden)
{
    auto* layer = new QEdgeLayer;
    layer->m_img = a_img;
    layer->m_name = a_name;
    layer->m_label = a_label;
    layer->m_hidden = a_hidden;
    return layer;
}

// Layers [skip-labelled, hidden, "@BLEND=ADD"]: only the third is drawn, additively without
// the added colour, and the blend mode and g_specular are back afterwards.
TEST_F(AnimDrawTest, BlendTagOfALayer)
{
    begin(48, 32, 0xFF402010);
    auto* edge = new QEdge;
    auto* page = new QEdgePage;
    page->m_layers.push_back(layer_of(solid(16, 0xFFFF0000), "red", QEDGE_LABEL_SKIP, false));
    page->m_layers.push_back(layer_of(solid(16, 0xFF00FF00), "green", 0, true));
    QTex* glow = make_tex(16, 16, [](uint32_t x, uint32_t y) { return (x * 16 + 8) << 24 | 0x0000FF | (y * 16) << 8; });
    glow->m_ox = 8;
    glow->m_oy = 8;
    page->m_layers.push_back(layer_of(glow, "@BLEND=ADD", 0, false));
    edge->m_pages.push_back(page);
    auto* player = new QEdgePlayer(edge);

    g_qvideo->setblend(1);
    g_specular = 0x00303030;
    player->draw(24, 16, 0);
    EXPECT_EQ(g_qvideo->m_blend, 1);
    EXPECT_EQ(g_specular, 0x00303030u);
    // Texel (15, 0) has alpha 0xF8: blue 0x10 + 0xFF * 0xF8 / 0xFF, red and green unchanged.
    const uint32_t px = pixel(24 - 8 + 15, 16 - 8);
    EXPECT_EQ(gfx_test::channel(px, 2), 0x40u);
    EXPECT_NEAR(static_cast<double>(gfx_test::channel(px, 0)), 0xFF, 1.0);
    EXPECT_EQ(pixel(2, 2), 0xFF402010u);
    gfx_test::expect_golden(target(), "anim_edge_add.png");

    // Flags bit 0 puts the image's top-left corner at the position.
    fill(0xFF000000);
    player->draw(0, 0, 1);
    EXPECT_NE(pixel(15, 15), 0xFF000000u);
    EXPECT_EQ(pixel(16, 16), 0xFF000000u);

    QImg* current[1] = {};
    EXPECT_EQ(player->get_current_textures(current), 1);
    EXPECT_EQ(current[0], glow);
    EXPECT_EQ(player->find_visible_layer(0), 2);
    player->release();
    edge->release();
}

// A page of 2 base layers, 3 variants and a back layer, drawn mirrored with variant 1: the back
// layer 5, then 3, then 1, then 0 on top; the other variants are not drawn.
TEST_F(AnimDrawTest, MirroredPageWithAVariant)
{
    begin(64, 48, 0xFF202020);
    auto* page = new QAniPage;
    page->m_base = 2;
    page->m_variants = 3;
    page->m_blend = 1;
    const uint32_t colors[6] = {0xFFFFFFFF, 0xFFFF0000, 0xFFFF00FF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF};
    const uint32_t sizes[6] = {8, 12, 16, 16, 16, 24};
    for (int i = 0; i < 6; ++i) {
        auto* layer = new QAniLayer;
        layer->m_tex = solid(sizes[i], colors[i]);
        page->m_layers.push_back(layer);
    }
    page->m_layers[0]->m_blend = 1;
    g_world_stack->push();
    qvideo_translate(40.0f, 24.0f, 0.0f);
    page->draw(0, 0, true, 1);
    qvideo_pop_world();
    EXPECT_EQ(pixel(18, 30), 0xFF0000FFu); // back layer 5
    EXPECT_EQ(pixel(26, 30), 0xFF00FF00u); // variant 1 = layer 3
    EXPECT_EQ(pixel(30, 34), 0xFFFF0000u); // layer 1
    EXPECT_EQ(pixel(36, 28), 0xFFFFFFFFu); // layer 0 on top
    EXPECT_EQ(pixel(42, 30), 0xFF202020u); // mirrored: nothing right of the origin
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_NE(pixel(x, y), 0xFFFF00FFu) << x << "," << y;
    gfx_test::expect_golden(target(), "anim_ani_mirror.png");
    page->release();
}

TEST_F(AnimDrawTest, BackgroundStripsAre1024PixelsApart)
{
    begin(2400, 8, 0xFF000000);
    auto* layer = new QBGLayer;
    const uint32_t colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (uint32_t c : colors)
        layer->m_images.push_back(solid(4, c));
    layer->m_blend = 1;
    layer->draw(100.0f, 2.0f);
    for (int i = 0; i < 3; ++i) {
        const int x = 100 + 1024 * i;
        EXPECT_EQ(pixel(x, 2), colors[i]) << x;
        EXPECT_EQ(pixel(x + 3, 5), colors[i]) << x;
        EXPECT_EQ(pixel(x - 1, 2), 0xFF000000u) << x;
        EXPECT_EQ(pixel(x + 4, 2), 0xFF000000u) << x;
    }
    EXPECT_EQ(g_qvideo->m_blend, 1);
    layer->release();
}

} // namespace

// A frame player placed in a text layout's flow is measured, stepped and drawn by the layout.
TEST_F(AnimDrawTest, FramePlayerInATextLayout)
{
    begin(64, 32, 0xFF000000);
    auto* edge = new QEdge;
    auto* page = new QEdgePage;
    QTex* icon = make_tex(16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    page->m_layers.push_back(layer_of(icon, "icon", 0, false));
    edge->m_pages.push_back(page);
    auto* player = new QEdgePlayer(edge);

    const QLayoutObjectOps saved = qlayout_object_ops;
    qanim_register_layout_objects();
    QLayout layout;
    layout.m_default_color = 0xFFFFFFFF;
    ++layout.m_locked;
    layout.add_control(QLAYOUT_OBJECT, 0, player);
    --layout.m_locked;
    layout.arrange(16, 16, 8, 8, 0, 20);
    layout.start_typing();
    ASSERT_EQ(layout.m_items.size(), 1u);
    EXPECT_EQ(layout.m_items[0]->m_width, 16);
    for (int i = 0; i < 20; ++i)
        layout.update();
    layout.draw(8, 8, nullptr, nullptr);
    // Drawn below the ruby line (8 high), its top-left corner at the point.
    EXPECT_EQ(pixel(8 + layout.m_items[0]->m_x + 2, 8 + layout.m_items[0]->m_y + 8 + 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(60, 4), 0xFF000000u);
    layout.clear();
    qlayout_object_ops = saved;
    player->release();
    edge->release();
}
