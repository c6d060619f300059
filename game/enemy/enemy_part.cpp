// The enemy part: a small floating enemy with the parameters of "enemypart.lua", drawn with the
// orbit satellites' animation in its own colour.
#include "game/enemy/enemy_part.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/orbit.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

// Damageable, floating, meets the terrain.
constexpr uint32_t kPartFlags = 0x410010;

} // namespace

tslCEnemyPart::tslCEnemyPart(float a_x, float a_y, float a_vx, float a_vy, uint32_t a_colour, bool a_withEnter,
                             bool a_materialised)
    : m_colour(0),
      m_materialised(a_materialised ? 1 : 0)
{
    m_partParams = tslEnemy_RunScript("enemypart.lua");
    QAni* ani = tslOrbit_AcquireAnimation();
    LoadParams(m_partParams, -1, a_x, a_y, true);
    m_flags |= kPartFlags;
    SetParam(10, 0.0f);
    m_motion = std::make_unique<tslCFloatingEnemyMotion>();
    m_knockback = {a_vx, a_vy};
    if (a_withEnter) {
        // The boxes stay off until the entry ends (the enemy base turns them on then).
        m_enterMotion = std::make_unique<CBossPartEnter>();
        m_attackBoxOn = 0;
        m_damageBoxOn = 0;
        m_ani = QAniPlay::create(ani);
    }
    m_bodyRect = {-16, -16, 16, 16};
    m_damageRect = {-24, -24, 24, 24};
    m_attackRect = {-12, -12, 12, 12};
    m_colour = a_colour;
    if (m_state == TSL_ENEMY_IDLE)
        m_state = TSL_ENEMY_START;
}

tslCEnemyPart::~tslCEnemyPart()
{
    tslOrbit_ReleaseAnimation();
    m_motion.reset();
    qref_release(m_partParams);
}

void tslCEnemyPart::Draw()
{
    g_specular = (m_damageBlink && m_damageBlink->alpha > 0) ? 0xFFFFFFFFu : m_flashColor;
    g_color = m_colour;
    if (!g_world_stack)
        return;
    g_world_stack->push();
    qvideo_translate(static_cast<float>(m_vibrationX), static_cast<float>(m_vibrationY), 0.0f);
    if (m_ani) {
        // A player whose animation failed to load, or whose page is out of range, shows nothing.
        QAni* ani = m_ani->m_ani;
        if (ani && m_ani->m_page >= 0 && m_ani->m_page < ani->page_count())
            if (QAniPage* page = ani->m_pages[static_cast<size_t>(m_ani->m_page)])
                page->draw(ani->m_ox, ani->m_oy, m_facing != 0 && m_facing != ani->m_facing, 0);
    } else {
        tslOrbit_DrawSprite();
    }
    qvideo_pop_world();
}

void tslCEnemyPart::DropItem()
{
    if (!m_materialised) {
        tslCEnemy::DropItem();
        return;
    }
    const int32_t roll = tslStageRand_Int(100);
    if (roll >= 53)
        return;
    tslCGemItem* gem = tslGemItem_Create(m_pos.x, m_pos.y, roll >= 50);
    if (g_charaManager)
        g_charaManager->Add(gem);
    else
        gem->release();
}

void tslCEnemyPart::StepActive()
{
    StepMotionNearPlayer();
}
