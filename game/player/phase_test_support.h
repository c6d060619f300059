// Doubles for the companions' action phases: a character that records the actions and facings
// the phases give it (with settable parameters and boxes, and an EndAction that ends any action
// into ACT_STAND), and a headless stage with a view at (0, 0)-(640, 480), optional terrain
// lines, a seeded play generator and a standing player.
#pragma once

#include <map>
#include <vector>

#include "game/core/chara_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/rie_npc_com.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace phase_test {

class Actor : public BoxChara {
public:
    explicit Actor(int32_t a_group = 1)
        : BoxChara(a_group)
    {
    }
    void SetAction(int32_t a_action) override
    {
        action = a_action;
        actions.push_back(a_action);
    }
    int32_t GetAction() override { return action; }
    void SetDirection(int32_t a_dir) override
    {
        tslCChara::SetDirection(a_dir);
        directions.push_back(a_dir);
    }
    // Like a player: nothing to end while standing; any other action ends at once.
    bool EndAction() override
    {
        if (action == ACT_STAND)
            return false;
        action = ACT_STAND;
        return true;
    }
    float GetParam(int32_t a_id) override
    {
        const auto it = params.find(a_id);
        return it == params.end() ? 0.0f : it->second;
    }
    // The last action started, or 0.
    int32_t LastAction() const { return actions.empty() ? 0 : actions.back(); }

    int32_t action = ACT_STAND;
    std::vector<int32_t> actions;
    std::vector<int32_t> directions;
    std::map<int32_t, float> params;
};

class PhaseWorld {
public:
    explicit PhaseWorld(const std::vector<QMapLine>& a_lines = {}, uint32_t a_seed = 7)
        : m_world(a_lines)
    {
        qrand_init(&m_rand, a_seed);
        g_stageRand = &m_rand;
        m_player->action = ACT_STAND;
        m_player->m_pos = {320.0f, 400.0f};
        g_player = m_player.p;
        tslStellarClocksRef = 0;
        g_stageBossId = 0;
    }
    ~PhaseWorld()
    {
        g_stageRand = nullptr;
        tslStellarClocksRef = 0;
        g_stageBossId = 0;
    }
    PhaseWorld(const PhaseWorld&) = delete;
    PhaseWorld& operator=(const PhaseWorld&) = delete;

    // A character of the group at (x, y) joined to the manager (which owns it).
    Actor* Add(float a_x, float a_y, int32_t a_group = 1)
    {
        Actor* actor = m_world.Join(new Actor(a_group));
        actor->m_pos = {a_x, a_y};
        return actor;
    }
    // An opponent of the partner (group 2) with a damage box around its feet.
    Actor* AddEnemy(float a_x, float a_y, QRect a_box = {-16, -64, 16, 0}, int32_t a_type = 10)
    {
        Actor* enemy = Add(a_x, a_y, 2);
        enemy->m_type = a_type;
        enemy->boxes[TSL_BOX_DAMAGE].push_back(a_box);
        return enemy;
    }
    // The next value random(n) will give, without drawing it.
    int32_t Peek(int32_t a_n, int32_t a_skip = 0) const
    {
        QRandom copy = m_rand;
        for (int32_t i = 0; i < a_skip; ++i)
            qrand_int(&copy, 1);
        return qrand_int(&copy, a_n);
    }

    TestWorld m_world;
    QRandom m_rand;
    Held<TestChara> m_player;
};

} // namespace phase_test
