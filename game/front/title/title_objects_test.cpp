// The title picture's characters on fixture files: the tiling, the heroine's glide, the ray's
// life, the logo flash, the animated logo's halt, the nano generator and the guards against
// non-positive periods.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/front/title/title_objects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_support.h"
#include "game/core/sample_test_support.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

// A w x h picture of one opaque colour with its origin at its top-left corner.
datakit::Img1Image solid(uint32_t a_width, uint32_t a_height, uint32_t a_rgb)
{
    return datakit::img1_solid(a_width, a_height, a_rgb);
}

// A cache-form animation with one page per size, each of a_layers solid layers.
std::vector<uint8_t> solid_pages(const std::vector<std::pair<uint32_t, uint32_t>>& a_sizes, uint32_t a_rgb,
                                 int a_layers = 1, uint32_t a_loop_page = ~0u)
{
    // Two uses need the extra arguments: the heroine's file wants two layers, the second being her
    // silhouette, and one page labelled as the start of her loop section.
    datakit::QedgDoc doc;
    for (size_t p = 0; p < a_sizes.size(); ++p) {
        datakit::QedgPage page;
        page.width = a_sizes[p].first;
        page.height = a_sizes[p].second;
        // The default a_loop_page of ~0u is an index far past these short page lists, so no page
        // gets the loop label unless the caller names one.
        if (p == a_loop_page)
            page.label = QEDGE_LABEL_LOOP;
        for (int i = 0; i < a_layers; ++i)
            page.layers.push_back({"l" + std::to_string(i), false, false, 1, 0xFFFFFFFF,
                                   solid(a_sizes[p].first, a_sizes[p].second, a_rgb), {}});
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The title script of a test.
QLua* script(const std::string& a_text)
{
    // The caller holds the returned script and releases it after the characters built on it, which
    // keep a pointer to it.
    return QLua::create(lua_test::open_text(a_text, "title.lua"), "title.lua");
}

// Fixture for the tests on small made-up files. The title parameter block is zeroed before each
// test, so a test sets just the fields it depends on and the rest read 0, which for a duration
// means "at once".
class TitleObjects : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        effects_test::EffectScene::SetUp();
        // Saved before it is cleared and put back in TearDown, because the parameter block is
        // global and would otherwise carry one test's tuning into the next.
        m_savedTitle = tslParams_Title;
        tslParams_Title = {};
    }
    void TearDown() override
    {
        qref_release(g_titleAnime);
        tslParams_Title = m_savedTitle;
        effects_test::EffectScene::TearDown();
    }
    // The title sheet with every page of the given size.
    void WriteSheet(uint32_t a_width, uint32_t a_height)
    {
        // Six pages, 0 to 5, all of one size and colour, so a test can draw any page the title
        // uses and know the colour to expect.
        write({{effects_test::shared_file(15), solid_pages(std::vector(6, std::pair{a_width, a_height}), 0x3060C0),
                false}});
    }
    // The title animation: a_pages pages of one tick, page p a 16 x 16 square of a_colors[p].
    void LoadTitleAnime(const std::vector<uint32_t>& a_colors)
    {
        datakit::AniDoc doc;
        for (uint32_t color : a_colors) {
            datakit::AniPage page;
            page.delay = 1;
            // The page is not pushed yet, so doc.pages.size() is its own index and the + 1 picks
            // out the last one: with five colours, pages 0 to 3 get blend 1 and page 4 gets blend
            // 3.
            page.blend = doc.pages.size() + 1 == a_colors.size() ? 3 : 1; // the flash page adds
            page.layers.push_back({-1, "logo", solid(16, 16, color)});
            doc.pages.push_back(page);
        }
        write({{"title_anime.ani", datakit::ani_file(doc), false}});
        g_titleAnime = tslData_LoadAni("title_anime.ani");
        ASSERT_NE(g_titleAnime, nullptr);
    }
    void Begin()
    {
        // The opaque black fill gives every drawing the same known ground, so an additive page
        // adds to zero and pixel() reads back exactly what was drawn. Pair it with End() before
        // reading pixels.
        qvideo_open_scene(g_qvideo);
        fill(0xFF000000);
    }
    void End() { qvideo_close_scene(g_qvideo); }
    static void set_white_normal()
    {
        // For tests that call a drawing function directly, outside a character's Draw: full white
        // and the normal blend leave the page's colours unchanged.
        tslEffect_SetWhite(255);
        tslEffect_SetBlend(1);
    }

    // Characters spawned during a test land in this world's m_manager.m_pending. The tests step
    // their subject directly instead of running the manager, so the spawned ones stay there and
    // can be counted.
    TestWorld m_world;
    tslParamsTitle m_savedTitle;
};

