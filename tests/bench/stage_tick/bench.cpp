// One stage tick in play (state 24) on the sample map "field_a", read through the data layer
// from the sample data folder, with 300 characters: enemies walking and falling on the map's
// ground, shots, items, event boxes, neutral objects and effects, some kept in the map's bounds.
// The tick runs the whole frame step: the update groups, the attack and contact passes, the
// clamps, the go sign and the cameras. Prints the tick's time as a share of the 16.7 ms frame;
// the goal is at most 0.05.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kCharas = 300;
constexpr uint32_t kKeepInMap = 0x800000;

// Up to two boxes of each kind; its reactions only count.
class BenchChara : public tslCChara {
public:
    BenchChara(int32_t a_coll_group, int32_t a_update_group)
    {
        m_collGroup = a_coll_group;
        m_updateGroup = a_update_group;
        m_flags = TSL_CHARA_DAMAGEABLE | kKeepInMap;
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        if (a_index < 0 || a_index >= count[a_kind & 3])
            return 0;
        if (a_rect)
            *a_rect = boxes[a_kind & 3][a_index];
        return 1;
    }
    void Set(int32_t a_kind, QRect a_box) { boxes[a_kind][count[a_kind]++] = a_box; }
    void OnContact(tslCChara*, tslContactRecord*, bool*, bool*) override { ++records; }
    void OnAttackHit(tslHitRecord* a_hit) override
    {
        ++records;
        a_hit->damage = 1;
    }
    bool OnDamaged(tslHitRecord*) override { return true; }
    void OnLanding() override { m_vel.y = 0.0f; }
    void OnTerrainCollision(const QMapLine*, int32_t) override { ResolveTerrainCollision(-4.0f); }

    QRect boxes[4][2];
    int32_t count[4] = {};
    int32_t records = 0;
};

// The player: a bare player character standing on the map.
class BenchPlayer : public tslCStillPlayer {
public:
    BenchPlayer()
    {
        m_collGroup = 1;
        m_updateGroup = 1;
        m_flags = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        if (a_index != 0 || (a_kind != TSL_BOX_BODY && a_kind != TSL_BOX_DAMAGE))
            return 0;
        if (a_rect)
            *a_rect = {-12, -48, 12, 0};
        return 1;
    }
    void OnLanding() override { m_vel.y = 0.0f; }
    void OnTerrainCollision(const QMapLine*, int32_t) override { ResolveTerrainCollision(-4.0f); }
};

// Enemies, shots, items, event boxes, neutral objects and effects, as on a busy screen.
BenchChara* make_chara(int a_i, const QRectF& a_bounds, float a_view_x)
{
    const float x = a_view_x - 400.0f + static_cast<float>((a_i * 617) % 800);
    const float y = a_bounds.bottom - 300.0f + static_cast<float>((a_i * 331) % 200);
    BenchChara* c = nullptr;
    switch (a_i % 10) {
    case 0:
    case 1:
    case 2:
    case 3: // enemies walking on the ground
        c = new BenchChara(2, 1);
        c->m_flags |= TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
        c->m_vel = {(a_i % 2) ? 1.5f : -1.5f, 0.0f};
        c->m_acc = {0.0f, 0.5f};
        c->Set(TSL_BOX_BODY, {-12, -32, 12, 0});
        c->Set(TSL_BOX_DAMAGE, {-12, -32, 12, 0});
        if (a_i % 4 == 0)
            c->Set(TSL_BOX_ATTACK, {0, -24, 28, -8});
        break;
    case 4:
    case 5: // shots of both sides
        c = new BenchChara(a_i % 4 == 0 ? 1 : 2, 0);
        c->m_flags |= 0x4000;
        c->m_vel = {(a_i % 3) ? 12.0f : -12.0f, 0.0f};
        c->Set(TSL_BOX_ATTACK, {-4, -4, 4, 4});
        c->Set(TSL_BOX_BODY, {-4, -4, 4, 4});
        break;
    case 6: // neutral map objects
        c = new BenchChara(0, 2);
        c->Set(TSL_BOX_BODY, {-16, -16, 16, 16});
        c->Set(TSL_BOX_DAMAGE, {-16, -16, 16, 16});
        break;
    case 7: // items
        c = new BenchChara(3, 2);
        c->Set(TSL_BOX_SENSOR, {-20, -20, 20, 20});
        break;
    case 8: // event boxes
        c = new BenchChara(6, 2);
        c->Set(TSL_BOX_SENSOR, {-60, -200, 60, 0});
        break;
    default: // effects
        c = new BenchChara(0, 4);
        c->m_vel = {0.5f, -0.5f};
        break;
    }
    c->m_pos = {x, y};
    return c;
}

void BM_StageTick(benchmark::State& a_state)
{
    tslCharaManager manager;
    g_charaManager = &manager;
    tslGameFlags_Reset();
    qrand_init(&g_qrand, 1);
    QRandom stage_rand;
    qrand_init(&stage_rand, 5489);
    g_stageRand = &stage_rand;
    // No HUD here: its countdown would end play at once.
    tslStage_StartGameOverHook = [](tslCStage*, int32_t) {};

    g_stageMap = new tslStageMap("field_a");
    const QRectF bounds = tslStageMap_World()->bounds();
    auto* player = new BenchPlayer;
    player->m_pos = {bounds.left + 600.0f, bounds.bottom - 200.0f};
    manager.Add(player);
    manager.FlushPending();
    g_player = player;
    g_cameraHolder = new tslCameraHolder;
    tslCamera_Create(g_cameraHolder);
    for (int i = 0; i < kCharas; ++i)
        manager.Add(make_chara(i, bounds, player->m_pos.x));
    manager.FlushPending();

    tslCStage stage(0, 0);
    stage.m_state = 24;
    stage.m_frameCount = stage.m_tickCount = stage.m_worldTick = -1;
    stage.m_furthestX = player->m_pos.x;
    for (auto _ : a_state) {
        tslStage_Tick(&stage);
        benchmark::DoNotOptimize(stage.m_worldTick);
    }
    a_state.counters["state"] = stage.m_state;
    a_state.counters["charas"] = static_cast<double>(manager.m_active.size());

    tslCamera_Destroy(g_cameraHolder);
    g_cameraHolder = nullptr;
    g_player = nullptr;
    manager.Clear();
    tslStageMap_Release(g_stageMap);
    delete g_stageMap;
    g_stageMap = nullptr;
    g_stageRand = nullptr;
    tslStage_StartGameOverHook = nullptr;
    g_charaManager = nullptr;
}

BENCHMARK(BM_StageTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The map's background layers become textures.
    BenchSampleVideo video;
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_StageTick", "one stage tick in play, " + std::to_string(kCharas) + " characters on field_a",
          " (goal <= 0.05)"}});
}
