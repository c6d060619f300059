// The character base: everything the character framework needs to step, move, collide and draw
// an object on a stage or the title screen. A unique id with a global lookup, the three keys the
// character manager files it under, a flag word, position, velocity and acceleration, life, two
// knockback tweens, the appear-guide highlight, per-character watchers and the current action's
// animation frames with their frame events. Its 33 virtual operations are the hooks through
// which the manager, the movement code and the attack, damage and contact passes reach every
// concrete character.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "engine/app/mathutil.h"
#include "engine/app/ref.h"
#include "engine/coll/vectormap.h"
#include "engine/io/xml.h"
#include "game/core/hit_record.h"

class tslCChara;

// Flag bits the framework reads.
enum : uint32_t {
    TSL_CHARA_APPEAR_GUIDE = 0x1,
    TSL_CHARA_MAP_BOUND = 0x2,
    TSL_CHARA_LANDS = 0x4,
    TSL_CHARA_SCREEN_SPACE = 0x8,
    TSL_CHARA_TERRAIN = 0x10,
    TSL_CHARA_HIDDEN = 0x20,
    TSL_CHARA_KILLED = 0x40,
    TSL_CHARA_RADAR_DOT = 0x200,
    TSL_CHARA_AREA_BLOCKER = 0x40000,
    TSL_CHARA_NO_KNOCKBACK = 0x200000,
    TSL_CHARA_DAMAGEABLE = 0x400000,
    TSL_CHARA_INVINCIBLE = 0x1000000,
    TSL_CHARA_REHITTABLE = 0x10000000,
    TSL_CHARA_FROZEN = 0x40000000,
    TSL_CHARA_IGNORES_HITSTOP = 0x80000000,
};

// Box kinds of GetBox.
enum : int32_t { TSL_BOX_DAMAGE = 0, TSL_BOX_ATTACK = 1, TSL_BOX_BODY = 2, TSL_BOX_SENSOR = 3 };

// Point spaces of GetPoint.
enum : int32_t { TSL_SPACE_WORLD = 2, TSL_SPACE_SCREEN = 3 };

// A command that keeps switching the action or the frame would run the frame events forever;
// they are rerun at most this many times in one call (and a controller that reruns them per action
// change keeps to the same bound).
inline constexpr int32_t tslChara_MaxFrameEventRuns = 16;

