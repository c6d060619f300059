// Matsurika: a hovering caster boss ("MATSU_BOSS", collision group 2). She floats in a slow
// figure-of-eight, is drawn from a layered idle pose whose arm and upper layers follow her
// attacks, trails a ribbon from her hand and hides behind a barrier until enough hits break it.
// Created talking with the AI off; the stage script starts the fight and switches the AI on.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/human_frame.h"
#include "game/boss/matsurika/matsurika_ai.h"

class tslCRibbon2;

// Matsurika's own action codes.
inline constexpr int32_t tslMatsurika_ActCast = 0x1046;
inline constexpr int32_t tslMatsurika_ActFly = 0x1059;
inline constexpr int32_t tslMatsurika_ActFlyTurn = 0x105A;
inline constexpr int32_t tslMatsurika_ActLying = 0x45C;
inline constexpr int32_t tslMatsurika_ActKnockdown = 0x8045B;
inline constexpr int32_t tslMatsurika_ActHover = 0x800001;
// Commands that change the arm pose and leave the action alone.
inline constexpr int32_t tslMatsurika_PoseRest = 0x800002;
inline constexpr int32_t tslMatsurika_PoseAttack = 0x800003;
// Matsurika's type code.
inline constexpr int32_t tslMatsurika_Type = 46;
// The hand, the ribbon's anchor and where her spells start.
inline constexpr int32_t tslMatsurika_PointHand = 5;

class tslCMatsurika : public tslCHumanBoss {
public:
    tslCMatsurika();
    ~tslCMatsurika() override;

    // 11 also while the AI keeps her invincible, 17 also while hovering; 15, 16 and 19 the
    // character's (0); the rest the frame's.
    float GetParam(int32_t a_id) override;
    // The character's: the guard count is never raised by her own code.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Points 0 and 3 the body centre; 5 the hand, only while hovering or flying.
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    // She never falls: outside floating frames she only settles onto ground underfoot.
    void CheckFall() override { CheckFallHovering(); }
    void UpdateAction(bool a_ended) override;
    // The screen darkening's step, then the frame's AI driver.
    void StepAI() override;

    QTweenI m_upper{0, 0, 0, 0, -1, 0, 0}; // which of the idle pose's layers 0 and 1 is drawn
    QTweenI m_pose{3, 3, 3, 3, -1, 0, 0};  // 0..3: the arm layer 3 + pose and the hand point
    CBossActionMat m_ai;
    float m_hoverX = 0.0f; // the floating body's drawing offset
    float m_hoverY = 0.0f;
    tslCRibbon2* m_ribbon = nullptr;
    tslHitWindow m_shieldWindow{0, 0, 180, 15};
    tslHitWindow m_exposedWindow{0, 0, 240, 3};
    int32_t m_damageTimer = 0; // 0 until the first ordinary exposed hit, then 20 for good
    int32_t m_damageSide = 0;  // which stand-damage motion the next hit plays

protected:
    void BeginAI() override { m_ai.m_chara = this; }
    int32_t AIState() override { return m_ai.m_state; }
    void RunAI() override { m_ai.Run(); }
    void EndAI() override { m_ai.m_chara = nullptr; }

private:
    // The frame's step skeleton with her AI condition: the motion, UpdateAction with the AI, the
    // frame events and their reruns after an action change.
    void StepMotion();
    // The AI driver, unless the AI is off or she has no life left.
    void DriveAI();
    // The idle pose: the arm layer, the body layer and the upper layer of the current page.
    void DrawIdlePose();
};
