// The base of the enemies configured by an enemy Lua file (the preset enemy, the enemy part, the
// spinner, the windmill and the bosses built on them). It adds to the character the enemy's
// parameters (life, attack, score, knockback and restore timings, mana density gain, trigger
// distances), a base position the visible position follows with a lag, the enemy state machine
// (idle, entering, waiting for the player, active, knocked back, paralysed, returning, dying),
// the hit reaction (knockback, white flash, paralysis vibration), its own box rectangles and the
// defeat sequence that credits score and mana density.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/app.h"
#include "engine/app/mathutil.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"

class QLua;
class QAni;
class QAniPlay;
class tslCEnemy;

// The satellites circling an enemy; built with the preset enemy. The enemy owns its set and
// frees it through tslOrbitSet_Delete, so this header needs only the name.
class tslOrbitSet;
void tslOrbitSet_Delete(tslOrbitSet* a_set);
// One step of the satellites around their owner, and their drawing behind and in front of the
// body, moved by the owner's vibration offset and faded by its alpha.
void tslOrbitSet_Step(tslOrbitSet* a_set, tslCEnemy* a_owner);
void tslOrbitSet_DrawBehind(tslOrbitSet* a_set, int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha);
void tslOrbitSet_DrawInFront(tslOrbitSet* a_set, int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha);

struct tslOrbitSetDeleter {
    void operator()(tslOrbitSet* a_set) const { tslOrbitSet_Delete(a_set); }
};

// A movement strategy of an enemy: the enemy that holds it steps it and deletes it.
class tslIEnemyMotion {
public:
    virtual ~tslIEnemyMotion() = default;
    // One frame of movement; true while the motion goes on, false once it has finished.
    virtual bool Move(tslCEnemy* a_enemy) = 0;
    // The enemy met a wall.
    virtual void OnTerrainCollision() {}
};

// Enemy states.
enum : int32_t {
    TSL_ENEMY_IDLE = 0,
    TSL_ENEMY_START = 1,
    TSL_ENEMY_ENTERING = 2,
    TSL_ENEMY_WAITING = 3,
    TSL_ENEMY_RECOIL = 4,        // after its own attack damaged someone
    TSL_ENEMY_RECOIL_BOUNCE = 5, // the same after bouncing at the screen edge
    TSL_ENEMY_HIT = 6,
    TSL_ENEMY_HIT_BOUNCE = 7,
    TSL_ENEMY_PARALYSED = 8,
    TSL_ENEMY_RETURNING = 9,
    TSL_ENEMY_ACTIVE = 10,
    TSL_ENEMY_DYING = 11,
};

// Character flag bits the enemies read besides the framework's.
enum : uint32_t {
    TSL_ENEMY_DROPS_ITEMS = 0x8000,
    TSL_ENEMY_FLOATING = 0x10000,
    TSL_ENEMY_AREA_LIMITED = 0x20000,
    TSL_ENEMY_MAP_CLAMPED = 0x800000,
    TSL_ENEMY_SCRIPT_HOLD = 0x4000000,
};

// The type code of the enemy family.
inline constexpr int32_t tslEnemy_TypeCode = 17;

class tslCEnemy : public tslCChara {
public:
    // Counts the enemy as created and takes the shared "enemy.lua" state from the script cache.
    tslCEnemy();
    // Releases the parameters and the animation player, frees the hit reaction, the motions and
    // the orbit set; the shared script stays in the cache.
    ~tslCEnemy() override;
    tslCEnemy(const tslCEnemy&) = delete;
    tslCEnemy& operator=(const tslCEnemy&) = delete;

    // Replaced character slots.
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void Die() override;
    void OnLanding() override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;
    // State 0 becomes 1; nothing in the game calls it.
    void Activate() override;

    // The enemy's own operations, in slot order.
    // Whether the animation player advances this frame: never without a player or in states 0
    // and 11, in the hit-reaction states 4 to 9 only when always-animate is on.
    virtual bool ShouldAnimate();
    // The concrete enemy's defeat effects (velocity or null).
    virtual void SpawnDefeatEffects(const QVec2* a_velocity) = 0;
    // The active behaviour, every frame of state 10.
    virtual void StepActive();
    // The defeat sequence (hit record and velocity, each or null).
    virtual void Defeat(tslHitRecord* a_hit, const QVec2* a_velocity);
    // Plays the parameters' "dead_se" as an effect sound.
    virtual void PlayDeadSound();
    // Drops the item script's items when the enemy carries the drop flag.
    virtual void DropItem();
    // Per-frame work before the state machine; first in every step.
    virtual void PreStep();

