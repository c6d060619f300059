/*
 * Checks the fade, black screen, block, restriction areas and background layers both by their
 * fields and by what reaches the screen. The fixture pairs a video device with a headless world; a
 * test joins characters to that world, steps them by hand or through it, then draws chosen draw
 * layers over a known colour. Results are read back as pixels, as a number of draw calls or as a
 * number of reports. White drawn over black makes a pixel's grey level equal to the alpha used,
 * and many expected values rest on that.
 */
#include "game/stage/screen_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/anim/background.h"
#include "engine/gfx/gfx_test_support.h"
#include "game/core/screen_draw.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage_map.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// The grey level of a pixel (its blue byte).
int32_t grey(uint32_t a_pixel)
{
    return static_cast<int32_t>(a_pixel & 0xFF);
}

// A video device and a headless world whose camera shows world (0, 0)..(640, 480) on the screen.
class ScreenObjects : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        m_world = std::make_unique<TestWorld>();
    }
    void TearDown() override
    {
        // The world goes before the video device, the reverse of SetUp. The two black alphas are
        // globals and would darken the next test's front layers if they were left set.
        m_world.reset();
        g_scriptBlackAlpha = 0;
        g_secondBlackAlpha = 0;
        VideoFixture::TearDown();
    }

    // Clears the screen to a_background and draws the world's layers first .. last.
    void DrawLayers(int32_t a_first, int32_t a_last, uint32_t a_background)
    {
        fill(a_background);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(a_first, a_last);
        qvideo_close_scene(g_qvideo);
    }
    // Draw calls made by drawing the layers.
    uint64_t DrawCalls(int32_t a_first, int32_t a_last)
    {
        // Taken as a difference, so earlier draws do not count. Clearing the screen adds no call,
        // as the cases that expect 0 copies rely on.
        const uint64_t before = qvideo_draw_calls();
        DrawLayers(a_first, a_last, kBlack);
        return qvideo_draw_calls() - before;
    }

    // A layer of a_images opaque white 16 x 16 images; the character takes its own reference.
    QBGLayer* MakeLayer(int32_t a_images, int32_t a_blend)
    {
        auto* layer = new QBGLayer;
        layer->m_blend = a_blend;
        for (int32_t i = 0; i < a_images; ++i)
            layer->m_images.push_back(make_tex(16, 16, [](uint32_t, uint32_t) { return kWhite; }));
        m_layers.emplace_back(layer);
        return layer;
    }
    tslCBGLayerChara* JoinLayer(bool a_front, int32_t a_depth, QBGLayer* a_layer)
    {
        return m_world->Join(new tslCBGLayerChara(a_front, a_depth, a_layer));
    }

    // Layers are reference counted, so the test gives up its own reference instead of deleting; a
    // character that still holds the layer keeps it alive.
    struct LayerRelease {
        void operator()(QBGLayer* a_layer) const { a_layer->release(); }
    };
    std::vector<std::unique_ptr<QBGLayer, LayerRelease>> m_layers;
    std::unique_ptr<TestWorld> m_world;
};

// ---------------------------------------------------------------------------------------------
// Fade screen

TEST_F(ScreenObjects, TheFadeShowsItsTargetAndNothingAtAlpha4OrLess)
{
    struct Case {
        int32_t from;
        int32_t target;
        int32_t frames;
        int32_t steps;
        int32_t alpha; // after the steps
    };
    // At half way 0 to 255 stands at 127.5, which reads as 127. The cases around 4 and 5 pin the
    // drawing threshold: the fade still reports alpha 4 but draws nothing for it.
    const Case cases[] = {
        {0, 200, 0, 0, 200},   // 0 frames: there at once, before any step
        {0, 200, -3, 0, 200},  // fewer than 1 frame counts as 0
        {0, 255, 10, 5, 127},  // half way along a linear run
        {0, 255, 10, 10, 255}, // arrived
        {255, 4, 20, 20, 4},   // arrives at 4: nothing drawn
        {255, 5, 20, 20, 5},   // 5 is drawn
        {0, 4, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.target << " over " << c.frames);
        auto* fade = new tslCFadeScreen;
        // Over 0 frames the first Start jumps straight to the case's starting alpha, and the
        // second runs on from there.
        fade->Start(0xFF000000, c.from, 0);
        fade->Start(0x00FFFFFF, c.target, c.frames); // the colour's own alpha is not used
        for (int32_t i = 0; i < c.steps; ++i)
            fade->Step();
        EXPECT_EQ(fade->GetAlpha(), c.alpha);
        fill(kBlack);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        fade->Draw();
        qvideo_close_scene(g_qvideo);
        // Two opposite corners and the centre show that the fill covers the whole screen.
        for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}}) {
            if (c.alpha <= 4)
                EXPECT_EQ(pixel(x, y), kBlack);
            else
                EXPECT_NEAR(grey(pixel(x, y)), c.alpha, 1);
        }
        fade->release();
    }
}

