/*
 * Runs a ground enemy as a small state machine, together with a hidden spawner that feeds more of
 * them into the stage. Each Step advances the animation, lets the current state set facing, speed
 * and timer, and then applies gravity unless the walker is still coming in from the background.
 * The state also gates the boxes, so a walker can hurt or be hurt only once it walks. Hits and
 * contact are passed to shared enemy body helpers. The spawner builds its walkers through the same
 * helper as the public z-move factory and stamps them with its own kind id, which is how its group
 * limit sees them.
 */
#include "game/enemy/types/walker.h"

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/chara_manager.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/edge_anim.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects_dust.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

constexpr uint32_t kHeldInMap = 0x800000;
constexpr uint32_t kHeldInCamera = 0x2000000;
constexpr float kGravity = 0.2f;
constexpr float kBounceSpeed = 2.0f;
constexpr int32_t kGroupCap = 12;
constexpr int32_t kSpawnPeriod = 240;

void set_draw_layer(tslCChara* a_chara, int32_t a_layer)
{
    if (g_charaManager)
        g_charaManager->SetDrawLayer(a_chara, a_layer);
    else
        a_chara->m_drawLayer = a_layer;
}

// A walker coming in from the background: z-entry, facing left, drifting right.
tslCChara* z_walker(float a_x, float a_y)
{
    // Colour 1 gives the second sheet and a score of 50. The rightward drift lasts until landing,
    // when the run action replaces it with the facing's speed, -1.
    tslCChara* walker = CWalker_Create(a_x, a_y, 0, 1);
    walker->SetParam(CWalker::kParamZEntry, 1.0f);
    walker->SetDirection(-1);
    walker->m_vel.x = 0.8f;
    return walker;
}

// Writes the box when asked for it; 1, the box exists.
int32_t put_box(QRect* a_out, const QRect& a_box)
{
    if (a_out)
        *a_out = a_box;
    return 1;
}

} // namespace

CWalker::CWalker(int32_t, int32_t a_color)
{
    // Only the low nibble counts, so 0x10 is colour 0 as well.
    const bool colour0 = (a_color & 0xF) == 0;
    m_ani = tslEnemyAnim_CreatePages(colour0 ? 69 : 70);
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN | TSL_CHARA_RADAR_DOT
               | TSL_CHARA_DAMAGEABLE | kHeldInMap | kHeldInCamera;
    m_type = 43;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 1;
    m_score = colour0 ? 100 : 50;
    // Walking polls this watcher under the same key, 1, to learn that it is blocked; one already
    // registered there is kept.
    if (!m_watchers.count(1))
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(0);
}

CWalker::~CWalker()
{
    qref_release(m_ani);
}

void CWalker::SetParam(int32_t a_id, float a_value)
{
    if (a_id != kParamZEntry) {
        tslCChara::SetParam(a_id, a_value);
        return;
    }
    // The value is truncated first, so 0.9 does nothing while -2.0 starts the entry.
    if (tslTrunc(a_value) != 0)
        m_state = ZEntry;
}

void CWalker::Step()
{
    if (m_life <= 0)
        return;
    m_ani->step();
    switch (m_state) {
    case Wait:
        // Sleeps until within 40 pixels of the view, then heads towards the player, or right when
        // there is none.
        if (tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 40.0f, 40.0f)) {
            SetDirection(!g_player || m_pos.x <= g_player->m_pos.x ? 1 : -1);
            m_state = WalkStart;
        }
        break;
    case ZEntry:
        set_draw_layer(this, 13);
        SetAction(kActZEntry);
        // Gravity is skipped during the entry, so this stays a steady descent of 1 pixel a frame.
        m_vel.y = 1.0f;
        m_shadow = 2;
        m_state = ZLanding;
        break;
    case ZLanding:
        if (CheckGround()) {
            m_vel.y = 0.0f;
            m_shadow = 1;
            set_draw_layer(this, 14);
            m_state = WalkStart;
        }
        break;
    case WalkStart:
        SetAction(kActRun);
        // Gives 60 to 120. The frame that finds the timer at 0 also counts, so a draw of 0 walks
        // for 61 frames before the run animation restarts.
        m_timer = 60 + tslStageRand_Int(61);
        m_state = Walking;
        break;
    case Walking:
        if (GetWatcherResult(1) == 1) {
            // Facing and speed flip together because the next WalkStart derives the speed from the
            // facing.
            SetDirection(-m_facing);
            m_vel.x = -m_vel.x;
        }
        if (m_timer > 0)
            --m_timer;
        else
            m_state = WalkStart;
        break;
    default: break;
    }
    if (m_state != ZEntry && m_state != ZLanding && (m_flags & TSL_CHARA_TERRAIN))
        Fall();
}