// Float to int toward zero; out-of-range values and NaN give INT32_MIN, as the x86 conversion does.
inline int32_t tslTrunc(float a_value)
{
    if (!(a_value > -2147483904.0f && a_value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(a_value);
}

// The largest integer not above the value, without a call to floor; out-of-range values and NaN
// give INT32_MIN, as tslTrunc does.
inline int32_t tslFloor(float a_value)
{
    const int32_t t = tslTrunc(a_value);
    return t - ((static_cast<float>(t) > a_value && t != INT32_MIN) ? 1 : 0);
}

// Per-character observers, updated before the character's Step. The character owns them.
class CWatcher {
public:
    virtual ~CWatcher() = default;
    virtual void Reset() = 0;
    virtual int32_t Update(tslCChara* a_chara) = 0;

    int32_t m_result = 0;
};

// 1 while the character pushes one way without its x changing, for `m_threshold` steps.
class CNotMovedWatcher : public CWatcher {
public:
    explicit CNotMovedWatcher(int32_t a_threshold)
        : m_threshold(a_threshold)
    {
    }
    void Reset() override;
    int32_t Update(tslCChara* a_chara) override;

    float m_lastX = 0.0f;
    float m_lastVx = 0.0f;
    int32_t m_counter = 0;
    int32_t m_threshold;
};

// The height above the ground below the character; the ground is asked again only once the
// character has moved the re-query distance across.
class CAltitudeWatcher : public CWatcher {
public:
    explicit CAltitudeWatcher(int32_t a_requery)
        : m_requery(a_requery)
    {
        CAltitudeWatcher::Reset();
    }
    void Reset() override;
    int32_t Update(tslCChara* a_chara) override;

    int32_t m_requery;
    int32_t m_cachedX = 0;
    int32_t m_cachedGround = 0;

protected:
    void Requery(tslCChara* a_chara);
};

// The same cache; the result is the ground's y itself.
class CGroundHeightWatcher : public CAltitudeWatcher {
public:
    using CAltitudeWatcher::CAltitudeWatcher;
    int32_t Update(tslCChara* a_chara) override;
};

// A counter record that fires once every `period` ticks.
struct tslFrameCounter {
    int32_t value = 0;
    int32_t count = 0;
    int32_t reserved = 0;
    int32_t period = 0;
};
bool tslFrameCounter_Tick(tslFrameCounter* a_counter);

// Result of a sweep of a rectangle against the terrain lines.
struct tslTerrainContact {
    bool contact = false;
    QVec2 free;    // the part of the displacement that can be made
    QMapLine line; // the line met
};

class tslCChara : public QRef {
public:
    tslCChara();
    ~tslCChara() override;

    // The virtual operations, in slot order after the destructor.
    virtual void OnCommand(const char* a_command);
    virtual void SetDirection(int32_t a_dir);
    virtual void SetDirectionY(int32_t a_dir);
    virtual void StepFrozen();
    virtual float GetParam(int32_t a_id);
    virtual void SetParam(int32_t a_id, float a_value);
    virtual int32_t GetRadarPoints(QVec2* a_points, int32_t a_max);
    virtual bool EndAction();
    virtual void Step();
    virtual void Draw();
    virtual void DrawDebug();
    virtual void OnHitHead();
    virtual int32_t GetAction();
    virtual bool ShouldClearHitSet();
    virtual void SetAction(int32_t a_action);
    virtual int32_t GetAlpha();
    virtual void Kill();
    virtual bool IsDead();
    virtual int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index);
    virtual bool GetLocalPoint(QVec2* a_point, int32_t a_id);
    virtual bool GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space);
    virtual void SetPosition(const QVec2& a_pos);
    virtual void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire);
    virtual void OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other);
    virtual void OnAttackHit(tslHitRecord* a_hit);
    virtual void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count);
    virtual bool OnDamaged(tslHitRecord* a_hit);
    virtual void Die();
    virtual void OnLanding();
    virtual void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged);
    virtual void Activate();
    virtual void StopMotion();

    // Stepping.
    void Update();
    void UpdateWatchers();
    int32_t GetWatcherResult(int32_t a_key);
    void TransformRect(QRect* a_rect, int32_t a_mode);
    void WorldToLocal(QVec2* a_point);

    // Frames of the current action (the current frame is GetParam(1)).
    void SetActionAnimation(const char* a_name);
    int32_t GetFrameIntRequired(const char* a_key);
    int32_t GetFrameInt(const char* a_key, int32_t a_default);
    bool GetFrameString(const char* a_key, char* a_out, int32_t a_size, bool a_once);
    bool ReadFrameVector(const char* a_key, float* a_x, float* a_y);
    void ApplyFrameVelocity();
    void ApplyFrameAcceleration();
    void ProcessFrameEvents();
    // The report of a frame whose action or frame kept changing past the rerun bound.
    void ReportFrameEventLoop();

    // Appear guide.
    void ResetAppearGuide();
    void StepAppearGuide();

    // Movement.
    void RememberPrevious();
    // Forgets the previous position and the last diagonal motion the terrain resolver backs out
    // along: the previous position becomes the current one (a character just put somewhere).
    void ResetGroundContact();
    void Integrate();
    void MoveDefault();
    bool ProbeGround(float* a_distance, QMapLine* a_line);
    bool CheckGround();
    void ResolveTerrainCollision(float a_head_hit_speed);
    void ResolveWallContact(const QMapLine* a_lines, int32_t a_count, QVec2* a_point);
    bool BounceAtScreenEdge();
    void ResetKnockback();
    void StartKnockbackX(float a_speed, int32_t a_frames);
    void StartKnockbackY(float a_speed, int32_t a_frames);
    bool IsKnockedBack();
    void ApplyKnockback();
    void GetKnockbackDirection(const tslHitRecord* a_hit, QVec2* a_dir);
    void OnDamagedKnockback(const tslHitRecord* a_hit, int32_t a_options);
    bool PushBackAttacker(tslCChara* a_attacker);
    bool ComputePushDestination(const QVec2& a_start, const QVec2& a_target, QVec2* a_dest);

    // Fields, in declaration order.
    int32_t m_facing = 1;
    int32_t m_facingY = 0;
    QTweenI m_guideAlpha{0, 0, 0, 0, -1, 0, 0};
    int32_t m_guideState = 0;
    int32_t m_guideHold = 0;
    uint8_t m_guideBlocked = 0;
    QVec2 m_pos;
    int32_t m_maxLife = 1;
    int32_t m_life = 1;
    int32_t m_score = 10;
    float m_manaGain = 0.0f;
    std::map<int32_t, std::unique_ptr<CWatcher>> m_watchers;
    QVec2 m_prevPos;
    QVec2 m_lastDiagVel;
    uint8_t m_prevValid = 0;
    uint8_t m_knockXActive = 0;
    uint8_t m_knockYActive = 0;
    QTweenF m_knockX{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_knockY{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    uint8_t m_knockReverse = 0;
    int32_t m_shadow = 0;
    int32_t m_shadowOffsetY = 0; // raises the projected shadow's origin (map or script)
    std::set<int32_t> m_hitVictims;
    int32_t m_maxVictims = 0;
    std::unique_ptr<QXmlNode> m_actionDoc;
    std::unique_ptr<QXmlNode> m_action;
    int32_t m_hitStop = 0;
    int32_t m_reserved0 = 0;
    int32_t m_id;
    int32_t m_type = 0;
    int32_t m_collGroup = 0;
    int32_t m_updateGroup = 0;
    int32_t m_drawLayer = 0;
    int32_t m_kind = 0;
    int32_t m_reserved1 = -1;
    int32_t m_reserved2 = 0;
    int32_t m_reserved3 = -1;
    uint32_t m_flags = 0;
    uint32_t m_flags2 = 0;
    QVec2 m_vel;
    QVec2 m_acc;
    QVec2 m_scroll{1.0f, 1.0f};

private:
    QXmlNode* CurrentFrame();
};

// Null or killed.
bool tslChara_IsKilled(tslCChara* a_chara);

// Draws the character, where a pass of characters (the stage's, the title's) draws one.
void tslChara_DrawInPass(tslCChara* a_chara);
// Tests: while set, called just before (a_drawn false) and just after (true) every character a
// pass draws, inside the pass's own placement of it.
extern void (*tslChara_DrawHook)(const tslCChara* a_chara, bool a_drawn);
// The live character with that id, or null.
tslCChara* tslChara_FindById(int32_t a_id);

// Terrain sweeps of a rectangle (world coordinates) against the current map's lines.
tslTerrainContact tslTerrain_MoveWithSlides(const QRectF& a_rect, const QVec2& a_d, int32_t a_slides);
bool tslTerrain_Sweep(const QRectF& a_rect, const QVec2& a_d, bool a_slide_wanted, tslTerrainContact* a_contact,
                      QVec2* a_slide);
tslTerrainContact tslTerrain_SweepNearest(const QRectF& a_rect, const QVec2& a_d);
tslTerrainContact tslTerrain_FreeMove(const QRectF& a_rect, const QVec2& a_d, const QMapLine& a_line);
bool tslTerrain_RectBlocks(const QRectF& a_rect, const QVec2& a_d, const QMapLine& a_line);
bool tslTerrain_EdgeBlocks(const QVec2& a_p1, const QVec2& a_p2, const QVec2& a_d, const QVec2& a_q1,
                           const QVec2& a_q2);
int32_t tslTerrain_SegmentCross(const QVec2& a_a, const QVec2& a_b, const QVec2& a_c, const QVec2& a_d);
QVec2 tslTerrain_Slide(const QVec2& a_d, const QVec2& a_free, const QMapLine& a_line);