// A fade as long as an int holds moves by its share of the way each step, either way.
TEST(LinearFade, TheLongestFadeStepsByItsShare)
{
    // The expected values follow from the way still to go after one step: 255 * 2147483646 /
    // 2147483647 truncates to 254, so the rising fade is at 255 - 254 = 1 and the falling one at 0
    // + 254. That product does not fit 32 bits, so a narrower calculation would fail here.
    const struct {
        int32_t from, to, after_one; // the value after the first step
    } cases[] = {{0, 255, 1}, {255, 0, 254}};
    for (const auto& c : cases) {
        tslLinearFade fade;
        // Set before Start, which takes the current value as the beginning of the run.
        fade.current = c.from;
        fade.Start(c.to, INT32_MAX);
        fade.Step();
        EXPECT_EQ(fade.current, c.after_one) << c.from << " to " << c.to;
    }
}

TEST_F(TitleObjects, TilingCoversTheScreenWithOneQuadPerScreenFromTheStart)
{
    struct Case {
        uint32_t width, height; // stretched onto each quad
        float x, y;
        uint64_t quads;
    };
    // From (-640, -480) the columns begin at -640, 0 and 640 and the rows at -480, 0 and 480: a
    // quad beginning exactly on the far edge still counts, hence 3 x 3 = 9. From (-0.5, -1) they
    // begin at -0.5 and 639.5, and at -1 and 479, hence 2 x 2 = 4. The sheet's own size must not
    // change the count.
    for (const Case& c : {Case{512, 512, -640.0f, -480.0f, 9}, Case{64, 32, -640.0f, -480.0f, 9},
                          Case{64, 32, -0.5f, -1.0f, 4}, Case{512, 512, -320.0f, -240.0f, 4}}) {
        WriteSheet(c.width, c.height);
        // Each case writes a new sheet under the same name, so the loaded resources are dropped to
        // have the next draw read the new one.
        tslEdgeRes_Clear();
        Begin();
        set_white_normal();
        // The draw counter keeps running across cases, so the difference is what counts.
        const uint64_t before = qvideo_draw_calls();
        tslTitle_DrawTiled(2, c.x, c.y);
        EXPECT_EQ(qvideo_draw_calls() - before, c.quads) << c.width << " " << c.x;
        End();
        // The four corner pixels are the ones a tiling that stops too early or starts too late
        // would leave black.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{0, 479}, std::pair{639, 479}})
            EXPECT_EQ(pixel(x, y), 0xFF3060C0u) << c.width << " " << c.x << " at " << x << "," << y;
    }
}

// The copyright line is page 4 of the title sheet and the edition label page 5: on a sheet whose
// pages are each of their own colour, each draws its own.
TEST_F(TitleObjects, TheCopyrightLineAndTheEditionLabelDrawTheirOwnSheetPages)
{
    datakit::QedgDoc sheet;
    // Page p is coloured 0x100000 * (p + 1), so page 4 is 0x500000 and page 5 is 0x600000. The
    // extra pages around them make a wrong page number show up as a wrong colour.
    for (uint32_t p = 0; p < 7; ++p) {
        datakit::QedgPage page;
        page.width = page.height = 8;
        page.layers.push_back({"l", false, false, 1, 0xFFFFFFFF, solid(8, 8, 0x100000 * (p + 1)), {}});
        sheet.pages.push_back(page);
    }
    write({{effects_test::shared_file(15), datakit::qedg_file(sheet), false}});
    tslEdgeRes_Clear();
    struct Case {
        const char* what;
        tslCChara* chara;
        uint32_t colour;
    };
    // A fade-in of 0 steps puts both at full alpha from the start, so the pixel is the page's
    // exact colour without a single Step.
    for (const Case& c : {Case{"copyright", new tslCTitleCopyright(0.0f, 0.0f, 0), 0xFF500000u},
                          Case{"edition", new tslCTitleTrialEdition(0.0f, 0.0f, 0), 0xFF600000u}}) {
        Begin();
        c.chara->Draw();
        End();
        EXPECT_EQ(pixel(4, 4), c.colour) << c.what;
        c.chara->release();
    }
}

