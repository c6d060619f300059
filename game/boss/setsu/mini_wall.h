// The mini wall: a small shield of 7 x 9 lit cube cells that Setsu raises in front of herself.
// While it rises and stands it shields her and pushes the player out to its front; the player's
// shots heat it (each hit also sends a ring of heat colour across the cells) and a wall that gets
// too hot breaks apart into flying cells and stays down until it is raised again. Setsu raises,
// lowers and kills it through SetAction codes and asks it two private questions.
#pragma once

#include <cstdint>
#include <vector>

#include "game/boss/common/cell.h"
#include "game/core/chara.h"

// SetAction codes (ACT_DEAD kills the wall) and GetParam ids the wall answers its owner.
inline constexpr int32_t tslMiniWall_ActRaise = 0x800001;
inline constexpr int32_t tslMiniWall_ActLower = 0x800002;
inline constexpr int32_t tslMiniWall_ParamSinceBreak = 802; // frames since the last break, -1 none
inline constexpr int32_t tslMiniWall_ParamShielding = 803;  // 1 while rising or up

// A hit's ring of heat: where it struck (0..1 across and down the wall) and its radius.
struct tslMiniWallHeatRing {
    float m_u = 0.0f;
    float m_v = 0.0f;
    float m_radius = 0.0f;
};

class CMiniWall : public tslCChara {
public:
    enum : int32_t {
        kDown = 0,
        kRaise = 1,
        kRising = 2,
        kUp = 3,
        kBreak = 4,
        kBreaking = 5,
        kKill = 6,
        kDying = 7,
    };
    static constexpr int32_t kColumns = 7;
    static constexpr int32_t kRows = 9;

    // a_raises: how often the wall may be raised (negative: without limit); bit 0 of a_kind
    // makes it hard to break (heat 200 instead of 50). Created down.
    CMiniWall(int32_t a_raises, int32_t a_kind);
    ~CMiniWall() override;
    CMiniWall(const CMiniWall&) = delete;
    CMiniWall& operator=(const CMiniWall&) = delete;

    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    // Only the damage box while fully up.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // A hit heats the wall; its life is never touched.
    bool OnDamaged(tslHitRecord* a_hit) override;

    // The inner operations of Step.
    void RunState();
    void ResetPattern();
    void LayBlobPattern();
    void SetUpAppear();
    void SendOutward();

    float m_heat = 0.0f;
    // Settings: C the cells' heat fall a frame, D a heat ring's growth a frame, E the wall's
    // cooling a frame, F heat a point of damage (A is read and kept).
    float m_thermoA = 0.0f;
    float m_thermoC = 0.0f;
    float m_thermoD = 0.0f;
    float m_thermoE = 0.0f;
    float m_thermoF = 0.0f;
    int32_t m_gridWidth = kColumns;
    int32_t m_gridHeight = kRows;
    int32_t m_stateFrames = 0;
    int32_t m_sinceBreak = -1;
    int32_t m_raisesLeft = 0;
    int32_t m_breakHeat = 50;
    int32_t m_flashFrames = 0;
    bool m_cooling = false;
    int32_t m_wallKind = 0;
    std::vector<tslCell> m_cells; // row-major
    std::vector<tslMiniWallHeatRing> m_heatRings;
    int32_t m_state = kDown;
};

// A new wall, not queued, or null.
CMiniWall* CMiniWall_Create(int32_t a_raises, int32_t a_kind);
