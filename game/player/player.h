// The playable character base: what Nao and the Rie family share. Its tuning table (read from
// "nao.lua" or "rie.lua"), its animation player and motion, the action code, the mana store, the
// gun, the power-up state, the two barriers, the air-jump counters, the invincibility blink, the
// per-frame order of its Step and Draw, the shared action entry (ApplyAction), and the shared
// action logic: the input tail, jumps, slides, falls, the common per-action handler and the
// animation-frame commands. The concrete classes supply the operations declared pure below.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/input/keystate.h"
#include "game/core/chara.h"
#include "game/hud/items/item_grant.h"
#include "game/player/gun.h"
#include "game/player/mana_meter.h"

class QAni;
class QAniPlay;
class QLua;
class CProtectionBarrier;
class CRepulsionBarrier;
struct tslInputRecord;

// The values of the player's parameter file that the player code keeps, by key name.
struct tslPlayerParams {
    int32_t ARM_TIMER = 0;
    int32_t ARM_DELAY = 0;
    float SLIDING_MINSPEED = 0.0f;
    float ACCEL_GRAV_Y = 0.0f;
    float ACCEL_GRAV2_Y = 0.0f;
    float MAX_FALL_SPEED_Y = 0.0f;
    float JUMP_SPEED_Y_UP = 0.0f;
    float jx0 = 0.0f;
    float jx1 = 0.0f;
    int32_t START_CHARGE_TIME = 0;
    int32_t DOWN_MUTEKI_TIME = 0;
    float DAMAGE_VX = 0.0f;
    float DAMAGE_VY = 0.0f;
    float DEAD_VX = 0.0f;
    float DEAD_VY = 0.0f;
    int32_t MIN_SLIDING_TIME = 0;
    int32_t PLAYER_HP = 0;
    int32_t PLAYER_MANA = 0;
    int32_t PLAYER_MAX_CHARGE = 0;
    int32_t PLAYER_MANA_DELAY = 0;
    int32_t PLAYER_MANA_GAIN = 0;
    int32_t PLAYER_MANA_GAIN_QUICK = 0;
    int32_t PLAYER_CHARGE_SPEED = 0;
    int32_t DAMAGE_WAVE_X = 0;
    int32_t PLAYER_NO_RECOVERY_TIME = 0;
    float SHOT_RECOIL_SPEED_MIN = 0.0f;
    float SHOT_RECOIL_SPEED_MAX = 0.0f;
    float SHOT_RECOIL_FRICTION = 0.0f;
    float ENEMY_KNOCKBACK_SPEED = 0.0f;
    float DAMAGE_KNOCKBACK_SPEED_MIN = 0.0f;
    float DAMAGE_KNOCKBACK_SPEED_MAX = 0.0f;
    float DAMAGE_KNOCKBACK_FRICTION = 0.0f;
    int32_t DAMAGE_KNOCKBACK_TIME_MAX = 0;
    int32_t DAMAGE_CHANGE_ANI_TIME = 0;
    int32_t DAMAGE_RECOVERY_TIME = 0;
    int32_t DAMAGE_MUTEKI_TIME = 0;
    float MUZZLE_EFF_MINSCALING = 0.0f;
    float MUZZLE_EFF_MAXSCALING = 0.0f;
    int32_t SCREEN_BLACK_MAXALPHA = 0;
    int32_t KNOCKBACK_MAX_TIME = 0;
    int32_t HIT_WAIT = 0;
    int32_t FallQuakeX = 0;
    int32_t FallQuakeY = 0;
    int32_t FallQuakeTime = 0;
    int32_t HitHeadQuakeX = 0;
    int32_t HitHeadQuakeY = 0;
    int32_t HitHeadQuakeTime = 0;
    int32_t HitHeadEffectY = 0;
    int32_t DAMAGE_TIME = 0;
    int32_t DAMAGE_DOWN_VAL = 0;
    float RollingFallSpeedX = 0.0f;
    float RollingFallSpeedY = 0.0f;
    float HitHeadSpeedY = 0.0f;
};

// The two body boxes in local coordinates: standing, and low (crouching, sliding).
inline constexpr QRect kPlayerBodyStand{-24, -150, 24, 0};
inline constexpr QRect kPlayerBodyLow{-24, -90, 24, 0};

// Flag-word bits of the player's action logic.
enum : uint32_t {
    TSL_PLAYER_MOVABLE = 0x100,            // the pad may end runs, crouches and guards
    TSL_PLAYER_END_SLIDE = 0x400,          // in an end-slide area this frame
    TSL_PLAYER_STOP_ROLLING = 0x800,       // in a stop-rolling area this frame
    TSL_PLAYER_ROLLING_FALL_MODE = 0x1000, // rolls and slides off an edge keep rolling
    TSL_PLAYER_ACTION_RESTARTED = 0x2000,  // SetAction set the action it already had
};