TEST_F(ScreenObjects, TheFadeScreenIsAScreenSpaceCharacterClearAtStart)
{
    tslCFadeScreen* fade = new tslCFadeScreen;
    EXPECT_EQ(fade->m_type, 36);
    EXPECT_EQ(fade->m_drawLayer, 0);
    // Compared as a whole, so a further flag set by the constructor would fail here too.
    EXPECT_EQ(fade->m_flags, TSL_CHARA_SCREEN_SPACE | TSL_CHARA_MAP_BOUND);
    EXPECT_EQ(fade->m_color, 0xFF000000u);
    EXPECT_EQ(fade->GetAlpha(), 0);
    fade->release();
}

// ---------------------------------------------------------------------------------------------
// Black screen and the layers it darkens

TEST_F(ScreenObjects, TheBlackScreenTakesTheLargerAlphaAndFrontLayersFadeWithIt)
{
    struct Case {
        int32_t script;
        int32_t second;
        int32_t screenGrey; // the black screen over white
        int32_t frontGrey;  // a white front layer (and a back one drawn before the play) over black
    };
    // The larger alpha counts: with 200 and 100, black at 200 over white leaves 55, and a white
    // front layer drops to alpha 255 * 55 / 255 = 55 over black.
    const Case cases[] = {
        {200, 100, 55, 55},
        {100, 200, 55, 55},
        {0, 90, 165, 165},
        {0, 0, 255, 255},
        {255, 0, 0, -1}, // a front layer at alpha 0 (below 4) is not drawn
    };
    auto* black = m_world->Join(new tslCBlackScreen);
    EXPECT_EQ(black->m_drawLayer, 6);
    EXPECT_EQ(black->m_collGroup, 7);
    JoinLayer(true, 0, MakeLayer(1, 1))->m_pos = {100.0f, 100.0f};
    JoinLayer(false, 0, MakeLayer(1, 1))->m_pos = {300.0f, 100.0f};
    QBGLayer* beforePlay = MakeLayer(1, 1);
    beforePlay->m_depth = -1; // a back layer ordered in front of the play: draw layer 23
    tslCBGLayerChara* layer23 = JoinLayer(false, 0, beforePlay);
    ASSERT_EQ(layer23->m_drawLayer, 23);
    layer23->m_pos = {500.0f, 100.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.script << ", " << c.second);
        g_scriptBlackAlpha = c.script;
        g_secondBlackAlpha = c.second;
        // Draw layer 6 holds only the black screen, so the white background shows its alpha
        // directly.
        DrawLayers(6, 6, kWhite);
        EXPECT_NEAR(grey(pixel(10, 10)), c.screenGrey, 1);
        EXPECT_NEAR(grey(pixel(600, 470)), c.screenGrey, 1);
        // The probes at x 108 and 508 lie in the middle of the 16-pixel images placed at 100 and
        // 500.
        for (const auto& [layer, x] : {std::pair{33, 108}, std::pair{23, 508}}) {
            SCOPED_TRACE(layer);
            DrawLayers(layer, layer, kBlack);
            if (c.frontGrey < 0)
                EXPECT_EQ(pixel(x, 108), kBlack);
            else
                EXPECT_NEAR(grey(pixel(x, 108)), c.frontGrey, 1);
        }
        // Draw layer 5 is drawn without layer 6 here, so this shows that the layer itself does not
        // fade, whatever the two alphas are.
        DrawLayers(5, 5, kBlack); // a back layer keeps its alpha
        EXPECT_EQ(pixel(308, 108), kWhite);
    }
}

