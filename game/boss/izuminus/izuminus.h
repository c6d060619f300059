// Izuminus ("BOSS_NET", collision group 2): a machine core behind a wall of cube cells that never
// moves. The fight is a fixed cycle driven by a phase number: the wall stands and is heated until
// it breaks, the rotating ring fires its beam, the core rises for the beam set, a pause, then a
// knock-back burst with the illusion, and the wall again, until the life runs out. The boss owns
// and steps its attack records (wall, core with its panel swarm, ring, beam set, burst holder),
// keeps seven orbital block shots circling its core, pushes the player away while the core's
// repulsion is on and takes damage only while the wall is open or gone.
#pragma once

#include <cstdint>
#include <vector>

#include "game/boss/izuminus/izuminus_core.h"
#include "game/core/chara.h"

class tslCCellWall;
class CIllusionalBlocks;
struct tslIzuminusRing;
struct tslIzuminusBeam;
struct tslCubeFxHolder;

// Izuminus's action codes (SetAction).
inline constexpr int32_t tslIzuminus_ActStart = 0x800030;
inline constexpr int32_t tslIzuminus_ActIdle = 0x800031;
inline constexpr int32_t tslIzuminus_ActFight = 0x800032;

class CIzuminus : public tslCChara {
public:
    enum : int32_t {
        kIdle = 0,
        kOpening = 1,
        kOpeningWait = 2,
        kWallAssemble = 3,
        kWallStands = 4,
        kLock = 5,
        kWallAgain = 6,
        kWallFight = 7,
        kRingStart = 8,
        kRing = 9,
        kBeamStart = 10,
        kBeam = 11,
        kPauseStart = 12,
        kPause = 13,
        kKnockBack = 14,
        kPullBack = 15,
        kDead = 16,
    };
    static constexpr int32_t kOrbitCount = 7;
    // The repulsion's limit lies this far left of the boss's position.
    static constexpr float kLimitOffset = 130.0f;

    CIzuminus(float a_x, float a_y);
    ~CIzuminus() override;
    CIzuminus(const CIzuminus&) = delete;
    CIzuminus& operator=(const CIzuminus&) = delete;

    // 800 and 801: the core point in the world; the rest the character's.
    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    // 0x800030 starts the fight, 0x800031 idles, 0x800032 closes the wall and fights.
    void SetAction(int32_t a_action) override;
    // Local boxes of value -1: the wall face or the core (damage), the ring's beam or the beam
    // set's boxes (attack), the closed core (sensor); nothing at life 0 or once killed.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine*, int32_t) override {}
    // The closed wall takes the heat; otherwise the core takes the damage.
    bool OnDamaged(tslHitRecord* a_hit) override;

    // The core point in the world.
    float CoreX() const;
    float CoreY() const;
    // The pushes' limit: x - 130.
    float Limit() const;
    // Life as a whole percentage of the maximum (0 with no maximum).
    int32_t LifePercent();

    // The inner operations of Step.
    void KeepOrbits();
    void Repulse();
    void RunPhase();

    int32_t m_phase = kIdle;
    tslCCellWall* m_wall = nullptr;          // owned
    tslIzuminusRing* m_ring = nullptr;       // owned
    tslIzuminusBeam* m_beams = nullptr;      // owned
    CIllusionalBlocks* m_illusion = nullptr; // one reference; phases 14 and 15 only
    int32_t m_counter = 0;
    tslIzuminusBlockAttack m_core;
    tslCubeFxHolder* m_burst = nullptr; // owned
    int32_t m_frame = 0;
    bool m_gemsDropped = false;
    std::vector<int32_t> m_orbitIds; // the seven orbital shots by slot; 0 before the first

private:
    void ResetAttacks(bool a_cluster);
    void ReleaseIllusion();
};

// The boss at (x, y), not queued; null when it cannot be made.
tslCChara* CIzuminus_Create(float a_x, float a_y);
