// The two item classes that take their behaviour from a record of the item script's "ItemTable":
// the power-up item (a spinning icon that, when player 1 takes it, sends a flying light to the
// HUD that downloads the record's weapon, or starts the power-up at once; placed on an item stand
// it arrives with a falling light and two rings) and the general item (an animated sprite with a
// glow that can be taken for 600 frames). Taking either plays the record's sound and runs its
// Lua function. Both hold a reference on the item script while they live.
#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "game/core/chara.h"

class QEdgePlayer;
class tslCEff2;

enum : int32_t { TSL_TYPE_POWERUP_ITEM = 10, TSL_TYPE_GENERAL_ITEM = 11 };

class tslCStaticItem : public tslCChara {
public:
    // States: 0 arriving on a stand, 1 light falling (20 frames), 2 making the rings (one
    // frame), 3 waiting to be taken, 4 taken, 5 rising and fading (30 frames), then killed.
    // A null message is the empty text.
    tslCStaticItem(int32_t a_x, int32_t a_y, int32_t a_id, bool a_on_stand, const char* a_message);
    ~tslCStaticItem() override;

    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    int32_t m_state = 3;
    QTweenI m_fade{255, 255, 255, 255, -1, 0, 0};
    QTweenF m_fall{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    float m_spin = 0.0f; // degrees about the vertical axis
    uint8_t m_pickable = 1;
    int32_t m_icon = -1;
    int32_t m_download = 0;
    int32_t m_duration = 0;
    int32_t m_itemId = 0;
    std::string m_message;
    tslCEff2* m_rings[2] = {nullptr, nullptr};

private:
    void DrawIcon();
};

class tslCItem : public tslCChara {
public:
    // States: 0 created, 1 fading in (30 frames), 2 collectable (600 frames), 3 and 4 fading out
    // (30 frames), 5 and 6 taken and rising (30 frames), then killed.
    tslCItem(int32_t a_x, int32_t a_y, int32_t a_id);
    ~tslCItem() override;

    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    int32_t m_state = 0;
    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_glow{0, 0, 0, 0, -1, 0, 0};
    QTweenF m_glowScale{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_timer = 0;
    int32_t m_itemId = 0;
    uint8_t m_pickable = 0;
    QEdgePlayer* m_anim = nullptr;
    QRect m_sensor{-16, -24, 16, 8};
};