// ---------------------------------------------------------------------------------------------
// Block

TEST_F(ScreenObjects, TheBlockGlowsFromFrame15Every30FramesFor10)
{
    auto* block = static_cast<CBlock*>(m_world->Join(CBlock_Create(QRect{100, 200, 200, 260})));
    EXPECT_EQ(block->m_pos.x, 150.0f);
    EXPECT_EQ(block->m_pos.y, 230.0f);
    EXPECT_EQ(block->m_drawLayer, 14);
    EXPECT_EQ(block->m_collGroup, 7);
    std::vector<int32_t> glowing;
    for (int32_t frame = 1; frame <= 90; ++frame) {
        block->Step();
        // One fill for the box, a second for the glow.
        if (DrawCalls(14, 14) == 2)
            glowing.push_back(frame);
    }
    // The frames wanted are 15 to 24, 45 to 54 and 75 to 84. On frame 25 the glow has reached 1,
    // its alpha is 0 and only the box is filled.
    std::vector<int32_t> want;
    for (int32_t start : {15, 45, 75})
        for (int32_t frame = start; frame < start + 10; ++frame)
            want.push_back(frame);
    EXPECT_EQ(glowing, want);
}

TEST_F(ScreenObjects, TheBlockPulsesAndItsGlowWidensAdditively)
{
    auto* block = static_cast<CBlock*>(m_world->Join(CBlock_Create(QRect{100, 200, 200, 260})));
    // The pulse: 128 at the start of each 60 frames, 255 half way.
    const std::pair<int32_t, int32_t> pulse[] = {{0, 128}, {15, 191}, {30, 255}, {60, 128}};
    // GetAlpha depends on the counter alone, so the test can set it without stepping. At 15 the
    // wave is 0.5, and 127 * 0.5 = 63.5 is floored to 63, giving 191.
    for (auto [counter, alpha] : pulse) {
        block->m_counter = counter;
        EXPECT_EQ(block->GetAlpha(), alpha) << counter;
    }
    block->m_counter = 0;
    // The second glow starts on frame 45 and has taken five of its ten steps by frame 50, which is
    // where the 0.5 comes from.
    for (int32_t frame = 1; frame <= 50; ++frame)
        block->Step(); // glow 0.5: widened by 4, grey 180 at alpha 80
    DrawLayers(14, 14, kBlack);
    const int32_t box = block->GetAlpha();
    // Counter 50 is five sixths of the period: the cosine is 0.5, the wave 0.25, and 128 plus
    // 31.75 floored gives 159.
    EXPECT_EQ(box, 159);
    // Inside the box the glow is added to the pulse: 80 * 180 / 255 is 56, so the pixel comes to
    // about 215.
    EXPECT_NEAR(grey(pixel(150, 230)), box + 80 * 180 / 255, 2);
    // The widened fill starts at x 96 and ends at y 264. So 97 lies in the glow alone, while 95
    // and, below the box, 265 are outside it.
    EXPECT_NEAR(grey(pixel(97, 230)), 80 * 180 / 255, 1); // 3 pixels left of the box
    EXPECT_EQ(pixel(95, 230), kBlack);                    // 5 pixels left of it
    EXPECT_EQ(pixel(150, 265), kBlack);
}

