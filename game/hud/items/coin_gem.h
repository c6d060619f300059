// Coins and mana gems: the small pickups that defeated enemies scatter. They pop out with a random
// upward velocity, bounce to rest, can be collected for 600 frames and fade away. Player 1's body
// collects them: a coin adds its value to the coin total and rolls the HUD's coin counter, a gem
// restores 5 % (small) or 30 % (big) of the mana store. A landed gem struck by an attack of the
// player side bursts: a big one into four small gems, a small one into a death effect.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "game/core/chara.h"

class QEdgePlayer;

// Type codes of the two pickups.
enum : int32_t { TSL_TYPE_COIN = 8, TSL_TYPE_GEM = 9 };

// A pickup that fades in, waits to be collected and fades out. Coins and gems share its step,
// drawing, boxes and bounce; each has its own pickup.
class tslCAbsorbableItem : public tslCChara {
public:
    ~tslCAbsorbableItem() override;

    float GetParam(int32_t a_id) override; // 900: resting
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    void OnLanding() override;
    // Landed and its sensor box answers.
    virtual bool IsCollectable();

    // States: 0 created, 1 fading in, 2 collectable, 3 fading out, 4 removed, 5 picked up,
    // 6 rising while fading.
    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0};
    QEdgePlayer* m_anim = nullptr;
    QRect m_sensor{-16, -24, 16, 8};
    QRect m_body{-8, -16, 8, 0};
    int32_t m_state = 0;
    int32_t m_timer = 0;
    uint8_t m_sensorOn = 0;
    uint8_t m_bodyOn = 1;
    uint8_t m_landed = 0;
    uint8_t m_resting = 0;

protected:
    // The common settings at (x, y), with a random pop velocity from the stage's play generator;
    // a_page is the page of "item.edg" to play (-1: the whole animation).
    tslCAbsorbableItem(int32_t a_type, float a_x, float a_y, int32_t a_page);
    // Hands the item over to the pickup: the item-get effect, the sound, then rising away.
    void OnPickedUp(bool* a_retire);
};

class tslCCoinItem : public tslCAbsorbableItem {
public:
    // A coin of item id 200..399 at (x, y); its value comes from the id.
    tslCCoinItem(int32_t a_x, int32_t a_y, int32_t a_id);
    ~tslCCoinItem() override;
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    int32_t m_value = 0;
};

// The coins an id is worth: 200 -> 32, 201 -> 16, ... 205 -> 1, any other id 0.
int32_t tslCoinItem_ValueOf(int32_t a_id);

class tslCGemItem : public tslCAbsorbableItem {
public:
    tslCGemItem(float a_x, float a_y, bool a_big);
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    uint8_t m_big = 0;
};

// A new gem at (x, y), not queued.
tslCGemItem* tslGemItem_Create(float a_x, float a_y, bool a_big);
