#include <gtest/gtest.h>

#include "engine/gfx/render_state.h"
#include "game/core/game_flags.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/gauge_radar.h"
#include "game/hud/gauge_test_support.h"

namespace {

using hud_test::GaugeTest;
using hud_test::RadarEnemy;

int red(uint32_t a_pixel)
{
    return static_cast<int>((a_pixel >> 16) & 0xFF);
}

TEST_F(GaugeTest, RadarReadsItsKeys)
{
    tslRadar* r = m_gauge->m_radar;
    EXPECT_FLOAT_EQ(r->scale, 0.1f);
    EXPECT_EQ(r->pivotX, 0.5f);
    EXPECT_EQ(r->pointSize, 4);
    EXPECT_EQ(r->enemyColor, 0xFFFF8000u);
    EXPECT_EQ(r->lineColor, 0xFF00FF00u);
    EXPECT_EQ(r->ringCycle, 60);
    EXPECT_EQ(r->lines[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(r->lines[3].x, 200.0f);
    EXPECT_EQ(r->lines[3].y, 250.0f);
    // The second rectangle is kept offset by the first one's corner.
    EXPECT_EQ(g_gaugeLayout.S.rect2.left, 410);
    EXPECT_EQ(g_gaugeLayout.S.rect2.bottom, 78);
}

TEST_F(GaugeTest, RadarPivotDefaultsToTheCentreWhenMissing)
{
    write_files(hud_test::gauge_lua("r_pp = nil\n"));
    const int32_t reports = gfx_test::report_count();
    QLua* lua = tslGauge_OpenLua();
    tslRadar* r = tslRadar_Create(lua);
    lua->release();
    EXPECT_EQ(gfx_test::report_count(), reports + 1);
    EXPECT_EQ(gfx_test::last_report(), "qis15: [gauge.lua] 'r_pp'\n");
    EXPECT_EQ(r->pivotX, 0.5f);
    EXPECT_EQ(r->pivotY, 0.5f);
    delete r;
}

TEST_F(GaugeTest, RadarLayoutFollowsGameFlag2AndTracksThreeTypes)
{
    EXPECT_EQ(&tslRadar_Layout(), &g_gaugeLayout.S);
    tslGameFlags[2] = 1;
    EXPECT_EQ(&tslRadar_Layout(), &g_gaugeLayout.L);
    struct Case {
        int32_t type;
        int32_t slot; // -1: not recorded
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{19, 2}, Case{17, -1}, Case{3, -1}}) {
        RadarEnemy chara(0, 0, 0);
        chara.m_type = c.type;
        const std::array<int32_t, 3> before{m_gauge->m_radar->tracked[0], m_gauge->m_radar->tracked[1],
                                            m_gauge->m_radar->tracked[2]};
        tslGauge_RegisterRadarChara(&chara);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(m_gauge->m_radar->tracked[slot], slot == c.slot ? chara.m_id : before[size_t(slot)]) << c.type;
    }
}

TEST_F(GaugeTest, RadarDotAlphaAndRingsCycle)
{
    EXPECT_EQ(tslRadar_DotAlpha(0), 40);
    EXPECT_EQ(tslRadar_DotAlpha(60), 255);
    EXPECT_EQ(tslRadar_DotAlpha(120), 40);
    tslRadar* r = m_gauge->m_radar;
    float scale = 0.0f;
    int32_t alpha = 0;
    for (int32_t frame : {0, 60, 120}) {
        r->frameCounter = frame;
        ASSERT_TRUE(tslRadar_RingState(r, &scale, &alpha));
        EXPECT_EQ(scale, 0.0f);
        EXPECT_EQ(alpha, 255);
    }
    r->frameCounter = 90;
    tslRadar_RingState(r, &scale, &alpha);
    EXPECT_FLOAT_EQ(scale, 0.5f);
    EXPECT_EQ(alpha, 127);
    r->ringCycle = 0;
    EXPECT_FALSE(tslRadar_RingState(r, &scale, &alpha));
}

// Player 1 at (320, 380): the small view's centre (440, 34) shows it; 0.1 radar pixels per unit.
class RadarView : public GaugeTest {
protected:
    void SetUp() override
    {
        GaugeTest::SetUp();
        AddPlayer()->m_pos = {320, 380};
    }
    void Draw()
    {
        fill(0xFF000000);
        tslRadar_DrawOverlay(g_gaugeLayout.S, m_gauge->m_radar);
    }
    int RedAt(int a_x, int a_y) { return red(pixel(a_x, a_y)); }
};

TEST_F(RadarView, DotsOnePerEnemyOrPerRadarPoint)
{
    m_world->Join(new RadarEnemy(420, 380, TSL_CHARA_RADAR_DOT));                  // (450, 34)
    m_world->Join(new RadarEnemy(320, 300, TSL_CHARA_RADAR_DOT | 0x20000000u, 3)); // (440, 26) only
    m_world->Join(new RadarEnemy(300, 330, 0));                                    // nothing
    m_world->Join(new RadarEnemy(240, 330, 0x20000000u, 2));                       // (432, 29), (452, 29)
    m_gauge->m_radar->frameCounter = 60;
    Draw();
    for (auto [x, y] : {std::pair{450, 34}, {440, 26}, {432, 29}, {452, 29}})
        EXPECT_EQ(RedAt(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{460, 26}, {438, 29}, {472, 29}})
        EXPECT_LT(RedAt(x, y), 100) << x << "," << y;
    // The map line y 400 at radar y 35 (36 less the half pixel), in white; nothing outside the view rectangles.
    EXPECT_EQ(pixel(420, 35) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(395, 35) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(470, 65) & 0xFFFFFF, 0u);
    // At frame 0 the dots are faint (alpha 40).
    m_gauge->m_radar->frameCounter = 0;
    Draw();
    EXPECT_EQ(RedAt(450, 34), 40);
}

// The player characters and Amavi are shown by their icons: on the enemy side they get no dot.
TEST_F(RadarView, IconTypesGetNoDot)
{
    RadarEnemy* enemy = m_world->Join(new RadarEnemy(420, 380, TSL_CHARA_RADAR_DOT)); // (450, 34)
    m_gauge->m_radar->frameCounter = 60;
    for (const int32_t type : {1, 2, 19, 17}) {
        SCOPED_TRACE(type);
        enemy->m_type = type;
        Draw();
        EXPECT_EQ(RedAt(450, 34) == 255, type == 17);
    }
}

TEST_F(RadarView, OffScreenEnemiesGetAPulsingRing)
{
    RadarEnemy* far = m_world->Join(new RadarEnemy(320, 700, TSL_CHARA_RADAR_DOT)); // radar (440, 66)
    m_gauge->m_radar->frameCounter = 90; // radius 0.5 x 700 units = 35 pixels, alpha 127
    Draw();
    const int with_ring = RedAt(425, 66);
    EXPECT_GT(with_ring, 100);
    far->m_flags |= 0x80000u;
    Draw();
    EXPECT_LT(RedAt(425, 66), 60);
    // A scale of 0 draws the background only.
    m_gauge->m_radar->scale = 0.0f;
    far->m_flags &= ~0x80000u;
    Draw();
    EXPECT_EQ(RedAt(425, 66), RedAt(415, 75));
}

// The tracked characters' icons stand at their position moved down by their ground offset (in
// world units: 0.1 radar pixels each).
TEST_F(RadarView, IconsStandOnTheGroundOffset)
{
    struct Case {
        int32_t type;
        int32_t layer; // the icon's layer of page 5
        float x;       // the radar column is 440 + (x - 320) / 10
        int32_t offset;
    };
    const Case cases[] = {{1, 2, 320, 50}, {1, 2, 320, -30}, {2, 3, 520, 80}, {19, 4, 220, 40}, {19, 4, 220, 0}};
    RadarEnemy partner(0, 380, 0);
    partner.m_type = 2;
    RadarEnemy amavi(0, 380, 0);
    amavi.m_type = 19;
    for (tslCChara* chara : std::initializer_list<tslCChara*>{m_player, &partner, &amavi})
        tslGauge_RegisterRadarChara(chara);
    // The first and last rows of the icon's grey in its column.
    auto icon_rows = [&](const Case& a_case) {
        const int column = 440 + static_cast<int>(a_case.x - 320.0f) / 10;
        const auto grey = static_cast<uint32_t>(hud_test::plain(5, a_case.layer));
        int first = -1, last = -1;
        for (int y = 8; y < 60; ++y)
            if ((pixel(column, y) & 0xFF) == grey) {
                first = first < 0 ? y : first;
                last = y;
            }
        return std::pair{first, last};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " offset " << c.offset);
        tslCChara* chara = c.type == 1 ? static_cast<tslCChara*>(m_player) : c.type == 2 ? &partner : &amavi;
        chara->m_pos.x = c.x;
        chara->m_shadowOffsetY = 0;
        Draw();
        const auto [top, bottom] = icon_rows(c);
        ASSERT_GE(top, 8);
        EXPECT_EQ(bottom - top, 15);
        chara->m_shadowOffsetY = c.offset;
        Draw();
        EXPECT_EQ(icon_rows(c), std::pair(top + c.offset / 10, bottom + c.offset / 10));
        chara->m_shadowOffsetY = 0;
    }
}

// The pivot "r_pp" places player 1 at fractions of the first view rectangle's left + right and
// top + bottom; the icons sit "r_py" radar pixels below their character.
TEST_F(RadarView, PivotAndIconOffsetPlaceTheView)
{
    struct Case {
        const char* keys;
        int centreX, centreY; // of player 1 on the radar
        int iconShift;
    };
    // S's view rectangle is (400, 8)-(480, 60): 880 x 0.475 = 418, 68 x 0.25 = 17.
    m_world->Join(new RadarEnemy(420, 380, TSL_CHARA_RADAR_DOT)); // 10 right of player 1
    for (const Case& c : {Case{"r_pp = {0.5, 0.5}\n", 440, 34, 0}, Case{"r_pp = {0.475, 0.25}\n", 418, 17, 0},
                          Case{"r_py = 12\n", 440, 34, 12}, Case{"r_pp = {0.475, 0.75}\nr_py = -5\n", 418, 51, -5}}) {
        SCOPED_TRACE(c.keys);
        write_files(hud_test::gauge_lua(c.keys));
        QLua* lua = tslGauge_OpenLua();
        tslRadar* radar = tslRadar_Create(lua);
        lua->release();
        tslRadar_Register(radar, 1, m_player->m_id);
        radar->frameCounter = 60;
        fill(0xFF000000);
        tslRadar_DrawOverlay(g_gaugeLayout.S, radar);
        EXPECT_EQ(RedAt(c.centreX + 10, c.centreY), 255);
        EXPECT_LT(RedAt(c.centreX + 10, c.centreY + 3), 100);
        // The icon, 16 rows of its grey, centred on the player at its offset.
        const auto grey = static_cast<uint32_t>(hud_test::plain(5, 2));
        int first = -1, last = -1;
        for (int y = 0; y < 80; ++y)
            if ((pixel(c.centreX, y) & 0xFF) == grey) {
                first = first < 0 ? y : first;
                last = y;
            }
        EXPECT_EQ(first, c.centreY - 8 + c.iconShift);
        EXPECT_EQ(last, c.centreY + 7 + c.iconShift);
        delete radar;
    }
}

TEST_F(RadarView, LineListIsRebuiltFromTheMap)
{
    m_world->m_stage.world()->set(nullptr, 0, QRectF{0, 0, 100, 100});
    tslGauge_BuildLineList();
    EXPECT_TRUE(m_gauge->m_radar->lines.empty());
    Draw(); // no lines: nothing drawn, no failure
    EXPECT_EQ(pixel(420, 35) & 0xFFFFFF, 0u);
}

} // namespace
