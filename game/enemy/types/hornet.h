// The Hornet: a flying enemy that wakes when the player comes within 400 pixels horizontally,
// swoops to a point above and ahead of the player, sways there, brakes and fires one shot at the
// player, moves to a second point, sways again and flies off out of the view. The frames of its
// character document "hornet.jml" ("MAIN") carry its velocities and the "GNPowder" command that
// makes it shed powder.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

class QEdge;

// The Hornet's own action codes.
enum : int32_t {
    CHORNET_ACT_SHOOT = 0x800060,
    CHORNET_ACT_FLY = 0x800061,
};

class CHornet : public tslCEnemy2 {
public:
    // a_actionType is kept as parameter 5 (unused by the Hornet); the low four bits of a_flags
    // choose the colour.
    CHornet(int32_t a_actionType, int32_t a_flags);
    ~CHornet() override;
    CHornet(const CHornet&) = delete;
    CHornet& operator=(const CHornet&) = delete;

    void OnCommand(const char* a_command) override;
    void SetAction(int32_t a_action) override;
    int32_t GetAction() override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;

    // One pass of the behaviour; Step repeats it while it changes the state.
    void Think();
    // Two powder particles behind the Hornet, on even frames and four times in five.
    void ShedPowder();

    int32_t m_currentAction = CHORNET_ACT_FLY;
    QEdge* m_edge = nullptr; // counted reference
    int32_t m_frameCounter = 0;
    int32_t m_timer = 0;
    int32_t m_actionFrames = 0; // passes since the last SetAction
    int32_t m_reaim = 0;        // passes spent swooping
    QVec2 m_target;
    int32_t m_state = 0;
};
