// The guns Nao holds: plain objects owned by their player, stepped once a frame with the owner's
// key state, that turn the fire button into shots, charge glows, mana use and sounds. Six guns,
// addressed by a weapon index: 0 standard, 1 wide, 2 rapid, 3 homing, 4 laser, 5 formatter.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "engine/app/mathutil.h"

class tslCPlayer;
class tslCChargeMuzzleEffect;
struct tslManaMeter;
struct QKeyState;

// What a gun's Update reports to its owner.
enum : int32_t {
    tslGunStatus_Idle = 0,
    tslGunStatus_Busy = 1,
    tslGunStatus_FormatterCharged = 2, // the formatter's cut-in has started
    tslGunStatus_Shot = 3,
    tslGunStatus_ChargedShot = 4,
};

inline constexpr int32_t tslGun_Standard = 0;
inline constexpr int32_t tslGun_Wide = 1;
inline constexpr int32_t tslGun_Rapid = 2;
inline constexpr int32_t tslGun_Homing = 3;
inline constexpr int32_t tslGun_Laser = 4;
inline constexpr int32_t tslGun_Formatter = 5;

class tslCGun {
public:
    tslCGun(tslCPlayer* a_owner, int32_t a_weapon);
    virtual ~tslCGun() = default;
    tslCGun(const tslCGun&) = delete;
    tslCGun& operator=(const tslCGun&) = delete;

    // Pulls the trigger: starts a volley.
    virtual void Reset() = 0;
    // One frame of the gun; only the hold counter of button A is read.
    virtual int32_t Update(const QKeyState& a_pad) = 0;
    // A volley runs: the state is not idle (one body for all guns).
    virtual bool IsFiring();
    virtual void SetMeter(tslManaMeter* a_meter);
    virtual void SetMuzzleEffectScale(float a_min, float a_max);
    // Lets go of the trigger: ends a volley.
    virtual void Release() = 0;
    virtual bool IsCharging();
    virtual bool IsFullyCharged();
    virtual float GetChargeRatio();
    // No gun draws anything; the owner calls it at the muzzle.
    virtual void Draw();
    // A spent gun is replaced by the standard gun.
    virtual bool IsSpent();
    // The laser beam's remaining power, 100 to 0.
    virtual float GetPower();

    // The muzzle the owner's stance asks for (x already mirrored by the facing). Mid-volley, at
    // an unchanged facing, the muzzle glides there; otherwise it jumps.
    void SetMuzzle(int32_t a_facing, int32_t a_x, int32_t a_y, int32_t a_angle);
    // Keeps the muzzle flash at the muzzle and glides the muzzle 40% of the way per frame.
    void StepMuzzle();
    // Whether a wall lies between the owner and the muzzle, at the muzzle's height.
    bool IsMuzzleInWall();
    // The vanishing effect at the muzzle when it is in a wall.
    bool CheckMuzzleInWall();
    void CreateMuzzleFlash();
    void CreateSonicRing();

    QVec2 MuzzlePosition() const;
    // The angle in the world: mirrored when facing left.
    float WorldAngle() const;

    int32_t m_muzzleFlashId = 0;
    bool m_smoothing = true;
    float m_targetX = 0.0f; // relative to the owner's position, mirrored by the facing
    float m_targetY = 0.0f;
    float m_targetAngle = 0.0f; // degrees, right-facing frame
    int32_t m_shotCount = 0;
    QRect m_muzzleAttackRect{};
    // The muzzle of the current frame, relative to the owner (where the owner draws the gun).
    float m_muzzleX = 0.0f;
    float m_muzzleY = 0.0f;
    float m_angle = 0.0f;
    int32_t m_facing = 1;
    tslCPlayer* m_owner = nullptr;
    int32_t m_weapon = 0;
    int32_t m_state = 0;

protected:
    // Whether a store can pay for a shot: attached, not exhausted and not empty.
    static bool CanPay(const tslManaMeter* a_meter);
    // A new charge glow at the muzzle, queued; its id is kept by the caller.
    int32_t CreateChargeEffect(bool a_charged);
    // Moves the glow to the muzzle with the gun's facing and scales it by the charge.
    void PlaceChargeEffect(int32_t a_id, float a_min, float a_max);
    // Fades the glow over a_frames (unless it already fades) and forgets it.
    static void FadeChargeEffect(int32_t* a_id, int32_t a_frames);
};

// The glow a gun holds by character id; null once it has gone.
tslCChargeMuzzleEffect* tslGun_FindChargeEffect(int32_t a_id);

// The standard, wide and homing guns: one shot and at most one more within ARM_TIMER frames, or,
// in the hold-to-charge mode, a shot charged while the button is held.
class tslCChargingGun : public tslCGun {
public:
    tslCChargingGun(tslCPlayer* a_owner, int32_t a_weapon, const char* a_mana_key, int32_t a_default_cost);