TEST_F(TitleObjects, HeroineGlidesByTheMotionRateAndMovesUntilWithin40)
{
    write({{"nao_a_cut_in00.edgex", solid_pages({{16, 16}, {16, 16}}, 0xFFFFFF, 2, 0), false}});
    struct Glide {
        const char* rate;
        float x_after_one, x_after_two;
    };
    // Each step covers the rate's share of the distance left: at 0.5 she goes from 0 to 50, then
    // by half of the remaining 50 to 75. At 1 she arrives in one step and stays; a missing rate
    // reads 0 and leaves her where she is.
    for (const Glide& g : {Glide{"", 0.0f, 0.0f}, Glide{"NAO_MOTION_RATE = 0", 0.0f, 0.0f},
                           Glide{"NAO_MOTION_RATE = 1", 100.0f, 100.0f}, Glide{"NAO_MOTION_RATE = 0.5", 50.0f, 75.0f}}) {
        QLua* lua = script(g.rate);
        auto* nao = new tslCTitleNao(0.0f, 0.0f, lua);
        nao->m_targetX = 100.0f;
        nao->Step();
        EXPECT_FLOAT_EQ(nao->m_pos.x, g.x_after_one) << g.rate;
        nao->Step();
        EXPECT_FLOAT_EQ(nao->m_pos.x, g.x_after_two) << g.rate;
        EXPECT_FLOAT_EQ(nao->m_pos.y, 0.0f);
        nao->release();
        lua->release();
    }

    QLua* lua = script("");
    auto* nao = new tslCTitleNao(10.0f, 20.0f, lua);
    struct Far {
        float dx, dy;
        bool moving;
    };
    // The distance is |dx| + |dy|, not the straight line: (-20, 20) gives 40 and counts as moving,
    // while (19.5, -20) gives 39.5 and does not. The limit of 40 itself is still moving.
    for (const Far& f : {Far{0, 0, false}, Far{39.5f, 0, false}, Far{40, 0, true}, Far{-20, 20, true},
                         Far{19.5f, -20, false}, Far{0, -41, true}}) {
        nao->m_targetX = 10.0f + f.dx;
        nao->m_targetY = 20.0f + f.dy;
        EXPECT_EQ(nao->IsMoving(), f.moving) << f.dx << "," << f.dy;
    }
    nao->release();
    lua->release();
}

TEST_F(TitleObjects, HeroineFinishesHerLoopAndFadesToNothing)
{
    // Three pages with the loop label on page 1, so page 2 can be reached only by leaving the
    // loop.
    write({{"nao_a_cut_in00.edgex", solid_pages({{16, 16}, {16, 16}, {16, 16}}, 0xFFFFFF, 2, 1), false}});
    // With both fade times 0 her alpha is 200 right after construction and 0 right after FadeOut,
    // so neither check needs a Step.
    tslParams_Title.NAO_ALPHA = 200;
    tslParams_Title.NAO_FADEIN_TIME = 0;
    tslParams_Title.NAO_FADEOUT_TIME = 0;
    QLua* lua = script("silhouette_argb = 0x80FF0000");
    auto* nao = new tslCTitleNao(0.0f, 0.0f, lua);
    EXPECT_EQ(nao->GetAlpha(), 200);
    EXPECT_EQ(nao->m_silhouetteColor, 0x80FF0000u);
    for (int i = 0; i < 6; ++i)
        nao->Step();
    EXPECT_EQ(nao->m_player->m_frame, 1) << "held in the loop section";
    nao->FinishMotion();
    // No Step lies between FinishMotion and this check: the call itself moves the player on to the
    // page after the loop.
    EXPECT_EQ(nao->m_player->m_frame, 2);
    nao->FadeOut();
    EXPECT_EQ(nao->GetAlpha(), 0);
    nao->release();
    lua->release();
}

