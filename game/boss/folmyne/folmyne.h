// Folmyne: a floating machine boss ("BOSS_FOLMYNE", collision group 2). A body of layered
// animations drawn at double size, an eye, a pair of flippers, a tilted ring with a mana glow and
// puffs, an inner core token, a flock of tokens, lightning thrown at the ground and water rings.
// It hovers between two horizontal bounds, bobbing, turns to face the player and runs its attack
// machine (folmyne_attack.cpp) once at the end of every Step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/tween.h"
#include "game/boss/common/lightning.h"
#include "game/boss/common/particles.h"
#include "game/boss/common/water.h"
#include "game/boss/folmyne/folmyne_eye.h"
#include "game/core/chara_query.h"
#include "game/enemy/enemy.h"
#include "game/hud/items/mana_emitter.h"

class QEdge;
class QEdgePlayer;

// Folmyne's action codes (SetAction).
inline constexpr int32_t tslFolmyne_ActOpening = 0x800031;
inline constexpr int32_t tslFolmyne_ActFight = 0x800032;
inline constexpr int32_t tslFolmyne_ActTurn = 0x800033;
// Parameter ids of SetParam.
inline constexpr int32_t tslFolmyne_ParamX = 57;
inline constexpr int32_t tslFolmyne_ParamY = 58;
inline constexpr int32_t tslFolmyne_ParamBoundsFromView = 1400;

// The inner core: an enemy the boss owns, steps and draws itself; never queued, so it takes part
// in no collision pass.
class CInnerToken : public tslCEnemy {
public:
    // At the boss's start point.
    CInnerToken(float a_x, float a_y);
    ~CInnerToken() override;
    void Draw() override;
    void SpawnDefeatEffects(const QVec2*) override {}

    QAni* m_anim = nullptr; // "enemy01.edg" from the enemy animation cache (one reference)
};

// The turn: a 20-frame wait, then the body's turning segment; the facing changes when it ends.
struct tslFolmyneTurn {
    int32_t m_counter = 0;
    int32_t m_phase = 0; // 0 idle, 1 waiting, 2 starting the segment, 3 playing it
    int32_t m_newFacing = 0;
};

// A falling piece of the wreck.
struct tslFolmyneDebris {
    float m_vx = 0.0f;
    float m_vy = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

class CFolmyne : public tslCChara {
public:
    CFolmyne(int32_t a_x, int32_t a_y);
    ~CFolmyne() override;
    CFolmyne(const CFolmyne&) = delete;
    CFolmyne& operator=(const CFolmyne&) = delete;

    void SetDirection(int32_t a_dir) override;
    // 57 the x tween at once, 58 the y tween, 1400 bounds from view; the rest the character's.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    // 0x800031 the opening, 0x800032 the fight, 0x800033 a turn; others are ignored.
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine*, int32_t) override {}
    bool OnDamaged(tslHitRecord* a_hit) override;
    int32_t GetAlpha() override { return 255; }

    // The attack machine, once per Step (folmyne_attack.cpp).
    void RunAttack();
    // The token spawner, from Step while the token time is not -1 and life is not 0.
    void RunTokenSpawner();
    // One run of the turn record; true while the turn is still going.
    bool RunTurn();

    // The lightning's origin this frame, in world coordinates.
    QVec2 LightningOrigin() const;
    // Life as a percentage of the maximum (0 with no maximum).
    int32_t LifePercent() const;
    // The x and y tweens' current values into the position.
    void SyncPosition();
    // A new water ring (80 frames) appended to the waters.
    void AddWater();

    int32_t m_state = 0;           // attack state, 0..43
    int32_t m_tokenPhase = 0;      // the spawner's phase, 0..5
    QTweenI m_deathFlash;          // 0..255; whitens the body at death
    QEdgePlayer* m_body = nullptr; // "folmyne_base.edg", owned
    tslFolmyneEye m_eye;
    QEdge* m_ring = nullptr;           // shared effect animation 35 (one reference)
    QEdge* m_debrisAnim = nullptr;     // "folmyne_dead.edg" (one reference); page i is piece i
    QEdgePlayer* m_flippers = nullptr; // layers of page 0 of "folmyne_flipper.edg", owned
    tslCManaEmitter m_emitter;
    std::vector<std::unique_ptr<tslWater>> m_waters; // released before they are dropped
    tslDamageBlink m_blink;
    QTweenI m_debrisAlpha;
    QTweenF m_x;
    QTweenF m_y;
    QTweenF m_flipAngle; // about y: pi facing left, 0 facing right
    QTweenF m_armAngle;  // the ring about z: 0.314159 at rest, pi/2 raised
    QTweenF m_ringScale;
    tslParticleStream m_puffs;
    std::vector<tslFolmyneDebris> m_debris;
    int32_t m_rotation = 0; // the next attack: 0, 10 or 20
    int32_t m_duration = 0;
    int32_t m_timer = 0;
    int32_t m_tokenGap = 0;
    int32_t m_tokenTime = 0; // -1 switches the spawner off
    float m_spinAngle = 0.0f;
    float m_spinSpeed = 0.01f;
    QTweenI m_glowAlpha; // the flippers' opacity
    bool m_eyeShown = true;
    int32_t m_left = 0;
    int32_t m_right = 0;
    tslFolmyneTokens m_tokens;
    float m_phase1 = 0.0f;
    float m_phase2 = 0.0f;
    float m_prevPhase2 = 0.0f;
    int32_t m_repeats = 0;
    QTweenF m_tilt; // the body about z
    bool m_ringPage = false;
    float m_baseY = 0.0f;
    int32_t m_attackCountdown = 40;
    std::unique_ptr<CInnerToken> m_core;
    int32_t m_frameCounter = 0;
    bool m_watchPlayer = false;
    bool m_attackTimerOn = false;
    QTweenI m_bodyAlpha; // the ring's opacity
    int32_t m_dashDistance = 240;
    int32_t m_lastTurnFrame = 0;
    int32_t m_quickTurns = 0;
    bool m_boundsFromView = false;
    tslFolmyneTurn m_turn;
    tslLightning m_lightning;

private:
    void DrawLayerGroup(int32_t a_group, uint32_t a_specular);
    void DrawRing();
};

// The boss at (x, y), not queued; null when it cannot be made.
tslCChara* CFolmyne_Create(int32_t a_x, int32_t a_y);
