// What the tests of the bosses' fight AIs share: a player double as the AIs see it, a watcher the
// test steers, and a fixture with a headless world on a floor at y 400 (the view spans x 0 to 640)
// and a seeded play generator whose next draws a copy can tell.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/core/chara_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace boss_ai_test {

// The player as an AI sees it: at rest with bit 0x100000 in its action, crouching with bit 0x2000,
// its damage box its body.
class PlayerDouble : public TestChara {
public:
    float GetParam(int32_t a_id) override
    {
        if (a_id == 15)
            return (action & 0x100000) ? 1.0f : 0.0f;
        if (a_id == 19)
            return (action & 0x2000) ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        return TestChara::GetBox(a_rect, a_kind == TSL_BOX_DAMAGE ? TSL_BOX_BODY : a_kind, a_index);
    }
};

// Stands for the not-moved watcher: reports what the test says.
class StuckWatcher : public CWatcher {
public:
    void Reset() override {}
    int32_t Update(tslCChara*) override { return m_result; }
};

class BossAITest : public ::testing::Test {
protected:
    // The world, the play generator seeded with a_seed, and the player standing at x a_playerX.
    void SetUpWorld(uint32_t a_seed, float a_playerX)
    {
        Seed(a_seed);
        g_stageRand = &m_rand;
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-1000, 400, 2000, 400}});
        m_player = new PlayerDouble;
        m_player->m_flags = 0;
        m_player->m_collGroup = 1;
        m_world->Join(m_player);
        m_player->m_pos = {a_playerX, 400.0f};
        m_player->action = ACT_STAND;
        g_player = m_player;
    }
    void TearDown() override
    {
        g_player = nullptr;
        m_world.reset();
        g_stageRand = nullptr;
    }

    void Seed(uint32_t a_seed)
    {
        qrand_init(&m_rand, a_seed);
        m_rand.m_draws = 0;
    }
    // What the next draw of a_n will give, after a_skip draws of 100.
    int32_t Peek(int32_t a_n = 100, int a_skip = 0) const
    {
        QRandom copy = m_rand;
        for (int i = 0; i < a_skip; ++i)
            qrand_int(&copy, 100);
        return qrand_int(&copy, a_n);
    }
    // The next draws, of a_ns[0], a_ns[1], ...
    std::vector<int32_t> PeekAll(const std::vector<int32_t>& a_ns) const
    {
        QRandom copy = m_rand;
        std::vector<int32_t> out;
        for (int32_t n : a_ns)
            out.push_back(qrand_int(&copy, n));
        return out;
    }
    int32_t Draws() const { return static_cast<int32_t>(m_rand.m_draws); }
    // The next draws are a_draws, then zeros; the draw counter starts again at 0.
    void Script(const std::vector<boss_draws_test::Draw>& a_draws) { boss_draws_test::ScriptDraws(&m_rand, a_draws); }
    // As Script, each draw made by the largest output that gives its value: a range drawn wider than
    // meant shows here, where the smallest output gives the same value.
    void ScriptTop(const std::vector<boss_draws_test::Draw>& a_draws)
    {
        boss_draws_test::ScriptTopDraws(&m_rand, a_draws);
    }
    // Script or ScriptTop, as a_top says.
    void ScriptAt(const std::vector<boss_draws_test::Draw>& a_draws, bool a_top)
    {
        boss_draws_test::ScriptDrawsAt(&m_rand, a_draws, a_top);
    }
    // The player at x a_x facing a_facing, doing a_action; with no action, a long jump when
    // a_longJump (its air watcher counting 17 frames in the air), else standing.
    void PlacePlayer(float a_x, int32_t a_facing, int32_t a_action, bool a_longJump)
    {
        m_player->m_pos.x = a_x;
        m_player->m_facing = a_facing;
        m_player->action = a_action != 0 ? a_action : a_longJump ? ACT_FRONTJUMP : ACT_STAND;
        auto airborne = std::make_unique<StuckWatcher>();
        airborne->m_result = a_longJump ? 17 : 0;
        m_player->m_watchers[2] = std::move(airborne);
    }
    // Puts a steered watcher in the boss's not-moved slot.
    static StuckWatcher* Watch(tslCChara* a_boss)
    {
        auto watcher = std::make_unique<StuckWatcher>();
        StuckWatcher* stuck = watcher.get();
        a_boss->m_watchers[1] = std::move(watcher);
        return stuck;
    }
    // A player shot, still, at (x, y), flying left at the boss.
    BoxChara* Shot(float a_x, float a_y)
    {
        auto* shot = new BoxChara(1);
        shot->m_type = 3;
        shot->m_pos = {a_x, a_y};
        shot->m_vel = {-4.0f, 0.0f};
        shot->boxes[TSL_BOX_ATTACK] = {{-4, -4, 4, 4}};
        return m_world->Join(shot);
    }

    QRandom m_rand;
    std::unique_ptr<TestWorld> m_world;
    PlayerDouble* m_player = nullptr;
};

} // namespace boss_ai_test
