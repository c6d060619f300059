// One spinning cube of the block rain: a harmless backdrop block that flies across the view at a
// constant speed while game flag 25 is set. It fades in over its first 30 frames; once it has
// left the view, or after a random wait once the rain has stopped, it fades out over 30 frames
// and kills itself. Each block renders its cube into one 64 x 64 target shared by all blocks and
// lays it, doubled, over the scene.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/boss_block.h"
#include "game/core/chara.h"

class QTexRenderTarget;

// The target the blocks share, made by the first block and released by the last one.
struct tslBossBlockShared {
    int32_t m_users = 0;
    QTexRenderTarget* m_target = nullptr;
};
extern tslBossBlockShared g_bossBlockShared;

class CBossBlock : public tslCChara {
public:
    // Map-bound, type 0, effects group 7, update group 1; flies at a_xSpeed.
    CBossBlock(float a_x, float a_y, float a_xSpeed, float a_scale, int32_t a_drawLayer);
    ~CBossBlock() override;
    CBossBlock(const CBossBlock&) = delete;
    CBossBlock& operator=(const CBossBlock&) = delete;

    void Step() override;
    void Draw() override;
    // Blocks fly through the terrain.
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override {}

    enum : int32_t { kFlying = 0, kWaiting = 10, kLeaving = 20 };

    float m_angleX = 0.0f, m_angleY = 0.0f, m_angleZ = 0.0f; // radians
    float m_scale = 1.0f;
    QTweenI m_fade; // the cube's alpha
    int32_t m_state = kFlying;
    int32_t m_counter = 0; // frames left in the state
};