    // Every subclass constructor calls it after the base constructor, with its own Lua file's
    // state: character settings, the start state (1 when a_startNow, else 0) and the file's keys.
    void LoadParams(QLua* a_params, int32_t a_facing, float a_x, float a_y, bool a_startNow);
    // One frame of the enemy: its hold, view bookkeeping, satellites, state, animation, knockback
    // decay, area clamps and steering.
    void UpdateState();
    // Runs the motion while the player is within 512 pixels horizontally (the active behaviour of
    // the preset enemy and the enemy part).
    void StepMotionNearPlayer();
    // Velocity towards the base position (with the floating bob).
    void SteerToBase();
    // Whether the player is within the trigger distances (a distance of 0 or less is no test).
    bool IsPlayerInTrigger();
    // Removes the enemy once it has been seen and then left the view.
    void StepAutoDelete();
    // The restore timing and paralysis of a hit; the restore position is the base position.
    void BeginDamageRestore(const tslHitRecord* a_hit);
    // The knockback vector of a hit (zero under no-knockback or the cooldown; starts the cooldown).
    QVec2 ComputeKnockback(const tslHitRecord* a_hit);

    // Fields, in declaration order.
    uint8_t m_counted = 0;      // the defeat has been counted
    uint8_t m_attackBoxOn = 0;  // the attack rectangle is offered
    uint8_t m_damageBoxOn = 0;  // the damage rectangle is offered
    int32_t m_knockbackCooldown = 0;
    QLua* m_params = nullptr; // the enemy's own Lua file (counted reference)
    uint8_t m_defeated = 0;   // a further lethal hit does not defeat again
    uint8_t m_mapClip = 0;    // the end of the enter motion sets the map clamp flag
    QVec2 m_knockback;        // added to the base position every frame, then decayed
    int32_t m_triggerX = 512;
    int32_t m_triggerY = 512;
    int32_t m_knockbackPower0 = 0; // ordinary hits
    int32_t m_knockbackPower1 = 0; // slash hits
    int32_t m_knockbackFrames = 10;
    int32_t m_floatPhase = 0;
    int32_t m_attackAttr = 0;
    int32_t m_attackPoint = 0;
    int32_t m_defeatScore = 0;
    float m_follow = 0.1f; // share of the distance to the base turned into velocity
    std::unique_ptr<tslIEnemyMotion> m_motion;
    std::unique_ptr<tslIEnemyMotion> m_enterMotion;
    QVec2 m_base; // where the enemy wants to be
    std::unique_ptr<tslDamageBlink> m_damageBlink;
    uint32_t m_flashColor = 0; // additive colour while not flashing
    QAniPlay* m_ani = nullptr; // set by subclasses (counted reference)
    std::unique_ptr<tslOrbitSet, tslOrbitSetDeleter> m_orbits;
    int32_t m_paralysis = 0;
    int32_t m_vibrationX = 0;
    int32_t m_vibrationY = 0;
    QLua* m_shared = nullptr; // the cached "enemy.lua", not owned
    uint8_t m_alwaysAnimate = 0;
    int32_t m_alpha = 255;
    uint8_t m_npc = 0; // never held inside the view
    int32_t m_state = TSL_ENEMY_IDLE;
    QRect m_attackRect{-8, -32, 8, -16};
    QRect m_damageRect{-24, -48, 24, 0};
    QRect m_bodyRect{0, 0, 0, 0};
    QRect m_areaRect{0, 0, 0, 0}; // holds the base position under the area-limited flag
    uint8_t m_seen = 0;
    int32_t m_autoDelete = 0; // 0 off, 1 waiting to be seen, 2 seen, 3 leaving
    int32_t m_restoreFrames = 0;
    int32_t m_restoreFramesSlash = 0;
    int32_t m_restoreLeft = 0; // -1: the enemy does not return
    QVec2 m_restorePos;

protected:
    // The pieces of UpdateState, for enemies that keep their own copy of the state machine.
    void StepState();
    void StepEntering();
    void StepRecoil();
    void StepHit();
    void StepParalysed();
    void StepReturning();
    void ClampBase();
    void StartReaction(const tslHitRecord* a_hit, int32_t a_frames, const QVec2& a_dir, float a_distance);
    // The default drawing in its three steps: the flash colour and the satellites behind the
    // body; the animation player's current page of a_ani at 2x, white with the enemy's alpha,
    // mirrored when the facing differs from the animation's own, while the enemy is within 320
    // pixels of the view (nothing without an animation); the satellites in front.
    void BeginDraw();
    void DrawPage(QAni* a_ani);
    void EndDraw();
};

// Credits a defeat, whatever kind of enemy died at (x, y): the score goes to the game's total and
// rolls the HUD's score counter, the gain moves the stage's mana density (kept within 0..1), the
// defeat sound plays and a death burst drifts with a fifth of the velocity (still without one).
void tslEnemy_OnDefeated(float a_x, float a_y, int32_t a_score, float a_gain, const QVec2* a_velocity);

// The player's point 0 in world coordinates; false, with the point left as it is, without a player.
bool tslEnemy_PlayerPoint(QVec2* a_point);

// Keeps the character's point 1 at least 16 pixels inside the view's left and right edges and
// at least 32 below its top.
void tslEnemy_ClampIntoView(tslCChara* a_chara);
// The enemy noise burst at (x, y): a growing flash, a dip of the mana density display that comes
// back over 2 n frames, a pulse of the screen noise with the intensity for n frames, and a sound.
void tslEnemy_Noise(float a_x, float a_y, int32_t a_intensity, int32_t a_frames);
// The noise burst at the character, intensity -1 for 60 frames.
void tslEnemy_NoiseAtChara(tslCChara* a_chara);
