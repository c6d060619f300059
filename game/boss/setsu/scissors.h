// The Setsu fight's flying blades, drawn with Setsu's sword. A parent blade sweeps once round an
// ellipse above the stage and every so many degrees leaves a copy behind; each copy hovers,
// spins up or turns toward its target and, after its own delay, throws itself at a point beside
// the player, then flies off screen. Mode 0 leaves six copies that are lobbed, mode 1 thirteen
// that dash in a straight line. Every blade has a 48 x 48 attack box in every state.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// The common base: the fields, with an empty Step and Draw; the blades draw and box themselves
// through the shared helpers.
class CScissors_ : public tslCChara {
public:
    CScissors_();

    void Step() override;
    void Draw() override;

    float m_angle = 0.0f; // degrees, the drawn rotation
    QTweenF m_spin;       // degrees per frame added to the angle
    QTweenI m_alpha;      // opacity of the blade
    QTweenI m_glow;       // opacity of the additive glow (mode 0)
    int32_t m_state = 0;
    int32_t m_mode = 0; // 0 lobbed copies, 1 dashing copies

protected:
    // The three tweens' frame.
    void StepTweens();
    // The sword picture at the blade's angle: mode 0 the glow page additively and the blade
    // page, mirrored unless facing left; mode 1 the thrown page turned a quarter back.
    void DrawBlade();
    // Kind 1, index 0: (-24, -24, 24, 24), value -1; otherwise 0.
    static int32_t BladeBox(QRect* a_rect, int32_t a_kind, int32_t a_index);
};

// The sweeping parent; (m_centreX, m_centreY) is the centre of its ellipse.
class CParentScissors : public CScissors_ {
public:
    CParentScissors(float a_x, float a_y, int32_t a_mode);

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;

    int32_t m_frames = 0;
    int32_t m_copies = 0;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    float m_sweepAngle = 90.0f; // degrees
    float m_endAngle = 450.0f;
    float m_lastSpawnAngle = 0.0f;
};

// A copy left by the parent: waits a_delay frames after spinning up, then flies at the point
// a_sideOffset beside the player.
class CCopyScissors : public CScissors_ {
public:
    CCopyScissors(float a_x, float a_y, int32_t a_delay, float a_sideOffset, int32_t a_mode, int32_t a_facing);

    void Step() override;
    void Draw() override;
    // 1: on to the end of the hover (state 3); other codes ignored.
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;

    // The point the copy flies at: a_sideOffset beside the player, on the side toward the copy
    // unless that side lies off the view.
    QVec2 TargetPoint() const;

    int32_t m_counter = 0;
    int32_t m_delay = 0;
    int32_t m_frames = 0;
    float m_sideOffset = 0.0f;
    bool m_trail = false;

private:
    // Degrees from the copy to its target point.
    float Aim() const;
    void Launch();
};

// A parent in mode 0 (six lobbed copies) or mode 1 (thirteen dashing copies) centred on (x, y);
// the caller sets its facing and queues it.
CParentScissors* CParentScissors_Create(float a_x, float a_y);
CParentScissors* CParentScissors_CreateMode1(float a_x, float a_y);
