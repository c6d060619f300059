/*
 * Runs the boss's frame step, its hit boxes, its damage and the breaking of its arms. Three cogs,
 * each tied to an arm by index, take the hits while the shield is up; after that the body takes
 * them itself. A cog without hit points breaks into debris at once, then fades in the frame step
 * until it is erased, and the last erased cog drops the shield and moves the fight to state 78.
 * The swing offset is shared by the boxes, the shot reflection and the ring dust, so these stay
 * together as the body sways.
 */
#include "game/boss/stellarclocks/stellar_clocks.h"

#include <cmath>
#include <new>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "game/boss/boss_creators.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr uint32_t kFlags = 0x82C00202;
// While this bit is set in m_flags, Step skips RunAttack, but cogs, arms, shield and effects keep
// moving.
constexpr uint32_t kAiOff = 0x4000000;
constexpr int32_t kLife = 1800;
constexpr int32_t kScore = 40000;
constexpr float kPi = 3.14159f;
constexpr float kCogLag = 0.5235984f; // a cog trails its arm by 30 degrees
constexpr int32_t kIdleGroup = 4;
constexpr int32_t kPlayerSide = 1;
constexpr int32_t kPlayerShot = 3;

QRect square(int32_t a_half, int32_t a_x, int32_t a_y)
{
    return QRect{a_x - a_half, a_y - a_half, a_x + a_half, a_y + a_half};
}

QRect moved(QRect a_rect, int32_t a_x, int32_t a_y)
{
    a_rect.left += a_x;
    a_rect.right += a_x;
    a_rect.top += a_y;
    a_rect.bottom += a_y;
    return a_rect;
}

// The view's edges as the fight measures them: the camera's centre -+ 320, truncated.
float view_left()
{
    return tslCamera_ViewLeft();
}

} // namespace

void tslClockSwing_Step(tslClockSwing* a_swing)
{
    const float a = std::sin(static_cast<float>(a_swing->m_counter) * 6.28318f / 180.0f) * 0.3f + 1.5707950f;
    a_swing->m_x = (std::cos(a) * 100.0f + 0.0f) * a_swing->m_amount;
    a_swing->m_y = (std::sin(a) * 100.0f - 100.0f) * a_swing->m_amount;
    ++a_swing->m_counter;
    // Closes a fifth of the gap to 1 or 0 each step, so switching the swing on or off never makes
    // the body jump: from 0 the amount goes 0.2, 0.36, 0.488.
    a_swing->m_amount += ((a_swing->m_on ? 1.0f : 0.0f) - a_swing->m_amount) * 0.2f;
}

CStellarClocks::CStellarClocks(float a_x, float a_y, uint8_t a_mode)
{
    m_flags |= kFlags;
    m_pos = QVec2{a_x, a_y};
    m_homeX = a_x;
    m_updateGroup = 1;
    SetParam(10, 1.0f);
    m_mode = a_mode;
    m_type = tslStellarClocks_Type;
    m_collGroup = 2;
    m_drawLayer = 15;
    SetParam(14, static_cast<float>(kScore));
    m_maxLife = kLife;
    m_life = kLife;
    m_state = 0;
    m_cursor = 0;
    m_ring = tslEdgeRes_Get(tslStellarClocks_RingAnim);
    // This reference is the boss's own and is given back in the destructor.
    if (m_ring)
        m_ring->addref();
    m_puffs.m_tilt = 75;
    m_puffs.m_scale = 1.0f;
    m_shieldMix = 0.0f;
    m_cogs.resize(3);
    for (size_t i = 0; i < m_cogs.size(); ++i) {
        // Spaces the cogs at 0, 120 and 240 degrees. These are only starting angles: StepCogs
        // replaces them with the arm's angle less the lag.
        m_cogs[i].m_angle = static_cast<float>(static_cast<int32_t>(i) * 360 / 3) * kPi / 180.0f;
        m_cogs[i].m_arm = static_cast<int32_t>(i);
    }
    tslEdgeRes_Get(tslStellarClocks_CoreAnim);
    // Arm i must sit at index i of m_arms, because a cog's m_arm is used directly as an index into
    // that vector.
    for (int32_t i = 0; i < 3; ++i) {
        auto* arm = new tslClockArm;
        tslClockArm_Init(arm, i);
        m_arms.push_back(arm);
        SetArmPose(i, 1, 0);
    }
    SetShield(true);
    tslSound_Play(1, "@SeFolmyneFloating");
    StartIdleSound();
}

