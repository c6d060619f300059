// The player's shots drawn through the software device in one frame: the straight shots, whose
// arrow-shaped artwork (pointing left, as the real one does) shows the mirroring for facing right
// and the rotation by the angle, overlapping ones the additive blend; a homing laser's ribbon
// curving to its target; a laser beam swinging upward. One picture compared with its golden image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/gfx/video.h"
#include "engine/script/lua_test_support.h"
#include "game/hud/effects_test_support.h"
#include "game/player/homing.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"

namespace {

#ifdef TSL_GOLDEN_DIR

// A 40 x 16 wedge pointing left with its origin at the centre: bright at its tip, fading towards
// its wide end.
datakit::Img1Image arrow(uint32_t a_rgb)
{
    constexpr uint32_t kW = 40;
    constexpr uint32_t kH = 16;
    datakit::Img1Image img = datakit::img1_blank(kW, kH, 0);
    img.origin_x = kW / 2;
    img.origin_y = kH / 2;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const float half_width = 1.0f + 7.0f * static_cast<float>(x) / kW;
            if (std::abs(static_cast<float>(y) + 0.5f - kH / 2.0f) > half_width)
                continue;
            uint8_t* p = &img.rows[y * kW * 4 + x * 4];
            p[0] = a_rgb & 0xFF;
            p[1] = (a_rgb >> 8) & 0xFF;
            p[2] = (a_rgb >> 16) & 0xFF;
            p[3] = static_cast<uint8_t>(255 - 200 * x / kW);
        }
    return img;
}

class ShotGolden : public player_test::PlayerVideoFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerVideoFixture::SetUp();
        WriteKit();
        SetMap({}); // the camera the homing laser looks for its target on screen with
        // The straight shots' artwork: one arrow per page, in the page's colour.
        datakit::QedgDoc doc;
        for (uint32_t color : {0x40A0FFu, 0xFFC040u, 0x40FF80u, 0xFF6040u, 0xC080FFu}) {
            datakit::QedgPage page;
            page.width = 40;
            page.height = 16;
            datakit::QedgLayer layer;
            layer.name = "shot";
            layer.image = arrow(color);
            page.layers.push_back(layer);
            doc.pages.push_back(page);
        }
        write({{effects_test::shared_file(3), datakit::qedg_file(doc), false}});
        // The homing laser's ribbon: a plain white texture.
        write({{std::string(tslEdgeRes_FileName(16)) + "ex",
                datakit::edge2_file(effects_test::square_pages({2}, 8, 0xFFFFFF)), false}});
        tslEdgeRes_Clear();
        g_shotTable = QLua::create(lua_test::open_text("StdShotImageScaling = 1.0\n"
                                                       "ChargeShotImageScaling = 2.0\n"
                                                       "WideShotImageScaling = 1.5\n"
                                                       "WideChargeShotImageScaling = 1.5\n"
                                                       "RapidShotImageScaling = 0.75\n"
                                                       "HomingLaserTimeOut = 90\n"
                                                       "HomingLaserSpeed = 6.0\n"
                                                       "HomingLaserMaxVertices = 40\n"
                                                       "HomingLaserLineWidth = 12\n"
                                                       "HomingLaserFadeoutTime = 5\n"
                                                       "LaserColorMain = 0xFF80E0FF\n"
                                                       "LaserColorZanz = 0xFF2040FF\n",
                                                       "shot.lua"),
                                   "shot.lua");
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        qref_release(g_shotTable);
        player_test::PlayerVideoFixture::TearDown();
    }

    // Draws a character from its position, as the stage draws characters.
    static void Draw(tslCChara* a_chara)
    {
        g_world_stack->push();
        qvideo_translate(a_chara->m_pos.x, a_chara->m_pos.y, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
    }
    // Draws a straight shot at a point and lets it go.
    static void DrawAt(tslCShot* a_shot, float a_x, float a_y)
    {
        a_shot->m_pos = {a_x, a_y};
        Draw(a_shot);
        a_shot->release();
    }
};

TEST_F(ShotGolden, ShotsRibbonAndBeamInOneFrame)
{
    fill(0xFF101820);
    // Top row: the standard shot facing right at 0 (mirrored: points right), facing left at 0
    // (points left), facing left at 30 degrees (rotated by -30) and facing right at 30.
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, 1, 0.0f), 80.0f, 50.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, -1, 0.0f), 220.0f, 50.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, -1, 30.0f), 360.0f, 50.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, 1, 30.0f), 500.0f, 50.0f);
    // Second row: the charged, wide, charged wide and rapid shots, each its page and scale, and
    // three crossing shots that add up where they overlap.
    DrawAt(new CNormalChargeShot(nullptr, 0, 0, 1, 0.0f, 1.0f), 60.0f, 150.0f);
    DrawAt(new CWideShot(nullptr, 0, 0, -1, -45.0f), 170.0f, 150.0f);
    DrawAt(new CWideChageShot(nullptr, 0, 0, 1, 90.0f, 0.5f), 280.0f, 150.0f);
    DrawAt(new CRapidShot(nullptr, 0, 0, -1, 0.0f), 390.0f, 150.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, 1, 0.0f), 540.0f, 150.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, 1, 60.0f), 540.0f, 150.0f);
    DrawAt(tslShot_CreateNormalAt(nullptr, 0, 0, 1, -60.0f), 540.0f, 150.0f);

    // A homing laser's ribbon of 40 points, curving on its way to its target.
    tslCChara aim;
    aim.m_pos = {600.0f, 280.0f};
    CHomingLaser* ribbon = CHomingLaser_CreateAt(nullptr, 150.0f, 400.0f, 1, 0.0f, &aim, 1.0f);
    for (int32_t i = 0; i < 30; ++i) {
        ribbon->Step();
        ribbon->m_pos.x += ribbon->m_vel.x;
        ribbon->m_pos.y += ribbon->m_vel.y;
    }
    ASSERT_EQ(ribbon->m_vertices.size(), 40u);
    Draw(ribbon);
    ribbon->release();

    // The gun raises the muzzle and turns the beam up: the drawn beam trails behind.
    CLaser* beam = CLaser_CreateAt(nullptr, 1, 40.0f, 470.0f, -2.0f);
    beam->SetParam(tslLaser_ParamAngle, -12.0f * 3.14159f / 180.0f);
    for (int32_t i = 0; i < 3; ++i) {
        beam->m_pos.y -= 8.0f;
        beam->Step();
    }
    Draw(beam);
    beam->release();
    g_specular = 0;

    gfx_test::expect_golden(target(), "shots_ribbon_beam.png");
}

#endif

} // namespace
