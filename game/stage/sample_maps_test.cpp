// The sample's maps as the stage opens them: the second map's background layers become layer
// characters (front, auto-scrolling, waving) and its document switches the other world on; the
// enemy room's drone and parts read their files without a missing key, and its gallery makes the
// Karikinos and Carry generators, the Konopi stream and the Konopi wave generator, and at its end
// Kousei as a map character.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/script/lua_binding.h"
#include "game/boss/kousei/kousei.h"
#include "game/core/chara_manager.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/preset_enemy.h"
#include "game/enemy/types/carry.h"
#include "game/enemy/types/karikinos.h"
#include "game/enemy/types/konopi.h"
#include "game/enemy/types/konopi_wave.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/screen_objects.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_test_support.h"

namespace {

class SampleMaps : public stage_test::StageFixture {
protected:
    // The layer characters the open map made, in the order of its layers.
    static std::vector<tslCBGLayerChara*> Layers()
    {
        std::vector<tslCBGLayerChara*> layers;
        for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
            for (tslCChara* chara : *list)
                if (auto* layer = dynamic_cast<tslCBGLayerChara*>(chara))
                    layers.push_back(layer);
        return layers;
    }
};

TEST_F(SampleMaps, WorksOpensItsLayersAndTheOtherWorld)
{
    StartStage(0);
    tslStage_CreateMap("works_a", "", 0);
    ASSERT_NE(g_stageMap, nullptr);

    // Draw mode 3 with shot lights and the double mask, between the anchors at 160 and 480.
    EXPECT_EQ(tslGameFlags[20], 3);
    EXPECT_EQ(tslGameFlags[21], 1);
    EXPECT_EQ(tslGameFlags[22], 1);
    EXPECT_EQ(tslGameFlags[23], 1);
    EXPECT_EQ(g_anotherWorldLeftX, 160);
    EXPECT_EQ(g_anotherWorldRightX, 480);

    const std::vector<tslCBGLayerChara*> layers = Layers();
    ASSERT_EQ(layers.size(), 3u);
    const struct {
        int32_t drawLayer;
        float scroll;
        int32_t repeat, period, low, high;
    } expected[] = {
        {33, 0.0f, 0, 120, 40, 200},     // the haze in front of play, waving
        {4, -0.5f, 640, 0, 255, 255},    // the girders, scrolling left
        {5, 0.0f, 640, 0, 255, 255},     // the sky, still
    };
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers[i]->m_drawLayer, expected[i].drawLayer);
        EXPECT_EQ(layers[i]->m_layer->m_paramf, expected[i].scroll);
        EXPECT_EQ(layers[i]->m_layer->m_repeat, expected[i].repeat);
        EXPECT_EQ(layers[i]->m_wavePeriod, expected[i].period);
        EXPECT_EQ(layers[i]->m_waveLow, expected[i].low);
        EXPECT_EQ(layers[i]->m_waveHigh, expected[i].high);
    }
    // The haze's alpha moves between its bounds; the girders wrap within their width.
    for (int32_t frame = 0; frame < 1400; ++frame)
        for (tslCBGLayerChara* layer : layers)
            layer->Step();
    EXPECT_GE(layers[0]->GetAlpha(), 40);
    EXPECT_LE(layers[0]->GetAlpha(), 200);
    EXPECT_GT(layers[1]->m_scrollOffset, -640.0f);
    EXPECT_LT(layers[1]->m_scrollOffset, 0.0f);
}

// The hive's drone and the enemy parts (the orb's satellites once it dies) read their files
// without a missing key too.
TEST_F(SampleMaps, DroneAndEnemyPartFilesHoldEveryKey)
{
    StartStage(0);
    core_test::ReportWatch reports;
    auto* drone = new tslCPresetEnemy("enemy10.lua", 300.0f, 200.0f, -1, 1, -2, true);
    auto* part = new tslCEnemyPart(300.0f, 200.0f, 1.0f, -1.0f, 0xFFFF8040u, false, false);
    EXPECT_EQ(reports.count(), 0) << reports.last();
    EXPECT_NE(dynamic_cast<tslCFloatingEnemyMotion2*>(drone->m_motion.get()), nullptr);
    EXPECT_EQ(part->m_params->name(), "enemypart.lua");
    drone->release();
    part->release();
}