class tslCPlayer : public tslCChara {
public:
    // Kind 0 builds from "nao.lua" and "nao.jml", kind 1 from "rie.lua" and "rie.jml"; any other
    // kind reads no file (all parameters 0, no animation document).
    explicit tslCPlayer(int32_t a_kind);
    ~tslCPlayer() override;

    // The character's operations this class gives a body.
    void OnCommand(const char* a_command) override;
    void SetDirection(int32_t a_dir) override;
    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    void OnHitHead() override;
    int32_t GetAction() override;
    bool ShouldClearHitSet() override;
    int32_t GetAlpha() override;
    bool IsDead() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    void OnLanding() override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;

    // The player's own operations; the pure ones are each concrete class's.
    // An after-image of the current frame, queued.
    virtual void CreateAfterImage() = 0;
    // The current animation frame at the origin of the current transform, mirrored by facing.
    virtual void DrawBody() = 0;
    // The current page of the action animation with its offsets, mirrored when the facing is set
    // and differs from the animation's own, showing the layer variant a_variant.
    void DrawAniPage(int32_t a_variant);
    // True while the flag word has the no-knockback bit; the attacker is not looked at.
    virtual bool IgnoresKnockback(tslCChara* a_attacker);
    // The start of the death: unless invincible, life 0, the mana store emptied and waiting, the
    // fall-back velocity and gravity, ACT_DEAD and the input tail. Die of the concrete classes
    // calls it.
    virtual void StartDeath();
    // The per-action handler of the concrete class; it calls UpdateCommonAction for the shared
    // actions. a_ended: the animation reached its end this frame.
    virtual void UpdateAction(bool a_ended) = 0;
    // Starts the melee attack of the slash command.
    virtual void StartSlash() = 0;
    // The animation of a motion, from the class's motion set.
    virtual QAni* GetMotionAni(int32_t a_motion) = 0;
    // The per-frame input-driven control, called by Step.
    virtual void Control() = 0;
    // Stops any shooting before the gun is replaced.
    virtual void CancelShot() = 0;
    virtual bool IsRie() = 0;
    // The input record the character obeys.
    virtual tslInputRecord* GetInputRecord() = 0;
    // The key state inside the input record.
    virtual QKeyState GetPad() = 0;

    // Actions and motions.
    // The motion switch: motion id, frames in motion 0, the animation player reset onto the
    // motion's animation (motion 0's when it has none) and the frame data of the same name.
    void SetMotion(int32_t a_motion, bool a_loop);
    // The shared action entry every concrete SetAction falls back to.
    void ApplyAction(int32_t a_action);
    // Velocity from the current animation's header: x = facing x its first value, y = its second.
    void SetVelocityFromMotion();
    // The page becomes the first page of loop section a_loop (its last page while playing
    // backward) when the animation has more than a_loop sections.
    void EnterLoop(int32_t a_loop);

    // The shared action logic.
    bool IsAirborne();
    void UseAirJump();
    void ProcessInput(bool a_ended);
    bool TrySlashCommand();
    bool TryJump();
    bool TrySlide();
    void CheckFall();
    void UpdateCommonAction(bool a_ended);
    void AirControl();
    void UpdateCrouchLoop();
    void UpdateLookupLoop();
    bool SlopeEndsSlide();
    bool CanHighJump();
    bool CanJump();
    bool CanSlide();
    bool CanSlash();
    void LandHard();
    void HitHeadImpact();
    void JumpTakeoffEffect();
    void SpawnMuzzlePowder(float a_dx, float a_dy);

    // Small shared queries.
    // Whether the standing body box at the position meets nothing in the map's collision world.
    bool HasBodySpace();
    // The distance to the ground below reported by a 1000-unit downward sweep of the body box;
    // -1.0 without a body box or when nothing is met.
    float ProbeGroundBelow();

    // Damage. The concrete classes' OnDamaged refuse hits while invincible, then call these.
    // The accounting of one hit: the combo reduction (10 % less per quick hit after the first, at
    // most 90 %), the damage effect at the hit point and the life lost. Returns whether the hit
    // knocks the character down (a strong hit, a third quick hit, or enough combo damage).
    bool TakeDamage(tslHitRecord* a_hit);
    // Chooses and starts the reaction to a hit from its attributes, the stance and whether it came
    // from the front.
    void ReactToDamage(tslHitRecord* a_hit, bool a_down);
    // Reaction a_n (0 to 7) unless the attacker's knockback is ignored, then the input tail.
    void ApplyDamageReaction(int32_t a_n, tslCChara* a_attacker);
    // Reaction a_n's action and velocity, the damage countdown and gravity.
    void StartDamageReaction(int32_t a_n);
    // The small flinch of a standing or crouching character with its horizontal knockback.
    void ReactStandingHit(tslCChara* a_attacker, bool a_frontal);
    void ReactCrouchingHit(tslCChara* a_attacker, bool a_frontal);
    // A hit the character takes: the damage voice and noise (not for attribute 0x10000), the
    // accounting, the reaction and the push-back of the attacker.
    void SufferHit(tslHitRecord* a_hit);

