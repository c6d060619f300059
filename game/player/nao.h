// Nao, the gun-carrying playable character: the muzzle table that tells her gun where the muzzle
// is in each stance, the arm pose drawn over her body, the weapon step that drives the gun every
// frame with its screen darkening and recoil, her frame control, her shooting stances as actions
// and her damage and death handling.
#pragma once

#include <cstdint>

#include "game/player/player.h"

struct lua_State;

// The arm's drawing modes.
enum : int32_t {
    tslNaoArm_None = 0,
    tslNaoArm_Ground = 1, // moving through an in-between frame to its target
    tslNaoArm_Air = 2,    // set directly in the air
    tslNaoArm_Slide = 3,
};

// The arm pose: the layer variant drawn over her body (0 at rest, 2 raised, 4 level, 6 lowered,
// the odd ones in between).
struct tslNaoArm {
    int32_t mode = tslNaoArm_None;
    int32_t frames[3] = {0, 0, 0};
    int32_t delay = 0;
    int32_t counter = 0;
    int32_t target = 0;

    // The target when the delay is below 1, else frame value counter / delay.
    int32_t Shown() const;
    // Mode, target, frame value 0 and counter back to 0.
    void Clear();
};

// A muzzle of the muzzle table: pixels from her position for the right-facing stance, degrees.
struct tslNaoMuzzle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t angle = 0;
};

class tslCNao : public tslCPlayer {
public:
    tslCNao();
    ~tslCNao() override;

    void OnCommand(const char* a_command) override;
    float GetParam(int32_t a_id) override;
    void SetAction(int32_t a_action) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void Die() override;
    void CreateAfterImage() override;
    void DrawBody() override;
    void UpdateAction(bool a_ended) override;
    void StartSlash() override;
    QAni* GetMotionAni(int32_t a_motion) override;
    void Control() override;
    void CancelShot() override;
    bool IsRie() override { return false; }
    tslInputRecord* GetInputRecord() override;
    QKeyState GetPad() override;

    // Not during a power-up's download delay, and with a store that is neither exhausted nor empty.
    bool CanShoot();
    // Pulls the gun's trigger and raises the arm; nothing without a gun.
    void StartShooting();
    // Releases the gun, clears the shot wish, the knockback, the script black alpha and the arm.
    void StopShooting();
    // The muzzle of the current stance. False when the stance has none. Crouching in a motion
    // without an entry of its own gives the muzzle the gun already has.
    bool GetMuzzle(tslNaoMuzzle* a_out);
    // One frame of the gun: muzzle, darkening by charge, update, recoil, a spent gun replaced.
    void StepWeapon();
    // The push back of a charged shot (a_ratio its charge) fired at a_angle degrees.
    void Recoil(float a_ratio, float a_angle);
    // The ground arm pose: 0 rest, 1 raised, 2 level, 3 lowered.
    void SetArmPose(int32_t a_kind);
    // The arm in the air follows the pad's vertical direction; A may start a shot.
    void AimInAir();
    bool IsArmReady();
    // While running: A fires once the arm has reached its pose.
    void RequestRunShot(const QKeyState& a_pad);
    bool IsFiring();

    // The stance handlers of UpdateAction.
    void UpdateStand(bool a_hold);
    void UpdateLookUp(bool a_hold);
    void UpdateCrouch(bool a_hold);
    void UpdateStandShot();
    void UpdateRun(bool a_ended);
    void UpdateRunEnd(bool a_ended);
    void DownShotSwitch(int32_t a_motion, int32_t a_loop);

    QVec2 m_powderStand;
    QVec2 m_powderLookUp;
    QVec2 m_powderCrouch;
    int32_t m_armTimer = 0;
    tslNaoArm m_arm;
    bool m_recoilLock = false;
    lua_State* m_muzzles = nullptr;
};

// Creates Nao with the standard gun, plays the weapon sound and returns her, not yet queued. A
// failed allocation ends the program.
tslCPlayer* tslNao_Create();

// The muzzle entry a_key ({x, y, angle}) of a muzzle table, truncated.
tslNaoMuzzle tslNao_ReadMuzzle(lua_State* a_ls, const char* a_key);
