// The effects every subsystem spawns: short-lived characters of type 36 in collision group 7
// (they have no boxes) that draw the shared animations additively. This header holds what all
// effects share (their character settings, the per-scene resources and the small drawing
// functions), the generic animation effect tslCEff2 with its creators, and the hit, damage and
// defeat effects.
//
// Spawn functions return the new effect for the caller to queue with tslCharaManager::Add;
// tslHitEffect_Create, tslHitSpark_Spawn, tslSpark_SpawnRandom and CBossDeadEffect_Create queue
// what they make themselves.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"
#include "game/hud/effects_support.h"

class QAni;
class QEdgePlayer;
class QImg;
class QLua;
class QTex;

// While set, the effects that honour it draw nothing: the title's rays (through
// tslEffect_DrawEffect04Additive) and the player's shot sparks. Nothing sets it yet.
extern bool g_effectsSuppressed;

// What makes a character an effect: type 36, collision group 7 (no boxes), update group 1
// (stepped only while the world runs), draw layer 21, bound to the map.
void tslEffect_InitChara(tslCChara* a_chara, float a_x, float a_y);
// Draws the first image of page a_page of shared animation a_anim (tslEffect_FirstImage) at the
// current origin with the current colours and blend; nothing when absent.
void tslEffect_DrawFirstImage(int32_t a_anim, int32_t a_page);

// A scale "by life": moving from a_start to a_end as the life runs out, life left / life of the
// way back from the end (the end value at once for a life of 0 or less). The alpha by life is
// tslEffect_AlphaByLife.
float tslEffect_ByLifeF(int32_t a_left, int32_t a_life, float a_start, float a_end);

// ---- per-scene resources ------------------------------------------------------------------------

// Loads the scene's effect resources (after the effect parameters): the effect Lua state of
// "effect.lua", the cut-in background "effect12.ani" (every page additive, facing 0) and the
// screen-flash texture made from the first image of shared animation 23 (its red as alpha).
// A missing file ends the program; a flash image that is missing or not a texture leaves the
// flash texture empty after one report.
void tslEffect_LoadResources();
// Releases what tslEffect_LoadResources holds and leaves every slot empty.
void tslEffect_ReleaseResources();
// The resources, or null outside a scene (the cut-in background is also g_cutinBgAni).
QLua* tslEffect_GetLua();
QAni* tslEffect_GetCutinAni();
QTex* tslEffect_GetFlashTexture();

// The screen-flash texture centred at the current origin, white with the alpha, additive.
void tslEffect_DrawScreenFlash(int32_t a_alpha);
// The first image of page 0 of shared animation 23 (resp. 6) at the current origin with the
// current colours, additive. The first, the title's rays, draws nothing while effects are
// suppressed.
void tslEffect_DrawEffect04Additive();
void tslEffect_DrawEffect05Additive();

// ---- the generic animation effect ---------------------------------------------------------------

// A shared animation played by a player (the pages as frames for selection -1, else the layers
// of that page), scaled by a tween and two constant factors and faded by an alpha tween, for a
// life of whole frames. The player is made on the animation the first time it is needed.
class tslCEff2 : public tslCChara {
public:
    ~tslCEff2() override;
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    // The playable ordinal the player starts on (negative: counted back from the frame count).
    void SetStartFrame(int32_t a_ordinal);
    // The player, attached to the shared animation on first use.
    QEdgePlayer* Player();

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int32_t m_animId = 0;
    int32_t m_selection = -1; // -1: the pages as frames; >= 0: the layers of that page
    bool m_animates = false;
    int32_t m_blend = 3;
    QTweenF m_scale{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
    int32_t m_startFrame = 0;
    uint32_t m_color = 0xFFFFFFFF; // red, green and blue of the drawing colour
    uint32_t m_specular = 0;

private:
    QEdgePlayer* m_player = nullptr;
};

// A tslCEff2 of shared animation a_anim (selection as above) at (x, y) with constant factors
// (x scale, y scale): scale s0 -> s1 and alpha a0 -> a1, linear over n frames (at once for n < 1),
// life n, start frame 0, not animated, additive. The caller sets it up further and queues it.
tslCEff2* tslEff2_Create(int32_t a_frames, int32_t a_alpha0, float a_x, float a_y, int32_t a_alpha1, float a_s0,
                         float a_s1, float a_scale_x, float a_scale_y, int32_t a_anim, int32_t a_selection);
// tslEff2_CreateFade (effects_support.h): 15 frames of shared animation 5, fading.
// The fade flattened: scale 1.0, factors (1.0, 0.3).
tslCEff2* tslEff2_CreateFlatFade(float a_x, float a_y);
// At the character's position: 12 frames of the layers of page 0 of shared animation 5, scale
// 0 -> 1 by (1.5, 0.3), alpha 255 -> 0.
tslCEff2* tslEff2_CreateAtChara(tslCChara* a_chara);
// 20 frames of shared animation 6 (all pages), scale 0.4 -> 1.0, alpha 255 -> 0, update group 5.
tslCEff2* tslEff2_CreateOnChara(float a_x, float a_y);
// The HUD's two rings, tslGaugeRing_CreateEffect and tslGaugeRing_CreateDownloadingEffect, are
// generic effects too (gauge_rings.h).

// ---- damage and defeat ------------------------------------------------------------------------

// The red flash of a hit: "DAM_TIME" frames, its scale moving from "DAM_SCALING_START" to
// "DAM_SCALING_END", at a random rotation (engine generator). The caller queues it.
class tslCDamageEffect : public tslCChara {
public:
    tslCDamageEffect(float a_x, float a_y);
    void Step() override;
    void Draw() override;