// An impact at 5 rebounds at -1 with a dust ring; at 2 or less the walker simply rests.
void CWalker::Fall()
{
    if (!CheckGround()) {
        m_vel.y += kGravity;
    } else if (m_vel.y > kBounceSpeed) {
        m_vel.y *= -0.2f;
        tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));
    } else {
        m_vel.y = 0.0f;
    }
}

void CWalker::Draw()
{
    tslEnemyAnim_Draw(m_ani, m_facing > 0);
}

void CWalker::SetAction(int32_t a_action)
{
    switch (a_action) {
    case kActRun:
        // Must come before the speed is set, since it clears the horizontal velocity.
        StopMotion();
        m_vel.x = static_cast<float>(m_facing);
        tslEnemyAnim_PastFirstLoop(m_ani);
        break;
    case kActStand:
        StopMotion();
        tslEnemyAnim_EnterFirstLoop(m_ani);
        break;
    case kActZEntry: tslEnemyAnim_PastFirstLoop(m_ani); break;
    default: break;
    }
}

// Boxes are relative to the feet, and only index 0 exists. The body box reaches 16 pixels to each
// side, so a wall at x 600 stops the walker at 584. A non-zero parameter 11 hides the damage box.
int32_t CWalker::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    const bool walking = m_state == WalkStart || m_state == Walking;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (!walking || GetParam(11) != 0.0f)
            return 0;
        return put_box(a_rect, {-32, -64, 32, 0});
    case TSL_BOX_ATTACK:
        if (!walking)
            return 0;
        return put_box(a_rect, {-12, -24, 12, 0});
    case TSL_BOX_BODY: return put_box(a_rect, {-16, -32, 16, 0});
    default: return 0;
    }
}

void CWalker::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHitSpent(this, a_hit);
}

void CWalker::OnTerrainCollision(const QMapLine*, int32_t)
{
    ResolveTerrainCollision(0.0f);
}

bool CWalker::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

void CWalker::OnLanding()
{
    m_vel.y = 0.0f;
}

CWalkerGenerator::CWalkerGenerator(float a_x, float a_y, int32_t a_kind)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_HIDDEN;
    m_kind = a_kind;
    m_type = 43;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
}

void CWalkerGenerator::Step()
{
    // Frame 0 qualifies, so a generator in range releases at once. If it is out of range on a
    // multiple of 240, that turn is lost until the next one.
    if (m_frames % kSpawnPeriod == 0 && tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 200.0f, 200.0f)) {
        // The group's members still to come from the map count as well as those alive, this
        // generator among them (it carries the group's kind id).
        int32_t members = g_stageMap ? tslMap_CountUserGroup(g_stageMap, m_kind, -1, kGroupCap) : 0;
        // The second count is limited to the room left. With 5 pending the limit is 7: 5 live
        // members plus the generator make 11 and a walker is released, while 6 live make 12 and
        // none is.
        if (members < kGroupCap)
            members += tslStage_CountCharas(m_kind, -1, kGroupCap - members);
        if (members < kGroupCap) {
            tslCChara* walker = z_walker(m_pos.x, m_pos.y);
            // Without the group's kind id the new walker would not count towards the cap.
            walker->m_kind = m_kind;
            tslChara_Queue(walker);
        }
    }
    ++m_frames;
}

// The walker is returned without being queued; the caller has to add it to the world.
tslCChara* CWalker_Create(float a_x, float a_y, int32_t a_attackInterval, int32_t a_color)
{
    auto* walker = new CWalker(a_attackInterval, a_color);
    walker->m_pos = {a_x, a_y};
    return walker;
}

tslCChara* CWalker_CreateZMove(float a_x, float a_y)
{
    return z_walker(a_x, a_y);
}

tslCChara* CWalkerGenerator_Create(float a_x, float a_y, int32_t a_kind)
{
    return new CWalkerGenerator(a_x, a_y, a_kind);
}