    // Power-ups.
    // One frame of the power-up: download delay, flash, active countdown (paused while the HUD is
    // held), then the end of the power-up.
    void StepPowerUp();
    // Ends any power-up: the barriers it gave (a kind-8 one stays while game flag 13 is set, a
    // kind-13 one always), the attack boost, and the gun, which becomes a new standard gun.
    void ResetPowerUp();

    // What the stage does to its player between maps and on a continue.
    // Fills the mana store and clears its emptied flag.
    void RefillMana();
    // Replaces the gun by a new standard gun and ends the power-up's countdown and boost; the
    // barriers, the item kind and the weapon index stay. The HUD's weapon panel slides out.
    void ResetToStandardGun();
    // Releases the protection and the repulsion barrier.
    void ReleaseBarriers();
    // Gives a new repulsion barrier.
    void GiveRepulsionBarrier();
    // Clears the values of the power-up handling that a map change resets.
    void ClearMapPowerUpValues();

    // Fields, in the order of the player record.
    int32_t m_airJumpAllowance = 0; // below 1 no limit, 1 none, 2 or more that many
    int32_t m_airJumpsLeft = 0;
    int32_t m_alpha = 255;
    QAniPlay* m_aniPlay = nullptr; // one counted reference
    int32_t m_action = 0;
    int32_t m_attackHitThisFrame = 0;
    int32_t m_framesInMotion = 0;
    bool m_attackBoost = false;
    QRect m_damageRectJump;
    QRect m_damageRectStand;
    QRect m_damageRectCrouch;
    tslPlayerParams m_params;
    std::unique_ptr<tslManaMeter> m_mana = std::make_unique<tslManaMeter>();
    int32_t m_invincibleTimer = 0; // negative: never runs out
    int32_t m_blink = 0;
    int32_t m_motion = 0;
    bool m_shotRequest = false;
    int32_t m_damageCountdown = 0;
    std::unique_ptr<tslCGun> m_gun; // null while none
    bool m_recoveryInvinciblePending = false;
    uint8_t m_standRecovery = 0; // the stand glow: set while an item stand heals the player
    CProtectionBarrier* m_protectionBarrier = nullptr; // one counted reference, null while none
    CRepulsionBarrier* m_repulsionBarrier = nullptr;   // one counted reference, null while none
    QVec2 m_prevFeet; // point 1 in world coordinates at the end of the previous Step
    int32_t m_powerUpState = 0; // 0 none, 1 download delay, 2 download flash, 3 active countdown
    int32_t m_powerUpItem = 0;  // item kind of the power-up
    int32_t m_powerUpIcon = -1; // the weapon panel's picture; negative: none
    int32_t m_powerUpWeapon = -1; // weapon index it gives; -1 for none
    int32_t m_powerUpStartDelay = 0;
    int32_t m_powerUpDuration = 0;
    int32_t m_powerUpTimer = -1;
    int32_t m_frameCounter = 0;
    int32_t m_comboStartTick = 0;
    int32_t m_comboDamage = 0;
    int32_t m_comboHits = 0;

protected:
    // Only the character part and the fields' first values, no file read and nothing set up:
    // the still player's constructor, for the test doubles that must not read a player file.
    tslCPlayer();
};

// A player that stands still: no motions, no input, nothing drawn. Test doubles use it where any
// player will do. Its constructor reads no file.
class tslCStillPlayer : public tslCPlayer {
public:
    tslCStillPlayer();
    void CreateAfterImage() override {}
    void DrawBody() override {}
    void UpdateAction(bool) override {}
    void StartSlash() override {}
    QAni* GetMotionAni(int32_t) override { return nullptr; }
    void Control() override {}
    void CancelShot() override {}
    bool IsRie() override { return false; }
    tslInputRecord* GetInputRecord() override;
    QKeyState GetPad() override { return QKeyState{}; }
};

extern tslCPlayer* g_player;

// The HUD's power-up ratio of g_player: the download's progress in state 1, 1.0 in state 2, the
// share of the active countdown left in state 3, 0.0 otherwise (and without a player).
float tslPlayer_GetGunGaugeRatio();
// One of Nao's four damage voices, picked by the engine's generator.
void tslPlayer_PlayDamageVoice();
// For g_player only: the stage's noise overlay jumps by max(4 x damage, 10) and fades out over 30
// frames.
void tslPlayer_AddDamageNoise(tslCChara* a_chara, int32_t a_damage);
// Whether player 1 holds a repulsion barrier (false while no player exists).
bool tslPlayer_HasRepulsionBarrier();
// Starts the download of an item's power-up on player 1: its item id, weapon index, icon,
// download and duration frames; the timer counts the download down (state 1) and the HUD's
// download rings go on. Nothing without a player.
void tslPlayer_GrantItemPowerUp(const tslItemGrantInfo* a_info);
// Ends player 1's power-up and starts an active countdown of a_frames with no icon and no weapon
// (state 3). Nothing without a player.
void tslPlayer_ResetPowerUpTimed(int32_t a_frames);
