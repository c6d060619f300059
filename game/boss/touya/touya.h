// Touya: a human-shaped swordsman boss ("TOUYA_BOSS", collision group 2). Created talking with
// the AI off; the stage script starts the fight and switches the AI on.
#pragma once

#include <cstdint>

#include "game/boss/common/human_frame.h"
#include "game/boss/touya/touya_ai.h"

// Touya's own action codes.
inline constexpr int32_t tslTouya_ActTalkNpc = 0x1041;
inline constexpr int32_t tslTouya_ActAttack1 = 0x1046;
inline constexpr int32_t tslTouya_ActAttack2 = 0x1047;
inline constexpr int32_t tslTouya_ActAttack3 = 0x1048;
inline constexpr int32_t tslTouya_ActAttack4 = 0x1049;
inline constexpr int32_t tslTouya_ActDash = 0x8104A;
inline constexpr int32_t tslTouya_ActDashEnd = 0x104B;
inline constexpr int32_t tslTouya_ActBackstep = 0x104C;
inline constexpr int32_t tslTouya_ActSlash1 = 0x104E;
inline constexpr int32_t tslTouya_ActSlash2 = 0x104F;
inline constexpr int32_t tslTouya_ActDash2 = 0x1053;
inline constexpr int32_t tslTouya_ActRun2 = 0x1054;
inline constexpr int32_t tslTouya_ActRun2Loop = 0x1055;
inline constexpr int32_t tslTouya_ActRunStop = 0x1056;
inline constexpr int32_t tslTouya_ActStartEnd = 0x1058;
// Touya's type code.
inline constexpr int32_t tslTouya_Type = 41;

class tslCTouya : public tslCHumanBoss {
public:
    tslCTouya();
    ~tslCTouya() override;

    // 11 invincible, 16 guarding (the crouching guards too); the rest the frame's.
    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void UpdateAction(bool a_ended) override;

    // ACT_GUARD, ACT_GUARD_END, ACT_JUMP_GUARD and the crouching guard actions.
    bool IsGuarding() const;

    tslTouyaAI m_ai;
    tslHitWindow m_hitWindow;

protected:
    void BeginAI() override { m_ai.m_chara = this; }
    int32_t AIState() override { return m_ai.m_state; }
    void RunAI() override { m_ai.Run(); }
    bool AttackBox(QRect* a_box) override;
    void EndAI() override { m_ai.m_chara = nullptr; }
};
