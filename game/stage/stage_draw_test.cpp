// The stage's frame: which draw layers each draw mode shows and where, the screen copy and its
// render-target stack, the light intensities, the shot-light trail, the appear-guide labels, the
// view transform's screen points and the screen fades frame by frame; golden frames of every
// draw mode over one scene of test characters on layers 0 to 33.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/transition.h"
#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/edge_res.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/stage/fade_screen.h"
#include "game/stage/map_data.h"
#include "game/stage/stage.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_fade.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr int32_t kFlagDrawMode = 20;
constexpr int32_t kFlagShotLights = 22;
constexpr int32_t kFlagDoubleMask = 23;

// A character that fills a square around its origin (24 x 24 unless told) in its own colour and
// notes its layer in the shared draw log.
class LayerChara : public BoxChara {
public:
    LayerChara(int32_t a_layer, uint32_t a_color, std::vector<int32_t>* a_log, int32_t a_half = 12)
        : BoxChara(0, 0, a_layer),
          m_color(a_color),
          m_log(a_log),
          m_half(a_half)
    {
    }
    void Draw() override
    {
        if (m_log)
            m_log->push_back(m_drawLayer);
        g_qvideo->setblend(1);
        g_qvideo->settexture(nullptr);
        g_color = m_color;
        qvideo_fill_rect(QRect{-m_half, -m_half, m_half, m_half});
    }

    uint32_t m_color;
    std::vector<int32_t>* m_log;
    int32_t m_half;
};

// The player double: its light comes from its point 1.
class LitPlayer : public TestChara {
public:
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override
    {
        *a_point = a_id == 1 ? QVec2{0.0f, -20.0f} : QVec2{};
        return true;
    }
};

class StageDraw : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        m_log = std::make_unique<gfx_test::LogCapture>();
        m_world = std::make_unique<TestWorld>();
        g_anotherWorldLeftX = g_anotherWorldRightX = 0;
        g_stageViewAngle = 0.0f;
        g_drawMode = tslDrawModeState{};
        g_drawMode.maskPhase = 0.3f;
        g_drawMode.mode3Light = {320.0f, 240.0f};
        tslStage_ResetScreenFade();
        tslStage_ClearTransition(); // a transition left running would cover the frames
        // A soft round light: full alpha at the centre, none from 32 pixels out.
        g_stageMaskTex = make_tex(64, 64, [](uint32_t a_x, uint32_t a_y) {
            const float r = std::hypot(static_cast<float>(a_x) - 31.5f, static_cast<float>(a_y) - 31.5f);
            const float a = std::max(0.0f, 1.0f - r / 32.0f);
            return (static_cast<uint32_t>(255.0f * a) << 24) | 0x00FFFFFFu;
        });
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
    }
    void TearDown() override
    {
        tslStage_ReleaseScreenCopy();
        tslEffect_ReleaseResources();
        tslEdgeRes_Clear();
        tslGameFlags[kFlagShotLights] = 0;
        tslGameFlags[kFlagDoubleMask] = 0;
        qref_release(g_stageMaskTex);
        g_qtransition_active = nullptr;
        g_player = nullptr;
        m_world.reset();
        core_test::DataTreeVideoTest::TearDown();
        m_log.reset();
    }

    LayerChara* add(int32_t a_layer, float a_x, float a_y, uint32_t a_color = 0xFFFFFFFF)
    {
        auto* chara = m_world->Join(new LayerChara(a_layer, a_color, &m_drawn));
        chara->m_pos = {a_x, a_y};
        return chara;
    }
    LitPlayer* add_player(float a_x, float a_y)
    {
        auto* player = m_world->Join(new LitPlayer);
        player->m_pos = {a_x, a_y};
        g_player = player;
        return player;
    }
    // One frame of the stage's Draw in a draw mode (mode 3 at a level).
    void draw_frame(int32_t a_mode, float a_level = 0.0f)
    {
        tslGameFlags[kFlagDrawMode] = a_mode;
        g_drawMode.level.m_current = a_level;
        tslCStage stage(0, 0);
        stage.Draw();
    }

    std::unique_ptr<gfx_test::LogCapture> m_log;
    std::unique_ptr<TestWorld> m_world;
    std::vector<int32_t> m_drawn;
};

