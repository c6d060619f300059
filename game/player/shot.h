// The player's shots: the shot base with its five straight shot classes and their creators, the
// spark that trails a fired shot, the shot parameter table "shot.lua" and the effects a shot
// leaves when it vanishes.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdgePlayer;
class QLua;
class tslCGun;
struct tslShotKind;

// A player shot (type code 3, update group 1, draw layer 22): flies straight with its velocity,
// lives a number of frames, dies on leaving the view or (with the terrain flag) on terrain, and
// deals its damage through its attack box. The owner is kept by id.
class tslCShot : public tslCChara {
public:
    explicit tslCShot(tslCChara* a_owner = nullptr);
    ~tslCShot() override;

    // 60: the owner's id; 100: 1 when the charge is at least 100; the rest as any character.
    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    // Attack box (kind 1) and body box (kind 2), index 0 only; a shot has no damage box.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    // Vanishes where its last movement crossed the first wall met.
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;

    QEdgePlayer* m_anim = nullptr; // owned
    float m_scale = 0.0f;
    int32_t m_lifeLeft = 0; // frames left to live
    int32_t m_damage = 0;   // per hit
    int32_t m_attr = 0;     // attack attribute bits of each hit: 0x4, or 0x24 when charged
    uint8_t m_pierce = 0;   // 1: flies on after a hit
    float m_cloudX = 0.0f;  // where the next ground cloud goes
    float m_baseY = 0.0f;   // the owner's y when it fired
    int32_t m_clouds = 0;   // non-zero: leaves ground clouds
    QRect m_bodyBox{};      // local; the box the mover checks against terrain
    QRect m_attackBox{};    // local
    int32_t m_ownerId = 0;
    int32_t m_charge = 0; // percent
    float m_angle = 0.0f; // radians; the direction it flies and is drawn in (not mirrored)

protected:
    // Makes a straight shot of the kind at (x, y) flying at the angle (degrees) with the facing's
    // sign; a charged kind takes its damage and charge from the ratio. A shot that joins its
    // owner's side without an owner joins the player side.
    void Launch(const tslShotKind& a_kind, const tslCChara* a_owner, float a_x, float a_y, int32_t a_facing,
                float a_degrees, float a_ratio);
};

// The five straight shots; they differ only in how they are made.
class CNormalShot : public tslCShot {
public:
    CNormalShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees);
};
class CNormalChargeShot : public tslCShot {
public:
    CNormalChargeShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees, float a_ratio);
};
class CWideShot : public tslCShot {
public:
    CWideShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees);
};
class CWideChageShot : public tslCShot {
public:
    CWideChageShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees, float a_ratio);
};
class CRapidShot : public tslCShot {
public:
    CRapidShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees);
};

// Creators for the guns: the shot leaves the gun's muzzle (owner's position plus the current
// muzzle offset) at the gun's angle (degrees) and facing; the charged ones take the charge ratio
// (0 to 1). The caller adds the shot to the character manager.
CNormalShot* CNormalShot_Create(tslCGun* a_gun);
CNormalChargeShot* CNormalChargeShot_Create(tslCGun* a_gun, float a_ratio);
CWideShot* CWideShot_Create(tslCGun* a_gun);
CWideChageShot* CWideChageShot_Create(tslCGun* a_gun, float a_ratio);
CRapidShot* CRapidShot_Create(tslCGun* a_gun);
// The standard shot at an explicit point (a thrown knife).
CNormalShot* tslShot_CreateNormalAt(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees);

// A spark of a fired shot (an effect character): page 1 of shared animation 2, or page 5 when
// a_page_one is false and the life is positive; a life of 0 or less with page 5 asked for gives
// page 1 for 20 frames. It fades from 255 to 0 over its life and then kills itself. The caller
// positions it, sets its facing and velocity and queues it.
class CShotEffect : public tslCChara {
public:
    CShotEffect(float a_angle, bool a_page_one, int32_t a_life);
    void Step() override;
    void Draw() override;

    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
    QTweenF m_scaleX{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_scaleY{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0}; // never started
    int32_t m_lifeLeft = 0;
    int32_t m_page = 0;
    float m_angle = 0.0f; // radians
};

// Three sparks at (x, y) trailing a shot just fired, each at a random 10 to 50 percent of the
// shot's velocity; queued.
void tslShot_SpawnMuzzleSparks(float a_x, float a_y, int32_t a_facing, float a_angle, float a_vx, float a_vy);

// The guns' muzzle attack rectangle from "MuzzleAttackRect" (left, top, right, bottom); empty
// when the key is missing.
void tslShot_GetMuzzleAttackRect(QRect* a_out);

// The shot parameter table, loaded by the gun factory; null until then.
extern QLua* g_shotTable;

// The stage's start loads the table and its end releases it.
void tslShot_LoadTable();
void tslShot_ReleaseTable();

// An integer of the shot table (a missing key is reported and reads 0); 0 without a table.
int32_t tslShot_GetTableInt(const char* a_key);
// A number of sparks of the shot table, held to a limit (reported when above it).
int32_t tslShot_GetSparkCount(const char* a_key);
// A float of the shot table (a missing key is reported as "qis13" and reads 0); 0 without a table.
float tslShot_GetTableFloat(const char* a_key);
// A shot speed of the shot table, in pixels a frame, held to a limit either way (reported when
// beyond it).
float tslShot_GetSpeed(const char* a_key);

// A hit effect and "DisapperNumSparks" sparks at (x, y), and the sound "@shot_hitmap".
void tslShot_CreateDisappearEffect(float a_x, float a_y);
