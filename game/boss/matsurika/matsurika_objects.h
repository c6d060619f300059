// The short-lived characters Matsurika's attacks make: a sweeping lightning flash that only looks
// dangerous, a glowing sphere that throws lightning bolts down to the terrain (a harmless warning
// form and a striking form), a burst that rises from the ground and hurts while it opens, and a
// water pillar whose expanding ring throws the player sideways. Each is map-bound, in update
// group 1 and collision group 2, cannot be damaged, ignores the terrain, and kills itself when
// its run is over; the character manager deletes it and the boss keeps no hold on it.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/lightning_chara.h"
#include "game/boss/common/water.h"
#include "game/core/chara.h"
#include "game/hud/effects_dust.h"

class QEdgePlayer;

// The sweeping flash: shared animation 20 ("effect26.edg", looping) over the lightning glow,
// swung from one angle to another over 15 frames while it thins from twice its width to
// nothing over 30. No boxes.
class CMyLightning : public tslCChara {
public:
    // Angles in degrees.
    CMyLightning(float a_x, float a_y, float a_from, float a_to);
    ~CMyLightning() override;
    CMyLightning(const CMyLightning&) = delete;
    CMyLightning& operator=(const CMyLightning&) = delete;

    void Step() override;
    void Draw() override;

    QEdgePlayer* m_player = nullptr; // owned
    QTweenF m_angle;                 // degrees, sine ease-out
    QTweenF m_width;                 // 2 -> 0, cubic ease-in
};

// Sphere flag bits.
enum : int32_t {
    TSL_SPHERE_BOXES = 0x1,       // the live bolts are attack boxes
    TSL_SPHERE_EFFECTS = 0x2,     // a strike raises the impact cloud and flash and plays the sound
    TSL_SPHERE_RANDOM_SIGN = 0x4, // the slant is mirrored half of the time
};

// A glow that shrinks away over 20 frames while its emitter strikes for the first 10; it lives
// 21 steps. A bolt deals 10 (the shared lightning character's hit).
class CLightningSphere : public tslCLightningChara {
public:
    // The striking form: slants of 5 to 20 degrees, either way, with impact effects and boxes.
    CLightningSphere(float a_x, float a_y);
    // The warning form: slants of a_a to a_b degrees (truncated), either way, no effects, no boxes.
    CLightningSphere(float a_x, float a_y, float a_a, float a_b);

    void Draw() override;
    void Step() override;
    // Attack boxes only, one per live bolt while the boxes flag is set: 32 wide and 80 high,
    // standing on the bolt's end.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;

    QTweenF m_size;      // the glow's scale, 2 -> 0 linear over 20 frames
    int32_t m_flags = 0; // TSL_SPHERE_* bits

private:
    void Init(float a_x, float a_y, float a_a, float a_b, int32_t a_flags);
};

// The burst: shared animation 32 ("effect29.edg") played once at twice its size, screen-blended,
// sliding at its creation speed. It hurts only while its first frame shows and is gone once the
// animation stops on its last frame.
class CMushroom : public CRingDustEffect {
public:
    // a_direction: the horizontal speed (pixels per frame); its sign is the facing.
    CMushroom(float a_x, float a_y, float a_direction);

    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // 10 damage, attribute 0x400.
    void OnAttackHit(tslHitRecord* a_hit) override;
};

// The water pillar: a 60-frame water ring around its foot. Attack boxes: the column itself
// (index 0) and one box at each side (1 left, 2 right) that rides out with the ring's reach.
class CBashaanChara : public tslCChara {
public:
    CBashaanChara(float a_x, float a_y);
    ~CBashaanChara() override;
    CBashaanChara(const CBashaanChara&) = delete;
    CBashaanChara& operator=(const CBashaanChara&) = delete;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // The column deals 16 (attribute 0x400); a side box deals 8 (attribute 0x200) and throws the
    // victim outwards (hit vector x -10 left, +10 right).
    void OnAttackHit(tslHitRecord* a_hit) override;

    tslWater m_water;
};
