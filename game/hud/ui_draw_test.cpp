/*
 * Checks the drawers by reading single pixels back after each call. For digits, strips, icons and
 * plates the expected grey is a base constant plus the piece's number, so one pixel tells which
 * cell was drawn. Reads at the first and last pixel of a piece fix its place, and a read just past
 * the edge fixes its size. The pad icons are also compared with a golden image.
 */
#include <gtest/gtest.h>

#include "engine/gfx/video.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/ui_draw.h"

namespace {

using hud_test::HudTest;

class UiDraw : public HudTest {};

TEST_F(UiDraw, DigitsAdvanceByCellAndLeaveGapsForOtherCharacters)
{
    g_qvideo->setblend(1);
    // The cells are 100-107, 108-115 and, for the percent sign, 116-131: 8 + 8 + 16 = 32.
    EXPECT_EQ(tslUI_DrawDigits(100, "12%", 20), 32);
    EXPECT_EQ(grey(99, 20), 0);
    EXPECT_EQ(grey(100, 20), hud_test::kDigit0 + 1);
    EXPECT_EQ(grey(107, 35), hud_test::kDigit0 + 1);
    EXPECT_EQ(grey(108, 20), hud_test::kDigit0 + 2);
    EXPECT_EQ(grey(116, 20), hud_test::kPercent);
    EXPECT_EQ(grey(131, 20), hud_test::kPercent);
    EXPECT_EQ(grey(132, 20), 0);

    // The space and the minus leave 8 pixels each, so 108 to 123 stay at 0 and the 4 starts at
    // 124.
    EXPECT_EQ(tslUI_DrawDigits(100, "3 -4", 60), 32);
    EXPECT_EQ(grey(100, 60), hud_test::kDigit0 + 3);
    for (int x = 108; x < 124; ++x)
        EXPECT_EQ(grey(x, 60), 0) << x;
    EXPECT_EQ(grey(124, 60), hud_test::kDigit0 + 4);

    tslUI_DrawDigitsF(300, 100, "%d%%", 7);
    EXPECT_EQ(grey(300, 100), hud_test::kDigit0 + 7);
    EXPECT_EQ(grey(308, 100), hud_test::kPercent);
}

TEST_F(UiDraw, LabelStripsPickLayerAndRowByIndex)
{
    g_qvideo->setblend(1);
    struct Case {
        int index;
        int grey;
    };
    int y = 0;
    // Both sides of each layer change are covered: 15 and 16, 28 and 29. Index 31 is layer 2, row
    // 31 - 29 = 2.
    for (const Case& c :
         {Case{3, hud_test::kStrip0 + 3}, Case{15, hud_test::kStrip0 + 15}, Case{16, hud_test::kStrip1},
          Case{28, hud_test::kStrip1 + 12}, Case{29, hud_test::kStrip2}, Case{31, hud_test::kStrip2 + 2}}) {
        SCOPED_TRACE(c.index);
        tslUI_DrawLabelStrip(c.index, 10, y);
        EXPECT_EQ(grey(10, y), c.grey);
        EXPECT_EQ(grey(265, y + 15), c.grey);
        EXPECT_EQ(grey(266, y), 0);
        // Strips are 16 high; a step of 20 keeps one case's pixels out of the next.
        y += 20;
    }
}

TEST_F(UiDraw, PadIconsDrawTheirRectangleInTheirBlendMode)
{
    // The nearest numbers outside 0 to 11 on either side.
    for (int icon : {-1, 12}) {
        tslUI_DrawPadIcon(0, 0, icon);
        EXPECT_EQ(grey(0, 0), 0);
    }
    tslUI_DrawPadIcon(200, 100, 4); // 120 x 48, alpha blending
    EXPECT_EQ(g_qvideo->m_blend, 1);
    EXPECT_EQ(grey(200, 100), hud_test::kPadIcon + 4);
    // The last pixel inside: 200 + 120 - 1 and 100 + 48 - 1.
    EXPECT_EQ(grey(319, 147), hud_test::kPadIcon + 4);
    EXPECT_EQ(grey(320, 100), 0);
    EXPECT_EQ(grey(200, 148), 0);
    tslUI_DrawPadIcon(400, 300, 7); // 32 x 32, additive
    EXPECT_EQ(g_qvideo->m_blend, 3);
    EXPECT_EQ(grey(400, 300), hud_test::kPadIcon + 7);
    EXPECT_EQ(grey(431, 331), hud_test::kPadIcon + 7);
}

TEST_F(UiDraw, PadIconsGolden)
{
    g_qvideo->clear(0xFF202020);
    // Four columns and three rows, 150 apart, which is more than the largest icon's 120 x 48, so
    // none overlap.
    for (int i = 0; i < 12; ++i)
        tslUI_DrawPadIcon(10 + (i % 4) * 150, 10 + (i / 4) * 150, i);
    gfx_test::expect_golden(target(), "hud_pad_icons.png");
}

TEST_F(UiDraw, SheetTextAndNamePlates)
{
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(1);
    tslUI_DrawSheetTextf(50, 50, "%2d", 5); // " 5": a blank cell, then 5
    EXPECT_EQ(grey(50, 50), 0);
    EXPECT_EQ(grey(58, 50), hud_test::kDigit0 + 5);
    tslUI_DrawSheetText("1%2", 50, 80); // "%" advances 8 like any character
    EXPECT_EQ(grey(58, 80), hud_test::kPercent);
    EXPECT_EQ(grey(66, 80), hud_test::kDigit0 + 2);
    // The plate covers x 8 to 104 and y 200 to 216, ends excluded, so (103, 215) is its last
    // pixel.
    tslUI_DrawNamePlate(2, 200);
    EXPECT_EQ(grey(8, 200), hud_test::kNamePlate + 2);
    EXPECT_EQ(grey(103, 215), hud_test::kNamePlate + 2);
    EXPECT_EQ(grey(104, 200), 0);
    for (int id : {97, 98, 99}) {
        // Nothing above has drawn at y 300, so a 0 there means the id was skipped.
        tslUI_DrawNamePlate(id, 300);
        EXPECT_EQ(grey(8, 300), 0);
    }
}

} // namespace
