// The stage scene's construction, its start on the loading worker and its end, on the sample data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/gfx/shadow.h"
#include "game/core/loading.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/player/formatter_cutin.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/demo.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

using stage_test::StageFixture;

class StageScene : public StageFixture {};

TEST_F(StageScene, TheConstructorPicksTheSceneItPlays)
{
    struct Case {
        int32_t id;
        int32_t flags;
        int32_t played;
        bool demo;
    };
    // The demo plays the scene its settings name (the sample's demo script names scene 0, ending
    // at 12 seconds), whatever it was given.
    const Case cases[] = {{-1, 0, 0, false}, {-7, 0, 0, false}, {3, 0, 3, false}, {5, 1, 0, true}};
    g_demoCounter = 0; // the first demo's turn, whatever demos earlier tests played
    for (const Case& c : cases) {
        tslCStage stage(c.id, c.flags);
        EXPECT_EQ(stage.m_sceneId, c.played) << c.id;
        EXPECT_TRUE(stage.m_wantsloading);
        EXPECT_EQ(g_demo != nullptr, c.demo) << c.id;
        if (g_demo) {
            EXPECT_EQ(g_demo->replayName, "demo_1.rep");
            EXPECT_EQ(g_demo->endFrame, 720);
            EXPECT_EQ(g_demo->fastForward, 0);
        }
        delete g_demo;
        g_demo = nullptr;
    }
}

TEST_F(StageScene, StartsOnTheLoadingWorkerWithRisingProgress)
{
    m_stage = std::make_unique<tslCStage>(0, 0);
    tslCStage* stage = m_stage.get();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tslLoadIdle = 0;
        stage->Start();
        tslLoadIdle = 1;
        done = true;
    });
    std::vector<int32_t> seen;
    while (!done) {
        const int32_t progress = stage->GetProgress();
        if (seen.empty() || seen.back() != progress)
            seen.push_back(progress);
    }
    worker.join();
    seen.push_back(stage->GetProgress());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_EQ(seen.back(), 100);

    // What the start made: the player queued, the map of scene 0, the HUD, the cameras.
    ASSERT_NE(g_player, nullptr);
    EXPECT_EQ(g_player->m_type, 1);
    EXPECT_EQ(g_player->m_collGroup, 1);
    ASSERT_NE(g_stageMap, nullptr);
    EXPECT_EQ(g_stageMap->mapName, "field_a");
    EXPECT_NE(g_gauge, nullptr);
    EXPECT_NE(g_cameraHolder, nullptr);
    EXPECT_NE(g_stageMaskTex, nullptr);
    EXPECT_TRUE(stage->m_opened);
    EXPECT_EQ(stage->m_state, 0);
    EXPECT_EQ(stage->m_frameCount, -1);
    EXPECT_EQ(stage->m_tickCount, -1);
    EXPECT_EQ(stage->m_worldTick, -1);
    EXPECT_EQ(tslGameFlags[29], 1);
    EXPECT_EQ(g_playerAreaMode, 3);
    EXPECT_EQ(g_stageRand->m_draws, 0);
}

TEST_F(StageScene, TheGeneratorIsSeededFromZeroInPlay)
{
    StartStage(0);
    QRandom expected;
    qrand_init(&expected, 5489);
    qrand_init(&expected, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qrand_next(g_stageRand), qrand_next(&expected));
}

TEST_F(StageScene, ASecondStartLoadsNothing)
{
    tslCStage* stage = StartStage(0);
    tslCPlayer* player = g_player;
    QRandom* rand = g_stageRand;
    const size_t pending = g_charaManager->m_pending.size();
    stage->SetProgress(55);
    stage->Start();
    EXPECT_EQ(g_player, player);
    EXPECT_EQ(g_stageRand, rand);
    EXPECT_EQ(g_charaManager->m_pending.size(), pending);
    EXPECT_EQ(stage->GetProgress(), 55);
}

