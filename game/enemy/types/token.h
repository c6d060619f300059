// Tokens: small floating enemies in four kinds (0 "TOKEN", 1 "TOKEN2", 2 "TOKEN3", 3 "REFLECTOR").
// The map places them hovering in place; a boss makes kind-0 tokens that fly in, hang about it
// and are released, launched, removed or burst on its command. A token is translucent and
// harmless until it turns solid; a solid one hurts the player it touches and is spent by it. The
// reflector sends the player's shots back and is hurt only by special attacks.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdgePlayer;

// The owner's commands (SetAction codes).
enum : int32_t {
    TSL_TOKEN_RELEASE = 0x800021,
    TSL_TOKEN_LAUNCH = 0x800022,
    TSL_TOKEN_REMOVE = 0x800023,
    TSL_TOKEN_BURST = 0x800024,
};

// Creation flags.
enum : int32_t {
    TSL_TOKEN_PLACED = 0x1,    // starts hovering in place, without the entry flight
    TSL_TOKEN_SOLID = 0x2,     // solid from the start
    TSL_TOKEN_HOLD = 0x4,      // after the entry flight, turns solid and holds its height
    TSL_TOKEN_WIDE = 0x8,      // offset x from the owner -160..160 instead of -200..10
    TSL_TOKEN_FOLLOWS = 0x10,  // follows the owner and goes when the owner is gone
    TSL_TOKEN_RICH_GEM = 0x20, // drops a gem 80 times in 100 instead of 20
};

class CToken : public tslCChara {
public:
    CToken(int32_t a_kind, int32_t a_ownerId, float a_x, float a_y, int32_t a_flags);
    ~CToken() override;

    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    bool IsReflector() const { return m_tokenKind == 3; }

    QEdgePlayer* m_anim = nullptr;
    int32_t m_ownerId = 0;
    int32_t m_frame = 0;
    uint8_t m_solid = 0;
    QTweenF m_xTween{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_yTween{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QVec2 m_home;
    QVec2 m_offset;
    uint8_t m_released = 0;
    int32_t m_tokenFlags = 0;
    int32_t m_tokenKind = 0;
    int32_t m_state = 0;

private:
    void Burst();
};

// Counts a hit by the current player (directly or by a shot the player fired) on a reflector in
// game flag 40, which the stage script reads and resets.
void tslToken_CountPlayerHit(const tslCChara* a_attacker);
