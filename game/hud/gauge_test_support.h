// Shared pieces of the HUD gauge's tests: a video object on the software device together with a
// fixture data tree holding a test "gauge.edg" (every page the HUD draws, each cell of a known
// grey so that read-back pixels name what was drawn), "gauge.lua" and "settings.lua".
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/message/message.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/stage/stage_start.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace hud_test {

// Palette indices (drawn as grey i) of the test sheet.
inline constexpr int kDigit0 = 10;     // digit d of page 4 layer 0 and of the character sheet: 10 + d
inline constexpr int kPercent = 20;    // "%"
inline constexpr int kStrip0 = 30;     // page 4 layer 0 row r >= 1: 30 + r
inline constexpr int kStrip1 = 60;     // layer 1 row r: 60 + r
inline constexpr int kStrip2 = 90;     // layer 2 row r: 90 + r
inline constexpr int kPadIcon = 120;   // pad icon i: 120 + i
inline constexpr int kNamePlate = 140; // name plate row of speaker id s: 140 + s (ids 0..9)
inline constexpr int kManaPage = 9;
inline constexpr int kCharPage = 10;
// Any other page p, layer l is filled with 160 + 8 p + l within its drawn region.
inline int plain(int a_page, int a_layer)
{
    return 160 + 8 * (a_page % 9) + a_layer;
}

inline constexpr int kSheetSize = 256;

inline datakit::EdgeRawLayer layer_of(std::vector<uint8_t> a_pixels, const std::string& a_name = "l")
{
    datakit::EdgeRawLayer layer;
    layer.name = a_name;
    layer.pixels = std::move(a_pixels);
    layer.delay = 100;
    return layer;
}

inline std::vector<uint8_t> blank()
{
    return std::vector<uint8_t>(kSheetSize * kSheetSize, 0);
}

inline void fill_rect(std::vector<uint8_t>& a_px, int a_l, int a_t, int a_r, int a_b, int a_index)
{
    for (int y = a_t; y < a_b && y < kSheetSize; ++y)
        for (int x = a_l; x < a_r && x < kSheetSize; ++x)
            a_px[size_t(y) * kSheetSize + x] = static_cast<uint8_t>(a_index);
}

// Digits 0-9 (8 x 16) and "%" (16 x 16) along row 0.
inline void digits_row(std::vector<uint8_t>& a_px)
{
    for (int d = 0; d < 10; ++d)
        fill_rect(a_px, 8 * d, 0, 8 * d + 8, 16, kDigit0 + d);
    fill_rect(a_px, 80, 0, 96, 16, kPercent);
}

// Pad icon rectangles of page 8.
inline constexpr std::array<std::array<int, 4>, 12> kPadRects = {{{0, 0, 58, 32},
                                                                  {120, 0, 161, 28},
                                                                  {120, 28, 161, 56},
                                                                  {120, 56, 161, 84},
                                                                  {0, 53, 120, 101},
                                                                  {0, 101, 120, 147},
                                                                  {0, 149, 120, 197},
                                                                  {57, 0, 89, 32},
                                                                  {0, 32, 120, 53},
                                                                  {120, 84, 139, 113},
                                                                  {120, 113, 139, 142},
                                                                  {120, 142, 139, 171}}};

// The test gauge.edg: pages 0 to 10, 256 x 256, 8-bit grey ramp, index 0 transparent.
inline datakit::EdgeRawDoc gauge_sheet()
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    doc.trans_index = 0;
    const int layers_of[11] = {3, 1, 5, 3, 3, 5, 2, 3, 1, 3, 1};
    for (int p = 0; p <= 10; ++p) {
        datakit::EdgeRawPage page;
        page.width = kSheetSize;
        page.height = kSheetSize;
        for (int l = 0; l < layers_of[p]; ++l) {
            std::vector<uint8_t> px = blank();
            if (p == 4) {
                for (int r = 0; r < 16; ++r)
                    fill_rect(px, 0, 16 * r, 256, 16 * r + 16, (l == 0 ? kStrip0 : l == 1 ? kStrip1 : kStrip2) + r);
                if (l == 0)
                    digits_row(px);
            } else if (p == 8) {
                for (int i = 0; i < 12; ++i) {
                    const auto& r = kPadRects[size_t(i)];
                    fill_rect(px, r[0], r[1], r[2], r[3], kPadIcon + i);
                }
            } else if (p == kCharPage) {
                digits_row(px);
                for (int s = 0; s < 10; ++s)
                    fill_rect(px, 0, 16 * (s + 2), 96, 16 * (s + 3), kNamePlate + s);
            } else if ((p == 0 || p == kManaPage) && l == 1) {
                // The bar fills: opaque over columns 10 to 109.
                fill_rect(px, 10, 0, 110, 16, plain(p, l));
            } else if ((p == 0 || p == kManaPage) && l == 2) {
                // The gauges' lights, two rows taller than the frames they light.
                fill_rect(px, 0, 0, 120, 4, plain(p, l));
            } else if (p == 0 || p == kManaPage) {
                fill_rect(px, 0, 0, 120, 2, plain(p, l));
            } else if (((p == 2 || p == 3) && l >= 1 && l <= 2) || (p == 6 && l == 1)) {
                // Arcs and the density fill: the whole page, shown through their masks.
                fill_rect(px, 0, 0, kSheetSize, kSheetSize, plain(p, l));
            } else if (p == 5 && l >= 2) {
                // Radar icons, centred on (128, 128) where the character stands.
                fill_rect(px, 120, 120, 136, 136, plain(p, l));
            } else {
                fill_rect(px, 0, 0, 32, 32, plain(p, l));
            }
            page.layers.push_back(layer_of(std::move(px)));
        }
        doc.pages.push_back(std::move(page));
    }
    return doc;
}

