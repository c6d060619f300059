// Puffs left on the ground or at a gun: the ring dust under enemies and bosses, the landing dust
// where a character touches down, and the two clouds of a fired shot (behind the shooter and at
// the muzzle side). Each plays a shared animation's pages as frames; the creators return the
// effect for the caller to queue. The damage-landing burst combines a camera shake, a flat
// flash, landing dust and a sound, and queues what it makes itself.
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QEdgePlayer;

// Plays shared animation 1 once, drawn at twice its size; gone when the animation ends.
class CRingDustEffect : public tslCChara {
public:
    CRingDustEffect(float a_x, float a_y);
    ~CRingDustEffect() override;
    void Step() override;
    void Draw() override;

    QEdgePlayer* m_player = nullptr;

protected:
    // Any shared animation, played once (effects that live as long as the ring dust's pass).
    CRingDustEffect(float a_x, float a_y, int32_t a_anim);
};

// Loops shared animation 7 for "TOUCHDOWN_TIME" frames while it drifts at "TOUCHDOWN_VY" and
// fades from "TOUCHDOWN_ALPHA".
class CTouchDownDustEffect : public tslCChara {
public:
    CTouchDownDustEffect(float a_x, float a_y);
    ~CTouchDownDustEffect() override;
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    QEdgePlayer* m_player = nullptr;
    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
};

// What the two clouds share: one pass of their animation, then they are gone.
class tslCShotCloudEffect : public tslCChara {
public:
    ~tslCShotCloudEffect() override;
    void Step() override;

    QEdgePlayer* m_player = nullptr;
    uint8_t m_visible = 1;
    float m_scale = 1.0f;

protected:
    tslCShotCloudEffect(float a_x, float a_y, int32_t a_facing, int32_t a_anim, float a_scale);
};

// The cloud behind the shooter (shared animation 25, drawn mirrored against its art's facing).
class tslCShotBackCloudEffect : public tslCShotCloudEffect {
public:
    // a_offset: moved by "CSHOT_CLOUD_BACK_X" x a_facing.
    tslCShotBackCloudEffect(float a_x, float a_y, int32_t a_facing, bool a_offset);
    void Draw() override;
};

// The cloud at the muzzle side (shared animation 24), always "CSHOT_CLOUD_FRONT_X" x facing away.
class tslCShotFrontCloudEffect : public tslCShotCloudEffect {
public:
    tslCShotFrontCloudEffect(float a_x, float a_y, int32_t a_facing);
    void Draw() override;
};

CRingDustEffect* tslRingDust_Create(float a_x, float a_y);
// At (x, the ground below (x, y)).
CRingDustEffect* tslRingDust_CreateAtGround(float a_x, float a_y);
CTouchDownDustEffect* tslTouchDownDust_Create(float a_x, float a_y);
// A touch-down dust at (x + r - a_half, y), r a draw of 0 to 2 x a_half from the engine's global
// generator, queued.
void tslTouchDownDust_QueueAround(float a_x, float a_y, int32_t a_half);
tslCShotBackCloudEffect* tslShotBackCloud_CreateAtChara(tslCChara* a_chara);
tslCShotBackCloudEffect* tslShotBackCloud_Create(float a_x, float a_y, int32_t a_facing);
tslCShotBackCloudEffect* tslShotBackCloud_CreateAtGround(float a_x, float a_y, int32_t a_facing, uint8_t a_offset);
tslCShotFrontCloudEffect* tslShotFrontCloud_Create(float a_x, float a_y, int32_t a_facing);
// At (x, the ground below (x, the character's y)) with the character's facing.
tslCShotFrontCloudEffect* tslShotCloud_CreateAtGround(tslCChara* a_chara, int32_t a_x);
tslCShotFrontCloudEffect* tslShotCloud_CreateAtGroundXY(float a_x, float a_y, int32_t a_facing);

// A knocked-down character hitting the ground: the current camera shakes for 15 frames (4 x 4),
// a flat 15-frame flash and eight landing dusts within 32 pixels left or right and up to 32
// pixels above (x, y) are queued, and "@nao_down" is played.
void tslEffect_SpawnDamageLandingBurst(float a_x, float a_y);
// The same burst with the camera shake given: a_frames frames of full amplitudes a_width and
// a_height (a player's hard landing uses its own tuning).
void tslEffect_SpawnLandingBurst(float a_x, float a_y, int32_t a_frames, int32_t a_width, int32_t a_height);