TEST_F(StageDraw, EachModeDrawsItsLayersInItsOrder)
{
    for (int32_t layer : {0, 6, 7, 8, 13, 14, 22, 23, 24, 25, 26, 31, 33})
        add(layer, 100.0f, 100.0f);
    struct Case {
        int32_t mode;
        float level;
        std::vector<int32_t> layers;
    };
    const std::vector<int32_t> scene = {0, 6, 7, 8, 13, 14, 22, 23, 24, 25};
    const std::vector<int32_t> other = {33, 8, 13, 14, 22, 24, 25};
    std::vector<int32_t> mixed = other;
    mixed.insert(mixed.end(), scene.begin(), scene.end());
    const Case cases[] = {
        {0, 0.0f, scene},
        {1, 0.0f, {33, 0, 6, 7, 8, 13, 14, 22, 23, 24, 25}},
        {2, 0.0f, {0, 6, 33, 7, 8, 13, 14, 22, 23, 24, 25}},
        {3, 0.0f, scene},
        {3, 1.0f, other},
        {3, 0.5f, mixed},
        {4, 0.0f, {}},
        {-1, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        m_drawn.clear();
        draw_frame(c.mode, c.level);
        std::vector<int32_t> want = c.layers;
        // Layers 26 to 30 and 31 follow the scene in every mode.
        want.push_back(26);
        want.push_back(31);
        EXPECT_EQ(m_drawn, want);
        EXPECT_TRUE(g_rendertarget_stack.empty());
    }
}

TEST_F(StageDraw, WithoutAScreenCopyModesOneToThreeDrawNoSceneAndTheStackStaysBalanced)
{
    add(0, 100.0f, 100.0f);
    add(33, 100.0f, 100.0f);
    // A device that only makes square textures cannot make the 640 x 480 copy.
    plat::DeviceCaps caps;
    dev()->get_device_caps(&caps);
    caps.texture_caps |= plat::texture_caps::square_only;
    dev()->set_caps(caps);
    const int32_t reports = gfx_test::report_count();
    for (int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        m_drawn.clear();
        draw_frame(mode, 0.5f);
        EXPECT_EQ(m_drawn, std::vector<int32_t>{}) << "no scene without the copy";
        EXPECT_TRUE(g_rendertarget_stack.empty());
        EXPECT_EQ(target(), [&] {
            plat::Surface* s = nullptr;
            dev()->get_back_buffer(0, 0, 0, &s);
            s->release();
            return s;
        }());
    }
    // The device refused once and the stage said so once; no copy is tried again.
    EXPECT_EQ(gfx_test::report_count(), reports + 2);
    ASSERT_NE(tslStage_ScreenCopy(), nullptr);
    EXPECT_EQ(tslStage_ScreenCopy()->m_d3dtex, nullptr);

    // Mode 0 needs no copy.
    m_drawn.clear();
    draw_frame(0);
    EXPECT_EQ(m_drawn, (std::vector<int32_t>{0}));
}

TEST_F(StageDraw, TheScreenCopyIsMadeOnlyAboveModeZeroAndReleased)
{
    draw_frame(0);
    EXPECT_EQ(tslStage_ScreenCopy(), nullptr);
    draw_frame(1);
    QTexRenderTarget* copy = tslStage_ScreenCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getwidth(), 640);
    EXPECT_EQ(copy->getheight(), 480);
    draw_frame(2);
    EXPECT_EQ(tslStage_ScreenCopy(), copy) << "made once";
    tslStage_ReleaseScreenCopy();
    EXPECT_EQ(tslStage_ScreenCopy(), nullptr);
}

TEST_F(StageDraw, LightIntensityFollowsTheAnchors)
{
    struct Case {
        int32_t left, right;
        float x;
        int32_t intensity;
    };
    const Case cases[] = {
        {0, 0, -5000.0f, 255},   {0, 0, 0.0f, 255},       {0, 0, 9000.0f, 255}, // no anchors: full light
        {100, 355, 50.0f, 0},    {100, 355, 100.0f, 0},   {100, 355, 227.9f, 127},
        {100, 355, 355.0f, 255}, {100, 355, 900.0f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ".." << c.right << " x " << c.x);
        g_anotherWorldLeftX = c.left;
        g_anotherWorldRightX = c.right;
        EXPECT_EQ(tslStage_LightIntensity(c.x), c.intensity);
    }
}