// The enemy room's gallery: with the player by x 2700 the map makes its two Karikinos generators
// and its Carry generator from their attributes; their pictures hold the layers they draw.
TEST_F(SampleMaps, EnemyRoomMakesTheKarikinosAndCarryGenerators)
{
    StartStage(2);
    ASSERT_NE(g_stageMap, nullptr);
    ASSERT_NE(g_player, nullptr);
    core_test::ReportWatch reports;
    g_player->m_pos = {2700.0f, 400.0f};
    tslMap_SpawnByCreateRule(g_stageMap, 0);
    std::vector<int32_t> karikinos;
    std::vector<int32_t> carry;
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list) {
            if (auto* k = dynamic_cast<CKarikinosGenerator*>(chara))
                karikinos.push_back(k->m_createFlags);
            else if (auto* c = dynamic_cast<CCarryGenerator*>(chara))
                carry.push_back(c->m_createFlags);
        }
    EXPECT_EQ(karikinos, (std::vector<int32_t>{0x2000, 0x2031}));
    EXPECT_EQ(carry, (std::vector<int32_t>{0x1010}));
    EXPECT_EQ(reports.count(), 0) << reports.last();
    for (int32_t id : {53, 54, 60, 61}) {
        SCOPED_TRACE(id);
        QEdge* edge = tslEdgeRes_Get(id);
        ASSERT_NE(edge, nullptr);
        ASSERT_EQ(edge->m_pages.size(), id < 60 ? 3u : 4u);
        for (QEdgePage* page : edge->m_pages)
            EXPECT_EQ(page->m_layers.size(), id < 60 ? 2u : 4u);
    }
}

// The gallery's Konopi stretch: with the player by x 3300 the map makes a stream of two rows and a
// generator of two waves 90 frames apart, both entering from the view's right once the player
// passes them; the Konopi pictures are four frames 32 pixels square and the swarm's band 256 wide.
TEST_F(SampleMaps, EnemyRoomMakesTheKonopiStreamAndWaves)
{
    StartStage(2);
    ASSERT_NE(g_stageMap, nullptr);
    ASSERT_NE(g_player, nullptr);
    core_test::ReportWatch reports;
    g_player->m_pos = {3300.0f, 400.0f};
    tslMap_SpawnByCreateRule(g_stageMap, 0);
    std::vector<CKonopiWave*> streams;
    std::vector<CKonopiWaveGenerator*> generators;
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list) {
            if (auto* stream = dynamic_cast<CKonopiWave*>(chara))
                streams.push_back(stream);
            else if (auto* generator = dynamic_cast<CKonopiWaveGenerator*>(chara))
                generators.push_back(generator);
        }
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->m_createFlags, 0x1201);
    EXPECT_EQ(streams[0]->m_groups, 2);
    ASSERT_EQ(generators.size(), 1u);
    EXPECT_EQ(generators[0]->m_createFlags, 0x1201);
    EXPECT_EQ(generators[0]->m_waveCount, 2);
    EXPECT_EQ(generators[0]->m_interval, 90);
    EXPECT_EQ(reports.count(), 0) << reports.last();
    for (int32_t id : {62, 63, 64}) {
        SCOPED_TRACE(id);
        QEdge* edge = tslEdgeRes_Get(id);
        ASSERT_NE(edge, nullptr);
        ASSERT_EQ(edge->m_pages.size(), 4u);
        EXPECT_EQ(edge->m_pages[0]->m_width, id == 64 ? 256 : 32);
    }
}

// At the gallery's end Kousei waits as a map character: made only once the player comes near, in
// collision group 0 on draw layer 11, his AI off, talking.
TEST_F(SampleMaps, EnemyRoomEndsWithKouseiAsAMapCharacter)
{
    StartStage(2);
    ASSERT_NE(g_stageMap, nullptr);
    ASSERT_NE(g_player, nullptr);
    core_test::ReportWatch reports;
    auto kouseis = [] {
        std::vector<tslCKousei*> found;
        for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
            for (tslCChara* chara : *list)
                if (auto* kousei = dynamic_cast<tslCKousei*>(chara))
                    found.push_back(kousei);
        return found;
    };
    tslMap_SpawnByCreateRule(g_stageMap, 0);
    EXPECT_TRUE(kouseis().empty());
    g_player->m_pos = {6000.0f, 400.0f};
    tslMap_SpawnByCreateRule(g_stageMap, 0);
    const std::vector<tslCKousei*> found = kouseis();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_collGroup, 0);
    EXPECT_EQ(found[0]->m_drawLayer, 11);
    EXPECT_NE(found[0]->m_flags & tslHumanBoss_AiOff, 0u);
    EXPECT_EQ(found[0]->GetAction(), ACT_TALK);
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

} // namespace
