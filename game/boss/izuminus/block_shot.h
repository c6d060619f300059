// Block shots: single lit cubes drawn through the cube-cell renderer that bosses throw at the
// player. The base carries the cube, its spin, its life and its boxes: a shot hits once, dies to
// the player's attacks (often leaving a gem) and vanishes with a puff where it crosses the
// terrain. The falling shot rises out of a wall, hovers, flies at a point short of the player,
// bounces once and vanishes at the next contact; the orbital shot circles its parent's core on an
// ellipse and turns dangerous after fading in.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QTexRenderTarget;

// Flag bit of the shots the stage script removes with l_delshot.
inline constexpr uint32_t TSL_BLOCKSHOT_SHOT_FLAG = 0x4000;

class CIzuminusBlockShot_ : public tslCChara {
public:
    ~CIzuminusBlockShot_() override;

    void Draw() override;
    // Index 0 only: damage (-16, -16, 16, 16) while switched on and not invincible, attack and body
    // (-8, -8, 8, 8) while switched on; nothing at life 0 or once killed.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Damage 2 without attributes, sparks and a sound; the shot is spent.
    void OnAttackHit(tslHitRecord* a_hit) override;
    // Puffs out where this frame's movement crosses the first line (else where it stands) and dies.
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    // The cube itself, at the current world origin of the cell target's pass. Draw lays over only
    // the part of the target that tslCell_DrawMesh reached, so the cube is drawn through it.
    virtual void DrawCube();

    float m_angleX = 0.0f; // radians
    float m_angleY = 0.0f;
    float m_angleZ = 0.0f;
    QTexRenderTarget* m_target = nullptr; // the cell renderer's shared target, one reference held
    uint8_t m_damageBox = 0;
    uint8_t m_attackBox = 0;
    uint8_t m_bodyBox = 0;
    int32_t m_alpha = 0; // 0..255

protected:
    CIzuminusBlockShot_(float a_x, float a_y);

    // Adds the spin of one frame to the three angles.
    void Spin();
};

class CIzuminusFallingBlockShot : public CIzuminusBlockShot_ {
public:
    // Waits a_delay frames, rises by a_rise (negative is up) and fades in, hovers for 60 frames
    // (circling a little with a non-zero a_wobble), then flies.
    CIzuminusFallingBlockShot(float a_x, float a_y, float a_rise, float a_wobble, int32_t a_delay);

    void Step() override;
    // The first contact bounces the shot; the next one ends it.
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;

    int32_t m_state = 0; // 0 delay, 1 start, 2 rise, 3 arm, 4 hover, 5 aim, 6 fly
    float m_wobble = 0.0f;
    uint8_t m_bouncePending = 1;
    int32_t m_counter = 0;
    QTweenF m_rise;
    QTweenI m_fade;

private:
    void RunState();
};

// Rises 160 pixels at once, wobbling.
CIzuminusFallingBlockShot* CIzuminusFallingBlockShot_Create(float a_x, float a_y);

// A parent of orbital shots answers these GetParam ids with the point to circle.
enum : int32_t { TSL_BLOCKSHOT_PARAM_CORE_X = 800, TSL_BLOCKSHOT_PARAM_CORE_Y = 801 };

class CIzuminusOrbitalBlockShot : public CIzuminusBlockShot_ {
public:
    // a_start: the starting place on the ellipse as a fraction of a turn.
    CIzuminusOrbitalBlockShot(tslCChara* a_parent, float a_start);

    void Step() override;

    int32_t m_parentId = 0; // looked up every step; a parent gone ends the shot
    float m_phase = 0.0f;   // radians
    int32_t m_counter = 120;
    int32_t m_fadeMode = 0; // 0 waiting, 1 fading in
};
