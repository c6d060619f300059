#include "game/player/barrier.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/edge_res.h"
#include "game/core/rect_query.h"
#include "game/hud/effects_support.h"

namespace {

constexpr int32_t kRingAnim = 5;
constexpr int32_t kEnemyGroup = 2;
constexpr int32_t kFadeInFrames = 30;
constexpr int32_t kFadeOutFrames = 60;
constexpr int32_t kProtectionReach = 100;
constexpr int32_t kRepulsionReach = 120;
constexpr int32_t kRingCycle = 40;
// Characters the protection barrier leaves alone.
constexpr uint32_t kIgnoredByBarrier = 0x8000000;
// Type codes the repulsion barrier acts on.
constexpr int32_t kEnemyShotType = 5;
constexpr int32_t kRepelledType = 32;
constexpr int32_t kRepelledParam = 55;

// The square of half-width a_reach around the owner's point 3 in world coordinates (truncated).
QRect square_around(tslCChara* a_owner, int32_t a_reach)
{
    QVec2 centre{};
    a_owner->GetPoint(&centre, 3, TSL_SPACE_WORLD);
    const int32_t x = tslTrunc(centre.x);
    const int32_t y = tslTrunc(centre.y);
    return {x - a_reach, y - a_reach, x + a_reach, y + a_reach};
}

// Calls a_visit for every character of the enemy side whose attack boxes meet the square, with
// the side's run locked meanwhile.
template <class Visit>
void for_each_enemy_attack_in(const QRect& a_square, Visit a_visit)
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(kEnemyGroup, &count);
    if (!run)
        return;
    tslCChara* found[TSL_RECT_QUERY_MAX];
    const int32_t n = tslCollision_FindAttackBoxesInRect(&a_square, run, count, found);
    for (int32_t i = 0; i < n; ++i)
        a_visit(found[i]);
    list->Unlock();
}

// The picture of the first layer of the animation's first page, null when any part is missing.
QImg* first_picture(QEdge* a_edge)
{
    if (!a_edge || a_edge->m_pages.empty() || !a_edge->m_pages[0] || a_edge->m_pages[0]->m_layers.empty() ||
        !a_edge->m_pages[0]->m_layers[0])
        return nullptr;
    return a_edge->m_pages[0]->m_layers[0]->m_img;
}

// Moves the world to the owner's point 3 in its local form and sets additive blending with no
// additive colour: where both barriers draw.
void begin_at_owner(tslCChara* a_owner)
{
    tslEffect_PushWorld();
    QVec2 at{};
    a_owner->GetPoint(&at, 3, 0);
    qvideo_translate(at.x, at.y, 0.0f);
    tslEffect_SetBlend(3);
    g_specular = 0;
}

int32_t random_between(int32_t a_lo, int32_t a_hi)
{
    return a_lo + qrand_int(&g_qrand, a_hi - a_lo + 1);
}

} // namespace

// ---- protection barrier ----------------------------------------------------------------------

CProtectionBarrier::CProtectionBarrier(bool a_displayOnly)
    : m_displayOnly(a_displayOnly)
{
}

CProtectionBarrier* CProtectionBarrier_Create()
{
    return new CProtectionBarrier(false);
}

CProtectionBarrier* CProtectionBarrier_CreateDisplayOnly()
{
    return new CProtectionBarrier(true);
}

void CProtectionBarrier::Step(tslCChara* a_owner, int32_t a_frames)
{
    m_framesLeft = a_frames;
    switch (m_state) {
    case STATE_START:
        m_fade.start(1.0f, kFadeInFrames);
        m_state = STATE_FADING_IN;
        break;
    case STATE_FADING_IN:
        if (!m_fade.step())
            m_state = STATE_HOLDING;
        break;
    case STATE_HOLDING:
        // Unsigned, so a barrier that does not run out (-1) holds for good.
        if (static_cast<uint32_t>(a_frames) <= static_cast<uint32_t>(kFadeOutFrames))
            m_state = STATE_FADE_OUT;
        break;
    case STATE_FADE_OUT:
        m_fade.start(0.0f, kFadeOutFrames);
        m_state = STATE_FADING_OUT;
        break;
    case STATE_FADING_OUT:
        if (!m_fade.step())
            m_state = STATE_GONE;
        break;
    default:
        break;
    }
    if (!m_displayOnly && m_state != STATE_GONE)
        Strike(a_owner);
}

void CProtectionBarrier::Strike(tslCChara* a_owner)
{
    const QRect square = square_around(a_owner, kProtectionReach);
    for_each_enemy_attack_in(square, [&](tslCChara* a_chara) {
        if (a_chara->m_flags & kIgnoredByBarrier)
            return;
        if (!(a_chara->m_flags & TSL_CHARA_DAMAGEABLE)) {
            // A shot or attack object ends as if it had hit a wall.
            a_chara->OnTerrainCollision(nullptr, 0);
            return;
        }
        tslHitRecord hit{};
        hit.vector = a_owner->m_vel;
        hit.damage = 0;
        hit.attributes = 1;
        hit.attacker = a_owner;
        hit.attackerBox = square;
        hit.attackerBoxValue = -1;
        QVec2 mine{};
        QVec2 theirs{};
        a_owner->GetPoint(&mine, 0, TSL_SPACE_WORLD);
        a_chara->GetPoint(&theirs, 0, TSL_SPACE_WORLD);
        hit.hitPoint = {(mine.x + theirs.x) * 0.5f, (mine.y + theirs.y) * 0.5f};
        QRect box{};
        if (a_chara->GetBox(&box, TSL_BOX_DAMAGE, 0))
            a_chara->OnDamaged(&hit);
    });
}

