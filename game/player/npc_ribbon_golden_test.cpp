// The map NPC and the ribbon strip drawn through the software device: NPCs at twice their size,
// facing the way their artwork looks and mirrored the other way, and a ribbon trailing from a
// head that swung to the right, doubled and added over the background. One picture compared with
// its golden image.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/hud/effects_art_support.h"
#include "game/player/map_npcs.h"
#include "game/player/npc.h"
#include "game/player/npc_test_support.h"
#include "game/player/ribbon.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class NpcRibbonGolden : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write({{"figure.edgex", npc_test::frames_file(npc_test::kPlainKinds), false},
               {effects_test::shared_file(18), effects_test::glow_anim({0x40A0FF}, 16), false}});
        tslEdgeRes_Clear();
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }
    // Draws a character from its position, as the stage draws characters.
    static void DrawAt(tslCChara* a_chara)
    {
        g_world_stack->push();
        qvideo_translate(a_chara->m_pos.x, a_chara->m_pos.y, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
    }
};

TEST_F(NpcRibbonGolden, NpcsBothWaysAndARibbon)
{
    fill(0xFF182028);
    struct Case {
        float x;
        int32_t xdir;
        int32_t srcmuki;
        int32_t frame;
    };
    // Artwork looking right: facing right as drawn, facing left mirrored; artwork said to look
    // left: the other way round. Each on another frame of the animation.
    const Case cases[] = {{80.0f, 1, 1, 0}, {180.0f, -1, 1, 1}, {280.0f, 1, -1, 2}, {380.0f, -1, -1, 0}};
    for (const Case& c : cases) {
        auto* npc = static_cast<CNPC*>(CNPC_Create(c.x, 200.0f, c.xdir, "figure", -1, c.srcmuki));
        ASSERT_NE(npc, nullptr);
        npc->m_edgePlayer->setframe(c.frame);
        DrawAt(npc);
        npc->release();
    }

    std::unique_ptr<tslCRibbon2> ribbon(tslRibbon_Create());
    ribbon->SetHead(500.0f, 120.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 12; ++i) {
        ribbon->SetHead(500.0f + 4.0f * static_cast<float>(i), 120.0f, -0.6f, 1.2f);
        ribbon->Update();
    }
    ribbon->Draw();
    g_specular = 0;
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(1);

    gfx_test::expect_golden(target(), "npc_ribbon.png");
}

#endif

} // namespace