    void Reset() override;
    int32_t Update(const QKeyState& a_pad) override;
    void SetMeter(tslManaMeter* a_meter) override;
    void SetMuzzleEffectScale(float a_min, float a_max) override;
    void Release() override;
    bool IsCharging() override;
    bool IsFullyCharged() override;
    float GetChargeRatio() override;

    int32_t m_noShotTimer = 0;
    int32_t m_holdCounter = 0;
    int32_t m_charge = 0;
    int32_t m_startChargeTime = 0;
    int32_t m_chargeEffectId = 0;
    tslManaMeter* m_meter = nullptr;
    int32_t m_maxCharge = 0;
    int32_t m_chargeSpeed = 0;
    int32_t m_manaCost = 0;
    float m_scaleMin = 1.0f;
    float m_scaleMax = 2.0f;
    int32_t m_repeatWindow = 0;
    int32_t m_armTimer = 0;
    bool m_queued = false;

protected:
    // One firing; false when nothing left.
    virtual bool FireOne();
    // States 1 and 2: the first shot and the repeat window.
    virtual int32_t UpdateVolley(bool a_pressed);
    virtual void FireNormal() = 0;
    virtual void FireCharged() = 0;
    // The charged shot, or the vanishing effect at a muzzle in a wall.
    void FireChargedOrVanish();
    bool HasMana() const;
    void EndCharge();
};

class CStandardGun : public tslCChargingGun {
public:
    explicit CStandardGun(tslCPlayer* a_owner);
    virtual bool IsSpecial() { return false; }

protected:
    void FireNormal() override;
    void FireCharged() override;
};

class CWideGun : public tslCChargingGun {
public:
    explicit CWideGun(tslCPlayer* a_owner);
    virtual bool IsSpecial() { return false; }

protected:
    void FireNormal() override;
    void FireCharged() override;
};

class tslCHomingGun : public tslCChargingGun {
public:
    explicit tslCHomingGun(tslCPlayer* a_owner);
    // One volley of homing lasers at the enemies on screen.
    virtual void Fire(bool a_charged);

protected:
    bool FireOne() override;
    int32_t UpdateVolley(bool a_pressed) override;
    void FireNormal() override { Fire(false); }
    void FireCharged() override { Fire(true); }
};

class tslCRapidGun : public tslCGun {
public:
    explicit tslCRapidGun(tslCPlayer* a_owner);

    void Reset() override;
    int32_t Update(const QKeyState& a_pad) override;
    void SetMeter(tslManaMeter* a_meter) override;
    void Release() override;
    virtual void Fire();
    virtual void Fire(bool a_ignored) { (void)a_ignored, Fire(); }

    int32_t m_intervalCounter = 0;
    int32_t m_interval = 2;
    tslManaMeter* m_meter = nullptr;
    int32_t m_manaCost = 10;

private:
    bool FireOne();
};

class tslCLaserGun : public tslCGun {
public:
    explicit tslCLaserGun(tslCPlayer* a_owner);
    ~tslCLaserGun() override;

    void Reset() override;
    int32_t Update(const QKeyState& a_pad) override;
    void SetMeter(tslManaMeter* a_meter) override;
    void Release() override;
    float GetPower() override;

    QTweenF m_power{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_chargeEffectId = 0;
    tslManaMeter* m_meter = nullptr;
    int32_t m_manaCost = 0;
    int32_t m_laserId = 0;

private:
    void StopLaser();
    void CreateLaser();
    bool FireOne();
};

class tslCFormatterGun : public tslCGun {
public:
    explicit tslCFormatterGun(tslCPlayer* a_owner);

    void Reset() override;
    int32_t Update(const QKeyState& a_pad) override;
    void SetMuzzleEffectScale(float a_min, float a_max) override;
    void Release() override;
    bool IsCharging() override;
    bool IsFullyCharged() override;
    float GetChargeRatio() override;
    bool IsSpent() override { return m_spent; }

    bool m_spent = false;
    int32_t m_charge = 0;
    int32_t m_chargeEffectId = 0;
    int32_t m_maxCharge = 0;
    int32_t m_chargeSpeed = 0;
    float m_scaleMin = 1.0f;
    float m_scaleMax = 2.0f;
};

// The gun of a weapon index (with the weapon-change sound); null for any other index.
tslCGun* tslShot_CreateGun(int32_t a_index, tslCPlayer* a_owner);
// tslShot_CreateGun with the owner's mana store and muzzle-glow scale attached.
tslCGun* tslShot_CreatePlayerGun(tslCPlayer* a_owner, int32_t a_index);
// The standard gun, silently; the caller attaches the store and the scale.
CStandardGun* CStandardGun_Create(tslCPlayer* a_owner);

// charge / maximum, 0 for a maximum of 0 or less.
float tslGun_ChargeRatio(int32_t a_charge, int32_t a_max);

// The homing volley's size n (it fires n - 1 lasers): 3, or 3 + charge × 32 / maximum charged.
int32_t tslHomingGun_VolleySize(bool a_charged, int32_t a_charge, int32_t a_max);
