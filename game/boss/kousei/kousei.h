// Kousei: a human-shaped character that is either a boss ("KOUSEI_BOSS", collision group 2) or a
// map character that plays scripted motions ("KOUSEI", "KOUSEI_NPC", group 0). Both forms are the
// same character with the AI off at creation; the stage script switches it on and sends actions.
#pragma once

#include <cstdint>

#include "game/boss/common/human_frame.h"
#include "game/boss/kousei/kousei_ai.h"

// Kousei's own action codes.
inline constexpr int32_t tslKousei_ActGroundAttack = 0x1046;
inline constexpr int32_t tslKousei_ActJumpAttack = 0x1047;
inline constexpr int32_t tslKousei_ActDashLanding = 0x104B;
inline constexpr int32_t tslKousei_ActBackstep = 0x104C;
inline constexpr int32_t tslKousei_ActBackJump = 0x80050;
inline constexpr int32_t tslKousei_ActDash = 0x8104A;
// Kousei's type code.
inline constexpr int32_t tslKousei_Type = 38;

class tslCKousei : public tslCHumanBoss {
public:
    // a_group: 2 for the boss, 0 for the map character.
    explicit tslCKousei(int32_t a_group);
    ~tslCKousei() override;

    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void UpdateAction(bool a_ended) override;

    tslKouseiAI m_ai;
    tslHitWindow m_hitWindow;

protected:
    void BeginAI() override { m_ai.m_chara = this; }
    int32_t AIState() override { return m_ai.m_state; }
    void RunAI() override { m_ai.Run(); }
    bool AttackBox(QRect* a_box) override;
    void EndAI() override { m_ai.m_chara = nullptr; }
    void AfterFrameEvents() override;
};
