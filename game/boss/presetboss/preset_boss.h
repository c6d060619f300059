// The preset boss ("ENE5"): a core built from "enemy05.lua" inside a ring of 16 enemy parts. The
// ring spins while parts live; once fewer than 9 remain the ring speeds up, the boss sweeps to
// one side of the view and the ring slows again; when every part is gone the core opens, fires
// four horizontal shots at the player, closes and grows a new ring. The core can be hurt only
// while it is open and no part lives.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "game/enemy/preset_enemy.h"

class tslCEnemyPart;

// The boss's states.
enum : int32_t {
    CBOSS_RING = 0,     // waits for the ring to thin out
    CBOSS_SPIN_UP = 10, // noise burst, the spin runs up
    CBOSS_SPINNING_UP = 15,
    CBOSS_SWEEP = 20, // the sweep to one side of the view starts
    CBOSS_SWEEPING = 30,
    CBOSS_SPIN_DOWN = 40, // the spin runs down
    CBOSS_SPINNING_DOWN = 50,
    CBOSS_WAIT_EMPTY = 60, // waits for the last part to go
    CBOSS_OPEN = 70,
    CBOSS_OPENING = 80,
    CBOSS_FIRE = 90,
    CBOSS_CLOSE = 100,
    CBOSS_CLOSING = 110,
    CBOSS_REBUILD = 120,
};

class CBoss : public tslCPresetEnemy {
public:
    // The preset enemy of "enemy05.lua" without an enter motion or motion, unlimited across, not
    // knocked back, with its first ring built in place (not yet queued).
    CBoss(float a_x, float a_y, int32_t a_facing, int32_t a_kind);
    // Releases the parts that were never queued; the queued ones belong to the character manager.
    ~CBoss() override;

    void Step() override;
    // The body with the flash colour (white while the damage blink runs), not shaken, in view or
    // not.
    void Draw() override;
    // No box once dead; no damage box while invincible, for an index above 0 or while a part
    // lives.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void PlayDeadSound() override;

    // A new ring of 16 materialised white parts at (0, 0), not floating, 20 life each, of the
    // boss's kind; queued when asked, each with the part-entry motion when asked.
    void BuildParts(bool a_queue, bool a_enter);
    // Drops the parts that are gone, counts the living ones and puts them on two ellipses at
    // right angles around the boss, turned by the ring angle.
    void PlaceParts();
    // Hands the parts that the constructor built to the character manager.
    void QueueBuiltParts();

    // The part with this list entry's id, null when the entry is empty or the part is gone.
    tslCEnemyPart* PartAt(size_t a_index) const;

    std::vector<int32_t> m_parts; // character ids, 0 once a part is gone
    int32_t m_livingParts = 0;
    int32_t m_frame = 0;
    int32_t m_bossState = CBOSS_RING;
    float m_ringAngle = 0.0f;                          // degrees
    QTweenF m_spin{2.0f, 2.0f, 2.0f, 2.0f, -1, 0, 0};  // the ring's turn in degrees per frame
    QTweenF m_sweep{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0}; // the boss's x during a sweep
    bool m_nextLeft = true;                            // the next sweep goes to the left
    int32_t m_shotCountdown = 0;
    int32_t m_shotsLeft = 0;
    bool m_bossSeen = false;
    int32_t m_dustCountdown = 120;

private:
    void StepSeen();
    void StepDust();
    void StepBossState();
    void FireShot();

    std::vector<tslCEnemyPart*> m_unqueued; // references to parts built before the boss was queued
};

// CBoss_Create (declared with the other map enemies' creators) makes the boss, queues it and then
// each of its parts, and returns it; the caller must not queue it again.