// The arms are plain owned pointers and are deleted, while the thrown objects are reference
// counted and only lose the boss's hold on them.
CStellarClocks::~CStellarClocks()
{
    for (tslCChara* held : m_thrown)
        if (held)
            held->release();
    m_thrown.clear();
    for (tslClockArm* arm : m_arms)
        delete arm;
    m_arms.clear();
    if (tslSound_IsOn())
        tslSound_Groups[kIdleGroup].fadeout(30);
    qref_release(m_ring);
}

void CStellarClocks::StartIdleSound()
{
    if (!tslSound_IsOn())
        return;
    // The sound table's entry names the file; no entry, an empty one or no table: silence.
    char file[tslSound_NameSize];
    tslSound_ResolveName("@SeStellarClocksIdle", file);
    if (file[0] == '\0')
        return;
    tslSound_PlayFile(kIdleGroup, file, 0.0f, -1, 0.0f, 0.0f, true);
}

// Pairs with RestoreIdleSound: this fades the idle loop's group to 153, the other fades it to 191,
// both over 30, and the loop itself is not stopped.
void CStellarClocks::QuietIdleSound()
{
    if (tslSound_IsOn())
        tslSound_Groups[kIdleGroup].fade_to(153, 30);
}

void CStellarClocks::RestoreIdleSound()
{
    if (tslSound_IsOn())
        tslSound_Groups[kIdleGroup].fade_to(191, 30);
}

// Answers ids 700 to 706 from the current state, mostly as 1 or 0, and leaves other ids to the
// base class.
float CStellarClocks::GetParam(int32_t a_id)
{
    switch (a_id) {
    case 700: return m_state == 42 ? 1.0f : 0.0f;
    case 701:
        if (m_guardedId == 0)
            return 0.0f;
        if (m_guardedId < 0)
            return -1.0f;
        {
            // A positive id is reported only while its character can be found and has parameter 4
            // above zero. Otherwise the id is cleared, so this query changes state and later ones
            // answer 0 straight away.
            tslCChara* guarded = tslChara_FindById(m_guardedId);
            if (guarded && guarded->GetParam(4) > 0.0f)
                return static_cast<float>(m_guardedId);
        }
        m_guardedId = 0;
        return 0.0f;
    case 702: return m_state >= 32 && m_state <= 34 ? 1.0f : 0.0f;
    case 703: {
        if (m_state != 34 || m_curArm < 0 || m_curArm >= static_cast<int32_t>(m_arms.size()))
            return 0.0f;
        const tslClockArm* arm = m_arms[static_cast<size_t>(m_curArm)];
        // True only for the first 30 counts of pose 19, poseTimer 0 to 29.
        return arm->pose == 19 && arm->poseTimer < 30 ? 1.0f : 0.0f;
    }
    case 704: return m_state >= 53 && m_state <= 57 ? 1.0f : 0.0f;
    // From the glide to the view centre to the closing hit: a crouching partner escapes.
    case 705: return m_state >= 61 && m_state <= 66 ? 1.0f : 0.0f;
    case 706: return m_state >= 72 && m_state <= 75 ? 1.0f : 0.0f;
    default: return tslCChara::GetParam(a_id);
    }
}

