// The cell wall that stands in front of the Izuminus core: 14 x 18 cube cells that fly together
// into a wall (or a small wandering cluster), absorb the player's shots as heat, throw falling
// block shots, fire their own Konopi ring (which switches the block rain), swirl open around the
// core and close again, and break for good once hot enough or after three closed cycles. Hits
// poke a heat field that bulges the cells in depth, and each hit sends a ring of heat colour out
// across the cells. The boss steps it, places it and reads its mode; it is drawn by the cube-cell
// renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "game/boss/common/cell.h"

struct QThermoField;
struct tslKonopiRing;

// A hit on the wall: where (0..1 across and down) and the radius its heat ring has reached.
struct tslCellWallImpact {
    float m_u = 0.0f;
    float m_v = 0.0f;
    float m_age = 0.0f;
};

class tslCCellWall {
public:
    enum : int32_t {
        kIdle = 0,
        kAssembleOnce = 2,
        kAssemblingOnce = 3,
        kAssembleClose = 4,
        kAssemblingClose = 5,
        kClosed = 6,
        kWait = 7,
        kOpen = 8,
        kOpening = 9,
        kReturn = 10,
        kReturning = 11,
        kBreak = 12,
        kBreaking = 13,
        kEnd1 = 14,
        kEnd2 = 15,
        kGone = 16,
    };
    static constexpr int32_t kColumns = 14;
    static constexpr int32_t kRows = 18;
    static constexpr float kBreakHeat = 255.0f;

    // Reads the thermo settings and starts assembling into a closed wall (mode 4).
    tslCCellWall(float a_x, float a_y);
    virtual ~tslCCellWall();
    tslCCellWall(const tslCCellWall&) = delete;
    tslCCellWall& operator=(const tslCCellWall&) = delete;

    // Back to cycle 0 with fresh cells and no impacts, idle (mode 0) or assembling into a closed
    // wall (mode 4); a cluster is a small random patch of cells around the middle.
    void Reset(bool a_cluster, bool a_idle);
    void Step();
    void Draw();
    // A hit at (x, y) relative to the wall.
    void AddHeat(float a_x, float a_y, float a_amount);
    // Shots heat the wall instead of the core while this holds.
    bool IsClosed() const;

    // The inner operations of Step.
    void DecayHeat();
    void AddImpactHeat();
    void MoveCluster();
    void StartAssemble();
    bool StepAssemble();
    void StartReturn();
    void StartSwirl();
    void StartBlowOut();
    void StepClosed();

    float m_heat = 0.0f;
    // Settings: C heat decay of the cells a frame, D growth of an impact ring a frame, E cooling
    // of the wall a frame, F heat per point of damage (A and B are read and kept).
    float m_thermo[6] = {};
    int32_t m_columns = kColumns;
    int32_t m_rows = kRows;
    int32_t m_counter = 0; // frames in the mode
    int32_t m_cycle = 0;   // closed cycles completed
    bool m_cluster = false;
    bool m_broken = false;
    bool m_cooling = false;
    QThermoField* m_field = nullptr; // owned
    std::vector<tslCell> m_cells;    // row-major, column fastest
    std::vector<tslCellWallImpact> m_impacts;
    tslKonopiRing* m_ring = nullptr; // owned; rain on, not repeating
    int32_t m_mode = kIdle;
    float m_x = 0.0f;
    float m_y = 0.0f;

private:
    void ClearField();
    void PlaceHome(tslCell* a_cell, int32_t a_index) const;
};
