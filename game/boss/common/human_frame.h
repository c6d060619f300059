// The frame the human-shaped bosses stand on. Each is animated like a playable character: a
// description document holds one "action" node per motion with per-frame keys, every motion plays
// one of the shared edge animations, frame keys fire commands, and a small state machine (the AI)
// picks actions every frame. tslCHumanBoss holds what they share: the motion player and the
// action fields, the motion switch, the per-frame step with its bounded reruns, the AI driver,
// the parameters every one of them answers, the edge commands, the fall check, the knock-down hit
// window, the launch of a knock-down and the drawing.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/chara.h"

class QEdgePlayer;

// Set while the stage script keeps the boss's AI off.
inline constexpr uint32_t tslHumanBoss_AiOff = 0x4000000;
// The AI runs once a frame and again while a run changed its state, at most this many runs.
inline constexpr int32_t tslHumanBoss_MaxAiRuns = 6;

// The knock-down counter: hits that come within `length` frames of the window's first hit count
// up, and the `limit`-th of them knocks the boss down.
struct tslHitWindow {
    int32_t start = 0;
    int32_t hits = 0;
    int32_t length = 60;
    int32_t limit = 3;
};
// Counts a hit taken at frame a_now; true when it knocks down (the window is then cleared).
bool tslHitWindow_Hit(tslHitWindow* a_window, int32_t a_now);

// How a motion starts once its animation is attached.
enum tslMotionStart : int8_t {
    TSL_MOTION_REWIND,    // the first playable frame
    TSL_MOTION_LOOP,      // the first frame of loop section `loop`
    TSL_MOTION_LEAVE,     // the first frame of loop section `loop`, leaving it at once
    TSL_MOTION_UNCHANGED, // where the player stands
};

// One row of a boss's motion table.
struct tslHumanMotion {
    const char* name; // the action node of the description document
    int32_t edge;     // the shared animation id; -1 keeps the animation playing
    tslMotionStart start;
    int8_t loop;     // the loop section of TSL_MOTION_LOOP and TSL_MOTION_LEAVE
    int8_t wrap;     // 1 or 0; -1 leaves the wrap flag unchanged
    bool stopMotion; // StopMotion before anything else
    bool resetKnockback;
};

class tslCHumanBoss : public tslCChara {
public:
    tslCHumanBoss();
    ~tslCHumanBoss() override;
    tslCHumanBoss(const tslCHumanBoss&) = delete;
    tslCHumanBoss& operator=(const tslCHumanBoss&) = delete;

    // The edge commands: "ExitLoopIfTouchGround", "ExitLoopIfFall", "JumpEffect", "DashEffect",
    // "BackstepEffect", "TouchDownDust", "DamageLandingEffects", "RunningDust", "AfterImage".
    void OnCommand(const char* a_command) override;
    // 0 frame entered, 1 frame ordinal, 15 at rest, 16 guarding, 17 floating,
    // 19 crouching, 51 guard count; other ids (11 invincible among them) the base's.
    float GetParam(int32_t a_id) override;
    // 51 stores the guard count; every id then goes to the base.
    void SetParam(int32_t a_id, float a_value) override;
    int32_t GetAction() override { return m_actionCode; }
    // Point 0 is the body centre, 80 above the feet; every other point the feet.
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    // Any upward speed counts as hitting the head.
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    void OnLanding() override;
    // The boxes of index 0 while not killed: the damage box (80 high crouching, else 140; none
    // at life 0 or while invincible), while alive the attack box AttackBox gives, and the body
    // box up from the shadow offset.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // ACT_FALL when the frame is not floating and nothing is underfoot.
    virtual void CheckFall();
    // The fall check of a boss that never falls: outside floating frames it only settles onto
    // ground underfoot, if there is some.
    void CheckFallHovering();

    // The boss's transitions at the end of a motion; the step runs the AI driver after it.
    virtual void UpdateAction(bool a_ended) = 0;
    // Binds the AI to the boss and runs it while its state keeps changing, at most
    // tslHumanBoss_MaxAiRuns times.
    virtual void StepAI();

    // Attaches the row's animation (unless already playing it) and starts it as the row says.
    void PlayMotion(const tslHumanMotion& a_row);
    // Plays the motion backwards from the start of its loop section 0 (searched backwards) and out
    // of the loop: a crouch or a guard played back up.
    void PlayOutOfLoopBackwards();
    // The per-frame step: the motion, UpdateAction with the AI, the frame events and their
    // reruns after an action change, the fall check, the knockback and the counters.
    void StepFrame();
    // The motion player drawn at twice the size, mirrored when facing right (the art faces left).
    void DrawFrame();

    // The playable ordinal of the current frame.
    int32_t FrameOrdinal();
    // The loop section the current frame lies in, -1 outside every section.
    int32_t LoopSection();
    // The launch of a death or a knock-down: velocity (4 v.x, -8) and a fall of 0.5, v the
    // normalised sum of the hit's vector and direction (straight up when the sum is zero);
    // v.x is returned.
    float LaunchFromHit(const tslHitRecord* a_hit);

    std::unique_ptr<QEdgePlayer> m_motion;
    int32_t m_actionCode = 0;
    int32_t m_actionFrames = 0;
    int32_t m_frameCounter = 0;
    int32_t m_guardCount = 0;

protected:
    // The AI driver's hooks: bind (and prepare) the AI, its state number, one run, unbind.
    virtual void BeginAI() {}
    virtual int32_t AIState() = 0;
    virtual void RunAI() = 0;
    virtual void EndAI() {}
    // Runs right after the first frame events of a step.
    virtual void AfterFrameEvents() {}
    // The attack box of the current action and frame; false when it has none.
    virtual bool AttackBox(QRect*) { return false; }
};
