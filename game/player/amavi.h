// The companion Amavi: a map character who runs after the player, fights nearby enemies with a
// close attack and a throw that releases homing shots, guards against enemy shots, idles while
// the player stands still, and can be sent ahead by the stage script as a guide. She plays one
// shared animation per action (eleven motion slots, in two costumes) with the frame keys of the
// pages of "amavi.jml", and her AI picks one action phase per frame by its mode. She takes no
// damage. The creator is tslAmavi_Create (map_npcs.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/chara.h"
#include "game/player/action_phase.h"
#include "game/player/companion_move.h"

class QEdge;
class QEdgePlayer;

// The eleven motion slots of the companion's shared animations.
inline constexpr int32_t tslAmavi_MotionSlots = 11;
// The shared animation of a motion slot (0..10) in the current costume, loaded on first use and
// kept in the shared table; null outside the slots or when the file does not parse.
QEdge* tslAmavi_GetMotionEdge(int32_t a_slot);

// Runs after the player while nearer than 80 or 140 and more away.
class CActionFollowPlayer : public tslCActionPhase {
public:
    CActionFollowPlayer();
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    tslFollowState m_follow;
};

// Runs after the opponent (or the living boss) nearest along x until within 32.
class CActionFollowNearestEnemy : public tslCActionPhase {
public:
    CActionFollowNearestEnemy();
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    std::vector<tslCChara*> m_candidates;
    int32_t m_targetId = 0;
    tslFollowState m_follow;
};

// Guards while opponents' shots come close, turning to face them; in the air, a guard jump.
class CActionGuard : public tslCActionPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    int32_t m_holdTimer = 0;
    int32_t m_turnCooldown = 0;
    std::vector<tslCChara*> m_shots;
};

// The close attack on an opponent in front and above.
class CActionShortAttack : public tslCActionPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
};

// The throw at the first opponent in view; its frame command releases homing shots.
class CActoinLongAttack : public tslCActionPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    std::vector<tslCChara*> m_candidates;
};

// The scripted guide: runs to 80 short of the player camera's right edge, faces the player and
// throws at the opponents in view while the player stays behind; when she cannot move on she
// holds (state 6) until the script deletes the phase.
class CActionGuide : public tslCActionPhase {
public:
    void Reset() override;
    bool Scan(tslCChara*) override { return true; }
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    float m_targetX = 0.0f;
    int32_t m_timer = 0;
};

class tslCAmavi : public tslCChara {
public:
    tslCAmavi();
    ~tslCAmavi() override;
    tslCAmavi(const tslCAmavi&) = delete;
    tslCAmavi& operator=(const tslCAmavi&) = delete;

    void OnCommand(const char* a_command) override;
    // 0 frame entered this step, 1 frame ordinal, 15 neutral stance, 16 guarding, 17 floating
    // frame, 18 the throw target's id; other ids the base's.
    float GetParam(int32_t a_id) override;
    // 18 throw target, 300 guide on/off, 301 follow only, 302 battle mode; other ids the base's.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    int32_t GetAction() override { return m_actionCode; }
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    // The companion takes no damage.
    bool OnDamaged(tslHitRecord*) override { return false; }
    void OnLanding() override;
    // Falls when the current frame is not floating and nothing is underfoot.
    virtual void CheckFall();

    // The phase framework's trial over the companion's phase set (the guide included).
    bool TryPhase(tslCActionPhase* a_phase, bool a_force = false);
    // The per-action transitions, then the AI (or only the follow-player phase).
    void UpdateAction(bool a_ended);
    // One frame of the AI: the guide, a locked phase, the off-screen rule, then the mode's order.
    void SelectPhase();

    int32_t m_mode = 0;
    std::unique_ptr<QEdgePlayer> m_edgePlayer;
    int32_t m_actionCode = 0;
    int32_t m_modeTimer = 0;
    int32_t m_actionFrames = 0;
    int32_t m_guardEffectCount = -1;
    tslCActionPhase* m_locked = nullptr;
    std::unique_ptr<CActionFollowNearestEnemy> m_followEnemy;
    std::unique_ptr<CActionFollowPlayer> m_followPlayer;
    std::unique_ptr<CActionCrouch> m_crouch;
    std::unique_ptr<CActionGuard> m_guard;
    std::unique_ptr<CActionShortAttack> m_shortAttack;
    std::unique_ptr<CActoinLongAttack> m_longAttack;
    std::unique_ptr<CActionWaiting> m_waiting;
    std::unique_ptr<CActionGuide> m_guide;
    int32_t m_throwTargetId = 0;
    uint8_t m_followOnly = 0;
    uint8_t m_battleMode = 0;

private:
    // Starts the motion slot's animation at the playback the action asks for.
    void PlayMotion(int32_t a_slot, int32_t a_playback);
    void SpawnGuardSpark();
    // The homing shots of a throw.
    void CreateShots();
    void DeleteEnemyShots();
};

// The opponents' shots whose attack box meets (-42, -150, 42, 0) around the character, collected
// into a_out (cleared first).
void tslCAmavi_CollectShotsToDelete(tslCChara* a_self, std::vector<tslCChara*>* a_out);