TEST_F(StageDraw, WithoutAnchorsThePlayersLightShowsTheOtherSceneFully)
{
    // Mode 1: layer 33 (red) only shows through the player's light, over the plain scene (blue).
    add(0, 320.0f, 160.0f, 0xFF0000FF);
    add(33, 320.0f, 160.0f, 0xFFFF0000);
    add(0, 80.0f, 400.0f, 0xFF0000FF);
    add(33, 80.0f, 400.0f, 0xFFFF0000);
    add_player(320.0f, 260.0f); // point 1 at y 240, its light 80 above: (320, 160)
    draw_frame(1);
    EXPECT_GT(gfx_test::channel(pixel(320, 160), 2), 240u) << "the light's centre is at full intensity";
    EXPECT_LT(gfx_test::channel(pixel(320, 160), 0), 16u);
    EXPECT_EQ(pixel(80, 400), 0xFF0000FFu) << "out of the light the plain scene shows";
    // A light range the player stands left of puts the light out.
    g_anotherWorldLeftX = 1000;
    g_anotherWorldRightX = 2000;
    draw_frame(1);
    EXPECT_EQ(pixel(320, 160), 0xFF0000FFu);
}

// The shot lights of mode 1, over a wide band of the other scene (red, layer 33) on black and
// without a player: the flash image (32 x 32, full alpha) at each live shot scaled 2x, or with the
// trail switch at each trail record scaled 1.5x and dimmed by the frames it has left. A light's
// alpha is added weighted by itself (additive: source alpha, one), so where a light of intensity i
// falls the other scene shows at i * i / 255.
TEST_F(StageDraw, ShotLightsShowTheOtherSceneAroundEachShotOrTrailRecord)
{
    write(effects_test::effect_files());
    write({{effects_test::shared_file(23), effects_test::glow_anim({0xFF0000}, 32), false}});
    tslEffect_LoadResources();
    ASSERT_NE(tslEffect_GetFlashTexture(), nullptr);
    m_world->Join(new LayerChara(33, 0xFFFF0000, nullptr, 200))->m_pos = {320.0f, 240.0f};
    auto* shot = m_world->Join(new BoxChara(1, 0, 10));
    shot->m_type = 3;
    shot->m_pos = {300.0f, 242.0f};
    shot->points[0] = {0.0f, -2.0f}; // its point 0 at (300, 240)
    auto* other = m_world->Join(new BoxChara(1, 0, 10)); // a player-side character that is no shot
    other->m_type = 1;
    other->m_pos = {200.0f, 240.0f};

    struct Probe {
        int32_t x, y;
        int32_t light; // the intensity of the light there
    };
    struct Case {
        const char* what;
        bool lights;
        bool trail;
        std::vector<tslShotLight> records;
        int32_t right; // the far anchor of the light range (0: none)
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"lights off", false, false, {}, 0, {{300, 240, 0}, {200, 240, 0}}},
        {"the live shot at full light", true, false, {}, 0,
         {{300, 240, 255}, {328, 240, 255}, {300, 212, 255}, {336, 240, 0}, {300, 204, 0}, {200, 240, 0}}},
        {"the live shot at the light of its x", true, false, {}, 510, {{300, 240, 150}, {200, 240, 0}}},
        {"trail records instead of the shot", true, true, {{120, 420.0f, 240.0f}, {60, 300.0f, 150.0f}}, 0,
         {{420, 240, 255}, {440, 240, 255}, {448, 240, 0}, {300, 150, 127}, {300, 240, 0}}},
        {"a trail record at the light of its x", true, true, {{60, 400.0f, 240.0f}}, 510, {{400, 240, 100}}},
        {"a spent trail record", true, true, {{0, 300.0f, 240.0f}}, 0, {{300, 240, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tslGameFlags[kFlagShotLights] = c.lights ? 1 : 0;
        g_drawMode.trailOn = c.trail;
        g_drawMode.trail = c.records;
        g_anotherWorldLeftX = 0;
        g_anotherWorldRightX = c.right;
        fill(0xFF000000);
        draw_frame(1);
        for (const Probe& p : c.probes) {
            const uint32_t shown = pixel(p.x, p.y);
            EXPECT_NEAR(static_cast<double>(gfx_test::channel(shown, 2)), p.light * p.light / 255.0, 3.0)
                << p.x << "," << p.y;
            EXPECT_EQ(gfx_test::channel(shown, 1), 0u) << p.x << "," << p.y;
        }
    }
}

// The double mask adds a second copy of the player's light: twice its alpha where the light is
// dim enough not to saturate (a light of intensity i adds i * i / 255, as above).
TEST_F(StageDraw, TheDoubleMaskDoublesThePlayersLight)
{
    m_world->Join(new LayerChara(33, 0xFFFF0000, nullptr, 200))->m_pos = {320.0f, 240.0f};
    add_player(320.0f, 260.0f); // its light at (320, 160)
    g_anotherWorldLeftX = 0;
    g_anotherWorldRightX = 800; // the light at x 320: 102 of 255, at the mask's centre 99
    uint32_t red[2] = {};
    for (int32_t doubled : {0, 1}) {
        tslGameFlags[kFlagDoubleMask] = doubled;
        fill(0xFF000000);
        draw_frame(1);
        red[doubled] = gfx_test::channel(pixel(320, 160), 2);
    }
    EXPECT_NEAR(static_cast<double>(red[0]), 99.0 * 99.0 / 255.0, 3.0);
    EXPECT_NEAR(static_cast<double>(red[1]), 2.0 * red[0], 3.0);
}

TEST_F(StageDraw, ATrailLightAgesFrom119ToZeroAndGoesAtTheNextStep)
{
    auto* shot = m_world->Join(new BoxChara(1, 0, 10));
    shot->m_type = 3;
    shot->m_pos = {500.0f, 200.0f};
    shot->points[0] = {4.0f, -2.0f};
    auto* other = m_world->Join(new BoxChara(1, 0, 10)); // a player-side character that is no shot
    other->m_type = 1;
    tslStage_StepDrawEffects();
    ASSERT_EQ(g_drawMode.trail.size(), 1u);
    EXPECT_EQ(g_drawMode.trail[0].framesLeft, 119);
    EXPECT_FLOAT_EQ(g_drawMode.trail[0].x, 504.0f);
    EXPECT_FLOAT_EQ(g_drawMode.trail[0].y, 198.0f);
    EXPECT_NEAR(g_drawMode.maskPhase, 0.31f, 1e-6f);
    shot->Kill();
    m_world->Step();
    for (int32_t frames = 118; frames >= 0; --frames) {
        tslStage_StepDrawEffects();
        ASSERT_EQ(g_drawMode.trail.size(), 1u);
        ASSERT_EQ(g_drawMode.trail[0].framesLeft, frames);
    }
    tslStage_StepDrawEffects();
    EXPECT_TRUE(g_drawMode.trail.empty());
}

TEST_F(StageDraw, TheDrawModeLevelTweensAndResets)
{
    g_drawMode.level.start(1.0f, 4);
    for (int32_t i = 0; i < 4; ++i)
        tslStage_StepDrawEffects();
    EXPECT_FLOAT_EQ(g_drawMode.level.m_current, 1.0f);
    tslStage_ResetScreenFade();
    EXPECT_FLOAT_EQ(g_drawMode.level.m_current, 0.0f);
    EXPECT_EQ(g_drawMode.level.m_frames_left, -1);
}

TEST_F(StageDraw, GuideLabelsSitBesideTheirCharacterWithinTheScreen)
{
    struct Case {
        int32_t glyph, sx, sy;
        int32_t x, y, width;
    };
    const Case cases[] = {
        {31, 100, 100, 132, 132, 48}, {31, 500, 300, 420, 268, 48}, {32, 319, 239, 351, 271, 64},
        {32, 320, 240, 224, 208, 64}, {33, 600, 10, 456, 64, 112},  {33, 10, 470, 42, 416, 112},
        {31, 50, -300, 82, 64, 48},   {31, 50, 900, 82, 416, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "glyph " << c.glyph << " at " << c.sx << "," << c.sy);
        const tslGuideLabel label = tslStage_PlaceGuideLabel(c.glyph, c.sx, c.sy);
        EXPECT_EQ(label.x, c.x);
        EXPECT_EQ(label.y, c.y);
        EXPECT_EQ(label.width, c.width);
    }
    struct Glyph {
        int32_t type, group, glyph;
    };
    const Glyph glyphs[] = {{8, 0, 32}, {9, 7, 33}, {20, 2, 0}, {5, 2, 31}, {5, 0, 0}, {5, 7, 0}, {8, 2, 32}};
    for (const Glyph& g : glyphs)
        EXPECT_EQ(tslStage_GuideGlyph(g.type, g.group), g.glyph) << "type " << g.type << " group " << g.group;
}

TEST_F(StageDraw, AGuideLineFadesFromItsLabelToTheCharacter)
{
    auto* enemy = m_world->Join(new BoxChara(2, 0, 10));
    enemy->m_type = 5;
    enemy->m_flags |= TSL_CHARA_APPEAR_GUIDE;
    enemy->m_guideAlpha.m_current = 200;
    enemy->m_pos = {100.0f, 100.0f}; // screen (100, 100): label at (132, 132), 48 wide
    qvideo_set_screen(640, 480);
    tslStage_DrawScene();
    // Lines land half a pixel up, on row 131.
    EXPECT_EQ(pixel(150, 131), 0xFFC8C8C8u) << "the underline at the guide's alpha";
    EXPECT_EQ(pixel(179, 131), 0xFFC8C8C8u);
    EXPECT_EQ(pixel(190, 131), 0xFF000000u) << "48 wide";
    // The brightest pixel of a column of the line from the label's left end to the character.
    auto column = [&](int a_x) {
        uint32_t brightest = 0;
        for (int y = 90; y < 140; ++y)
            brightest = std::max(brightest, pixel(a_x, y) & 0xFF);
        return brightest;
    };
    EXPECT_GT(column(128), 150u) << "the line starts at the label's left end at the guide's alpha";
    EXPECT_LT(column(102), 30u) << "and fades out towards the character";
    enemy->m_guideAlpha.m_current = 0;
    fill(0xFF000000);
    tslStage_DrawScene();
    EXPECT_EQ(pixel(150, 132), 0xFF000000u) << "no label at alpha 0";
}

TEST_F(StageDraw, WorldToScreenTurnsAboutTheCentreAsTheViewTransformDraws)
{
    m_world->m_stage.SetCamera(1000.0f, 500.0f);
    struct Case {
        float x, y, factor, angle;
        int32_t sx, sy;
    };
    const float quarter = 1.5707964f;
    const Case cases[] = {
        {1080.5f, 560.9f, 1.0f, 0.0f, 400, 300},     // truncated before the turn
        {2000.0f, 1000.0f, 0.5f, 0.0f, 320, 240},    // scroll factor
        {1080.0f, 560.0f, 1.0f, quarter, 260, 320},  // a quarter turn
        {1080.0f, 560.0f, 1.0f, -quarter, 380, 160}, // and back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " angle " << c.angle);
        g_stageViewAngle = c.angle;
        int32_t sx = 0;
        int32_t sy = 0;
        tslStage_WorldToScreen(c.x, c.y, {c.factor, c.factor}, &sx, &sy);
        EXPECT_NEAR(sx, c.sx, 1);
        EXPECT_NEAR(sy, c.sy, 1);
        // The same point drawn under the view transform lands there.
        g_world_stack->push();
        tslStage_SetViewTransform();
        int32_t px = 0;
        int32_t py = 0;
        qvideo_project(std::trunc(c.factor * c.x - 1000.0f) + 320.0f, std::trunc(c.factor * c.y - 500.0f) + 240.0f,
                       0.0f, &px, &py);
        qvideo_pop_world();
        EXPECT_NEAR(px, sx, 1);
        EXPECT_NEAR(py, sy, 1);
    }
}

// Fades: each row is one IsFading call and its answer.
TEST_F(StageDraw, ModeZeroFadesRunTheTransitionThenTheWaitCount)
{
    g_stageScreenFade.requestedMode = 0;
    g_stageScreenFade.length = 3;
    g_stageScreenFade.waitCount = 2;
    tslStage_StartFadeOut();
    EXPECT_EQ(g_qtransition_active, &g_stageTransition);
    EXPECT_EQ(g_stageTransition.m_total, 3);
    EXPECT_FLOAT_EQ(g_stageTransition.m_from, 0.0f);
    EXPECT_FLOAT_EQ(g_stageTransition.m_to, 1.0f);
    EXPECT_EQ(g_stageScreenFade.length, 20) << "the length returns to 20";
    const bool frames[] = {true, true, true, true, true, false, false};
    const int32_t transition_left[] = {2, 1, 0, 0, 0, 0, 0};
    const int32_t wait_left[] = {2, 2, 2, 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        EXPECT_EQ(tslStage_IsFading(), frames[i]);
        EXPECT_EQ(g_stageTransition.m_frames_left, transition_left[i]);
        EXPECT_EQ(g_stageScreenFade.waitCount, wait_left[i]);
    }
    EXPECT_EQ(g_qtransition_active, &g_stageTransition) << "a finished fade stays on screen";
    tslStage_EndFade();
    EXPECT_EQ(g_qtransition_active, nullptr);

    tslStage_StartFadeIn();
    EXPECT_EQ(g_stageTransition.m_total, 20);
    EXPECT_FLOAT_EQ(g_stageTransition.m_from, 1.0f);
    EXPECT_FLOAT_EQ(g_stageTransition.m_to, 0.0f);
}

TEST_F(StageDraw, ModeTwoFadesAreNeverWaitedFor)
{
    tslCFadeScreen fade;
    fade.Start(0xFF000000, 77, 0); // a level left by an earlier fade
    g_stageFadeScreen = &fade;
    for (bool out : {true, false}) {
        SCOPED_TRACE(out ? "fade out" : "fade in");
        g_stageScreenFade.requestedMode = 2;
        g_stageScreenFade.length = 7;
        g_stageScreenFade.waitCount = 5;
        out ? tslStage_StartFadeOut() : tslStage_StartFadeIn();
        EXPECT_EQ(tslStage_CurrentFadeMode(), 2);
        EXPECT_EQ(g_stageScreenFade.requestedMode, 0) << "the request is consumed";
        EXPECT_EQ(g_stageScreenFade.length, 20);
        EXPECT_FALSE(tslStage_IsFading());
        EXPECT_EQ(g_stageScreenFade.waitCount, 5) << "the wait count is not counted";
        EXPECT_EQ(g_qtransition_active, nullptr);
        // The fade screen's level runs over 120 frames: 0 to 255 out, 255 to 0 in.
        EXPECT_EQ(fade.m_alpha.m_current, out ? 0 : 255);
        EXPECT_EQ(fade.m_alpha.m_target, out ? 255 : 0);
        EXPECT_EQ(fade.m_alpha.m_frames_left, 120);
        EXPECT_EQ(fade.m_alpha.m_curve, 0);
    }
    // The next start without a request is a mode-0 fade again.
    tslStage_StartFadeOut();
    EXPECT_EQ(tslStage_CurrentFadeMode(), 0);
    EXPECT_TRUE(tslStage_IsFading());
    g_stageFadeScreen = nullptr;
}

#ifdef TSL_GOLDEN_DIR

// One frame per draw mode over a scene of test characters on layers 0 to 33 (each layer its own
// colour), with the player's light in the middle and a fixed mask phase.
TEST_F(StageDraw, FramesOfEveryDrawModeMatchGolden)
{
    for (int32_t layer = 0; layer <= 33; ++layer) {
        const uint32_t r = 40 + 6 * static_cast<uint32_t>(layer);
        const uint32_t g = 255 - 7 * static_cast<uint32_t>(layer);
        const uint32_t b = layer % 2 ? 220 : 90;
        add(layer, 40.0f + 70.0f * static_cast<float>(layer % 9), 60.0f + 110.0f * static_cast<float>(layer / 9),
            0xFF000000u | r << 16 | g << 8 | b);
    }
    // A wide band of layer 33 across the middle, so the lights have something to show.
    for (int32_t i = 0; i < 10; ++i)
        add(33, 32.0f + 64.0f * static_cast<float>(i), 250.0f, 0xFFE0E040);
    add_player(300.0f, 300.0f);
    struct Frame {
        int32_t mode;
        float level;
        const char* golden;
    };
    const Frame frames[] = {
        {0, 0.0f, "stage_draw_mode0.png"},     {1, 0.0f, "stage_draw_mode1.png"},
        {2, 0.0f, "stage_draw_mode2.png"},     {3, 0.0f, "stage_draw_mode3_t0.png"},
        {3, 0.5f, "stage_draw_mode3_t05.png"}, {3, 1.0f, "stage_draw_mode3_t1.png"},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.golden);
        fill(0xFF203040);
        draw_frame(f.mode, f.level);
        gfx_test::expect_golden(target(), f.golden);
    }
}

#endif

} // namespace