// An unknown one is reported, once in a run of the program (no other test starts a stage with
// one): the second start with it reports no more than a start with Nao.
TEST_F(StageScene, AnUnknownPlayableCharacterMakesNao)
{
    struct Case {
        int32_t flag;
        int32_t type;
    };
    std::vector<int32_t> reports;
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{7, 1}, Case{7, 1}, Case{0, 1}}) {
        tslGameFlags[0] = c.flag;
        core_test::ReportWatch watch;
        StartStage(0);
        reports.push_back(watch.count());
        ASSERT_NE(g_player, nullptr) << c.flag;
        EXPECT_EQ(g_player->m_type, c.type) << c.flag;
        EndStage();
    }
    EXPECT_EQ(reports[2], reports[4] + 1);
    EXPECT_EQ(reports[3], reports[4]);
}

TEST_F(StageScene, TheScriptsAnswerChoosesTheAnimationSets)
{
    StartStage(0);
    // Without a host that runs it, "getstat" answers 2; the sample's script answers 1.
    const bool first = tslGameFlags[15] == 1;
    EXPECT_EQ(tslMotionAni_Nao.m_prefix, first ? "nao_s" : "nao_b");
    EXPECT_EQ(tslMotionAni_Rie.m_prefix, first ? "rie_s" : "rie_b");
}

// A stage can end during a formatter cut-in or its clear screen (a demo whose record runs out, a
// quit), with a map change asked for, keys held, its mana density moved and its map's ambient
// sounds switched off by its script. The next stage's start deletes the cut-in and the clear
// screen before anything of its own is made, and starts with none of the rest.
TEST_F(StageScene, TheNextStartClearsWhatTheLastStageLeft)
{
    StartStage(0);
    const float density = g_manaDensity;
    const float increment = g_manaDensityInc;
    const float read = tslManaDensity_Get();
    const QTweenF effect = g_manaDensityEffect;
    tslFormatterCutin_Start();
    ASSERT_TRUE(tslFormatterCutin_IsRunning());
    tslMap_SetAmbientSoundsOn(false);
    tslStageClear_Create(100, 1.0f, 0, 0, false);
    ASSERT_NE(g_stageClear, nullptr);
    tslManaDensity_SetLevel(0.25f);
    g_manaDensityInc = 0.01f;
    tslManaDensity_StartEffect(0.5f, 0.0f, 30);
    tslStage_RequestMapChange("works_a", "", false, false);
    for (tslInputRecord& record : g_inputRecords)
        record.key.counter[0] = 7;
    EndStage();
    StartStage(0);
    EXPECT_FALSE(tslFormatterCutin_IsRunning());
    EXPECT_TRUE(tslMap_AmbientSoundsOn());
    EXPECT_EQ(g_stageClear, nullptr);
    // The mana density is the map's, as at the first start.
    EXPECT_EQ(g_manaDensity, density);
    EXPECT_EQ(g_manaDensityInc, increment);
    EXPECT_EQ(tslManaDensity_Get(), read);
    EXPECT_EQ(g_manaDensityEffect.m_current, effect.m_current);
    EXPECT_EQ(g_manaDensityEffect.m_frames_left, effect.m_frames_left);
    EXPECT_FALSE(g_mapChange.pending) << "the last stage's map change is not made in this one";
    for (const tslInputRecord& record : g_inputRecords)
        EXPECT_EQ(record.key.counter[0], 0) << "no key is held over";
}

