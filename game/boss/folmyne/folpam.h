// Folpam: a small floating cousin of Folmyne that the map places ("FOLPAM"). It waits hidden
// until its trigger fires, makes an entrance, then bobs in place running one of two fixed attack
// patterns: tokens only (kinds 0 and 2), or tokens, a blink and two shots while its eye is open
// (kinds 1 and 3). Kinds 0 and 1 are hurt only by slashes, kind 3 also while its eye is open,
// kind 2 by anything; a slash destroys it at once. Its body and frame velocities come from
// "folpam.jml" ("MAIN") over shared animation 45.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/particles.h"
#include "game/boss/folmyne/folmyne_eye.h"
#include "game/core/chara_query.h"
#include "game/enemy/enemy2.h"
#include "game/hud/items/mana_emitter.h"

// Folpam's own action codes: the events of its attack patterns and the entrances.
enum : int32_t {
    CFOLPAM_ACT_ENTER_A = 0x800050,
    CFOLPAM_ACT_ENTER_B = 0x800051,
    CFOLPAM_ACT_SHOOT = 0x800052,
    CFOLPAM_ACT_BLINK = 0x800053,
    CFOLPAM_ACT_TOKEN = 0x800055,
};

// The mode word (the map object's packed parameter).
enum : int32_t {
    CFOLPAM_TRIGGER_MASK = 0xF00,
    CFOLPAM_TRIGGER_NEAR = 0x100, // the player within 200 pixels horizontally
    CFOLPAM_TRIGGER_VIEW = 0x200, // at least 20 pixels inside the view
    CFOLPAM_ENTRY_MASK = 0xF0,
    CFOLPAM_ENTRY_A = 0x10,
    CFOLPAM_ENTRY_B = 0x20,
    CFOLPAM_TOKENS_MASK = 0xF, // 1: ten tokens at activation (no entrance only)
};

// Its states.
enum : int32_t {
    CFOLPAM_WAITING = 0,
    CFOLPAM_ENTER_A = 1,
    CFOLPAM_ENTERING_A = 2,
    CFOLPAM_ENTER_B = 3,
    CFOLPAM_ENTERING_B = 4,
    CFOLPAM_ARRIVED = 5,
    CFOLPAM_ACTIVE = 6,
};

class CFolpam : public tslCEnemy2 {
public:
    // a_kind 0..3 (kept as parameter 5); a_mode the map's packed parameter. The trigger is tested
    // once here, where the character still stands at the origin.
    CFolpam(int32_t a_kind, int32_t a_mode);
    ~CFolpam() override;
    CFolpam(const CFolpam&) = delete;
    CFolpam& operator=(const CFolpam&) = delete;

    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    int32_t Kind() const { return m_param; }
    bool PatternB() const { return Kind() == 1 || Kind() == 3; }
    // Whether the mode's trigger fires now.
    bool TriggerFires();
    // Radar dot, parameter 10, then the entrance (or the tokens) the mode asks for.
    void OnTrigger();
    // One frame of the attack pattern of its kind.
    void StepPattern();

    int32_t m_frameCounter = 0;
    tslParticleStream m_puffs;
    tslCManaEmitter m_emitter;
    tslFolmyneTokens m_tokens;
    tslFolmyneEye m_eye;
    tslDamageBlink m_blink;
    int32_t m_shadowAtActivation = 0; // copied into parameter 10 when the trigger fires
    QTweenF m_appear{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_mode = 0;
    int32_t m_state = CFOLPAM_WAITING;
    int32_t m_patternTimer = 0;
    int32_t m_patternState = 0;
};

// The map's creator (declared in game/boss/boss_creators.h): kind, position, mode.
tslCChara* CFolpam_Create(int32_t a_kind, float a_x, float a_y, int32_t a_mode);