void CStellarClocks::SetShield(bool a_up)
{
    if (a_up) {
        m_emitter.m_mode = 5;
        m_emitter.SetKind(5);
        m_emitter.m_count = 1;
        m_emitter.m_interval = 2;
        m_emitter.m_frame = 0;
        m_shieldRadius = QTweenF{1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
        m_shieldUp = 1;
        // Runs the emitter 120 times in advance, so the shield appears already filled rather than
        // building up on screen.
        for (int32_t i = 0; i < 120; ++i)
            m_emitter.Update(tslStellarClocks_CogOrbit * m_shieldRadius.m_current, 0.0f);
    } else {
        m_emitter.Scatter();
        // The radius shrinks over 30 steps, but m_shieldUp is cleared at once, so boxes and damage
        // pass to the body before the ring has finished closing.
        m_shieldRadius.start(0.0f, 30);
        m_shieldUp = 0;
    }
}

void CStellarClocks::SetArmPose(int32_t a_arm, int32_t a_pose, int32_t a_frames)
{
    if (a_arm < 0 || a_arm >= static_cast<int32_t>(m_arms.size()))
        return;
    tslClockArm_SetPose(m_arms[static_cast<size_t>(a_arm)], a_pose, a_frames);
}

// Tests hit points and not mere presence, since a destroyed cog stays in m_cogs while it fades.
bool CStellarClocks::HasLiveCog(int32_t a_arm) const
{
    for (const tslClockCog& cog : m_cogs)
        if (cog.m_arm == a_arm && cog.m_hp > 0)
            return true;
    return false;
}

// Leaves the swing out; callers that need the swaying position add m_swing themselves.
QVec2 CStellarClocks::BodyPoint()
{
    QVec2 p;
    GetPoint(&p, 0, TSL_SPACE_WORLD);
    return p;
}

// Takes each cog through its states: 0 is whole, 1 fades, 2 is removed. From an alpha of 255 the
// fade needs 32 steps to reach 0, one more to enter state 2 and another to be erased.
void CStellarClocks::StepCogs()
{
    for (size_t i = 0; i < m_cogs.size();) {
        tslClockCog& cog = m_cogs[i];
        ++cog.m_age;
        if (cog.m_state == 0) {
            cog.m_flash *= 0.9f;
        } else if (cog.m_state == 1) {
            if (cog.m_alpha < 1)
                cog.m_state = 2;
            else
                cog.m_alpha = std::max(cog.m_alpha - 8, 0);
        } else if (cog.m_state == 2) {
            if (cog.m_arm >= 0 && cog.m_arm < static_cast<int32_t>(m_arms.size())) {
                tslClockArm* arm = m_arms[static_cast<size_t>(cog.m_arm)];
                // The flag makes the arm's change to pose 1 happen once, even if another cog names
                // the same arm.
                if (!arm->broken) {
                    SetArmPose(cog.m_arm, 1, 60);
                    arm->broken = 1;
                }
            }
            // After the erase the next cog slides into index i, so the loop continues without
            // advancing; otherwise that cog would miss a step.
            m_cogs.erase(m_cogs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (cog.m_arm >= 0 && cog.m_arm < static_cast<int32_t>(m_arms.size()))
            cog.m_angle = m_arms[static_cast<size_t>(cog.m_arm)]->angle.m_current - kCogLag;
        ++i;
    }
    // Lowering the shield also stops Step from calling this method, so state 78 is not forced
    // again on later frames while the shield stays down.
    if (m_cogs.empty()) {
        SetShield(false);
        m_state = 78;
    }
    const float target = m_cogsClosed ? 1.0f : 0.0f;
    m_shieldMix += (target - m_shieldMix) * 0.05f;
}

// The cogs are stepped before RunAttack, so a change to state 78 is already in place when the
// attack code runs in the same frame.
void CStellarClocks::Step()
{
    tslDamageBlink_Step(&m_blink, -1.0f);
    ++m_frame;
    m_emitter.Update(tslStellarClocks_CogOrbit * m_shieldRadius.m_current, 0.0f);
    tslClockSwing_Step(&m_swing);
    m_shieldRadius.step();
    if (m_shieldUp)
        StepCogs();

    // Shots reaching the body while the shield is up are thrown back.
    QRect sensor;
    // GetBox gives a sensor box only while the shield is up, so this test also switches the
    // reflection off once the shield falls.
    if (GetBox(&sensor, TSL_BOX_SENSOR, 0)) {
        TransformRect(&sensor, TSL_SPACE_WORLD);
        const QVec2 p = BodyPoint();
        tslShot_ReflectAllInRect(m_collGroup, sensor, QVec2{p.x + m_swing.m_x, p.y + m_swing.m_y});
    }

    if (g_charaManager) {
        tslCharaIter it;
        for (tslCharaIter_Begin(g_charaManager, kPlayerSide, &it); it.current; tslCharaIter_Next(&it)) {
            tslCChara* shot = it.current;
            if (shot->m_type != kPlayerShot)
                continue;
            const float dx = shot->m_pos.x - m_pos.x;
            const float dy = shot->m_pos.y - m_pos.y;
            // Player shots closer than 120 units to the boss push the shield's particles aside;
            // the shots themselves are not changed here.
            if (std::sqrt(dx * dx + dy * dy) < 120.0f)
                m_emitter.PushAwayInvSquare(dx, dy);
        }
    }

    for (tslClockArm* arm : m_arms)
        tslClockArm_Step(arm);

    m_ringAngle += 0.05f;
    tslParticles_Step(&m_puffs);

    // On each 20th frame a puff has a 40 percent chance and ring dust a 10 percent chance, each
    // with its own draw, so both can come together.
    if (m_frame % 20 == 0) {
        if (qrand_int(g_stageRand, 100) < 40)
            tslParticles_AddStellarClocks(&m_puffs);
        if (qrand_int(g_stageRand, 100) < 10)
            MakeRingDust();
    }

    if (!(m_flags & kAiOff))
        RunAttack();

    // Held objects are stepped after RunAttack, so changes it makes to the list count in the same
    // frame.
    for (size_t i = 0; i < m_thrown.size(); ++i)
        if (m_thrown[i])
            m_thrown[i]->Step();
}

void CStellarClocks::MakeRingDust()
{
    const QVec2 p = BodyPoint();
    const QVec2 q{p.x + m_swing.m_x, p.y + m_swing.m_y};
    float distance = 0.0f;
    QMapLine line;
    QVectorMap* world = tslStageMap_World();
    float y = 0.0f;
    // The ray starts one unit above the swaying point, so ground exactly level with it is still
    // met, and the same unit is taken off again here: a point at y 200 with a distance of 101
    // gives 300.
    if (world && world->hit_segment(QVec2{q.x, q.y - 1.0f}, QVec2{0.0f, 1.0f}, 0.0f, 1000.0f, &distance, &line))
        y = q.y - 1.0f + distance;
    tslChara_Queue(new (std::nothrow) CRingDustEffect(q.x, y));
}

// Gives boxes relative to the boss, numbered from 0 without gaps for each kind; a return of 0
// means there is no such box. A boss without life has none of any kind.
int32_t CStellarClocks::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (tslTrunc(static_cast<float>(m_life)) == 0)
        return 0;
    const int32_t cx = tslTrunc(m_swing.m_x + m_offset.x);
    const int32_t cy = tslTrunc(m_swing.m_y + m_offset.y);
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE: {
        if (m_shieldUp) {
            if (m_cogsClosed)
                return 0;
            const float r = tslStellarClocks_CogOrbit * m_shieldRadius.m_current;
            // The live cogs' boxes, in order; an index past them, or below 0, has none.
            int32_t live = 0;
            bool found = false;
            for (const tslClockCog& cog : m_cogs) {
                if (cog.m_hp <= 0)
                    continue;
                // Only live cogs are counted, so indexes shift as cogs die: with hit points 0, 50,
                // 50, index 0 is the second cog. OnDamaged must count in the same way, or hits
                // would land on the wrong cog.
                if (live++ == a_index) {
                    box = square(32, cx + tslTrunc(std::cos(cog.m_angle) * r),
                                 cy + tslTrunc(std::sin(cog.m_angle) * r));
                    found = true;
                    break;
                }
            }
            if (!found)
                return 0;
        } else {
            if (a_index != 0)
                return 0;
            box = square(64, cx, cy);
        }
        break;
    }
    case TSL_BOX_ATTACK: {
        int32_t n = 0;
        QRect state;
        bool hasState = false;
        if (m_state == 21) {
            state = QRect{100, -100, 160, 300};
            hasState = true;
        } else if (m_state == 34 && m_curArm >= 0 && m_curArm < static_cast<int32_t>(m_arms.size())) {
            hasState = true;
            switch (m_arms[static_cast<size_t>(m_curArm)]->pose) {
            case 13: state = QRect{-500, 0, 0, 160}; break;
            case 15: state = QRect{-160, 0, 0, 160}; break;
            case 17: state = QRect{-240, 0, -80, 160}; break;
            // The box of pose 19 moves from one side to the other when m_timer reaches 132.
            case 19: state = m_timer < 132 ? QRect{-160, 0, 0, 160} : QRect{0, 100, 300, 160}; break;
            default: hasState = false; break;
            }
        }
        // The counter advances only if a state box exists. In state 21 index 0 is the state box
        // and 1 the body; with no state box the body is index 0.
        if (hasState && n++ == a_index) {
            box = moved(state, cx, cy);
            break;
        }
        if (n++ == a_index) {
            box = moved(QRect{-60, -80, 60, 80}, cx, cy);
            break;
        }
        bool found = false;
        for (tslCChara* held : m_thrown) {
            if (!held)
                continue;
            QRect own;
            if (!held->GetBox(&own, TSL_BOX_ATTACK, a_index))
                continue;
            if (n++ == a_index) {
                // The cast requires each held object that gets here to be a CPhotosphere. Its own
                // box is shifted to its place on the orbit, so an angle of 0 moves it right by the
                // orbit's radius.
                const float p = static_cast<CPhotosphere*>(held)->m_orbitAngle;
                box = moved(own, tslTrunc(std::cos(p) * tslStellarClocks_PhotosphereOrbit),
                            tslTrunc(std::sin(p) * tslStellarClocks_PhotosphereOrbit));
                found = true;
                break;
            }
        }
        if (!found)
            return 0;
        break;
    }
    case TSL_BOX_SENSOR:
        if (!m_shieldUp || a_index != 0)
            return 0;
        box = square(32, cx, cy);
        break;
    default: return 0;
    }
    // A null rectangle is allowed, for callers that only ask whether the box exists.
    if (a_rect)
        *a_rect = box;
    return 1;
}

bool CStellarClocks::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 ? m_offset : QVec2{0.0f, 0.0f};
    return true;
}

