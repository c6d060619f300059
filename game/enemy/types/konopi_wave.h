// The Konopi stream: one enemy character that owns rows of Konopi as plain records, moves and
// draws them all in one step and one draw, and gives boxes only to the members near the player or
// in front of the player along the gun's last aim line. Shot members burst one by one; members
// that touch the player push it along the stream's direction and stay.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/mathutil.h"
#include "game/core/chara.h"

// One Konopi of a stream; x, y and base y are relative to the stream's position.
struct tslKonopiWaveEntry {
    uint8_t active = 0;
    uint8_t special = 0; // drawn with "konopi_a.edg" and may drop a gem
    int32_t frame = 0;
    int32_t period = 0; // frames
    float x = 0.0f;
    float y = 0.0f;
    float phase = 0.0f; // in periods
    float baseY = 0.0f;
    float vx = 0.0f;
};

// The aim line of the player's gun, taken while it fires and kept between frames, stages and
// streams: every stream gives damage boxes to its members in front of the player along it.
extern QVec2 g_konopiAimA;
extern QVec2 g_konopiAimB;

class CKonopiWave : public tslCChara {
public:
    // A stream of a_groups rows of ten (at least one).
    CKonopiWave(float a_x, float a_y, int32_t a_flags, int32_t a_groups);

    // 0 while waiting; with no array and max 0 the active count; otherwise the active members'
    // world positions, in order, up to a_max.
    int32_t GetRadarPoints(QVec2* a_points, int32_t a_max) override;
    void Step() override;
    void Draw() override;
    // Damage boxes of 48 and attack boxes of 64 pixels around the members on this frame's lists.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // A push of (k, 0) without damage; the member stays.
    void OnAttackHit(tslHitRecord* a_hit) override;
    // The member behind the damage box bursts and is credited; always true.
    bool OnDamaged(tslHitRecord* a_hit) override;

    std::vector<tslKonopiWaveEntry> m_members;
    std::vector<int32_t> m_attackList; // members with an attack box this frame
    std::vector<int32_t> m_damageList; // members with a damage box this frame
    int32_t m_activeCount = 0;
    int32_t m_createFlags;
    uint8_t m_waiting = 1;
    int32_t m_groups;

private:
    bool IsTriggered() const;
    void BuildMembers();
};

// The stream's speed: game flag 30, where 0 stands for -2 (to the left).
float tslKonopiWave_Speed();