void CProtectionBarrier::Draw(tslCChara* a_owner)
{
    begin_at_owner(a_owner);
    QImg* ring = first_picture(tslEdgeRes_Get(kRingAnim));
    const int32_t f = m_framesLeft;
    int32_t jitter = 0;
    float wobble = 0.0f;
    bool hidden = false;
    if (f >= 0) {
        jitter = qmath_map_range_i(f, 0, 300, 8, 0);
        wobble = qmath_map_range_f(static_cast<float>(f), 0.0f, 300.0f, 0.08f, 0.0f) + (1.0f - m_fade.m_current);
        // Flickers more and more as the power-up runs out.
        const int32_t flicker = qmath_map_range_i(f, 0, 300, 40, 0);
        hidden = flicker > 0 && qrand_int(&g_qrand, 100) < flicker;
    }
    if (!hidden) {
        const uint32_t tint = m_displayOnly ? 0xFFFFFFu : 0x0000FFu;
        for (int32_t pass = 0; pass < 2; ++pass) {
            const auto alpha =
                static_cast<uint32_t>(tslTrunc(static_cast<float>(80 + qrand_int(&g_qrand, 176)) * m_fade.m_current));
            g_color = (alpha << 24) | tint;
            tslEffect_PushWorld();
            const int32_t rx = random_between(-jitter, jitter);
            const int32_t ry = random_between(-jitter, jitter);
            qvideo_translate(static_cast<float>(rx), static_cast<float>(ry), 0.0f);
            const float scale = 1.0f + qrand_range_f(-wobble, wobble);
            qvideo_scale(scale, scale, 0.0f);
            if (ring)
                ring->draw(0, 0);
            tslEffect_PopWorld();
        }
    }
    tslEffect_PopWorld();
}

// ---- repulsion barrier -----------------------------------------------------------------------

CRepulsionBarrier::CRepulsionBarrier()
    : m_ring(tslEdgeRes_Get(kRingAnim))
{
    if (m_ring)
        m_ring->addref();
}

CRepulsionBarrier::~CRepulsionBarrier()
{
    qref_release(m_ring);
}

CRepulsionBarrier* CRepulsionBarrier_Create()
{
    return new CRepulsionBarrier;
}

void CRepulsionBarrier::Enable()
{
    m_enabled = true;
}

void CRepulsionBarrier::Disable()
{
    m_enabled = false;
}

void CRepulsionBarrier::Step(tslCChara* a_owner, int32_t)
{
    ++m_counter;
    if (!m_enabled)
        return;
    // Each ring restarts at 0.6 once a cycle, ring B half a cycle after ring A, and closes in on
    // 1.0 in between.
    m_ringA = m_counter % kRingCycle == 0 ? 0.6f : m_ringA + (1.0f - m_ringA) * 0.1f;
    m_ringB = m_counter % kRingCycle == kRingCycle / 2 ? 0.6f : m_ringB + (1.0f - m_ringB) * 0.1f;

    const QRect square = square_around(a_owner, kRepulsionReach);
    const float cx = static_cast<float>((square.left + square.right) / 2);
    const float cy = static_cast<float>((square.top + square.bottom) / 2);
    for_each_enemy_attack_in(square, [&](tslCChara* a_chara) {
        if (a_chara->m_type == kRepelledType) {
            a_chara->SetParam(kRepelledParam, 1.0f);
            return;
        }
        if (a_chara->m_type != kEnemyShotType)
            return;
        QVec2 at{};
        a_chara->GetPoint(&at, 0, TSL_SPACE_WORLD);
        const float dx = at.x - cx;
        const float dy = at.y - cy;
        // A shot right at the centre has no direction to be pushed in and keeps its velocity.
        const float d2 = std::max(dx * dx + dy * dy, 1.0f);
        const float s = 6.0f + 4.0f * tslRand_Float();
        const QVec2 vel{a_chara->m_vel.x + s * dx / d2, a_chara->m_vel.y + s * dy / d2};
        if (std::sqrt(vel.x * vel.x + vel.y * vel.y) >= 0.1f)
            a_chara->m_vel = vel;
    });
}

void CRepulsionBarrier::Draw(tslCChara* a_owner)
{
    if (!m_enabled)
        return;
    begin_at_owner(a_owner);
    QImg* ring = first_picture(m_ring);
    for (const float scale : {m_ringA, m_ringB}) {
        const int32_t alpha = tslTrunc(qmath_map_range_f(scale, 0.6f, 1.0f, 255.0f, 0.0f));
        tslEffect_SetWhite(alpha);
        tslEffect_PushWorld();
        qvideo_scale(scale, scale, 0.0f);
        if (ring)
            ring->draw(0, 0);
        tslEffect_PopWorld();
    }
    tslEffect_PopWorld();
}