TEST_F(TitleObjects, RayLivesItsTimeAndPeaksAtHalf)
{
    // Set before the ray is made, since its constructor already reads the tuning: m_scaleY is
    // checked before the first step.
    tslParams_Title.LIGHT_TIME = 10;
    tslParams_Title.LIGHT_SCALE_X_MIN = 0.5f;
    tslParams_Title.LIGHT_SCALE_X = 2.0f;
    tslParams_Title.LIGHT_SCALE_Y = 3.0f;
    QLua* lua = script("");
    auto* logo = new tslCTitleLogo(lua);
    auto* ray = new tslCTitleRay;
    EXPECT_FLOAT_EQ(ray->m_scaleY, 3.0f);
    // The logo owns the ray from here on and drops it when its life is over, so the test releases
    // the logo alone.
    logo->SetRay(ray);
    std::vector<int32_t> alphas;
    for (int32_t step = 1; step <= 10; ++step) {
        logo->Step();
        // Checked before the ray is read, and fatal, because a ray dropped too early would leave
        // the test's pointer dangling.
        ASSERT_EQ(logo->m_ray, ray) << step;
        alphas.push_back(ray->m_alpha);
        // Step n shows the ray at age n - 1, so step 1 has alpha 0 and step 6 is at age 5 of 10,
        // the half-way peak: alpha 255 and the full width of 2.0.
        if (step == 6) {
            EXPECT_FLOAT_EQ(ray->m_scaleX, 2.0f);
        }
    }
    EXPECT_EQ(alphas[0], 0);
    EXPECT_EQ(alphas[5], 255);
    for (size_t i = 1; i < alphas.size(); ++i)
        if (i <= 5)
            EXPECT_GT(alphas[i], alphas[i - 1]) << i;
        else
            EXPECT_LT(alphas[i], alphas[i - 1]) << i;
    // The eleventh step finds the life of 10 used up and removes the ray.
    logo->Step();
    EXPECT_EQ(logo->m_ray, nullptr);
    logo->release();
    lua->release();
}

TEST_F(TitleObjects, LogoFlashFadesInByTheScriptAndOutByTheParameter)
{
    tslParams_Title.LOGOFLASH_OUT_TIME = 4;
    struct Case {
        const char* in;
        std::vector<int32_t> alphas; // after StartFlash, then per step
    };
    // A missing key reads 0, so it behaves like the explicit 0: full alpha as soon as StartFlash
    // returns. Over 3 steps the alpha gains 255 / 3 = 85 each time, and the last entry checks that
    // it then holds at 255.
    for (const Case& c : {Case{"", {255, 255}}, Case{"LOGOFLASH_IN_TIME = 0", {255, 255}},
                          Case{"LOGOFLASH_IN_TIME = 3", {0, 85, 170, 255, 255}}}) {
        QLua* lua = script(c.in);
        auto* logo = new tslCTitleLogo(lua);
        logo->StartFlash();
        std::vector<int32_t> got = {logo->m_flash->m_alpha.current};
        while (got.size() < c.alphas.size()) {
            logo->Step();
            got.push_back(logo->m_flash->m_alpha.current);
        }
        EXPECT_EQ(got, c.alphas) << c.in;
        logo->EndFlash();
        got.clear();
        // Fading out over 4 steps leaves 255 * 3 / 4 = 191, then 127, 63 and 0, each truncated.
        // The fifth step checks that the dark flash holds at 0 and is still attached to the logo.
        for (int i = 0; i < 5; ++i) {
            logo->Step();
            got.push_back(logo->m_flash->m_alpha.current);
        }
        EXPECT_EQ(got, (std::vector<int32_t>{191, 127, 63, 0, 0})) << c.in;
        logo->release();
        lua->release();
    }
}

TEST_F(TitleObjects, AnimatedLogoHaltsTwoPagesBeforeTheEndAndTheFlashShowsTheLast)
{
    // Of five pages the logo stops on page 3, red, and the flash shows page 4, blue. Their sum is
    // magenta, which proves both the halting page and the additive flash in one pixel.
    LoadTitleAnime({0x202020, 0x404040, 0x606060, 0xFF0000, 0x0000FF});
    QLua* lua = script("");
    auto* logo = new tslCTitleLogo(lua);
    logo->CreateAniLogo();
    logo->StartFlash();
    // Far more steps than the five one-tick pages need, so a logo that ran past its halt would be
    // seen.
    for (int i = 0; i < 20; ++i)
        logo->Step();
    EXPECT_EQ(logo->m_aniLogo->m_play->m_page, 3);

    Begin();
    logo->Draw();
    End();
    EXPECT_EQ(pixel(8, 8), 0xFFFF00FFu) << "the flash's last page added over the logo's page 3";

    logo->EndFlash(); // no frames: dark at once
    logo->Step();
    Begin();
    logo->Draw();
    End();
    EXPECT_EQ(pixel(8, 8), 0xFFFF0000u) << "the logo's own page 3";

    logo->SkipToImage();
    EXPECT_EQ(logo->m_aniLogo, nullptr);
    EXPECT_EQ(logo->m_flash, nullptr);
    ASSERT_NE(logo->m_image, nullptr);
    for (int i = 0; i < 20; ++i)
        logo->Step();
    EXPECT_EQ(logo->m_image->GetAlpha(), 255);
    logo->release();
    lua->release();
}

