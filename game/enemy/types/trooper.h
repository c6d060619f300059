// The Trooper: a ground soldier with a jet pack, walked, run, braked and turned by its script
// ("trooper.lua"), lobbing Chalazis at the player every three seconds and perhaps carrying a
// shield in one of three shapes that blocks or reflects the player's shots until it breaks. It
// enters the scene in one of seven ways. Its generator releases Troopers one after another.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara_query.h"
#include "game/enemy/enemy2.h"

class QEdge;

// Creation flags of a Trooper (one packed word).
enum : int32_t {
    TSL_TROOPER_SHIELD_TYPE = 0xF,    // 0 none; 1, 2, 3 the three shapes
    TSL_TROOPER_ACTION_TYPE2 = 0x10,  // copied into script variable 30
    TSL_TROOPER_SHIELD_ENTRY = 0xF00, // 0x100 raised; 0x200 raised and fixed; else lowered
    TSL_TROOPER_ENTER_TYPE = 0xF000,  // 0 in place ... 0x6000 ambush
    TSL_TROOPER_TRIGGER = 0xF0000,    // read by the generator
    TSL_TROOPER_COLOUR = 0xF00000,    // 0 the throwing kind, else the other picture
};

// The point the Trooper and the bosses built on its body share: (0, -80) for ids 0, 2 and 3,
// (0, 0) for the others; always true.
bool CTrooper_GetLocalPoint(QVec2* a_point, int32_t a_id);

class CTrooper : public tslCEnemy2 {
public:
    CTrooper(int32_t a_actionType, float a_x, float a_y, int32_t a_flags);
    // Lets go of the body picture.
    ~CTrooper() override;

    void OnCommand(const char* a_command) override;
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    void OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;
    void OnLanding() override;

    int32_t ShieldType() const { return m_creationFlags & TSL_TROOPER_SHIELD_TYPE; }
    int32_t EnterType() const { return m_creationFlags & TSL_TROOPER_ENTER_TYPE; }

    // States: 0 start, 1 waiting for the trigger, 2-8 the entries, 9-10 standing, 11-12 walking,
    // 13-14 running, 15-16 braking, 17-18 knocked back, 19-20 turning about, 21-22 working the
    // shield, 23-24 falling, 25 defeated.
    int32_t m_state = 0;
    int32_t m_frameCounter = 0;
    float m_walkSpeed = 2.0f;
    float m_runSpeed = 4.0f;
    float m_ambushRange = 0.0f;
    float m_spinAngle = 0.0f; // radians: the type 3 shield's rotation
    float m_spinSpeed = 0.0f;
    int32_t m_shieldMode = 0; // 0 none, 1 carried lowered, 2 raised
    int32_t m_shieldStrength = 10;
    QRect m_shieldBox;
    QEdge* m_body = nullptr; // counted reference
    QTweenF m_shieldTween{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_appearTween{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_fallTween{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenI m_alphaTween{0, 0, 0, 0, -1, 0, 0};
    tslDamageBlink m_hitReaction;
    int32_t m_entryShadow = 1;
    int32_t m_creationFlags;
    int32_t m_sparkleCounter = 0;

private:
    void RunStates();
    bool Triggered() const;
    void Enter();
    void ComputeShieldBox();
    void ShowPage(int32_t a_page, bool a_loop);
    void ThrowChalazi();
    void Powder(int32_t a_count, float a_px, int32_t a_lifeBase, int32_t a_lifeRange, float a_vxSign, float a_vx0,
                float a_vx1, float a_vy0, float a_vy1);
    void DrawShield();
};

// Releases "count" Troopers (at least one) "interval" + 2 frames apart once its trigger holds,
// then removes itself.
class CTrooperGenerator : public tslCChara {
public:
    CTrooperGenerator(int32_t a_actionType, float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval);
    void Step() override;

    int32_t m_actionType;
    int32_t m_creationFlags;
    int32_t m_count;
    int32_t m_interval;
    int32_t m_countdown = 0;
    int32_t m_state = 0; // 0 waiting, 1 release, 2 counting down, 3 finished
};