// A one-page "window.edg".
inline datakit::EdgeRawDoc window_sheet()
{
    datakit::EdgeRawDoc doc = gauge_sheet();
    doc.pages.resize(1);
    return doc;
}

// "item.edg": page 0, layer 1 holds the 32 x 32 item icons, 8 a row; icon i is grey 200 + i.
inline constexpr int kItemIcon = 200;
inline datakit::EdgeRawDoc item_sheet()
{
    datakit::EdgeRawDoc doc = gauge_sheet();
    doc.pages.resize(1);
    std::vector<uint8_t> px = blank();
    for (int i = 0; i < 32; ++i)
        fill_rect(px, 32 * (i % 8), 32 * (i / 8), 32 * (i % 8) + 32, 32 * (i / 8) + 32, kItemIcon + i);
    doc.pages[0].layers[1].pixels = std::move(px);
    return doc;
}

// gauge.lua with every key the HUD reads (overridable by appending lines).
inline std::string gauge_lua(const std::string& a_extra = "")
{
    return "LPos = {300, 0}\nSPos = {400, 0}\nLLayer = 0\nSLayer = 1\n"
           "LRect = {300, 8, 420, 100}\nLRect2 = {0, 0, 0, 0}\n"
           "SRect = {400, 8, 480, 60}\nSRect2 = {10, 52, 60, 70}\n"
           "SHIELD_X = 8\nSHIELD_Y = 40\nMULTI_X = 0\nMULTI_Y = 0\nMANA_X = 8\nMANA_Y = 60\n"
           "MANA_PAGE = 9\nCHAR_PAGE = 10\nMOVE_TIME = 10\n"
           "mana_density_x = 400\nmana_density_y = 8\n"
           "ItemLight_RotRad = 0.1\nItemLight_FadeOutTime = 10\nItemLight_MoveTime = 20\n"
           "ItemLight_MoveX = 30\nItemLight_DestX = 60\nItemLight_DestY = 50\n"
           "score_pos = {200, 4}\nscorenum_pos = {100, 0}\ncoin_pos = {200, 24}\ncoinnum_pos = {100, 0}\n"
           "dl_p0 = {10, 10}\ndl_p1 = {20, 140}\nmul_p0 = {40, 40}\nmul_p1 = {0, 80}\n"
           "SHIELD_SUB_DELAY = 5\nSHIELD_SUB_RATE = 0.5\nSHIELD_BLINK_FREQ = 4\nSHIELD_BLINK_TIME = 32\n"
           "MULTI_CX = 64\nMULTI_CY = 64\nMULTI_SMALL_DEG_LO = 0\nMULTI_SMALL_DEG_HI = 90\n"
           "MULTI_LARGE_DEG_LO = 90\nMULTI_LARGE_DEG_HI = 360\nMULTI_BLINK_LESS_DEG = 180\n"
           "MULTI_BLINK_FREQ = 30\nMULTI_BLINK_BRIGHT_MIN = 80\nMULTI_BLINK_BRIGHT_MAX = 255\n"
           "bl_p = {100, 8}\nbl_s = {100, 12}\n"
           "t_p = {500, 0}\nt_p0 = {10, 100}\nt_p1 = {30, 100}\nt_p2 = {50, 100}\n"
           "r_sc = 0.1\nr_pp = {0.5, 0.5}\nr_py = 0\nr_es = 4\nr_ec = '0xFFFF8000'\nr_c0 = '0xFF00FF00'\n"
           "r_c1 = '0xC0204080'\n"
           "cl_pos = {100, 64}\ncl_scl = 1.0\ncl_img = {0, 192, 96, 208}\ncl_iimg = {80, 0, 88, 16}\n"
           "cl_ix = 50\ncl_iint = 10\ncl_icnt = 4\ncl_ixstp = 8\ncl_epos = {10, 10}\ncl_escl_s = 0.5\n"
           "cl_escl_e = 1.0\ncl_etim = 20\ncl_ecyc = 60\ncl_nx_s = 0\ncl_nx_r = 100\n"
           "dlr_s0 = 0.5\ndlr_s1 = 1.5\ndlr_t = 20\n"
           + a_extra;
}

