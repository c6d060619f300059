// The Trooper generator: waits for its trigger, then releases its Troopers one by one.
#include "game/core/chara_manager.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/enemy/types/generator.h"
#include "game/enemy/types/trooper.h"

CTrooperGenerator::CTrooperGenerator(int32_t a_actionType, float a_x, float a_y, int32_t a_flags, int32_t a_count,
                                     int32_t a_interval)
    : m_actionType(a_actionType),
      m_creationFlags(a_flags),
      m_count(a_count),
      m_interval(a_interval)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 26;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    // Zero life means no override: Step() hands on life and maximum life only when they were set
    // above zero.
    m_life = 0;
    m_maxLife = 0;
    m_shadow = 0;
}

void CTrooperGenerator::Step()
{
    switch (m_state) {
    case 0:
        // The trigger sits one nibble higher than in the other generators' flags.
        if (tslGenerator_IsTriggered(this, (m_creationFlags & TSL_TROOPER_TRIGGER) >> 4))
            m_state = 1;
        break;
    case 1: {
        // The trigger bits concern only the generator, so they are removed from the flags the
        // Trooper keeps.
        tslCChara* trooper = CTrooper_Create(m_actionType, m_pos.x, m_pos.y, m_creationFlags & ~TSL_TROOPER_TRIGGER);
        if (trooper) {
            // Settings given to the generator pass to each Trooper before it is queued.
            trooper->m_kind = m_kind;
            trooper->m_collGroup = m_collGroup;
            trooper->m_drawLayer = m_drawLayer;
            if (m_life > 0)
                trooper->SetParam(4, static_cast<float>(m_life));
            if (m_maxLife > 0)
                trooper->SetParam(3, static_cast<float>(m_maxLife));
            tslChara_Queue(trooper);
        }
        // Counts even when creation failed, and a count of zero or less still gives one attempt.
        --m_count;
        if (m_count <= 0) {
            m_state = 3;
        } else {
            m_countdown = m_interval;
            m_state = 2;
        }
        break;
    }
    case 2:
        // With an interval of 3, three frames count down, a fourth returns to state 1 and the
        // fifth releases.
        if (m_countdown > 0)
            --m_countdown;
        else
            m_state = 1;
        break;
    // Reached one step after the last release.
    case 3: Kill(); break;
    default: break;
    }
}

// The caller must put the generator into the world before it can step.
tslCChara* CTrooperGenerator_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_flags, int32_t a_count,
                                    int32_t a_interval)
{
    return new CTrooperGenerator(a_actionType, a_x, a_y, a_flags, a_count, a_interval);
}
