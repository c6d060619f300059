// The map NPC: a non-player figure placed by a map object, drawn from one layered animation. It
// stands, walks, or patrols between two bounds; it can turn to look at the player when the player
// passes behind it; it can wait a delay before it starts; and it removes itself when it leaves
// the view or the map, as its map object asks. It takes part in no fight: it lies in the neutral
// group and has only a body box. The creator is CNPC_Create (map_npcs.h).
#pragma once

#include <cstdint>
#include <string>

#include "game/core/chara.h"

class QEdge;
class QEdgePlayer;

class CNPC : public tslCChara {
public:
    // The NPC's steps: standing and walking, the turn (2-4), held turned (7) and turning back (5, 6).
    enum : int32_t {
        kStand = 0,
        kWalk = 1,
        kTurnStart = 2,
        kTurnPlay = 3,
        kTurnEnd = 4,
        kTurnBackStart = 5,
        kTurnBack = 6,
        kTurned = 7,
    };
    // Movement modes (SetParam 603).
    enum : int32_t { kModeStand = 0, kModeWalk = 1, kModePatrol = 2 };
    // Removal modes (SetParam 604): gone on leaving the view, or the map; other values never.
    enum : int32_t { kRemoveOffView = 2, kRemoveOffMap = 3 };

    // Opens the animation (a missing file is fatal) and plays the page's layers as frames, or the
    // pages with page -1. Direction 0 faces the player and keeps turning toward them.
    CNPC(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page, int32_t a_srcmuki);
    ~CNPC() override;

    void OnCommand(const char* a_command) override {}
    // 600 speed, 601 patrol radius, 602 delay (negative: a random delay below its size),
    // 603 movement mode, 604 removal mode, 605 turn now; the rest the base's.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    // The animation at twice its size, mirrored when the artwork faces away from the facing; the
    // caller has moved the origin to the NPC.
    void Draw() override;
    int32_t GetAction() override { return 0; }
    void SetAction(int32_t a_action) override {}
    // Only the body box, index 0.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override {}
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override {}
    bool OnDamaged(tslHitRecord* a_hit) override { return true; }

    QEdge* m_edge = nullptr;
    QEdgePlayer* m_edgePlayer = nullptr;
    int32_t m_moveMode = kModeStand;
    int32_t m_leftBound = 0;
    int32_t m_rightBound = 0;
    int32_t m_artFacing = 0;
    int32_t m_homeX = 0;
    int32_t m_delay = 0;
    float m_walkSpeed = 2.0f;
    uint8_t m_facesPlayer = 0;
    uint8_t m_hasTurnLoop = 0;
    uint8_t m_wasOnScreen = 0;
    uint8_t m_wasInBounds = 0;
    uint8_t m_removalFired = 0;
    int32_t m_removalMode = 0;
    int32_t m_state = kStand;

private:
    void StepState(int32_t a_stepResult);
    void ApplyMovement();
    bool ReactsToPlayer(float a_playerX) const;
};

// The NPC's removal watch at its position: whether it has fired (it stays fired), updating what it
// remembers of this frame (on screen within 80 of the view, inside the map's bounds widened by 80).
bool tslNpcRemoval_Check(CNPC* a_npc, float a_x, float a_y);