TEST_F(TitleObjects, NanoGeneratorQueuesOneNanoPerStepForItsTime)
{
    tslParams_Title.NANOGEN_TIME = 3;
    tslParams_Title.NANOGEN_X = 100;
    tslParams_Title.NANOGEN_Y = 200;
    // Join leaves the generator itself out of m_pending, so the first count, after one step, is
    // the first nano alone.
    auto* gen = m_world.Join(new tslCTitleNanoGenerator);
    std::vector<size_t> queued;
    for (int i = 0; i < 5; ++i) {
        gen->Step();
        queued.push_back(m_world.m_manager.m_pending.size());
    }
    EXPECT_EQ(queued, (std::vector<size_t>{1, 2, 3, 3, 3}));
    // Being killed is just a flag until the manager acts on it. The test goes on stepping the
    // generator, and the counts stay at 3 after its time is up.
    EXPECT_TRUE(gen->m_flags & TSL_CHARA_KILLED);
    for (tslCChara* nano : m_world.m_manager.m_pending) {
        EXPECT_NE(dynamic_cast<tslCTitleNano*>(nano), nullptr);
        // Group 0 for both collision and update is what title characters use, so the title's own
        // step runs the nanos.
        EXPECT_EQ(nano->m_drawLayer, 8);
        EXPECT_EQ(nano->m_collGroup, 0);
        EXPECT_EQ(nano->m_updateGroup, 0);
        EXPECT_FLOAT_EQ(nano->m_pos.x, 100.0f);
    }
}

TEST_F(TitleObjects, NoPositiveIntervalMakesNoAfterImages)
{
    LoadTitleAnime({0xFF0000, 0x00FF00, 0x0000FF});
    struct Case {
        int32_t interval;
        size_t images; // over 6 steps
    };
    // An interval of 3 sheds two images in 6 steps. Zero and negative intervals must shed none,
    // and must not be used as a divisor.
    for (const Case& c : {Case{0, 0}, Case{-2, 0}, Case{3, 2}}) {
        // Empties the pending list, so each case counts its images from zero.
        m_world.m_manager.Clear();
        tslParams_Title.AFTERIMAGE_INTERVAL = c.interval;
        auto* logo = new tslCTitleAniLogo;
        for (int i = 0; i < 6; ++i)
            logo->Step();
        EXPECT_EQ(m_world.m_manager.m_pending.size(), c.images) << c.interval;
        logo->release();
    }
}

TEST_F(TitleObjects, NoPositiveOverlayCycleKeepsTheOverlayAtItsMinimum)
{
    struct Case {
        const char* cycle;
        bool steady;
    };
    // A missing cycle reads 0 and joins the non-positive cases, where the alpha stays at the
    // minimum of 40. With a cycle of 8, the 8 steps span one whole pulse, so at least one of them
    // has to leave 40.
    for (const Case& c : {Case{"overlay_cycle = 0", true}, Case{"overlay_cycle = -8", true}, Case{"", true},
                          Case{"overlay_cycle = 8", false}}) {
        QLua* lua = script(std::string("overlay_alpha_min = 40\noverlay_alpha_max = 200\n") + c.cycle);
        auto* bg = new tslCTitleBG(lua, 0);
        bool all_min = true;
        for (int i = 0; i < 8; ++i) {
            bg->Step();
            all_min = all_min && bg->m_overlayAlpha == 40;
        }
        EXPECT_EQ(all_min, c.steady) << c.cycle;
        bg->release();
        lua->release();
    }
}

