// One tick of the attack and contact passes of the stage's world step (both attack passes and
// all seven contact passes) with 400 characters and 200 fast shots spread over the 640 x 480
// view. Prints the tick's time as a share of the 16.7 ms frame; the goal is at most 0.03.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kCharas = 400;
constexpr int kShots = 200;

// Up to two boxes of each kind, kept in the object; the callbacks only count.
class BenchChara : public tslCChara {
public:
    BenchChara(int32_t a_group) { m_collGroup = a_group; }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        if (a_index < 0 || a_index >= count[a_kind & 3])
            return 0;
        if (a_rect)
            *a_rect = boxes[a_kind & 3][a_index];
        return 1;
    }
    void Set(int32_t a_kind, std::initializer_list<QRect> a_boxes)
    {
        count[a_kind] = 0;
        for (const QRect& r : a_boxes)
            boxes[a_kind][count[a_kind]++] = r;
    }
    void OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other) override
    {
        ++records;
    }
    void OnAttackHit(tslHitRecord* a_hit) override
    {
        ++records;
        a_hit->damage = 10;
    }
    bool OnDamaged(tslHitRecord* a_hit) override { return true; }

    QRect boxes[4][2];
    int32_t count[4] = {};
    int32_t records = 0;
};

// Deterministic spread over the view (and a little beyond it).
float spread(int a_i, int a_prime, float a_range)
{
    return static_cast<float>((a_i * a_prime) % 1000) / 1000.0f * a_range;
}

BenchChara* make_chara(int a_i)
{
    // Enemies, the player side, neutral objects, items and event boxes, as on a busy stage.
    static const int32_t kGroups[] = {2, 2, 2, 2, 2, 1, 0, 3, 2, 6};
    const int32_t group = kGroups[a_i % 10];
    auto* c = new BenchChara(group);
    c->m_pos = {spread(a_i, 617, 760.0f) - 60.0f, spread(a_i, 331, 560.0f) - 40.0f};
    c->m_vel = {(a_i % 2) ? 2.0f : -2.0f, 1.0f};
    c->m_facing = (a_i % 3) ? 1 : -1;
    c->m_flags = TSL_CHARA_DAMAGEABLE;
    c->Set(TSL_BOX_BODY, {{-12, -32, 12, 0}});
    if (group != 6)
        c->Set(TSL_BOX_DAMAGE, {{-12, -32, 12, 0}, {-6, -44, 6, -32}});
    if (a_i % 4 == 0)
        c->Set(TSL_BOX_ATTACK, {{0, -24, 28, -8}});
    if (group == 6 || group == 3 || a_i % 7 == 0)
        c->Set(TSL_BOX_SENSOR, {{-40, -60, 40, 10}});
    return c;
}

// Shots of both sides, 24 to 40 units per frame with an 8 x 8 box.
BenchChara* make_shot(int a_i)
{
    auto* c = new BenchChara(a_i % 3 ? 1 : 2);
    c->m_pos = {spread(a_i, 877, 700.0f) - 30.0f, spread(a_i, 229, 520.0f) - 20.0f};
    const float speed = 24.0f + static_cast<float>(a_i % 5) * 4.0f;
    c->m_vel = {(a_i % 2) ? speed : -speed, static_cast<float>(a_i % 7) - 3.0f};
    c->Set(TSL_BOX_ATTACK, {{-4, -4, 4, 4}});
    c->Set(TSL_BOX_BODY, {{-4, -4, 4, 4}});
    return c;
}

void BM_AttackAndContactPasses(benchmark::State& a_state)
{
    TestWorld world;
    std::vector<BenchChara*> all;
    for (int i = 0; i < kCharas; ++i)
        all.push_back(world.Join(make_chara(i)));
    for (int i = 0; i < kShots; ++i)
        all.push_back(world.Join(make_shot(i)));
    static const int32_t kContacts[][2] = {{6, 1}, {6, 2}, {2, 1}, {0, 1}, {1, 2}, {0, 2}, {3, 1}};
    int64_t records = 0;
    for (auto _ : a_state) {
        // Each tick starts with empty hit sets, as after the attackers' updates.
        for (BenchChara* c : all) {
            c->m_hitVictims.clear();
            c->records = 0;
        }
        tslCollision_AttackPass(2, 1);
        tslCollision_AttackPass(1, 2);
        for (const auto& pair : kContacts)
            tslCollision_ContactPass(pair[0], pair[1]);
        records = 0;
        for (BenchChara* c : all)
            records += c->records;
        benchmark::DoNotOptimize(records);
    }
    a_state.counters["records"] = static_cast<double>(records);
}

BENCHMARK(BM_AttackAndContactPasses)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.time("BM_AttackAndContactPasses") / 1e6; // microseconds
    if (seconds > 0.0)
        std::printf("attack and contact passes, %d characters and %d fast shots: %.4f of a 16.7 ms frame "
                    "(goal <= 0.03)\n",
                    kCharas, kShots, seconds / 0.0167);
    benchmark::Shutdown();
    return 0;
}