// Point 0 in world space is the offset added to the position, mirrored when facing left: position
// 300 and offset 20 give 280. Other requests go to the base class.
bool CStellarClocks::GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space)
{
    if (a_id == 0 && a_space == TSL_SPACE_WORLD) {
        QVec2 local;
        GetLocalPoint(&local, 0);
        if (m_facing < 0)
            local.x = -local.x;
        *a_point = QVec2{m_pos.x + local.x, m_pos.y + local.y};
        return true;
    }
    return tslCChara::GetPoint(a_point, a_id, a_space);
}

void CStellarClocks::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 5;
    a_hit->attributes = 0;
    // In these two states the hit also carries an attribute bit chosen by the boss's facing.
    if (m_state == 34 || m_state == 56)
        a_hit->attributes = m_facing >= 0 ? 0x2000 : 0x1000;
}

void CStellarClocks::HitEffects(const tslHitRecord* a_hit)
{
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
}

// Returns false when the hit is refused: while invulnerable, or while the shield is up with its
// cogs closed. A hit on a cog costs the boss life as well.
bool CStellarClocks::OnDamaged(tslHitRecord* a_hit)
{
    if (m_invulnerable)
        return false;
    int32_t damage = a_hit->damage;
    if (m_shieldUp) {
        if (m_cogsClosed)
            return false;
        tslClockCog* hit = nullptr;
        int32_t live = 0;
        for (tslClockCog& cog : m_cogs) {
            if (cog.m_hp <= 0)
                continue;
            if (live++ == a_hit->victimBoxIndex) {
                hit = &cog;
                break;
            }
        }
        if (hit) {
            hit->m_flash = 1.0f;
            int32_t dealt;
            if (hit->m_hp > a_hit->damage) {
                dealt = a_hit->damage;
                hit->m_hp -= a_hit->damage;
            } else {
                // The loss is capped at what the cog had left: a hit of 50 on a cog with 30 takes
                // 30 from the cog, and 30 from the boss's life below.
                dealt = hit->m_hp;
                hit->m_hp = 0;
                // Starts the fade in StepCogs, which marks the arm as broken only when the cog is
                // erased.
                hit->m_state = 1;
            }
            if (hit->m_hp == 0)
                BreakArm(hit->m_arm, true);
            HitEffects(a_hit);
            m_blink.blink = 20;
            damage = dealt != 0 ? dealt : a_hit->damage;
        }
    }
    m_blink.blink = 20;
    HitEffects(a_hit);
    // Attribute bit 0x1 ends the boss's life whatever the damage. Otherwise the rest is stored,
    // never below 0: life 40 less 50 gives 0.
    if (a_hit->attributes & 0x1)
        SetParam(4, 0.0f);
    else if (damage < m_life)
        SetParam(4, static_cast<float>(m_life - damage));
    else
        SetParam(4, 0.0f);
    return true;
}