TEST_F(ScreenObjects, TheBlockIsSolidInTheCollisionWorld)
{
    // Without ground below the point the height comes back as 0. The block's constructor adds the
    // solid rectangle, so its top edge at 200 is found without a step, and x 250 beside it still
    // gives 0.
    EXPECT_EQ(tslGround_GetHeightBelow(150.0f, 100.0f), 0.0f);
    m_world->Join(CBlock_Create(QRect{100, 200, 200, 260}));
    EXPECT_EQ(tslGround_GetHeightBelow(150.0f, 100.0f), 200.0f);
    EXPECT_EQ(tslGround_GetHeightBelow(250.0f, 100.0f), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Restriction area

// A player that, like the real one, reads the restriction marks in its step and clears them at
// its end.
class MarkedPlayer : public TestChara {
public:
    MarkedPlayer()
    {
        // The flags start at 0 so that nothing but the areas can put a mark in them.
        m_flags = 0;
        m_collGroup = 1;
        m_updateGroup = 1;
    }
    void Step() override
    {
        // The marks are recorded before they are cleared; the other way round each entry would be
        // 0.
        seen.push_back(m_flags & (TSL_PLAYER_END_SLIDE | TSL_PLAYER_STOP_ROLLING));
        m_flags &= ~(TSL_PLAYER_END_SLIDE | TSL_PLAYER_STOP_ROLLING);
    }
    std::vector<uint32_t> seen;
};

TEST_F(ScreenObjects, ARestrictionMarksThePlayerOnlyInFramesItTouches)
{
    // The sides are odd on purpose: 280 + 341 = 621 halves to 310, so the local box is uneven, -30
    // to 31.
    auto* slide = m_world->Join(new tslCRestrictAction(QRect{280, 200, 341, 261}, 1));
    EXPECT_EQ(slide->m_pos.x, 310.0f);
    EXPECT_EQ(slide->m_pos.y, 230.0f);
    QRect box;
    ASSERT_EQ(slide->GetBox(&box, TSL_BOX_SENSOR, 0), 1);
    EXPECT_EQ(box.left, -30);
    EXPECT_EQ(box.right, 31);
    // An area has a single sensor box, so index 1 and the body kind both give 0.
    EXPECT_EQ(slide->GetBox(&box, TSL_BOX_SENSOR, 1), 0);
    EXPECT_EQ(slide->GetBox(&box, TSL_BOX_BODY, 0), 0);
    m_world->Join(new tslCRestrictAction(QRect{500, 200, 560, 260}, 2));

    auto* player = m_world->Join(new MarkedPlayer);
    g_player = player;
    // A bystander on the player's side is never marked.
    auto* other = m_world->Join(new MarkedPlayer);
    // It stands inside the slide area all along and in the player's own group, so only the
    // comparison with g_player keeps it unmarked.
    other->m_pos = {300.0f, 250.0f};

    // The body box is 16 wide, 32 high, standing on the position.
    const float xs[] = {100.0f, 300.0f, 320.0f, 400.0f, 530.0f, 530.0f, 700.0f};
    for (float x : xs) {
        player->m_pos = {x, 250.0f};
        m_world->Step();
    }
    // One more step is needed to read the marks left by the frame at x 700.
    player->m_pos = {100.0f, 250.0f};
    m_world->Step();
    // Each step sees what the previous frame's contacts set.
    const uint32_t S = TSL_PLAYER_END_SLIDE;
    const uint32_t R = TSL_PLAYER_STOP_ROLLING;
    // The list runs one frame behind the positions. The frames at 300 and 320 show up as S in the
    // third and fourth entries, and the two at 530 as R in the sixth and seventh.
    EXPECT_EQ(player->seen, (std::vector<uint32_t>{0, 0, S, S, 0, R, R, 0}));
    for (uint32_t marks : other->seen)
        EXPECT_EQ(marks, 0u);
}

// ---------------------------------------------------------------------------------------------
// Background layers

TEST(BGLayerDrawLayer, FrontBackAndDepth)
{
    struct Case {
        bool front;
        int32_t depth;
        int32_t order;
        int32_t layer;
    };
    // The cases cover each precedence: front beats a negative order, a negative order beats the
    // depth index, and a positive order such as 3 changes nothing. Depth indices 5 and -1, on
    // either side of the range, both give 0.
    const Case cases[] = {
        {true, 0, 0, 33},  {true, 7, -1, 33}, {false, 0, -1, 23}, {false, 3, -5, 23}, {false, 0, 0, 5},
        {false, 1, 0, 4},  {false, 2, 0, 3},  {false, 3, 0, 2},   {false, 4, 3, 1},   {false, 5, 0, 0},
        {false, -1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tslBGLayer_DrawLayer(c.front, c.depth, c.order), c.layer)
            << c.front << " " << c.depth << " " << c.order;
}

TEST_F(ScreenObjects, ALayerCharacterTakesItsPlacementFromTheLayer)
{
    QBGLayer* layer = MakeLayer(1, 0);
    layer->m_x = 12;
    layer->m_y = -34;
    // The layer's own negative order must win: the depth index 2 passed below would otherwise give
    // draw layer 3.
    layer->m_depth = -1;
    layer->m_factor[0] = 0.5f;
    layer->m_factor[1] = 0.25f;
    tslCBGLayerChara* chara = JoinLayer(false, 2, layer);
    EXPECT_EQ(chara->m_drawLayer, 23);
    EXPECT_EQ(chara->m_type, 6);
    EXPECT_EQ(chara->m_pos.x, 12.0f);
    EXPECT_EQ(chara->m_pos.y, -34.0f);
    EXPECT_EQ(chara->m_scroll.x, 0.5f);
    EXPECT_EQ(chara->m_scroll.y, 0.25f);
    EXPECT_EQ(layer->refcount(), 2); // the test's and the character's
}

TEST_F(ScreenObjects, TheScrollOffsetWrapsAtTheLayerWidth)
{
    struct Case {
        float speed;
        int32_t width;
        std::vector<float> offsets; // after each step
    };
    // The fourth step reaches 1200, past 1024, so 176 is left and the counter restarts; the fifth
    // step is therefore one step of 300 again. The negative speed mirrors this.
    const Case cases[] = {
        {300.0f, 1024, {300.0f, 600.0f, 900.0f, 176.0f, 300.0f}},
        {-300.0f, 1024, {-300.0f, -600.0f, -900.0f, -176.0f, -300.0f}},
        {0.0f, 1024, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        QBGLayer* layer = MakeLayer(1, 0);
        layer->m_paramf = c.speed;
        layer->m_repeat = c.width;
        // This character is not joined to the world, so the loop alone steps it and the test has
        // to release it.
        auto* chara = new tslCBGLayerChara(false, 0, layer);
        for (float offset : c.offsets) {
            chara->Step();
            EXPECT_FLOAT_EQ(chara->m_scrollOffset, offset);
        }
        chara->release();
    }
}

TEST_F(ScreenObjects, AScrollingLayerRepeatsAcrossTheMap)
{
    struct Case {
        int32_t width;
        float speed;
        float mapWidth;
        uint64_t copies;
    };
    // The copies are the map's width over the layer's, rounded up: 3000 / 1024 gives 3 and 3000 /
    // 512 gives 6, while 3000 / 1000 is exactly 3. A still layer does not take this path and is
    // drawn once.
    const Case cases[] = {
        {1024, 2.0f, 3000.0f, 3}, {1024, -2.0f, 3000.0f, 3}, {1000, 2.0f, 3000.0f, 3},
        {512, 2.0f, 3000.0f, 6},  {3000, 2.0f, 3000.0f, 1},  {1024, 0.0f, 3000.0f, 1}, // still: drawn once
        {1024, 2.0f, 0.0f, 0}, // a map without width: no copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " wide at " << c.speed);
        // The reset ends the old world before the next is built; a bare assignment would build the
        // new one first and destroy the old one after it. It also keeps the last case's layer out
        // of the count.
        m_world.reset();
        m_world = std::make_unique<TestWorld>();
        m_world->m_stage.world()->set(nullptr, 0, QRectF{0.0f, 0.0f, c.mapWidth, 1000.0f});
        QBGLayer* layer = MakeLayer(1, 0);
        layer->m_repeat = c.width;
        layer->m_paramf = c.speed;
        // Without this step the offset would still be 0 and the layer would be drawn once, as a
        // still one is.
        JoinLayer(false, 0, layer)->Step();
        EXPECT_EQ(DrawCalls(5, 5), c.copies);
    }
}

// A layer far narrower than the map, or scrolling far faster than its width, is drawn at most
// 4096 times a frame; too many copies are reported once.
TEST_F(ScreenObjects, AScrollingLayerDrawsNoMoreCopiesThanItsLimit)
{
    struct Case {
        int32_t width;
        float speed;
        float mapWidth;
        uint64_t copies;
        bool reported;
    };
    // Exactly 4096 copies are within the limit and not reported; 4097 are cut to 4096 and
    // reported. At speed 1e30 taking off 16 does not change the float, so the remainder has to
    // bring the offset back, and 160 / 16 copies are drawn.
    const Case cases[] = {
        {16, 2.0f, 4096.0f * 16.0f, 4096, false},
        {16, 2.0f, 4097.0f * 16.0f, 4096, true},
        {1, 2.0f, 2.0e9f, 4096, true},
        {16, 1.0e30f, 160.0f, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " wide at " << c.speed << " across " << c.mapWidth);
        m_world.reset();
        m_world = std::make_unique<TestWorld>();
        m_world->m_stage.world()->set(nullptr, 0, QRectF{0.0f, 0.0f, c.mapWidth, 1000.0f});
        QBGLayer* layer = MakeLayer(1, 0);
        layer->m_repeat = c.width;
        layer->m_paramf = c.speed;
        JoinLayer(false, 0, layer)->Step();
        const int32_t before = gfx_test::report_count();
        EXPECT_EQ(DrawCalls(5, 5), c.copies);
        // Drawn a second time to show that the report is not repeated while the number of copies
        // stays the same.
        EXPECT_EQ(DrawCalls(5, 5), c.copies);
        EXPECT_EQ(gfx_test::report_count(), before + (c.reported ? 1 : 0));
    }
}

TEST_F(ScreenObjects, AScrollingLayerCopiesStartAtTheWrappedOffset)
{
    // A map 600 wide with a layer width of 100 sets the six copies.
    m_world->m_stage.world()->set(nullptr, 0, QRectF{0.0f, 0.0f, 600.0f, 480.0f});
    QBGLayer* layer = MakeLayer(1, 0);
    layer->m_repeat = 100;
    layer->m_paramf = 10.0f;
    // Offset 10, drawn from -90: 16-wide copies at -90, 9.5, 109, 208.5, ... every 99.5, six of them
    JoinLayer(false, 0, layer)->Step();
    DrawLayers(5, 5, kBlack);
    // Each pair falls inside one copy: 11 and 24 in the one from 9.5 to 25.5, 409 and 422 in the
    // sixth, from 407.5 to 423.5. The first copy lies off the screen to the left.
    for (int32_t x : {11, 24, 110, 124, 210, 223, 409, 422})
        EXPECT_EQ(pixel(x, 8), kWhite) << x;
    // A seventh copy would start at -90 + 6 * 99.5 = 507, so the black pixel at 508 shows that
    // there is none.
    for (int32_t x : {0, 5, 27, 50, 107, 126, 226, 425, 508}) // no seventh copy
        EXPECT_EQ(pixel(x, 8), kBlack) << x;
}

TEST_F(ScreenObjects, AScrollingLayerWithoutWidthIsDrawnOnceAndReportedOnce)
{
    for (int32_t width : {0, -5}) {
        SCOPED_TRACE(width);
        m_world.reset();
        m_world = std::make_unique<TestWorld>();
        QBGLayer* layer = MakeLayer(1, 0);
        layer->m_repeat = width;
        layer->m_paramf = 3.0f;
        tslCBGLayerChara* chara = JoinLayer(false, 0, layer);
        // After a step the offset is 3 for width 0 and 8 for width -5. Both differ from 0, so the
        // first draw meets the width check and reports.
        chara->Step();
        const int32_t before = gfx_test::report_count();
        for (int32_t frame = 0; frame < 3; ++frame) {
            chara->Step();
            EXPECT_EQ(DrawCalls(5, 5), 1u);
        }
        // Three frames were drawn, yet the count rises by one, since the character remembers that
        // it has reported.
        EXPECT_EQ(gfx_test::report_count(), before + 1);
    }
}

TEST_F(ScreenObjects, TheAlphaWaveAndTheScreenBlend)
{
    QBGLayer* layer = MakeLayer(1, 1);
    // These have to be set before the character is made, because its constructor copies them.
    layer->m_param2 = 60;
    layer->m_param3 = 40;
    layer->m_param4 = 200;
    tslCBGLayerChara* chara = JoinLayer(false, 0, layer);
    std::vector<int32_t> alphas;
    for (int32_t frame = 0; frame < 3; ++frame) {
        // Read before the step, so the first value belongs to frame 0.
        alphas.push_back(chara->GetAlpha());
        EXPECT_EQ(alphas.back(), qmath_wave_i(frame, 60, 40, 200));
        chara->Step();
    }
    EXPECT_EQ(alphas.front(), qmath_wave_i(0, 60, 40, 200));
    layer->m_param2 = 0;
    // The period of 0 reaches only a character made after the change, so a new one is needed to
    // see the constant 255.
    auto* still = new tslCBGLayerChara(false, 0, layer);
    EXPECT_EQ(still->GetAlpha(), 255);
    still->release();

    // Blend mode 2 draws in grey at the alpha: a layer at 100 in the screen blend over black.
    QBGLayer* screen = MakeLayer(1, 2);
    // The period must be above 0 for the bounds to be used at all. With both bounds at 100 the
    // alpha stays at 100 in every frame.
    screen->m_param2 = 1000;
    screen->m_param3 = 100;
    screen->m_param4 = 100;
    JoinLayer(false, 1, screen)->m_pos = {200.0f, 200.0f};
    DrawLayers(4, 4, kBlack);
    EXPECT_NEAR(grey(pixel(208, 208)), 100, 1);
}

TEST_F(ScreenObjects, AnAlphaFrontLayerTakesItsImagesBoundsAsSensorBoxes)
{
    struct Case {
        bool front;
        int32_t blend;
        size_t boxes;
    };
    // Only the layer that is both in front and in blend mode 1 gets boxes: two from its first
    // image and one from its second.
    const Case cases[] = {{true, 1, 3}, {true, 0, 0}, {false, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.front << " " << c.blend);
        QBGLayer* layer = MakeLayer(2, c.blend);
        layer->m_scale = 0.5f;
        layer->m_images[0]->m_bounds = std::make_unique<QBoundList>(QBoundList{{0, 0, 10, 10}, {3, 3, 7, 9}});
        layer->m_images[1]->m_bounds = std::make_unique<QBoundList>(QBoundList{{5, 5, 20, 21}});
        auto* chara = new tslCBGLayerChara(c.front, 0, layer);
        EXPECT_EQ(chara->m_sensors.size(), c.boxes);
        QRect box;
        if (c.boxes == 3) {
            ASSERT_EQ(chara->GetBox(&box, TSL_BOX_SENSOR, 2), 1);
            // Index 2 is the second image's box, moved by 1024 and then halved: 1029 / 2 is cut to
            // 514, 5 / 2 to 2, 1044 / 2 is 522 and 21 / 2 is cut to 10.
            EXPECT_EQ((std::vector<int32_t>{box.left, box.top, box.right, box.bottom}),
                      (std::vector<int32_t>{514, 2, 522, 10}));
            ASSERT_EQ(chara->GetBox(&box, TSL_BOX_SENSOR, 1), 1);
            EXPECT_EQ((std::vector<int32_t>{box.left, box.top, box.right, box.bottom}),
                      (std::vector<int32_t>{1, 1, 3, 4}));
        }
        // The number of boxes is also the first index past the end; for a layer without boxes that
        // is index 0.
        EXPECT_EQ(chara->GetBox(&box, TSL_BOX_SENSOR, static_cast<int32_t>(c.boxes)), 0);
        EXPECT_EQ(chara->GetBox(&box, TSL_BOX_BODY, 0), 0);
        chara->release();
    }
}

TEST_F(ScreenObjects, AnAutoScrollingLayerWithSensorBoxesIsReported)
{
    for (float speed : {0.0f, 1.5f}) {
        QBGLayer* layer = MakeLayer(1, 1);
        layer->m_paramf = speed;
        layer->m_repeat = 1024;
        layer->m_images[0]->m_bounds = std::make_unique<QBoundList>(QBoundList{{0, 0, 4, 4}});
        // Read before the constructor runs, since the report is made there and not while stepping
        // or drawing.
        const int32_t before = gfx_test::report_count();
        auto* chara = new tslCBGLayerChara(true, 0, layer);
        EXPECT_EQ(gfx_test::report_count(), before + (speed != 0.0f ? 1 : 0)) << speed;
        // The box is there at either speed: the report does not drop it.
        EXPECT_EQ(chara->m_sensors.size(), 1u);
        chara->release();
    }
}

// An enemy with its point 1 where the test puts it and the appear-guide flag.
BoxChara* make_enemy(TestWorld& a_world, QVec2 a_pos)
{
    auto* enemy = a_world.Join(new BoxChara(2, 2, 20));
    enemy->m_flags |= TSL_CHARA_APPEAR_GUIDE;
    enemy->m_pos = a_pos;
    enemy->boxes[TSL_BOX_BODY] = {QRect{-10, -10, 10, 10}};
    return enemy;
}

TEST_F(ScreenObjects, TouchingAnAlphaFrontLayerKeepsTheAppearGuideLit)
{
    struct Case {
        const char* name;
        int32_t group;
        uint32_t flags;
        QVec2 pos;
        int32_t holdBefore;
        int32_t hold;
        int32_t state;
        bool restarted; // the guide's fade-in started anew
    };
    // Every case starts in state 3, so a 1 afterwards proves that the touch acted and a 3 that it
    // left the guide alone. The x of 700 lies beyond the 640-wide view.
    const Case cases[] = {
        {"held guide refreshed", 2, TSL_CHARA_APPEAR_GUIDE, {300, 200}, 40, 120, 1, false},
        {"finished guide restarted", 2, TSL_CHARA_APPEAR_GUIDE, {300, 200}, 0, 120, 1, true},
        {"point off screen", 2, TSL_CHARA_APPEAR_GUIDE, {700, 200}, 40, 40, 3, false},
        {"no guide flag", 2, 0, {300, 200}, 40, 40, 3, false},
        {"not an enemy", 1, TSL_CHARA_APPEAR_GUIDE, {300, 200}, 40, 40, 3, false},
    };
    QBGLayer* layer = MakeLayer(1, 1);
    layer->m_images[0]->m_bounds = std::make_unique<QBoundList>(QBoundList{{0, 0, 16, 16}});
    auto* chara = new tslCBGLayerChara(true, 0, layer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxChara enemy(c.group);
        enemy.m_flags = c.flags;
        enemy.m_pos = c.pos;
        enemy.m_guideHold = c.holdBefore;
        enemy.m_guideState = 3;
        tslContactRecord contact{};
        bool retire = false;
        // Called directly, so the overlap of the boxes plays no part and only the conditions in
        // OnTouch decide.
        chara->OnTouch(&enemy, &contact, &retire);
        EXPECT_EQ(enemy.m_guideHold, c.hold);
        EXPECT_EQ(enemy.m_guideState, c.state);
        // A restarted fade has its 30 frames ahead of it; a guide merely topped up keeps its idle
        // fade at -1.
        EXPECT_EQ(enemy.m_guideAlpha.m_frames_left, c.restarted ? 30 : -1);
    }
    chara->release();

    // Through the world's contact pass: the enemy overlapping the layer's box.
    QBGLayer* front = MakeLayer(1, 1);
    // The box spans 200 to 400 by 150 to 250. The enemy at (300, 200) is inside it and the one at
    // (550, 400) is clear of it, though still on the screen.
    front->m_images[0]->m_bounds = std::make_unique<QBoundList>(QBoundList{{200, 150, 400, 250}});
    JoinLayer(true, 0, front);
    BoxChara* behind = make_enemy(*m_world, {300.0f, 200.0f});
    BoxChara* aside = make_enemy(*m_world, {550.0f, 400.0f});
    for (BoxChara* enemy : {behind, aside}) {
        enemy->m_guideState = 3;
        enemy->m_guideHold = 40;
    }
    m_world->Step();
    // Exactly 120 after a whole world step means that the touch came after the frame's countdown.
    // The enemy outside the box only counted down and so ends below 40.
    EXPECT_EQ(behind->m_guideHold, 120);
    EXPECT_EQ(behind->m_guideState, 1);
    EXPECT_LT(aside->m_guideHold, 40);
}

} // namespace
