// The sample data set's first map, read from the archive as a player's maps are: a player placed
// at its entry stands on the floor there and stays standing, and the cameras made for it keep
// their view inside the map.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/coll/vectormap.h"
#include "engine/gfx/gfx_test_support.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/sample_test_support.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// The map's background layers become textures, so the test has a video device.
class SampleMap : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
        g_charaManager = &m_manager;
    }
    void TearDown() override
    {
        if (g_cameraHolder)
            tslCamera_Destroy(g_cameraHolder);
        g_cameraHolder = nullptr;
        g_player = nullptr;
        if (g_stageMap) {
            tslStageMap_Release(g_stageMap);
            delete g_stageMap;
            g_stageMap = nullptr;
        }
        m_manager.Clear();
        g_charaManager = nullptr;
        // The map's objects (its item) load shared animations.
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }

    tslCharaManager m_manager;
};

TEST_F(SampleMap, APlayerAtTheEntryStandsOnTheFloorWithTheViewInsideTheMap)
{
    // The map's files are entries of the archive, not loose files.
    EXPECT_FALSE(std::filesystem::exists(TSL_SAMPLE_DIR "/field_a.bg"));
    EXPECT_FALSE(std::filesystem::exists(TSL_SAMPLE_DIR "/field_a.xmlbin"));

    g_stageMap = new tslStageMap("field_a");
    ASSERT_NE(g_stageMap->background, nullptr);
    const QRectF bounds = g_stageMap->world->bounds();
    EXPECT_EQ(bounds.right - bounds.left, 2048.0f);
    const tslMapAnchor* entry = tslMap_FindAnchor("");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(tslMap_FindAnchor("anc-rie"), nullptr);

    auto* player = new TestChara; // the manager takes this reference
    player->m_collGroup = 1;
    player->m_updateGroup = 1;
    m_manager.Add(player);
    m_manager.FlushPending();
    g_player = player;
    tslStageMap_PlacePlayer("", 0);
    EXPECT_EQ(player->m_pos.x, static_cast<float>(entry->x));
    const float floor = tslGround_GetHeightBelow(player->m_pos.x, player->m_pos.y - 50.0f);
    EXPECT_EQ(player->m_pos.y, floor) << "placed on the floor under the entry";
    EXPECT_EQ(player->m_facing, 1);

    g_cameraHolder = new tslCameraHolder;
    tslCamera_Create(g_cameraHolder);
    tslCamera_ResetToPlayer(g_cameraHolder->current);
    tslCamera_FollowPlayer(g_cameraHolder->current, 0);
    for (int frame = 0; frame < 60; ++frame) {
        tslStage_StepUpdateGroup(1);
        tslCameraHolder_Step(g_cameraHolder);
        g_cameraHolder->playerCamera->Update();
        g_cameraHolder->standardCamera->Update();
        ASSERT_EQ(player->m_pos.y, floor) << "frame " << frame << ": the player stays on the floor";
        const QRect view = tslCamera_GetViewRect();
        ASSERT_GE(view.left, static_cast<int32_t>(bounds.left)) << "frame " << frame;
        ASSERT_LE(view.right, static_cast<int32_t>(bounds.right)) << "frame " << frame;
        ASSERT_GE(view.top, static_cast<int32_t>(bounds.top)) << "frame " << frame;
        ASSERT_LE(view.bottom, static_cast<int32_t>(bounds.bottom)) << "frame " << frame;
    }
    EXPECT_EQ(g_cameraHolder->currentId, 0);
}

} // namespace