// The background's offsets stay within a screen of their start whichever way and however fast
// the script scrolls, so each tiling covers the screen in a few quads.
TEST_F(TitleObjects, TheBackgroundScrollsWithinAScreenAtAnySpeed)
{
    WriteSheet(64, 32);
    // Offsets start at -640 and wrap by whole screens. At -0.5 the first step reaches -640.5,
    // which becomes -0.5, then -1, then -1.5. At 700 each step amounts to +60: -580, -520, -460.
    // At -1e6 each amounts to -320: -320, -640, -320.
    const struct {
        const char* speed;
        float x_after_three; // of the base; the overlay scrolls at the same speed
    } cases[] = {
        {"0.5", -638.5f}, {"-0.5", -1.5f}, {"700", -460.0f}, {"-1e6", -320.0f}, {"3e38", 0.0f}, {"-3e38", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const std::string speed = c.speed;
        QLua* lua = script("BG_SCROLL_SPEED_X = " + speed + "\nBG_SCROLL_SPEED_Y = " + speed
                           + "\noverlay_speed_x = " + speed + "\n");
        auto* bg = new tslCTitleBG(lua, 0);
        for (int i = 0; i < 3; ++i)
            bg->Step();
        // The range is half-open: at 0 or above the left edge could be left bare, and below -640
        // the first column would lie wholly off the screen.
        for (const float offset : {bg->m_scrollX, bg->m_overlayX}) {
            ASSERT_GE(offset, -640.0f);
            ASSERT_LT(offset, 0.0f);
        }
        ASSERT_GE(bg->m_scrollY, -480.0f);
        ASSERT_LT(bg->m_scrollY, 0.0f);
        // 0 lies outside the valid range, so it marks the speeds with no exact expectation. At
        // 3e38 the float sum swallows the old offset, and what matters is that the result is still
        // in range.
        if (c.x_after_three != 0.0f) {
            EXPECT_EQ(bg->m_scrollX, c.x_after_three);
        }
        Begin();
        const uint64_t before = qvideo_draw_calls();
        bg->Draw();
        // The base and the overlay at most three by three tiles each, and the shade.
        EXPECT_LE(qvideo_draw_calls() - before, 9u + 1u + 9u);
        End();
        bg->release();
        lua->release();
    }
}

// The background, the heroine and the logo (animated logo at its halt, ray at its peak, flash
// fading in) on the sample data, drawn as the title draws its characters.
class TitleObjectsSample : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        m_saved = tslParams_Title;
        // Read after the sample data is mounted, as are the script and animation below; the old
        // block was saved first for TearDown.
        tslParams_LoadTitle();
        QStream* stream = tslData_OpenLuabin("title.lua");
        m_lua = QLua::create(qlua_open(stream), "title.lua");
        stream->release();
        g_titleAnime = tslData_LoadAni("title_anime.ani");
        tslDraw_SetScreenTransform();
    }
    void TearDown() override
    {
        qref_release(g_titleAnime);
        qref_release(m_lua);
        tslParams_Title = m_saved;
        // The cached resources and scripts came from the sample data, so they are cleared along
        // with the search paths to keep them out of later tests.
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
    QLua* m_lua = nullptr;
    tslParamsTitle m_saved;
};

TEST_F(TitleObjectsSample, BackgroundHeroineAndLogoTogether)
{
    auto* bg = new tslCTitleBG(m_lua, 0);
    auto* nao = new tslCTitleNao(-80.0f, 120.0f, m_lua);
    nao->m_targetX = 0.0f;
    auto* logo = new tslCTitleLogo(m_lua);
    logo->MoveTo(tslParams_Title.TITLE_LOGO_YOFF, 0);
    logo->CreateAniLogo();
    logo->SetRay(new tslCTitleRay);
    // Runs half the ray's life. The flash starts 4 updates before the end: with a LIGHT_TIME of 60
    // that is at frame 26 of 30, so it is caught while fading in.
    for (int32_t frame = 0; frame < tslParams_Title.LIGHT_TIME / 2; ++frame) {
        if (frame == tslParams_Title.LIGHT_TIME / 2 - 4)
            logo->StartFlash();
        for (tslCChara* c : {static_cast<tslCChara*>(bg), static_cast<tslCChara*>(nao), static_cast<tslCChara*>(logo)})
            c->Update();
    }
    qvideo_open_scene(g_qvideo);
    fill(0xFF000000);
    // Back to front: background, heroine, logo. Each Draw works from its own origin, so the
    // position is applied as a translation on a pushed matrix and popped again before the next
    // character.
    for (tslCChara* c : {static_cast<tslCChara*>(bg), static_cast<tslCChara*>(nao), static_cast<tslCChara*>(logo)}) {
        g_world_stack->push();
        qvideo_translate(c->m_pos.x, c->m_pos.y, 0.0f);
        c->Draw();
        qvideo_pop_world();
    }
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "title_objects.png");
    for (tslCChara* c : {static_cast<tslCChara*>(bg), static_cast<tslCChara*>(nao), static_cast<tslCChara*>(logo)})
        c->release();
}

} // namespace
