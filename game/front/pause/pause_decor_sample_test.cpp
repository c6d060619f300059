// The pause decorations on the sample data: the keys and pictures they read are there and usable,
// and an opened backdrop with the figure in its coffee pose looks as it should.
#include <gtest/gtest.h>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/script/lua_binding.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/screen_draw.h"
#include "game/front/menu/menu.h"
#include "game/front/pause/pause_decor.h"
#include "game/front/title/title_objects.h"
#include "game/hud/effects_support.h"
#include "game/stage/world_test_support.h"

namespace {

// Runs the decorations on the sample data instead of built animations. SetUp mounts the data and
// then loads the pause settings from it, and TearDown puts the settings back and drops the cached
// resources and search paths, so that later tests don't read sample files.
class PauseDecorSample : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        // Saved before the load below overwrites the global settings, since TearDown restores them
        // from here.
        m_saved = tslParams_Pause;
        tslParams_LoadPause();
        tslGameFlags_Reset();
        tslDraw_SetScreenTransform();
    }
    void TearDown() override
    {
        tslParams_Pause = m_saved;
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
    // The first layer's picture of a page when it is a texture.
    static QImg* texture_of(int32_t a_anim, int32_t a_page, int32_t a_layer = 0)
    {
        // The picture is handed out without taking a reference, so callers must not release it.
        // Only the upper bounds are checked below, so page and layer must not be negative.
        QEdge* edge = tslEdgeRes_Get(a_anim);
        if (!edge || a_page >= static_cast<int32_t>(edge->m_pages.size()))
            return nullptr;
        QEdgePage* page = edge->m_pages[a_page];
        if (a_layer >= static_cast<int32_t>(page->m_layers.size()))
            return nullptr;
        QImg* img = page->m_layers[a_layer]->m_img;
        // A picture held in memory counts as missing here, because the decorations need a texture.
        return img && (img->m_kind & QIMG_KIND_TEXTURE_BIT) ? img : nullptr;
    }

    TestWorld m_world;
    tslParamsPause m_saved;
};

TEST_F(PauseDecorSample, TheKeysAndPicturesTheDecorationsReadAreThere)
{
    const tslParamsPause& p = tslParams_Pause;
    // An interval of zero or less gives no steam at all.
    EXPECT_GT(p.yuge_interval, 0);
    EXPECT_GT(p.overlay_fadein_time, 0);
    // The rate is the share of the remaining way covered per frame: at 0 the figure would stay
    // put, above 1 it would overshoot.
    EXPECT_GT(p.amavi_motion_rate_in, 0.0f);
    EXPECT_LE(p.amavi_motion_rate_in, 1.0f);
    // Strictly between 0 and 100, so that both the coffee pose and the other poses can come up.
    EXPECT_GT(p.amavi_caffe_percent, 0);
    EXPECT_LT(p.amavi_caffe_percent, 100);
    EXPECT_GT(p.belt_center_y, 0);
    EXPECT_LT(p.belt_center_y, 480);

    QLua* title = tslMenu_TitleScript();
    // Counted after the script is loaded, so an unchanged count below speaks for the key's reading
    // alone.
    const int32_t reports = gfx_test::report_count();
    EXPECT_NE(tslTitle_ScriptFloat(title, "overlay_speed_x"), 0.0f);
    EXPECT_EQ(gfx_test::report_count(), reports);
    qref_release(title);

    for (int32_t page : {0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        EXPECT_NE(texture_of(78, page), nullptr) << "pause.edg page " << page;
    QImg* caps = texture_of(78, 11);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->getwidth(), 32);
    EXPECT_EQ(caps->getheight(), 16);

    QEdge* figure = tslEdgeRes_Get(94);
    ASSERT_NE(figure, nullptr);
    // Costume 2 uses pose 3, which needs a fourth page.
    EXPECT_GE(figure->m_pages.size(), 4u);
    for (int32_t page = 0; page < static_cast<int32_t>(figure->m_pages.size()); ++page)
        for (int32_t layer : {0, 1})
            EXPECT_NE(texture_of(94, page, layer), nullptr) << "amavi_a_pause.edg page " << page << " layer " << layer;

    EXPECT_NE(texture_of(15, 0), nullptr) << "title_tex00.edg, the overlay";
    EXPECT_NE(texture_of(23, 0), nullptr) << "effect04.edg, the particle sprite";
    EXPECT_NE(texture_of(22, 0), nullptr) << "effect08.edg, the steam";
}

TEST_F(PauseDecorSample, AnOpenedBackdropWithTheFigureInItsCoffeePose)
{
    // The fixed seed makes the particles and the steam's drift repeat, without which the golden
    // picture would differ on each run.
    qrand_init(&g_qrand, 7);
    // The particle sprite as the pause screen makes it: the picture's red channel as alpha.
    QPic* pic = QPic::create_copy_channels(texture_of(23, 0), nullptr, nullptr, nullptr, 0);
    ASSERT_NE(pic, nullptr);
    QTex* sprite = QTex::create_copyrect(pic, pic->getwidth(), pic->getheight());
    pic->release();
    tslPauseBackdrop* bd = tslPauseBackdrop_Create();
    bd->particleSprite = sprite;
    CPauseAmavi figure;
    // Overrides the pose the constructor chose, since only pose 0 gives off steam.
    figure.pose = 0;
    for (int i = 0; i < 40; ++i) {
        tslPauseBackdrop_Step(bd);
        figure.Step();
    }
    qvideo_open_scene(g_qvideo);
    fill(0xFF707880u); // a stand-in for the darkened stage picture
    // The same order as in tslPause_Draw: overlay, belt, then the figure under its own
    // translation.
    tslPauseBackdrop_DrawOverlay(bd);
    tslPauseBackdrop_DrawBelt(bd);
    g_world_stack->push();
    qvideo_translate(figure.x, figure.y, 0.0f);
    figure.Draw(0);
    qvideo_pop_world();
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "pause_decor_sample.png");
    EXPECT_TRUE(g_rendertarget_stack.empty());
    // The backdrop only borrows the sprite, so it goes first and the test drops its own reference
    // afterwards.
    tslPauseBackdrop_Release(bd);
    qref_release(sprite);
}

} // namespace
