// The title menus drawn on the sample data set: a video fixture with the sample data as the only
// source, and a menu opened, stepped until its rows have settled and drawn as the title draws
// it, for comparison with a golden image.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sample_test_support.h"
#include "game/core/screen_draw.h"
#include "game/front/menu/menu.h"

namespace menu_test {

class SampleMenuTest : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslSettings_Load();
        tslGameFlags_Reset();
    }
    // Opens the menu, lets every row arrive and draws the menu with its rows on a dark screen.
    void expect_open_menu(tslCMenu& a_menu, const std::string& a_golden)
    {
        a_menu.Open();
        for (int32_t frame = 0; frame < 120; ++frame) {
            a_menu.Step();
            for (qui::MenuItem* item : a_menu.m_items)
                item->step();
        }
        g_qvideo->clear(0xFF102030);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        a_menu.draw();
        for (qui::MenuItem* item : a_menu.m_items)
            if (item->m_visible)
                item->draw();
        a_menu.draw_end();
        qvideo_close_scene(g_qvideo);
        gfx_test::expect_golden(target(), a_golden);
    }
};

} // namespace menu_test