TEST_F(StageScene, AfterTheEndNothingOfTheStageIsLeft)
{
    tslCStage* stage = StartStage(0);
    g_partner = g_player;
    g_stageBossId = 12;
    stage->m_gameover = new tslCGameover(0);
    tslMessage_OpenFile("manaover.txt", tslMessage_StageHost(), 3);
    ASSERT_NE(tslMessage_StageHost()->window, nullptr);
    // An enemy animation the stage's cache shares: the cache lets go of it at the end.
    QAni* shared = tslEdgeCache_Get("enemy01.edg");
    ASSERT_NE(shared, nullptr);
    const int32_t users = shared->refcount();
    EndStage();
    EXPECT_EQ(shared->refcount(), users - 1);
    shared->release();

    EXPECT_EQ(g_player, nullptr);
    EXPECT_EQ(g_partner, nullptr);
    EXPECT_EQ(g_stageRand, nullptr);
    EXPECT_EQ(g_demo, nullptr);
    EXPECT_EQ(g_stageBossId, 0);
    EXPECT_EQ(g_gauge, nullptr);
    EXPECT_EQ(g_stageMap, nullptr);
    EXPECT_EQ(g_cameraHolder, nullptr);
    EXPECT_EQ(g_stageScript, nullptr);
    EXPECT_EQ(g_goSign, nullptr);
    EXPECT_EQ(g_jumpSign, nullptr);
    EXPECT_EQ(g_shadow_drawer, nullptr);
    EXPECT_EQ(tslNoise_Texture, nullptr);
    EXPECT_EQ(g_stageMaskTex, nullptr);
    EXPECT_EQ(tslMessage_StageHost(), nullptr);
    EXPECT_FALSE(g_holds.messageOpen);
    EXPECT_TRUE(g_charaManager->m_active.empty());
    EXPECT_TRUE(g_charaManager->m_pending.empty());

    // The next stage starts from nothing.
    tslCStage* next = StartStage(0);
    EXPECT_EQ(g_partner, nullptr);
    EXPECT_EQ(g_stageBossId, 0);
    EXPECT_EQ(next->m_gameover, nullptr);
    EXPECT_EQ(tslMessage_StageHost()->window, nullptr);
    EXPECT_EQ(g_mapChange.pending, false);
}

TEST_F(StageScene, AMapTakesItsNamesAndSetsTheManaDensity)
{
    StartStage(0);
    g_manaDensity = 0.25f;
    tslStage_CreateMap("works_a", "goal", 0);
    ASSERT_NE(g_stageMap, nullptr);
    EXPECT_EQ(g_stageMap->mapName, "works_a");
    EXPECT_EQ(g_stageMap->anchorName, "goal");
    EXPECT_FLOAT_EQ(g_manaDensity, std::max(g_stageMap->attributes.manaLevel, 0.0f));
    EXPECT_FLOAT_EQ(g_manaDensityInc, g_stageMap->attributes.manaIncrement);
}

// Leaving a file out of the data: the start names it and ends the program with the missing-file
// code (not 0).
class StageMissingFile : public StageFixture {
protected:
    // The sample's loose files except one, and its archive.
    void MountWithout(const char* a_name)
    {
        m_dir = std::filesystem::temp_directory_path() / ("tsl_stage_missing_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        for (const auto& entry : std::filesystem::directory_iterator(TSL_SAMPLE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name != a_name && name != "data_t.dat")
                std::filesystem::create_symlink(entry.path(), m_dir / name);
        }
        qfs_clear_paths();
        qfs_add_path(m_dir.string().c_str());
        qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
    }
    void TearDown() override
    {
        StageFixture::TearDown();
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

TEST_F(StageMissingFile, TheMaskTextureOrTheReplayEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* leftOut;
        int32_t flags;
        const char* named;
    };
    for (const Case c : {Case{"test_mask.tex", 0, "test_mask.tex"}, Case{"demo_1.rep", 1, "demo_1.rep"}}) {
        MountWithout(c.leftOut);
        EXPECT_EXIT(
            {
                // The missing file's exit code itself, without the leak report of a normal exit.
                tslData_SetExitHandler([](int32_t a_code) { std::_Exit(a_code); });
                StartStage(0, c.flags);
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode),
            std::string("DATA FILE NOT FOUND.*") + c.named);
    }
}

} // namespace
