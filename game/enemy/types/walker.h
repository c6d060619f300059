// The Walker: a ground enemy that walks back and forth, turning where it is blocked, and falls
// under gravity with a small bounce. Its z-move form first comes down the screen on a lower
// draw layer, as if walking in from the background. A walker that touches the player hurts it
// and is destroyed. The walker generator is an invisible spawner that releases z-move walkers
// every 240 frames while it is near the view and its group has fewer than 12 members.
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QEdgePlayer;

class CWalker : public tslCChara {
public:
    static constexpr int32_t kActRun = 0x1008;
    static constexpr int32_t kActStand = 0x101001;
    static constexpr int32_t kActZEntry = 0x800001;
    // Parameter id whose non-zero value sends the walker into the z-entry.
    static constexpr int32_t kParamZEntry = 1300;

    enum State : int32_t { Wait = 0, ZEntry = 1, ZLanding = 2, WalkStart = 5, Walking = 6 };

    // The attack interval has no effect. Colour 0 (low nibble of a_color 0) wears "walker_a.edg"
    // and is worth 100, any other colour "walker_b.edg" and 50.
    CWalker(int32_t a_attackInterval, int32_t a_color);
    ~CWalker() override;
    CWalker(const CWalker&) = delete;
    CWalker& operator=(const CWalker&) = delete;

    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    // ACT_RUN walks at the facing's speed playing the frames after the standing loop once;
    // ACT_STAND loops the standing frames; the z-entry code plays the frames after the loop
    // without touching the velocity. Other codes are ignored.
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;

    int32_t m_state = Wait;
    int32_t m_timer = 0;
    QEdgePlayer* m_ani = nullptr; // counted reference

private:
    void Fall();
};

class CWalkerGenerator : public tslCChara {
public:
    // Its walkers and the generator itself carry a_kind as their kind id.
    CWalkerGenerator(float a_x, float a_y, int32_t a_kind);

    void Step() override;

    int32_t m_frames = 0;
};