inline std::string settings_lua()
{
    return "GaugeShadowOffset = {4, 4}\nGaugeShadowAlpha = 128\n"
           "RaderOutsideRingCycle = 60\nRaderOutsideRingAlphaStart = 255\nRaderOutsideRingAlphaEnd = 0\n"
           "RaderOutsideRingScalingStart = 0.0\nRaderOutsideRingScalingEnd = 1.0\n"
           "DownloadingRingEffectAlphaStart = 255\nDownloadingRingEffectAlphaEnd = 0\n"
           "DownloadingRingEffectTime = 30\nDownloadingRingEffectScalingStart = 0.5\n"
           "DownloadingRingEffectScalingEnd = 2.0\n";
}

// The files of the HUD's data tree, all loose, with the given gauge.lua.
inline std::vector<datakit::DataTreeFile> gauge_tree_files(const std::string& a_gauge_lua)
{
    return {{"gauge.edgex", datakit::edge2_file(gauge_sheet()), false},
            {"gauge.luabin", datakit::text_bytes(a_gauge_lua), false},
            {"settings.luabin", datakit::text_bytes(settings_lua()), false},
            {"window.edgex", datakit::edge2_file(window_sheet()), false},
            {"item.edgex", datakit::edge2_file(item_sheet()), false}};
}

// The video fixture with the HUD's data tree as the data sources and the settings loaded.
class HudTest : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write_files(gauge_lua());
        tslSettings_Load();
        tslGauge_LoadLayout();
        tslDraw_SetScreenTransform();
        fill(0xFF000000);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        tslSettings_Release();
        core_test::DataTreeVideoTest::TearDown();
    }
    void write_files(const std::string& a_gauge_lua)
    {
        write(gauge_tree_files(a_gauge_lua));
        tslData_ClearLuabinCache();
    }
    // The grey level (red channel) of a back-buffer pixel.
    int grey(int a_x, int a_y) const { return static_cast<int>(gfx_test::channel(pixel(a_x, a_y), 2)); }
};

// The HUD on a test world with player 1, a 300-second stage and gauge.lua's MOVE_TIME 10.
class GaugeTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        tslStageHolds_Reset();
        tslParams_Stage.timelimit_sec = 300;
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{0, 400, 640, 400}, {100, 300, 200, 250}});
        m_gauge = tslGauge_Create();
    }
    void TearDown() override
    {
        tslMessage_SetStageHost(nullptr);
        g_stageStart = nullptr;
        tslStageHolds_Reset();
        tslGauge_Release();
        qref_release(m_gauge);
        RemovePlayer();
        m_world.reset();
        HudTest::TearDown();
    }
    tslCPlayer* AddPlayer()
    {
        m_player = new tslCStillPlayer;
        m_player->m_type = 1;
        m_player->m_collGroup = 1;
        m_player->m_maxLife = 100;
        m_player->m_life = 100;
        m_player->m_mana->maximum = 100;
        m_player->m_mana->amount = 100;
        g_player = m_player;
        return m_player;
    }
    void RemovePlayer()
    {
        g_player = nullptr;
        qref_release(m_player);
    }
    void Steps(int a_n)
    {
        for (int i = 0; i < a_n; ++i)
            m_gauge->Step();
    }

    std::unique_ptr<TestWorld> m_world;
    tslCGauge* m_gauge = nullptr;
    tslCPlayer* m_player = nullptr;
};

// An enemy-side character with a radar dot at its position, or several radar points.
class RadarEnemy : public tslCChara {
public:
    RadarEnemy(float a_x, float a_y, uint32_t a_flags, int32_t a_points = 0)
        : m_points(a_points)
    {
        m_collGroup = 2;
        m_type = 17;
        m_pos = {a_x, a_y};
        m_flags = a_flags;
    }
    int32_t GetRadarPoints(QVec2* a_points, int32_t a_max) override
    {
        if (!a_points)
            return m_points;
        const int32_t n = std::min(a_max, m_points);
        for (int32_t i = 0; i < n; ++i)
            a_points[i] = QVec2{m_pos.x + 200.0f * static_cast<float>(i), m_pos.y};
        return n;
    }
    int32_t m_points;
};

} // namespace hud_test
