// What the enemy benchmarks stand on: the sample data set and the software device, the settings
// and the enemy parameters, both generators seeded alike in every run, and a headless world over
// the given lines with a test player of collision group 1 standing at (320, 400). On the way out
// the player pointer is cleared before the world goes, then the stage generator, the effect
// resources (loaded when asked for) and the enemy caches, so that a sanitizer build reports no
// leak.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_sample_video.h"

class BenchEnemyWorld {
public:
    enum Effects { NoEffectResources, EffectResources };

    explicit BenchEnemyWorld(const std::vector<QMapLine>& a_lines = {{-1000, 400, 1640, 400}},
                             Effects a_effects = NoEffectResources)
        : m_effects(a_effects == EffectResources)
    {
        tslSettings_Load();
        tslParams_LoadEnemy();
        if (m_effects)
            tslEffect_LoadResources();
        qrand_init(&m_stageRand, 51);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &m_stageRand;
        m_world = std::make_unique<TestWorld>(a_lines);
        player = m_world->Join(new TestChara);
        player->m_flags = 0;
        player->m_collGroup = 1;
        player->m_pos = {320.0f, 400.0f};
        g_player = player;
    }
    ~BenchEnemyWorld()
    {
        g_player = nullptr;
        m_world.reset();
        g_stageRand = nullptr;
        if (m_effects)
            tslEffect_ReleaseResources();
        tslEdgeCache_Clear();
    }
    BenchEnemyWorld(const BenchEnemyWorld&) = delete;
    BenchEnemyWorld& operator=(const BenchEnemyWorld&) = delete;

    TestWorld& world() { return *m_world; }

    // Keeps a held character in the world: one that has left it (or none yet) is released and
    // a new one made by a_make is joined, with a reference kept in a_slot. Null from a_make
    // leaves the slot empty.
    template <typename Make>
    void Keep(tslCChara*& a_slot, Make&& a_make)
    {
        if (a_slot && m_world->IsActive(a_slot))
            return;
        qref_release(a_slot);
        a_slot = std::forward<Make>(a_make)();
        if (!a_slot)
            return;
        a_slot->addref();
        m_world->Join(a_slot);
    }

    // Draws every layer of the stage into one scene, as a stage frame does.
    static void Draw()
    {
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        qvideo_close_scene(g_qvideo);
    }

    TestChara* player = nullptr;

private:
    BenchSampleVideo m_sample;
    bool m_effects;
    QRandom m_stageRand{};
    std::unique_ptr<TestWorld> m_world;
};