// Makes the debris and, if asked, the gems; a negative arm index leaves out the joints but still
// throws the face pieces.
void CStellarClocks::BreakArm(int32_t a_arm, bool a_dropGems)
{
    tslSound_Play(1, "@SeStellarClocksDestroyArm");
    const QVec2 p = BodyPoint();
    if (a_arm >= 0) {
        for (int32_t k = 0; k < 5; ++k) {
            // Separate statements fix the order of the two random draws, which would be
            // unspecified inside the call's arguments. Each shifts the joint by up to 20 units
            // either way.
            const int32_t dx = qrand_int(g_stageRand, 41) - 20;
            const int32_t dy = qrand_int(g_stageRand, 41) - 20;
            CArmEffect_Create(p.x + static_cast<float>(10 * k + dx), p.y + static_cast<float>(dy), 1, k);
        }
    }
    for (int32_t k = 0; k < 3; ++k)
        CArmEffect_Create(p.x + static_cast<float>(10 * k), p.y, 0, qrand_int(&g_qrand, 13) + 1);
    if (!a_dropGems)
        return;
    for (int32_t i = 0; i < 8; ++i) {
        tslCGemItem* gem = tslGemItem_Create(p.x, p.y, false);
        if (!gem)
            continue;
        const float left = view_left();
        const float right = tslCamera_ViewRight();
        // The first matching case wins, so the right edge is tested only if the player is absent
        // or within 100 units. With the gem at 300 and the player at 500, the speed is drawn from
        // -0.5 to 4, mostly towards the player. If no case matches, the gem keeps the speed it was
        // created with.
        if (gem->m_pos.x < left) {
            gem->m_vel.x = 6.0f;
        } else if (g_player && g_player->m_pos.x > gem->m_pos.x + 100.0f) {
            gem->m_vel.x = tslRand_Range(-0.5f, 4.0f);
        } else if (g_player && g_player->m_pos.x < gem->m_pos.x - 100.0f) {
            gem->m_vel.x = tslRand_Range(-4.0f, 0.5f);
        } else if (gem->m_pos.x > right) {
            gem->m_vel.x = -6.0f;
        }
        tslChara_Queue(gem);
    }
}

// Gives null when there is no memory for the object; a_full becomes mode 1 or 0.
tslCChara* CStellarClocks_Create(float a_x, float a_y, bool a_full)
{
    return new (std::nothrow) CStellarClocks(a_x, a_y, a_full ? 1 : 0);
}