    int32_t m_life = 0;
    int32_t m_lifeLeft = 0;
    float m_scale = 0.0f;
    float m_rotation = 0.0f; // radians
};
tslCDamageEffect* tslDamageEffect_Create(float a_x, float a_y);

// The white burst of a small object breaking up: drifts with its velocity, grows by
// "DEAD_SCALING_ADD" a frame and fades over "DEAD_TIME" frames. The caller queues it.
class tslCDeadEffect : public tslCChara {
public:
    tslCDeadEffect(float a_x, float a_y, float a_vx, float a_vy);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_life = 0;
    int32_t m_lifeLeft = 0;
    float m_scale = 0.0f;
};
tslCDeadEffect* tslDeadEffect_Create(float a_x, float a_y, float a_vx, float a_vy);

// The two-layer explosion of a boss or a large enemy over exactly 40 frames; fixed curves.
class CBossDeadEffect : public tslCChara {
public:
    CBossDeadEffect(float a_x, float a_y);
    void Step() override;
    void Draw() override;

    int32_t m_frame = -1;
    int32_t m_innerAlpha = 255;
    int32_t m_outerAlpha = 255;
    float m_innerScale = 0.05f;
    float m_outerScale = 0.05f;
};
// Creates one at (x, y) and queues it; null when it could not be queued.
CBossDeadEffect* CBossDeadEffect_Create(float a_x, float a_y);

// ---- hits, items and sparks ---------------------------------------------------------------------

// The flash at a hit point: a life (default "HITEFF_TIME"), its scale moving from
// "HITEFF_SCALING_START" to "HITEFF_SCALING_END", fading by life.
class CHitEffect : public tslCChara {
public:
    CHitEffect(float a_x, float a_y);
    CHitEffect(float a_x, float a_y, int32_t a_life);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    float m_scale = 0.0f;
};
// A hit flash at (x, y), queued and returned; null when it could not be queued.
CHitEffect* tslHitEffect_Create(float a_x, float a_y);
// A hit flash of life 2, not queued (the caller queues it).
CHitEffect* tslHitEffect_CreateShort(float a_x, float a_y);

// The flash where an item is taken: "ITEMGET_TIME" frames, scale "ITEMGET_SCALING_START" ->
// "ITEMGET_SCALING_END", fading by life.
class CItemGetEffect : public tslCChara {
public:
    CItemGetEffect(float a_x, float a_y);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    float m_scale = 0.0f;
};
// At the item's position; the caller queues it.
CItemGetEffect* tslItemGetEffect_Create(tslCChara* a_item);

// A spark flying off a hit: it falls under "SHOTSPARK_GRAV", spins, fades over "SHOTSPARK_TIME"
// frames and bounces off the map's lines "SHOTSPARK_BOUNCE" times, then passes through them.
class CSpark : public tslCChara {
public:
    CSpark(float a_x, float a_y);
    CSpark(float a_x, float a_y, float a_vx, float a_vy);
    void Step() override;
    void Draw() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    int32_t m_bouncesLeft = 0;
    int32_t m_rotation = 0; // degrees 0..359
    int32_t m_page = 1;     // 1 or 2: the page of shared animation 2 it shows
};
// One spark at (x, y) moving at the speed in the direction of the angle (degrees; 90 is down).
CSpark* tslSpark_Create(float a_x, float a_y, float a_angle, float a_speed);
CSpark* tslSpark_CreateWithVelocity(float a_x, float a_y, float a_vx, float a_vy);
// a_count sparks at (x, y) in random directions at random speeds 0.2 .. 2.0, each queued.
void tslSpark_SpawnRandom(int32_t a_count, float a_x, float a_y);
// At the hit point: a hit flash and "AttackNumSparks" (shot table) random sparks.
void tslHitSpark_Spawn(const tslHitRecord* a_hit);
